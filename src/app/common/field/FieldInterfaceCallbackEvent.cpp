/*
 * Turns the heroine's contact with an event box into at most one queued cinema script. onEvent
 * filters by event code and box kind, then hands the box to enterBox, which reads two names from
 * its record and checks flag, script and queue in that order before pushing. onEvent returns 0 on
 * every path and drops enterBox's result.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterfaceCallbackEvent.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>

namespace vireo::field {

std::int32_t FieldInterfaceCallbackEvent::onEvent(std::int32_t, std::int32_t code, std::int32_t,
                                                  const scene::SceneValue16& first, const scene::SceneValue16&) {
    if (code == kContactStarted) {
        if (const auto* box = scene::Layout::TriggerBoxInstanceObjectBase::fromEventWord(first.words[0]))
            if (box->kind() == kEventBoxKind) enterBox(*box);
        return 0;
    }
    // Shared by all instances: one line in total, whichever code comes first.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        debugPrintf("[FieldInterfaceCallbackEvent] event %d of the heroine's object is not answered: consumed\n", code);
    return 0;
}

bool FieldInterfaceCallbackEvent::enterBox(const scene::Layout::TriggerBoxInstanceObjectBase& box) {
    const scene::Layout::GameRecord& info = box.instanceInfo();
    const FixedName script = scene::Layout::readRecordName(info, kScriptOffset);
    const FixedName flag = scene::Layout::readRecordName(info, kFlagOffset);
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (!flag.isEmpty()) {
        // Without the hook a flagged box is refused, since its flag can't be read; an unflagged
        // box never needs it.
        if (!hooks.eventFlag) {
            api::sayAbsentOnce("the database's event flags (event boxes)");
            return false;
        }
        if (hooks.eventFlag(flag)) return false;
    }
    // A missing scriptExists hook counts as an unknown script.
    if (script.isEmpty() || !hooks.scriptExists || !hooks.scriptExists(script.c_str())) {
        const FixedName boxName = FixedName::fromText(box.getInstanceName());
        // Keyed by instance name, so boxes sharing a name share one line.
        if (std::find(told_.begin(), told_.end(), boxName) == told_.end()) {
            told_.push_back(boxName);
            debugPrintf("[Field] event box <%s> names no known script <%s>: it runs nothing\n", boxName.c_str(),
                        script.c_str());
        }
        return false;
    }
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    // A second contact before the first one's cinema started queues nothing more.
    if (!objects || objects->isSafeActionCinemaScriptQueued(script)) return false;
    // The flag isn't set here: once the script has left the queue, a new contact can queue it
    // again.
    objects->pushSafeActionCinemaScript(script, FixedName{}, FixedName{});
    return true;
}

}  // namespace vireo::field
