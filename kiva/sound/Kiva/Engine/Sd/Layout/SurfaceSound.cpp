/*
 * Implements an area sound with four corners on top of a 160-byte record, which may be the sound's
 * own copy. Accessors reach the record through record_, so reading, text, tool messages and
 * copying work the same wherever it lives. The corner, edge and inside overrides describe the
 * shape, with the listener at the origin. DistanceToPoint measures the same shape straight from a
 * record, without a sound object.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutRecordDefaults.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

void SurfaceSound::FillDefaults(SurfaceSoundRecord& out) { InitSurfaceSoundRecord(&out); }

SurfaceSound::SurfaceSound(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                           std::int32_t objectId)
    : AreaSound(record, tuning, pageId, objectId) {
    if (copy) {
        // The base is constructed before own_ exists, so the copy can be made only now. record_
        // moves to the copy before Construct runs.
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        // Changes the copy alone; the caller's record keeps its value.
        if (own_.header.version == 0) own_.rotationSpeed = 0.0f;
        record_ = &own_;
        state_ |= kStateOwnsRecord;
    }
    Construct(true);
}

SurfaceSound::SurfaceSound(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : AreaSound(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    state_ |= kStateOwnsRecord;
    Construct(false);
}

Vector* SurfaceSound::Corners(std::int32_t& count) const {
    count = 4;
    // Points into the live record, so a write through it changes the sound's corners.
    return record()->position;
}

bool SurfaceSound::ListenerInside(std::int32_t) const {
    const Vector* c = listenerCorners_;
    Vector n;
    // The plane comes from the first three corners; the fourth does not affect the normal.
    TriangleNormal(c[0], c[1], c[2], n);
    return IsOriginInQuad(c[0], c[1], c[2], c[3], n);
}

std::int32_t SurfaceSound::BorderEdges(std::int32_t, std::int32_t (*edges)[2]) const {
    // Gives 0-1, 1-2, 2-3 and 3-0; edges must have room for four pairs.
    for (std::int32_t i = 0; i < 4; ++i) edges[i][0] = i, edges[i][1] = (i + 1) % 4;
    return 4;
}

std::int32_t SurfaceSound::CopyDataOut(void* buffer, std::int32_t size) {
    // A buffer that is too small is left untouched and 0 is returned.
    if (size < std::int32_t(kRecordSize)) return 0;
    std::memcpy(buffer, record_, kRecordSize);
    return kRecordSize;
}

std::uint8_t* SurfaceSound::SerializeForTool(std::uint8_t* buffer) {
    std::uint8_t* out = buffer + kToolHeadSize;
    std::uint8_t* end = SerializeWords(buffer, kRecordSize, offsetof(SurfaceSoundRecord, subSoundType));
    if (LittleLink()) return end;
    // For a link that is not little-endian, the tail is written field by field: the two single
    // bytes have no byte order, while the float does. Of flags141 just the kAreaReverbObject bit
    // is put here.
    out[140] = Record().subSoundType;
    out[141] = Record().flags141 & kAreaReverbObject;
    LinkBytes::PutF32(out + 144, Record().rotationSpeed, false);
    return end;
}

void SurfaceSound::CopyDataIn(const void* source) {
    // Writes to whatever record_ points at, which need not be own_. The sound info is resolved
    // again afterwards because the new record may name another sound.
    std::memcpy(static_cast<void*>(record()), source, kRecordSize);
    ResolveSoundInfo();
}

bool SurfaceSound::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    KindText::WritePositions(file, Record().position, 4);
    WriteAreaKeys(file);
    std::fprintf(file, "IsReverbObject = %d\n", (Record().flags141 & kAreaReverbObject) ? 1 : 0);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool SurfaceSound::ReadTextKey(const char* key) {
    SurfaceSoundRecord& r = *record();
    if (std::strcmp(key, "Position") == 0) return KindText::ReadIndexedPosition(r.position, 4);
    const int got = ReadAreaKey(key, r.subSoundType, r.flags141);
    // A negative result means the key is not an area key and goes on to the base. Zero is an area
    // key that failed to read, and it is not tried again.
    if (got >= 0) return got == 1;
    return SoundObject::ReadTextKey(key);
}

void SurfaceSound::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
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
    pw::moveTo(dc, ScreenX(cx, listenerCorners_[0]), ScreenY(cy, listenerCorners_[0]));
    // The index wraps at i = 4, which draws the edge back to corner 0.
    for (int i = 1; i <= 4; ++i) pw::lineTo(dc, ScreenX(cx, listenerCorners_[i % 4]), ScreenY(cy, listenerCorners_[i % 4]));
    if (active) {
        char label[32];
        std::snprintf(label, sizeof label, "%.1f", layoutVolume_ * 100.0f);
        DrawRangesAndLabel(dc, cx, cy, label);
        const pw::DrawObject thin = pw::createPen(1, pw::rgb(0, 0, 144));
        // The thin pen is selected before the old one is deleted, so the context never holds a
        // deleted pen. pen then takes over the thin one for the final delete.
        pw::selectObject(dc, thin);
        pw::deleteObject(pen);
        pen = thin;
        pw::moveTo(dc, ScreenX(cx, apparentListener_), ScreenY(cy, apparentListener_));
        pw::lineTo(dc, cx, cy);
    }
    // The context gets its earlier objects back before the font and pen are deleted. The hollow
    // brush is a stock object and is not deleted.
    pw::selectObject(dc, oldFont);
    pw::selectObject(dc, oldPen);
    pw::selectObject(dc, oldBrush);
    pw::deleteObject(font);
    pw::deleteObject(pen);
}

float DistanceToPoint(const SurfaceSoundRecord& record, const Matrix44& m, const Vector& point) {
    Vector c[4];
    for (int i = 0; i < 4; ++i) m.transformVector(c[i], record.position[i]);
    // Without the 3D flag the shape is laid flat: all corners take one height, derived from corner
    // 0 and the point's height.
    if (!(record.header.flags & k3DFlag)) {
        float y = c[0].y;
        ClampToVerticalRange(point.y, y, record.header, record.floats.height);
        for (Vector& v : c) v.y = y;
    }
    // Moves the point to the origin, which the inside test and the segment distance measure from.
    for (Vector& v : c) v = Vector(v.x - point.x, v.y - point.y, v.z - point.z, v.w);
    Vector n;
    TriangleNormal(c[0], c[1], c[2], n);
    if (IsOriginInQuad(c[0], c[1], c[2], c[3], n)) return 0.0f;
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        Vector nearest;
        const float d = DistanceToSegment(c[i], c[(i + 1) % 4], nearest);
        // Leaving here as soon as an edge is within minRange keeps best from going negative. With
        // minRange 3 and edge distances 9, 5, 12 and 14, the result is 2.
        if (d < record.floats.minRange) return 0.0f;
        if (i == 0 || d - record.floats.minRange < best) best = d - record.floats.minRange;
    }
    return best;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
