// libFuzzer entry over schedule images in each of the three forms (full, motion, action):
// the whole-image check, then every lookup the
// scheduler makes over what it accepted (records, the track tree, the block graph's
// conditions), then a scheduler built from it and played for a few frames with pauses,
// restarts and stop requests; then the image as "scb" and "mcb" resource nodes, each played by
// a scheduler built from the node while its block moves. Nothing may read outside the copy or
// write outside the block.
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Listeners/CutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutLightListener.h>
#include <Kiva/Engine/Cut/Plugins/LightCameraClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/ActorControlClips.h>
#include <Kiva/Engine/Cut/Plugins/IKClips.h>
#include <Kiva/Engine/Cut/Plugins/LoadClips.h>
#include <Kiva/Engine/Cut/Plugins/ModelActors.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutMotionListener.h>
#include <Kiva/Engine/Cut/Listeners/CutScheduleListener.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Cut/Scheduler/RegisterClips.h>
#include <Kiva/Engine/Cut/Scheduler/Conditions.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../../kiva/common/NullActor.h"
#include "../../../kiva/common/NullMotionController.h"
#include "FuzzIK.h"
#include "../../../kiva/memory/MovableTestSupport.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace PE = ::Varn::Kiva::Engine::Cut::Plugins;

int Quiet(const char*, int) { return 0; }

// Every even clip index answers, with its index as value and a fixed text.
class EvenClips : public S::IClipResults {
public:
    // Odd indexes are turned away by the remainder and negative ones by the sign test, which is
    // needed because -2 % 2 is 0 and would pass as even. On false, value and text are left as the
    // caller set them. Index 4 answers true with value 4, index 5 answers false, so conditions
    // meet both a found and a missing result.
    bool FindResult(std::int16_t index, std::int16_t* value, const char** text) const override {
        if (index < 0 || index % 2) return false;
        *value = index;
        *text = "abcdefghijklmnopqrstuvwxyz";
        return true;
    }
};

// Values read from the image are added in here. As the variable is volatile, the compiler must
// keep the stores and so the loads that feed them; without it the reads could be dropped and a bad
// address would go unnoticed.
volatile std::uint64_t sink;

// A clip whose record byte 10 says how it waits: bit 0 waits with value 1 for a few updates,
// bit 1 waits with value 2, bit 2 forces its end.
class FuzzClip final : public S::BaseClipImpl<S::ClipBase> {
public:
    using BaseClipImpl::BaseClipImpl;
    // Byte 14 sets the length in steps of 4096, so a value of 4 ends the clip 16384 after its
    // start. The sum is made in 64 bits and cut to INT32_MAX, because a start time near the 32-bit
    // limit would otherwise overflow, which is undefined for signed integers.
    std::int32_t GetEndTime() const override {
        const std::int64_t end = std::int64_t{GetStartTime()} + (record_[14] << 12);
        return end > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(end);
    }
    // The base class enters first, then the wait is set on top of it. When bits 0 and 1 are both
    // set the second call wins and the clip waits with value 2. The count is reloaded on every
    // entry, so a clip entered again after a restart waits its full time again.
    void OnEnter(S::ClipParameter& p) override {
        BaseClipImpl::OnEnter(p);
        if (record_[10] & 1) SetWaiting(1);
        if (record_[10] & 2) SetWaiting(2);
        left_ = record_[15] & 7;
    }
    void OnUpdate(S::ClipParameter& p) override {
        BaseClipImpl::OnUpdate(p);
        // The count is compared before it drops, so a start value of 2 passes over two updates and
        // clears the wait on the third; 0 clears it on the first. GetWaiting comes first in the
        // test, which keeps the count still while the clip is not waiting.
        if (GetWaiting() && left_-- == 0) SetWaiting(0);
        // This does not depend on the wait, so a clip with bit 2 set asks for its end on the first
        // update it gets, even while its count is still running.
        if (record_[10] & 4) SetForceEnd(true);
    }

private:
    // Updates still to pass before the wait is cleared, loaded from the low three bits of byte 15,
    // so 0 to 7 on entry. It reaches -1 when the wait ends.
    int left_ = 0;
};

