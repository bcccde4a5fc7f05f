/*
 * Brings one zone up, runs its script and takes it down again, each through a resumable step
 * counter: the caller repeats the call until it answers 1, and 0 means call again. Creation queues
 * the zone's sheets, text, scripts and scene data through the services and waits for them;
 * teardown hands the same items back under the same names and numbers. Both read the zone
 * description, and both manage without one by falling back to sheet number 0. Handles that other
 * code attaches to the zone sit in locked slots and are given back to their owners newest first.
 * One manager can be registered at a time, and while it is, the database reports added items to
 * it.
 */
#include <app/common/zone/ZoneManager.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <app/common/zone/DeadCharaManager.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZonePackage.h>
#include <app/common/zone/ZoneServices.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
ZoneManager* gInstance = nullptr;
constexpr const char* kSheetPrefixes[kZoneSheetKinds] = {"Scri", "aidb", "btst", "selc"};
constexpr const char* kSheetParents[kZoneSheetKinds] = {"r_script", "r_ai", "r_btstab", "r_select"};
constexpr std::int32_t kSelectSheet = 3;
constexpr std::int32_t kPlayLogZone110 = 10;
constexpr std::int32_t kZoneDependentPackKind = 3;
constexpr std::int32_t kScriptArgument = 4;
constexpr std::int32_t kSecondLoader = 1;
constexpr std::uint32_t kRestartSkipsFieldBits = kZoneFlagFieldKept | kZoneFlagSkipField;
}  // namespace

// Creation passes this job by address and leaves step 1 only once loader 0 is idle. The answer is
// -1 when there are no services.
void ZoneManager::ChangeDiscLoader::run() { result_ = services_ ? services_->currentZone() : -1; }

ZoneManager* ZoneManager::instance() { return gInstance; }

// services must not be null, since it is used at once. Zone 0 stands for the database's current
// zone, and that choice is remembered because the first run of the zone script prepares more in
// that case. The database's current zone is written in both cases.
ZoneManager::ZoneManager(std::int32_t zone, std::uint32_t flags, const ZoneDescription* description,
                         ZoneServices* services)
    : services_(services), description_(description), flags_(flags), changeDiscLoader_(services) {
    if (gInstance) plat::os::fatal("ZoneManager: a second zone manager while zone %d is loaded", gInstance->zone_);
    gInstance = this;
    if (zone == 0) {
        startedWithCurrentZone_ = true;
        zone = services_->currentZone();
    }
    zone_ = zone;
    services_->setCurrentZone(zone_);
    // The enemies of the zone left behind no longer watch the player.
    scene::resetFieldAlertState();
    // Installed last, when zone_ and the services are already set, because items may be reported
    // through the hook from here on.
    db::setZoneManagerHook(this);
}

ZoneManager::~ZoneManager() {
    releaseResources();
    if (gInstance == this) {
        db::setZoneManagerHook(nullptr);
        gInstance = nullptr;
    }
}

void ZoneManager::onItemAdded(const FixedName& name, std::int32_t count) {
    services_->fieldItemGained(name, count);
    services_->guiItemGained(name, count);
    // A name may fill all 16 bytes without a terminator.
    const std::string_view text(name.chars, strnlen(name.chars, FixedName::kSize));
    // The text counts anywhere in the name, not just at its start, and whatever the count is.
    if (text.find("augur_") != std::string_view::npos) services_->unlockEnemyInformation(name);
}

// Kind 1 pads its number to four digits and the others to five: number 100 gives "aidb0100" for
// kind 1 but "Scri00100" for kind 0. Loading and unloading both build their names here, so a
// change of format reaches both sides.
FixedName ZoneManager::zoneSheetName(std::int32_t kind, std::int32_t number) {
    char name[FixedName::kSize];
    std::snprintf(name, sizeof name, kind == 1 ? "%s%04d" : "%s%05d", kSheetPrefixes[kind & 3], number);
    return FixedName::fromText(name);
}

FixedName ZoneManager::zoneSheetParent(std::int32_t kind) { return FixedName::fromText(kSheetParents[kind & 3]); }

