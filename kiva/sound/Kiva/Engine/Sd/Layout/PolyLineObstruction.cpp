/*
 * Treats a chain of vertices as a solid tube and tells whether a sound path crosses its skin. A
 * constructor settles which record is in use, trims its vertex count and then calls Construct; the
 * other methods read that record afresh. Distance, inside test and intersection walk the same
 * pairs of neighbouring vertices, so a chain of fewer than two vertices gives no hit.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/ObstructionGeometry.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineObstruction.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

using namespace ObstructionGeometry;

void PolyLineObstruction::FillDefaults(PolyLineObstructionRecord& out) {
    out = PolyLineObstructionRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    for (Vector& p : out.position) p = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.height[0] = 10.0f;
    out.obstacleFac = 1.0f;
    out.hicutFac = 1.0f;
}

PolyLineObstruction::PolyLineObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                                         std::int32_t objectId)
    : Obstruction(record, tuning, pageId, objectId) {
    if (copy) {
        // Copying comes before the count is trimmed, so the caller's record stays as it was.
        // Without copy the trim writes into the caller's memory.
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        record_ = &own_;
    }
    // The record holds 16 vertices whatever its count byte says.
    if (this->record()->vertexCount > kMaxVertices) this->record()->vertexCount = kMaxVertices;
    Construct(const_cast<void*>(record_), false, &own_, true);
    if (copy) state_ |= kStateOwnsRecord;
}

PolyLineObstruction::PolyLineObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : Obstruction(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    Construct(nullptr, true, &own_, false);
}

// ReadTextKey stores the count byte unchecked, so it can pass 16 after construction; the loops
// take their limit from here.
std::int32_t PolyLineObstruction::VertexCount() const {
    return Record().vertexCount > kMaxVertices ? kMaxVertices : Record().vertexCount;
}

void PolyLineObstruction::UpdateBounds() {
    // Takes in the 16 stored positions, used or not, the same set MovedPositions hands out. The
    // box then grows by the radius: x from 2 to 6 with width 1.5 becomes 0.5 to 7.5.
    GrowBounds(Record().position, kMaxVertices);
    const float w = Record().width;
    min_ = Vector(min_.x - w, min_.y - w, min_.z - w, min_.w);
    max_ = Vector(max_.x + w, max_.y + w, max_.z + w, max_.w);
}

float PolyLineObstruction::DistanceToLine(const Vector& p) const {
    const std::int32_t n = VertexCount();
    float best = 0.0f;
    for (std::int32_t k = 0; k + 1 < n; ++k) {
        Vector c;
        ClosestPointOnSegment(Record().position[k], Record().position[k + 1], p, c);
        const float d = Length(Sub(c, p));
        // The first segment sets the start value; with no segment the result stays 0.
        if (k == 0 || d < best) best = d;
    }
    return best;
}

bool PolyLineObstruction::InsideTube(const Vector& p) const {
    const std::int32_t n = VertexCount();
    for (std::int32_t k = 0; k + 1 < n; ++k) {
        Vector c;
        ClosestPointOnSegment(Record().position[k], Record().position[k + 1], p, c);
        // Strictly less, so a point exactly width away counts as outside. The distance is to the
        // segment, not to an endless line, which gives the tube round ends.
        if (Record().width > Length(Sub(c, p))) return true;
    }
    return false;
}

float PolyLineObstruction::IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) {
    flag = 0.0f;
    insideStart_ = InsideTube(start);
    insideEnd_ = InsideTube(Along(start, direction, 1.0f));
    // A hit needs one end inside and one outside; a path that enters and leaves again gives -1.
    // Below two vertices both tests are false, so the code after this has at least one segment.
    if (insideStart_ == insideEnd_) return -1.0f;
    const std::int32_t n = VertexCount();
    const float w = Record().width;
    float best = 0.0f;
    Vector bestPoint;
    float bestF = 0.0f;
    for (std::int32_t k = 0; k + 1 < n; ++k) {
        Vector c;
        ClosestPointOnSegment(Record().position[k], Record().position[k + 1], start, c);
        const float f = Length(Sub(c, start));
        // Picks the segment whose tube surface lies nearest to start: with width 2 and axis
        // distances 5 and 3 the gaps are 3 and 1, so the second wins.
        const float g = std::fabs(w - f);
        if (k == 0 || g < best) best = g, bestPoint = c, bestF = f;
    }
    Vector v = Sub(bestPoint, start);
    // If start lies on the axis, v is already zero and dividing by bestF would give NaN.
    if (bestF != 0.0f) v = Vector(v.x * w / bestF, v.y * w / bestF, v.z * w / bestF, 0.0f);
    hit = Along(start, v, 1.0f);
    return best;
}

std::uint8_t* PolyLineObstruction::SerializeForTool(std::uint8_t* buffer) {
    // Byte offsets in the record: flags 304, vertexCount 305, width 308, fadeRange 312, then the
    // two reserved halves. They have to change together with the struct.
    return SerializeObstruction(buffer, 304, 304, 305, {308, 312}, {316, 318});
}

bool PolyLineObstruction::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    const PolyLineObstructionRecord& r = Record();
    KindText::WritePositions(file, r.position, kMaxVertices);
    KindText::WriteHeights(file, r.height);
    WriteFactorKeys(file);
    std::fprintf(file, "FadeRange = %f\n", r.fadeRange);
    std::fprintf(file, "VertexCount = %d\n", r.vertexCount);
    std::fprintf(file, "Width = %f\n", r.width);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool PolyLineObstruction::ReadTextKey(const char* key) {
    if (std::strcmp(key, "VertexCount") == 0) return KindText::ReadByte(record()->vertexCount);
    if (std::strcmp(key, "Width") == 0) return LayoutText::NextFloat(record()->width);
    return Obstruction::ReadTextKey(key);
}

void PolyLineObstruction::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    Matrix44 view;
    Vector listener;
    std::int32_t cx, cy;
    if (!BeginDraw(window, dc, view, listener, cx, cy)) return;
    const std::int32_t n = VertexCount();
    Vector l[kMaxVertices];
    for (std::int32_t i = 0; i < n; ++i) view.transformVector(l[i], Record().position[i]);
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        pw::moveTo(dc, ScreenX(cx, l[i]), ScreenY(cy, l[i]));
        pw::lineTo(dc, ScreenX(cx, l[i + 1]), ScreenY(cy, l[i + 1]));
    }
    const std::int32_t radius = ToDebugPixels(5.0f * Record().width);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t x = ScreenX(cx, l[i]), y = ScreenY(cy, l[i]);
        pw::ellipse(dc, x - radius, y - radius, x + radius, y + radius);
    }
    // Without vertices l[0] was never filled. DistanceToLine works on the record's own positions,
    // so the listener goes in untransformed, unlike the points in l.
    if (n > 0) {
        float volume, filter;
        GetObstructionFactors(volume, filter, DistanceToLine(listener), 0);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", volume);
        DrawLabel(dc, ScreenX(cx, l[0]), ScreenY(cy, l[0]), text);
    }
    EndDraw(dc);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
