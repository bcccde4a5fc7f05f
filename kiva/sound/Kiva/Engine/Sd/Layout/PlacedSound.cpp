/*
 * Carries a placed sound from its layout state to the sound driver in two steps. The frame step
 * has the kind calculate its volume and offers the object to the frame as a candidate. The sound
 * step makes the driver sound if there is none, then passes on volume, direction, pitch and
 * filter. It reads the layout volume, filter factor and apparent position that the frame step left
 * in the object, so it relies on that step having run. The rest turns records into tool messages
 * and into lines of layout text and back.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// Dividing radians by this gives quarter turns: pi becomes 2 and -pi/2 becomes -1.
constexpr float kQuarterTurn = 3.14159265358979f / 2.0f;

// The pan record holds 32-bit words, so a float travels as its bit pattern: 1.0 becomes
// 0x3F800000. Copying the bytes avoids the aliasing rules a pointer cast would break.
std::uint32_t Bits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

}  // namespace

bool PlacedSound::UpdateFrame(std::int32_t elapsedMs) {
    if (state_ & kStateFailed) return false;
    if (!SoundObject::UpdateFrame(elapsedMs)) return true;
    // Runs before the volume is calculated, so a kind that moves or turns here is heard at its new
    // place in the same frame.
    Advance(elapsedMs);
    float v = 0.0f;
    // Starts again from 1 so that the filtering of the last frame does not carry over into this
    // one.
    filterFactor_ = 1.0f;
    // Pushed before CalcVolume, which may overwrite the current position, as the directional
    // point's does.
    if (KeepsHistory()) PushHistory();
    if (!CalcVolume(v)) {
        // Positions from before a silent stretch must not be mixed with those after it.
        if (KeepsHistory()) ClearHistory();
        StopSound(0);
        return true;
    }
    const LayoutTuning& t = Tuning();
    const SoundObjectHeader& h = Header();
    // The mask keeps the index within 0 to 3: volume set 5 reads scale 1.
    v *= h.volumeScales[t.volumeSet & 3];
    if (h.abGroupNo != 0 && t.frame) v *= t.frame->GetAbGroupFactor(h.abGroupNo);
    layoutVolume_ = v;
    // The record's own volume replaces the scaled one, group factor included. CalcVolume has still
    // decided above whether the object sounds at all.
    if (h.flags2 & kFixedVolume) v = layoutVolume_ = RecordVolume();
    // Without its sound info the object is not offered as a candidate, but it stays in its page
    // and tries again next frame.
    if (!(state_ & kStateResolved) && !ResolveSoundInfo()) return true;
    return t.frame && t.frame->RegisterCandidate(this, bus_, priority_, v);
}

bool PlacedSound::UpdateSound() {
    bool created = false;
    if (!SoundObject::UpdateSound()) {
        if (state_ & kStateFailed) return false;
        Driver::SoundDriver* driver = Driver::GetSoundDriver();
        // A bank the driver does not know is final: the failed flag makes the next UpdateFrame
        // return false, which removes the object. A known bank that is still loading, below, only
        // means another try later.
        if (!driver || !driver->BankExists(bankId_)) {
            state_ |= kStateFailed;
            return false;
        }
        Driver::BankController bank;
        if (!Driver::GetBankController(bank, bankId_).IsLoaded()) return true;
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        driver->PlaySoundUnplaced(controller_, bankId_, soundNumber_, origin, 0, 0, 1);
        if (!controller_.IsValid()) {
            // Made again the next time the object is chosen.
            controller_ = Driver::SoundController{};
            return true;
        }
        created = true;
        // The angle is converted once, when the sound is made. The pan functions then convert the
        // stored value back on each update instead of using the angle passed to them.
        const SoundObjectHeader& h = Header();
        if ((h.flags & kUseFixedDirection) && (h.flags2 & kFirstFixedDirection))
            fixedDirection_ = WorldToListenerAngle(FixedDirection());
    }
    if (!controller_.IsValid()) {
        state_ |= kStateFailed;
        return false;
    }
    const LayoutTuning& t = Tuning();
    const std::uint32_t divisor = std::uint32_t(kLayoutUpdateDivisor);
    // Spreads the updates over several phases by object id: with a divisor of 4, object 6 is
    // updated when the phase is 2. The unsigned casts keep the remainder from being negative for a
    // negative id. A sound just made is never skipped, since it still has to be set up and started
    // below.
    if (!created && !(state_ & kStateEveryFrame) && std::uint32_t(objectId_) % divisor != std::uint32_t(t.updatePhase))
        return true;

    IListenerManager* listeners = t.listeners;
    // Also guards the uses of listeners further down, which test only this flag.
    const bool curve = (bankFlags_ & 0x02) && listeners;
    const float param = listeners ? listeners->GetEnvironmentParam() : 0.0f;
    if (t.panMode == 1) {
        if (IsAmbient()) {
            controller_.SetLayoutVolume(layoutVolume_);
        } else {
            Vector rotation;
            const float v = CalcRotation(rotation, apparentListener_, layoutVolume_, interior_);
            controller_.SetLayoutVolume(v);
            controller_.SetPosition(&rotation.x);
        }
    } else {
        float azimuth = 0.0f, elevation = 0.0f;
        std::uint32_t pan[4] = {0, 0, 0, 0};
        if (!IsAmbient()) CalcPanAngles(azimuth, elevation, pan);
        controller_.Set3DParameters(azimuth, elevation, pan);
        // Read after CalcPanAngles, because the shared pan functions set layoutVolume_ to 1 for an
        // object in the full volume state.
        float v = layoutVolume_;
        if (!IsAmbient()) {
            const std::int32_t type = Driver::GetVolumeCurveType();
            if (type == Driver::kCurveOld || type == Driver::kCurveOnlyMusicVireo)
                v = Driver::ApplyVolumeCurve(v, false, Driver::kCurveVireo);
        }
        if (curve) v *= listeners->GetEnvironmentCurve().EvaluateVolume(param);
        controller_.SetLayoutVolume(v);
    }
    // When the pitch is held or the position has jumped, nothing is sent and an existing sound
    // keeps the layout pitch it had.
    if (!HoldsPitch() && (PitchThroughJumps() || !(state_ & kStateJumped))) {
        float pitch;
        GetPitch(pitch);
        controller_.SetLayoutPitch(pitch);
    }
    // The factors multiply: 0.5 from the layout and 0.8 from the user give 0.4.
    float h = filterFactor_ * userFilter_;
    if (curve) h *= listeners->GetEnvironmentCurve().EvaluateHighCut(param);
    controller_.SetUserFilter(h);
    if (!created) return true;

    // A new driver sound knows nothing of the object yet, so the values kept in the object are
    // passed on before the start, with a fade time of 0.
    controller_.SetVolume(volume_, 0);
    controller_.SetPitch(pitch_, 0);
    // Replaces any layout pitch set above, so a new sound starts at the record's plain pitch.
    controller_.SetLayoutPitch(RecordPitch());
    controller_.SetSendVolume(sendTarget_, sendLevel_, 0);
    controller_.SetSendType(sendType_);
    if (state_ & kStateKeyOff) controller_.KeyOff();
    if (state_ & kStateFadeInPending)
        controller_.StartWithFade(fadeInTime_, volume_, fadeInStartVolume_, seekPass_, startValue_);
    else
        controller_.Start(seekPass_, startValue_);
    // The fade-in and the seek pass belong to one start. Clearing them keeps a sound that is made
    // again later from repeating them.
    state_ &= ~kStateFadeInPending;
    seekPass_ = 0;
    return true;
}

// Word 0 of the record carries the interior value, word 2 the distance send if asked for, and word
// 3 the flags. The elevation stays 0.
void PlacedSound::AzimuthOnlyPanAngles(float& azimuth, float& elevation, std::uint32_t record[4], float fixedAngle,
                                       bool withSend) {
    record[0] = record[1] = record[2] = record[3] = 0;
    azimuth = elevation = 0.0f;
    // Full volume means no direction: both angles stay 0, a flag is set in word 3 and the layout
    // volume is overridden for the caller to read.
    if (state_ & kStateFullVolume) {
        record[3] |= 0x02;
        layoutVolume_ = 1.0f;
        return;
    }
    const SoundObjectHeader& h = Header();
    float a;
    if (h.flags & kUseFixedDirection) {
        interior_ = 0.0f;
        a = (h.flags2 & kFirstFixedDirection) ? ListenerToWorldAngle(fixedDirection_) : fixedAngle;
    } else {
        const Vector& l = apparentListener_;
        // Straight ahead is -z: a source at (0, 0, -1) gives 0, and one at (1, 0, 0) gives pi/2,
        // an azimuth of 1. Directly above, below or at the listener there is no azimuth, so the
        // last one is kept and the sound does not snap to the front.
        if (l.x != 0.0f || l.z != 0.0f) lastAzimuth_ = std::atan2(l.x, -l.z);
        a = lastAzimuth_;
        record[0] = Bits(interior_);
        if (withSend) record[2] = Bits(distanceSend_);
    }
    azimuth = a / kQuarterTurn;
}

void PlacedSound::LinePanAngles(float& azimuth, float& elevation, std::uint32_t record[4], float fixedAngle) {
    record[0] = record[1] = record[2] = record[3] = 0;
    azimuth = elevation = 0.0f;
    if (state_ & kStateFullVolume) {
        record[3] |= 0x02;
        layoutVolume_ = 1.0f;
        return;
    }
    const SoundObjectHeader& h = Header();
    float a, e;
    if (h.flags & kUseFixedDirection) {
        interior_ = 0.0f;
        e = 0.0f;
        a = (h.flags2 & kFirstFixedDirection) ? ListenerToWorldAngle(fixedDirection_) : fixedAngle;
    } else {
        const Vector& l = apparentListener_;
        record[2] = Bits(distanceSend_);
        if (l.x != 0.0f || l.z != 0.0f) lastAzimuth_ = std::atan2(l.x, -l.z);
        a = lastAzimuth_;
        const float horizontal = std::sqrt(l.x * l.x + l.z * l.z);
        // A source above the listener gets a negative elevation: y 1 at a horizontal distance of 1
        // gives -pi/4, which is -0.5 quarter turns. At the listener itself the last elevation
        // stays.
        if (l.y != 0.0f || horizontal != 0.0f) lastElevation_ = std::atan2(-l.y, horizontal);
        e = lastElevation_;
        record[0] = Bits(interior_);
    }
    azimuth = a / kQuarterTurn;
    elevation = e / kQuarterTurn;
}

// Works on v and filterFactor_, so both must already hold this frame's values. Without a panning
// matrix the listener-space position is used as it is.
void PlacedSound::ApplyRearAttenuation(float& v) {
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 pan;
    Vector direction = apparentListener_;
    if (listeners && listeners->GetPanningMatrix(pan)) pan.transformVector(direction, apparentWorld_);
    rearAttenuation_ = CalcRearAttenuation(direction, v, filterFactor_);
}

// No link counts as big-endian.
bool PlacedSound::LittleLink() const {
    const IToolLink* link = Tuning().link;
    return link && link->IsLinkLittleEndian();
}

void PlacedSound::SendToTool() {
    IToolLink* link = Tuning().link;
    if (!link || !link->IsLinkActive()) return;
    // The largest message of a kind: a polygon sound after the head.
    std::uint8_t message[624];
    const std::uint32_t size = ToolMessageSize();
    // Tested before serializing, because SerializeForTool is not told how large the buffer is.
    if (size > sizeof message) return;
    SerializeForTool(message);
    link->SendLinkMessage(message, size);
}

std::uint8_t* PlacedSound::SerializeWords(std::uint8_t* buffer, std::uint32_t size, std::uint32_t wordsEnd) {
    return WriteToolRecordWords(*this, buffer, record_, size, wordsEnd, LittleLink());
}

std::uint8_t* WriteToolRecordWords(const SoundObject& object, std::uint8_t* buffer, const void* record,
                                   std::uint32_t size, std::uint32_t wordsEnd, bool little) {
    std::uint8_t* out = object.WriteToolHead(buffer, size);
    if (little) {
        std::memcpy(out, record, size);
        return out + size;
    }
    // The header mixes bytes with 16-bit and 32-bit fields, so each is written at its own width;
    // swapping it as whole words would scramble the small ones.
    const SoundObjectHeader& h = object.Header();
    const auto* in = static_cast<const std::uint8_t*>(record);
    std::memset(out, 0, size);
    LinkBytes::Put16(out, h.size, false);
    out[2] = h.type, out[3] = h.version, out[4] = h.flags, out[5] = h.groupNo;
    LinkBytes::Put16(out + 6, h.localId, false);
    LinkBytes::Put32(out + 8, h.bankId, false);
    out[12] = h.flags2, out[13] = h.reserved;
    LinkBytes::Put16(out + 14, h.abGroupNo, false);
    // The volume scales, then the kind's words.
    for (std::uint32_t at = 16; at + 4 <= wordsEnd && at + 4 <= size; at += 4) {
        std::uint32_t word;
        std::memcpy(&word, in + at, 4);
        LinkBytes::Put32(out + at, word, false);
    }
    return out + size;
}

namespace KindText {

void WriteFloats(std::FILE* file, const void* record, const FloatField* fields, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    for (std::size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, bytes + fields[i].offset, 4);
        // Six decimals are written, so 0.0000001 becomes 0.000000 and reads back as 0.
        std::fprintf(file, "%s = %f\n", fields[i].key, v);
    }
}

int ReadFloats(const char* key, void* record, const FloatField* fields, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // An unknown key consumes no value from the line, so the caller can go on to try another
        // table with it.
        if (std::strcmp(key, fields[i].key) != 0) continue;
        float v = 0.0f;
        if (!LayoutText::NextFloat(v)) return 0;
        std::memcpy(static_cast<std::uint8_t*>(record) + fields[i].offset, &v, 4);
        return 1;
    }
    return -1;
}

void WritePosition(std::FILE* file, const Vector& v) { std::fprintf(file, "Position = %f %f %f\n", v.x, v.y, v.z); }

void WritePositions(std::FILE* file, const Vector* v, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        std::fprintf(file, "Position[%d] = %f %f %f\n", i, v[i].x, v[i].y, v[i].z);
}

void WriteHeights(std::FILE* file, const float height[2]) {
    for (int i = 0; i < 2; ++i) std::fprintf(file, "Height[%d] = %f\n", i, height[i]);
}

bool ReadPosition(Vector& out) {
    // Working on a copy leaves out untouched if a number is missing, and keeps its w.
    Vector v = out;
    if (!LayoutText::NextFloat(v.x) || !LayoutText::NextFloat(v.y) || !LayoutText::NextFloat(v.z)) return false;
    out = v;
    return true;
}

bool ReadIndexedPosition(Vector* positions, std::int32_t capacity) {
    int i = 0;
    Vector v;
    if (!LayoutText::NextInt(i) || !LayoutText::NextFloat(v.x) || !LayoutText::NextFloat(v.y) ||
        !LayoutText::NextFloat(v.z))
        return false;
    // Tested after all numbers are read, so a line with a missing value still fails whatever its
    // index. Returning true here lets the reading go on.
    if (i < 0 || i >= capacity) {
        SdLog(2, "[sd][layout] Position[%d] is beyond the %d positions of the object; the line is ignored", i,
              capacity);
        return true;
    }
    positions[i].x = v.x, positions[i].y = v.y, positions[i].z = v.z;
    return true;
}

bool ReadIndexedFloat(const char* key, float* values, std::int32_t capacity) {
    int i = 0;
    float v = 0.0f;
    if (!LayoutText::NextInt(i) || !LayoutText::NextFloat(v)) return false;
    if (i < 0 || i >= capacity) {
        SdLog(2, "[sd][layout] %s[%d] is beyond the %d values of the object; the line is ignored", key, i, capacity);
        return true;
    }
    values[i] = v;
    return true;
}

bool ReadByte(std::uint8_t& out) {
    int v = 0;
    if (!LayoutText::NextInt(v)) return false;
    // Only the low 8 bits are kept: 300 is stored as 44.
    out = std::uint8_t(v);
    return true;
}

bool ReadBit(std::uint8_t& byte, std::uint8_t mask) {
    int v = 0;
    if (!LayoutText::NextInt(v)) return false;
    // Only the lowest bit of the number counts: 3 sets the mask's bits and 2 clears them. The
    // byte's other bits are kept.
    byte = (v & 1) ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
    return true;
}

}  // namespace KindText

}  // namespace Varn::Kiva::Engine::Sd::Layout
