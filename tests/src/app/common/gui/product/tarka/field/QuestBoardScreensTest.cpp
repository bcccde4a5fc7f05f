// The quest stamps, the quest reward window, the currency plate, the inn and the board's rules
// over a writer-made "gr_btlparts01", fixture "r_quest", "r_treasurebox" and "r_item" sheets,
// the party's money, a field double behind the GUI frame object, a script-call double and a
// sound recorder.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiScriptCalls.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>
#include <app/common/gui/product/tarka/field/DovinPlate.h>
#include <app/common/gui/product/tarka/field/InnMenu.h>
#include <app/common/gui/product/tarka/field/QuestEmblem.h>
#include <app/common/gui/product/tarka/field/QuestRewardInfo.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using tarka::field::BulletinBoardMenu;
using tarka::field::DovinPlate;
using tarka::field::InnMenu;
using tarka::field::QuestDiscoveredEmblem;
using tarka::field::QuestListImpl;
using tarka::field::QuestRewardInfo;
using tarka::field::QuestStatusEmblem;

// Keeps the names of played sounds in order and ignores the flag that comes with them. The tests
// compare whole lists from take(), so a sound played twice or one too many fails as surely as a
// missing one.
class SoundRecorder final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // Returns what was played since the last take and empties the record. The system window's open
    // and close sounds are dropped here, so a test that brings up a message window need not list
    // them; they are cleared along with the rest.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (n != "system_sys_opn" && n != "system_sys_cls") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// Answers the screens' field questions from two maps that a test fills beforehand. A key that is
// not in its map answers false, which is how the tests get an unknown quest.
class FieldDouble final : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    // The 16 bytes are zeroed before the copy, so the text is terminated as long as the id in the
    // map has at most 15 characters, as "$qst_title" with its 10 has.
    bool findQuestNameText(std::int32_t questId, char* textId16) override {
        auto it = names.find(questId);
        if (it == names.end()) return false;
        std::memset(textId16, 0, 16);
        std::memcpy(textId16, it->second.c_str(), it->second.size());
        return true;
    }
    // On a miss the output is left untouched, so the caller's own value stands.
    bool readFieldGlobalInt(std::int32_t entry, std::int32_t* out) override {
        auto it = globals.find(entry);
        if (it == globals.end()) return false;
        *out = it->second;
        return true;
    }
    std::map<std::int32_t, std::string> names;
    std::map<std::int32_t, std::int32_t> globals;
};

struct ScriptCall {
    std::string id;
    std::int32_t value;
};
// The lambda that SetUp installs captures nothing, so its calls are kept in this function's static
// vector. It outlives a single test, which is why SetUp clears it.
std::vector<ScriptCall>& scriptCalls() {
    static std::vector<ScriptCall> calls;
    return calls;
}

// An action of that name that plays for length frames (60 a second).
grw::Action timed(const char* name, std::int32_t frames) { return grw::straightAction(name, 12, 0.0f, 1.0f, frames); }

