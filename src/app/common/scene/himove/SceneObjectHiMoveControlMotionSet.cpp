/*
 * Drives an actor through a set of idle motions by sending messages to itself. Each update that
 * gets through holds the owner still and posts command 24 with this control's id; notify receives
 * it, lets a running motion go on or steps the cursor to the next usable entry, and play starts
 * that entry. onAttach has to come first, because it finds the owner handle and control id that
 * the command carries.
 */
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMotionSet.h>
#include <util/lib_gf/ProgramRandom.h>

#include <utility>

namespace vireo::scene {
namespace {

constexpr std::int32_t kCommandMessage = 24;
constexpr std::int32_t kEventMotionSetRestart = 0x10004;
constexpr std::int32_t kVoiceIdle2 = 38;
constexpr std::int32_t kDisableBitHalt = 11;
constexpr std::uint32_t kPlayFlags = 0x99C;
constexpr std::uint32_t kPlayFlagLoop = 0x80;

bool isIdle2(const FixedName& name) {
    return name == FixedName::fromText("idle2") || name == FixedName::fromText("z_idle2");
}

}  // namespace

// The thousands give a random extra and the rest a fixed count: 2003 draws 0 to 2 and adds 3, so 3
// to 5 plays. Code 999 is tested first, as it would otherwise mean 999 plays.
std::int32_t SceneObjectHiMoveControlMotionSet::repeatCount(std::int32_t code) {
    if (code == kEndless) return -1;
    return Gf::randomIndex(code / 1000 + 1) + code % 1000;
}

void SceneObjectHiMoveControlMotionSet::setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) {
    if (kind != kHiMoveKindMotionSet) return;
    switch (id) {
        case 0:
            names[0] = v.asName();
            // Only a new first name asks for a restart. The first update after attaching drops the
            // request, since onAttach has already rewound the cursor.
            flags |= kRestartPending;
            return;
        case 1:
            codes[0] = v.asInt();
            return;
        case 2:
            names[1] = v.asName();
            return;
        case 3:
            codes[1] = v.asInt();
            return;
        case 5:
            endTimes[0] = v.asFloat();
            return;
        case 7:
            endTimes[1] = v.asFloat();
            return;
        case 8:
            flags |= kShuffle;
            return;
        case 9:
            flags |= kKeepState;
            return;
        default:
            // Scripts reach this through command 55 with any id: reported, never fatal.
            hiMoveReportRefused("SceneObjectHiMoveControlMotionSet", kind, id, "no such parameter");
            return;
    }
}

void SceneObjectHiMoveControlMotionSet::getParam(std::int32_t, std::int32_t id, HiMoveParamValue* out) {
    if (id == 10) *out = HiMoveParamValue::ofInt((flags & kEnded) ? 1 : 0);
}

void SceneObjectHiMoveControlMotionSet::onAttach(SceneObject* owner) {
    ownerHandle = owner ? owner->handle() : -1;
    Scene* scene = Scene::getInstance();
    // The control learns its own id by looking for the slot that points back to it; without the
    // id, update could not address command 24 to it.
    if (scene)
        for (std::int32_t id : owner->controls())
            if (SceneObjectControlBase* record = scene->findControlSlot(id); record && record->control == this)
                controlId = id;
    flags |= kJustAttached;
    // notify steps the cursor before it reads an entry, so 3 makes position 0 the first: (3 + 1) %
    // 4 = 0.
    cursor = 3;
    api::SetActorFlag31(ownerHandle, 1);
    hiMoveStopOwner(owner);
    if (SceneActor* actor = owner ? owner->asActor() : nullptr) {
        SceneActor::MotionSetSettings& settings = actor->motionSetSettings;
        settings.flags = (settings.flags | 1u) & ~0xEu;
        settings.first = 2.0f;
        settings.second = 0.5f;
        settings.word = 0;
        hiMoveSetActorMoveType(*actor, 0);
    }
    flags = static_cast<std::uint8_t>(flags & ~(kEnded | kEndReached));
    current = FixedName::fromText("dummy");
}

void SceneObjectHiMoveControlMotionSet::onDetach(SceneObject* owner) {
    if (SceneActor* actor = owner ? owner->asActor() : nullptr) actor->setDisableBit(kDisableBitHalt, true);
    api::SetActorFlag31(ownerHandle, 0);
    api::PostCommand145(ownerHandle, kEventMotionSetRestart, 0);
    // Undoes the hiding done in notify, under the same flag, so an owner whose state is kept is
    // left alone.
    if ((flags & kKeepState) == 0) {
        api::SetObjectVisible(ownerHandle, true);
        api::SetObjectActive(ownerHandle, true);
        api::SetActorParam10(ownerHandle, 0);
    }
}

