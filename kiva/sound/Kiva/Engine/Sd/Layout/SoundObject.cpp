/*
 * Common behaviour of the placed sound objects. Wanted values such as volume, pitch and sends are
 * stored in the object and also passed to the driver sound whenever controller_ holds one, so they
 * can be set before a sound exists. Play only arms the object; in a frame UpdateFrame decides
 * whether it may run and UpdateSound then holds its bank and settles the jump state. The distance
 * helpers turn listener-relative positions into interior, send and filter amounts, with state_ and
 * runFlags_ carrying results between steps. The last part reads and writes the record header as
 * text and serves the height and debug drawing code.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/Sound/ISound.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

constexpr float kPi = 3.14159265358979f;

// Used on lock_, which guards the callback slots in AddCallback and in the destructor.
class ObjectGuard {
public:
    explicit ObjectGuard(plat::os::CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~ObjectGuard() { lock_.Leave(); }
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;

private:
    plat::os::CriticalSection& lock_;
};

// Without height this is the length on the ground plane: (3, 12, 4) gives 5, and 13 with height.
float Length3(const Vector& v, bool useHeight) {
    const float y = useHeight ? v.y : 0.0f;
    return std::sqrt(v.x * v.x + y * y + v.z * v.z);
}

}  // namespace

// The record is kept by pointer, so its memory must stay valid for as long as the object reads its
// header.
SoundObject::SoundObject(const void* record, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : record_(record), tuning_(tuning), pageId_(pageId), objectId_(objectId) {}

SoundObject::~SoundObject() {
    Driver::ISoundCallback* callbacks[kCallbackSlots];
    {
        ObjectGuard guard(lock_);
        // The slots are emptied under the lock and used after it, so no callback runs with lock_
        // held.
        for (std::int32_t i = 0; i < kCallbackSlots; ++i) callbacks[i] = callbacks_[i], callbacks_[i] = nullptr;
    }
    // A callback outlives the object on the driver sound, which reports the object's id when
    // it really ends. The fake id goes on last: once set, the sound's handle reaches this
    // (placed) id instead of the sound, so the stop must come before it.
    const Driver::SoundController sound = controller_;
    // The copy is needed because StopSound empties controller_ before the fake id is set. Without
    // a live sound there is nothing left to report the end, so the callbacks are told at once.
    const bool live = !sound.IsEmpty() && sound.IsValid();
    bool handed = false;
    for (Driver::ISoundCallback* callback : callbacks) {
        if (!callback) continue;
        if (live) {
            sound.AddCallback(callback);
            handed = true;
        } else {
            callback->OnSoundEnd(objectId_);
        }
    }
    StopSound(removalFade_);
    if (handed) sound.SetFakeLauoutID(std::uint32_t(objectId_));
}

const LayoutTuning& SoundObject::Tuning() const {
    static const LayoutTuning kDefaults;
    return tuning_ ? *tuning_ : kDefaults;
}

bool SoundObject::ListenerView(Matrix44& out) const {
    IListenerManager* listeners = Tuning().listeners;
    return listeners && listeners->GetListenerMatrix(out);
}

// Starts nothing itself: it stores the fade and volumes and sets the pending and enabled flags. It
// is refused while a sound is held, so StopSound has to come first.
std::int32_t SoundObject::Play(std::int32_t fadeMs, float volume, float startVolume) {
    if (!controller_.IsEmpty()) return kRefusedWhilePlaying;
    fadeInTime_ = fadeMs;
    volume_ = volume;
    fadeInStartVolume_ = startVolume;
    state_ |= kStateFadeInPending;
    runFlags_ |= kRunEnabled;
    return 0;
}

void SoundObject::SetVolume(float volume, const TimeRecord* fade) {
    // Without a fade record the change takes 0 ms.
    SetVolume(volume, fade ? Driver::TicksToMilliseconds(*fade) : 0);
}

void SoundObject::SetVolume(float volume, std::int32_t fadeMs) {
    volume_ = volume;
    if (!controller_.IsEmpty()) controller_.SetVolume(volume, fadeMs);
}

void SoundObject::SetPitch(float pitch, const TimeRecord* fade) {
    SetPitch(pitch, fade ? Driver::TicksToMilliseconds(*fade) : 0);
}

void SoundObject::SetPitch(float pitch, std::int32_t fadeMs) {
    pitch_ = pitch;
    if (!controller_.IsEmpty()) controller_.SetPitch(pitch, fadeMs);
}

void SoundObject::SetPos(const Vector& position) {
    (void)position;
    // The base class stores no position; it only marks the jump, which the next UpdateSound takes
    // up.
    runFlags_ |= kRunPositionJumped;
}

void SoundObject::AddPos(const Vector& offset, bool jump) {
    (void)offset;
    // With jump false this also clears a mark left by an earlier SetPos.
    runFlags_ = jump ? (runFlags_ | kRunPositionJumped) : (runFlags_ & ~kRunPositionJumped);
}

void SoundObject::GetObstructionFactors(float& volume, float& filter, float distance, std::int32_t noFade) {
    (void)distance, (void)noFade;
    // No obstruction by default: both factors are 1.
    volume = 1.0f;
    filter = 1.0f;
}

bool SoundObject::UpdateFrame(std::int32_t elapsedMs) {
    // Cleared here and set again by UpdateSound, so after a frame the bit tells whether the object
    // got that far.
    state_ &= ~kStateActive;
    if (!IsEnable() || IsPaused()) return false;
    if (bus_ != 0) {
        Driver::BusController bus;
        if (Driver::GetBusController(bus, bus_).IsStaticPaused()) {
            // The flag outlasts this frame; SetPauseState(false) clears it.
            runFlags_ |= kRunPaused;
            return false;
        }
    }
    if (wait_ != 0) {
        wait_ -= elapsedMs;
        // A wait that lands on exactly 0 still holds this frame. With a wait of 32 and frames of
        // 16 ms, the first two frames leave 16 and 0 and return, and the third goes on.
        if (wait_ >= 0) {
            SdLog(2, "Wait=%d", wait_);
            return false;
        }
        wait_ = 0;
    }
    return true;
}

bool SoundObject::UpdateSound() {
    state_ |= kStateActive;
    IListenerManager* listeners = Tuning().listeners;
    // A jump can come from the object, from its apparent position behind an obstruction or from
    // the listener. The two run flags are consumed below, so each mark counts for one update.
    const bool jumped = (runFlags_ & (kRunPositionJumped | kRunApparentJumped)) != 0 ||
                        (listeners && listeners->IsListenerJump());
    state_ = jumped ? (state_ | kStateJumped) : (state_ & ~kStateJumped);
    runFlags_ &= ~(kRunPositionJumped | kRunApparentJumped);
    if (state_ & kStateFailed) return false;
    // The state bit makes the hold happen once, however many frames run, and tells StopSound that
    // there is a hold to release.
    if (!(state_ & kStateHoldingBank)) {
        Driver::BankController bank;
        Driver::GetBankController(bank, bankId_).SetHold(true);
        state_ |= kStateHoldingBank;
    }
    return !controller_.IsEmpty();
}

bool SoundObject::StopSound(std::int32_t fadeMs) {
    // The hold is released even when no sound was started. The result tells only whether there was
    // a sound to stop.
    if (state_ & kStateHoldingBank) {
        Driver::BankController bank;
        Driver::GetBankController(bank, bankId_).SetHold(false);
        state_ &= ~kStateHoldingBank;
    }
    if (controller_.IsEmpty()) return false;
    controller_.Stop(fadeMs);
    // Emptied at once, even while the driver still fades the sound out, so that Play is accepted
    // again.
    controller_ = Driver::SoundController{};
    return true;
}

bool SoundObject::HandOverSound(SoundObject& to) {
    if (controller_.IsEmpty() || !controller_.IsValid()) return false;
    // The other object's controller is simply overwritten. Only the sound moves; the bank hold
    // stays with the object that took it.
    to.controller_ = controller_;
    controller_ = Driver::SoundController{};
    return true;
}

void SoundObject::SetEnable(bool on) {
    // Flips the flag only; a sound already held is not stopped here.
    runFlags_ = on ? (runFlags_ | kRunEnabled) : (runFlags_ & ~kRunEnabled);
}

void SoundObject::SetPauseState(bool pause, std::int32_t fadeMs) {
    // The flag is kept without a sound too, so that a paused object does not get past UpdateFrame.
    runFlags_ = pause ? (runFlags_ | kRunPaused) : (runFlags_ & ~kRunPaused);
    if (controller_.IsEmpty()) return;
    if (pause) controller_.Pause(fadeMs);
    else controller_.Resume(fadeMs);
}

bool SoundObject::IsPlaying() const {
    if (!controller_.IsEmpty()) return controller_.IsPlaying();
    // An object without a sound counts as playing until it has failed, so one that is still
    // waiting to start is not taken for finished.
    return (state_ & kStateFailed) == 0;
}

std::int32_t SoundObject::SetSeekPass(std::int32_t pass) {
    if (!controller_.IsEmpty()) return kRefusedWhilePlaying;
    seekPass_ = pass;
    return 0;
}

void SoundObject::SetUserFilter(float f) {
    // The user's part is stored apart from filterFactor_, and the driver receives the product: 0.5
    // with a factor of 0.8 gives 0.4.
    userFilter_ = f;
    if (!controller_.IsEmpty()) controller_.SetUserFilter(filterFactor_ * f);
}

void SoundObject::SetKeyOff() {
    state_ |= kStateKeyOff;
    if (!controller_.IsEmpty()) controller_.KeyOff();
}

void SoundObject::SetSendVolume(float level, std::int32_t target) {
    sendLevel_ = level;
    sendTarget_ = target;
    if (!controller_.IsEmpty()) controller_.SetSendVolume(target, level, 0);
}

void SoundObject::SetSendType(std::uint8_t type) {
    sendType_ = type;
    if (!controller_.IsEmpty()) controller_.SetSendType(type);
}

void SoundObject::PushHistory() {
    // Must run before current_ receives the new position, or the old one is lost. The count stops
    // at kMaxHistory.
    previous_ = current_;
    if (historyCount_ < kMaxHistory) ++historyCount_;
}

// Gives 1 at the centre, falling to 0 at a fraction of the range. With outer 100, inner 20, factor
// 0.5 and d 30 the reach is 50 and the result 0.4. With kInteriorFromInner the fall starts at
// inner: x is 10, the reach 40 and the result 0.75.
void SoundObject::CalcInteriorAmount(float d, float outer, float inner, float factor) {
    float x = d;
    float e = outer * factor;
    if (Header().flags2 & kInteriorFromInner) {
        x = d - inner;
        if (x <= 0.0f) {
            interior_ = 1.0f;
            return;
        }
        e = (outer - inner) * factor;
    }
    // The zero test comes first, so a reach of 0 gives 0 and is not divided by.
    interior_ = (e == 0.0f || x > e) ? 0.0f : 1.0f - x / e;
}

// Takes inner before outer, the reverse of CalcInteriorAmount. With inner 10 and outer 30, d 15
// gives a ramp of 0.25, which scales the tuning's override or the bank's maximum. The division is
// reached only for inner < d <= outer, so its divisor is above 0.
void SoundObject::CalcDistanceSend(float d, float inner, float outer) {
    float ramp;
    if (d > outer) ramp = 1.0f;
    else if (d <= inner) ramp = 0.0f;
    else ramp = (d - inner) / (outer - inner);
    const LayoutTuning& t = Tuning();
    distanceSend_ = ramp * (t.hasSendOverride ? t.sendOverride : sendMaximum_);
}

void SoundObject::CalcDistanceFilter(float d) {
    // Without the flag distanceFilter_ keeps the value it had.
    if (!(Header().flags2 & kUseDistanceFilters)) return;
    const LayoutTuning& t = Tuning();
    // With near 10, far 30, scale 0.75 and minimum 0.25, d 20 gives 0.5 * 0.75 + 0.25 = 0.625. The
    // curve meets 1 at the near end only if scale and minimum add up to 1.
    if (d > t.filterFar) distanceFilter_ = t.filterMinimum;
    else if (d < t.filterNear) distanceFilter_ = 1.0f;
    else distanceFilter_ = (1.0f - (d - t.filterNear) / (t.filterFar - t.filterNear)) * t.filterScale + t.filterMinimum;
}

float SoundObject::CalcRearAttenuation(const Vector& v, float& volume, float& filter) {
    const LayoutTuning& t = Tuning();
    if (t.listenerPanMode == 0 || (Header().flags2 & kFixedVolume)) return 0.0f;
    // Sounds with more than one channel are left alone; while no sound is held yet the attenuation
    // is applied.
    if (!controller_.IsEmpty() && controller_.GetAudioChannelCount() != 1) return 0.0f;
    // The angle is turned so that -z is 0 and then wrapped below pi. Straight behind, at +z, it
    // becomes -pi and r is 1; at the sides r is 0; in front r is negative and nothing is changed.
    float a = std::atan2(v.z, v.x) + kPi / 2.0f;
    if (a >= kPi) a -= 2.0f * kPi;
    float r = std::sin(std::fabs(a) - kPi / 2.0f);
    if (r < 0.0f) return 0.0f;
    // Above 45 degrees of elevation behind the listener the effect fades out: at 67.5 degrees e is
    // 0.5 and halves r, and straight overhead it reaches 0.
    const float e = 2.0f * (1.0f - std::atan2(v.y, v.z) / (kPi / 2.0f));
    if (e <= 1.0f) r *= e;
    volume = std::fmax(0.0f, volume * (1.0f - r * t.rearVolumeAttenuation));
    filter = std::fmax(0.0f, filter * (1.0f - r * t.rearFilterAttenuation));
    return r;
}

bool SoundObject::ResolveBankIds(std::uint32_t& bank, std::int32_t& sound) const {
    const SoundObjectHeader& h = Header();
    // With the marker in localId, bankId holds a label number, which the driver turns into the
    // real bank and sound. Any other localId is the sound number itself.
    if (h.localId != kLocalIdIsLabel) {
        bank = h.bankId;
        sound = h.localId;
        return true;
    }
    Driver::SoundDriver* driver = Driver::GetSoundDriver();
    return driver && driver->FindSoundByLabelNumber(std::int32_t(h.bankId), &bank, &sound);
}

bool SoundObject::ResolveSoundInfo() {
    // Cleared first and set again only at the end, so an early return leaves the object unresolved
    // and GetBus or HasKeepFlagResolved tries again on a later call.
    state_ &= ~kStateResolved;
    if (!ResolveBankIds(bankId_, soundNumber_)) return false;
    Driver::BankController bank;
    Driver::GetBankController(bank, bankId_);
    // Noted before the load check, so the stream flag is up to date even when the bank is not
    // loaded.
    state_ = bank.IsStreamBank() ? (state_ | kStateBankFlag) : (state_ & ~kStateBankFlag);
    if (!bank.IsLoaded()) return false;
    // The bank answers its first sound for a number it does not have.
    if (soundNumber_ < 0 || soundNumber_ >= bank.GetSoundCount()) return false;
    const std::int32_t bus = bank.GetSoundBus(soundNumber_);
    if (bus < 0) return false;
    bus_ = std::uint8_t(bus);
    state_ = bank.GetSoundFlag0(soundNumber_) ? (state_ | kStateKeep) : (state_ & ~kStateKeep);
    std::uint8_t priority = 0;
    if (Tuning().useBankPriorities && bank.GetSoundPriority(soundNumber_, &priority)) priority_ = priority;
    // The block pointer is used only between LockData and UnlockData. The float is copied by
    // bytes, so its place in the block needs no alignment. Without a block both values stay as
    // they were and the object still counts as resolved.
    bank.LockData();
    if (const std::uint8_t* block = bank.GetSoundParam(soundNumber_)) {
        std::memcpy(&sendMaximum_, block + 120, 4);
        bankFlags_ = block[108];
    }
    bank.UnlockData();
    state_ |= kStateResolved;
    return true;
}

bool SoundObject::HasKeepFlagResolved() {
    if (!(state_ & kStateResolved) && !ResolveSoundInfo()) return false;
    return HasKeepFlag();
}

std::uint8_t SoundObject::GetBus() {
    // 0 also stands for an object that cannot be resolved; UpdateFrame skips its bus check for 0.
    if (!(state_ & kStateResolved) && !ResolveSoundInfo()) return 0;
    return bus_;
}

float SoundObject::GetSoundLength() const {
    // The running sound is asked first; without one the bank answers with the ids last resolved,
    // and an unloaded bank gives 0.
    if (!controller_.IsEmpty()) return controller_.GetSoundLength();
    Driver::BankController bank;
    Driver::GetBankController(bank, bankId_);
    return bank.IsLoaded() ? bank.GetSoundTimeLength(soundNumber_) : 0.0f;
}

bool SoundObject::IsLoop() const {
    // Resolved into locals, so the answer does not depend on ResolveSoundInfo having run and
    // changes nothing in the object.
    std::uint32_t bankId = 0;
    std::int32_t sound = 0;
    if (!ResolveBankIds(bankId, sound)) return false;
    Driver::BankController bank;
    Driver::GetBankController(bank, bankId);
    return bank.IsLoaded() && bank.GetSoundFlag0(sound);
}

std::int32_t SoundObject::GetSoundCategory() const {
    if (!controller_.IsEmpty()) return controller_.GetSoundCategory() & 0xFFFF;
    return 0;
}

float SoundObject::CalcDopplerFactor(float k, bool useHeight) const {
    // Two positions are needed for a speed; until then the pitch is unchanged.
    if (historyCount_ <= 1 || k == 0.0f) return 1.0f;
    constexpr double c = 34.0 / 3.0;
    const double a = Length3(previous_, useHeight);
    const double b = Length3(current_, useHeight);
    // The change of distance from the origin is the speed, so the positions must be relative to
    // the listener. With k 1, coming 5 units closer gives (1 + 11.33) / 11.33, about 1.088; moving
    // away gives less than 1, and a negative result is cut to 0.
    const double factor = (1.0 - k) + k * ((a - b) / 5.0 + c) / c;
    return factor < 0.0 ? 0.0f : float(factor);
}

float SoundObject::WorldToListenerAngle(float angle) const {
    Matrix44 view;
    if (!ListenerView(view)) return 0.0f;
    Matrix44 turn;
    view.inverseRigid(turn);
    Vector out;
    // Turned as a direction, so the listener's position plays no part, and the length 20 drops out
    // in atan2.
    turn.transformDirection(out, Vector(20.0f * std::cos(angle), 0.0f, 20.0f * std::sin(angle), 1.0f));
    float result = std::atan2(out.z, out.x);
    // atan2 answers from -pi to pi; a negative angle gets a full turn added, so -pi/2 becomes
    // 3pi/2.
    return result < 0.0f ? result + 2.0f * kPi : result;
}

float SoundObject::ListenerToWorldAngle(float angle) const {
    Matrix44 view;
    if (!ListenerView(view)) return 0.0f;
    Vector out;
    view.transformDirection(out, Vector(20.0f * std::cos(angle), 0.0f, 20.0f * std::sin(angle), 1.0f));
    float result = std::atan2(out.z, out.x);
    return result < 0.0f ? result + 2.0f * kPi : result;
}

void SoundObject::AddCallback(Driver::ISoundCallback* callback) {
    ObjectGuard guard(lock_);
    // Takes the first free slot; when all of them are in use the callback is not stored.
    for (Driver::ISoundCallback*& slot : callbacks_) {
        if (!slot) {
            slot = callback;
            return;
        }
    }
}

std::uint8_t* SoundObject::WriteToolHead(std::uint8_t* buffer, std::uint32_t recordSize) const {
    const IToolLink* link = Tuning().link;
    const bool little = link && link->IsLinkLittleEndian();
    LinkBytes::Put16(buffer, 3, little);
    // The length counts the head as well as the record. The byte order is the link's, and
    // big-endian without a link; the buffer needs room for the whole head, and the result points
    // just past it.
    LinkBytes::Put16(buffer + 2, std::uint16_t(recordSize + kToolHeadSize), little);
    LinkBytes::Put32(buffer + 4, std::uint32_t(pageId_), little);
    LinkBytes::Put32(buffer + 8, std::uint32_t(objectId_), little);
    LinkBytes::Put32(buffer + 12, 0, little);
    return buffer + kToolHeadSize;
}

void SoundObject::CalcObstruction(const Vector& source, float& volume, float& filter, float outer, float inner,
                                  float rangeVolume, float interiorFactor) {
    const std::int32_t mode = Tuning().obstructionMode;
    // In the other modes volume, filter and the interior amount are left untouched.
    if (mode == 1 || mode == 3) ApplyObstructionWalk(source, volume, filter, outer, inner, rangeVolume, interiorFactor);
}

// Without obstruction or a frame only the filter is reset, to 1; volume keeps the caller's value
// and the result is false.
bool SoundObject::CalcInsideFactors(float& volume, float& filter) {
    if (Header().flags2 & kNoObstruction) {
        filter = 1.0f;
        return false;
    }
    ILayoutFrame* frame = Tuning().frame;
    if (!frame) {
        filter = 1.0f;
        return false;
    }
    return frame->InsideObstructionFactors(volume, filter);
}

void SoundObject::ApplyObstructionWalk(const Vector& source, float& volume, float& filter, float outer, float inner,
                                       float rangeVolume, float interiorFactor) {
    Matrix44 view;
    if (!ListenerView(view)) return;
    // Not null here, because ListenerView has just succeeded through the same pointer.
    IListenerManager* listeners = Tuning().listeners;
    Vector world;
    listeners->ListenerToWorld(world, source);
    bool hit = false;
    float p = 0.0f;
    Vector apparentWorld = world;
    ILayoutFrame* frame = Tuning().frame;
    if (!(Header().flags2 & kNoObstruction) && frame) {
        Vector walked = world, firstHit;
        float vd = 1.0f, vt = 1.0f, ft = 1.0f, path = 0.0f;
        // The walk moves the position to where the sound seems to come from and fills two
        // candidates: vd, with filter, for the way round and vt, with ft, for the way through.
        hit = frame->ObstructionWalk(walked, vd, filter, firstHit, vt, ft, path);
        if (hit) {
            // Stays 0 only when the object has no ranges; otherwise CalcInteriorAmount below sets
            // it again from p.
            interior_ = 0.0f;
            p = path;
            if ((outer != 0.0f || inner != 0.0f) && (vd != 0.0f || vt != 0.0f)) {
                float att;
                // The way round is attenuated by its own path length. With inner 10, outer 30 and
                // rangeVolume 0.4, a path of 5 gives 0.7, 20 gives 0.2 and 35 gives 0; both
                // branches meet at 0.4 at inner. The way through takes the volume passed in
                // instead.
                if (p > outer) att = 0.0f;
                else if (p < inner) att = (1.0f - p / inner) * (1.0f - rangeVolume) + rangeVolume;
                else att = (1.0f - (p - inner) / (outer - inner)) * rangeVolume;
                vd *= att;
                vt *= volume;
            }
            apparentWorld = walked;
            // The louder way wins, and a tie goes to the way round.
            if (vt > vd) {
                // Heard through the wall: from where the line enters it.
                volume = vt;
                filter = ft;
                apparentWorld = firstHit;
                Vector l;
                view.transformVector(l, Vector(firstHit.x, firstHit.y, firstHit.z, 1.0f));
                // The distance now runs from the listener to the entry point, and the send and
                // filter below follow it.
                p = Length3(l, true);
            } else {
                volume = vd;
            }
        }
    }
    if (!hit) p = Length3(source, true);
    if (outer != 0.0f || inner != 0.0f) {
        CalcInteriorAmount(p, outer, inner, interiorFactor);
        if (sendMaximum_ != 0.0f) CalcDistanceSend(p, inner, outer);
        CalcDistanceFilter(p);
    }
    if (Tuning().movementTracking) {
        // Compared before the old position is overwritten. A move of more than 0.1 is treated as a
        // jump by the next UpdateSound.
        if (apparentWorld.distance3(apparentWorld_) > 0.1f) runFlags_ |= kRunApparentJumped;
        apparentWorld_ = apparentWorld;
        if (hit) {
            view.transformVector(apparentListener_, Vector(apparentWorld.x, apparentWorld.y, apparentWorld.z, 1.0f));
        } else {
            filterFactor_ = 1.0f;
        }
    }
}

namespace {

// One table serves both WriteText and ReadTextKey, so a flag added to it is written and read under
// the same key.
struct HeaderBit {
    const char* key;
    bool second;  // flags 2 (byte 12) instead of flags (byte 4)
    std::uint8_t mask;
};

constexpr HeaderBit kHeaderBits[] = {
    {"PointExpansion", false, kPointExpansion},
    {"3DFlag", false, k3DFlag},
    {"TopInfinity", false, kTopInfinity},
    {"BottomInfinity", false, kBottomInfinity},
    {"UsefixedDirection", false, kUseFixedDirection},
    {"IsFirstFixedDirection", true, kFirstFixedDirection},
    {"UseDistanceFilters", true, kUseDistanceFilters},
};

}  // namespace

bool SoundObject::WriteText(std::FILE* file) {
    const SoundObjectHeader& h = Header();
    std::fprintf(file, ";-------- SoundObject %d ---------\n", objectId_);
    std::fprintf(file, "ObjectID = %d\n", objectId_);
    std::fprintf(file, "Type = %d\n", h.type);
    std::fprintf(file, "Version = %d\n", h.version);
    for (const HeaderBit& bit : kHeaderBits)
        std::fprintf(file, "%s = %d\n", bit.key, ((bit.second ? h.flags2 : h.flags) & bit.mask) ? 1 : 0);
    std::fprintf(file, "GroupNo = %d\n", h.groupNo);
    std::fprintf(file, "BankID = %d\n", std::int32_t(h.bankId));
    std::fprintf(file, "LocalID = %d\n", h.localId);
    std::fprintf(file, "ABGroupNo = %d\n", h.abGroupNo);
    return true;
}

// Returns false only when a known key has no integer after it. An unknown key, such as the
// ObjectID that WriteText puts out, is accepted and its value is not read.
bool SoundObject::ReadTextKey(const char* key) {
    SoundObjectHeader& h = MutableHeader();
    int v = 0;
    for (const HeaderBit& bit : kHeaderBits) {
        if (std::strcmp(key, bit.key) != 0) continue;
        if (!LayoutText::NextInt(v)) return false;
        std::uint8_t& flags = bit.second ? h.flags2 : h.flags;
        // Only the lowest bit of the number counts, so 2 clears the flag.
        flags = (v & 1) ? std::uint8_t(flags | bit.mask) : std::uint8_t(flags & ~bit.mask);
        return true;
    }
    if (std::strcmp(key, "Type") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        // The value is cut to the field's width: 300 is stored as 44.
        h.type = std::uint8_t(v);
    } else if (std::strcmp(key, "Version") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        h.version = std::uint8_t(v);
    } else if (std::strcmp(key, "GroupNo") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        h.groupNo = std::uint8_t(v);
    } else if (std::strcmp(key, "BankID") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        const auto map = Tuning().bankIdMapper;
        // A mapper in the tuning can translate the bank number from the text; without one it is
        // stored as read.
        h.bankId = std::uint32_t(map ? map(v) : v);
    } else if (std::strcmp(key, "LocalID") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        h.localId = std::uint16_t(v);
    } else if (std::strcmp(key, "ABGroupNo") == 0) {
        if (!LayoutText::NextInt(v)) return false;
        h.abGroupNo = std::uint16_t(v);
    }
    return true;
}

// Moves y to h when h is within the extents, else to the nearer limit, and tells which. With y 10
// and extents 5 up and 3 down, h 12 gives 12 and true, h 20 gives 15 and false, and h 4 gives 7
// and false.
bool ClampToVerticalRange(float h, float& y, const SoundObjectHeader& record, const float extents[2]) {
    const float d = h - y;
    if (d > 0.0f) {
        if (!(record.flags & kTopInfinity) && d > extents[0]) {
            y += extents[0];
            return false;
        }
    } else if (!(record.flags & kBottomInfinity) && d < -extents[1]) {
        y -= extents[1];
        return false;
    }
    y = h;
    return true;
}

// Like ClampToVerticalRange, but with a margin beyond each extent where factor falls from 1 to
// minimum over innerFade and then to 0. With y 10, extent 5, margin 4, innerFade 1 and minimum
// 0.5, h 15.5 gives 0.75 and h 17 gives 0.33. Within the extents and beyond the margin factor is
// not written, so the caller must set it first.
bool FadeToVerticalRange(float h, float& y, const SoundObjectHeader& record, const float extents[2],
                         float innerFade, float margin, float minimum, float& factor) {
    const float d = h - y;
    float x;
    if (d > 0.0f) {
        if (record.flags & kTopInfinity) {
            y = h;
            return true;
        }
        if (d > extents[0] + margin) {
            y += extents[0] + margin;
            return false;
        }
        x = d - extents[0];
    } else {
        if (record.flags & kBottomInfinity) {
            y = h;
            return true;
        }
        if (d < -(extents[1] + margin)) {
            y -= extents[1] + margin;
            return false;
        }
        x = -d - extents[1];
    }
    y = h;
    if (x <= 0.0f) return true;
    if (x >= margin) {
        factor = 0.0f;
        return false;
    }
    // Here x is above 0 and below margin, so neither division can have a divisor of 0.
    if (x < innerFade) factor = (1.0f - x / innerFade) * (1.0f - minimum) + minimum;
    else factor = (1.0f - (x - innerFade) / (margin - innerFade)) * minimum;
    return true;
}

std::int32_t ToDebugPixels(float v) {
    // Converting NaN or a float outside the integer's range is undefined, so both are dealt with
    // before the cast.
    if (std::isnan(v)) return 0;
    return std::int32_t(std::fmax(-1.0e6f, std::fmin(1.0e6f, v)));
}

void FinishDebugLabel(plat::window::DrawContext dc, std::int32_t x, std::int32_t y, bool active, float volume,
                      plat::window::DrawObject oldPen, plat::window::DrawObject oldBrush, plat::window::DrawObject pen) {
    namespace pw = plat::window;
    const pw::DrawObject font = pw::createFont(13, pw::kCharsetShiftJis, pw::kFixedPitch, "ＭＳ 明朝");
    const pw::DrawObject oldFont = pw::selectObject(dc, font);
    char label[32];
    if (active) std::snprintf(label, sizeof label, "%.1f", volume * 100.0f);
    else std::snprintf(label, sizeof label, "%s", "停止");
    const std::int32_t length = std::int32_t(std::strlen(label));
    pw::Point extent{0, 0};
    pw::getTextExtent(dc, label, length, &extent);
    pw::textOut(dc, x - extent.x / 2, y - extent.y / 2, label, length);
    // The old objects go back into the context first, so that the font and pen are no longer
    // selected when they are deleted.
    pw::selectObject(dc, oldFont);
    pw::selectObject(dc, oldPen);
    pw::selectObject(dc, oldBrush);
    pw::deleteObject(font);
    pw::deleteObject(pen);
}

float CalcRotation(Vector& rotation, const Vector& v, float volume, float interior) {
    if (interior >= 1.0f) {
        rotation = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        volume += 0.1f;
    } else {
        Vector unit;
        Vector(v.x, v.y, v.z, 1.0f).normalize3(unit);
        if (interior <= 0.0f) {
            rotation = Vector(unit.x, unit.y, unit.z, 1.0f);
        } else {
            const float w = interior * kPi / 2.0f;
            const float c = std::cos(w);
            rotation = Vector(unit.x * c, unit.y * c, unit.z * c, 1.0f);
            volume += std::sin(w) * 0.1f;
        }
    }
    return volume > 1.0f ? 1.0f : volume;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