// Reads every byte of the parameter records the post-effect clips hand over.
class TouchingListener final : public ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener {
public:
    // Sums size bytes starting at record, so a block shorter than the caller claims is read past
    // its end, where a memory checker can report it. A null record is accepted and skipped. It is
    // static so that the other listeners here can use it without an instance.
    static void Touch(const void* record, std::size_t size) {
        if (!record) return;
        const auto* p = static_cast<const std::uint8_t*>(record);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < size; ++i) sum += p[i];
        sink = sink + sum;
    }
    // The parameter is a reference to an array of four floats, so sizeof gives the 16 bytes of the
    // array and not the size of a pointer.
    void SetFadeColor(IClip*, IScheduleActor*, const float (&colour)[4]) override { Touch(colour, sizeof colour); }
    void CrossFadeToCamera(IClip*, IScheduleActor*, std::int32_t, const char*, std::int32_t) override {}
    void CrossFadeToCameraObject(IClip*, IScheduleActor*, ICamera*, std::int32_t, std::int32_t) override {}
    void CrossFade(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void SetCameraVibrationDisabled(bool) override {}
    void BeginCutMode() override {}
    void EndCutMode() override {}
    // The record arrives without a type, so the size to read comes from the parameter struct that
    // belongs to the call. The same holds for the other record setters below: each must name its
    // own struct, or the read covers too little or too much.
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

// Hands out one token effect and reads every matrix it is given.
class TokenEffects final : public ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener {
public:
    // Only the address of this member matters: it is the handle given out as an effect. There is
    // no IEffect behind it, so it may be compared and passed back but not called through.
    int token = 0;
    IEffectListener* added = nullptr;
    // Reads the first 4 bytes at the effect pointer, then answers the same handle for every
    // request. Two clips that create effects therefore hold equal pointers, and nothing is
    // allocated that ReleaseEffect would have to free.
    IEffect* CreateEffect(IClip*, IScheduleActor*, Scheduler*, const void* effect) override {
        TouchingListener::Touch(effect, 4);
        return reinterpret_cast<IEffect*>(&token);
    }
    void AttachEffectToActor(IClip*, IScheduleActor*, IEffect*) override {}
    void AddEffectListener(IClip*, IScheduleActor*, IEffect*, IEffectListener* l) override { added = l; }
    void RemoveEffectListener(IClip*, IScheduleActor*, IEffect*, IEffectListener*) override {}
    void SetEffectMatrix(IClip*, IScheduleActor*, IEffect*, const Matrix44& m) override { TouchingListener::Touch(&m, sizeof m); }
    void StartEffect(IClip*, IScheduleActor*, IEffect*) override {}
    void StopEffect(IClip*, IScheduleActor*, IEffect*) override {}
    void ReleaseEffect(IClip*, IScheduleActor*, IEffect*, std::int32_t) override {}
    void ShowEffect(IClip*, IScheduleActor*, IEffect*) override {}
    void SetEffectSpeed(IClip*, IScheduleActor*, IEffect*, float speed) override { TouchingListener::Touch(&speed, 4); }
    void ComputeRelativeTransform(IClip*, IScheduleActor*, const Quaternion&, const Vector&, const Vector&,
                                  Quaternion&, Vector&) override {}
    IVfxActor* GetVfxActor(Scheduler*, IScheduleActor*, std::uint32_t) override { return nullptr; }
};

// A light object with two lights; reads the model and motion nodes it is handed.
class TokenLights final : public ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener {
public:
    int token = 0;
    ::Varn::Kiva::Engine::Dw::Renderer::LightNode nodes[2];
    // Points at the two nodes of this same object. A copy of the listener would keep pointing into
    // the original, so it must stay in place, as it does as a direct member of the holder.
    std::vector<::Varn::Kiva::Engine::Dw::Renderer::LightNode*> list{&nodes[0], &nodes[1]};
    // Reads what the clip passes and then answers null, so the light clips go on without a model
    // node. AddLight ignores its node argument and still gives them a light.
    ResourceNode* CreateLightModel(IClip*, IScheduleActor*, ResourceReference*, const char* name, IHandle* bytes,
                                   ResourceNode*) override {
        // The name is read as a field of 16 bytes and not up to its terminator, so a caller must
        // have all 16 readable even when the text is shorter.
        if (name) TouchingListener::Touch(name, 16);
        if (bytes) TouchingListener::Touch(bytes->GetAddress(), bytes->GetSize());
        return nullptr;
    }
    void LightHook1(IClip*, IScheduleActor*, std::int32_t) override {}
    IActor* AddLight(IClip*, IScheduleActor*, const char*, ResourceNode*) override {
        return reinterpret_cast<IActor*>(&token);
    }
    void RemoveLight(IClip*, IScheduleActor*, IActor*) override {}
    void SetLightVisible(IClip*, IScheduleActor*, IActor*, std::int32_t) override {}
    // Gives the address of the vector object, not of its first element, as an untyped pointer. The
    // type of list therefore has to match what the light clips cast it back to.
    void* GetLightList(IClip*, IScheduleActor*, IActor*) override { return &list; }
    std::int32_t AddLightMotion(IClip*, IScheduleActor*, IActor*, ResourceNode*, bool) override { return 0; }
    void RemoveLightMotion(IClip*, IScheduleActor*, IActor*, std::int32_t) override {}
    void SetLightMotionFrame(IClip*, IActor*, std::int32_t, float frame) override {
        TouchingListener::Touch(&frame, 4);
    }
    void SetLightMotionSpeed(IClip*, IActor*, std::int32_t, float) override {}
    void PlayLightMotion(IClip*, IActor*, std::int32_t, std::int32_t) override {}
    void StopLightMotion(IClip*, IActor*, std::int32_t) override {}
    void SetLightTransform(IClip*, IActor*, const Vector&, const Quaternion&, const Vector&) override {}
    IMotionController* GetLightMotionController(IClip*, IScheduleActor*, IActor*) override { return nullptr; }
    IMotionLayerController* GetLightMotionLayer(IClip*, IScheduleActor*, IActor*, std::int32_t) override {
        return nullptr;
    }
};

// Answers one camera for every name and reads every value the camera clips pass.
class TouchingCameras final : public ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener {
public:
    using Bind = ::Varn::Kiva::Engine::Cut::Plugins::CameraBindState;
    using Bound = ::Varn::Kiva::Engine::Cut::Plugins::BoundCameraRecord;
    using Parameter = ::Varn::Kiva::Engine::Cut::Plugins::CutCameraParameter;
    // A non-null value with no object behind it. Clips can test it, store it and hand it back, but
    // a call through it would touch memory that was never allocated.
    static ICamera* Camera() { return reinterpret_cast<ICamera*>(std::uintptr_t{0x1000}); }
    static void V(const Vector& v) { TouchingListener::Touch(&v, sizeof v); }
    // The write is bounded by size, terminator included, while the result is the full length of
    // the text. With a buffer of 8 the clip gets "fuzz_ca" and the answer 11, so the answer can be
    // larger than what was stored.
    std::int32_t MakeCameraName(IClip*, IScheduleActor*, ResourceReference*, char* buffer, std::size_t size) override {
        return std::snprintf(buffer, size, "fuzz_camera");
    }
    ICamera* CreateCamera(IClip*, IScheduleActor*, ResourceReference*, const char* name, std::int32_t,
                          std::int32_t) override {
        TakeName(name);
        return Camera();
    }
    ICamera* CreateCameraSimple(IClip*, IScheduleActor*, ResourceReference*, const char*, std::int32_t) override {
        return Camera();
    }
    ICamera* FindCamera(IClip*, IScheduleActor*, ResourceReference*, const char* name) override {
        TakeName(name);
        return Camera();
    }
    void DeleteCamera(IClip*, IScheduleActor*, ResourceReference*, const char* name) override { TakeName(name); }
    void SetCameraActive(IClip*, IScheduleActor*, ICamera*, const char*, std::int32_t) override {}
    void SetCameraLookAt(IClip*, IScheduleActor*, ICamera*, const char*, const Vector& a, const Vector& b,
                         const Vector& c) override {
        V(a), V(b), V(c);
    }
    void SetCameraMatrix(IClip*, IScheduleActor*, ICamera*, const char*, const Matrix44&) override {}
    // The answer follows the values in the image, so clips can see both outcomes: 1 and 100 give
    // false, 100 and 1 give true. Equal values or a NaN give false.
    bool SetCameraLens(IClip*, IScheduleActor*, ICamera*, const char*, float n, float f, float, float) override {
        return n > f;
    }
    void SetCameraProjection(IClip*, IScheduleActor*, ICamera*, const char*, const Matrix44& m) override {
        TouchingListener::Touch(&m, sizeof m);
    }
    void TransformCameraVectors(IClip*, IScheduleActor*, ICamera*, const char*, const Quaternion&, const Vector&,
                                Vector&, Vector&, Vector&) override {}
    void SetCameraSwitchValue(IClip*, IScheduleActor*, ICamera*, float) override {}
    // Either parameter may be null, for instance when there is no earlier camera, so each is
    // tested before its 80 record bytes are read.
    void OnCameraSwitching(IClip*, IScheduleActor*, ResourceReference*, ICamera*, const char*, const std::int64_t*,
                           const Parameter* current, const Parameter* previous) override {
        if (current) TouchingListener::Touch(current->record, 80);
        if (previous) TouchingListener::Touch(previous->record, 80);
    }
    void OnCameraActive(IClip*, IScheduleActor*, ICamera*, const char*, std::int32_t) override {}
    void OnCameraDeactive(IClip*, IScheduleActor*, ICamera*, const char*) override {}
    bool ApplyBoundCamera(IClip*, Scheduler*, const Bound& r) override {
        TouchingListener::Touch(&r, sizeof r);
        return false;
    }
    void SetCameraLookAtRelative(IClip*, IScheduleActor*, ICamera*, const char*, const Vector&, const Vector&,
                                 const Vector&, float, const Matrix44& m, const Bind&) override {
        TouchingListener::Touch(&m, sizeof m);
    }

private:
    // Walks to the terminator, so a name that lacks one inside its buffer is read past the end. A
    // null name counts as length 0.
    static void TakeName(const char* name) { sink = sink + (name ? std::strlen(name) : 0); }
};

// One joint, "head", at a fixed place.
class Joints final : public ::Varn::Kiva::Engine::Cut::Listeners::CutCharacterListener {
public:
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* joint) override {
        return joint && std::strcmp(joint, "head") == 0 ? 2 : -1;  // a clip may pass no name
    }
    // Answers the identity for any index, including ones GetJointIndex never gave out, and always
    // reports success, so out is always filled.
    bool GetJointMatrix(IClip*, IScheduleActor*, std::int32_t, Matrix44& out) override {
        out.setIdentity();
        return true;
    }
};