// Empties the slots under the lock and calls the owners afterwards. Slots filled in the order 2,
// 0, 5 are released as 5, 0, 2, so a later resource may depend on an earlier one. With nothing
// held it does nothing, so repeated calls are harmless.
void ZoneManager::releaseResources() {
    Resource taken[kZoneResourceHandles];
    std::int32_t count = 0;
    {
        std::lock_guard<std::mutex> hold(resourceLock_);
        for (std::int32_t i = resourceCount_ - 1; i >= 0; --i) {
            taken[count++] = resources_[resourceOrder_[i]];
            resources_[resourceOrder_[i]] = Resource{};
        }
        resourceCount_ = 0;
    }
    // Owners may take locks of their own (the class table): none is held here.
    for (std::int32_t i = 0; i < count; ++i)
        if (taken[i].owner && taken[i].handle) taken[i].owner->releaseZoneResource(taken[i].handle);
}

// Puts a handle into a slot and makes that slot the newest; a null handle just empties it. The
// handle it replaces goes back to its own owner.
void ZoneManager::setResource(std::int32_t index, void* handle, IZoneResourceOwner* owner) {
    if (index < 0 || index >= kZoneResourceHandles)
        plat::os::fatal("ZoneManager: resource index %d outside 0-%d", index, kZoneResourceHandles - 1);
    Resource old;
    {
        std::lock_guard<std::mutex> hold(resourceLock_);
        old = resources_[index];
        std::int32_t at = 0;
        while (at < resourceCount_ && resourceOrder_[at] != index) ++at;
        // Closing the gap keeps each index in the order list at most once, so the list cannot
        // outgrow the slots. Setting slot 0 again in the order 2, 0, 5 gives 2, 5, 0.
        if (at < resourceCount_) {
            for (; at + 1 < resourceCount_; ++at) resourceOrder_[at] = resourceOrder_[at + 1];
            --resourceCount_;
        }
        resources_[index] = Resource{handle, owner};
        if (handle) resourceOrder_[resourceCount_++] = index;
    }
    // Done after the lock is dropped, as the owner may take locks of its own. Storing the same
    // handle again must not release it, because the slot still holds it.
    if (old.owner && old.handle && old.handle != handle) old.owner->releaseZoneResource(old.handle);
}

// An index out of range answers null here, where setResource stops the program, so null means
// either an empty slot or a bad index.
void* ZoneManager::resource(std::int32_t index) const {
    if (index < 0 || index >= kZoneResourceHandles) return nullptr;
    std::lock_guard<std::mutex> hold(resourceLock_);
    return resources_[index].handle;
}

std::int32_t ZoneManager::resourceCount() const {
    std::lock_guard<std::mutex> hold(resourceLock_);
    return resourceCount_;
}

void ZoneManager::requestStop() {
    stopRequested_ = true;
    if (scriptContext_) services_->markZoneScriptContext();
}

