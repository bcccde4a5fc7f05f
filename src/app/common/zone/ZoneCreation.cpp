// Zone creation, destruction, zone changes and the release request of the zone interface.
#include <app/common/zone/ZoneInterface.h>

#include <cstdio>
#include <cstring>
#include <new>

#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/zone/ZoneInterfaceLocal.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZonePackage.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
// Upper bound of the gloon_ row scan in readZoneAttributes, which normally stops sooner, at the
// first missing row.
constexpr std::int32_t kMaxRidingCreatures = 32768;
constexpr std::int32_t kMainTriggerEnd = 14;
constexpr std::int32_t kMainStateTitleMenu = 8;
// Posted with value 1 when createZone turns to the save load (step 19) and with value 0 once the
// zone goes on to its field start (step 28).
constexpr std::int32_t kSceneCommandLoad = 17;
constexpr std::uint32_t kHideNowLoadingRequest = 4;
// Tested with a plain AND, so either of the two bits counts as a quick save being present.
constexpr std::uint32_t kQuickSaveFlags = kAppFlagQuickSave | kAppFlagQuickSaveScript;
constexpr std::uint32_t kManagerFlagsCleared = 0x4;
constexpr const char kTownPosition[] = "h_wd_NA0000_a";
constexpr const char kPortPosition[] = "h_pt_NA0000_a";

FixedName N(const char* text) { return FixedName::fromText(text); }

// Clears the whole array and copies at most 15 characters, so the result is terminated whatever
// the text's length; a longer name is cut. Null gives an empty name.
void copyName(char (&out)[16], const char* text) {
    std::memset(out, 0, sizeof out);
    if (text) std::strncpy(out, text, sizeof out - 1);
}
}  // namespace

namespace {
// The sheet's text of a record word (0 for iBaseNum, 1 for sName0, 2 for sName1).
const char* attributeText(const ds::Datasheet& sheet, const std::uint8_t* record, std::uint32_t word) {
    return sheet.text(ds::readRecordWord(record, word));
}

// Rows are numbered from prefix_0000 without gaps: the first missing number ends the list, so rows
// 0000, 0001 and 0003 give two names. One pass counts, a second fills an array of exactly that
// size from word 2 of each row. The caller must keep the sheet in place for both passes.
ZoneNameList readNameList(const ds::Datasheet& sheet, const char* prefix) {
    std::int32_t count = 0;
    for (;; ++count) {
        char key[32];
        std::snprintf(key, sizeof key, "%s_%04d", prefix, count);
        if (!sheet.findRecord(N(key), false)) break;
    }
    ZoneNameList list;
    if (count == 0) return list;
    // The count is stored only after the names are filled in, so a failed allocation returns the
    // list as it was constructed, like a sheet without such rows.
    list.names = new (std::nothrow) char[count][16];
    if (!list.names) {
        debugPrintf("[Zone] no memory for the %s list (%d names)\n", prefix, count);
        return list;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%s_%04d", prefix, i);
        // The first pass has already found this key, hence no null test on the record here.
        copyName(list.names[i], attributeText(sheet, sheet.findRecord(N(key), false), 2));
    }
    list.count = count;
    return list;
}

// Prints the microseconds since *last, then moves *last to the time read before printing, so the
// next span begins where this one ended.
void logStep(const char* machine, std::int32_t step, std::uint64_t* last) {
    const std::uint64_t now = plat::os::microseconds();
    debugPrintf("[%s]step=%d / \xce\xb4=%9d us\n", machine, step, std::int32_t(now - *last));
    *last = now;
}
}  // namespace

// The count is a snapshot: a zone change may replace the lists once the lock is released, so a
// loop over layers should also heed layerEntry's result.
std::int32_t ZoneInterface::layerCount() const {
    lockTables();
    const std::int32_t count = lists_->layerCount;
    unlockTables();
    return count;
}

// The range test and the read share one lock, so the index can't go stale between them. Out of
// range, false is returned and both outputs stay untouched.
bool ZoneInterface::layerEntry(std::int32_t i, std::int32_t* layer, std::int32_t* frame) const {
    lockTables();
    const bool inRange = i >= 0 && i < lists_->layerCount;
    if (inRange) {
        *layer = lists_->layers[i][0];
        *frame = lists_->layers[i][1];
    }
    unlockTables();
    return inRange;
}