// A motion controller that loads every motion as layer 1 (so motion clips run their passes)
// and answers nothing else.
class OneLayerMotions final : public kivatest::NullMotionController {
public:
    // A null node gives -1, the failure answer. Any other node gives layer 1 without its contents
    // being looked at, so repeated loads share one layer number.
    std::int32_t LoadMotion(ResourceNode* node) override { return node ? 1 : -1; }
};

// The engine actor that Play binds to the proxies. It owns its motion controller as a member, so a
// motion loaded through LoadingMotions ends up in OneLayerMotions, and the actor has to outlive
// the scheduler that uses it.
class MovingActor final : public fuzzik::Actor {
public:
    ::Varn::Kiva::Engine::Common::ISceneObject::IMotionController* GetMotionController() override {
        return &motions;
    }
    OneLayerMotions motions;
};

// Loads the motion schedules' motions as the engine's listener does; the rest does nothing.
class LoadingMotions final : public ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener {
public:
    using MccScheduler = ::Varn::Kiva::Engine::Cut::Plugins::MccScheduler;
    // Both pointers are tested because a clip may come without an actor or without a schedule; in
    // that case nothing is loaded.
    void AddMotion(IClip*, IScheduleActor* actor, MccScheduler* schedule) override {
        if (actor && schedule) schedule->CreateMotion(actor->GetIActor());
    }
    void PlayMotion(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void PlayMotionBlend(IClip*, IScheduleActor*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t) override {}
    void SetMotionLayerTrack(IClip*, IScheduleActor*, MccScheduler*, std::int32_t) override {}
    std::int32_t GetMotionSpeedInt(IClip*, IScheduleActor*, MccScheduler*) override { return 0; }
    // A fixed length, whatever the schedule holds, so the timing of the motion clips does not
    // depend on the nested schedule's own blocks.
    float GetMotionLength(IClip*, IScheduleActor*, MccScheduler*) override { return 3.0f; }
    void CancelLayerBlends(IClip*, IScheduleActor*, MccScheduler* s) override { s->SetAllLayerRequests(0, 0, 0); }
    void MarkFirstLayer(IClip*, IScheduleActor*, MccScheduler*) override {}
    void BlendLayers(IClip*, IScheduleActor*, MccScheduler* s) override { sink = sink + s->GetLayerBlendFrames(0); }
    // The schedule is told to release even when there is no actor, with null in its place, so a
    // load is still matched by a release once the actor is gone.
    void ReleaseMotion(IClip*, IScheduleActor* actor, MccScheduler* s) override {
        s->ReleaseMotion(actor ? actor->GetIActor() : nullptr);
    }
    void SetMotionControllerValue(IClip*, IScheduleActor*, std::int32_t) override {}
    std::int32_t FindMotionLayer(IClip*, IScheduleActor*, ResourceNode*) override { return -1; }
    void PlayMotionChecked(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void StopMotion(IClip*, IScheduleActor*, std::int32_t) override {}
};

// Sound resources: a node on every other look-up, so clips both play and retry.
// Other look-ups go to the engine's listener, which finds the schedule's own resources.
class FuzzResources final : public ::Varn::Kiva::Engine::Cut::Listeners::CutResourceListener {
public:
    // These three are borrowed pointers. Play sets them from references that it keeps alive longer
    // than the holder; PlayNode leaves them null, so there the look-ups that would give them out
    // answer null instead.
    ResourceNode* node = nullptr;
    ResourceNode* motion = nullptr;  // the motion and action schedules the clips play
    ResourceNode* action = nullptr;
    // Shared by two kinds of look-up, so requests of one type shift the pattern seen by the
    // others. The order of requests, not the name asked for, decides the answer, and a new holder
    // starts again from 0.
    unsigned lookups = 0;
    ResourceNode* FindResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                               const ::FixedName& name, std::uint32_t type) override {
        // Reads the whole fixed array, including the bytes after the terminator, so a name built
        // from a field that is too short shows up here.
        TouchingListener::Touch(name.chars, sizeof name.chars);
        // The counter is tested before it steps: from 0, the first four requests of this type get
        // the motion schedule and the fifth gets the action schedule, then the cycle repeats.
        // Clips must therefore check the kind of schedule they are given.
        if (type == 0x6d6362) return lookups++ % 5 == 4 ? action : motion;  // now and then the wrong kind
        if (type == 0x616362) return action;
        if (type == 0x6d7462) return node;  // the motion a motion schedule loads
        // From a counter of 0 the first request falls through to the engine's listener and the
        // second gets the node.
        if (lookups++ & 1) return node;
        return CutResourceListener::FindResource(clip, actor, reference, name, type);
    }
    ResourceNode* FindResourceAlias(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                                    std::uint32_t type) override {
        return type == 0x6d6362 ? motion : nullptr;
    }
    // Odd values count as ready and even ones never do, however often a clip asks, so a clip
    // waiting on an even value has to cope with a resource that does not arrive. The output
    // pointer is left unwritten.
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t value) override {
        return (value & 1) != 0;
    }
};

