/*
 * Turns the segments of a line buffer into camera-facing bands and connects that work to the
 * engine as a control. The buffer is either filled from effect data in constructSlot or handed
 * over through parameterSlot; both end up in the work's LineSource, whose supplied flag decides
 * who frees it. Each calcSlot ages the lines and rebuilds the work's box, which boundsSlot later
 * reports. writeLineVertices and writeIndexPattern depend on each other: both assume groups of 8
 * vertices in the same order, so neither can change alone.
 */
#include "DrawLine.h"

#include "../Common/LinkArray.h"
#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::effect::KaxControl::Controls::DrawLine {

namespace {

// Mixes all four components, because it serves colours, whose alpha is in w, as well as points.
// The factor is not clamped; the callers here pass values from 0 to 1.
Vector lerp(const Vector& a, const Vector& b, float t) {
    return Vector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}
Vector mulv(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }

// Maps -1..1 to a byte, cutting off the fraction: -1 gives 0, 0 gives 127 (127.5 cut) and 1 gives
// 255. Values outside the range are clamped first, since converting an out-of-range float to a
// byte is undefined; a NaN fails the first comparison and becomes 0.
std::uint8_t packUnit(float c) {
    const float v = c * 0.5f + 0.5f;
    return static_cast<std::uint8_t>((v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * 255.0f);
}
// x goes in the lowest byte, then y and z. A zero direction packs to 127 in each of the three, so
// the top byte is what marks a vertex as lying on the line.
std::uint32_t packDirection(const Vector& d, bool off) {
    return static_cast<std::uint32_t>(packUnit(d.x)) | static_cast<std::uint32_t>(packUnit(d.y)) << 8 |
           static_cast<std::uint32_t>(packUnit(d.z)) << 16 | (off ? 0xFFu << 24 : 0u);
}

std::uint32_t pack(const Vector& c) {
    const float f[4] = {c.x, c.y, c.z, c.w};
    return packColor(f);
}

// Ignores the input's w and answers w = 0, a direction. A zero-length input gives the zero vector
// instead of a division by zero.
Vector normalised(const Vector& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vector(v.x / l, v.y / l, v.z / l, 0.0f) : Vector(0, 0, 0, 0);
}

// Sets w to 1 whatever the stored fourth value is, so that the view's translation applies to the
// point.
Vector pointOf(const float p[4]) { return Vector(p[0], p[1], p[2], 1.0f); }

// The band's side in world space: the perpendicular of the piece's screen direction carried
// back through the view's rotation (rigid: its transpose).
Vector sideDirection(const Vector& a, const Vector& b, const Matrix44& view) {
    Vector va, vb;
    view.transformPoint(va, a);
    vb = b;
    view.transformPoint(vb, b);
    // A w of 0 is replaced by 1 to keep the division defined.
    const float wa = va.w != 0.0f ? va.w : 1.0f, wb = vb.w != 0.0f ? vb.w : 1.0f;
    const float dx = vb.x / wb - va.x / wa, dy = vb.y / wb - va.y / wa;
    const float l = std::sqrt(dx * dx + dy * dy);
    // A segment seen end on has no screen direction, so there is no side to choose and the zero
    // vector is returned. The negated test also catches NaN.
    if (!(l > 0.0f)) return Vector(0, 0, 0, 0);
    // A quarter turn of the screen direction: a segment running along +x on screen, (1, 0), gives
    // (0, 1), the view's up axis, which the transposed rotation then expresses in world space.
    const float px = -dy / l, py = dx / l;
    return normalised(Vector(px * view.row[0].x + py * view.row[0].y, px * view.row[1].x + py * view.row[1].y,
                             px * view.row[2].x + py * view.row[2].y, 0.0f));
}

}  // namespace

// An entry of 4 points makes 3 separate lines, each repeating the end point of the one before. A
// null entry list makes none, and entries with null points or fewer than two points are passed
// over.
std::int32_t fillLines(Graphics& lines, const LineEntry* entries, std::int32_t entryCount) {
    std::int32_t made = 0;
    for (std::int32_t e = 0; entries && e < entryCount; ++e) {
        const LineEntry& entry = entries[e];
        if (!entry.points || entry.pointCount < 2) continue;
        for (std::int32_t j = 0; j + 1 < entry.pointCount; ++j) {
            std::int32_t handle = -1;
            if (!lines.CreateLine(&handle)) continue;
            GraphicsLine* line = lines.Line(handle);
            line->colour[0] = entry.colour.x;
            line->colour[1] = entry.colour.y;
            line->colour[2] = entry.colour.z;
            line->colour[3] = entry.colour.w;
            const float p0[4] = {entry.points[j].x, entry.points[j].y, entry.points[j].z, entry.points[j].w};
            const float p1[4] = {entry.points[j + 1].x, entry.points[j + 1].y, entry.points[j + 1].z,
                                 entry.points[j + 1].w};
            lines.AddLinePoint(handle, p0);
            lines.AddLinePoint(handle, p1);
            ++made;
        }
    }
    return made;
}

GraphicsLineTiming bufferTiming(const LineTiming& timing) {
    GraphicsLineTiming t;
    t.growthMode = timing.growMode;
    // The one growth value changes meaning with the mode: a speed in mode 1, a duration in every
    // other mode.
    t.growthValue = timing.growMode == 1 ? timing.growSpeed : static_cast<float>(timing.growTime);
    t.growthDelay = timing.growDelay;
    t.fadeTime = timing.fadeTime;
    return t;
}

// Works in two passes: the first ages the lines, the second measures those that are left, so a
// line deleted in this step no longer widens the box.
void calcLines(Graphics& lines, const LineTiming& timing, std::int32_t step, ControlBounds& bound) {
    const GraphicsLineTiming t = bufferTiming(timing);
    for (std::int32_t h = lines.FirstLine(); h >= 0;) {
        const std::int32_t next = lines.NextLine(h);  // the update may delete the line
        const GraphicsLine* line = lines.Line(h);
        if (line && line->pointCount >= 2) lines.UpdateLine(h, t, step);
        h = next;
    }
    // The box starts afresh each step. With no complete line in the buffer it stays as initBounds
    // leaves it.
    initBounds(bound);
    for (std::int32_t h = lines.FirstLine(); h >= 0; h = lines.NextLine(h)) {
        const GraphicsLine* line = lines.Line(h);
        if (!line || line->pointCount < 2) continue;
        // Both stored end points count, even while visibleLength still shows just part of a
        // growing line.
        for (const float* p : {line->point0, line->point1}) {
            bound.minimum = Vector(std::min(bound.minimum.x, p[0]), std::min(bound.minimum.y, p[1]),
                                   std::min(bound.minimum.z, p[2]), 1);
            bound.maximum = Vector(std::max(bound.maximum.x, p[0]), std::max(bound.maximum.y, p[1]),
                                   std::max(bound.maximum.z, p[2]), 1);
        }
    }
}

// Vertex order in a group: 0 start cap, 1 to 3 start row (minus edge, centre, plus edge), 4 to 6
// end row in the same order, 7 end cap. The eight triangles are two for the start cap, two for
// each half of the band and two for the end cap.
std::uint32_t writeIndexPattern(std::uint16_t* out, std::uint32_t capacity) {
    static const std::uint16_t kGroup[24] = {0, 2, 1, 0, 3, 2, 1, 2, 5, 5, 4, 1,
                                             2, 3, 6, 6, 5, 2, 7, 4, 5, 7, 5, 6};
    std::uint32_t n = 0;
    // Whole groups only: a capacity of 50 gives 48 indices. The full 1024 vertices make 128
    // groups, or 3072 indices, and the largest index, 1023, fits 16 bits.
    for (std::uint32_t b = 0; b < kVertexCapacity && n + 24 <= capacity; b += 8)
        for (std::uint16_t i : kGroup) out[n++] = static_cast<std::uint16_t>(b + i);
    return n;
}

// Growing is tested before fading, so a line with both flags fades in. With growDelay 10 a growing
// line of time 5 gets 0.5; with fadeTime 10 a fading one of time 4 gets 0.6.
float fadeFactor(const GraphicsLine& line, const LineTiming& timing) {
    const auto ratio = [&](std::int32_t over) {
        // A zero duration counts as already over: a growing line is then fully opaque at once, and
        // a fading one is gone at once.
        const float r = over != 0 ? static_cast<float>(line.time) / static_cast<float>(over) : 1.0f;
        return std::max(0.0f, std::min(1.0f, r));
    };
    if (line.flags & Graphics::kGrowing) return ratio(timing.growDelay);
    if (line.flags & Graphics::kFading) return 1.0f - ratio(timing.fadeTime);
    return 1.0f;
}

// In mode 1 the length is speed times age in frames, cut at the full length. Otherwise it is the
// share of growTime that has passed: a line of length 8 with growTime 20 shows 2 at age 5.
float visibleLength(const GraphicsLine& line, const LineTiming& timing) {
    const float full = Graphics::LineLength(line);
    if (!(line.flags & Graphics::kGrowing)) return full;
    const float age = static_cast<float>(line.time);
    if (timing.growMode == 1) return std::max(0.0f, std::min(full, timing.growSpeed * age / Graphics::kTicksPerFrame));
    // A growTime of 0 divides by 1 instead, so the line has no length at age 0 and its full length
    // from age 1 on.
    const float over = timing.growTime != 0 ? static_cast<float>(timing.growTime) : 1.0f;
    return full * std::max(0.0f, std::min(1.0f, age / over));
}

// Every piece adds exactly 8 vertices in the order writeIndexPattern expects, so the count
// returned is a multiple of 8 and each 8 vertices stand for 24 indices. Lines that are invisible,
// have no length or have not begun to grow add nothing.
std::uint32_t writeLineVertices(Graphics& lines, const LineTiming& timing, const BandColours& colours, float width,
                                const Matrix44& view, LineVertex* out, std::uint32_t capacity) {
    const float h = width * 0.5f;
    std::uint32_t n = 0;
    for (std::int32_t handle = lines.FirstLine(); handle >= 0; handle = lines.NextLine(handle)) {
        const GraphicsLine* line = lines.Line(handle);
        if (!line || line->pointCount < 2) continue;
        const float f = fadeFactor(*line, timing);
        if (f <= 0.0f) continue;
        // The fade goes into alpha alone; this colour then multiplies the centre and edge colours
        // of the band.
        const Vector c(line->colour[0], line->colour[1], line->colour[2], line->colour[3] * f);
        const float full = Graphics::LineLength(*line);
        const float visible = visibleLength(*line, timing);
        if (!(full > 0.0f) || !(visible > 0.0f)) continue;
        // The buffer's lines hold one segment; the pieces follow the segment's end points when
        // the line is subdivided.
        const Vector p = pointOf(line->point0), q = pointOf(line->point1);
        const bool subdivided = line->reserved != 0;
        // Share of the whole line that one piece covers. With subdivision 4 and half the line
        // visible, step is 0.25 and a is 0.5, so two pieces are made, 0 to 0.25 and 0.25 to 0.5.
        // An undivided line makes one piece from 0 to a.
        const float step = subdivided && timing.subdivision > 0.0f ? 1.0f / timing.subdivision : 1.0f;
        const float m = full;
        const float a = std::min(1.0f, visible / m);
        const float travelled = 0.0f;
        for (std::int32_t piece = 0;; ++piece) {
            const float t0 = static_cast<float>(piece) * step;
            if (!(t0 < a)) break;
            const float t1 = std::min(t0 + step, a);
            // Ends the whole frame, not just this line. The test is >=, so a capacity of 1024
            // stops at 1016 vertices, 127 pieces.
            if (n + 8 >= capacity) return n;
            const Vector from = subdivided ? p : lerp(p, q, t0);
            const Vector to = subdivided ? q : lerp(p, q, t1);
            // Measured against the full length, not the visible one: the tip of a half-grown line
            // has the colour halfway between start and end, and the end colour arrives when growth
            // is complete.
            const float u0 = (travelled + m * t0) / full, u1 = (travelled + m * t1) / full;
            const Vector centre0 = mulv(lerp(colours.centreStart, colours.centreEnd, u0), c);
            const Vector centre1 = mulv(lerp(colours.centreStart, colours.centreEnd, u1), c);
            const Vector edge0 = mulv(lerp(colours.edgeStart, colours.edgeEnd, u0), c);
            const Vector edge1 = mulv(lerp(colours.edgeStart, colours.edgeEnd, u1), c);
            // By distance, the texture repeats at a fixed world size however long the line is;
            // otherwise it is stretched once over the full length. Both run negative.
            const float v0 = timing.uvByDistance ? -(travelled + m * t0) : -u0;
            const float v1 = timing.uvByDistance ? -(travelled + m * t1) : -u1;
            const Vector side = sideDirection(from, to, view);
            const Vector along = normalised(Vector(to.x - from.x, to.y - from.y, to.z - from.z, 0));
            const Vector back(-along.x, -along.y, -along.z, 0), minus(-side.x, -side.y, -side.z, 0);
            const auto put = [&](const Vector& at, const Vector& push, bool off, const Vector& colour, float u, float v) {
                LineVertex& x = out[n++];
                x.position[0] = at.x;
                x.position[1] = at.y;
                x.position[2] = at.z;
                x.colour = pack(colour);
                x.push = packDirection(push, off);
                x.u = u;
                x.v = v;
                x.halfWidth = h;
            };
            // The order of these eight calls is the contract with the index pattern. The caps use
            // the edge colour and are pushed out along the line, the rows sideways; the two centre
            // vertices stay on the line.
            put(from, back, true, edge0, 0.5f, v0);   // start cap
            put(from, minus, true, edge0, 0.0f, v0);  // start row
            put(from, side, false, centre0, 0.5f, v0);
            put(from, side, true, edge0, 1.0f, v0);
            put(to, minus, true, edge1, 0.0f, v1);  // end row
            put(to, side, false, centre1, 0.5f, v1);
            put(to, side, true, edge1, 1.0f, v1);
            put(to, along, true, edge1, 0.5f, v1);  // end cap
        }
    }
    return n;
}

bool takesParameter(std::uint32_t kind) { return kind == 4; }

bool setParameter(LineSource& source, std::uint32_t kind, std::uintptr_t value, void (*release)(Graphics*, void*),
                  void* user) {
    if (!takesParameter(kind)) return false;
    // Has to run before the two assignments: it tells by the old supplied flag whether the old
    // buffer is the control's to free, and needs the old pointer to do so.
    releaseLines(source, release, user);
    source.lines = reinterpret_cast<Graphics*>(value);
    source.supplied = true;
    return true;
}

// An owned pointer is cleared afterwards, so a second call finds nothing to free. A supplied
// pointer stays in place.
void releaseLines(LineSource& source, void (*release)(Graphics*, void*), void* user) {
    if (source.lines && !source.supplied && release) release(source.lines, user);
    if (!source.supplied) source.lines = nullptr;
}

namespace {

// Atomic, so the source can be set while a unit is being constructed; constructSlot loads it once
// and then tests and calls that same copy.
std::atomic<std::uint32_t (*)()> gDebugWord{nullptr};

// The release callback for owned buffers, with the control's work as user. The lines are deleted
// while the buffer's memory is still held. The pointer given back must be the one constructSlot
// allocated.
void releaseOwned(Graphics* lines, void* work) {
    lines->DeleteAllLines();
    WorkMemory(work).release(lines);
}

// The block's line entries as fillLines takes them; false when an entry or its points do not
// lie inside the image.
bool readEntries(const void* work, const std::uint8_t* block, std::vector<LineEntry>& entries,
                 std::vector<std::vector<Vector>>& points) {
    // The block starts with the offset of the entry table, then the count. Zero or a negative
    // count is valid and means no lines.
    const std::int32_t count = readS32(block + 4);
    if (count <= 0) return true;
    const std::uint8_t* table = controlDataAt(work, readU32(block), std::uint32_t(count) * kLineEntrySize);
    // Larger counts would wrap the 32-bit byte size passed above: 0x8000000 entries of 32 bytes
    // come to 0. The point limit below does the same for 16-byte points.
    if (!table || count > 0x7FFFFFF) return false;
    entries.resize(std::size_t(count));
    // Sized once before the loop, because the entries keep raw pointers into these inner vectors.
    // The caller must keep both vectors until fillLines has run.
    points.resize(std::size_t(count));
    for (std::int32_t e = 0; e < count; ++e) {
        const std::uint8_t* entry = table + std::size_t(e) * kLineEntrySize;
        float c[4];
        readF32x4(c, entry);
        entries[e].colour = Vector(c[0], c[1], c[2], c[3]);
        const std::int32_t n = readS32(entry + 20);
        entries[e].pointCount = n;
        entries[e].points = nullptr;
        // Too short to make a line, so its point list is not looked up and a bad offset there does
        // no harm; fillLines skips the entry.
        if (n < 2) continue;
        const std::uint8_t* list = controlDataAt(work, readU32(entry + 16), std::uint32_t(n) * 16u);
        if (!list || n > 0x0FFFFFFF) return false;
        points[e].resize(std::size_t(n));
        for (std::int32_t k = 0; k < n; ++k) {
            float p[4];
            readF32x4(p, list + std::size_t(k) * 16);
            points[e][k] = Vector(p[0], p[1], p[2], p[3]);
        }
        entries[e].points = points[e].data();
    }
    return true;
}

}  // namespace

// Reads up to byte 31 without a size check, so the caller must have checked the block first, as
// calcSlot does.
LineTiming readTiming(const std::uint8_t* block) {
    LineTiming t;
    t.uvByDistance = block[8] == 1;
    t.growMode = block[9];
    t.growTime = readS32(block + 12);
    t.growSpeed = readF32(block + 16);
    t.subdivision = readF32(block + 20);
    t.growDelay = readS32(block + 24);
    t.fadeTime = readS32(block + 28);
    return t;
}

void setDebugWordSource(std::uint32_t (*source)()) { gDebugWord.store(source); }

bool constructSlot(void* work) {
    auto* w = static_cast<DrawLineWork*>(work);
    initBounds(w->bound);
    // Reset before the first possible return, so a refused construct leaves an empty source.
    w->source = LineSource{};
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kParameterSize) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    const void* model = findModel(work, block + kMaterialReferenceAt);
    // The placeholder model counts as missing, too.
    if (!model || model == placeholderModel()) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "can't get resource マテリアル参照するリそースが取得出来ませんでした");
        return false;
    }
    std::uint32_t (*debugWord)() = gDebugWord.load();
    // The usual path ends here with no buffer; until parameterSlot supplies one, calcSlot and
    // cullingUpdateSlot have nothing to work on.
    if (!debugWord || !(debugWord() & kOwnLinesDebugBit)) return true;
    std::vector<LineEntry> entries;
    std::vector<std::vector<Vector>> points;
    // Read before any memory is taken, so refused data leaves nothing to give back.
    if (!readEntries(work, block, entries, points)) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    const GraphicsConfig config{kMaxLines, 128};
    void* memory = WorkMemory(work).allocate(Graphics::CalcBufferSize(config.maxLines));
    Graphics* lines = memory ? Graphics::Initialize(config, memory) : nullptr;
    // Covers both failures, no memory and a failed set-up; in the second case the memory is
    // returned first.
    if (!lines) {
        if (memory) WorkMemory(work).release(memory);
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    w->source.lines = lines;
    fillLines(*lines, entries.data(), std::int32_t(entries.size()));
    return true;
}