std::int32_t ZoneInterface::residentActionCount() const {
    lockTables();
    const std::int32_t count = lists_->residentActions.count;
    unlockTables();
    return count;
}

// Takes the table lock itself. It runs at the start of createZone and at the end of destroyZone,
// so no name list outlives its zone.
void ZoneInterface::freeZoneLists() {
    lockTables();
    lists_->clear();
    unlockTables();
}

// Step 3's reading of the zone attribute sheet; false when it is missing.
bool ZoneInterface::readZoneAttributes() {
    char name[kZoneNameSize];
    makeZoneName(createZoneNumber_, name);
    // Held for the whole reading of the sheet and released on both ways out. The table lock is
    // taken only after this one is released, so this function never holds the two together.
    ThreadUtil::MutexEx::lock(&zoneLock_);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(N(name)) : nullptr;
    if (!sheet) {
        ThreadUtil::MutexEx::unlock(&zoneLock_);
        return false;
    }
    // Cleared before the lookup so that a zone without the row gets an empty name and not the
    // previous zone's.
    std::memset(naviNorth_, 0, sizeof naviNorth_);
    if (const std::uint8_t* r = sheet->findRecord(N("navi_north"), false))
        copyName(naviNorth_, attributeText(*sheet, r, 1));
    std::memset(bgmNames_, 0, sizeof bgmNames_);
    if (const std::uint8_t* r = sheet->findRecord(N("bgm_name"), false)) {
        copyName(bgmNames_[0], attributeText(*sheet, r, 1));
        copyName(bgmNames_[1], attributeText(*sheet, r, 2));
    }
    services_->setZoneBgmNames(bgmNames_[0], bgmNames_[1]);
    if (const std::uint8_t* r = sheet->findRecord(N("map_keyitem"), false))
        services_->fieldSetKeyItemName(attributeText(*sheet, r, 2));
    for (std::int32_t i = 0; i < kMaxRidingCreatures; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "gloon_%04d", i);
        const std::uint8_t* r = sheet->findRecord(N(key), false);
        if (!r) break;
        services_->fieldRegisterRidingCreature(attributeText(*sheet, r, 1), attributeText(*sheet, r, 2));
    }
    // The lists are gathered in a local first; the table lock is then needed only for the
    // hand-over, and readers see either the old set or the complete new one.
    ZoneLists fresh;
    fresh.residentActions = readNameList(*sheet, "residentac");
    fresh.repm = readNameList(*sheet, "repm");
    fresh.fixedEvents = readNameList(*sheet, "fixedscrev");
    fresh.slowMaps = readNameList(*sheet, "slowmap");
    // Unlike the name lists, a missing row doesn't end this scan. Layers found are packed: with
    // rows for layers 2 and 5 only, entry 0 holds layer 2, entry 1 holds layer 5 and layerCount is
    // 2.
    for (std::int32_t layer = 0; layer < kZoneLayerCount; ++layer) {
        char key[32];
        std::snprintf(key, sizeof key, "layer_fnum_%04d", layer);
        if (const std::uint8_t* r = sheet->findRecord(N(key), false)) {
            fresh.layers[fresh.layerCount][0] = std::int16_t(layer);
            fresh.layers[fresh.layerCount][1] = std::int16_t(ds::readRecordWord(r, 0));
            ++fresh.layerCount;
        }
    }
    ThreadUtil::MutexEx::unlock(&zoneLock_);

    lockTables();
    // The old lists must be cleared before the assignments below overwrite their pointers.
    lists_->clear();
    lists_->residentActions = fresh.residentActions;
    lists_->repm = fresh.repm;
    lists_->fixedEvents = fresh.fixedEvents;
    lists_->slowMaps = fresh.slowMaps;
    std::memcpy(lists_->layers, fresh.layers, sizeof fresh.layers);
    lists_->layerCount = fresh.layerCount;
    // The arrays belong to lists_ from here on; emptying the local copies leaves a single holder
    // for each array.
    fresh.residentActions = fresh.repm = fresh.fixedEvents = fresh.slowMaps = ZoneNameList{};
    unlockTables();
    return true;
}

