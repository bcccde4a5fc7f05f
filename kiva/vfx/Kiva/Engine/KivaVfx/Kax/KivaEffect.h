// The bridge effects: the effects engine's effects as the engine and the game hold them. Each
// is the engine's effect (an effect, an unconformable effect or a group) plus the engine
// interface, whose operations forward to the effect's own, and its own list of engine
// listeners, told when the effect starts, ends and is released. The bridge context's factory
// makes every effect through these, so whatever a leaf creates is one of them.
// One thread at a time: the one that drives the effect's context.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/UnconformableEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class Leaf;
namespace Data {
class BaseLeaf;
class Leafins;
}
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

using EngineEffect = ::Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect;
using SceneIEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;

// The engine-interface part of a bridge effect: every operation goes to the effect it is part
// of. Listeners are kept once each, in the order they came.
class SceneEffect : public SceneIEffect {
public:
    using IVfxActor = ::Varn::Kiva::Engine::Common::ISceneObject::IVfxActor;
    static constexpr std::uint32_t kMaxEndedListeners = 256;

    explicit SceneEffect(EngineEffect* effect) : effect_(effect) {}
    ~SceneEffect() override;
    SceneEffect(const SceneEffect&) = delete;
    SceneEffect& operator=(const SceneEffect&) = delete;

    EngineEffect* GetEngineEffect() const { return effect_; }

    std::int32_t GetEffectKind() const override { return effect_->GetEffectKind(); }
    void Release(bool immediate) override { effect_->Release(immediate); }
    void Play() override { effect_->Play(); }
    void Stop() override { effect_->Stop(); }
    void Restart() override { effect_->Restart(); }
    bool IsPlaying() const override { return effect_->IsPlaying(); }
    void Suspend() override { effect_->Suspend(); }
    void Resume() override { effect_->Resume(); }
    bool IsPlayingNow() const override { return effect_->IsPlayingNow(); }
    bool HasStartDelay() const override { return effect_->HasStartDelay(); }
    bool IsEnded() const override { return effect_->IsEnded(); }
    void SetVisible(bool visible) override { effect_->SetVisible(visible); }
    bool IsVisible() const override { return effect_->IsVisible(); }
    void AddUpdateFlags(std::uint32_t bits) override { effect_->AddUpdateFlags(bits); }
    bool TestUpdateFlags(std::uint32_t bits) const override { return effect_->TestUpdateFlags(bits); }
    void GetFrameTime(std::uint32_t& out) const override { out = effect_->GetFrameTime(); }
    void SetColor(const Vector& colour) override { effect_->SetColor(colour); }
    Vector GetColor() const override { return effect_->GetColor(); }
    Vector GetResultColor() const override { return effect_->GetResultColor(); }
    void SetMatrix(const Matrix44& matrix) override { effect_->SetMatrix(matrix); }
    void SetPosition(const Matrix44& matrix) override { effect_->SetPosition(matrix); }
    void MoveMatrix(const Matrix44& matrix) override { effect_->MoveMatrix(matrix); }
    Matrix44 GetMatrix() const override { return effect_->GetMatrix(); }
    Matrix44 GetLocalMatrix() const override { return effect_->GetLocalMatrix(); }
    Matrix44 GetResultMatrix() const override { return effect_->GetResultMatrix(); }
    void Set2DPosition(const Vector& position) override { effect_->Set2DPosition(position); }
    Vector Get2DPosition() const override { return effect_->Get2DPosition(); }
    // The actor goes last to the effect's own operations; an actor that is not a bridge actor
    // binds nothing (as null).
    bool SetActor(IVfxActor* actor, const char* name, std::uint32_t length) override;
    bool SetActor(IVfxActor* actor, std::uint32_t code) override;
    bool SetActorByIndex(IVfxActor* actor, std::uint32_t index) override;
    // Null for the effects engine's default actor.
    IVfxActor* GetActor(std::uint32_t index) const override;
    void AddListener(IEffectListener* listener) override;
    void RemoveListener(IEffectListener* listener) override;
    void AddFrameTime(const std::int32_t& ticks) override { effect_->AddFrameTime(ticks); }
    void ResetFrameTime() override { effect_->ResetFrameTime(); }
    void AddStartDelay(const std::int32_t& ticks) override { effect_->AddStartDelay(ticks); }
    void SetTimeControlMode(std::uint32_t mode) override { effect_->SetTimeControlMode(mode); }
    void SetTimeControlStart(std::int32_t ticks) override { effect_->SetTimeControlStart(ticks); }
    void SetTimeControlEnd(std::int32_t ticks) override { effect_->SetTimeControlEnd(ticks); }
    void SetTimeControlFromNow(std::int32_t end) override { effect_->SetTimeControlFromNow(end); }
    std::uint8_t GetTimeControlMode() const override { return effect_->GetTimeControlMode(); }
    void SetSpeedScale(float scale) override { effect_->SetSpeedScale(scale); }
    void SetCullingMode(std::uint32_t mode) override { effect_->SetCullingMode(mode); }
    void SetUserData(std::uint32_t word) override { effect_->SetUserData(word); }
    std::uint32_t GetUserData() const override { return effect_->GetUserData(); }
    bool SetUnitParameterByName(const char* name, std::uintptr_t a, std::uintptr_t b) override {
        return effect_->SetUnitParameterByName(name, a, b);
    }
    // An effect: its drawing switch (bit 0 of its draw-state bytes). An unconformable effect
    // ignores the switch and answers true. A group switches every child and answers as its
    // first child (true without children).
    void SetDrawEnabled(bool on) override;
    bool IsDrawEnabled() const override;
    void SetTag(std::uintptr_t word) override { effect_->SetTag(word); }
    std::uintptr_t GetTag() const override { return effect_->GetTag(); }

