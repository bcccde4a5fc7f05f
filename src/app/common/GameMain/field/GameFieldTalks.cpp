/*
 * Runs one field talk per slot, either as a script method that may pause or as plain lines in the
 * talk window. playGameTalk fills the slot and takes a script context when the object's class
 * exists; the method itself first runs in stepGameTalk, which is called until it returns false. A
 * slot with a context is a script talk and a used slot without one is a line talk, and a script
 * talk turns into a line talk when its method turns out to be missing. Every ending goes through
 * release or playLines, so a context goes back to the pool once.
 */
#include <app/common/GameMain/field/GameFieldTalks.h>

#include <app/common/field/FieldTalkLines.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {
namespace {

using Java = lang::java::VmContext;

// A default-constructed value is the free slot; release and a failed start both assign one.
struct TalkPlay {
    bool used = false;
    Java* context = nullptr;   // the script's; null while the lines play without one
    field::FieldTalkLines lines;
    FixedName scriptClass{}, method{}, talkId{};
};
TalkPlay gTalks[field::FieldTalkManager::kActiveTalks];

// The context goes back before the assignment clears the pointer to it, and the lines are stopped
// while they still hold their state.
void release(TalkPlay& t) {
    if (t.context != nullptr) {
        // A script stopped while paused leaves its frames in the context.
        lang::java::resetContext(t.context);
        lang::java::JavaVm::releaseContext(t.context);
    }
    t.lines.stop();
    t = TalkPlay{};
}

// The talk's lines without a script; false when there are none to show.
bool playLines(TalkPlay& t) {
    if (t.context != nullptr) {
        lang::java::resetContext(t.context);
        lang::java::JavaVm::releaseContext(t.context);
        t.context = nullptr;
    }
    return t.lines.start(t.talkId);
}

}  // namespace

bool playGameTalk(std::int32_t slot, const FixedName& object, const FixedName& /*listener*/,
                  const FixedName& talkId) {
    if (slot < 0 || slot >= field::FieldTalkManager::kActiveTalks) return false;
    TalkPlay& t = gTalks[slot];
    // A slot started again while busy first gives back its old context and window.
    if (t.used) release(t);
    t.used = true;
    t.scriptClass = object;
    t.method = talkId;
    t.talkId = talkId;
    lang::java::initScriptMachine();
    if (!object.isEmpty() && lang::java::JavaVm::classExists(object.c_str()) != 0) {
        t.context = lang::java::JavaVm::tryAcquireContext(lang::java::kPoolAny);
        if (t.context != nullptr) {
            // Set before the first call, so that the method may wait for a window across frames.
            t.context->flags |= lang::java::kFlagMayPause;
            return true;
        }
        debugPrintf("[Talk] no script context free: %.16s plays its lines\n", talkId.c_str());
    }
    if (playLines(t)) return true;
    // Plain clearing is enough here: playLines has given back any context and its start showed
    // nothing.
    t = TalkPlay{};
    return false;
}

bool stepGameTalk(std::int32_t slot) {
    if (slot < 0 || slot >= field::FieldTalkManager::kActiveTalks || !gTalks[slot].used) return false;
    TalkPlay& t = gTalks[slot];
    if (t.context != nullptr) {
        // A paused run is continued by the same call.
        const int result = lang::java::callByName(t.context, t.scriptClass.c_str(), t.method.c_str(), nullptr, 0,
                                                  nullptr, lang::java::kHostVoid);
        if (result == lang::java::kCallPaused) return true;
        // A missing method falls back to lines, but not once lines have been shown. If there are
        // none to show either, the talk ends below.
        if (result == lang::java::kCallNoMethod && t.lines.shownLines() == 0 && playLines(t)) return true;
        release(t);
        return false;
    }
    if (t.lines.step()) return true;
    release(t);
    return false;
}

void stopGameTalk(std::int32_t slot) {
    if (slot >= 0 && slot < field::FieldTalkManager::kActiveTalks && gTalks[slot].used) release(gTalks[slot]);
}

void stopAllGameTalks() {
    for (TalkPlay& t : gTalks)
        if (t.used) release(t);
}

}  // namespace vireo