// A state machine to be called again until it returns 1; 0 means still running. createStep_ keeps
// the place between calls. The step numbers aren't the running order: a load begins 0, 1, 3, 2, 4,
// 6, 7, 8, 5 and then branches. The flags are read anew on each call, so the caller must pass the
// same ones throughout. A negative zone is done at once.
std::int32_t ZoneInterface::createZone(std::int32_t zone, std::int32_t /*reserved*/, std::uint32_t flags) {
    if (services_->fileControllerBusy()) return 0;
    if (zone < 0) return 1;
    // The zone number is fixed on the first call, with 0 standing for the current zone. Later
    // calls don't replace it, even if the current zone changes during the load.
    if (!createRunning_) {
        createRunning_ = true;
        createStart_ = createLastPrint_ = plat::os::microseconds();
        createZoneNumber_ = zone == 0 ? services_->currentZone() : zone;
    }
    const std::int32_t startStep = createStep_;
    std::int32_t result = 0;
    char zoneName[kZoneNameSize];
    makeZoneName(createZoneNumber_, zoneName);

    // Steps run back to back within one call as long as each changes createStep_. A step that has
    // to wait leaves it unchanged, which ends the loop until the next call.
    for (bool progress = true; progress && result == 0;) {
        const std::int32_t step = createStep_;
        switch (step) {
        case 0:
            // The previous zone's lists and names go before the new sheet is requested, so nothing
            // old can be read during the load.
            freeZoneLists();
            services_->fieldSetKeyItemName("");
            std::memset(naviNorth_, 0, sizeof naviNorth_);
            std::memset(bgmNames_, 0, sizeof bgmNames_);
            services_->requestDatasheetLoad(N(zoneName), FixedName{});
            services_->fieldBeginZone(createZoneNumber_, retry_ || services_->retryFlag());
            if ((services_->applicationFlags() & kAppFlagNowLoadingScreens) && !services_->specialEffectActive())
                services_->showNowLoading(0);
            createStep_ = 1;
            break;
        case 1:
            if (!services_->loaderIdle(0)) break;
            std::memset(bgmNames_, 0, sizeof bgmNames_);
            services_->setZoneBgmNames("", "");
            createStep_ = 3;
            break;
        case 3:
            // A missing attribute sheet after its load would otherwise wait for ever. It is
            // damaged or misfiled data, no fault of the program: the line names its file.
            if (!readZoneAttributes()) {
                char why[600] = {};
                if (!sheetLoader_ || !sheetLoader_->describeUnusable(N(zoneName), why, sizeof why))
                    std::snprintf(why, sizeof why, "no file list names its file");
                plat::os::dataError("zone interface: the attribute sheet %s of zone %d is missing after its load: %s",
                                    zoneName, createZoneNumber_, why);
            }
            // The name lists, layers, compass name and music names have been copied out by now, so
            // the sheet can go. Step 2 waits for the loader again before the manager is made.
            services_->requestDatasheetUnload(N(zoneName));
            createStep_ = 2;
            break;
        case 2:
            if (!services_->loaderIdle(0)) break;
            // The pointer is set under zoneLock_, the same lock under which destroyZone deletes
            // the manager and nulls it.
            ThreadUtil::MutexEx::lock(&zoneLock_);
            manager_ = new ZoneManager(createZoneNumber_, flags, findSlotById(createZoneNumber_), services_);
            ThreadUtil::MutexEx::unlock(&zoneLock_);
            createStep_ = 4;
            break;
        case 4:
            // Polled once per call until the manager reports that it is done; the steps after this
            // one rely on a complete manager.
            if (!manager_->create(false)) break;
            // The zone's sheets are in: records that point into sheets are looked up again.
            db::refreshAfterZoneLoad();
            machine_->setState(STATE_INIT);
            if (createZoneNumber_ == 100) services_->callScriptDefault("scm_init_para");
            createStep_ = 6;
            break;
        case 6:
            services_->sceneSheetClearPending();
            createStep_ = 7;
            break;
        case 7:
            if (services_->sceneSheetSetUpDone()) createStep_ = 8;
            break;
        case 8:
            if (services_->fieldZoneSetUpDone()) createStep_ = 5;
            break;
        case 5:
            // Chooses how the zone begins. A retry in zone 100 and a new game go straight to step
            // 9, the zone script's branch. A started game does so only without a quick save; with
            // one it goes to step 15 or 19.
            if (createZoneNumber_ == 100 && (retry_ || services_->retryFlag())) {
                debugPrintf("[createZone] STEP_CHECK_QUICKSAVE_DATA (\xe3\x82\x84\xe3\x82\x8a\xe7\x9b\xb4\xe3\x81\x97)\n");
                services_->clearQuickSaveMarker();
                services_->clearRetryCount();
                retry_ = false;
                retryRemembered_ = true;
                createStep_ = 9;
            } else if (services_->gameStarted()) {
                const std::uint32_t appFlags = services_->applicationFlags();
                if (appFlags & kQuickSaveFlags) {
                    debugPrintf("[createZone] hasQuickSaveData\n");
                    // Resume wins over load and goes to 19, past the application save. Load alone
                    // gives 15. With neither flag, the field's quick save bit decides: set gives
                    // 15, clear gives 19.
                    if (flags & kCreateQuickSaveResume) {
                        createStep_ = 19;
                    } else {
                        std::int32_t target = (flags & kCreateQuickSaveLoad) ? 15 : 19;
                        if (services_->fieldQuickSaveBit() && !(flags & (kCreateQuickSaveLoad | kCreateQuickSaveResume)))
                            target = 15;
                        createStep_ = target;
                    }
                } else {
                    debugPrintf("[createZone] none hasQuickSaveData\n");
                    createStep_ = 9;
                }
            } else {
                services_->clearQuickSaveMarker();
                services_->setGameStarted(true);
                debugPrintf("[createZone] STEP_CHECK_QUICKSAVE_DATA (New Game)\n");
                createStep_ = 9;
            }
            break;
        case 9:
            // Either of the two lowest flag bits skips the zone script in step 11.
            createStep_ = (flags & 0x3) ? 12 : 10;
            break;
        case 10:
            createStep_ = 11;
            break;
        case 11:
            if (!manager_->runZoneScript()) break;
            retryRemembered_ = false;
            createStep_ = 12;
            break;
        case 12:
            // The 0x8 bit counts only when none of these three flags is set; it then goes to 27
            // without waiting for the field to become idle in step 14.
            if (flags & (kCreateGuiFieldStart | kCreateBattleStart | 0x2)) {
                createStep_ = 13;
            } else {
                createStep_ = (flags & 0x8) ? 27 : 14;
            }
            break;
        case 13:
            services_->fieldStartSuccession("suc_field_ucoff");
            createStep_ = 14;
            break;
        case 14:
            // Nothing here moves the machine to the idle state; this step only watches for it.
            if (machine_->getStateValue() == STATE_FIELD_IDLE) createStep_ = 27;
            break;
        case 15:
            // Taken before the application save is loaded and put back in step 17, so position,
            // zone and save kind after the load are those from before it.
            rememberedPosition_ = services_->partyPositionName();
            rememberedZone_ = services_->currentZone();
            rememberedSaveKind_ = services_->saveKind();
            createStep_ = 16;
            break;
        case 16: {
            // Positive is success, zero means ask again on the next call, and negative gives up on
            // the save and falls back to the zone script's branch.
            const std::int32_t loaded = services_->loadApplicationSave();
            if (loaded > 0) {
                services_->postLoadStep();
                createStep_ = 17;
            } else if (loaded < 0) {
                debugPrintf("[createZone] STEP_LOAD_APP_SAVE\n");
                createStep_ = 9;
            }
            break;
        }
        case 17:
            services_->setPartyPositionName(rememberedPosition_);
            services_->setCurrentZone(rememberedZone_);
            services_->setSaveKind(rememberedSaveKind_);
            services_->sceneSheetReposition();
            createStep_ = 18;
            break;
        case 18:
            if (!services_->sceneSheetBusy()) createStep_ = 19;
            break;
        case 19:
            services_->postSceneCommand(kSceneCommandLoad, 1);
            if (services_->partyPositionName() == N(kTownPosition)) services_->setSaveManagerLoadFlag();
            loadMessageSaid_ = false;
            createStep_ = 21;
            break;
        case 21:
            // The party position picks the kind of load. Away from the town position, any nonzero
            // answer of the manual load leads to step 9. At the town position only a failure does;
            // success goes on to the resource names in step 20. loadMessageSaid_ keeps the log
            // line from repeating on each poll.
            if (!(services_->partyPositionName() == N(kTownPosition))) {
                if (!loadMessageSaid_) debugPrintf("[createZone] doLoadManual\n");
                loadMessageSaid_ = true;
                if (services_->saveManagerManualLoad() != 0) createStep_ = 9;
            } else {
                if (!loadMessageSaid_) debugPrintf("[createZone] doLoad\n");
                loadMessageSaid_ = true;
                const std::int32_t loaded = services_->saveManagerLoad();
                if (loaded > 0) {
                    createStep_ = 20;
                } else if (loaded < 0) {
                    createStep_ = 9;
                }
            }
            break;
        case 20:
            if (!loadMessageSaid_) debugPrintf("[createZone] LoaderResourceNameListSaveManager\n");
            loadMessageSaid_ = false;
            if (services_->resourceNameListLoaded()) createStep_ = 24;
            else loadMessageSaid_ = true;
            break;
        case 24:
            createStep_ = 25;
            break;
        case 25:
            // A loaded save restarts the field and joins the common path at step 14, so the zone
            // script of step 11 isn't run.
            services_->fieldRestartStep();
            createStep_ = 14;
            break;
        case 27:
            createStep_ = 28;
            break;
        case 28:
            // The branches meet here. The zone ticks started below run until step 29 finds the
            // field's zone ready.
            if (!services_->loaderIdle(0)) break;
            services_->fieldSetNaviNorth(naviNorth_);
            services_->postSceneCommand(kSceneCommandLoad, 0);
            startZoneTicks();
            services_->fieldStartZoneComponent();
            createStep_ = 29;
            break;
        case 29:
            // Done on each poll, before the readiness test, so the player and NPCs are updated
            // while the zone is still getting ready.
            services_->fieldUpdatePlayerAndNpcs();
            if (!services_->fieldZoneReady()) break;
            stopZoneTicks();
            services_->hideNowLoading(kHideNowLoadingRequest);
            createStep_ = 30;
            break;
        case 30:
            if (services_->guiReady()) createStep_ = 31;
            break;
        case 31:
            if (!services_->fieldInitDone()) break;
            // Resetting the step together with the result lets the next createZone begin at step
            // 0.
            result = 1;
            createStep_ = 0;
            // The field runs: rewards that came in before the load reach the player now. A zone
            // that opens on a battle leaves them for the return to the field.
            if (!(flags & kCreateBattleStart)) machine_->runner().deliverPendingRewards();
            if (flags & kCreateBattleStart) {
                machine_->sendTriggerGuarded(TRG_BATTLE_INIT_DONE, 0, "");
                services_->startEncounterCheck();
            }
            if (flags & kCreateGuiFieldStart) services_->guiFieldStart();
            break;
        default:
            createStep_ = 0;
            break;
        }
        progress = createStep_ != step;
    }
    // Logged only when the call moved on or finished, under the step it started from; one line may
    // therefore cover several steps.
    if (createStep_ != startStep || result) logStep("ZoneInterface::createZone_l", startStep, &createLastPrint_);
    if (result) {
        debugPrintf("[ZoneInterface::createZone_l]total \xce\xb4=%9d us\n",
                    std::int32_t(plat::os::microseconds() - createStart_));
        createRunning_ = false;
    }
    return result;
}

