/*
 * Works out how loud a sound along a segment is and where it seems to come from. CalcVolume brings
 * the ends into listener space, finds the nearest point and applies the range curve, obstruction,
 * the record's volume and the rear attenuation in that order; the results stay in members for the
 * accessors and DrawDebug. The constructors scale interiorFac before the record is used or sent to
 * the tool. DistanceToPoint makes a similar measurement from a bare record, without an object or
 * listener.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/LineSound.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>

#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

constexpr FloatField kRanges[] = {
    {"MaxRange", offsetof(LineSoundRecord, maxRange)},
    {"MinRange", offsetof(LineSoundRecord, minRange)},
};
constexpr FloatField kAfterHeight[] = {
    {"RangeVolume", offsetof(LineSoundRecord, rangeVolume)},
    {"Volume", offsetof(LineSoundRecord, volume)},
    {"Pitch", offsetof(LineSoundRecord, pitch)},
    {"ReverbFac", offsetof(LineSoundRecord, reverbFac)},
    {"DopplerFac", offsetof(LineSoundRecord, dopplerFac)},
};

}  // namespace

// height[1], dopplerFac and directionAngle are left at zero by the value initialization. As
// minRange is the outer limit, its 20 lies beyond the 10 of maxRange.
void LineSound::FillDefaults(LineSoundRecord& out) {
    out = LineSoundRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.version = 0;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    out.position[0] = out.position[1] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.maxRange = 10.0f;
    out.minRange = 20.0f;
    out.height[0] = 10.0f;
    out.rangeVolume = 1.0f;
    out.volume = 1.0f;
    out.pitch = 1.0f;
    out.reverbFac = 1.0f;
    out.interiorFac = 1.0f;
}

LineSound::LineSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : PlacedSoundOf(record, copy, tuning, pageId, objectId) {
    ResolveSoundInfo();
    // Scaled in the record itself, so this must happen once per record: 1.0 becomes 0.3, and a
    // second pass would make it 0.09. It comes before SendToTool, so the tool gets the scaled
    // value.
    this->record()->interiorFac *= 0.3f;
    SetEnable(!(Record().header.flags & kStartDisabled));
    SendToTool();
}

LineSound::LineSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : PlacedSoundOf(tuning, pageId, objectId) {
    FillDefaults(own_);
    // FillDefaults has just written 1.0, so a default line ends up with 0.3, the same scale as a
    // loaded one.
    own_.interiorFac *= 0.3f;
    SendToTool();
}

void LineSound::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    for (Vector& p : record()->position) {
        p.add(offset);
        p.w = 1.0f;
    }
}

std::uint8_t* LineSound::SerializeForTool(std::uint8_t* buffer) {
    return SerializeWords(buffer, kRecordSize, offsetof(LineSoundRecord, reserved));
}

bool LineSound::CalcVolume(float& out) {
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    const LineSoundRecord& r = Record();
    Vector a = r.position[0], b = r.position[1];
    // A line without k3DFlag is treated as level, at the height found for its first end; a
    // listener outside the vertical range hears nothing.
    if (!(r.header.flags & k3DFlag)) {
        Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
        listeners->GetListenerPosition(listener);
        if (!ClampToVerticalRange(listener.y, a.y, r.header, r.height)) return false;
        b.y = a.y;
    }
    view.transformVector(ends_[0], a);
    view.transformVector(ends_[1], b);
    Vector p;
    const float d = DistanceToSegment(ends_[0], ends_[1], p);
    // Set before the range test, so the debug view can show the nearest point of a line that is
    // out of range too.
    current_ = p;
    apparentListener_ = p;
    if (d >= r.minRange) {
        layoutVolume_ = 0.0f;
        return false;
    }
    float v = RangeCurve(d, r.maxRange, r.minRange, r.rangeVolume);
    // Takes v and filterFactor_ by reference, so the obstruction acts on the curve's result before
    // the record's own volume scales it.
    CalcObstruction(p, v, filterFactor_, r.minRange, r.maxRange, r.rangeVolume, r.interiorFac);
    v *= r.volume;
    // Only the apparent position moves to the first end; the distance, and with it the curve,
    // still belongs to the nearest point. It is set ahead of ApplyRearAttenuation, which is given
    // no position of its own.
    if (r.header.flags2 & kPanFromFirstVertex) apparentListener_ = ends_[0];
    ApplyRearAttenuation(v);
    layoutVolume_ = v;
    out = v;
    return v != 0.0f;
}

bool LineSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const LineSoundRecord& r = Record();
    KindText::WritePositions(file, r.position, 2);
    KindText::WriteFloats(file, &r, kRanges, std::size(kRanges));
    KindText::WriteHeights(file, r.height);
    KindText::WriteFloats(file, &r, kAfterHeight, std::size(kAfterHeight));
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool LineSound::ReadTextKey(const char* key) {
    LineSoundRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) return KindText::ReadIndexedPosition(r.position, 2);
    if (std::strcmp(key, "Height") == 0) return KindText::ReadIndexedFloat(key, r.height, 2);
    // "Pitch", for example, gives a negative result from the first table and is then found in the
    // second. A known key without a value returns false and does not reach the base.
    int got = KindText::ReadFloats(key, &r, kRanges, std::size(kRanges));
    if (got < 0) got = KindText::ReadFloats(key, &r, kAfterHeight, std::size(kAfterHeight));
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

void LineSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    const bool active = (state_ & kStateActive) != 0;
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    // The segment and circles are wide and red while the sound is active, thin and blue otherwise.
    pw::DrawObject pen = active ? pw::createPen(2, pw::rgb(128, 0, 0)) : pw::createPen(1, pw::rgb(0, 0, 144));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    pw::moveTo(dc, ScreenX(cx, ends_[0]), ScreenY(cy, ends_[0]));
    pw::lineTo(dc, ScreenX(cx, ends_[1]), ScreenY(cy, ends_[1]));
    const std::int32_t x = ScreenX(cx, current_), y = ScreenY(cy, current_);
    for (const float range : {Record().minRange, Record().maxRange}) {
        const std::int32_t radius = ToDebugPixels(range * 5.0f);
        pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
    }
    if (active) {
        // The line to the listener is always thin, so an active sound swaps pens here; the wide
        // pen is deleted only once it is no longer selected.
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        pw::selectObject(dc, thin);
        pw::deleteObject(pen);
        pen = thin;
        pw::moveTo(dc, ScreenX(cx, apparentListener_), ScreenY(cy, apparentListener_));
        pw::lineTo(dc, cx, cy);
    }
    FinishDebugLabel(dc, x, y, active, layoutVolume_, oldPen, oldBrush, pen);
}

// m takes the record's positions into the space point is given in. With a minRange of 20, a point
// 50 away gives 30, and one 15 away gives 0.
float DistanceToPoint(const LineSoundRecord& record, const Matrix44& m, const Vector& point) {
    Vector a, b;
    m.transformVector(a, record.position[0]);
    m.transformVector(b, record.position[1]);
    if (!(record.header.flags & k3DFlag)) {
        // Only the adjusted height is used; a point outside the vertical range still gets a
        // distance.
        ClampToVerticalRange(point.y, a.y, record.header, record.height);
        b.y = a.y;
    }
    // DistanceToSegment measures from the origin, so the segment is shifted to put point there.
    a = Vector(a.x - point.x, a.y - point.y, a.z - point.z, a.w);
    b = Vector(b.x - point.x, b.y - point.y, b.z - point.z, b.w);
    Vector nearest;
    const float d = DistanceToSegment(a, b, nearest);
    return d >= record.minRange ? d - record.minRange : 0.0f;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
