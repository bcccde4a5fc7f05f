// The schedule objects a schedule controller owns: MccObject (motion schedule) and AccObject
// (action schedule) over one light scheduler each. Times are ticks; lengths count 10,000
// ticks a frame. A looping schedule whose effective length is 0 or less ends as a
// non-looping one does. The thread that updates the scene.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class Scheduler;
class VirtualActor;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

inline constexpr std::int32_t kScheduleTicksPerFrame = 10000;

template <class Interface>
class ScheduleObject : public Interface, public SceneObjectMemoryObject {
public:
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;
    // Takes the scheduler (deleted with the object); frames is the schedule's frame count.
    ScheduleObject(Scheduler* scheduler, ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* actor,
                   std::int32_t frames);
    ~ScheduleObject() override;

    bool IsActive() const override { return false; }
    bool IsValid() const override { return true; }
    void SetStartOffset(const std::int32_t* ticks) override;
    void GetCurrentTime(std::int32_t* out) const override;
    void GetLength(std::int32_t* out) const override { *out = length_; }
    void SetEndOverride(const std::int32_t* ticks) override { endOverride_ = *ticks; }
    std::int32_t GetEffectiveLength() const override;
    std::uint32_t GetState() const override { return state_; }
    void SetState(std::uint32_t state) override;
    void SetLoop(bool loop) override { loop_ = loop; }
    bool IsLoop() const override { return loop_; }
    std::int32_t GetPlays() const override { return plays_; }
    void Advance(float frames) override;
    void AdvanceSecond(float) override {}
    float GetSpeed() const override { return speed_; }
    void SetSpeed(float speed) override { speed_ = speed; }

    Scheduler* GetScheduler() const { return scheduler_; }
    ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* GetActor() const { return actor_; }

protected:
    Scheduler* scheduler_;
    ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* actor_;
    std::uint32_t state_ = 0;
    bool loop_ = false;
    std::int32_t plays_ = 0;
    float speed_ = 1.0f;
    std::int32_t length_;
    std::int32_t endOverride_ = 0;
    std::int32_t startOffset_ = 0;
};

class MccObject final : public ScheduleObject<::Varn::Kiva::Engine::Common::ISceneObject::IMccObject> {
public:
    using ScheduleObject::ScheduleObject;
    bool IsMotion() const override { return true; }
    std::uint8_t GetLevel() const override { return level_; }
    void SetLevel(std::uint8_t level) override { level_ = level; }

private:
    std::uint8_t level_ = 0;
};

class AccObject final : public ScheduleObject<::Varn::Kiva::Engine::Common::ISceneObject::IAccObject> {
public:
    using ScheduleObject::ScheduleObject;
    bool IsMotion() const override { return false; }
};

extern template class ScheduleObject<::Varn::Kiva::Engine::Common::ISceneObject::IMccObject>;
extern template class ScheduleObject<::Varn::Kiva::Engine::Common::ISceneObject::IAccObject>;

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