void SceneObjectHiMoveControlMotionSet::update(SceneObject* owner, std::int32_t, std::int32_t) {
    Scene* scene = Scene::getInstance();
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!scene || !actor) return;
    // Disabled while the scene halts.
    actor->setDisableBit(kDisableBitHalt, !api::GetGlobalHaltFlag());
    if (!hiMoveCanOwnerAct(owner)) return;
    if (flags & kJustAttached) {
        flags = static_cast<std::uint8_t>(flags & ~(kJustAttached | kRestartPending));
    } else if (flags & kRestartPending) {
        cursor = 3;
        api::PostCommand145(ownerHandle, kEventMotionSetRestart, 0);
        flags = static_cast<std::uint8_t>(flags & ~kRestartPending);
    }
    hiMoveStopOwner(owner);
    scene->post(0, true, kCommandMessage, HiMoveParamValue::ofInt(controlId), HiMoveParamValue::ofInt(0),
                HiMoveParamValue::ofInt(ownerHandle), HiMoveParamValue{});
}

void SceneObjectHiMoveControlMotionSet::notify(std::int32_t, const HiMoveParamValue& a, const HiMoveParamValue&) {
    Scene* scene = Scene::getInstance();
    const std::int32_t handle = a.asInt();
    SceneActor* actor = scene ? scene->findActor(handle) : nullptr;
    if (!actor || !actor->actionController) return;
    const std::int32_t rootKind = actor->getCharaKind();
    const std::uint32_t stateFlags = actor->actionController->stateFlags;
    // update posts a command each time it gets through, so a motion that still runs must not be
    // replaced here. Bit 0 of stateFlags, or a character kind of 0, lets the choice of the next
    // entry go ahead.
    if ((state & kPlaying) && rootKind != 0 && (stateFlags & 1) == 0) {
        if ((stateFlags & 2) && isIdle2(current))
            api::PostCommand146(handle, kVoiceIdle2, 0);
        return;
    }
    if ((state & kPlaying) == 0 && (flags & kKeepState) == 0) {
        api::SetObjectVisible(handle, false);
        api::SetObjectActive(handle, false);
        api::SetActorParam10(handle, 0);
    }
    // The cursor is a position in this list, not an entry number. The list is built anew on each
    // call, so a shuffle lasts for one choice only.
    std::int32_t order[4] = {0, 1, 2, 3};
    if (flags & kShuffle)
        for (int i = 0; i < 3; ++i) std::swap(order[Gf::randomIndex(4)], order[Gf::randomIndex(4)]);
    // After "nothing left" a new lap starts from the first position, so an all-zero set
    // ends its search instead of circling for ever.
    if (cursor == kNothingLeft) cursor = 3;
    // Unshuffled, with codes 0, 2, 0, 0 and the cursor at 3, position 0 is skipped and entry 1
    // plays; the next choice passes 2, 3 and 0 and comes back to entry 1. With all codes 0 the
    // cursor returns to start and the search stops.
    const std::uint8_t start = cursor;
    for (;;) {
        if (flags & kEndReached) {
            flags |= kEnded;
            cursor = kNothingLeft;
            return;
        }
        cursor = static_cast<std::uint8_t>((cursor + 1) % 4);
        const std::int32_t entry = order[cursor];
        const std::int32_t code = codes[entry];
        if (code == 0) {
            if (cursor == start) {
                cursor = kNothingLeft;
                return;
            }
            continue;
        }
        // A negative code closes the set: both flags stay up until the next onAttach, and later
        // choices stop at the test above.
        if (code < 0) {
            flags |= kEnded | kEndReached;
            cursor = kNothingLeft;
            return;
        }
        play(handle, entry);
        return;
    }
}

void SceneObjectHiMoveControlMotionSet::play(std::int32_t handle, std::int32_t entry) {
    api::PlayActorMotion(handle, 0x301, 0, 0);
    animation::MotionPlayParam param;
    param.flags = kPlayFlags;
    param.index = repeatCount(codes[entry]);
    // A single play drops the loop flag and carries its end time in units of 1/10000, so 1.5
    // becomes 15000. For a code such as 1001 this depends on the draw, which gives 1 or 2.
    if (param.index == 1) {
        param.flags &= ~kPlayFlagLoop;
        param.word3 = static_cast<std::uint32_t>(static_cast<std::int32_t>(endTimes[entry] * 10000.0f));
    }
    if (isIdle2(names[entry]))
        api::PostCommand146(handle, kVoiceIdle2, 0);
    current = names[entry];
    api::PostCommand94(handle, names[entry], param);
    state |= kPlaying;
}

}  // namespace vireo::scene
