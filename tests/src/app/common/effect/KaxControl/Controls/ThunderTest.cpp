// The thunder bolt's limits and sorted lists (an overlong list fails, it does not stop) and
// its three target controls.
#include <app/common/effect/KaxControl/Controls/Thunder/Thunder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace TH = vireo::effect::KaxControl::Controls::Thunder;

// The translation sits in the fourth row, as in the caster matrix further down. The vertex test
// copies this matrix and changes only the diagonal to get a pure scale.
const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

TEST(ThunderControl, JointAndVertexLimits) {
    // The joint limit is inclusive: 256 pass and 257 are refused.
    EXPECT_TRUE(TH::checkJoints(nullptr, 256));
    EXPECT_FALSE(TH::checkJoints(nullptr, 257));
    struct Case {
        std::int32_t vertices;
        bool origin;
        bool accepted;
        std::int32_t count;
    };
    // The limit of 128 applies to the vertices alone, and the origin's extra target is added after
    // that check. So 128 with an origin is accepted and gives 129 targets, while 129 plain
    // vertices are refused. No vertices with an origin still give one target.
    for (const Case& c : {Case{128, false, true, 128}, Case{129, false, false, 0}, Case{128, true, true, 129},
                          Case{0, true, true, 1}}) {
        // Starting at -1 shows that a refused call also writes the count, setting it to 0.
        std::int32_t count = -1;
        EXPECT_EQ(TH::vertexTargetCount(nullptr, c.vertices, c.origin, count), c.accepted) << c.vertices;
        EXPECT_EQ(count, c.count) << c.vertices;
    }
}

// Builds packed colour entries in which the key alone is set and all other bytes stay zero. The
// key is copied bytewise because the entries live in a plain byte buffer.
std::vector<std::uint8_t> colourList(const std::vector<float>& keys) {
    std::vector<std::uint8_t> bytes(keys.size() * TH::kColourEntrySize);
    for (std::size_t i = 0; i < keys.size(); ++i)
        std::memcpy(bytes.data() + i * TH::kColourEntrySize + TH::kColourKeyOffset, &keys[i], 4);
    return bytes;
}

TEST(ThunderControl, ColourEntriesOutOfOrderSortByKey) {
    const std::vector<std::uint8_t> bytes = colourList({0.75f, 0.0f, 1.0f, 0.25f});
    std::int32_t order[4];
    // The sort leaves the entries in place and writes their indices in ascending key order: 0.0 at
    // index 1, 0.25 at 3, 0.75 at 0 and 1.0 at 2.
    ASSERT_TRUE(TH::sortListIndices(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4,
                                    TH::kColourEntrySize, TH::kColourKeyOffset, TH::kColourTooMany, order));
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(order[2], 0);
    EXPECT_EQ(order[3], 2);
}

TEST(ThunderControl, OverlongOrUnfittingListsFailConstruction) {
    // 255 entries are accepted; 256 used to stop the program and now fail the control.
    for (std::int32_t count : {255, 256, 300}) {
        // All width keys are zero here, so the 255 case also shows that equal keys are accepted.
        std::vector<std::uint8_t> widths(count * TH::kWidthEntrySize, 0);
        std::vector<std::int32_t> order(count);
        EXPECT_EQ(TH::sortListIndices(nullptr, widths.data(), static_cast<std::uint32_t>(widths.size()), count,
                                      TH::kWidthEntrySize, 0, TH::kWidthTooMany, order.data()),
                  count == 255)
            << count;
    }
    // Two entries of data with a claimed count of three must be refused, since the third would be
    // read past the end.
    const std::vector<std::uint8_t> bytes = colourList({1, 2});
    std::int32_t order[3];
    EXPECT_FALSE(TH::sortListIndices(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 3,
                                     TH::kColourEntrySize, TH::kColourKeyOffset, TH::kColourTooMany, order));
    // A null list fails as soon as it claims an entry, but a null list of no entries is valid.
    EXPECT_FALSE(TH::sortListIndices(nullptr, nullptr, 0, 1, TH::kColourEntrySize, TH::kColourKeyOffset,
                                     TH::kColourTooMany, order));
    EXPECT_TRUE(TH::sortListIndices(nullptr, nullptr, 0, 0, TH::kColourEntrySize, TH::kColourKeyOffset,
                                    TH::kColourTooMany, order));
}

TEST(ThunderControl, RibbonKinds) {
    // The second argument changes the result only together with 0x20 in the first: 0 and 1 both
    // give 2 without it, while 0 and 7 give 3 and 4 with it.
    EXPECT_EQ(TH::ribbonKind(0, 0), 2);
    EXPECT_EQ(TH::ribbonKind(0, 1), 2);
    EXPECT_EQ(TH::ribbonKind(0x20, 0), 3);
    EXPECT_EQ(TH::ribbonKind(0x20, 7), 4);
}