// Holds the listeners by value and hands out pointers into itself, so it must outlive the
// scheduler they are given to. The background and draw environment listeners are null, which makes
// clips that want them take their path for a missing listener.
class PostEffectHolder final : public ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder {
public:
    TouchingListener listener;
    TokenEffects effects;
    TokenLights lights;
    Joints characters;
    TouchingCameras cameras;
    FuzzResources resources;
    ::Varn::Kiva::Engine::Cut::Listeners::CutSoundListener sounds;
    ::Varn::Kiva::Engine::Cut::Listeners::CutPackListener packs;
    ::Varn::Kiva::Engine::Cut::Listeners::CutScheduleListener schedules;
    LoadingMotions motions;
    ::Varn::Kiva::Engine::Cut::Plugins::ICutBGListener* GetBGListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCameraListener* GetCameraListener() override { return &cameras; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutDrawEnvListener* GetDrawEnvListener() override { return nullptr; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener* GetEffectListener() override { return &effects; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener* GetLightListener() override { return &lights; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener* GetPostEffectListener() override { return &listener; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutScheduleListener* GetScheduleListener() override { return &schedules; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener* GetSoundListener() override { return &sounds; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutCharacterListener* GetCharacterListener() override { return &characters; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener* GetPackListener() override { return &packs; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener* GetMotionListener() override { return &motions; }
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* GetResourceListener() override { return &resources; }
};

// Declared ahead of its definition because Play needs it to set the resource heap.
memtest::SeparateHeap& Heap();

// The motion and action schedules motion and action clips play: one layer with two
// commands, a nested clip that waits a little, blocks of 40 and 30 frames.
struct LightNodes {
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode> motion, action;
    S::CutSceneResourceNodeFactory factory;
    // Writes the description to bytes and makes a node from them under the given type name. It
    // allocates from the resource heap, so the heap must already be set when a LightNodes is
    // built.
    void Make(const cuttest::LightSpec& light, const char* type, decltype(motion)& out) {
        const cuttest::Bytes image = cuttest::WriteLightSchedule(light);
        const std::uint32_t code = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode(type);
        factory.CreateNodeFromMemory(out, &code, type, image.data(), static_cast<std::uint32_t>(image.size()), 0);
    }
    LightNodes() {
        cuttest::LightSpec m;
        m.strings = {"MotionCommand", "LayerActor", "ActionActor", "FuzzClip"};
        cuttest::Bytes command = cuttest::MotionRecord(0, 0, 1);
        command[9] = 3;
        m.actors = {command, cuttest::LayerRecord(1, 0, 0x41, 0, {{1, 0x85, 3}, {2, 4, 5}})};
        // A frame is 10010 time units here, so 40 frames make 400400.
        m.blocks[0].length = 40 * 10010;
        cuttest::Bytes wait = cuttest::ClipRecord(0, 0, 10010, 0, cuttest::Bytes(8, 0));
        // These are the bytes FuzzClip reads: 1 in byte 10 makes it wait with value 1, 4 in byte
        // 14 ends it 16384 units after its start, and 2 in byte 15 lets the wait go on its third
        // update.
        wait[10] = 1;
        wait[14] = 4;
        wait[15] = 2;
        m.blocks[0].clips = {wait};
        Make(m, "mcb", motion);
        // Starts as a copy of the motion schedule, so the string table and the waiting clip carry
        // over; only the actors and the block length change below.
        cuttest::LightSpec a = m;
        cuttest::Bytes record(12, 0);
        record[2] = 2;
        // Stores the record's own length, 12, in its first two bytes, which must agree with the
        // size of the vector above.
        cuttest::Put16(record, 0, 12);
        a.actors = {record};
        a.blocks[0].length = 30 * 10010;
        Make(a, "acb", action);
    }
};

// Answers the one engine actor for every proxy it is asked about.
struct FuzzBinder final : S::IProxyBinder {
    // The actor is borrowed and must live as long as proxies may ask for it.
    explicit FuzzBinder(::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor) : actor_(actor) {}
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* BindProxy(S::IProxyActor*) override { return actor_; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor_;
};

// The seed steers the run. Bits 2 to 6 choose pause, restart, skip, stop and zero speed; bit 7
// attaches the proxy binder, releases proxies and ends clips by name. Seed 36, which is 32 + 4,
// pauses at frame 5 and asks for a stop at frame 11. The locals are ordered so that whatever the
// scheduler borrows is built before it and destroyed after it.
void Play(const S::ScheduleBinary& binary, std::uint8_t seed) {
    S::ActorFactory actors;
    S::RegistClassFactory<S::IClip> clips;
    ::Varn::Kiva::Engine::Cut::Plugins::RegistScheduleControlClips(clips);  // the rest play as FuzzClip
    ::Varn::Kiva::Engine::Cut::Plugins::RegistPostEffectClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistPlacementClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistLabelAndSkipClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistCameraClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistSoundClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistLoadClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistModelActors(actors, clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistActorControlClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistIKClips(clips);
    S::RegistRegisterClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistActorClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistEffectClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistSwitchClips(clips);
    ::Varn::Kiva::Engine::Cut::Plugins::RegistMotionClips(clips);
    clips.Remove("FuzzClip");  // the name of this target's own clip
    // Locals are destroyed in reverse order, so standing before the nodes makes this the last of
    // them to go. Being a destructor, it also clears the heap on the early return below, when no
    // scheduler could be built.
    struct HeapInUse {  // set for the nodes' lives, cleared after they are gone
        HeapInUse() { ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(Heap().Get()); }
        ~HeapInUse() { ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(nullptr); }
    } heapInUse;
    LightNodes lights;  // outlives the scheduler: its motion and action clips play them
    MovingActor engineActor;  // outlives the scheduler: bound proxies unbind from it
    engineActor.controller.id = seed % 3;
    // Outlives the scheduler: sound clips hold it while they play.
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode> node =
        new (::Varn::Kiva::Engine::Memory::MakeTag("fuzz")) ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    PostEffectHolder holder;
    holder.resources.node = node.Get();
    holder.resources.motion = lights.motion.Get();
    holder.resources.action = lights.action.Get();
    S::ClipListenerHolderContainer holders(&holder);
    // Gives every clip type the image names a creator, so names that no plugin knows do not keep
    // the schedule from being built. It runs after the plugins have registered theirs.
    for (std::uint32_t t = 0; t < binary.ClipTypeCount(); ++t)
        clips.Regist(binary.ClipTypeName(t), &S::CreateClip<FuzzClip>);
    clips.Regist("FuzzClip", &S::CreateClip<FuzzClip>);  // the nested schedules' clips
    // With a proxy binder, released proxies end the clips acting on them at the next update.
    S::SchedulerParameter parameter(nullptr, nullptr);
    FuzzBinder binder(&engineActor);
    parameter.proxyBinder = &binder;
    S::SchedulerFactory factory(&binary, S::kFullSchedule, actors, clips);
    // Odd seeds pass -1 and even seeds pass an even number from 0 to 22: seed 31 gives -1 and seed
    // 30 gives 6. The number may lie beyond what the image holds, in which case the scheduler has
    // to deal with it or no scheduler is returned.
    S::Scheduler* scheduler = factory.Create(seed % 2 ? -1 : seed % 24);
    if (!scheduler) return;
    scheduler->SetClipListenerHolders(&holders);
    if ((seed & 128) && scheduler->GetResourceReference())
        scheduler->GetResourceReference()->SetSchedulerParameter(&parameter);
    // Bound proxies give the placement clips a scene actor to place.
    for (std::uint32_t i = 0; i < scheduler->GetActorCount(); ++i)
        if (auto* actor = dynamic_cast<S::ActorBase*>(scheduler->GetActor(static_cast<std::int32_t>(i))))
            if (S::ProxyActor* proxy = actor->AsProxy()) proxy->BindEngineActor(&engineActor);
    // Playing starts only after the listeners are set and the proxies are bound, so clips entered
    // on the first update already find both.
    scheduler->SetStatus(S::kPlaying);
    for (int frame = 0; frame < 24; ++frame) {
        if (frame == 5 && (seed & 4)) scheduler->SetStatus(S::kPaused);
        // Set without looking at the seed. Frames 5 and 6 are the ones executed while paused; a
        // run that was not paused just gets the same status again.
        if (frame == 7) scheduler->SetStatus(S::kPlaying);
        if (frame == 9 && (seed & 8)) scheduler->Restart(3000);
        // Tied to the same seed bit as the binder, so proxies are released while clips may still
        // act on them. The release is deferred, which lets this loop go over the actor list by
        // index while it marks them.
        if (frame == 10 && (seed & 128))
            for (std::uint32_t i = 0; i < scheduler->GetActorCount(); ++i)
                if (auto* actor = dynamic_cast<S::ActorBase*>(scheduler->GetActor(static_cast<std::int32_t>(i))))
                    if (actor->AsProxy()) scheduler->DeferRelease(actor);
        // Skip and stop fall on the same frame, so a seed with both bits, such as 48, makes the
        // scheduler handle both requests in one update.
        if (frame == 11 && (seed & 16)) scheduler->RequestSkip();
        if (frame == 11 && (seed & 32)) scheduler->RequestStop();
        if (frame == 13 && (seed & 64)) scheduler->SetSpeed(0.0f);
        // Ends the zero speed of frames 13 and 14 and plays the rest at two and a half times the
        // normal rate, so one update can pass over more of the timeline.
        if (frame == 15) scheduler->SetSpeed(2.5f);
        // The largest seed gives 255 * 4000 = 1020000, which fits in 32 bits.
        if (frame == 17) scheduler->PassValue(static_cast<std::int32_t>(seed) * 4000);
        if (frame == 19 && (seed & 128)) scheduler->EndClipsFor("motion");
        scheduler->Execute();
        engineActor.controller.Report();
    }
    // Works the record pointers out again while the block is still at its old address, so this
    // must leave the scheduler fit to be destroyed.
    scheduler->RebindRecords();
    // Deleted by hand here because the holders, the parameter, the actor and the nodes are
    // borrowed and go away when the function returns.
    delete scheduler;
    engineActor.controller.Report();  // no constraint may still report to a clip that is gone
}

// A motion schedule (its actors real) played a few frames with its layer requests.
void PlayMotion(const S::ScheduleBinary& binary, std::uint8_t seed) {
    namespace P = ::Varn::Kiva::Engine::Cut::Plugins;
    S::ActorFactory actors;
    S::RegistClassFactory<S::IClip> clips;
    P::RegistScheduleControlClips(clips);
    P::RegistMotionClips(clips);
    for (std::uint32_t t = 0; t < binary.ClipTypeCount(); ++t)
        clips.Regist(binary.ClipTypeName(t), &S::CreateClip<FuzzClip>);
    P::MccSchedulerFactory factory(&binary, S::kMotionSchedule, actors, clips);
    P::MccScheduler* motion = factory.CreateMccScheduler();
    if (!motion) return;
    motion->SetStatus(S::kPlaying);
    for (int frame = 0; frame < 12; ++frame) motion->Execute();
    // The command number runs from 0 to 255 whatever the schedule holds, so commands that do not
    // exist are asked for as well.
    motion->RequestAllLayersByCommand(static_cast<std::int16_t>(seed), seed & 1, seed & 2, seed & 3);
    // The layer runs from 0 to 3 and may be beyond the last one; seed 7 asks layer 3 for command
    // 7.
    motion->RequestLayerByCommand(seed % 4, static_cast<std::int16_t>(seed), 1);
    for (std::uint32_t i = 0; i < motion->GetLayerActorCount(); ++i) sink = sink + motion->GetLayerBlendFrames(i);
    if (const P::LayerActor* layer = motion->GetLayerActor(0))
        for (std::uint32_t i = 0; i < layer->GetCommandCount(); ++i) sink = sink + layer->GetCommand(i).mode;
    // Six bytes of header and four for each layer. The count goes in byte 2 and so cannot exceed
    // 255, which makes these 1026 bytes enough for any count that can be stored. Without a motion
    // actor the count is 0.
    std::uint8_t mask[6 + 4 * 255] = {};
    mask[2] = motion->GetMotionActor() ? motion->GetMotionActor()->GetLayerCount() : 0;
    motion->ApplyLayerMask(mask);
    motion->RebindRecords();
    delete motion;
}

// Reads only the last of n bytes, so it proves the far end of a record is reachable without
// summing it all: for n of 16 it reads byte 15. The size must be at least 1, since 0 would wrap to
// a huge index. Null is skipped, for look-ups that find nothing.
void Take(const void* p, std::size_t n) {
    if (p) sink = sink + static_cast<const std::uint8_t*>(p)[n - 1];
}

void TakeText(const char* text) {
    if (text) sink = sink + std::strlen(text);
}

void Explore(const std::uint8_t* data, std::size_t size, S::ScheduleKind kind) {
    // A heap block of exactly the input's size, so that a read just past the image leaves the
    // allocation. Each call makes its own, so the three forms start from the same bytes. It must
    // stay alive and unchanged in size while binary is in use.
    std::vector<std::uint8_t> copy(data, data + size);
    S::ScheduleBinary binary;
    // The look-ups below add no bounds tests of their own: they rely on the checks made here, and
    // a refused image goes no further.
    if (!binary.Open(copy.data(), copy.size(), kind)) return;
    const S::ScheduleLayout& l = binary.Layout();
    for (std::uint32_t i = 0; i < binary.ActorTypeCount(); ++i) TakeText(binary.ActorTypeName(i));
    for (std::uint32_t i = 0; i < binary.ClipTypeCount(); ++i) TakeText(binary.ClipTypeName(i));
    for (std::uint32_t b = 0; b < l.blockCount; ++b) {
        std::size_t length = 0;
        const std::uint8_t* block = binary.Block(b, &length);
        const std::uint8_t* clip = binary.BlockClips(block);
        // The count in the block ends the walk, and the signed 16-bit length at the start of each
        // clip gives the step to the next: a clip of 24 bytes at offset 0 puts the next at 24. The
        // walk depends on Open having accepted those lengths.
        for (int n = binary.BlockClipCount(block); n > 0; --n) {
            Take(clip, S::kClipHeaderSize);
            sink = sink + binary.ClipGid(S::ReadS16(clip + 12));
            clip += S::ReadS16(clip);
        }
    }
    EvenClips clips;
    for (std::uint32_t i = 0; i < l.instanceCount; ++i) {
        std::size_t length = 0;
        Take(binary.Instance(i, &length), 16);
        // Runs the instance's conditions against EvenClips, so those on even clips find a result
        // and those on odd clips do not. The cast makes a negative answer a defined unsigned value
        // before it is added.
        sink = sink + static_cast<std::uint32_t>(S::ChooseNextInstance(binary.Instance(i), clips));
    }
    // The container works on this storage through a bare pointer, so there must be one entry for
    // each track and the vector must not grow afterwards.
    std::vector<S::Track> storage(l.trackCount);
    S::TrackContainer tracks(storage.data(), binary);
    for (std::uint32_t t = 0; t < l.trackCount; ++t) {
        tracks.Select(static_cast<std::int32_t>(t));
        sink = sink + tracks.IsEnabled(static_cast<std::int32_t>(t));
        Take(tracks.Property(static_cast<std::int32_t>(t), 1), 2);
        // Disables below tracks 0, 3, 6 and so on while the loop is still running, so tracks
        // visited later are looked up in a tree whose state has already changed.
        if (t % 3 == 0) tracks.DisableChildren(static_cast<std::int32_t>(t));
    }
    for (std::uint32_t k = 0; k < l.actorCount; ++k)
        Take(binary.Actor(k), binary.IsLight() ? S::kLightActorHeaderSize : S::kActorHeaderSize);
    for (std::uint32_t t = 0; t < l.trackCount; ++t) {
        const std::uint8_t* track = binary.Track(t);
        // The low five bits of byte 3 are the number of properties, 0 to 31, and their 16-bit
        // references start at byte 4. A byte of 0xE3 gives 3, read at offsets 4, 6 and 8; the
        // upper three bits must be masked off or the loop runs too far.
        for (int e = 0; e < (track[3] & 31); ++e) Take(binary.TrackProperty(S::ReadU16(track + 4 + 2 * e)), 2);
    }
    for (std::uint32_t id = 0; id < l.idCount; ++id) {
        Take(binary.ResourceIdName(static_cast<std::int32_t>(id)), 16);
        sink = sink + binary.ResourceIdType(static_cast<std::int32_t>(id));
    }
    // There is no count to go by: the walk stops at the first null, so IndexEntry must answer null
    // once the index is past the end.
    for (std::int32_t i = 0; binary.IndexEntry(l.curves, i); ++i) Take(binary.IndexEntry(l.curves, i), 1);
    for (std::int32_t i = 0; binary.IndexEntry(l.lights, i); ++i) Take(binary.IndexEntry(l.lights, i), 1);
    // The last byte of the input, so changing it varies the play without moving anything in the
    // image. It is still part of the image and is checked with it.
    const std::uint8_t seed = size ? data[size - 1] : 0;
    if (kind == S::ScheduleKind::Motion)
        PlayMotion(binary, seed);
    else
        Play(binary, seed);
}

memtest::SeparateHeap& Heap() {
    // Built on first use and kept for the life of the process, so it is shared by all inputs:
    // whatever a run allocates must be freed before it ends, or later runs find less room in the 4
    // MiB.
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
    // Allocated before the node so that freeing it later opens a gap, which compaction closes by
    // moving the node's block.
    Alt::IHandle* filler = heap->AllocateHandle(4096, 16, "filler");
    {
        const std::uint32_t code = SG::Resource::MakeTypeCode(type);
        S::CutSceneResourceNodeFactory factory;
        SG::ReferencePtr<SG::Resource::ResourceNode> node;
        factory.CreateNodeFromMemory(node, &code, "fuzz", data, static_cast<std::uint32_t>(size), 0);
        auto* schedule = static_cast<S::CutSceneResourceNode*>(node.Get());
        // The node is empty when none could be made, and has no binary when the image was refused;
        // both cases go straight to the clean-up at the end.
        if (schedule && schedule->GetBinary()) {
            S::ActorFactory actors;
            S::RegistClassFactory<S::IClip> clips;
            ::Varn::Kiva::Engine::Cut::Plugins::RegistScheduleControlClips(clips);
            // Clips with curve data carve it from the node's block, which moves below.
            const bool full = schedule->GetKind() != S::ScheduleKind::Motion;
            // Motion schedules keep just the control clips and FuzzClip. The others get these
            // plugins here and the listeners and bound proxies below, which the same flag guards.
            if (full) {
                P::RegistPostEffectClips(clips);
                P::RegistPlacementClips(clips);
                P::RegistActorClips(clips);
                P::RegistEffectClips(clips);
                P::RegistSwitchClips(clips);
                P::RegistLightCameraClips(clips);
                P::RegistCameraClips(clips);
                clips.Remove("FuzzClip");
            }
            kivatest::NullActor engineActor;
            PostEffectHolder holder;
            S::ClipListenerHolderContainer holders(&holder);
            const S::ScheduleBinary& binary = *schedule->GetBinary();
            for (std::uint32_t t = 0; t < binary.ClipTypeCount(); ++t)
                clips.Regist(binary.ClipTypeName(t), &S::CreateClip<FuzzClip>);
            // The factories are temporaries that are gone after this statement, so the scheduler
            // must not depend on them. The kind read from the node picks the one that fits it.
            S::Scheduler* scheduler = schedule->GetKind() == S::ScheduleKind::Motion
                                          ? P::MccSchedulerFactory(schedule, actors, clips).Create()
                                          : S::SchedulerFactory(schedule, actors, clips).Create();
            if (scheduler) {
                if (full) {
                    scheduler->SetClipListenerHolders(&holders);
                    for (std::uint32_t i = 0; i < scheduler->GetActorCount(); ++i)
                        if (auto* actor = dynamic_cast<S::ActorBase*>(scheduler->GetActor(std::int32_t(i))))
                            if (S::ProxyActor* proxy = actor->AsProxy()) proxy->BindEngineActor(&engineActor);
                }
                scheduler->SetStatus(S::kPlaying);
                for (int frame = 0; frame < 12; ++frame) {
                    // Four updates run before the move and eight after it. The move comes before
                    // Execute and the scheduler is not told of it here, so the next update must
                    // find the new address by itself; a pointer kept from frame 3 would be stale.
                    if (frame == 4) {
                        heap->FreeHandle(filler);
                        // Cleared so that the call at the end of the function cannot free the same
                        // handle twice. If no scheduler was built, that call is the one that frees
                        // it.
                        filler = nullptr;
                        heap->CompactLow();
                    }
                    scheduler->Execute();
                }
                // Must happen inside this scope, while the holder, the actor and the node it
                // borrows are still alive.
                delete scheduler;
            }
        }
    }
    heap->FreeHandle(filler);
    // The inner scope has released the node by now, so nothing made here still needs the heap when
    // it is unset.
    Alt::SetResourceSeparateHeap(nullptr);
}

}  // namespace

// Each form checks the same bytes for itself, so an input refused as one may still be played as
// another. The log callback is set first, which keeps messages about refused images quiet.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    Explore(data, size, S::ScheduleKind::Full);
    Explore(data, size, S::ScheduleKind::Motion);
    Explore(data, size, S::ScheduleKind::Action);
    // The limit is 1048576 bytes, a quarter of the heap, which leaves room for the filler and the
    // node's block. An input of exactly that size still passes, and it also keeps the cast of the
    // size to 32 bits in PlayNode from losing anything.
    if (size <= (1u << 20)) {
        PlayNode(data, size, "scb");
        PlayNode(data, size, "mcb");
    }
    return 0;
}
