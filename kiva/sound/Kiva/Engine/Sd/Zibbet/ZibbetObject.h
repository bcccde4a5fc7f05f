// One moving thing that may sound a fly-by: its last three reported positions, its speed and
// the sound started on it. Owned and driven by the Zibbet manager; every operation takes the
// object's own lock (the manager's lock is taken first).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundDriver;
}
namespace Varn::Kiva::Engine::Sd::Layout {
class IListenerManager;
}

namespace Varn::Kiva::Engine::Sd::Zibbet {

using Math::Vector;
class ZibbetManager;

class ZibbetObject : public SdMemoryAllocator {
public:
    explicit ZibbetObject(ZibbetManager* manager) : manager_(manager) { Reset(); }
    ~ZibbetObject() override = default;

    // Free: id -1, counts 0, not playing, no range or sound; the sound, if any, plays on.
    void Reset();
    void Claim(std::int32_t id, float range, float reach, std::uint32_t bankId, std::int32_t soundIndex);
    // Ignored (logged) with a NaN component, and at the same time as the last report. True
    // when the object's sound should move to the position: the caller moves it through
    // `sound` once it holds no Zibbet lock (the move takes the global sound lock).
    bool Record(const Vector& position, std::uint32_t nowMs, float globalPitch, Driver::SoundController& sound);
    // The start rule for the listener at l; sets or clears the trigger mark.
    bool ShouldStart(const Vector& l);
    void Start(Driver::ISoundDriver& driver, Layout::IListenerManager* listeners);
    void Refresh(Layout::IListenerManager* listeners);

    std::int32_t GetId() const { return id_; }
    bool IsPlaying() const { return playing_ != 0; }
    bool HasTriggerMark() const { return mark_ != 0; }
    float GetSpeed() const { return speed_; }
    std::int32_t GetSoundIndex() const { return soundIndex_; }
    std::uint32_t GetBankId() const { return bankId_; }
    float GetRange() const { return range_; }
    float GetReach() const { return reach_; }
    const Driver::SoundController& GetController() const { return controller_; }

private:
    void RefreshLocked(Layout::IListenerManager* listeners);

    plat::os::CriticalSection lock_;
    Vector a_{0.0f, 0.0f, 0.0f, 1.0f};
    float speed_ = 0.0f;
    std::int32_t id_ = -1;
    std::int32_t historyCount_ = 0;
    std::int32_t sampleCount_ = 0;
    std::uint8_t playing_ = 0;
    std::uint8_t mark_ = 0;
    ZibbetManager* manager_;
    Driver::SoundController controller_;
    Vector b_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector c_{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t lastReportMs_ = 0;
    std::uint32_t previousReportMs_ = 0;
    float range_ = 0.0f;
    float reach_ = 0.0f;
    float value3d_ = 1.0f;
    float pitchWeight_ = 0.0f;
    std::uint32_t bankId_ = 0xFFFFFFFFu;
    std::int32_t soundIndex_ = -1;
    float globalPitch_ = 1.0f;
};

}  // namespace Varn::Kiva::Engine::Sd::Zibbet
