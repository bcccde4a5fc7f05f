// The wind control's step and debug drawing over recording wind targets, and its slots on a
// work without an engine behind it.
#include <app/common/effect/KaxControl/Controls/Wind/Wind.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace W = vireo::effect::KaxControl::Controls::Wind;

// One recorded call on a wind target. Fields that the call does not carry keep their defaults, so
// tests read only those that belong to its kind.
struct Call {
    std::string what;
    std::intptr_t source = 0;
    Vector vector{};
    std::int32_t setIndex = 0;
    float radius = 0;
};

// Stands in for the scene or an actor and logs calls in order, so tests can check both what was
// sent and the sequence.
class RecordingTarget final : public W::WindTarget {
public:
    std::vector<Call> calls;
    std::intptr_t next = 100;  // 0: creation fails
    std::intptr_t createOmni(const Vector& position, std::int32_t setIndex, float radius) override {
        // The attempt is logged even when next is 0, so a failed creation still appears in the
        // list.
        calls.push_back({"omni", next, position, setIndex, radius});
        return next;
    }
    std::intptr_t createDirectional(const Vector& position, const Vector& direction, std::int32_t setIndex,
                                    float radius) override {
        // vector holds the direction here, whereas for an omni creation it holds the position.
        calls.push_back({"directional", next, direction, setIndex, radius});
        (void)position;
        return next;
    }
    void destroy(std::intptr_t source) override { calls.push_back({"destroy", source}); }
    void setPosition(std::intptr_t source, const Vector& position) override {
        calls.push_back({"position", source, position});
    }
    void setSetIndex(std::intptr_t source, std::int32_t setIndex) override {
        calls.push_back({"set", source, {}, setIndex});
    }
    void setRadius(std::intptr_t source, float radius) override { calls.push_back({"radius", source, {}, 0, radius}); }
    void setDirection(std::intptr_t source, const Vector& direction) override {
        calls.push_back({"direction", source, direction});
    }
    // Reduces the log to call names, so a whole sequence can be compared at once.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.what);
        return out;
    }
};

// Holds the parameter values that an input points to, so it must outlive the inputs it makes.
// Changing a field between steps changes what the next step reads.
struct Fixture {
    Vector setIndex{2, 0, 0, 0};
    Vector radius{5, 0, 0, 0};
    Vector direction{1, 0, 0, 0};
    Matrix44 world{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}};
    W::WindInput input(std::uint8_t kind, std::uint8_t binding) {
        W::WindInput in;
        in.kind = kind;
        in.binding = binding;
        in.setIndex = &setIndex;
        in.radius = &radius;
        in.direction = &direction;
        in.world = &world;
        return in;
    }
};

TEST(WindControl, SetIndexValues) {
    struct Case {
        float value;
        std::int32_t expected;
    };
    // Zero and below give 6. Positive values lose their fraction: 0.5 becomes 0 and 7.9 becomes 7.
    for (const Case& c : {Case{-1, 6}, Case{0, 6}, Case{0.5f, 0}, Case{3, 3}, Case{7.9f, 7}})
        EXPECT_EQ(W::windSetIndex(c.value), c.expected) << c.value;
}

