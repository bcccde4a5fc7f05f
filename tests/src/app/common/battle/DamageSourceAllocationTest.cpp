// A damage source costs one heap allocation, its control (per-target records are one more for
// sources that keep them), and its frames cost none: the source's block comes from the
// battle's pool. Every C runtime allocation of this program goes through posix_memalign,
// which the link wraps to count.
#include <atomic>
#include <cstdlib>

#include "DamageSourceFixture.h"

namespace {
std::atomic<long> gAllocations{0};
}

extern "C" int __real_posix_memalign(void** out, std::size_t alignment, std::size_t size);
extern "C" int __wrap_posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    gAllocations.fetch_add(1);
    return __real_posix_memalign(out, alignment, size);
}

namespace vireo::battle::test {
namespace {

TEST_F(DamageSourceTest, ASourceAllocatesOnlyItsControlAndItsFramesNothing) {
    rows({{"one", {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"u3MultiHitType", "2"},
                   {"i12MultiHitLimit", "-1"}, {"i16SustainFrame", "-1"}}},
          {"per", {{"u4HitObstacleForm", "2"}, {"u3MultiHitType", "1"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    std::int32_t targets[4];
    for (std::int32_t& t : targets) t = chara(1);
    // The scene double's maps grow with each new object: give it room first.
    for (std::int32_t i = 0; i < 60; ++i) {
        scene_.matrices[1000 + i] = at(0, 0, 0);
        scene_.shapes[1000 + i] = {};
        scene_.userIds[1000 + i] = 0;
    }
    hitLog().reserve(100000);
    scene_.follows.reserve(100000);
    battle_->removeDamageSource(create(owner, targets[0], "one"), true, false);
    for (std::int32_t i = 0; i < 3; ++i) {
        const long before = gAllocations.load();
        const std::int32_t h = create(owner, targets[i], "one");
        ASSERT_NE(h, -1);
        EXPECT_EQ(gAllocations.load() - before, 1);
    }
    const long perBefore = gAllocations.load();
    ASSERT_NE(create(owner, targets[3], "per"), -1);
    EXPECT_EQ(gAllocations.load() - perBefore, 2);
    frame();
    const long framesBefore = gAllocations.load();
    for (std::int32_t f = 0; f < 120; ++f) frame();
    EXPECT_EQ(gAllocations.load() - framesBefore, 0);
    EXPECT_GT(hitLog().size(), 100u);
}

}  // namespace
}  // namespace vireo::battle::test
