// The geometry of the banded lines and the spot light cone: filling the line buffer from the
// effect data, the lines' fades and growth, the pieces a frame draws and the 127-piece cap, the
// index patterns, the cone's rings and spokes, its box and the parameter kinds.
#include <app/common/effect/KaxControl/Controls/DrawLine/DrawLine.h>
#include <app/common/effect/KaxControl/Controls/DrawSpotLightModel/DrawSpotLightModel.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace DL = vireo::effect::KaxControl::Controls::DrawLine;
namespace SL = vireo::effect::KaxControl::Controls::DrawSpotLightModel;

// Used as the transform so that the expected vertex positions are the input points themselves.
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Initialize is handed the storage in bytes, so bytes has to live as long as graphics is used. A
// copy of this struct would hold a pointer made from the other object's storage.
struct LineBuffer {
    // The storage is filled with 0xCD, not zeros, so a field that Initialize left unset would not
    // pass for a zero by luck.
    explicit LineBuffer(std::uint16_t lines = DL::kMaxLines)
        : bytes(Graphics::CalcBufferSize(lines) + 16, 0xCD) {
        GraphicsConfig config;
        config.maxLines = lines;
        config.second = 128;
        graphics = Graphics::Initialize(config, bytes.data());
    }
    std::vector<std::uint8_t> bytes;
    Graphics* graphics = nullptr;
};

std::int32_t lineCount(Graphics& g) { return g.LineCount(); }

// n points give n - 1 lines, and entries with fewer than two points give none: 0 + 0 + 3 = 3 here.
// The entries that make no line are red and the last is green, so the colour check below also
// shows which entry the first line came from.
TEST(DrawLine, EntriesBecomeOneLinePerSegment) {
    LineBuffer buffer;
    ASSERT_NE(buffer.graphics, nullptr);
    const Vector points[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}};
    const DL::LineEntry entries[] = {
        {Vector(1, 0, 0, 1), points, 1},  // one point: no line
        {Vector(1, 0, 0, 1), nullptr, 0},
        {Vector(0, 1, 0, 1), points, 4},
    };
    EXPECT_EQ(DL::fillLines(*buffer.graphics, entries, 3), 3);
    EXPECT_EQ(lineCount(*buffer.graphics), 3);
    const GraphicsLine* line = buffer.graphics->Line(buffer.graphics->FirstLine());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pointCount, 2);
    EXPECT_EQ(line->colour[1], 1.0f);

    // With room for two lines the third segment finds no slot. The result counts the lines stored,
    // not the segments asked for.
    LineBuffer small(2);
    EXPECT_EQ(DL::fillLines(*small.graphics, entries, 3), 2);  // a full buffer skips the rest
}

// A piece has 8 vertices and 24 indices, and each piece repeats the first pattern with its own
// vertex offset. Piece 127 starts at index 24 * 127 and is shifted by 127 * 8 = 1016, so the
// pattern covers at least 128 pieces, one more than a frame draws.
TEST(DrawLine, IndexPattern) {
    std::vector<std::uint16_t> indices(DL::kIndexCapacity);
    EXPECT_EQ(DL::writeIndexPattern(indices.data(), DL::kIndexCapacity), DL::kIndexCapacity);
    const std::uint16_t first[24] = {0, 2, 1, 0, 3, 2, 1, 2, 5, 5, 4, 1, 2, 3, 6, 6, 5, 2, 7, 4, 5, 7, 5, 6};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(indices[i], first[i]);
        EXPECT_EQ(indices[24 * 127 + i], first[i] + 1016);
    }
}

// Only the growth values vary between tests. fadeTime stays at 20000, and growMode keeps its
// default, under which growth is measured by time and not by speed.
DL::LineTiming growing(std::int32_t growTime, std::int32_t growDelay) {
    DL::LineTiming t;
    t.growTime = growTime;
    t.growDelay = growDelay;
    t.fadeTime = 20000;
    return t;
}

