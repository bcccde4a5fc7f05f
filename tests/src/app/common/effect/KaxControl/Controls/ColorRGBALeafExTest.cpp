// The colour leaf: blocks built from the data by kind, the colour step with its distance,
// depth and angle terms, the fog hand-off, one-shot requests, merging under a parent leaf,
// the fade-range drawing and the module row.
#include <app/common/effect/KaxControl/Controls/ColorRGBALeafEx/ColorRGBALeafEx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace C = vireo::effect::KaxControl::Controls::ColorRGBALeafEx;

constexpr float kPi = 3.14159265358979323846f;
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// An angle as the data gives it: degrees after the control's conversion (x 180 / pi x 0.5).
float dataAngle(float degrees) { return degrees * 2.0f * kPi / 180.0f; }

// Carries one leaf from data to colour: fill in record, call construct() to build work from it,
// then at() to compute the colour. Changes to record after construct() don't reach work. The base
// colour has four different components, so a mix-up between them shows in the results.
struct Leaf {
    C::LeafRecord record;
    C::ColorLeafExWork work{};
    Leaf() {
        const float base[4] = {0.5f, 0.25f, 1.0f, 0.8f};
        std::memcpy(record.baseColour, base, sizeof base);
    }
    // The kind is byte 2 of the block and the four floats follow from byte 4. Kind 1 uses them as
    // given; several other kinds replace them with their own defaults.
    void distance(std::uint8_t kind, float a = 0, float b = 0, float c = 0, float d = 0) {
        record.distance[2] = kind;
        C::setBlockFloat(record.distance, 4, a);
        C::setBlockFloat(record.distance, 8, b);
        C::setBlockFloat(record.distance, 12, c);
        C::setBlockFloat(record.distance, 16, d);
    }
    // Takes degrees and stores what the data would hold: 30 becomes about 1.0472, which
    // construction turns back into 1.0472 * 180 / pi * 0.5 = 30.
    void angle(std::uint8_t kind, float startDegrees = 0, float rangeDegrees = 0) {
        record.angle[2] = kind;
        C::setBlockFloat(record.angle, 4, dataAngle(startDegrees));
        C::setBlockFloat(record.angle, 8, dataAngle(rangeDegrees));
    }
    // Goes through the serialised bytes, so construction reads the same layout that writeRecord
    // produces.
    void construct() {
        std::uint8_t bytes[C::kRecordSize];
        C::writeRecord(record, bytes);
        C::leafConstruct(work, bytes);
    }
    // The leaf at distance s straight ahead of an identity camera, its Z axis turned by degrees
    // away from the axis back to the camera.
    Vector at(float s, float alpha = 1.0f, float degrees = 0.0f, C::LeafFogService* fog = nullptr) {
        C::ColourFrame f;
        f.incomingAlpha = alpha;
        const float r = degrees * kPi / 180.0f;
        f.leaf = kIdentity;
        // A turn about Y with the axes in the rows. At 0 degrees the Z row is (0, 0, 1), pointing
        // from the leaf at z = -s back to the camera at the origin, so the view angle equals
        // degrees. Depth and distance are both s.
        f.leaf.row[0] = Vector(std::cos(r), 0, -std::sin(r), 0);
        f.leaf.row[2] = Vector(std::sin(r), 0, std::cos(r), 0);
        f.leaf.row[3] = Vector(0, 0, -s, 1);
        f.view = kIdentity;
        f.effect = kIdentity;
        C::computeColour(work, f, fog);
        return work.result;
    }
};

TEST(ColorRGBALeafEx, RecordRoundTripsThroughItsWriter) {
    Leaf leaf;
    leaf.record.fog[2] = 2;
    leaf.record.depthShiftRange = 7;
    leaf.record.copiedWord = 0xDEADBEEF;
    std::uint8_t bytes[C::kRecordSize];
    C::writeRecord(leaf.record, bytes);
    // Fixed byte positions are checked next to the round trip, because a reader and writer that
    // shared a wrong offset would still agree with each other.
    EXPECT_EQ(bytes[34], 2);      // the fog kind at 32 + 2
    EXPECT_EQ(bytes[184], 0xEF);  // little-endian
    const C::LeafRecord back = C::readRecord(bytes);
    EXPECT_EQ(back.baseColour[1], 0.25f);
    EXPECT_EQ(back.depthShiftRange, 7.0f);
    EXPECT_EQ(back.copiedWord, 0xDEADBEEFu);
}

