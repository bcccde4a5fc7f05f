// The social-network menu and its field, battle and score variants over writer-made parts, a
// fixture post-template sheet, the menu record and the client's transport seam: the nickname
// gate, the command rows and their refusals, the cursor, the item and category children, the
// post confirmation and what a post's result does to the menu and the database.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiTextEntry.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/common/CommonMenuScreens.h>
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>
#include <app/common/gui/product/tarka/common/SnsCategoryList.h>
#include <app/common/gui/product/tarka/common/SnsItemMenu.h>
#include <app/common/gui/product/tarka/common/SnsMenu.h>
#include <app/common/gui/product/tarka/common/SnsNpcMenu.h>
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sns/SnsClientTesting.h>
#include <app/common/sns/SocialTransport.h>
#include <app/common/zone/ZoneStateTypes.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../../scene/SceneFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace snsmenu_test {

using namespace std::chrono_literals;
using tarka::common::FieldSnsMenu;
using tarka::common::SnsMenu;

// Raw pad bits. SetUp installs them as io::confirmButtonMask and io::cancelButtonMask, so
// press(kDecide) arrives as a confirm and press(kCancel) as a cancel. The tests write the other
// buttons as plain bits: 0x01 up, 0x02 down, 0x40 post, 0x100 and 0x800 the page buttons.
constexpr std::uint32_t kDecide = 0x80, kCancel = 0x20;

// Records the names of started sounds in order; stops are not recorded. opened(), openMenu() and
// openNpc() clear the list once the menu is up, so a test that compares the whole list sees just
// the sounds of its own presses.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// A text entry the test finishes.
struct ScriptedEntry : GuiTextEntry {
    // The entry made last, which is how a test reaches the object the factory handed to the menu.
    // The destructor clears it only while it still points at the dying entry, so destroying an
    // older entry after a newer one was made leaves the newer one reachable.
    static inline ScriptedEntry* last = nullptr;
    ScriptedEntry() { last = this; }
    ~ScriptedEntry() override {
        if (last == this) last = nullptr;
    }
    bool create(const char* t, std::int32_t max) override {
        title = t;
        maxLength = max;
        return true;
    }
    void open(const char*) override {}
    void update() override {}
    bool isDone() override { return done; }
    std::int32_t getResult() const override { return 0; }
    void getText(char* buffer, std::int32_t capacity) const override {
        // Bounded by the caller's capacity and terminated within it, so a text longer than the
        // menu's buffer is cut and does not overrun it.
        std::snprintf(buffer, std::size_t(capacity), "%s", text.c_str());
    }
    std::string title, text;
    std::int32_t maxLength = 0;
    bool done = false;
};