// A text node under the given parent; the default text style in its tail is what sets it apart
// from the plain nodes.
grw::Component label(std::int32_t id, std::int32_t parent, float x = 0.0f) {
    grw::Component c = guiNode(5, id, parent, x);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

// A root part (parent -1) with an entrance "in" of 30 frames, 500 ms, and an exit "out" of 12
// frames, 200 ms. The times the tests run for are chosen around these two lengths, so changing one
// here moves the states they expect.
grw::Component tree(std::int32_t id, float x = 0.0f, float y = 0.0f) {
    grw::Component c = guiNode(1, id, -1, x, y);
    c.actions.push_back(timed("in", 30));
    c.actions.push_back(timed("out", 12));
    return c;
}

// "gr_btlparts01" with the plates, both stamps (unless left out), the reward window with its 35
// row cells and its key guide, and the inn's hour frame.
std::vector<std::uint8_t> partsBytes(bool stamps = true) {
    grw::Resource r;
    // Pairs of a plate's root and its label. 2892 is the plate of style 0, which the test of
    // styles outside the table looks up by number.
    const std::int32_t plates[3][2] = {{2892, 2894}, {2899, 2903}, {2967, 2971}};
    for (const auto& p : plates) {
        r.components.push_back(tree(p[0]));
        r.components.push_back(label(p[1], p[0]));
    }
    // Placed at x 40 on purpose: the discovered stamp is expected 100 to the right of it, at 140.
    r.components.push_back(tree(2533, 40.0f, 200.0f));
    r.components.push_back(label(2534, 2533));
    r.components.push_back(label(2539, 2533));
    for (const std::int32_t stamp : {2592, 2601}) {
        // Leaves the loop before either status stamp is written. Tree 2533, the discovered stamp's
        // part, is written in both cases.
        if (!stamps) break;
        r.components.push_back(tree(stamp));
        // The labels sit at fixed distances from their stamp: 2592 gets 2595, 2596, 2598 and 2599,
        // and 2601 gets 2604, 2605, 2607 and 2608.
        for (std::int32_t offset : {3, 4, 6, 7}) r.components.push_back(label(stamp + offset, stamp));
    }
    r.components.push_back(tree(2239));
    r.components.push_back(label(2252, 2239));
    // The cell ids come from the reward window's own table, so the fixture follows that table when
    // it changes.
    for (const auto& row : QuestRewardInfo::kRowParts)
        for (const std::int32_t cell : row) r.components.push_back(label(cell, 2239));
    r.components.push_back(tree(2958));
    r.components.push_back(label(2960, 2958));
    r.components.push_back(tree(2749));
    r.components.push_back(label(2751, 2749));
    r.components.push_back(guiNode(1, 2750, 2749));
    r.components.push_back(guiNode(1, 2753, 2749));
    return grw::writeResource(r).bytes;
}

// Builds a whole GUI around the fixture resource for each test: region settings, packages, sheets
// and databases first, then the interface, then the doubles and the texts. Tests open a screen
// through the api or with new, move time with frame() and run(), and read the result from the
// screen itself and from the recorders.
class QuestBoardScreensTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // withStamps() is virtual and is called from SetUp, not from a constructor, so a derived
        // fixture's answer decides which resource is built.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", partsBytes(withStamps())}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        db::testing::resetResidentDatasheets();
        // The datasheet, party and menu singletons are made before the interface is initialized,
        // and TearDown ends the interface before it destroys them.
        ds::DatasheetManager::createInstance();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        interface = new GuiInterface();
        interface->onInitialize();
        // The double is a member of the fixture, so it outlives the interface, which TearDown
        // deletes.
        interface->fieldInterfaceB = &field;
        manager = interface->getManager();
        setGuiSoundPort(&sounds);
        scriptCalls().clear();
        GuiScriptCalls calls;
        // Records the id, with null kept as "", and the value, then answers 300 for the value 6
        // and 10 for others. The recovery test relies on these two answers: one stays below the
        // row's maximum and one passes it.
        calls.callStaticWithValue = [](const char*, const char* id, std::int32_t value) -> std::int32_t {
            scriptCalls().push_back({id ? id : "", value});
            return value == 6 ? 300 : 10;
        };
        setGuiScriptCalls(calls);
        effect::testing::setStandInHandles(true);
        // Both effect records are emptied here, so a test that counts effects or destroyed handles
        // sees its own alone.
        effect::testing::takePlayedEffects();
        effect::testing::takeStandInCalls();
        // Four digits, so the plate's text has to show the thousands separator.
        db::setDovin(1234);
        texts_ = plainTable({{"$f_bltn_rwd02", "count"}, {"$f_bltn_rwd03", "GP"}, {"$f_bltn_rwd04", "gp"},
                             {"$f_bltn_rwd05", "Money"}, {"$f_bltn_rwd06", "money"}, {"$fl_q_rew_mhp", "HP"}});
        ASSERT_EQ(manager->addTextData(FixedName::fromText("board"), texts_.data(), texts_.size()), 0);
        // Reading the reports also empties them. Whatever the set-up reported is dropped here, so
        // a later search finds only what the test itself caused.
        reports();
    }
    // Undoes SetUp from the outside in. The script calls and the sound port are detached before
    // the interface terminates, so nothing that ends with it reaches the doubles, and the packages
    // are cleared after their source has been replaced.
    void TearDown() override {
        effect::testing::takeStandInCalls();
        effect::testing::setStandInHandles(false);
        effect::testing::takePlayedEffects();
        setGuiScriptCalls(GuiScriptCalls{});
        setGuiSoundPort(nullptr);
        interface->onTerminate();
        delete interface;
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    // Read once, during SetUp; changing the answer later has no effect on the resource already
    // built.
    virtual bool withStamps() const { return true; }
    // Times are given in milliseconds here, while the manager's update takes seconds.
    void frame(float ms = 16.0f) { manager->update(ms / 1000.0f); }
    // Runs whole frames of 16 ms until the time is reached, so it rounds up: run(300) is 19
    // frames, 304 ms, and run(600) is 38 frames, 608 ms. Expectations close to a limit have to
    // allow for this.
    void run(float ms) {
        for (float t = 0.0f; t < ms; t += 16.0f) frame();
    }
    // Gives null both when no product has the id and when the product is of another type, so one
    // ASSERT_NE covers the two.
    template <class T>
    T* screen(std::int32_t id) {
        return dynamic_cast<T*>(manager->findProduct(id, true));
    }
    // Names of the effects played since the last call, in order; reading them empties the record.
    static std::vector<std::string> effectNames() {
        std::vector<std::string> out;
        for (const effect::EffectCreateInfo& info : effect::testing::takePlayedEffects())
            out.push_back(info.resourceName.c_str());
        return out;
    }

    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    FieldDouble field;
    SoundRecorder sounds;
    // A member and not a local of SetUp, so the bytes handed to addTextData stay valid for the
    // whole test.
    std::vector<std::uint8_t> texts_;
};

// ---- the currency plate ----

TEST_F(QuestBoardScreensTest, ThePlateIsOneUnfocusedScreenWithTheMoneyItWasMadeWith) {
    // Shown twice with the same arguments: the second call must find the plate that is already
    // there, so the count below stays at one.
    api::showDovinPlate(0, nullptr, 1);
    api::showDovinPlate(0, nullptr, 1);
    frame();
    std::int32_t plates = 0;
    // Walks the manager's products by name, because a lookup by name returns one product and would
    // not reveal a second plate.
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        if (p->getName() == FixedName::fromText("#DovinPlate")) ++plates;
    EXPECT_EQ(plates, 1);
    auto* plate = dynamic_cast<DovinPlate*>(manager->findProductByName("#DovinPlate", true));
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->kind, 23);
    EXPECT_EQ(plate->getDrawLayer(), 8u);
    EXPECT_FALSE(plate->flags() & GuiProduct::kFlagFocusable);
    EXPECT_TRUE(plate->flags() & GuiProduct::kFlagAutoDestroy);
    char expected[32];
    // The expected line comes from the money formatter itself. The search for "1,234" further down
    // checks the grouping on its own, so the test does not merely compare the formatter with
    // itself.
    util::formatMoneyLine(expected, sizeof expected, 1234, false, false);
    ASSERT_NE(plate->labelText(), nullptr);
    EXPECT_STREQ(plate->labelText(), expected);
    EXPECT_NE(std::string(expected).find("1,234"), std::string::npos) << expected;
    // Money that changes while the plate stands is not redrawn.
    db::setDovin(99);
    run(100.0f);
    EXPECT_STREQ(plate->labelText(), expected);
}

// The pointer is fetched once and read after both reopenings, so the test also shows that the
// living plate is changed in place and not replaced.
TEST_F(QuestBoardScreensTest, ReopeningALivePlateWithANewTextShowsItAtTheNextUpdate) {
    api::showDovinPlate(0, nullptr, 1);
    frame();
    auto* plate = dynamic_cast<DovinPlate*>(manager->findProductByName("#DovinPlate", true));
    ASSERT_NE(plate, nullptr);
    api::showDovinPlate(0, "Closed", 1);
    // The label is read after an update, since the new text is promised for then and not for the
    // call itself.
    frame();
    EXPECT_STREQ(plate->labelText(), "Closed");
    // The same text again writes nothing new; back to no text shows the money of now.
    db::setDovin(77);
    api::showDovinPlate(0, nullptr, 1);
    frame();
    char expected[32];
    util::formatMoneyLine(expected, sizeof expected, 77, false, false);
    EXPECT_STREQ(plate->labelText(), expected);
}