// The line runs from the origin along x, so its length is simply point1's x. kInUse is added here,
// and callers pass only the state flag.
GraphicsLine lineOf(float length, std::int32_t age, std::uint8_t flags) {
    GraphicsLine line{};
    line.point1[0] = length;
    line.point0[3] = line.point1[3] = 1;
    line.pointCount = 2;
    line.time = age;
    line.flags = static_cast<std::uint8_t>(Graphics::kInUse | flags);
    return line;
}

TEST(DrawLine, FadesAndGrowth) {
    // The state flag picks the formula. Growing gives age / growDelay, 5000 / 10000 = 0.5, held at
    // 1 once the delay is over. Fading gives 1 - age / fadeTime, 1 - 5000 / 20000 = 0.75. Grown
    // ignores the age. A growDelay of 0 has to give 1 even at age 0, where a plain division would
    // be 0 / 0.
    const DL::LineTiming t = growing(20000, 10000);
    EXPECT_FLOAT_EQ(DL::fadeFactor(lineOf(4, 5000, Graphics::kGrowing), t), 0.5f);  // fading in over the delay
    EXPECT_FLOAT_EQ(DL::fadeFactor(lineOf(4, 15000, Graphics::kGrowing), t), 1.0f);
    EXPECT_FLOAT_EQ(DL::fadeFactor(lineOf(4, 5000, Graphics::kFading), t), 0.75f);
    EXPECT_FLOAT_EQ(DL::fadeFactor(lineOf(4, 5000, Graphics::kGrown), t), 1.0f);
    EXPECT_FLOAT_EQ(DL::fadeFactor(lineOf(4, 0, Graphics::kGrowing), growing(0, 0)), 1.0f);

    // The delay is not taken off the age here: 4 * 5000 / 20000 = 1 although growDelay is 10000.
    // Age 50000 would give 10, which is held at the line's length of 4.
    EXPECT_FLOAT_EQ(DL::visibleLength(lineOf(4, 5000, Graphics::kGrowing), t), 1.0f);
    EXPECT_FLOAT_EQ(DL::visibleLength(lineOf(4, 50000, Graphics::kGrowing), t), 4.0f);
    EXPECT_FLOAT_EQ(DL::visibleLength(lineOf(4, 5000, Graphics::kGrown), t), 4.0f);
    // growTime 0 shows the whole line at once.
    EXPECT_FLOAT_EQ(DL::visibleLength(lineOf(4, 1, Graphics::kGrowing), growing(0, 0)), 4.0f);
    // In mode 1 the length comes from growSpeed, counted per 5,000 ticks: 0.5 * 10000 / 5000 = 1.
    // At 100000 ticks that would be 10, again held at 4.
    DL::LineTiming speed;
    speed.growMode = 1;
    speed.growSpeed = 0.5f;
    EXPECT_FLOAT_EQ(DL::visibleLength(lineOf(4, 10000, Graphics::kGrowing), speed), 1.0f);
    EXPECT_FLOAT_EQ(DL::visibleLength(lineOf(4, 100000, Graphics::kGrowing), speed), 4.0f);
}

// Order matters: centre and edge at the start, then centre and edge at the end. All four differ,
// so a swapped pair changes a checked vertex colour.
DL::BandColours band() {
    return DL::BandColours{Vector(1, 1, 1, 1), Vector(0, 0, 1, 1), Vector(1, 0, 0, 1), Vector(0, 1, 0, 1)};
}

