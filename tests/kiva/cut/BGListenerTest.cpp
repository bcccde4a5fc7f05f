/*
 * Calls the stock background and draw-environment listeners directly and checks what they write
 * back, including their answers to null arguments. The fixture points the process-wide engine log
 * callback at a recorder for the length of each test, so logged text and level can be compared as
 * well as results. A local subclass that overrides the lookup shows how a found instance flows
 * through the base listener's transform call.
 */
#include <Kiva/Engine/Cut/Listeners/CutBGListener.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace L = Eng::Cut::Listeners;
using Eng::Math::Vector;

// The engine's log callback is a plain function pointer with no context argument, so Record finds
// the running test's list here. It is null between tests, and Record then drops the line.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

class BGListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

void ExpectVector(const Vector& v, const Vector& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], expected[i]) << i;
}

TEST_F(BGListenerTest, AMissingLayoutInstanceIsLoggedAndGivesTheRestTransform) {
    L::CutBGListener listener;
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"door_01", "[ERROR] Laytout:InstanceObjectの取得に失敗しました。door_01\n"},
        {nullptr, "[ERROR] Laytout:InstanceObjectの取得に失敗しました。NULL\n"},
    };
    for (const Case& c : cases) {
        lines_.clear();
        // Starting from values unlike the rest transform proves that all twelve components are
        // overwritten.
        Vector position{5, 6, 7, 8}, rotation{1, 2, 3, 4}, scale{9, 9, 9, 9};
        listener.GetLayoutInstanceTransform(nullptr, nullptr, nullptr, c.name, position, rotation, scale);
        ExpectVector(position, {0, 0, 0, 0});
        ExpectVector(rotation, {0, 0, 0, 1});
        ExpectVector(scale, {1, 1, 1, 1});
        EXPECT_EQ(lines_, (std::vector<std::pair<std::string, int>>{{c.line, 3}}));
    }
}

TEST_F(BGListenerTest, AFoundInstanceGivesItsTransformWithWOne) {
    struct Placed : L::CutBGListener {
        bool FindLayoutInstance(const void* data, const char* name, Vector& p, Vector& r,
                                Vector& s) override {
            // The test passes the listener's own address as the opaque data argument, so a match
            // shows that it reaches the override unchanged.
            if (data != this || std::string(name) != "door_01") return false;
            p = {1, 2, 3, 0};
            r = {0.5f, 0, 0, 0};
            s = {2, 2, 2, 0};
            return true;
        }
    } listener;
    Vector position, rotation, scale;
    listener.GetLayoutInstanceTransform(nullptr, nullptr, &listener, "door_01", position, rotation, scale);
    // Position keeps the w of 0 that the override wrote; only rotation and scale have theirs set
    // to 1.
    ExpectVector(position, {1, 2, 3, 0});
    ExpectVector(rotation, {0.5f, 0, 0, 1});
    ExpectVector(scale, {2, 2, 2, 1});
    EXPECT_TRUE(lines_.empty());
    // The other background operations answer nothing.
    EXPECT_EQ(listener.BGHook0(nullptr, nullptr, 1, 2), 0);
    EXPECT_FALSE(listener.BGHook3(nullptr, 1));
}

TEST_F(BGListenerTest, DrawEnvironmentValuesAreTheRecordsSecondWord) {
    L::CutDrawEnvListener listener;
    std::int32_t record[3] = {7, 11, 13};
    EXPECT_EQ(listener.GetDrawEnvValue(nullptr, record), 11);
    listener.SetDrawEnvValue(nullptr, record, -4);
    EXPECT_EQ(record[0], 7);
    EXPECT_EQ(record[1], -4);
    EXPECT_EQ(record[2], 13);
    EXPECT_EQ(listener.GetDrawEnvValue(nullptr, nullptr), 0);
    listener.SetDrawEnvValue(nullptr, nullptr, 1);
    EXPECT_EQ(listener.DrawEnvHook2(nullptr, 0), nullptr);
}

}  // namespace
