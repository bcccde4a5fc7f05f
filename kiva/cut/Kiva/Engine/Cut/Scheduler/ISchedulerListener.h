// What a cutscene object reports of its scheduler. "object" is the reporting cutscene object,
// "frame" the scheduler's frame at the event. Listeners are not owned by the object.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ISchedulerListener {
public:
    using CutSceneObject = ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject;
    virtual void OnStart(CutSceneObject* object, std::uint64_t frame) = 0;
    virtual void OnEnd(CutSceneObject* object, std::uint64_t frame) = 0;
    virtual void OnBlockChange(CutSceneObject* object, std::uint64_t frame, std::int32_t block,
                               std::int32_t instance) = 0;
    virtual void OnUpdate(CutSceneObject* object, std::uint64_t frame) = 0;
    // Answering another index than `proposed` replaces the choice.
    virtual std::int32_t OnSelectNextBlock(CutSceneObject* object, std::int32_t proposed) = 0;
    // Answering true skips the frame of a full schedule.
    virtual bool OnQueryPause(CutSceneObject* object) = 0;
    virtual void OnStop(CutSceneObject* object, std::uint64_t frame) = 0;
    virtual void OnMessage(void* sender, const void* message) = 0;
    virtual void OnDestroy(CutSceneObject* object) = 0;
    virtual void OnRelease(CutSceneObject* object) = 0;
    virtual ~ISchedulerListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