// The service: every step answers 0; the post answers postResult.
std::int32_t gPostResult = 0;
// Counts the calls that reached Service::post. SetUp zeroes it, so 0 at the end of a test proves
// that nothing was sent, whatever the menu shows.
std::int32_t gPosts = 0;
// What a read post and a read profile answer; the profile waits (at most two seconds) until
// it is let go.
std::vector<std::pair<std::string, std::string>> gReadReply;
std::vector<std::pair<std::string, std::string>> gProfileReply;
// Atomic because a test opens the gate from its own thread while readProfile may be polling it on
// another. SetUp sets it open, so a test that does not care about the profile's timing gets its
// reply at once.
std::atomic<bool> gProfileGate{true};
class Service final : public sns::SocialTransport {
public:
    std::int32_t connect() override { return 0; }
    std::int32_t checkLogin() override { return 0; }
    std::int32_t checkText(const char*, std::int32_t* status) override {
        *status = 1;
        return 0;
    }
    std::int32_t post(const sns::SnsParamList&, std::int64_t* id) override {
        // Counted before the result is returned, so a post that gPostResult makes fail would be
        // counted as well.
        ++gPosts;
        *id = 1;
        return gPostResult;
    }
    std::int32_t sendParams(const sns::SnsParamList&) override { return 0; }
    std::int32_t beginImageUpload(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t uploadImageChunk(std::int32_t, const void*, std::int32_t, std::int64_t* id) override {
        *id = 9;
        return 0;
    }
    std::int32_t readPost(std::int64_t, sns::SnsParamList* out) override {
        // Copied pair by pair in the order the test wrote them. Numbers travel as text here ("3"
        // for a category), so the code under test has to do the conversion.
        for (const auto& [n, v] : gReadReply) out->addString(n.c_str(), v.c_str());
        return 0;
    }
    std::int32_t readProfile(const char*, sns::SnsParamList* out) override {
        // The deadline keeps a test that stops before opening the gate from hanging its request:
        // after two seconds the reply is given anyway. A test that holds the gate shut therefore
        // has to make its checks within that time.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!gProfileGate && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        for (const auto& [n, v] : gProfileReply) out->addString(n.c_str(), v.c_str());
        return 0;
    }
    // Answers 4 whatever post is liked. The like tests start from a profile count of 5 and expect
    // 6, so what the menu shows is the profile's count plus one and not the number given here.
    std::int32_t like(std::int64_t, std::int32_t* count) override {
        *count = 4;
        return 0;
    }
    // Reports zero received records and leaves the record array untouched, so a caller must go by
    // the received count and not by the array's contents.
    std::int32_t getUserStatus(const std::int32_t*, std::int32_t, sns::SocialPostRecord*, std::int32_t,
                               std::int32_t* received, sns::SocialReply*) override {
        *received = 0;
        return 0;
    }
};

// A picture of one block.
class OneBlock final : public sns::PhotoPictureReader {
public:
    // Hands out the same 64 zero bytes on each call. The pointer is into the reader itself, so the
    // block is valid only as long as the reader lives.
    const std::uint8_t* nextBlock(std::int32_t* size) override {
        *size = 64;
        return data_;
    }
    // False means there is no further block: the picture ends after the first 64 bytes.
    bool advance() override { return false; }
    void abort() override {}

private:
    std::uint8_t data_[64] = {};
};

// What the zone state source answers. The source reads this variable at each call, so a test can
// change it between two menus without installing a new source; SetUp puts it back to the field
// pause.
std::int32_t gZoneState = zone::STATE_FIELD_PAUSE;

// Base of the menu tests. SetUp builds the text table, settings, databases, sheets and ports
// before any menu exists, and TearDown destroys the menu before taking them away. A test opens its
// menu through opened() or openMenu(), which fill menu_ and menuId_; the message and post helpers
// work through menu_, so they may not be called before that.
class SnsMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        api::resetTextTable();
        // In the entries with bars, the text before the first bar is the question and the parts
        // after it are the choices. Choice 0 of "$f_sns_41" is thus "Leave" and choice 0 of
        // "$f_sns_12" is "Buy". The bytes are kept in a member, so they outlive the loading call
        // for the whole test.
        table_ = plainTable({{"$f_sns_40", "Register a nickname"},
                             {"$f_sns_41", "No nickname|Leave|Again"},
                             {"$f_menu_mes_00", "Not now"},
                             {"$sns_s003_a", "Post this?"},
                             {"$sns_sel003_1", "Yes"},
                             {"$sns_sel003_2", "No"},
                             {"$f_sns_h_12", "At most %d characters"},
                             {"$f_sns_h_01", "Write up to %d characters"},
                             {"$f_sns_06", "[%s]"},
                             {"$f_sns_08", "Field"},
                             {"$f_sns_07", "Caption"},
                             {"$tpl_title", "Template"},
                             {"$f_sns_52", "No service"},
                             {"$sns_s014_a", "Posted"},
                             {"$f_sns_20", "Wait"},
                             {"$shop_mes_03", "Not enough money"},
                             {"$shop_mes_00", "You cannot carry more"},
                             {"$shop_mes_01", "The weapon bag is full"},
                             {"$f_sns_12", "Buy %s for %d?|Buy|Leave"},
                             {"$f_sns_h_16", "Buy the item"},
                             {"$f_sns_h_16a", "Nothing to buy"},
                             {"$f_sns_16a", "%s, %s%s"},
                             {"$f_sns_16", "%s took %d seconds"},
                             {"$area_a", "North Road"},
                             {"$area_b", "Old Bridge"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), table_.data(), table_.size()), 0);
        main::testing::resetRegionSettings();
        // Language 1 is a one-byte language, and the limit of 75 characters expected in several
        // tests follows from it. The language is set before the settings are marked ready, the
        // order used throughout these tests.
        main::setLanguage(1);
        main::markRegionSettingsReady();
        db::DatabaseConfig::createInstance();
        db::DatabaseMenu::createInstance();
        // Starts from cleared menu bits, so posted and received flags belong to the running test
        // alone.
        db::DatabaseMenu::instance()->reset();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // The sheet is written as text: one field line for each name in the schema's list, then
        // the rows. Row values are positional, so their order must match kPostListFields; a field
        // added to the schema needs a value in both rows.
        std::string text = "sheet r_post_list\n";
        for (const char* f : ds::schema::kPostListFields) text += std::string("field ") + f + "\n";
        // Row 0 is the full template: its picture key gives number 4 and its 3 is the kind the
        // template test expects. Row 1 has the picture prefix without digits, which gives number
        // 0.
        text += "row hy_talk_00 $tpl_caption $tpl_title $tpl_body facebook004 $script 3 0\n";
        text += "row hy_talk_01 $tpl_caption $tpl_title $tpl_body facebook $script 1 0\n";
        db::test::addSheetText(text, "r_post_list", "r_post_list");
        // Two items, and the purchase tests lean on the first: mat_a costs 100 and is counted in
        // bag 3. Neither row has a name, which is why the expected question reads "Buy  for 100?"
        // with two spaces.
        db::test::addSheet("r_item", {{"mat_a", {{"u8ItemCategory", "3"}, {"uPurchasePrice", "100"},
                                                 {"sHelpStringId", "$mat_a_help"}}},
                                      {"wea_a", {{"u8ItemCategory", "1"}, {"uPurchasePrice", "50"}}}});
        db::DatabasePartyManager::createInstance();
        // The slots are shared by the whole process, so they are emptied here and again in
        // TearDown to keep one test's held or bought entries out of the next.
        db::snsPostSlots().emptyAll();
        gReadReply.clear();
        gProfileReply.clear();
        gProfileGate = true;
        // The client's error word, pending start and result flags are process-wide as well. The
        // error word matters most: the failed-post test shows that a value other than 0 makes the
        // menu leave and switches the social network off.
        sns::testing::setLastError(0);
        sns::testing::setStartPending(false);
        sns::testing::setResultFlags(0);
        gPostResult = 0;
        gPosts = 0;
        gZoneState = zone::STATE_FIELD_PAUSE;
        // The lambda captures nothing and reads gZoneState when called, so later changes to the
        // variable are seen at once.
        GuiManager::setZoneStateSource([] { return gZoneState; });
        setGuiSoundPort(&sounds);
        // The hub keeps a pointer to the fixture's pad and the input code a pointer to the hub.
        // TearDown takes both links away before the fixture is destroyed.
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The masks are globals used by the whole input code, so the old values are kept and put
        // back in TearDown.
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = kDecide;
        io::cancelButtonMask = kCancel;
        GuiTextEntry::setFactory([]() -> GuiTextEntry* { return new ScriptedEntry(); });
        tarka::common::SnsPictureSources sources;
        sources.fromScreenCapture = []() -> sns::PhotoPictureReader* { return new OneBlock(); };
        sources.screenEnvSwitchesOn = [] { return false; };
        tarka::common::setSnsPictureSources(sources);
    }
    void TearDown() override {
        // The lookup goes by id and does not touch menu_, because a test may already have
        // destroyed its menu and left the pointer stale. An id that is no longer found needs no
        // second destroy.
        if (menu_ && manager->findProduct(menuId_, true)) manager->destroyProduct(menuId_, true);
        // One frame after the destroy, run while the sources, factories and databases still stand,
        // so work left over from the closing menu does not meet a missing one.
        frame();
        tarka::common::setSnsPictureSources({});
        GuiTextEntry::setFactory(nullptr);
        sns::setTransportFactory(nullptr);
        sns::testing::setLastError(0);
        GuiManager::setZoneStateSource(nullptr);
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        db::DatabaseConfig::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        db::snsPostSlots().emptyAll();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiSystemWindowTest::TearDown();
        // After the screens: a later test making its own menu would get this test's bits.
        db::DatabaseMenu::destroyInstance();
        api::resetTextTable();
        main::testing::resetRegionSettings();
    }
    // Notes the menu for TearDown and the helpers, opens it, runs five frames and forgets the
    // sounds of opening. As a template it returns the concrete type, so a test keeps access to the
    // members of FieldSnsMenu without a cast.
    template <class Menu>
    Menu* opened(Menu* menu) {
        menu_ = menu;
        menuId_ = menu->getId();
        menu->open(true, true);
        for (int i = 0; i < 5; ++i) frame();
        sounds.played.clear();
        return menu;
    }
    // Opens the plain menu without a template. The nickname is stored before the menu is made
    // because an empty one puts the menu into its asking state, as openMenu("") relies on.
    SnsMenu* openMenu(const char* nickname = "Mia") {
        db::setNickname(nickname);
        SnsMenu* menu = opened(new SnsMenu(nullptr, 0, -1, -1, 4, 6));
        // Until the snap has drawn its picture the menu's buttons wait for it (a loaded machine).
        until([&] { return !menu->modelSnap() || !menu->modelSnapAllowed() || menu->photoReady(); });
        sounds.played.clear();
        return menu;
    }
    // One press and its release. The bit is set as pressed and as repeated, as on the first frame
    // of a real press, and both are cleared before frame(), so the frame runs with the pad
    // released and the press counts once.
    void press(std::uint32_t pressed) {
        pad.pressed = pad.repeated = pressed;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Runs frames until the condition holds, at most twenty seconds. The condition is tested
    // before the first frame, so one that already holds costs no frame. The short sleep gives
    // request threads time to finish. On a timeout it returns false and leaves the failure to the
    // caller, so wrap it in an assertion where the result matters.
    bool until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Looks the window up again on each call, so a message that has closed gives null and not a
    // stale pointer. A negative id, which the menus use for "no message", gives null without a
    // lookup.
    GuiMessageWindow* window(std::int32_t id) {
        GuiProduct* p = id >= 0 ? manager->findProduct(id, false) : nullptr;
        return p ? static_cast<GuiMessageWindow*>(p->getAccessor(kAccessMessageWindow)) : nullptr;
    }
    std::string menuMessage() {
        GuiMessageWindow* w = window(menu_->messageId());
        return w && w->message() ? w->message() : "<none>";
    }
    // Decide on the menu's own message window once it is up (its first choice).
    void answerMenuMessage(std::int32_t choice) {
        // A press counts for the window only once it is active, hence the wait. The assertion
        // returns from this helper alone: the calling test goes on after a failure here, so
        // callers still check what the answer should have caused.
        ASSERT_TRUE(until([&] {
            GuiMessageWindow* w = window(menu_->messageId());
            return w && w->stateByte() == GuiProduct::kActive;
        }));
        // The first choice is under the cursor when the window opens, so choice 0 needs no move
        // and choice 1 one press down.
        for (std::int32_t i = 0; i < choice; ++i) press(0x02);
        press(kDecide);
        // Twenty frames for the window to close and for its answer to reach the menu; postNow()
        // expects the post screen to exist straight afterwards.
        for (int i = 0; i < 20; ++i) frame();
    }
    // The post's result message dismissed; false when the request never closed.
    bool finishPost() {
        // No post screen means that nothing was started, which counts as a failure and not as a
        // finished post.
        tarka::common::SnsPost* post = menu_->postScreen();
        if (!post) return false;
        // The result message, not the wait message (dismissing that would drop the request).
        until([&] {
            return post->requestState() == tarka::common::SnsRequestScreen::kStateResult && post->messageWindow() &&
                   post->messageWindow()->stateByte() == GuiProduct::kActive;
        });
        // Pressed even if the wait ran out; in that case the screen stays and the next wait
        // reports false.
        press(kDecide);
        return until([&] { return menu_->postScreen() == nullptr; });
    }
    // The whole path of a post: the post button, the first choice "Yes", the request and the
    // dismissal of its result. It holds for sent and for failed posts alike, since both end in a
    // result message; what the menu does next is for the test to check.
    void postNow() {
        press(0x40);
        answerMenuMessage(0);
        ASSERT_NE(menu_->postScreen(), nullptr);
        ASSERT_TRUE(finishPost());
    }

    // Borrowed: the manager destroys the menu. Tests that destroy their menu themselves set this
    // to null or open another, so that no helper works on a dead one.
    SnsMenu* menu_ = nullptr;
    std::int32_t menuId_ = -1;
    SoundLog sounds;
    io::Hid hub;
    io::PadState pad;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
    std::vector<std::uint8_t> table_;
};

