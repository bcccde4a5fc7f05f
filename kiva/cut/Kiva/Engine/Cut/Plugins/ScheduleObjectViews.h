// The schedule-object operations every view of a light schedule answers from its scheduler:
// the schedule controller's objects and the cutscene's motion and action clips share them.
// A view names its scheduler through ViewedScheduler (null: none yet, and every operation
// answers 0, false, null or an empty name). Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

// Base supplies the virtual interface these overrides implement, and the concrete view supplies
// only ViewedScheduler. Nothing is cached here: each operation asks for the scheduler again, so a
// view starts to answer as soon as its scheduler exists and stops when it returns null.
template <class Base>
class ScheduleObjectForwarding : public Base {
public:
    using ClipIterator = ::Varn::Kiva::Engine::Cut::Scheduler::ClipIterator;
    using IScheduleRegister = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleRegister;

    std::uint16_t GetNestedSetting() const override {
        const Sched::Scheduler* s = ViewedScheduler();
        return s ? s->GetNestedSetting() : 0;
    }
    void SetNestedSetting(std::uint16_t value) override {
        if (Sched::Scheduler* s = ViewedScheduler()) s->SetNestedSetting(value);
    }
    // The address of the register that the scheduler hands out by reference, not a copy; changes
    // made through it act on the scheduler's own register.
    IScheduleRegister* GetRegister() override {
        Sched::Scheduler* s = ViewedScheduler();
        return s ? &s->GetRegister() : nullptr;
    }
    void* GetUserData() const override {
        const Sched::Scheduler* s = ViewedScheduler();
        return s ? s->GetUserData() : nullptr;
    }
    void SetUserData(void* data) override {
        if (Sched::Scheduler* s = ViewedScheduler()) s->SetUserData(data);
    }
    // A null type name passes -1 instead of a looked-up type index. With no scheduler the iterator
    // is left exactly as the caller had it, so the caller must not rely on this call to initialize
    // it.
    void InitClipIterator(ClipIterator* iterator, const char* clipTypeName) override {
        const Sched::Scheduler* s = ViewedScheduler();
        if (!iterator || !s) return;
        *iterator = ClipIterator(s, clipTypeName ? s->GetClipTypeIndex(clipTypeName) : -1);
    }
    char* GetResourceName(char (&out)[16], std::int32_t id) override {
        // Cleared before the lookup, so a view without a scheduler or resource reference returns
        // sixteen zero bytes, not what the caller's buffer held.
        std::memset(out, 0, sizeof out);
        if (Sched::ResourceReference* reference = Reference()) {
            ::FixedName name;
            reference->CopyResourceName(name, id);
            std::memcpy(out, name.chars, sizeof out);
        }
        return out;
    }
    // Writes through out in both cases, so out must point to storage; the same pointer comes back
    // for chaining.
    std::uint32_t* GetResourceType(std::uint32_t* out, std::int32_t id) override {
        Sched::ResourceReference* reference = Reference();
        *out = reference ? reference->GetResourceType(id) : 0;
        return out;
    }
    // Goes from scheduler to resource reference to node to name, and a null at any step leaves the
    // cleared buffer. strncpy pads a short name with zeros, but a name of 16 or more characters
    // fills the array with no terminator: 15 characters still end in a zero, 16 do not. Read the
    // result with a bound of 16.
    char* GetScheduleName(char (&out)[16]) override {
        std::memset(out, 0, sizeof out);
        Sched::ResourceReference* reference = Reference();
        const auto* node = reference ? reference->GetResourceNode() : nullptr;
        if (const char* name = node ? node->GetName() : nullptr) std::strncpy(out, name, sizeof out);
        return out;
    }
    void SetClipPlayback(bool on) override {
        if (Sched::Scheduler* s = ViewedScheduler()) s->SetClipPlayback(on);
    }
    void SetClipFilter(std::uint16_t filter) override {
        if (Sched::Scheduler* s = ViewedScheduler()) s->SetClipFilter(filter);
    }

protected:
    // The one hook a view must provide. A single operation may call it more than once, so it
    // should be cheap and give the same answer throughout that operation.
    virtual Sched::Scheduler* ViewedScheduler() const = 0;

private:
    // Folds two null cases into one, no scheduler and a scheduler without a resource reference, so
    // the name and type getters need a single test.
    Sched::ResourceReference* Reference() const {
        Sched::Scheduler* s = ViewedScheduler();
        return s ? s->GetResourceReference() : nullptr;
    }
};

// The motion schedule's layer operations, forwarded to its MccScheduler.
template <class Base>
class MccObjectForwarding : public ScheduleObjectForwarding<Base> {
public:
    using ICurve = ::Varn::Kiva::Engine::Dw::Animation::ICurve;

