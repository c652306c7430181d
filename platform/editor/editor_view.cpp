// The portable editor: control list, back buffer, redraw and the mouse and text gestures.
#include "platform/editor/editor_view.h"

#include <algorithm>

#include "platform/graphics/image_cache.h"
#include "platform/graphics/rgba_image.h"
#include "platform/instance_mutex.h"
#include "platform/iplug_base.h"
#include "platform/plugin_parameter.h"

namespace {

// Turns control values into pixels and pointer or key input into parameter edits. Controls and
// shownFrames_ are parallel lists: AddControl and AttachBackgroundBitmap grow both together, and
// Redraw compares the frame each value selects with the recorded one. Differences become dirty
// rectangles, which ComposeArea repaints from the back of the list to the front. A press stores
// the hit control's index in capturedControl_, and moves and the release follow that index rather
// than the pointer. The text box keeps its own index, textControl_, and its text reaches the
// parameter through the control's EditParameter.
constexpr int kDefaultFrameRate = 25;
// Where no image covers the panel (a background that failed to load).
constexpr uint32_t kUncoveredColour = PackRgb(0x20, 0x20, 0x20);
constexpr int kTextBoxWidth = 64;
constexpr int kTextBoxHeight = 20;
// Differs from -1, which Redraw records for a hidden control, so a new control counts as changed
// at the first Redraw even if it is hidden.
constexpr int kUnknownFrame = -2;

}  // namespace

EditorView::EditorView(IPlugBase* owner, int width, int height, int frameRate)
    : owner_(owner), width_(width), height_(height), frameRate_(frameRate) {}

EditorView::~EditorView() = default;

int EditorView::RedrawIntervalMs() const {
  const int rate = frameRate_ > 0 ? frameRate_ : kDefaultFrameRate;
  // Integer division rounds down: 30 redraws a second give 33 ms. Above 1000 a second the quotient
  // is 0, which the lower bound raises to 1 ms.
  return std::max(1, 1000 / rate);
}

BitmapStrip EditorView::LoadBitmapStrip(int number, const char* sourceFileName, int frames) {
  BitmapStrip strip;
  strip.frames = frames > 0 ? frames : 1;
  strip.image = LoadImageResource(moduleHandle_, number, sourceFileName);
  // At least one pixel row per frame is required: 31 frames need a height of 31 or more.
  if (strip.image && strip.image->height >= strip.frames) {
    strip.width = strip.image->width;
    strip.height = strip.image->height;
  } else {
    // Too few rows for the frames asked for is as unusable as no image.
    strip.image = nullptr;
  }
  return strip;
}

void EditorView::AttachBackgroundBitmap(int number, const char* sourceFileName) {
  const BitmapStrip strip = LoadBitmapStrip(number, sourceFileName, 1);
  auto background = std::make_unique<IBitmapControl>(
      owner_, StripRect(0, 0, strip), -1, BlendSpec(BlendSpec::kCopy, 1.0), strip);
  // Reserving first means the later insert of a plain int cannot fail for lack of memory, so the
  // two lists cannot end up with different lengths.
  shownFrames_.reserve(shownFrames_.size() + 1);
  // Index 0 is drawn first and hit-tested last, so the background lies beneath everything.
  // Inserting here moves existing controls up by one, so indexes AddControl returned earlier no
  // longer match.
  controls_.insert(controls_.begin(), std::move(background));
  shownFrames_.insert(shownFrames_.begin(), kUnknownFrame);
  composeAll_ = true;
}

int EditorView::AddControl(IControl* control) {
  std::unique_ptr<IControl> owned(control);  // freed if the list cannot grow
  if (!owned) return -1;
  shownFrames_.push_back(kUnknownFrame);
  try {
    controls_.push_back(std::move(owned));
  } catch (...) {
    // Takes back the entry added above, keeping one shown frame per control when the control list
    // fails to grow.
    shownFrames_.pop_back();
    throw;
  }
  return static_cast<int>(controls_.size()) - 1;
}

IControl* EditorView::GetControl(int index) const {
  if (index < 0 || index >= ControlCount()) return nullptr;
  return controls_[static_cast<size_t>(index)].get();
}

void EditorView::PushControlValue(int index, double normalized) {
  if (IControl* control = GetControl(index)) control->SetValue(normalized);
}

void EditorView::PushParamToControls(int paramIndex, double normalized) {
  // Controls without a parameter carry index -1, as the background does; a negative index would
  // otherwise match them.
  if (paramIndex < 0) return;
  for (const auto& control : controls_) {
    // The loop goes on after a match because several controls may show the same parameter.
    if (control->ParamIndex() != paramIndex) continue;
    control->SetValue(normalized);
    if (!control->HasDefaultValue()) control->SetDefaultValue(normalized);
  }
}

