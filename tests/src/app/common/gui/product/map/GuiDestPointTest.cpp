// The map's destination points: numbering, rows, the ordered rebuild on the navigation map,
// the marker display, pins as targets, the 101-byte save form and the party copy of the pins.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <gtest/gtest.h>
#include <util/lib_gf/SaveData.h>
#include <writers/DestPointWriter.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../../db/MemorySaveCreator.h"
#include "../../GuiScreenFixture.h"

// Declared by hand with C linkage so that a test in this file can call the fuzz entry directly as
// a plain function.
extern "C" int GuiDestPointFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui {
namespace {

// Both values live at namespace scope because the captureless lambdas installed in SetUp read them
// on each call. A test changes the answer by assigning here, with no need to install a new source.
std::int32_t gZoneState = 3;
bool gMarkers = true;

// A save section whose bytes are what the test's writer puts and whose read runs the test's
// reader; the area is size bytes.
class Section final : public Gf::SaveDataSerializer {
public:
    // The size becomes the section's reserved area, so it must cover what the writer puts and what
    // the reader takes. Reading past it stops the program, as the truncated-block test shows with
    // 1000 bytes.
    explicit Section(std::int32_t size) : size_(size) {}
    void serialize() override {
        // Either callback may be empty; a section without a writer simply saves no bytes of its
        // own.
        if (writer) writer(*this);
        // Copies the bytes up to the write position while the buffer is still at hand, so written
        // holds the real length and not the reserved size: 101 for one point in a section of 256.
        written.assign(getData(), getData() + getWritePos());
    }
    void deserialize() override {
        if (reader) reader(*this);
    }
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return size_; }
    void getName(FixedName* out) override { *out = FixedName::fromText("DestPointTest"); }

    std::function<void(Gf::SaveDataSerializer&)> writer, reader;
    std::vector<std::uint8_t> written;

private:
    std::int32_t size_;
};

// Writes with writer, then loads the same bytes back through reader.
std::vector<std::uint8_t> roundTrip(std::int32_t size, std::function<void(Gf::SaveDataSerializer&)> writer,
                                    std::function<void(Gf::SaveDataSerializer&)> reader) {
    // Save and load share one creator, so the reader gets exactly what the writer produced. The
    // checks are EXPECT and not ASSERT because ASSERT returns without a value and would not
    // compile in a function that returns a vector.
    db::test::MemoryCreator creator;
    Section section(size);
    section.writer = std::move(writer);
    section.reader = std::move(reader);
    EXPECT_TRUE(creator.registerSerializer(&section));
    EXPECT_EQ(creator.save(), 1);
    EXPECT_EQ(creator.load(), 1);
    // These are the bytes of the save. What the reader did shows only in the objects that its
    // lambda captured.
    return section.written;
}

// Fixture that sets up a navigation map, a small set of sheets and switchable sources for the zone
// state and the marker display. Tests reach the manager through points and the map through map.
class DestPointTest : public test::GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // dp_alpha names this layer row in sLayer, so its u8Layer of 7 is the value a point should
        // end up with in layerParam.
        db::test::addSheet("r_map_layer", {{"ml_a", {{"u8Layer", "7"}, {"u16Scene", "100"}}}});
        db::test::addSheet("r_place_name", {{"pl_one", {{"fX", "10"}, {"fY", "20"}, {"u8Layer", "3"}}}});
        // The priorities drive the order of the rebuild: gamma has 2, while alpha and beta tie at
        // 5 and fall back to their numbers. Alpha's second sub-destination names a place that has
        // no row in r_place_name, and beta is the row marked as having no position.
        db::test::addSheet("r_destpoint",
                           {{"dp_alpha",
                             {{"sTextId", "$m_alpha"},
                              {"sLayer", "ml_a"},
                              {"fDebugPosX", "1"},
                              {"fDebugPosY", "2"},
                              {"fDebugPosZ", "3"},
                              {"sSubDestpoint1", "pl_one"},
                              {"sSubDestpoint2", "pl_nowhere"},
                              {"u8Priority", "5"}}},
                            {"dp_beta", {{"sTextId", "$m_beta"}, {"u8Priority", "5"}, {"u1NoPos", "1"}}},
                            {"dp_gamma", {{"sTextId", "$m_gamma"}, {"u8Priority", "2"}, {"fDebugPosZ", "-4"}}}});
        db::DatabasePartyManager::createInstance();
        // Zone 100 together with zone state 3 is the pair under which update carries out a
        // rebuild; with another zone or state in the cases tested below, the rebuild stays
        // pending.
        db::setCurrentZoneId(100);
        gZoneState = 3;
        gMarkers = true;
        GuiManager::setZoneStateSource([] { return gZoneState; });
        GuiDestPointManager::setMarkerDisplaySource([] { return gMarkers; });
        effect::testing::setStandInHandles(true);
        // Taking the recorded effects and calls empties the records, so a test starts without what
        // the base fixture's setup may have left there.
        effect::testing::takePlayedEffects();
        effect::testing::takeStandInCalls();
        api::createNaviMap();
        points = GuiDestPointManager::instance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use points
        // and map without checking them again.
        ASSERT_NE(points, nullptr);
        map = api::getNaviMap();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        // The sources are dropped first, then the screen comes down while the party manager and
        // the sheets still exist. Those two go last.
        GuiDestPointManager::setMarkerDisplaySource(nullptr);
        GuiManager::setZoneStateSource(nullptr);
        GuiScreenTest::TearDown();
        effect::testing::setStandInHandles(false);
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
    }
    // A new point with the row's id, as the script native makes it.
    std::int32_t add(const char* id) {
        // allocate gives -1 once the 32 numbers are taken, and the result is used unchecked, so a
        // test calling this must still have a free number.
        const std::int32_t n = points->allocate();
        points->getPoint(n)->setId(FixedName::fromText(id));
        points->getPoint(n)->show();
        return n;
    }
    std::vector<std::string> playedMarkers() {
        // Lists the markers as "x,z" in the order they were played, with the coordinates cut to
        // whole numbers; a point at (1, 2, 3) gives "1,3". Effects with another resource name or
        // with a listener are left out. The call empties the record, so calling it for nothing
        // discards earlier effects.
        std::vector<std::string> out;
        for (const effect::EffectCreateInfo& e : effect::testing::takePlayedEffects())
            if (std::strcmp(e.resourceName.c_str(), "m_ref_mission01") == 0 && e.listener == nullptr)
                out.push_back(std::to_string(int(e.matrix[3].x)) + "," + std::to_string(int(e.matrix[3].z)));
        return out;
    }

    GuiDestPointManager* points = nullptr;
    GuiNaviMap* map = nullptr;
    plat::os::testing::DebugOutputCapture capture;
};

