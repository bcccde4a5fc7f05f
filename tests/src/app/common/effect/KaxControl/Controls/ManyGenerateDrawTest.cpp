// The point and line draws over the many-generate driver with a scripted emitter, memory
// buffers and a recording renderer: lives, fades, trails, the full array, the alpha gate,
// the event-3 re-transform and the buffer sizes refused in 64 bits.
#include "ParticleDrawDoubles.h"

#include <app/common/effect/KaxControl/Controls/Common/ManyGenerateEmitter.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateForm/ManyGenerateForm.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateMotion/ManyGenerateMotion.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateUnit/ManyGenerateUnit.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawLine.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawPoint.h>

#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

namespace {

using namespace particle_test;
namespace Point = vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint;
namespace Line = vireo::effect::KaxControl::Controls::ManyGenerateDrawLine;

// Parameters give lives and fades in frames, while ages and lives of particles are kept in ticks:
// a life of 12 frames becomes 60,000.
constexpr std::int32_t kFrame = 5000;
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

TEST(ManyGenerateFade, InAndOutOverTheLife) {
    // The fades are in frames, the age and life in ticks, as computeFade takes them.
    struct Case {
        std::uint16_t in, out;
        std::int32_t age, life;
        float fade;
    };
    // The two fades multiply: at age 5 of a 10-frame life, fades of 10 frames give 5/10 in and
    // 5/10 out, so 0.25. Past the life the fade-out would be negative, (100 - 120) / 10 = -2, and
    // has to be held at 0.
    const Case cases[] = {
        {0, 0, 5 * kFrame, 10 * kFrame, 1.0f},      // no fades
        {10, 0, 5 * kFrame, 100 * kFrame, 0.5f},    // half way in
        {10, 0, 20 * kFrame, 100 * kFrame, 1.0f},   // past the fade-in
        {0, 10, 95 * kFrame, 100 * kFrame, 0.5f},   // half way out
        {0, 10, 80 * kFrame, 100 * kFrame, 1.0f},   // before the fade-out
        {10, 10, 5 * kFrame, 10 * kFrame, 0.25f},   // both at once
        {0, 10, 120 * kFrame, 100 * kFrame, 0.0f},  // past the life
    };
    for (const Case& c : cases) {
        const FadeRecord fade = makeFadeRecord(c.in, c.out);
        EXPECT_FLOAT_EQ(computeFade(fade, c.age, c.life), c.fade) << c.in << " " << c.out << " " << c.age;
    }
    // A fade of zero frames has no finite inverse, so the record carries 1 in its place and no
    // division by zero can reach the alpha.
    const FadeRecord none = makeFadeRecord(0, 0);
    EXPECT_EQ(none.inTicks, 0);
    EXPECT_FLOAT_EQ(none.inverseIn, 1.0f);
    EXPECT_FLOAT_EQ(none.inverseOut, 1.0f);
}

TEST(ManyGenerateDriver, MotionSizeFromTheRecordsByteFour) {
    // The size is the only nonzero value in the record, so a read at another offset would not give
    // 0x30. A null record counts as no motion data and gives 0, which construct accepts as a size.
    const std::uint8_t record[8] = {0, 0, 0, 0, 0x30, 0x00, 0, 0};
    EXPECT_EQ(motionDataSize(record), 0x30);
    EXPECT_EQ(motionDataSize(nullptr), 0);
}

// A lifeRandom of -1 turns the random part of the life off. Green is 0.5 so that the conversion to
// bytes can be checked, and space 1 is the setting under which event 3 moves the particles. The
// fades are left as the struct has them, and a test that needs one sets it afterwards.
Point::PointParameters pointParameters(std::int32_t maxCount, std::int32_t life, std::int32_t lifeRandom) {
    Point::PointParameters p;
    p.maxCount = maxCount;
    p.lifeFrames = life;
    p.lifeRandomFrames = lifeRandom;
    p.colour[0] = 1.0f;
    p.colour[1] = 0.5f;
    p.colour[2] = 0.0f;
    p.colour[3] = 1.0f;
    p.space = 1;
    return p;
}

using PointDraw = ParticleDrawFixture;

// The fields get values that mostly differ from each other, so that two swapped offsets show up.
// The block must be complete: one byte less than kParameterSize is refused, and so is a null block
// whatever size is claimed.
TEST_F(PointDraw, ParametersReadAtTheirOffsets) {
    std::uint8_t block[Point::kParameterSize] = {};
    const float depth = 0.25f, colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(block + 8, &depth, 4);
    block[22] = 7;
    block[23] = 3;
    block[25] = 2;
    const std::uint16_t in = 4, out = 6;
    const std::int32_t count = 99, life = 30, lifeRandom = -1;
    std::memcpy(block + 26, &in, 2);
    std::memcpy(block + 28, &count, 4);
    std::memcpy(block + 32, colour, 16);
    std::memcpy(block + 48, &life, 4);
    std::memcpy(block + 52, &lifeRandom, 4);
    std::memcpy(block + 56, &out, 2);
    block[58] = 2;
    block[59] = 5;
    Point::PointParameters p;
    ASSERT_TRUE(Point::readParameters(p, block, sizeof block));
    EXPECT_FLOAT_EQ(p.settings.depthOffset, 0.25f);
    EXPECT_EQ(p.settings.depthMode, 7);
    EXPECT_EQ(p.settings.pass, 3);
    EXPECT_EQ(p.settings.flags, 2);
    EXPECT_EQ(p.fadeInFrames, 4);
    EXPECT_EQ(p.maxCount, 99);
    EXPECT_FLOAT_EQ(p.colour[3], 0.4f);
    EXPECT_EQ(p.lifeFrames, 30);
    EXPECT_EQ(p.lifeRandomFrames, -1);
    EXPECT_EQ(p.fadeOutFrames, 6);
    EXPECT_EQ(p.space, 2);
    EXPECT_EQ(p.blendMode, 5);
    EXPECT_FALSE(Point::readParameters(p, block, sizeof block - 1));
    EXPECT_FALSE(Point::readParameters(p, nullptr, 100));
}

TEST_F(PointDraw, LifeWithoutRandomPartIsExactAndWithItStaysInRange) {
    Point::PointState state;
    emitter.perFrame = 50;
    const Point::PointParameters exact = pointParameters(50, 12, -1);
    ASSERT_TRUE(Point::construct(state, exact, 0, memory));
    Point::calc(state, exact, nullptr, kFrame, inputs(), random, nullptr);
    std::int32_t seen = 0;
    forEachLive(state.particles, [&](void* e) {
        // The draw's own data follows the 32-byte particle header and the motion data. Construct
        // was given a motion size of 0 here, so it starts at byte 32; with motion data this offset
        // would be wrong.
        auto* d = reinterpret_cast<Point::PointData*>(static_cast<std::uint8_t*>(e) + 32);
        EXPECT_EQ(d->life, 12 * kFrame);
        EXPECT_EQ(d->age, kFrame);  // aged in the frame it was made
        ++seen;
    });
    EXPECT_EQ(seen, 50);
    // The first array has to go back before the same state is constructed again, or the count of
    // live allocations at the end would not reach 0.
    Point::destruct(state, memory);

    // The random part adds 0 to 4 whole frames to the 12, so lives run from 12 to 16 frames and
    // stay multiples of kFrame.
    const Point::PointParameters spread = pointParameters(50, 12, 4);
    ASSERT_TRUE(Point::construct(state, spread, 0, memory));
    Point::calc(state, spread, nullptr, kFrame, inputs(), random, nullptr);
    bool sawLonger = false;
    forEachLive(state.particles, [&](void* e) {
        auto* d = reinterpret_cast<Point::PointData*>(static_cast<std::uint8_t*>(e) + 32);
        EXPECT_GE(d->life, 12 * kFrame);
        EXPECT_LE(d->life, 16 * kFrame);
        EXPECT_EQ(d->life % kFrame, 0);
        // Without this flag a random part that always came out as 0 would pass the range checks.
        // It can stay false only if all 50 particles draw the bare minimum.
        sawLonger |= d->life > 12 * kFrame;
    });
    EXPECT_TRUE(sawLonger);
    Point::destruct(state, memory);
    EXPECT_EQ(memory.live, 0);
}

TEST_F(PointDraw, AFullArrayEmitsNoNewParticleAndTheDeadAreReturned) {
    Point::PointState state;
    // The emitter offers 10 a frame against room for 4. The emitted count therefore shows whether
    // surplus particles were really held back, and not made and then dropped.
    emitter.perFrame = 10;
    const Point::PointParameters p = pointParameters(4, 3, -1);
    ASSERT_TRUE(Point::construct(state, p, 0, memory));
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    EXPECT_EQ(state.liveCount, 4);
    EXPECT_EQ(emitter.emitted, 4);
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    EXPECT_EQ(state.liveCount, 4);
    EXPECT_EQ(emitter.emitted, 4);
    // Age 3 frames reaches the life: all four go back and four new ones come next frame.
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    // New particles are made before the old ones are aged and returned, so room freed in this call
    // stays empty until the next calc, although the emitter still offers 10.
    EXPECT_EQ(state.liveCount, 0);
    EXPECT_EQ(state.particles->usedTotal(), 0);
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    EXPECT_EQ(state.liveCount, 4);
    EXPECT_EQ(emitter.emitted, 8);
    Point::destruct(state, memory);
}

TEST_F(PointDraw, NoEmitterOrNoGeneratorMakesNothing) {
    Point::PointState state;
    emitter.perFrame = 3;
    const Point::PointParameters p = pointParameters(8, 10, -1);
    ASSERT_TRUE(Point::construct(state, p, 0, memory));
    // Two separate reasons for an empty result: first the inputs are empty while an emitter is
    // installed, then the inputs are valid but no emitter is installed. Neither may crash or add
    // to the live count.
    Point::calc(state, p, nullptr, kFrame, ManyGenerateInputs{}, random, nullptr);
    EXPECT_EQ(state.liveCount, 0);
    setParticleEmitter(nullptr);
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    EXPECT_EQ(state.liveCount, 0);
    Point::destruct(state, memory);
}

TEST_F(PointDraw, OneVertexPerLiveParticleWithFadedAlphaAndTheBox) {
    Point::PointState state;
    emitter.perFrame = 3;
    Point::PointParameters p = pointParameters(8, 10, -1);
    // One calc brings the age to 1 frame of 2, a fade of 0.5 that the vertex alpha must show.
    p.fadeInFrames = 2;
    ASSERT_TRUE(Point::construct(state, p, 0, memory));
    ASSERT_TRUE(Point::drawConstruct(state, p, renderer, nullptr));
    // The buffer is sized for the maximum of 8 particles with 16 bytes each, not for the 3 that
    // will be live.
    EXPECT_EQ(renderer.asked.back(), 16u * 8);
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    // Moved one frame up by the emitter's motion; age one frame of a two-frame fade-in.
    EXPECT_FLOAT_EQ(state.bounds.minimum.x, 1.0f);
    // The scripted emitter sets its particles at x 1, 2 and 3, and the box is taken after the
    // move, so its y is already 1.
    EXPECT_FLOAT_EQ(state.bounds.maximum.x, 3.0f);
    EXPECT_FLOAT_EQ(state.bounds.maximum.y, 1.0f);
    Point::draw(state, p, Vector(1, 1, 1, 1), kIdentity, renderer);
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].primitive, kPrimitivePointList);
    EXPECT_EQ(renderer.calls[0].vertexCount, 3u);
    ASSERT_EQ(renderer.vertices[0].size(), 3u);
    // Colours are cut off and not rounded when they become bytes: 0.5 x 255 = 127.5 is stored as
    // 127, for the green channel and for the faded alpha alike.
    for (const StoredVertex& v : renderer.vertices[0]) {
        EXPECT_FLOAT_EQ(v.y, 1.0f);
        EXPECT_EQ(v.rgba[0], 255);
        EXPECT_EQ(v.rgba[1], 127);
        EXPECT_EQ(v.rgba[3], 127);  // alpha 1 x fade 0.5
    }
    Point::drawDestruct(state, renderer);
    EXPECT_EQ(renderer.deleted, 1);
    Point::destruct(state, memory);
}

