// The screen-environment cache with a counting evaluator, and the data sheet's small helpers.
#include <app/common/scene/datasheet/SceneDataSheetUtil.h>
#include <app/common/scene/datasheet/ScreenEnvCache.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo::scene::test {
namespace {
namespace Math = ::Varn::Kiva::Engine::Math;

// These tests drive the screen-environment cache through a fake evaluator, then check the data
// sheet's free helper functions one group at a time. In the cache tests, acquire() takes four
// pairs of source and layer and fills four block pointers. Each pair the cache doesn't hold
// reaches the evaluator, which logs it here, so the size of this list is the number of misses. The
// evaluator, the grid half cell and the player state source are shared settings, so a test that
// changes one puts it back before the next test runs.
std::vector<std::pair<const void*, std::int32_t>> gEvaluated;

// Marks the block with the layer so a test can see which pair a block holds.
void countingEvaluator(ScreenEnvParameters* out, ScreenEnvObject* source, std::int32_t layer) {
    // The log keeps call order as well as the count, so a test can compare the whole list and see
    // which pairs missed and in what sequence.
    gEvaluated.emplace_back(source, layer);
    std::memcpy(reinterpret_cast<std::uint8_t*>(out), &layer, sizeof layer);
}

// Reads back what countingEvaluator wrote into the first four bytes. The copy goes through memcpy
// because the block is not an int32 object and must not be read through an int32 pointer.
std::int32_t layerOf(const ScreenEnvParameters* block) {
    std::int32_t layer;
    std::memcpy(&layer, reinterpret_cast<const std::uint8_t*>(block), sizeof layer);
    return layer;
}

// Gives each test an empty cache and an empty log. The evaluator has to be in place before the
// first acquire(), since a miss calls it at once.
class ScreenEnvCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEvaluated.clear();
        setScreenEnvEvaluator(&countingEvaluator);
        cache_ = std::make_unique<ScreenEnvCacheContainer>();
    }
    // The evaluator is set outside the cache object, so destroying the cache doesn't remove it.
    // Without this reset the counting function would stay installed for later tests.
    void TearDown() override { setScreenEnvEvaluator(nullptr); }
    // Takes the four pairs flat, so a test reads as one line of requests. Position matters:
    // out_[i] answers the i-th pair.
    void acquire(ScreenEnvObject* a, std::int32_t la, ScreenEnvObject* b, std::int32_t lb, ScreenEnvObject* c,
                 std::int32_t lc, ScreenEnvObject* d, std::int32_t ld) {
        ScreenEnvObject* const sources[4] = {a, b, c, d};
        const std::int32_t layers[4] = {la, lb, lc, ld};
        cache_->acquire(out_, sources, layers);
    }
    // Stand-ins: the cache only compares and hands on the pointers.
    ScreenEnvObject* A = reinterpret_cast<ScreenEnvObject*>(0x1000);
    ScreenEnvObject* B = reinterpret_cast<ScreenEnvObject*>(0x2000);
    std::unique_ptr<ScreenEnvCacheContainer> cache_;
    // These point into the cache's own entries, not at copies, so a later acquire() that reuses an
    // entry changes what an older pointer shows.
    const ScreenEnvParameters* out_[4] = {};
};

TEST_F(ScreenEnvCacheTest, TheSameFourPairsTwiceEvaluateNothingTheSecondTime) {
    // A fresh entry holds a null source and layer -1, a pair that none of the requests below use,
    // so the first acquire() can't hit by accident.
    for (const auto& e : cache_->entries) {
        EXPECT_EQ(nullptr, e.source);
        EXPECT_EQ(-1, e.layer);
    }
    acquire(A, 2, B, 2, A, 3, B, 3);
    EXPECT_EQ(4u, gEvaluated.size());
    const ScreenEnvParameters* first[4];
    // Keeps the pointers of the first round, because the next acquire() writes over out_.
    std::copy(out_, out_ + 4, first);
    acquire(A, 2, B, 2, A, 3, B, 3);
    EXPECT_EQ(4u, gEvaluated.size());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], out_[i]) << i;
    // The same pairs in another order are still found.
    acquire(B, 3, A, 3, B, 2, A, 2);
    EXPECT_EQ(4u, gEvaluated.size());
    // The pair (B, 3) was fourth in the first round and is first now. It gets the same block, so
    // lookup goes by the pair and not by its position in the request.
    EXPECT_EQ(first[3], out_[0]);
}