// Runs as many steps as it can in one call and returns 0 at the first one that has to wait. With
// wait set, it also holds back the end until the effect wait request is cleared.
std::int32_t ZoneManager::create(bool wait) {
    // A zero lastPrint_ marks that no creation is being timed; the end sets it back to zero so
    // that the next creation starts a new stopwatch.
    if (createStep_ == 0 && lastPrint_ == 0) stopwatch_ = lastPrint_ = plat::os::microseconds();
    const std::int32_t startStep = createStep_;
    std::int32_t result = 0;
    for (bool progress = true; progress && result == 0;) {
        const std::int32_t step = createStep_;
        switch (step) {
        case 0:
            services_->postNowLoading(true);
            services_->setBgmVolumes(false);
            services_->sceneSheetAttachLoader(true);
            services_->setArchiveReads(0, false);
            if (zone_ == 110) services_->addPlayLogCount(kPlayLogZone110);
            createStep_ = 1;
            break;
        case 1:
            // This step is entered again on each call while the loader is busy; the flag keeps the
            // job from being queued more than once.
            if (!jobQueued_) {
                services_->requestJob(&changeDiscLoader_);
                jobQueued_ = true;
            }
            if (!services_->loaderIdle(0)) break;
            jobQueued_ = false;
            services_->guiReset();
            if (description_) services_->applyLocation(std::int32_t(description_->location));
            debugPrintf("************** ZONE CREATE z%03d **************\n", zone_);
            releaseResources();
            {
                char name[kZoneNameSize];
                makeZoneName(zone_, name);
                zoneName_ = FixedName::fromText(name);
            }
            createStep_ = 3;
            break;
        case 3:
            createStep_ = 4;
            break;
        case 4:
            for (std::int32_t i = 0; i < kZoneSheetKinds; ++i) {
                const FixedName name = zoneSheetName(i, description_ ? description_->sheetNumbers[i] : 0);
                services_->requestDatasheetLoad(name, zoneSheetParent(i));
                if (i == kSelectSheet) services_->reportSelectSheet(name);
            }
            if (description_ && description_->battleCamera) services_->requestBattleDataReset(zone_, 1);
            services_->requestLipSync(FixedName::fromText("zonedep"), kZoneDependentPackKind, zone_, true);
            services_->requestText(zoneName_, true);
            services_->requestJavaCode(zone_);
            scriptContext_ = services_->acquireZoneScriptContext();
            if (scriptContext_) services_->markZoneScriptContext();
            // Kept in a member because step 6 polls for this number and teardown unloads by it; -1
            // stands for a zone without a description.
            sheetNumber_ = description_ ? std::int32_t(description_->initialScene) : -1;
            services_->requestSceneDataLoad(sheetNumber_);
            createStep_ = 5;
            break;
        case 5:
            // The player's character set is requested only after loader 0 has finished what step 4
            // queued.
            if (!services_->loaderIdle(0)) break;
            services_->requestCharasetLoad(services_->playerCharaSet());
            createStep_ = 6;
            break;
        case 6:
            if (!services_->sceneSheetTookNumber(sheetNumber_)) break;
            createStep_ = 8;
            break;
        case 8:
            if (wait) {
                services_->setEffectWaitRequest();
                createStep_ = 9;
            } else {
                createStep_ = 10;
            }
            break;
        case 9:
            if (!services_->effectWaitRequestCleared()) break;
            createStep_ = 10;
            break;
        case 10:
            // Gives back what step 0 took: archive reads, the scene sheet's loader and the
            // now-loading screen.
            services_->cinemaZoneReady(true);
            services_->setArchiveReads(0, true);
            services_->sceneSheetAttachLoader(false);
            services_->postNowLoading(false);
            createStep_ = 0;
            result = 1;
            break;
        default:
            createStep_ = 0;
            break;
        }
        // A step that left the counter alone is waiting, which ends the loop. The last step also
        // changes it, back to 0, so there the result ends the loop.
        progress = createStep_ != step;
    }
    const std::uint64_t now = plat::os::microseconds();
    if (createStep_ != startStep || result) {
        debugPrintf("[ZoneManager::_create]step=%d / \xce\xb4=%9d us\n", startStep, std::int32_t(now - lastPrint_));
        lastPrint_ = now;
    }
    if (result) {
        debugPrintf("[ZoneManager::_create]total \xce\xb4=%9d us\n", std::int32_t(now - stopwatch_));
        lastPrint_ = 0;
    }
    (void)kSecondLoader;
    return result;
}

// Takes at least two calls: the first only prepares and answers 0, later ones run the script until
// it is done. The current-zone mark is cleared on first use, so a later run skips the position
// name and "scm_init_para".
std::int32_t ZoneManager::runZoneScript() {
    if (scriptStep_ == 0) {
        const bool withCurrentZone = startedWithCurrentZone_;
        startedWithCurrentZone_ = false;
        scriptArgument_ = kScriptArgument;
        if (withCurrentZone) {
            services_->fieldPassPositionName(services_->mainPositionName());
            services_->callScriptDefault("scm_init_para");
        }
        scriptStep_ = 1;
        return 0;
    }
    if (!scriptContext_) {
        // Without a script machine there is no zone script to wait for.
        scriptStep_ = 0;
        return 1;
    }
    if (!services_->runZoneScriptMain(scriptArgument_)) return 0;
    scriptStep_ = 0;
    return 1;
}

