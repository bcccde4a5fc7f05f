/*
 * Plays a sound from a polygon area, or offers reverb when the area is a reverb zone. Each frame
 * UpdateFrame turns the direction, has CalcVolume place the corners in listener space, and then
 * registers the sound as a candidate. CalcVolume also leaves the apparent position, interior value
 * and filter factor in members, which CalcPanAngles reads, so volume has to be calculated before
 * pan. The sub sound type decides whether the sound comes from the nearest border, has no
 * direction, or follows a turning one.
 */
#include <Kiva/Engine/Sd/Layout/AreaSound.h>
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kQuarterTurn = 3.14159265358979f / 2.0f;

// Copies the bit pattern without converting the value, because the pan record carries floats in
// integer words.
std::uint32_t Bits(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Kept apart from kAfterHeight because the height pair is written between the two groups.
constexpr FloatField kRanges[] = {
    {"MaxRange", offsetof(AreaFloats, maxRange)},
    {"MinRange", offsetof(AreaFloats, minRange)},
};
constexpr FloatField kAfterHeight[] = {
    {"RangeVolume", offsetof(AreaFloats, rangeVolume)},
    {"Volume", offsetof(AreaFloats, volume)},
    {"Pitch", offsetof(AreaFloats, pitch)},
    {"ReverbFac", offsetof(AreaFloats, reverbFac)},
    {"DopplerFac", offsetof(AreaFloats, dopplerFac)},
};

}  // namespace

void AreaSound::Construct(bool fromRecord) {
    if (fromRecord && !IsReverbZone()) ResolveSoundInfo();
    // Scales the stored value in place, so this must run once per loaded record: 0.5 becomes 0.15,
    // and a second run would make it 0.045.
    Floats().interiorFac *= 0.3f;
    fixedDirection_ = Floats().directionAngle;
    if (fromRecord) SetEnable(!(Header().flags & kStartDisabled));
    SendToTool();
}

void AreaSound::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    std::int32_t n = 0;
    Vector* corners = Corners(n);
    for (std::int32_t i = 0; i < n; ++i) {
        corners[i].add(offset);
        // Keeps the corner a point, whatever w the offset brought into the sum.
        corners[i].w = 1.0f;
    }
}

void AreaSound::GetPitch(float& out) {
    out = CalcDopplerFactor(Floats().dopplerFac, (Header().flags & k3DFlag) != 0) * Floats().pitch;
}

bool AreaSound::GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const {
    maxRange = Floats().maxRange;
    minRange = Floats().minRange;
    // This is the value already scaled by 0.3 in Construct, not the one the record was loaded
    // with.
    interior = Floats().interiorFac;
    doppler = Floats().dopplerFac;
    return true;
}

void AreaSound::SetRange(float maxRange, float minRange) {
    Floats().maxRange = maxRange;
    Floats().minRange = minRange;
}

// Returns true for frames that are merely silent or skipped; false comes from the failed state, a
// lacking frame interface or a refused candidate.
bool AreaSound::UpdateFrame(std::int32_t elapsedMs) {
    if (state_ & kStateFailed) return false;
    if (!SoundObject::UpdateFrame(elapsedMs)) return true;
    const float speed = RotationSpeed();
    if (!(Header().flags & kUseFixedDirection) && speed != 0.0f && !Tuning().paused) {
        // Speed is in radians per second: at 2, a 16 ms frame adds 0.032. From 6.27 that gives
        // 6.302, which wraps to about 0.019. One correction is enough while a step stays below a
        // full turn.
        float a = fixedDirection_ + speed * float(elapsedMs) / 1000.0f;
        if (a > kTwoPi) a -= kTwoPi;
        else if (a <= 0.0f) a += kTwoPi;
        fixedDirection_ = a;
    }
    float v = 0.0f;
    filterFactor_ = 1.0f;
    // Must come before CalcVolume, which replaces current_ with this frame's point.
    PushHistory();
    if (!CalcVolume(v)) {
        ClearHistory();
        StopSound(0);
        return true;
    }
    const LayoutTuning& t = Tuning();
    // A zone leaves here with its own volume and the distance factor as separate values, so it
    // never reaches the scales, the group factor or the candidate list.
    if (IsReverbZone()) {
        if (t.listeners) t.listeners->OfferReverb(Floats().volume, v);
        return true;
    }
    const SoundObjectHeader& h = Header();
    // The mask keeps the index within 0-3 for any volumeSet.
    v *= h.volumeScales[t.volumeSet & 3];
    if (h.abGroupNo != 0 && t.frame) v *= t.frame->GetAbGroupFactor(h.abGroupNo);
    layoutVolume_ = v;
    // Replaces distance, scales and group factor together, but CalcVolume has already had to
    // succeed, so the sound still stops out of range.
    if (h.flags2 & kFixedVolume) v = layoutVolume_ = Floats().volume;
    // An unresolved sound is tried again on each audible frame, and a failure just skips this one.
    if (!(state_ & kStateResolved) && !ResolveSoundInfo()) return true;
    return t.frame && t.frame->RegisterCandidate(this, bus_, priority_, v);
}