void destructSlot(void* work) {
    auto* w = static_cast<DrawLineWork*>(work);
    releaseLines(w->source, releaseOwned, work);
    w->source = LineSource{};
}

bool calcSlot(void* work, std::int32_t step) {
    auto* w = static_cast<DrawLineWork*>(work);
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    // A missing buffer is not an error: the step is skipped and the box keeps its last value.
    if (!w->source.lines || !block || size < kParameterSize) return true;
    calcLines(*w->source.lines, readTiming(block), step, w->bound);
    return true;
}

// The box is reported in the control's own space with the world matrix beside it, not transformed
// here. Without a linked matrix the identity is reported.
bool boundsSlot(void* work, void* report) {
    auto* w = static_cast<DrawLineWork*>(work);
    auto* out = static_cast<Varn::Kiva::Engine::Vfx::Kax::Unit::BoundsReport*>(report);
    if (!out) return false;
    const auto* matrix = static_cast<const Matrix44*>(w->links[1]);
    if (matrix) {
        out->matrix = *matrix;
    } else {
        out->matrix.setIdentity();
    }
    out->box.set(w->bound.minimum, w->bound.maximum);
    return true;
}

// The work is passed as user because releaseOwned needs it to reach the work memory.
void parameterSlot(void* work, std::uintptr_t kind, std::uintptr_t value) {
    setParameter(static_cast<DrawLineWork*>(work)->source, static_cast<std::uint32_t>(kind), value, releaseOwned, work);
}

