#include "tools/vsthost/plugin_library.h"

#include <windows.h>

#include <vector>

namespace {

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error) {
  // Paths arrive in the system's multi-byte code page from the command line.
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> widePath(wideLength > 0 ? wideLength : 1, L'\0');
  if (wideLength > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), wideLength);
  // Dependencies beside the plug-in are found when the path is absolute.
  wchar_t fullPath[4096] = {};
  const DWORD fullLength = GetFullPathNameW(widePath.data(), 4096, fullPath, nullptr);
  const bool haveFullPath = fullLength > 0 && fullLength < 4096;
  // No message box for a missing dependency: the host reports the failure itself.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = haveFullPath ? LoadLibraryExW(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                : LoadLibraryW(widePath.data());
  SetErrorMode(oldMode);
  if (!module) {
    error = LastErrorText();
    return nullptr;
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(module));
}

PluginLibrary::~PluginLibrary() { FreeLibrary(static_cast<HMODULE>(handle)); }

void* PluginLibrary::Symbol(const char* name) const {
  // GetProcAddress reads only this module's export table.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
