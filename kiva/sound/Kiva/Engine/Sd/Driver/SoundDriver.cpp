/*
 * Turns engine sound requests into work for the bank registry, the sound container, the bus
 * environment and the page of placed sounds, and runs their periodic updates. A play call packs
 * its arguments into a PlayRequest, and StartSound then takes one of three ways: a stream bank's
 * sound, an object placed on the page, or an unplaced sound registered on its bus. Buses and
 * tracks know sounds only by id and look them up in the container through one access object. The
 * container and the registry may each be null after a failed allocation, and the forwarding
 * methods then answer 0, false or nothing.
 */
#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <Kiva/Engine/Sd/Absent.h>
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/Bus.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/IPlacedSoundHost.h>
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/AudioXA2.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

using Common::GetTimeMilliseconds;

// Process-wide: placed-sound ids have the top bit set and never meet the container's ids.
std::atomic<std::uint32_t> gPlacedSerial{0x80000000u};

constexpr std::size_t kSoundParamReverbPresetAt = 13;  // 1..4, 0 for none

// Zero and negative times become 0, which means no fade; testing the sign before the cast keeps -1
// from turning into a huge unsigned duration. A positive time keeps only the bits of the duration
// mask.
std::uint32_t FadeWord(std::int32_t ms) {
    return ms > 0 ? std::uint32_t(ms) & DynamicValue::kDurationMask : 0;
}

}  // namespace

// How buses and tracks reach the sounds of the container, by id.
class SoundDriver::SoundAccess : public SdMemoryAllocator, public BusSoundAccess, public LinkedSoundAccess {
public:
    // The container is borrowed: deleting the access object leaves it alone.
    explicit SoundAccess(SoundContainer* sounds) : sounds_(sounds) {}
    // Looks the id up afresh on each call, so a controller may outlive its sound. A sound that is
    // gone gives null, and the methods below then do nothing or answer 0 or false. The
    // controller's page plays no part here.
    RootSound* Find(const SoundController& c) { return sounds_->FindSound(c.id); }

    bool IsValid(const SoundController& c) override { return Find(c) != nullptr; }
    std::int32_t GetState(const SoundController& c) override {
        RootSound* s = Find(c);
        return s ? std::int32_t(s->GetState()) : 0;
    }
    std::int32_t GetBusNumber(const SoundController& c) override {
        RootSound* s = Find(c);
        return s ? s->GetBusNumber() : 0;
    }
    std::int32_t GetPriority(const SoundController& c) override {
        RootSound* s = Find(c);
        return s ? s->GetPriority() : 0;
    }
    std::uint32_t GetCreateOrder(const SoundController& c) override {
        RootSound* s = Find(c);
        return s ? s->GetCreateOrder() : 0;
    }
    void SetParentVolume(const SoundController& c, float volume) override {
        if (RootSound* s = Find(c)) s->SetParentVolume(volume);
    }
    // This overload takes signed milliseconds and converts them with FadeWord; the unsigned one
    // further down passes its fade time on as it comes. The argument's type alone picks between
    // them.
    void Stop(const SoundController& c, std::int32_t fadeMs) override {
        if (RootSound* s = Find(c)) s->Stop(FadeWord(fadeMs));
    }
    void Pause(const SoundController& c, std::int32_t fadeMs) override {
        if (RootSound* s = Find(c)) s->Pause(FadeWord(fadeMs));
    }
    void Resume(const SoundController& c, std::int32_t fadeMs) override {
        if (RootSound* s = Find(c)) s->Resume(FadeWord(fadeMs));
    }

    // Linked sounds of tracks.
    void Play(const SoundController& c, std::int32_t offsetMs) override {
        RootSound* s = Find(c);
        if (!s) return;
        // The offset has to be in place before Play starts the sound. Zero or a negative offset
        // leaves the sound's own start offset as it was.
        if (offsetMs > 0) s->SetStartOffset(offsetMs);
        s->Play();
    }
    void Stop(const SoundController& c, std::uint32_t fadeTime) override {
        if (RootSound* s = Find(c)) s->Stop(fadeTime);
    }
    void Pause(const SoundController& c) override {
        if (RootSound* s = Find(c)) s->Pause(0);
    }
    void Resume(const SoundController& c) override {
        if (RootSound* s = Find(c)) s->Resume(0);
    }
    bool IsPlaying(const SoundController& c) override {
        RootSound* s = Find(c);
        // An id that is no longer found counts as not playing, the same answer as for a finished
        // sound.
        return s && !s->IsFinished();
    }
    void SetVolume(const SoundController& c, float volume) override {
        if (RootSound* s = Find(c)) s->SetVolume(volume, 0);
    }
    void SetPitch(const SoundController& c, float pitch) override {
        if (RootSound* s = Find(c)) s->SetPitch(pitch, 0);
    }
    void SetPan(const SoundController& c, float pan) override {
        if (RootSound* s = Find(c)) s->SetPanOffset(pan, 0);
    }
    // A send level is kept per track, so the one value is written to each track of the sound. The
    // track method takes the level first and the index second, the reverse of this one.
    void SetSendLevel(const SoundController& c, std::int32_t index, float level) override {
        if (RootSound* s = Find(c))
            for (std::int32_t i = 0; i < s->GetTrackCount(); ++i) s->GetTrack(i)->SetSendLevel(level, index, 0);
    }

private:
    SoundContainer* sounds_;
};