TEST_F(DestPointTest, NumbersCountFromOneAndRunOutAtThirtyTwo) {
    // Numbers start at 1, so 0 and negative numbers give null and not the first point.
    EXPECT_EQ(points->getPoint(0), nullptr);
    EXPECT_EQ(points->getPoint(-3), nullptr);
    for (std::int32_t n = 1; n <= GuiDestPointManager::kPointCount; ++n) {
        ASSERT_EQ(points->allocate(), n);
        EXPECT_EQ(points->getPoint(n)->flags, GuiDestPoint::kFlagUsed | GuiDestPoint::kFlagVisible);
    }
    EXPECT_EQ(points->allocate(), -1);
    EXPECT_TRUE(points->needsRebuild());
    // Writes the field directly, without the row lookup that setId does, because only the search
    // by id matters here.
    points->getPoint(4)->id = FixedName::fromText("dp_beta");
    EXPECT_EQ(points->findById(FixedName::fromText("dp_beta")), 4);
    points->remove(4);
    // The id is still stored after remove, so this shows that the search passes over points that
    // are not in use.
    EXPECT_EQ(points->findById(FixedName::fromText("dp_beta")), -1);
    EXPECT_EQ(points->getPoint(4)->id, FixedName::fromText("dp_beta")) << "remove keeps the other fields";
    // Removing number 0 does nothing and does not stop the program. Number 4 is then the one free
    // number, so allocate hands it out again.
    points->remove(0);
    EXPECT_EQ(points->allocate(), 4);
    // The reserved size is larger than the data: 32 points and 320 pins of 101 bytes each come to
    // 35552 bytes.
    EXPECT_EQ(points->getDataSize(), 38720);
}

TEST(DestPointDeathTest, RemovingANumberAboveThirtyTwoStops) {
    // The threadsafe style starts the test program anew for each death check. The managers are
    // created inside the statements and so exist in the child process alone, which lets the second
    // check begin without an instance as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuiDestPointManager::createInstance();
            GuiDestPointManager::instance()->remove(33);
        },
        "destination point 33");
    EXPECT_DEATH(
        {
            GuiDestPointManager::createInstance();
            GuiDestPointManager::createInstance();
        },
        "a second destination-point manager");
}

TEST_F(DestPointTest, AnIdTakesItsRowsPositionLayerAndOrderAndAMissingRowIsReported) {
    const std::int32_t n = points->allocate();
    GuiDestPoint* p = points->getPoint(n);
    // One call fills the position from the three fDebugPos fields with w set to 1, the layer by
    // way of the row ml_a, and the order from u8Priority.
    p->setId(FixedName::fromText("dp_alpha"));
    EXPECT_EQ(p->position.x, 1.0f);
    EXPECT_EQ(p->position.y, 2.0f);
    EXPECT_EQ(p->position.z, 3.0f);
    EXPECT_EQ(p->position.w, 1.0f);
    EXPECT_EQ(p->layerParam, 7) << "the layer row's u8Layer";
    EXPECT_EQ(p->order, 5);
    // Emptied so that the message found below can only come from the next setId.
    capture.Clear();
    p->setId(FixedName::fromText("dp_missing"));
    EXPECT_NE(capture.Text().find("DestPoint: 指定されたＩＤ[dp_missing]が見つかりません"), std::string::npos)
        << capture.Text();
    // A w of 0 marks the position as having no row behind it, while the order of 5 from alpha
    // survives the failed lookup.
    EXPECT_EQ(p->position.w, 0.0f);
    EXPECT_EQ(p->order, 5) << "without a row the rest is left";
}