bool EditorView::Open(void*) { return false; }

void EditorView::Close() {
  EndMouseCapture();
  CancelTextEntry();
}

void EditorView::CloseHoldingInstanceMutex() {
  if (!owner_) {
    Close();
    return;
  }
  ScopedLock lock(owner_->Mutex());
  Close();
}

int EditorView::ControlAt(int x, int y) const {
  // Runs opposite to the drawing order, so where controls overlap the one drawn on top gets the
  // press.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    const IControl& control = *controls_[static_cast<size_t>(i)];
    if (!control.IsHidden() && control.Rect().Contains(x, y)) return i;
  }
  return -1;
}

void EditorView::OnMouseDown(int x, int y, MouseButton button, const MouseMods& mods,
                             bool doubleClick) {
  if (TextEntryOpen()) {
    // A press inside the open box belongs to the box. One outside closes it and then still acts on
    // the control under the pointer.
    if (textRect_.Contains(x, y)) return;
    CancelTextEntry();
  }
  if (capturedControl_ >= 0) return;  // a second button during a drag
  const int index = ControlAt(x, y);
  IControl* control = GetControl(index);
  if (!control) return;
  if (button == MouseButton::kRight) {
    if (control->ParamIndex() >= 0) OpenTextEntry(index);
    return;
  }
  capturedControl_ = index;
  if (doubleClick)
    control->OnMouseDoubleClick(x, y, mods);
  else
    control->OnMouseDown(x, y, mods);
}

void EditorView::OnMouseMove(int x, int y, const MouseMods& mods) {
  if (IControl* control = GetControl(capturedControl_)) control->OnMouseDrag(x, y, mods);
}

void EditorView::OnMouseUp(int x, int y, MouseButton button, const MouseMods& mods) {
  if (button != MouseButton::kLeft) return;
  IControl* control = GetControl(capturedControl_);
  // Cleared before the control is told. On Windows, releasing the mouse capture afterwards leads
  // to EndMouseCapture, which then finds no control and does not end the gesture a second time.
  capturedControl_ = -1;
  if (control) control->OnMouseUp(x, y, mods);
}

void EditorView::OnMouseWheel(int x, int y, int notches, const MouseMods& mods) {
  // Comes before the zero test, so even a fraction of a notch closes the box.
  if (TextEntryOpen()) CancelTextEntry();
  if (notches == 0) return;
  if (IControl* control = GetControl(ControlAt(x, y))) control->OnMouseWheel(notches, mods);
}

void EditorView::EndMouseCapture() {
  IControl* control = GetControl(capturedControl_);
  capturedControl_ = -1;
  if (control) control->OnCaptureLost();
}

void EditorView::OpenTextEntry(int controlIndex) {
  IControl* control = GetControl(controlIndex);
  if (!control || !owner_) return;
  char text[64] = {0};
  {
    // The lock covers only the reading of the text; it is released before OnTextEntryOpened, which
    // may create a native window.
    ScopedLock lock(owner_->Mutex());
    const PluginParameter* param = owner_->GetParam(control->ParamIndex());
    if (!param) return;
    param->GetDisplayText(text, static_cast<int>(sizeof text));
  }
  textControl_ = controlIndex;
  textEntry_ = text;
  textReplaceOnType_ = true;
  // Centred on the control, moved inside the panel where the control is near an edge.
  const PixelRect r = control->Rect();
  int left = (r.left + r.right - kTextBoxWidth) / 2;
  int top = (r.top + r.bottom - kTextBoxHeight) / 2;
  // A control spanning 0 to 30 gives (0 + 30 - 64) / 2 = -17, moved to 0. In a panel narrower than
  // the box the outer max wins, so the box starts at 0 and extends past the right edge.
  left = std::max(0, std::min(left, width_ - kTextBoxWidth));
  top = std::max(0, std::min(top, height_ - kTextBoxHeight));
  textRect_ = PixelRect(left, top, left + kTextBoxWidth, top + kTextBoxHeight);
  // Comes last because the window reads the rectangle and text here, and may cancel the entry at
  // once if it cannot create its box.
  OnTextEntryOpened();
}

void EditorView::CloseTextEntry() {
  if (!TextEntryOpen()) return;
  // Marks the box closed before the hook runs, so a nested close returns at the test above.
  textControl_ = -1;
  textEntry_.clear();
  InvalidateArea(textRect_);
  OnTextEntryClosed();
}

