/*
 * Walks a chain of talk lines one window at a time: show opens a line and stores the id that
 * follows it, and repeated calls of step notice the closed window and open the stored one. A
 * non-negative window_ is what marks a talk as running.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/field/FieldTalkLines.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {

bool FieldTalkLines::show(const FixedName& talkId) {
    window_ = -1;
    FixedName speaker, text;
    if (!api::GetTalkLine(talkId, &speaker, &text, &next_)) {
        debugPrintf("[Talk] no talk line %.16s\n", talkId.c_str());
        return false;
    }
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.openTalkLine == nullptr) {
        api::sayAbsentOnce("the GUI's talk-line window");
        return false;
    }
    window_ = hooks.openTalkLine(speaker, text);
    if (window_ < 0) return false;
    ++shown_;
    return true;
}

bool FieldTalkLines::start(const FixedName& talkId) {
    stop();
    // Reset here and not in show, which step also calls: the limit of 32 counts the whole chain.
    shown_ = 0;
    return show(talkId);
}

bool FieldTalkLines::step() {
    if (window_ < 0) return false;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.isTalkLineOpen != nullptr && hooks.isTalkLineOpen(window_)) return true;
    window_ = -1;
    if (next_.isEmpty() || shown_ >= kMaxLines) return false;
    return show(next_);
}

void FieldTalkLines::stop() {
    if (window_ < 0) return;
    window_ = -1;
    next_ = FixedName{};
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.closeTalkWindow != nullptr) hooks.closeTalkWindow();
}

}  // namespace vireo::field
