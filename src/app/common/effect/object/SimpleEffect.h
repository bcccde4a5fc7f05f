// The runtime object behind every effect the game plays through the effect API: one engine
// effect (scene-side) made from an effect resource, bound to a scene object, one of its parts
// and an attach point through that object's VFX actor; hidden for reason bits and held
// (kept from running) for hold bits; a millisecond timer that finishes it; one movement
// control; and the engine's started, ended and finished events relayed to one game listener.
//
// Simple effects live in the effect manager's list and are used under its lock on the thread
// that runs the manager's update; the engine's listener calls arrive during the effects
// engine's update and only forward and queue manager commands. Every visibility and playback
// operation does nothing while there is no engine effect.
#pragma once
#include <app/common/effect/object/EffectObject.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <util/lib_gf/GfList.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::KivaVfx::Kax {
class KivaActor;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace vireo::effect {

class EffectMoveControl;
class ISimpleEffectListener;

class SimpleEffect : public EffectObject,
                     public Varn::Kiva::Engine::Common::ISceneObject::IEffectListener,
                     public Gf::GfListNode {
public:
    using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Actor = Varn::Kiva::Engine::Fw::SceneObject::Actor;
    using KivaActor = Varn::Kiva::Engine::KivaVfx::Kax::KivaActor;
    using ResourceNode = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    static constexpr std::size_t kErrorTextLength = 64;

    // flags
    static constexpr std::uint32_t kExcluded = 0x1;        // left out of object matches
    static constexpr std::uint32_t kBoundWithText = 0x2;   // onUpdateOriginalBind runs
    static constexpr std::uint32_t kHiddenBySwitch = 0x4;  // the object-level switch
    static constexpr std::uint32_t kFinishedWithText = 0x10;
    static constexpr std::uint32_t kHoldOnlyByEight = 0x20;  // hold reasons but 8 do not hold
    static constexpr std::uint32_t kNeverHidden = 0x40;
    static constexpr std::uint32_t kResolverOptionA = 0x80;
    static constexpr std::uint32_t kResolverOptionB = 0x100;
    static constexpr std::uint32_t kSkipBindHold = 0x200;
    static constexpr std::uint32_t kAttachOption = 0x400;
    static constexpr std::uint32_t kNoActorSuppression = 0x800;
    static constexpr std::uint32_t kTextBound = 0x1000;
    // Engine-effect user-data bits.
    static constexpr std::uint32_t kUserHeldOnFlag41 = 0x200;
    static constexpr std::uint32_t kUserFadeMark = 0x400;
    static constexpr std::uint32_t kUserNoSuppression = 0x100000;
    // The scene flags tested here.
    static constexpr std::int32_t kSceneFlagNoShow = 39;
    static constexpr std::int32_t kSceneFlagNoHold = 40;
    static constexpr std::int32_t kSceneFlagHoldMark = 41;
    // The listener view's event of a start.
    static constexpr std::int32_t kEffectEventStarted = 0;

    static constexpr std::int32_t kTextCapacity = 32;
    static constexpr std::int32_t kMaxTextLength = 30;

    SimpleEffect();
    // Tells the listener the effect is finished, releases the engine effect, deletes the
    // movement control.
    ~SimpleEffect() override;

    SimpleEffect* asSimpleEffect() override { return this; }
    // show, spare word, bySwitch, reasonBits: see the class comment and setActive's rules.
    void setActive(std::int32_t show, std::int32_t spare, std::int32_t bySwitch, std::int32_t reasonBits) override;
    // 0 turns the engine effect on, anything else off.
    virtual void setEngineSwitch(std::int32_t flag);

    // The default effect of an effect resource node: 0, -1 without a node, otherwise the
    // node's error code when nothing was made (-1 when it has none). withResolver: made
    // through a SimpleEffectResolver of the creation word and the flags' options.
    std::int32_t createFromResource(ResourceNode* node, std::uint32_t creationWord, bool withResolver = false);
    // The effect of that leaf of the node, its "Caster" and "Target" the VFX actors of the
    // caster and target objects: 0, -1 without a node; on failure the node's error code (-1
    // when it has none), printed at the error level with the first 64 characters of its text.
    std::int32_t createFromLeaf(ResourceNode* node, std::int32_t leaf);
    // Takes an engine effect made elsewhere (listens to it, hands it to the movement).
    void adoptEffect(IEffect* effect);
    void stopAndRelease();

    void bind(std::int32_t handle, std::int32_t partIndex, bool attachNow);
    void bindWithText(std::int32_t handle, const char* text);
    void setAttachPoint(std::int32_t index) { attachPoint_ = index; }
    void setSkipBindHold(bool on) { on ? flags_ |= kSkipBindHold : flags_ &= ~kSkipBindHold; }
    bool matchesObject(std::int32_t handle, std::int32_t partIndex, bool honourExclusion) const;
    // The engine actor of part partIndex of the bound object; null when none.
    Actor* getBoundKivaActor() const;

    void fadeOut(bool keep, float milliseconds);
    void finish();
    void setCulling(bool on);
    void addHoldReason(std::uint8_t bits);
    void removeHoldReason(std::uint8_t bits);
    void setTransform(const Matrix44& matrix, bool local);
    // Replaces the movement control by one of the kind (1 Homing, 3 GP; none for others).
    void setMoveControl(std::int32_t kind, const void* parameters);
    void attachLine(const void* line);
    void setTag(std::uintptr_t value);
    void update(float seconds);
    void onUpdateOriginalBind();

    // The listener view.
    void OnEffectEvent(IEffect* effect, std::int32_t event) override;
    void OnEffectFinished(IEffect* effect) override;
    void OnEffectDestroyed(IEffect* effect, std::int32_t value) override;
    void onStarted(IEffect* effect);
    void onEnded(IEffect* effect);
    void onFinished(IEffect* effect);

    IEffect* getEffect() const { return effect_; }
    std::int32_t getBoundHandle() const { return boundHandle_; }
    std::int32_t getPartIndex() const { return partIndex_; }
    const char* getText() const { return text_; }
    std::uint32_t getFlags() const { return flags_; }
    void setFlags(std::uint32_t bits) { flags_ |= bits; }
    void clearFlags(std::uint32_t bits) { flags_ &= ~bits; }
    std::int32_t getTimer() const { return timerMs_; }
    void setTimer(std::int32_t milliseconds) { timerMs_ = milliseconds; }
    std::uint8_t getHideReasons() const { return hideReasons_; }
    std::uint8_t getHoldReasons() const { return holdReasons_; }
    void setListener(ISimpleEffectListener* listener) { listener_ = listener; }
    ISimpleEffectListener* getListener() const { return listener_; }
    EffectMoveControl* getMoveControl() const { return moveControl_; }
    void setOwnerActor(Actor* actor) { ownerActor_ = actor; }
    Actor* getOwnerActor() const { return ownerActor_; }
    void setCasterTarget(std::int32_t caster, std::int32_t target) {
        casterHandle_ = caster;
        targetHandle_ = target;
    }
    void setMeshMask(std::int32_t mask) { meshMask_ = mask; }
    std::int32_t getMeshMask() const { return meshMask_; }
    void setResourceName(const FixedName& name) { resourceName_ = name; }
    const FixedName& getResourceName() const { return resourceName_; }
    void setLeafIndex(std::int32_t leaf) { leafIndex_ = leaf; }
    std::int32_t getLeafIndex() const { return leafIndex_; }
    void setEvictionPriority(std::uint8_t priority) { evictionPriority_ = priority; }
    std::uint8_t getEvictionPriority() const { return evictionPriority_; }

private:
    bool boundFlag(std::int32_t flag) const;
    void setUserBits(std::uint32_t bits, bool on);

    IEffect* effect_ = nullptr;
    Actor* ownerActor_ = nullptr;
    std::int32_t boundHandle_ = -1;
    std::int32_t partIndex_ = 0;
    std::int32_t attachPoint_ = 0;
    char text_[kTextCapacity] = {};
    std::int32_t meshMask_ = -1;
    std::int32_t timerMs_ = -1;
    std::uint32_t flags_ = 0;
    FixedName resourceName_{};
    std::int32_t leafIndex_ = -1;
    ISimpleEffectListener* listener_ = nullptr;
    std::uint8_t hideReasons_ = 0;
    std::uint8_t holdReasons_ = 0;
    std::int32_t casterHandle_ = -1;
    std::int32_t targetHandle_ = -1;
    std::uint8_t evictionPriority_ = 255;
    EffectMoveControl* moveControl_ = nullptr;
    // An engine effect handed back while still listened to (ended, or an icon whose object has
    // gone): the engine deletes it later and tells this object then, so destruction before
    // that must stop listening to it.
    IEffect* released_ = nullptr;
};

}  // namespace vireo::effect
