// A test host for a built plug-in's editor in a real Win32 window (under Wine
// with a display): loads the library, opens instances and their editors
// through the dispatcher inside windows of its own, sends the mouse messages
// a user's clicks make, and reads the windows back. Skips when no display is
// set.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/editor/window_test_support.h"

constexpr wchar_t kEditorClass[] = L"OstrelEditorWindow";

inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// One plug-in instance and the host window its editor opens in.
class HostedInstance {
 public:
  explicit HostedInstance(vst2::EntryProc entry) {
    effect = entry(&HostRecorder::Callback);
    if (!effect) return;
    Dispatch(vst2::effOpen);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OstrelTestHostWindow";
    RegisterClassW(&wc);  // fails harmlessly when already registered
    parent = CreateWindowExW(0, L"OstrelTestHostWindow", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump();
  }
  ~HostedInstance() {
    if (effect) {
      Dispatch(vst2::effEditClose);
      Dispatch(vst2::effClose);
    }
    if (parent) DestroyWindow(parent);
    Pump();
  }
  HostedInstance(const HostedInstance&) = delete;
  HostedInstance& operator=(const HostedInstance&) = delete;

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  }
  bool OpenEditor() {
    if (Dispatch(vst2::effEditOpen, 0, 0, parent) != 1) return false;
    editor = FindWindowExW(parent, nullptr, kEditorClass, nullptr);
    Pump();
    return editor != nullptr;
  }
  void CloseEditor() {
    Dispatch(vst2::effEditClose);
    Pump();
  }
  float Param(int index) { return effect->getParameter(effect, index); }

  // The editor's rectangle as the host asks for it, and the open editor's
  // window: a child of the host's window, exactly that size.
  void ExpectEditorOfSize(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(ExpectEditorRect(effect, width, height));
    if (!editor) return;
    RECT client;
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, width) << "the window must be exactly the editor's size";
    EXPECT_EQ(client.bottom, height);
    EXPECT_TRUE(GetWindowLongW(editor, GWL_STYLE) & WS_CHILD);
  }

  vst2::Effect* effect = nullptr;
  HWND parent = nullptr;
  HWND editor = nullptr;
};

class Win32EditorHost : public WindowTestFixture {
 protected:
  // libraryPath: the built plug-in; imageDir: the folder of its image files.
  Win32EditorHost(const char* libraryPath, const char* imageDir) : WindowTestFixture(libraryPath, imageDir) {}

  void SetUp() override {
    WindowTestFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(library_.Load(libraryPath_)) << library_.Error();
    entry_ = library_.FindEntry();
    ASSERT_NE(entry_, nullptr);
    HostRecorder::Instance().Clear();
  }

  // What the editor's window shows in a rectangle, as 0x00RRGGBB words,
  // printed by the window itself into a bitmap of ours.
  static std::vector<uint32_t> Capture(HWND editor, int left, int top, int width, int height) {
    std::vector<uint32_t> out;
    RECT client;
    GetClientRect(editor, &client);
    const int w = client.right, h = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (bits && PrintWindow(editor, memory, PW_CLIENTONLY)) {
      GdiFlush();
      const uint32_t* pixels = static_cast<const uint32_t*>(bits);
      for (int y = top; y < top + height && y < h; ++y)
        for (int x = left; x < left + width && x < w; ++x)
          out.push_back(pixels[static_cast<size_t>(y) * w + x] & 0xffffff);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return out;
  }

  bool Shows(HWND editor, const PanelSpot& spot, int frame) const {
    const std::vector<uint32_t> expected = Expected(spot, frame);
    return !expected.empty() && Capture(editor, spot.left, spot.top, spot.width, spot.height) == expected;
  }

  static void Click(HWND editor, int x, int y) {
    PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

  static bool ClassRegistered(HINSTANCE module) {
    WNDCLASSW wc;
    return GetClassInfoW(module, kEditorClass, &wc) != 0;
  }

  vst2::EntryProc entry_ = nullptr;
};
