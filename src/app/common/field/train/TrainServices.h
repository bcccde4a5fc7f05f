// What the trains need from the scene, sound and effects: the field's own answers absent
// (said once) where its neighbour is not reachable from the field yet; tests install doubles.
// Actors are the scene's, opaque here. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::field::train {

class TrainServices {
public:
    virtual ~TrainServices() = default;
    // Sound set "f796" with the three train keys loaded (load) or released; the request id.
    virtual std::int32_t requestSoundBank(bool load) = 0;
    virtual bool isRequestPending(std::int32_t id) = 0;
    virtual void stopResidentSounds() = 0;
    // Plays the key of set "f796" at the position, attached to the actor's joint "trans";
    // a handle, 0 when nothing plays.
    virtual std::int32_t playSound(const char* key, const float position[3], void* actor) = 0;
    virtual void stopSound(std::int32_t handle) = 0;
    virtual void setSoundVolume(std::int32_t handle, float volume) = 0;

    // The engine actor of a layout instance; null when there is none.
    virtual void* findActor(const FixedName& instance) = 0;
    // Whether the instance is among the scene's layout instances of category 5.
    virtual bool hasLayoutInstance(const FixedName& instance) = 0;
    virtual void playBgAnim(const FixedName& instance, const char* animation) = 0;
    virtual void setActorTransform(void* actor, const float position[3], const float rotation[3]) = 0;
    virtual void resetActorHistory(void* actor) = 0;
    virtual void setActorVisible(void* actor, bool visible) = 0;
    virtual std::uint64_t actorModelStamp(void* actor) = 0;
    virtual Varn::Kiva::Engine::Math::Matrix44 actorWorldMatrix(void* actor) = 0;

    virtual void cameraPosition(float out[3]) = 0;
    virtual bool sceneFlag(std::int32_t bit) = 0;
    // The player's "MainArea"; -1 without a player.
    virtual std::int32_t playerMainArea() = 0;

    // "000ni_light" at the identity; a handle, -1 when none.
    virtual std::int32_t playLightEffect() = 0;
    virtual void setEffectMatrix(std::int32_t handle, const Varn::Kiva::Engine::Math::Matrix44& matrix) = 0;
    virtual void destroyEffect(std::int32_t handle) = 0;

    // A field global parameter by name (fallback when absent); a random value in [0, 1).
    virtual float fieldGlobal(const char* name, float fallback) = 0;
    virtual float randomFloat() = 0;
    virtual std::int64_t microseconds() = 0;
};

// The field's own services; the game derives from it for what it reaches beyond the field.
class FieldTrainServices : public TrainServices {
public:
    std::int32_t requestSoundBank(bool load) override;
    bool isRequestPending(std::int32_t id) override;
    void stopResidentSounds() override;
    std::int32_t playSound(const char* key, const float position[3], void* actor) override;
    void stopSound(std::int32_t handle) override;
    void setSoundVolume(std::int32_t handle, float volume) override;
    void* findActor(const FixedName& instance) override;
    bool hasLayoutInstance(const FixedName& instance) override;
    void playBgAnim(const FixedName& instance, const char* animation) override;
    void setActorTransform(void* actor, const float position[3], const float rotation[3]) override;
    void resetActorHistory(void* actor) override;
    void setActorVisible(void* actor, bool visible) override;
    std::uint64_t actorModelStamp(void* actor) override;
    Varn::Kiva::Engine::Math::Matrix44 actorWorldMatrix(void* actor) override;
    void cameraPosition(float out[3]) override;
    bool sceneFlag(std::int32_t bit) override;
    std::int32_t playerMainArea() override;
    std::int32_t playLightEffect() override;
    void setEffectMatrix(std::int32_t handle, const Varn::Kiva::Engine::Math::Matrix44& matrix) override;
    void destroyEffect(std::int32_t handle) override;
    float fieldGlobal(const char* name, float fallback) override;
    float randomFloat() override;
    std::int64_t microseconds() override;

protected:
    // Said once per text; the answer handed back.
    static std::int32_t absent(const char* what, std::int32_t answer);
};

// The services in use (never null); null installs the field's own.
TrainServices& trainServices();
void setTrainServices(TrainServices* services);

}  // namespace vireo::field::train
