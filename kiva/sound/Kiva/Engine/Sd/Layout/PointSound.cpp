/*
 * Plays a sound from one point of the world and works out how loud, filtered, pitched and panned
 * the listener hears it. UpdateFrame turns the distance into layoutVolume_ and registers the
 * object as a candidate with the frame, or, for a reverb object, offers a reverb amount and plays
 * nothing. UpdateSound creates the driver sound when needed and sends it the values UpdateFrame
 * left in the members. Both skip their full calculation on frames outside the object's phase, so
 * those members must stay meaningful between updates. The record, borrowed or the object's own,
 * holds position and ranges for playback, text, tool link and debug drawing alike.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <Kiva/Engine/Sd/Layout/IZibbetTracker.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {
// Not owned: the setter only stores the pointer, so the tracker must stay alive until it is
// replaced or set to null. Null is allowed, and PointSound tests for it before each use.
IZibbetTracker* gZibbetTracker = nullptr;
}  // namespace

void SetZibbetTracker(IZibbetTracker* tracker) {
    gZibbetTracker = tracker;
}
IZibbetTracker* GetZibbetTracker() {
    return gZibbetTracker;
}

namespace {

// Looks at x, y and z only; a NaN in w or an infinite coordinate passes.
bool HasNaN(const Vector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// By the volume curve, maxRange is the inner radius and minRange the outer one. With these values
// a sound keeps its full range volume up to distance 10 and fades to nothing at 20. Fields not set
// here stay zero, which means no near fade, no start delay and no volume floor.
void PointSound::FillDefaults(PointSoundRecord& out) {
    out = PointSoundRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.version = 1;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    out.position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.maxRange = 10.0f;
    out.minRange = 20.0f;
    out.height[0] = 10.0f;
    out.rangeVolume = 1.0f;
    out.volume = 1.0f;
    out.pitch = 1.0f;
    out.reverbFac = 1.0f;
    out.interiorFac = 1.0f;
}

// record must point to 128 readable bytes in either mode. Without copy it must also be writable
// and outlive the object, since updates write into it and the destructor reads it.
PointSound::PointSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : SoundObject(record, tuning, pageId, objectId) {
    if (copy) {
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        if (own_.header.version == 0) {
            // Fields a version-0 record does not have.
            own_.nearFadeRange = 0.0f;
            own_.nearMuteRange = 0.0f;
            own_.delayFac = 0.0f;
            own_.bankFlags = 0;
            own_.flags109 &= std::uint8_t(~kPointZibbetFlag);
        }
        record_ = &own_;
        state_ |= kStateOwnsRecord;
    }
    // A reverb object leaves UpdateFrame before any bank lookup, so it needs no sound information.
    if (!(Record().flags109 & kPointReverbObject)) ResolveSoundInfo();
    Finish();
}

// Nothing is resolved here because the default record names no sound yet; UpdateFrame tries again
// for as long as kStateResolved is clear.
PointSound::PointSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : SoundObject(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    state_ |= kStateOwnsRecord;
    Finish();
}

// Last step of both constructors; record_ must already be set. The interior factor is scaled in
// the record itself, so a default of 1.0 becomes 0.3, and the tool message sent at the end carries
// the scaled value.
void PointSound::Finish() {
    record()->interiorFac *= 0.3f;
    SetEnable(!(Record().header.flags & kStartDisabled));
    delay_ = 0;
    SendToTool();
}

void PointSound::SetPos(const Vector& position) {
    if (HasNaN(position)) {
        SdLog(1, "(サウンドアプリ層）SetPosで座標にNaNが入ってる異常発生。絶対直して！");
        return;
    }
    // The base call runs while the record still holds the old position; keep it ahead of the
    // assignment.
    SoundObject::SetPos(position);
    record()->position = position;
}

// Unlike SetPos, this changes the record alone and does not go through the base class.
void PointSound::MovePos(const Vector& position) {
    if (HasNaN(position)) {
        SdLog(1, "(サウンドアプリ層）MovePosで座標にNaNが入ってる異常発生。絶対直して！");
        return;
    }
    record()->position = position;
}

void PointSound::AddPos(const Vector& offset, bool jump) {
    if (HasNaN(offset)) {
        SdLog(1, "(サウンドアプリ層）AddPosで座標にNaNが入ってる異常発生。絶対直して！");
        return;
    }
    SoundObject::AddPos(offset, jump);
    record()->position.add(offset);
    // The offset's own w must not leak into the position, which has to stay a point with w = 1 for
    // the matrix transforms.
    record()->position.w = 1.0f;
}

void PointSound::TransformPos(const Matrix44& m) {
    Vector out;
    m.transformVector(out, Record().position);
    out.w = 1.0f;
    record()->position = out;
}

void PointSound::GetPitch(float& out) {
    out = CalcDopplerFactor(Record().dopplerFac, (Record().header.flags & k3DFlag) != 0) * Record().pitch;
}

// Returns the number of bytes written: 128, or 0 with the buffer untouched when it is too small.
std::int32_t PointSound::CopyDataOut(void* buffer, std::int32_t size) {
    if (size < std::int32_t(kRecordSize)) return 0;
    std::memcpy(buffer, record_, kRecordSize);
    return kRecordSize;
}

bool PointSound::GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const {
    maxRange = Record().maxRange;
    minRange = Record().minRange;
    interior = Record().interiorFac;
    doppler = Record().dopplerFac;
    return true;
}

void PointSound::SetRange(float maxRange, float minRange) {
    record()->maxRange = maxRange;
    record()->minRange = minRange;
}

// source must hold a full 128-byte record. The bytes replace the current record, in place if it is
// borrowed, and the sound is resolved again because the new header may name another one.
void PointSound::CopyDataIn(const void* source) {
    std::memcpy(static_cast<void*>(record()), source, kRecordSize);
    ResolveSoundInfo();
}

// Does nothing without an active link. The stack buffer fits exactly the head plus one record, so
// SerializeForTool must not write more than kToolMessageSize.
void PointSound::SendToTool() {
    IToolLink* link = Tuning().link;
    if (!link || !link->IsLinkActive()) return;
    std::uint8_t message[kToolMessageSize];
    SerializeForTool(message);
    link->SendLinkMessage(message, kToolMessageSize);
}

std::uint8_t* PointSound::SerializeForTool(std::uint8_t* buffer) {
    std::uint8_t* out = WriteToolHead(buffer, kRecordSize);
    const IToolLink* link = Tuning().link;
    // When the link is little-endian the record goes out as it lies in memory, reserved words
    // included. Otherwise, and also with no link at all, each field is written separately in the
    // other byte order.
    if (link && link->IsLinkLittleEndian()) {
        std::memcpy(out, record_, kRecordSize);
        return out + kRecordSize;
    }
    const PointSoundRecord& r = Record();
    const SoundObjectHeader& h = r.header;
    // The field-by-field form skips bytes 110 to 111 and 124 to 127; clearing first keeps stack
    // contents out of the message.
    std::memset(out, 0, kRecordSize);
    LinkBytes::Put16(out, h.size, false);
    out[2] = h.type, out[3] = h.version, out[4] = h.flags, out[5] = h.groupNo;
    LinkBytes::Put16(out + 6, h.localId, false);
    LinkBytes::Put32(out + 8, h.bankId, false);
    out[12] = h.flags2, out[13] = h.reserved;
    LinkBytes::Put16(out + 14, h.abGroupNo, false);
    for (int i = 0; i < 4; ++i) LinkBytes::PutF32(out + 16 + 4 * i, h.volumeScales[i], false);
    // Floats from Position to DelayFac, then MinVolume and the carried words.
    const float* floats = &r.position.x;
    // Relies on the record's layout: 19 floats lie without gaps from position.x to delayFac,
    // filling bytes 32 to 107, so bankFlags follows at 108. A field inserted among them changes
    // both the count and the offsets below.
    for (int i = 0; i < 19; ++i) LinkBytes::PutF32(out + 32 + 4 * i, floats[i], false);
    out[108] = r.bankFlags;
    out[109] = r.flags109 & (kPointZibbetFlag | kPointReverbObject);
    LinkBytes::PutF32(out + 112, r.minVolume, false);
    LinkBytes::Put16(out + 116, r.reserved116, false);
    LinkBytes::Put16(out + 118, r.reserved118, false);
    LinkBytes::PutF32(out + 120, r.reserved120, false);
    return out + kRecordSize;
}

// Returns false when the sound is inaudible. The early exits leave out and layoutVolume_
// unwritten, so the caller must start from its own value, as UpdateFrame does with 0.
bool PointSound::CalcVolume(float& out) {
    ListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    const PointSoundRecord& r = Record();
    Vector s = r.position;
    // Without the 3D flag, height is handled by the vertical band. This works on world
    // coordinates, so it has to come before the view transform.
    if (!(r.header.flags & k3DFlag)) {
        Vector listener;
        listeners->GetListenerPosition(listener);
        if (!ClampToVerticalRange(listener.y, s.y, r.header, r.height)) return false;
    }
    Vector l;
    view.transformVector(l, s);
    // Listener-space position, kept for Delaying and DrawDebug; the apparent position starts out
    // equal to it.
    current_ = l;
    apparentListener_ = l;
    const float d = Length3(l);
    if (d >= r.minRange) return false;
    float v;
    // Two straight lines meet at maxRange. With maxRange 10, minRange 20 and rangeVolume 0.5,
    // distance 5 gives 0.5 * 0.5 + 0.5 = 0.75, distance 10 gives 0.5 and distance 15 gives 0.25.
    // Neither division can meet a zero: the first needs d below maxRange, the second has maxRange
    // <= d < minRange.
    if (d < r.maxRange) v = (1.0f - r.rangeVolume) * (1.0f - d / r.maxRange) + r.rangeVolume;
    else v = r.rangeVolume * (1.0f - (d - r.maxRange) / (r.minRange - r.maxRange));
    // A reverb object wants the bare distance volume, without near fade, obstruction or the
    // record's volume.
    if (r.flags109 & kPointReverbObject) {
        out = v;
        return true;
    }
    // Fades the sound out as the listener comes close. With a fade range of 4 and a mute range of
    // 2, distance 3 halves the volume and anything under 2 is inaudible. Past the mute test the
    // divisor is positive, since nearMuteRange <= d < nearFadeRange.
    if (r.nearFadeRange > d) {
        if (r.nearMuteRange > d) return false;
        v *= (d - r.nearMuteRange) / (r.nearFadeRange - r.nearMuteRange);
    }
    CalcObstruction(l, v, filterFactor_, r.minRange, r.maxRange, r.rangeVolume, r.interiorFac);
    v *= r.volume;
    // A centerFac of exactly 1 also makes CalcPanAngles return zero angles, so there is no
    // direction to attenuate by.
    if (r.centerFac == 1.0f) {
        rearAttenuation_ = 0.0f;
    } else {
        Matrix44 pan;
        Vector direction = apparentListener_;
        if (listeners->GetPanningMatrix(pan)) pan.transformVector(direction, apparentWorld_);
        rearAttenuation_ = CalcRearAttenuation(direction, v, filterFactor_);
    }
    layoutVolume_ = v;
    out = v;
    return v != 0.0f;
}

// True while the start must still wait for the distance. With delayFac 1 and distance 34 the limit
// is 100 ms. It is recomputed on each call from current_, so a moving source shifts its own start.
// Once the controller has an id the delay no longer applies.
bool PointSound::Delaying(std::int32_t elapsedMs) {
    const PointSoundRecord& r = Record();
    if (r.delayFac == 0.0f || controller_.GetId() != 0) return false;
    // The overflow test leaves the counter where it is instead of letting it wrap to a negative
    // value.
    if (elapsedMs > 0 && delay_ <= std::numeric_limits<std::int32_t>::max() - elapsedMs) delay_ += elapsedMs;
    // Compared as a float: a tool's record may hold any value, NaN included (no delay then).
    const float limit = std::trunc(r.delayFac * 1000.0f * Length3(current_) / 340.0f);
    return float(delay_) < limit;
}

void PointSound::OfferReverb(float v) {
    if (ListenerManager* listeners = Tuning().listeners) listeners->OfferReverb(Record().volume, v);
}

// Reads the record, so a borrowed one must still exist here. The entry is released under the same
// object id that UpdateFrame reports with.
PointSound::~PointSound() {
    if (Record().flags109 & kPointZibbetFlag) {
        if (IZibbetTracker* zibbet = GetZibbetTracker()) zibbet->Release(objectId_);
    }
}

// Either takes the short path, reusing the last volume, or recalculates everything. The order in
// the full path matters: distance volume, reverb exit, start delay, scales, floor, fixed volume.
// False ends the object; true without registering, as during a delay, keeps it but offers no
// candidate this frame.
bool PointSound::UpdateFrame(std::int32_t elapsedMs) {
    if (state_ & kStateFailed) return false;
    if (!SoundObject::UpdateFrame(elapsedMs)) return true;
    PointSoundRecord& r = *record();
    if (r.flags109 & kPointZibbetFlag) {
        if (IZibbetTracker* zibbet = GetZibbetTracker())
            zibbet->ReportPositionWithRange(r.position, objectId_, r.maxRange, r.minRange);
    }
    const LayoutTuning& t = Tuning();
    const bool reverb = (r.flags109 & kPointReverbObject) != 0;
    const bool keepAlive = r.minVolume != 0.0f || (r.header.flags & kPointKeepAlive);
    const std::uint32_t divisor = std::uint32_t(kLayoutUpdateDivisor);
    // Spreads full updates over the frames by object id. With a divisor of 4, for example, object
    // 10 would be due in phase 2. The unsigned casts keep the remainder from going negative. A
    // first update or kStateEveryFrame bypasses the wait.
    const bool throttled = !(state_ & (kStateFirstUpdatePending | kStateEveryFrame)) &&
                           std::uint32_t(objectId_) % divisor != std::uint32_t(t.updatePhase);
    float v = 0.0f;
    if (throttled) {
        v = layoutVolume_;
        if (state_ & (kStateFullVolume | kStateForced)) {
            v = layoutVolume_ = 1.0f;
        } else if (!(state_ & kStateAudibleAtLastUpdate) && !keepAlive) {
            ClearHistory();
            StopSound(0);
            return false;
        }
        if (reverb) {
            OfferReverb(v);
            return true;
        }
        if (Delaying(elapsedMs)) return true;
    } else {
        state_ &= ~kStateFirstUpdatePending;
        // Reset before CalcVolume passes it on, so that filtering from an earlier update does not
        // carry over.
        filterFactor_ = 1.0f;
        if (state_ & (kStateFullVolume | kStateForced)) {
            v = layoutVolume_ = 1.0f;
        } else {
            PushHistory();
            const bool audible = CalcVolume(v);
            state_ = audible ? (state_ | kStateAudibleAtLastUpdate) : (state_ & ~kStateAudibleAtLastUpdate);
            // A sound kept alive goes on with v still 0 when CalcVolume left early; minVolume can
            // then lift it below.
            if (!audible && !keepAlive) {
                ClearHistory();
                StopSound(0);
                return false;
            }
        }
        if (reverb) {
            // The short path offers this distance volume until the next full update.
            layoutVolume_ = v;
            OfferReverb(v);
            return true;
        }
        if (Delaying(elapsedMs)) return true;
        // The mask keeps the index within the four volume scales.
        v *= r.header.volumeScales[t.volumeSet & 3];
        if (r.header.abGroupNo != 0 && t.frame) v *= t.frame->GetAbGroupFactor(r.header.abGroupNo);
        layoutVolume_ = v;
        // A non-zero minVolume acts as a floor and also switches the filter factor back to 1, even
        // when the calculated volume lies above the floor.
        if (r.minVolume != 0.0f) {
            if (r.minVolume > v) v = layoutVolume_ = r.minVolume;
            filterFactor_ = 1.0f;
        }
        // Comes last so that the record's volume wins over distance, scales and floor.
        if (r.header.flags2 & kFixedVolume) v = layoutVolume_ = r.volume;
    }
    if (!(state_ & kStateResolved) && !ResolveSoundInfo()) return true;
    Driver::BankController bank;
    Driver::GetBankController(bank, bankId_);
    // param points into bank data, so it is read only between LockData and UnlockData.
    bank.LockData();
    if (const std::uint8_t* param = bank.GetSoundParam(soundNumber_)) {
        // Bytes 3, 108 and 109 are the version, bankFlags and flags109 of the record layout. A
        // version-0 entry lacks the later two, so they count as clear. Only the Zibbet bit is
        // taken over; the object's own reverb bit stays.
        if (param[3] >= 1) {
            r.bankFlags = param[108];
            r.flags109 = std::uint8_t((r.flags109 & ~kPointZibbetFlag) | (param[109] & kPointZibbetFlag));
        } else {
            r.bankFlags = 0;
            r.flags109 &= std::uint8_t(~kPointZibbetFlag);
        }
    }
    bank.UnlockData();
    // Without a frame this returns false, just like an object that should be removed.
    return t.frame && t.frame->RegisterCandidate(this, bus_, priority_, v);
}

// Creates the driver sound if the base reports none, then sends placement, volume, pitch and
// filter. A newly created sound gets all of these before it is started at the end.
bool PointSound::UpdateSound() {
    const PointSoundRecord& r = Record();
    bool created = false;
    if (!SoundObject::UpdateSound()) {
        if (state_ & kStateFailed) return false;
        Driver::SoundDriver* driver = Driver::GetSoundDriver();
        // A bank that does not exist fails the object for good: UpdateFrame returns false from
        // then on. A bank that exists but is not loaded yet only returns true, and creation is
        // tried again at a later call.
        if (!driver || !driver->BankExists(bankId_)) {
            state_ |= kStateFailed;
            return false;
        }
        Driver::BankController bank;
        if (!Driver::GetBankController(bank, bankId_).IsLoaded()) return true;
        driver->PlaySoundUnplaced(controller_, bankId_, soundNumber_, &r.position.x, std::uint32_t(createArgs_[0]),
                                  std::uint32_t(createArgs_[1]), std::uint8_t(createFlag_));
        if (!controller_.IsValid()) {
            controller_ = Driver::SoundController{};
            return (state_ & kStateBankFlag) != 0;
        }
        created = true;
        // The angle is converted once at creation and converted back in CalcPanAngles on each pan
        // update.
        if ((r.header.flags & kUseFixedDirection) && (r.header.flags2 & kFirstFixedDirection))
            fixedDirection_ = WorldToListenerAngle(r.direction);
    }
    if (!controller_.IsValid()) {
        state_ |= kStateFailed;
        return false;
    }
    if (state_ & kStateForced) return true;
    const LayoutTuning& t = Tuning();
    const std::uint32_t divisor = std::uint32_t(kLayoutUpdateDivisor);
    // Same phase rule as in UpdateFrame, except that a sound created just now is never skipped, as
    // it would start without its placement.
    if (!created && !(state_ & kStateEveryFrame) && std::uint32_t(objectId_) % divisor != std::uint32_t(t.updatePhase))
        return true;

    ListenerManager* listeners = t.listeners;
    // Without a listener manager the neutral values 1 and 0 are used, so the environment changes
    // nothing.
    const float e = listeners ? listeners->GetEnvironmentValue() : 1.0f;
    const float param = listeners ? listeners->GetEnvironmentParam() : 0.0f;
    if (t.panMode == 1) {
        Vector rotation;
        const float v = CalcRotation(rotation, apparentListener_, layoutVolume_, interior_);
        controller_.SetLayoutVolume(v);
        controller_.SetPosition(&rotation.x);
    } else {
        float azimuth, elevation;
        std::uint32_t pan[4];
        CalcPanAngles(azimuth, elevation, pan);
        controller_.Set3DParameters(azimuth, elevation, pan);
        // Must be read after CalcPanAngles, which can set layoutVolume_ to 1.
        float v = layoutVolume_;
        const std::int32_t curve = Driver::GetVolumeCurveType();
        if (curve == Driver::kCurveOld || curve == Driver::kCurveOnlyMusicVireo)
            v = Driver::ApplyVolumeCurve(v, false, Driver::kCurveVireo);
        // Maps the environment value onto 0.7 to 1 for inputs of 0 to 1; an e of 0.5 gives 0.85.
        if (r.bankFlags & 0x01) v *= 0.3f * e + 0.7f;
        if ((r.bankFlags & 0x02) && listeners) v *= listeners->GetEnvironmentCurve().EvaluateVolume(param);
        controller_.SetLayoutVolume(v);
    }
    if (!(state_ & kStateJumped)) {
        float pitch;
        GetPitch(pitch);
        controller_.SetLayoutPitch(pitch);
    }
    // The filter is a product, so a factor of 1 leaves it unchanged and one factor of 0 makes the
    // whole filter value 0.
    float h = distanceFilter_ * filterFactor_ * userFilter_;
    if (r.bankFlags & 0x01) h *= e;
    if ((r.bankFlags & 0x02) && listeners) h *= listeners->GetEnvironmentCurve().EvaluateHighCut(param);
    controller_.SetUserFilter(h);
    if (!created) return true;

    // Settings the game gave before the sound existed.
    controller_.SetVolume(volume_, 0);
    controller_.SetPitch(pitch_, 0);
    // Replaces the pitch sent above, so the sound starts at the record's plain pitch; a later
    // update that is not skipped sends the Doppler pitch again.
    controller_.SetLayoutPitch(r.pitch);
    controller_.SetSendVolume(sendTarget_, sendLevel_, 0);
    controller_.SetSendType(sendType_);
    if (state_ & kStateKeyOff) controller_.KeyOff();
    if (state_ & kStateFadeInPending)
        controller_.StartWithFade(fadeInTime_, volume_, fadeInStartVolume_, seekPass_, startValue_);
    else
        controller_.Start(seekPass_, startValue_);
    // Fade and seek apply to one start only; a sound created again later starts without them.
    state_ &= ~kStateFadeInPending;
    seekPass_ = 0;
    return true;
}

namespace {

// The point sound's one-float keys in writing order; Height goes after the first two.
struct FloatKey {
    const char* key;
    float PointSoundRecord::*field;
};

// Shared by WriteText and ReadTextKey, so a key added here is both written and read. Its place
// matters: WriteText puts the Height lines before index 2, so the two ranges must stay first.
constexpr FloatKey kFloatKeys[] = {
    {"MaxRange", &PointSoundRecord::maxRange},       {"MinRange", &PointSoundRecord::minRange},
    {"RangeVolume", &PointSoundRecord::rangeVolume}, {"Volume", &PointSoundRecord::volume},
    {"Pitch", &PointSoundRecord::pitch},             {"ReverbFac", &PointSoundRecord::reverbFac},
    {"DopplerFac", &PointSoundRecord::dopplerFac},   {"CenterFac", &PointSoundRecord::centerFac},
    {"InteriorFac", &PointSoundRecord::interiorFac}, {"Direction", &PointSoundRecord::direction},
};

}  // namespace

bool PointSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const PointSoundRecord& r = Record();
    std::fprintf(file, "Position = %f %f %f\n", r.position.x, r.position.y, r.position.z);
    for (std::size_t i = 0; i < std::size(kFloatKeys); ++i) {
        if (i == 2)
            for (int h = 0; h < 2; ++h) std::fprintf(file, "Height[%d] = %f\n", h, r.height[h]);
        std::fprintf(file, "%s = %f\n", kFloatKeys[i].key, r.*kFloatKeys[i].field);
    }
    std::fprintf(file, "IsReverbObject = %d\n", (r.flags109 & kPointReverbObject) ? 1 : 0);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

// Returns false when a value cannot be read; a Position that fails midway keeps the coordinates
// already stored. Keys not known here go to the base class.
bool PointSound::ReadTextKey(const char* key) {
    PointSoundRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) {
        return LayoutText::NextFloat(r.position.x) && LayoutText::NextFloat(r.position.y) &&
               LayoutText::NextFloat(r.position.z);
    }
    if (std::strcmp(key, "Height") == 0) {
        int i = 0;
        float v = 0.0f;
        if (!LayoutText::NextInt(i) || !LayoutText::NextFloat(v)) return false;
        if (i == 0 || i == 1) r.height[i] = v;  // another index has no field: the line is ignored
        return true;
    }
    if (std::strcmp(key, "IsReverbObject") == 0) {
        int v = 0;
        if (!LayoutText::NextInt(v)) return false;
        // Only the lowest bit of the number counts, so 2 reads as off; the other flags of the byte
        // are kept.
        r.flags109 = (v & 1) ? std::uint8_t(r.flags109 | kPointReverbObject) : std::uint8_t(r.flags109 & ~kPointReverbObject);
        return true;
    }
    for (const FloatKey& k : kFloatKeys)
        if (std::strcmp(key, k.key) == 0) return LayoutText::NextFloat(r.*k.field);
    return SoundObject::ReadTextKey(key);
}

// Besides its outputs this updates members: the last angles, interior_ under a fixed direction,
// and layoutVolume_ in the centred case. On both early returns the angles, interior amount and
// distance send are all zero.
void PointSound::CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) {
    constexpr float kQuarter = 3.14159265358979f / 2.0f;
    const PointSoundRecord& r = Record();
    auto bits = [](float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    record[0] = record[2] = 0;
    record[1] = bits(r.centerFac);
    record[3] = (r.header.flags2 & kNoPanning) ? 0x08u : 0u;
    azimuth = elevation = 0.0f;
    if (r.header.flags2 & kNoPanning) return;
    // Centred or full-volume sounds drop their distance volume here; UpdateSound then sends 1 as
    // the starting value for its volume steps.
    if (r.centerFac == 1.0f || (state_ & kStateFullVolume)) {
        layoutVolume_ = 1.0f;
        return;
    }
    record[2] = bits(distanceSend_);
    float a, e;
    if (r.header.flags & kUseFixedDirection) {
        interior_ = 0.0f;
        e = 0.0f;
        a = (r.header.flags2 & kFirstFixedDirection) ? ListenerToWorldAngle(fixedDirection_) : r.direction;
    } else {
        const Vector& l = apparentListener_;
        // Ahead is negative z: (0, 0, -5) gives 0, (1, 0, 0) gives a quarter turn to the right and
        // (0, 0, 5) a half turn. With x and z both zero there is no direction, so the last azimuth
        // stays in use.
        if (l.x != 0.0f || l.z != 0.0f) lastAzimuth_ = std::atan2(l.x, -l.z);
        a = lastAzimuth_;
        const float h = std::sqrt(l.x * l.x + l.z * l.z);
        if (l.y != 0.0f || h != 0.0f) lastElevation_ = std::atan2(l.y, h);
        e = lastElevation_;
        record[0] = bits(interior_);
    }
    // Radians become quarter turns, so pi / 2 turns into 1. The record's fixed direction is
    // therefore also in radians.
    azimuth = a / kQuarter;
    elevation = e / kQuarter;
}

// Top view with the listener at the window's centre: x runs to the right and negative z, straight
// ahead, runs up. One world unit is scaled by 5 before ToDebugPixels.
void PointSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    const bool active = (state_ & kStateActive) != 0;
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    pw::DrawObject pen = active ? pw::createPen(2, pw::rgb(128, 0, 0)) : pw::createPen(1, pw::rgb(0, 0, 144));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    const Vector& l = current_;
    const std::int32_t x = cx - ToDebugPixels(-5.0f * l.x), y = cy - ToDebugPixels(-5.0f * l.z);
    for (const float range : {Record().minRange, Record().maxRange}) {
        const std::int32_t radius = ToDebugPixels(range * 5.0f);
        pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
    }
    if (active) {
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        // The new pen is selected before the old one is deleted, since a pen must not be deleted
        // while the context still uses it. pen then names the selected one, which FinishDebugLabel
        // receives.
        pw::selectObject(dc, thin);
        pw::deleteObject(pen);
        pen = thin;
        // The line starts at the apparent position, which may differ from the circles' centre at
        // current_.
        const Vector& a = apparentListener_;
        pw::moveTo(dc, cx - ToDebugPixels(-5.0f * a.x), cy - ToDebugPixels(-5.0f * a.z));
        pw::lineTo(dc, cx, cy);
    }
    FinishDebugLabel(dc, x, y, active, layoutVolume_, oldPen, oldBrush, pen);
}

// point must be in the space that m transforms into. With minRange 20, a point 25 away gives 5 and
// one 12 away gives 0.
float DistanceToPoint(const PointSoundRecord& record, const Matrix44& m, const Vector& point) {
    Vector s;
    m.transformVector(s, record.position);
    // Only the effect on s.y matters here; unlike in CalcVolume, the result of the band test does
    // not end the calculation.
    if (!(record.header.flags & k3DFlag)) ClampToVerticalRange(point.y, s.y, record.header, record.height);
    const float d = Length3(Vector(s.x - point.x, s.y - point.y, s.z - point.z, 0.0f));
    return d >= record.minRange ? d - record.minRange : 0.0f;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
