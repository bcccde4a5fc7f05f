/*
 * Gives a point sound that is heard only within a range and within an angle around its direction.
 * CalcVolume does the main work for the shared frame step: it brings the source into listener
 * space, applies the range curve, tests the angles, then applies obstruction and rear attenuation.
 * The position is kept both in the base object and in the record, and the volume is calculated
 * from the record. The remaining code fills default records, reads and writes the layout text,
 * draws the debug view and measures distance without a live object.
 */
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointDirSound.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

constexpr float kPiF = 3.1415927f;

float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Two tables, because WriteText puts the height lines between them. Reading accepts the keys in
// any order.
constexpr FloatField kFloats[] = {
    {"RangeX", offsetof(PointDirSoundRecord, rangeX)},
    {"RangeY", offsetof(PointDirSoundRecord, rangeY)},
    {"MaxRange", offsetof(PointDirSoundRecord, maxRange)},
    {"MinRange", offsetof(PointDirSoundRecord, minRange)},
};
constexpr FloatField kFloatsAfterHeight[] = {
    {"RangeVolume", offsetof(PointDirSoundRecord, rangeVolume)},
    {"Volume", offsetof(PointDirSoundRecord, volume)},
    {"Pitch", offsetof(PointDirSoundRecord, pitch)},
    {"ReverbFac", offsetof(PointDirSoundRecord, reverbFac)},
    {"DopplerFac", offsetof(PointDirSoundRecord, dopplerFac)},
};

}  // namespace

void PointDirSound::FillDefaults(PointDirSoundRecord& out) {
    // Clears the whole record first, so fields not set below, such as the doppler factor and the
    // second height, are 0.
    out = PointDirSoundRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.version = 1;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    out.position = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.direction = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // The range is the full width of the angle, half to each side: pi lets through -pi/2 to pi/2.
    out.rangeX = kPiF;
    out.rangeY = kPiF;
    out.maxRange = 10.0f;
    // With a range volume of 1 the sound stays at full volume up to 10 and then falls evenly to 0
    // at 20, so it is at 0.5 at a distance of 15.
    out.minRange = 20.0f;
    out.height[0] = 10.0f;
    out.rangeVolume = 1.0f;
    out.volume = 1.0f;
    out.pitch = 1.0f;
    out.reverbFac = 1.0f;
    out.interiorFac = 1.0f;
}

PointDirSound::PointDirSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                             std::int32_t objectId)
    : PlacedSoundOf(record, copy, tuning, pageId, objectId) {
    if (copy && own_.header.version == 0) own_.directionAngle = 0.0f;
    ResolveSoundInfo();
    this->record()->interiorFac *= 0.3f;
    SetEnable(!(Record().header.flags & kStartDisabled));
    // Sent from this constructor and not from a base one, because the message size and contents
    // come from virtual functions that would not yet reach this class there.
    SendToTool();
}

PointDirSound::PointDirSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : PlacedSoundOf(tuning, pageId, objectId) {
    FillDefaults(own_);
    own_.interiorFac *= 0.3f;
    SendToTool();
}

void PointDirSound::SetPos(const Vector& position) {
    SoundObject::SetPos(position);
    // CalcVolume reads the record's position, so updating the base alone would not move the sound.
    record()->position = position;
}

void PointDirSound::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    record()->position.add(offset);
    // The addition may change w, and a point needs 1 for a matrix to apply its translation.
    record()->position.w = 1.0f;
}

std::uint8_t* PointDirSound::SerializeForTool(std::uint8_t* buffer) {
    // The words end at the reserved field; from there on the big-endian form is zero.
    return SerializeWords(buffer, kRecordSize, offsetof(PointDirSoundRecord, reserved));
}