bool AreaSound::CalcVolume(float& out) {
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    const AreaFloats& r = Floats();
    const SoundObjectHeader& h = Header();
    std::int32_t n = 0;
    const Vector* corners = Corners(n);
    Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
    listeners->GetListenerPosition(listener);
    float f = 1.0f;
    // The area is treated as flat: the first corner gives the height for all of them.
    float y = n > 0 ? corners[0].y : 0.0f;
    // 3D sounds get a vertical fade in f; the others keep f at 1 and are either accepted or
    // refused.
    if (h.flags & k3DFlag) {
        if (!FadeToVerticalRange(listener.y, y, h, r.height, r.maxRange, r.minRange, r.rangeVolume, f)) return false;
    } else if (!ClampToVerticalRange(listener.y, y, h, r.height)) {
        return false;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        Vector c = corners[i];
        c.y = y;
        // In listener space the listener is the origin, which is why the inside and distance tests
        // below need no listener position.
        view.transformVector(listenerCorners_[i], c);
    }
    if (ListenerInside(n)) {
        if (IsReverbZone()) {
            out = layoutVolume_ = f;
            return true;
        }
        // Inside, distance plays no part. The source is put on the listener and interior_ becomes
        // 1, so no side is favoured.
        float v = r.volume * f;
        if (v == 0.0f) return false;
        const std::uint8_t type = SubSoundType();
        if (type == 1 || type == 2) CalcInsideFactors(v, filterFactor_);
        layoutVolume_ = v;
        current_ = apparentListener_ = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        interior_ = 1.0f;
        out = v;
        return true;
    }
    std::int32_t edges[2 * kMaxCorners][2];
    const std::int32_t count = BorderEdges(n, edges);
    if (count == 0) return false;
    float d = 0.0f;
    Vector nearest;
    for (std::int32_t e = 0; e < count; ++e) {
        Vector p;
        const float de = DistanceToSegment(listenerCorners_[edges[e][0]], listenerCorners_[edges[e][1]], p);
        // The first edge is always taken, so d and nearest are set before they are compared.
        if (e == 0 || de < d) d = de, nearest = p;
    }
    // minRange is the outer limit: with 30, a border 30 away is silent and one at 29 still goes
    // through the curve.
    if (d >= r.minRange) return false;
    float v = RangeCurve(d, r.maxRange, r.minRange, r.rangeVolume);
    current_ = apparentListener_ = nearest;
    if (WritesRangeVolume()) layoutVolume_ = v;
    if (IsReverbZone()) {
        // The record's volume is left out because UpdateFrame hands it over separately.
        out = v * f;
        return true;
    }
    switch (SubSoundType()) {
    case 0:
        CalcObstruction(nearest, v, filterFactor_, r.minRange, r.maxRange, r.rangeVolume, r.interiorFac);
        // Moves just the panning point to the first corner; distance and obstruction have already
        // used the nearest border point, and current_ keeps it.
        if (h.flags2 & kPanFromFirstVertex) apparentListener_ = listenerCorners_[0];
        break;
    case 1:
    case 2: CalcInsideFactors(v, filterFactor_); break;
    default: break;
    }
    v = r.volume * f * v;
    ApplyRearAttenuation(v);
    layoutVolume_ = v;
    out = v;
    return v != 0.0f;
}

