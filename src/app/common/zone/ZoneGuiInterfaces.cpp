// The zone state machine's answers to the battle result screen and the Annalis cross screen.
#include <app/common/zone/ZoneStateMachine.h>

#include <cstring>

#include <plat/os/Process.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
constexpr std::uint32_t kReportRole = 1;
constexpr std::uint32_t kScriptCallBit = 0x400;
constexpr std::int32_t kRankTable = 15;
constexpr std::int32_t kRankCount = 6;
// Either bit alone is enough to count as held save data, since the test is for both being clear.
constexpr std::uint32_t kQuickSaveBits = (1u << 28) | (1u << 29);
constexpr std::uint32_t kNowLoadingHubBit = 1;
constexpr std::int32_t kRefusalStep = 20;  // past the save's own steps: the refusal's notice stands
const char* const kRankLetters[kRankCount] = {"S", "A", "B", "C", "D", "E"};
}  // namespace

bool ZoneStateMachine::isResultClosable() { return !services_->resultBusy(); }

// The name is cleared first, so outside battle, with a rank outside 0 to 5, or when the row has no
// text, the caller gets an empty string. Otherwise a script turns the letter into a number that
// names the text row: rank 2 passes "B", and an answer of 7 gives "rank_00007".
void ZoneStateMachine::getRankTitle(std::int32_t rank, char* name16) {
    std::memset(name16, 0, kNameSize);
    if (!isBattleState() || rank < 0 || rank >= kRankCount) return;
    // The flag is up only around this one script call and must come down again on the same path.
    services_->setCinemaFlag(kScriptCallBit, true);
    const std::int32_t title = services_->callScriptWithText("_sys_gettitlem", kRankLetters[rank]);
    services_->setCinemaFlag(kScriptCallBit, false);
    char row[kNameSize] = {};
    formatString(row, sizeof(row), "rank_%05d", title);
    // The row's text may be longer than the name: it is cut to 15 characters and terminated.
    if (const char* text = services_->residentRowText(kRankTable, row)) copyString(name16, text, kNameSize);
}

std::int32_t ZoneStateMachine::getDestinationKind(const char*) { return 0; }

std::int32_t ZoneStateMachine::getMessageCount() { return services_->refreshNoticeCount(); }

// The state changes made here are partly undone by closeCross, so the two must be called as a
// pair. crossHeldScene_ remembers whether the scene was already held before the screen opened.
void ZoneStateMachine::openCross() {
    crossHeldScene_ = services_->sceneHoldFlag();
    if (!crossHeldScene_) services_->setSceneHoldFlag(true);
    services_->clearAutoCameraTasks();
    services_->setCinemaPaused(true);
    services_->closeOverlayScreen();
    services_->hideNowLoading(kNowLoadingHubBit);
    services_->setNowLoadingPair(true);
    services_->setBgmVolumesUp();
    services_->restoreFrameRate();
    services_->setFieldHubFlag(true);
    services_->clearPendingCamera();
    services_->endScreenFade();
    services_->pushFrameRateMode(1);
}

// Pops the frame rate mode that openCross pushed. The hold flag is cleared only if openCross
// raised it; a hold that was there before stays in place.
void ZoneStateMachine::closeCross() {
    services_->popFrameRateMode();
    services_->setNowLoadingPair(false);
    if (!crossHeldScene_) services_->setSceneHoldFlag(false);
    services_->setCinemaPaused(false);
    const char* party = services_->partyRecordName();
    // A null or empty name has to be filtered out here, because showDestination treats a name it
    // can't resolve as fatal.
    if (party != nullptr && party[0] != '\0') showDestination(party);
    services_->setFieldHubFlag(false);
}

// Resolves the name to a zone number, then checks that the zone has a slot. Both failures stop the
// program, so activateDestination is reached only with a number that passed both tests.
void ZoneStateMachine::showDestination(const char* name) {
    std::int32_t zone = 0;
    if (!services_->destinationZone(name, &zone))
        plat::os::fatal("ZoneStateMachine: no history row <%s>", name);
    if (!services_->zoneSlotExists(zone)) plat::os::fatal("ZoneStateMachine: history <%s> names no zone %d", name, zone);
    services_->activateDestination(zone);
}