TEST_F(DestPointTest, TheRebuildWaitsForTheFieldOfZoneHundred) {
    add("dp_gamma");
    // add has already shown the point. Hiding it again means that an icon found at the end comes
    // from the rebuild.
    points->hideAll();
    struct Case {
        std::int32_t state, zone;
        bool built;
    };
    // Each refused case differs from the accepted one in a single value. The accepted case has to
    // stay last, because a successful rebuild clears the pending state that the others check for.
    const Case cases[] = {{2, 100, false}, {3, 110, false}, {-1, 100, false}, {3, 100, true}};
    for (const Case& c : cases) {
        gZoneState = c.state;
        db::setCurrentZoneId(c.zone);
        points->update();
        EXPECT_EQ(points->needsRebuild(), !c.built) << c.state << " " << c.zone;
    }
    EXPECT_GE(points->getPoint(1)->icon, 0);
}

TEST_F(DestPointTest, TheRebuildMakesIconsInOrderWithTheirSubDestinations) {
    // The points get the numbers 1, 2 and 3 in this order, which differs from the order of their
    // priorities, so the sorting shows in the icon slots.
    const std::int32_t alpha = add("dp_alpha"), gamma = add("dp_gamma"), beta = add("dp_beta");
    points->allocate();
    points->remove(4);  // a free point between them is skipped
    // Discards the markers played while the points were added. The list compared further down then
    // holds the rebuild's own, in its order: gamma at 0,-4, alpha at 1,3 and beta at 0,0.
    playedMarkers();
    points->update();
    ASSERT_FALSE(points->needsRebuild());
    GuiDestPoint *a = points->getPoint(alpha), *g = points->getPoint(gamma), *b = points->getPoint(beta);
    // Icons take the lowest free slot, so their numbers tell the order: gamma (2), then alpha
    // and beta (both 5) in index order; alpha's sub-destination comes right after its icon.
    ASSERT_GE(g->icon, 0);
    EXPECT_LT(g->icon, a->icon);
    // Holds because the sub-icon is made straight after its parent and the slots are taken from
    // the lowest free one upwards.
    EXPECT_EQ(a->subIcons[0], a->icon + 1);
    EXPECT_LT(a->subIcons[0], b->icon);
    EXPECT_EQ(a->subIcons[1], -1) << "a place without a row has no sub-icon";
    EXPECT_EQ(a->subNames[0], FixedName::fromText("pl_one"));
    EXPECT_EQ(map->icon(a->icon)->type, 3);
    EXPECT_EQ(map->icon(b->icon)->type, 16) << "a row without position makes kind 2";
    EXPECT_EQ(b->subIcons[0], -1);
    EXPECT_EQ(map->icon(a->subIcons[0])->displayFlags & GuiNaviMap::kDisplaySubDestination,
              GuiNaviMap::kDisplaySubDestination);
    EXPECT_EQ(map->icon(a->icon)->displayFlags, 0);
    // The place sheet has two coordinates, and its fY is the world's z: pl_one with 10 and 20 lies
    // at (10, 0, 20).
    const GuiProduct::Vector sub = map->icon(a->subIcons[0])->position, place = map->toMapPosition({10, 0, 20, 1});
    EXPECT_FLOAT_EQ(sub.x, place.x);
    EXPECT_FLOAT_EQ(sub.y, place.y);
    // Each shown point with an id has its marker at its position.
    EXPECT_EQ(playedMarkers(), (std::vector<std::string>{"0,-4", "1,3", "0,0"}));
    EXPECT_NE(g->markerEffect, -1);
    // Removing takes its icons and marker away.
    const std::int32_t subIcon = a->subIcons[0];
    // The slot of the sub-icon was read before this call, since remove clears the point's own
    // record of its icons. Looking up a freed slot on the map gives null.
    points->remove(alpha);
    EXPECT_EQ(a->icon, -1);
    EXPECT_EQ(map->icon(subIcon), nullptr);
    EXPECT_EQ(a->markerEffect, -1);
    EXPECT_FALSE(a->isShown());
}

