/*
 * Runs a reverb as two submix voices, a mono wet one carrying the effect and a dry one, and keeps
 * the parameter set that feeds them. Presets, single parameter changes and fades all write
 * current_, and ApplyParameters converts it for the effect and ends in ApplySend. Update moves the
 * fades and the send level on by the elapsed time. The constructor registers both voices, and a
 * source voice made with a reverb send picks them up from there.
 */
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/ReverbXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/SpeakerFold.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

namespace audio = plat::audio;

const audio::ReverbI3DL2 ReverbXA2::kPresets[kPresetCount] = {
    {50.0f, -5000, 0, 0.0f, 1.9f, 0.83f, -2602, 0.003f, 200, 0.089f, 0.0f, 22.0f, 20.0f},
    {60.0f, -3500, 0, 0.0f, 1.9f, 0.83f, -2602, 0.003f, 200, 0.089f, 0.0f, 22.0f, 20.0f},
    {100.0f, -200, -500, 0.0f, 2.2f, 0.85f, -2602, 0.03f, 1000, 0.025f, 100.0f, 100.0f, 5000.0f},
    {100.0f, -1580, -3663, 0.0f, 0.3f, 2.0f, -197, 0.13f, -1550, 0.1f, 70.0f, 100.0f, 15500.0f},
};
const audio::ReverbI3DL2 ReverbXA2::kAlternate = {80.0f, -2800, 0,   0.0f,  1.7f,  0.59f, -2602,
                                                  0.009f, 200,  0.069f, 28.0f, 46.0f, 20.0f};
// The fourth preset has no gains of its own: it sends like the first rather than past the rows.
const ReverbXA2::Send ReverbXA2::kSends[kPresetCount] = {
    {0.48416f, 1.0f}, {0.39355f, 0.96605f}, {2.0f, 0.5623410f}, {0.48416f, 1.0f}};

