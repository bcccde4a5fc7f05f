/*
 * Plays a live event through two nested step machines: play sets up, steps a small program and
 * releases what it took, and updates the camera scheduler while the program waits. Inside
 * runProgram, startStep opens what a step needs and waitStep polls it; the two share pc, result,
 * screen and waitTask. result carries the last answer to later steps, which may choose a line,
 * show a screen or loop by it. Both machines go on within one call until their state stops
 * changing, so a step with nothing to wait for costs no extra update.
 */
#include <app/common/cinema/CinemaContextAutomatic.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cctype>
#include <cstring>

namespace vireo::cinema {

namespace {

constexpr const char* kSource = "CinemaAutomatic";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::int32_t kSoundLayer = 7;
constexpr std::int32_t kSoundBus = 1;
constexpr std::int32_t kQuizPresented = 2;

enum StepType : std::int32_t {
    kTalk = 0,
    kQuiz = 1,
    kTalkByAnswer = 2,
    kMissionConfirm = 3,
    kScreenWhenNo = 4,
    kScreen = 5,
    kYesNo = 6,
    kLoop = 7,
    kNothing = 8,
    kDenyCounter = 9,
};

bool validTask(std::uint32_t id) { return id != 0 && main::ScriptTaskIdServer::isValidId(id); }

// "prefix_number": the length of the prefix, or -1.
std::int32_t quizPrefixLength(const FixedName& name) {
    const char* text = name.c_str();
    const char* underscore = std::strrchr(text, '_');
    // The last underscore counts and needs text on both sides: "quiz_12" gives 4 and "a_b_3" gives
    // 3, while "_12", "quiz_" and, through the loop below, "quiz_1a" give -1.
    if (!underscore || underscore == text || underscore[1] == '\0') return -1;
    for (const char* c = underscore + 1; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c))) return -1;
    }
    return std::int32_t(underscore - text);
}

}  // namespace

CinemaContextAutomatic::CinemaContextAutomatic(CinemaController* controller, const LiveEventDescription* source)
    : CinemaContext(controller) {
    if (source) description = *source;
}

ICinemaTalkManager* CinemaContextAutomatic::talk() const { return controller_->talkManager; }

// Sets a mark that startStep and waitStep read. The program still walks its remaining steps with
// default answers, so its normal release is reached.
void CinemaContextAutomatic::skip() {
    if (ICinemaTalkManager* t = talk()) t->enterSkip();
    skipped = 1;
}

void CinemaContextAutomatic::onAction(const FixedName& name) {
    if (CinemaAutomaticScheduler* scheduler = getAutomaticScheduler()) scheduler->triggerByName(name);
}

// Acts on the first call alone, so later cameras do not apply the placement again. A placement
// still unused when the program ends is forgotten there.
void CinemaContextAutomatic::onFirstCamera() {
    if (firstCameraSeen) return;
    firstCameraSeen = 1;
    if (ICinemaTalkManager* t = talk()) {
        t->applyPlacement();
        t->forgetPlacement();
    }
}

// May be called with no screen open; the reset to -1 keeps a second call from destroying the same
// handle.
void CinemaContextAutomatic::destroyScreen() {
    if (screen > 0) services().destroyScreen(screen);
    screen = -1;
}