SoundDriver::SoundDriver(const ConfigReader& config) {
    // Both clocks start at the present time, so the first self-timed update measures from
    // construction and not from zero.
    lastUpdateVSync_ = lastUpdateMsec_ = GetTimeMilliseconds();
    SoundEnvironment::Create(config);
    VoicePool::Initialize(config.maxSounds);
    // The number of sounds set aside for streams lies between 0 and maxSounds. With maxSounds 32,
    // a maxStreams of 40 reserves 32, one of 8 reserves 8 and one of -1 reserves none; with
    // streamReservation off it is 0 whatever maxStreams says.
    const std::int32_t reserved =
        config.streamReservation ? (config.maxStreams < 0 ? 0 : std::min(config.maxStreams, config.maxSounds)) : 0;
    sounds_ = new (kLabelSoundDriver) SoundContainer(config.maxSounds, reserved);
    if (!sounds_) SdLog(1, "[SD][DRIVER] the sound container cannot be allocated: no sound will play");
    // The access object needs the container, so without one neither buses nor tracks are given a
    // way to reach sounds.
    access_ = sounds_ ? new (kLabelSoundDriver) SoundAccess(sounds_) : nullptr;
    if (access_) {
        SetBusSoundAccess(access_);
        SetLinkedSoundAccess(access_);
    }
    banks_ = new (kLabelSoundDriver) BankContainer(config.maxBanks);
    if (!banks_) SdLog(1, "[SD][DRIVER] the bank registry cannot be allocated: every bank is refused");
    // Without streaming no thread is made, which is why the destructor asks HasStreamReadThread
    // before it cancels and shuts down.
    if (!config.noStreaming) {
        Common::ThreadParameters parameters;
        parameters.name = "KivaSd StreamHandler";
        parameters.stackSize = 0x10000;
        parameters.priority = config.streamReadThreadPriority;
        parameters.idealProcessor = -1;
        CreateStreamReadThread(parameters);
    }
    volumeCurveType_ = 3;
    timerVsyncProcessor_ = config.timerVsyncProcessor;
    timerMsecProcessor_ = config.timerMsecProcessor;
    outputChannels_ = config.outputChannels;
    // Set last, once the parts exist: while it is false, UpdateVSYNC returns at once and
    // UpdateMSEC leaves the container alone.
    updateEnabled_ = true;
}

SoundDriver::~SoundDriver() {
    // Reading ends before anything is deleted, so the thread is not working on a request while
    // sounds and banks go away.
    if (HasStreamReadThread()) {
        CancelAllRequests(true);
        ShutdownStreamReadThread();
    }
    updateEnabled_ = false;
    // Unfinished sounds are only reported; the container is deleted all the same.
    if (!AreAllSoundsStopped()) SdLog(2, "[SD][DRIVER] ..not finished all sound.");
    delete sounds_;
    sounds_ = nullptr;
    SetLinkedSoundAccess(nullptr);
    // The bus access is cleared only while it is still this driver's own, so one set by somebody
    // else stays. Both hooks are cleared before the object behind them is deleted.
    if (GetBusSoundAccess() == access_) SetBusSoundAccess(nullptr);
    delete access_;
    VoicePool::Shutdown();
    // Banks go after the sounds, because a sound is created from a bank and the container can
    // still be asked about it.
    delete banks_;
    SoundEnvironment::Destroy();
}

// The first page bound stays for the driver's life; later calls change nothing. The driver does
// not own it and never deletes it.
void SoundDriver::BindDefaultPage(IPlacedSoundHost* page) {
    if (!page_) page_ = page;
}

std::uint32_t SoundDriver::AddStreamBankFromReader(IStreamLowerReader* reader, void* buffer, std::uint32_t size) {
    return banks_ ? banks_->AddStreamBankFromReader(reader, buffer, size) : 0;
}

std::uint32_t SoundDriver::AddStreamBank(IStreamReaderEx* reader, void* buffer, std::uint32_t size) {
    return banks_ ? banks_->AddStreamBank(reader, buffer, size) : 0;
}

std::uint32_t SoundDriver::AddBankWithParameters(IBankSource* source, const void* owner) {
    return banks_ ? banks_->AddBankWithParameters(source, owner) : 0;
}