    std::uint8_t GetMotionCommandValue() override {
        MotionActor* record = Motion() ? Motion()->GetMotionActor() : nullptr;
        return record ? record->GetCommandValue() : 0;
    }
    void SetAllTrackWeights(float weight) override {
        if (MccScheduler* m = Motion()) m->SetAllTrackWeights(weight);
    }
    void SetAllLayerRequests(std::uint8_t blendFrames, std::int32_t mode, std::uint8_t flag) override {
        if (MccScheduler* m = Motion()) m->SetAllLayerRequests(blendFrames, mode, flag);
    }
    void SetTrackWeight(std::uint32_t track, float weight) override {
        if (MccScheduler* m = Motion()) m->SetTrackWeight(track, weight);
    }
    void SetLayerRequest(std::uint32_t layer, std::uint8_t blendFrames, std::int32_t mode,
                         std::uint8_t flag) override {
        if (MccScheduler* m = Motion()) m->SetLayerRequest(layer, blendFrames, mode, flag);
    }
    void RequestAllLayersByCommand(std::int16_t id, std::uint8_t flag, bool force,
                                   std::int32_t maximumBlend) override {
        if (MccScheduler* m = Motion()) m->RequestAllLayersByCommand(id, flag, force, maximumBlend);
    }
    void RequestLayerByCommand(std::uint32_t layer, std::int16_t id, std::uint8_t flag) override {
        if (MccScheduler* m = Motion()) m->RequestLayerByCommand(layer, id, flag);
    }
    // Without a motion scheduler the answer is 1, full weight, and not the zero the other numeric
    // getters give.
    float GetTrackResultWeight(std::uint32_t track) override {
        MccScheduler* m = Motion();
        return m ? m->GetTrackResultWeight(track) : 1.0f;
    }
    std::uint8_t GetLayerBlendFrames(std::uint32_t layer) override {
        MccScheduler* m = Motion();
        return m ? m->GetLayerBlendFrames(layer) : 0;
    }
    void SetTrackBlendWeight(std::uint32_t track, float weight) override {
        if (MccScheduler* m = Motion()) m->SetTrackBlendWeight(track, weight);
    }
    void SetAllTrackBlendWeights(float weight) override {
        if (MccScheduler* m = Motion()) m->SetAllTrackBlendWeights(weight);
    }
    void SetTrackEnable(std::uint32_t track, bool on) override {
        if (MccScheduler* m = Motion()) m->SetTrackEnable(track, on);
    }
    std::uint32_t ApplyLayerEnables() override {
        MccScheduler* m = Motion();
        return m ? m->ApplyLayerEnables() : 0;
    }
    // This and the NoDefault form differ only in the bool handed to the scheduler. A null out
    // gives false before the scheduler is asked.
    bool FindMotionCommand(std::int16_t id, MotionCommand* out) override {
        MccScheduler* m = Motion();
        return m && out && m->FindMotionCommand(id, true, out);
    }
    bool FindMotionCommandNoDefault(std::int16_t id, MotionCommand* out) override {
        MccScheduler* m = Motion();
        return m && out && m->FindMotionCommand(id, false, out);
    }
    void ApplyTrackLayerEnables(const std::uint8_t* property) override {
        if (MccScheduler* m = Motion()) m->ApplyTrackLayerEnables(property);  // the caller vouches for its length
    }
    bool IsMotionLayerFlagA() override {
        auto* layer = Layer();
        return layer && layer->HasMotionFlags30000();
    }
    ICurve* FindMotionLayerItem(const char* nodeName, const char* curveName) override {
        auto* layer = Layer();
        return layer ? layer->FindCurve(nodeName, curveName) : nullptr;
    }
    bool IsMotionLayerFlagB() override {
        auto* layer = Layer();
        return layer && layer->HasMotionFlag20000();
    }
    // Uses the id of the motion actor's current record as the resource id and lets GetResourceName
    // do the lookup. That call also clears the buffer, so only the branch that never reaches it
    // has to clear it here.
    char* GetMotionResourceName(char (&out)[16]) override {
        MotionActor* record = Motion() ? Motion()->GetMotionActor() : nullptr;
        if (!record) {
            std::memset(out, 0, sizeof out);
            return out;
        }
        return this->GetResourceName(out, record->GetMotionId());
    }

protected:
    // The kind test is what makes the static_cast valid. A scheduler of another kind counts as
    // none, which turns the layer setters into no-ops. The base depends on a template parameter,
    // so ViewedScheduler is found only through this->.
    MccScheduler* Motion() const {
        Sched::Scheduler* s = this->ViewedScheduler();
        return s && s->GetKind() == Sched::kMotionSchedule ? static_cast<MccScheduler*>(s) : nullptr;
    }
    ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController* Layer() const {
        MccScheduler* m = Motion();
        return m ? m->GetLayerController() : nullptr;
    }
};

// The action schedule's scaled clock.
template <class Base>
class AccObjectForwarding : public ScheduleObjectForwarding<Base> {
public:
    // Held time is taken off the timer before scaling: a timer of 1,500,000 with 500,000 held
    // leaves 1,000,000, which scales to 300,000.
    std::int32_t* GetScaledTime(std::int32_t* out) override {
        const Sched::Scheduler* s = this->ViewedScheduler();
        *out = s ? ScaleTicks(static_cast<std::int32_t>(s->GetTimerTime()) - s->GetHeldTime()) : 0;
        return out;
    }

    // x * 300,000 / 1,000,000 on x sign-extended to 64 bits, in unsigned 64-bit arithmetic,
    // truncated to 32 bits (the action clips' scaled times).
    static std::int32_t ScaleTicks(std::int64_t x) {
        // Multiplying first keeps the fraction until the end: 5 gives 1,500,000 / 1,000,000 = 1,
        // while dividing first would give 0. A negative x wraps before the division, so the result
        // is not the signed quotient: -10 gives -140,462,614, not -3. Signed arithmetic would
        // change those results.
        const std::uint64_t scaled = static_cast<std::uint64_t>(x) * 300000u / 1000000u;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled));
    }
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
