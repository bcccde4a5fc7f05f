// libFuzzer entry over schedule images in each of the three forms (full, motion, action):
// the whole-image check, then every lookup the
// scheduler makes over what it accepted (records, the track tree, the block graph's
// conditions), then a scheduler built from it and played for a few frames with pauses,
// restarts and stop requests; then the image as "scb" and "mcb" resource nodes, each played by
// a scheduler built from the node while its block moves. Nothing may read outside the copy or
// write outside the block.
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/RegisterClips.h>
#include <Kiva/Engine/Cut/Scheduler/Conditions.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../../tests/kiva/common/NullActor.h"
#include "../../../tests/kiva/memory/MovableTestSupport.h"

namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace PE = ::Varn::Kiva::Engine::Cut::Plugins;

// Installed as the engine's log callback, so the messages logged for refused images go nowhere.
int Quiet(const char*, int) { return 0; }

// Every even clip index answers, with its index as value and a fixed text.
class EvenClips : public S::IClipResults {
public:
    bool FindResult(std::int16_t index, std::int16_t* value, const char** text) const override {
        // The sign test is needed because -2 % 2 is 0, so a negative index could otherwise pass as
        // even.
        if (index < 0 || index % 2) return false;
        *value = index;
        *text = "abcdefghijklmnopqrstuvwxyz";
        return true;
    }
};

// Results of the reads below are added here; being volatile, the writes must be kept, so the reads
// feeding them are not dropped as unused.
volatile std::uint64_t sink;

// A clip whose record byte 10 says how it waits: bit 0 waits with value 1 for a few updates,
// bit 1 waits with value 2, bit 2 forces its end.
class FuzzClip final : public S::BaseClipImpl<S::ClipBase> {
public:
    using BaseClipImpl::BaseClipImpl;
    // Byte 14 gives the length in steps of 4096, so a value of 3 ends the clip 12288 after its
    // start. The sum is made in 64 bits and clamped, so a very late start cannot overflow.
    std::int32_t GetEndTime() const override {
        const std::int64_t end = std::int64_t{GetStartTime()} + (record_[14] << 12);
        return end > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(end);
    }
    void OnEnter(S::ClipParameter& p) override {
        BaseClipImpl::OnEnter(p);
        if (record_[10] & 1) SetWaiting(1);
        // Tested after bit 0, so a record with both bits set ends up asking for value 2.
        if (record_[10] & 2) SetWaiting(2);
        left_ = record_[15] & 7;
    }
    void OnUpdate(S::ClipParameter& p) override {
        BaseClipImpl::OnUpdate(p);
        // The count drops only while the clip waits. With left_ at 2 the wait lasts through two
        // updates and is cleared in the third; with 0 it is cleared in the first.
        if (GetWaiting() && left_-- == 0) SetWaiting(0);
        if (record_[10] & 4) SetForceEnd(true);
    }

private:
    int left_ = 0;
};

// Reads every byte of the parameter records the post-effect clips hand over.
class TouchingListener final : public ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener {
public:
    // Reads all the bytes of the structure the caller names, so a record handed over shorter than
    // its parameter type would be read past its end here.
    static void Touch(const void* record, std::size_t size) {
        if (!record) return;
        const auto* p = static_cast<const std::uint8_t*>(record);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < size; ++i) sum += p[i];
        sink = sink + sum;
    }
    void SetFadeColor(IClip*, IScheduleActor*, const float (&colour)[4]) override { Touch(colour, sizeof colour); }
    void CrossFadeToCamera(IClip*, IScheduleActor*, std::int32_t, const char*, std::int32_t) override {}
    void CrossFadeToCameraObject(IClip*, IScheduleActor*, ICamera*, std::int32_t, std::int32_t) override {}
    void CrossFade(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void SetCameraVibrationDisabled(bool) override {}
    void BeginCutMode() override {}
    void EndCutMode() override {}
    void SetShadow(const void* r) override { Touch(r, sizeof(PE::ShadowParameter)); }
    void SetShadowDirection(const void* r) override { Touch(r, sizeof(PE::ShadowDirectionParameter)); }
    void SetVolumetricLight(const void* r) override { Touch(r, sizeof(PE::VolumetricLightParameter)); }
    void SetDepthOfField(const void* r) override { Touch(r, sizeof(PE::DepthOfFieldParameter)); }
    void PostEffectHook11(const void*) override {}
    void SetGlare(const void* r) override { Touch(r, sizeof(PE::GlareParameter)); }
    void SetColorLookUpTable(const void* r) override { Touch(r, sizeof(PE::ColorLookUpTableParameter)); }
    void PostEffectHook14(IClip*, IScheduleActor*, std::int32_t) override {}
    void SetActorShadowValueA(IClip*, IScheduleActor*, std::int32_t, float v) override { Touch(&v, 4); }
    void SetActorShadowValueB(IClip*, IScheduleActor*, std::int32_t, float v) override { Touch(&v, 4); }
    void SetActorShadowValueC(IClip*, IScheduleActor*, std::int32_t, std::int32_t v) override { Touch(&v, 4); }
    void ResetAllActorShadowValues(IClip*) override {}
};

