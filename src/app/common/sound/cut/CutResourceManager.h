// The sounds of the loaded cuts: one resource scheduler per cut with a sound plan, loading
// each resource along every possible branch within the window ahead of the playhead; sounds
// a cut asks for outside any plan load one by one into "cutACC" with a reference count. It
// listens to the cutscene engine's schedulers; what it needs of the engine's objects and of
// the loader comes through the host the game installs (absent: the call does nothing).
#pragma once
#include <app/common/sound/cut/ResourceScheduler.h>
#include <app/common/sound/thread/SoundThread.h>

#include <Kiva/Engine/Cut/Scheduler/ISchedulerListener.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace vireo::sound {
class IAsyncRegistrant;
class ISoundLoadQueue;
class SoundResourceNode;
}  // namespace vireo::sound

namespace vireo::sound::cut {

struct CutSoundHost {
    // The cut a scheduler plays, its ticks per frame and whether it skips (first state
    // query set, second clear); false when the object is unknown.
    bool (*describe)(Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* object, FixedName* cut,
                     std::int64_t* ticksPerFrame, bool* skipping) = nullptr;
    // The asynchronous loader's free command slots (of 128); absent: none.
    std::int32_t (*freeLoaderSlots)() = nullptr;
    // The area setting the language code follows; absent: 0.
    std::int32_t (*areaSetting)() = nullptr;
};
void setCutSoundHost(const CutSoundHost& host);

class CutResourceManager final : public Varn::Kiva::Engine::Cut::Scheduler::ISchedulerListener {
public:
    static constexpr std::int32_t kSchedulerCapacity = 32;
    static constexpr std::int64_t kDefaultWindow = 600000;
    static constexpr std::int32_t kMinFreeSlots = 10;

    // Neither is owned; both must outlive the manager.
    CutResourceManager(IAsyncRegistrant* registrant, ISoundLoadQueue* loader, std::int64_t window = kDefaultWindow);
    ~CutResourceManager() override;
    CutResourceManager(const CutResourceManager&) = delete;
    CutResourceManager& operator=(const CutResourceManager&) = delete;

    // A cut's plan (size bytes); false when a cut of the name is loaded or the plan refused
    // (the cut's sounds then load through "cutACC").
    bool addCutData(const FixedName& cut, const std::uint8_t* plan, std::uint32_t size, bool noPrefetch);
    void removeCutData(const FixedName& cut);
    // The cut's scheduler starts following the cut scene (object, when given): the manager
    // becomes its scheduler listener, so the plan's route moves and its blocks are entered as
    // it plays. False (reported) when the cut has no plan.
    bool setup(const FixedName& cut, CutSceneObject* object = nullptr);
    // The cut scene's play ends: the manager stops listening to it (object, when given).
    void onEventEnd(const FixedName& cut, CutSceneObject* object = nullptr);
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> getResourceNode(const FixedName& cut,
                                                                                        const FixedName& name,
                                                                                        bool load);
    void releaseResource(const FixedName& name, const FixedName& cut, bool music);
    bool isResident(const FixedName& name, const FixedName& cut);
    void advance(const FixedName& cut, std::int64_t ticks);
    void onBlockEnter(const FixedName& cut, std::int32_t block);
    void onFrame(const FixedName& cut, std::int64_t time, bool skipping);

    bool hasScheduler(const FixedName& cut);
    std::int32_t schedulerCount();
    std::int32_t extraCount(const FixedName& name);
    // Runs f on the cut's scheduler under the shared lock (tests, tools); false without one.
    template <class F>
    bool withScheduler(const FixedName& cut, F f) {
        thread::SharedLock hold(lock_);
        ResourceScheduler* s = find_(cut);
        if (s != nullptr) f(*s);
        return s != nullptr;
    }

    void OnStart(CutSceneObject*, std::uint64_t) override {}
    void OnEnd(CutSceneObject*, std::uint64_t) override {}
    void OnBlockChange(CutSceneObject* object, std::uint64_t frame, std::int32_t block, std::int32_t instance) override;
    void OnUpdate(CutSceneObject* object, std::uint64_t frame) override;
    std::int32_t OnSelectNextBlock(CutSceneObject*, std::int32_t proposed) override { return proposed; }
    bool OnQueryPause(CutSceneObject*) override { return false; }
    void OnStop(CutSceneObject*, std::uint64_t) override {}
    void OnMessage(void*, const void*) override {}
    void OnDestroy(CutSceneObject*) override {}
    void OnRelease(CutSceneObject*) override {}

private:
    struct Extra {
        FixedName name;
        std::int32_t count;
        std::uint32_t taskId;
    };
    ResourceScheduler* find_(const FixedName& cut);
    std::list<Extra>::iterator findExtra_(const FixedName& name);

    thread::ReadWriteLock lock_;
    std::mutex extraLock_;
    IAsyncRegistrant* registrant_;
    ISoundLoadQueue* loader_;
    std::int64_t window_;
    std::vector<std::unique_ptr<ResourceScheduler>> schedulers_;
    std::list<Extra> extras_;
};

// The process-wide manager the cut loader's hooks reach; null while there is none.
CutResourceManager* getCutResourceManager();
void setCutResourceManager(CutResourceManager* manager);

}  // namespace vireo::sound::cut
