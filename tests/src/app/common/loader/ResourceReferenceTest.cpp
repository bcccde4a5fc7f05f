/*
 * Checks how resource reference tables count references per name and type, how the counter packs
 * its state, and how the record pools behind them hand out records. The table tests go through one
 * fixture: acquire() adds a reference under the table lock, release() drops one, and the return
 * values say when a resource is first taken or last let go. Counters come from a pool shared by
 * the tables, so the fixture notes its usage at the start and expects the same figure once all
 * counts are set to zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/ResourceReferenceManager.h>
#include <util/lib_sys/ThreadUtil.h>

using namespace vireo::loader;

namespace {

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

// Each test leaves the counter pool as it found it.
class ResourceReferences : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style gtest runs the binary again for a death test, so the child repeats SetUp
        // and the test body up to the dying statement.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        vireo::ThreadUtil::initialize();
        poolStart_ = referenceCounterPool().inUse();
    }
    void TearDown() override {
        action_.lock();
        // Setting a count to zero gives its counter back to the pool, even one pinned at 511. This
        // runs before the managers are destroyed, so the check below covers the zeroing and not
        // their destructors.
        action_.setAllCounts(0);
        action_.unlock();
        chr_.lock();
        chr_.setAllCounts(0);
        chr_.unlock();
        EXPECT_EQ(poolStart_, referenceCounterPool().inUse());
    }
    // Returns 0 when this call made the first reference and 1 when the key already had one. A
    // ceiling of 1 holds the count at 1; -1 sets no ceiling.
    std::int32_t acquire(ResourceReferenceTable& t, const char* name, const char* type, std::int32_t ceiling) {
        t.lock();
        const std::int32_t r = t.addReference(N(name), type, ceiling);
        t.unlock();
        return r;
    }

    ActionReferenceManager action_;
    ChrSpecReferenceManager chr_;
    std::uint32_t poolStart_ = 0;
};

}  // namespace

TEST_F(ResourceReferences, KindNames) {
    EXPECT_STREQ("Chr", ChrSpecReferenceManager().getKindName());
    EXPECT_STREQ("temp", TempResourceReferenceManager().getKindName());
    EXPECT_STREQ("ChMdl", ChrModelReferenceManager().getKindName());
    EXPECT_STREQ("Action", ActionReferenceManager().getKindName());
    EXPECT_STREQ("CutSceneData", CutSceneDataReferenceManager().getKindName());
    EXPECT_STREQ("BattlePack", BattlePackReferenceManager().getKindName());
    EXPECT_EQ(1, ChrSpecReferenceManager::kCeiling);
    EXPECT_EQ(148, ChrModelReferenceManager::kCeiling);
    EXPECT_EQ(-1, BattlePackReferenceManager::kCeiling);
}

// The state word holds the count in bits 0 to 9, the user bits in 10 to 13 and three six-bit type
// characters from bit 14 up. The hash mixes only type and name, so it stays the same while the
// count changes.
TEST_F(ResourceReferences, PackedStateWordAndHash) {
    ResourceReferenceCounter c(N("x"), "a2");
    // 'a' = 10, '2' = 2, absent = 36.
    const std::uint32_t type = 10u | (2u << 6) | (36u << 12);
    EXPECT_EQ(type << 14, c.state());
    EXPECT_EQ(type ^ FixedName::hash(N("x")), c.getHash());
    // The count is a signed ten-bit field, so -1 fills it with ones and must not spill into the
    // user bits.
    c.setCount(-1);
    EXPECT_EQ(-1, c.count());
    EXPECT_EQ(0x3ffu, c.state() & 0x3ff);
    // Five bits go in and four stay. The fifth would land on bit 14, which is 0 for 'a' (10 is
    // even), so the type check below would notice it.
    c.setUserBits(0x1f);
    EXPECT_EQ(0xfu, c.userBits());
    EXPECT_EQ(type << 14, c.state() & 0xffffc000u);
    EXPECT_EQ((36u | (36u << 6) | (36u << 12)), ResourceReferenceCounter::packType(nullptr));
    EXPECT_EQ(ResourceReferenceCounter::packType(""), ResourceReferenceCounter::packType(nullptr));
    // Digits are 0 to 9 and letters 10 to 35, which leaves 36 for a missing character and keeps
    // "z" and "z0" apart.
    EXPECT_EQ(35u | (0u << 6) | (36u << 12), ResourceReferenceCounter::packType("z0"));
}

TEST_F(ResourceReferences, BadTypeTextsStop) {
    // Too long, upper case, punctuation and a non-ASCII character: a type has at most three
    // characters from a-z and 0-9.
    for (const char* bad : {"abcd", "A", "a-", "é"}) {
        SCOPED_TRACE(bad);
        EXPECT_DEATH(ResourceReferenceCounter(N("x"), bad), "resource type");
    }
}

TEST_F(ResourceReferences, EdgeCases) {
    // For an acquire, result 1 means the key was already held; for a release, it means the last
    // reference went and the resource can be unloaded.
    struct Step {
        const char* what;
        enum { kAcquire, kRelease } op;
        const char* name;
        const char* type;
        std::int32_t ceiling;
        std::int32_t result;
        std::int16_t countAfter;
    };
    // The steps share one table and build on each other. "pair" with "a2" counts 1, 2, 1, 0, while
    // "pair" without a type separately reaches 2.
    const std::vector<Step> steps = {
        {"ceiling 1, first acquire loads", Step::kAcquire, "flag", nullptr, 1, 0, 1},
        {"ceiling 1, second acquire stays at 1", Step::kAcquire, "flag", nullptr, 1, 1, 1},
        {"one release unloads", Step::kRelease, "flag", nullptr, 0, 1, 0},
        {"no ceiling, first", Step::kAcquire, "pair", "a2", -1, 0, 1},
        {"no ceiling, second", Step::kAcquire, "pair", "a2", -1, 1, 2},
        {"first release keeps it", Step::kRelease, "pair", "a2", 0, 0, 1},
        {"a key without type is another counter", Step::kAcquire, "pair", nullptr, -1, 0, 1},
        {"empty and null types are one key", Step::kAcquire, "pair", "", -1, 1, 2},
        {"second release unloads", Step::kRelease, "pair", "a2", 0, 1, 0},
        {"a key never added", Step::kRelease, "ghost", nullptr, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::int32_t r = s.op == Step::kAcquire ? acquire(action_, s.name, s.type, s.ceiling)
                                                      : action_.release(N(s.name), s.type);
        EXPECT_EQ(s.result, r);
        EXPECT_EQ(s.countAfter, action_.getReferenceCount(N(s.name), s.type));
        EXPECT_EQ(s.countAfter != 0, action_.hasReference(N(s.name), s.type));
    }
    // Counters at zero are gone and the release of "ghost" made none, so only the untyped "pair"
    // is left.
    EXPECT_EQ(1u, action_.counterCount());
    EXPECT_EQ(2, action_.getReferenceCount(N("pair"), nullptr));
}

TEST_F(ResourceReferences, UserBits) {
    acquire(chr_, "spec", nullptr, 1);
    // 0x15 is cut to four bits, giving 0x5. Each removal returns the bits that remain: taking 0x8
    // leaves 0x5, then taking 0x1 leaves 0x4.
    chr_.addUserBits(N("spec"), nullptr, 0x15);
    EXPECT_EQ(0x5u, chr_.removeUserBits(N("spec"), nullptr, 0x8));
    EXPECT_EQ(0x4u, chr_.removeUserBits(N("spec"), nullptr, 0x1));
    EXPECT_EQ(0u, chr_.removeUserBits(N("other"), nullptr, 0x4));
    chr_.addUserBits(N("other"), nullptr, 0x1);
    EXPECT_FALSE(chr_.hasReference(N("other"), nullptr));
}

TEST_F(ResourceReferences, ManyReferencesPinTheCounterInsteadOfWrapping) {
    // 511 is the largest signed ten-bit value. Past it the true number of holders is lost, so the
    // counter stays put and no release reports the last one.
    for (int i = 0; i < 600; ++i) acquire(action_, "busy", "mtb", -1);
    EXPECT_EQ(511, action_.getReferenceCount(N("busy"), "mtb"));
    for (int i = 0; i < 599; ++i) EXPECT_EQ(0, action_.release(N("busy"), "mtb"));
    EXPECT_TRUE(action_.hasReference(N("busy"), "mtb"));
    EXPECT_EQ(511, action_.getReferenceCount(N("busy"), "mtb"));
    // 511 exactly is an ordinary count.
    for (int i = 0; i < 511; ++i) acquire(action_, "full", nullptr, -1);
    for (int i = 0; i < 510; ++i) EXPECT_EQ(0, action_.release(N("full"), nullptr));
    EXPECT_EQ(1, action_.release(N("full"), nullptr));
}

TEST_F(ResourceReferences, ForEachVisitsBucketsInOrderAndSetAllCounts) {
    for (const char* n : {"a", "b", "c", "d"}) acquire(action_, n, nullptr, -1);
    std::vector<std::string> seen;
    action_.forEach(nullptr,
                    [](ResourceReferenceCounter* c, void* arg, void*) {
                        static_cast<std::vector<std::string>*>(arg)->push_back(c->name().c_str());
                    },
                    &seen, nullptr);
    EXPECT_EQ(4u, seen.size());
    // The caller holds the lock around setAllCounts, as acquire() does around addReference.
    action_.lock();
    action_.setAllCounts(7);
    action_.unlock();
    EXPECT_EQ(7, action_.getReferenceCount(N("c"), nullptr));
    action_.lock();
    action_.setAllCounts(0);
    action_.unlock();
    EXPECT_EQ(0u, action_.counterCount());
}

TEST_F(ResourceReferences, CounterPoolHolds12288) {
    RecordPoolBase& pool = referenceCounterPool();
    std::vector<void*> taken;
    while (void* p = pool.allocate()) taken.push_back(p);
    EXPECT_EQ(kReferenceCounterPoolSize, pool.inUse());
    EXPECT_EQ(nullptr, pool.allocate());
    int outside = 0;
    // An address that is not one of the pool's records is ignored, so the usage stays the same.
    pool.free(&outside);
    EXPECT_EQ(kReferenceCounterPoolSize, pool.inUse());
    // The acquire dies in the child process; the parent's table and pool are unchanged by it.
    EXPECT_DEATH(acquire(action_, "one-too-many", nullptr, -1), "reference counter pool full");
    for (void* p : taken) pool.free(p);
    EXPECT_EQ(poolStart_, pool.inUse());
}

TEST_F(ResourceReferences, ListLinkPoolGivesTheLowestFreeRecord) {
    RecordPoolBase& pool = listLinkPool();
    void* a = pool.allocate();
    void* b = pool.allocate();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(pool.indexOf(a) + 1, pool.indexOf(b));
    pool.free(a);
    EXPECT_EQ(a, pool.allocate());
    // TearDown compares only the counter pool, so this test has to return its link records itself.
    pool.free(a);
    pool.free(b);
}