namespace {
// The alternate set has no send row of its own and uses the third preset's gains.
constexpr int kAlternateRow = 2;

// Tries twice and logs both outcomes; null comes back only when both attempts fail.
audio::Effect* CreateProcessor(audio::Engine* engine) {
    audio::Result result = audio::kOk;
    audio::Effect* effect = engine->createReverb(&result);
    if (effect) return effect;
    // The first creation stands for the debug one; the second for the normal one.
    SdLog(2, "[sd][Driver][XA2]Error: XAudio2CreateReverb debug mode. Error code 0x%08X. Retry no debug mode...",
          result);
    effect = engine->createReverb(&result);
    SdLog(2, "%s", effect ? "success" : "failed");
    return effect;
}

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

ReverbXA2::ReverbXA2(std::int32_t number, const void*, std::int32_t destinationChannels)
    : number_(number), destinationChannels_(destinationChannels) {
    audio::Engine* engine = AudioXA2::GetEngine();
    audio::Voice* output = AudioXA2::GetOutputVoice();
    output_ = output;
    if (engine && output) {
        processor_ = CreateProcessor(engine);
        if (processor_) {
            // The effect starts enabled with one output channel, matching the one-channel voice
            // that carries it.
            const audio::EffectDescriptor effect{processor_, true, 1};
            audio::Voice* const sends[] = {output};
            if (engine->createSubmixVoice(&reverbVoice_, 1, AudioXA2::GetSubmixSampleRate(), 3, {sends, 1},
                                          {&effect, 1}) != audio::kOk) {
                reverbVoice_ = nullptr;
            } else if (engine->createSubmixVoice(&dryVoice_, std::uint32_t(destinationChannels),
                                                 AudioXA2::GetSubmixSampleRate(), 2, {sends, 1}) != audio::kOk) {
                dryVoice_ = nullptr;
            }
        }
        // It is both voices or neither. The dry voice is made only after the reverb voice, so when
        // one is missing just the reverb voice can be left over to destroy. The processor stays
        // until the destructor releases it.
        if (!reverbVoice_ || !dryVoice_) {
            SdLog(2, "[sd][Driver][XA2] reverb %d cannot be made: it answers without effect", number);
            if (reverbVoice_) reverbVoice_->destroy();
            reverbVoice_ = nullptr;
        }
    }
    // This runs without voices too, so that current_ and the send row hold the first preset;
    // ApplyParameters then returns early.
    SelectPreset(1);
    SetBypass(false);
    AudioXA2::RegisterReverbVoices(reverbVoice_, dryVoice_);
}

ReverbXA2::~ReverbXA2() {
    if (processor_) processor_->release();
    if (dryVoice_) dryVoice_->destroy();
    if (reverbVoice_) {
        reverbVoice_->disableEffect(0, 0);
        reverbVoice_->destroy();
    }
}

// A disabled effect passes its input through, so the volume goes to zero as well. Otherwise the
// unprocessed mono sum would still reach the output.
void ReverbXA2::SetBypass(bool bypass) {
    if (!reverbVoice_) return;
    if (bypass) {
        reverbVoice_->disableEffect(0, 0);
        reverbVoice_->setVolume(0.0f, 0);
    } else {
        reverbVoice_->enableEffect(0, 0);
        reverbVoice_->setVolume(1.0f, 0);
    }
}

// Without a reverb voice the answer is false, although nothing is heard.
bool ReverbXA2::IsBypassed() { return reverbVoice_ && !reverbVoice_->getEffectEnabled(0); }

void ReverbXA2::Update(std::int32_t elapsedMs) {
    if (elapsedMs == 0) return;
    // A moving send level needs only the matrix and the dry volume, not a new conversion of the
    // parameters.
    if (UpdateLevel(elapsedMs)) ApplySend();
    if (fadeRemaining_ == 0) return;
    // The remaining time stops at zero, yet the step that reaches it still updates and applies the
    // fields. With 100 ms left and 150 ms elapsed, the values are written one last time.
    fadeRemaining_ = std::max(0, fadeRemaining_ - elapsedMs);
    for (DynamicValue& v : fading_) v.Update(elapsedMs);
    current_.wetDryMix = fading_[0].GetValue();
    current_.room = std::int32_t(fading_[1].GetValue());
    current_.decayTime = fading_[2].GetValue();
    current_.decayHFRatio = fading_[3].GetValue();
    current_.reflectionsDelay = fading_[4].GetValue();
    current_.reverbDelay = fading_[5].GetValue();
    current_.diffusion = fading_[6].GetValue();
    current_.density = fading_[7].GetValue();
    ApplyParameters();
}

// n counts from 1 while the tables count from 0: n = 3 takes row 2. A number outside 1 to 4 leaves
// everything as it was.
void ReverbXA2::SelectPreset(std::int32_t n) {
    if (n < 1 || n > kPresetCount) return;
    preset_ = n - 1;
    current_ = kPresets[preset_];
    sendRow_ = preset_;
    ApplyParameters();
}

void ReverbXA2::FadeToAlternate(std::uint32_t timeWord) { FadeTo(kAlternate, kAlternateRow, timeWord); }

void ReverbXA2::FadeToPreset(std::uint32_t timeWord) { FadeTo(kPresets[preset_], preset_, timeWord); }

// The send row switches at once, while the fields move over the duration. A timed fade moves eight
// fields and leaves the other five at their current values; a zero duration copies the whole
// target.
void ReverbXA2::FadeTo(const audio::ReverbI3DL2& target, std::int32_t row, std::uint32_t timeWord) {
    sendRow_ = row;
    if ((timeWord & DynamicValue::kDurationMask) == 0) {
        current_ = target;
        fadeRemaining_ = 0;
        ApplyParameters();
        return;
    }
    const float from[kFadingFields] = {current_.wetDryMix,        float(current_.room),  current_.decayTime,
                                       current_.decayHFRatio,     current_.reflectionsDelay,
                                       current_.reverbDelay,      current_.diffusion,    current_.density};
    const float to[kFadingFields] = {target.wetDryMix,        float(target.room), target.decayTime,
                                     target.decayHFRatio,     target.reflectionsDelay,
                                     target.reverbDelay,      target.diffusion,   target.density};
    for (int i = 0; i < kFadingFields; ++i) {
        // Starting from current_ lets a new fade continue from wherever an unfinished one, or a
        // single parameter change, left the field.
        fading_[i].Set(from[i]);
        fading_[i].MoveTo(to[i], timeWord);
    }
    fadeRemaining_ = std::int32_t(timeWord & DynamicValue::kDurationMask);
}

void ReverbXA2::SetReverbParameter(float value, std::uint32_t id) {
    audio::ReverbI3DL2& p = current_;
    switch (id) {
        case 1: p.room = std::int32_t(Clamp(value, -10000.0f, 0.0f)); break;
        case 2: p.roomHF = std::int32_t(Clamp(value, -10000.0f, 0.0f)); break;
        case 3: p.decayTime = Clamp(value, 0.1f, 20.0f); break;
        case 4: p.decayHFRatio = Clamp(value, 0.1f, 2.0f); break;
        case 5: p.reflections = std::int32_t(Clamp(value, -10000.0f, 1000.0f)); break;
        case 6: p.reflectionsDelay = Clamp(value, 0.0f, 0.3f); break;
        case 7: p.reverb = std::int32_t(Clamp(value, -10000.0f, 2000.0f)); break;
        case 8: p.reverbDelay = Clamp(value, 0.0f, 0.1f); break;
        case 9: p.diffusion = Clamp(value, 0.0f, 100.0f); break;
        case 10: p.density = Clamp(value, 0.0f, 100.0f); break;
        case 11: p.hfReference = Clamp(value, 20.0f, 20000.0f); break;
        case 12: p.wetDryMix = Clamp(value, 0.0f, 100.0f); break;
        case 13: p.roomRolloffFactor = Clamp(value, 0.0f, 10.0f); break;
        default: SdLog(2, "[sd][Driver][XA2] Unknown Reverb Parameter: %d", int(id)); break;
    }
    ApplyParameters();
}

void ReverbXA2::ApplyParameters() {
    if (!reverbVoice_) return;
    unsigned char native[audio::kReverbNativeBytes];
    audio::convertReverbI3DL2(current_, native);
    reverbVoice_->setEffectParameters(0, native, sizeof native, 0);
    ApplySend();
}

std::uint32_t ReverbXA2::OutputChannels() const {
    // A destination of another width (a stereo test set-up) takes its own count: a matrix
    // of the wrong width would be refused.
    const std::uint32_t wanted = destinationChannels_ == 8 ? 8 : 6;
    const std::uint32_t has = output_ ? output_->getDetails().inputChannels : wanted;
    return has < wanted ? has : wanted;
}

void ReverbXA2::ApplySend() {
    if (!reverbVoice_ || !dryVoice_) return;
    // The level is squared and halved, so wet and dry cross over. With row 0 and level 1, d is
    // 0.5, wet is 0.242 and the dry volume 0.5; at level 0, wet is 0 and dry is 1.
    const float level = GetLevel();
    const float d = 0.5f * level * level;
    const Send& send = kSends[sendRow_];
    const float wet = send.wet * d;
    const float dry = send.dry * (1.0f - d);
    // Front left, front right, centre, low frequency, back left, back right, sides.
    const float speakers[8] = {wet, wet, 0.0f, 0.0f, wet, wet, 0.0f, 0.0f};
    // A narrower destination takes the back pair into its front pair.
    const std::uint32_t outputs = OutputChannels();
    // The reverb voice has one channel, so the matrix is simply one gain per output. The
    // low-frequency gain is zero here, which is why the fold needs no low-frequency mixing.
    float matrix[8];
    FoldSpeakers(speakers, outputs, false, matrix);
    reverbVoice_->setOutputMatrix(output_, 1, outputs, matrix, 0);
    dryVoice_->setVolume(dry, 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
