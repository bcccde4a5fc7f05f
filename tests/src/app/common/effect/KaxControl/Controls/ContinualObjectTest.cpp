// The tail of models: the block's size for large counts (a 64-bit sum, refused rather than
// wrapped), the model-count limit, the tail objects' models, spacings, seeds, flips and ages,
// the key segments and curves, the spin reset, the placement walk and the draw order.
#include <app/common/effect/KaxControl/Controls/ContinualObject/ContinualObject.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace T = vireo::effect::KaxControl::Controls::ContinualObject;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

using effect_test::lastLine;

// Backing for the allocator callback. The size is kept in 64 bits so that a request above 4 GiB
// can be read back whole, and the vector owns the block handed out, so that block is valid only
// while its Allocation lives.
struct Allocation {
    std::uint64_t asked = 0;
    bool give = false;
    std::vector<std::uint8_t> storage;
};
// The size is noted before the refusal, so a test can read what was asked even when nothing is
// given. With `give` false no memory is touched, which lets the tests ask for many GiB. `user`
// must point to an Allocation.
void* recordAllocation(std::uint64_t size, void* user) {
    auto* a = static_cast<Allocation*>(user);
    a->asked = size;
    if (!a->give) return nullptr;
    a->storage.assign(static_cast<std::size_t>(size), 0);
    return a->storage.data();
}

TEST(ContinualObject, BlockLayoutInOrder) {
    T::TailCounts c;
    c.modelCount = 2;
    c.historyLength = 10;
    c.scaleKeyCount = 1;
    c.rotationKeyCount = 0;
    c.colourKeyCount = 3;
    c.objectCount = 5;
    c.extraMode = 2;
    // Worked through for these counts, the parts start at 32, 352, 512, 640, 704, 960 and 1280,
    // and the block ends at 1760. Each key list takes 64 bytes for every key plus one closing
    // segment, so one key takes 128 bytes and no keys still take 64.
    const T::TailBlockLayout l = T::tailBlockLayout(c);
    EXPECT_EQ(l.history, 32u);
    EXPECT_EQ(l.shape, 32u + 320u);
    EXPECT_EQ(l.scaleSegments, l.shape + 160u);  // 16 bytes of velocity per point
    EXPECT_EQ(l.rotationSegments, l.scaleSegments + 128u);
    EXPECT_EQ(l.colourSegments, l.rotationSegments + 64u);
    EXPECT_EQ(l.objects, l.colourSegments + 256u);
    EXPECT_EQ(l.deferred, l.objects + 320u);
    EXPECT_EQ(l.total, l.deferred + 480u);
    // Without the extra mode the deferred part is empty, so its start and the end of the block
    // coincide.
    c.extraMode = 0;
    c.historyLength = -4;  // a negative count takes nothing
    EXPECT_EQ(T::tailBlockLayout(c).deferred, T::tailBlockLayout(c).total);
    EXPECT_EQ(T::tailBlockLayout(c).shape, T::tailBlockLayout(c).history);

    Allocation small;
    small.give = true;
    T::TailBlockLayout got{};
    // The counts still hold the changes made above, so this is the block without history or
    // deferred part. The layout handed back must give the same total that the callback was asked
    // for.
    EXPECT_NE(T::allocateTailBlock(c, recordAllocation, &small, nullptr, &got), nullptr);
    EXPECT_EQ(small.asked, got.total);
}