bool CinemaContextAutomatic::play() {
    CinemaAutomaticScheduler* scheduler = getAutomaticScheduler();
    for (;;) {
        const std::int32_t before = phase;
        if (phase == 0) {
            if (listener) listener->onStarted();
            services().setBusVolume(kSoundLayer, kSoundBus, 0.8f, 1.0f);
            setIdle(false);
            phase = 1;
            AutomaticTalkCameraRequest requests[kMaxTalkRequests];
            const std::int32_t count =
                collectCameraRequests(services(), talk(), description, requests, kMaxTalkRequests);
            if (scheduler) {
                // The scheduler comes from a global getter, so it is cleared and pointed at this
                // context before the new requests go in.
                scheduler->clearTasks();
                scheduler->setListener(this);
                if (count > 0) scheduler->schedule(requests, count);
            }
            // Without a camera request the program is not run and the event goes straight to its
            // release.
            if (count == 0) phase = 2;
        } else if (phase == 1) {
            if (runProgram()) {
                phase = 2;
            } else if (scheduler) {
                scheduler->update();
            }
        } else {
            // The scheduler points at this context as its listener. That must be undone before
            // play answers true, because the controller deletes a finished context.
            if (scheduler) {
                scheduler->release();
                scheduler->setListener(nullptr);
            }
            services().setBusVolume(kSoundLayer, kSoundBus, 1.0f, 1.0f);
            destroyScreen();
            if (hasQuiz && services().quizSheetLoaded()) services().unloadQuizSheet();
            setIdle(true);
            return true;
        }
        if (phase == before) return false;
    }
}

// States: 0 check and sheet load, 1 event name, 2 open event, 3 wait for the sheet, 4 start step,
// 5 wait for step, 6 advance, 7 unload, 8 wait for the unload, 9 done.
bool CinemaContextAutomatic::runProgram() {
    const std::int32_t steps = description.usableSteps();
    CinemaAutomaticScheduler* scheduler = getAutomaticScheduler();
    for (;;) {
        const std::int32_t before = programState;
        switch (programState) {
        case 0:
            // An empty description goes to 7 with hasQuiz still 0, so no unload is asked for. The
            // check also keeps the index steps - 1 in state 1 from becoming -1.
            if (pc >= 0 && pc < steps) {
                ::Varn::Kiva::Engine::Math::Matrix44 matrix;
                float value = 0.0f;
                matrix.setIdentity();
                if (ICinemaTalkManager* t = talk()) t->getReference(&matrix, &value);
                if (scheduler) scheduler->setReference(matrix, value);
                hasQuiz = 0;
                for (std::int32_t i = 0; i < steps; ++i) {
                    if (description.stepTypes[i] == kQuiz && description.steps[i].word(4) == kQuizPresented) hasQuiz = 1;
                }
                if (hasQuiz) programLoadTask = services().loadQuizSheet();
                programState = 1;
            } else {
                programState = 7;
            }
            break;
        case 1: {
            const std::int32_t last = steps - 1;
            const std::int32_t type = description.stepTypes[last];
            // The last step names the event when it is a talk step. A program that ends on another
            // type has no event name and leaves out state 2.
            eventName = (type == kTalk || type == kTalkByAnswer) ? description.steps[last].slot(0) : FixedName{};
            programState = (!eventName.isEmpty() && !(scheduler && scheduler->eventOpened)) ? 2 : 3;
            break;
        }
        case 2: {
            ICinemaTalkManager* t = talk();
            // 0 means ask again on the next update, above 0 opened, below 0 go on without it. A
            // missing talk manager counts as -1, so the program does not hang here.
            const std::int32_t answer = t ? t->openEvent(eventName) : -1;
            if (answer > 0) {
                if (scheduler) scheduler->eventOpened = 1;
                talkValue = t->eventValue();
            }
            if (answer != 0) programState = 3;
            break;
        }
        case 3:
            // The quiz names are drawn from the sheet, so its load task must be over first.
            if (!validTask(programLoadTask)) {
                resolveQuizNames();
                programState = 4;
            }
            break;
        case 4:
            startStep();
            programState = 5;
            break;
        case 5:
            waitStep();
            break;
        case 6:
            // The choice can be known while the selector is still busy; the next step must not
            // start over it.
            if (description.stepTypes[pc] == kQuiz && services().selectorBusy()) break;
            ++pc;
            programState = pc < steps ? 4 : 7;
            break;
        case 7:
            if (hasQuiz) programLoadTask = services().unloadQuizSheet();
            programState = 8;
            break;
        case 8:
            if (!validTask(programLoadTask)) programState = 9;
            break;
        default:
            if (ICinemaTalkManager* t = talk()) t->forgetPlacement();
            return true;
        }
        if (programState == before) return false;
    }
}