// Both formatters write into the caller's buffer and return it, which lets the calls stand inside
// the comparisons. The area names are text ids that are looked up in the table, not the shown
// texts.
TEST_F(SnsMenuTest, APostsTitleJoinsTheAreasTwoNamesAndAScoresTitleItsNameAndNumber) {
    const FixedName a = FixedName::fromText("$area_a");
    const FixedName b = FixedName::fromText("$area_b");
    const FixedName none{};
    db::setAreaNameDefaultA(&a);
    db::setAreaNameDefaultB(&b);
    char title[64];
    EXPECT_STREQ(sns::formatPostTitle(title, sizeof title), "North Road, Old Bridge");
    char small[8];
    // Eight bytes hold seven characters and the terminator: "North Road, Old Bridge" is cut after
    // "North R".
    EXPECT_STREQ(sns::formatPostTitle(small, sizeof small), "North R") << "bounded by its size";
    // An empty second name must take its separator along, so the result has no trailing comma.
    db::setAreaNameDefaultB(&none);
    EXPECT_STREQ(sns::formatPostTitle(title, sizeof title), "North Road") << "no second name: the first alone";
    title[0] = 'x';
    sns::formatPostTitle(title, 0);
    EXPECT_EQ(title[0], 'x') << "size 0 writes nothing";

    EXPECT_STREQ(sns::formatScoreTitle(title, sizeof title, FixedName::fromText("Bridge warden"), 42),
                 "Bridge warden took 42 seconds");
    FixedName full;
    // A name that fills its array has no terminator. Read as a plain C string it would run on into
    // the memory behind it, so the title has to stop within the name's own bytes.
    std::memset(full.chars, 'w', sizeof full.chars);  // 16 bytes, no terminator
    EXPECT_STREQ(sns::formatScoreTitle(title, sizeof title, full, 7), "wwwwwwwwwwwwwww took 7 seconds");
}

// Walks the nickname gate once through its refusing path: the question, the editor, a check that
// fails because no transport factory is set, the refusal message and at last the way out.
TEST_F(SnsMenuTest, WithoutANicknameTheMenuAsksForOneAndRefusesEveryCommandButCancel) {
    SnsMenu* menu = openMenu("");
    EXPECT_FALSE(menu->isReady());
    EXPECT_EQ(menu->messagePurpose(), SnsMenu::kMessageNicknameRequired);
    EXPECT_EQ(menuMessage(), "Register a nickname");
    // Kept to compare after the commands below: the same id shows that none of them replaced the
    // nickname message with one of its own.
    const std::int32_t asking = menu->messageId();
    // The handlers are called directly and not through the pad, so no message window can take the
    // input first and it is the menu's own gate that has to refuse.
    menu->onDecide();
    menu->onPostButton(true);
    menu->onCursorDown(false);
    menu->onBack(true);
    EXPECT_EQ(menu->commandList()->cursor(), 0);
    EXPECT_EQ(menu->postScreen(), nullptr);
    EXPECT_EQ(menu->messageId(), asking) << "nothing but the nickname message";
    // A closing state of 0 means that the menu is not leaving. The cancel test further down sees
    // it go from 1, while the child windows close, to 3, when the menu itself goes.
    EXPECT_EQ(menu->closingState(), 0) << "the player's cancel waits for a nickname too";
    // Dismissed, the message opens the nickname editor for 15 characters.
    answerMenuMessage(0);
    ASSERT_NE(ScriptedEntry::last, nullptr);
    EXPECT_EQ(ScriptedEntry::last->maxLength, 15);
    // An accepted nickname (no service: the check fails) brings the refusal message back.
    ScriptedEntry::last->text = "Wren";
    ScriptedEntry::last->done = true;
    ASSERT_TRUE(until([&] { return menu->nicknameCheck() != nullptr; }));
    ASSERT_TRUE(until([&] {
        auto* check = menu->nicknameCheck();
        return check && check->messageWindow() && check->messageWindow()->stateByte() == GuiProduct::kActive;
    }));
    // Dismisses the check's own failure message; the menu puts up its refusal only after that, so
    // the two messages come one after the other.
    press(kDecide);
    ASSERT_TRUE(until([&] { return menu->messagePurpose() == SnsMenu::kMessageNicknameRefused; }));
    EXPECT_FALSE(menu->isReady());
    char stored[db::kNicknameSize] = {};
    db::getNickname(stored);
    EXPECT_STREQ(stored, "") << "a nickname the service did not accept is not stored";
    // Leaving (first choice) closes the menu: cancel is the one way out.
    answerMenuMessage(0);
    EXPECT_EQ(menu->closingState(), 3);
}

TEST_F(SnsMenuTest, ACheckedNicknameIsStoredAndMakesTheMenuReady) {
    // The factory is set before the menu is opened, so the nickname check finds a service; its
    // checkText answers status 1, which lets the name through. TearDown removes the factory again.
    sns::setTransportFactory([](std::int32_t) -> sns::SocialTransport* { return new Service(); });
    SnsMenu* menu = openMenu("");
    answerMenuMessage(0);
    ASSERT_NE(ScriptedEntry::last, nullptr);
    ScriptedEntry::last->text = "Wren";
    ScriptedEntry::last->done = true;
    // Ready is reached over several frames: the editor is polled, the check runs as a request, and
    // then the name is stored. Both the database and the menu's own copy are looked at afterwards.
    ASSERT_TRUE(until([&] { return menu->isReady(); }));
    char stored[db::kNicknameSize] = {};
    db::getNickname(stored);
    EXPECT_STREQ(stored, "Wren");
    EXPECT_STREQ(menu->nickname(), "Wren");
}

// One run of the cursor through all four rows: up from 0 wraps to 3, down from 3 wraps to 0, then
// on to 1 and 2. Position and row id are checked apart, because the id is what selects the
// command.
TEST_F(SnsMenuTest, TheCursorWrapsOverTheFourCommandRowsAndHelpFollowsIt) {
    SnsMenu* menu = openMenu();
    struct Step {
        std::uint32_t pad;
        bool repeat;
        std::int32_t row, id;
    } steps[] = {
        {0x01, false, 3, SnsMenu::kRowCamera},  // up from row 0 of four lands on 3
        {0x02, false, 0, SnsMenu::kRowMessage},
        {0x02, true, 1, SnsMenu::kRowItem},  // held down moves too
        {0x02, false, 2, SnsMenu::kRowCategory},
    };
    for (const Step& s : steps) {
        sounds.played.clear();
        // A held button has its repeated bit set but not its pressed bit, which press() cannot
        // produce, so this branch drives the input by hand.
        if (s.repeat) {
            pad.repeated = s.pad;
            manager->handleInput();
            pad.repeated = 0;
            frame();
        } else {
            press(s.pad);
        }
        EXPECT_EQ(menu->commandList()->cursor(), s.row);
        EXPECT_EQ(menu->commandList()->getCursorId(), s.id);
        // The whole list is compared: each step plays exactly one sound, the wrapping ones
        // included.
        EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(SnsMenu::kSoundCursor)});
    }
    // The steps end on row 2, so two presses up bring the cursor to row 0, whose help text carries
    // the character limit.
    press(0x01);
    press(0x01);
    EXPECT_STREQ(menu->helpText(), "Write up to 75 characters") << "the limit of a one-byte language";
}

// The finger shows an active menu's cursor; the cursor frame marks the picked row only while
// the menu is inactive, on the row the cursor is on then, and goes when it is active again.
TEST_F(SnsMenuTest, TheCursorFrameMarksThePickedRowOnlyWhileTheMenuIsInactive) {
    SnsMenu* menu = openMenu();
    GuiMainMenuList* list = menu->commandList();
    EXPECT_EQ(list->cursorFrame(), nullptr);
    // Two presses down from row 0 put the cursor on row 2, the row whose frame must be the parent
    // of the cursor frame after the deactivation.
    press(0x02);
    press(0x02);
    EXPECT_EQ(list->cursorFrame(), nullptr);
    menu->deactivate();
    ASSERT_NE(list->cursorFrame(), nullptr);
    EXPECT_EQ(list->cursorFrame()->getParent(), list->itemFrame(2));
    menu->activate();
    EXPECT_EQ(list->cursorFrame(), nullptr);
}

