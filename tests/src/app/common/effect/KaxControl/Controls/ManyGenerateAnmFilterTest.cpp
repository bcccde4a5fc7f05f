// The animation filter draw over a recording model: distance fades, random flips, the size
// curve, animation time without frames, camera-facing orientations and the missing model.
#include "ParticleDrawDoubles.h"

#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawAnmFilter.h>

#include <cmath>

namespace {

using namespace particle_test;
namespace Anm = vireo::effect::KaxControl::Controls::ManyGenerateDrawAnmFilter;

// Follows animated-model particles from construct through calc to draw, with a model that records
// each draw in place of rendering. Construct looks the model up through a shared source pointer,
// which the fixture sets before each test and clears after it. Each step emits and updates
// particles for one frame, and draw then works out fade, size and matrix from the stored particle
// data. Time is counted in units of 5,000 to a frame.
constexpr std::int32_t kFrame = 5000;
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Plays both the model and the source that finds it. Clearing present makes the lookup fail. Of
// the colour only alpha is kept.
class RecordingModel final : public Anm::AnmModel, public Anm::AnmModelSource {
public:
    struct Draw {
        float frame;
        Matrix44 matrix;
        float alpha;
    };
    std::int32_t frames = 0;
    bool present = true;
    std::vector<Draw> draws;
    std::int32_t frameCount() const override { return frames; }
    void draw(float frame, const Matrix44& matrix, const float colour[4], std::uint32_t, const DrawSettings&) override {
        draws.push_back(Draw{frame, matrix, colour[3]});
    }
    Anm::AnmModel* find(const void*, const std::uint8_t*) override { return present ? this : nullptr; }
};

// Fades in between 1 and 2 units from the camera and out between 100 and 200, so a particle about
// 10 units away is drawn in full.
Anm::AnmParameters card(std::int32_t maxCount) {
    Anm::AnmParameters p;
    p.maxCount = maxCount;
    p.lifeFrames = 100;
    p.nearFadeStart = 1.0f;
    p.nearFadeEnd = 2.0f;
    p.farFadeStart = 100.0f;
    p.farFadeEnd = 200.0f;
    return p;
}

class AnmFilter : public ParticleDrawFixture {
protected:
    void SetUp() override {
        ParticleDrawFixture::SetUp();
        // The source is a shared pointer to a fixture member, so it has to be in place before any
        // construct and cleared before the fixture dies.
        Anm::setAnmModelSource(&model);
        // The camera 10 units down +z, looking back at the origin: view = translation by -10.
        view = kIdentity;
        view.row[3] = Vector(0, 0, -10, 1);
    }
    void TearDown() override {
        // Tests that never construct have no particles, so there is nothing to destroy.
        if (state.particles) Anm::destruct(state, memory);
        Anm::setAnmModelSource(nullptr);
        ParticleDrawFixture::TearDown();
    }
    void step(const Anm::AnmParameters& p, std::int32_t emit) {
        // The count is set on the shared emitter, which the fixture's inputs pass on to calc.
        emitter.perFrame = emit;
        Anm::calc(state, p, kFrame, 1.0f, inputs(), view, kIdentity, random, nullptr);
    }
    RecordingModel model;
    Anm::AnmState state{};
    Matrix44 view;
};

TEST_F(AnmFilter, DistanceFadeByItsFourDistances) {
    const Anm::AnmParameters p = card(1);
    const struct {
        // Halfway through each ramp the fade is 0.5: (1.5 - 1) / 1 near the camera, (200 - 150) /
        // 100 far from it. The outer limits 1 and 200 already count as invisible.
        float d, fade;
    } cases[] = {{0.5f, 0}, {1.0f, 0}, {1.5f, 0.5f}, {50, 1}, {150, 0.5f}, {200, 0}, {300, 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Anm::cameraDistanceFade(p, c.d), c.fade) << c.d;
}

TEST_F(AnmFilter, ANearParticleIsNotDrawnWhateverItsColour) {
    Anm::AnmParameters p = card(4);
    p.nearFadeStart = 20.0f;  // the particles sit about 10 away
    p.nearFadeEnd = 30.0f;
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    step(p, 2);
    Anm::draw(state, p, Vector(1, 1, 1, 1), view);
    // A faded-out particle is skipped altogether, not submitted with zero alpha.
    EXPECT_TRUE(model.draws.empty());
    p = card(4);
    // The same particles now appear, because the fade is taken from the parameters given to draw
    // and not stored at emission.
    Anm::draw(state, p, Vector(1, 1, 1, 1), view);
    EXPECT_EQ(model.draws.size(), 2u);
}

TEST_F(AnmFilter, FlipTwoMirrorsAboutHalfAndOneAlways) {
    Anm::AnmParameters p = card(1000);
    p.flipX = 2;
    p.farFadeStart = 1e6f;  // the emitter spreads them 1,000 units along x
    p.farFadeEnd = 2e6f;
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    step(p, 1000);
    std::int32_t mirrored = 0;
    forEachLive(state.particles, [&](void* e) { mirrored += Anm::anmData(e, 0).flipX < 0; });
    // For 1,000 even choices the standard deviation is about 0.016, so 0.06 leaves nearly four of
    // them.
    EXPECT_NEAR(mirrored / 1000.0, 0.5, 0.06);
    Anm::draw(state, p, Vector(1, 1, 1, 1), view);
    ASSERT_EQ(model.draws.size(), 1000u);
    std::int32_t drawnMirrored = 0;
    for (const auto& d : model.draws) drawnMirrored += d.matrix.row[0].x < 0;
    // The choice is stored with the particle and shows as the sign of the first matrix row, so
    // draw must agree with the count taken before it.
    EXPECT_EQ(drawnMirrored, mirrored);
    // The state owns its particle memory, so it is destructed before being constructed with other
    // settings.
    Anm::destruct(state, memory);
    p.flipX = 1;
    p.flipY = 0;
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    step(p, 10);
    forEachLive(state.particles, [&](void* e) {
        // Flip value 1 mirrors each particle and 0 mirrors none.
        EXPECT_EQ(Anm::anmData(e, 0).flipX, -1);
        EXPECT_EQ(Anm::anmData(e, 0).flipY, 1);
    });
}

TEST_F(AnmFilter, WithoutAnimationTheTimeResetsEachUpdate) {
    Anm::AnmParameters p = card(4);
    p.animStartFrames = 5;
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    EXPECT_EQ(state.frameCount, 0);
    step(p, 1);
    // The model has no frames, so the start frame of 5 is dropped.
    forEachLive(state.particles, [&](void* e) { EXPECT_EQ(Anm::anmData(e, 0).animationTime, 0); });
    Anm::destruct(state, memory);
    // With ten frames the start frame and the speed carry on.
    model.frames = 10;
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    step(p, 1);
    // The start frame 5 plus one frame of the first update makes 6 x 5,000 = 30,000 units, which
    // draw hands over as frame 6.0.
    forEachLive(state.particles, [&](void* e) { EXPECT_EQ(Anm::anmData(e, 0).animationTime, 6 * kFrame); });
    Anm::draw(state, p, Vector(1, 1, 1, 1), view);
    ASSERT_EQ(model.draws.size(), 1u);
    EXPECT_FLOAT_EQ(model.draws[0].frame, 6.0f);
}

TEST_F(AnmFilter, SizeCurveRunsFromStartToEndAndZeroDrawsNothing) {
    Anm::AnmParameters p = card(4);
    const float start[3] = {1, 2, 3}, end[3] = {4, 5, 6};
    std::memcpy(p.sizeStart, start, 12);
    std::memcpy(p.sizeEnd, end, 12);
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    const Vector a = Anm::sizeAt(state, 0.0f), b = Anm::sizeAt(state, 1.0f), mid = Anm::sizeAt(state, 0.5f);
    EXPECT_FLOAT_EQ(a.y, 2.0f);
    EXPECT_FLOAT_EQ(b.z, 6.0f);
    EXPECT_FLOAT_EQ(mid.x, 2.5f);  // zero slopes: the middle is the mean
    Anm::destruct(state, memory);
    for (float& v : p.sizeStart) v = 0.0f;
    for (float& v : p.sizeEnd) v = 0.0f;
    ASSERT_TRUE(Anm::construct(state, p, 0, memory));
    step(p, 3);
    Anm::draw(state, p, Vector(1, 1, 1, 1), view);
    // All sizes are zero, so the particles live but none reaches the model.
    EXPECT_TRUE(model.draws.empty());
}

TEST_F(AnmFilter, OrientationsFaceTheCamera) {
    Matrix44 turned = kIdentity;
    turned.makeRotationY(0.5f);
    turned.row[3] = Vector(3, 4, 5, 1);
    Matrix44 inverse;
    // The turned matrix is the camera's placement in the world, and its inverse is the view.
    ASSERT_TRUE(turned.inverseGeneral(inverse));  // a view whose camera sits at (3, 4, 5)
    const Matrix44 unit = kIdentity;
    const Matrix44 screen = Anm::orientationMatrix(1, inverse, unit);
    // Mode 1 takes over the camera's own axes, so the card is parallel to the screen.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(screen.row[r].x, turned.row[r].x, 1e-5f) << r;
    // Mode 3 points the z axis from the unit at the origin to the camera: (3, 4, 5) divided by the
    // root of 50.
    const Matrix44 toward = Anm::orientationMatrix(3, inverse, unit);
    const float n = std::sqrt(9.0f + 16.0f + 25.0f);
    EXPECT_NEAR(toward.row[2].x, 3.0f / n, 1e-5f);
    EXPECT_NEAR(toward.row[2].y, 4.0f / n, 1e-5f);
    // Mode 4 keeps y upright and turns z toward the camera in the ground plane only: (3, 0, 5)
    // divided by the root of 34.
    const Matrix44 upright = Anm::orientationMatrix(4, inverse, unit);
    EXPECT_NEAR(upright.row[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(upright.row[2].y, 0.0f, 1e-5f);
    EXPECT_NEAR(upright.row[2].x, 3.0f / std::sqrt(34.0f), 1e-5f);
    const Matrix44 about = Anm::orientationMatrix(2, inverse, unit);
    EXPECT_NEAR(about.row[1].y, 1.0f, 1e-5f);
    // Mode 0 ignores the camera and keeps the unit's own matrix, here with its x position of 3.
    EXPECT_FLOAT_EQ(Anm::orientationMatrix(0, inverse, turned).row[3].x, 3.0f);
}

TEST_F(AnmFilter, NoModelFailsConstruct) {
    model.present = false;
    const std::int32_t before = countLines(kReportWarning, "null ptr");
    EXPECT_FALSE(Anm::construct(state, card(4), 0, memory));
    EXPECT_EQ(countLines(kReportWarning, "null ptr"), before + 1);
    // A failed construct warns once and leaves no memory allocated, so the caller has nothing to
    // destruct.
    EXPECT_EQ(memory.live, 0);
    const ControlModule* m = findGameModule("ManyGenerateDrawAnmFilter");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x80233u);
    EXPECT_EQ(m->parameterCount, 1u);
    EXPECT_EQ(m->staticLinkCount, 7u);
    EXPECT_EQ(m->version.version, 189);
}

}  // namespace