TEST_F(ScreenEnvCacheTest, ANewHourKeepsTheLayerThreeEntriesAndOverwritesTheOthers) {
    acquire(A, 2, B, 2, A, 3, B, 3);
    // Remembers where the two layer 3 entries live, so the test can show below that they are
    // reused in place, not moved or evaluated again.
    ScreenEnvChache* a3 = cache_->find(A, 3);
    ScreenEnvChache* b3 = cache_->find(B, 3);
    gEvaluated.clear();
    // Layers move on by one: (A, 3) and (B, 3) are hits though they now stand first, while (A, 4)
    // and (B, 4) miss. The misses may only take entries that this request doesn't need;
    // overwriting a layer 3 entry would spoil a block already handed out through out_[0] or
    // out_[1].
    acquire(A, 3, B, 3, A, 4, B, 4);
    EXPECT_EQ((std::vector<std::pair<const void*, std::int32_t>>{{A, 4}, {B, 4}}), gEvaluated);
    EXPECT_EQ(&a3->parameters, out_[0]);
    EXPECT_EQ(&b3->parameters, out_[1]);
    EXPECT_EQ(4, layerOf(out_[2]));
    EXPECT_EQ(4, layerOf(out_[3]));
    // The layer 2 pairs are gone because their entries were the ones overwritten.
    EXPECT_EQ(nullptr, cache_->find(A, 2));
    EXPECT_EQ(nullptr, cache_->find(B, 2));
}

TEST_F(ScreenEnvCacheTest, TwoIdenticalNewRequestsTakeAnEntryEachAndClearEmptiesAll) {
    // A duplicate inside one request is not merged when it is new: both (A, 1) requests miss and
    // each is evaluated into its own entry, giving four evaluations for two distinct pairs.
    acquire(A, 1, A, 1, B, 1, B, 1);
    EXPECT_EQ(4u, gEvaluated.size());
    EXPECT_NE(out_[0], out_[1]);
    gEvaluated.clear();
    acquire(A, 1, A, 1, B, 1, B, 1);  // found: both share the first entry of the pair
    EXPECT_TRUE(gEvaluated.empty());
    EXPECT_EQ(out_[0], out_[1]);
    cache_->clear();
    // After clear() an old pair must not be found, even though it was a hit a moment ago.
    EXPECT_EQ(nullptr, cache_->find(A, 1));
}

TEST(SceneDataSheetHelpers, VectorsMatricesAndWords) {
    // Only x, y and z take part: the length is sqrt(9 + 16) = 5, giving 3/5 and 4/5, while w
    // passes through as 7.
    const Math::Vector n = normalizeVector3(Math::Vector(3.0f, 0.0f, 4.0f, 7.0f));
    EXPECT_NEAR(0.6f, n.x, 1e-6f);
    EXPECT_NEAR(0.8f, n.z, 1e-6f);
    EXPECT_EQ(7.0f, n.w);
    // There is no guard for a zero length. The division gives a value that is not finite, so a
    // caller has to rule out zero vectors itself.
    EXPECT_FALSE(std::isfinite(normalizeVector3(Math::Vector(0, 0, 0, 1)).x));

    Math::Matrix44 m;
    // Angles of 400 and -200 degrees lie outside one half turn either way, so the inverse is
    // checked on a matrix built from wrapped angles plus a translation.
    makeMatrixFromEuler(m, Math::Vector(1, 2, 3, 1), Math::Vector(30, 400, -200, 0));
    const Math::Matrix44 inverse = invertMatrix4(m);
    Math::Matrix44 product;
    m.multiply(product, inverse);
    // A matrix times its inverse must be the identity: 1 on the diagonal, 0 elsewhere, within
    // rounding.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, (&product.row[r].x)[c], 1e-5f) << r << c;
    Math::Matrix44 singular{};
    // As with the zero vector, a matrix without an inverse is not reported; the result simply
    // isn't finite.
    EXPECT_FALSE(std::isfinite(invertMatrix4(singular).row[0].x));

    std::uint32_t words[16];
    for (std::uint32_t i = 0; i < 16; ++i) words[i] = i * 11;
    // The fourteenth word is index 13, and 13 x 11 = 143.
    EXPECT_EQ(143u, returnFourteenthWord(words));
    clearFourWords(words);
    EXPECT_EQ(0u, words[0] | words[1] | words[2] | words[3]);
    // Word 4 still holds 4 x 11, so the clear stops after words 0 to 3.
    EXPECT_EQ(44u, words[4]);
}