TEST_F(PointDraw, AlphaZeroDrawsNothingButParticlesStillAge) {
    Point::PointState state;
    emitter.perFrame = 2;
    const Point::PointParameters p = pointParameters(8, 10, -1);
    ASSERT_TRUE(Point::construct(state, p, 0, memory));
    ASSERT_TRUE(Point::drawConstruct(state, p, renderer, nullptr));
    emitter.perFrame = 2;
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    // With no further births both particles have the same age, so one expected value of 2 frames
    // fits each of them.
    emitter.perFrame = 0;
    Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    // The alpha of the passed colour is 0 here while the parameter's own alpha is 1, so one factor
    // alone is enough to suppress the draw.
    Point::draw(state, p, Vector(1, 1, 1, 0), kIdentity, renderer);
    EXPECT_TRUE(renderer.calls.empty());
    forEachLive(state.particles, [&](void* e) {
        EXPECT_EQ(reinterpret_cast<Point::PointData*>(static_cast<std::uint8_t*>(e) + 32)->age, 2 * kFrame);
    });
    Point::drawDestruct(state, renderer);
    Point::destruct(state, memory);
}

TEST_F(PointDraw, EventThreeMovesParticlesOnlyWhenKeptOutsideTheUnit) {
    Point::PointState state;
    emitter.perFrame = 1;
    emitter.moves = false;
    Matrix44 shift = kIdentity;
    shift.row[3] = Vector(10, 0, 0, 0);  // the engine's difference keeps w 0 in its last row
    // The emitter's count runs on through both passes, and a particle's x is its number. Space 0
    // leaves the first at x 1, space 1 takes the second from 2 to 12.
    for (std::uint8_t space : {0, 1}) {
        Point::PointParameters p = pointParameters(4, 10, -1);
        p.space = space;
        ASSERT_TRUE(Point::construct(state, p, 0, memory));
        Point::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
        Point::retransform(state, p, shift);
        forEachLive(state.particles, [&](void* e) {
            auto* particle = static_cast<ParticleHeader*>(e);
            EXPECT_FLOAT_EQ(particle->position.x, space ? 10.0f + emitter.emitted : 1.0f * emitter.emitted);
            EXPECT_FLOAT_EQ(particle->position.w, 1.0f);
            // A shift moves positions but not directions, so the velocity must come through
            // unchanged.
            EXPECT_FLOAT_EQ(particle->velocity.y, 1.0f);
        });
        Point::destruct(state, memory);
    }
}

