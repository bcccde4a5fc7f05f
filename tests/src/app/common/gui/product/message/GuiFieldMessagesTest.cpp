// The field's received-item messages and notices and the cutscene message on a started GUI,
// with the menu sounds recorded.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/hud/GuiFieldReceiveMessage.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

// Subtitles lay their text out as they are built, which reads the language.
void readyRegionSettings() {
    // The reset drops whatever an earlier test left, and the ready mark comes last, once the
    // language is in place.
    main::testing::resetRegionSettings();
    main::setLanguage(1);
    main::markRegionSettingsReady();
}

// Keeps the played names in order and ignores the flag and the stops. Names are copied into
// strings, so the list stays readable after the FixedName argument is gone.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// The region settings are made ready before the base starts the GUI. The recorder goes in after
// it, so sounds of the start are not counted.
class GuiFieldMessagesTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        readyRegionSettings();
        GuiSystemWindowTest::SetUp();
        setGuiSoundPort(&sounds);
    }
    void TearDown() override {
        // The port points at a member of this fixture, so it is cleared before the base takes the
        // GUI down and a late sound cannot reach the recorder.
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Picks the live screens by their dynamic type and keeps the order of live().
    template <class T>
    std::vector<T*> screens() {
        std::vector<T*> out;
        for (GuiProduct* p : live())
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }
    Sounds sounds;
};

TEST_F(GuiFieldMessagesTest, ReceiveTypesPickTheirScreens) {
    frame();
    // Type 1 is judged by the difference to this count, because the GUI already has screens of its
    // own.
    const std::size_t resident = live().size();
    manager->showFieldReceiveMessage(1, 500);
    frame();
    EXPECT_EQ(live().size(), resident) << "type 1 shows nothing";

    // Type 6 opens a system message window instead of a received-item screen, and its second
    // argument becomes the auto-close time in milliseconds.
    manager->showFieldReceiveMessage(6, 100);
    frame();
    std::vector<GuiMessageWindow*> notices = screens<GuiMessageWindow>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(std::string(notices[0]->getName().c_str()), "#sysmsg");
    EXPECT_EQ(notices[0]->placementX(), 1);
    EXPECT_EQ(notices[0]->placementY(), 1);
    EXPECT_GT(notices[0]->autoCloseTime(), 0.0f) << "counting down from 100";
    EXPECT_LE(notices[0]->autoCloseTime(), 100.0f);
    EXPECT_TRUE(notices[0]->isActive() || notices[0]->stateByte() == GuiProduct::kOpening);
    // 40 frames of 16 ms are 640 ms, which leaves room for opening and closing around the 100 ms
    // countdown.
    for (int i = 0; i < 40 && !screens<GuiMessageWindow>().empty(); ++i) frame(0.016f);
    EXPECT_TRUE(screens<GuiMessageWindow>().empty()) << "closed itself after its milliseconds";

    // The array is full to its last byte and has no terminator, so a reader that looked for a NUL
    // would run past it. The expected name is exactly these 16 characters.
    const char name[16] = {'i', 't', 'e', 'm', '_', 'n', 'a', 'm', 'e', '_', 's', 'i', 'x', 't', 'e', 'n'};
    // Kinds 1 to 3 give type kind + 2, so kind 2 gives type 4. The two kinds outside that range, 0
    // and 9, fall back to type 2.
    const std::pair<std::int32_t, std::int32_t> kinds[] = {{1, 3}, {2, 4}, {3, 5}, {0, 2}, {9, 2}};
    for (auto [kind, type] : kinds) {
        manager->showReceiveMessageFor(kind, name, 7);
        frame();
        std::vector<GuiFieldReceiveMessage*> got = screens<GuiFieldReceiveMessage>();
        ASSERT_FALSE(got.empty());
        // Messages of earlier rounds may still stand, so the last one in the list is taken as the
        // new one.
        GuiFieldReceiveMessage* m = got.back();
        EXPECT_EQ(m->type(), type) << kind;
        EXPECT_EQ(m->value(), 7);
        EXPECT_EQ(std::string(m->receivedName()), "item_name_sixten") << "16 bytes, no NUL, kept within";
        EXPECT_EQ(std::string(m->getName().c_str()), "#FldRMsg");
        EXPECT_EQ(m->getProvider(), manager->getProvider(19));
    }
    // The notice's opening sound, then one for each received message.
    ASSERT_EQ(sounds.played.size(), 6u);
    // Type 1 and the notice's closing add no sound: one notice and five received messages make the
    // six.
    EXPECT_EQ(sounds.played[0], GuiManager::soundName(49));
    for (std::size_t i = 1; i < sounds.played.size(); ++i) EXPECT_EQ(sounds.played[i], GuiManager::soundName(66));
}