// A null mark still counts the points, so a buffer of 3 complete lines answers 6 either way.
std::int32_t markLinePoints(Graphics& lines, const Matrix44* world, PointMarker mark, void* user) {
    std::int32_t marked = 0;
    for (std::int32_t h = lines.FirstLine(); h >= 0; h = lines.NextLine(h)) {
        const GraphicsLine* line = lines.Line(h);
        if (!line || line->pointCount < 2) continue;
        for (const float* p : {line->point0, line->point1}) {
            Vector point(p[0], p[1], p[2], 1.0f);
            if (world) point = transformPoint(point, *world);
            if (mark) mark(point, user);
            ++marked;
        }
    }
    return marked;
}

void cullingUpdateSlot(void* work) {
    auto* w = static_cast<DrawLineWork*>(work);
    if (!w || !w->source.lines) return;
    markLinePoints(*w->source.lines, static_cast<const Matrix44*>(w->links[1]),
                   [](const Vector& point, void*) {
                       static const float kWhite[4] = {1, 1, 1, 1};
                       // The points have already been moved to world space by markLinePoints, so
                       // the sphere gets the identity; the control's matrix would apply twice
                       // otherwise.
                       Matrix44 identity;
                       identity.setIdentity();
                       Varn::Kiva::Engine::Vfx::Common::Debug::DrawSphere(point, kPointMarkerSize, identity, kWhite,
                                                                          false);
                   },
                   nullptr);
}

// The offsets and counts must follow the layout of DrawLineWork: five value pointers, two links.
// The alignment is given twice, as 16 and as its exponent 4, and the two must agree.
void describe(ControlModule& module) {
    module.workSize = sizeof(DrawLineWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(DrawLineWork, values);
    module.parameterCount = 5;
    module.staticLinkOffset = offsetof(DrawLineWork, links);
    module.staticLinkCount = 2;
    // There are no expression links, so the offset just points past the end of the work.
    module.expressionLinkOffset = sizeof(DrawLineWork);
    module.expressionLinkCount = 0;
    module.flags = 0x400610;  // Calc, GetBound, OnCullingUpdate, SetParameter
    module.eventMask = 0;
    setControlSignature(module, 2, 0, kParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.bounds = boundsSlot;
    module.handlers.parameter = parameterSlot;
    module.handlers.debugDraw = cullingUpdateSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::DrawLine