// Opens what the step at pc needs and returns without waiting. A talk that starts nothing leaves
// waitTask at 0, which waitStep takes as already over.
void CinemaContextAutomatic::startStep() {
    const LiveEventDescription::Step& step = description.steps[pc];
    const std::int32_t type = description.stepTypes[pc];
    CinemaServices& s = services();
    switch (type) {
    case kTalk:
    case kTalkByAnswer: {
        if (skipped) {
            waitTask = 0;
            break;
        }
        const bool byAnswer = type == kTalkByAnswer;
        // The line follows the last answer: result 0 takes slot 0, any other value slot 1. The two
        // overrides therefore sit in slots 2 and 3 here, and in slots 1 and 2 for a plain talk.
        const FixedName talkId = byAnswer ? step.slot(result == 0 ? 0 : 1) : step.slot(0);
        const FixedName overrideFirst = step.slot(byAnswer ? 2 : 1);
        const FixedName overrideSecond = step.slot(byAnswer ? 3 : 2);
        FixedName first, second;
        resolveTalkNames(s, talk(), talkId, overrideSecond, overrideFirst, &first, &second);
        ICinemaTalkManager* t = talk();
        waitTask = t ? t->startLine(first, second, talkId, this, talkValue) : 0;
        break;
    }
    case kQuiz: {
        const FixedName quiz = step.slot(0);
        if (skipped || quiz.isEmpty()) break;
        if (quizCount < kMaxQuizNames) quizNames[quizCount++] = quiz;
        s.setZoneQuizName(quiz);
        s.openActionSelector(quiz, step.word(4));
        break;
    }
    case kMissionConfirm:
        // waitStep closes an answered question but keeps its handle in screen, so the old screen
        // is destroyed before a new handle replaces it. When skipped, screen stays -1 and the wait
        // ends at once.
        destroyScreen();
        if (!skipped) screen = s.openQuestion("$fl_mis_cfm", 1);
        break;
    case kScreenWhenNo:
    case kScreen: {
        // Leaving here keeps screen as it was, so waitStep then waits for the screen of an earlier
        // step, if there is one, to be closed.
        if (type == kScreenWhenNo && result != 0) break;
        const std::int32_t option = type == kScreen ? step.word(4) : 0;
        const FixedName name = step.slot(0);
        destroyScreen();
        if (!s.screenKnown(name)) break;
        if (option == 0 && s.screenMenuBit(name)) break;
        if (!skipped) {
            screen = s.createScreen(name);
            s.openScreen(screen);
        }
        // A skip gives the record answer even though the screen was not shown.
        if (option == 0 || skipped) s.giveRecordAnswer(name);
        break;
    }
    case kYesNo:
        destroyScreen();
        if (!skipped) {
            screen = s.createYesNoScreen(step.slot(0));
            s.openScreen(screen);
        }
        break;
    case kNothing:
        break;
    default:
        waitTask = 0;
        break;
    }
}