TEST_F(QuestBoardScreensTest, APlateStyleOutsideTheTableIsReportedAndBuildsStyleZero) {
    // One value well above the table, one below it, and 3, the first one past its end.
    for (const std::int32_t style : {5, -1, 3}) {
        SCOPED_TRACE(style);
        auto* plate = new DovinPlate(nullptr, style, nullptr, 1);
        // Reading empties the reports, so each style has to make its own; an earlier one cannot
        // satisfy a later round.
        EXPECT_NE(reports().find("is not 0..2"), std::string::npos);
        EXPECT_EQ(plate->style(), 0);
        EXPECT_NE(GuiActionObject::findById(plate->getRoot(), 2892), nullptr);
        EXPECT_NE(plate->labelText(), nullptr);
        // The plate was made with new but is ended through the manager by its id, not with delete.
        manager->destroyProduct(plate->getId(), true);
    }
    // The styles in the table are built from their own parts, at (880, 620).
    for (const std::int32_t style : {1, 2}) {
        auto* plate = new DovinPlate(nullptr, style, nullptr, 1);
        GuiActionObject* part = GuiActionObject::findById(plate->getRoot(), DovinPlate::styleParts(style).plate);
        ASSERT_NE(part, nullptr);
        EXPECT_FLOAT_EQ(part->position.x, 880.0f);
        EXPECT_FLOAT_EQ(part->position.y, 620.0f);
        manager->destroyProduct(plate->getId(), true);
    }
    // The loop over the wrong styles has already emptied the reports, so a match here could come
    // only from style 1 or 2.
    EXPECT_TRUE(reports().find("is not 0..2") == std::string::npos);
}

// ---- the stamps ----

TEST_F(QuestBoardScreensTest, TheDiscoveredStampSoundsOnceAsItEntersAndClosesWhenItEnds) {
    // The name has to be there before the stamp is opened: the id is looked up during the opening
    // call, as the report for an unknown id comes before any update.
    field.names[1003] = "$qst_title";
    const std::int32_t id = api::showQuestDiscoveredEmblem(1003, false);
    auto* stamp = screen<QuestDiscoveredEmblem>(id);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->kind, 19);
    EXPECT_EQ(stamp->getDrawLayer(), 4u);
    ASSERT_NE(stamp->stamp(), nullptr);
    EXPECT_FLOAT_EQ(stamp->stamp()->position.x, 140.0f) << "100 to the right of the resource's 40";
    EXPECT_TRUE(reports().find("有効なクエストID") == std::string::npos);
    // The sound belongs to the first update, not to the opening call.
    frame();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_que_dis"});
    EXPECT_EQ(stamp->state(), QuestDiscoveredEmblem::kWaitEnd);
    // With the first frame this makes about 320 ms of the 500 ms entrance. The next run brings it
    // to about 624 ms, past the end, so the stamp has begun to close by then.
    run(300.0f);
    EXPECT_EQ(stamp->state(), QuestDiscoveredEmblem::kWaitEnd) << "its entrance lasts 500 ms";
    run(300.0f);
    // The record was emptied after the first frame, so an empty list here means that the entrance
    // did not sound again.
    EXPECT_TRUE(sounds.take().empty());
    EXPECT_EQ(stamp->state(), QuestDiscoveredEmblem::kClosed);
    // Twice the 200 ms exit, enough for the stamp to leave and be removed without any call from
    // the test.
    run(400.0f);
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "destroyed after its exit";
}

// The field double knows no quest 900, so the name lookup answers false. That costs the stamp its
// name and a report, but neither its sound nor its showing.
TEST_F(QuestBoardScreensTest, AnUnknownQuestIdIsReportedAndTheStampStillShows) {
    const std::int32_t id = api::showQuestDiscoveredEmblem(900, false);
    EXPECT_NE(reports().find("ID<900>は有効なクエストIDではありません！"), std::string::npos);
    auto* stamp = screen<QuestDiscoveredEmblem>(id);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->nameText(), "");
    frame();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_que_dis"});
}

TEST_F(QuestBoardScreensTest, TheCompletedStampPlaysItsEffectAndHoldsTwoSecondsAfterItsEntrance) {
    const std::int32_t id = api::openQuestStatusEmblem(1, true, 0);
    auto* stamp = screen<QuestStatusEmblem>(id);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->kind, 18);
    frame();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_que_2"});
    EXPECT_EQ(effectNames(), std::vector<std::string>{"m_request_comp"});
    // Kept now, because the stamp that owns the handle is gone when the destroyed effects are
    // counted.
    const std::int32_t handle = stamp->effectHandle();
    EXPECT_NE(handle, -1);
    run(600.0f);  // the entrance has ended
    ASSERT_EQ(stamp->state(), QuestStatusEmblem::kHolding);
    // Brings the total to about 2432 ms. The hold starts when the 500 ms entrance ends and so
    // lasts to about 2500 ms, which leaves less than 100 ms of margin; the next 400 ms pass it.
    run(1800.0f);
    EXPECT_EQ(stamp->state(), QuestStatusEmblem::kHolding) << "still inside its 2000 ms";
    run(400.0f);
    EXPECT_EQ(stamp->state(), QuestStatusEmblem::kClosed);
    run(400.0f);
    EXPECT_EQ(stamp->stateByte(), GuiProduct::kClosed) << "closed, kept for its opener to destroy";
    // Unlike the discovered stamp, this one remains in the manager after its exit, so whoever
    // opened it must destroy it by id.
    api::destroyProduct(id, true);
    frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    std::int32_t destroyed = 0;
    // Counts by call name and handle, so other effects do not matter. Exactly one is expected:
    // none would leave the effect alive, two would release the same handle twice.
    for (const effect::testing::StandInCall& c : effect::testing::takeStandInCalls())
        if (std::string(c.call) == "destroyEffect" && c.handle == handle) ++destroyed;
    EXPECT_EQ(destroyed, 1);
}