TEST_F(PointDraw, BufferSizesRefusedWithAReport) {
    struct Case {
        std::int32_t maxCount;
        bool refuse;
    };
    // The second count needs 0x10000000 x 16 = 2^32 bytes, which wraps to 0 in 32 bits and would
    // pass as a tiny buffer. The third is a valid size that the renderer itself turns down, so all
    // three must end in the same report and a null buffer.
    const Case cases[] = {{-1, false}, {0x10000000, false}, {8, true}};
    for (const Case& c : cases) {
        Point::PointState state{};
        renderer.refuse = c.refuse;
        const std::int32_t before = countLines(kReportWarning, "null ptr");
        EXPECT_FALSE(Point::drawConstruct(state, pointParameters(c.maxCount, 1, -1), renderer, nullptr)) << c.maxCount;
        EXPECT_EQ(countLines(kReportWarning, "null ptr"), before + 1);
        EXPECT_EQ(state.vertexBuffer, nullptr);
    }
    Point::PointState state;
    // The particle array refuses a negative count as well, and must do so without leaving an
    // allocation behind.
    EXPECT_FALSE(Point::construct(state, pointParameters(-1, 1, -1), 0, memory));
    EXPECT_EQ(memory.live, 0);
}

// The head is opaque red and the tail transparent blue, so every point along a trail has its own
// mix of red, blue and alpha and a reversed trail is noticed.
Line::LineParameters lineParameters(std::int32_t maxCount, std::uint8_t minSegments, std::uint8_t randomSegments) {
    Line::LineParameters p;
    p.maxCount = maxCount;
    p.lifeFrames = 100;
    p.lifeRandomFrames = -1;
    p.minSegments = minSegments;
    p.randomSegments = randomSegments;
    const float head[4] = {1, 0, 0, 1}, tail[4] = {0, 0, 1, 0};
    std::memcpy(p.headColour, head, 16);
    std::memcpy(p.tailColour, tail, 16);
    p.space = 1;
    return p;
}