// Polls the step at pc and sets state 6 once it is over. Leaving programState alone means asking
// again on the next update.
void CinemaContextAutomatic::waitStep() {
    LiveEventDescription::Step& step = description.steps[pc];
    const std::int32_t type = description.stepTypes[pc];
    CinemaServices& s = services();
    switch (type) {
    case kTalk:
    case kTalkByAnswer:
        if (!validTask(waitTask)) programState = 6;
        break;
    case kQuiz: {
        const FixedName quiz = step.slot(0);
        if (skipped || quiz.isEmpty()) {
            result = 0;
        } else {
            std::int32_t choice = 0;
            if (!s.selectorChoice(&choice)) break;
            result = s.judgeQuiz(quiz, choice);
        }
        programState = 6;
        break;
    }
    case kMissionConfirm: {
        if (skipped || screen < 0) {
            result = 0;
        } else {
            std::int32_t answer = 0;
            if (!s.screenAnswer(screen, &answer)) break;
            s.closeScreen(screen);
            result = answer;
        }
        programState = 6;
        break;
    }
    case kScreenWhenNo:
    case kScreen:
        if (screen < 0 || skipped || s.screenClosed(screen)) {
            destroyScreen();
            programState = 6;
        }
        break;
    case kYesNo: {
        if (skipped || screen < 0) {
            result = 1;
        } else {
            std::int32_t answer = 0;
            if (!s.screenAnswer(screen, &answer)) break;
            s.closeScreen(screen);
            // The answer is turned round: non-zero gives result 0, zero gives 1, which is also the
            // value for a skip. A loop step placed after it thus repeats on a zero answer.
            result = answer ? 0 : 1;
        }
        programState = 6;
        break;
    }
    case kLoop: {
        const std::int32_t remaining = step.word(0);
        // Result 0 or a used-up count lets the program go on. The count is lowered in this
        // context's own copy of the description: at pc 5, word 0 of 2 and word 1 of 3 jump back to
        // step 2 at most twice, so steps 2 to 4 run up to three times.
        if (result == 0 || remaining <= 0) {
            programState = 6;
            break;
        }
        step.setWord(0, remaining - 1);
        // The 64-bit subtraction lets an extreme word 1 show up as out of range instead of
        // overflowing.
        const std::int64_t target = std::int64_t(pc) - step.word(1);
        if (target < 0) plat::os::fatal("live event <%s>: loop step %d jumps before the program", name.c_str(), int(pc));
        if (target >= description.usableSteps()) {
            // A jump past the program has no step to go to: the event ends here.
            reportDebugError(nullptr, kSource, __LINE__, kRoleFieldPlanner,
                             "live event <%s>: loop step %d jumps past the program (%lld of %d steps)\n",
                             name.c_str(), int(pc), static_cast<long long>(target), int(description.usableSteps()));
            programState = 7;
            break;
        }
        pc = std::int32_t(target);
        // The jump goes to state 4 and not through 6, which would advance pc once more. With the
        // sheet loaded, the quizzes are drawn anew for the next round.
        resolveQuizNames();
        programState = 4;
        break;
    }
    case kDenyCounter:
        if (step.word(0) != 0) {
            s.lowerDenyCounter();
        } else {
            // Raising the counter waits for the idle event state of the zone; lowering it does not
            // wait.
            if (s.zoneState() != CinemaController::kStateEventOnFieldIdle) break;
            s.raiseDenyCounter();
        }
        programState = 6;
        break;
    default:
        programState = 6;
        break;
    }
}

// Replaces the name in a quiz step by a random record that begins with the same prefix. The choice
// is written back into the description, so startStep asks and waitStep judges the same quiz.
void CinemaContextAutomatic::resolveQuizNames() {
    CinemaServices& s = services();
    const std::int32_t steps = description.usableSteps();
    for (std::int32_t i = 0; i < steps; ++i) {
        if (description.stepTypes[i] != kQuiz) continue;
        const FixedName quiz = description.steps[i].slot(0);
        if (quiz.isEmpty()) continue;
        const std::int32_t prefix = quizPrefixLength(quiz);
        if (prefix < 0) {
            reportDebugError(nullptr, kSource, 131, kRoleFieldPlanner, "quiz-liveid <%s> はおかしい\n", quiz.c_str());
            continue;
        }
        if (!s.quizSheetLoaded()) continue;
        FixedName candidates[kMaxQuizCandidates];
        std::int32_t found = 0;
        const std::int32_t records = s.quizRecordCount();
        for (std::int32_t r = 0; r < records && found < kMaxQuizCandidates; ++r) {
            const FixedName record = s.quizRecordName(r);
            if (std::strncmp(record.c_str(), quiz.c_str(), std::size_t(prefix)) == 0) candidates[found++] = record;
        }
        // Without a match the step keeps its name; this also keeps the modulo below from dividing
        // by zero. A random value of 10 with 3 candidates picks index 1.
        if (found == 0) continue;
        description.steps[i].setSlot(0, candidates[s.timeSeededRandom() % std::uint32_t(found)]);
    }
}

}  // namespace vireo::cinema