TEST(DrawLine, PiecesAndVertices) {
    LineBuffer buffer;
    const Vector points[2] = {{0, 0, 0, 1}, {4, 0, 0, 1}};
    const DL::LineEntry entry{Vector(1, 1, 1, 1), points, 2};
    DL::fillLines(*buffer.graphics, &entry, 1);
    GraphicsLine* line = buffer.graphics->Line(buffer.graphics->FirstLine());
    // New lines are marked grown by hand so that the full length shows whatever their age.
    line->flags = Graphics::kInUse | Graphics::kGrown;
    std::vector<DL::LineVertex> out(DL::kVertexCapacity);
    DL::LineTiming timing;
    timing.uvByDistance = true;
    // Eight vertices mean one piece. Vertices 2 and 5 lie on the line itself at its two ends, and
    // the width of 0.2 is stored as a half width of 0.1.
    std::uint32_t n = DL::writeLineVertices(*buffer.graphics, timing, band(), 0.2f, kIdentity, out.data(), DL::kVertexCapacity);
    ASSERT_EQ(n, 8u);
    EXPECT_EQ(out[2].position[0], 0.0f);  // on the line at the start
    EXPECT_EQ(out[5].position[0], 4.0f);  // and at the end
    EXPECT_EQ(out[0].halfWidth, 0.1f);
    EXPECT_EQ(out[5].v, -4.0f);           // the negated distance
    EXPECT_EQ(out[2].colour, 0xFFFFFFFFu);  // the centre colour at the start
    EXPECT_EQ(out[5].colour, 0xFF0000FFu);  // and at the end (R, G, B, A bytes)
    EXPECT_EQ(out[1].colour, 0xFFFF0000u);  // an edge at the start

    // Growing to a quarter over growTime and subdivided into pieces of a quarter: one piece
    // ending at the visible length; the line's own length is the fraction's measure.
    line->flags = Graphics::kInUse | Graphics::kGrowing;
    line->time = 5000;
    // Assigning a fresh timing also drops uvByDistance. At age 5000 of 20000 a quarter of the
    // length 4 is visible, so the piece ends at x = 1, and the expected -0.25 is that 1 over 4,
    // negated.
    timing = growing(20000, 0);
    n = DL::writeLineVertices(*buffer.graphics, timing, band(), 1, kIdentity, out.data(), DL::kVertexCapacity);
    ASSERT_EQ(n, 8u);
    EXPECT_FLOAT_EQ(out[5].position[0], 1.0f);
    EXPECT_FLOAT_EQ(out[5].v, -0.25f);

    // A line showing nothing writes nothing.
    line->time = 0;
    // At age 0 the visible length is 0, and with a delay of 10 the fade is 0 / 10 = 0 as well.
    timing.growDelay = 10;
    EXPECT_EQ(DL::writeLineVertices(*buffer.graphics, timing, band(), 1, kIdentity, out.data(), DL::kVertexCapacity), 0u);
}

// Four lines ask for 32 pieces each, 128 in all, so exactly one piece has to be dropped and 127 *
// 8 = 1016 vertices remain.
TEST(DrawLine, AtMost127PiecesAFrame) {
    LineBuffer buffer;
    const Vector points[2] = {{0, 0, 0, 1}, {1, 0, 0, 1}};
    const DL::LineEntry entry{Vector(1, 1, 1, 1), points, 2};
    // Each call adds its line to those already in the buffer; earlier lines are kept.
    for (int i = 0; i < 4; ++i) DL::fillLines(*buffer.graphics, &entry, 1);
    DL::LineTiming timing;
    timing.subdivision = 32;  // 4 lines of 32 pieces: 128
    // A negative handle ends the walk. Each line is set to grown because a line that is still
    // growing could show less than its full length and stay under the cap.
    for (std::int32_t h = buffer.graphics->FirstLine(); h >= 0; h = buffer.graphics->NextLine(h)) {
        buffer.graphics->Line(h)->flags = Graphics::kInUse | Graphics::kGrown;
        buffer.graphics->Line(h)->reserved = 1;
    }
    std::vector<DL::LineVertex> out(DL::kVertexCapacity);
    EXPECT_EQ(DL::writeLineVertices(*buffer.graphics, timing, band(), 1, kIdentity, out.data(), DL::kVertexCapacity),
              127u * 8u);
}