TEST_F(QuestBoardScreensTest, ADecideDuringTheEntranceClosesTheStampAtTheNextUpdate) {
    const std::int32_t id = api::openQuestStatusEmblem(0, true, 1);
    auto* stamp = screen<QuestStatusEmblem>(id);
    ASSERT_NE(stamp, nullptr);
    frame();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_que_1"});
    EXPECT_EQ(effectNames(), std::vector<std::string>{"m_request_rec"});
    // One frame, 16 ms, of the 500 ms entrance has passed, so the stamp is still entering when the
    // button arrives.
    stamp->onButton5();
    // The button only asks for the close; this update carries it out. The exit takes 200 ms, so
    // the product is still closing and not yet closed.
    frame();
    EXPECT_EQ(stamp->state(), QuestStatusEmblem::kClosed);
    EXPECT_EQ(stamp->stateByte(), GuiProduct::kClosing);
}

// A resource without the stamps' parts: the stamp has nothing to play, yet it sounds, holds its
// two seconds and closes (the board that opened it waits for that).
class QuestStampsWithoutPartsTest : public QuestBoardScreensTest {
protected:
    // SetUp reads this, so the override is all it takes to build the resource without the status
    // stamps.
    bool withStamps() const override { return false; }
};

TEST_F(QuestStampsWithoutPartsTest, AStampWithoutItsPartsStillHoldsAndCloses) {
    const std::int32_t id = api::openQuestStatusEmblem(0, true, 0);
    auto* stamp = screen<QuestStatusEmblem>(id);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->stamp(), nullptr);
    frame();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_que_1"});
    // 2112 ms after the first frame is enough only because there is no entrance to wait for: with
    // one, the two seconds would not end before about 2500 ms.
    run(2100.0f);
    EXPECT_EQ(stamp->state(), QuestStatusEmblem::kClosed);
    api::destroyProduct(id, true);
    frame();
}

// The other tests open the kinds 0 and 1; 2 is the first value past them. The product count and
// the search by name together show that no half-made stamp is left behind.
TEST_F(QuestBoardScreensTest, AStatusStampOfAnotherKindBuildsNothing) {
    const std::int32_t before = manager->productCount();
    EXPECT_EQ(api::openQuestStatusEmblem(2, true, 0), -1);
    EXPECT_EQ(manager->productCount(), before);
    EXPECT_EQ(manager->findProductByName("#QuestEmblem", true), nullptr);
}

// ---- the reward window ----