using LineDraw = ParticleDrawFixture;

// The second argument is the highest index and not the number of entries: 4 means a ring of 5. So
// -1 becomes 4, 5 becomes 0 and 7 becomes 7 - 5 = 2.
TEST_F(LineDraw, RingWrapsBothWays) {
    EXPECT_EQ(Line::wrapRing(-1, 4), 4);
    EXPECT_EQ(Line::wrapRing(5, 4), 0);
    EXPECT_EQ(Line::wrapRing(7, 4), 2);
    EXPECT_EQ(Line::wrapRing(3, 4), 3);
}

TEST_F(LineDraw, NoRandomSegmentsGivesExactlyTheMinimumAndARingOfOneMore) {
    Line::LineState state;
    emitter.perFrame = 20;
    const std::uint16_t motion = 16;
    Line::LineParameters p = lineParameters(20, 3, 0);
    ASSERT_TRUE(Line::construct(state, p, motion, memory));
    // A 32-byte header, the motion data, 16 bytes of line data and then the ring. Three segments
    // need four points of 16 bytes, which makes 128 bytes an item with this motion size. The
    // accessors take the same motion size to find the line data and the ring.
    EXPECT_EQ(state.particles->itemSize, 32 + motion + 16 + 16 * 4);
    Line::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    forEachLive(state.particles, [&](void* e) { EXPECT_EQ(Line::lineData(e, motion).segments, 3); });
    // The total adds up the segments of the live particles, 20 x 3.
    EXPECT_EQ(state.segmentTotal, 60);
    Line::destruct(state, memory);

    // A minimum of 2 and a random part of 3 allow 2 to 5 segments, both ends included. With 200
    // particles each of the four values is expected to occur.
    p = lineParameters(200, 2, 3);
    emitter.perFrame = 200;
    ASSERT_TRUE(Line::construct(state, p, 0, memory));
    Line::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    std::int32_t seen[6] = {};
    forEachLive(state.particles, [&](void* e) {
        const std::int32_t s = Line::lineData(e, 0).segments;
        // A failed ASSERT leaves the lambda at once, so a value out of range does not get as far
        // as indexing the six counters.
        ASSERT_GE(s, 2);
        ASSERT_LE(s, 5);
        ++seen[s];
    });
    for (std::int32_t s = 2; s <= 5; ++s) EXPECT_GT(seen[s], 0) << s;
    Line::destruct(state, memory);
}