// Three points make two lines, and the box covers the full end points of both: z reaches -5
// although a line growing for 5000 of 20000 ticks shows only a quarter.
TEST(DrawLine, CalcAgesLinesAndBoxesThem) {
    LineBuffer buffer;
    const Vector points[3] = {{-1, 0, 0, 1}, {2, 3, 0, 1}, {2, 3, -5, 1}};
    const DL::LineEntry entry{Vector(1, 1, 1, 1), points, 3};
    DL::fillLines(*buffer.graphics, &entry, 1);
    ControlBounds bound;
    DL::calcLines(*buffer.graphics, growing(20000, 0), 5000, bound);
    EXPECT_EQ(buffer.graphics->Line(buffer.graphics->FirstLine())->time, 5000);
    EXPECT_EQ(bound.minimum.x, -1.0f);
    EXPECT_EQ(bound.maximum.y, 3.0f);
    EXPECT_EQ(bound.minimum.z, -5.0f);
    EXPECT_EQ(DL::bufferTiming(growing(20000, 7)).growthValue, 20000.0f);
    EXPECT_TRUE(DL::takesParameter(4));
    EXPECT_FALSE(DL::takesParameter(3));
}

// Stands in for freeing and only counts, because the memory belongs to a LineBuffer's vector. That
// also lets the test below use own.graphics again after its release.
void countRelease(Graphics*, void* user) { ++*static_cast<int*>(user); }

TEST(DrawLine, SuppliedBuffersAreTakenAndNeverFreed) {
    LineBuffer own, ready;
    // The second field tells whether the buffer was supplied from outside. False means owned, so
    // replacing or releasing it has to call the release function once.
    DL::LineSource source{own.graphics, false};
    int released = 0;
    EXPECT_FALSE(DL::setParameter(source, 3, reinterpret_cast<std::uintptr_t>(ready.graphics), countRelease, &released));
    EXPECT_EQ(source.lines, own.graphics);  // kind 3 changes nothing
    EXPECT_TRUE(DL::setParameter(source, 4, reinterpret_cast<std::uintptr_t>(ready.graphics), countRelease, &released));
    EXPECT_EQ(released, 1);  // the owned buffer is freed
    EXPECT_EQ(source.lines, ready.graphics);
    EXPECT_TRUE(source.supplied);
    DL::releaseLines(source, countRelease, &released);
    EXPECT_EQ(released, 1);  // a supplied buffer is never freed here
    DL::LineSource owned{own.graphics, false};
    DL::releaseLines(owned, countRelease, &released);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(owned.lines, nullptr);
}

SL::RingEntry ring(float t, float alpha = 1) {
    SL::RingEntry r{};
    r.colour[0] = r.colour[1] = r.colour[2] = 0.5f;
    r.colour[3] = alpha;
    r.t = t;
    return r;
}

// Each ring has spokes + 1 vertices, the extra one closing the circle: 3 * 9 = 27. A ring's radius
// is tan(kConeAngle) times its distance down -y. The end rings land on nearDistance and length
// although their t values are 0.7 and 0.2; the middle one is at 2 + 0.5 * (10 - 2) = 6.
TEST(DrawSpotLightModel, RingsAndSpokes) {
    SL::ConeShape shape;
    shape.spokes = 8;
    shape.length = 10;
    shape.nearDistance = 2;
    const SL::RingEntry rings[3] = {ring(0.7f), ring(0.5f), ring(0.2f)};
    EXPECT_EQ(SL::vertexCount(shape, 3), 27u);
    std::vector<SL::SpotVertex> out(27);
    ASSERT_EQ(SL::writeVertices(shape, rings, 3, nullptr, out.data(), 27), 27u);
    const float tangent = std::tan(SL::kConeAngle);
    EXPECT_FLOAT_EQ(out[0].position[0], tangent * 2);  // the first ring at the near distance
    EXPECT_FLOAT_EQ(out[0].position[1], -2.0f);
    EXPECT_FLOAT_EQ(out[0].v, 0.0f);
    EXPECT_FLOAT_EQ(out[9].position[1], -6.0f);  // halfway
    EXPECT_FLOAT_EQ(out[18].position[1], -10.0f);  // the last at the length
    EXPECT_FLOAT_EQ(out[18].position[0], tangent * 10);
    EXPECT_FLOAT_EQ(out[18].v, 1.0f);
    // The first and last spokes share a position, with u 0 and 1.
    for (int k : {0, 9, 18}) {
        EXPECT_EQ(std::memcmp(out[k].position, out[k + 8].position, sizeof out[k].position), 0);
        EXPECT_EQ(out[k].u, 0.0f);
        EXPECT_EQ(out[k + 8].u, 1.0f);
    }
    EXPECT_EQ(out[0].one, 1.0f);
    // 0.5 * 255 = 127.5 is cut to 127, which is 0x7F, not rounded up to 0x80.
    EXPECT_EQ(out[0].colour, 0xFF7F7F7Fu);

    shape.nearDistance = 0;
    SL::writeVertices(shape, rings, 3, nullptr, out.data(), 27);
    EXPECT_EQ(out[0].position[0], 0.0f);  // collapsed to the apex
    EXPECT_EQ(out[0].position[1], 0.0f);
    // A short output buffer stops the writing even inside a ring, and the result is the number
    // written.
    EXPECT_EQ(SL::writeVertices(shape, rings, 3, nullptr, out.data(), 5), 5u);
}

