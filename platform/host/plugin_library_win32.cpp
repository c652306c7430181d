// The host-side plug-in library on Windows: LoadLibrary and GetProcAddress.
#include <windows.h>

#include <string>

#include "platform/host/plugin_library.h"

namespace {

std::wstring Widen(const std::string& text) {
  // The -1 makes both calls count the terminator: "a/b" measures 4, and the last resize cuts it to
  // 3, leaving "a\b". Zero means failure, since even an empty text measures 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length - 1));
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';  // LoadLibrary wants backslashes in paths
  }
  return wide;
}

}  // namespace

bool PluginLibrary::Load(const std::string& path) {
  Unload();
  error_.clear();
  handle_ = reinterpret_cast<void*>(LoadLibraryW(Widen(path).c_str()));
  if (!handle_) error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return handle_ != nullptr;
}

void PluginLibrary::Unload() {
  // Windows counts loads per module, so this gives back only this object's reference.
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

vst2::EntryProc PluginLibrary::FindEntry(const char* name) const {
  if (!handle_ || !name) return nullptr;
  // The step through void* keeps compilers from warning about a cast between unlike function
  // types.
  return reinterpret_cast<vst2::EntryProc>(
      reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
}