// Expects CalcVolume to have run this frame. Azimuth comes out in quarter turns and elevation
// stays 0.
void AreaSound::CalcPanAngles(float& azimuth, float& elevation, std::uint32_t record[4]) {
    record[0] = record[1] = record[2] = record[3] = 0;
    azimuth = elevation = 0.0f;
    const std::uint8_t type = SubSoundType();
    if (type == 1) {
        apparentListener_ = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    if (type != 0 && type != 2) return;
    if (type == 2) {
        IListenerManager* listeners = Tuning().listeners;
        Matrix44 view;
        if (!listeners || !listeners->GetListenerMatrix(view)) return;
        // Drops the translation, so the direction turns with the listener's head but does not
        // shift as the listener walks.
        view.row[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        const float a = fixedDirection_;
        Vector l;
        view.transformVector(l, Vector(20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a), 1.0f));
        current_ = apparentListener_ = l;
        interior_ = 0.0f;
    }
    // At full volume the angles stay 0 and a bit in the record marks the case.
    if (state_ & kStateFullVolume) {
        record[3] |= 0x02;
        layoutVolume_ = 1.0f;
        return;
    }
    const SoundObjectHeader& h = Header();
    float a;
    if (h.flags & kUseFixedDirection) {
        interior_ = 0.0f;
        a = (h.flags2 & kFirstFixedDirection) ? ListenerToWorldAngle(fixedDirection_) : Floats().directionAngle;
    } else {
        const Vector& l = apparentListener_;
        // A source exactly at, above or below the listener has no azimuth, so the last one is kept
        // and the sound does not jump. Straight ahead is -z: a point at (5, 0, 0) gives pi/2,
        // hence azimuth 1.
        if (l.x != 0.0f || l.z != 0.0f) lastAzimuth_ = std::atan2(l.x, -l.z);
        a = lastAzimuth_;
        if (type == 0) {
            record[2] = Bits(distanceSend_);
            record[0] = Bits(interior_);
        }
    }
    azimuth = a / kQuarterTurn;
}

void AreaSound::WriteAreaKeys(std::FILE* file) const {
    const AreaFloats& r = Floats();
    KindText::WriteFloats(file, &r, kRanges, std::size(kRanges));
    KindText::WriteHeights(file, r.height);
    KindText::WriteFloats(file, &r, kAfterHeight, std::size(kAfterHeight));
}

// Returns 1 for a value read, 0 for a known key with a bad value, and a negative number for a key
// that is not an area key, so the caller can try elsewhere.
int AreaSound::ReadAreaKey(const char* key, std::uint8_t& subSoundType, std::uint8_t& reverbByte) {
    AreaFloats& r = Floats();
    if (std::strcmp(key, "Height") == 0) return KindText::ReadIndexedFloat(key, r.height, 2) ? 1 : 0;
    if (std::strcmp(key, "SubSoundType") == 0) return KindText::ReadByte(subSoundType) ? 1 : 0;
    if (std::strcmp(key, "IsReverbObject") == 0) return KindText::ReadBit(reverbByte, kAreaReverbObject) ? 1 : 0;
    const int got = KindText::ReadFloats(key, &r, kRanges, std::size(kRanges));
    if (got >= 0) return got;
    return KindText::ReadFloats(key, &r, kAfterHeight, std::size(kAfterHeight));
}

// Draws both range circles around current_, the point last set by the volume or pan step, and
// centres the label on it by half its measured size.
void AreaSound::DrawRangesAndLabel(plat::window::DrawContext dc, std::int32_t cx, std::int32_t cy, const char* label) {
    namespace pw = plat::window;
    const std::int32_t x = ScreenX(cx, current_), y = ScreenY(cy, current_);
    for (const float range : {Floats().minRange, Floats().maxRange}) {
        const std::int32_t radius = ToDebugPixels(range * 5.0f);
        pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
    }
    const std::int32_t length = std::int32_t(std::strlen(label));
    pw::Point extent{0, 0};
    pw::getTextExtent(dc, label, length, &extent);
    pw::textOut(dc, x - extent.x / 2, y - extent.y / 2, label, length);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
