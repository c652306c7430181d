// A plug-in library loaded into the host process by path: the one place where
// the host meets the system's dynamic loader (dlopen or LoadLibrary).
#pragma once

#include <memory>
#include <string>

class PluginLibrary {
 public:
  // Loads the library at path; null with a message in error if it cannot be loaded.
  static std::unique_ptr<PluginLibrary> Open(const std::string& path, std::string& error);

  // Unloads the library. Every object created from it must be gone by then.
  ~PluginLibrary();

  // The address of an exported function, or null when the library itself does
  // not export one of that name (symbols of other modules are never returned).
  void* Symbol(const char* name) const;

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

 private:
  explicit PluginLibrary(void* handle) : handle(handle) {}
  void* handle;
};
