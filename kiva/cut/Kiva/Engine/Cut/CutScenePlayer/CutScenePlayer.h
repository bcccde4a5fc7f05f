// The one entry point through which the game runs cutscenes. It owns the shared machinery
// (the actor and clip registries, the scheduler parameter, the preview settings and the clip
// listener holders) and the running cutscenes: for each it builds a scheduler from a cutscene
// resource node, hands out a CutSceneObject and advances the scheduler once per frame.
// Objects given back are released one flush later, so a cutscene may release its own handle
// from inside a listener call.
//
// One lock (a recursive critical section) covers creation, release, flushing, the update
// and the cutscene objects' locked operations. Initialize, Finalize and the factory
// accessors take no lock: they run on the main thread while no cutscene is driven.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/PreviewParameter.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <plat/os/Sync.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IInquiryPackResource;
class IReferenceResource;
class IResourceSceneGraph;
class IWorld;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Cut::Scheduler {
class ClipListenerHolderContainer;
class CutSceneResourceNode;
class SchedulerParameter;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {

class CutSceneObject;

// Told when the player creates or deletes a cutscene object. The base only logs its
// operation's name at level 2; the game installs its own (not owned by the player).
class CutScenePlayerListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    ~CutScenePlayerListener() override = default;
    virtual void OnCreateOfCutSceneObject(CutSceneObject* object, std::uint32_t userKey);
    virtual void OnReleaseOfCutSceneObject(std::uint32_t userKey);
};

class CutScenePlayer : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    using IWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    using IInquiryPackResource = ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;
    using IReferenceResource = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
    using IResourceSceneGraph = ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;
    using ActorFactory = ::Varn::Kiva::Engine::Cut::Scheduler::ActorFactory;
    using ClipFactory =
        ::Varn::Kiva::Engine::Cut::Scheduler::RegistClassFactory<::Varn::Kiva::Engine::Cut::Scheduler::IClip>;
    using ClipListenerHolderContainer = ::Varn::Kiva::Engine::Cut::Scheduler::ClipListenerHolderContainer;
    using SchedulerParameter = ::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter;
    using PreviewParameter = ::Varn::Kiva::Engine::Cut::Scheduler::PreviewParameter;
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;

    // The entry of both item lists; the player owns and deletes the scheduler and the object,
    // the item itself frees nothing.
    class CutSceneItemObject : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
    public:
        CutSceneItemObject(Scheduler* s, CutSceneObject* o, std::uint32_t key)
            : scheduler(s), object(o), userKey(key) {}
        ~CutSceneItemObject() override = default;
        Scheduler* scheduler;
        CutSceneObject* object;  // null once the holder deleted it directly
        std::uint32_t userKey;
    };

    // The reference-resource bundle made for a cutscene the caller gave none (the scene
    // objects' ReferenceResource over the graph); installed by the framework at start-up.
    // Without one a cutscene gets no bundle.
    using ReferenceResourceMaker = IReferenceResource* (*)(IResourceSceneGraph* graph);
    static void SetReferenceResourceMaker(ReferenceResourceMaker maker);

    // Made on first call; null when the allocation failed (the next call tries again).
    static CutScenePlayer* GetInstance();
    // The instance without making one.
    static CutScenePlayer* PeekInstance();
    static void DestroyInstance();

    // The factories exist from construction so that classes can be registered before the
    // first Initialize; every Initialize replaces parameter, factories and preview settings.
    CutScenePlayer();
    ~CutScenePlayer() override;
    CutScenePlayer(const CutScenePlayer&) = delete;
    CutScenePlayer& operator=(const CutScenePlayer&) = delete;

    // A null world or inquiry stops the program. Always true.
    bool Initialize(IWorld* world, IInquiryPackResource* inquiry);
    // Releases every item without telling any scheduler listener, then deletes the
    // parameter and the clip listener holders.
    void Finalize();
    // Advances every running cutscene by one frame of *delta ticks.
    void Update(const std::uint32_t* delta);
    // Null when the schedule cannot be built (nothing added, a given bundle deleted). A
    // given bundle passes to the scheduler.
    CutSceneObject* CreateObject(::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNode* node,
                                 std::uint32_t userKey, std::int32_t buildArgument,
                                 IReferenceResource* bundle);
    // Null or an object no running item holds is ignored.
    void ReleaseObject(CutSceneObject* object);
    void FlushReleasedObjects();

    void SetListener(CutScenePlayerListener* listener) { listener_ = listener; }
    void ClearListener() { listener_ = nullptr; }
    CutScenePlayerListener* GetListener() const { return listener_; }
    // Takes the container; the previous one is deleted unless it is the same.
    void SetClipListenerHolders(ClipListenerHolderContainer* holders);
    ClipListenerHolderContainer* GetClipListenerHolders() const { return holders_; }

    ActorFactory& GetActorFactory() { return *actors_; }
    ClipFactory& GetClipFactory() { return *clips_; }
    SchedulerParameter* GetSchedulerParameter() const { return parameter_; }
    PreviewParameter* GetPreviewParameter() const { return preview_; }
    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    void SetSpeed(float speed) { speed_ = speed; }
    float GetSpeed() const { return speed_; }

    std::size_t GetObjectCount() const { return items_.size(); }
    std::size_t GetReleasedCount() const { return released_.size(); }
    // The caller keeps index below GetObjectCount.
    CutSceneObject* GetObjectAt(std::size_t index) const { return items_[index]->object; }

    // From the CutSceneObject destructor.
    void OnObjectDestroyed(CutSceneObject* object);

    plat::os::CriticalSection& Lock() { return lock_; }

private:
    void ReleaseItem(CutSceneItemObject* item);

    plat::os::CriticalSection lock_;
    bool paused_ = false;
    ::Varn::Kiva::Engine::Cut::Scheduler::ScheduleTimer
        timer_;  // kept for the game; the player's operations leave it
    float speed_ = 1.0f;
    std::vector<CutSceneItemObject*> items_;
    std::vector<CutSceneItemObject*> released_;
    CutScenePlayerListener* listener_ = nullptr;
    ActorFactory* actors_ = nullptr;
    ClipFactory* clips_ = nullptr;
    PreviewParameter* preview_ = nullptr;
    SchedulerParameter* parameter_ = nullptr;
    ClipListenerHolderContainer* holders_ = nullptr;
};

using CutSceneItemObject = CutScenePlayer::CutSceneItemObject;

}  // namespace Varn::Kiva::Engine::Cut::CutScenePlayer
