// Unique names for cinema actors asked for without one: the counter's first values and its
// uniqueness when several threads make names at once.
#include <app/common/cinema/CinemaName.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using vireo::cinema::makeUniqueCinemaName;

std::string text(const FixedName& name) {
    return std::string(name.chars, strnlen(name.chars, sizeof name.chars));
}

// The counter is never reset, so the first names are taken before any test runs.
FixedName gFirst{}, gSecond{};
class FirstNames : public ::testing::Environment {
public:
    void SetUp() override {
        std::memset(gFirst.chars, 0x7F, sizeof gFirst.chars);  // the output is cleared whole
        makeUniqueCinemaName(&gFirst);
        makeUniqueCinemaName(&gSecond);
    }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FirstNames);

TEST(CinemaName, TheFirstNamesCountFromOneInEightHexDigits) {
    EXPECT_EQ(text(gFirst), "_cinema00000001");
    EXPECT_EQ(text(gSecond), "_cinema00000002");
    EXPECT_EQ(gFirst.chars[15], '\0');
    FixedName next{};
    makeUniqueCinemaName(&next);
    const std::string t = text(next);
    ASSERT_EQ(t.size(), 15u);
    EXPECT_EQ(t.substr(0, 7), "_cinema");
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef", 7), std::string::npos);
}

TEST(CinemaName, ThreadsMakingNamesAtOnceNeverShareOne) {
    constexpr int kThreads = 8;
    constexpr int kEach = 10000;
    std::vector<std::future<std::vector<std::string>>> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.push_back(std::async(std::launch::async, [] {
            std::vector<std::string> names;
            names.reserve(kEach);
            for (int i = 0; i < kEach; ++i) {
                FixedName name{};
                makeUniqueCinemaName(&name);
                names.push_back(text(name));
            }
            return names;
        }));
    std::set<std::string> all;
    for (auto& w : workers) {
        ASSERT_EQ(w.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        for (const std::string& n : w.get()) all.insert(n);
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
