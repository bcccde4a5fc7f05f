// The manager's remaining operations: reached through its interface, listener angles, the
// extension callback, moving every object, the obstruction walk (with stand-in walls, the
// kinds that answer it coming later) and what a sound makes of it, the layout text both
// ways, and the page controller.
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/PageController.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutBridge.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::ILayoutManager;
using Layout::LayoutManager;
using Layout::Matrix44;
using Layout::PageController;
using Layout::PointSound;
using Layout::PointSoundRecord;
using Layout::SoundPage;
using Layout::Vector;

PointSoundRecord Point(float x, float y, float z) {
    PointSoundRecord r;
    // The defaults go in first because they would otherwise overwrite the position; w is 1, so a
    // matrix translation applies to the point.
    PointSound::FillDefaults(r);
    r.position = Vector(x, y, z, 1.0f);
    return r;
}

// The page must exist, as its pointer is used unchecked. The object should exist too, because the
// result of GetObjectPos is not looked at.
Vector PosOf(LayoutManager& m, std::int32_t page, std::int32_t id) {
    Vector v;
    m.FindPage(page)->GetObjectPos(id, v);
    return v;
}

TEST(LayoutManagerInterfaceTest, ListenerAnglesAndTheExtensionCallback) {
    // The calls below go through the interface reference, so they also show that these operations
    // can be reached without the concrete type.
    LayoutManager concrete(2, 2, 0);
    ILayoutManager& m = concrete;
    float a = -1.0f, b = -1.0f;
    m.SetListenerAngles(30.0f, 110.0f);  // nothing to hand them to
    // Without a listener manager the angles set above are not kept for later: the getter reports
    // failure, and they are set again once the manager is there.
    EXPECT_FALSE(m.GetListenerAngles(a, b));
    Layout::ListenerManager listeners(2);
    m.SetListenerManager(&listeners);
    m.SetListenerAngles(30.0f, 110.0f);
    ASSERT_TRUE(m.GetListenerAngles(a, b));
    EXPECT_FLOAT_EQ(30.0f, a);
    EXPECT_FLOAT_EQ(110.0f, b);

    struct Receiver : Layout::ISoundExtCtrlCallback {
        std::vector<std::vector<float>> calls;
        // The value arrives by pointer, so it is copied out during the call instead of keeping the
        // pointer.
        void Callback(std::int32_t id, std::int32_t fn, float* v) override { calls.push_back({float(id), float(fn), *v}); }
    } first, second;
    // The sizes checked below prove the drop: this message must not be delivered late when a
    // callback is set, or the first receiver would hold two calls.
    m.SendExtValue({4, 2, 0.5f});  // dropped: no callback yet
    m.SetExtCallback(&first);
    m.SendExtValue({4, 2, 0.5f});
    // Setting a callback replaces the former one, so the next value reaches the second receiver
    // alone.
    m.SetExtCallback(&second);
    m.SendExtValue({7, 1, 0.25f});
    ASSERT_EQ(1u, first.calls.size());
    EXPECT_EQ((std::vector<float>{4, 2, 0.5f}), first.calls[0]);
    ASSERT_EQ(1u, second.calls.size());
    EXPECT_EQ((std::vector<float>{7, 1, 0.25f}), second.calls[0]);
}

