#include <app/common/effect/EffectManager.h>

#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::effect {

namespace {

std::mutex gCommandLock;
std::vector<BgBlockCommand> gCommands;

}  // namespace

void queueBgBlockCommand(std::int32_t command, std::int32_t location, std::int32_t block) {
    std::lock_guard<std::mutex> hold(gCommandLock);
    gCommands.push_back(BgBlockCommand{command, location, block});
}

std::vector<BgBlockCommand> takeBgBlockCommands() {
    std::lock_guard<std::mutex> hold(gCommandLock);
    std::vector<BgBlockCommand> out;
    out.swap(gCommands);
    return out;
}

void onCreateBgBlock(std::int32_t location, std::int32_t block, const char*) {
    debugPrintf("[VIREO EFFECT] onCreateBgBlock loc %d block %d \n", location, block);
}

void onReleaseBgBlock(std::int32_t location, std::int32_t block, const char*) {
    debugPrintf("[VIREO EFFECT] onReleaseBgBlock loc %d block %d \n", location, block);
}

void onShowBgBlock(std::int32_t location, std::int32_t block, const char*) {
    debugPrintf("[VIREO EFFECT] onShowBgBlock loc %d block %d \n", location, block);
}

void onHideBgBlock(std::int32_t location, std::int32_t block, const char*) {
    debugPrintf("[VIREO EFFECT] onHideBgBlock loc %d block %d \n", location, block);
}

namespace {
std::atomic<bool> gPaused{false};
std::vector<EffectObjectCommand> gObjectCommands;
}  // namespace

bool isEffectManagerPaused() { return gPaused.load(); }
void setEffectManagerPaused(bool paused) { gPaused.store(paused); }

void queueEffectObjectCommand(std::int32_t command, std::int32_t uid, std::int32_t value) {
    std::lock_guard<std::mutex> hold(gCommandLock);
    gObjectCommands.push_back(EffectObjectCommand{command, uid, value});
}

namespace {
std::atomic<bool> gFieldPaused{false};
}  // namespace


bool areFieldEffectsPaused() { return gFieldPaused.load(); }
void setFieldEffectsPaused(bool paused) { gFieldPaused.store(paused); }

std::atomic<EffectResourceNodeFinder> gNodeFinder{nullptr};

void setEffectResourceNodeFinder(EffectResourceNodeFinder finder) { gNodeFinder.store(finder); }

void* findEffectResourceNode(const FixedName& name, std::int32_t kind, std::int32_t block) {
    if (EffectResourceNodeFinder finder = gNodeFinder.load()) return finder(name, kind, block);
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[VIREO EFFECT] no effect resource nodes are kept yet: field effects find none\n");
    return nullptr;
}

std::vector<EffectObjectCommand> takeEffectObjectCommands() {
    std::lock_guard<std::mutex> hold(gCommandLock);
    std::vector<EffectObjectCommand> out;
    out.swap(gObjectCommands);
    return out;
}

std::int32_t getEffectMeshMask(const Varn::Kiva::Engine::Common::ISceneObject::IEffect*) { return -1; }

EffectManager::EffectManager() { ::Varn::Kiva::Engine::KivaVfx::Kax::SetEffectAutoRelease(true); }

}  // namespace vireo::effect
