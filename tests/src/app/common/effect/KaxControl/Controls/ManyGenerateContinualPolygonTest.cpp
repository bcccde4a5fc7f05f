// The simple continual polygon: trail length by the modulo-256 rule, a trail point every two
// frames, trail lengths, the event-3 re-transform, buffer counts and the draw through an
// installed strip writer (none installed: nothing drawn).
#include "ParticleDrawDoubles.h"

#include <app/common/effect/KaxControl/Controls/ContinualCommon/ContinualCommon.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawSimpleContinualPolygon.h>

#include <cstring>

namespace {

using namespace particle_test;
namespace Poly = vireo::effect::KaxControl::Controls::ManyGenerateDrawSimpleContinualPolygon;

// One frame in the ticks that calc takes. step() passes exactly one of them, so a number of step()
// calls is a number of frames.
constexpr std::int32_t kFrame = 5000;
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Two vertices a ring point at the trail's points, one index each plus two joiners.
class RecordingStrip final : public ContinualStripWriter {
public:
    std::int32_t trails = 0;
    // Walks the ring from head towards older points, wrapping at ringSize, and writes both
    // vertices of a point at the same position. A trail of 2 segments gives 6 vertices and 8
    // indices, yet the return value counts the vertices alone. Indices start at first, so that
    // strips placed one after another in a shared buffer address their own vertices.
    std::int32_t write(const ContinualTrail& trail, const std::uint8_t*, const Matrix44&, void* vertices, void* indices,
                       std::uint32_t first) override {
        ++trails;
        const std::int32_t n = 2 * (trail.segments + 1);
        auto* v = static_cast<StoredVertex*>(vertices);
        auto* i = static_cast<std::uint16_t*>(indices);
        for (std::int32_t k = 0; k < n; ++k) {
            const Vector& p = trail.ring[(trail.head + k / 2) % trail.ringSize];
            v[k] = StoredVertex{p.x, p.y, p.z, {255, 255, 255, 255}};
            i[k] = static_cast<std::uint16_t>(first + k);
        }
        // Repeating the last index gives triangles without area between two strips. With n = 6 and
        // first = 0, slots 6 and 7 both hold 5 and the next strip begins at slot 8.
        i[n] = i[n + 1] = static_cast<std::uint16_t>(first + n - 1);
        return n;
    }
};

// A parameter block, a gap of 4 bytes and a polygon block in one zeroed buffer. The offset of the
// polygon block is stored at byte 84 and counts from the start of the image, so a test can spoil
// that one field to point elsewhere.
struct PolygonImage {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(Poly::kParameterSize + 4 + Poly::kPolygonSize, 0);
    PolygonImage(std::int32_t maxCount, std::uint8_t base, std::uint8_t random, std::uint8_t segments) {
        std::memcpy(bytes.data() + 28, &maxCount, 4);
        bytes[79] = base;
        bytes[78] = random;
        bytes[77] = 1;
        const std::uint32_t polygon = Poly::kParameterSize + 4;
        std::memcpy(bytes.data() + 84, &polygon, 4);
        // A life of 100 outlasts the five steps of the longest test, so no particle dies while its
        // trail is being checked.
        const std::int32_t life = 100, lifeRandom = -1;
        std::memcpy(bytes.data() + 92, &life, 4);
        std::memcpy(bytes.data() + 96, &lifeRandom, 4);
        bytes[polygon + 64 + 14] = segments;
    }
    // The span borrows the bytes and is valid only while the image lives. Most tests pass a
    // temporary, which ends with the statement that calls build.
    ImageSpan span() const { return ImageSpan{bytes.data(), static_cast<std::uint32_t>(bytes.size())}; }
};

class ContinualPolygon : public ParticleDrawFixture {
protected:
    // The writer pointer is cleared first because a test may have installed a local object that is
    // already gone. The particles are checked because a refused construct can leave none. The base
    // teardown comes last, since both destructs still use the fixture's memory and renderer.
    void TearDown() override {
        setContinualStripWriter(nullptr);
        if (state.particles) Poly::destruct(state, memory);
        Poly::drawDestruct(state, renderer);
        ParticleDrawFixture::TearDown();
    }
    // The parameter read must succeed even where a test expects false: the returned refusal is
    // that of construct alone.
    bool build(const PolygonImage& image) {
        EXPECT_TRUE(Poly::readParameters(parameters, image.bytes.data(), static_cast<std::uint32_t>(image.bytes.size())));
        return Poly::construct(state, parameters, image.span(), 0, memory);
    }
    void step(std::int32_t emit) {
        emitter.perFrame = emit;
        Poly::calc(state, parameters, kFrame, inputs(), random, nullptr);
    }
    Poly::PolygonParameters parameters;
    Poly::PolygonState state{};
};

// 200 + 100 = 300, which leaves 44 modulo 256. Each of the 4 particles then needs 45 ring points
// of two vertices, 360 in all, and two more indices for its joiners, 368 in all.
TEST_F(ContinualPolygon, TrailPointsAreBasePlusRandomModulo256) {
    ASSERT_TRUE(build(PolygonImage(4, 200, 100, 3)));
    EXPECT_EQ(state.trailPoints, 44);
    EXPECT_EQ(state.particles->itemSize, 44 * 16 + 80);
    EXPECT_EQ(state.vertexCount, 45 * 4 * 2);
    EXPECT_EQ(state.indexCount, 46 * 4 * 2);
}

TEST_F(ContinualPolygon, AYoungStillParticleHasAZeroLengthTrail) {
    emitter.moves = false;
    ASSERT_TRUE(build(PolygonImage(4, 6, 0, 4)));
    step(1);
    forEachLive(state.particles, [&](void* e) {
        const Poly::TrailData& d = Poly::trailData(e, 0);
        EXPECT_EQ(d.segments, 4);
        EXPECT_FLOAT_EQ(d.length, 0.0f);
        // The ring has one entry more than the trail length, so 6 trail points fill indices 0 to
        // 6. All start at the birth position, which keeps the length at zero without shortening
        // the segment count.
        for (int k = 0; k <= 6; ++k) EXPECT_FLOAT_EQ(Poly::trailRing(e, 0)[k].x, 1.0f) << k;
    });
}

TEST_F(ContinualPolygon, APointEveryTwoFramesAndTheLengthOverTheSegments) {
    ASSERT_TRUE(build(PolygonImage(1, 6, 0, 2)));
    // Moving +1 in y a frame; points are taken in frames 1, 3, 5 (y 1, 3, 5).
    for (int f = 0; f < 5; ++f) step(f == 0 ? 1 : 0);
    void* element = nullptr;
    forEachLive(state.particles, [&](void* e) { element = e; });
    ASSERT_NE(element, nullptr);
    const Poly::TrailData& d = Poly::trailData(element, 0);
    const Vector* ring = Poly::trailRing(element, 0);
    // The head is the newest point and rising indices go back in time, modulo the 7 entries of a
    // 6-point trail.
    EXPECT_FLOAT_EQ(ring[d.head].y, 5.0f);
    EXPECT_FLOAT_EQ(ring[(d.head + 1) % 7].y, 3.0f);
    EXPECT_FLOAT_EQ(ring[(d.head + 2) % 7].y, 1.0f);
    EXPECT_FLOAT_EQ(d.length, 4.0f);  // two segments of 2
    EXPECT_FLOAT_EQ(state.bounds.maximum.y, 5.0f);
    EXPECT_FLOAT_EQ(state.bounds.minimum.y, 0.0f);  // the birth position is still in the ring
}

TEST_F(ContinualPolygon, EventThreeMovesTheTrail) {
    emitter.moves = false;
    ASSERT_TRUE(build(PolygonImage(2, 3, 0, 2)));
    step(1);
    Matrix44 shift = kIdentity;
    // The last row has w 0, so a plain matrix product would turn a point's w into 0. The check on
    // w below makes sure it stays 1.
    shift.row[3] = Vector(0, 7, 0, 0);
    Poly::retransform(state, parameters, shift);
    forEachLive(state.particles, [&](void* e) {
        for (int k = 0; k <= 3; ++k) EXPECT_FLOAT_EQ(Poly::trailRing(e, 0)[k].y, 7.0f);
        EXPECT_FLOAT_EQ(Poly::trailRing(e, 0)[0].w, 1.0f);
    });
}

TEST_F(ContinualPolygon, DrawsThroughTheStripWriterOnlyWithAlphaAndAWriter) {
    ASSERT_TRUE(build(PolygonImage(2, 4, 0, 2)));
    ASSERT_TRUE(Poly::drawConstruct(state, renderer, nullptr));
    // Both buffers are sized for the maximum count: 16-byte vertices for 5 ring points, two each,
    // for 2 particles, and 2-byte indices for the same plus two joiners a particle.
    EXPECT_EQ(renderer.asked[0], 16u * 5 * 2 * 2);
    EXPECT_EQ(renderer.asked[1], 2u * 6 * 2 * 2);
    step(2);
    Poly::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, kIdentity, renderer);
    EXPECT_TRUE(renderer.calls.empty());  // no strip writer
    RecordingStrip strip;
    setContinualStripWriter(&strip);
    Poly::draw(state, parameters, Vector(1, 1, 1, 0), kIdentity, kIdentity, renderer);
    EXPECT_TRUE(renderer.calls.empty());
    Poly::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, kIdentity, renderer);
    ASSERT_EQ(renderer.calls.size(), 1u);
    // The count runs over both draws made with the writer installed, so 2 also proves that the
    // draw with alpha 0 did not reach it.
    EXPECT_EQ(strip.trails, 2);
    EXPECT_EQ(renderer.calls[0].vertexCount, 12u);  // 2 x (2 segments + 1) a trail
    EXPECT_EQ(renderer.calls[0].indexCount, 16u);
    EXPECT_EQ(renderer.indices[0][6], 5);  // the first strip's joiners
    EXPECT_EQ(renderer.indices[0][8], 6);  // the second strip follows its six vertices
}