std::uint32_t SoundDriver::AddBankFromSource(IBankSource* source) {
    return banks_ ? banks_->AddBankFromSource(source) : 0;
}

std::uint32_t SoundDriver::AddBank(void* image, bool toolBank, std::size_t length) {
    return banks_ ? banks_->AddBank(image, toolBank, length) : 0;
}

// Both callers hold lock_ and have ruled out a null bank, which is used here without a test.
bool SoundDriver::IsBankBusy(Bank* bank) {
    // A live sound of the bank that has not finished also keeps it.
    return bank->GetUseCount() > 0 || (sounds_ && sounds_->HasPlayingSound(bank));
}

bool SoundDriver::RemoveBank(std::uint32_t bankId, bool force) {
    // StartSound holds this same lock, so no play can start a sound of the bank between the busy
    // test and the removal.
    plat::os::ScopedCriticalSection guard(lock_);
    // With force, the bank's sounds and placed sounds are stopped first (sound container,
    // layout manager).
    Bank* bank = banks_ ? banks_->GetBank(bankId) : nullptr;
    if (!bank) return true;
    if (IsBankBusy(bank)) return false;
    return banks_->RemoveBank(bankId);
}

// The lock is released on return, so the answer can be out of date by the time the caller acts on
// it; RemoveBank makes its own test. An unknown id answers true, in step with RemoveBank.
bool SoundDriver::IsBankRemovable(std::uint32_t bankId) {
    plat::os::ScopedCriticalSection guard(lock_);
    Bank* bank = banks_ ? banks_->GetBank(bankId) : nullptr;
    return !bank || !IsBankBusy(bank);
}

bool SoundDriver::FindSoundByLabelNumber(std::int32_t label, std::uint32_t* bankId, std::int32_t* index) {
    // Without a registry the log line is written here, and bankId and index are left as the caller
    // had them.
    if (!banks_) {
        SdLog(2, "[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: %d)", label);
        return false;
    }
    return banks_->FindSoundByLabelNumber(label, bankId, index);
}

BankController& SoundDriver::GetBankControllerByLabel(BankController& out, std::int32_t label) {
    Bank* bank = banks_ ? banks_->FindBankByLabelNumberLocked(label) : nullptr;
    // The controller is always overwritten, with id 0 when no bank holds the label, so an old
    // value in it never survives.
    out = BankController{bank ? bank->GetId() : 0};
    return out;
}

std::uint32_t SoundDriver::GetStaticBankId() {
    return banks_ ? banks_->GetStaticBankId() : 0;
}
Bank* SoundDriver::GetStaticBank() {
    return banks_ ? banks_->GetStaticBank() : nullptr;
}
Bank* SoundDriver::FindBankByNumber(std::int32_t number) {
    return banks_ ? banks_->FindBankByNumber(number) : nullptr;
}
void SoundDriver::SetStreamBanksHold(bool hold) {
    if (banks_) banks_->SetStreamBanksHold(hold);
}
std::uint32_t SoundDriver::GetBankMemoryUsage(std::int32_t category) {
    return banks_ ? banks_->GetBankMemoryUsage(category) : 0;
}
std::uint32_t SoundDriver::GetBankMemorySize(std::int32_t category) {
    return banks_ ? banks_->GetBankMemorySize(category) : 0;
}
std::int32_t SoundDriver::GetBankLabels(std::int32_t* out, std::int32_t capacity, std::int32_t category) {
    return banks_ ? banks_->GetBankLabels(out, capacity, category) : 0;
}
std::int32_t SoundDriver::GetRemainingBankCount() {
    // Without a registry this is 0, the same as for a full one, which fits the fact that every
    // bank is then refused.
    return banks_ ? banks_->GetMaxBanks() - banks_->GetBankCount() : 0;
}
std::int32_t SoundDriver::GetBankCountInUse() {
    return banks_ ? banks_->GetBankCount() : 0;
}
void SoundDriver::BeginBankIteration(BankIterator* iterator) {
    // Without a registry the iterator is left unwritten; NextBank then answers false before it
    // looks at it, so the usual loop ends at once.
    if (banks_) banks_->BeginBankIteration(iterator);
}
bool SoundDriver::NextBank(BankIterator* iterator) {
    return banks_ && banks_->NextBank(iterator);
}
bool SoundDriver::BankExists(std::uint32_t bankId) {
    return banks_ && banks_->BankExists(bankId);
}

