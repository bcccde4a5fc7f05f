/*
 * Keeps one set of hook functions behind a mutex and forwards each call to the matching hook. A
 * forwarder takes a copy of the set through current(), tests the one pointer it needs and calls it
 * with the mutex already released. setLayoutSoundHost swaps the set as a whole, so a forwarder
 * sees either the old hooks or the new ones.
 */
#include <app/common/sound/layout/LayoutSoundHost.h>

#include <mutex>

namespace vireo::sound::layout {
namespace {
std::mutex gLock;
LayoutSoundHost gHost;

// The copy lets a hook call a forwarder or setLayoutSoundHost without locking gLock twice; a hook
// copied just before a swap may still run after it.
LayoutSoundHost current() {
    std::lock_guard<std::mutex> guard(gLock);
    return gHost;
}
}  // namespace

void setLayoutSoundHost(const LayoutSoundHost& host) {
    std::lock_guard<std::mutex> guard(gLock);
    gHost = host;
}

const LayoutSoundHost& layoutSoundHost() { return gHost; }

bool scheduleGoverns(const FixedName& name, PlacedInstance* instance) {
    const LayoutSoundHost h = current();
    return h.scheduleGoverns != nullptr && h.scheduleGoverns(name, instance);
}
void scheduleReady(const FixedName& name, PlacedInstance* instance) {
    const LayoutSoundHost h = current();
    if (h.scheduleReady != nullptr) h.scheduleReady(name, instance);
}
void scheduleStop(const FixedName& name, PlacedInstance* instance) {
    const LayoutSoundHost h = current();
    if (h.scheduleStop != nullptr) h.scheduleStop(name, instance);
}
bool scheduleAllowsStart(PlacedInstance* instance) {
    const LayoutSoundHost h = current();
    // Unlike the other tests, a missing hook yields true here.
    return h.scheduleAllowsStart == nullptr || h.scheduleAllowsStart(instance);
}
bool scheduleKnows(const FixedName& name, PlacedInstance* instance) {
    const LayoutSoundHost h = current();
    return h.scheduleKnows != nullptr && h.scheduleKnows(name, instance);
}
void scheduleRegister(const FixedName& name, PlacedInstance* instance) {
    const LayoutSoundHost h = current();
    if (h.scheduleRegister != nullptr) h.scheduleRegister(name, instance);
}
void scheduleUnregister(const FixedName& name) {
    const LayoutSoundHost h = current();
    if (h.scheduleUnregister != nullptr) h.scheduleUnregister(name);
}
bool fieldStateFlag(std::int32_t flag) {
    const LayoutSoundHost h = current();
    return h.fieldStateFlag != nullptr && h.fieldStateFlag(flag);
}
bool mainMenuOpen() {
    const LayoutSoundHost h = current();
    return h.mainMenuOpen != nullptr && h.mainMenuOpen();
}

}  // namespace vireo::sound::layout
