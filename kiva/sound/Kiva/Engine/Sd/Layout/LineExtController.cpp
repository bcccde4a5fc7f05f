/*
 * Turns the listener's distance to a segment into a control value each frame and passes it on by
 * calcType. UpdateFrame calls CalcVolume, which leaves the segment's ends, the nearest point and
 * the value in members; the sending step and DrawDebug read them from there. The record in use is
 * the caller's memory or the object's own copy, and both are reached through record_, which must
 * be set before anything reads the record. The text writer and reader share the field tables, so
 * their keys stay the same.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LineExtController.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// Two tables rather than one because WriteText puts the Height lines between them; ReadTextKey
// searches both.
constexpr FloatField kRanges[] = {
    {"MaxRange", offsetof(LineExtControllerRecord, maxRange)},
    {"MinRange", offsetof(LineExtControllerRecord, minRange)},
};
constexpr FloatField kAfterHeight[] = {
    {"RangeVolume", offsetof(LineExtControllerRecord, rangeVolume)},
    {"Volume", offsetof(LineExtControllerRecord, volume)},
};

}  // namespace

// Fields not set here stay zero from the value initialization: height[1], lowerLimit and funcNo.
// minRange is the outer limit, where the value reaches 0, which is why its 20 exceeds the 10 of
// maxRange.
void LineExtController::FillDefaults(LineExtControllerRecord& out) {
    out = LineExtControllerRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    out.position[0] = out.position[1] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.maxRange = 10.0f;
    out.minRange = 20.0f;
    out.height[0] = 10.0f;
    out.rangeVolume = 1.0f;
    out.volume = 1.0f;
    out.calcType = 1;
}

// With copy set, 116 bytes are taken into own_; the struct's sizeof is 128, and using that would
// read past a 116-byte source. Without copy the object works on the caller's memory, which must
// outlive it and which AddPos and SetRange change.
LineExtController::LineExtController(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                                     std::int32_t objectId)
    : SoundObject(record, tuning, pageId, objectId) {
    if (copy) {
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        record_ = &own_;
        state_ |= kStateOwnsRecord;
    }
    ResolveSoundInfo();
    SetEnable(!(Record().header.flags & kStartDisabled));
    SendToTool();
}

// The base gets no record here, so record_ has to point to the filled own_ before SendToTool
// serializes it.
LineExtController::LineExtController(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : SoundObject(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    state_ |= kStateOwnsRecord;
    SendToTool();
}

void LineExtController::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    for (Vector& p : record()->position) {
        // Both ends move by the same offset, so length and direction hold. w goes back to 1
        // whatever w the offset carried, so each end stays a point.
        p.add(offset);
        p.w = 1.0f;
    }
}

// Returns false when there is no value this frame: no view matrix, listener outside the vertical
// range, distance of minRange or more, or a curve result of exactly 0. out is written only after
// the distance test has passed.
bool LineExtController::CalcVolume(float& out) {
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    const LineExtControllerRecord& r = Record();
    Vector a = r.position[0], b = r.position[1];
    // Without k3DFlag the segment is taken as level: the height worked out for the first end also
    // replaces the second end's, so a slope between them has no effect.
    if (!(r.header.flags & k3DFlag)) {
        Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
        listeners->GetListenerPosition(listener);
        if (!ClampToVerticalRange(listener.y, a.y, r.header, r.height)) return false;
        b.y = a.y;
    }
    // In listener space the listener is the origin, so DistanceToSegment needs only the two ends
    // and gives the nearest point in p.
    view.transformVector(ends_[0], a);
    view.transformVector(ends_[1], b);
    Vector p;
    const float d = DistanceToSegment(ends_[0], ends_[1], p);
    current_ = apparentListener_ = p;
    // With the default ranges a distance of 20 ends here with 0, while 19 goes on to the curve.
    if (d >= r.minRange) {
        layoutVolume_ = 0.0f;
        return false;
    }
    layoutVolume_ = PlacedSound::RangeCurve(d, r.maxRange, r.minRange, r.rangeVolume);
    out = layoutVolume_;
    return layoutVolume_ != 0.0f;
}

bool LineExtController::UpdateFrame(std::int32_t) {
    // Works while disabled or paused as well: the base's step is not taken.
    const LineExtControllerRecord& r = Record();
    ILayoutFrame* frame = Tuning().frame;
    PushHistory();
    float v = 0.0f;
    if (!CalcVolume(v)) {
        // The callback gets a single closing 0 when the value is lost, because kStateActive is
        // cleared right after. Values of 0.4, 0, 0 over three frames send 0.4, then 0, then
        // nothing. For calcType 1 nothing is sent on leaving; the environment is adjusted in
        // active frames only.
        if ((state_ & kStateActive) && r.calcType == 0 && frame) {
            frame->SendExtValue(SoundExtValue{objectId_, r.funcNo, 0.0f});
        }
        state_ &= ~kStateActive;
        return false;
    }
    state_ |= kStateActive;
    if (r.calcType == 0) {
        if (frame) frame->SendExtValue(SoundExtValue{objectId_, r.funcNo, layoutVolume_});
    } else if (r.calcType == 1) {
        // The layout's listener manager is the only implementation of the interface.
        if (Tuning().listeners)
            static_cast<ListenerManager*>(Tuning().listeners)->SetEnvironmentAdjust(layoutVolume_, r.lowerLimit);
    }
    return true;
}

// All or nothing: a buffer under 116 bytes is left untouched and 0 is returned.
std::int32_t LineExtController::CopyDataOut(void* buffer, std::int32_t size) {
    if (size < std::int32_t(kRecordSize)) return 0;
    std::memcpy(buffer, record_, kRecordSize);
    return kRecordSize;
}

bool LineExtController::GetRange(float& maxRange, float& minRange, float& interior, float& doppler) const {
    maxRange = Record().maxRange;
    minRange = Record().minRange;
    // The record has no interior or doppler field, so both are reported as 0.
    interior = doppler = 0.0f;
    return true;
}

void LineExtController::SetRange(float maxRange, float minRange) {
    record()->maxRange = maxRange;
    record()->minRange = minRange;
}

void LineExtController::SendToTool() {
    IToolLink* link = Tuning().link;
    if (!link || !link->IsLinkActive()) return;
    std::uint8_t message[kToolMessageSize];
    SerializeForTool(message);
    link->SendLinkMessage(message, kToolMessageSize);
}

std::uint8_t* LineExtController::SerializeForTool(std::uint8_t* buffer) {
    const IToolLink* link = Tuning().link;
    const bool little = link && link->IsLinkLittleEndian();
    std::uint8_t* out = buffer + kToolHeadSize;
    // 92 is the offset of funcNo: 32 bytes of header, 32 of positions and seven floats. funcNo and
    // the single byte calcType at 96 are not plain words to convert, so unless the link is
    // little-endian they are written over the helper's output below.
    std::uint8_t* end = WriteToolRecordWords(*this, buffer, record_, kRecordSize, 92, little);
    if (little) return end;
    std::memcpy(out + 92, &Record().funcNo, 4);  // FuncNo stays in the machine's order
    out[96] = Record().calcType;
    return end;
}

// source must hold 116 bytes. They replace the record in use, which is the caller's memory if the
// object was made without a copy.
void LineExtController::CopyDataIn(const void* source) {
    std::memcpy(static_cast<void*>(record()), source, kRecordSize);
    ResolveSoundInfo();
}

bool LineExtController::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const LineExtControllerRecord& r = Record();
    KindText::WritePositions(file, r.position, 2);
    KindText::WriteFloats(file, &r, kRanges, std::size(kRanges));
    KindText::WriteHeights(file, r.height);
    KindText::WriteFloats(file, &r, kAfterHeight, std::size(kAfterHeight));
    std::fprintf(file, "CalcType = %d\n", r.calcType);
    std::fprintf(file, "FuncNo = %d\n", r.funcNo);
    std::fprintf(file, "LowerLimit = %f\n", r.lowerLimit);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

// A known key returns false when its value is missing; a key unknown to this kind goes to the
// base.
bool LineExtController::ReadTextKey(const char* key) {
    LineExtControllerRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) return KindText::ReadIndexedPosition(r.position, 2);
    if (std::strcmp(key, "Height") == 0) return KindText::ReadIndexedFloat(key, r.height, 2);
    if (std::strcmp(key, "CalcType") == 0) return KindText::ReadByte(r.calcType);
    if (std::strcmp(key, "FuncNo") == 0) {
        int v = 0;
        if (!LayoutText::NextInt(v)) return false;
        r.funcNo = v;
        return true;
    }
    if (std::strcmp(key, "LowerLimit") == 0) return LayoutText::NextFloat(r.lowerLimit);
    // ReadFloats has three outcomes: negative for a key not in the table, 1 for a value read,
    // anything else for a known key without a value. Only the negative one moves the search on.
    int got = KindText::ReadFloats(key, &r, kRanges, std::size(kRanges));
    if (got < 0) got = KindText::ReadFloats(key, &r, kAfterHeight, std::size(kAfterHeight));
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

void LineExtController::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    // The listener sits at the window's centre and the view is from above: x runs across, z runs
    // down, height is not shown. The range circles use the same factor of 5 and so match the
    // line's scale.
    auto sx = [&](const Vector& l) { return cx - ToDebugPixels(-5.0f * l.x); };
    auto sy = [&](const Vector& l) { return cy - ToDebugPixels(-5.0f * l.z); };
    const bool active = (state_ & kStateActive) != 0;
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    pw::DrawObject pen = pw::createPen(2, pw::rgb(144, 144, 0));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    pw::moveTo(dc, sx(ends_[0]), sy(ends_[0]));
    pw::lineTo(dc, sx(ends_[1]), sy(ends_[1]));
    const std::int32_t x = sx(current_), y = sy(current_);
    for (const float range : {Record().minRange, Record().maxRange}) {
        const std::int32_t radius = ToDebugPixels(range * 5.0f);
        pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
    }
    if (active) {
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        // The new pen is selected before the old one is deleted, since a pen must not be deleted
        // while selected. pen then names the one FinishDebugLabel receives.
        pw::selectObject(dc, thin);
        pw::deleteObject(pen);
        pen = thin;
        pw::moveTo(dc, sx(apparentListener_), sy(apparentListener_));
        pw::lineTo(dc, cx, cy);
    }
    FinishDebugLabel(dc, x, y, active, layoutVolume_, oldPen, oldBrush, pen);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