TEST_F(LineDraw, TrailTakesAPointEverySecondFrameAndDrawsHeadToTail) {
    Line::LineState state;
    emitter.perFrame = 1;
    const Line::LineParameters p = lineParameters(2, 2, 0);
    ASSERT_TRUE(Line::construct(state, p, 0, memory));
    ASSERT_TRUE(Line::drawConstruct(state, p, renderer, nullptr));
    // Frame 1 makes the particle at y 0 and moves it to y 1 (timer -1: a new point); frames
    // 2 and 3 move it to 2 and 3, with a new point at 3 only.
    for (int f = 0; f < 3; ++f) {
        Line::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
        // Only the first frame may give birth; a second particle would make the search for the
        // element below ambiguous.
        emitter.perFrame = 0;
    }
    void* element = nullptr;
    forEachLive(state.particles, [&](void* e) { element = e; });
    ASSERT_NE(element, nullptr);
    const Line::LineData& d = Line::lineData(element, 0);
    const Vector* points = Line::ring(element, 0);
    EXPECT_FLOAT_EQ(points[d.head].y, 3.0f);
    // Two segments make a ring of three points with highest index 2. One step past the head is the
    // point taken in frame 1, two steps past it the birth position.
    EXPECT_FLOAT_EQ(points[Line::wrapRing(d.head + 1, 2)].y, 1.0f);
    EXPECT_FLOAT_EQ(points[Line::wrapRing(d.head + 2, 2)].y, 0.0f);

    Line::draw(state, p, Vector(1, 1, 1, 1), kIdentity, renderer);
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].primitive, kPrimitiveLineList);
    // The vertex count covers the whole buffer, 2 particles x 3 points, although one particle is
    // live. The indices limit what is drawn: two segments as the pairs 0-1 and 1-2.
    EXPECT_EQ(renderer.calls[0].vertexCount, 2u * 3);
    ASSERT_EQ(renderer.indices[0], (std::vector<std::uint16_t>{0, 1, 1, 2}));
    const std::vector<StoredVertex>& v = renderer.vertices[0];
    EXPECT_FLOAT_EQ(v[0].y, 3.0f);
    EXPECT_EQ(v[0].rgba[0], 255);
    EXPECT_EQ(v[0].rgba[3], 255);
    // The colour runs evenly from head to tail, so the middle point has half the head's red, 127.5
    // cut to 127.
    EXPECT_EQ(v[1].rgba[0], 127);  // half way to the tail
    EXPECT_EQ(v[2].rgba[2], 255);
    EXPECT_EQ(v[2].rgba[3], 0);
    Line::drawDestruct(state, renderer);
    // The line draw owns a vertex buffer and an index buffer, and both must be given back.
    EXPECT_EQ(renderer.deleted, 2);
    Line::destruct(state, memory);
}

TEST_F(LineDraw, AlphaZeroDrawsNothingAndEventThreeMovesTheRing) {
    Line::LineState state;
    emitter.perFrame = 1;
    // A still particle has all of its ring at the birth position, so after the shift one expected
    // z holds for the particle and for each of its three points.
    emitter.moves = false;
    const Line::LineParameters p = lineParameters(1, 2, 0);
    ASSERT_TRUE(Line::construct(state, p, 0, memory));
    ASSERT_TRUE(Line::drawConstruct(state, p, renderer, nullptr));
    Line::calc(state, p, nullptr, kFrame, inputs(), random, nullptr);
    Line::draw(state, p, Vector(1, 1, 1, 0), kIdentity, renderer);
    EXPECT_TRUE(renderer.calls.empty());
    Matrix44 shift = kIdentity;
    shift.row[3] = Vector(0, 0, 5, 0);
    Line::retransform(state, p, shift);
    forEachLive(state.particles, [&](void* e) {
        EXPECT_FLOAT_EQ(static_cast<ParticleHeader*>(e)->position.z, 5.0f);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(Line::ring(e, 0)[k].z, 5.0f) << k;
    });
    Line::drawDestruct(state, renderer);
    Line::destruct(state, memory);
}

TEST_F(LineDraw, BufferCountsTakenInSixtyFourBitsAndRefused) {
    struct Case {
        const char* what;
        std::int32_t maxCount;
        std::uint8_t segments;
        bool refuse;
    };
    // The second case has 2^28 x 256 = 2^36 vertices, or 2^40 bytes, and both wrap to 0 in 32
    // bits. The third is small in bytes but would need indices above 65,535. The last is a valid
    // size that fails in the renderer.
    const Case cases[] = {
        {"negative count", -1, 4, false},
        {"2^28 particles of 255 segments", 0x10000000, 255, false},
        {"one vertex past 16-bit indices", 16385, 3, false},  // 65,540 vertices
        {"the renderer makes no buffer", 8, 4, true},
    };
    for (const Case& c : cases) {
        Line::LineState state{};
        renderer.refuse = c.refuse;
        const std::int32_t before = countLines(kReportWarning, "null ptr");
        EXPECT_FALSE(Line::drawConstruct(state, lineParameters(c.maxCount, c.segments, 0), renderer, nullptr)) << c.what;
        EXPECT_EQ(countLines(kReportWarning, "null ptr"), before + 1) << c.what;
        // A refusal must leave both pointers null, so that no half-made pair of buffers is taken
        // for a usable one.
        EXPECT_EQ(state.vertexBuffer, nullptr) << c.what;
        EXPECT_EQ(state.indexBuffer, nullptr) << c.what;
    }
    // The last case left the renderer refusing, which would spoil the accepted size below.
    renderer.refuse = false;
    Line::LineState state{};
    // The largest count that fits: 16384 x 4 points use the indices 0 to 65,535 exactly.
    ASSERT_TRUE(Line::drawConstruct(state, lineParameters(16384, 3, 0), renderer, nullptr));  // 65,536 vertices
    EXPECT_EQ(state.vertexCount, 65536u);
    EXPECT_EQ(state.indexCount, 2u * 16384 * 3);
    // Earlier cases may have left requests in the list, so these are found from its end: vertices
    // first, then the indices at 2 bytes each and two to a segment.
    EXPECT_EQ(renderer.asked[renderer.asked.size() - 2], 16u * 65536);
    EXPECT_EQ(renderer.asked.back(), 4u * 16384 * 3);
    Line::drawDestruct(state, renderer);
}