TEST(ColorRGBALeafEx, BlocksByKind) {
    struct Distance {
        std::uint8_t kind;
        float expected[4];
    };
    // The input floats are 3, 4, 5 and 6. Kind 1 keeps them, kinds 2, 4 and 5 ignore them for
    // built-in ranges, and kind 3 yields zeros.
    for (const Distance& c : {Distance{2, {1, 2, 100, 2}}, Distance{5, {1, 2, 100, 2}}, Distance{4, {0.5f, 1, 100, 2}},
                              Distance{1, {3, 4, 5, 6}}, Distance{3, {0, 0, 0, 0}}}) {
        std::uint8_t in[C::kDistanceBlockSize] = {}, out[C::kDistanceBlockSize];
        in[2] = c.kind;
        for (int i = 0; i < 4; ++i) C::setBlockFloat(in, 4 + 4 * i, 3.0f + i);
        C::buildDistance(out, in);
        EXPECT_EQ(out[2], c.kind);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(C::blockFloat(out, 4 + 4 * i), c.expected[i]) << int(c.kind) << " " << i;
    }
    struct Fog {
        std::uint8_t kind, expectedKind;
        float param0, param1, colourW;
    };
    // Kind 2 keeps its own parameters and colour. The others listed get 0 and 100 whatever the
    // input holds, and kind 6 comes out as kind 1.
    for (const Fog& c : {Fog{0, 0, 0, 100, 0}, Fog{1, 1, 0, 100, 0}, Fog{3, 3, 0, 100, 0}, Fog{2, 2, 7, 8, 9},
                         Fog{6, 1, 0, 100, 0}}) {
        std::uint8_t in[C::kFogBlockSize] = {}, out[C::kFogBlockSize];
        in[2] = c.kind;
        C::setBlockFloat(in, 16, 7);
        C::setBlockFloat(in, 20, 8);
        C::setBlockFloat(in, 44, 9);
        C::buildFog(out, in);
        EXPECT_EQ(out[2], c.expectedKind);
        EXPECT_EQ(C::blockFloat(out, 16), c.param0) << int(c.kind);
        EXPECT_EQ(C::blockFloat(out, 20), c.param1) << int(c.kind);
        EXPECT_EQ(C::blockFloat(out, 44), c.colourW) << int(c.kind);
        // Offset 24 is the third fog parameter and 32 the first colour component; both default to
        // 1 when the data's own values are not taken.
        if (c.kind != 2) {
            EXPECT_EQ(C::blockFloat(out, 24), 1.0f);
            EXPECT_EQ(C::blockFloat(out, 32), 1.0f);
        }
    }
    struct Angle {
        std::uint8_t kind, expectedKind;
        float start;
    };
    // Kind 1 passes 0.25 through unconverted, since the change to degrees is not part of
    // buildAngle. Kind 2 turns into kind 0, and kinds 4 and 5 start at 90.
    for (const Angle& c : {Angle{1, 1, 0.25f}, Angle{2, 0, 0}, Angle{4, 4, 90}, Angle{5, 5, 90}, Angle{3, 3, 0}}) {
        std::uint8_t in[C::kAngleBlockSize] = {}, out[C::kAngleBlockSize];
        in[2] = c.kind;
        C::setBlockFloat(in, 4, 0.25f);
        C::buildAngle(out, in);
        EXPECT_EQ(out[2], c.expectedKind);
        EXPECT_EQ(C::blockFloat(out, 4), c.start) << int(c.kind);
    }
}

TEST(ColorRGBALeafEx, InvisibleLeafSkipsTheFades) {
    Leaf leaf;
    leaf.distance(2);
    leaf.record.depthShiftStart = 1;
    leaf.record.depthShiftRange = 1;
    leaf.record.depthColourShift[0] = 1;
    leaf.construct();
    // Set after construct() to show that the multiplier still applies at alpha 0: 0.5 * 2 = 1,
    // 0.25 * 2 = 0.5 and 1 * 2 = 2. At depth 50 the shift set up above would have added to the
    // red.
    leaf.work.multiplier = Vector(2, 2, 2, 2);
    const Vector r = leaf.at(50, 0.0f);
    EXPECT_EQ(r.x, 1.0f);  // no depth shift
    EXPECT_EQ(r.y, 0.5f);
    EXPECT_EQ(r.z, 2.0f);
    EXPECT_EQ(r.w, 0.0f);
}