// False means inaudible, and UpdateFrame then stops the sound.
bool PointDirSound::CalcVolume(float& out) {
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    const PointDirSoundRecord& r = Record();
    Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
    listeners->GetListenerPosition(listener);
    // A copy, so the height clamp below changes the y used for the distance but not the record.
    Vector s = r.position;
    if (!(r.header.flags & k3DFlag) && !ClampToVerticalRange(listener.y, s.y, r.header, r.height)) return false;
    Vector l;
    view.transformVector(l, s);
    // Stored before the range test, so the debug view shows the right place even for a sound out
    // of range.
    current_ = l;
    apparentListener_ = l;
    const float d = Length3(l);
    // Despite its name, minRange is the far limit. Past this test the second formula below runs
    // only when maxRange <= d < minRange, so its divisor is above 0.
    if (d >= r.minRange) return false;
    float v;
    // With a range volume of 0.5 and ranges of 10 and 20, a distance of 5 gives 0.75 and one of 15
    // gives 0.25.
    if (d < r.maxRange) v = (1.0f - r.rangeVolume) * (1.0f - d / r.maxRange) + r.rangeVolume;
    else v = r.rangeVolume * (1.0f - (d - r.maxRange) / (r.minRange - r.maxRange));

    // The cone's axis is its rotated +x axis; the bounds themselves are inside.
    Matrix44 turn;
    turn.makeRotationEuler(r.direction.x, r.direction.y, r.direction.z);
    // Leaves a pure rotation, since the offset is passed in with w 1 and would pick up any
    // translation.
    turn.row[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    Vector o;
    // Takes the offset from the record's position, not the clamped one, so the real height
    // difference counts for the angles.
    turn.transformVector(o, Vector(listener.x - r.position.x, listener.y - r.position.y,
                                   listener.z - r.position.z, 1.0f));
    if (!(r.header.flags & k3DFlag)) {
        const float a = std::atan2(o.y, o.x);
        if (a < -r.rangeX / 2.0f || a > r.rangeX / 2.0f) {
            out = layoutVolume_ = 0.0f;
            return false;
        }
    }
    // With a rangeY of 1 the limits are -0.5 and 0.5, so a listener at (1, 0, 1) in the turned
    // space, at about 0.785, is outside. A listener exactly at the source gives 0 and is inside.
    const float b = std::atan2(o.z, o.x);
    if (b < -r.rangeY / 2.0f || b > r.rangeY / 2.0f) {
        // UpdateFrame does not store a volume after a false, so the field is cleared here;
        // otherwise it would go on showing the last audible value.
        out = layoutVolume_ = 0.0f;
        return false;
    }
    CalcObstruction(l, v, filterFactor_, r.minRange, r.maxRange, r.rangeVolume, r.interiorFac);
    v *= r.volume;
    Matrix44 pan;
    Vector direction = apparentListener_;
    if (listeners->GetPanningMatrix(pan)) pan.transformVector(direction, apparentWorld_);
    rearAttenuation_ = CalcRearAttenuation(direction, v, filterFactor_);
    layoutVolume_ = v;
    out = v;
    // A volume brought down to exactly 0 by the later steps also counts as inaudible.
    return v != 0.0f;
}

bool PointDirSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const PointDirSoundRecord& r = Record();
    KindText::WritePosition(file, r.position);
    std::fprintf(file, "Direction = %f %f %f\n", r.direction.x, r.direction.y, r.direction.z);
    KindText::WriteFloats(file, &r, kFloats, std::size(kFloats));
    KindText::WriteHeights(file, r.height);
    KindText::WriteFloats(file, &r, kFloatsAfterHeight, std::size(kFloatsAfterHeight));
    // Closes the object's text, so it has to follow the base's lines and all of this kind's.
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool PointDirSound::ReadTextKey(const char* key) {
    PointDirSoundRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) return KindText::ReadPosition(r.position);
    if (std::strcmp(key, "Direction") == 0) return KindText::ReadPosition(r.direction);
    if (std::strcmp(key, "Height") == 0) return KindText::ReadIndexedFloat(key, r.height, 2);
    int got = KindText::ReadFloats(key, &r, kFloats, std::size(kFloats));
    // Only an unknown key goes on to the second table. A 0 means the key was found but its value
    // is missing, and that must reach the caller as a failure.
    if (got < 0) got = KindText::ReadFloats(key, &r, kFloatsAfterHeight, std::size(kFloatsAfterHeight));
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

void PointDirSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    const bool active = (state_ & kStateActive) != 0;
    const PointDirSoundRecord& r = Record();
    // The hollow brush leaves the circles unfilled, so they do not cover what is already drawn.
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    pw::DrawObject pen = active ? pw::createPen(2, pw::rgb(128, 0, 0)) : pw::createPen(1, pw::rgb(0, 0, 144));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    const std::int32_t x = ScreenX(cx, current_), y = ScreenY(cy, current_);
    for (const float range : {r.minRange, r.maxRange}) {
        const std::int32_t radius = ToDebugPixels(range * 5.0f);
        pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
    }
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    // The circles need only the stored position, but the lines need the listener's matrix. Without
    // it the old pen and brush go back before the pen is deleted.
    if (!listeners || !listeners->GetListenerMatrix(view)) {
        pw::selectObject(dc, oldPen);
        pw::selectObject(dc, oldBrush);
        pw::deleteObject(pen);
        return;
    }
    // Draws the axis and both edges of the horizontal angle out to minRange, turning by the y
    // angle alone.
    for (const float b : {r.direction.y, r.direction.y + r.rangeY / 2.0f, r.direction.y - r.rangeY / 2.0f}) {
        Vector edge(r.position.x + std::cos(b) * r.minRange, r.position.y, r.position.z + std::sin(b) * r.minRange,
                    1.0f);
        Vector l;
        view.transformVector(l, edge);
        pw::moveTo(dc, x, y);
        pw::lineTo(dc, ScreenX(cx, l), ScreenY(cy, l));
    }
    if (active) {
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        // The new pen is selected before the old one is deleted, as a pen still in use by the
        // context must not be deleted. The variable then follows, because it is handed to
        // FinishDebugLabel.
        pw::selectObject(dc, thin);
        pw::deleteObject(pen);
        pen = thin;
        pw::moveTo(dc, ScreenX(cx, apparentListener_), ScreenY(cy, apparentListener_));
        pw::lineTo(dc, cx, cy);
    }
    FinishDebugLabel(dc, x, y, active, layoutVolume_, oldPen, oldBrush, pen);
}

// Tells how far the point lies beyond the audible range: 25 away with a minRange of 20 gives 5,
// and inside the range 0. The point must be in the space m transforms into. The angles play no
// part.
float DistanceToPoint(const PointDirSoundRecord& record, const Matrix44& m, const Vector& point) {
    Vector s;
    m.transformVector(s, record.position);
    if (!(record.header.flags & k3DFlag)) ClampToVerticalRange(point.y, s.y, record.header, record.height);
    const float d = Length3(Vector(s.x - point.x, s.y - point.y, s.z - point.z, 0.0f));
    return d >= record.minRange ? d - record.minRange : 0.0f;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
