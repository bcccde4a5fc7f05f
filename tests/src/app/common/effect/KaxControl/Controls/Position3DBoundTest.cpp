// The bounce physics and the bouncing position over a recording host: restitution, stop
// height, counted bounces with fades and children, ground found by ray cast or missing.
#include <app/common/effect/KaxControl/Controls/Position3DBound/Position3DBound.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace B = vireo::effect::KaxControl::Controls::Position3DBound;

// Settings bytes as effect data holds them.
struct SettingsBytes {
    // Starts as zeros, so a setting a test does not write is zero, including the ground mode at
    // byte 80.
    std::uint8_t bytes[kBoundSettingsSize] = {};
    // Copies bytewise, as an offset need not be aligned for the array; it must leave room for four
    // bytes.
    void f(std::uint32_t at, float v) { std::memcpy(bytes + at, &v, 4); }
    void i(std::uint32_t at, std::int32_t v) { std::memcpy(bytes + at, &v, 4); }
    // Parses with the real reader, so each test also depends on the byte offsets being right.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    BoundSettings read() const {
        BoundSettings s{};
        EXPECT_TRUE(readBoundSettings(bytes, sizeof bytes, s));
        return s;
    }
};

// Falling from rest at 0 under -1 a frame onto the ground at -10 (ground mode 0).
SettingsBytes falling(float restitution, float stopHeight) {
    // Common start of most tests, which then change single bytes. Those that need the bouncing to
    // go on pass a stop height of -1.
    SettingsBytes b;
    b.f(12, -10.0f);  // start height offset
    b.f(36, -1.0f);   // acceleration y
    b.f(44, restitution);
    b.f(76, stopHeight);
    return b;
}

// Answers the physics' questions from plain fields and records what it asks for, so a test can
// change the world between two calc calls.
class Host final : public BoundHost {
public:
    bool world = true;
    float ground = 0.0f;
    int ends = 0;
    std::vector<Vector> children;
    EffectRandom rng{7};
    // The position is ignored: the ground is flat and equally high everywhere. Without a world the
    // height is left unwritten.
    bool castGround(const Vector&, float& height) override {
        if (!world) return false;
        height = ground;
        return true;
    }
    void endUnit() override { ++ends; }
    void generateChild(const std::uint8_t*, const Vector& at) override { children.push_back(at); }
    EffectRandom& random() override { return rng; }
    const void* work() const override { return nullptr; }
};

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Keeps the work, state and settings of one unit together. calc is handed only the work and finds
// the state through the pointer given to construct, so a Bouncer must not be copied or moved after
// make.
struct Bouncer {
    B::BoundWork work{};
    BoundState state{};
    BoundSettings settings{};
    std::uint8_t kind = kBoundSimple;
    bool make(const SettingsBytes& bytes, std::uint8_t k, EffectRandom& rng) {
        // The settings are parsed once here; changing the bytes afterwards affects later Bouncers
        // but not this one.
        settings = bytes.read();
        kind = k;
        return B::construct(work, kind, settings, &state, rng);
    }
    // Frames until the first bounce (velocity turns upward); -1 when none within limit.
    int untilBounce(Host& host, std::uint32_t coord = 1, int limit = 100) {
        for (int n = 0; n < limit; ++n) {
            // Taken before the step, since calc overwrites the velocity when it bounces.
            const float before = state.velocity[1];
            B::calc(work, host, kind, coord, settings, kIdentity, 5000);
            // A unit that stops never turns upward, so stopping counts as a bounce too. The result
            // counts from zero: falling() from rest has velocities 0, -1, -2, -3, -4 before its
            // steps and hits in the fifth, which returns 4.
            if (before < 0.0f && (state.velocity[1] > 0.0f || (state.flags & kBoundStopped))) return n;
        }
        return -1;
    }
};

