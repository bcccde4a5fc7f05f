// The manager's obstruction walk over real box obstructions on a page: a point sound behind
// a closed box is muffled by the box's factors, with a free side it is heard from the
// detour corner over the path's length, and more boxes than the walk holds keep the first 64.
#include <Kiva/Engine/Sd/Layout/BoardObstruction.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <gtest/gtest.h>

#include <cmath>

#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::BoardObstruction;
using Layout::BoxObstruction;
using Layout::BoxObstructionRecord;
using Layout::LayoutManager;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Layout::Vector;

// A plan from x0 to x1 and z 0 to 10 at y 0, 10 high.
BoxObstructionRecord Box(float x0, float x1, std::uint8_t blockade, float obstacle, float hicut) {
    BoxObstructionRecord r;
    BoxObstruction::FillDefaults(r);
    r.position[0] = Vector(x0, 0, 0, 1);
    r.position[1] = Vector(x1, 0, 0, 1);
    r.position[2] = Vector(x1, 0, 10, 1);
    r.position[3] = Vector(x0, 0, 10, 1);
    r.flags = std::uint8_t(blockade | Layout::kUseHicutFac);
    r.obstacleFac = obstacle;
    r.hicutFac = hicut;
    return r;
}

// Shows where the sound is heard from.
struct Probe : PointSound {
    using PointSound::PointSound;
    Vector Apparent() const { return apparentWorld_; }
};

// The range curve of a sound with inner 50, outer 100 and range volume 0.5.
float Range(float d) { return d < 50.0f ? (1.0f - d / 50.0f) * 0.5f + 0.5f : (1.0f - (d - 50.0f) / 50.0f) * 0.5f; }

class ObstructionWalkEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener stands at (-5, 5, 5) and looks down its own axes; the sound is at
        // (15, 5, 5), 20 away, with the box from x 0 to 10 between them.
        ASSERT_TRUE(listeners_.SetMatrix(1, sdlayouttest::ViewAt(-5, 5, 5)));
        ASSERT_TRUE(listeners_.Update(16));
        manager_.SetListenerManager(&listeners_);
        ASSERT_EQ(1, manager_.CreatePage(1));
        page_ = manager_.FindPage(1);
        ASSERT_NE(nullptr, page_);
        tuning_ = manager_.GetTuning();
        tuning_.movementTracking = true;
        ASSERT_EQ(&manager_, static_cast<LayoutManager*>(tuning_.frame));
        record_.position = Vector(15, 5, 5, 1);
        record_.maxRange = 50.0f;
        record_.minRange = 100.0f;
        record_.rangeVolume = 0.5f;
        record_.interiorFac = 1.0f;
    }
    void Place(BoxObstructionRecord r, std::int32_t id) { ASSERT_EQ(id, page_->RegisterObject(&r, id, true, 0, 0, 0)); }
    // The sound's own obstruction step, in listener space, from the volume of the range curve.
    void Hear(Probe& s, float& volume, float& filter) {
        volume = Range(20.0f);
        filter = 1.0f;
        s.CalcObstruction(Vector(20, 0, 0, 1), volume, filter, 100.0f, 50.0f, 0.5f, 1.0f);
    }

    Layout::ListenerManager listeners_{2};
    LayoutManager manager_{2, 4, 80};
    Layout::SoundPage* page_ = nullptr;
    Layout::LayoutTuning tuning_;
    PointSoundRecord record_ = [] {
        PointSoundRecord r;
        PointSound::FillDefaults(r);
        return r;
    }();
};

TEST_F(ObstructionWalkEndToEndTest, ABoxWithoutAFreeSideMufflesByItsFactors) {
    Place(Box(0, 10, 0x0F, 0.6f, 0.5f), 1);
    Probe s(&record_, true, &tuning_, 1, 2);
    float volume, filter;
    Hear(s, volume, filter);
    // Through the box: the range volume at 20 times 1 - ObstacleFac, high-cut 1 - HicutFac.
    EXPECT_FLOAT_EQ(Range(20.0f) * 0.4f, volume);
    EXPECT_FLOAT_EQ(0.5f, filter);
    // Heard from where the line enters the box, 5 away.
    EXPECT_FLOAT_EQ(0.0f, s.Apparent().x);
    EXPECT_FLOAT_EQ(5.0f, s.Apparent().z);
    // The way through is as long as the straight line, so the interior follows 20.
    EXPECT_FLOAT_EQ(1.0f - 20.0f / 100.0f, s.GetInteriorAmount());
    EXPECT_EQ(0, manager_.GetObstructionCandidateCount());

    // The fade: 5 into a FadeRange of 10 takes half the strength.
    BoxObstructionRecord faded = Box(0, 10, 0x0F, 0.6f, 0.5f);
    faded.fadeRange = 10.0f;
    Place(faded, 1);
    Hear(s, volume, filter);
    EXPECT_FLOAT_EQ(Range(20.0f) * 0.7f, volume);
    EXPECT_FLOAT_EQ(0.75f, filter);

    // Silenced, or out of the way: nothing changes.
    page_->SetObjectEnable(1, false);
    Hear(s, volume, filter);
    EXPECT_FLOAT_EQ(Range(20.0f), volume);
    EXPECT_FLOAT_EQ(1.0f, filter);
    EXPECT_FLOAT_EQ(15.0f, s.Apparent().x);
    page_->SetObjectEnable(1, true);
    Place(Box(20, 30, 0x0F, 0.6f, 0.5f), 1);
    Hear(s, volume, filter);
    EXPECT_FLOAT_EQ(Range(20.0f), volume);
    EXPECT_FLOAT_EQ(1.0f, filter);
}

