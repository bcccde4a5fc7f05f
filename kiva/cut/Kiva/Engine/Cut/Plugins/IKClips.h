// The IK clips. IKControllClip configures the constraints of the bound model's IK controller
// for its span (blend times per joint, links between joints, presets, weights and switches
// per constraint kind, an automatic release of links that drift too far) and watches the
// constraints it touched. IKTargetLimitClip hands a set of IK targets, and optionally limit
// vectors per joint, to the character listener once. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

void RegistIKClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// What SetIKTargets receives: the target set (as its target record) and the limit array.
struct IKTargetSet {
    const char* first;
    const char* second;
    std::uint32_t words[6];
};
struct IKJointLimit {
    const char* joint;
    ::Varn::Kiva::Engine::Math::Vector vectors[8];  // w 1
};

// Kind-4 weight f32 20, kind-4 mode 24, controller kind 25, kind-6 mode 26, release flag 27,
// u16 release distance x 1000 at 28, counts A 30 and B 31, kind-5 active 32 and mode 33,
// kind-5 preset name 34; from revision 4 the controller preset name 42 with its blend frames
// 44 and 45; from revision 5 the observed joint name 48. A joint entries, then B link
// entries, 16 bytes each, from 48 (64 from revision 5).
struct IKControllClipRecord {
    static constexpr std::size_t kRecordLength = 48;
    static constexpr std::size_t kEntrySize = 16;
    static std::size_t EntriesAt(std::uint8_t revision) { return revision >= 5 ? 64 : 48; }
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class IKControllClip : public Sched::BaseClipImpl<IKControllClipRecord> {
public:
    using IIKConstraint = ::Varn::Kiva::Engine::Common::ISceneObject::IIKConstraint;
    using IIKController = ::Varn::Kiva::Engine::Common::ISceneObject::IIKController;
    using IIKConstraintObserver = ::Varn::Kiva::Engine::Common::ISceneObject::IIKConstraintObserver;

    using BaseClipImpl::BaseClipImpl;
    ~IKControllClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    bool AcceptsFilter(std::uint16_t filter) const override { return (filter & 0x1001) == 0; }
    std::int32_t GetEndTime() const override;

    // What the constraints and the controller point to while the clip drives them.
    IIKConstraintObserver* GetObserver() { return &observer_; }
    // The skeleton joint resolved for joint entry i or link entry j at the last enter; -1
    // when unresolved or outside the counts. The binary is never written.
    std::int32_t GetJointEntryIndex(std::int32_t i) const;
    std::int32_t GetLinkEntryIndex(std::int32_t j) const;

private:
    class Observer : public IIKConstraintObserver {
    public:
        explicit Observer(IKControllClip* clip) : clip_(clip) {}
        void OnUpdate(IIKConstraint* constraint, const std::int32_t* frameTicks) override;

    private:
        IKControllClip* clip_;
    };

    void Report(IIKConstraint* constraint);
    const std::uint8_t* Entry(std::int32_t n) const;
    void BlendOut(IIKConstraint* constraint, const std::uint8_t* jointEntry);
    static void Unlink(IIKConstraint* constraint, const std::uint8_t* linkEntry);
    // Every constraint of the controller, and the controller itself, that names this clip
    // as observer lets go of it.
    void ClearObserverLinks(IIKController* controller);

    Observer observer_{this};
    IIKController* controller_ = nullptr;                                  // between enter and exit
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* object_ = nullptr;  // between enter and exit
    std::int32_t* joints_ = nullptr;  // A joint entries, then B link entries; owned
    std::int32_t jointCount_ = 0;
    std::int32_t linkCount_ = 0;
};

// Limits byte 16, count n 17, s16 target name indices 20 and 22, six words 24-44, n limit
// entries of 100 bytes from 52 (s16 joint name index, eight f32 triples from 4).
struct IKTargetLimitClipRecord {
    static constexpr std::size_t kRecordLength = 48;
    static constexpr std::size_t kLimitsAt = 52, kLimitSize = 100;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class IKTargetLimitClip : public Sched::BaseClipImpl<IKTargetLimitClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
