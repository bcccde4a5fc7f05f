/*
 * Creates the mastering voice and then the downmix voice, each with its own effect chain, and
 * publishes both through AudioXA2. For each chain a ChainBuilder gathers the descriptors first,
 * the voice is created from them, and only then are the effects attached, since they need the
 * voice and their slot. Volume changes act on the mastering voice, at once or step by step through
 * Update.
 */
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/MasterBusXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {
namespace {

// The descriptors of one chain, and the positions of the effects that made it in.
struct ChainBuilder {
    // One place more than the effects need, for the volume meter of the master chain.
    plat::audio::EffectDescriptor descriptors[MasterBusXA2::kMaxEffects + 1];
    IEffect* placed[MasterBusXA2::kMaxEffects] = {};
    std::uint32_t count = 0;
    std::uint32_t effects = 0;
    std::uint32_t channels = 0;

    void Build(IEffect* const* list, std::int32_t inputChannels) {
        channels = std::uint32_t(inputChannels);
        // The list may be null, and it ends at a null entry or after kMaxEffects entries.
        for (int i = 0; list && i < MasterBusXA2::kMaxEffects && list[i]; ++i) {
            plat::audio::Effect* processor = list[i]->GetXAPO();
            if (!processor) continue;  // an effect without a processor stays out of the chain
            const std::int32_t own = list[i]->GetOutputChannels();
            // -1 keeps the current channel count, and a change carries on down the chain: from 6
            // channels, an effect with 2 followed by one with -1 leaves both at 2.
            if (own != -1) channels = std::uint32_t(own);
            descriptors[count++] = {processor, list[i]->GetInitialState(), channels};
            // Advances together with the descriptors, so the index given to Attach is the effect's
            // real slot even when an earlier entry was skipped.
            placed[effects++] = list[i];
        }
    }
    void Attach(plat::audio::Voice* voice) {
        for (std::uint32_t i = 0; i < effects; ++i) placed[i]->Attach(voice, std::int32_t(i));
    }
    plat::audio::EffectChain Chain() const { return {descriptors, count}; }
};

}  // namespace

MasterBusXA2::MasterBusXA2(const BusConfig& entry, std::int32_t masteringChannels, std::int32_t downmixChannels,
                           IEffect* const* masteringEffects, IEffect* const* downmixEffects)
    : MasterBus(entry) {
    plat::audio::Engine* engine = AudioXA2::GetEngine();
    if (!engine) return;

    ChainBuilder master;
    master.Build(masteringEffects, masteringChannels);
    plat::audio::Result result = plat::audio::kOk;
    plat::audio::Effect* meter = engine->createVolumeMeter(&result);
    if (meter) {
        // Added last, so it sits behind the effects and takes the channel count they end with. It
        // starts disabled and is not in placed, so Attach passes it by.
        master.descriptors[master.count++] = {meter, false, master.channels};
    } else {
        SdLog(2, "[sd][Driver][XA2] the volume meter cannot be made (0x%x): the master chain goes without it", result);
    }
    if (engine->createMasteringVoice(&mastering_, std::uint32_t(masteringChannels), AudioXA2::GetMasteringSampleRate(), 0,
                                     master.Chain()) != plat::audio::kOk) {
        mastering_ = nullptr;
        SdLog(2, "[sd][Driver][XA2] Error: CreateMasteringVoice");
        AudioXA2::SetSilent(true);
    }
    AudioXA2::NoteNullOutput();  // the device may have failed only when the voice opened it
    master.Attach(mastering_);
    if (meter) meter->release();  // the voice holds its own reference
    AudioXA2::SetMasteringVoice(mastering_);
    // Without a mastering voice no downmix voice is made.
    if (!mastering_) return;

    ChainBuilder down;
    down.Build(downmixEffects, downmixChannels);
    if (engine->createSubmixVoice(&downmix_, std::uint32_t(downmixChannels), AudioXA2::GetSubmixSampleRate(), 255, {},
                                  down.Chain()) != plat::audio::kOk) {
        downmix_ = nullptr;
        SdLog(2, "[sd][Driver][XA2] Error: CreateMasteringVoice");
    }
    AudioXA2::SetDownmixVoice(downmix_);
    if (downmix_) down.Attach(downmix_);
}

MasterBusXA2::~MasterBusXA2() {
    // Torn down in reverse order of creation, and each published pointer is cleared so that
    // AudioXA2 does not keep a destroyed voice.
    if (downmix_) {
        downmix_->destroy();
        AudioXA2::SetDownmixVoice(nullptr);
    }
    if (mastering_) {
        mastering_->disableEffect(0, 0);
        mastering_->destroy();
        AudioXA2::SetMasteringVoice(nullptr);
    }
}

void MasterBusXA2::Update(std::int32_t elapsedMs) {
    // When no fade is running, the voice keeps the volume it was last given.
    if (!volume_.IsActive()) return;
    volume_.Update(elapsedMs);
    if (mastering_) mastering_->setVolume(volume_.GetValue(), 0);
}

// Any duration bit in the word starts a fade, which reaches the voice through later Update calls.
// With none, the volume is applied at once and stored, so the next fade has the right starting
// value.
void MasterBusXA2::SetVolume(float volume, std::uint32_t timeWord) {
    if (timeWord & DynamicValue::kDurationMask) {
        volume_.MoveTo(volume, timeWord);
        return;
    }
    if (mastering_) mastering_->setVolume(volume, 0);
    volume_.Set(volume);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