TEST_F(DestPointTest, APointWhoseIdHasNoRowDoesNotKeepTheOthersFromTheMap) {
    capture.Clear();
    const std::int32_t lost = add("dp_missing");
    EXPECT_NE(capture.Text().find("[dp_missing]"), std::string::npos);
    const std::int32_t alpha = add("dp_alpha");
    points->update();
    // A missing row counts as settled. If it counted as a failure, the rebuild would be repeated
    // each frame and would hide the good points each time.
    EXPECT_FALSE(points->needsRebuild());
    EXPECT_EQ(points->getPoint(lost)->icon, -1);
    EXPECT_GE(points->getPoint(alpha)->icon, 0);
    // A failure that may pass (no map to put icons on) is tried again next frame.
    api::destroyNaviMap();
    // The rebuild above succeeded, so a new one has to be requested before the missing map can
    // make it fail.
    points->markChanged();
    points->update();
    EXPECT_TRUE(points->needsRebuild());
    EXPECT_EQ(points->getPoint(alpha)->icon, -1) << "every point hides after a failed rebuild";
    api::createNaviMap();
    // The old map is gone, so the fixture's pointer has to be fetched again before anything uses
    // it.
    map = api::getNaviMap();
    points->update();
    EXPECT_FALSE(points->needsRebuild());
    EXPECT_GE(points->getPoint(alpha)->icon, 0);
}

TEST_F(DestPointTest, TheMarkerDisplayHidesAndShowsEveryPoint) {
    const std::int32_t alpha = add("dp_alpha");
    points->update();
    GuiDestPoint* a = points->getPoint(alpha);
    ASSERT_GE(a->icon, 0);
    // The manager asks the source during update, so the switch takes effect with the next update
    // and not at the assignment.
    gMarkers = false;
    points->update();
    EXPECT_EQ(a->icon, -1);
    EXPECT_EQ(a->markerEffect, -1);
    // Hiding clears the visible flag as well as the icon and the marker, yet the point remains in
    // use and returns when the display is switched on.
    EXPECT_FALSE(a->isVisible());
    gMarkers = true;
    points->update();
    EXPECT_GE(a->icon, 0);
    EXPECT_NE(a->markerEffect, -1);
}

TEST_F(DestPointTest, APointWithoutIdShowsItsKindAndPinsBecomeTargets) {
    const std::int32_t n = points->allocate();
    GuiDestPoint* p = points->getPoint(n);
    // Without an id there is no row to supply a position or a type, so the kind itself becomes the
    // icon type and the position is set by hand.
    p->setKind(7);
    p->position = GuiDestPoint::Vector(6.0f, 0.0f, 8.0f, 1.0f);
    playedMarkers();
    // Calls refresh on the point directly, so neither the manager's update nor its zone conditions
    // take part.
    ASSERT_TRUE(p->refresh());
    ASSERT_GE(p->icon, 0);
    EXPECT_EQ(map->icon(p->icon)->type, 7);
    EXPECT_EQ(playedMarkers(), std::vector<std::string>{"6,8"}) << "a visible point gets its marker at refresh";
    // Having an icon does not make a point a target; this one of kind 7 is not, while the pin
    // below becomes one as soon as it is shown.
    EXPECT_FALSE(map->targets().isTarget(p->icon));

    GuiDestPoint* pin = points->getUserPoint(3, 2);
    pin->setKind(GuiDestPoint::kPinKind);
    pin->show();
    ASSERT_GE(pin->icon, 0);
    EXPECT_EQ(map->targets().targetType(pin->icon), 30);
    EXPECT_EQ(pin->isTarget, 1);
    // Kept because hide gives the icon up, and the checks after it need the old slot number to
    // show that both the target and the icon are gone.
    const std::int32_t icon = pin->icon;
    pin->hide();
    EXPECT_FALSE(map->targets().isTarget(icon));
    EXPECT_EQ(pin->isTarget, 0);
    EXPECT_EQ(map->icon(icon), nullptr);

    // Hiding a point without an icon leaves its marker running.
    GuiDestPoint lone;
    lone.markerEffect = 41;
    lone.hide();
    EXPECT_EQ(lone.markerEffect, 41);
}

// The point form of DestPointSaveFormat.txt, byte by byte.
std::vector<std::uint8_t> pointFixture() {
    // A form starts with a big-endian u32 that is 1 for a point in use, followed by the kind in
    // one byte, here 30.
    std::vector<std::uint8_t> b = {0, 0, 0, 1, 0x1E};
    // The empty id still takes its full 14 bytes. With 4 for the u32, 1 for the kind, 16 for the
    // position, 2 for the order and 64 for the name, that makes 101.
    std::uint8_t id[FixedName::kSaveSize] = {};
    FixedName::encodeForSave(FixedName{}, id);
    b.insert(b.end(), id, id + FixedName::kSaveSize);
    // The position as four big-endian floats, matching the (1, -2, 3, 1) that the writing test
    // sets.
    const std::uint8_t pos[16] = {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0x40, 0x40, 0, 0, 0x3F, 0x80, 0, 0};
    b.insert(b.end(), pos, pos + 16);
    b.push_back(0xFF);
    b.push_back(0xFE);  // order -2
    // The name fills a fixed field of 64 bytes, and what follows the text is zero.
    std::uint8_t name[64] = {'P', 'i', 'n'};
    b.insert(b.end(), name, name + 64);
    return b;
}