TEST(WindControl, FirstUpdateCreatesThenSendsPositionSetIndexRadiusInOrder) {
    Fixture f;
    RecordingTarget scene;
    std::intptr_t source = 0;
    // The handle is passed by reference and starts at 0, meaning no source yet. The step creates
    // one, stores it there and sends the current values in the same call.
    ASSERT_TRUE(W::step(source, f.input(W::kKindOmni, W::kBindScene), &scene, nullptr, false, nullptr));
    EXPECT_EQ(source, 100);
    EXPECT_EQ(scene.names(), (std::vector<std::string>{"omni", "position", "set", "radius"}));
    EXPECT_EQ(scene.calls[0].setIndex, 0);  // created at set 0, radius from its parameter
    EXPECT_EQ(scene.calls[0].radius, 5.0f);
    // The position comes from the world matrix's translation row, (3, 4, 5).
    EXPECT_EQ(scene.calls[1].vector.x, 3.0f);
    EXPECT_EQ(scene.calls[1].vector.z, 5.0f);
    EXPECT_EQ(scene.calls[2].setIndex, 2);
    EXPECT_EQ(scene.calls[3].radius, 5.0f);
    // Later updates only move it; omnidirectional never sends a direction.
    scene.calls.clear();
    // The parameters are read anew on each update: -1 must arrive as set 6 without a new creation.
    f.setIndex.x = -1;
    ASSERT_TRUE(W::step(source, f.input(W::kKindOmni, W::kBindScene), &scene, nullptr, false, nullptr));
    EXPECT_EQ(scene.names(), (std::vector<std::string>{"position", "set", "radius"}));
    EXPECT_EQ(scene.calls[1].setIndex, 6);
    // Destruct deletes it through the scene.
    scene.calls.clear();
    // The flag after the two targets turns the step into a release.
    EXPECT_TRUE(W::step(source, f.input(W::kKindOmni, W::kBindScene), &scene, nullptr, true, nullptr));
    EXPECT_EQ(scene.names(), (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(scene.calls[0].source, 100);
    // Clearing the handle matters because a release with handle 0 deletes nothing, so the source
    // cannot be deleted twice.
    EXPECT_EQ(source, 0);
}

TEST(WindControl, DirectionalFollowsTheUnitsRotationAndIsSentLast) {
    Fixture f;
    // A quarter turn about y: local x points to world -z.
    f.world = Matrix44{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    // Length 2, so the check below can tell a normalised result from a merely rotated one.
    f.direction = Vector(2, 0, 0, 0);
    RecordingTarget scene;
    std::intptr_t source = 0;
    ASSERT_TRUE(W::step(source, f.input(W::kKindDirectional, W::kBindScene), &scene, nullptr, false, nullptr));
    EXPECT_EQ(scene.names(), (std::vector<std::string>{"directional", "position", "set", "radius", "direction"}));
    // Creation passes a zero direction. The real one arrives with the last call of the same step.
    EXPECT_EQ(scene.calls[0].vector.x, 0.0f);  // created with no direction
    // Row vector times matrix: (2, 0, 0) becomes (0, 0, -2), then (0, 0, -1) once normalised. The
    // tolerance allows for rounding.
    const Vector d = scene.calls[4].vector;
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, -1.0f, 1e-6f);  // normalised
}

TEST(WindControl, ZeroDirectionSendsZeroNotNaN) {
    // Two ways to reach zero length: a matrix whose rotation rows are all zero collapses a valid
    // direction, or the direction itself is zero.
    for (bool zeroMatrix : {false, true}) {
        Fixture f;
        if (zeroMatrix)
            f.world = Matrix44{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};
        else
            f.direction = Vector(0, 0, 0, 0);
        RecordingTarget scene;
        std::intptr_t source = 0;
        ASSERT_TRUE(W::step(source, f.input(W::kKindDirectional, W::kBindScene), &scene, nullptr, false, nullptr));
        // For a directional wind the direction is sent last, so the final call is the one to
        // inspect.
        const Vector d = scene.calls.back().vector;
        EXPECT_EQ(scene.calls.back().what, "direction");
        // Dividing by a zero length would give 0 / 0, which is NaN and compares unequal to 0.
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_EQ(d.z, 0.0f);
        EXPECT_FALSE(std::isnan(d.x));
    }
}

TEST(WindControl, RefusalsAndRetries) {
    Fixture f;
    RecordingTarget scene;
    std::intptr_t source = 0;
    // Destruct before any update deletes nothing.
    EXPECT_FALSE(W::step(source, f.input(W::kKindOmni, W::kBindScene), &scene, nullptr, true, nullptr));
    // The refused release must not reach the target at all, not even with a zero handle.
    EXPECT_TRUE(scene.calls.empty());
    // Kind 3 never creates.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(W::step(source, f.input(3, W::kBindScene), &scene, nullptr, false, nullptr));
    EXPECT_TRUE(scene.calls.empty());
    // A failed creation is tried again on the next update.
    scene.next = 0;
    // The handle stays 0 after the failure, and that is what makes the next step create again.
    EXPECT_FALSE(W::step(source, f.input(W::kKindOmni, W::kBindScene), &scene, nullptr, false, nullptr));
    scene.next = 7;
    EXPECT_TRUE(W::step(source, f.input(W::kKindOmni, W::kBindScene), &scene, nullptr, false, nullptr));
    EXPECT_EQ(source, 7);
    // The first omni is the failed attempt, with no values sent after it. The second is followed
    // by the full sequence.
    EXPECT_EQ(scene.names(), (std::vector<std::string>{"omni", "omni", "position", "set", "radius"}));
    // Without a scene service nothing is made.
    std::intptr_t none = 0;
    // Uses its own handle because source already holds 7 by now.
    EXPECT_FALSE(W::step(none, f.input(W::kKindOmni, W::kBindScene), nullptr, nullptr, false, nullptr));
}

TEST(WindControl, ActorBindingUsesTheActorAndReportsAMissingOne) {
    Fixture f;
    RecordingTarget scene, actor;
    std::intptr_t source = 0;
    // Both targets are supplied, so the untouched scene shows that the binding picks the actor and
    // not simply whichever target exists.
    ASSERT_TRUE(W::step(source, f.input(W::kKindOmni, W::kBindActor), &scene, &actor, false, nullptr));
    EXPECT_TRUE(scene.calls.empty());
    EXPECT_EQ(actor.names(), (std::vector<std::string>{"omni", "position", "set", "radius"}));

    auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
    // The printer is one shared instance whose history may already hold lines, so the test
    // compares counts instead of expecting an exact number.
    const std::int32_t before = printer->GetHistoryCount(3);
    // The source already exists, yet a missing actor makes the update fail and leave a message.
    EXPECT_FALSE(W::step(source, f.input(W::kKindOmni, W::kBindActor), &scene, nullptr, false, nullptr));
    ASSERT_GT(printer->GetHistoryCount(3), before);
    // The newest line is at count - 1. The assertion above ensures there is one.
    const std::string line = printer->GetHistoryLine(3, printer->GetHistoryCount(3) - 1);
    EXPECT_NE(line.find("can't get actor アクターが取得出来ませんでした veff: unknown unit: ... control: ..."),
              std::string::npos)
        << line;
    // The release through the actor once it is back.
    actor.calls.clear();
    // The failed update must have kept the handle: with 0 there would be nothing to destroy and
    // the step would return false.
    EXPECT_TRUE(W::step(source, f.input(W::kKindOmni, W::kBindActor), &scene, &actor, true, nullptr));
    EXPECT_EQ(actor.names(), (std::vector<std::string>{"destroy"}));
    // Another binding is created through the scene but deleted by no one.
    source = 0;
    scene.calls.clear();
    ASSERT_TRUE(W::step(source, f.input(W::kKindOmni, 3), &scene, nullptr, false, nullptr));
    // The step reports success and clears the handle, though the log below holds no destroy.
    EXPECT_TRUE(W::step(source, f.input(W::kKindOmni, 3), &scene, nullptr, true, nullptr));
    EXPECT_EQ(scene.names(), (std::vector<std::string>{"omni", "position", "set", "radius"}));
    EXPECT_EQ(source, 0);
}

TEST(WindControl, DebugDrawingRecordsSpheresAndTheArrow) {
    struct Canvas final : W::WindCanvas {
        std::vector<float> radii;
        std::vector<std::int32_t> modes;
        std::vector<Vector> arrowEnds;
        // Records just the radius and mode of each sphere, in parallel lists; the matrix and
        // colour are ignored.
        void sphere(const Matrix44&, float radius, const float[4], std::int32_t mode) override {
            radii.push_back(radius);
            modes.push_back(mode);
        }
        void arrow(const Vector&, const Vector& to, const float[4], float) override { arrowEnds.push_back(to); }
    };
    Fixture f;
    f.direction = Vector(0, 2, 0, 0);
    Canvas none;
    // Handle 0 means no source, so nothing is drawn even with a full set of parameters.
    W::debugDraw(0, f.input(W::kKindDirectional, W::kBindScene), none);
    EXPECT_TRUE(none.radii.empty());
    Canvas omni;
    W::debugDraw(1, f.input(W::kKindOmni, W::kBindScene), omni);
    // Two spheres in a fixed order: a small one of radius 0.1 in mode 1, then one with the wind's
    // own radius in mode 0.
    EXPECT_EQ(omni.radii, (std::vector<float>{0.1f, 5.0f}));
    EXPECT_EQ(omni.modes, (std::vector<std::int32_t>{1, 0}));
    EXPECT_TRUE(omni.arrowEnds.empty());
    Canvas directional;
    W::debugDraw(1, f.input(W::kKindDirectional, W::kBindScene), directional);
    ASSERT_EQ(directional.arrowEnds.size(), 1u);
    // The translation's y of 4 plus the direction's 2 is 6; a normalised direction would end at 5.
    EXPECT_EQ(directional.arrowEnds[0].y, 6.0f);  // translation + direction, not normalised
}

TEST(WindControl, SlotsOnAWorkWithoutAnEngine) {
    W::WindWork work{};
    // A leftover value, so the check proves that construct writes the handle and does not rely on
    // zeroed memory.
    work.source = 55;
    EXPECT_TRUE(W::construct(&work));
    EXPECT_EQ(work.source, 0);
    W::destruct(&work);  // nothing was made: nothing to delete
    EXPECT_EQ(work.source, 0);
}

}  // namespace