TEST_F(GuiFieldMessagesTest, HiddenFieldMessagesComeHiddenAndSilent) {
    manager->setFieldMessagesVisible(false);
    EXPECT_EQ(manager->getFieldMessagesVisible(), 0);
    // The screen is still created while field messages are off; it just starts with its root
    // hidden and without its sound.
    manager->showFieldReceiveMessage(2, 1);
    frame();
    std::vector<GuiFieldReceiveMessage*> got = screens<GuiFieldReceiveMessage>();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0]->getRoot()->flags & kObjectHidden);
    EXPECT_TRUE(sounds.played.empty());

    // These names matter: the manager hides screens called so together with the received messages.
    // They are made here while the switch is already off.
    TestScreen* notice = make("#NoticeG");
    TestScreen* member = make("#MemberChange");
    TestScreen* quest = make("#QuestEmblem");
    frame();
    // The notice counts as shown although field messages are switched off at this point.
    EXPECT_TRUE(manager->isNoticeShown());
    manager->setFieldMessagesVisible(true);
    EXPECT_FALSE(got[0]->getRoot()->flags & kObjectHidden);
    // Switching on and off again applies the hiding to the three screens that were made after the
    // first switch.
    manager->setFieldMessagesVisible(false);
    for (GuiProduct* s : {static_cast<GuiProduct*>(notice), static_cast<GuiProduct*>(member),
                          static_cast<GuiProduct*>(quest), static_cast<GuiProduct*>(got[0])})
        EXPECT_TRUE(s->getRoot()->flags & kObjectHidden) << s->getName().c_str();
    // This lifts the hidden flag of the notice alone, and the member screen stays hidden under the
    // field switch.
    manager->setNoticeVisible(true);
    EXPECT_FALSE(notice->getRoot()->flags & kObjectHidden);
    EXPECT_TRUE(member->getRoot()->flags & kObjectHidden);
}

TEST_F(GuiFieldMessagesTest, CinemaMessagesKeepTextLayoutAndTime) {
    // A time of 0 sets no limit, so this message is still there at the end of the test. The 3 and
    // the 1 come back as layout value and layout kind.
    const std::int32_t id = manager->createCinemaMessage("a line", 0.0f, 3, 1);
    ASSERT_GE(id, 0);
    frame();
    auto* message = dynamic_cast<GuiCinemaMessage*>(manager->findProduct(id, true));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(message->getName().c_str()), "#cinema");
    EXPECT_STREQ(message->messageText(), "a line");
    EXPECT_EQ(message->layoutValue(), 3);
    EXPECT_EQ(message->layoutKind(), 1);
    EXPECT_EQ(message->getAccessor(kAccessCinemaMessage), message);

    // Through the API: a timed message ends by itself and answers -2.
    EXPECT_EQ(api::openCinemaMessage("timed", 1, 50.0f), -2);
    frame();
    std::int32_t timed = 0;
    // The API answered -2 and not an id, so the timed message is found by its accessor, leaving
    // out the first message.
    for (GuiProduct* p : live()) timed += p != message && p->getAccessor(kAccessCinemaMessage) != nullptr;
    EXPECT_EQ(timed, 1);
    for (int i = 0; i < 40; ++i) frame(0.016f);
    std::int32_t left = 0;
    for (GuiProduct* p : live()) left += p->getAccessor(kAccessCinemaMessage) != nullptr;
    EXPECT_EQ(left, 1) << "the untimed one stays";
}

