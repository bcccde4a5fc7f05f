// What the game's cutscene clips share over the engine's clip base: the span end at offset 16,
// the filter rule of the clips that sit out filter bit 0, the proxy-actor type test and the
// cinema objects a clip reaches. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}

namespace vireo::cinema {
class CinemaController;
}

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// The u32 end time of a clip that lasts over a span.
constexpr std::size_t kSpanEndOffset = 16;
inline std::int32_t spanEndTime(const std::uint8_t* record) { return Sched::ReadS32(record + kSpanEndOffset); }

// Filter bit 12 passes over every clip; filtered clips also sit out bit 0.
constexpr std::uint16_t kFilterAll = 0x1000;
constexpr std::uint16_t kFilterGameClips = 0x0001;
inline bool runnableUnderFilter(std::uint16_t filter) { return (filter & (kFilterAll | kFilterGameClips)) == 0; }

// The scheduler's end option: the schedule is being cut short (a stop or skip request is
// pending), so clips finish their work at once. False without a scheduler.
bool endOption(const Sched::ClipParameter& parameter);

// Whether the actor's type is the schedule's "ProxyActor" (false for null).
bool isProxyActor(const Sched::ClipParameter& parameter, const Sched::IScheduleActor* actor);
// Whether the actor's type name is `name` (over 15 characters; false for null).
bool isActorOfType(const Sched::ClipParameter& parameter, const Sched::IScheduleActor* actor, const char* name);
// The actor a character clip acts on: an action actor stands for the actor whose light
// schedule it runs (null while it runs none); any other actor is itself.
Sched::IScheduleActor* actingActor(Sched::IScheduleActor* actor);

// The engine actor behind the schedule's actor and the scene object it is bound to through
// the engine actor's scene link (null and -1 without an actor, an engine actor or a link).
struct ActorBinding {
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* engine = nullptr;
    std::int32_t object = -1;
};
ActorBinding actorBinding(const Sched::ClipParameter& parameter, std::int32_t actorIndex);

// The scene actor the schedule's actor is bound to (through its engine actor's scene link),
// or -1 when the actor, its link or a live scene actor behind it is missing.
std::int32_t boundSceneActor(const Sched::ClipParameter& parameter, std::int32_t actorIndex);

// The scheduler's blend time of `frames` frames in seconds: frames x 300,000 / fps in whole
// ticks, fps = 300,000 / the frame step (whole frames); 0 without a scheduler.
float framesToSeconds(const Sched::ClipParameter& parameter, std::uint32_t frames);

// The program's cinema controller (null outside the game and in tests that make none).
CinemaController* controller();

}  // namespace vireo::cinema::cutclip
