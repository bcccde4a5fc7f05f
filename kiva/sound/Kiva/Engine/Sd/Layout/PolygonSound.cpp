/*
 * Gives the area sound code its shape: a triangle strip with corners, border edges and an inside
 * test. The constructors settle the record and its count before Construct runs, and AreaSound gets
 * at the strip through the overrides here. Two spaces are in play: the inside test and the drawing
 * use corners in listener space, while DistanceToStrip starts from the record's positions.
 * Loading, saving and the tool message work on the record directly.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PolygonSound.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

std::int32_t UsedVertices(const PolygonSoundRecord& r) {
    return r.vertexCount > PolygonSound::kMaxVertices ? PolygonSound::kMaxVertices : r.vertexCount;
}

}  // namespace

// Walks the two ends and the two zigzag sides. For n = 4 it gives 0-1, 0-2, 2-3, 1-3, the outline
// without the diagonal 1-2. The caller's array needs n entries; with two vertices 0-1 is written
// twice.
std::int32_t StripBorderEdges(std::int32_t n, std::int32_t (*edges)[2]) {
    if (n < 2) return 0;
    std::int32_t count = 0;
    edges[count][0] = 0, edges[count][1] = 1, ++count;
    for (std::int32_t i = 0; i + 2 < n; i += 2) edges[count][0] = i, edges[count][1] = i + 2, ++count;
    edges[count][0] = n - 2, edges[count][1] = n - 1, ++count;
    for (std::int32_t i = 1; i + 2 < n; i += 2) edges[count][0] = i, edges[count][1] = i + 2, ++count;
    return count;
}

void PolygonSound::FillDefaults(PolygonSoundRecord& out) {
    out = PolygonSoundRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.version = 0;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    AreaFloats& f = out.floats;
    f.maxRange = 10.0f;
    // Larger than maxRange, in line with PolyLineSound, where minRange is the outer limit.
    f.minRange = 20.0f;
    f.height[0] = 10.0f;
    f.rangeVolume = f.volume = f.pitch = f.reverbFac = f.interiorFac = 1.0f;
    for (Vector& p : out.position) p = Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

PolygonSound::PolygonSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                           std::int32_t objectId)
    : AreaSound(record, tuning, pageId, objectId) {
    if (copy) {
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        record_ = &own_;
        state_ |= kStateOwnsRecord;
    }
    // The record holds 32 vertices whatever its count byte says.
    if (this->record()->vertexCount > kMaxVertices) this->record()->vertexCount = kMaxVertices;
    // Comes last, when record_ points at the final record and the count fits.
    Construct(true);
}

PolygonSound::PolygonSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : AreaSound(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    state_ |= kStateOwnsRecord;
    Construct(false);
}

Vector* PolygonSound::Corners(std::int32_t& count) const {
    // The limited count comes with a pointer into the live record, so writes through it change the
    // record itself.
    count = UsedVertices(Record());
    return record()->position;
}

bool PolygonSound::ListenerInside(std::int32_t n) const {
    // listenerCorners_ must be filled beforehand; the listener is its origin. DistanceToStrip
    // takes the plane distance after the same test, so a listener above or below a triangle counts
    // as inside too.
    for (std::int32_t k = 0; k + 2 < n; ++k) {
        const Vector* v = listenerCorners_ + k;
        Vector normal;
        TriangleNormal(v[0], v[1], v[2], normal);
        if (IsOriginInTriangle(v[0], v[1], v[2], normal)) return true;
    }
    return false;
}

std::int32_t PolygonSound::BorderEdges(std::int32_t n, std::int32_t (*edges)[2]) const {
    return StripBorderEdges(n, edges);
}

std::int32_t PolygonSound::CopyDataOut(void* buffer, std::int32_t size) {
    // All or nothing: a buffer that is too small gets no bytes and 0 comes back. The cast keeps
    // the comparison signed, so a negative size fails as well.
    if (size < std::int32_t(kRecordSize)) return 0;
    std::memcpy(buffer, record_, kRecordSize);
    return kRecordSize;
}

std::uint8_t* PolygonSound::SerializeForTool(std::uint8_t* buffer) {
    std::uint8_t* out = buffer + kToolHeadSize;
    std::uint8_t* end = SerializeWords(buffer, kRecordSize, offsetof(PolygonSoundRecord, subSoundType));
    if (LittleLink()) return end;
    const PolygonSoundRecord& r = Record();
    // Offsets count from the record's start, behind the message head. Of flags77 just the reverb
    // bit goes out.
    out[76] = r.subSoundType;
    out[77] = r.flags77 & kAreaReverbObject;
    out[78] = r.vertexCount;
    LinkBytes::PutF32(out + 80, r.rotationSpeed, false);
    // Reads the 32 vertices as one run of 128 floats, which relies on Vector being four packed
    // floats. Vertices past the count are sent too.
    const float* p = &r.position[0].x;
    for (int i = 0; i < 4 * kMaxVertices; ++i) LinkBytes::PutF32(out + 96 + 4 * i, p[i], false);
    return end;
}

void PolygonSound::CopyDataIn(const void* source) {
    // source must hold a full record. Its count byte comes in unchecked, so readers go through
    // UsedVertices; the sound info has to be resolved again for the new contents.
    std::memcpy(static_cast<void*>(record()), source, kRecordSize);
    ResolveSoundInfo();
}

bool PolygonSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const PolygonSoundRecord& r = Record();
    KindText::WritePositions(file, r.position, UsedVertices(r));
    WriteAreaKeys(file);
    std::fprintf(file, "IsReverbObject = %d\n", (r.flags77 & kAreaReverbObject) ? 1 : 0);
    std::fprintf(file, "VertexCount = %d\n", r.vertexCount);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool PolygonSound::ReadTextKey(const char* key) {
    PolygonSoundRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) return KindText::ReadIndexedPosition(r.position, kMaxVertices);
    if (std::strcmp(key, "VertexCount") == 0) return KindText::ReadByte(r.vertexCount);
    const int got = ReadAreaKey(key, r.subSoundType, r.flags77);
    // Negative means ReadAreaKey does not know the key, 0 that its value failed, 1 success. The
    // base class gets just the unknown keys.
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

float PolygonSound::DistanceToStrip(const Vector& listener) const {
    const PolygonSoundRecord& r = Record();
    const std::int32_t n = UsedVertices(r);
    if (n <= 2) return 0.0f;
    Vector v[kMaxVertices];
    float y = r.position[0].y;
    // Without the 3D flag the strip is level: y starts at the first vertex, is adjusted against
    // the listener's height and replaces each vertex's own y.
    if (!(r.header.flags & k3DFlag)) ClampToVerticalRange(listener.y, y, r.header, r.floats.height);
    for (std::int32_t i = 0; i < n; ++i) {
        const Vector& p = r.position[i];
        const float py = (r.header.flags & k3DFlag) ? p.y : y;
        // Puts the listener at the origin, as the triangle tests expect. The listener has to come
        // in the record's coordinates, not in listener space.
        v[i] = Vector(p.x - listener.x, py - listener.y, p.z - listener.z, 1.0f);
    }
    float best = 0.0f;
    for (std::int32_t k = 0; k + 2 < n; ++k) {
        const Vector* t = v + k;
        Vector normal;
        TriangleNormal(t[0], t[1], t[2], normal);
        float d;
        if (IsOriginInTriangle(t[0], t[1], t[2], normal)) {
            // For a listener 5 above a level triangle, t[0].y is -5 and normal.y is 1 or -1, so d
            // is 5. The sign depends on side and winding, and the winding flips along the strip.
            d = std::fabs(t[0].x * normal.x + t[0].y * normal.y + t[0].z * normal.z);
        } else {
            Vector nearest;
            // The nearest side decides; the point itself is not needed, so the calls share one
            // variable.
            d = DistanceToSegment(t[0], t[1], nearest);
            d = std::fmin(d, DistanceToSegment(t[1], t[2], nearest));
            d = std::fmin(d, DistanceToSegment(t[2], t[0], nearest));
        }
        if (k == 0 || d < best) best = d;
    }
    return best;
}

void PolygonSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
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
    std::int32_t edges[2 * kMaxVertices][2];
    const std::int32_t count = StripBorderEdges(UsedVertices(Record()), edges);
    for (std::int32_t e = 0; e < count; ++e) {
        // The outline shows the corners last brought into listener space, while the label's
        // distance is worked out from the record.
        const Vector& a = listenerCorners_[edges[e][0]];
        const Vector& b = listenerCorners_[edges[e][1]];
        pw::moveTo(dc, ScreenX(cx, a), ScreenY(cy, a));
        pw::lineTo(dc, ScreenX(cx, b), ScreenY(cy, b));
    }
    if (active) {
        Vector listener(0.0f, 0.0f, 0.0f, 1.0f);
        if (IListenerManager* listeners = Tuning().listeners) listeners->GetListenerPosition(listener);
        char label[32];
        std::snprintf(label, sizeof label, "dis=%4.1f", DistanceToStrip(listener));
        DrawRangesAndLabel(dc, cx, cy, label);
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        pw::selectObject(dc, thin);
        // thin is selected by now, so the old pen is free to go; pen then names the one deleted at
        // the end.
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

}  // namespace Varn::Kiva::Engine::Sd::Layout
