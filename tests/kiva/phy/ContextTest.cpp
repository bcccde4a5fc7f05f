#include <gtest/gtest.h>
#include <Kiva/Engine/Kinet/Context.h>

#include <cstdlib>
#include <vector>

namespace K = Varn::Kiva::Engine::Kinet;

namespace {

TEST(KinetContext, OnlyTheFirstInitializeSeedsAndKeepsTheFlagByte) {
    K::Initialize(K::InitParams{});
    EXPECT_EQ(K::GetInitFlagByte(), 1);
    K::SeedRandom(77);
    const std::uint32_t first = K::RandomInt(1000);
    K::SeedRandom(77);
    K::InitParams other;
    other.flags = 0x1FF;
    K::Initialize(other);  // a second user: no reseed, flag byte kept
    EXPECT_EQ(K::RandomInt(1000), first);
    EXPECT_EQ(K::GetInitFlagByte(), 1);
    EXPECT_EQ(K::GetInitializeCount(), 2u);
    K::Finalize();
    K::Finalize();
    K::Finalize();  // never below zero
    EXPECT_EQ(K::GetInitializeCount(), 0u);
    const std::uint32_t v = K::GetVersion();
    EXPECT_EQ(v >> 8, 1u);
    EXPECT_EQ((v >> 4) & 15, 0u);
    EXPECT_EQ(v & 15, 4u);
}

TEST(KinetContext, RandomHelpersStayInRangeForAnyN) {
    K::SeedRandom(12345);
    // The C library's rand() on this system is 31 bits wide; the helpers must not depend on it.
    std::srand(1);
    const std::uint32_t ns[] = {0, 1, 2, 7, 32768, 100000, 0xFFFFFFFFu};
    for (std::uint32_t n : ns) {
        for (int i = 0; i < 2000; ++i) {
            const std::uint32_t r = K::RandomInt(n);
            if (n == 0) EXPECT_EQ(r, 0u);
            else ASSERT_LT(r, n) << n;
        }
    }
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 5000; ++i) {
        const float u = K::RandomFloat();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    EXPECT_LT(low, 0.01f);  // the draws cover the range
    EXPECT_GT(high, 0.99f);
}

}  // namespace