TEST(ColorRGBALeafEx, DistanceFade) {
    Leaf off;
    // A kind 1 block with four zeros ends up as kind 0, so even a leaf at distance 1000 keeps its
    // full 0.8.
    off.distance(1, 0, 0, 0, 0);
    off.construct();
    EXPECT_EQ(C::distanceKind(off.work), 0);
    EXPECT_FLOAT_EQ(off.at(1000).w, 0.8f);

    Leaf leaf;
    // Kind 2 brings the range 1, 2, 100, 2: a rise from 1 over 2 units and a fall over the last 2
    // units before 100. At 2 the factor is (2 - 1) / 2 = 0.5, and at 99 it is (100 - 99) / 2 =
    // 0.5.
    leaf.distance(2);
    leaf.construct();
    EXPECT_EQ(C::distanceKind(leaf.work), 2);
    struct Case {
        float s, alpha;
    };
    for (const Case& c : {Case{0.5f, 0}, Case{1, 0}, Case{2, 0.5f}, Case{3, 1}, Case{50, 1}, Case{98, 1}, Case{99, 0.5f},
                          Case{100, 0}, Case{150, 0}})
        EXPECT_NEAR(leaf.at(c.s).w, 0.8f * c.alpha, 1e-5f) << c.s;
    // The incoming alpha scales the fade.
    EXPECT_NEAR(leaf.at(2, 0.5f).w, 0.8f * 0.25f, 1e-6f);
}

TEST(ColorRGBALeafEx, AngleFade) {
    Leaf never;
    // Kind 4 starts at 90, and construction applies the angle conversion to that as well: 90 * 180
    // / pi * 0.5 is about 2578.31. No angle between two directions exceeds 180, so this leaf keeps
    // its alpha at every angle tried.
    never.record.angle[2] = 4;
    never.construct();
    EXPECT_NEAR(C::blockFloat(never.work.angle, 4), 2578.31f, 0.01f);
    for (float degrees : {0.0f, 90.0f, 179.0f}) EXPECT_FLOAT_EQ(never.at(5, 1, degrees).w, 0.8f) << degrees;

    Leaf cut;
    // With a range of 0 the fade is a step at 30 degrees: full alpha at 20, nothing at 45.
    cut.angle(1, 30, 0);
    cut.construct();
    EXPECT_FLOAT_EQ(cut.at(5, 1, 20).w, 0.8f);
    EXPECT_EQ(cut.at(5, 1, 45).w, 0.0f);

    Leaf graded;
    // The fade runs from 30 to 30 + 60 = 90 degrees. At 60 half of it is left, 0.8 * 0.5 = 0.4,
    // and 100 lies past the end.
    graded.angle(1, 30, 60);
    graded.construct();
    EXPECT_NEAR(graded.at(5, 1, 60).w, 0.4f, 1e-5f);
    EXPECT_EQ(graded.at(5, 1, 100).w, 0.0f);
    // Both matrices share one origin, so there is no direction between leaf and camera; the result
    // still has to be 0 and not NaN, which would fail this comparison.
    EXPECT_NEAR(C::viewAngle(kIdentity, kIdentity), 0.0f, 1e-5f);
}

TEST(ColorRGBALeafEx, DepthShift) {
    Leaf leaf;
    leaf.record.depthShiftStart = 10;
    leaf.record.depthShiftRange = 10;
    // The shift is added in proportion to (depth - 10) / 10, held between 0 and 1. At 15 that is
    // 0.5: red 0.5 + 0.5 = 1 and alpha 0.8 + 0.1 = 0.9. At 30 the full shift applies, and red may
    // pass 1.
    const float shift[4] = {1, 0, 0, 0.2f};
    std::memcpy(leaf.record.depthColourShift, shift, sizeof shift);
    leaf.construct();
    struct Case {
        float depth, red, alpha;
    };
    for (const Case& c : {Case{5, 0.5f, 0.8f}, Case{15, 1.0f, 0.9f}, Case{30, 1.5f, 1.0f}}) {
        const Vector r = leaf.at(c.depth);
        EXPECT_NEAR(r.x, c.red, 1e-6f) << c.depth;
        EXPECT_NEAR(r.w, c.alpha, 1e-6f) << c.depth;
    }
}