TEST(SceneDataSheetHelpers, LaneDivisionSignSelectionFloorAndWordBits) {
    // Each lane is divided by its own partner. The quotients are exact in binary, which is why the
    // checks below can use plain equality.
    const Math::Vector q = divideComponents(Math::Vector(1, -6, 9, 2), Math::Vector(2, 3, -3, 0.5f));
    EXPECT_EQ(0.5f, q.x);
    EXPECT_EQ(-2.0f, q.y);
    EXPECT_EQ(-3.0f, q.z);
    EXPECT_EQ(4.0f, q.w);
    // Zero (and negative zero) counts as not negative.
    const Math::Vector s = selectBySign(Math::Vector(-1, 0, -0.0f, 5), Math::Vector(10, 11, 12, 13),
                                        Math::Vector(20, 21, 22, 23));
    EXPECT_EQ(10.0f, s.x);
    EXPECT_EQ(21.0f, s.y);
    EXPECT_EQ(22.0f, s.z);
    EXPECT_EQ(23.0f, s.w);
    const struct {
        float in, out;
    } floors[] = {{1.5f, 1.0f}, {-1.5f, -2.0f}, {-2.0f, -2.0f}, {0.25f, 0.0f}, {1e20f, 1e20f}};
    // Floor goes towards minus infinity, so -1.5 becomes -2 where a cast would give -1. The 1e20
    // case is far beyond the range of an int and must come back unchanged.
    for (const auto& c : floors) EXPECT_EQ(c.out, floorFloat(c.in)) << c.in;

    const std::uint32_t words[4] = {0x1u, 0x80000000u, 0u, 0x10u};
    const FourWords copy = copyFourWords(words);
    EXPECT_EQ(0, std::memcmp(copy.words, words, sizeof words));
    EXPECT_TRUE(testBitInWords(words, 0));
    EXPECT_FALSE(testBitInWords(words, 1));
    // Bits count from the lowest bit of word 0. Bit 63 is bit 31 of word 1, and bit 100 is bit 4
    // of word 3, since 100 = 3 x 32 + 4.
    EXPECT_TRUE(testBitInWords(words, 63));
    EXPECT_FALSE(testBitInWords(words, 64));
    EXPECT_TRUE(testBitInWords(words, 100));
}

TEST(SceneDataSheetHelpers, SearchItemGettersReadTheLowByteAndBitsTwentyToTwentySeven) {
    std::uint32_t row[8];
    // The bits around the two fields are set on purpose, so a getter that forgets its mask fails.
    // For k = 0 the word is 0xF100FFA0: low byte 0xA0, bits 20 to 27 equal to 0x10, with ones in
    // bits 8 to 15 and 28 to 31.
    for (std::uint32_t k = 0; k < 8; ++k) row[k] = ((0x10u + k) << 20) | (0xA0u + k) | 0x0FF00u | 0xF0000000u;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (std::uint32_t k = 0; k < 8; ++k) {
        // The getters come in pairs per word: the even index reads the low byte, the odd one the
        // upper field.
        EXPECT_EQ(0xA0u + k, kSearchItemGetters[2 * k](bytes)) << k;
        EXPECT_EQ(0x10u + k, kSearchItemGetters[2 * k + 1](bytes)) << k;
    }
    const std::uint32_t count = 0xAB123456u;
    // The top byte 0xAB must be masked off and not leak into the count.
    EXPECT_EQ(0x123456u, countWordLow24(reinterpret_cast<const std::uint8_t*>(&count)));
}

