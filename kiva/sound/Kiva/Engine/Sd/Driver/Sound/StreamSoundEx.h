// The sound of a stream bank (kind 3). Its bank's head arrives only after the stream read
// thread has read it, so the sound waits in its frame update until it owns the bank's stream
// and the stream runs, then takes sound record 0, registers on its bus, applies its attribute
// and gives track 0 the track data and the stream audio. A voice whose stream fill fails asks
// for a restart: the tracks are swapped for fresh ones and the stream starts over; the id,
// the bus registration and the settings stay. Runs under the global sound lock.
#pragma once
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class StreamBankEx;

class StreamSoundEx : public RootSound {
public:
    static constexpr std::int32_t kTrackCount = 4;
    static constexpr std::int32_t kStartPending = 8;  // Play before the stream is prepared

    // bank must be a stream bank and tracks must be given (asserted); every track is attached.
    StreamSoundEx(SoundContainer* container, std::int32_t id, Bank* bank, Track* const* tracks,
                  std::int32_t trackCount, std::uint8_t requestOption, std::uint8_t followsGlobalPitch);
    // Gives the bank's stream back (reset and released) when it owns it.
    ~StreamSoundEx() override;

    std::int32_t Play() override;
    bool Update(std::int32_t elapsedMs) override;
    void SetSurroundVolume(const float* levels) override;
    bool IsStreamSound() const override { return true; }
    void CancelLoop() override;
    bool GetStreamBufferState(std::int32_t* buffered, std::int32_t* ringSize) override;
    void ApplyControlValue(float value) override;
    // A track's voice could not fill its stream: the update restarts the stream.
    void OnStreamFailed() override { RequestRestart(); }
    void RequestRestart() { restartRequest_ = 1; }

    bool IsPrepared() const { return prepared_ != 0; }
    std::int32_t GetRestartPhase() const { return restartPhase_; }

private:
    StreamBankEx* Stream() const;
    // Step 2 of the update; false when the sound stopped and the update goes on with the root.
    void Prepare();
    void Restart();
    void LeaveLoops();

    std::uint8_t prepared_ = 0;
    std::uint8_t loopCancel_ = 0;
    Track* retired_[kTrackCount] = {};
    std::uint8_t restartRequest_ = 0;
    std::uint8_t restartPhase_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