TEST(DrawSpotLightModel, StripIndicesJitterAndBox) {
    SL::ConeShape shape;
    shape.spokes = 3;
    shape.length = 4;
    // Two bands of 4 vertex pairs make 2 * 4 * 2 = 16 indices; a single ring has no band.
    EXPECT_EQ(SL::indexCount(shape, 3), 16u);
    EXPECT_EQ(SL::indexCount(shape, 1), 0u);
    std::uint16_t indices[16];
    ASSERT_EQ(SL::writeIndices(shape, 3, indices, 16), 16u);
    // The bands join without a restart index. The triangles 7, 3, 8 and 3, 8, 4 at the join have
    // no area, because the first and last spokes coincide and their points lie on one straight
    // line.
    const std::uint16_t expected[16] = {4, 0, 5, 1, 6, 2, 7, 3, 8, 4, 9, 5, 10, 6, 11, 7};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(indices[i], expected[i]);

    EffectRandom random(3);
    const float amplitude[4] = {0.1f, 0, 0.5f, 1};
    Vector jitter[4];
    SL::fillJitter(jitter, 4, amplitude, random);
    for (const Vector& j : jitter) {
        EXPECT_LE(std::fabs(j.x), 0.1f);
        EXPECT_EQ(j.y, 0.0f);
        EXPECT_LE(std::fabs(j.z), 0.5f);
    }
    const SL::RingEntry rings[2] = {ring(0), ring(1)};
    SL::SpotVertex out[8];
    SL::writeVertices(shape, rings, 2, jitter, out, 8);
    // The alpha of 1 plus its jitter can pass 1, so the expected colour goes through the same
    // packColor.
    const float c[4] = {0.5f + jitter[1].x, 0.5f, 0.5f + jitter[1].z, 1 + jitter[1].w};
    EXPECT_EQ(out[1].colour, packColor(c));

    const ControlBounds box = SL::coneBounds(shape);
    EXPECT_FLOAT_EQ(box.maximum.x, std::tan(SL::kConeAngle) * 4);
    EXPECT_FLOAT_EQ(box.minimum.z, -std::tan(SL::kConeAngle) * 4);
    EXPECT_EQ(box.minimum.y, -4.0f);
    EXPECT_EQ(box.maximum.y, 0.0f);

    std::int32_t user = 0;
    // Here kind 3 is the one taken and 4 is refused, the reverse of the lines' setParameter. A
    // refused kind leaves the old value.
    EXPECT_TRUE(SL::setParameter(user, 3, 42));
    EXPECT_EQ(user, 42);
    EXPECT_FALSE(SL::setParameter(user, 4, 7));
    EXPECT_EQ(user, 42);
    EXPECT_FALSE(SL::drawsWithColour(Vector(1, 1, 1, 0), Vector(1, 1, 1, 1)));
    EXPECT_TRUE(SL::drawsWithColour(Vector(1, 1, 1, 0.5f), Vector(1, 1, 1, 1)));
}

}  // namespace
