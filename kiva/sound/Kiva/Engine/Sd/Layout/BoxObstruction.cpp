/*
 * Cuts a sound path against an upright prism and finds the shorter way around it. IntersectSegment
 * classifies both path ends, stores those results and the side that was hit, and FindDetourPoint
 * then reads them, so it has to follow IntersectSegment for the same path. Sides are handled in
 * plan (x, z), while the top and bottom are level planes measured from the height of corner 0.
 * BoxInsideTest and PlanDistance are free functions that take a bare plan, which lets the box
 * controller use them as well.
 */
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <Kiva/Engine/Sd/Layout/ObstructionGeometry.h>
#include <Kiva/Engine/Sd/Layout/PlacedSound.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

using namespace ObstructionGeometry;

namespace {

// Twice the signed area of the triangle the two plan vectors span; 0 when they are parallel.
float Cross2(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

// Segment a + u (b - a) against c + v (d - c) in plan (x, z); false when parallel.
bool PlanCrossing(const Vector& a, const Vector& b, const Vector& c, const Vector& d, float& u, float& v) {
    const float rx = b.x - a.x, rz = b.z - a.z, sx = d.x - c.x, sz = d.z - c.z;
    const float denom = Cross2(rx, rz, sx, sz);
    if (denom == 0.0f) return false;
    const float wx = c.x - a.x, wz = c.z - a.z;
    // Neither u nor v is limited to 0..1; callers check that. For (0, 0) to (10, 0) against (5,
    // -5) to (5, 5), denom is 100 and both come out as 50 / 100 = 0.5.
    u = Cross2(wx, wz, sx, sz) / denom;
    v = Cross2(wx, wz, rx, rz) / denom;
    return true;
}

// With y and w at 0 the 3D helpers measure purely in plan.
Vector Flat(const Vector& v) { return Vector(v.x, 0.0f, v.z, 0.0f); }

}  // namespace

void BoxObstruction::FillDefaults(BoxObstructionRecord& out) {
    out = BoxObstructionRecord{};
    out.header.size = kRecordSize;
    out.header.type = kType;
    out.header.flags = k3DFlag;
    for (float& s : out.header.volumeScales) s = 1.0f;
    for (Vector& p : out.position) p = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    out.height[0] = 10.0f;
    out.obstacleFac = 1.0f;
    out.hicutFac = 1.0f;
}

BoxObstruction::BoxObstruction(void* record, bool copy, const LayoutTuning* tuning, std::int32_t pageId,
                               std::int32_t objectId)
    : Obstruction(record, tuning, pageId, objectId) {
    Construct(record, copy, &own_, true);
}

BoxObstruction::BoxObstruction(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objectId)
    : Obstruction(nullptr, tuning, pageId, objectId) {
    FillDefaults(own_);
    record_ = &own_;
    Construct(nullptr, true, &own_, false);
}

void BoxObstruction::UpdateBounds() {
    GrowBounds(Record().position, 4);
    min_.y -= Record().height[1];
    max_.y += Record().height[0];
}

std::int32_t BoxInsideTest(const SoundObjectHeader& header, const Vector* plan, const float height[2],
                           const Vector& point) {
    // Heights are judged before the plan, so a point too high is kAbove even when it is also off
    // to the side. With corner 0 at y 0 and heights 10 and 2, y 10 still passes, 10.5 gives -1 and
    // -3 gives -2. An infinity flag drops the limit on its end.
    const float d = point.y - plan[0].y;
    if (d > 0.0f && !(header.flags & kTopInfinity) && d > height[0]) return BoxObstruction::kAbove;
    if (d < 0.0f && !(header.flags & kBottomInfinity) && -d > height[1]) return BoxObstruction::kBelow;
    Vector c[4];
    for (int i = 0; i < 4; ++i) c[i] = Flat(Sub(plan[i], point));
    Vector n;
    TriangleNormal(c[0], c[1], c[2], n);
    return IsOriginInQuad(c[0], c[1], c[2], c[3], n) ? 1 : 0;
}

float PlanDistance(const Vector* plan, const Vector& point) {
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        Vector nearest;
        const float d = DistanceToSegment(Flat(Sub(plan[i], point)), Flat(Sub(plan[(i + 1) % 4], point)), nearest);
        if (i == 0 || d < best) best = d;
    }
    return best;
}

std::int32_t BoxObstruction::IsInside(const Vector& point) {
    return BoxInsideTest(Record().header, Record().position, Record().height, point);
}

// Unsigned, so a point inside gets a positive distance too. The top and bottom count as endless
// planes, and one that is flagged infinite is left out.
float BoxObstruction::DistanceToWalls(const Vector& point) {
    const BoxObstructionRecord& r = Record();
    float best = PlanDistance(r.position, point);
    if (!(r.header.flags & kTopInfinity)) best = std::fmin(best, std::fabs(r.position[0].y + r.height[0] - point.y));
    if (!(r.header.flags & kBottomInfinity)) best = std::fmin(best, std::fabs(r.position[0].y - r.height[1] - point.y));
    return best;
}

