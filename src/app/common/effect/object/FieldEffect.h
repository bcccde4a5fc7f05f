// The game object behind one effect instance placed in a map layout: it connects the
// instance to its effect resource and plays it, answers play, stop, fade, loop and state
// queries, keeps four independent reasons for which the effect is switched off (0 cinema,
// 1 map block, 2 the placement's own switch, 3 the object-level active switch) and registers
// the effect with the field's effect schedules. The effect manager creates one per placed
// effect when it activates a map block, keeps it in its field-effect list and uses it only
// under its lock; the class takes no lock.
//
// Its "[VIREO EFFECT]" traces are silenced by bit 26 of debug option word 2, except the
// deactivate and setup traces.
#pragma once
#include <app/common/effect/object/EffectObject.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfList.h>

#include <cstdint>

namespace vireo::effect {

// What a field effect asks of its placed instance: the instance itself (visibility), its
// external effect object (names, resource node, parent), its base object's effect
// manipulator (kind 15 only) and its placement entry. The game's layout instance answers
// it; every answer of an absent part is false, 0 or null.
class IFieldEffectInstance {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    // Placement entry flags.
    static constexpr std::uint32_t kNoCreate = 0x2;
    static constexpr std::uint32_t kSwitchable = 0x4;

    virtual ~IFieldEffectInstance() = default;
    // ---- The external effect object ----
    virtual bool hasExternalObject() = 0;
    virtual const char* getResourceNodeName() = 0;
    virtual const char* getResourceName() = 0;
    virtual const char* getEffectId() = 0;  // its first three characters carry the map block
    // Hands the object its resource node (null takes it back).
    virtual void setResourceNode(void* node) = 0;
    virtual void* takeResourceNode() = 0;
    // Attaches the object to the instance with an identity local matrix.
    virtual void attachToInstance() = 0;
    // ---- The effect manipulator (base object of kind 15 that has one) ----
    virtual bool hasManipulator() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void replay() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isEnded() = 0;
    virtual void exitLoop() = 0;
    // mode 1 at once, 2 fade-out; duration in ticks.
    virtual void setEnding(std::int32_t mode, float value, std::int32_t duration) = 0;
    virtual void fastForwardToLoopStart() = 0;
    virtual void release() = 0;
    virtual void setSpeedScale(float scale) = 0;
    // The engine effect's tag (its block's link value); an object without one ignores it.
    virtual void setTag(std::uintptr_t) {}
    // ---- The instance ----
    virtual void setVisible(bool visible) = 0;
    // Writes the visible bit without telling the display side.
    virtual void setVisibleQuiet(bool visible) = 0;
    // The game layout instance's own setter (after its operation-group check).
    virtual void setVisibleChecked(bool visible) = 0;
    virtual Vector getPosition() = 0;
    // Whether the layout engine's switch bit of a placement id is on.
    virtual bool isIdSwitchOn(std::int32_t id) = 0;
    // ---- The placement entry ----
    virtual bool hasPlacementEntry() = 0;
    virtual std::uint32_t getPlacementFlags() = 0;
    virtual std::int32_t getPlacementId() = 0;  // the record's 16-bit id
    virtual std::uint8_t getPlacementByte() = 0;  // the record's byte 5
    virtual const char* getPlacementName() = 0;  // null without an entry
    // ---- The layout object behind the instance ----
    // Its base name; null when the instance has none.
    virtual const char* getBaseName() { return nullptr; }
};

class FieldEffect : public Gf::GfListNode, public EffectObject {
public:
    static constexpr std::int32_t kResourceKind = 9;
    static constexpr std::uint32_t kDebugForceSetup = 0x200;        // word 2, bit 9
    static constexpr std::uint32_t kDebugSilentTraces = 0x4000000;  // word 2, bit 26

    // instance: borrowed, outlives this object. name: the instance name the manager found.
    FieldEffect(IFieldEffectInstance* instance, std::int32_t block, const char* name);
    ~FieldEffect() override;

    FieldEffect* asFieldEffect() override { return this; }
    void setActive(std::int32_t on, std::int32_t immediate, std::int32_t word2, std::int32_t word3) override;

    std::int32_t activate(std::int32_t linkValue);
    void deactivate();
    void setupEffect();
    std::int32_t playEffect();
    void setFastForwardTimeOfLoopStart();
    void replayEffect();
    std::int32_t stopEffect();
    std::int32_t fadeOutEffect(std::int32_t ticks);
    void exitLoopEffect();
    bool isEffectPlaying();
    bool isEffectEnd();
    void applyVisibility();
    void forceHidden();
    void setSpeedScale(float scale);
    // Hands the link value to the engine effect of the manipulator; nothing when not ready.
    void setTag(std::uintptr_t value);
    void setOffByCinema(bool on);
    void setOffByBlock(bool on);
    void setOffByInstanceSwitch(bool on);
    // parse false: the stored block; true: read again from the effect id (reported when it
    // has no block number, which then is the manager's block).
    std::int32_t parseNameBlock(bool parse);
    const char* getPlacementName();
    // The layout object the effect is placed by; null without one.
    IFieldEffectInstance* getLayoutObject() const { return instance_; }
    Varn::Kiva::Engine::Math::Vector getPosition();

    std::int32_t getBlock() const { return block_; }
    std::int32_t getNameBlock() const { return nameBlock_; }
    std::int32_t getInstanceId() const { return instanceId_; }
    std::uint8_t getPlacementByteCopy() const { return placementByte_; }
    bool isActivated() const { return activated_ != 0; }
    bool isSetUp() const { return setUp_ != 0; }
    std::uint8_t getOffReasons() const { return offReasons_; }

private:
    bool updateReason(bool on, std::int32_t reason);
    bool flipsState(bool on, std::int32_t reason) const;
    void forceVisibility(bool visible);
    bool ready() const { return instance_ && instance_->hasExternalObject(); }
    bool manipulator() const { return ready() && instance_->hasManipulator(); }

    IFieldEffectInstance* instance_;
    std::int32_t block_;
    std::int32_t nameBlock_ = 0;
    std::int32_t instanceId_;
    std::uint8_t placementByte_ = 0;
    std::int32_t activated_ = 0;
    std::int32_t setUp_ = 0;
    [[maybe_unused]] std::int32_t spare_[2] = {0, 0};
    std::uint8_t offReasons_ = 0;
};

}  // namespace vireo::effect