// The quests' "r_quest" words 1-17 and the reward chains.
void addRewardSheets(const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& quests,
                     const std::vector<std::string>& chainRows) {
    db::test::addSheet("r_item", {{"a_herb", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$it_herb"}, {"u8MenuIcon", "7"}}}});
    // The version is taken from the resident schema, so the fixture agrees with the schema it is
    // read by. The lookup is used without a check, so the schema must exist.
    std::string chests = std::string("sheet r_treasurebox\nversion ") +
                         std::to_string(ds::findResidentSchema("r_treasurebox")->version) +
                         "\nfield sItemId\nfield sNextId\nfield iCount\n";
    // A chain row is its name followed by item id, next id and count, in the order of the fields
    // above. An empty item id makes the count money, and an empty next id ends the chain.
    for (const std::string& row : chainRows) chests += "row " + row + "\n";
    db::test::addSheetText(chests, "r_treasurebox", "r_treasurebox");
    std::string text = std::string("sheet r_quest\nversion ") + std::to_string(ds::findResidentSchema("r_quest")->version) +
                       "\nfield iId\nfield iGp\nfield sFirst\n";
    // The fields are written in word order: 0 to 2 are iId, iGp and sFirst, then iFirst3 to
    // iFirst9, sRepeat as word 10, and iRepeat11 to iRepeat17. That gives 18 fields for the 18
    // values of a row.
    for (int w = 3; w <= 9; ++w) text += "field iFirst" + std::to_string(w) + "\n";
    text += "field sRepeat\n";
    for (int w = 11; w <= 17; ++w) text += "field iRepeat" + std::to_string(w) + "\n";
    for (const auto& [name, words] : quests) {
        text += "row " + name;
        for (std::size_t w = 0; w < 18; ++w) {
            // Words 2 and 10 are text fields that name the first chest of a chain. The number n
            // becomes "cn", so {2, 20} points at row c20, and 0 becomes the empty name, meaning no
            // chain.
            if (w == 2 || w == 10) {
                text += words[w] ? " \"c" + std::to_string(words[w]) + "\"" : std::string(" \"\"");
            } else {
                text += " " + std::to_string(words[w]);
            }
        }
        text += "\n";
    }
    db::test::addSheetText(text, "r_quest", "r_quest");
}

// Turns a few index and value pairs into a full row of 18 words with zeros elsewhere. An index has
// to lie in 0 to 17, as it is used without a check.
std::vector<std::int32_t> words(std::map<std::int32_t, std::int32_t> set) {
    std::vector<std::int32_t> w(18, 0);
    for (const auto& [i, v] : set) w[std::size_t(i)] = v;
    return w;
}

// Each case sets a single word and checks a single output. A word for repeats lies 8 above its
// first-time twin: 3 and 11 feed output 0, 4 and 12 output 1, 9 and 17 output 6.
TEST(QuestRewardGrowthTest, GrowthValuesAreLimitedByTheirCapsAndTheLeadersParameters) {
    struct Case {
        const char* what;
        std::map<std::int32_t, std::int32_t> words;
        bool firstTime;
        QuestRewardInfo::GrowthLimits limits;
        std::int32_t index, expected;
    };
    QuestRewardInfo::GrowthLimits nearFull;
    // 500 below the 50000 at which no room is left, so a growth of 900 is cut to 500.
    nearFull.leaderHp = 49500;
    QuestRewardInfo::GrowthLimits full;
    full.leaderHp = 50000;
    QuestRewardInfo::GrowthLimits listed;
    // For a listed quest the repeat GP and bag growth come out as 0, while the repeat HP growth is
    // still given; three of the cases below cover this.
    listed.listed = true;
    QuestRewardInfo::GrowthLimits strong;
    // Ten below the limit of 5000, so a growth of 50 gives 10.
    strong.leaderPhysical = 4990;
    const Case cases[] = {
        {"hp room left", {{4, 900}}, true, nearFull, 1, 500},
        {"hp full", {{4, 900}}, true, full, 1, 0},
        {"gp in units", {{3, 4000}}, true, {}, 0, 2},
        {"repeat gp", {{11, 6000}}, false, {}, 0, 3},
        {"repeat gp of a listed quest", {{11, 6000}}, false, listed, 0, 0},
        {"repeat bag of a listed quest", {{17, 2}}, false, listed, 6, 0},
        {"repeat hp of a listed quest", {{12, 20}}, false, listed, 1, 20},
        {"bag capped", {{9, 40}}, true, {}, 6, 12},
        {"gauge capped", {{7, 500}}, true, {}, 2, 200},
        {"attack room", {{5, 50}}, true, strong, 4, 10},
        {"negative", {{6, -5}}, true, {}, 5, 0},
        {"first-time words on repeat", {{4, 900}}, false, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::int32_t> w = words(c.words);
        std::int32_t out[7] = {};
        QuestRewardInfo::computeGrowth("q", w.data(), c.firstTime, c.limits, out);
        EXPECT_EQ(out[c.index], c.expected);
    }
}

TEST_F(QuestBoardScreensTest, GpGrowthNotInWholeUnitsAndAZeroUnitAreReported) {
    // 3000 is one and a half of the default unit of 2000. Both the first-time word 3 and the
    // repeat word 11 are set, as each has its own message.
    std::vector<std::int32_t> w = words({{3, 3000}, {11, 3000}});
    std::int32_t out[7] = {};
    QuestRewardInfo::computeGrowth("q_odd", w.data(), true, {}, out);
    EXPECT_NE(reports().find("クエスト報酬<q_odd>Gp成長値がGpUnitの整数倍じゃない！"), std::string::npos);
    QuestRewardInfo::computeGrowth("q_odd", w.data(), false, {}, out);
    EXPECT_NE(reports().find("クエスト報酬<q_odd>Gp2回目成長値がGpUnitの整数倍じゃない！"), std::string::npos);
    QuestRewardInfo::GrowthLimits zero;
    // A zero unit would otherwise be a divisor. It is reported and taken as 1, so the 3000 comes
    // through undivided.
    zero.gpUnit = 0;
    QuestRewardInfo::computeGrowth("q_odd", w.data(), true, zero, out);
    EXPECT_NE(reports().find("GpUnitの値が0になっていますよ！"), std::string::npos);
    EXPECT_EQ(out[0], 3000) << "a unit of 0 counts as 1";
    EXPECT_EQ(QuestRewardInfo::gpRowValue(4000, 2000), 200);
    EXPECT_EQ(QuestRewardInfo::gpRowValue(2000000000, 1), 999999999) << "computed wide, capped";
    EXPECT_EQ(QuestRewardInfo::gpRowValue(10, 0), 1000);
}

TEST_F(QuestBoardScreensTest, TheRewardWindowListsTheChainThenTheGpAndTurnsToItsGrowthPage) {
    // A reward with both pages: word 1 gives 4000 GP, word 2 starts the chain at c1, and word 4
    // gives 30 HP of growth.
    addRewardSheets({{"q_items", words({{1, 4000}, {2, 1}, {4, 30}})}},
                    {"c1 \"a_herb\" \"c2\" 3", "c2 \"\" \"\" 500"});
    // This cache is shared between tests, so the unit is put back to 0 at the end.
    db::battleConstantsCache().gpUnit = 2000;
    const std::int32_t id = api::showQuestRewardInfo("q_items", 1, true, 0);
    auto* window = screen<QuestRewardInfo>(id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->kind, 17);
    EXPECT_TRUE(window->hasItems());
    EXPECT_TRUE(window->hasGrowth());
    // Three herbs from c1, 500 money from c2 and the quest's GP make three rows.
    EXPECT_EQ(window->itemRows(), 3);
    EXPECT_NE(window->rowText(0, QuestRewardInfo::kItemName), "");
    EXPECT_EQ(window->rowText(1, QuestRewardInfo::kItemName), "") << "money has no item name";
    EXPECT_EQ(window->growthRows(), 1);
    frame();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_que_3"});
    // Longer than the 500 ms entrance, after which the window rests on its first page and shows
    // its key guide.
    run(600.0f);
    ASSERT_EQ(window->state(), QuestRewardInfo::kPage1);
    EXPECT_STREQ(window->getKeyGuideText(), "$f_bltn_but05");
    // The sound comes with the press itself, but the growth page needs time to appear, so the
    // state is read after another run.
    window->onButton5();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_kettei2"});
    run(600.0f);
    ASSERT_EQ(window->state(), QuestRewardInfo::kPage2);
    EXPECT_STREQ(window->getKeyGuideText(), "$f_bltn_but04");
    window->onButton6();
    frame();
    EXPECT_EQ(window->state(), QuestRewardInfo::kClosed);
    EXPECT_EQ(window->stateByte(), GuiProduct::kClosing);
    db::battleConstantsCache().gpUnit = 0;
}

// Neither GP nor a chain is set, so there is no item page to show. The window goes from its
// entrance straight to the growth page, where a single press closes it.
TEST_F(QuestBoardScreensTest, AGrowthOnlyRewardOpensOnItsSecondPageAndOnePressClosesIt) {
    addRewardSheets({{"q_grow", words({{4, 100}})}}, {});
    const std::int32_t id = api::showQuestRewardInfo("q_grow", 1, true, 1);
    auto* window = screen<QuestRewardInfo>(id);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->hasItems());
    run(600.0f);
    ASSERT_EQ(window->state(), QuestRewardInfo::kPage2);
    window->onButton5();
    frame();
    EXPECT_EQ(window->state(), QuestRewardInfo::kClosed);
}

TEST_F(QuestBoardScreensTest, AnEmptyRewardIsReportedAndNothingIsRegistered) {
    // All 18 words are 0: no chain, no GP, no growth. Opening then answers -1, and the product
    // count shows that no empty window stays registered.
    addRewardSheets({{"q_empty", words({})}}, {});
    const std::int32_t before = manager->productCount();
    EXPECT_EQ(api::showQuestRewardInfo("q_empty", 1, true, 0), -1);
    EXPECT_NE(reports().find("quest報酬<q_empty>は空っぽのようです！"), std::string::npos);
    EXPECT_EQ(manager->productCount(), before);
}

TEST_F(QuestBoardScreensTest, ALongOrLoopingChainFillsSevenRowsAndEnds) {
    std::vector<std::string> chain;
    // Links c1 to c9 one after the other, each an amount of money; c9 has an empty next id and
    // ends the chain.
    for (int i = 1; i <= 9; ++i)
        chain.push_back("c" + std::to_string(i) + " \"\" \"" + (i < 9 ? "c" + std::to_string(i + 1) : "") + "\" " +
                        std::to_string(i));
    // c20 and c21 name each other as next, so a walk without a limit would never end.
    chain.push_back("c20 \"a_herb\" \"c21\" 1");
    chain.push_back("c21 \"\" \"c20\" 5");
    addRewardSheets({{"q_long", words({{1, 2000}, {2, 1}})}, {"q_loop", words({{2, 20}})}}, chain);
    for (const char* quest : {"q_long", "q_loop"}) {
        SCOPED_TRACE(quest);
        auto* window = screen<QuestRewardInfo>(api::showQuestRewardInfo(quest, 1, true, 0));
        ASSERT_NE(window, nullptr);
        // Both chains are cut at the window's seven rows: nine entries and the GP for the first
        // quest, an endless walk for the second.
        EXPECT_EQ(window->itemRows(), 7);
        // Row 6 is the last one. It holds money in the long chain and an herb in the loop, so the
        // value and the name are joined and either may be the one that is filled.
        EXPECT_NE(window->rowText(6, QuestRewardInfo::kValue) + window->rowText(6, QuestRewardInfo::kItemName), "");
    }
    EXPECT_NE(reports().find("not supported"), std::string::npos) << "the long chain's GP row had no room";
}

// ---- the inn ----

TEST_F(QuestBoardScreensTest, TheInnsHoursRunFromTheStartThroughMidnightToSix) {
    struct Case {
        std::int32_t start;
        const char* keys;  // u up, d down
        std::vector<std::int32_t> hours;  // the cursor after each key
    };
    // The hours are ordered by their distance from the start, not by number. From 22 the range is
    // 22, 23, 0 and on to 6, and the cursor stops at both ends instead of going round; a start of
    // 6 leaves a single hour.
    const Case cases[] = {
        {22, "uuuuuuuuuu", {23, 0, 1, 2, 3, 4, 5, 6, 6, 6}},
        {22, "uudddd", {23, 0, 23, 22, 22, 22}},
        {6, "uudd", {6, 6, 6, 6}},
        {3, "uuuudddddd", {4, 5, 6, 6, 5, 4, 3, 3, 3, 3}},
        {0, "d", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto* inn = screen<InnMenu>(api::showInnMenu(c.start));
        ASSERT_NE(inn, nullptr);
        // Runs to the end of the key string, so each case needs as many hours as it has keys.
        for (std::size_t k = 0; c.keys[k]; ++k) {
            if (c.keys[k] == 'u')
                inn->onButton1(false);
            else
                inn->onButton2(false);
            EXPECT_EQ(inn->cursorHour(), c.hours[k]) << "key " << k;
        }
        // Two digits, ":00" and the terminator fill the six bytes exactly.
        char shown[6];
        std::snprintf(shown, sizeof shown, "%02d:00", int(c.hours.back()));
        EXPECT_STREQ(inn->timeFrame()->hourText(), shown);
        // Each inn is destroyed before the next case opens its own.
        manager->destroyProduct(inn->getId(), true);
    }
}

TEST_F(QuestBoardScreensTest, TheInnsArrowsDimAtTheEndsOfItsRange) {
    auto* six = screen<InnMenu>(api::showInnMenu(6));
    ASSERT_NE(six, nullptr);
    // A start of 6 is already the last hour, so neither direction has anywhere to go and both
    // arrows are dimmed. Deciding still works and gives that hour.
    EXPECT_FLOAT_EQ(six->timeFrame()->arrowLevel(true), 0.25f);
    EXPECT_FLOAT_EQ(six->timeFrame()->arrowLevel(false), 0.25f);
    six->onButton5();
    EXPECT_EQ(six->result(), 6);
    manager->destroyProduct(six->getId(), true);

    auto* five = screen<InnMenu>(api::showInnMenu(5));
    ASSERT_NE(five, nullptr);
    // From 5 there is one step up and none down. After that step the two levels change places, and
    // the step back restores them.
    EXPECT_FLOAT_EQ(five->timeFrame()->arrowLevel(true), 1.0f);
    EXPECT_FLOAT_EQ(five->timeFrame()->arrowLevel(false), 0.25f);
    // Drops what opening played, so the next take shows the cursor's sound alone.
    sounds.take();
    five->onButton1(false);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_cusor2"});
    EXPECT_FLOAT_EQ(five->timeFrame()->arrowLevel(true), 0.25f);
    EXPECT_FLOAT_EQ(five->timeFrame()->arrowLevel(false), 1.0f);
    five->onButton1(false);
    EXPECT_TRUE(sounds.take().empty()) << "no move, no sound";
    five->onButton2(false);
    EXPECT_FLOAT_EQ(five->timeFrame()->arrowLevel(true), 1.0f);
    EXPECT_FLOAT_EQ(five->timeFrame()->arrowLevel(false), 0.25f);
}

TEST_F(QuestBoardScreensTest, DecideAndCancelCloseTheInnAndPutEverythingBack) {
    field.globals[InnMenu::kPriceEntry] = 1500;
    // The clock is unlocked before the field menu is created, and the test needs the clock menu to
    // exist afterwards.
    db::setUnlockBitA(tarka::field::FieldMenu::kClockUnlockBit, true);
    api::createFieldMenu();
    auto* fieldMenu = dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu());
    ASSERT_NE(fieldMenu, nullptr);
    ASSERT_NE(fieldMenu->getClockMenu(), nullptr);
    // A mode other than the 1 the inn sets, so that putting it back can be told from leaving it
    // alone.
    fieldMenu->setClockMode(2);
    struct Case {
        bool decide;
        std::int32_t expected;
        const char* sound;
    } cases[] = {{true, 4, "menu_kettei2"}, {false, -2, "system_me_cance"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decide);
        const std::int32_t id = api::showInnMenu(4);
        auto* inn = screen<InnMenu>(id);
        ASSERT_NE(inn, nullptr);
        EXPECT_EQ(fieldMenu->getClockMode(), 1) << "slid aside while the inn stands";
        EXPECT_EQ(inn->savedClockMode(), 2);
        auto* plate = dynamic_cast<DovinPlate*>(manager->findProductByName("#DovinPlate", true));
        ASSERT_NE(plate, nullptr);
        GuiProduct* window = manager->findProduct(inn->messageWindowId(), true);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getName(), FixedName::fromText("InnMenuWindow"));
        frame();
        EXPECT_TRUE(window->stateByte() == GuiProduct::kOpening || window->stateByte() == GuiProduct::kActive)
            << int(window->stateByte());
        // -1 means still undecided. A decision gives the chosen hour and a cancel gives -2, so the
        // three cannot be confused.
        EXPECT_EQ(api::getInnMenuResult(id), -1);
        sounds.take();
        if (c.decide)
            inn->onButton5();
        else
            inn->onButton6();
        EXPECT_EQ(sounds.take(), std::vector<std::string>{c.sound});
        // The result is there as soon as the button is pressed; the clock mode, the plate and the
        // message window follow at the next update.
        EXPECT_EQ(api::getInnMenuResult(id), c.expected);
        frame();
        EXPECT_EQ(inn->state(), InnMenu::kDone);
        EXPECT_EQ(fieldMenu->getClockMode(), 2);
        EXPECT_EQ(plate->stateByte(), GuiProduct::kClosing);
        EXPECT_EQ(window->stateByte(), GuiProduct::kClosing);
        EXPECT_EQ(inn->stateByte(), GuiProduct::kClosing);
        // Lets the closing windows finish before the inn is destroyed, so the next case starts
        // with a new plate and message window.
        run(500.0f);
        manager->destroyProduct(id, true);
        run(100.0f);
    }
}

// The inn stands over the field's own windows: the field menu (its clock) and the HP window
// that were up before it are up again once it closes, decided or cancelled; a field whose
// windows were down keeps them down.
TEST_F(QuestBoardScreensTest, TheFieldsWindowsUpBeforeTheInnAreUpAgainAfterIt) {
    field.globals[InnMenu::kPriceEntry] = 150;
    db::setUnlockBitA(tarka::field::FieldMenu::kClockUnlockBit, true);
    api::createFieldMenu();
    GuiProduct* fieldMenu = manager->getFieldMenu();
    GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow();
    ASSERT_NE(fieldMenu, nullptr);
    ASSERT_NE(hp, nullptr);
    // A window that is still opening counts as up, so the checks do not depend on how long its
    // entrance takes.
    auto up = [](const GuiProduct* p) {
        return p->stateByte() == GuiProduct::kOpening || p->stateByte() == GuiProduct::kActive;
    };
    struct Case {
        bool fieldShown;
        bool decide;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fieldShown ? "shown" : "hidden") + (c.decide ? ", decided" : ", cancelled"));
        // Moves the field menu and the HP window together; the two asserts after the wait make
        // sure the case really starts from the state it names.
        manager->showHideFieldMenu(c.fieldShown, true);
        run(500.0f);
        ASSERT_EQ(up(fieldMenu), c.fieldShown);
        ASSERT_EQ(up(hp), c.fieldShown);
        const std::int32_t id = api::showInnMenu(22);
        auto* inn = screen<InnMenu>(id);
        ASSERT_NE(inn, nullptr);
        run(500.0f);
        // Checked in the hidden case too: there the inn has to raise the HP window itself and
        // lower it again when it closes.
        EXPECT_TRUE(up(hp)) << "the inn shows her HP";
        if (c.decide)
            inn->onButton5();
        else
            inn->onButton6();
        run(500.0f);
        EXPECT_EQ(inn->state(), InnMenu::kDone);
        EXPECT_EQ(up(fieldMenu), c.fieldShown) << int(fieldMenu->stateByte());
        EXPECT_EQ(up(hp), c.fieldShown) << int(hp->stateByte());
        manager->destroyProduct(id, true);
        run(100.0f);
    }
}