// Returns the distance from start to the hit, or -1 for none; flag becomes 1 when the hit is on
// the top or bottom plane.
float BoxObstruction::IntersectSegment(const Vector& start, const Vector& direction, Vector& hit, float& flag) {
    flag = 0.0f;
    const BoxObstructionRecord& r = Record();
    const Vector end = Along(start, direction, 1.0f);
    const std::int32_t a = insideStart_ = IsInside(start);
    const std::int32_t b = insideEnd_ = IsInside(end);
    const bool withinHeights = (a == 0 || a == 1) && (b == 0 || b == 1);
    // One end is beyond the heights, so the path counts only if the other end is inside; the outer
    // end tells which plane it passes.
    if (!withinHeights) {
        bool top;
        if (a == 1) top = b == kAbove;
        else if (b == 1) top = a == kAbove;
        else return -1.0f;
        const float plane = top ? r.position[0].y + r.height[0] : r.position[0].y - r.height[1];
        flag = 1.0f;
        const float m = plane - start.y;
        if (m == 0.0f) {
            hit = start;
            return 0.0f;
        }
        // direction.y cannot be 0 here, since the two ends lie on different sides of the plane.
        // With the plane at 10, a start at y 4 and a rise of 12, k is 0.5 and half the path length
        // is returned.
        const float k = m / direction.y;
        hit = Along(start, direction, k);
        return std::fabs(k) * Length(direction);
    }
    // A path wholly inside meets no wall.
    if (a == 1 && b == 1) return -1.0f;
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float u, v;
        if (!PlanCrossing(start, end, r.position[i], r.position[(i + 1) % 4], u, v)) continue;
        if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) continue;
        const Vector p = Along(start, direction, u);
        const float d = Length(Sub(p, start));
        // Side i runs from corner i to corner i + 1; the nearest crossing sets entrySide_, and a
        // tie keeps the lower side.
        if (!found || d < best) best = d, hit = p, entrySide_ = i, found = true;
    }
    return found ? best : -1.0f;
}

bool BoxObstruction::Visible(std::int32_t corner, const Vector& sound) const {
    const Vector* c = Record().position;
    for (int i = 0; i < 4; ++i) {
        float u, v;
        // The bounds are strict because the two sides meeting at this corner always touch the line
        // at u = 0, which must not count as blocking.
        if (PlanCrossing(c[corner], sound, c[i], c[(i + 1) % 4], u, v) && u > 0.0f && u < 1.0f && v > 0.0f &&
            v < 1.0f)
            return false;
    }
    return true;
}

// Walks the corners both ways from the side that was hit, adding up lengths until the sound is in
// view, and returns the first corner of the shorter way. On a level square (0, 0), (10, 0), (10,
// 10), (0, 10) with start (4, -10) and sound (5, 20), side 0 is hit; forward over corners 1 and 2
// is about 32.8, backward over 0 and 3 about 32.0, so corner 0 is returned.
bool BoxObstruction::FindDetourPoint(const Vector&, Vector& out, const Vector& sound, const Vector& start) {
    const BoxObstructionRecord& r = Record();
    if (insideStart_ != 0 || insideEnd_ != 0 || (r.flags & kBlockadeMask) == kBlockadeMask) return false;
    const Vector* c = r.position;
    // Adding 4 turns the backward walk's side -1 into side 3.
    auto closed = [&](std::int32_t side) { return (r.flags & (1u << ((side + 4) % 4))) != 0; };
    const std::int32_t first = (entrySide_ + 1) % 4;
    float forward = Length(Sub(start, c[first]));
    bool forwardOk = false;
    for (std::int32_t step = 0, j = first; step < 4; ++step, j = (j + 1) % 4) {
        // The side beyond a corner must be open even if the sound can already be seen from that
        // corner.
        if (closed(j)) break;
        if (Visible(j, sound)) {
            forward += Length(Sub(sound, c[j]));
            forwardOk = true;
            break;
        }
        forward += Length(Sub(c[(j + 1) % 4], c[j]));
    }
    const std::int32_t back = entrySide_;
    float backward = Length(Sub(start, c[back]));
    bool backwardOk = false;
    // Adding 3 modulo 4 steps one corner back, and the step limit ends the walk after a full turn.
    for (std::int32_t step = 0, j = back; step < 4; ++step, j = (j + 3) % 4) {
        if (closed(j - 1)) break;
        if (Visible(j, sound)) {
            backward += Length(Sub(sound, c[j]));
            backwardOk = true;
            break;
        }
        backward += Length(Sub(c[(j + 3) % 4], c[j]));
    }
    if (!forwardOk && !backwardOk) return false;
    // Equal lengths go to the backward corner.
    out = (forwardOk && (!backwardOk || backward > forward)) ? c[first] : c[back];
    return true;
}

std::uint8_t* BoxObstruction::SerializeForTool(std::uint8_t* buffer) {
    // Byte offsets in the record: 112 is flags, 116 fadeRange, 120 and 122 the 16-bit fields.
    return SerializeObstruction(buffer, 112, 112, -1, {116}, {120, 122});
}

bool BoxObstruction::WriteText(std::FILE* file) {
    if (!SoundObject::WriteText(file)) return false;
    KindText::WritePositions(file, Record().position, 4);
    KindText::WriteHeights(file, Record().height);
    WriteFactorKeys(file);
    std::fprintf(file, "FadeRange = %f\n", Record().fadeRange);
    std::fprintf(file, "[EndOfSoundObject]\n\n");
    return true;
}

void BoxObstruction::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    namespace pw = plat::window;
    Matrix44 view;
    Vector listener;
    std::int32_t cx, cy;
    if (!BeginDraw(window, dc, view, listener, cx, cy)) return;
    Vector l[4];
    for (int i = 0; i < 4; ++i) view.transformVector(l[i], Record().position[i]);
    pw::moveTo(dc, ScreenX(cx, l[0]), ScreenY(cy, l[0]));
    for (int i = 1; i <= 4; ++i) pw::lineTo(dc, ScreenX(cx, l[i % 4]), ScreenY(cy, l[i % 4]));
    float volume, filter;
    // Uses the wall distance with top and bottom included, so the label also changes as the
    // listener moves up or down near them.
    GetObstructionFactors(volume, filter, DistanceToWalls(listener), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", volume);
    DrawLabel(dc, ScreenX(cx, l[0]), ScreenY(cy, l[0]), text);
    EndDraw(dc);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