// Splitting the acceleration makes one long step exact. In y the velocity goes from 0 to -2, two
// frames at -2 give -4, and the second half brings it to -4. Adding the whole acceleration before
// moving would give -8.
TEST(BoundPhysics, StepIsHalfAccelerationWholeVelocityHalfAcceleration) {
    float position[4] = {0, 0, 0, 1};
    float velocity[4] = {1, 0, 0, 0};
    const float acceleration[4] = {0, -2, 0, 0};
    stepVelocity(position, velocity, acceleration, 10000);  // two frames
    EXPECT_FLOAT_EQ(position[0], 2.0f);
    EXPECT_FLOAT_EQ(position[1], -4.0f);  // a t^2 / 2 exactly
    EXPECT_FLOAT_EQ(velocity[1], -4.0f);
}

// After four frames the unit is at -8 and after five it would be at -12.5, past the ground at -10.
// The output must be put back on the ground rather than left below it.
TEST(BoundPhysics, RestitutionOneKeepsTheBounceSpeed) {
    Host host;
    Bouncer b;
    ASSERT_TRUE(b.make(falling(1.0f, -1.0f), kBoundSimple, host.rng));
    ASSERT_GE(b.untilBounce(host), 0);
    EXPECT_FLOAT_EQ(b.work.output.y, -10.0f);
    // The fifth frame of -1 from rest passes the ground at speed 5; the unit leaves at 5.
    EXPECT_FLOAT_EQ(b.state.velocity[1], 5.0f);
    EXPECT_FALSE(b.state.flags & kBoundStopped);
}

// With nothing returned by the bounce the unit must rest at once. The further calc shows that a
// stopped unit reports false and keeps its place although the acceleration is still set.
TEST(BoundPhysics, RestitutionZeroStopsAtFirstContact) {
    Host host;
    Bouncer b;
    ASSERT_TRUE(b.make(falling(0.0f, 0.0f), kBoundSimple, host.rng));
    ASSERT_GE(b.untilBounce(host), 0);
    EXPECT_TRUE(b.state.flags & kBoundStopped);
    EXPECT_FLOAT_EQ(b.work.output.y, -10.0f);
    for (float v : b.state.velocity) EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(B::calc(b.work, host, b.kind, 1, b.settings, kIdentity, 5000));  // stays
    EXPECT_FLOAT_EQ(b.work.output.y, -10.0f);
}

// The unit starts at 0, already under a ground of 5. It must be lifted onto the ground and
// stopped, even though restitution 1 would otherwise keep it bouncing.
TEST(BoundPhysics, GroundAboveTheStartPlacesAndStops) {
    Host host;
    host.ground = 5.0f;
    SettingsBytes bytes = falling(1.0f, -1.0f);
    bytes.bytes[80] = 3;  // ray cast once
    Bouncer b;
    ASSERT_TRUE(b.make(bytes, kBoundSimple, host.rng));
    EXPECT_TRUE(B::calc(b.work, host, b.kind, 1, b.settings, kIdentity, 5000));
    EXPECT_FLOAT_EQ(b.work.output.y, 5.0f);
    EXPECT_TRUE(b.state.flags & kBoundStopped);
}

// A missed cast must hold the unit still without applying the offset again each frame: two calls
// leave y at 3, not 6. Once the world is back the fall begins.
TEST(BoundPhysics, NoCollisionWorldSkipsTheFrameOnce) {
    Host host;
    host.world = false;
    SettingsBytes bytes = falling(1.0f, -1.0f);
    bytes.bytes[80] = 2;  // ray cast every frame
    Bouncer b;
    ASSERT_TRUE(b.make(bytes, kBoundSimple, host.rng));
    Vector offset(0, 3, 0, 0);
    // The work keeps a pointer to this local, so it has to outlive the calc calls.
    b.work.offset = &offset;
    EXPECT_FALSE(B::calc(b.work, host, b.kind, 1, b.settings, kIdentity, 5000));
    EXPECT_FALSE(B::calc(b.work, host, b.kind, 1, b.settings, kIdentity, 5000));
    EXPECT_FLOAT_EQ(b.work.output.y, 3.0f);  // the offset went in once, no motion
    host.world = true;
    // Far below the unit, so the next frame is plain falling without a contact.
    host.ground = -100.0f;
    EXPECT_TRUE(B::calc(b.work, host, b.kind, 1, b.settings, kIdentity, 5000));
    EXPECT_LT(b.work.output.y, 3.0f);
}

