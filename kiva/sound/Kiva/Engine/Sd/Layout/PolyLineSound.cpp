/*
 * Turns a chain of vertices into one moving sound source for the current listener. CalcVolume
 * brings the vertices into listener space, collects one candidate for each segment in range, picks
 * a winner and then applies obstruction, volume and rear attenuation. Its results stay in the
 * object, where the getters, the pitch hold and the debug drawing pick them up, so those show the
 * state of the last pass. Finish must have run on the record before that.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutRecordDefaults.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PolyLineSound.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// Key names with record offsets, shared by WriteText and ReadTextKey so that both spell them
// alike. There are two tables because the height lines stand between them in the text.
constexpr FloatField kRanges[] = {
    {"MaxRange", offsetof(PolyLineSoundRecord, maxRange)},
    {"MinRange", offsetof(PolyLineSoundRecord, minRange)},
};
constexpr FloatField kAfterHeight[] = {
    {"RangeVolume", offsetof(PolyLineSoundRecord, rangeVolume)},
    {"Volume", offsetof(PolyLineSoundRecord, volume)},
    {"Pitch", offsetof(PolyLineSoundRecord, pitch)},
    {"ReverbFac", offsetof(PolyLineSoundRecord, reverbFac)},
    {"DopplerFac", offsetof(PolyLineSoundRecord, dopplerFac)},
};

float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

std::int32_t UsedVertices(const PolyLineSoundRecord& r) {
    return r.vertexCount > PolyLineSound::kMaxVertices ? PolyLineSound::kMaxVertices : r.vertexCount;
}

}  // namespace

void PolyLineSound::FillDefaults(PolyLineSoundRecord& out) { InitPolyLineSoundRecord(&out); }

PolyLineSound::PolyLineSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                             std::int32_t objectId)
    : PlacedSoundOf(record, copy, tuning, pageId, objectId) {
    ResolveSoundInfo();
    Finish();
    SetEnable(!(Record().header.flags & kStartDisabled));
    // Comes after Finish, when count and interiorFac have their final values.
    SendToTool();
}

PolyLineSound::PolyLineSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : PlacedSoundOf(tuning, pageId, objectId) {
    FillDefaults(own_);
    Finish();
    SendToTool();
}

void PolyLineSound::Finish() {
    PolyLineSoundRecord& r = *record();
    // Scales the stored value in place, so it may run just once per record: 1.0 becomes 0.3, and a
    // second run would leave 0.09.
    r.interiorFac *= 0.3f;
    candidateCount_ = segment_ = previousSegment_ = 0;
    if (r.vertexCount > kMaxVertices) r.vertexCount = kMaxVertices;
}

std::int32_t PolyLineSound::VertexCount() const { return UsedVertices(Record()); }

void PolyLineSound::AddPos(const Vector& offset, bool jump) {
    SoundObject::AddPos(offset, jump);
    const std::int32_t n = VertexCount();
    for (std::int32_t i = 0; i < n; ++i) {
        record()->position[i].add(offset);
        // These are points, which the view matrix must translate, so w is 1 whatever the offset
        // holds there. vertices_ keeps the old places until the next CalcVolume.
        record()->position[i].w = 1.0f;
    }
}

std::uint8_t* PolyLineSound::SerializeForTool(std::uint8_t* buffer) {
    // Skips the message head, so record offsets fit as they are. If the link is not little, the
    // tail is written field by field, as vertexCount is a single byte and not part of a 32-bit
    // value.
    std::uint8_t* out = buffer + kToolHeadSize;
    std::uint8_t* end = SerializeWords(buffer, kRecordSize, offsetof(PolyLineSoundRecord, vertexCount));
    if (LittleLink()) return end;
    const PolyLineSoundRecord& r = Record();
    out[offsetof(PolyLineSoundRecord, vertexCount)] = r.vertexCount;
    LinkBytes::PutF32(out + offsetof(PolyLineSoundRecord, interiorFac), r.interiorFac, false);
    LinkBytes::PutF32(out + offsetof(PolyLineSoundRecord, directionAngle), r.directionAngle, false);
    return end;
}

// Returns false with out untouched if there is no listener matrix, the height test fails or no
// segment is in range. A computed volume of 0 also gives false, but is stored in out.
bool PolyLineSound::CalcVolume(float& out) {
    IListenerManager* listeners = Tuning().listeners;
    Matrix44 view;
    if (!listeners || !listeners->GetListenerMatrix(view)) return false;
    const PolyLineSoundRecord& r = Record();
    const std::int32_t n = VertexCount();
    float y = n > 0 ? r.position[0].y : 0.0f;
    const bool band = !(r.header.flags & k3DFlag);
    // Without the 3D flag the line is flattened to one height, which starts at the first vertex
    // and is then adjusted against the listener's.
    if (band) {
        Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
        listeners->GetListenerPosition(listener);
        if (!ClampToVerticalRange(listener.y, y, r.header, r.height)) return false;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        Vector p = r.position[i];
        if (band) p.y = y;
        view.transformVector(vertices_[i], p);
    }
    candidateCount_ = 0;
    for (std::int32_t k = 0; k + 1 < n; ++k) {
        Vector p;
        const float d = DistanceToSegment(vertices_[k], vertices_[k + 1], p);
        // minRange is the outer limit: a segment at that distance or beyond offers nothing. 16
        // vertices give at most 15 candidates, the size of the array.
        if (d >= r.minRange) continue;
        candidates_[candidateCount_++] = {p, RangeCurve(d, r.maxRange, r.minRange, r.rangeVolume), k};
    }
    layoutVolume_ = 0.0f;
    if (candidateCount_ == 0) return false;
    // Saved before the choice below, because HoldsPitch compares the two to notice a change of
    // segment.
    previousSegment_ = segment_;
    float v = 0.0f;
    for (std::int32_t i = 0; i < candidateCount_; ++i) {
        // For volumes 0.5, 0.8 and 0.8, the last two at distances 6 and 4, the second replaces the
        // first and the third replaces the second.
        const Candidate& c = candidates_[i];
        // Of equal volumes only a strictly nearer point takes over.
        if (c.volume > v || (c.volume == v && Length3(c.point) < Length3(current_))) {
            current_ = c.point;
            v = c.volume;
            segment_ = c.segment;
        }
    }
    apparentListener_ = current_;
    CalcObstruction(current_, v, filterFactor_, r.minRange, r.maxRange, r.rangeVolume, r.interiorFac);
    v *= r.volume;
    // Moves the apparent point alone; volume and obstruction still come from the chosen segment
    // point.
    if (r.header.flags2 & kPanFromFirstVertex) apparentListener_ = vertices_[0];
    ApplyRearAttenuation(v);
    layoutVolume_ = v;
    out = v;
    return v != 0.0f;
}

bool PolyLineSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const PolyLineSoundRecord& r = Record();
    KindText::WritePositions(file, r.position, VertexCount());
    KindText::WriteFloats(file, &r, kRanges, std::size(kRanges));
    KindText::WriteHeights(file, r.height);
    KindText::WriteFloats(file, &r, kAfterHeight, std::size(kAfterHeight));
    std::fprintf(file, "VertexCount = %d\n", r.vertexCount);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool PolyLineSound::ReadTextKey(const char* key) {
    PolyLineSoundRecord& r = *record();
    // Accepts an index up to the array's size and not just below vertexCount, since WriteText puts
    // the positions ahead of the count.
    if (std::strcmp(key, "Position") == 0) return KindText::ReadIndexedPosition(r.position, kMaxVertices);
    if (std::strcmp(key, "Height") == 0) return KindText::ReadIndexedFloat(key, r.height, 2);
    if (std::strcmp(key, "VertexCount") == 0) return KindText::ReadByte(r.vertexCount);
    int got = KindText::ReadFloats(key, &r, kRanges, std::size(kRanges));
    // Negative means the key is not in the table, so the next table is tried; 1 is a value read, 0
    // a known key whose value failed.
    if (got < 0) got = KindText::ReadFloats(key, &r, kAfterHeight, std::size(kAfterHeight));
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

void PolyLineSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    pw::Rect client{};
    if (!pw::getClientRect(window, &client)) return;
    const std::int32_t cx = client.right / 2, cy = client.bottom / 2;
    const bool active = (state_ & kStateActive) != 0;
    const pw::DrawObject font = pw::createFont(13, pw::kCharsetShiftJis, pw::kFixedPitch, "ＭＳ 明朝");
    const pw::DrawObject oldFont = pw::selectObject(dc, font);
    const pw::DrawObject oldBrush = pw::selectObject(dc, pw::getStockObject(pw::StockObject::kHollowBrush));
    pw::DrawObject pen = active ? pw::createPen(2, pw::rgb(128, 0, 0)) : pw::createPen(1, pw::rgb(0, 0, 144));
    const pw::DrawObject oldPen = pw::selectObject(dc, pen);
    const std::int32_t n = VertexCount();
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        pw::moveTo(dc, ScreenX(cx, vertices_[i]), ScreenY(cy, vertices_[i]));
        pw::lineTo(dc, ScreenX(cx, vertices_[i + 1]), ScreenY(cy, vertices_[i + 1]));
    }
    for (std::int32_t i = 0; i < candidateCount_; ++i) {
        const std::int32_t x = ScreenX(cx, candidates_[i].point), y = ScreenY(cy, candidates_[i].point);
        for (const float range : {Record().minRange, Record().maxRange}) {
            const std::int32_t radius = ToDebugPixels(range * 5.0f);
            pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
        }
        char label[32];
        std::snprintf(label, sizeof label, "%.1f", candidates_[i].volume * 100.0f);
        const std::int32_t length = std::int32_t(std::strlen(label));
        pw::Point extent{0, 0};
        pw::getTextExtent(dc, label, length, &extent);
        pw::textOut(dc, x - extent.x / 2, y - extent.y / 2, label, length);
    }
    if (active) {
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        // Selecting the new pen first takes the old one out of use before it is deleted. The end
        // of the method keeps the same order: old objects back in, then delete.
        pw::selectObject(dc, thin);
        pw::deleteObject(pen);
        pen = thin;
        pw::moveTo(dc, ScreenX(cx, apparentListener_), ScreenY(cy, apparentListener_));
        pw::lineTo(dc, cx, cy);
    }
    pw::selectObject(dc, oldFont);
    pw::selectObject(dc, oldPen);
    pw::selectObject(dc, oldBrush);
    pw::deleteObject(font);
    pw::deleteObject(pen);
}

float DistanceToPoint(const PolyLineSoundRecord& record, const Matrix44& m, const Vector& point) {
    const std::int32_t n = UsedVertices(record);
    if (n < 2) return 0.0f;
    Vector v[PolyLineSound::kMaxVertices];
    for (std::int32_t i = 0; i < n; ++i) m.transformVector(v[i], record.position[i]);
    if (!(record.header.flags & k3DFlag)) {
        // Unlike in CalcVolume the result of the height test is ignored; the adjusted y is used
        // either way.
        float y = v[0].y;
        ClampToVerticalRange(point.y, y, record.header, record.height);
        for (std::int32_t i = 0; i < n; ++i) v[i].y = y;
    }
    // DistanceToSegment measures from the origin, so the query point is moved there.
    for (std::int32_t i = 0; i < n; ++i) v[i] = Vector(v[i].x - point.x, v[i].y - point.y, v[i].z - point.z, v[i].w);
    float best = 0.0f;
    for (std::int32_t k = 0; k + 1 < n; ++k) {
        Vector nearest;
        const float d = DistanceToSegment(v[k], v[k + 1], nearest);
        if (d < record.minRange) return 0.0f;
        // Counts from the edge of the audible range: minRange 20 and a nearest distance of 35 give
        // 15, while a point inside the range gives 0.
        if (k == 0 || d - record.minRange < best) best = d - record.minRange;
    }
    return best;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