// Returns 1 when the zone is gone and 0 when it must be called again. Apart from a busy file
// controller, only the manager's teardown makes it wait; without a manager it goes from step 2 to
// 4 and finishes in one call.
std::int32_t ZoneInterface::destroyZone(bool /*keep*/) {
    if (services_->fileControllerBusy()) return 0;
    for (;;) {
        switch (destroyStep_) {
        case 0:
            services_->resetSaveManager();
            battleCameraDenied_ = false;
            destroyStep_ = 2;
            break;
        case 2:
            ThreadUtil::MutexEx::lock(&zoneLock_);
            if (manager_) {
                manager_->requestStop();
                destroyStep_ = 3;
            } else {
                destroyStep_ = 4;
            }
            ThreadUtil::MutexEx::unlock(&zoneLock_);
            break;
        case 3: {
            // Runs outside zoneLock_ and may take many calls. Returning here leaves destroyStep_
            // at 3, so the next call resumes with the teardown and doesn't request the stop again.
            if (!manager_->teardown((manager_->flags() & kZoneFlagRestart) != 0)) return 0;
            ThreadUtil::MutexEx::lock(&zoneLock_);
            // Deleting and nulling under one lock keeps code that holds zoneLock_ from finding a
            // pointer to a deleted manager.
            delete manager_;
            manager_ = nullptr;
            ThreadUtil::MutexEx::unlock(&zoneLock_);
            destroyStep_ = 4;
            break;
        }
        case 4:
            freeZoneLists();
            destroyStep_ = 0;
            return 1;
        default:
            destroyStep_ = 0;
            return 0;
        }
    }
}