TEST(ContinualObject, LargeHistoryIsRefusedNotWrapped) {
    struct Case {
        std::int32_t history, objects;
        std::uint64_t atLeast;
    };
    // 2^27 points of 32 + 16 bytes pass 4 GiB: a 32-bit sum would wrap to a small block.
    for (const Case& c : {Case{1 << 27, 0, 6ull << 30}, Case{1 << 28, 0, 12ull << 30}, Case{0, 1 << 30, 64ull << 30}}) {
        // The lower bounds come from the sizes per item: 2^28 points of 48 bytes make 12 GiB, and
        // 2^30 objects of 64 bytes make 64 GiB.
        T::TailCounts counts;
        counts.historyLength = c.history;
        counts.objectCount = c.objects;
        Allocation a;
        // A known line is put at level 2 first, so a "null ptr" line left by the previous case
        // cannot satisfy the check below.
        Printer::GetInstance()->Print(2, "marker");
        EXPECT_EQ(T::allocateTailBlock(counts, recordAllocation, &a, nullptr, nullptr), nullptr);
        // Only a lower bound, because the block's head and the closing segments come on top of the
        // points and objects.
        EXPECT_GE(a.asked, c.atLeast) << c.history;
        EXPECT_EQ(a.asked, T::tailBlockLayout(counts).total);
        EXPECT_NE(lastLine(2).find("null ptr"), std::string::npos);
    }
    // Without an allocator callback the result is null as well; nothing is called through the null
    // pointer.
    T::TailCounts none;
    EXPECT_EQ(T::allocateTailBlock(none, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(ContinualObject, ModelCountLimit) {
    // Eight is still accepted; the ninth model is refused and reported at level 3.
    EXPECT_TRUE(T::checkModelCount(8, nullptr));
    EXPECT_FALSE(T::checkModelCount(9, nullptr));
    EXPECT_NE(lastLine(3).find("しっぽオブジェクトの描画オブジェクトリスト数が多すぎです。"), std::string::npos);
}

TEST(ContinualObject, ModelsByWeight) {
    T::ModelEntry entries[2];
    entries[0].weight = 1;
    entries[1].weight = 3;
    float weights[2];
    // Weights 1 and 3 sum to 4, so the shares are 0.25 and 0.75. They are single shares, not
    // running sums.
    T::normaliseWeights(entries, 2, weights);
    EXPECT_FLOAT_EQ(weights[1], 0.75f);
    std::vector<T::TailObject> objects(4000);
    EffectRandom random(9);
    T::buildObjects(objects.data(), 4000, entries, weights, 2, T::TailSettings{}, random);
    // About 3000 of the 4000 objects should take model 1. The tolerance lets 2880 to 3120 pass,
    // more than four standard deviations each way, and the fixed seed makes the result repeatable.
    int second = 0;
    for (const T::TailObject& o : objects) second += o.model == 1;
    EXPECT_NEAR(second / 4000.0, 0.75, 0.03);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(T::chooseModel(zero, 3, 0.5f), 0);  // all weights 0: the first model
    // A draw equal to the first share still belongs to the first model; the next step above it
    // goes to the second.
    EXPECT_EQ(T::chooseModel(weights, 2, 0.25f), 0);
    EXPECT_EQ(T::chooseModel(weights, 2, 0.2500001f), 1);
}

TEST(ContinualObject, Spacings) {
    T::ModelEntry entries[3];
    // The whole weight lies on the first model, so the choice of model does not vary between the
    // objects here.
    float weights[3] = {1, 0, 0};
    T::TailSettings s;
    s.spacingBase = 2;
    s.spacingRange = 1;
    s.spacingMode = 1;
    T::TailObject objects[8];
    EffectRandom random(4);
    const float total = T::buildObjects(objects, 8, entries, weights, 3, s, random);
    // In this mode only every fourth object carries a spacing, and those between are set to zero.
    for (int j : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(objects[j].spacing, 0.0f) << j;
    for (int j : {3, 7}) {
        // The spacing is the base plus a random part below the range: from 2 up to, but not
        // including, 3.
        EXPECT_GE(objects[j].spacing, 2.0f) << j;
        EXPECT_LT(objects[j].spacing, 3.0f) << j;
    }
    EXPECT_FLOAT_EQ(total, objects[3].spacing + objects[7].spacing);
    s.spacingMode = 5;  // no spacing of its own
    T::buildObjects(objects, 2, entries, weights, 3, s, random);
    EXPECT_EQ(objects[1].spacing, 0.0f);
    s.spacingMode = 0;
    EXPECT_EQ(T::buildObjects(objects, 1, entries, weights, 3, s, random), 0.0f);  // one object: no total
}

// The flip kinds follow the same rule as the shared random sign: 1 is always mirrored and 2 is
// drawn for each object. With the flag values set here, both seed triples repeat their first value
// on the other axes, which keeps the random scale uniform.
TEST(ContinualObject, SeedsFlipsAndAges) {
    T::ModelEntry entries[1];
    entries[0].weight = 1;
    entries[0].xFlipKind = 1;
    entries[0].yFlipKind = 2;
    entries[0].flags = 8;
    entries[0].startFrameBase = 2;
    float weights[1] = {1};
    T::TailSettings s;
    s.tailFlags = 2;
    std::vector<T::TailObject> objects(400);
    EffectRandom random(12);
    T::buildObjects(objects.data(), 400, entries, weights, 1, s, random);
    int yMirrored = 0;
    for (const T::TailObject& o : objects) {
        EXPECT_EQ(o.xFlip, -1);
        yMirrored += o.yFlip == -1;
        EXPECT_EQ(o.scaleSeeds[1], o.scaleSeeds[0]);
        EXPECT_EQ(o.scaleSeeds[2], o.scaleSeeds[0]);
        EXPECT_EQ(o.modelScaleSeeds[2], o.modelScaleSeeds[0]);
        // Seeds stay within -127 to 127, so dividing by 127 never leaves the range -1 to 1; a seed
        // of -128 would.
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(int(o.rotationSeeds[i])), 127);
        // A start frame of 2 becomes an age of 10000, since a frame counts as 5000 time units.
        EXPECT_EQ(o.age, 10000);
    }
    // Of 400 even draws 200 are expected, with a standard deviation of 10, so the limits lie five
    // deviations away.
    EXPECT_GT(yMirrored, 150);
    EXPECT_LT(yMirrored, 250);
}

TEST(ContinualObject, KeySegmentsAndCurves) {
    // The fourth component of a key is its position on the curve, here 0 and 0.5.
    const Vector keys[2] = {{0, 0, 0, 0.0f}, {2, 4, 6, 0.5f}};
    // The array needs one segment more than there are keys, for the closing one.
    T::KeySegment segments[3];
    T::buildSegments(keys, 2, segments, nullptr);
    EXPECT_EQ(segments[2].position, 1.0f);  // the closing segment repeats the last key
    EXPECT_EQ(segments[2].value.y, 4.0f);
    EXPECT_EQ(segments[0].length, 0.5f);
    EXPECT_EQ(segments[1].length, 0.5f);
    // 0.25 is halfway between the keys at 0 and 0.5, so x is halfway from 0 to 2. Past the last
    // key the curve holds that key's value.
    const Vector mid = T::curveAt(segments, 2, 0.25f);
    EXPECT_FLOAT_EQ(mid.x, 1.0f);
    EXPECT_FLOAT_EQ(T::curveAt(segments, 2, 0.75f).z, 6.0f);
    // The three factors multiply the key values by axis: the last key's x of 2 becomes 4.
    const float rows[3] = {2, 1, 1};
    T::buildSegments(keys, 2, segments, rows);
    EXPECT_FLOAT_EQ(T::curveAt(segments, 2, 0.5f).x, 4.0f);
    // Even without keys one segment is written, so the caller must provide room for it; the curve
    // then gives zero.
    T::KeySegment empty[1];
    T::buildSegments(nullptr, 0, empty, nullptr);
    EXPECT_EQ(empty[0].position, 1.0f);
    EXPECT_EQ(T::curveAt(empty, 0, 0.3f).x, 0.0f);
}

TEST(ContinualObject, SpinPathSizeAndCurve) {
    const Vector speed(1, 0, 0, 0);
    // The angle grows by speed times frames: 5 + 1 * 10. An angle grown as large as 10000001
    // starts again at 0, but only on an axis that turns; with zero speed it is left alone.
    EXPECT_EQ(T::spin(Vector(5, 0, 0, 0), speed, 10).x, 15.0f);
    EXPECT_EQ(T::spin(Vector(10000001, 0, 0, 0), speed, 10).x, 0.0f);
    EXPECT_EQ(T::spin(Vector(10000001, 0, 0, 0), Vector(0, 0, 0, 0), 10).x, 10000001.0f);

    T::TailObject o{};
    o.spacing = 3;
    o.scale = Vector(1, -2, 3, 0);
    // Mode 0 takes the spacing as it is, while mode 1 multiplies it by the object's scale. The
    // negative y scale must not make the size negative, and a negative spacing gives 0.
    EXPECT_EQ(T::pathSize(o, 0), 3.0f);
    EXPECT_NEAR(T::pathSize(o, 1), 6.0f, 1e-5f);
    o.spacing = -1;
    EXPECT_EQ(T::pathSize(o, 1), 0.0f);

    // The middle point only pulls the curve: halfway along, y is 0.5 * 1, so the curve does not
    // pass through b. A path of almost no length gives the first point instead of dividing by that
    // length.
    const Vector a(0, 0, 0, 1), b(1, 1, 0, 1), c(2, 0, 0, 1);
    EXPECT_FLOAT_EQ(T::curvePoint(a, b, c, 2, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(T::curvePoint(a, b, c, 2, 2).x, 2.0f);
    EXPECT_FLOAT_EQ(T::curvePoint(a, b, c, 2, 1).y, 0.5f);
    EXPECT_FLOAT_EQ(T::curvePoint(a, b, c, 0.0001f, 1).x, 0.0f);
}

TEST(ContinualObject, PlacementAndDrawOrder) {
    T::TailObject objects[4] = {};
    for (T::TailObject& o : objects) o.spacing = 1;
    // Each length belongs to the gap between two points, so n points use the first n - 1 entries.
    // With three points the path is 1.5 + 0.5 = 2, and an object exactly at its end still counts.
    const float lengths[3] = {1.5f, 0.5f, 0};
    EXPECT_EQ(T::placeObjects(objects, 4, lengths, 1), 0);  // one point: no path
    EXPECT_EQ(T::placeObjects(objects, 4, lengths, 2), 2);  // 0 and 1 within 1.5
    EXPECT_EQ(T::placeObjects(objects, 4, lengths, 3), 3);  // 0, 1, 2 within 2
    std::int32_t order[3];
    // Mode 2 writes the indices from last to first, mode 0 in ascending order.
    T::drawOrder(3, 2, order);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[2], 0);  // the object nearest the head last
    T::drawOrder(3, 0, order);
    EXPECT_EQ(order[0], 0);
}

TEST(ContinualObject, ObjectScaleAndMatrix) {
    T::TailObject o{};
    o.scale = Vector(2, 1, 0.5f, 0);
    o.modelScaleSeeds[0] = 127;
    o.modelScaleSeeds[1] = -127;
    const float base[3] = {1, 1, 1}, range[3] = {0.5f, 0.5f, 0};
    // A seed of 127 adds the full range and -127 takes it away: x is 2 * (1 + 0.5) and y is 1 * (1
    // - 0.5). With no range, z keeps its own scale.
    const Vector s = T::objectScale(o, base, range);
    EXPECT_FLOAT_EQ(s.x, 3.0f);
    EXPECT_FLOAT_EQ(s.y, 0.5f);
    EXPECT_FLOAT_EQ(s.z, 0.5f);
    EXPECT_TRUE(T::drawsScale(s));
    EXPECT_FALSE(T::drawsScale(Vector(0, 0, 0, 0)));
    // One axis other than zero is enough for the object to be drawn.
    EXPECT_TRUE(T::drawsScale(Vector(0, 0, 1, 0)));

    const Matrix44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Matrix44 turn = identity;  // a quarter turn about z: x to y
    turn.row[0] = Vector(0, 1, 0, 0);
    turn.row[1] = Vector(-1, 0, 0, 0);
    // The order is what counts here: (1, 0, 0) goes to (2, 0, 0), then (0, 2, 0), then (5, 2, 0).
    // Turning before scaling would leave y at 1, because the y scale is 1.
    Matrix44 m = T::objectMatrix(Vector(2, 1, 1, 0), turn, identity, Vector(5, 0, 0, 1), 1, 1);
    Vector p;
    m.transformPoint(p, Vector(1, 0, 0, 1));  // scaled to 2, turned to y, moved by 5 in x
    EXPECT_NEAR(p.x, 5, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    m = T::objectMatrix(Vector(2, 1, 1, 0), turn, identity, Vector(5, 0, 0, 1), -1, 1);
    m.transformPoint(p, Vector(1, 0, 0, 1));  // mirrored along x first
    EXPECT_NEAR(p.y, -2, 1e-5f);
}

}  // namespace