TEST(ThunderControl, NormalTargetsWithOffsetsOfEachKind) {
    std::uint8_t bytes[3 * TH::kNormalPointSize] = {};
    // Writes one raw point record: x at byte 0, three single bytes from 12 and three floats from
    // 16. y and z keep the zeros of the array, so the y and z results below are pure offset.
    auto put = [&](int i, float x, std::uint8_t fixed, std::uint8_t kind, std::uint8_t flags, float range) {
        std::uint8_t* at = bytes + i * TH::kNormalPointSize;
        std::memcpy(at, &x, 4);
        at[12] = fixed, at[13] = kind, at[14] = flags;
        for (int k = 0; k < 3; ++k) std::memcpy(at + 16 + 4 * k, &range, 4);
    };
    put(0, 10, 1, 1, 1, 2);  // positive offsets
    put(1, 20, 0, 2, 1, 2);  // negative offsets
    put(2, 30, 0, 0, 0, 2);  // no offset
    TH::NormalPoint points[3];
    ASSERT_TRUE(TH::readNormalPoints(bytes, sizeof bytes, 3, points));
    // One byte short of three records is refused. The points read just before are still used
    // below, so a refused read must leave them intact.
    EXPECT_FALSE(TH::readNormalPoints(bytes, sizeof bytes - 1, 3, points));
    TH::ThunderTarget targets[3];
    TH::setupNormalTargets(points, 3, targets);
    EXPECT_EQ(targets[0].fixed, 1);
    EXPECT_EQ(targets[1].fixed, 0);
    EffectRandom random;
    // The offsets are drawn anew on each call, so the ranges are checked over many draws. Target 0
    // stays within 10 to 10 + 2 and target 1 within -2 to 0 on y. Target 2 has a range of 2 as
    // well, yet stays exactly at 30 because its kind selects no offset.
    for (int n = 0; n < 100; ++n) {
        TH::calcNormalTargets(points, 3, targets, random);
        EXPECT_GE(targets[0].world.x, 10.0f);
        EXPECT_LE(targets[0].world.x, 12.0f);
        EXPECT_LE(targets[1].world.y, 0.0f);
        EXPECT_GE(targets[1].world.y, -2.0f);
        EXPECT_EQ(targets[2].world.x, 30.0f);
        EXPECT_EQ(targets[2].world.z, 0.0f);
    }
}

TEST(ThunderControl, VertexTargetsKeepTheOriginStillAndCasterTargetsFollow) {
    TH::ThunderTarget targets[3] = {};
    targets[1].local = Vector(1, 0, 0, 1);
    targets[2].local = Vector(0, 1, 0, 1);
    Matrix44 local = kIdentity;
    local.row[0].x = local.row[1].y = local.row[2].z = 2.0f;  // scale 2
    const float jitter[3] = {0.1f, 0.1f, 0.1f};
    EffectRandom random;
    // With the origin flag set, slot 0 gets no jitter and must stay at exactly 0. The others scale
    // from 1 to 2, and the tolerance of 0.2 covers a jitter of 0.1 even if the scale doubles it.
    TH::calcVertexTargets(targets, 3, true, local, jitter, random);
    EXPECT_EQ(targets[0].world.x, 0.0f);
    EXPECT_NEAR(targets[1].world.x, 2.0f, 0.2f);
    EXPECT_NEAR(targets[2].world.y, 2.0f, 0.2f);

    const Matrix44 caster{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
    TH::ThunderTarget pair[2] = {};
    // The first target takes the caster's translation (1, 2, 3). No second matrix is given, and
    // the second target stays at zero.
    TH::calcCasterTargets(pair, &caster, nullptr);
    EXPECT_EQ(pair[0].world.z, 3.0f);
    EXPECT_EQ(pair[1].world.x, 0.0f);
    TH::TargetBlock block{2, pair};
    ControlBounds box;
    // The targets pass through the matrix before they are boxed: (1, 2, 3) becomes (2, 4, 6) and
    // the zero point becomes (1, 2, 3). That gives a minimum x of 1 and a maximum z of 6.
    ASSERT_TRUE(TH::targetBounds(block, caster, box));
    EXPECT_EQ(box.minimum.x, 1.0f);
    EXPECT_EQ(box.maximum.z, 6.0f);
    // A block without targets has no bounds, which is reported as failure.
    EXPECT_FALSE(TH::targetBounds(TH::TargetBlock{}, caster, box));
}

}  // namespace