TEST(SceneDataSheetHelpers, EulerAnglesWrapAndRotateXThenYThenZ) {
    Math::Matrix44 a, b;
    makeMatrixFromEuler(a, Math::Vector(0, 0, 0, 1), Math::Vector(0, 90, 0, 0));
    // 450 degrees is one full turn plus 90, so this yaw must match the 90 degrees about y in the
    // first matrix.
    makeMatrixFromYaw(b, Math::Vector(5, 6, 7, 1), 450.0f);
    Math::Vector v;
    // A quarter turn about y carries +x to -z, which fixes the direction of positive angles.
    a.transformDirection(v, Math::Vector(1, 0, 0, 0));
    EXPECT_NEAR(0.0f, v.x, 1e-6f);
    EXPECT_NEAR(-1.0f, v.z, 1e-6f);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(a.row[r].x, b.row[r].x, 1e-5f);
    // The position lands in row 3, so vectors multiply from the left.
    EXPECT_EQ(5.0f, b.row[3].x);
    EXPECT_EQ(1.0f, b.row[3].w);
}

TEST(SceneDataSheetHelpers, GridSnapLeavesTheRemainderAfterTheNearestCell) {
    // The half cell is shared by all callers, so the old value is kept and put back once the snap
    // checks are done.
    const float before = gridHalfCell();
    setGridHalfCell(0.5f);
    const struct {
        float x, rest;
    } cases[] = {{1.7f, -0.3f}, {-1.7f, 0.3f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {2.0f, 0.0f}, {0.2f, 0.2f}};
    // With a half cell of 0.5 the cells are 1 wide. 1.7 is nearest to 2 and leaves -0.3. Exact
    // halves go away from zero: 0.5 snaps to 1 and leaves -0.5, and -0.5 snaps to -1 and leaves
    // 0.5.
    for (const auto& c : cases) EXPECT_NEAR(c.rest, gridSnapRemainder(Math::Vector(c.x, 0, 0, 0)).x, 1e-6f) << c.x;
    // The snap matrix turns by the remainder's degrees and stands at the position.
    Math::Matrix44 snap;
    makeGridSnapMatrix(snap, Math::Vector(1.7f, 0.0f, 90.6f, 1.0f));  // remainders -0.3, 0, -0.4 degrees
    Math::Matrix44 turn;
    // The expected turn is built at the origin, so only the three rotation rows are compared with
    // it; row 3 is checked on its own.
    makeMatrixFromEuler(turn, Math::Vector(0, 0, 0, 0), Math::Vector(-0.3f, 0.0f, -0.4f, 0.0f));
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(turn.row[r].x, snap.row[r].x, 1e-5f) << r;
        EXPECT_NEAR(turn.row[r].y, snap.row[r].y, 1e-5f) << r;
        EXPECT_NEAR(turn.row[r].z, snap.row[r].z, 1e-5f) << r;
    }
    EXPECT_EQ(1.7f, snap.row[3].x);
    EXPECT_EQ(90.6f, snap.row[3].z);
    EXPECT_EQ(1.0f, snap.row[3].w);
    setGridHalfCell(before);
    const Math::Vector f = floorVector(Math::Vector(-1.5f, 1.5f, -0.0f, 2.0f));
    // The two differ below zero: -1.5 floors to -2 but truncates to -1.
    const Math::Vector t = truncateVector(Math::Vector(-1.5f, 1.5f, -0.2f, 2.9f));
    EXPECT_EQ(-2.0f, f.x);
    EXPECT_EQ(1.0f, f.y);
    EXPECT_EQ(-1.0f, t.x);
    EXPECT_EQ(2.0f, t.w);
}

TEST(SceneDataSheetHelpers, BitSearchesStopAtTheirLimits) {
    const struct {
        std::uint32_t w0, w1;
        bool found;
        std::int32_t index;
    } cases[] = {{0, 0, false, 0},          {1, 0, true, 0},         {0x80000000u, 0, true, 31},
                 {0, 1, true, 32},          {0, 0x8000u, true, 47}, {0, 0x10000u, false, 0},
                 {0, 0xFFFF0000u, false, 0}, {4, 0xFFFFFFFFu, true, 2}};
    // The 48-bit search covers word 0 and the low half of word 1. 0x8000 in word 1 is bit 32 + 15
    // = 47, the last one seen; 0x10000 would be bit 48 and counts as nothing found. When both
    // words have bits, the lowest wins, as in the case of 4 giving index 2.
    for (const auto& c : cases) {
        const std::uint32_t words[2] = {c.w0, c.w1};
        std::int32_t index = -7;
        EXPECT_EQ(c.found, findFirstBit48(words, &index)) << std::hex << c.w0 << " " << c.w1;
        // The index is checked only on success, since a failed search makes no promise about it.
        if (c.found) {
            EXPECT_EQ(c.index, index);
            EXPECT_LT(index, 48);
        }
    }
    const std::uint32_t high[4] = {0, 0, 0, 0x40000000u};
    const std::uint32_t top[4] = {0, 0, 0, 0x80000000u};
    std::int32_t index = 0;
    EXPECT_TRUE(findFirstBit128(high, &index));
    EXPECT_EQ(126, index);
    // Bit 126 is the highest this search reports. With only bit 127 set, it answers that nothing
    // was found.
    EXPECT_FALSE(findFirstBit128(top, &index));
}