TEST_F(QuestBoardScreensTest, TheInnPreviewsTheScriptsRecoveryOnTheFirstHpRow) {
    api::createFieldMenu();  // with the field's HP window
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    GuiBattleHpQvtWindowMember* row = window->member(0);
    ASSERT_NE(row, nullptr);
    // Set before the inn opens, because the first preview is made during the opening call, without
    // an update. 900 of 1000 leaves room for the answer 10 but not for 300.
    row->base = 900;
    row->maximum = 1000;
    scriptCalls().clear();
    auto* inn = screen<InnMenu>(api::showInnMenu(5));
    ASSERT_NE(inn, nullptr);
    ASSERT_EQ(scriptCalls().size(), 1u);
    EXPECT_EQ(scriptCalls()[0].id, "scm_inn_hp");
    EXPECT_EQ(scriptCalls()[0].value, 5);
    // 900 and the script's 10.
    EXPECT_EQ(row->number, 910);
    // 900 + 300 would be 1200; the row shows its maximum of 1000 instead.
    inn->onButton1(false);  // 6:00: the double answers 300
    ASSERT_EQ(scriptCalls().size(), 2u);
    EXPECT_EQ(scriptCalls()[1].value, 6);
    EXPECT_EQ(row->number, 1000) << "at most the maximum";
    EXPECT_TRUE(row->numberShown);
    inn->onButton5();
    frame();
    EXPECT_FALSE(row->numberShown) << "the closing update takes the preview away";
}

