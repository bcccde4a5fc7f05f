/*
 * Connects battle clips in a character's schedule to the battle: short cuts are started and ended,
 * an aggressive action is created, advanced and cleared over a span, and AI commands are sent.
 * Each enter resolves the clip's actor to a scene object and that to a battle character before
 * asking for anything. The aggressive clip is the one with state between calls, the id of its
 * action, which the battle can also reset through a release callback; a lock guards that id.
 */
#include <app/common/accclip/AccClipVireoBattle.h>

#include <app/common/battle/ai/BattleActionClips.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

namespace vireo::accclip {

namespace {

constexpr const char* kSource = "AccClipVireoBattle";
constexpr std::uint32_t kRoleBattle = 19;
// Converts a start time to whole battle frames; the division drops the rest, so a start at 25000
// becomes frame 2.
constexpr std::int32_t kTicksPerBattleFrame = 10000;

using cinema::cutclip::ActorBinding;
using cinema::cutclip::actorBinding;

}  // namespace

bool VireoBtActionShortCutInClip::AcceptsFilter(std::uint16_t filter) const {
    return cinema::cutclip::runnableUnderFilter(filter);
}
bool VireoBtActionShortCutOutClip::AcceptsFilter(std::uint16_t filter) const {
    return cinema::cutclip::runnableUnderFilter(filter);
}

void VireoBtActionShortCutInClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const ActorBinding b = actorBinding(parameter, 0);
    // An actor with updates disabled starts no short cut, even when it is bound to a scene object;
    // the clip that ends one applies the same test.
    if (!b.engine || !b.engine->IsUpdateEnabled() || b.object == -1) return;
    battle::startShortCut(battle::battleCharaOfObject(b.object), GetStartTime() / kTicksPerBattleFrame, record_);
}

void VireoBtActionShortCutOutClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const ActorBinding b = actorBinding(parameter, 0);
    if (!b.engine || !b.engine->IsUpdateEnabled() || b.object == -1) return;
    battle::endShortCut(battle::battleCharaOfObject(b.object), record_);
}

VireoBtAggressiveActionClip::VireoBtAggressiveActionClip(const std::uint8_t* record, const Sched::TypeEntry& type)
    : BaseClipImpl(record, type) {
    // The lock has to exist before the clip can be entered, since enter, update, exit and the
    // release callback all take it.
    ThreadUtil::MutexEx::prepare(&m_lock);
    ThreadUtil::MutexEx::create(&m_lock);
    if (type.Version() != 1) {
        // Another layout of the record: the clip asks the battle for nothing rather than
        // stopping the game over schedule data.
        usable_ = false;
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattle,
                         "VireoBtAggressiveActionClip: record revision %u is not 1; the clip does nothing",
                         static_cast<unsigned>(type.Version()));
    }
}

VireoBtAggressiveActionClip::~VireoBtAggressiveActionClip() { ThreadUtil::MutexEx::close(&m_lock); }

std::int32_t VireoBtAggressiveActionClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

std::int32_t VireoBtAggressiveActionClip::actionId() {
    ThreadUtil::MutexExLock hold(&m_lock);
    return m_actionId;
}

// Registered as a plain function pointer, so the clip arrives as the context. Once the id is -1,
// later updates and the exit leave the released action alone.
void VireoBtAggressiveActionClip::onRelease(void* context) {
    auto* clip = static_cast<VireoBtAggressiveActionClip*>(context);
    ThreadUtil::MutexExLock hold(&clip->m_lock);
    clip->m_actionId = -1;
}

void VireoBtAggressiveActionClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (!usable_) return;
    const ActorBinding b = actorBinding(parameter, 0);
    std::int32_t id = -1;
    const std::int32_t chara = b.engine && b.object != -1 ? battle::battleCharaOfObject(b.object) : -1;
    if (chara != -1) id = battle::createAggressiveAction(chara, record_);
    {
        // The id is stored before the callback is registered. The other way round, a release
        // arriving in between would write -1 and then be overwritten with the id of a released
        // action.
        ThreadUtil::MutexExLock hold(&m_lock);
        m_actionId = id;
    }
    if (id != -1) battle::setAggressiveActionRelease(id, &VireoBtAggressiveActionClip::onRelease, this);
    // Progress begins at -1; the updates then replace it with the number of elapsed frames.
    battle::setAggressiveActionProgress(id, -1);
}

void VireoBtAggressiveActionClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    const std::int64_t step = Sched::GetTicksPerFrame();
    // Held across the battle call, so a release on another thread cannot clear the id between the
    // test and its use. With a step of 10000, 35000 elapsed ticks give progress 3; the step test
    // keeps zero out of the division.
    ThreadUtil::MutexExLock hold(&m_lock);
    if (m_actionId != -1 && step > 0)
        battle::setAggressiveActionProgress(m_actionId, static_cast<std::int32_t>(GetElapsed() / step));
}

void VireoBtAggressiveActionClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ThreadUtil::MutexExLock hold(&m_lock);
    // An action already released, or never created, leaves nothing to clear.
    if (m_actionId == -1) return;
    battle::clearAggressiveAction(m_actionId);
    m_actionId = -1;
}

// One record can produce up to five commands, sent in a fixed order: a name command, flag set,
// flag clear, mode, then kind 5 or 6. They share one command object, so the fields of each group
// are reset before the next group is sent.
void VireoBtAiClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const ActorBinding b = actorBinding(parameter, GetActorIndex());
    if (!b.engine || b.object == -1) return;
    battle::AiCommand c;
    c.chara = battle::battleCharaOfObject(b.object);
    c.count = static_cast<std::int16_t>(Sched::ReadU16(record_ + 52));
    const auto* signal = reinterpret_cast<const char*>(record_ + 16);
    const auto* second = reinterpret_cast<const char*>(record_ + 32);
    // The names are fixed fields of 16 characters, not necessarily zero-ended.
    char names[2][17] = {};
    for (int k = 0; k < 16; ++k) {
        names[0][k] = signal[k];
        names[1][k] = second[k];
    }
    // The first name wins when its leading four bytes are not all zero; the second is looked at
    // only otherwise. The pointers lead into a local buffer that ends with this call.
    if (Sched::ReadU32(record_ + 16) != 0) {
        c.kind = 0;
        c.name = names[0];
        c.value = Sched::ReadS32(record_ + 48);
        battle::sendAiCommand(c);
    } else if (names[1][0] != '\0') {
        c.kind = 1;
        c.name = names[1];
        battle::sendAiCommand(c);
    }
    c.name = nullptr;
    c.value = 0;
    const std::int32_t set = Sched::ReadS32(record_ + 56), clear = Sched::ReadS32(record_ + 60);
    // -1 means no flag. Set goes before clear, so a record naming the same bit in both sends the
    // clear last.
    if (set != -1) {
        c.kind = 2;
        c.flagBit = set;
        battle::sendAiCommand(c);
    }
    if (clear != -1) {
        c.kind = 3;
        c.flagBit = clear;
        battle::sendAiCommand(c);
    }
    c.flagBit = -1;
    // Records of version 0 stop here; the fields from offset 64 on are read only from version 1.
    if (type_.Version() < 1) return;
    const std::int32_t mode = Sched::ReadS32(record_ + 64);
    if (mode != -1) {
        c.kind = 4;
        c.mode = mode;
        battle::sendAiCommand(c);
    }
    c.mode = -1;
    // Kind 5 takes precedence: when both fields are 1, kind 6 is not sent.
    if (Sched::ReadS32(record_ + 68) == 1) {
        c.kind = 5;
        battle::sendAiCommand(c);
    } else if (Sched::ReadS32(record_ + 72) == 1) {
        c.kind = 6;
        battle::sendAiCommand(c);
    }
}

}  // namespace vireo::accclip
