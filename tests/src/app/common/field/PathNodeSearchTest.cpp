// The drops' path-node search over the scene's path search: a graph written with the path
// data writer, a fake ground whose strips map to its nodes, and the request list's frames run
// by hand. A point is a node at least the range away; a centre off the graph, a name never
// started and a missing scene fail.
#include <app/common/field/PathNodeSearch.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <gtest/gtest.h>

#include <string>

#include "PathStripFixture.h"

namespace vireo::field {
namespace {

using scene::AttributeInfoToNodeId;
using scene::test::FakeWorld;

class PathNodeSearchTest : public test::PathStripTest {
protected:
    void SetUp() override {
        // Ground strip t (x in [t, t + 1)) maps to node t at (t + 0.5, 0, 0.5); 0..4 chained.
        std::string text = "block 0 walk collision 3\nmesh 0x7FFF 0 1 2 3 4 5 6\n";
        for (int i = 0; i < 7; ++i) text += "node " + std::to_string(i) + ".5 0 0.5 run 1\n";
        text += "edge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
        setUpGraph(text);
    }
    static FixedName name(const char* text) { return FixedName::fromText(text); }

    const float along_[4] = {1.0f, 0.0f, 0.0f, 0.0f};
};

TEST_F(PathNodeSearchTest, ASearchEndsOnANodeAtLeastItsRangeAwayAndIsReleased) {
    const float centre[4] = {0.5f, 0.0f, 0.5f, 1.0f};
    float point[4] = {};
    PathNodeSearch::start(name("DropPosSearch_A"), centre, 2.5f, along_);
    EXPECT_EQ(PathNodeSearch::kRunning, PathNodeSearch::queryPathSearch(name("DropPosSearch_A"), point));
    runFrames();
    ASSERT_EQ(PathNodeSearch::kFound, PathNodeSearch::queryPathSearch(name("DropPosSearch_A"), point));
    EXPECT_GE(point[0], 3.0f);
    EXPECT_FLOAT_EQ(0.5f, point[2]);
    EXPECT_FLOAT_EQ(1.0f, point[3]);
    EXPECT_FALSE(sheet_->getPathRequests()->contains(name("DropPosSearch_A")));
    // Released: asked again, and a name never started, it has failed.
    EXPECT_EQ(PathNodeSearch::kFailed, PathNodeSearch::queryPathSearch(name("DropPosSearch_A"), point));
    EXPECT_EQ(PathNodeSearch::kFailed, PathNodeSearch::queryPathSearch(name("DropPosSearch_B"), point));
}

TEST_F(PathNodeSearchTest, ACentreOffTheGraphOrNoSceneFails) {
    const float off[4] = {-5.0f, 0.0f, 0.5f, 1.0f};
    float point[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    PathNodeSearch::start(name("DropPosSearch_C"), off, 2.0f, along_);
    runFrames();
    EXPECT_EQ(PathNodeSearch::kFailed, PathNodeSearch::queryPathSearch(name("DropPosSearch_C"), point));
    EXPECT_EQ(9.0f, point[0]);
    EXPECT_FALSE(sheet_->getPathRequests()->contains(name("DropPosSearch_C")));
    // A search started twice under its name keeps one request.
    const float centre[4] = {0.5f, 0.0f, 0.5f, 1.0f};
    PathNodeSearch::start(name("DropPosSearch_D"), centre, 1.0f, along_);
    PathNodeSearch::start(name("DropPosSearch_D"), centre, 1.0f, along_);
    EXPECT_EQ(1, sheet_->getPathRequests()->count());
    scene::setCurrentDataSheet(nullptr);
    PathNodeSearch::start(name("DropPosSearch_E"), centre, 1.0f, along_);
    EXPECT_EQ(PathNodeSearch::kFailed, PathNodeSearch::queryPathSearch(name("DropPosSearch_D"), point));
    scene::setCurrentDataSheet(sheet_.get());
    EXPECT_FALSE(sheet_->getPathRequests()->contains(name("DropPosSearch_E")));
}

}  // namespace
}  // namespace vireo::field