    std::uint32_t GetSceneListenerCount() const { return count_; }

protected:
    // Each listener's started (OnEffectEvent 0), in order.
    void NotifyStarted_();
    // Each listener still listening gets its ended (OnEffectFinished), from a copy of the
    // list. checkAlive: the round stops once the effect was released or deleted by one of them,
    // and false says so (the caller must then touch nothing of the effect). 256 listeners or
    // more stop the program with overflowMessage.
    bool NotifyEnded_(bool checkAlive, const char* overflowMessage);
    // Each listener's released (OnEffectDestroyed) with 0, or 0x10000 + the kill reason.
    void NotifyReleased_();

private:
    EngineEffect* effect_;
    IEffectListener** listeners_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

class KivaEffect final : public ::Varn::Kiva::Engine::Vfx::Kax::Effect, public SceneEffect {
public:
    // Null, with a level-1 line, when it cannot be allocated or its construction failed. In the
    // resolver's memory category (11 without one); without a parent below the context's root.
    static SceneIEffect* CreateEffect_Static_(EngineEffect* parent, std::uint32_t callerWord,
                                              const ::Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf* leaf,
                                              ::Varn::Kiva::Engine::Vfx::Kax::Leaf* resolver);
    KivaEffect(EngineEffect* parent, std::uint32_t category, std::uint32_t callerWord,
               const ::Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf* leaf,
               ::Varn::Kiva::Engine::Vfx::Kax::Leaf* resolver);
    ~KivaEffect() override;

    void OnStarted_() override;
    void OnEnded_() override;
    void OnReleased_() override;
};

class KivaUnconformableEffect final : public ::Varn::Kiva::Engine::Vfx::Kax::UnconformableEffect,
                                      public SceneEffect {
public:
    // As KivaEffect's, always in category 11.
    static SceneIEffect* CreateEffect_Static_(EngineEffect* parent, std::uint32_t callerWord,
                                              const ::Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf* leaf,
                                              ::Varn::Kiva::Engine::Vfx::Kax::Leaf* resolver);
    KivaUnconformableEffect(EngineEffect* parent, std::uint32_t category, std::uint32_t callerWord,
                            const ::Varn::Kiva::Engine::Vfx::Kax::Data::BaseLeaf* leaf,
                            ::Varn::Kiva::Engine::Vfx::Kax::Leaf* resolver);
    ~KivaUnconformableEffect() override;

    void OnStarted_() override;
    void OnEnded_() override;
    void OnReleased_() override;
};

class KivaGroupEffect final : public ::Varn::Kiva::Engine::Vfx::Kax::GroupEffect, public SceneEffect {
public:
    // A group in the context of the first member with one child per valid member (an effect
    // for conformable data, else an unconformable one; invalid members are skipped with a
    // level-3 line), even when none could be made; null for no members or no memory (level 2).
    static SceneIEffect* CreateEffect_Static_(::Varn::Kiva::Engine::Vfx::Kax::Data::Leafins* const* members,
                                              std::int32_t count, ::Varn::Kiva::Engine::Vfx::Kax::Leaf* resolver);
    KivaGroupEffect(::Varn::Kiva::Engine::Vfx::Kax::Context* context, std::uint32_t category);
    ~KivaGroupEffect() override;

    void OnStarted_() override;
    void OnEnded_() override;
    void OnReleased_() override;
};

// The engine interface of a bridge effect, and back; null for null (and for an effect that is
// not a bridge effect). A kind other than 0-2 stops the program ("unhandled").
SceneIEffect* ToSceneEffect(EngineEffect* effect);
EngineEffect* FromSceneEffect(SceneIEffect* effect);

// The game's list of engine effects: up to max listed effects of the effects manager's current
// context after skip, as their engine interfaces (null in the place of an effect that is not a
// bridge effect); the number of places written, -1 without a manager or context.
std::int32_t ListSceneEffects(SceneIEffect** out, std::int32_t max, std::int32_t skip);

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