// Needs no menu and so no fixture; it sets up the region settings itself and resets them at the
// end so that later tests do not inherit a language.
TEST(SnsTextLengthLimit, TheTwoByteLanguagesTakeThirtyCharacters) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 30}, {8, 30}, {10, 30}, {1, 75}, {3, 75}, {6, 75}};
    for (const auto& [language, limit] : cases) {
        // Reset in each round, because the language is chosen before the settings are marked ready
        // and the round before has already marked them.
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
        EXPECT_EQ(tarka::common::snsTextLengthLimit(), limit) << language;
    }
    main::testing::resetRegionSettings();
}

// The prefix must stand at the very start and reading stops at the first character that is no
// digit, so "xfacebook7" gives 0 and "facebook12ab" gives 12. Nine digits are at most 999999999,
// which fits a signed 32-bit number; a tenth digit might not. A missing number, a wrong prefix and
// null all give 0.
TEST(SnsPictureNumber, TheDigitsAfterFacebookAreReadUpToNine) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"facebook012", 12},
        {"facebook", 0},
        {"face", 0},
        {"facebook99999999999", 999999999},  // a longer run gives its first nine digits
        {"facebook1234567890123", 123456789},
        {"facebook12ab", 12},
        {"xfacebook7", 0},
        {nullptr, 0},
    };
    for (const auto& [key, number] : cases)
        EXPECT_EQ(tarka::common::parsePictureNumber(key), number) << (key ? key : "null");
}

// Row -1 stands for a post without a template. The second case changes only the zone state and
// loses the camera alone; the third has the right zone state but a template, and loses the camera
// and the category row.
TEST_F(SnsMenuTest, TheFieldMenuRefusesTheCameraWithATemplateOrOutsideTheFieldPause) {
    struct Case {
        std::int32_t row;
        std::int32_t zoneState;
        bool cameraEnabled, categoryEnabled;
    } cases[] = {
        {-1, zone::STATE_FIELD_PAUSE, true, true},
        {-1, zone::STATE_MAIN_MENU_IDLE, false, true},
        {0, zone::STATE_FIELD_PAUSE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " " << c.zoneState);
        // Set before the menu is made, so that its rows are built for the state of this case.
        gZoneState = c.zoneState;
        db::setNickname("Mia");
        FieldSnsMenu* menu = opened(new FieldSnsMenu(nullptr, c.row));
        EXPECT_EQ(menu->getName(), FixedName::fromText("#FldSnsMenu"));
        GuiMainMenuList* list = menu->commandList();
        // Finds the row by its id and not by its position, then tests the disabled bit, so the
        // check does not depend on the order of the rows.
        const auto enabled = [&](std::int32_t id) {
            return !(list->itemFlags(list->findIndexByValue(id)) & GuiMainMenuList::kFlagDisabled);
        };
        EXPECT_EQ(enabled(SnsMenu::kRowCamera), c.cameraEnabled);
        EXPECT_EQ(enabled(SnsMenu::kRowCategory), c.categoryEnabled);
        if (!c.cameraEnabled) {
            // The cursor can stand on a disabled row. The decide press there must give the message
            // and the warning sound; the sounds are cleared first so that the last one belongs to
            // this press.
            list->setCursor(list->findIndexByValue(SnsMenu::kRowCamera));
            sounds.played.clear();
            press(kDecide);
            EXPECT_EQ(menu->messagePurpose(), SnsMenu::kMessageUnavailable);
            EXPECT_EQ(menuMessage(), "Not now");
            ASSERT_FALSE(sounds.played.empty());
            EXPECT_EQ(sounds.played.back(), manager->soundName(SnsMenu::kSoundWarning));
        }
        // Each round makes its own menu, so it is destroyed here and menu_ is cleared before the
        // next is opened.
        manager->destroyProduct(menu->getId(), true);
        menu_ = nullptr;
    }
}

// Covers the lookups by row number and then the menu that uses them. Row 0 has number 4 from
// "facebook004": the leading zeros do not count.
TEST_F(SnsMenuTest, TheTemplateRowGivesNumberKindTextsAndCategory) {
    EXPECT_EQ(tarka::common::getPostTemplateNumber(0), 4);
    EXPECT_EQ(tarka::common::getPostTemplateKind(0), 3);
    EXPECT_EQ(tarka::common::getPostTemplateNumber(1), 0) << "the prefix without digits";
    // The sheet has two rows, so 7 and -1 name none and give -1. That keeps "no such row" apart
    // from the 0 of a row whose key has no digits.
    EXPECT_EQ(tarka::common::getPostTemplateNumber(7), -1);
    EXPECT_EQ(tarka::common::getPostTemplateKind(-1), -1);
    db::setNickname("Mia");
    FieldSnsMenu* menu = opened(new FieldSnsMenu(nullptr, 0));
    EXPECT_EQ(menu->postNumber(), 4);
    EXPECT_EQ(menu->templateKey(), FixedName::fromText("hy_talk_00"));
    // The template's title text is set into the "[%s]" pattern, here "Template" between the
    // brackets.
    EXPECT_STREQ(menu->draft().title, "[Template]");
    EXPECT_EQ(menu->category(), 1);
    EXPECT_STREQ(menu->listTitleId(), "$pause_hy");
    // Never opened: the constructor alone has to fill title, caption and category. It is destroyed
    // by hand because menu_ still refers to the first menu, the one TearDown looks after.
    FieldSnsMenu* free = new FieldSnsMenu(nullptr, -1);
    EXPECT_STREQ(free->draft().title, "[Field]");
    EXPECT_STREQ(free->draft().caption, "Caption");
    EXPECT_EQ(free->category(), 8);
    EXPECT_STREQ(free->listTitleId(), "$pause_snap");
    manager->destroyProduct(free->getId(), true);
}

TEST_F(SnsMenuTest, ASuccessfulTemplatePostMarksTheRowPostedAndAFreePostLeavesTheFlags) {
    sns::setTransportFactory([](std::int32_t) -> sns::SocialTransport* { return new Service(); });
    // Both templates are offered at the start, so the test can tell a row that its post used up
    // from one that a free post left alone.
    db::setPostReceived(0);
    db::setPostReceived(1);
    db::setNickname("Mia");
    opened(new FieldSnsMenu(nullptr, 0));
    postNow();
    EXPECT_EQ(gPosts, 1);
    // A template moves from received to read when its post succeeds; both flags are checked
    // because the two change together.
    EXPECT_TRUE(db::isPostRead(0));
    EXPECT_FALSE(db::isPostReceived(0)) << "no longer offered";
    EXPECT_TRUE(until([&] { return menu_->closingState() == 3; })) << "a sent post leaves the menu";
    manager->destroyProduct(menuId_, true);
    frame();
    opened(new FieldSnsMenu(nullptr, -1));
    postNow();
    // The count goes to 2, so the free post really was sent and row 1 keeps its flags for want of
    // a template and not for want of a post.
    EXPECT_EQ(gPosts, 2);
    EXPECT_FALSE(db::isPostRead(1));
    EXPECT_TRUE(db::isPostReceived(1));
}

// Both rounds fail because no transport is set; they differ only in the last error word. With 0
// the menu stays open and config flag 16 stays on, with 5 the menu leaves and the flag is cleared.
TEST_F(SnsMenuTest, AFailedPostKeepsTheMenuUnlessItCarriesADetailWord) {
    struct Case {
        std::int32_t lastError;
        bool leaves;
    } cases[] = {{0, false}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastError);
        sns::testing::setLastError(c.lastError);
        // Set again in each round, since a failure with a detail word clears the flag.
        db::setConfigFlag(16, 1);
        SnsMenu* menu = openMenu();
        postNow();  // no service: the post fails with its message
        if (c.leaves)
            EXPECT_TRUE(until([&] { return menu->closingState() == 3; }));
        else
            EXPECT_EQ(menu->closingState(), 0);
        EXPECT_EQ(db::getConfigFlag(16), !c.leaves) << "the social network is switched off with a detail word";
        manager->destroyProduct(menuId_, true);
        menu_ = nullptr;
        frame();
    }
}