TEST(ManyGenerateDrawRows, PointAndLineRowsFilled) {
    // The two rows share everything but their version, so the common fields are checked in one
    // loop. The handlers are checked for presence alone; a missing one would leave that phase of
    // the control without code.
    for (const char* name : {"ManyGenerateDrawPoint", "ManyGenerateDrawLine"}) {
        const ControlModule* m = findGameModule(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->flags, 0x6080633u) << name;
        EXPECT_EQ(m->eventMask, 0x8u) << name;
        EXPECT_EQ(m->staticLinkCount, 5u) << name;
        EXPECT_EQ(m->version.bytes[1], 5) << name;
        EXPECT_EQ(m->workAlignment, 16u) << name;
        EXPECT_NE(m->handlers.construct, nullptr) << name;
        EXPECT_NE(m->handlers.drawConstruct, nullptr) << name;
        EXPECT_NE(m->handlers.event, nullptr) << name;
        EXPECT_STREQ(m->baseName, VIREO_CONTROL_PREFIX "ManyGenerateDraw") << name;
    }
    EXPECT_EQ(findGameModule("ManyGenerateDrawPoint")->version.version, 60);
    EXPECT_EQ(findGameModule("ManyGenerateDrawLine")->version.version, 79);
}

}  // namespace

namespace {

// Every slot of the many-draw rows on a zeroed work outside an engine: without effect data
// Construct fails and the other slots do nothing.
TEST(ManyGenerateDrawRows, SlotsOnAWorkWithoutAnEngine) {
    for (const char* name : {"ManyGenerateDrawPoint", "ManyGenerateDrawLine", "ManyGenerateDrawRainFilter",
                             "ManyGenerateDrawObject", "ManyGenerateDrawFootStep", "ManyGenerateDrawAnmFilter",
                             "ManyGenerateDrawSimpleContinualPolygon"}) {
        const ControlModule* m = findGameModule(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_NE(m->handlers.construct, nullptr) << name;
        // aligned_alloc wants a size that is a multiple of the alignment, so the work size is
        // rounded up to 16: 100 bytes would become 112. The alignment itself matches the
        // workAlignment of the point and line rows.
        void* work = std::aligned_alloc(16, (m->workSize + 15) / 16 * 16);
        std::memset(work, 0, m->workSize);
        EXPECT_FALSE(m->handlers.construct(work)) << name;
        // The slots tested for null here and below are optional in a row. Construct, calc, draw
        // and destruct are called on every control named above and must be filled.
        if (m->handlers.drawConstruct) {
            EXPECT_FALSE(m->handlers.drawConstruct(work)) << name;
        }
        EXPECT_FALSE(m->handlers.calc(work, 5000)) << name;
        m->handlers.draw(work, nullptr);
        if (m->handlers.parameter) m->handlers.parameter(work, 2, 0);
        if (m->handlers.drawDestruct) m->handlers.drawDestruct(work);
        // Destruct has to cope with a work whose construct failed, and it must run before the
        // memory is freed.
        m->handlers.destruct(work);
        std::free(work);
    }
}

// The mass generation emitter reads the input controls' published blocks: the unit's count
// (never negative, never past the room), the form's kind, transform and settings in field
// order, the emission motion's whole block; kinds it does not read say so and place nothing.
namespace MGF = vireo::effect::KaxControl::Controls::ManyGenerateForm;
namespace MGM = vireo::effect::KaxControl::Controls::ManyGenerateMotion;
namespace MGU = vireo::effect::KaxControl::Controls::ManyGenerateUnit;

// Packs the fields as consecutive floats from the start of the parameter bytes, so their order in
// the list is the order the reader sees. Nothing checks the room; the longest list in use is the
// box's 8 floats, 32 bytes. The fixed scale of 2 and position of x 5 let a test tell whether the
// transform was applied.
MGF::FormOutput publishedForm(std::uint8_t kind, std::initializer_list<float> fields) {
    MGF::FormOutput form{};
    const float scale[4] = {2, 2, 2, 0}, position[3] = {5, 0, 0};
    std::memcpy(form.scale, scale, sizeof scale);
    std::memcpy(form.position, position, sizeof position);
    form.kind = kind;
    std::size_t at = 0;
    for (float f : fields) {
        std::memcpy(form.parameters + at, &f, 4);
        at += 4;
    }
    return form;
}

// Gives a particle its motion data directly behind the header, as in the driver's array. The 64
// bytes must be at least the motion size published by a test, which is 48 here.
struct alignas(16) EmittedParticle {
    ParticleHeader header;
    std::uint8_t motion[64];
};

TEST(MassGenerationEmitter, CountsFromTheUnitControlsBlock) {
    MassGenerationEmitter& emitter = massGenerationEmitter();
    MGU::UnitOutput unit{0, 3, MGU::kKindTime, 0};
    // The inputs hold the address of the unit block, so the later change of its count is seen
    // without building them again.
    ManyGenerateInputs inputs{&unit, nullptr, nullptr};
    EXPECT_EQ(emitter.emitCount(inputs, kFrame, 8), 3);
    // The result is the smaller of the published count and the room, 3 against 2. A negative count
    // or a missing unit block gives 0, so a caller can loop over the result directly.
    EXPECT_EQ(emitter.emitCount(inputs, kFrame, 2), 2);
    EXPECT_EQ(emitter.emitCount(inputs, kFrame, 0), 0);
    unit.count = -4;
    EXPECT_EQ(emitter.emitCount(inputs, kFrame, 8), 0);
    EXPECT_EQ(emitter.emitCount(ManyGenerateInputs{}, kFrame, 8), 0);
}

TEST(MassGenerationEmitter, FormSettingsInFieldOrder) {
    ManyFormSettings f;
    Matrix44 m;
    // For a sphere the first three floats are the offset, followed by the base radius and its
    // range.
    MGF::FormOutput sphere = publishedForm(kFormSphere, {0.5f, 1.5f, 2.5f, 3.0f, 0.25f});
    sphere.flags = 1;
    ASSERT_TRUE(readPublishedForm(&sphere, f, m));
    EXPECT_EQ(f.type, kManyFormSphere);
    EXPECT_EQ(f.flags, 1);
    EXPECT_FLOAT_EQ(f.offset[2], 2.5f);
    EXPECT_FLOAT_EQ(f.radiusBase, 3.0f);
    EXPECT_FLOAT_EQ(f.radiusRange, 0.25f);
    // The scale goes to the diagonal and the position to the last row, the row-vector layout that
    // the event-3 shifts also use.
    EXPECT_FLOAT_EQ(m.row[0].x, 2.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 5.0f);
    // A box lists its size and top scale, then its depth and bottom scale. The settings object is
    // reused from the sphere, so the type must be overwritten by each read.
    const MGF::FormOutput box = publishedForm(kFormBox, {1, 2, 3, 0.5f, 4, 5, 6, 0.75f});
    ASSERT_TRUE(readPublishedForm(&box, f, m));
    EXPECT_EQ(f.type, kManyFormBox);
    EXPECT_FLOAT_EQ(f.size[1], 2.0f);
    EXPECT_FLOAT_EQ(f.topScale, 0.5f);
    EXPECT_FLOAT_EQ(f.depth[2], 6.0f);
    EXPECT_FLOAT_EQ(f.bottomScale, 0.75f);
    const MGF::FormOutput cylinder = publishedForm(kFormCylinder, {1, 0.5f, 3, 2, 4});
    ASSERT_TRUE(readPublishedForm(&cylinder, f, m));
    EXPECT_EQ(f.type, kManyFormCylinder);
    EXPECT_FLOAT_EQ(f.radialRange, 0.5f);
    EXPECT_FLOAT_EQ(f.height, 3.0f);
    EXPECT_FLOAT_EQ(f.bottomRadius, 4.0f);
    const MGF::FormOutput model = publishedForm(kFormModel, {1, 2, 3});
    // The false result speaks of the form alone: the type is reset from the cylinder's to 0, while
    // the matrix is filled so that a particle can still be placed at the form's origin.
    EXPECT_FALSE(readPublishedForm(&model, f, m));
    EXPECT_EQ(f.type, 0);
    EXPECT_FLOAT_EQ(m.row[3].x, 5.0f) << "the transform is still read";
    EXPECT_FALSE(readPublishedForm(nullptr, f, m));
}

TEST(MassGenerationEmitter, ParticlesAreBornOnTheFormAndMoveByTheEmission) {
    MassGenerationEmitter& emitter = massGenerationEmitter();
    // A sphere of radius 1 scaled by 2 about (5, 0, 0).
    MGF::FormOutput sphere = publishedForm(kFormSphere, {0, 0, 0, 1, 0});
    MGM::MotionOutput motion{};
    motion.kind = MGM::kKindEmission;
    motion.size = 48;
    // The factor takes the last 4 of the 48 published bytes. Were it left at 0, the velocity would
    // be scaled away and the particles would not move.
    const float along[3] = {1, 0, 0}, factor = 1.0f;
    std::memcpy(motion.parameters, along, sizeof along);  // the axis velocity
    std::memcpy(motion.parameters + 44, &factor, 4);      // the velocity factor
    const ManyGenerateInputs inputs{nullptr, &sphere, &motion};
    // The point on the sphere varies, so several births are tried against rules that hold for
    // each: distance 1 x 2 = 2 from the centre, then a move along x alone.
    for (int n = 0; n < 8; ++n) {
        EmittedParticle particle{};
        emitter.emitOne(inputs, particle.header, false);
        const Vector p = particle.header.position;
        EXPECT_NEAR(std::sqrt((p.x - 5) * (p.x - 5) + p.y * p.y + p.z * p.z), 2.0f, 1e-4f) << n;
        emitter.move(inputs, particle.header, particle.motion, kFrame);
        EXPECT_GT(particle.header.position.x, p.x) << n;
        EXPECT_FLOAT_EQ(particle.header.position.y, p.y) << n;
        EXPECT_FLOAT_EQ(particle.header.position.z, p.z) << n;
    }
    // A rotation motion is not read: the particle is placed and stays.
    motion.kind = MGM::kKindSphereRotation;
    ManyMotionSettings settings;
    EXPECT_FALSE(readPublishedMotion(&motion, settings));
    EmittedParticle particle{};
    emitter.emitOne(inputs, particle.header, false);
    const Vector placed = particle.header.position;
    emitter.move(inputs, particle.header, particle.motion, kFrame);
    EXPECT_FLOAT_EQ(particle.header.position.x, placed.x);
    // A model form places at its origin.
    MGF::FormOutput model = publishedForm(kFormModel, {});
    // No motion is linked here. The particle is reused, so emitOne must overwrite the place it had
    // on the sphere.
    const ManyGenerateInputs atModel{nullptr, &model, nullptr};
    emitter.emitOne(atModel, particle.header, false);
    EXPECT_FLOAT_EQ(particle.header.position.x, 5.0f);
    EXPECT_FLOAT_EQ(particle.header.position.w, 1.0f);
}

// Over the driver: a point draw linked to the three input blocks gets the unit's count of
// particles a frame, each on the sphere, and they move along the emission's axis.
TEST_F(PointDraw, TheMassGenerationFillsThePointsFromTheInputBlocks) {
    // Replaces the fixture's scripted emitter with the real one, so the counts and positions below
    // come from the three blocks.
    setParticleEmitter(&massGenerationEmitter());
    MGU::UnitOutput unit{0, 3, MGU::kKindTime, 0};
    MGF::FormOutput sphere = publishedForm(kFormSphere, {0, 0, 0, 1, 0});
    MGM::MotionOutput motion{};
    motion.kind = MGM::kKindEmission;
    motion.size = 48;
    const float along[3] = {0, 1, 0}, factor = 1.0f;
    std::memcpy(motion.parameters, along, sizeof along);
    std::memcpy(motion.parameters + 44, &factor, 4);
    const ManyGenerateInputs linked{&unit, &sphere, &motion};
    Point::PointState state;
    const Point::PointParameters p = pointParameters(8, 100, -1);
    // The motion size comes from the published block, 48 bytes, so that each item has room for the
    // data the emitter keeps between moves.
    ASSERT_TRUE(Point::construct(state, p, motionDataSize(&motion), memory));
    Point::calc(state, p, nullptr, kFrame, linked, random, nullptr);
    EXPECT_EQ(state.liveCount, 3);
    Point::calc(state, p, nullptr, kFrame, linked, random, nullptr);
    EXPECT_EQ(state.liveCount, 6);
    Point::calc(state, p, nullptr, kFrame, linked, random, nullptr);
    // Births run 3, 3 and then 2, since 8 - 6 leaves room for two. The life of 100 frames keeps
    // any place from being freed meanwhile.
    EXPECT_EQ(state.liveCount, 8) << "the array's room caps the count";
    int risen = 0;
    forEachLive(state.particles, [&](void* item) {
        const auto* particle = static_cast<const ParticleHeader*>(item);
        const Vector& q = particle->position;
        // Moving along y leaves x and z alone, so a particle stays within 2 of the vertical axis
        // through x 5, with a little slack for rounding. The sphere's lowest point is y -2, and a
        // particle that has risen must lie above it.
        if (std::sqrt((q.x - 5) * (q.x - 5) + q.z * q.z) <= 2.0001f && q.y > -2.0f) ++risen;
    });
    EXPECT_EQ(risen, 8);
    Point::destruct(state, memory);
    setParticleEmitter(nullptr);
}

}  // namespace
