/*
 * Carries out the calls of small controller objects for sounds, banks, buses, reverbs and effects
 * on the objects of the running driver. A sound controller holds an id and a page: a positive id
 * is looked up in the sound container, a negative one belongs to a placed object and is answered
 * by the page. The helpers OnSound, Either and EitherDo make that choice under the locks and
 * supply a fallback when the target is gone. Banks, buses and reverbs are likewise reached by
 * number on a call, while an effect is reached by its pointer. Methods ending in Ticks convert
 * their times to milliseconds and forward to the plain method.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/Driver/IPlacedSoundHost.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {

using Guard = plat::os::ScopedCriticalSection;

// Null while there is no driver; the callers below test for it and answer their fallback or do
// nothing.
SoundContainer* Sounds() {
    SoundDriver* d = GetSoundDriver();
    return d ? d->GetSoundContainer() : nullptr;
}

// Null without a driver, as for Sounds.
BankContainer* Banks() {
    SoundDriver* d = GetSoundDriver();
    return d ? d->GetBankContainer() : nullptr;
}

// Turns milliseconds into the time word that fading values take. Zero and negative times give the
// word 0, and the mask keeps a long time out of the bits above the duration.
std::uint32_t FadeWord(std::int32_t ms) {
    return ms > 0 ? std::uint32_t(ms) & DynamicValue::kDurationMask : 0;
}

// A null pointer stands for no time and gives 0, so the Ticks methods accept null for their times.
std::int32_t Ms(const std::uint32_t* ticks) {
    return ticks ? TicksToMilliseconds(*ticks) : 0;
}

// A placed sound's object answers on the layout's page; without one, the defaults.
void PlacedRefuses(const char* what) {
    SdLog(2, "%s", what);
}

// A positive id taken over by the layout answers as its substitute layout id.
std::int32_t ResolveId(std::int32_t id) {
    // Negative ids already belong to the layout and 0 is no sound, so neither needs a lookup.
    if (id <= 0) return id;
    SoundContainer* c = Sounds();
    if (!c) return id;
    Guard guard(c->Lock());
    RootSound* s = c->FindSound(id);
    // The cast makes a substitute id with its top bit set negative: 0x80000005 becomes
    // -2147483643, which OnSound then treats as placed. The container lock ends with this
    // function, so the id is returned and not the sound, and OnSound looks it up again.
    return s && s->GetFakeLayoutId() ? std::int32_t(s->GetFakeLayoutId()) : id;
}

// Runs fn on the unplaced sound of the id under the global and sound locks; fallback when
// the id is not a live unplaced sound. placed runs for a placed (negative) id.
template <typename R, typename Fn, typename Placed>
R OnSound(std::int32_t storedId, R fallback, Fn fn, Placed placed) {
    // The locks are taken in the order global, sound container, and then the bank lock where fn
    // uses WithParam. New code should keep this order, since taking them the other way round on
    // another thread could deadlock.
    GlobalGuard global;
    const std::int32_t id = ResolveId(storedId);
    if (id == 0) return fallback;
    // The placed branch runs under the global lock but without the sound container's lock.
    if (id < 0) return placed();
    SoundContainer* c = Sounds();
    if (!c) return fallback;
    Guard guard(c->Lock());
    RootSound* s = c->FindSound(id);
    // fn runs while the container lock is held, so the sound pointer must not be kept beyond it.
    return s ? fn(s) : fallback;
}

// For calls without a result: the int is there just to satisfy the returning form above. A placed
// id is logged when a refusal text is given and silently ignored otherwise.
template <typename Fn>
void OnSound(std::int32_t storedId, Fn fn, const char* placedRefusal = nullptr) {
    OnSound<int>(
        storedId, 0,
        [&](RootSound* s) {
            fn(s);
            return 0;
        },
        [&] {
            if (placedRefusal) PlacedRefuses(placedRefusal);
            return 0;
        });
}

// Runs fn on the controller's page for a placed id, unplaced on the sound; fallback for
// id 0, a gone sound, or a placed id without a page.
template <typename R, typename Fn, typename OnPage>
R Either(std::int32_t storedId, IPlacedSoundHost* page, R fallback, Fn fn, OnPage onPage) {
    // The page is tested at the call, so a placed id on a controller without a page gives the
    // fallback and onPage can rely on a valid pointer.
    return OnSound<R>(storedId, fallback, fn, [&] { return page ? onPage(page) : fallback; });
}

// Either for calls without a result; a target that is gone makes the call do nothing.
template <typename Fn, typename OnPage>
void EitherDo(std::int32_t storedId, IPlacedSoundHost* page, Fn fn, OnPage onPage) {
    Either<int>(
        storedId, page, 0,
        [&](RootSound* s) {
            fn(s);
            return 0;
        },
        [&](IPlacedSoundHost* p) {
            onPage(p);
            return 0;
        });
}

Math::Vector ToVector(const float p[4]) {
    return Math::Vector(p[0], p[1], p[2], p[3]);
}

template <typename R, typename Fn>
R Query(std::int32_t storedId, R fallback, Fn fn) {
    return OnSound<R>(storedId, fallback, fn, [&] { return fallback; });
}

// Without the global lock: the sound container's own lock keeps the sound alive.
template <typename R, typename Fn>
R QueryUnlocked(std::int32_t storedId, R fallback, Fn fn) {
    // Zero and placed ids give the fallback at once. The id is not passed through ResolveId, so a
    // sound taken over by the layout still answers for itself here, unlike in OnSound.
    if (storedId <= 0) return fallback;
    SoundContainer* c = Sounds();
    if (!c) return fallback;
    Guard guard(c->Lock());
    RootSound* s = c->FindSound(storedId);
    return s ? fn(s) : fallback;
}

// The sound's SoundParam record, read under the bank lock; null when the bank is gone.
template <typename Fn>
bool WithParam(RootSound* s, Fn fn) {
    BankContainer* banks = Banks();
    // False here also covers a sound without a bank, so the callers need no test of their own.
    if (!banks || !s->GetBank()) return false;
    banks->Lock();
    // The bank is checked by its id before the sound's bank pointer is used, because that pointer
    // may outlast the bank. Swapping the two could read a bank that is gone.
    const std::uint8_t* param = banks->BankExists(s->GetBankId()) ? s->GetBank()->FindSoundParam(s->GetLabelNumber()) : nullptr;
    // fn runs inside the bank lock and has to copy what it needs; the record pointer is not to be
    // kept after the unlock.
    if (param) fn(param);
    banks->Unlock();
    return param != nullptr;
}

// Reads a 16-bit time at a byte offset of the record. Without a record the result stays 0, which
// Stop and StartWithFade then treat as no fade.
std::uint16_t ParamTime(RootSound* s, std::size_t at) {
    std::uint16_t ms = 0;
    WithParam(s, [&](const std::uint8_t* p) { ms = Qzb::U16(p + at); });
    return ms;
}

}  // namespace

// ---- SoundController

std::uint32_t SoundController::GetCreateOrder() const {
    return QueryUnlocked(id, 0u, [](RootSound* s) { return s->GetCreateOrder(); });
}

bool SoundController::IsWaitingForBus() const {
    return QueryUnlocked(id, false, [](RootSound* s) { return s->IsWaitingForBus(); });
}

bool SoundController::IsFinished() const {
    // Either of the two state bits 0x08 and 0x20 counts as finished: state 0x21 gives 0x20 and so
    // true. An id that is no longer in the container also answers true, so waiting for the end of
    // a sound does not hang on one already removed.
    return QueryUnlocked(id, true, [](RootSound* s) { return (s->GetState() & 0x28) != 0; });
}

void SoundController::AddCallback(ISoundCallback* callback) const {
    EitherDo(id, page, [&](RootSound* s) { s->AddCallback(callback); },
             [&](IPlacedSoundHost* p) { p->AddObjectCallback(id, callback); });
}

bool SoundController::IsValid() const {
    // Reaching the first function already proves that the sound exists, as OnSound calls it only
    // after a successful lookup.
    return Either(id, page, false, [](RootSound*) { return true; }, [&](IPlacedSoundHost* p) { return p->HasObject(id); });
}

void SoundController::Pause(std::int32_t fadeMs) const {
    EitherDo(
        id, page,
        [&](RootSound* s) {
            // The mark goes with a real fade and is set before the pause itself. With a time of 0
            // or less there is no mark and the word is 0.
            if (fadeMs > 0) s->SetFadeMark(1);
            s->Pause(FadeWord(fadeMs));
        },
        [&](IPlacedSoundHost* p) { p->PauseObject(id, fadeMs); });
}

void SoundController::Resume(std::int32_t fadeMs) const {
    EitherDo(
        id, page,
        [&](RootSound* s) {
            if (fadeMs > 0) s->SetFadeMark(1);
            // Mirrors Pause: the same mark rule and the same conversion of the time. A placed
            // object gets the plain milliseconds in both.
            s->Resume(FadeWord(fadeMs));
        },
        [&](IPlacedSoundHost* p) { p->ResumeObject(id, fadeMs); });
}

std::uint32_t SoundController::GetStatus() const {
    // The sound's state bits or the page's own status for the object; 0 stands for a target that
    // is gone.
    return Either(id, page, 0u, [](RootSound* s) { return s->GetState(); },
                  [&](IPlacedSoundHost* p) { return std::uint32_t(p->GetObjectStatus(id)); });
}

bool SoundController::IsPlaying() const {
    return Either(id, page, false, [](RootSound* s) { return s->IsPlaying(); },
                  [&](IPlacedSoundHost* p) { return p->IsObjectPlaying(id); });
}

void SoundController::SetVolume(float volume, std::int32_t fadeMs) const {
    // Refuses infinities as well as NaN, before any lock is taken, so the sound or object keeps
    // its last volume.
    if (!std::isfinite(volume)) {
        SdLog(2, "[sd][driver] SoundController::SetVolume input nan !!");
        return;
    }
    EitherDo(id, page, [&](RootSound* s) { s->SetVolume(volume, FadeWord(fadeMs)); },
             [&](IPlacedSoundHost* p) { p->SetObjectVolume(id, volume, fadeMs); });
}

void SoundController::SetSendVolume(std::int32_t index, float level, std::int32_t fadeMs) const {
    // Per-send levels exist for unplaced sounds here; a placed id is answered with the log line.
    OnSound(id, [&](RootSound* s) { s->SetSendLevel(level, index, FadeWord(fadeMs)); },
            "[sd][Driver] Err: SetSendVolume(SoundObject)");
}

void SoundController::SetSurroundVolume(const float* levels) const {
    // Tested before the locks, so a null array changes nothing and logs nothing.
    if (!levels) return;
    OnSound(id, [&](RootSound* s) { s->SetSurroundVolume(levels); },
            "[sd][Driver] ignore SetSurroundVolume: SOUND_ADAPTED_3D");
}

void SoundController::SetPosition(const float position[4]) const {
    if (!position) return;
    // For an unplaced sound this is the same call as in MovePosition. The two differ for a placed
    // object, where the page has one function for setting a position and another for moving to it.
    EitherDo(id, page, [&](RootSound* s) { s->SetPosition(position); },
             [&](IPlacedSoundHost* p) { p->SetObjectPos(id, ToVector(position)); });
}

void SoundController::MovePosition(const float position[4]) const {
    if (!position) return;
    EitherDo(id, page, [&](RootSound* s) { s->SetPosition(position); },
             [&](IPlacedSoundHost* p) { p->MoveObjectPos(id, ToVector(position)); });
}

// A placed object's state bits only.
void SoundController::SetFullVolume(bool on) const {
    EitherDo(id, page, [](RootSound*) {}, [&](IPlacedSoundHost* p) { p->SetObjectFullVolume(id, on); });
}
// As in SetFullVolume, an unplaced sound ignores the call; on the page the switch arrives as
// SetObjectForced.
void SoundController::SetFreeze(bool on) const {
    EitherDo(id, page, [](RootSound*) {}, [&](IPlacedSoundHost* p) { p->SetObjectForced(id, on); });
}
void SoundController::SetEveryFrame(bool on) const {
    EitherDo(id, page, [](RootSound*) {}, [&](IPlacedSoundHost* p) { p->SetObjectEveryFrame(id, on); });
}

void SoundController::SetPitch(float pitch, std::int32_t fadeMs) const {
    // The same guard as in SetVolume: a value that is not finite leaves the pitch as it was.
    if (!std::isfinite(pitch)) {
        SdLog(2, "[sd][driver] SoundController::SetPitch input nan !!");
        return;
    }
    EitherDo(id, page, [&](RootSound* s) { s->SetPitch(pitch, FadeWord(fadeMs)); },
             [&](IPlacedSoundHost* p) { p->SetObjectPitch(id, pitch, fadeMs); });
}

void SoundController::SetUserFilter(float value) const {
    EitherDo(id, page, [&](RootSound* s) { s->SetFilterParameter(value); },
             [&](IPlacedSoundHost* p) { p->SetObjectFilter(id, value); });
}

void SoundController::SetPanOffset(float offset, std::int32_t fadeMs) const {
    // No refusal text is passed, so a placed id is ignored without a log line.
    OnSound(id, [&](RootSound* s) { s->SetPanOffset(offset, FadeWord(fadeMs)); });
}

std::int32_t SoundController::GetPlayPosition() const {
    // -1 and not 0 is the fallback, because 0 is a possible index.
    return Either(id, page, -1, [](RootSound* s) { return s->GetSelectedIndex(); },
                  [&](IPlacedSoundHost* p) { return p->GetObjectPlayPosition(id); });
}

void SoundController::SetParentVolume(float volume) const {
    OnSound(id, [&](RootSound* s) { s->SetParentVolume(volume); },
            "[sd][Driver] ignore SetParentVolume: SOUND_ADAPTED_3D");
}

void SoundController::SetLayoutVolume(float volume) const {
    OnSound(id, [&](RootSound* s) { s->SetLayoutVolume(volume); }, "[sd][Driver] Err: SetLayoutVolume(SoundObject)");
}

void SoundController::SetLayoutPitch(float pitch) const {
    OnSound(id, [&](RootSound* s) { s->SetLayoutPitch(pitch); }, "[sd][Driver] Err: SetLayoutPitch(SoundObject)");
}

void SoundController::Set3DParameters(float panOffset, float panOffset2, const std::uint32_t record[4]) const {
    // A null record drops the whole call, the two pan offsets included.
    if (!record) return;
    OnSound(id, [&](RootSound* s) { s->Set3DParameters(panOffset, panOffset2, record); });
}

void SoundController::SetFakeLauoutID(std::uint32_t layoutId) const {
    // Once a substitute id with its top bit set is stored, later calls through OnSound resolve to
    // it and take the placed branch, so a second call here is refused with the log line. StopNow
    // and the getters built on QueryUnlocked still reach the sound itself.
    OnSound(id, [&](RootSound* s) { s->SetFakeLayoutId(layoutId); }, "[sd][Driver] Err: SetFakeLauoutID(SoundObject)");
}

bool SoundController::IsPersistent() const {
    // An unplaced sound counts as persistent while it loops; a placed one answers by its keep
    // flag.
    return Either(id, page, false, [](RootSound* s) { return s->IsLooping(); },
                  [&](IPlacedSoundHost* p) { return p->ObjectHasKeepFlag(id); });
}

void SoundController::KeyOff() const {
    // An unplaced sound has its loop cancelled and is not stopped here.
    EitherDo(id, page, [](RootSound* s) { s->CancelLoop(); }, [&](IPlacedSoundHost* p) { p->KeyOffObject(id); });
}

std::int32_t SoundController::GetBus() const {
    return Either(id, page, 0, [](RootSound* s) { return s->GetBusNumber(); },
                  [&](IPlacedSoundHost* p) { return p->GetObjectBus(id); });
}

void SoundController::SetSend(float level, std::int32_t fadeMs) const {
    EitherDo(id, page, [&](RootSound* s) { s->SetControlValue(level, FadeWord(fadeMs)); },
             [&](IPlacedSoundHost* p) { p->SetObjectSend(id, level, 0); });
}

void SoundController::SetSendType(std::uint8_t type) const {
    EitherDo(id, page, [&](RootSound* s) { s->SelectLevel(type, false); },
             [&](IPlacedSoundHost* p) { p->SetObjectSendType(id, type); });
}

std::int32_t SoundController::GetAudioChannelCount() const {
    // Uses OnSound directly because a placed id needs both the log line and a result.
    return OnSound<std::int32_t>(
        id, 0, [](RootSound* s) { return s->GetChannelCount(); },
        [] {
            PlacedRefuses("[sd][Driver] Err: GetAudioChannelCount(SoundObject)");
            return 0;
        });
}

std::uint32_t SoundController::GetBankId() const {
    return Either(id, page, 0u, [](RootSound* s) { return s->GetBankId(); },
                  [&](IPlacedSoundHost* p) { return p->GetObjectBank(id); });
}

float* SoundController::GetPosition(float out[4]) const {
    // Filled before the lookup, so a missing target yields the origin with w = 1. out must point
    // to four floats and is returned as well, for use inside an expression.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    EitherDo(id, page, [&](RootSound* s) { s->GetPosition(out); },
             [&](IPlacedSoundHost* p) {
                 // Starts from the same default, because the page's answer is copied without a
                 // test of whether it found the object.
                 Math::Vector v(0.0f, 0.0f, 0.0f, 1.0f);
                 p->GetObjectPos(id, v);
                 out[0] = v.x;
                 out[1] = v.y;
                 out[2] = v.z;
                 out[3] = v.w;
             });
    return out;
}

float SoundController::GetSoundLength() const {
    return Either(id, page, 0.0f, [](RootSound* s) {
        BankContainer* banks = Banks();
        // Without a driver or a bank the length is 0, the same answer as for a sound that is gone.
        if (!banks || !s->GetBank()) return 0.0f;
        banks->Lock();
        // The label number is turned into the record index under the bank lock. The length is then
        // asked for after the unlock, by bank id and index and not through the bank pointer.
        const std::int32_t index = s->GetBank()->FindSoundIndex(s->GetLabelNumber());
        banks->Unlock();
        return index < 0 ? 0.0f : banks->GetSoundTimeLength(s->GetBankId(), index);
    }, [&](IPlacedSoundHost* p) { return p->GetObjectSoundLength(id); });
}

// Goes past ResolveId on purpose of reaching the sound itself, even when the layout has taken its
// id over. Ids of 0 or below do nothing, and the locks are taken in the same order as in OnSound.
void SoundController::StopNow() const {
    // The stored id, as the container knows it.
    GlobalGuard global;
    SoundContainer* c = Sounds();
    if (!c || id <= 0) return;
    Guard guard(c->Lock());
    if (RootSound* s = c->FindSound(id)) s->StopNow();
}

bool SoundController::SetRange(float range, float second) const {
    return Either(
        id, page, false,
        [](RootSound*) {
            SdLog(2, "SoundController::SetRange ignore because 2D Sound!!!");
            return false;
        },
        [&](IPlacedSoundHost* p) {
            p->SetObjectRange(id, range, second);
            // True says that the request was handed to a page, not that the page found the object.
            return true;
        });
}

bool SoundController::GetRange(float* maxRange, float* minRange, float* interior, float* doppler) const {
    return Either(id, page, false, [&](RootSound* s) {
        // The four outputs are optional and come from fixed offsets of the sound's bank record.
        // When the record cannot be reached the result is false and the outputs stay untouched.
        return WithParam(s, [&](const std::uint8_t* p) {
            if (maxRange) *maxRange = Qzb::F32(p + 48);
            if (minRange) *minRange = Qzb::F32(p + 52);
            if (interior) *interior = Qzb::F32(p + 88);
            if (doppler) *doppler = Qzb::F32(p + 80);
        });
    }, [&](IPlacedSoundHost* p) { return p->GetObjectRange(id, maxRange, minRange, interior, doppler); });
}

std::int32_t SoundController::GetPriority() const {
    return Either(id, page, 0, [](RootSound* s) { return s->GetPriority(); },
                  [&](IPlacedSoundHost* p) { return p->GetObjectPriority(id); });
}

std::int32_t SoundController::GetSoundCategory() const {
    return Either(id, page, 0, [](RootSound* s) { return std::int32_t(s->GetHeaderByte14()); },
                  [&](IPlacedSoundHost* p) { return p->GetObjectSoundCategory(id); });
}

// Returns 4 for a sound that is already playing, 7 for a placed object that is already enabled,
// and kNoSound when there is no target. Otherwise it is Play's result, or 0 for a placed object.
std::int32_t SoundController::Start(std::int32_t seekMs, std::int32_t repeat) const {
    return Either(id, page, std::int32_t(kNoSound), [&](RootSound* s) {
        // Tested before the settings below, so a running sound keeps its start offset and loop
        // count.
        if (s->IsPlaying()) return std::int32_t(4);
        // Offset and loop count go in before Play. A seek of 0 and a repeat of 0 or less leave the
        // sound's own settings.
        if (seekMs) s->SetStartOffset(seekMs);
        if (repeat > 0) s->SetLoopCount(repeat);
        return s->Play();
    }, [&](IPlacedSoundHost* p) {
        // A placed object starts by taking part in the layout's choice.
        if (p->IsObjectEnabled(id)) return std::int32_t(7);
        const std::int32_t r = p->SetSeekPass(id, seekMs);
        // The seek call doubles as the test for the object: when the page does not know it,
        // nothing is enabled and that result goes back to the caller. Other results are dropped.
        if (r == IPlacedSoundHost::kNoObjectResult) return r;
        if (repeat > 0) p->SetStartValue(id, repeat);
        p->SetObjectEnable(id, true);
        return std::int32_t(0);
    });
}

void SoundController::Stop(std::int32_t fadeMs) const {
    EitherDo(
        id, page,
        [&](RootSound* s) {
            std::int32_t fade = fadeMs;
            // -1 asks for the sound's own stop time, the 16-bit value at 118 of its record. If
            // that holds 500, the sound is marked and stops with a 500 ms word; without a record
            // the time is 0. A placed object receives the -1 as it is.
            if (fade == -1) fade = ParamTime(s, 118);
            if (fade > 0) s->SetFadeMark(1);
            s->Stop(FadeWord(fade));
        },
        [&](IPlacedSoundHost* p) { p->RemoveObject(id, fadeMs); });
}

std::int32_t SoundController::StartWithFade(std::int32_t fadeMs, float target, float start, std::int32_t seekMs,
                                            std::int32_t repeat) const {
    // Unlike Start, this applies seek, repeat and volume to a sound that is already playing too,
    // and then answers 4 without calling Play again.
    return Either(id, page, std::int32_t(kNoSound), [&](RootSound* s) {
        if (seekMs) s->SetStartOffset(seekMs);
        if (repeat > 0) s->SetLoopCount(repeat);
        std::int32_t fade = fadeMs;
        // The same -1 rule as in Stop, with the start time stored at 116.
        if (fade == -1) fade = ParamTime(s, 116);
        if (fade != 0) {
            s->SetFadeMark(1);
            // The start volume is set with the word 0 before the fade to the target begins. With
            // fadeMs 1000, start 0 and target 1, the volume is set to 0 and then sent to 1 with a
            // 1000 ms word. In the other order the start value would replace the target.
            s->SetVolume(start, 0);
            s->SetFadeMark(1);
            s->SetVolume(target, FadeWord(fade));
        } else {
            // With no fade the start volume is not used at all.
            s->SetVolume(target, 0);
        }
        return s->IsPlaying() ? std::int32_t(4) : s->Play();
    }, [&](IPlacedSoundHost* p) {
        // The seek comes first for the same reason as in Start: its result tells whether the
        // object exists before the other calls are made. The fade time goes to PlayObject
        // unconverted.
        const std::int32_t r = p->SetSeekPass(id, seekMs);
        if (r == IPlacedSoundHost::kNoObjectResult) return r;
        if (repeat > 0) p->SetStartValue(id, repeat);
        return p->PlayObject(id, fadeMs, target, start);
    });
}

void SoundController::PauseTicks(const std::uint32_t* t) const { Pause(Ms(t)); }
void SoundController::ResumeTicks(const std::uint32_t* t) const { Resume(Ms(t)); }
void SoundController::SetVolumeTicks(float v, const std::uint32_t* t) const { SetVolume(v, Ms(t)); }
void SoundController::SetSendVolumeTicks(std::int32_t i, float l, const std::uint32_t* t) const {
    SetSendVolume(i, l, Ms(t));
}
void SoundController::SetPitchTicks(float p, const std::uint32_t* t) const { SetPitch(p, Ms(t)); }
void SoundController::SetPanOffsetTicks(float o, const std::uint32_t* t) const { SetPanOffset(o, Ms(t)); }
// A null seek becomes 0 and so leaves the start offset alone.
std::int32_t SoundController::StartTicks(const std::uint32_t* seek, std::int32_t repeat) const {
    return Start(Ms(seek), repeat);
}
// A null time means Stop(0), not the sound's own stop time, which takes -1.
void SoundController::StopTicks(const std::uint32_t* t) const { Stop(Ms(t)); }
std::int32_t SoundController::StartWithFadeTicks(const std::uint32_t* fade, float target, float start,
                                                 const std::uint32_t* seek, std::int32_t repeat) const {
    return StartWithFade(Ms(fade), target, start, Ms(seek), repeat);
}

// ---- BankController

namespace {

// Holds the global lock while fn runs. The bank itself is not looked up here; the container's
// functions take the bank id, so a missing bank is theirs to answer.
template <typename R, typename Fn>
R OnBanks(R fallback, Fn fn) {
    GlobalGuard global;
    BankContainer* banks = Banks();
    return banks ? fn(banks) : fallback;
}

// The layout manager's RemoveObjectsOfBank / SetPauseOfBank come with the layout: nothing yet.
template <typename Fn>
void OnBankSounds(std::uint32_t bankId, Fn fn) {
    // The bank is looked up and used under one hold of the global lock. An unknown bank id, or no
    // driver, makes the call do nothing.
    GlobalGuard global;
    BankContainer* banks = Banks();
    SoundContainer* sounds = Sounds();
    if (!banks || !sounds) return;
    Bank* bank = banks->GetBank(bankId);
    if (bank) fn(sounds, bank);
}

}  // namespace

void BankController::StopAllSounds(std::int32_t fadeMs) const {
    OnBankSounds(bankId, [&](SoundContainer* c, Bank* b) { c->StopBank(b, fadeMs, false); });
}
void BankController::StopAllSoundsAtOnce() const {
    // Differs from StopAllSounds(0) in the last argument, which asks the container for the
    // immediate stop.
    OnBankSounds(bankId, [&](SoundContainer* c, Bank* b) { c->StopBank(b, 0, true); });
}
void BankController::PauseAllSounds(std::int32_t fadeMs) const {
    // Pausing and resuming share PauseBank; the flag tells them apart, true here and false in
    // ResumeAllSounds.
    OnBankSounds(bankId, [&](SoundContainer* c, Bank* b) { c->PauseBank(b, true, fadeMs); });
}
void BankController::ResumeAllSounds(std::int32_t fadeMs) const {
    OnBankSounds(bankId, [&](SoundContainer* c, Bank* b) { c->PauseBank(b, false, fadeMs); });
}
void BankController::SetVolume(float volume, const std::uint32_t* fadeTicks) const {
    OnBankSounds(bankId, [&](SoundContainer* c, Bank* b) { c->SetBankVolume(b, volume, Ms(fadeTicks)); });
}
std::int32_t BankController::GetSoundCount() const {
    return OnBanks(0, [&](BankContainer* b) { return b->GetSoundCount(bankId); });
}
std::int32_t BankController::GetSoundBus(std::int32_t index) const {
    // -1 marks no answer, since 0 could be a bus number.
    return OnBanks(-1, [&](BankContainer* b) { return b->GetRecordBus(bankId, index); });
}
bool BankController::GetSoundFlag0(std::int32_t index) const {
    return OnBanks(false, [&](BankContainer* b) { return b->GetRecordFlag0(bankId, index); });
}
const std::uint8_t* BankController::GetSoundParam(std::int32_t index) const {
    // The global lock is released on return and does not cover the caller's reads through the
    // pointer. The same holds for the other methods here that return one.
    return OnBanks<const std::uint8_t*>(nullptr, [&](BankContainer* b) { return b->GetSoundParam(bankId, index); });
}
// Uses no bank id of this controller; the container finds the record from the label alone.
const std::uint8_t* BankController::GetSoundParamByLabel(std::int32_t label) {
    return OnBanks<const std::uint8_t*>(nullptr, [&](BankContainer* b) { return b->GetSoundParamByLabel(label); });
}
const std::uint8_t* BankController::GetSoundRecord(std::int32_t index) const {
    return OnBanks<const std::uint8_t*>(nullptr, [&](BankContainer* b) { return b->GetSoundRecord(bankId, index); });
}
std::uint8_t* BankController::LockData() const {
    // The global lock covers this call alone and is not held until UnlockData. Null is the answer
    // without a driver.
    return OnBanks<std::uint8_t*>(nullptr, [&](BankContainer* b) { return b->LockBankData(bankId); });
}
void BankController::UnlockData() const {
    // OnBanks has to return a value, so the comma expression drops the call's own result and
    // yields 0. The other calls without a result below do the same.
    OnBanks(0, [&](BankContainer* b) { return b->UnlockBankData(bankId), 0; });
}
std::uint8_t* BankController::LockSource() const {
    return OnBanks<std::uint8_t*>(nullptr, [&](BankContainer* b) { return b->LockBankSource(bankId); });
}
void BankController::UnlockSource() const {
    OnBanks(0, [&](BankContainer* b) { return b->UnlockBankSource(bankId), 0; });
}
bool BankController::IsLoaded() const {
    return OnBanks(false, [&](BankContainer* b) { return b->IsBankLoaded(bankId); });
}
void BankController::RefreshSource() const {
    OnBanks(0, [&](BankContainer* b) { return b->RefreshBankSource(bankId), 0; });
}
void BankController::ClearReady() const {
    OnBanks(0, [&](BankContainer* b) { return b->ClearBankReady(bankId), 0; });
}
void BankController::SetHold(bool hold) const {
    OnBanks(0, [&](BankContainer* b) { return b->SetBankHold(bankId, hold), 0; });
}
void BankController::StartStream() const {
    OnBanks(0, [&](BankContainer* b) { return b->StartStreamBank(bankId), 0; });
}
void BankController::SetMusicOption(std::int32_t value) const {
    OnBanks(0, [&](BankContainer* b) { return b->SetStreamMusicOption(bankId, value), 0; });
}
std::int32_t BankController::GetMusicOption() const {
    return OnBanks(0, [&](BankContainer* b) { return b->GetStreamMusicOption(bankId); });
}
bool BankController::IsStreamBank() const {
    return OnBanks(false, [&](BankContainer* b) { return b->IsStreamBank(bankId); });
}
bool BankController::GetSoundMinRange(std::int32_t index, float* out) const {
    // Passes on the parameter value at 52, the offset that GetRange reports as its minimum range.
    // Without a driver the result is false and out is not written.
    return OnBanks(false, [&](BankContainer* b) { return b->GetSoundParamValue52(bankId, index, out); });
}
bool BankController::GetSoundPriority(std::int32_t index, std::uint8_t* out) const {
    return OnBanks(false, [&](BankContainer* b) { return b->GetRecordPriority(bankId, index, out); });
}
float BankController::GetSoundTimeLength(std::int32_t index) const {
    return OnBanks(0.0f, [&](BankContainer* b) { return b->GetSoundTimeLength(bankId, index); });
}
bool BankController::GetStreamBufferState(std::int32_t* buffered, std::int32_t* ringSize) const {
    // Goes straight to the container without OnBanks, so it does not wait for the global lock.
    // Both outputs stay untouched when there is no container.
    BankContainer* banks = Banks();
    return banks && banks->GetStreamBufferState(bankId, buffered, ringSize);
}
void BankController::StopAllSoundsTicks(const std::uint32_t* t) const { StopAllSounds(Ms(t)); }
void BankController::PauseAllSoundsTicks(const std::uint32_t* t) const { PauseAllSounds(Ms(t)); }
void BankController::ResumeAllSoundsTicks(const std::uint32_t* t) const { ResumeAllSounds(Ms(t)); }

// ---- BusController (the environment's bus functions answer the defaults for a missing bus)

namespace Env = SoundEnvironment;

std::int32_t BusController::GetMaxSounds() const {
    GlobalGuard global;
    // A negative bus number is answered here and does not reach the environment, in this and the
    // other bus methods that use it.
    return bus < 0 ? 0 : Env::GetCapacity(bus);
}
std::int32_t BusController::GetRegisteredCount() const {
    GlobalGuard global;
    return bus < 0 ? 0 : Env::GetRegisteredCount(bus);
}
void BusController::SetVolume(float volume, std::int32_t fadeMs) const {
    GlobalGuard global;
    // Volume changes take the time as a fade word, unlike the stop, pause and resume calls below.
    if (bus >= 0) Env::SetVolume(bus, volume, FadeWord(fadeMs));
}
void BusController::SetFadeVolume(float volume, std::int32_t fadeMs) const {
    GlobalGuard global;
    if (bus >= 0) Env::SetFadeVolume(bus, volume, FadeWord(fadeMs));
}
void BusController::StopAllSounds(std::int32_t fadeMs) const {
    GlobalGuard global;
    // Plain milliseconds are passed on here, so a negative time reaches the environment unchanged.
    if (bus >= 0) Env::StopAllSounds(bus, fadeMs);
}
void BusController::Pause(std::int32_t fadeMs, bool isStatic) const {
    GlobalGuard global;
    if (bus >= 0) Env::Pause(bus, fadeMs, isStatic);
}
void BusController::Resume(std::int32_t fadeMs) const {
    GlobalGuard global;
    if (bus >= 0) Env::Resume(bus, fadeMs);
}
bool BusController::IsStaticPaused() const {
    GlobalGuard global;
    // The static mark counts only while the bus is paused, so both have to hold.
    return bus >= 0 && Env::IsPaused(bus) && Env::IsStaticPaused(bus);
}
float BusController::GetReverbSend() const {
    return 0.0f;
}
float BusController::GetVolume() const {
    GlobalGuard global;
    return bus < 0 ? 0.0f : Env::GetVolume(bus);
}
std::uint8_t BusController::GetReverbMark() const {
    GlobalGuard global;
    // The condition groups as (bus >= 0 && mark) ? 1 : 0, so a negative bus gives 0 without asking
    // the environment.
    return bus >= 0 && Env::HasReverbMark(bus) ? 1 : 0;
}
std::uint8_t BusController::FollowsGlobalPitch() const {
    GlobalGuard global;
    return bus >= 0 && Env::FollowsGlobalPitch(bus) ? 1 : 0;
}
std::int32_t BusController::FindMostInconsequentialSound(bool takeOldest) const {
    GlobalGuard global;
    return bus < 0 ? 0 : Env::FindMostInconsequentialSound(bus, takeOldest);
}
std::int32_t BusController::GetRunningCount() const {
    GlobalGuard global;
    return bus < 0 ? 0 : Env::GetRunningCount(bus);
}
void BusController::SetVolumeTicks(float v, const std::uint32_t* t) const { SetVolume(v, Ms(t)); }
void BusController::StopAllSoundsTicks(const std::uint32_t* t) const { StopAllSounds(Ms(t)); }
void BusController::PauseTicks(const std::uint32_t* t, bool isStatic) const { Pause(Ms(t), isStatic); }
void BusController::ResumeTicks(const std::uint32_t* t) const { Resume(Ms(t)); }

// ---- ReverbController: the reverb of the environment by index.

namespace {
// Null for a negative index or when the environment has no such reverb, which the methods below
// test. Unlike the bus calls, these take no global lock here.
Reverb* ReverbAt(std::int32_t index) {
    return index >= 0 ? Env::GetReverb(index) : nullptr;
}
}  // namespace

std::int32_t ReverbController::GetNumber() const {
    Reverb* reverb = ReverbAt(index);
    return reverb ? reverb->GetNumber() : -1;
}
bool ReverbController::IsBypassed() const {
    Reverb* reverb = ReverbAt(index);
    // A reverb that does not exist counts as bypassed, so a caller need not treat it as a special
    // case.
    return reverb ? reverb->IsBypassed() : true;
}
void ReverbController::SetLevelOverride(float value, float weight) const {
    if (Reverb* reverb = ReverbAt(index)) reverb->SetLevelOverride(value, weight);
}
float ReverbController::GetLevel() const {
    Reverb* reverb = ReverbAt(index);
    return reverb ? reverb->GetLevel() : 0.0f;
}
// 1..4 as SelectPreset takes it, so that a caller comparing a sound's preset with it only
// reselects (and so restarts the parameters) when the preset really differs.
std::int32_t ReverbController::GetPreset() const {
    Reverb* reverb = ReverbAt(index);
    // The reverb counts its presets from 0, so a stored 2 is reported as 3. That leaves 0 free to
    // mean that there is no reverb.
    return reverb ? reverb->GetPreset() + 1 : 0;
}
void ReverbController::SelectPreset(std::int32_t preset) const {
    if (Reverb* reverb = ReverbAt(index)) reverb->SelectPreset(preset);
}
void ReverbController::FadeToAlternate(const std::uint32_t* fadeTicks) const {
    // The time goes on as plain milliseconds and not as a fade word; null ticks give 0.
    if (Reverb* reverb = ReverbAt(index)) reverb->FadeToAlternate(std::uint32_t(Ms(fadeTicks)));
}
void ReverbController::FadeToPreset(const std::uint32_t* fadeTicks) const {
    if (Reverb* reverb = ReverbAt(index)) reverb->FadeToPreset(std::uint32_t(Ms(fadeTicks)));
}

// ---- EffectController

void EffectController::SetBypass(bool bypass) const {
    // The effect is reached by its pointer and not by a lookup, so it has to stay alive as long as
    // the controller is used. A null effect ignores the call.
    if (effect) effect->SetBypass(bypass);
}
void EffectController::SetParameter(float value, std::uint32_t parameterId, std::int32_t timeMs) const {
    // The parameter id is the effect's own numbering, for the compressor 0 to 4. The time is
    // converted here, so callers give milliseconds, and 0 or less becomes the word 0.
    if (effect) effect->SetParameter(value, parameterId, FadeWord(timeMs));
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
