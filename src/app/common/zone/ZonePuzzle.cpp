// Puzzle mode: the script natives that take the field into a puzzle and back again, one
// step per call so the script can wait a frame between them.
#include <algorithm>
#include <cstring>

#include <app/common/zone/ZoneInterface.h>
#include <plat/os/Clock.h>
#include <util/lib_gf/TextUtil.h>

namespace vireo::zone {

namespace {

// Begin and end keep their position in the same p.step, so a number has a meaning only together
// with puzzlePhase_: 4 waits for instances here, but for the scene sheet in EndStep.
enum BeginStep : std::int32_t {
    kBeginStart = 0,
    kBeginPassed = 1,
    kBeginFindInstances = 2,
    kBeginActivate = 3,
    kBeginWaitInstances = 4,
    kBeginLoadCharaSet = 5,
    kBeginWaitObjects = 6,
    kBeginWaitLoader = 7,
    kBeginWaitSheet = 8,
    kBeginSetUp = 9,
};

enum EndStep : std::int32_t {
    kEndStart = 0,
    kEndRelease = 1,
    kEndWaitObjects = 2,
    kEndWaitLoader = 3,
    kEndWaitSheet = 4,
    kEndReleaseInstances = 5,
    kEndWaitInstances = 6,
    kEndRestore = 7,
};

constexpr std::int32_t kPuzzleFadeKind = 1;
constexpr std::int32_t kPuzzleFadeFrames = 8;
constexpr std::int32_t kPuzzleFadeFlags = 64;

}  // namespace

// Covers only part of the state: the saved position, names, instance list and character set are
// left as they are, and begin overwrites them in its own steps. The camera records get a default
// because the field leaves them untouched when it has no camera.
void PuzzleState::reset() {
    for (auto& record : camera) {
        record[0] = 1.0f;
        record[1] = record[2] = record[3] = 0.0f;
    }
    instanceCount = 0;
    clockValues[0] = clockValues[1] = 0.0f;
    noticeShown = false;
    step = 0;
    startMs = 0;
    waitSaid = false;
}

// Returns 0 while steps remain and 1 on the call that finishes, the tenth at the earliest, as each
// call runs one step. The position and the two names are read in the first step only, the puzzle
// name only when its character set is requested.
std::int32_t ZoneInterface::puzzleModeBegin(const FixedName& puzzle, const float (&position)[4], const char* name0,
                                            const char* name1) {
    PuzzleState& p = puzzle_;
    // Any other phase means p.step is not a begin step, so the sequence starts at its top, also
    // when an end was left halfway.
    if (puzzlePhase_ != PuzzlePhase::kBegin) {
        puzzlePhase_ = PuzzlePhase::kBegin;
        p.step = kBeginStart;
    }
    switch (p.step) {
    case kBeginStart:
        services_->clearPuzzleFlag();
        showNowLoading(0);
        // Must come before the saves below, because it zeroes the clock values and the notice flag
        // that they fill.
        p.reset();
        services_->fieldSetPuzzleBit(true);
        services_->naviMapHide();
        for (std::int32_t i = 0; i < 2; ++i) {
            // Each value is saved before it is overwritten with 1, since the end sequence puts the
            // saved one back.
            p.clockValues[i] = services_->worldClockValue(i);
            services_->setWorldClockValue(i, 1.0f);
        }
        std::memcpy(p.position, position, sizeof p.position);
        copyName16(p.positionName, name0);
        copyName16(p.rememberedName, name1);
        p.noticeShown = services_->fieldNoticeShown();
        services_->fieldSetNoticeShown(false);
        p.step = kBeginPassed;
        return 0;
    // Does no work; it only lets one more call pass before the instances are looked up.
    case kBeginPassed:
        p.step = kBeginFindInstances;
        return 0;
    case kBeginFindInstances: {
        const FixedName set = services_->backgroundLoaderSet();
        std::memcpy(p.backgroundSet, set.chars, sizeof p.backgroundSet);
        std::memset(p.instances, 0, sizeof p.instances);
        const std::int32_t found = services_->sceneSheetPuzzleInstances(p.instances, kPuzzleInstanceMax);
        // The count later bounds reads of p.instances, so a negative answer becomes 0 and a too
        // large one the array's size.
        p.instanceCount = std::clamp(found, 0, kPuzzleInstanceMax);
        p.step = kBeginActivate;
        return 0;
    }
    case kBeginActivate:
        services_->activatePuzzleInstances(p.instances, p.instanceCount);
        p.step = kBeginWaitInstances;
        return 0;
    // This wait and the three after the character set request have no time limit: begin stays in
    // the step until the service answers.
    case kBeginWaitInstances:
        if (services_->puzzleInstancesReady()) p.step = kBeginLoadCharaSet;
        return 0;
    case kBeginLoadCharaSet: {
        services_->sceneSheetPreparePuzzle();
        // Loading the puzzle's set makes it the current one: the set to go back to is taken first.
        const FixedName before = services_->playerCharaSet();
        std::memcpy(p.charaSet, before.chars, sizeof p.charaSet);
        FixedName set = services_->puzzleCharaSet(puzzle);
        // A puzzle that names no set of its own gets the common one.
        if (set.isEmpty()) set = FixedName::fromText("chset_puzzle");
        services_->requestCharasetLoad(set);
        p.step = kBeginWaitObjects;
        return 0;
    }
    case kBeginWaitObjects:
        if (services_->fieldObjectsReady()) p.step = kBeginWaitLoader;
        return 0;
    case kBeginWaitLoader:
        if (services_->loaderIdle(0)) p.step = kBeginWaitSheet;
        return 0;
    case kBeginWaitSheet:
        if (!services_->sceneSheetBusy()) p.step = kBeginSetUp;
        return 0;
    case kBeginSetUp:
        services_->fieldCameraStates(p.camera, kPuzzleCameraRecords);
        services_->setUpPuzzleCamera(FixedName::fromText("f321"));
        // Stops at the smaller of the two limits; instances beyond kPuzzleCameraRecords are
        // activated but not set up here.
        for (std::int32_t i = 0; i < std::min(p.instanceCount, kPuzzleCameraRecords); ++i)
            services_->setUpPuzzleInstance(i, p.instances[i]);
        services_->resetPlayClock(kPuzzlePlayClock);
        // The sequence ends here; the next begin starts from the top.
        p.step = kBeginStart;
        puzzlePhase_ = PuzzlePhase::kNone;
        return 1;
    default:
        p.step = kBeginStart;
        return 0;
    }
}

// Undoes begin step by step and returns 1 on the call that finishes, the eighth at the earliest.
// With keep set it shows no loading screen, does not wait for the machine's queue and requests no
// character set.
std::int32_t ZoneInterface::puzzleModeEnd(bool keep) {
    PuzzleState& p = puzzle_;
    const auto timedOut = [&] {
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFF00 to 0x100 it is 512
        // ms. Reaching the limit only notifies the service, again on each later call; the wait
        // itself goes on.
        if (std::uint32_t(plat::os::milliseconds() - p.startMs) >= kPuzzleEndLoadingTimeoutMs)
            services_->setNowLoadingTimeout();
    };
    // An end called while begin is still under way starts from its own top, so the deny
    // counter it raises is the one it lowers.
    if (puzzlePhase_ != PuzzlePhase::kEnd) {
        puzzlePhase_ = PuzzlePhase::kEnd;
        p.step = kEndStart;
        // Taken once per end sequence, so the limit covers the time since its first call and not
        // each wait separately.
        p.startMs = plat::os::milliseconds();
        if (!keep) showNowLoading(0);
    }
    switch (p.step) {
    case kEndStart:
        // Let the machine finish what it queued before the field comes back.
        if (!keep && machine_->runner().count() != 0) return 0;
        services_->resetPuzzleBackground(FixedName::fromText("sys_puzzlebg"));
        machine_->stateServices().deny(false);
        p.step = kEndRelease;
        return 0;
    case kEndRelease:
        services_->sceneSheetReleasePuzzle();
        if (!keep) {
            // The name was copied as raw bytes, so the length is bounded in case no terminator is
            // among them. An empty name falls back to the database's set.
            FixedName set = FixedName::fromText(p.charaSet, strnlen(p.charaSet, sizeof p.charaSet - 1));
            if (set.isEmpty()) set = services_->playerCharaSet();
            services_->requestCharasetLoad(set);
        }
        p.step = kEndWaitObjects;
        return 0;
    case kEndWaitObjects:
        timedOut();
        if (services_->fieldObjectsReady()) p.step = kEndWaitLoader;
        return 0;
    case kEndWaitLoader:
        timedOut();
        if (services_->loaderIdle(0)) p.step = kEndWaitSheet;
        return 0;
    case kEndWaitSheet:
        timedOut();
        if (!services_->sceneSheetBusy()) p.step = kEndReleaseInstances;
        return 0;
    // Reached only after objects, loader and scene sheet have each reported done in turn, so the
    // instances go once the loading has ended.
    case kEndReleaseInstances:
        services_->releasePuzzleInstances();
        p.step = kEndWaitInstances;
        return 0;
    case kEndWaitInstances:
        // The fade and the field's objects start only after the instances are gone; until then the
        // step repeats.
        if (!services_->puzzleInstancesReleased()) return 0;
        services_->fieldStartFade(kPuzzleFadeKind, kPuzzleFadeFrames, kPuzzleFadeFlags);
        services_->fieldResumeObjects();
        p.step = kEndRestore;
        return 0;
    case kEndRestore:
        services_->fieldSetNoticeShown(p.noticeShown);
        services_->naviMapRestore();
        for (std::int32_t i = 0; i < 2; ++i) services_->setWorldClockValue(i, p.clockValues[i]);
        services_->fieldClearFlags();
        // The trigger and the return to the saved place happen only when the puzzle asked for
        // them; otherwise the player's place is not touched here.
        if (services_->puzzleReturnFlag()) {
            requestTrigger(TRG_PUZZLE_END);
            services_->restorePuzzlePosition(p.position, p.positionName, p.rememberedName);
        }
        machine_->stateServices().deny(true);
        p.step = kEndStart;
        // Leaving the phase makes the next call to either function start its sequence from the
        // top.
        puzzlePhase_ = PuzzlePhase::kNone;
        return 1;
    default:
        p.step = kEndStart;
        return 0;
    }
}

}  // namespace vireo::zone
