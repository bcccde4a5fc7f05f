// The field API for markers, treasure labels, mission acceptance and object groups over a
// marker table double and a live scene.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>

#include <cstring>
#include <map>
#include <string>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

using scene::test::name;

// The rows that the findRow hook copies from. The hooks in SetUp capture nothing, so their data
// lives at namespace scope, where it outlasts a test and has to be cleared by the next SetUp.
std::map<std::string, api::FieldMarkerRow> gRows;
// Two state words for each marker index. The tests pin down word 0, bits 21 and 22 for the object
// state and bit 23 for an opened treasure, and word 1, bit 13, for a box closed before it was
// opened.
std::uint32_t gStates[api::kMarkerStates][2];
bool gCustomText = false;
std::map<std::int32_t, std::vector<std::string>> gGroups;

class FieldApiMarkerTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        FieldInterface::create();
        objects_ = FieldObjectManager::getInstance();
        gRows.clear();
        gGroups.clear();
        std::memset(gStates, 0, sizeof gStates);
        gCustomText = false;
        api::FieldMarkerHooks hooks;
        hooks.findRow = [](const FixedName& n, api::FieldMarkerRow* out) {
            auto it = gRows.find(n.c_str());
            if (it == gRows.end()) return false;
            *out = it->second;
            return true;
        };
        // The index is not checked here, so the refusal that the tests expect for row 1350 has to
        // come from the API before it touches these words.
        hooks.stateWords = [](std::int32_t index) -> std::uint32_t* { return gStates[index]; };
        hooks.hasCheckedCustomText = [] { return gCustomText; };
        hooks.groupNames = [](std::int32_t bit, FixedName* out, std::int32_t max) {
            std::int32_t n = 0;
            // A bit without a group gets an empty one from operator[] and yields 0. Names past max
            // are dropped, and the result counts the names written, not the size of the group.
            for (const std::string& s : gGroups[bit])
                if (n < max) out[n++] = FixedName::fromText(s.c_str());
            return n;
        };
        api::setFieldMarkerHooks(hooks);
    }
    void TearDown() override {
        api::setFieldMarkerHooks({});
        FieldInterface::destroy();
        SceneTest::TearDown();
    }
    // Adds a row whose labels derive from its name, so row("box1", 7) gives box1_a, box1_b and the
    // word 0xF807. The index has to stay below 0x800, or it would run into the bits set above it.
    void row(const char* n, std::uint32_t index) {
        api::FieldMarkerRow r;
        r.firstLabel = name((std::string(n) + "_a").c_str());
        r.secondLabel = name((std::string(n) + "_b").c_str());
        r.word = index | 0xF800u;  // bits above the index do not count
        gRows[n] = r;
    }
    // A named field object with a scene object; its handle.
    std::int32_t object(const char* n) {
        const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
        // The manager is called directly with an empty spec, and the handle is linked by hand
        // afterwards. Tests that count posted calls empty them with takePosted() once this has
        // run.
        const std::int32_t id = objects_->createObject(name(n), FixedName{}, 0);
        objects_->getObject(id)->sceneHandle = handle;
        return handle;
    }
    // The labels posted on list 0 since the last call (actor parameter 35, the name in the last
    // slot), in order, each given as the candidate it matches ("?" for none).
    std::vector<std::string> labels(std::initializer_list<const char*> candidates) {
        std::vector<std::string> out;
        const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
        // listedCommands() is read without being emptied, so seenLabels_ marks where the last call
        // stopped. This holds only while the list is not shortened between two calls.
        for (std::size_t i = seenLabels_; i < listed.size(); ++i) {
            if (listed[i].id != 188 || listed[i].arg(1) != 35) continue;
            std::string match = "?";
            for (const char* c : candidates) {
                const scene::SceneValue16 want = scene::SceneValue16::ofName(name(c));
                // The name is compared in its scene value form, byte by byte, and a label outside
                // the candidates stays "?" so that it still shows up in the result.
                if (std::memcmp(&want, &listed[i].slots[3], sizeof want) == 0) match = c;
            }
            out.push_back(match);
        }
        seenLabels_ = listed.size();
        return out;
    }
    std::size_t seenLabels_ = 0;
    FieldObjectManager* objects_ = nullptr;
};