// Only records the request and sets the machine's state; runZoneChange does the work in later
// calls. Returns 1 when accepted, 0 while another change is pending.
std::int32_t ZoneInterface::requestZoneChange(std::int32_t zone, std::uint32_t flags, IZoneChangeListener* listener,
                                              const std::int32_t (&position)[4], const std::int32_t (&rotation)[4],
                                              const char* name0, const char* name1, const char* name2) {
    // A refused request changes nothing: a pending change keeps its own position.
    if (change_.pending) return 0;
    if (services_->mainState() == kMainStateTitleMenu && !(services_->applicationFlags() & kQuickSaveFlags) &&
        zone == 0)
        services_->sendMainTrigger(kMainTriggerEnd);
    services_->storeZoneChangePosition(position, rotation, name0, name1);
    // Zone 0 means the other one of the pair 100 and 110: from 110 it becomes 100, and the party
    // then starts at the town position. From any other zone it stays 0, which runZoneChange ends
    // as disposed without creating a zone.
    if (zone == 0) {
        const std::int32_t current = services_->currentZone();
        if (current == 110) zone = 100;
        else if (current == 100) zone = 110;
    }
    if (zone == 100) {
        services_->setPartyPositionName(N(kTownPosition));
    } else if (zone == 110) {
        services_->setPartyPositionName(N(kPortPosition));
    }
    // A negative zone destroys the current one and creates none. Bit 0x4 is taken out of the
    // flags, so 0x7 is kept as 0x3.
    if (zone < 0) {
        flags &= ~kManagerFlagsCleared;
        if (manager_) manager_->clearFlags();
    } else {
        machine_->setState(STATE_INIT_START);
    }
    change_.pending = true;
    change_.state = 0;
    change_.flags = flags;
    change_.zone = zone;
    change_.listener = listener;
    jumpThirdName_ = FixedName::fromText(name2 ? name2 : "");
    return 1;
}