// A service is installed on purpose of the count: with it a wrongly sent post would raise gPosts,
// so the 0 below shows that the second choice stopped it.
TEST_F(SnsMenuTest, TheSecondConfirmationChoiceSendsNothing) {
    sns::setTransportFactory([](std::int32_t) -> sns::SocialTransport* { return new Service(); });
    SnsMenu* menu = openMenu();
    press(0x40);
    // The question waits for the model snap's picture when the snap is still drawing it.
    EXPECT_TRUE(until([&] { return menu->messagePurpose() == SnsMenu::kMessageConfirmPost; }));
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back(), manager->soundName(SnsMenu::kSoundPage));
    answerMenuMessage(1);
    EXPECT_EQ(menu->postScreen(), nullptr);
    // The purpose is back to none, so the menu is free for its next message and a further press is
    // not taken for an answer to this one.
    EXPECT_EQ(menu->messagePurpose(), SnsMenu::kMessageNone);
    EXPECT_EQ(gPosts, 0);
    EXPECT_EQ(menu->closingState(), 0);
}

TEST_F(SnsMenuTest, TheMessageRowEditsThePostsTextWithinTheLimit) {
    SnsMenu* menu = openMenu();
    press(kDecide);  // row 0: the message
    ASSERT_NE(ScriptedEntry::last, nullptr);
    // The editor's title is the limit text with 75 filled in, the same number that is passed as
    // its maximum length.
    EXPECT_EQ(ScriptedEntry::last->title, "At most 75 characters");
    EXPECT_EQ(ScriptedEntry::last->maxLength, 75);
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(SnsMenu::kSoundDecide)});
    ScriptedEntry::last->text = "A fine day";
    ScriptedEntry::last->done = true;
    // The text is taken over while frames run, so the draft is read only after the editor is gone.
    ASSERT_TRUE(until([&] { return menu->editor() == nullptr; }));
    EXPECT_STREQ(menu->draft().subject, "A fine day");
}

// Two cancels with different effects: the first, on the item categories, returns to the commands,
// and only the second, on the commands, leaves the menu.
TEST_F(SnsMenuTest, TheItemRowShowsTheCategoriesAndCancelComesBack) {
    SnsMenu* menu = openMenu();
    press(0x02);
    press(kDecide);
    EXPECT_EQ(menu->currentListKind(), SnsMenu::ListKind::kItemCategories);
    EXPECT_STREQ(menu->listTitleId(), "$pause_snap");
    ASSERT_NE(menu->itemMenu(), nullptr);
    press(0x02);  // materials
    EXPECT_EQ(menu->currentList()->getCursorId(), 1);
    press(kCancel);
    // The list changes back at once, while the item menu itself closes over the following frames,
    // which is why its disappearance is waited for below.
    EXPECT_EQ(menu->currentListKind(), SnsMenu::ListKind::kCommands);
    EXPECT_EQ(menu->closingState(), 0) << "cancel on the categories goes back, it does not leave";
    ASSERT_TRUE(until([&] { return menu->itemMenu() == nullptr; })) << "the closed item menu is destroyed";
    ASSERT_TRUE(until([&] { return menu->photoReady(); })) << "leaving waits for the snap's picture";
    press(kCancel);
    // The menu leaves once its post and profile windows are closed, and the snap after them.
    EXPECT_EQ(menu->closingState(), 1);
    ASSERT_NE(menu->postWindow(), nullptr);
    EXPECT_NE(menu->postWindow()->stateByte(), GuiProduct::kActive) << "the post window closes first";
    ASSERT_TRUE(until([&] { return menu->closingState() == 3; }));
    EXPECT_EQ(menu->postWindow()->stateByte(), GuiProduct::kClosed);
    EXPECT_EQ(menu->modelSnap(), nullptr) << "the closed snap is destroyed before the menu goes";
    EXPECT_TRUE(menu->stateByte() == GuiProduct::kClosing || menu->stateByte() == GuiProduct::kClosed);
}

// A menu with template number -1 offers five categories, one with number 4 offers six. The menu is
// destroyed while its category list is open, so the list has to go with its parent.
TEST_F(SnsMenuTest, TheCategoryRowOffersTheFirstCategoryOnlyToATemplatePost) {
    struct Case {
        std::int32_t row;
        std::uint32_t count;
    } cases[] = {{-1, 5}, {0, 6}};
    for (const Case& c : cases) {
        db::setNickname("Mia");
        SnsMenu* menu = opened(new SnsMenu(nullptr, 0, c.row < 0 ? -1 : 4, 0, 4, 6));
        menu->commandList()->setCursor(menu->commandList()->findIndexByValue(SnsMenu::kRowCategory));
        press(kDecide);
        ASSERT_NE(menu->categoryList(), nullptr);
        EXPECT_EQ(menu->categoryList()->listBox()->count(), c.count);
        EXPECT_TRUE(menu->childOpen());
        manager->destroyProduct(menu->getId(), true);
        menu_ = nullptr;
        frame();
    }
}

// The constructor alone raises the battle flag and enters a screen environment; the menu is never
// opened. The depth is read while the menu stands, so after the destroy it must be one less.
TEST_F(SnsMenuTest, TheBattleMenuLowersTheHpWindowWhileItStands) {
    db::setNickname("Mia");
    auto* battle = new tarka::common::BattleSnsMenu();
    EXPECT_EQ(battle->getName(), FixedName::fromText("#BtlSnsMenu"));
    EXPECT_EQ(battle->kind(), SnsMenu::kKindBattle);
    EXPECT_EQ(battle->category(), 7);
    EXPECT_TRUE(manager->battleMenuFlags() & tarka::common::BattleSnsMenu::kBattleMenuFlag);
    const std::int32_t depth = manager->getRenderContext().getScreenEnvDepth();
    manager->destroyProduct(battle->getId(), true);
    EXPECT_FALSE(manager->battleMenuFlags() & tarka::common::BattleSnsMenu::kBattleMenuFlag);
    EXPECT_EQ(manager->getRenderContext().getScreenEnvDepth(), depth - 1);
}

// A scene whose screen-environment words the menus read and change.
class SnsMenuSceneTest : public SnsMenuTest {
protected:
    // The base fixture comes first; the task id factory is set before the scene is made, so the
    // scene's constructor already finds it.
    void SetUp() override {
        SnsMenuTest::SetUp();
        ThreadUtil::initialize();
        scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new scene::test::TestTaskIds; });
        scene_ = new scene::Scene;
    }
    void TearDown() override {
        // The base TearDown goes first because it destroys the menus, and a menu may still hold
        // switches in the scene's words. Deleting the scene earlier would leave it releasing them
        // into freed memory.
        SnsMenuTest::TearDown();
        delete scene_;
        scene::setSceneTaskIdServerFactory(nullptr);
    }
    // Reads all nine layer words, so a comparison also catches a switch that was set in a word the
    // flags did not select.
    std::vector<std::uint32_t> suspendWords() const {
        std::vector<std::uint32_t> words;
        for (std::int32_t i = 0; i < 9; ++i) words.push_back(scene_->layerWord(i));
        return words;
    }
    scene::Scene* scene_ = nullptr;
};

TEST_F(SnsMenuSceneTest, TheBattleMenuSuspendsSwitchThreeWhileItStands) {
    db::setNickname("Mia");
    auto* battle = new tarka::common::BattleSnsMenu();
    // Flags 193 select suspend words 0, 6 and 7.
    EXPECT_EQ(suspendWords(), (std::vector<std::uint32_t>{8, 0, 0, 0, 0, 0, 8, 8, 0}));
    manager->destroyProduct(battle->getId(), true);
    EXPECT_EQ(suspendWords(), std::vector<std::uint32_t>(9, 0u));
    SnsMenu* top = openMenu();
    EXPECT_EQ(suspendWords(), std::vector<std::uint32_t>(9, 0u)) << "only the battle's menu suspends";
    manager->destroyProduct(top->getId(), true);
    menu_ = nullptr;
}

