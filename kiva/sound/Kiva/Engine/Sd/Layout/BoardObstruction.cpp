/*
 * Treats a four-cornered board as a plane plus an edge test: a sound path is cut with the plane
 * through corners 0, 1 and 2, and the hit counts only when it lies within the quad. UpdateBounds
 * must run after the corners change, because it refreshes the cached normal_ that IntersectSegment
 * divides by. When a path is cut, FindDetourPoint takes the hit and picks the nearest spot on an
 * open edge. The tool, text and debug output read the same record.
 */
#include <Kiva/Engine/Sd/Layout/BoardObstruction.h>
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/ObstructionGeometry.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

using namespace ObstructionGeometry;

namespace {

// The same-side test about the quad's own winding, whatever way the plane normal points.
bool InsideQuad(const Vector* c, const Vector& p) {
    // Moving the corners so that p becomes the origin lets the origin-in-quad helper answer for an
    // arbitrary point.
    const Vector r[4] = {Sub(c[0], p), Sub(c[1], p), Sub(c[2], p), Sub(c[3], p)};
    Vector n;
    TriangleNormal(r[0], r[1], r[2], n);
    return IsOriginInQuad(r[0], r[1], r[2], r[3], n);
}

}  // namespace

void BoardObstruction::FillDefaults(BoardObstructionRecord& out) {
    out = BoardObstructionRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    for (Vector& p : out.position) p = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.obstacleFac = 1.0f;
    out.hicutFac = 1.0f;
}

BoardObstruction::BoardObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                                   std::int32_t objectId)
    : Obstruction(record, tuning, pageId, objectId) {
    // Runs here and not in the base constructor, since own_ does not exist and virtual calls do
    // not reach this class until the base is built.
    Construct(record, copy, &own_, true);
}

BoardObstruction::BoardObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : Obstruction(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    Construct(nullptr, true, &own_, false);
}

void BoardObstruction::UpdateBounds() {
    const Vector* p = Record().position;
    GrowBounds(p, 4);
    // Only corners 0, 1 and 2 shape the normal, so corner 3 is taken to lie in their plane.
    normal_ = Normalised(Cross(Sub(p[2], p[0]), Sub(p[1], p[0])));
}

float BoardObstruction::IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) {
    flag = 0.0f;
    const Vector* p = Record().position;
    const float d = Dot(direction, normal_);
    // A path parallel to the board has no single crossing, and this also keeps the division below
    // from dividing by zero.
    if (d == 0.0f) return -1.0f;
    const float t = Dot(Sub(p[0], start), normal_) / d;
    // Both ends are excluded, so a path that merely starts or stops on the board is not cut. The
    // negated form rejects NaN too.
    if (!(t > 0.0f && t < 1.0f)) return -1.0f;
    hit = Along(start, direction, t);
    // The result is the fraction of the path, not a length: a start 2 in front of the board and an
    // end 6 behind it give 0.25.
    return InsideQuad(p, hit) ? t : -1.0f;
}

bool BoardObstruction::FindDetourPoint(const Vector& hit, Vector& out, const Vector&, const Vector&) {
    const Vector* p = Record().position;
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // Bit i closes the edge from corner i to corner i + 1; with all four closed nothing is
        // found and out stays untouched.
        if (Record().flags & (1u << i)) continue;
        Vector c;
        ClosestPointOnSegment(p[i], p[(i + 1) % 4], hit, c);
        const float d = Length(Sub(c, hit));
        if (!found || d < best) best = d, out = c, found = true;
    }
    return found;
}

std::uint8_t* BoardObstruction::SerializeForTool(std::uint8_t* buffer) {
    // 104 is the byte offset of flags in the record, 108 and 110 those of the two 16-bit fields;
    // they must follow any change of layout.
    return SerializeObstruction(buffer, 104, 104, -1, {}, {108, 110});
}

bool BoardObstruction::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    KindText::WritePositions(file, Record().position, 4);
    WriteFactorKeys(file);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

void BoardObstruction::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    Matrix44 view;
    Vector listener;
    std::int32_t cx, cy;
    if (!BeginDraw(window, dc, view, listener, cx, cy)) return;
    Vector l[4];
    for (int i = 0; i < 4; ++i) view.transformVector(l[i], Record().position[i]);
    pw::moveTo(dc, ScreenX(cx, l[0]), ScreenY(cy, l[0]));
    // Index 4 wraps to corner 0 and closes the outline.
    for (int i = 1; i <= 4; ++i) pw::lineTo(dc, ScreenX(cx, l[i % 4]), ScreenY(cy, l[i % 4]));
    Matrix44 identity;
    identity.setIdentity();
    char text[32];
    std::snprintf(text, sizeof text, "dis=%4.1f", DistanceToPoint(Record(), identity, listener));
    DrawLabel(dc, ScreenX(cx, l[0]), ScreenY(cy, l[0]), text);
    EndDraw(dc);
}

// The matrix is applied to the corners only, so point must already be in the space the matrix
// leads to.
float DistanceToPoint(const BoardObstructionRecord& record, const Matrix44& m, const Vector& point) {
    Vector c[4];
    for (int i = 0; i < 4; ++i) {
        m.transformVector(c[i], record.position[i]);
        c[i] = Sub(c[i], point);
    }
    Vector n;
    TriangleNormal(c[0], c[1], c[2], n);
    // Over the quad's face the distance is that to the plane; elsewhere the nearest edge decides.
    if (IsOriginInQuad(c[0], c[1], c[2], c[3], n)) return std::fabs(Dot(c[0], n));
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        Vector nearest;
        const float d = DistanceToSegment(c[i], c[(i + 1) % 4], nearest);
        if (i == 0 || d < best) best = d;
    }
    return best;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