TEST_F(ObstructionWalkEndToEndTest, AFreeSideMovesTheSoundToTheDetourCorner) {
    // Side 2 closed leaves the forward way, round corner 0.
    Place(Box(0, 10, 0x04, 0.6f, 0.5f), 1);
    Probe s(&record_, true, &tuning_, 1, 2);
    float volume, filter;
    Hear(s, volume, filter);
    // Round corner 0, taken whole at the plan's height (0, 0, 0): listener to corner, corner
    // to sound.
    const float toCorner = std::sqrt(75.0f), fromCorner = std::sqrt(275.0f);
    const float path = toCorner + fromCorner;
    EXPECT_FLOAT_EQ(Range(path), volume);
    // The turn at the corner: cos = (-5 x 15 + 5 x 5 + 5 x 5) / (|.| |.|).
    const float c = -25.0f / (toCorner * fromCorner);
    EXPECT_NEAR(1.0f - (c + 1.0f) * 0.5f, filter, 1e-6f);
    EXPECT_FLOAT_EQ(0.0f, s.Apparent().x);
    EXPECT_FLOAT_EQ(0.0f, s.Apparent().y);
    EXPECT_FLOAT_EQ(0.0f, s.Apparent().z);
    EXPECT_NEAR(1.0f - path / 100.0f, s.GetInteriorAmount(), 1e-6f);

    // A box that silences the straight way changes nothing about the way round.
    Place(Box(0, 10, 0x04, 1.0f, 1.0f), 1);
    Hear(s, volume, filter);
    EXPECT_FLOAT_EQ(Range(path), volume);
}

TEST_F(ObstructionWalkEndToEndTest, SeventyBoxesInTheWayTheWalkTakesTheFirst64) {
    // Seventy closed slabs one unit thick along x; each of the first 64 lets 0.99 through,
    // the last six would silence the sound if the walk took them.
    for (int i = 0; i < 70; ++i) {
        const float fac = i < 64 ? 0.01f : 1.0f;
        Place(Box(float(2 * i), float(2 * i + 1), 0x0F, fac, 2.0f * fac), i + 1);
    }
    Vector source(200, 5, 5, 1), first;
    float detour, filter, wall, wallFilter, path;
    ASSERT_TRUE(manager_.ObstructionWalk(source, detour, filter, first, wall, wallFilter, path));
    EXPECT_NEAR(std::pow(0.99f, 64.0f), wall, 1e-5f);
    EXPECT_NEAR(std::pow(0.99f, 64.0f), detour, 1e-5f);
    EXPECT_NEAR(std::pow(0.98f, 64.0f), wallFilter, 1e-5f);
    EXPECT_NEAR(std::pow(0.98f, 64.0f), filter, 1e-5f);
    EXPECT_EQ(0, manager_.GetObstructionCandidateCount());
    // The walk goes slab to slab and ends at the source: the path is the straight line.
    EXPECT_FLOAT_EQ(205.0f, path);
    // Heard from the nearest slab's entry face.
    EXPECT_FLOAT_EQ(0.0f, first.x);
    EXPECT_FLOAT_EQ(0.0f, source.x);
}

TEST_F(ObstructionWalkEndToEndTest, AWallAndABoxAreTakenInTheirOrderAlongTheLine) {
    // A board or a polygon across the line at x 12 and a box from x 0 to 2: the wall answers
    // a share of the line (0.85), the box a length (5), yet the box is the nearer and both
    // are met.
    Layout::BoardObstructionRecord board;
    BoardObstruction::FillDefaults(board);
    Layout::PolygonObstructionRecord polygon;
    Layout::PolygonObstruction::FillDefaults(polygon);
    const Vector corners[4] = {Vector(12, 0, 0, 1), Vector(12, 10, 0, 1), Vector(12, 10, 10, 1), Vector(12, 0, 10, 1)};
    for (int i = 0; i < 4; ++i) board.position[i] = corners[i];
    board.flags = 0x0F;
    board.obstacleFac = 0.5f;
    const int strip[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) polygon.position[i] = corners[strip[i]];
    polygon.vertexCount = 4;
    polygon.flags = 0x0F;
    polygon.obstacleFac = 0.5f;
    for (const void* wallRecord : {static_cast<const void*>(&board), static_cast<const void*>(&polygon)}) {
        SCOPED_TRACE(wallRecord == &board ? "board" : "polygon");
        ASSERT_EQ(1, page_->RegisterObject(wallRecord, 1, true, 0, 0, 0));
        Place(Box(0, 2, 0x0F, 0.5f, 0.5f), 2);
        Vector source(15, 5, 5, 1), first;
        float detour, filter, wall, wallFilter, path;
        ASSERT_TRUE(manager_.ObstructionWalk(source, detour, filter, first, wall, wallFilter, path));
        EXPECT_FLOAT_EQ(0.0f, first.x);
        EXPECT_FLOAT_EQ(0.25f, wall);
        EXPECT_FLOAT_EQ(wall, detour);
        EXPECT_FLOAT_EQ(20.0f, path);
        page_->RemoveObjectNow(1, true);
    }
}

}  // namespace