TEST_F(FieldApiMarkerTest, ATreasureOpensOnceAndShowsItsLabelOnce) {
    row("box1", 7);
    object("box1");
    takePosted();
    EXPECT_TRUE(api::OpenTreasureMarker(name("box1"), 1));
    // Bit 23 is already set by the first call, so the second answers false and adds no label. The
    // list below therefore holds box1_a once.
    EXPECT_FALSE(api::OpenTreasureMarker(name("box1"), 1));
    EXPECT_NE(0u, gStates[7][0] & (1u << 23));
    EXPECT_EQ(std::vector<std::string>{"box1_a"}, labels({"box1_a", "box1_b"}));
    row("box3", 8);
    object("box3");
    EXPECT_TRUE(api::OpenTreasureMarker(name("box3"), 0));  // opened without a label
    EXPECT_TRUE(labels({"box3_a", "box3_b"}).empty());
}

TEST_F(FieldApiMarkerTest, ClosingBeforeOpeningChangesNoLabelAndLaterOpeningShowsTheSecond) {
    // 1349 is the highest index the tests expect to work; 1350 is refused in a later test.
    row("box2", 1349);
    object("box2");
    takePosted();
    api::CloseTreasureMarker(name("box2"));
    EXPECT_NE(0u, gStates[1349][1] & (1u << 13));
    EXPECT_TRUE(labels({"box2_a", "box2_b"}).empty());
    EXPECT_TRUE(api::OpenTreasureMarker(name("box2"), 1));
    EXPECT_EQ(std::vector<std::string>{"box2_b"}, labels({"box2_a", "box2_b"}));
    // Closing an opened box relabels it; closing again does nothing.
    row("box4", 12);
    object("box4");
    // Opening posts box4_a, the first closing posts box4_b and the second adds nothing. All three
    // calls run before labels() collects, so the expected list also proves the order.
    api::OpenTreasureMarker(name("box4"), 1);
    api::CloseTreasureMarker(name("box4"));
    api::CloseTreasureMarker(name("box4"));
    EXPECT_EQ((std::vector<std::string>{"box4_a", "box4_b"}), labels({"box4_a", "box4_b"}));
}

TEST_F(FieldApiMarkerTest, MarkerStatesPastTheTableAndUnknownRowsDoNothing) {
    row("far", 1350);
    object("far");
    takePosted();
    EXPECT_FALSE(api::OpenTreasureMarker(name("far"), 1));
    EXPECT_EQ(0, api::SetMarkerShown(name("far"), 1));
    api::CloseTreasureMarker(name("far"));
    EXPECT_FALSE(api::OpenTreasureMarker(name("nobody"), 1));
    EXPECT_TRUE(takePosted().empty());
    for (const auto& words : gStates) EXPECT_EQ(0u, words[0] | words[1]);
    // With empty hooks the row "box" cannot be looked up, although it is in gRows and its index 3
    // is in range, so the answer is false.
    api::setFieldMarkerHooks({});
    row("box", 3);
    EXPECT_FALSE(api::OpenTreasureMarker(name("box"), 1));
}

TEST_F(FieldApiMarkerTest, TheStateIsRecordedEvenWithoutItsObject) {
    row("gate", 20);
    // Only the low two bits of the state are kept: 6 is binary 110, which leaves 2. The answer is
    // -1 for the missing object, yet the word has been written.
    EXPECT_EQ(-1, api::SetMarkerObjectState(name("gate"), 6));
    EXPECT_EQ(2u << 21, gStates[20][0] & (3u << 21));
    const std::int32_t handle = object("gate");
    takePosted();
    // The new state replaces the old one. Merging 1 into the stored 2 would leave 3 and fail the
    // next check.
    api::SetMarkerObjectState(name("gate"), 1);
    EXPECT_EQ(1u << 21, gStates[20][0] & (3u << 21));
    const std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(handle, posted[0].object);
    EXPECT_EQ(39, posted[0].values[0]);
    EXPECT_EQ(1, posted[0].values[1]);
}

