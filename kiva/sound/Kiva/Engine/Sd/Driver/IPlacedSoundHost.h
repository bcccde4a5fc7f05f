// What the driver asks of the holder of placed sounds (the sound layout's page): placed
// sounds are layout objects, so a SoundController with a negative id forwards each operation
// here by object id. The driver declares it so that it never calls the layout itself; the
// layout's page implements it and the sound system hands the default page to the driver at
// start-up (SoundDriver::BindDefaultPage). Every operation takes the holder's own lock; the
// value in the comment answers an id that is not there.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class ISoundCallback;

class IPlacedSoundHost {
public:
    // PlayObject and SetSeekPass answer it for a missing id.
    static constexpr std::int32_t kNoObjectResult = 6;

    // A point sound of the bank's sound from its layout block, starting disabled; its id or 0.
    virtual std::int32_t RegisterFromBank(std::uint32_t bank, std::int32_t soundNumber, std::int32_t id,
                                          std::int32_t startA, std::int32_t startB, std::int32_t startC) = 0;
    virtual void RemoveObject(std::int32_t id, std::int32_t fadeMs) = 0;
    virtual void RemoveGroup(std::int32_t group, std::int32_t fadeMs) = 0;  // -1: every object

    virtual bool HasObject(std::int32_t id) = 0;  // false
    virtual void SetObjectEnable(std::int32_t id, bool on) = 0;
    virtual bool IsObjectEnabled(std::int32_t id) = 0;  // false
    virtual std::int32_t PlayObject(std::int32_t id, std::int32_t fadeMs, float volume, float startVolume) = 0;
    virtual std::int32_t SetSeekPass(std::int32_t id, std::int32_t pass) = 0;
    virtual void SetStartValue(std::int32_t id, std::int32_t value) = 0;
    virtual void SetObjectVolume(std::int32_t id, float volume, std::int32_t fadeMs) = 0;
    virtual void SetObjectPitch(std::int32_t id, float pitch, std::int32_t fadeMs) = 0;
    virtual void SetObjectPos(std::int32_t id, const Math::Vector& position) = 0;
    virtual void MoveObjectPos(std::int32_t id, const Math::Vector& position) = 0;
    virtual void GetObjectPos(std::int32_t id, Math::Vector& out) = 0;  // (0, 0, 0, 1)
    virtual void PauseObject(std::int32_t id, std::int32_t fadeMs) = 0;
    virtual void ResumeObject(std::int32_t id, std::int32_t fadeMs) = 0;
    virtual bool IsObjectPlaying(std::int32_t id) = 0;  // false
    virtual void SetObjectFullVolume(std::int32_t id, bool on) = 0;
    virtual void SetObjectForced(std::int32_t id, bool on) = 0;
    virtual void SetObjectEveryFrame(std::int32_t id, bool on) = 0;
    virtual void SetObjectFilter(std::int32_t id, float filter) = 0;
    virtual std::int32_t GetObjectPlayPosition(std::int32_t id) = 0;  // -1
    virtual bool ObjectHasKeepFlag(std::int32_t id) = 0;              // false
    virtual void KeyOffObject(std::int32_t id) = 0;
    virtual std::int32_t GetObjectBus(std::int32_t id) = 0;  // 0
    virtual void SetObjectSend(std::int32_t id, float level, std::int32_t target) = 0;
    virtual void SetObjectSendType(std::int32_t id, std::uint8_t type) = 0;
    virtual float GetObjectSoundLength(std::int32_t id) = 0;   // 0
    virtual std::uint32_t GetObjectBank(std::int32_t id) = 0;  // 0
    virtual void AddObjectCallback(std::int32_t id, ISoundCallback* callback) = 0;
    virtual std::int32_t GetObjectPriority(std::int32_t id) = 0;       // 0
    virtual std::uint8_t GetObjectStatus(std::int32_t id) = 0;         // 8
    virtual std::int32_t GetObjectSoundCategory(std::int32_t id) = 0;  // 0
    virtual bool GetObjectRange(std::int32_t id, float* maxRange, float* minRange, float* interior,
                                float* doppler) = 0;  // false
    virtual void SetObjectRange(std::int32_t id, float maxRange, float minRange) = 0;

protected:
    ~IPlacedSoundHost() = default;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