// Copies the arrays during the call, because the pointers need not stay valid after it. One entry
// in kinds per call also shows how often the service was used.
class RecordingFog final : public C::LeafFogService {
public:
    std::vector<std::uint8_t> kinds;
    float parameters[3] = {};
    float colour[4] = {};
    void setLeafFog(std::uint8_t kind, const float p[3], const float c[4], const Matrix44&) override {
        kinds.push_back(kind);
        std::memcpy(parameters, p, sizeof parameters);
        std::memcpy(colour, c, sizeof colour);
    }
};

TEST(ColorRGBALeafEx, FogAndActorAlpha) {
    Leaf leaf;
    leaf.record.fog[2] = 3;
    leaf.construct();
    // Kind 3 has no values of its own, so the service receives the built-in ones: 100 as the
    // second parameter and 0 as the colour's last component.
    RecordingFog fog;
    leaf.at(5, 1, 0, &fog);
    ASSERT_EQ(fog.kinds.size(), 1u);
    EXPECT_EQ(fog.kinds[0], 3);
    EXPECT_EQ(fog.parameters[1], 100.0f);
    EXPECT_EQ(fog.colour[3], 0.0f);

    C::ColourFrame f;
    f.leaf = f.view = f.effect = kIdentity;
    f.actorFades = true;
    f.actorAlpha = 0.5f;
    // The leaf still has fog kind 3, so a null service must be accepted. The actor's alpha
    // multiplies the leaf's: 0.8 * 0.5 = 0.4.
    C::computeColour(leaf.work, f, nullptr);
    EXPECT_FLOAT_EQ(leaf.work.result.w, 0.4f);
}

TEST(ColorRGBALeafEx, RootOnceRequests) {
    Leaf leaf;
    leaf.construct();
    Varn::Kiva::Engine::Vfx::Kax::Control::ControlCommand command;
    const Vector doubled(2, 2, 2, 1);
    command.command = 0;
    // The request carries the address of the multiplier, so the vector has to live through the
    // call. The result is refreshed at once, without computeColour: red becomes 0.5 * 2 = 1, while
    // alpha times 1 stays 0.8.
    command.words[0] = reinterpret_cast<std::uintptr_t>(&doubled);
    C::rootOnceSlot(&leaf.work, &command);
    EXPECT_EQ(leaf.work.result.x, 1.0f);
    EXPECT_EQ(leaf.work.result.y, 0.5f);
    EXPECT_EQ(leaf.work.result.z, 2.0f);
    EXPECT_FLOAT_EQ(leaf.work.result.w, 0.8f);

    command = {};
    command.command = 1;
    C::rootOnceSlot(&leaf.work, &command);
    // Queries answer with addresses inside the work, not with copies, so they are good just as
    // long as the work itself.
    EXPECT_EQ(command.words[0], reinterpret_cast<std::uintptr_t>(&leaf.work.multiplier));
    command.command = 4;
    C::rootOnceSlot(&leaf.work, &command);
    EXPECT_EQ(command.words[0], reinterpret_cast<std::uintptr_t>(&leaf.work.result));
    command.command = 5;
    C::rootOnceSlot(&leaf.work, &command);
    EXPECT_EQ(command.words[0], reinterpret_cast<std::uintptr_t>(leaf.work.fog + 16));
    EXPECT_EQ(command.words[1], reinterpret_cast<std::uintptr_t>(leaf.work.fog + 32));
    // Cleared so that the addresses from command 5 are gone; otherwise the zero below would not
    // show that an unknown command leaves the words alone.
    command = {};
    command.command = 9;
    C::rootOnceSlot(&leaf.work, &command);
    EXPECT_EQ(command.words[0], 0u);
}

