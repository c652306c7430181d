// The library entry: instances created under the library's creation lock.
#include "platform/plugin_entry.h"

#include <memory>
#include <mutex>

namespace {

// The library's creation lock. A namespace-scope object is set up while the
// library loads, before the host can reach an entry, so two first calls
// cannot race to create it; it goes when the library is unloaded.
std::mutex creationLock;

}  // namespace

vst2::Effect* CreatePluginEffect(vst2::HostCallback host, PluginFactory factory) {
  if (!factory) return nullptr;
  try {
    std::lock_guard<std::mutex> lock(creationLock);
    std::unique_ptr<IPlugVST> plug(factory(host));
    if (!plug) return nullptr;
    plug->FillEmptyPresets();
    vst2::Effect* effect = plug->GetEffect();
    if (effect->numPrograms < 1) effect->numPrograms = 1;
    plug.release();  // the host owns the instance now, until it closes it
    return effect;
  } catch (...) {
    // Out of memory or a failed construction: the unique_ptr and the
    // new-expression have freed the instance, the guard left the lock.
    return nullptr;
  }
}