void SoundDriver::UpdateVSYNC(std::int32_t elapsedMs) {
    if (!updateEnabled_) return;
    // Sounds, then the global pitch and the tracks, voices, buses and effects, then banks.
    if (sounds_) sounds_->Update(elapsedMs);
    // Read before the update, so that a pitch move which ends within this frame is still reported
    // to the tracks.
    const bool pitchMoved = globalPitch_.IsActive();
    globalPitch_.Update(elapsedMs);
    if (sounds_) sounds_->UpdateTracks(elapsedMs, pitchMoved);
    VoicePool::UpdateReleasing(elapsedMs);
    SoundEnvironment::UpdateEffects(elapsedMs);
    if (banks_) banks_->UpdateBanks();
}

void SoundDriver::UpdateMSEC() {
    const std::uint64_t now = GetTimeMilliseconds();
    const std::uint64_t elapsed = now - lastUpdateMsec_;
    // The gap is capped before the cast, so it fits 32 bits and a long stall does not make sounds
    // leap ahead: after 5000 ms without a call the container gets 1000 and the other 4000 are
    // dropped.
    if (updateEnabled_ && sounds_) sounds_->UpdateMsec(std::int32_t(elapsed > 1000 ? 1000 : elapsed));
    // The clock moves on even while updates are disabled, so switching them on again does not hand
    // in the whole disabled time.
    lastUpdateMsec_ = now;
}

void SoundDriver::UpdateVSYNCSelfTimed() {
    const std::uint64_t now = GetTimeMilliseconds();
    const std::uint64_t elapsed = now - lastUpdateVSync_;
    // Stored before the enabled test for the same reason as in UpdateMSEC: time spent disabled is
    // not made up later. UpdateVSYNC itself never writes this clock.
    lastUpdateVSync_ = now;
    if (!updateEnabled_) return;
    UpdateVSYNC(std::int32_t(elapsed > 1000 ? 1000 : elapsed));
}

