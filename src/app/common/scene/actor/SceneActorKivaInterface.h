// What the scene actor's engine actor binding offers the rest of the actor layer.
#pragma once
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Dw/Renderer/WindParameter.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace vireo::scene {

// The start speed per second that, losing g / 30 every frame at 30 frames a second, climbs
// exactly height. A gravity of 0 or below, a negative height or a value that is not finite
// gives 0: there is no such climb.
float jumpStartSpeed(float gravity, float height);

// What a table of bound sounds asks of the actor that carries it.
class IBoundSeOwner {
public:
    virtual ~IBoundSeOwner() = default;
    virtual const char* boundSeActorName() const = 0;
    virtual const char* boundSeLastRequestName() const = 0;
    // The engine actor's joint of the name, -1 when none.
    virtual std::int32_t boundSeJointIndex(const char* name) const = 0;
    // The translation row of the joint's world matrix; false without one.
    virtual bool boundSeJointPosition(std::int32_t joint, float out[4]) const = 0;
    // The translation row of the owner scene actor's attach point; false while the actor has
    // no owner.
    virtual bool boundSeAttachPointPosition(std::int32_t index, float out[4]) const = 0;
};

// The sounds that follow an actor's joints or attach points: 32 entries in binding order,
// never more. One process-wide lock guards every actor's table and enabled flag, so binding,
// stopping and purging may come from any thread; positions are updated from the engine's
// physics wait and purges from the attachment update.
class BoundSeTable {
public:
    static constexpr std::uint32_t kCapacity = 32;
    static constexpr std::uint8_t kUseAttachPoint = 1u << 0;
    static constexpr std::uint8_t kKeep = 1u << 1;
    struct Entry {
        sound::SoundHandle handle;
        std::int32_t jointIndex = -1;
        std::uint8_t flags = 0;
    };

    explicit BoundSeTable(IBoundSeOwner* owner) : owner_(owner) {}
    // Every bound sound is stopped (0.25 s fade) and released.
    ~BoundSeTable();
    BoundSeTable(const BoundSeTable&) = delete;
    BoundSeTable& operator=(const BoundSeTable&) = delete;

    // A started sound follows the joint (or the attach point); an unstarted one binds
    // nothing. A full table is purged and, still full, loses its oldest sound.
    void bindSe(const sound::SoundHandle& handle, std::int32_t jointIndex, bool useAttachPoint, bool keep);
    // By attach-point name (an unknown name is attach point 0) or joint name.
    void bindSeByName(const sound::SoundHandle& handle, const char* name, bool useAttachPoint, bool keep);
    // Every bound sound playing the loaded resource of that data id; nothing when not loaded.
    void stopBoundSeOfResource(std::uint32_t dataId, float fadeSeconds);
    void pauseBoundSe();
    void resumeBoundSe();
    void updateBoundSePositions();
    void stopAllBoundSe();
    // The caller holds the lock; the entries stay until purged.
    void stopAllBoundSeLocked();
    // Entries whose sound has ended go; the others keep their order.
    void purgeStoppedSe();
    // From now on every new binding is stopped at once and nothing is stored.
    void disableSeBinding();

    std::uint32_t count() const;
    // A copy of entry i (an empty handle outside the table).
    Entry entry(std::uint32_t i) const;

private:
    void removeAt(std::uint32_t i);

    IBoundSeOwner* owner_;
    Entry entries_[kCapacity];
    std::uint32_t count_ = 0;
    bool enabled_ = true;
};

class SceneActor;
class SceneKivaActorContainer;

// The game's engine actor: the action player's per-frame hooks, the early update task, the
// draw layer and update rows chosen when the drawable is made, the special background actor
// and the sounds bound to its joints.
// The game's resource manager's answer for a resource an engine actor asks for by type and
// name (its character's action packs); installed by the game, null when there is none.
using ActorResourceRequest = Varn::Kiva::Engine::Fw::SceneObject::Actor::ResourceNode* (*)(
    Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, std::uint32_t type, const ::FixedName& name);
void setActorResourceRequest(ActorResourceRequest request);
// The player's garb colours put onto its new drawable's colour-correction nodes (the game's
// colour store; installed by the game, null when there is none).
using PlayerColourCorrection = void (*)(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable);
void setPlayerColourCorrection(PlayerColourCorrection apply);

class SceneKivaActor : public Varn::Kiva::Engine::Fw::SceneObject::Actor,
                       public IBoundSeOwner,
                       public ISceneObjectLinkProvider {
public:
    using Hook = std::int32_t (*)(SceneKivaActor* actor, std::int32_t* ticks);
    static constexpr std::int32_t kKindCharacter = 1;
    static constexpr std::int32_t kKindBackground = 2;
    // One row before the engine's actor rows.
    static constexpr std::int32_t kUpdateBeforeRow = 109;
    static constexpr std::uint8_t kBackgroundRowOffset = 50;
    static constexpr std::int32_t kLayerBg = 6;
    static constexpr std::int32_t kLayerInsertion = 8;
    static constexpr std::uint8_t kDrawableFlags = 0x10 | 0x20;

    // Only the container makes these (SceneKivaActorContainer::CreateActor).
    SceneKivaActor(const char* name, std::int32_t kind, SceneKivaActorContainer* container);
    ~SceneKivaActor() override;

    // The owner scene actor of an engine actor bound by an action player; null otherwise.
    static SceneActor* getOwnerSceneActor(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor);
    // The scene object of the actor whose action part bound this engine actor (its handle as
    // the scene handed it over), so a clip of a schedule playing here finds it; null when no
    // part holds it.
    const SceneObjectLink* sceneLink() const override;
    // The character spec of the action part that bound an engine actor; false for an actor no
    // part bound (no game character data).
    static bool boundCharaSpec(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, ::FixedName* spec);
    // At most one background actor of the listed maps; null when none.
    static SceneKivaActor* specialBackground();

    // A character actor asks the game's resource manager (its schedules' motions live in its
    // action packs); any other actor looks in its own references, the engine's way.
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    bool CreateModel(ResourceNode* root, bool withPhysics, bool withIK) override;
    using Actor::CreateModel;
    void DeleteModel() override;
    // The game's effect actor (vireo::effect::VireoVfxActor, from the effects memory), named
    // after this actor and bound to it, made on first use and kept as long as the actor; null
    // when the effects memory is exhausted.
    Varn::Kiva::Engine::Fw::SceneObject::VfxActor* CreateVfxActor() override;
    Varn::Kiva::Engine::Fw::SceneObject::VfxActor* GetVfxActor() override { return CreateVfxActor(); }
    // The engine's count, with the game's effect actor in place of the engine's.
    std::uint32_t GetMemorySize() override;
    // The model's drawable was made: draw layer, update rows and background bindings.
    void OnModelCreated(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable) override;
    void OnUpdatePhysicsFirst(std::int32_t* ticks) override;
    void OnUpdatePhysicsSecondBegin(std::int32_t* ticks) override;
    void OnUpdatePhysicsSecondWait(std::int32_t* ticks) override;
    void UpdateAttachment(std::int32_t* ticks) override;
    // Inside the engine's attachment update.
    void OnTransformUpdated(std::int32_t* ticks) override;
    // The model's physics is stepped only once the second hook is installed.
    bool IsPhysicsStepEnabled() const { return physicsSecondHook_ != nullptr; }
    // The early task: runs the schedule controller while a character's model exists.
    void UpdateBefore(std::int32_t* ticks);

    void setPhysicsFirstHook(Hook h) { physicsFirstHook_ = h; }
    void setPhysicsSecondHook(Hook h) { physicsSecondHook_ = h; }
    void setPhysicsWaitHook(Hook h) { physicsWaitHook_ = h; }
    void setTransformUpdatedHook(Hook h) { transformUpdatedHook_ = h; }
    void setAttachmentHook(Hook h) { attachmentHook_ = h; }
    Hook physicsFirstHook() const { return physicsFirstHook_; }
    Hook physicsSecondHook() const { return physicsSecondHook_; }
    Hook physicsWaitHook() const { return physicsWaitHook_; }
    Hook transformUpdatedHook() const { return transformUpdatedHook_; }
    Hook attachmentHook() const { return attachmentHook_; }

    // Creation's draw setting 65 (50, or 0 for a movable floor): kept and passed on.
    void setDrawSetting65(std::int32_t value) { drawSetting65_ = value; }
    std::int32_t drawSetting65() const { return drawSetting65_; }
    // The model settings creation copies from the spec row and part 0.
    void setCentreJoint(std::int32_t joint) { centreJoint_ = joint; }
    std::int32_t centreJoint() const { return centreJoint_; }
    void setMustCalculate(bool on) { mustCalculate_ = on; }
    bool mustCalculate() const { return mustCalculate_; }
    void setCompress16Bit(bool on) { compress16Bit_ = on; }
    bool compress16Bit() const { return compress16Bit_; }
    void setModelOptionBit(bool on) { modelOptionBit_ = on; }
    bool modelOptionBit() const { return modelOptionBit_; }
    // Setting flags of the model (0x40: the weapon slots the controller marks); kept and
    // passed on, nothing here reads them.
    void setModelSettingFlags(std::uint32_t bits) { modelSettingFlags_ |= bits; }
    std::uint32_t modelSettingFlags() const { return modelSettingFlags_; }

    // A resource the actor's model needs (four-character tag, 16-byte name). A background
    // actor asks its layout instance for "btm", "bcm" and "sniv" only; any other actor asks
    // the resource manager and remembers the name. 0 when nothing answers.
    std::uintptr_t requestResource(std::uint32_t tag, const char* name);
    static constexpr std::uint32_t tagOf(const char (&text)[5]) {
        return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
               std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
    }
    const char* lastRequestName() const { return lastRequestName_; }
    // Remembered for the sound-binding reports (15 characters).
    void setLastRequestName(const char* name);
    bool modelReady() const { return modelReady_ != 0; }
    bool isSpecialBackground() const { return isSpecialBackground_ != 0; }
    const Varn::Kiva::Engine::Common::TaskNode& updateBeforeTask() const { return updateBeforeTask_; }
    BoundSeTable& boundSe() { return boundSe_; }
    // A playing sound follows the named joint's world position from the next physics wait on;
    // a missing name or joint is reported and binds nothing.
    void attachSoundToJoint(const sound::SoundHandle& handle, const char* joint);
    // The same for an engine actor that may not be the game's (reported, nothing bound).
    static bool attachSoundToJoint(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor,
                                   const sound::SoundHandle& handle, const char* joint);

    const char* boundSeActorName() const override { return GetName(); }
    const char* boundSeLastRequestName() const override { return lastRequestName_; }
    std::int32_t boundSeJointIndex(const char* name) const override;
    bool boundSeJointPosition(std::int32_t joint, float out[4]) const override;
    bool boundSeAttachPointPosition(std::int32_t index, float out[4]) const override;

private:
    mutable SceneObjectLink link_;
    bool hasUpdateBeforeTask() const { return GetKind() == kKindCharacter || GetKind() == kKindBackground; }
    void onBackgroundDrawable(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable);

    char lastRequestName_[16] = {};
    Hook physicsFirstHook_ = nullptr;
    Hook physicsSecondHook_ = nullptr;
    Hook physicsWaitHook_ = nullptr;
    Hook transformUpdatedHook_ = nullptr;
    Hook attachmentHook_ = nullptr;
    BoundSeTable boundSe_;
    std::int32_t drawSetting65_ = 0;
    std::int32_t centreJoint_ = -1;
    bool mustCalculate_ = false;
    bool compress16Bit_ = false;
    bool modelOptionBit_ = false;
    std::uint32_t modelSettingFlags_ = 0;
    std::uint32_t isSpecialBackground_ = 0;
    std::uint8_t modelReady_ = 0;
    Varn::Kiva::Engine::Common::TaskNode updateBeforeTask_;
    Varn::Kiva::Engine::Fw::SceneObject::VfxActor* gameVfxActor_ = nullptr;
};

// The game's actor container: makes SceneKivaActors and keeps the wind record the background
// drawables share. One per process, made with the world.
class SceneKivaActorContainer : public Varn::Kiva::Engine::Fw::SceneObject::ActorContainer {
public:
    static constexpr std::size_t kReservedActors = 512;
    struct WindRecord {
        void* first = nullptr;
        void* second = nullptr;
        Varn::Kiva::Engine::Dw::Renderer::WindParameter parameter{};
        std::uint32_t counter = 0;
    };

    explicit SceneKivaActorContainer(IWorld* world);
    ~SceneKivaActorContainer() override;
    static SceneKivaActorContainer* instance();

    // A SceneKivaActor from the scene-object memory; a failed allocation stops the program.
    IActor* CreateActor(const char* name, std::int32_t kind) override;
    WindRecord& wind() { return wind_; }

private:
    WindRecord wind_;
};

}  // namespace vireo::scene