TEST(ColorRGBALeafEx, ChildMergesOverParent) {
    Leaf parent, child;
    parent.record.fog[2] = 2;
    C::setBlockFloat(parent.record.fog, 16, 42);
    parent.distance(1, 5, 6, 7, 8);
    parent.angle(1, 10, 20);
    child.record.fog[2] = 1;
    child.distance(2);
    child.angle(2);
    child.record.depthShiftStart = 3;
    C::LeafRecord out;
    // Colours multiply: 0.5 * 0.5 = 0.25 and 0.8 * 0.8 = 0.64. The child's fog kind 1, distance
    // kind 2 and angle kind 2 take over the parent's blocks, while the depth shift start comes
    // from the child.
    C::mergeRecords(out, parent.record, child.record);
    EXPECT_FLOAT_EQ(out.baseColour[0], 0.25f);
    EXPECT_FLOAT_EQ(out.baseColour[3], 0.64f);
    EXPECT_EQ(C::blockFloat(out.fog, 16), 42.0f);
    EXPECT_EQ(C::blockFloat(out.distance, 4), 5.0f);
    // The merged record keeps the angle in the data's unit. Converting here would apply the
    // conversion twice once the merged leaf is constructed.
    EXPECT_EQ(C::blockFloat(out.angle, 4), dataAngle(10));
    EXPECT_EQ(out.depthShiftStart, 3.0f);

    // A child with its own blocks builds them as construction does.
    child.record.fog[2] = 0;
    // Distance kind 4 and angle kind 5 bring their own defaults, so the parent's 5 and 10 degrees
    // no longer show up.
    child.distance(4);
    child.angle(5);
    C::mergeRecords(out, parent.record, child.record);
    EXPECT_EQ(C::blockFloat(out.fog, 20), 100.0f);
    EXPECT_EQ(C::blockFloat(out.distance, 4), 0.5f);
    EXPECT_EQ(C::blockFloat(out.angle, 8), 90.0f);

    Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext context;
    std::uint8_t p[C::kRecordSize], c[C::kRecordSize];
    // Size and alignment match the merge size of 256 and the alignment of 16 that the module row
    // states.
    alignas(16) std::uint8_t merged[256] = {};
    C::writeRecord(parent.record, p);
    C::writeRecord(child.record, c);
    // With no cursor there is nowhere to write, so the hook returns false; once a buffer is set,
    // the same call merges into it.
    EXPECT_FALSE(C::leafHookSlot(&context, "p", p, "c", c));
    context.cursor = merged;
    EXPECT_TRUE(C::leafHookSlot(&context, "p", p, "c", c));
    EXPECT_EQ(context.size % 16, 0u);
    EXPECT_FLOAT_EQ(C::readRecord(merged).baseColour[2], 1.0f);
}

// Radii are kept in drawing order, so the test can compare them by position; lines are just
// counted.
class RecordingCanvas final : public C::FadeCanvas {
public:
    std::vector<float> radii;
    int lines = 0;
    void sphere(const Vector&, float radius, const float*) override { radii.push_back(radius); }
    void line(const Vector&, const Vector&, const float*) override { ++lines; }
};

TEST(ColorRGBALeafEx, DebugDrawingOfTheRanges) {
    Leaf leaf;
    leaf.distance(2);
    leaf.angle(1, 30, 60);
    leaf.construct();
    RecordingCanvas canvas;
    C::debugDraw(leaf.work, kIdentity, canvas);
    // Has to stop the test on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(canvas.radii.size(), 4u);
    // From the range 1, 2, 100, 2: start 1, full at 1 + 2 = 3, falling from 100 - 2 = 98, gone at
    // 100.
    const float expected[4] = {1, 3, 98, 100};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(canvas.radii[i], expected[i], 1e-4f);
    EXPECT_EQ(canvas.lines, 2);
    // Without a distance or angle kind set there is no range to show, so nothing may be drawn.
    Leaf plain;
    plain.construct();
    RecordingCanvas none;
    C::debugDraw(plain.work, kIdentity, none);
    EXPECT_TRUE(none.radii.empty());
    EXPECT_EQ(none.lines, 0);
}

TEST(ColorRGBALeafEx, ModuleRow) {
    const ControlModule* m = findGameModule("ColorRGBALeafEx");
    // Stops here if the row is missing, because the checks below read through the pointer.
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->baseName, "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBALeaf");
    EXPECT_EQ(m->staticLinkCount, 2u);
    EXPECT_EQ(m->parameterCount, 0u);
    EXPECT_EQ(m->leafParameterSize, C::kRecordSize);
    EXPECT_EQ(m->leafMergeSize, 256u);
    EXPECT_EQ(m->leafParameterAlignment, 16u);
    EXPECT_EQ(m->handlers.leafConstruct, &C::leafConstructSlot);
    EXPECT_EQ(m->handlers.secondPass, &C::calcAfterSlot);
    EXPECT_EQ(m->handlers.debugDraw, &C::cullingUpdateSlot);
    EXPECT_EQ(m->handlers.byKax, &C::rootOnceSlot);
    EXPECT_EQ(m->handlers.debugPrint, &C::debugPrintSlot);
    EXPECT_EQ(m->leafMerge, &C::leafHookSlot);
    // The row has no calc step; the colour work hangs on the second pass handler checked above.
    EXPECT_EQ(m->handlers.calc, nullptr);
}

}  // namespace