// The value 0x8 is the bit of the GUI's own switch and does not count against the snap. 0x28 is
// that bit plus 0x20, so something else holds the environment too, and 0x1 is a foreign switch
// alone; both refuse.
TEST_F(SnsMenuSceneTest, TheModelSnapIsAllowedWhileOnlyTheGuisSwitchHoldsTheEnvironment) {
    struct Case {
        std::uint32_t word0;
        bool allowed;
    } cases[] = {{0x0, true}, {0x8, true}, {0x28, false}, {0x1, false}};
    for (const Case& c : cases) {
        scene_->setSwitchWord(0, c.word0);
        EXPECT_EQ(tarka::common::isModelSnapAllowed(), c.allowed) << std::hex << c.word0;
        // Only words with the GUI's bit can show that it was put back, so the check is limited to
        // them. The query must leave the word exactly as it found it.
        if (c.word0 & 0x8) {
            EXPECT_EQ(scene_->switchWord(0), c.word0) << "the GUI's switch is put back";
        }
    }
    // Not allowed: the page buttons do nothing and the guide does not offer them.
    scene_->setSwitchWord(0, 0x28);
    // openMenu() does not wait for a picture here: its condition is already met when the snap is
    // not allowed.
    SnsMenu* menu = openMenu();
    EXPECT_FALSE(menu->modelSnapAllowed());
    menu->activate();
    EXPECT_EQ(std::string(menu->guideText()).find("f_sns_33"), std::string::npos) << menu->guideText();
    press(0x100);
    EXPECT_EQ(menu->page(), 0);
    EXPECT_TRUE(sounds.played.empty());
}

// The page button switches between the post's page and the profile's page of one menu. The same
// editor serves both, so the test checks that the text lands in the comment and not in the draft.
TEST_F(SnsMenuTest, ThePageButtonsShowTheProfileWhoseCommentIsEditedAndStored) {
    SnsMenu* menu = openMenu();
    ASSERT_TRUE(menu->modelSnapAllowed()) << "no scene: the environment reads idle";
    press(0x800);
    EXPECT_EQ(menu->page(), 1);
    EXPECT_EQ(menu->currentListKind(), SnsMenu::ListKind::kProfile);
    EXPECT_STREQ(menu->listTitleId(), "$pause_snap");
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(SnsMenu::kSoundPage)});
    press(kDecide);
    ASSERT_NE(ScriptedEntry::last, nullptr);
    EXPECT_EQ(ScriptedEntry::last->maxLength, 75);
    ScriptedEntry::last->text = "Out walking";
    ScriptedEntry::last->done = true;
    ASSERT_TRUE(until([&] { return menu->editor() == nullptr; }));
    EXPECT_STREQ(menu->comment(), "Out walking");
    EXPECT_STREQ(menu->draft().subject, "") << "the profile's text is not the post's";
    // Read from the database and not from the menu: the comment is stored as soon as the editor is
    // done, without the menu having to close first.
    char stored[db::kLongTextSize] = {};
    db::getLongText(stored);
    EXPECT_STREQ(stored, "Out walking");
    // The other page button goes back to the post page.
    press(0x100);
    EXPECT_EQ(menu->page(), 0);
    EXPECT_EQ(menu->currentListKind(), SnsMenu::ListKind::kCommands);
    EXPECT_EQ(menu->commandList()->cursor(), 0);
    // A new menu starts with the stored comment.
    manager->destroyProduct(menuId_, true);
    menu = openMenu();
    EXPECT_STREQ(menu->comment(), "Out walking");
}

// open() on a score menu only asks for a capture. Until that is reported the menu stays in its
// opening state and hidden; a close in between cancels the wait, and a later open starts it anew.
TEST_F(SnsMenuTest, AScoreMenuStaysInvisibleUntilTheCaptureIsReported) {
    db::setNickname("Mia");
    auto* score = new tarka::common::ScoreSnsMenu("$f_sns_08", "Score 100", 100, 42);
    menu_ = score;
    menuId_ = score->getId();
    EXPECT_EQ(score->getName(), FixedName::fromText("#ScoreSnsMenu"));
    EXPECT_EQ(score->category(), 2);
    score->open(false, true);
    // These frames do not call updateGuiRenderTargets, so no capture can be reported and the open
    // must still be pending after ten of them.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(score->openPending());
    // Its opener sees it opening (a closed one it would destroy); nothing of it shows.
    EXPECT_EQ(score->stateByte(), GuiProduct::kOpening);
    EXPECT_TRUE(score->isHiddenForDraw());
    score->close(false);
    EXPECT_FALSE(score->openPending()) << "a close drops the waiting open";
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(score->stateByte(), GuiProduct::kClosed);

    // Opened again, it shows once the capture it asked for is taken.
    ASSERT_NE(filter::GuiSnapManager::getInstance(), nullptr);
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    auto* texture = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Snap.Texture")) RI::Texture();
    // Gives the capture a texture to work with. The texture belongs to the test, so it has to stay
    // alive until the menu is gone.
    RI::SetSpecialTexture(1, texture);
    score->open(false, true);
    frame();
    EXPECT_FALSE(score->snapshotLatched());
    // Called by hand, as frame() alone did not bring the capture in the first half of the test.
    // The snapshot is expected to be ready after the second call.
    api::updateGuiRenderTargets();
    api::updateGuiRenderTargets();
    ASSERT_TRUE(api::isSnapshotReady());
    ASSERT_TRUE(until([&] { return score->stateByte() == GuiProduct::kActive; }));
    EXPECT_TRUE(score->snapshotLatched());
    EXPECT_FALSE(score->openPending());
    EXPECT_FALSE(score->isHiddenForDraw());
    // The order matters: first the menu that shows the capture, then the special texture slot,
    // then the texture itself, so nothing points at it when it is deleted.
    manager->destroyProduct(menuId_, true);
    menu_ = nullptr;
    RI::SetSpecialTexture(1, nullptr);
    delete texture;
}

// The creators return the base type, so the product's name shows which menu was made. Neither menu
// is opened or noted in menu_, so both are destroyed here by id.
TEST_F(SnsMenuTest, TheTopMenusCreatorMakesTheMenu) {
    db::setNickname("Mia");
    GuiProduct* made = tarka::common::createSnsMenu(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), FixedName::fromText("#SnsMenu"));
    manager->destroyProduct(made->getId(), true);
    GuiProduct* field = tarka::common::createFieldSnsMenu(nullptr, -1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getName(), FixedName::fromText("#FldSnsMenu"));
    manager->destroyProduct(field->getId(), true);
}

TEST_F(SnsMenuTest, AStoredItemThatNamesNoItemIsDropped) {
    const FixedName gone = FixedName::fromText("no_such_item");
    // The item sheet holds only mat_a and wea_a, so this name cannot be found. It is stored before
    // the menu is made, because the menu takes the stored item over into its draft.
    db::setTargetName(&gone);
    SnsMenu* menu = openMenu();
    FixedName stored{};
    db::getTargetName(&stored);
    // The name is cleared in the database as well as left out of the draft, so the next menu does
    // not meet it again.
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(menu->draft().item.isEmpty());
}


// ---- the post of a character ----

class SnsNpcMenuTest : public SnsMenuTest {
protected:
    // Prepares one held post, number 77 in slot 3. The menu is given the slot's decimal name as
    // its key, and the post's contents come from the service's reply. A test may change gReadReply
    // before it calls openNpc().
    void SetUp() override {
        SnsMenuTest::SetUp();
        sns::setTransportFactory([](std::int32_t) -> sns::SocialTransport* { return new Service(); });
        db::SnsPostSlot& slot = db::snsPostSlots().slot(3);
        std::snprintf(slot.displayName, sizeof slot.displayName, "Poster");
        slot.postId = 77;
        slot.held = 1;
        key = db::SnsPostSlots::formatDecimalName(3);
        gReadReply = {{"title", "Sunny"}, {"message", "Look at this"}, {"category", "3"},
                      {"item_id", "mat_a"}, {"online_id", "poster77"}};
    }
    void TearDown() override {
        // The base fixture does not know this menu, so it is destroyed here, while the services
        // that the base TearDown removes are still in place.
        if (npc && manager->findProduct(npcId, true)) manager->destroyProduct(npcId, true);
        frame();
        SnsMenuTest::TearDown();
    }
    // Opened, its post read.
    tarka::common::SnsNpcMenu* openNpc() {
        npc = new tarka::common::SnsNpcMenu(nullptr, key);
        npcId = npc->getId();
        npc->open(true, true);
        // Waits for the post but not for the poster's profile, which may still be on its way.
        // Without a service the read screen stays until its failure message is dismissed, so such
        // a test must open the menu itself.
        EXPECT_TRUE(until([&] { return npc->readPostScreen() == nullptr; }));
        sounds.played.clear();
        return npc;
    }
    static void own(const char* item, std::int32_t count) {
        db::DatabasePartyManager::instance()->itemBags().bag(db::getItemKind(nullptr) * 0 + 3)->setEntry(
            0, FixedName::fromText(item), count);
    }
    // The purchase question or refusal the menu shows.
    std::string npcMessage() {
        GuiMessageWindow* w = window(npc->messageId());
        return w && w->message() ? w->message() : "<none>";
    }
    FixedName key;
    tarka::common::SnsNpcMenu* npc = nullptr;
    std::int32_t npcId = -1;
};