// ---- the board's rules ----

TEST_F(QuestBoardScreensTest, TheClearItemTextEndsInsideItsBufferCutAtAWholeEntry) {
    // Three item names of 200, 200 and 100 bytes (500 together) into the board's 384 bytes.
    db::test::addSheet("r_item", {{"it_one", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$it_one"}}},
                                  {"it_two", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$it_two"}}},
                                  {"it_three", {{"u8ItemCategory", "0"}, {"sItemNameStringId", "$it_three"}}}});
    // The last two texts are the endings that the formatter adds: " x" after an entry and " have"
    // after the whole list when the last argument asks for it.
    const std::vector<std::uint8_t> texts = plainTable({{"$it_one", std::string(200, 'a')},
                                                        {"$it_two", std::string(200, 'b')},
                                                        {"$it_three", std::string(100, 'c')},
                                                        {"$f_bltn_info13", " x"},
                                                        {"$f_bltn_info10", " have"}});
    ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
    const BulletinBoardMenu::ClearItem items[3] = {
        {FixedName::fromText("it_one"), 1}, {FixedName::fromText("it_two"), 2}, {FixedName::fromText("it_three"), 3}};
    for (const std::int32_t iconMode : {0, 1}) {
        SCOPED_TRACE(iconMode);
        // Sixteen bytes longer than the size passed on, and filled with '#': a write past the
        // limit shows up as a changed mark in the final loop.
        std::vector<char> out(BulletinBoardMenu::kItemListBytes + 16, '#');
        const std::size_t n = BulletinBoardMenu::formatItemList(items, out.data(), BulletinBoardMenu::kItemListBytes,
                                                                "@r", 2, iconMode, true);
        // Strictly less, because the terminator needs a byte of its own inside the limit.
        ASSERT_LT(n, BulletinBoardMenu::kItemListBytes);
        EXPECT_EQ(std::strlen(out.data()), n);
        const std::string text(out.data());
        EXPECT_NE(text.find(std::string(200, 'a')), std::string::npos);
        // The first 200 bytes fit; a second 200 would pass 384. No single 'b' may appear, so the
        // entry is dropped whole and not cut in the middle of a name.
        EXPECT_EQ(text.find('b'), std::string::npos) << "the second entry does not fit whole";
        // The endings must survive the cut, so room for them has to be kept while entries are
        // added.
        EXPECT_EQ(text.substr(text.size() - 7), " x have");
        for (std::size_t i = BulletinBoardMenu::kItemListBytes; i < out.size(); ++i) EXPECT_EQ(out[i], '#');
    }
    // Short names all fit, joined by the separator; a name the sheet lacks is written as it is.
    const BulletinBoardMenu::ClearItem plain[3] = {
        {FixedName::fromText("x_none"), 4}, {FixedName{}, 0}, {FixedName::fromText("y_none"), 5}};
    char line[64];
    // The middle entry has no name and is passed over together with its separator, so a single one
    // stands between the two names.
    BulletinBoardMenu::formatItemList(plain, line, sizeof line, "  ", 2, 0, false);
    EXPECT_STREQ(line, "x_none x  y_none x");
    // Too small for anything: the empty text.
    char tiny[4] = {'#', '#', '#', '#'};
    // Even the first entry, "x_none x", is longer than four bytes. Nothing is written but the
    // terminator, and the length returned is 0.
    EXPECT_EQ(BulletinBoardMenu::formatItemList(plain, tiny, sizeof tiny, "  ", 2, 0, false), 0u);
    EXPECT_EQ(tiny[0], 0);
}

TEST_F(QuestBoardScreensTest, TheBoardListHoldsFiveHundredAndTwelveQuests) {
    auto* list = new QuestListImpl();
    // Ids 1001 to 1512 fill the list exactly, so index 511 holds 1512 and the append after the
    // loop is the first one refused.
    for (std::int32_t i = 0; i < 512; ++i) ASSERT_TRUE(list->append(1001 + i));
    EXPECT_FALSE(list->append(2000));
    EXPECT_NE(reports().find("掲示板クエスト数が最大値<512>を超えています！？"), std::string::npos);
    EXPECT_EQ(list->count(), 512u);
    EXPECT_EQ(list->at(511), 1512);
    // One past the last entry: it answers 0 and reports the index instead of reading beyond the
    // list.
    EXPECT_EQ(list->at(512), 0);
    EXPECT_NE(reports().find("選択しているIndex<512>は最大値を超えた！"), std::string::npos);
    list->clear();
    // This slot held 1004 before the clear.
    EXPECT_EQ(list->at(3), 0);
    delete list;
}

TEST_F(QuestBoardScreensTest, BoardRulesListQuestsByBoardAndReportTheLastBoardQuest) {
    struct Listing {
        std::int32_t questBoard, screenBoard;
        bool listed;
    } listings[] = {{0, 5, true}, {0, 0, true}, {3, 3, true}, {3, 0, true}, {3, 5, false}, {3, -1, true}};
    // A quest of board 0 is listed on the boards tried here, and the screen boards 0 and -1 take a
    // quest of board 3 as well; otherwise the two numbers must agree.
    for (const Listing& l : listings)
        EXPECT_EQ(BulletinBoardMenu::listsOnBoard(l.questBoard, l.screenBoard), l.listed)
            << l.questBoard << " on " << l.screenBoard;
    struct Detail {
        bool single;
        std::int32_t id;
        bool accepted, met;
        std::int32_t state;
    } details[] = {{false, 1001, false, true, 10}, {false, 1512, false, true, 10}, {false, 1513, false, true, 11},
                   {false, 1512, true, false, 9},  {false, 40, true, true, 9},     {true, 1200, false, true, 11},
                   {false, 1000, false, true, 11}};
    // An accepted quest gives 9 whether its condition is met or not. One that is not accepted
    // gives 10 when its id lies in 1001 to 1512 and it is not shown singly, and 11 otherwise; 1000
    // and 1513 test the range from both sides.
    for (const Detail& d : details)
        EXPECT_EQ(BulletinBoardMenu::detailState(d.single, d.id, d.accepted, d.met), d.state) << d.id;
    EXPECT_STREQ(BulletinBoardMenu::rankText(1001, 2), "$f_bltn_icn04");
    // Rank 0 and the out-of-range rank 4 both give the empty text; for 4 the report with the
    // quest's id is checked as well.
    EXPECT_STREQ(BulletinBoardMenu::rankText(1001, 0), "");
    EXPECT_STREQ(BulletinBoardMenu::rankText(1001, 4), "");
    EXPECT_NE(reports().find("クエスト<1001>のランク設定が<4>になっています！"), std::string::npos);
}

}  // namespace
}  // namespace vireo::gui::test
