// The owner of an actor's motion and action schedules: creates a schedule object per loaded
// schedule (bound to the actor as the schedulers see it), advances the playing ones from its
// frame task at row 158 (moved with the actor's update level), and passes clip notices to
// the registered listeners. The thread that updates the scene; the task table's lock is taken
// only to unlink the task.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleListener.h>
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class ActorFactory;
class ClipListenerHolderContainer;
class IClip;
class SchedulerParameter;
template <class T>
class RegistClassFactory;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

// The cutscene singletons every schedule controller shares, set up once by the framework.
// Setup keeps the application object and makes sure the two registries exist; the holder
// container is the application's (it replaces and deletes an older one); Release deletes
// all of them. Main thread.
bool SetupScheduleSingletons(void* application);
void SetClipListenerHolders(::Varn::Kiva::Engine::Cut::Scheduler::ClipListenerHolderContainer* container);
void ReleaseScheduleSingletons();
void* GetScheduleApplication();
::Varn::Kiva::Engine::Cut::Scheduler::ActorFactory* GetScheduleActorFactory();
::Varn::Kiva::Engine::Cut::Scheduler::RegistClassFactory<::Varn::Kiva::Engine::Cut::Scheduler::IClip>*
GetScheduleClipFactory();
::Varn::Kiva::Engine::Cut::Scheduler::ClipListenerHolderContainer* GetScheduleClipListenerHolders();
// The scheduler manager's parameter (not owned; null lets go of it): its registries become the
// two every schedule controller builds with, in place of registries of the module's own
// (deleted), and its world's graph and pack inquiry are what the schedules' resources are
// looked up through.
void SetScheduleParameter(::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* parameter);
::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* GetScheduleParameter();

class ScheduleController final : public ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleController,
                                 public ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleNotifications,
                                 public SceneObjectMemoryObject {
public:
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    using IMccObject = ::Varn::Kiva::Engine::Common::ISceneObject::IMccObject;
    using IAccObject = ::Varn::Kiva::Engine::Common::ISceneObject::IAccObject;
    using IScheduleClipListener = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleClipListener;
    static constexpr std::int32_t kTaskRow = 158;

    explicit ScheduleController(::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor);
    ~ScheduleController() override;

    IScheduleObject* CreateSchedule(ResourceNode* node) override;
    IAccObject* CreateActionSchedule(const void* data) override;
    IMccObject* CreateMotionSchedule(const void* data) override;
    void RemoveSchedule(IScheduleObject* schedule) override;
    void RemoveAllSchedules() override;
    bool HasSchedule(IScheduleObject* schedule) const override;
    void Update(const std::int32_t* frame) override;
    void UpdateSecond(const std::int32_t* frame) override;
    std::int32_t GetScheduleCount() const override { return static_cast<std::int32_t>(schedules_.size()); }
    IScheduleObject* GetSchedule(std::int32_t index) const override;
    void SetStateAll(std::int32_t state) override;
    void SetEnabled(std::int32_t enabled) override { enabled_ = enabled; }
    bool ResolveNestedSchedules(::Varn::Kiva::Engine::Cut::Scheduler::ClipIterator* walker,
                                ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* schedule, const char* name) override;
    // How deep nested schedules are followed before a schedule is taken to name itself.
    static constexpr int kMaxNesting = 16;
    bool AddActionListener(IScheduleClipListener* listener) override { return Add(action_, listener); }
    bool AddMotionListener(IScheduleClipListener* listener) override { return Add(motion_, listener); }
    bool AddCommonListener(IScheduleClipListener* listener) override { return Add(common_, listener); }
    bool RemoveActionListener(IScheduleClipListener* listener) override { return Remove(action_, listener); }
    bool RemoveMotionListener(IScheduleClipListener* listener) override { return Remove(motion_, listener); }
    bool RemoveCommonListener(IScheduleClipListener* listener) override { return Remove(common_, listener); }
    void NotifyClipEnter(IClip* clip) override;
    void NotifyClipUpdate(IClip* clip, std::int32_t value) override;
    void NotifyClipExit(IClip* clip) override;
    void NotifyClipRelease(IClip* clip) override;
    void NotifyClipEvent(IClip* clip, std::int32_t value) override;

    void SetUpdateLevel(std::int32_t offset);
    // Told when a motion schedule starts and when any schedule loops or ends (not owned).
    void SetScheduleObserver(::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObserver* observer) {
        observer_ = observer;
    }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetTaskNode() const { return task_; }
    bool HasSchedules() const { return hasSchedules_; }

    // The clips' announcements: the schedule listeners first, then by the object's kind the
    // motion or the action listeners (waits reach the schedule listeners only).
    std::int32_t NotifyStart(IScheduleObject* object) override;
    std::int32_t NotifyEnd(IScheduleObject* object, std::int32_t flag) override;
    std::int32_t NotifyWaitBegin(IScheduleObject* object) override;
    std::int32_t NotifyWaitEnd(IScheduleObject* object) override;
    std::int32_t NotifyData(IScheduleObject* object, std::intptr_t value) override;
    bool AddScheduleListener(::Varn::Kiva::Engine::Common::ISceneObject::IScheduleListener* listener) override;
    bool RemoveScheduleListener(::Varn::Kiva::Engine::Common::ISceneObject::IScheduleListener* listener) override;
    bool AddMccListener(::Varn::Kiva::Engine::Common::ISceneObject::IMccListener* listener) override;
    bool RemoveMccListener(::Varn::Kiva::Engine::Common::ISceneObject::IMccListener* listener) override;
    bool AddAccListener(::Varn::Kiva::Engine::Common::ISceneObject::IAccListener* listener) override;
    bool RemoveAccListener(::Varn::Kiva::Engine::Common::ISceneObject::IAccListener* listener) override;

private:
    // Takes a built scheduler into a new schedule object (null: nothing).
    template <class Object>
    Object* Keep(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler, std::int32_t frames);

    bool ResolveNested(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* schedule, int depth, bool& reported);
    template <class Factory, class ClipClass>
    bool ResolveClips(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* schedule, const char* clipType, int depth,
                      bool& reported);

    static bool Add(std::vector<IScheduleClipListener*>& list, IScheduleClipListener* listener);
    static bool Remove(std::vector<IScheduleClipListener*>& list, IScheduleClipListener* listener);
    static bool IsMotionClip(IClip* clip);
    template <class Fn>
    void Tell(IClip* clip, bool toAction, Fn&& fn);
    void TaskUpdate(const std::int32_t* frame) { Update(frame); }

    std::int32_t enabled_ = 1;
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor_;
    ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor virtualActor_;
    std::vector<IScheduleObject*> schedules_;
    std::vector<IScheduleClipListener*> common_, action_, motion_;
    bool hasSchedules_ = false;
    ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObserver* observer_ = nullptr;
    ::Varn::Kiva::Engine::Common::TaskNode task_;
    std::vector<::Varn::Kiva::Engine::Common::ISceneObject::IScheduleListener*> scheduleListeners_;
    std::vector<::Varn::Kiva::Engine::Common::ISceneObject::IMccListener*> mccListeners_;
    std::vector<::Varn::Kiva::Engine::Common::ISceneObject::IAccListener*> accListeners_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
