// Recording clips and listeners for the scheduler tests: every call is written to a journal.
// RecClip records (after the common header): s32 end time at 16, u8 wait mode at 20 (0 none,
// 1 wait with value 1 for the count of updates at 21, 2 wait with value 1 forever), u8 at 21.
#pragma once
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

#include <writers/ScheduleWriter.h>

namespace cuttest {

namespace CS = ::Varn::Kiva::Engine::Cut::Scheduler;

// An inline variable, so all sources that include this header share one journal. A test points it
// at its own vector and sets it back to null before that vector goes away.
inline std::vector<std::string>* gJournal = nullptr;
inline void Note(const std::string& line) {
    if (gJournal) gJournal->push_back(line);
}

// The common header takes 16 bytes and the body written by RecExtra takes 8, which makes 24. The
// length and the offsets read by RecClip have to change together.
struct RecRecord {
    static constexpr std::size_t kRecordLength = 24;
};

// Takes its timing and waiting from the record bytes, so a test scripts a clip by writing data.
// The base method runs first in each callback, and the journal names the clip by its index.
class RecClip : public CS::BaseClipImpl<RecRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    // Shared by all instances and not reset here, so a test should compare the count before and
    // after.
    ~RecClip() override { ++destroyed; }
    std::int32_t GetEndTime() const override { return CS::ReadS32(record_ + 16); }
    void OnEnter(CS::ClipParameter& p) override {
        BaseClipImpl::OnEnter(p);
        Note("enter " + std::to_string(GetClipIndex()));
        // Both wait modes start the same way. They part in OnUpdate, which can end the wait for
        // mode 1 and leaves mode 2 waiting.
        if (record_[20] != 0) SetWaiting(1);
        waits_ = record_[21];
    }
    void OnUpdate(CS::ClipParameter& p) override {
        BaseClipImpl::OnUpdate(p);
        ++updates;
        Note("update " + std::to_string(GetClipIndex()));
        // The counter is tested before it is lowered. With 2 at offset 21, the first two updates
        // count down and the third clears the wait. Checking GetWaiting first keeps the counter
        // still once the wait is over.
        if (record_[20] == 1 && GetWaiting() == 1 && waits_-- == 0) SetWaiting(0);
    }
    void OnExit(CS::ClipParameter& p) override {
        BaseClipImpl::OnExit(p);
        Note("exit " + std::to_string(GetClipIndex()));
    }
    // Writes no journal line, so the last entry for a clip is its exit.
    void OnRelease(CS::ClipParameter& p) override { BaseClipImpl::OnRelease(p); }
    int updates = 0;
    static inline int destroyed = 0;

private:
    int waits_ = 0;
};

// Body offsets 0, 4 and 5 become record offsets 16, 20 and 21 behind the header. The last two
// bytes stay zero as padding.
inline Bytes RecExtra(std::int32_t end, std::uint8_t waitMode = 0, std::uint8_t waits = 0) {
    Bytes b(8, 0);
    Put32(b, 0, static_cast<std::uint32_t>(end));
    b[4] = waitMode;
    b[5] = waits;
    return b;
}

// Notes the rare events in the journal and gathers update frames in a separate vector. The public
// fields let a test steer the answers given to the scheduler.
class RecListener : public CS::ISchedulerListener {
public:
    void OnStart(CutSceneObject*, std::uint64_t frame) override { Note("start " + std::to_string(frame)); }
    void OnEnd(CutSceneObject*, std::uint64_t frame) override { Note("end " + std::to_string(frame)); }
    void OnBlockChange(CutSceneObject*, std::uint64_t frame, std::int32_t block, std::int32_t instance) override {
        // Block 2 through instance 1 at frame 30 is written as "block 2/1 at 30".
        Note("block " + std::to_string(block) + "/" + std::to_string(instance) + " at " + std::to_string(frame));
    }
    void OnUpdate(CutSceneObject*, std::uint64_t frame) override { frames.push_back(frame); }
    std::int32_t OnSelectNextBlock(CutSceneObject*, std::int32_t proposed) override {
        // Negative means no override, so 0 is a usable replacement.
        return replace >= 0 ? replace : proposed;
    }
    bool OnQueryPause(CutSceneObject*) override { return pause; }
    void OnStop(CutSceneObject*, std::uint64_t frame) override { Note("stop " + std::to_string(frame)); }
    void OnMessage(void*, const void*) override {}
    void OnDestroy(CutSceneObject*) override { Note("destroy"); }
    void OnRelease(CutSceneObject*) override {}
    std::vector<std::uint64_t> frames;
    std::int32_t replace = -1;
    bool pause = false;
};

// A holder with no listeners installed, told apart by its address.
class EmptyHolder : public ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder {
public:
    using P = ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder;
    // The return types are taken from the interface itself through an unevaluated call, so the
    // listener types need not be named here and follow any change to the interface.
    decltype(std::declval<P>().GetBGListener()) GetBGListener() override { return nullptr; }
    decltype(std::declval<P>().GetCameraListener()) GetCameraListener() override { return nullptr; }
    decltype(std::declval<P>().GetDrawEnvListener()) GetDrawEnvListener() override { return nullptr; }
    decltype(std::declval<P>().GetEffectListener()) GetEffectListener() override { return nullptr; }
    decltype(std::declval<P>().GetLightListener()) GetLightListener() override { return nullptr; }
    decltype(std::declval<P>().GetPostEffectListener()) GetPostEffectListener() override { return nullptr; }
    decltype(std::declval<P>().GetScheduleListener()) GetScheduleListener() override { return nullptr; }
    decltype(std::declval<P>().GetSoundListener()) GetSoundListener() override { return nullptr; }
    decltype(std::declval<P>().GetCharacterListener()) GetCharacterListener() override { return nullptr; }
    decltype(std::declval<P>().GetPackListener()) GetPackListener() override { return nullptr; }
    decltype(std::declval<P>().GetMotionListener()) GetMotionListener() override { return nullptr; }
    decltype(std::declval<P>().GetResourceListener()) GetResourceListener() override { return nullptr; }
};

// Records the names asked for and answers one node for every name.
struct AskedReferences : ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource {
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override {
        // One entry reads name, slash, decimal kind. The name must be terminated, since it is read
        // as a C string.
        asked.push_back(std::string(name.chars) + "/" + std::to_string(kind));
        return answer;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override { return false; }
    bool RemoveListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override { return false; }
    std::vector<std::string> asked;
    // A made-up address that is not null and is good for comparison only. There is no node behind
    // it, so it must not be dereferenced.
    ResourceNode* answer = reinterpret_cast<ResourceNode*>(std::uintptr_t{0x1000});
};

}  // namespace cuttest
