/*
 * Saves the names of two resource sets and brings both sets back over several calls. serialize
 * packs the names into one fixed payload; deserialize merely stores them, letting a pending
 * override replace either, so it has to run before load. load then drives runStep_ through steps 0
 * to 8, stopping wherever a loader is still busy and resuming at that step on the next call. The
 * character set goes first, and the background set is requested once the loaders are idle again.
 */
#include <app/common/loader/LoaderResourceNameListSaveManager.h>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

LoaderResourceNameListSaveManager* gInstance = nullptr;

constexpr std::int32_t kCharaLoader = 0;
constexpr std::int32_t kBgLoader = 4;

}  // namespace

LoaderResourceNameListSaveManager* LoaderResourceNameListSaveManager::createInstance(AsyncLoaderManager* loaders) {
    // The loaders of the first call stay in use: a later call gets the existing instance and its
    // argument is ignored.
    if (!gInstance) gInstance = new LoaderResourceNameListSaveManager(loaders);
    return gInstance;
}

LoaderResourceNameListSaveManager* LoaderResourceNameListSaveManager::instance() { return gInstance; }

LoaderResourceNameListSaveManager::LoaderResourceNameListSaveManager(AsyncLoaderManager* loaders)
    : loaders_(loaders) {}

LoaderResourceNameListSaveManager::~LoaderResourceNameListSaveManager() {
    if (gInstance == this) gInstance = nullptr;
}

void LoaderResourceNameListSaveManager::getName(FixedName* out) { *out = FixedName::fromText("loader"); }

void LoaderResourceNameListSaveManager::serialize() {
    // A missing hook or loader gives an empty name that is still encoded, so the second name keeps
    // its place at kSaveSize.
    const FixedName charaset = hooks_.currentCharaSetName ? hooks_.currentCharaSetName() : FixedName{};
    BgLoader* bg = getBgLoader();
    const FixedName bgSet = bg ? bg->getRequestedMapSet() : FixedName{};
    std::uint8_t payload[kPayloadSize];
    FixedName::encodeForSave(charaset, payload);
    FixedName::encodeForSave(bgSet, payload + FixedName::kSaveSize);
    write(payload, kPayloadSize);
}

void LoaderResourceNameListSaveManager::deserialize() {
    std::uint8_t payload[kPayloadSize];
    read(payload, kPayloadSize);
    savedCharaset_ = FixedName::decodeForSave(payload);
    savedBgSet_ = FixedName::decodeForSave(payload + FixedName::kSaveSize);
    FixedName name{};
    if (hooks_.takeBgSetOverride && hooks_.takeBgSetOverride(&name) && !name.isEmpty()) savedBgSet_ = name;
    // Cleared so that a background name left by the first hook cannot be taken for a character
    // set.
    name = FixedName{};
    if (hooks_.takeCharaSetOverride && hooks_.takeCharaSetOverride(&name) && !name.isEmpty()) savedCharaset_ = name;
}

bool LoaderResourceNameListSaveManager::runStep_() {
    // Without loaders the waits count as over; otherwise the restore would stay at step 1 for
    // good.
    auto idle = [this] { return !loaders_ || loaders_->isIdle(0); };
    switch (step_) {
        case 0:
            debugPrintf("[LoaderResourceNameListSaveManager] %s\n", savedCharaset_.c_str());
            if (hooks_.loadCharaSet) hooks_.loadCharaSet(savedCharaset_);
            break;
        case 1:
            if (!idle()) return false;
            for (const FixedName& spec : chrSpecNames_)
                if (!spec.isEmpty() && loaders_) loaders_->loader(kCharaLoader)->requestChrLoad(spec, nullptr, 1);
            break;
        case 2:
        case 4:
            if (!idle()) return false;
            break;
        case 3:
            debugPrintf("[LoaderResourceNameListSaveManager] %s\n", savedBgSet_.c_str());
            if (loaders_) loaders_->loader(kBgLoader)->requestBgSet(savedBgSet_, nullptr);
            break;
        case 7:
            if (loaders_ && !loaders_->loader(kCharaLoader)->isIdle(0)) return false;
            break;
        // Steps 5, 6 and 8 have no work and pass straight on.
        default:
            break;
    }
    ++step_;
    return true;
}

bool LoaderResourceNameListSaveManager::load() {
    const std::int32_t startStep = step_;
    // Step 0 never waits, so this starts the clocks once per restore. step_ returns to 0 at the
    // end, which means a call made after the true answer would begin the whole restore again.
    if (step_ == 0) restoreStart_ = stepStart_ = plat::os::microseconds();
    bool advanced = false;
    bool finished = false;
    while (runStep_()) {
        advanced = true;
        if (step_ > 8) {
            step_ = 0;
            finished = true;
            break;
        }
    }
    // A call that only waited leaves stepStart_ alone, so the next time reported includes the
    // waiting.
    if (!advanced) return false;
    const std::uint64_t now = plat::os::microseconds();
    debugPrintf("[LoaderResourceNameListSaveManager::load]step=%d / δ=%9d us\n", startStep, int(now - stepStart_));
    stepStart_ = now;
    if (finished) debugPrintf("[LoaderResourceNameListSaveManager::load]total δ=%9d us\n", int(now - restoreStart_));
    return finished;
}

}  // namespace vireo::loader