TEST(SceneDataSheetHelpers, ListsCountersAndSearches) {
    EightEntryList eight;
    // Nine pushes go into eight places. The ninth value, 80, is dropped without a sign to the
    // caller, and the last one kept is 70.
    for (std::int32_t i = 0; i < 9; ++i) eight.push(i * 10);
    EXPECT_EQ(8, eight.count);
    EXPECT_EQ(70, eight.values[7]);

    auto triples = std::make_unique<TripleList>();
    for (std::int32_t i = 0; i < 64; ++i) ASSERT_NE(nullptr, triples->push(1.0f, 2.0f, i));
    // A full list answers null instead of overwriting, so a caller must check the pointer before
    // writing through it. get() answers null in the same way outside 0 to 63.
    EXPECT_EQ(nullptr, triples->push(1.0f, 2.0f, 64));
    EXPECT_EQ(63, triples->get(63)->c);
    EXPECT_EQ(nullptr, triples->get(64));
    EXPECT_EQ(nullptr, triples->get(-1));

    LimitedCounter counter;
    counter.init(2);
    counter.setCount(2);
    // The limit itself is still allowed; only a count above it is over.
    EXPECT_FALSE(counter.isOver());
    counter.setCount(3);
    EXPECT_TRUE(counter.isOver());

    std::int32_t values[] = {1, 3, 3, 7, 9};
    void* elements[5];
    for (int i = 0; i < 5; ++i) elements[i] = &values[i];
    // The element comes first and the key second, and a negative result means the element lies
    // before the key. The subtraction can't overflow with values this small.
    auto compare = [](const void* e, const void* k) -> std::int32_t {
        return *static_cast<const std::int32_t*>(e) - *static_cast<const std::int32_t*>(k);
    };
    const struct {
        std::int32_t key, lower, exact;
    } cases[] = {{0, 0, -1}, {1, 0, 0}, {3, 1, 1}, {4, 3, -1}, {9, 4, 4}, {10, 5, -1}};
    // lowerBound gives the first element not less than the key: 3 finds index 1, the first of its
    // duplicates, 4 finds index 3, and 10 gives 5, the count. findExact answers -1 where the
    // element there doesn't match, so it never reads past the end for key 10.
    for (const auto& c : cases) {
        EXPECT_EQ(c.lower, lowerBound(elements, 5, &c.key, compare)) << c.key;
        EXPECT_EQ(c.exact, findExact(elements, 5, &c.key, compare)) << c.key;
    }
    EXPECT_EQ(-1, findExact(elements, 0, &values[0], compare));
}

TEST(SceneDataSheetHelpers, AiAreaOfAKindThreeInstanceIsTheRandomArea) {
    Layout::VireoLayoutInstanceObject random("m3", 5, 3), other("m1", 5, 1);
    FixedName name = FixedName::fromText("x");
    std::int32_t a = 5, b = 0;
    EXPECT_TRUE(getInstanceAiArea(&random, &name, &a, &b));
    EXPECT_STREQ("AIcomG_AreaRdm", name.c_str());
    EXPECT_EQ(0xfffffff, a);
    EXPECT_EQ(15, b);
    // A refusal still writes: the name is emptied and the first number zeroed, so the random area
    // from the call before doesn't linger.
    EXPECT_FALSE(getInstanceAiArea(&other, &name, &a, &b));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(0, a);
    EXPECT_FALSE(getInstanceAiArea(nullptr, &name, &a, &b));

    // Kind 1: the enemy entry marker's own area; a kind-1 instance of no marker has none.
    Layout::EnemyEntryMarkerInstanceObject enemy("e1", 5, 1);
    enemy.aiAreaName = FixedName::fromText("area_north");
    enemy.aiAreaWords[0] = 7;
    enemy.aiAreaWords[1] = 3;
    EXPECT_TRUE(getInstanceAiArea(&enemy, &name, &a, &b));
    EXPECT_STREQ("area_north", name.c_str());
    EXPECT_EQ(7, a);
    EXPECT_EQ(3, b);
}