// Only the post-effect and character listeners exist; a clip that asks for another kind gets null,
// so the run covers that case too.
class PostEffectHolder final : public ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder {
public:
    TouchingListener listener;
    ::Varn::Kiva::Engine::Cut::Listeners::CutCharacterListener characters;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutBGListener* GetBGListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener* GetCameraListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutDrawEnvListener* GetDrawEnvListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener* GetEffectListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener* GetLightListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener* GetPostEffectListener() override { return &listener; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutScheduleListener* GetScheduleListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener* GetSoundListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener* GetCharacterListener() override { return &characters; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener* GetPackListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener* GetMotionListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* GetResourceListener() override { return nullptr; }
};

// Plays a full or action schedule for 24 frames. The registries, holders and engine actor are
// locals declared before the scheduler is made, and the scheduler is deleted before they go out of
// scope.
void Play(const S::ScheduleBinary& binary, std::uint8_t seed) {
    S::ActorFactory actors;
    S::RegistClassFactory<S::IClip> clips;
    ::Varn::Kiva::Engine::Cut::Plugins::RegistScheduleControlClips(clips);  // the rest play as FuzzClip
    ::Varn::Kiva::Engine::Cut::Plugins::RegistPostEffectClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistPlacementClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistLabelAndSkipClips(clips);
    S::RegistRegisterClips(clips);
    clips.Remove("FuzzClip");  // the name of this target's own clip
    kivatest::NullActor engineActor;  // outlives the scheduler: bound proxies unbind from it
    PostEffectHolder holder;
    S::ClipListenerHolderContainer holders(&holder);
    // Goes after the real clip classes because FuzzClip is meant for the type names they leave
    // over.
    for (std::uint32_t t = 0; t < binary.ClipTypeCount(); ++t)
        clips.Regist(binary.ClipTypeName(t), &S::CreateClip<FuzzClip>);
    S::SchedulerFactory factory(&binary, S::kFullSchedule, actors, clips);
    // An odd seed builds without an hour. An even one gives an even hour from 0 to 22: seed 26
    // gives 2.
    S::Scheduler* scheduler = factory.Create(seed % 2 ? -1 : seed % 24);
    if (!scheduler) return;
    // The factory was given no holders, so they are set here, before the first frame runs.
    scheduler->SetClipListenerHolders(&holders);
    // Bound proxies give the placement clips a scene actor to place.
    for (std::uint32_t i = 0; i < scheduler->GetActorCount(); ++i)
        if (auto* actor = dynamic_cast<S::ActorBase*>(scheduler->GetActor(static_cast<std::int32_t>(i))))
            if (S::ProxyActor* proxy = actor->AsProxy()) proxy->BindEngineActor(&engineActor);
    scheduler->SetStatus(S::kPlaying);
    // Seed bits 2 to 6 each switch one event on. Seed 36 is 4 + 32, so it pauses at frame 5,
    // resumes at 7 and requests a stop at 11, with the schedule built for hour 12.
    for (int frame = 0; frame < 24; ++frame) {
        if (frame == 5 && (seed & 4)) scheduler->SetStatus(S::kPaused);
        if (frame == 7) scheduler->SetStatus(S::kPlaying);
        if (frame == 9 && (seed & 8)) scheduler->Restart(3000);
        if (frame == 11 && (seed & 16)) scheduler->RequestSkip();
        if (frame == 11 && (seed & 32)) scheduler->RequestStop();
        if (frame == 13 && (seed & 64)) scheduler->SetSpeed(0.0f);
        // Runs for every seed, so a speed of zero set at frame 13 lasts for two frames only.
        if (frame == 15) scheduler->SetSpeed(2.5f);
        scheduler->Execute();
    }
    // Runs the rebinding once more although the image has not moved during this play.
    scheduler->RebindRecords();
    delete scheduler;
}

// A motion schedule (its actors real) played a few frames with its layer requests.
void PlayMotion(const S::ScheduleBinary& binary, std::uint8_t seed) {
    namespace P = ::Varn::Kiva::Engine::Cut::Plugins;
    S::ActorFactory actors;
    S::RegistClassFactory<S::IClip> clips;
    P::RegistScheduleControlClips(clips);
    for (std::uint32_t t = 0; t < binary.ClipTypeCount(); ++t)
        clips.Regist(binary.ClipTypeName(t), &S::CreateClip<FuzzClip>);
    P::MccSchedulerFactory factory(&binary, S::kMotionSchedule, actors, clips);
    P::MccScheduler* motion = factory.CreateMccScheduler();
    if (!motion) return;
    motion->SetStatus(S::kPlaying);
    for (int frame = 0; frame < 12; ++frame) motion->Execute();
    motion->RequestAllLayersByCommand(static_cast<std::int16_t>(seed), seed & 1, seed & 2, seed & 3);
    // The layer index is 0 to 3 whatever the schedule holds, so it may name a layer that is not
    // there.
    motion->RequestLayerByCommand(seed % 4, static_cast<std::int16_t>(seed), 1);
    for (std::uint32_t i = 0; i < motion->GetLayerActorCount(); ++i) sink = sink + motion->GetLayerBlendFrames(i);
    if (const P::LayerActor* layer = motion->GetLayerActor(0))
        for (std::uint32_t i = 0; i < layer->GetCommandCount(); ++i) sink = sink + layer->GetCommand(i).mode;
    // Room for six bytes and four more for each of 255 layers, the largest count byte 2 can hold:
    // 1026 bytes. All but that count stay zero.
    std::uint8_t mask[6 + 4 * 255] = {};
    mask[2] = motion->GetMotionActor() ? motion->GetMotionActor()->GetLayerCount() : 0;
    motion->ApplyLayerMask(mask);
    motion->RebindRecords();
    delete motion;
}

// Touches the last byte only, which is enough to show that the record's end can be read. n must be
// at least 1, since n - 1 would wrap at 0.
void Take(const void* p, std::size_t n) {
    if (p) sink = sink + static_cast<const std::uint8_t*>(p)[n - 1];
}

// Walks to the terminator, so a name without one would be read past its end.
void TakeText(const char* text) {
    if (text) sink = sink + std::strlen(text);
}

// Opens the image as one form and, if it is accepted, makes the lookups first and the play last. A
// refused image ends at Open.
void Explore(const std::uint8_t* data, std::size_t size, S::ScheduleKind kind) {
    // The copy is exactly as long as the input and is declared before the binary, so it outlives
    // the view and the schedulers built over it.
    std::vector<std::uint8_t> copy(data, data + size);
    S::ScheduleBinary binary;
    if (!binary.Open(copy.data(), copy.size(), kind)) return;
    const S::ScheduleLayout& l = binary.Layout();
    for (std::uint32_t i = 0; i < binary.ActorTypeCount(); ++i) TakeText(binary.ActorTypeName(i));
    for (std::uint32_t i = 0; i < binary.ClipTypeCount(); ++i) TakeText(binary.ClipTypeName(i));
    for (std::uint32_t b = 0; b < l.blockCount; ++b) {
        std::size_t length = 0;
        const std::uint8_t* block = binary.Block(b, &length);
        const std::uint8_t* clip = binary.BlockClips(block);
        for (int n = binary.BlockClipCount(block); n > 0; --n) {
            Take(clip, S::kClipHeaderSize);
            sink = sink + binary.ClipGid(S::ReadS16(clip + 12));
            // The step comes after the reads because it needs this record's own length; the
            // block's clip count, not the length, ends the loop.
            clip += S::ReadS16(clip);
        }
    }
    EvenClips clips;
    for (std::uint32_t i = 0; i < l.instanceCount; ++i) {
        std::size_t length = 0;
        Take(binary.Instance(i, &length), 16);
        sink = sink + static_cast<std::uint32_t>(S::ChooseNextInstance(binary.Instance(i), clips));
    }
    // With no tracks, data() may be null, which is fine because the container's constructor then
    // writes nothing.
    std::vector<S::Track> storage(l.trackCount);
    S::TrackContainer tracks(storage.data(), binary);
    // Flags carry over between turns. If tracks 1 and 2 are children of 0, turn 0 disables both,
    // turn 1 enables 1, and turn 2 enables 2 and disables 1 again.
    for (std::uint32_t t = 0; t < l.trackCount; ++t) {
        tracks.Select(static_cast<std::int32_t>(t));
        sink = sink + tracks.IsEnabled(static_cast<std::int32_t>(t));
        Take(tracks.Property(static_cast<std::int32_t>(t), 1), 2);
        if (t % 3 == 0) tracks.DisableChildren(static_cast<std::int32_t>(t));
    }
    for (std::uint32_t k = 0; k < l.actorCount; ++k)
        Take(binary.Actor(k), binary.IsLight() ? S::kLightActorHeaderSize : S::kActorHeaderSize);
    // Property above stops at the first match of kind 1; this pass touches each property a track
    // lists.
    for (std::uint32_t t = 0; t < l.trackCount; ++t) {
        const std::uint8_t* track = binary.Track(t);
        for (int e = 0; e < (track[3] & 31); ++e) Take(binary.TrackProperty(S::ReadU16(track + 4 + 2 * e)), 2);
    }
    for (std::uint32_t id = 0; id < l.idCount; ++id) {
        Take(binary.ResourceIdName(static_cast<std::int32_t>(id)), 16);
        sink = sink + binary.ResourceIdType(static_cast<std::int32_t>(id));
    }
    // No count is used: the loop ends at the first null, so the lookup just past the last entry is
    // exercised as well.
    for (std::int32_t i = 0; binary.IndexEntry(l.curves, i); ++i) Take(binary.IndexEntry(l.curves, i), 1);
    for (std::int32_t i = 0; binary.IndexEntry(l.lights, i); ++i) Take(binary.IndexEntry(l.lights, i), 1);
    // The image's last byte doubles as the seed, so changing it can alter the play without
    // touching the rest of the image.
    const std::uint8_t seed = size ? data[size - 1] : 0;
    // Full and action images both go to Play, which builds them with the full schedule kind.
    if (kind == S::ScheduleKind::Motion)
        PlayMotion(binary, seed);
    else
        Play(binary, seed);
}

// Made on first use and shared by all inputs, with 4 << 20 = 4194304 bytes. Each PlayNode call
// must therefore give back what it allocated.
memtest::SeparateHeap& Heap() {
    static memtest::SeparateHeap heap(4 << 20, 0, 64, 64);
    return heap;
}

// The image as a resource node of the type code, a scheduler built from the node and played
// a few frames, with the node's block moved in between.
void PlayNode(const std::uint8_t* data, std::size_t size, const char* type) {
    namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    namespace P = ::Varn::Kiva::Engine::Cut::Plugins;
    memtest::SeparateHeap& heap = Heap();
    Alt::SetResourceSeparateHeap(heap.Get());
    // Allocated before the node's block, so that freeing it later opens a gap for compaction to
    // move that block into.
    Alt::IHandle* filler = heap->AllocateHandle(4096, 16, "filler");
    {
        // The inner scope releases the node before the filler is freed and the resource heap is
        // unset below.
        const std::uint32_t code = SG::Resource::MakeTypeCode(type);
        S::CutSceneResourceNodeFactory factory;
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        factory.CreateNodeFromMemory(node, &code, "fuzz", data, static_cast<std::uint32_t>(size), 0);
        auto* schedule = static_cast<S::CutSceneResourceNode*>(node.Get());
        // The node is tested here, so the factories below never meet the null node that would stop
        // the program.
        if (schedule && schedule->GetBinary()) {
            S::ActorFactory actors;
            S::RegistClassFactory<S::IClip> clips;
            ::Varn::Kiva::Engine::Cut::Plugins::RegistScheduleControlClips(clips);
            const S::ScheduleBinary& binary = *schedule->GetBinary();
            for (std::uint32_t t = 0; t < binary.ClipTypeCount(); ++t)
                clips.Regist(binary.ClipTypeName(t), &S::CreateClip<FuzzClip>);
            // The factory is a temporary that dies at the end of this statement, while the
            // scheduler lives on; the registries and the node stay alive until after it is
            // deleted.
            S::Scheduler* scheduler = schedule->GetKind() == S::ScheduleKind::Motion
                                          ? P::MccSchedulerFactory(schedule, actors, clips).Create()
                                          : S::SchedulerFactory(schedule, actors, clips).Create();
            if (scheduler) {
                scheduler->SetStatus(S::kPlaying);
                for (int frame = 0; frame < 8; ++frame) {
                    // Frames 0 to 3 run before the move and 4 to 7 after it, so the later ones
                    // work on records the scheduler had to follow to a new address.
                    if (frame == 4) {
                        heap->FreeHandle(filler);
                        // Cleared so that the call at the end of the function does not free the
                        // same handle twice.
                        filler = nullptr;
                        heap->CompactLow();
                    }
                    scheduler->Execute();
                }
                delete scheduler;
            }
        }
    }
    // The filler is still held here when no scheduler was played, because only frame 4 frees it.
    heap->FreeHandle(filler);
    Alt::SetResourceSeparateHeap(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    // The same bytes are tried as each form, and each call makes its own copy, so one run cannot
    // affect the next one's image.
    Explore(data, size, S::ScheduleKind::Full);
    Explore(data, size, S::ScheduleKind::Motion);
    Explore(data, size, S::ScheduleKind::Action);
    // An image of up to 1048576 bytes takes at most a quarter of the shared heap; a larger one
    // gets only the three passes above.
    if (size <= (1u << 20)) {
        PlayNode(data, size, "scb");
        PlayNode(data, size, "mcb");
    }
    return 0;
}