// Three ends of the last counted bounce. Without a fade the unit ends at once, and stops unless
// kBoundKeepMoving is set. With a fade it stops but has not ended yet, since the fade has to run
// first.
TEST(BoundPhysics, CountedBounceEndsOrFades) {
    struct Case {
        std::int32_t fadeTicks;
        std::uint8_t flags;
        int ends;
        bool stopped;
        bool fading;
    };
    for (const Case& c : {Case{0, 0, 1, true, false}, Case{0, kBoundKeepMoving, 1, false, false},
                          Case{20000, 0, 0, true, true}}) {
        Host host;
        SettingsBytes bytes = falling(1.0f, -1.0f);
        bytes.bytes[89] = 1;  // one counted bounce
        bytes.bytes[98] = c.flags;
        bytes.i(108, c.fadeTicks);
        Bouncer b;
        ASSERT_TRUE(b.make(bytes, kBoundCounted, host.rng));
        ASSERT_GE(b.untilBounce(host), 0);
        EXPECT_EQ(host.ends, c.ends) << c.fadeTicks;
        EXPECT_EQ((b.state.flags & kBoundStopped) != 0, c.stopped) << c.fadeTicks;
        EXPECT_EQ((b.work.flags & B::kHasBounced) != 0, c.fading) << c.fadeTicks;
        if (c.fading) {
            // The fade of 20000 ticks lasts four frames of 5000, so each frame takes a quarter.
            EXPECT_FLOAT_EQ(b.work.fadeRate, 0.25f);
        }
    }
}

// The ten counted bounces are not used up here, so the number of children is what limits them:
// three bounces still leave two children. The second half sets a child height no bounce can reach.
TEST(BoundPhysics, ChildrenAtBouncesUntilTheChildHeight) {
    Host host;
    SettingsBytes bytes = falling(0.5f, -1.0f);
    bytes.bytes[89] = 10;
    bytes.bytes[91] = 2;  // two children
    bytes.f(112, -1.0f);
    Bouncer b;
    ASSERT_TRUE(b.make(bytes, kBoundCounted, host.rng));
    for (int n = 0; n < 3; ++n) ASSERT_GE(b.untilBounce(host), 0);
    ASSERT_EQ(host.children.size(), 2u);
    EXPECT_FLOAT_EQ(host.children[0].y, -10.0f);

    Host high;
    bytes.f(112, 1000.0f);  // every bounce is below the child height
    Bouncer c;
    ASSERT_TRUE(c.make(bytes, kBoundCounted, high.rng));
    ASSERT_GE(c.untilBounce(high), 0);
    EXPECT_TRUE(high.children.empty());
    // The first bounce that is too low gives up the remaining children instead of keeping them for
    // later bounces.
    EXPECT_EQ(c.state.childrenLeft, 0);
}