// Ignored while a release is under way, so a repeated request can't restart it from the first
// state.
void ZoneInterface::requestZoneRelease() {
    if (releaseState_ == 0) releaseState_ = 1;
}

// Moves on by at most one state per call: tell the listener, destroy the old zone, create the new
// one or end, tell the listener again. A state whose work isn't finished is tried again on the
// next call.
void ZoneInterface::runZoneChange() {
    if (!change_.pending) return;
    switch (change_.state) {
    case 0:
        if (change_.listener) change_.listener->onChangeBegin();
        change_.state = 1;
        break;
    case 1:
        if (!destroyZone(false)) break;
        services_->fieldReset();
        change_.state = 2;
        break;
    case 2:
        // Negative ends the main state, zero only disposes, and a positive zone is polled through
        // createZone with the recorded flags.
        if (change_.zone < 0) {
            machine_->setState(STATE_NA);
            services_->sendMainTrigger(kMainTriggerEnd);
        } else if (change_.zone == 0) {
            machine_->setState(STATE_DISPOSED);
        } else if (!createZone(change_.zone, 0, change_.flags)) {
            break;
        }
        change_.state = 3;
        break;
    case 3:
        if (change_.listener) change_.listener->onChangeEnd();
        // Cleared after the callback, so pending is still set during onChangeEnd and a zone change
        // requested from inside it is refused.
        change_ = ChangeRequest{};
        break;
    default:
        change_ = ChangeRequest{};
        break;
    }
}

// Advances one state per call, like runZoneChange, and destroys through the same destroyStep_.
// State 0 is idle and falls to the default branch.
void ZoneInterface::runRelease() {
    switch (releaseState_) {
    case 1:
        // The manager's flags are cleared only when the runner's count is zero; otherwise they
        // stay, and the teardown in destroyZone still sees its restart flag.
        if (machine_->runner().count() == 0 && manager_) manager_->clearFlags();
        releaseState_ = 2;
        break;
    case 2:
        if (!destroyZone(false)) break;
        services_->fieldReset();
        releaseState_ = 3;
        break;
    case 3:
        releaseState_ = 0;
        break;
    default:
        releaseState_ = 0;
        break;
    }
}

}  // namespace vireo::zone