void EditorView::OnTextEntryChar(char c) {
  // The unsigned cast lets bytes from 0x80 up through; as negative chars they would compare below
  // 0x20.
  if (!TextEntryOpen() || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return;
  if (textReplaceOnType_) textEntry_.clear();
  textReplaceOnType_ = false;
  if (textEntry_.size() < 32) textEntry_ += c;
}

void EditorView::OnTextEntryKey(TextKey key) {
  if (!TextEntryOpen()) return;
  switch (key) {
    case TextKey::kEnter: {
      // Copied because CommitTextEntry closes the box, which clears textEntry_, before it parses
      // the text.
      const std::string text = textEntry_;
      CommitTextEntry(text.c_str());
      break;
    }
    case TextKey::kEscape:
      CancelTextEntry();
      break;
    case TextKey::kBackspace:
      // Backspace edits the shown text, so the next character is appended instead of replacing it.
      textReplaceOnType_ = false;
      if (!textEntry_.empty()) textEntry_.pop_back();
      break;
  }
}

bool EditorView::CommitTextEntry(const char* text) {
  // Looked up before closing, which resets textControl_ to -1.
  IControl* control = GetControl(textControl_);
  CloseTextEntry();
  if (!control || !owner_ || !text) return false;
  double normalized = 0.0;
  {
    // Parsed by a copy, so that text which does not parse leaves the
    // parameter as it was, and the change itself takes the editor's road.
    ScopedLock lock(owner_->Mutex());
    const PluginParameter* param = owner_->GetParam(control->ParamIndex());
    if (!param) return false;
    PluginParameter parsed = *param;
    if (!parsed.SetFromText(text)) return false;
    normalized = parsed.ToNormalized();
  }
  control->EditParameter(normalized);
  return true;
}

void EditorView::CancelTextEntry() { CloseTextEntry(); }

void EditorView::Invalidate() { composeAll_ = true; }

void EditorView::InvalidateArea(const PixelRect& rect) {
  AddDirty(rect.Intersect(PixelRect(0, 0, width_, height_)));
}

void EditorView::AddDirty(const PixelRect& rect) {
  if (rect.Empty()) return;
  // Overlapping rectangles merge, so no pixel is composed twice.
  PixelRect merged = rect;
  bool grew = true;
  // Each merge restarts the search, since the larger rectangle may reach ones already passed. With
  // x ranges 15-25 and 0-10 stored, adding 8-16 first skips nothing at 15-25, giving 8-25, then
  // takes in 0-10 to give 0-25. Every round removes one entry, so the loop ends.
  while (grew) {
    grew = false;
    for (size_t i = 0; i < dirty_.size(); ++i) {
      if (dirty_[i].Intersect(merged).Empty()) continue;
      merged = merged.Union(dirty_[i]);
      dirty_.erase(dirty_.begin() + static_cast<std::ptrdiff_t>(i));
      grew = true;
      break;
    }
  }
  dirty_.push_back(merged);
}

std::vector<PixelRect> EditorView::Redraw() {
  if (backBuffer_.width != width_ || backBuffer_.height != height_) {
    backBuffer_.Resize(width_, height_);
    composeAll_ = true;
  }
  // Needed even when everything is recomposed, because ComposeArea draws the frames recorded here
  // and skips negative ones. A value change that selects the same frame marks nothing.
  for (size_t i = 0; i < controls_.size(); ++i) {
    const IControl& control = *controls_[i];
    const int shown = control.IsHidden() ? -1 : control.FrameForValue(control.Value());
    if (shown == shownFrames_[i]) continue;
    shownFrames_[i] = shown;
    AddDirty(control.Rect().Intersect(backBuffer_.Bounds()));
  }
  if (composeAll_) {
    composeAll_ = false;
    // One rectangle for the whole panel replaces the partial ones it covers.
    dirty_.assign(1, backBuffer_.Bounds());
  }
  std::vector<PixelRect> areas;
  areas.swap(dirty_);
  for (const PixelRect& area : areas) ComposeArea(area);
  return areas;
}

void EditorView::ComposeArea(const PixelRect& area) {
  backBuffer_.Fill(area, kUncoveredColour);
  for (size_t i = 0; i < controls_.size(); ++i) {
    // Uses the recorded frame instead of reading the value again, since another thread may change
    // it meanwhile; picture and record then agree, and the next Redraw notices the change.
    const int frame = shownFrames_[i];
    if (frame < 0) continue;
    const PixelRect clip = controls_[i]->Rect().Intersect(area);
    if (!clip.Empty()) controls_[i]->Draw(backBuffer_, frame, clip);
  }
}