TEST_F(SnsNpcMenuTest, TheReadPostFillsThePostAndTheBuyRow) {
    tarka::common::SnsNpcMenu* menu = openNpc();
    EXPECT_EQ(menu->postId(), 77);
    ASSERT_TRUE(menu->hasPostWindow());
    EXPECT_STREQ(menu->post().title, "Sunny");
    EXPECT_STREQ(menu->post().message, "Look at this");
    // The reply carries "3" as text; the menu holds it as a number.
    EXPECT_EQ(menu->post().category, 3);
    EXPECT_TRUE(menu->profile().colouredName);
    EXPECT_EQ(menu->attachedItem(), FixedName::fromText("mat_a"));
    EXPECT_TRUE(menu->profile().itemLineShown);
    EXPECT_TRUE(menu->buyRowEnabled());
    EXPECT_STREQ(menu->profile().onlineId, "poster77");
    EXPECT_FALSE(menu->closing());
}

// The reading menu's list likewise: no cursor frame while it is active, the frame on the
// cursor row while it is inactive.
TEST_F(SnsNpcMenuTest, TheCursorFrameMarksThePickedRowOnlyWhileTheMenuIsInactive) {
    // The cursor is not moved here, so the frame is compared with the row the cursor happens to be
    // on.
    tarka::common::SnsNpcMenu* menu = openNpc();
    GuiMainMenuList* list = menu->commandList();
    EXPECT_EQ(list->cursorFrame(), nullptr);
    menu->deactivate();
    ASSERT_NE(list->cursorFrame(), nullptr);
    EXPECT_EQ(list->cursorFrame()->getParent(), list->itemFrame(list->cursor()));
    menu->activate();
    EXPECT_EQ(list->cursorFrame(), nullptr);
}

TEST_F(SnsNpcMenuTest, APostWithoutItsPosterOrWithoutAServiceClosesTheMenu) {
    // A reply with a title but no online id: the read succeeds, yet the menu closes because the
    // poster is unknown.
    gReadReply = {{"title", "Sunny"}};
    tarka::common::SnsNpcMenu* menu = openNpc();
    EXPECT_TRUE(menu->stateByte() == GuiProduct::kClosing || menu->stateByte() == GuiProduct::kClosed)
        << "no online id";
    manager->destroyProduct(npcId, true);
    npc = nullptr;
    frame();
    sns::setTransportFactory(nullptr);
    // Opened by hand, since openNpc() would wait for a read screen that goes only after a press.
    npc = new tarka::common::SnsNpcMenu(nullptr, key);
    npcId = npc->getId();
    npc->open(true, true);
    // Waits until the request is no longer running and its message is active, so the press below
    // dismisses the failure message and not the wait message.
    ASSERT_TRUE(until([&] {
        auto* read = npc->readPostScreen();
        return read && read->messageWindow() && read->messageWindow()->stateByte() == GuiProduct::kActive &&
               read->requestState() != tarka::common::SnsRequestScreen::kStateRunning;
    }));
    press(kDecide);  // the failure message dismissed
    ASSERT_TRUE(until([&] { return npc->readPostScreen() == nullptr; }));
    EXPECT_FALSE(npc->hasPostWindow());
    EXPECT_TRUE(npc->stateByte() == GuiProduct::kClosing || npc->stateByte() == GuiProduct::kClosed);
}

TEST_F(SnsNpcMenuTest, ABoughtEntryGreysTheBuyRowAndDecideDoesNothing) {
    // Marked before the menu opens, so the row must come up greyed from the slot's record and not
    // from a purchase made in this menu.
    db::snsPostSlots().markItemBought(key);
    tarka::common::SnsNpcMenu* menu = openNpc();
    EXPECT_FALSE(menu->buyRowEnabled());
    // Called directly. A greyed row gives neither a message nor a sound here, unlike the disabled
    // camera row of the field menu.
    menu->onDecide();
    EXPECT_EQ(menu->messageId(), -1);
    EXPECT_TRUE(sounds.played.empty());
    // A new post in the slot is not bought.
    sns::SocialPostRecord record{};
    // The key still names slot 3, but the slot now holds post 80. The bought mark belongs to the
    // post and not to the slot, so assigning a new post must clear it.
    record.postId = 80;
    db::snsPostSlots().assign(db::snsPostSlots().slot(3), record);
    EXPECT_FALSE(db::snsPostSlots().isItemBought(key));
}

// Tests both limits on each side. The price is 100, so 100 is enough and 99 is not. With 98 held,
// one more makes 99 and is allowed; with 99 held, the purchase is refused although the money would
// do.
TEST_F(SnsNpcMenuTest, ThePurchaseChecksMoneyAndCount) {
    struct Case {
        std::int32_t money, owned;
        const char* shown;
        std::int32_t purpose;
    } cases[] = {
        {100, 0, "Buy  for 100?", tarka::common::SnsNpcMenu::kMessageConfirmPurchase},  // equal money buys
        {99, 0, "Not enough money", tarka::common::SnsNpcMenu::kMessageInformation},
        {500, 98, "Buy  for 100?", tarka::common::SnsNpcMenu::kMessageConfirmPurchase},
        {500, 99, "You cannot carry more", tarka::common::SnsNpcMenu::kMessageInformation},
    };
    // One menu serves all the cases, so each check also has to replace the message that the case
    // before left standing.
    tarka::common::SnsNpcMenu* menu = openNpc();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.money << " " << c.owned);
        db::setDovin(c.money);
        db::DatabasePartyManager::instance()->itemBags().bag(3)->setEntry(0, FixedName::fromText("mat_a"), c.owned);
        menu->checkPurchase();
        EXPECT_EQ(menu->messagePurpose(), c.purpose);
        // rfind with position 0 finds the text only at the very beginning, so this is a "starts
        // with" test that ignores whatever follows the expected part.
        EXPECT_EQ(npcMessage().rfind(c.shown, 0), 0u) << npcMessage();
    }
}