TEST_F(DestPointTest, APointWrittenAndReadKeepsItsHundredAndOneBytes) {
    GuiDestPoint p;
    // Setting a kind also marks the point as used, which is why the form begins with 1 although no
    // flag is set here.
    p.setKind(30);
    p.position = GuiDestPoint::Vector(1.0f, -2.0f, 3.0f, 1.0f);
    p.order = -2;
    p.setName("Pin");
    GuiDestPoint back;
    const std::vector<std::uint8_t> bytes =
        roundTrip(256, [&](Gf::SaveDataSerializer& s) { p.write(s); }, [&](Gf::SaveDataSerializer& s) { back.read(s, true); });
    EXPECT_EQ(bytes, pointFixture());
    EXPECT_EQ(back.kind, 30);
    EXPECT_EQ(back.position.y, -2.0f);
    EXPECT_EQ(back.order, -2);
    EXPECT_STREQ(back.name, "Pin");
    EXPECT_TRUE(back.isUsed());
    // Visibility is not part of the form: a loaded point is in use but stays hidden until
    // something shows it.
    EXPECT_EQ(back.flags, GuiDestPoint::kFlagUsed);

    // A stored u32 of 0, or apply false, changes only the order.
    for (const bool used : {false, true}) {
        GuiDestPoint target;
        target.setName("Keep");
        std::vector<std::uint8_t> form = pointFixture();
        // Each pass has a single reason for not applying. With used false the stored u32 is 0 and
        // apply is true; with used true the u32 stays 1 and apply is false.
        if (!used) form[3] = 0;
        roundTrip(
            256, [&](Gf::SaveDataSerializer& s) { s.write(form.data(), std::int32_t(form.size())); },
            [&](Gf::SaveDataSerializer& s) { target.read(s, !used ? true : false); });
        EXPECT_EQ(target.order, -2);
        // The kind of -1 is the value of a fresh point, so the stored 30 did not get through, and
        // neither did the stored name.
        EXPECT_EQ(target.kind, -1);
        EXPECT_EQ(target.flags, 0u);
        EXPECT_STREQ(target.name, "Keep");
    }
}

TEST_F(DestPointTest, APointReadWithAnIdTakesTheRowsOrderAndTheStoredPosition) {
    GuiDestPoint p;
    p.setId(FixedName::fromText("dp_gamma"));
    // The used flag has to be set for the form to be applied on reading; a stored u32 of 0 would
    // leave the id and position behind.
    p.flags = GuiDestPoint::kFlagUsed;
    // The row gives gamma the position (0, 0, -4) and the order 2. Storing other values for both
    // tells where each loaded one came from.
    p.position = GuiDestPoint::Vector(9.0f, 8.0f, 7.0f, 1.0f);
    p.order = 40;
    GuiDestPoint back;
    roundTrip(256, [&](Gf::SaveDataSerializer& s) { p.write(s); }, [&](Gf::SaveDataSerializer& s) { back.read(s, true); });
    EXPECT_EQ(back.id, FixedName::fromText("dp_gamma"));
    EXPECT_EQ(back.order, 2) << "the row's priority, not the stored order";
    EXPECT_EQ(back.position.x, 9.0f);
    EXPECT_EQ(back.position.z, 7.0f);

    // A long name keeps its first 63 characters.
    const std::string seventy(70, 'n');
    p.setName(seventy.c_str());
    // The field holds 64 bytes and the last is kept for the terminator, so 70 characters are cut
    // to 63.
    EXPECT_EQ(std::string(p.name), seventy.substr(0, 63));
}

TEST_F(DestPointTest, TheSuspendBlockHoldsEveryPointAndThePinsFollowTheirApplyRule) {
    add("dp_alpha");
    // This is the last pin, flat index 319, so finding it again shows that the block was read to
    // its very end.
    points->getUserPoint(31, 9)->setKind(24);
    points->getUserPoint(31, 9)->setName("Far");
    const std::vector<std::uint8_t> bytes = roundTrip(
        GuiDestPointManager::kDataSize, [&](Gf::SaveDataSerializer& s) { points->writeData(s); },
        [&](Gf::SaveDataSerializer& s) {
            // The reader empties points and pins before reading. Otherwise the checks would find
            // the values that were there before the save.
            points->clearAll();
            points->resetUserPoints();
            points->readData(s);
        });
    EXPECT_EQ(bytes.size(), std::size_t(GuiDestPointManager::kWrittenSize));
    EXPECT_EQ(points->findById(FixedName::fromText("dp_alpha")), 1);
    EXPECT_EQ(points->getUserPoint(31, 9)->kind, 24) << "applied: no party copy was read";
    EXPECT_TRUE(points->needsRebuild());

    // Once the party copy supplied the pins, the suspend save's pins are not applied.
    points->readTrailer(nullptr, true);
    EXPECT_FALSE(points->appliesUserOnLoad());
    // Feeds in the bytes saved earlier, which do hold the pin, so finding it unused means that its
    // data was passed over and not that it was absent.
    roundTrip(
        GuiDestPointManager::kDataSize, [&](Gf::SaveDataSerializer& s) { s.write(bytes.data(), std::int32_t(bytes.size())); },
        [&](Gf::SaveDataSerializer& s) {
            points->resetUserPoints();
            points->readData(s);
        });
    EXPECT_FALSE(points->getUserPoint(31, 9)->isUsed());
    points->readTrailer(nullptr, false);
    EXPECT_TRUE(points->appliesUserOnLoad());
}