// Does one step per call, so even with nothing to wait for it spans many calls. restart is read in
// steps 8 and 12 and is separate from kZoneFlagRestart in flags_, so pass the same value on each
// call.
std::int32_t ZoneManager::teardown(bool restart) {
    switch (teardownStep_) {
    case 0:
        services_->fieldSuspend(true);
        // Goes straight to the field's release, passing over the cinema stop, the population
        // release and the battle release.
        if (flags_ & kZoneFlagStartAtFieldRelease) {
            teardownStep_ = 4;
            break;
        }
        services_->cinemaStop();
        services_->fieldReleasePopulation();
        teardownStep_ = 1;
        break;
    case 1:
        if (services_->fieldPopulationReleased() && !services_->cinemaPlaying()) teardownStep_ = 2;
        break;
    case 2:
        // The battle must be released before battleRelease is called, and step 3 then waits for
        // that call's own effect.
        if (!services_->battleReleased()) break;
        services_->battleRelease();
        teardownStep_ = 3;
        break;
    case 3:
        if (!services_->battleReleased()) break;
        // The restart flag wins: the field is released even if both skip bits are set. Without it,
        // the field stays only when both bits are set; one alone still leads to step 4.
        if (flags_ & kZoneFlagRestart) {
            teardownStep_ = 4;
        } else if ((flags_ & kRestartSkipsFieldBits) == kRestartSkipsFieldBits) {
            teardownStep_ = 6;
        } else {
            teardownStep_ = 4;
        }
        break;
    case 4:
        if (services_->fieldHasField()) {
            services_->fieldRelease();
            teardownStep_ = 5;
        } else {
            teardownStep_ = 6;
        }
        break;
    case 5:
        if (services_->fieldReleased()) teardownStep_ = 6;
        break;
    case 6:
        if (flags_ & kZoneFlagRestart) services_->sceneClearRestartBit();
        services_->fieldResetZoneState();
        deadCharaManager().releaseIcon();
        services_->cinemaClearZoneName();
        services_->cinemaZoneReady(false);
        teardownStep_ = 7;
        break;
    case 7:
        // Both loaders must be idle before effects and zone data go, so that no load still running
        // works on them.
        if (services_->loaderIdle(0) && services_->loaderIdle(kSecondLoader)) teardownStep_ = 8;
        break;
    case 8:
        services_->releaseZoneEffects(restart || (flags_ & kZoneFlagKeepEffectPacks));
        teardownStep_ = 9;
        break;
    case 9:
        if (services_->soundLayoutReleased()) teardownStep_ = 10;
        break;
    case 10:
        services_->naviMapRestore();
        services_->guiReset();
        teardownStep_ = 11;
        break;
    case 11:
        if (!services_->sceneSheetReleaseZoneData()) break;
        teardownStep_ = 12;
        break;
    case 12:
        // The owners get their handles back before the unload of non-resident data is requested.
        releaseResources();
        services_->requestUnloadNonResident(restart ? 3u : (flags_ & kZoneFlagKeepEffectPacks));
        teardownStep_ = 13;
        break;
    case 13:
        if (services_->loaderIdle(kSecondLoader)) teardownStep_ = 14;
        break;
    case 14:
        services_->requestSceneDataUnload(sheetNumber_);
        // The names must match those of creation step 4, including number 0 when there is no
        // description.
        for (std::int32_t i = 0; i < kZoneSheetKinds; ++i)
            services_->requestDatasheetUnload(zoneSheetName(i, description_ ? description_->sheetNumbers[i] : 0));
        if (scriptContext_) services_->releaseZoneScriptContext();
        scriptContext_ = false;
        services_->requestText(zoneName_, false);
        services_->requestLipSync(FixedName::fromText("zonedep"), kZoneDependentPackKind, zone_, false);
        services_->requestBattleDataReset(-1, 0);
        services_->cameraReset();
        teardownStep_ = 15;
        break;
    case 15:
        if (services_->cameraIdle() && services_->loaderIdle(0)) teardownStep_ = 16;
        break;
    case 16:
        services_->rendererResetZone();
        services_->fieldClearZoneHook();
        // Lifts the suspension set in step 0. The counter returns to 0, so a further call would
        // begin another teardown.
        services_->fieldSuspend(false);
        teardownStep_ = 0;
        return 1;
    default:
        teardownStep_ = 0;
        break;
    }
    return 0;
}

}  // namespace vireo::zone