// Called again and again until it returns true, doing one step per call with saveStep_ holding the
// place. Without a pending request the steps run 0, 1, 2, 3, 4, 8, 9, 10, 11, 12; with one, step 3
// goes to 6 and then straight to 12. Steps 1 and 11 are left out when their script does not exist.
bool ZoneStateMachine::saveBeforeJump(const char* selected, std::int32_t value, const char* name16,
                                      std::int32_t pendingRequest, std::int32_t argument) {
    if ((services_->applicationFlags() & kQuickSaveBits) == 0) {
        // No game's save data is held (a game that did not start at the title, as after the
        // debug hub's jump): nothing is saved. A player who asked for the save is told so, and
        // the sequence ends once the notice has gone.
        if (pendingRequest == 0) return true;
        // The first refused call raises the notice and parks on kRefusalStep; later calls skip
        // this block and only wait for the notice to go.
        if (saveStep_ != kRefusalStep) {
            saveFailure_ = -1;
            debugPrintf("[ZoneState] the save is refused: no game's save data is held (the game did not start at "
                        "the title)\n");
            // If the notice can't be shown there is nothing to wait for, so the sequence ends at
            // once with saveStep_ untouched.
            if (!services_->showSaveRefusal()) return true;
            saveStep_ = kRefusalStep;
            return false;
        }
        if (services_->saveRefusalUp()) return false;
        // Back to 0, so that the next jump starts its sequence from the beginning.
        saveStep_ = 0;
        return true;
    }
    const bool status = std::strcmp(selected, "status") == 0;
    const char* party = services_->partyRecordName();
    switch (saveStep_) {
    case 0:
        saveFailure_ = 0;
        services_->copyStyleWords();
        services_->storeHubRecord(value, name16);
        if (services_->scriptExists("sys_save_0")) {
            services_->showAutoSaveIcon(true);
            saveStep_ = 1;
        } else {
            saveStep_ = 2;
        }
        return false;
    case 1:
        // A zero answer means the script has not finished, so the same call is repeated on the
        // next pass with the icon still up.
        if (services_->callScriptResult("sys_save_0") == 0) return false;
        services_->showAutoSaveIcon(false);
        saveStep_ = 2;
        return false;
    case 2:
        // Stays set through the whole save and is cleared only in the default case.
        services_->setSlotSaveBusy(true);
        if (!status && party[0] != '\0' && services_->partyCheck(party, 8)) services_->setPartyFlag(party, 9);
        saveStep_ = 3;
        return false;
    case 3:
        if (status) services_->clearPartySelection();
        // The automatic save is the assumed route; a pending request below replaces it with 6.
        saveStep_ = 4;
        if (!services_->historySavable(party)) {
            debugPrintf("セーブできないヒストリが選択されました <%s> \n", party);
            // Holds until the save answers: steps 4 and 6 set it back to false whether the save
            // worked or failed.
            services_->setKeepWorldState(true);
        }
        if (pendingRequest != 0) {
            services_->startSaveNotice();
            pendingGuiRequest_ = pendingRequest;
            pendingGuiArgument_ = argument;
            saveStep_ = 6;
        }
        return false;
    case 4:
    case 6: {
        const bool automatic = saveStep_ == 4;
        const std::int32_t answer = automatic ? services_->autoSaveStep() : services_->slotSaveStep();
        // Zero means still working, a negative answer is a failure, and a positive one is success.
        // Failure does not stop the sequence, so the closing steps still run and clear the busy
        // flag.
        if (answer == 0) return false;
        // A failed save must not pass for a saved one: it is reported and kept for the GUI.
        if (answer < 0) {
            saveFailure_ = answer;
            reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "[ZoneState] save before jump: %s creator failed (%d)",
                             automatic ? "automatic-save" : "slot-save", answer);
        }
        if (!automatic) {
            pendingGuiRequest_ = 0;
            pendingGuiArgument_ = 0;
        }
        services_->setKeepWorldState(false);
        // A slot save jumps to 12 and so skips sys_save_1, which belongs to the automatic route.
        saveStep_ = automatic ? 8 : 12;
        return false;
    }
    case 8:
    case 9:
        // Two calls pass here with no work done, 8 to 9 and 9 to 10, before the closing script is
        // looked for.
        ++saveStep_;
        return false;
    case 10:
        if (services_->scriptExists("sys_save_1")) {
            services_->showAutoSaveIcon(true);
            saveStep_ = 11;
        } else {
            saveStep_ = 12;
        }
        return false;
    case 11:
        if (services_->callScriptResult("sys_save_1") == 0) return false;
        services_->showAutoSaveIcon(false);
        saveStep_ = 12;
        return false;
    // Step 12 has no case of its own and ends here. saveFailure_ is left as it is, so it can still
    // be read after the sequence; step 0 of the next one clears it.
    default:
        services_->setSlotSaveBusy(false);
        saveStep_ = 0;
        if (pendingRequest != 0 && services_->saveConfirmationUp()) services_->closeSaveConfirmation();
        return true;
    }
}

void ZoneStateMachine::crossUnused() { plat::os::fatal("ZoneStateMachine: an unused Annalis cross operation was called"); }

void ZoneStateMachine::formatProgress(char* buffer, std::int32_t size) {
    // Both numbers are fixed, so the text is "000/000", cut to the buffer. A size of zero or less
    // leaves the buffer untouched.
    if (size > 0) formatString(buffer, std::uint32_t(size), "%03d/%03d", 0, 0);
}

}  // namespace vireo::zone