TEST_F(DestPointTest, ThePartySectionCarriesTheThreeHundredAndTwentyPins) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    ASSERT_NE(party, nullptr);
    // The manager is registered as the trailer of the party section, which is how saving the party
    // below also saves the pins without any call to the manager.
    EXPECT_EQ(db::DatabasePartyManager::getSectionTrailer(), points);
    // Steps of 37 touch nine pins, from 0 to 296, with differing positions and with kinds that
    // differ between neighbours: pin 37 gets 22 and pin 74 gets 24. A pin that came back in the
    // wrong slot would fail the comparison.
    for (std::int32_t i = 0; i < GuiDestPointManager::kUserCount; i += 37) {
        points->getUserPointAt(i)->setKind(20 + i % 7);
        points->getUserPointAt(i)->position = GuiDestPoint::Vector(float(i), 0.0f, -float(i), 1.0f);
    }
    db::test::MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(party));
    ASSERT_EQ(creator.save(), 1);
    // Only the load can bring the pins back after this, so the loop checks the saved copy. It also
    // visits the untouched pins, which must stay unused.
    points->resetUserPoints();
    ASSERT_EQ(creator.load(), 1);
    for (std::int32_t i = 0; i < GuiDestPointManager::kUserCount; ++i) {
        const GuiDestPoint* p = points->getUserPointAt(i);
        if (i % 37 == 0) {
            EXPECT_EQ(p->kind, 20 + i % 7) << i;
            EXPECT_EQ(p->position.z, -float(i)) << i;
        } else {
            EXPECT_FALSE(p->isUsed()) << i;
        }
    }
    // Loading the party section has the effect of the direct call with true in the suspend test:
    // the party's copy of the pins now wins over the one in a suspend save.
    EXPECT_FALSE(points->appliesUserOnLoad());
    EXPECT_FALSE(points->isDataMissing());
}

TEST(DestPointDeathTest, ATruncatedSuspendBlockStopsAtTheSectionsEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuiDestPointManager::createInstance();
            GuiDestPointManager* points = GuiDestPointManager::instance();
            roundTrip(
                1000, [](Gf::SaveDataSerializer&) {}, [&](Gf::SaveDataSerializer& s) { points->readData(s); });
        },
        "past its reserved size of 1000");
}

TEST_F(DestPointTest, ANewGameEmptiesThePinsAndTheWorldMapsAccessorsKeepTheirEdges) {
    // The first index runs from 0 to 31 and the second from 0 to 9. One step outside gives null,
    // and the last pair is flat index 31 * 10 + 9 = 319.
    GuiDestPoint* p = points->userPoint(31, 9);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(points->userPoint(32, 0), nullptr);
    EXPECT_EQ(points->userPoint(0, 10), nullptr);
    EXPECT_EQ(points->userPoint(-1, 0), nullptr);
    EXPECT_EQ(points->getUserPoint(31, 9), p);
    EXPECT_EQ(points->getUserPointAt(319), p);
    p->setKind(24);
    // One pin counts as used through setKind and this one through the flag alone, which makes the
    // two counted below.
    points->userPoint(31, 3)->flags |= GuiDestPoint::kFlagUsed;
    points->markChanged();
    EXPECT_EQ(points->userPointsUsed(31), 2);
    // Also withdraws the change marked just before, so a new game does not start with a pending
    // one.
    points->resetForNewGame();
    EXPECT_FALSE(p->isUsed());
    EXPECT_EQ(points->userPointsUsed(31), 0);
    EXPECT_FALSE(points->isChanged());
}