TEST(SceneDataSheetHelpers, EntryMarkerFlagsAndParameterNames) {
    Layout::EnemyEntryMarkerInstanceObject enemy("e", 5, 1);
    Layout::NpcEntryMarkerInstanceObject npc("n", 5, 2);
    Layout::VireoLayoutInstanceObject plain("p", 5, 0), kind4("k", 5, 4);
    // Each marker reads its own bit: bit 4 for enemies, bit 1 for NPCs.
    const struct {
        std::uint32_t flags;
        std::int32_t enemyBit, npcBit;
    } cases[] = {{0u, 0, 0}, {1u << 4, 256, 0}, {1u << 1, 0, 256}, {0x12u, 256, 256}, {~0x12u, 0, 0}};
    // A set bit comes back as 256, not as 1. The last case sets every bit except 4 and 1, which
    // shows that no other bit counts.
    for (const auto& c : cases) {
        enemy.paramFlags = npc.paramFlags = c.flags;
        EXPECT_EQ(c.enemyBit, entryMarkerFlagBit(&enemy)) << c.flags;
        EXPECT_EQ(c.npcBit, entryMarkerFlagBit(&npc)) << c.flags;
    }
    EXPECT_EQ(0, entryMarkerFlagBit(&plain));
    EXPECT_EQ(0, entryMarkerFlagBit(nullptr));

    plain.paramName = FixedName::fromText("prm_a");
    plain.worldMatrix.row[3] = Math::Vector(1, 2, 3, 1);
    kind4.paramName = FixedName::fromText("prm_b");
    FixedName name = FixedName::fromText("kept");
    EXPECT_FALSE(getInstanceParamName(&kind4, &name));
    // Unlike getInstanceAiArea, a refusal here leaves the caller's name as it was.
    EXPECT_STREQ("kept", name.c_str());
    EXPECT_FALSE(getInstanceParamName(nullptr, &name));
    EXPECT_TRUE(getInstanceParamName(&plain, &name));
    EXPECT_STREQ("prm_a", name.c_str());
    Math::Matrix44 m;
    m.setIdentity();
    EXPECT_FALSE(getInstanceNameAndMatrix(nullptr, &m, &name));
    EXPECT_FALSE(getInstanceNameAndMatrix(&kind4, &m, &name));
    // The translation is still the identity's 0 after both refusals; the successful call below
    // brings in the instance's world position.
    EXPECT_EQ(0.0f, m.row[3].x);
    EXPECT_TRUE(getInstanceNameAndMatrix(&plain, &m, &name));
    EXPECT_EQ(3.0f, m.row[3].z);
}

TEST(SceneDataSheetHelpers, CountingVisitorStopsAtItsLimit) {
    Layout::VireoLayoutInstanceObject a("a", 0, 1), b("b", 0, 2), c("c", 0, 1), d("d", 0, 1);
    CountingVisitor visitor;
    visitor.test = [](const Layout::VireoLayoutInstanceObject* i) { return i->getBaseObjectParamKind() == 1; };
    visitor.limit = 2;
    EXPECT_TRUE(visitor.accept(&a));
    EXPECT_TRUE(visitor.accept(&b));  // another kind: not counted
    // accept() answers whether the walk should go on. This is the second match, which reaches the
    // limit, so the matching item is counted and the walk told to stop.
    EXPECT_FALSE(visitor.accept(&c));
    EXPECT_EQ(2, visitor.count);
}

// Sits at namespace scope so that the lambda below can read it without a capture and see each new
// value the test sets.
std::int32_t gPlayerControllerState = -1;