TEST_F(FieldApiMarkerTest, TheShownSwitchPostsOncePerChange) {
    row("sign", 4);
    object("sign");
    takePosted();
    EXPECT_EQ(1, api::SetMarkerShown(name("sign"), 1));
    // Nonzero values count as one state, so 5 after 1 is no change and posts nothing more.
    EXPECT_EQ(1, api::SetMarkerShown(name("sign"), 5));
    EXPECT_EQ(1u, takePosted().size());
    EXPECT_EQ(0, api::SetMarkerShown(name("sign"), 0));
    const std::vector<scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(196, posted[0].number);
    EXPECT_EQ(0, posted[0].values[0]);
}

TEST_F(FieldApiMarkerTest, ManualNameLabelsNeedTheEntryTypeAndACheckedText) {
    row("chest", 9);
    object("chest");
    // entryRef 0 selects entries[0]. The loop edits that element after setEntries(), so the cases
    // work only because the object group reads this array in place.
    ai::MissionNpcEntry entries[1];
    objects_->missionNpcs().setEntries(entries, 1);
    objects_->getObject(objects_->findObjectId(name("chest")))->entryRef = 0;
    // Both conditions are needed: 998 without a checked text and type 5 with one each fall back to
    // chest_a, the first label of a box that was never closed.
    struct Case {
        std::int32_t type;
        bool text;
        bool manual;
    } const cases[] = {{998, true, true}, {997, true, true}, {282, true, true}, {998, false, false}, {5, true, false}};
    for (const Case& c : cases) {
        entries[0].type = c.type;
        gCustomText = c.text;
        api::RefreshTreasureMarkerLabel(name("chest"));
        EXPECT_EQ(std::vector<std::string>{c.manual ? "manual_name" : "chest_a"},
                  labels({"manual_name", "chest_a", "chest_b"}))
            << c.type << " " << c.text;
    }
    EXPECT_EQ(-1, api::RefreshTreasureMarkerLabel(name("nobody")));
}

TEST_F(FieldApiMarkerTest, MissionAcceptanceIsBit22) {
    object("npc");
    // The result is the bit in its place, 0x400000, or 0 when cleared, which keeps both apart from
    // the -1 for an unknown name.
    EXPECT_EQ(std::int32_t(1u << 22), api::SetMissionAcceptable(name("npc"), 1));
    EXPECT_EQ(0, api::SetMissionAcceptable(name("npc"), 0));
    EXPECT_EQ(-1, api::SetMissionAcceptable(name("nobody"), 1));
}

TEST_F(FieldApiMarkerTest, GroupsHandleTheFirstSevenDistinctNames) {
    const char* names[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
    for (const char* n : names) object(n);
    // Repeats do not use up a place: group 0 gives n1, n2 and n3, group 6 adds n4 and group 7 adds
    // n5 to n7. That makes seven, so n8 is left out; group 9 also names it, but its bit is not in
    // the mask.
    gGroups[0] = {"n1", "n2", "n1", "n3"};
    gGroups[6] = {"n2", "n4"};
    gGroups[7] = {"n5", "n6", "n7", "n8"};
    gGroups[9] = {"n8"};
    takePosted();
    api::SetObjectGroupsVisible(1, (1u << 0) | (1u << 6) | (1u << 7));
    std::int32_t shown = 0;
    for (const char* n : names) shown += objects_->getObject(objects_->findObjectId(name(n)))->visible ? 1 : 0;
    EXPECT_EQ(7, shown);
    EXPECT_FALSE(objects_->getObject(objects_->findObjectId(name("n8")))->visible);
    // Hiding touches only the names of the selected group, so n4, shown through group 6, stays
    // visible.
    api::SetObjectGroupsVisible(0, 1u << 0);
    EXPECT_FALSE(objects_->getObject(objects_->findObjectId(name("n1")))->visible);
    EXPECT_TRUE(objects_->getObject(objects_->findObjectId(name("n4")))->visible);
}

}  // namespace
}  // namespace vireo::field