TEST(LayoutManagerInterfaceTest, AddPosAllMovesEveryPageAndTransformOnlyTheFirst) {
    LayoutManager m(3, 4, 0);
    ASSERT_EQ(0, m.CreatePage(0));
    ASSERT_EQ(5, m.CreatePage(5));
    PointSoundRecord r = Point(1.0f, 2.0f, 3.0f);
    ASSERT_EQ(1, m.FindPage(0)->RegisterObject(&r, 1, true, 0, 0, 1));
    ASSERT_EQ(1, m.FindPage(5)->RegisterObject(&r, 1, true, 0, 0, 1));
    // The offset has w 0, leaving the w of a position at 1. Both copies go from x 1 to 2 and from
    // z 3 to 2.
    m.AddPosAll(Vector(1.0f, 0.0f, -1.0f, 0.0f), false);
    for (std::int32_t page : {0, 5}) {
        const Vector v = PosOf(m, page, 1);
        EXPECT_EQ(2.0f, v.x);
        EXPECT_EQ(2.0f, v.z);
    }
    Matrix44 up;
    up.setIdentity();
    // Row 3 holds the translation, so y goes from 2 to 12 on page 0, the page created first, while
    // page 5 keeps its 2.
    up.row[3] = Vector(0.0f, 10.0f, 0.0f, 1.0f);
    m.TransformPosFirstPage(up);
    EXPECT_EQ(12.0f, PosOf(m, 0, 1).y);
    EXPECT_EQ(2.0f, PosOf(m, 5, 1).y);
}