// Subtitles over a system pack that holds the speaker plate (parts 60 of "gr_btlparts01") and
// texts with a speaker code ("hl" names "$pc_000").
class GuiSubtitleTest : public GuiSystemWindowTest {
protected:
    // The pack is in place before the base starts the GUI, while the texts are loaded through the
    // API after it.
    void SetUp() override {
        grw::Resource plates;
        plates.components.push_back(guiNode(1, 60, -1));
        packages()["system"] =
            package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", grw::writeResource(plates).bytes}});
        readyRegionSettings();
        GuiSystemWindowTest::SetUp();
        texts = plainTable({{"$ev_0101_hl", "Keep moving."}, {"$pc_000", "Aria"}, {"$ev_0102", "No one speaks."}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        // The switch is static and outlives the fixture, so its value is saved here and put back
        // in TearDown.
        savedActor = GuiCinemaMessage::showActor;
    }
    void TearDown() override {
        GuiCinemaMessage::showActor = savedActor;
        api::resetTextTable();
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Runs one frame before the lookup, so the message has been updated once. The result is null
    // when creation was refused or the id belongs to another kind of screen.
    GuiCinemaMessage* make(const char* text, float ms) {
        const std::int32_t id = manager->createCinemaMessage(text, ms, 0, 1);
        if (id < 0) return nullptr;
        frame();
        return dynamic_cast<GuiCinemaMessage*>(manager->findProduct(id, true));
    }
    std::vector<std::uint8_t> texts;
    bool savedActor = false;
};

// The speaker's plate and name come with speaker names on and a text that carries a code; the
// line stands above the safe frame's bottom edge, its place as the layout gives it.
TEST_F(GuiSubtitleTest, SpeakerPlateAndPlaceFollowTheSwitchAndTheCode) {
    struct Case {
        const char* text;
        bool names;
        bool plate;
    } cases[] = {
        {"$ev_0101_hl", true, true},
        {"$ev_0101_hl", false, false},  // speaker names off
        {"$ev_0102", true, false},      // no code
    };
    for (const Case& c : cases) {
        // Set before the message is made, so that it is built under this case's setting.
        GuiCinemaMessage::showActor = c.names;
        GuiCinemaMessage* m = make(c.text, 0.0f);
        ASSERT_NE(m, nullptr) << c.text;
        ASSERT_NE(m->subtitleLabel(), nullptr);
        // The plate and the speaker's label come together or not at all.
        EXPECT_EQ(m->plate() != nullptr, c.plate) << c.text << " " << c.names;
        EXPECT_EQ(m->speakerLabel() != nullptr, c.plate) << c.text << " " << c.names;
        if (c.plate) {
            EXPECT_STREQ(m->speakerText(), "Aria");
            EXPECT_EQ(m->speakerLabel()->secondState.font, &manager->getFont(1)) << "the system font";
        }
        // The line's second state takes the 14-point font when it is one, else the system font.
        const GuiFont& small = manager->getFont(4);
        EXPECT_EQ(m->subtitleLabel()->secondState.font, small.cell == 14 ? &small : &manager->getFont(1));
        const float y = m->subtitleLabel()->position.y;
        const std::int32_t height = util::getScreenHeight();
        // On a screen 720 high, 85 percent is 612, half of the remaining 108 is 54, and the line
        // must stand above 666.
        EXPECT_LT(y, float(height - ((height - std::int32_t(float(height) * 0.85f)) >> 1))) << c.text;
        EXPECT_GT(y, float(height) / 2.0f) << c.text;
        if (m->plate()) {
            EXPECT_LT(m->plate()->position.y, y) << "the plate stands above the line";
        }
        // The line stands centred on the screen, whatever its width.
        const float middle = m->subtitleLabel()->position.x + m->subtitleLabel()->textX() +
                             m->subtitleLabel()->textState().widest / 2.0f;
        // The middle is the label's place plus the text's offset in it plus half the widest line;
        // two pixels are allowed for rounding.
        EXPECT_NEAR(middle, float(util::getScreenWidth()) / 2.0f, 2.0f) << c.text;
        manager->destroyProduct(m->getId(), true);
        frame();
    }
}

// A subtitle fades in once opened, stays for its display time, then fades out and is gone.
TEST_F(GuiSubtitleTest, ATimedSubtitleFadesInStaysAndGoes) {
    GuiCinemaMessage* m = make("$ev_0102", 500.0f);
    ASSERT_NE(m, nullptr);
    // The id is taken now because m dangles once the message has been destroyed; the loop below
    // asks by id and leaves m alone.
    const std::int32_t id = m->getId();
    m->open(false, false);
    for (int i = 0; i < 30 && !m->isActive(); ++i) frame(0.016f);
    EXPECT_TRUE(m->isActive()) << "opened within the 15 frames of its fade";
    bool gone = false;
    // 200 frames of 16 ms are 3.2 s, well over the 500 ms display time and its fades.
    for (int i = 0; i < 200 && !gone; ++i) {
        frame(0.016f);
        gone = manager->findProduct(id, true) == nullptr;
    }
    EXPECT_TRUE(gone) << "closed after its time and destroyed";
}

}  // namespace
}  // namespace vireo::gui::test
