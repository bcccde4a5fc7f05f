// The reverb on the audio engine: a mono reverb voice carrying the engine's built-in reverb
// (stage 3) and a dry voice with the destination's channels (stage 2), both sending to the
// master output. The parameters come from four presets and an alternate set in the I3DL2
// form, with fades between them over eight of the thirteen fields; the send level crossfades
// the dry path against the reverb output. A reverb whose processor or voices cannot be made
// answers its operations without effect.
#pragma once
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <plat/audio/Audio.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class ReverbXA2 : public Reverb {
public:
    static constexpr int kPresetCount = 4;
    static constexpr int kFadingFields = 8;
    static const plat::audio::ReverbI3DL2 kPresets[kPresetCount];
    static const plat::audio::ReverbI3DL2 kAlternate;
    struct Send {
        float wet;
        float dry;
    };
    static const Send kSends[kPresetCount];  // by send row; row 3 repeats row 0

    // config: the reverb's configuration record, not read.
    ReverbXA2(std::int32_t number, const void* config, std::int32_t destinationChannels);
    ~ReverbXA2() override;
    ReverbXA2(const ReverbXA2&) = delete;
    ReverbXA2& operator=(const ReverbXA2&) = delete;

    void SetBypass(bool bypass) override;
    bool IsBypassed() override;
    void Update(std::int32_t elapsedMs) override;
    void Attach(plat::audio::Voice*, std::int32_t) override {}
    plat::audio::Effect* GetXAPO() override { return nullptr; }

    std::int32_t GetNumber() override { return number_; }
    bool IsNumber(std::int32_t n) override { return n == number_; }
    std::int32_t GetPreset() override { return preset_; }
    void SelectPreset(std::int32_t n) override;
    void FadeToAlternate(std::uint32_t timeWord) override;
    void FadeToPreset(std::uint32_t timeWord) override;
    // Ids 1-13 set one field, clamped; another id is logged. Every id applies the set.
    void SetReverbParameter(float value, std::uint32_t id) override;
    void Reserved(std::uint32_t) override {}

    const plat::audio::ReverbI3DL2& GetParameters() const { return current_; }
    std::int32_t GetSendRow() const { return sendRow_; }
    plat::audio::Voice* GetReverbVoice() const { return reverbVoice_; }
    plat::audio::Voice* GetDryVoice() const { return dryVoice_; }
    plat::audio::Voice* GetOutputVoice() const { return output_; }

private:
    void ApplyParameters();
    void ApplySend();
    std::uint32_t OutputChannels() const;  // 8 for an 8-channel destination, else 6
    void FadeTo(const plat::audio::ReverbI3DL2& target, std::int32_t row, std::uint32_t timeWord);

    std::int32_t number_;
    plat::audio::Voice* output_ = nullptr;  // the master output both voices send to
    plat::audio::Voice* reverbVoice_ = nullptr;
    plat::audio::Voice* dryVoice_ = nullptr;
    plat::audio::Effect* processor_ = nullptr;
    plat::audio::ReverbI3DL2 current_{};
    std::int32_t preset_ = 0;
    std::int32_t sendRow_ = 0;
    std::int32_t fadeRemaining_ = 0;
    // WetDryMix, Room, DecayTime, DecayHFRatio, ReflectionsDelay, ReverbDelay, Diffusion, Density.
    DynamicValue fading_[kFadingFields];
    std::int32_t destinationChannels_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