TEST_F(ContinualPolygon, RefusedDataAndBuffers) {
    PolygonImage outside(4, 3, 0, 2);
    // Only 10 bytes are left behind this offset, too few for a polygon block, so construct has to
    // refuse it.
    const std::uint32_t past = static_cast<std::uint32_t>(outside.bytes.size() - 10);
    std::memcpy(outside.bytes.data() + 84, &past, 4);
    const std::int32_t before = countLines(kReportWarning, "null ptr");
    EXPECT_FALSE(build(outside));
    EXPECT_FALSE(build(PolygonImage(-1, 3, 0, 2)));
    EXPECT_EQ(countLines(kReportWarning, "null ptr"), before + 2);
    // 255 trail points of 200 particles pass 16-bit indices.
    ASSERT_TRUE(build(PolygonImage(200, 255, 0, 2)));
    // 256 ring points x 2 vertices x 200 particles is 102,400 vertices. The particle array can
    // still be made, so the refusal comes at drawConstruct and leaves no vertex buffer.
    EXPECT_FALSE(Poly::drawConstruct(state, renderer, nullptr));
    EXPECT_EQ(state.vertexBuffer, nullptr);
    const ControlModule* m = findGameModule("ManyGenerateDrawSimpleContinualPolygon");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x6080233u);
    EXPECT_EQ(m->staticLinkCount, 6u);
    EXPECT_EQ(m->version.version, 108);
}

}  // namespace