TEST(SceneDataSheetHelpers, TheMissionHookSpeedsUpInStateThreeHundredTwo) {
    DespairNpcHook& hook = DespairNpcHook::instance();
    EXPECT_EQ(&hook, &DespairNpcHook::instance());
    EXPECT_FALSE(hook.isActive());  // no player
    EXPECT_EQ(1.0f, hook.getSpeedScale());
    setPlayerControllerStateSource([]() { return gPlayerControllerState; });
    // 301 and 303 are the direct neighbours of the active state, so a range test in place of an
    // exact match would fail here.
    for (std::int32_t state : {-1, 0, 301, 303}) {
        gPlayerControllerState = state;
        EXPECT_FALSE(hook.isActive()) << state;
        EXPECT_EQ(1.0f, hook.getSpeedScale()) << state;
    }
    gPlayerControllerState = 302;
    EXPECT_TRUE(hook.isActive());
    EXPECT_EQ(10.0f, hook.getSpeedScale());
    // The hook is one shared object, so the state source is taken away again to leave it without a
    // player.
    setPlayerControllerStateSource(nullptr);
    gPlayerControllerState = -1;
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// One battle-scene row: ids 1000 + i, values i / 4, weights i - 6, slot flags on the odd
// slots, 4-bit values 15 - i and 1-bit values on slots 0, 4 and 11, laid out in mapped words.
TEST(SceneDataSheetHelpers, BattleSceneGettersReadTheSixGroupsOfTwelve) {
    std::uint8_t row[132] = {};
    auto put = [&](std::uint32_t at, std::uint32_t w) { std::memcpy(row + at, &w, sizeof w); };
    for (std::uint32_t i = 0; i < 12; ++i) {
        put(i * 4, 1000 + i);
        const float v = float(i) / 4.0f;
        std::memcpy(row + 48 + i * 4, &v, sizeof v);
    }
    std::uint32_t weights[3] = {};
    // Four signed bytes go into each word, lowest slot first. The cast to uint8 cuts off the sign
    // bits, which would otherwise run over the higher slots: slots 0 to 3 hold -6 to -3 and make
    // 0xFDFCFBFA.
    for (std::uint32_t i = 0; i < 12; ++i) weights[i / 4] |= std::uint32_t(std::uint8_t(std::int8_t(i) - 6)) << (i % 4 * 8);
    for (std::uint32_t k = 0; k < 3; ++k) put(104 + k * 4, weights[k]);
    std::uint32_t packed[3] = {};
    // Writes into one word only and can't split a value. That is enough here, because the 4-bit
    // fields start at multiples of 4 and so never cross a word boundary.
    auto setBits = [&](std::uint32_t bit, std::uint32_t value) { packed[bit / 32] |= value << (bit % 32); };
    for (std::uint32_t i = 0; i < 12; ++i) {
        setBits(i, i % 2);
        // Bits 0 to 11 hold the flags, 12 to 59 the 4-bit values and 60 to 71 the single bits.
        // Slot 5, for example, starts at bit 32, the first bit of the second word.
        setBits(12 + 4 * i, 15 - i);
        setBits(60 + i, (i == 0 || i == 4 || i == 11) ? 1 : 0);
    }
    setBits(88, 1);  // the table flag, read by no getter
    for (std::uint32_t k = 0; k < 3; ++k) put(116 + k * 4, packed[k]);

    for (std::int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // The getter table has its own order, twelve per group: flags, weights, ids, values,
        // single bits, then 4-bit values. It doesn't follow the order of the fields in the row.
        EXPECT_EQ(std::uint32_t(i % 2), kBattleSceneGetters[i](row));
        EXPECT_EQ(std::uint32_t(i - 6), kBattleSceneGetters[12 + i](row));  // sign-extended
        EXPECT_EQ(std::uint32_t(1000 + i), kBattleSceneGetters[24 + i](row));
        float v;
        // Getters return a plain 32-bit word, so a float arrives as its raw bits and must be
        // copied back, not converted.
        const std::uint32_t bits = kBattleSceneGetters[36 + i](row);
        std::memcpy(&v, &bits, sizeof v);
        EXPECT_FLOAT_EQ(float(i) / 4.0f, v);
        EXPECT_EQ((i == 0 || i == 4 || i == 11) ? 1u : 0u, kBattleSceneGetters[48 + i](row));
        EXPECT_EQ(std::uint32_t(15 - i), kBattleSceneGetters[60 + i](row));
    }
}

}  // namespace
}  // namespace vireo::scene::test
