// Two small field effects: the down effect, which plays on the heroine (or a chosen actor) while
// she is marked down and the player controller is in its state 2, and the recovery orbs, which
// travel from an object to the heroine and add their pending GP on arrival. Effects, sounds, GP
// and the player go through FieldDownEffectServices, which the application installs; without it
// nothing plays (said once). The down flag goes into the suspend save (4 bytes, big-endian).
// Main thread.
#pragma once
#include "FieldSuspendSave.h"

#include <cstdint>
#include <list>

namespace vireo::field {

class FieldDownEffectServices {
public:
    virtual ~FieldDownEffectServices() = default;
    // The player controller's state (2: the down effect shows) and the heroine's actor (-1 none).
    virtual std::int32_t playerState() = 0;
    virtual std::int32_t heroineActor() = 0;
    // An effect of that number attached to the actor; its handle, -1 when it does not play.
    virtual std::int32_t playOnActor(std::int32_t effectNumber, const char* name, std::int32_t actor) = 0;
    // An effect at a node of a scene object; its handle, -1 when it does not play.
    virtual std::int32_t playAtNode(const char* name, std::int32_t sceneObject, std::int32_t node) = 0;
    // The effect's move from the object's node to the actor over the travel time.
    virtual void moveToActor(std::int32_t effect, std::int32_t sceneObject, std::int32_t node, std::int32_t actor,
                             float seconds) = 0;
    virtual void destroyEffect(std::int32_t effect) = 0;
    virtual bool effectAlive(std::int32_t effect) = 0;
    virtual void addGp(std::int32_t amount) = 0;
    // Resident 2-D sounds.
    virtual void playSound(const char* name) = 0;
    virtual void stopSound(const char* name) = 0;
};

// The services in use (null: none); main thread.
void setFieldDownEffectServices(FieldDownEffectServices* services);
// The services in use; null (said once) when none are installed.
FieldDownEffectServices* fieldDownEffectServices();

struct RecoveryOrb {
    std::int32_t travelEffect = -1;
    std::int32_t arrivalEffect = -1;
    std::int32_t heroine = -1;
    float travelSeconds = 0.0f;
    std::int32_t pendingGp = 0;
    std::int32_t id = 0;
};

class RecoveryOrbList {
public:
    static constexpr float kTravelSeconds = 2.0f;
    // Starts an orb at the object's node that adds gp to the party on arrival; its id.
    std::int32_t startRecoveryOrb(std::int32_t sceneObject, std::int32_t node, std::int32_t gp = 0);
    // True when the orb has no travelling effect, or no orb has that id.
    bool isOrbFinished(std::int32_t id) const;
    void updateOrbs(std::int64_t frameTicks);
    // Releases every orb (pending GP is added first) and restarts the ids at 0.
    void clearOrbs();
    std::int32_t count() const { return std::int32_t(orbs_.size()); }

private:
    void release(RecoveryOrb& orb);
    std::list<RecoveryOrb> orbs_;
    std::int32_t nextId_ = 0;
};

class FieldHalcyraDownEffectManager : public ISuspendSaveListener {
public:
    static constexpr std::int32_t kSuspendSize = 4;
    static constexpr std::int32_t kEffectNumber = 0x200002;

    FieldHalcyraDownEffectManager();
    ~FieldHalcyraDownEffectManager() override;
    FieldHalcyraDownEffectManager(const FieldHalcyraDownEffectManager&) = delete;
    FieldHalcyraDownEffectManager& operator=(const FieldHalcyraDownEffectManager&) = delete;

    // Stores a changed flag; clearing it stops the down effect.
    void setDown(std::uint32_t flag);
    std::uint32_t down() const { return down_; }
    bool isDownShown() const;
    // Stops the down effect and makes the actor its target (-1: the heroine).
    void setDownTarget(std::int32_t actor);
    void clearDownEffect();
    void updateDown();
    std::int32_t downEffect() const { return effect_; }
    RecoveryOrbList& orbs() { return orbs_; }

    std::int32_t getSuspendDataSize() override { return kSuspendSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override {}
    void onNewCycle() override {}
    // A short section is refused with one report and leaves the flag cleared.
    bool readSuspendBytes(const std::uint8_t* bytes, std::int32_t size);
    void writeSuspendBytes(std::uint8_t out[kSuspendSize]) const;

private:
    void stopEffect();
    std::uint32_t down_ = 0;
    std::int32_t effect_ = -1;
    std::int32_t target_ = -1;
    RecoveryOrbList orbs_;
};

}  // namespace vireo::field