// Coordinate forms 0 and 3 take the effect's position as the start, giving x 4 and y 50, while 1
// and 2 start at the origin. A position from onGenerate replaces the effect's, so form 0 then
// starts at x 9.
TEST(BoundPhysics, WorldFormsStartAtTheEffectUnlessPlaced) {
    Matrix44 effect = kIdentity;
    effect.row[3] = Vector(4, 50, 6, 1);
    struct Case {
        std::uint32_t coord;
        bool placed;
        float x;
    };
    for (const Case& c : {Case{0, false, 4}, Case{3, false, 4}, Case{1, false, 0}, Case{2, false, 0},
                          Case{0, true, 9}}) {
        Host host;
        Bouncer b;
        ASSERT_TRUE(b.make(falling(1.0f, -1.0f), kBoundSimple, host.rng));
        // Comes after make and before the first calc, where the start position and the ground
        // height are settled.
        if (c.placed) B::onGenerate(b.work, Vector(9, 0, 0, 1), Vector(0, 1, 0, 0), 2.0f, 0.0f);
        B::calc(b.work, host, b.kind, c.coord, b.settings, effect, 5000);
        EXPECT_FLOAT_EQ(b.work.output.x, c.x) << c.coord;
        // The ground sits 10 below wherever the unit started.
        const float startY = (c.coord == 0 || c.coord == 3) && !c.placed ? 50.0f : 0.0f;
        // The start offset of -10 gives a ground at 40 for a start at y 50 and at -10 for a start
        // at 0.
        EXPECT_FLOAT_EQ(b.state.groundHeight, startY - 10.0f) << c.coord;
    }
}

// A size of 0 is how an unsupported combination is reported. Source kinds 4 and 5 are refused for
// the counted form, while the simple form keeps its 44 bytes.
TEST(BoundPhysics, StateSizesAndUnsupportedSources) {
    SettingsBytes bytes;
    BoundSettings s = bytes.read();
    EXPECT_EQ(boundStateSize(nullptr, kBoundSimple, s), 44u);
    EXPECT_EQ(boundStateSize(nullptr, kBoundCounted, s), 48u);
    EXPECT_EQ(boundStateSize(nullptr, 0, s), 0u);
    for (std::uint8_t source : {4, 5}) {
        s.sourceKind = source;
        EXPECT_EQ(boundStateSize(nullptr, kBoundCounted, s), 0u);
        EXPECT_EQ(boundStateSize(nullptr, kBoundSimple, s), 44u);
    }
    EffectRandom rng;
    BoundState state{};
    // An unknown kind and a missing state must both be turned down, and settings one byte too
    // short must not be read.
    EXPECT_FALSE(initBoundState(s, 0, &state, rng));
    EXPECT_FALSE(initBoundState(s, kBoundSimple, nullptr, rng));
    EXPECT_FALSE(readBoundSettings(bytes.bytes, kBoundSettingsSize - 1, s));
}

}  // namespace

namespace {

// Each of the eight names must be registered and carry the same version bytes, flags and parameter
// count, so a row changed alone shows up here by name.
TEST(BoundPhysics, RowsCarryTheBounceNumbers) {
    using namespace vireo::effect::KaxControl::Controls;
    for (const char* name : {"Position3DBound:CoordRoot", "Position3DBound:CoordWorld", "Position3DBound:CoordPureWorld",
                             "Position3DBound:CoordLocal", "Position3DBound:GendNormal:CoordRoot",
                             "Position3DBound:GendNormal:CoordWorld", "Position3DBound:GendNormal:CoordPureWorld",
                             "Position3DBound:GendNormal:CoordLocal"}) {
        const ControlModule* m = findGameModule(name);
        // ASSERT ends the test at a missing row, because the checks below read through the
        // pointer.
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->version.bytes[0], 3) << name;
        EXPECT_EQ(m->version.bytes[1], 0) << name;
        EXPECT_EQ(m->version.bytes[3], 3) << name;
        EXPECT_EQ(m->version.version, 8) << name;
        EXPECT_EQ(m->flags, 0x1bu) << name;
        EXPECT_EQ(m->parameterCount, 1u) << name;
        EXPECT_NE(m->handlers.construct, nullptr) << name;
        EXPECT_NE(m->handlers.destruct, nullptr) << name;
        EXPECT_NE(m->handlers.calc, nullptr) << name;
        EXPECT_NE(m->handlers.message, nullptr) << name;
    }
}

}  // namespace