TEST_F(SnsNpcMenuTest, BuyingSpendsAddsMarksAndCountsUpToTheLimit) {
    db::setDovin(150);
    // One below the largest 32-bit value: the purchase brings the counter to 0xFFFFFFFF, and the
    // extra count at the end must leave it there and not wrap it to 0.
    db::testing::setSnsPurchaseCount(0xFFFFFFFEu);
    tarka::common::SnsNpcMenu* menu = openNpc();
    for (std::int32_t round = 0; round < 2; ++round) {
        menu->buy();
        if (round == 0) {
            EXPECT_EQ(db::getDovin(), 50);
            // The cast turns the temporary name into something whose address can be taken. The
            // temporary lives until the end of the full expression, so the pointer is valid during
            // the call.
            EXPECT_EQ(db::getItemHeldCount(&static_cast<const FixedName&>(FixedName::fromText("mat_a"))), 1);
            EXPECT_TRUE(db::snsPostSlots().isItemBought(key));
            EXPECT_FALSE(menu->buyRowEnabled());
            EXPECT_TRUE(menu->attachedItem().isEmpty());
            ASSERT_FALSE(sounds.played.empty());
            EXPECT_EQ(sounds.played.back(), manager->soundName(tarka::common::SnsNpcMenu::kSoundBuy));
            EXPECT_EQ(db::getSnsPurchaseCount(), 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(db::getDovin(), 50) << "the bought item is not bought again";
    db::addSnsPurchase();
    EXPECT_EQ(db::getSnsPurchaseCount(), 0xFFFFFFFFu) << "the counter stops at the largest value";
}

// The same purchase through the player's path: decide on the buy row, the question, and its first
// choice. The money equals the price, so 100 - 100 leaves 0.
TEST_F(SnsNpcMenuTest, ConfirmingThePurchaseBuys) {
    db::setDovin(100);
    tarka::common::SnsNpcMenu* menu = openNpc();
    npc->onDecide();
    ASSERT_EQ(menu->messagePurpose(), tarka::common::SnsNpcMenu::kMessageConfirmPurchase);
    // The purpose is set before the window can take input, so the press has to wait until the
    // window is active.
    ASSERT_TRUE(until([&] {
        GuiMessageWindow* w = window(menu->messageId());
        return w && w->stateByte() == GuiProduct::kActive;
    }));
    press(kDecide);
    ASSERT_TRUE(until([&] { return menu->messageId() < 0; }));
    EXPECT_EQ(db::getDovin(), 0);
    EXPECT_TRUE(db::snsPostSlots().isItemBought(key));
}

TEST_F(SnsNpcMenuTest, LikeAndReportBeforeTheProfileWaitAndThenRun) {
    for (const bool liking : {true, false}) {
        SCOPED_TRACE(liking ? "like" : "report");
        // Shut before the menu opens, so the profile is still being read when openNpc() returns.
        // The like or report then comes too early and has to be remembered as pending.
        gProfileGate = false;
        gProfileReply = {{"like_count", "5"}, {"num_posts", "2"}, {"nickname", "Pat"}};
        tarka::common::SnsNpcMenu* menu = openNpc();
        ASSERT_NE(menu->readProfileScreen(), nullptr);
        if (liking)
            menu->like(true);
        else
            menu->report(true);
        EXPECT_EQ(menu->pendingAction(), liking ? tarka::common::SnsNpcMenu::kPendingLike
                                                : tarka::common::SnsNpcMenu::kPendingReport);
        EXPECT_EQ(menu->likeScreen(), nullptr);
        EXPECT_EQ(menu->editor(), nullptr);
        gProfileGate = true;
        // The pending action is dropped when the profile has arrived, so the profile's values may
        // be checked straight after this wait.
        ASSERT_TRUE(until([&] { return menu->pendingAction() == tarka::common::SnsNpcMenu::kPendingNone; }));
        EXPECT_EQ(menu->profile().likeCount, 5);
        EXPECT_STREQ(menu->profile().nickname, "Pat");
        if (liking) {
            ASSERT_NE(menu->likeScreen(), nullptr) << "the like runs by itself";
            // A screen that is already gone ends the wait as well; otherwise the loop would run on
            // to its time limit with nothing left to wait for.
            ASSERT_TRUE(until([&] {
                auto* l = menu->likeScreen();
                return !l || (l->requestState() == tarka::common::SnsRequestScreen::kStateResult && l->messageWindow() &&
                              l->messageWindow()->stateByte() == GuiProduct::kActive);
            }));
            press(kDecide);
            ASSERT_TRUE(until([&] { return menu->likeScreen() == nullptr; }));
            // The profile's 5 plus the player's own like.
            EXPECT_EQ(menu->profile().likeCount, 6);
        } else {
            EXPECT_NE(menu->editor(), nullptr) << "the report's editor opens by itself";
        }
        // The second round needs a fresh menu with nothing pending and its profile not yet read,
        // so this one is destroyed and npc cleared for TearDown.
        manager->destroyProduct(npcId, true);
        npc = nullptr;
        frame();
    }
}

TEST_F(SnsNpcMenuTest, TheReadPostAndTheProfileStandInTheirWindowsOverTheBackground) {
    gProfileReply = {{"like_count", "5"}, {"num_posts", "2"}};
    tarka::common::SnsNpcMenu* menu = openNpc();
    ASSERT_NE(menu->background(), nullptr);
    EXPECT_EQ(menu->background()->getName(), FixedName::fromText("#SnsNpcBg"));
    EXPECT_EQ(menu->background()->getDrawLayer(), 6u);
    ASSERT_NE(menu->postWindow(), nullptr) << "made once the post is read";
    EXPECT_FALSE(menu->postWindow()->photoMode()) << "the downloaded picture, not a photograph";
    EXPECT_EQ(menu->postWindow()->getItemId(), FixedName::fromText("mat_a")) << "the post's item with its price";
    ASSERT_NE(menu->profileWindow(), nullptr);
    // openNpc() does not wait for the profile, so it is waited for here before the window's count
    // is read.
    ASSERT_TRUE(until([&] { return menu->readProfileScreen() == nullptr; }));
    EXPECT_EQ(menu->profileWindow()->getLikeCount(), 5) << "the poster's profile goes to its window";
    // A like counts in the window as in the menu.
    menu->like(true);
    ASSERT_NE(menu->likeScreen(), nullptr);
    ASSERT_TRUE(until([&] {
        auto* l = menu->likeScreen();
        return !l || (l->requestState() == tarka::common::SnsRequestScreen::kStateResult && l->messageWindow() &&
                      l->messageWindow()->stateByte() == GuiProduct::kActive);
    }));
    press(kDecide);
    ASSERT_TRUE(until([&] { return menu->likeScreen() == nullptr; }));
    // The window keeps a count of its own, so the like has to be passed on to it as well as to the
    // menu's profile.
    EXPECT_EQ(menu->profileWindow()->getLikeCount(), 6);
    // Leaving closes the windows and the background; destroying the menu takes them along.
    menu->closeMenu(true);
    EXPECT_NE(menu->postWindow()->stateByte(), GuiProduct::kActive);
    EXPECT_NE(menu->background()->stateByte(), GuiProduct::kActive);
    manager->destroyProduct(npcId, true);
    npc = nullptr;
    frame();
    // The windows and the background are products of their own in the manager; looking them up by
    // name shows that none outlived the menu.
    for (const char* name : {"#SnsPostWindow", "#SnsProfWindow", "#SnsNpcBg"})
        EXPECT_EQ(manager->findProductByName(name, false), nullptr) << name;
}

TEST_F(SnsMenuTest, TheItemDescriptionIsJoinedAndCutAtAWholeCharacter) {
    // Shift-JIS text in language 0: a cut never leaves half of a two-byte character.
    main::testing::resetRegionSettings();
    main::setLanguage(0);
    main::markRegionSettingsReady();
    std::string text;
    // Forty two-byte characters make 80 bytes, far more than the three small buffers hold and far
    // less than 1024.
    for (int i = 0; i < 40; ++i) text += "\x82\xa0";
    // With one byte kept for the terminator, 8 leaves room for seven bytes, so at most three whole
    // characters or six bytes fit. Size 9 leaves eight bytes, just enough for four characters, and
    // 16 leaves fifteen, so at most fourteen can be used.
    for (std::size_t size : {std::size_t(8), std::size_t(9), std::size_t(16), std::size_t(1024)}) {
        std::vector<char> out(size, 'x');
        const std::size_t n = tarka::common::joinWrappedLines(out.data(), size, text.c_str(), 800);
        EXPECT_LT(n, size);
        EXPECT_EQ(out[n], 0);
        if (size == 1024) {
            EXPECT_GE(n, text.size()) << "a text that fits is whole";
        } else {
            std::size_t pairs = 0;
            while (pairs + 1 < n && std::memcmp(out.data() + pairs, "\x82\xa0", 2) == 0) pairs += 2;
            // The loop advances by whole characters and stops at the first bytes that are not one.
            // It reaches n only if the result consists of complete characters with no lone lead
            // byte at the end.
            EXPECT_EQ(pairs, n) << size << ": whole two-byte characters only";
        }
    }
    std::vector<char> none(1, 'x');
    // A buffer of one byte has room for the terminator alone, so the length is 0 and the byte must
    // be overwritten.
    EXPECT_EQ(tarka::common::joinWrappedLines(none.data(), 1, text.c_str(), 800), 0u);
    EXPECT_EQ(none[0], 0);
}

}  // namespace snsmenu_test
}  // namespace vireo::gui::test