TEST_F(DestPointTest, TheWritersBlockIsWhatTheManagerReadsAndWritesBack) {
    std::vector<std::uint8_t> block;
    std::string error;
    // A point line gives number, kind, id, position with w, order and an optional name, where a
    // dash stands for no id. A pin line has no id field and counts from 0. A name may contain
    // spaces, as in "Mark 1".
    ASSERT_TRUE(writers::buildDestPointBlock("# two points and a pin\n"
                                             "point 1 -1 dp_gamma 9 8 7 1 40\n"
                                             "point 3 7 - 1 2 3 1 -1 Seven\n"
                                             "pin 10 30 -6 0 2 1 -1 Mark 1\n",
                                             &block, &error))
        << error;
    ASSERT_EQ(block.size(), writers::kDestPointBlockSize);
    EXPECT_EQ(writers::checkDestPointBlock(block.data(), block.size()), nullptr);
    roundTrip(
        GuiDestPointManager::kDataSize, [&](Gf::SaveDataSerializer& s) { s.write(block.data(), std::int32_t(block.size())); },
        [&](Gf::SaveDataSerializer& s) { points->readData(s); });
    EXPECT_EQ(points->getPoint(1)->order, 2) << "the row's priority";
    EXPECT_EQ(points->getPoint(3)->kind, 7);
    EXPECT_STREQ(points->getUserPointAt(10)->name, "Mark 1");
    EXPECT_EQ(points->getUserPointAt(10)->position.x, -6.0f);
    const std::vector<std::uint8_t> written = roundTrip(
        GuiDestPointManager::kDataSize, [&](Gf::SaveDataSerializer& s) { points->writeData(s); }, [](Gf::SaveDataSerializer&) {});
    std::vector<std::uint8_t> expected = block;
    // Point 1 has the first form, whose order sits at bytes 35 and 36, after 4 + 1 + 14 + 16.
    // Reading replaced the stored 40 with gamma's 2; the rest of the block has to come back byte
    // for byte.
    expected[35] = 0;
    expected[36] = 2;  // point 1 now holds its row's order
    EXPECT_EQ(written, expected);

    // The check refuses what the game would not have written.
    std::vector<std::uint8_t> bad = block;
    // The low byte of point 1's leading u32, which may be 0 or 1 but not 2.
    bad[3] = 2;
    EXPECT_NE(writers::checkDestPointBlock(bad.data(), bad.size()), nullptr);
    bad = block;
    // Fills the whole name field of point 1, from byte 37 to 100, leaving no room for a
    // terminator.
    std::memset(bad.data() + 37, 'x', 64);
    EXPECT_NE(writers::checkDestPointBlock(bad.data(), bad.size()), nullptr);
    EXPECT_NE(writers::checkDestPointBlock(block.data(), block.size() - 1), nullptr);
    std::vector<std::uint8_t> pinWithId;
    ASSERT_TRUE(writers::buildDestPointBlock("", &pinWithId, &error));
    writers::DestPointForm form;
    form.id = "dp_gamma";
    std::vector<std::uint8_t> one;
    writers::writeDestPoint(form, &one);
    // The 32 points come first, so form 40 belongs to the pin with index 8. Pins carry no id, and
    // the check refuses one that does.
    std::copy(one.begin(), one.end(), pinWithId.begin() + 40 * 101);
    EXPECT_NE(writers::checkDestPointBlock(pinWithId.data(), pinWithId.size()), nullptr);

    // In turn: a point number above 32, a pin index above 319, a kind too large for one byte, an
    // order too large for 16 bits, the same pin twice, an unknown word, and a name of 64
    // characters that leaves no terminator.
    const std::string refused[] = {"point 33 1 - 0 0 0 1 0", "pin 320 1 0 0 0 1 0", "point 1 300 - 0 0 0 1 0",
                                   "point 1 1 - 0 0 0 1 70000", "pin 1 1 0 0 0 1 0\npin 1 1 0 0 0 1 0",
                                   "spot 1 1 0 0 0 1 0", "pin 1 1 0 0 0 1 0 " + std::string(64, 'n')};
    for (const std::string& text : refused) {
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(writers::buildDestPointBlock(text, &out, &error)) << text;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

TEST(DestPointFuzzEntry, OddBlocksReadWithoutHarm) {
    // The lengths cover nothing, a single byte, exactly one form, exactly one whole block and more
    // than a block. There are no expectations on the result; the test passes when the calls
    // return.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {}, {1}, std::vector<std::uint8_t>(101, 0xFF), std::vector<std::uint8_t>(35552, 0x01),
        std::vector<std::uint8_t>(40000, 0x7F)};
    for (const auto& input : inputs) GuiDestPointFuzzEntry(input.data(), input.size());
    // An instance left behind by the entry would make the next createInstance stop the program as
    // a second manager.
    if (GuiDestPointManager::instance()) GuiDestPointManager::destroyInstance();
}

// Under a now-loading screen the world is not in yet: the field's HUD screens and the points'
// beacons wait, and come back once it goes.
TEST_F(DestPointTest, ANowLoadingScreenHoldsTheFieldHudAndTheBeaconsUntilItGoes) {
    add("dp_alpha");
    points->update();
    auto* clock = new GuiProduct("#ClockMenu");
    clock->setRoot(new GuiFrame());
    manager->addProduct(clock);
    auto* other = new GuiProduct("#Other");
    other->setRoot(new GuiFrame());
    manager->addProduct(other);
    // The map hidden for its own reasons (a menu over the field) stays hidden after the load.
    auto* map = new GuiProduct("#NaviMap");
    map->setRoot(new GuiFrame());
    map->getRoot()->setHidden(true);
    manager->addProduct(map);
    frame();
    // The beacons standing now (the points' own and their mission icons'), and the handles told to show (1) or hide (0) since last asked.
    auto beacons = [&] {
        std::set<std::int32_t> out;
        for (std::int32_t n = 1; n <= GuiDestPointManager::kPointCount; ++n)
            if (points->getPoint(n)->markerEffect != -1) out.insert(points->getPoint(n)->markerEffect);
        for (std::int32_t i = 0; i < GuiDestPointManager::kUserCount; ++i)
            if (points->getUserPointAt(i)->markerEffect != -1) out.insert(points->getUserPointAt(i)->markerEffect);
        for (std::int32_t i = 0; i < GuiManager::kMissionIconCount; ++i)
            if (manager->getMissionEffect(i) != -1) out.insert(manager->getMissionEffect(i));
        return out;
    };
    auto told = [](std::int32_t show) {
        // Taking the calls empties the whole record, not just the kind asked for. Asking for the
        // hidden handles therefore also discards any show calls up to that moment.
        std::set<std::int32_t> out;
        for (const effect::testing::StandInCall& c : effect::testing::takeStandInCalls())
            if (std::strcmp(c.call, "setEffectActive") == 0 && c.values[0] == show) out.insert(c.handle);
        return out;
    };
    told(0);
    // With no beacon standing, the loops below would have nothing to check and would pass without
    // meaning.
    ASSERT_FALSE(beacons().empty());

    manager->showNowLoading(0, false);
    frame();
    EXPECT_NE(clock->getRoot()->flags & kObjectHidden, 0u);
    EXPECT_EQ(other->getRoot()->flags & kObjectHidden, 0u) << "only the field's HUD waits";
    std::set<std::int32_t> hidden = told(0);
    for (std::int32_t b : beacons()) EXPECT_EQ(hidden.count(b), 1u) << b;
    // A beacon made while it waits starts hidden.
    add("dp_gamma");
    // The update rebuilds the points and plays their markers anew, so the set of beacons is asked
    // for again and not reused.
    points->update();
    hidden = told(0);
    for (std::int32_t b : beacons()) EXPECT_EQ(hidden.count(b), 1u) << b;
    frame();
    EXPECT_TRUE(told(0).empty()) << "told once";

    manager->hideNowLoading();
    frame();
    EXPECT_EQ(clock->getRoot()->flags & kObjectHidden, 0u);
    EXPECT_NE(map->getRoot()->flags & kObjectHidden, 0u);
    // Compares whole sets: each standing beacon is told to show, and no handle that has since been
    // replaced is.
    EXPECT_EQ(told(1), beacons());
    manager->destroyProduct(map->getId(), false);
    manager->destroyProduct(clock->getId(), false);
    manager->destroyProduct(other->getId(), false);
    frame();
}

// While a battle stands on the field's stage the beacons (the points' own and their mission
// icons') point nowhere the player goes: they stand undrawn, a beacon made meanwhile starts so,
// a load that ends under the battle lets none go, and the field's resume brings them all back.
TEST_F(DestPointTest, ABattleHoldsTheBeaconsUntilTheFieldResumes) {
    add("dp_alpha");
    points->update();
    frame();
    // Gathers the handles of the points and mission icons. Pins are left out, as this test sets
    // none.
    auto standing = [&] {
        std::set<std::int32_t> out;
        for (std::int32_t n = 1; n <= GuiDestPointManager::kPointCount; ++n)
            if (points->getPoint(n)->markerEffect != -1) out.insert(points->getPoint(n)->markerEffect);
        for (std::int32_t i = 0; i < GuiManager::kMissionIconCount; ++i)
            if (manager->getMissionEffect(i) != -1) out.insert(manager->getMissionEffect(i));
        return out;
    };
    auto toldActive = [](std::int32_t show) {
        std::set<std::int32_t> out;
        for (const effect::testing::StandInCall& c : effect::testing::takeStandInCalls())
            if (std::strcmp(c.call, "setEffectActive") == 0 && c.values[0] == show) out.insert(c.handle);
        return out;
    };
    toldActive(0);
    ASSERT_GE(standing().size(), 2u) << "the point's marker and its mission icon's effect";

    api::suspendFieldHud(true);
    EXPECT_TRUE(manager->areWorldMarkersHeld());
    // No frame runs between the suspend and this check, so the handles have to be told within the
    // call itself.
    EXPECT_EQ(toldActive(0), standing());
    add("dp_gamma");
    points->update();
    // The rebuild makes every beacon anew: each starts undrawn.
    const std::set<std::int32_t> hidden = toldActive(0);
    for (std::int32_t b : standing()) EXPECT_EQ(hidden.count(b), 1u) << b;
    // A load that comes and goes under the battle lets none go.
    manager->showNowLoading(0, false);
    frame();
    manager->hideNowLoading();
    frame();
    // The record was last emptied before the load began, so this covers both of its frames.
    EXPECT_TRUE(toldActive(1).empty());
    EXPECT_TRUE(manager->areWorldMarkersHeld());

    api::suspendFieldHud(false);
    EXPECT_FALSE(manager->areWorldMarkersHeld());
    EXPECT_EQ(toldActive(1), standing());
    // A resume with nothing held must not tell the beacons again.
    api::suspendFieldHud(false);
    EXPECT_TRUE(toldActive(1).empty()) << "told once";
}

}  // namespace
}  // namespace vireo::gui