TEST(LayoutManagerInterfaceTest, DistanceByKindAsksThePointSoundAndZeroForTheRest) {
    PointSoundRecord r = Point(10.0f, 0.0f, 0.0f);
    r.minRange = 20.0f;
    r.header.flags |= Layout::k3DFlag;
    Matrix44 place;
    place.setIdentity();
    place.row[3] = Vector(5.0f, 0.0f, 0.0f, 1.0f);  // the instance stands at x 15
    // The sound stands at 10 + 5 = 15, the listener at 45, so they are 30 apart; taking off the
    // minRange of 20 leaves 10. From 30 the gap is 15, inside the range, and the result stops at 0
    // instead of going negative.
    EXPECT_FLOAT_EQ(10.0f, Layout::DistanceByKind(&r, place, Vector(45.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(0.0f, Layout::DistanceByKind(&r, place, Vector(30.0f, 0.0f, 0.0f, 1.0f)));
    // The listener stays at 45, where the point sound answered 10, so a zero here comes from the
    // kind and not from being in range.
    for (std::uint8_t type : {1, 2, 9, 10, 11, 12, 13}) {
        r.header.type = type;
        EXPECT_EQ(0.0f, Layout::DistanceByKind(&r, place, Vector(45.0f, 0.0f, 0.0f, 1.0f))) << int(type);
    }
    EXPECT_EQ(0.0f, Layout::DistanceByKind(nullptr, place, Vector()));
}

// A stand-in obstruction: enters every segment at t (or never, t < 0) and may offer a detour.
struct Wall : Layout::SoundObject {
    // The base class is given this header's address, so the header lives inside the wall and must
    // stay where it is. Walls are therefore never copied or moved in these tests.
    Layout::SoundObjectHeader head{};
    // The place on the segment, with 0 at the listener and 1 at the source. It is set apart from
    // hit, so a test has to keep the two in step: 0.5 of a 10 unit way goes with a hit at x 5.
    float t;
    Vector hit;
    float volume, filter;
    bool hasDetour = false;
    Vector detour{};
    // A log shared by several walls, in the order in which the walk asks them for factors. It may
    // be null when the order does not matter; the wall does not own it.
    std::vector<int>* order;
    int name;
    // The distance argument of each factor query, kept so that a test can check what the walk
    // passes in.
    std::vector<float> distances;
    Wall(float t_, Vector hit_, float v, float f, std::vector<int>* order_, int name_)
        : SoundObject(&head, nullptr, 1, name_), t(t_), hit(hit_), volume(v), filter(f), order(order_), name(name_) {}
    std::int32_t CopyDataOut(void*, std::int32_t) override { return 0; }
    // The segment is ignored, so the answer stays the same even after the walk has moved on to
    // another start point.
    float IntersectSegment(const Vector&, const Vector&, Vector& at, float& flag) override {
        at = hit;
        flag = 0.0f;
        return t;
    }
    // The point is written even when no detour is offered; the return value alone tells the walk
    // whether it counts.
    bool FindDetourPoint(const Vector&, Vector& out, const Vector&, const Vector&) override {
        out = detour;
        return hasDetour;
    }
    void GetObstructionFactors(float& v, float& f, float distance, std::int32_t) override {
        if (order) order->push_back(name);
        distances.push_back(distance);
        v = volume;
        f = filter;
    }
    std::int32_t IsInside(const Vector&) override { return 1; }
};

class ObstructionWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener stands at the origin, so the x of a source on the axis is also its
        // distance. The matrix is set before Update so that the update works on it.
        ASSERT_TRUE(listeners_.SetMatrix(1, sdlayouttest::ViewAt(0, 0, 0)));
        ASSERT_TRUE(listeners_.Update(16));
        manager_.SetListenerManager(&listeners_);
        ASSERT_EQ(1, manager_.CreatePage(1));
    }
    struct Walk {
        bool hit;
        Vector source;
        float detour, filter, wall, wallFilter, path;
        Vector first;
    };
    // The source is both input and output: the walk may replace it with the place the sound is
    // heard from, and Walk carries that back to the test. All other fields start at zero, so a
    // factor of 1 must have been written by the walk itself.
    Walk Run(Vector source) {
        Walk w{};
        w.source = source;
        w.hit = manager_.ObstructionWalk(w.source, w.detour, w.filter, w.first, w.wall, w.wallFilter, w.path);
        return w;
    }
    // Declared before the manager, which keeps a pointer to it; members are destroyed in reverse
    // order, so the listener manager outlives its user.
    Layout::ListenerManager listeners_{2};
    LayoutManager manager_{2, 4, 4};
    std::vector<int> order_;
};

TEST_F(ObstructionWalkTest, NothingInTheWayLeavesEveryFactorAtOne) {
    const Walk w = Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(w.hit);
    EXPECT_EQ(10.0f, w.source.x);
    EXPECT_EQ(1.0f, w.detour);
    EXPECT_EQ(1.0f, w.filter);
    EXPECT_EQ(1.0f, w.wall);
    EXPECT_EQ(1.0f, w.wallFilter);
    EXPECT_EQ(0.0f, w.path);
    float volume = 0.7f, filter = 0.0f;
    // With no candidates the volume passes through untouched, but the filter is still set to 1.
    // The different start values, 0.7 and 0, make both visible.
    EXPECT_FALSE(manager_.InsideObstructionFactors(volume, filter));
    EXPECT_EQ(0.7f, volume);
    EXPECT_EQ(1.0f, filter);
}

TEST_F(ObstructionWalkTest, AWallWithoutADetourMufflesAndMovesTheSource) {
    Wall wall(0.5f, Vector(5.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.25f, nullptr, 1);
    manager_.PushObstructionCandidate(&wall);
    const Walk w = Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(w.hit);
    // With no way round, the detour factors equal those of the wall: 0.5 for the volume and 0.25
    // for the filter.
    EXPECT_EQ(0.5f, w.detour);
    EXPECT_EQ(0.25f, w.filter);
    EXPECT_EQ(0.5f, w.wall);
    EXPECT_EQ(0.25f, w.wallFilter);
    EXPECT_FLOAT_EQ(10.0f, w.path);  // listener to wall, wall to source
    EXPECT_EQ(5.0f, w.source.x);
    EXPECT_EQ(5.0f, w.first.x);
    // The wall is asked once, with 0.5, the same value it gave for its place on the segment.
    EXPECT_EQ((std::vector<float>{0.5f}), wall.distances);
    // The walk uses up its candidates, so they have to be pushed again before the next one.
    EXPECT_EQ(0, manager_.GetObstructionCandidateCount());
}

TEST_F(ObstructionWalkTest, ADetourGoesAroundTheCorner) {
    Wall wall(0.5f, Vector(5.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.25f, nullptr, 1);
    wall.hasDetour = true;
    // The corner lies 5 to the side of the wall's middle, so both legs are sqrt(25 + 25), about
    // 7.07, and meet at a right angle whose cosine is 0.
    wall.detour = Vector(5.0f, 0.0f, 5.0f, 1.0f);
    manager_.PushObstructionCandidate(&wall);
    const Walk w = Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(w.hit);
    EXPECT_EQ(1.0f, w.detour);  // the way round is free
    EXPECT_EQ(0.5f, w.wall);    // straight through it is not
    EXPECT_EQ(0.25f, w.wallFilter);
    EXPECT_FLOAT_EQ(0.5f, w.filter);  // a right angle at the corner: 1 - (0 + 1) / 2
    EXPECT_FLOAT_EQ(2.0f * std::sqrt(50.0f), w.path);
    EXPECT_EQ(5.0f, w.source.z);  // heard from the corner
    // The first hit stays at the wall, (5, 0, 0), even though the source has moved to the corner.
    EXPECT_EQ(5.0f, w.first.x);
    EXPECT_EQ(0.0f, w.first.z);
}

TEST_F(ObstructionWalkTest, NearestFirstTiesKeepTheEarlierAndMissesDropOut) {
    Wall far(0.8f, Vector(8.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.5f, &order_, 1);
    Wall miss(-1.0f, Vector(), 0.0f, 0.0f, &order_, 2);
    Wall nearA(0.3f, Vector(3.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.5f, &order_, 3);
    Wall nearB(0.3f, Vector(3.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.5f, &order_, 4);
    // The push order is far, miss, nearA, nearB. Sorting by place gives 3, 4, 1: the two at 0.3
    // keep their push order, and the wall with a negative place is never asked.
    for (Wall* w : {&far, &miss, &nearA, &nearB}) manager_.PushObstructionCandidate(w);
    const Walk w = Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(w.hit);
    EXPECT_EQ((std::vector<int>{3, 4, 1}), order_);
    // Three walls of 0.5 multiply to 0.125. The source ends at the nearest hit, x 3, and as all
    // hits lie on one line the legs still add up to 10.
    EXPECT_EQ(0.125f, w.detour);
    EXPECT_EQ(3.0f, w.source.x);
    EXPECT_FLOAT_EQ(10.0f, w.path);
}

TEST_F(ObstructionWalkTest, AWallThatSilencesEndsTheWalkAndOnly64AreKept) {
    // A volume of 0 cannot be raised by further walls, so the walk stops here and the wall behind
    // is not asked. The list must be emptied all the same, or the leftover would enter the next
    // walk.
    Wall solid(0.2f, Vector(2.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.0f, &order_, 1);
    Wall behind(0.6f, Vector(6.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.5f, &order_, 2);
    manager_.PushObstructionCandidate(&solid);
    manager_.PushObstructionCandidate(&behind);
    const Walk w = Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(w.hit);
    EXPECT_EQ((std::vector<int>{1}), order_);
    EXPECT_EQ(0.0f, w.detour);
    EXPECT_EQ(0, manager_.GetObstructionCandidateCount());

    // A deque does not move its elements when it grows at the end, so the pointers handed to the
    // manager stay valid; a vector could leave them dangling.
    std::deque<Wall> many;
    for (int i = 0; i < 70; ++i) {
        // A volume of 1 keeps the walk going to the last candidate. The names run from 100 to 169,
        // so with the first 64 kept the last one asked is 163.
        many.emplace_back(1.0f, Vector(10.0f, 0.0f, 0.0f, 1.0f), 1.0f, 1.0f, &order_, 100 + i);
        manager_.PushObstructionCandidate(&many.back());
    }
    EXPECT_EQ(64, manager_.GetObstructionCandidateCount());
    order_.clear();
    Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(64u, order_.size());
    EXPECT_EQ(163, order_.back());
}

// What a sound makes of the walk: the louder of the way round and the way through wins.
TEST_F(ObstructionWalkTest, TheSoundHearsTheLouderOfDetourAndWall) {
    // Volume in 0.8: the wall gives 0.5 x 0.8 = 0.4, which beats the detour's 0.25, and the amount
    // is 1 - 5 / 20 = 0.75. Volume in 0.2: the wall gives just 0.1, so the detour's 0.25 wins over
    // the whole path, 1 - 10 / 20 = 0.5.
    struct Case {
        float volumeIn;
        float volume, filter, interior;
    };
    // Path 10 between inner 10 and outer 20 with range volume 0.5: the detour keeps 0.5 x 0.5.
    // Through the wall: 0.5 x the volume the sound had, heard from the wall 5 away. The
    // interior amount follows the distance heard over (1 - P / 20).
    for (const Case c : {Case{0.8f, 0.4f, 0.25f, 0.75f}, Case{0.2f, 0.25f, 0.25f, 0.5f}}) {
        PointSoundRecord r = Point(10.0f, 0.0f, 0.0f);
        // A new sound for each case, since the interior amount is kept in the sound and would
        // otherwise carry over.
        PointSound s(&r, true, &manager_.GetTuning(), 1, 1);
        Wall wall(0.5f, Vector(5.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.25f, nullptr, 1);
        // Pushed anew each time because a walk empties the list. The manager holds a bare pointer,
        // so the wall must live until the walk is done.
        manager_.PushObstructionCandidate(&wall);
        float volume = c.volumeIn, filter = 1.0f;
        s.CalcObstruction(Vector(10.0f, 0.0f, 0.0f, 1.0f), volume, filter, 20.0f, 10.0f, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ(c.volume, volume) << c.volumeIn;
        EXPECT_FLOAT_EQ(c.filter, filter) << c.volumeIn;
        EXPECT_FLOAT_EQ(c.interior, s.GetInteriorAmount()) << c.volumeIn;
    }
    // A record that ignores obstructions never walks.
    PointSoundRecord r = Point(10.0f, 0.0f, 0.0f);
    r.header.flags2 |= Layout::kNoObstruction;
    PointSound s(&r, true, &manager_.GetTuning(), 1, 1);
    // This wall writes to order_, so an empty log afterwards proves that it was not asked; an
    // unchanged volume alone would not show that.
    Wall wall(0.5f, Vector(5.0f, 0.0f, 0.0f, 1.0f), 0.5f, 0.25f, &order_, 1);
    manager_.PushObstructionCandidate(&wall);
    float volume = 0.8f, filter = 1.0f;
    s.CalcObstruction(Vector(10.0f, 0.0f, 0.0f, 1.0f), volume, filter, 20.0f, 10.0f, 0.5f, 1.0f);
    EXPECT_EQ(0.8f, volume);
    EXPECT_TRUE(order_.empty());
    EXPECT_FALSE(s.CalcInsideFactors(volume, filter));
    // The skipped walk left the wall in the list, and the wall is destroyed before manager_, which
    // would still point to it.
    Run(Vector(10.0f, 0.0f, 0.0f, 1.0f));  // empties the candidates
}

std::string ReadAll(std::FILE* f) {
    // C requires a repositioning between writing to a stream and reading from it, and rewind does
    // that. The file is left at its end, so a caller who wants to read it again must rewind first.
    std::rewind(f);
    std::string s;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    return s;
}

std::FILE* TextFile(const std::string& text) {
    // tmpfile opens in binary mode, so a carriage return in the text reaches the reader unchanged.
    // The caller closes the file, which also deletes it.
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

TEST(LayoutManagerTextTest, AnEmptyLayoutIsItsHeadAndEnd) {
    LayoutManager m(2, 2, 0);
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(m.WriteText(f));
    // The version line is followed by a blank line even when there are no pages, and the end mark
    // has one after it.
    EXPECT_EQ("[StartOfSoundLayout]\nSoundLayoutVersion = 0\n\n[EndOfSoundLayout]\n\n", ReadAll(f));
    std::fclose(f);
}

TEST(LayoutManagerTextTest, PagesAndPointSoundsComeBackByteForByte) {
    LayoutManager out(4, 4, 0);
    ASSERT_EQ(2, out.CreatePage(2));
    ASSERT_EQ(5, out.CreatePage(5));
    // Fractions, a negative value, group numbers and a flag byte are set away from zero, so a key
    // that is lost or written to the wrong field shows up in the byte comparison.
    PointSoundRecord a = Point(1.5f, -2.0f, 3.25f);
    a.maxRange = 12.0f, a.minRange = 30.0f, a.rangeVolume = 0.3f, a.dopplerFac = 0.5f;
    a.header.groupNo = 4, a.header.abGroupNo = 9, a.header.bankId = 77, a.header.localId = 3;
    a.flags109 = Layout::kPointReverbObject;
    PointSoundRecord b = Point(-7.0f, 0.0f, 0.5f);
    // The ids are given by the caller and differ from page to page, so an object read into the
    // wrong page or under a new number would not be found below.
    ASSERT_EQ(3, out.FindPage(2)->RegisterObject(&a, 3, true, 0, 0, 1));
    ASSERT_EQ(8, out.FindPage(5)->RegisterObject(&b, 8, true, 0, 0, 1));
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(out.WriteText(f));
    const std::string text = ReadAll(f);
    EXPECT_NE(std::string::npos, text.find("[StartOfSoundPage]\nPageID = 5\nSoundPageVersion = 0\n\n"));
    // ReadAll left the position at the end; without this the second manager would read nothing.
    std::rewind(f);

    LayoutManager in(4, 4, 0);
    ASSERT_TRUE(in.ReadText(f));
    std::fclose(f);
    ASSERT_EQ(2, in.GetPageCount());
    for (auto [page, id] : {std::pair{2, 3}, std::pair{5, 8}}) {
        std::uint8_t x[128], y[128];
        // CopyDataOut must deliver the full 128 bytes on both sides before they are compared,
        // because the buffers start uninitialised.
        ASSERT_EQ(128, out.FindPage(page)->FindObject(id)->CopyDataOut(x, 128));
        ASSERT_NE(nullptr, in.FindPage(page));
        ASSERT_NE(nullptr, in.FindPage(page)->FindObject(id)) << page;
        ASSERT_EQ(128, in.FindPage(page)->FindObject(id)->CopyDataOut(y, 128));
        // The whole record is compared, not chosen fields, so a field that the text does not carry
        // must at least come back with the same default.
        EXPECT_EQ(0, std::memcmp(x, y, 128)) << page;
    }
}

TEST(LayoutManagerTextTest, ReadingStopsAtWhatCannotBeRead) {
    memtest::LogCapture log;
    struct Case {
        const char* text;
        bool ok;
        std::int32_t pages;
    };
    // Pages counts what is left in the manager. A failure does not undo what was read before it: a
    // PageID without a number leaves no page, while the later failures leave page 1 in place.
    const Case cases[] = {
        // Comments, blank lines and unknown keys pass; objects of an existing page are replaced.
        {"; a layout\n\n[StartOfSoundLayout]\r\nPageID = 1\nObjectID = 4\nType = 3\nNoSuchKey = 1\n"
         "MaxRange = 2.5\n[EndOfSoundObject]\n[EndOfSoundPage]\n[EndOfSoundLayout]\n",
         true, 1},
        {"PageID\n", false, 0},                             // no id
        {"PageID = 1\nObjectID = 4\nType = 3\nMaxRange\n", false, 1},  // a known key without value
        {"PageID = 1\nObjectID = 4\nType = 15\n", false, 1},  // no such kind
        {"PageID = 1\n=\n", false, 1},                       // a line without a token
        // The array holds one page: a second id must not read into page 0 instead.
        {"PageID = 1\n[EndOfSoundPage]\nPageID = 2\nObjectID = 4\nType = 3\n", false, 1},
    };
    for (const Case& c : cases) {
        // Room for a single page, which makes the second PageID of the last case fail. A new
        // manager per case keeps the counts apart.
        LayoutManager m(1, 4, 0);
        std::FILE* f = TextFile(c.text);
        EXPECT_EQ(c.ok, m.ReadText(f)) << c.text;
        std::fclose(f);
        EXPECT_EQ(c.pages, m.GetPageCount()) << c.text;
        if (c.ok) {
            // The value follows an unknown key in the text, so reading it back shows that the
            // unknown line was skipped and did not end the object.
            EXPECT_EQ(2.5f, static_cast<PointSound*>(m.FindPage(1)->FindObject(4))->Record().maxRange);
        }
    }
}

TEST(PageControllerTest, ReachesItsPageUnderTheLocks) {
    LayoutManager m(4, 4, 0);
    ASSERT_EQ(0, m.CreatePage(0));
    ASSERT_EQ(3, m.CreatePage(3));
    PageController pc;
    // The caller supplies the handle; the manager fills it in and returns the same address.
    ASSERT_EQ(&pc, m.GetPageController(&pc, 3));
    EXPECT_EQ(3, pc.GetPageId());
    EXPECT_EQ(&m, pc.GetManager());

    PointSoundRecord r = Point(1.0f, 0.0f, 0.0f);
    // Gives the object a group, by which RemoveGroup(2) finds it further down.
    r.header.groupNo = 2;
    ASSERT_EQ(6, pc.RegisterObject(&r, 6, true));
    EXPECT_TRUE(pc.HasObject(6));
    // The handle gives out the page's own object, not a copy, so the pointer is good only while
    // the object stays on the page.
    EXPECT_EQ(m.FindPage(3)->FindObject(6), pc.GetObject(6));
    pc.SetPos(6, Vector(4.0f, 5.0f, 6.0f, 1.0f));
    EXPECT_EQ(5.0f, PosOf(m, 3, 6).y);
    pc.SetEnable(false, -1);
    // Read directly from the page, to show that the call through the handle arrived there.
    EXPECT_FALSE(m.FindPage(3)->IsEnabled());
    pc.SetEnable(true, -1);
    pc.TouchObject(6, 1);
    // Play finds its object even though no driver is set; the special result is kept for an object
    // or page that cannot be reached.
    EXPECT_NE(SoundPage::kNoObjectResult, pc.Play(6, 0, 1.0f, 0.0f, 1, 5));
    EXPECT_EQ(0.0f, pc.GetSoundLength(6));  // no driver: no sound to measure
    // A stop keeps the object on its page for its next play; an object the page lacks is refused.
    EXPECT_TRUE(pc.StopObject(6, 0));
    EXPECT_TRUE(pc.HasObject(6));
    EXPECT_FALSE(pc.StopObject(8, 0));
    pc.RemoveGroup(2);
    EXPECT_FALSE(pc.HasObject(6));
    // The record can be used again under another id after its group was removed.
    ASSERT_EQ(7, pc.RegisterObject(&r, 7, true));
    pc.RemoveObject(7, 0);
    EXPECT_FALSE(pc.HasObject(7));

    // Page 0, a missing page and an empty handle answer their defaults and change nothing.
    ASSERT_EQ(1, m.FindPage(0)->RegisterObject(&r, 1, true, 0, 0, 1));
    // Page 0 does exist and holds object 1, yet a handle with number 0 must not reach it. Page 9
    // was never created, and the default handle has no manager at all.
    for (const PageController& c : {PageController(0, &m), PageController(9, &m), PageController()}) {
        EXPECT_FALSE(c.HasObject(1));
        EXPECT_EQ(nullptr, c.GetObject(1));
        // Registration answers 0 on failure and the object's id on success.
        EXPECT_EQ(0, c.RegisterObject(&r, 2, true));
        EXPECT_EQ(SoundPage::kNoObjectResult, c.Play(1, 0, 1.0f, 0.0f, 0, 0));
        EXPECT_EQ(0.0f, c.GetSoundLength(1));
        EXPECT_FALSE(c.StopObject(1, 0));
        c.RemoveObject(1, 0);
        c.SetEnable(false, -1);
    }
    // The loop above called RemoveObject(1) and SetEnable(false) through a handle with number 0;
    // the object and the enabled state show that neither got through.
    EXPECT_TRUE(m.FindPage(0)->HasObject(1));
    EXPECT_TRUE(m.FindPage(0)->IsEnabled());
}

}  // namespace

namespace {

// The layout engine's sound bridge over a manager: pages by number, a full page array refused,
// and each page operation reaching the page's objects.
TEST(SoundLayoutBridgeTest, PagesAndTheirObjectsThroughTheBridge) {
    LayoutManager m(2, 4, 0);
    Layout::SoundLayoutBridge bridge(&m);
    ASSERT_EQ(3, bridge.CreatePage(3));
    ASSERT_EQ(4, bridge.CreatePage(4));
    // The bridge reports failure as -1, unlike the manager, whose failed CreatePage answers 0.
    // That keeps the failure distinct from page number 0.
    EXPECT_EQ(-1, bridge.CreatePage(5));  // the array is full
    EXPECT_EQ(nullptr, bridge.FindPage(5));
    Layout::LayoutPage* page = bridge.FindPage(3);
    ASSERT_NE(nullptr, page);
    // Asking twice gives the same view, so a caller can compare or keep the pointer.
    EXPECT_EQ(page, bridge.FindPage(3));

    PointSoundRecord r = Point(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(6, page->AddObject(&r, 6, 1));
    EXPECT_TRUE(page->IsObjectPlaying(6));  // present on the page
    EXPECT_FALSE(page->IsObjectPlaying(8));
    // The bridge takes plain floats in the order x, y, z, w instead of the engine's vector type.
    const float at[4] = {4.0f, 5.0f, 6.0f, 1.0f};
    page->SetObjectPosition(6, at);
    EXPECT_EQ(5.0f, PosOf(m, 3, 6).y);
    page->Switch(0, -1);
    EXPECT_FALSE(m.FindPage(3)->IsEnabled());
    page->Switch(1, -1);
    EXPECT_TRUE(m.FindPage(3)->IsEnabled());
    page->SetObjectValues(6, 0.5f, 0.0f);
    page->SetObjectSwitch(6, 1);
    // A second object is added so that removing one by its id can be told apart from the -1 below,
    // which must still find object 6 to remove.
    ASSERT_EQ(7, page->AddObject(&r, 7, 1));
    page->RemoveObject(7, 0);
    EXPECT_FALSE(m.FindPage(3)->HasObject(7));
    page->RemoveObject(-1, 0);  // all of them
    EXPECT_FALSE(m.FindPage(3)->HasObject(6));

    // The four values arrive as the two AB group numbers and their factors, in that order.
    bridge.SetParameters(2, 5, 0.25f, 0.75f);
    std::int32_t a = 0, b = 0;
    float fa = 0.0f, fb = 0.0f;
    m.GetAbGroups(a, b, fa, fb);
    EXPECT_EQ(2, a);
    EXPECT_EQ(5, b);
    EXPECT_EQ(0.25f, fa);
    EXPECT_EQ(0.75f, fb);
    // The state query follows the manager's pause: false before SetPause, true after it.
    EXPECT_FALSE(bridge.QueryState());
    m.SetPause(true);
    EXPECT_TRUE(bridge.QueryState());

    // A deleted page is missing for an old view too.
    bridge.DeletePage(3);
    EXPECT_EQ(nullptr, bridge.FindPage(3));
    // The view outlives its page and looks the page up again for each of these calls, so they
    // answer -1 and false.
    EXPECT_EQ(-1, page->AddObject(&r, 9, 1));
    EXPECT_FALSE(page->IsObjectPlaying(6));
}

}  // namespace
