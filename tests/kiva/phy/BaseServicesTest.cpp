// The library's log sinks, assertion hook and outline drawings.
#include <cmath>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Base/Memory/Copy.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugDraw.h>
#include <Kiva/Engine/Kinet/Base/Misc/FormatString.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>

#include "PhyTestSupport.h"

namespace {

using namespace phytest;
namespace BM = Varn::Kiva::Engine::Kinet::Base::Misc;
using Msgs = std::vector<std::pair<std::string, int>>;

// Installs a recording handler for each test and takes it out again afterwards, since the handler
// dies with the fixture.
class BaseServicesTest : public ::testing::Test {
protected:
    void SetUp() override { K::SetMessageHandler(&handler); }
    void TearDown() override { K::SetMessageHandler(nullptr); }
    RecordingHandler handler;
};

TEST_F(BaseServicesTest, SinksSendPrefixTextAndLineEndWithTheirSeverities) {
    struct Case {
        // The sinks share one printf-like signature, so a table of function pointers can run them.
        // PrintError sends its prefix and text with 0 and its line end with 2.
        void (*sink)(const char*, ...);
        Msgs expected;
    } cases[] = {
        {BM::Print, {{"DuzavarERI: ", 0}, {"x", 0}, {"\n", 0}}},
        {BM::PrintWarning, {{"DuzavarERI: ", 1}, {"x", 1}, {"\n", 1}}},
        {BM::PrintError, {{"DuzavarERI: error: !", 0}, {"x", 0}, {"\n", 2}}},
    };
    for (const Case& c : cases) {
        handler.messages.clear();
        c.sink("%s", "x");
        EXPECT_EQ(handler.messages, c.expected);
    }
    handler.messages.clear();
    BM::Print("%s", std::string(600, 'a').c_str());
    ASSERT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(handler.messages[1].first, std::string(511, 'a'));
    K::SetMessageHandler(nullptr);
    BM::PrintError("%s", "x");  // nowhere to go: nothing happens
}

TEST_F(BaseServicesTest, AssertionsReachTheHandlerAndTheDefaultOneStopsTheProgram) {
    // Static, so that the lambda below can write to it without a capture.
    static std::string seen;
    const BM::AssertHandler saved = BM::GetAssertHandler();
    EXPECT_EQ(saved, &BM::DefaultAssertHandler);
    BM::testing::SetAssertHandler([](const char* text) { seen = text; });
    BM::AssertFailed("a.cpp(3): x");
    // The default handler has to be back before the death test, which expects the process to end;
    // with the recording one AssertFailed simply returns.
    BM::testing::SetAssertHandler(saved);
    EXPECT_EQ(seen, "a.cpp(3): x");
    EXPECT_DEATH(BM::AssertFailed("b.cpp(1): \"w of direction-vector must be zero.\" && 0"), "");
}

TEST(BlockCopyTest, CopiesAndTransfersFinishAtOnce) {
    namespace BMem = Varn::Kiva::Engine::Kinet::Base::Memory;
    const char source[9] = "abcdefgh";
    char destination[9] = "........";
    EXPECT_EQ(BMem::Copy(destination, source, 4), static_cast<void*>(destination));
    EXPECT_STREQ(destination, "abcd....");
    // The transfer returns -1, and its bytes are checked at once, with no wait in between. The
    // zero-length copy below is given a null source and still returns the destination.
    EXPECT_EQ(BMem::TransferCopy(destination + 4, source + 4, 4), -1);
    EXPECT_STREQ(destination, "abcdefgh");
    EXPECT_EQ(BMem::Copy(destination, nullptr, 0), static_cast<void*>(destination));
}

TEST(FormatStringTest, BoundedAndTerminated) {
    char buffer[BM::kFormatStringSize];
    // Of 400 characters the first 255 are kept, followed by the closing zero.
    BM::FormatString(buffer, "%s", std::string(400, 'b').c_str());
    EXPECT_EQ(std::string(buffer), std::string(255, 'b'));
    BM::FormatString(buffer, "R:%.2f", 30.0);
    EXPECT_STREQ(buffer, "R:30.00");
}

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// The end points of the recorded lines (in the frame).
std::vector<std::vector<float>> Lines(const RecordingRenderer& r) {
    // The first 16 values of a call are skipped, as many as a 4 x 4 matrix holds. The six that
    // stay are x, y, z of the start and then of the end.
    std::vector<std::vector<float>> out;
    for (const auto& c : r.calls)
        if (c.what == "line") out.push_back(std::vector<float>(c.values.begin() + 16, c.values.end()));
    return out;
}

TEST(DebugDrawTest, SectorRunsFromTheSmallerAngleAndCloses) {
    RecordingRenderer r;
    const float pi = 3.14159265f;
    // The angles come in as pi/2 and 0, and the drawing starts from 0. The radii are not exchanged
    // with them: 1 belongs to the smaller angle and 2 to the larger.
    BM::DrawSector(&r, Identity(), pi / 2, 0.0f, 1.0f, 2.0f, Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), 4);
    auto lines = Lines(r);
    ASSERT_EQ(lines.size(), 7u);  // n = 5: six arc points, plus the line back to the centre
    EXPECT_EQ(lines[0], (std::vector<float>{0, 0, 0, 1, 0, 0}));  // radius0 at angle 0
    EXPECT_NEAR(lines[5][4], 2.0f, 1e-5f);                         // radius1 at pi/2
    EXPECT_EQ(lines[6][3], 0.0f);
    RecordingRenderer same;
    // Equal angles still give a closed figure of three lines: out from the centre, an arc step
    // whose two ends coincide, and back.
    BM::DrawSector(&same, Identity(), 0.5f, 0.5f, 1.0f, 1.0f, Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), 4);
    lines = Lines(same);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::vector<float>(lines[1].begin(), lines[1].begin() + 3),
              std::vector<float>(lines[1].begin() + 3, lines[1].end()));
}

TEST(DebugDrawTest, ConeEllipseAndConeLimit) {
    RecordingRenderer cone;
    BM::DrawCone(&cone, Identity(), 1.0f, 2.0f);
    EXPECT_EQ(Lines(cone).size(), 25u);  // 13 spokes and 12 rim lines
    RecordingRenderer none;
    BM::DrawLimitEllipse(&none, Identity(), 1, 1, 1, 1, 0);
    EXPECT_TRUE(none.calls.empty());

    RecordingRenderer limit;
    // With the last four arguments at 0 the first four lines all end at the same point, (0, 0, 3),
    // and 16 more lines follow.
    BM::DrawConeLimit(&limit, Identity(), 3.0f, 0, 0, 0, 0);
    auto lines = Lines(limit);
    ASSERT_EQ(lines.size(), 4u + 16u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::vector<float>(lines[i].begin() + 3, lines[i].end()),
                                          (std::vector<float>{0, 0, 3}));
    EXPECT_EQ(limit.texts, (std::vector<std::string>{"R:0.00", "L:0.00", "U:0.00", "D:0.00"}));
}

}  // namespace