SoundController& SoundDriver::PlaySoundByLabel(SoundController& out, std::int32_t label,
                                               const float* position, std::uint8_t optionA,
                                               std::uint32_t userLow, std::uint32_t userHigh,
                                               std::uint8_t optionB) {
    // The values are positional and must follow the field order of PlayRequest. The two zeros are
    // the bank id and the sound index, which a play by label does not use.
    PlayRequest r{&out, 0, 0, label, PlayRequest::kByLabel, optionA, position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::PlaySound(SoundController& out, std::uint32_t bankId, std::int32_t index,
                                        const float* position, std::uint8_t optionA, std::uint32_t userLow,
                                        std::uint32_t userHigh, std::uint8_t optionB) {
    PlayRequest r{&out,    bankId,   index,   0,        PlayRequest::kByBankId,
                  optionA, position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::PlaySoundByLabelUnplaced(SoundController& out, std::int32_t label,
                                                       const float* position, std::uint32_t userLow,
                                                       std::uint32_t userHigh, std::uint8_t optionB) {
    // optionA is fixed at 0 for unplaced plays. The position travels along in the request, but
    // only the placed way in StartSound reads it.
    PlayRequest r{&out, 0,        0,       label,    PlayRequest::kByLabel | PlayRequest::kUnplaced,
                  0,    position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::PlaySoundUnplaced(SoundController& out, std::uint32_t bankId,
                                                std::int32_t index, const float* position,
                                                std::uint32_t userLow, std::uint32_t userHigh,
                                                std::uint8_t optionB) {
    PlayRequest r{&out, bankId,   index,   0,        PlayRequest::kByBankId | PlayRequest::kUnplaced,
                  0,    position, userLow, userHigh, optionB};
    return StartSound(r);
}

SoundController& SoundDriver::StartSound(const PlayRequest& request) {
    // Held to the end of the play: it keeps RemoveBank from taking the bank away and guards the
    // table of placed sounds that CreatePlacedSound fills.
    plat::os::ScopedCriticalSection guard(lock_);
    SoundController& out = *request.out;
    // Emptied first, so each early return below hands back an empty controller. request.out must
    // not be null.
    out = SoundController{};
    if (!banks_) return out;
    Bank* bank = (request.flags & PlayRequest::kByBankId)
                     ? banks_->GetBank(request.bankId)
                     : banks_->FindBankByLabelNumberLocked(request.labelNumber);
    if (!bank) return out;
    // A one-sound stream bank's sound is made before its head is read: it prepares itself.
    if (bank->GetKind() == Bank::kKindStream) {
        // There is no record yet, so null is passed for it, and the steps below are skipped: no
        // attributes, no reverb preset, no user data and no registration on a bus.
        RootSound* sound = sounds_ ? sounds_->CreateSound(bank, nullptr, request.optionA, request.optionB, 0) : nullptr;
        if (sound) out = SoundController{sound->GetId(), page_};
        return out;
    }
    // The registry lock covers the lookups and the copy of the attribute record. The entry pointer
    // is still read after Unlock, which relies on lock_ keeping RemoveBank out.
    banks_->Lock();
    const std::uint8_t* entry = (request.flags & PlayRequest::kByBankId)
                                    ? banks_->GetSoundRecord(bank->GetId(), request.soundIndex)
                                    : bank->FindSoundRecord(request.labelNumber);
    // The attribute record starts all zero; the bank's own record is copied in.
    std::uint8_t attribute[Qzb::kSoundAttributeSize] = {};
    // When the record carries the environment-attribute flag, the bank's own attributes are not
    // copied. The record then stays all zero, and StartUnplacedSound skips ApplyAttribute because
    // the word at offset 2 is 0.
    if (entry && !(Qzb::U16(entry + Qzb::kFlagsAt) & Qzb::kFlagEnvironmentAttribute))
        if (const std::uint8_t* own = bank->FindSoundAttribute(entry)) std::memcpy(attribute, own, sizeof attribute);
    // The sound's parameter record names the reverb preset it wants (0: none).
    std::int32_t preset = -1;
    if (entry) {
        const std::uint8_t* param = (request.flags & PlayRequest::kByBankId)
                                        ? banks_->GetSoundParam(bank->GetId(), request.soundIndex)
                                        : bank->FindSoundParam(request.labelNumber);
        // -1 and 0 differ: without a parameter record preset stays -1 and the reverb is left
        // alone, while a stored 0 is passed on as a change to no preset.
        if (param) preset = param[kSoundParamReverbPresetAt];
    }
    banks_->Unlock();
    if (!entry) return out;
    if (preset >= 0) {
        ReverbController reverb;
        GetReverbController(reverb, 0);
        // Selected only on a change, so repeated plays with the same preset do not set the reverb
        // again. This happens before the sound is accepted, so a play that is refused further down
        // may still have switched it.
        if (preset != reverb.GetPreset()) reverb.SelectPreset(preset);
    }
    const std::int32_t bus = entry[1];
    if (SoundEnvironment::Is3D(bus) && !(request.flags & PlayRequest::kUnplaced)) {
        // Placed sounds live on the layout's page.
        if (!page_) {
            NoteAbsent(AbsentPart::kLayoutManager);
            // The label is bank number times 1000 plus the sound number, read low byte first. Bank
            // 12 with bytes 0x22 and 0x01 gives 12000 + 290 = 12290.
            SdLog(2, "[SD][DRIVER] a placed sound needs the sound layout: label %d not started",
                  bank->GetBankNumber() * 1000 + (entry[12] | entry[13] << 8));
            return out;
        }
        // The page takes a sound by index, so a play by label has to translate its label first; a
        // negative index means the bank does not have it.
        std::int32_t index = request.soundIndex;
        if (!(request.flags & PlayRequest::kByBankId)) {
            banks_->Lock();
            index = bank->FindSoundIndex(request.labelNumber);
            banks_->Unlock();
            if (index < 0) return out;
        }
        const std::int32_t serial =
            CreatePlacedSound(bank->GetId(), index, request.userDataLow, request.userDataHigh, request.optionB);
        // Compared with 0 and not with "greater than 0": serials have the top bit set and are
        // negative as signed numbers, 0x80000001 being -2147483647.
        if (!serial) return out;
        // The position can be set only now that the object exists on the page. The pointer must
        // lead to four floats; without one the object keeps the position it was registered with.
        if (request.position) {
            const float* p = request.position;
            page_->SetObjectPos(serial, Math::Vector{p[0], p[1], p[2], p[3]});
        }
        out = SoundController{serial, page_};
        return out;
    }
    const std::int32_t id = sounds_ ? StartUnplacedSound(bank, entry, attribute, request) : 0;
    // An unplaced sound belongs to the container alone, so its controller carries no page.
    if (id) out = SoundController{id, nullptr};
    return out;
}

std::int32_t SoundDriver::StartUnplacedSound(Bank* bank, const std::uint8_t* entry, std::uint8_t* attribute,
                                             const PlayRequest& request) {
    // The attribute buffer is StartSound's local copy, so the range and flag written below never
    // reach the bank's own record.
    const std::uint8_t flags = attribute[6];
    const std::uint32_t label = std::uint32_t(bank->GetBankNumber() * 1000 + Qzb::U16(entry + Qzb::kSoundNumberAt));
    if (flags & 0x0C) {
        // The range is the sound itself, or its whole bank.
        const std::uint32_t low = (flags & 4) ? label : std::uint32_t(bank->GetBankNumber() * 1000);
        const std::uint32_t high = (flags & 4) ? label : low + 999;
        Qzb::PutU32(attribute + 8, low);
        Qzb::PutU32(attribute + 12, high);
        attribute[6] = std::uint8_t(flags | 2);
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 0x100000005.
    const std::uint64_t userData = std::uint64_t(request.userDataHigh) << 32 | request.userDataLow;
    std::int32_t level = 0;
    std::uint8_t stoppedRandom = 0;
    if (Qzb::U16(attribute + 2) != 0 && attribute[0] >= 1) {
        level = sounds_->ApplyAttribute(attribute, entry, userData, &stoppedRandom, nullptr);
        // Own action code 7 refuses the new sound. ApplyAttribute has already run by then, so
        // whatever it did to other sounds stands although nothing starts.
        if (SoundContainer::OwnActionCode(attribute, level) == 7) return 0;
    }
    const std::int32_t bus = entry[1];
    // Asked after ApplyAttribute, so the bus is judged as that call left it, and before
    // CreateSound, so a refusal leaves no sound to take back.
    if (!SoundEnvironment::CanAcceptSound(std::uint32_t(bus))) return 0;
    RootSound* sound = sounds_->CreateSound(bank, entry, request.optionA, 1, request.optionB);
    if (!sound) return 0;
    sound->SetUserData(userData);
    if (stoppedRandom && (entry[3] == 2 || entry[3] == 12)) sound->SetStoppedRandom(true);
    const SoundController controller{sound->GetId(), nullptr};
    // Sounds on bus 0, the master bus, are not registered with it.
    if (Bus* b = SoundEnvironment::GetBus(bus); b && bus != 0) b->AddSound(controller);
    // Comes last because the own action works on the finished sound, with its user data set and
    // its bus joined. Without usable attributes the level passed is 0.
    sounds_->ApplyOwnAction(attribute, level, sound);
    return sound->GetId();
}

std::uint32_t SoundDriver::NextPlacedSerial() {
    // fetch_add returns the value before the addition, hence the + 1. Being atomic, it gives
    // concurrent callers different serials even without the driver lock.
    return gPlacedSerial.fetch_add(1) + 1;
}

std::int32_t SoundDriver::CreatePlacedSound(std::uint32_t bankId, std::int32_t index, std::uint32_t userLow,
                                            std::uint32_t userHigh, std::uint8_t optionB) {
    if (!page_) return 0;
    const std::int32_t serial = std::int32_t(NextPlacedSerial());
    const std::int32_t id =
        page_->RegisterFromBank(bankId, index, serial, std::int32_t(userLow), std::int32_t(userHigh), optionB);
    // A refusal by the page still uses up the serial; the next attempt gets a new one.
    if (id == 0) return 0;
    // The table is tidied only when full. If 56 of the 256 entries have left the page, the other
    // 200 move up in order, the new one goes to slot 200 and the count becomes 201.
    if (dynamicCount_ == kDynamicCapacity) {
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < dynamicCount_; ++i)
            if (page_->HasObject(dynamic_[i])) dynamic_[kept++] = dynamic_[i];
        // All entries are still on the page, so the oldest one slides out to make room. Only this
        // table forgets it; the object stays on the page and is no longer reached by
        // deleteAllDynamicSoundObjects.
        if (kept == kDynamicCapacity) {
            for (std::int32_t i = 1; i < kept; ++i) dynamic_[i - 1] = dynamic_[i];
            --kept;
        }
        dynamicCount_ = kept;
    }
    dynamic_[dynamicCount_++] = id;
    return id;
}

void SoundDriver::deleteAllDynamicSoundObjects() {
    // Entries may have left the page on their own since they were noted, so each is checked before
    // removal. The count goes back to 0 even without a page.
    if (page_)
        for (std::int32_t i = 0; i < dynamicCount_; ++i)
            if (page_->HasObject(dynamic_[i])) page_->RemoveObject(dynamic_[i], 0);
    dynamicCount_ = 0;
}

namespace testing {
void ResetPlacedSerial() {
    gPlacedSerial.store(0x80000000u);
}
}  // namespace testing

SoundController& SoundDriver::GetSoundController(SoundController& out, std::int32_t soundId) {
    // The id is not checked: a controller for a sound that is gone or never existed looks the same
    // as any other.
    out = SoundController{soundId, page_};
    return out;
}

BankController& SoundDriver::GetBankController(BankController& out, std::uint32_t bankId) {
    out = BankController{bankId};
    return out;
}

BusController& SoundDriver::GetBusController(BusController& out, std::int32_t bus) {
    // All negative bus numbers are folded into -1, so there is a single value for no bus.
    out = BusController{bus < 0 ? -1 : bus};
    return out;
}

ReverbController& SoundDriver::GetReverbController(ReverbController& out, std::int32_t index) {
    out = ReverbController{};
    if (SoundEnvironment::GetReverb(index)) out.index = index;
    return out;
}

EffectController& SoundDriver::GetSpareEffectControllerA(EffectController& out, std::int32_t) {
    out = EffectController{};  // a table that is never filled
    return out;
}

EffectController& SoundDriver::GetGranularSynthesizerController(EffectController& out, std::int32_t index) {
    out = EffectController{SoundEnvironment::GetGranularSynthesizer(index)};
    return out;
}

EffectController& SoundDriver::GetCompressorController(EffectController& out, std::int32_t index) {
    out = EffectController{SoundEnvironment::GetCompressor(index)};
    return out;
}

EffectController& SoundDriver::GetGranularPitchShiftController(EffectController& out, std::int32_t index) {
    out = EffectController{SoundEnvironment::GetGranularPitchShift(index)};
    return out;
}

EffectController& SoundDriver::GetSpareEffectControllerB(EffectController& out, std::int32_t) {
    out = EffectController{};
    return out;
}

EffectController& SoundDriver::GetBusEffectController(EffectController& out, std::int32_t bus, std::int32_t position) {
    // Empty unless an environment filled the bus effect table.
    out = EffectController{SoundEnvironment::GetBusEffect(bus, std::uint32_t(position))};
    return out;
}

void SoundDriver::StopAllSounds(std::int32_t fadeMs) {
    if (sounds_) sounds_->StopAll(fadeMs);
}

bool SoundDriver::AreAllSoundsStopped() {
    // Without a container there is nothing to play, so the answer is true and the destructor logs
    // no warning.
    return !sounds_ || sounds_->AllStopped();
}

void SoundDriver::PauseAllSounds(bool pause, std::int32_t fadeMs) {
    if (sounds_) sounds_->PauseAll(pause, fadeMs);
}

void SoundDriver::SetMasterVolume(float volume, std::int32_t timeMs) {
    SoundEnvironment::SetMasterBusVolume(volume, timeMs > 0 ? std::uint32_t(timeMs) & DynamicValue::kDurationMask : 0);
}

std::int32_t SoundDriver::GetSoundCount() {
    return sounds_ ? sounds_->GetSoundCount() : 0;
}

std::int32_t SoundDriver::GetSoundIds(std::int32_t* out, std::int32_t capacity) {
    return sounds_ && out ? sounds_->GetSoundIds(out, capacity, false) : 0;
}

// Acts on the page's objects, while StopAllSounds goes to the container. fadeTicks may be null,
// which means a fade time of 0; otherwise it is in ticks and is converted to milliseconds.
void SoundDriver::StopPageSounds(const std::uint32_t* fadeTicks) {
    if (!page_) {
        NoteAbsent(AbsentPart::kLayoutManager);
        return;
    }
    page_->RemoveGroup(-1, fadeTicks ? TicksToMilliseconds(*fadeTicks) : 0);
}

std::int32_t SoundDriver::GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity) {
    return sounds_ && out ? sounds_->GetPlayingSoundBanks(out, capacity) : 0;
}

void SoundDriver::DumpSounds() {
    if (sounds_) sounds_->Dump();
}

// The encoder and the downmixer are switched in their voice's chain; without one the switch
// does nothing and the query answers false.
void SoundDriver::SetProLogicEncodingEnabled(bool on) {
    // The effect stays in its chain and is only bypassed, so the sense is inverted: on means not
    // bypassed.
    if (IEffect* encoder = SoundEnvironment::GetProLogicEncoder()) encoder->SetBypass(!on);
}
bool SoundDriver::IsProLogicEncodingEnabled() const {
    IEffect* encoder = SoundEnvironment::GetProLogicEncoder();
    return encoder && !encoder->IsBypassed();
}
void SoundDriver::SetStereoDownmixEnabled(bool on) {
    if (IEffect* downmixer = SoundEnvironment::GetStereoDownmixer()) downmixer->SetBypass(!on);
}
bool SoundDriver::IsStereoDownmixEnabled() const {
    IEffect* downmixer = SoundEnvironment::GetStereoDownmixer();
    return downmixer && !downmixer->IsBypassed();
}

void SoundDriver::SetGlobalPitch(float factor, std::int32_t timeMs) {
    // Tested before the floor because a NaN compares false with 0.25 and would pass through it
    // into the global pitch.
    if (!std::isfinite(factor)) {
        SdLog(2, "[SD][DRIVER] SetGlobalPitch: the factor is not a finite number; ignored");
        return;
    }
    // 0.1, 0 and -2 all become 0.25; there is no upper limit.
    if (factor <= 0.25f) factor = 0.25f;
    if (timeMs <= 0)
        globalPitch_.Set(factor);
    else
        globalPitch_.MoveTo(factor, std::uint32_t(timeMs) & DynamicValue::kDurationMask);
}

// Drives two targets with the same pitch and the same time, the global pitch and the granular
// pitch shifter, so they move together. Without the shifter neither is changed.
void SoundDriver::SetStringendoLevel(std::int32_t level) {
    IEffect* shifter = SoundEnvironment::GetGranularPitchShift(SoundEnvironment::GetStringendoEffectIndex());
    // exchange returns the earlier value, so the message is logged once per driver however often
    // the level is set.
    if (!shifter) {
        // The environment built from the configuration alone has no pitch shifters.
        if (!stringendoAbsentSaid_.exchange(true))
            SdLog(2, "[SD][DRIVER] SetStringendoLevel: no granular pitch shift %d; nothing changes",
                  SoundEnvironment::GetStringendoEffectIndex());
        return;
    }
    const float pitch = SoundEnvironment::GetStringendoValue(level);
    // Checked before either target is touched, so a bad table value leaves both as they were.
    if (!std::isfinite(pitch)) {
        SdLog(2, "[SD][DRIVER] SetStringendoLevel: the pitch of level %d is not a finite number; ignored", level);
        return;
    }
    const std::uint32_t timeWord = FadeWord(SoundEnvironment::GetStringendoFadeTime(level));
    // Unlike SetGlobalPitch, no 0.25 floor: the table may slow the game further.
    if (timeWord == 0)
        globalPitch_.Set(pitch);
    else
        globalPitch_.MoveTo(pitch, timeWord);
    // The pitch is handed over before the bypass is lifted, so the shifter does not come in with
    // its former setting. Nothing here bypasses it again afterwards.
    shifter->SetParameter(pitch, 0, timeWord);
    shifter->SetBypass(false);
}

std::int32_t SoundDriver::GetBusMaxSounds(std::int32_t bus) {
    return SoundEnvironment::GetCapacity(bus);
}
bool SoundDriver::IsBus3D(std::int32_t bus) {
    return SoundEnvironment::Is3D(bus);
}
std::int32_t SoundDriver::GetBusCount() {
    return SoundEnvironment::GetBusCount();
}

void SoundDriver::WriteStatusReport(TextBuilder& text) {
    text.AppendFormat("--Checker Ver.2--\n");
    text.AppendFormat("[Driver]\n");
    text.AppendFormat("updateEnabled= %d\n", int(updateEnabled_));
    text.AppendFormat("busReverbEnable= %d\n", int(busReverbEnabled_));
    text.AppendFormat("soundReverbEnable= %d\n", int(soundReverbEnabled_));
    text.AppendFormat("PLIIzEnable= %d\n", int(IsProLogicEncodingEnabled()));
    text.AppendFormat("busPLIIzEnable= %d\n", int(busSurroundEnabled_));
    text.AppendFormat("StereoDownmixEnable= %d\n", int(IsStereoDownmixEnabled()));
    text.AppendFormat("timerVsyncProcessor= %d\n", timerVsyncProcessor_);
    text.AppendFormat("timerMsecProcessor= %d\n", timerMsecProcessor_);
    text.AppendFormat("outputChannels= %d\n", outputChannels_);
    text.AppendFormat("volumeCurveType= %d\n", volumeCurveType_);
    // Only the low 32 bits of the clock are printed, and as a signed number: 3000000000 ms shows
    // as -1294967296. Differences between nearby reports are still usable.
    text.AppendFormat("lastUpdateVSync= %d\n", std::int32_t(std::uint32_t(lastUpdateVSync_)));
    text.AppendFormat("lastUpdateMsec= %d\n", std::int32_t(std::uint32_t(lastUpdateMsec_)));
    text.AppendFormat("RemainingBank= %d\n", GetRemainingBankCount());
    text.AppendFormat("UsingBank= %d\n", GetBankCountInUse());
    text.AppendFormat("BusCount= %d\n", GetBusCount());
    // Bus numbers from 0: the master bus is listed and the highest bus is not.
    for (std::int32_t i = 0; i < GetBusCount(); ++i) {
        Bus* bus = SoundEnvironment::GetBus(i);
        text.AppendFormat("Bus[%d] 3D= %d Rev=%d Pause= %d SPause= %d Vol= %f Play= %d/%d \n", i,
                          int(bus->GetConfig().is3D), SoundEnvironment::Exists(i), int(bus->IsPaused()),
                          int(SoundEnvironment::IsStaticPaused(i)), double(SoundEnvironment::GetVolume(i)),
                          bus->GetRegisteredCount(), bus->GetCapacity());
    }
    // Only reverb 0 is reported, and its line is left out when it does not exist.
    if (Reverb* reverb = SoundEnvironment::GetReverb(0)) {
        text.AppendFormat("Reverb No= %d TempNo= %d Bypass= %d Level= %.3f\n", reverb->GetNumber(), reverb->GetPreset(),
                          int(reverb->IsBypassed()), double(reverb->GetLevel()));
    }
    text.AppendFormat("SoundCount = %d\n", GetSoundCount());
    VoicePool::WriteReport(text);
    XA2::AudioXA2::WriteReport(text);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
