/*
 * Blocks sound with a triangle strip and offers ways around its open border edges. UpdateBounds
 * derives one normal per triangle from the record, IntersectSegment uses these normals to find
 * where a path goes through, and FindDetourPoint then looks for the border point nearest to that
 * hit. The record is the object's own or the caller's, and its count is limited again at each use
 * because reading text can change it.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/ObstructionGeometry.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

using namespace ObstructionGeometry;

namespace {

std::int32_t UsedVertices(const PolygonObstructionRecord& r) {
    return r.vertexCount > PolygonObstruction::kMaxVertices ? PolygonObstruction::kMaxVertices : r.vertexCount;
}

// The strip's border edges with the blockade bit that closes each: start edge, even side,
// end edge, odd side.
std::int32_t BorderEdges(std::int32_t n, std::int32_t (*edges)[3]) {
    // Vertices run zigzag, so even indices form one long side and odd ones the other. For n = 5
    // the result is 0-1, 0-2, 2-4, 3-4, 1-3. From three vertices on there are n edges; with two,
    // 0-1 comes twice, under bits 0 and 2.
    std::int32_t count = 0;
    if (n < 2) return 0;
    auto add = [&](std::int32_t a, std::int32_t b, std::int32_t bit) {
        edges[count][0] = a, edges[count][1] = b, edges[count][2] = bit, ++count;
    };
    add(0, 1, 0);
    for (std::int32_t k = 0; k < (n - 1) / 2; ++k) add(2 * k, 2 * k + 2, 1);
    add(n - 2, n - 1, 2);
    for (std::int32_t k = 0; k < (n - 2) / 2; ++k) add(2 * k + 1, 2 * k + 3, 3);
    return count;
}

// Plane distance over a triangle, else the distance to its nearest side (points relative to
// the query point).
float TriangleDistance(const Vector& a, const Vector& b, const Vector& c) {
    Vector n;
    TriangleNormal(a, b, c, n);
    // The query point is the origin, so with a unit normal this is its height over the plane: 2
    // for a point 2 above or 2 below the triangle.
    if (IsOriginInTriangle(a, b, c, n)) return std::fabs(Dot(a, n));
    Vector nearest;
    return std::fmin(DistanceToSegment(a, b, nearest),
                     std::fmin(DistanceToSegment(b, c, nearest), DistanceToSegment(c, a, nearest)));
}

}  // namespace

void PolygonObstruction::FillDefaults(PolygonObstructionRecord& out) {
    out = PolygonObstructionRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    for (Vector& p : out.position) p = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.obstacleFac = 1.0f;
    out.hicutFac = 1.0f;
}

PolygonObstruction::PolygonObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                                       std::int32_t objectId)
    : Obstruction(record, tuning, pageId, objectId) {
    if (copy) {
        // From here on changes go to own_, so the trim below leaves the caller's record alone.
        std::memcpy(static_cast<void*>(&own_), record, kRecordSize);
        record_ = &own_;
    }
    // The record holds 32 vertices and the object 30 triangle normals, whatever the count says.
    if (this->record()->vertexCount > kMaxVertices) this->record()->vertexCount = kMaxVertices;
    Construct(const_cast<void*>(record_), false, &own_, true);
    if (copy) state_ |= kStateOwnsRecord;
}

PolygonObstruction::PolygonObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : Obstruction(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    Construct(nullptr, true, &own_, false);
}

std::int32_t PolygonObstruction::VertexCount() const { return UsedVertices(Record()); }

// Vertices past the count do not move, and UpdateBounds leaves them out as well.
Vector* PolygonObstruction::MovedPositions(std::int32_t& count) const {
    count = VertexCount();
    return record()->position;
}

void PolygonObstruction::UpdateBounds() {
    const std::int32_t n = VertexCount();
    const Vector* p = Record().position;
    GrowBounds(p, n);
    // Has to be redone after a vertex moves, or IntersectSegment would test against old planes. In
    // a flat strip the normals flip from one triangle to the next, because the winding does.
    for (std::int32_t j = 0; j + 2 < n; ++j) normals_[j] = Normalised(Cross(Sub(p[j + 1], p[j]), Sub(p[j + 2], p[j])));
}

float PolygonObstruction::IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) {
    flag = 0.0f;
    const std::int32_t n = VertexCount();
    const Vector* p = Record().position;
    for (std::int32_t j = 0; j + 2 < n; ++j) {
        const Vector& normal = normals_[j];
        const float d = Dot(direction, normal);
        if (d == 0.0f) continue;
        // Share of the path up to the plane: start z = -1, direction z = 4 and a plane at z = 0
        // give 1 / 4. A flipped normal changes the sign of both products, so t stays the same.
        const float t = Dot(normal, Sub(p[j], start)) / d;
        // The path's own ends are not hits. Written as a negation, the test drops NaN too.
        if (!(t > 0.0f && t < 1.0f)) continue;
        const Vector h = Along(start, direction, t);
        if (IsOriginInTriangle(Sub(p[j], h), Sub(p[j + 1], h), Sub(p[j + 2], h), normal)) {
            hit = h;
            // The first triangle hit in strip order wins, which need not be the one with the
            // smallest t.
            return t;
        }
    }
    return -1.0f;
}

bool PolygonObstruction::FindDetourPoint(const Vector& hit, Vector& out, const Vector&, const Vector&) {
    std::int32_t edges[2 * kMaxVertices][3];
    const std::int32_t count = BorderEdges(VertexCount(), edges);
    const Vector* p = Record().position;
    bool found = false;
    float best = 0.0f;
    for (std::int32_t e = 0; e < count; ++e) {
        // A set bit closes its edge: flags 5 shuts the start and end edges and leaves the two long
        // sides. If no edge is open, out stays untouched and the result is false.
        if (Record().flags & (1u << edges[e][2])) continue;
        Vector c;
        ClosestPointOnSegment(p[edges[e][0]], p[edges[e][1]], hit, c);
        const float d = Length(Sub(c, hit));
        if (!found || d < best) best = d, out = c, found = true;
    }
    return found;
}

std::uint8_t* PolygonObstruction::SerializeForTool(std::uint8_t* buffer) {
    // 552 is flags, 553 vertexCount, 556 and 558 the reserved halves. No float follows the byte
    // fields, hence the empty list.
    return SerializeObstruction(buffer, 552, 552, 553, {}, {556, 558});
}

bool PolygonObstruction::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    KindText::WritePositions(file, Record().position, VertexCount());
    WriteFactorKeys(file);
    std::fprintf(file, "VertexCount = %d\n", Record().vertexCount);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

bool PolygonObstruction::ReadTextKey(const char* key) {
    if (std::strcmp(key, "VertexCount") == 0) return KindText::ReadByte(record()->vertexCount);
    return Obstruction::ReadTextKey(key);
}

void PolygonObstruction::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    Matrix44 view;
    Vector listener;
    std::int32_t cx, cy;
    if (!BeginDraw(window, dc, view, listener, cx, cy)) return;
    // Twice the vertex limit is ample, as a strip has no more border edges than vertices once it
    // has three.
    std::int32_t edges[2 * kMaxVertices][3];
    const std::int32_t count = BorderEdges(VertexCount(), edges);
    for (std::int32_t e = 0; e < count; ++e) {
        Vector a, b;
        view.transformVector(a, Record().position[edges[e][0]]);
        view.transformVector(b, Record().position[edges[e][1]]);
        pw::moveTo(dc, ScreenX(cx, a), ScreenY(cy, a));
        pw::lineTo(dc, ScreenX(cx, b), ScreenY(cy, b));
    }
    EndDraw(dc);
}

float DistanceToPoint(const PolygonObstructionRecord& record, const Matrix44& m, const Vector& point) {
    const std::int32_t n = UsedVertices(record);
    // Without a triangle the result is 0, the same as for a point on the surface.
    if (n < 3) return 0.0f;
    Vector v[PolygonObstruction::kMaxVertices];
    for (std::int32_t i = 0; i < n; ++i) {
        m.transformVector(v[i], record.position[i]);
        v[i] = Sub(v[i], point);
    }
    float best = 0.0f;
    for (std::int32_t j = 0; j + 2 < n; ++j) {
        const float d = TriangleDistance(v[j], v[j + 1], v[j + 2]);
        if (j == 0 || d < best) best = d;
    }
    return best;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
