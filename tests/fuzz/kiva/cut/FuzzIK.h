// The schedule fuzz target's engine actor: a model with an IK controller of eight constraints
// (kinds 3 to 6 on joints 0 to 3) that keep what clips set and report to their observers
// when asked, so IK clips run their whole enter, report and exit paths.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>

#include <cstdint>
#include <cstring>

#include "../../../kiva/common/NullActor.h"
#include "../../../kiva/common/NullIKController.h"

namespace fuzzik {

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;

class Constraint final : public kivatest::NullIKConstraint {
public:
    std::int32_t kind = 3, node = 0;
    // One word holds every switch: 1 enabled, 2 reuse ground, 0x40 own joint, 0x80 position
    // target, 0x100 rotation target. SetFlags writes the same word, so it can change what the
    // named getters answer.
    std::uint32_t flags = 0;
    // The sign of blend carries the direction: FadeOut(0.5) stores -0.5, which IsFadingOut reports
    // as true. FadeOut(0) stores -0.0, which is not below 0, so it does not count as fading out.
    float weight = 1.0f, blend = 0.0f;
    ISO::IIKConstraintObserver* observer = nullptr;
    Vector target{0, 0, 0, 1};

    void SetObserver(ISO::IIKConstraintObserver* o) override { observer = o; }
    ISO::IIKConstraintObserver* GetObserver() const override { return observer; }
    std::int32_t GetJointIndex() const override { return node; }
    std::int32_t GetNodeIndex() const override { return node; }
    std::int32_t GetKind() const override { return kind; }
    bool IsEnabled() const override { return (flags & 1) != 0; }
    void SetEnabled(bool on) override { Set(1, on); }
    void EnableAt(float t, const Vector&, const Quaternion&) override { blend = t; }
    void FadeIn(float t) override { blend = t; }
    void FadeOut(float t) override { blend = -t; }
    bool IsFadingOut() const override { return blend < 0; }
    float GetRemainingBlendTime() const override { return blend; }
    bool IsReuseGround() const override { return (flags & 2) != 0; }
    void SetReuseGround(bool on) override { Set(2, on); }
    bool IsTrackingOwnJoint() const override { return (flags & 0x40) != 0; }
    void SetTrackOwnJoint(bool on) override { Set(0x40, on); }
    // 0x180 is 0x80 and 0x100 together, so either kind of target joint is enough.
    bool IsTrackingTargetJoint() const override { return (flags & 0x180) != 0; }
    // The comma runs Set first and then returns the joint number it was given; the number itself
    // is not kept.
    std::int32_t SetPositionTargetJoint(bool on, bool, std::int32_t n) override { return Set(0x80, on), n; }
    std::int32_t SetRotationTargetJoint(bool on, std::int32_t n) override { return Set(0x100, on), n; }
    bool AffectsPosition() const override { return true; }
    bool AffectsRotation() const override { return true; }
    void SetTargetPosition(const Vector& p) override { target = p; }
    Vector GetTargetPosition() const override { return target; }
    std::uint32_t GetFlags() const override { return flags; }
    void SetFlags(std::uint32_t bits, bool on) override { Set(bits, on); }
    float GetWeight() const override { return weight; }
    void SetWeight(float w) override { weight = w; }
    bool ApplyAngleSet(const FixedName& name) override { return name.chars[0] != 0; }

private:
    // Touches only the given bits: with flags 0x83, Set(2, false) leaves 0x81.
    void Set(std::uint32_t bits, bool on) { flags = on ? (flags | bits) : (flags & ~bits); }
};

// Filters by mode: 0 takes every constraint, 1 those whose kind is value, 2 those whose node is
// value. Between calls at rests on a match or on count, which is what IsValid and Get rely on.
class Walk final : public ISO::IIKConstraintIterator {
public:
    Constraint* items = nullptr;
    int count = 0, at = 0, mode = 0, value = 0;
    void Next() override {
        ++at;
        Skip();
    }
    bool IsValid() const override { return at < count; }
    ISO::IIKConstraint* Get() const override { return at < count ? &items[at] : nullptr; }
    // Stays put when the current item already matches, so Start can call it at index 0 and Next
    // has to step first. Mode 1 with value 4 visits constraints 1 and 5.
    void Skip() {
        while (at < count && !(mode == 0 || (mode == 1 && items[at].kind == value) ||
                               (mode == 2 && items[at].node == value)))
            ++at;
    }
};

class Controller final : public kivatest::KeepingIKController {
public:
    Constraint constraints[8];

    Controller() {
        for (int i = 0; i < 8; ++i) {
            // Kinds run 3, 4, 5, 6 twice and each joint gets two neighbours: constraint 5 has kind
            // 4, joint 2 and target (5, 2, 0).
            constraints[i].kind = 3 + i % 4;
            constraints[i].node = i / 2;
            constraints[i].target = Vector{float(i), float(i % 3), 0, 1};
        }
    }
    // Every constraint that has an observer reports to it, as the IK update would.
    void Report() {
        // Observers get the address of this local, so it is good only during the call.
        const std::int32_t ticks = 10000;
        for (Constraint& c : constraints)
            if (c.observer) c.observer->OnUpdate(&c, &ticks);
    }
    // The iterator belongs to the controller and there is just one: a new query restarts the walk
    // an earlier caller may still hold, so finish one before starting the next.
    ISO::IIKConstraintIterator* Start(int mode, int value) {
        walk_.items = constraints;
        walk_.count = 8;
        walk_.at = 0;
        walk_.mode = mode;
        walk_.value = value;
        walk_.Skip();
        return &walk_;
    }

    ISO::IIKConstraintIterator* GetConstraintsByNode(std::int32_t n) override { return Start(2, n); }
    ISO::IIKConstraintIterator* GetConstraintsByKind(std::int32_t k) override { return Start(1, k); }
    ISO::IIKConstraintIterator* GetConstraints(std::int32_t) override { return Start(0, 0); }

private:
    Walk walk_;
};

// Joints by the length of their name: 1 to 4 characters are joints 0 to 3, others none.
class Actor : public kivatest::NullActor {
public:
    Controller controller;
    ISO::IIKController* GetIKController() override { return &controller; }
    // A three-letter name gives joint 2, whatever its letters; a null, empty or five-letter name
    // gives -1.
    std::int32_t FindJoint(const char* name) override {
        const std::size_t n = name ? std::strlen(name) : 0;
        return n >= 1 && n <= 4 ? std::int32_t(n - 1) : -1;
    }
};

}  // namespace fuzzik
