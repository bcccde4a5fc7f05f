// The title display and the title logo over a started GUI: the tutorial pop-up's labels from
// the "r_vireo" row and "$tutorial_00", its display time counted in whole milliseconds while
// active, its close deferred while opening, one at a time; the logo's part, position and
// title-logo sound by type, and the empty logo without the title parts.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tips/GuiTitleDisplay.h>
#include <app/common/gui/product/title/GuiTitleLogo.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "../../TextTableWriter.h"
#include "../../TitlePartsFixture.h"

namespace vireo::gui::test {
namespace {

// Both calls keep only the sound's name, in call order. The bool and the fade float are dropped,
// so the tests can compare which sounds were played or stopped but not how.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName& name, float) override { stopped.push_back(name.c_str()); }
    std::vector<std::string> played, stopped;
};

gr::Component label(std::int32_t id, std::int32_t parent) {
    gr::Component c = titleFrame(id, parent);
    c.type = 5;
    c.tail = gr::textStyle(gr::TextStyle{});
    return c;
}

// "gr_tutorial": style 0 root 1 with the message labels 406 and 407 and the title frame 399
// holding a label; style 1 root 2 with the message label 416 and the title frame 403.
std::vector<std::uint8_t> tutorial() {
    // Components link by parent id, and -1 makes a root. Label 407 comes right after 406 under the
    // same parent, which the check on following siblings relies on.
    gr::Resource r;
    r.components.push_back(titleFrame(1, -1));
    r.components.push_back(label(406, 1));
    r.components.push_back(label(407, 1));
    r.components.push_back(titleFrame(399, 1));
    r.components.push_back(label(3990, 399));
    r.components.push_back(titleFrame(2, -1));
    r.components.push_back(label(416, 2));
    r.components.push_back(titleFrame(403, 2));
    r.components.push_back(label(4030, 403));
    return gr::writeResource(r).bytes;
}

class GuiTitleScreensTest : public GuiPackageTest {
protected:
    // No manager is made here. Each test first puts its datasheet rows in place and then calls
    // start, which chooses the packages.
    void SetUp() override {
        GuiPackageTest::SetUp();
        ASSERT_TRUE(createProductIds());
        ds::DatasheetManager::createInstance();
        setGuiSoundPort(&sounds);
    }
    // The order matters. The sound port is taken away before the manager is deleted, so nothing
    // reaches the recorder during shutdown, and the manager is still the registered one while its
    // destructor runs. The resident sheets are reset before the datasheet manager they were looked
    // up in is destroyed.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        api::unloadTextResource(FixedName::fromText("texts"));
        delete manager;
        setGuiManager(nullptr);
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::destroyInstance();
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    // The packages are in the map before the manager initializes and loads from them. One frame
    // runs and the played list is then cleared, so a test sees only the sounds it causes itself.
    // The stopped list is not cleared here.
    void start(bool titlePackage = true, const std::vector<std::uint8_t>& parts = titleParts()) {
        packages()["system"] = package({{"gr_tutorial", tutorial()}});
        // The bool parameter hides the function of the same name, hence the test:: qualifier.
        if (titlePackage) packages()["title0"] = test::titlePackage(parts);
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        if (titlePackage) manager->loadTitleResources();
        frame();
        sounds.played.clear();
    }
    // "r_vireo" rows of tutorial texts.
    void tutorialTexts(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string text = "sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\n"
                           "field fPosZ\n";
        // The values follow the field order above: a pair {"tut_msg_001", "One"} becomes the line:
        // row tut_msg_001 0 0 "One" 0 0 0. The text is not escaped, so it must not hold a double
        // quote.
        for (const auto& r : rows) text += "row " + r.first + " 0 0 \"" + r.second + "\" 0 0 0\n";
        pack::KvqSheet sheet;
        std::string error;
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but
        // carries on without the sheet.
        ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        // The manager takes the package and frees it with the sheet.
        auto* sheetPackage = new std::uint8_t[bytes.size()];
        std::memcpy(sheetPackage, bytes.data(), bytes.size());
        const ds::ResidentSchema* resident = ds::findResidentSchema("r_vireo");
        ASSERT_NE(nullptr, resident);
        const ds::DatasheetSchema schema{resident->version, 24, nullptr, nullptr, 0};
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_vireo"), FixedName{},
                                                                sheetPackage, std::uint32_t(bytes.size()), schema, false));
        // The lookup comes after addSheet, since the sheet has to be in the manager before it can
        // be found there.
        db::lookUpResidentDatasheets();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    GuiTitleDisplay* display() { return dynamic_cast<GuiTitleDisplay*>(manager->findProductByName("TitleDisplay", true)); }
    // Gives up silently after 60 frames, so callers must assert the state afterwards. The screen
    // is read on each pass and must not be destroyed while this runs.
    void runUntil(GuiProduct* screen, std::uint8_t state) {
        for (int i = 0; i < 60 && screen->stateByte() != state; ++i) frame();
    }
    static const char* labelText(GuiActionObject* root, std::int32_t part) {
        auto* l = dynamic_cast<GuiLabel*>(GuiActionObject::findById(root, part));
        return l && l->textId ? l->textId : "<none>";
    }

    // Null until start creates it; the fixture owns it and TearDown deletes it.
    GuiManager* manager = nullptr;
    Sounds sounds;
    // A member rather than a local, so the bytes given to loadTextResource stay in place until
    // TearDown unloads them.
    std::vector<std::uint8_t> table;
};

TEST_F(GuiTitleScreensTest, TheDisplayShowsTheTutorialMessageUnderItsTitle) {
    // The message number is padded to three digits to name the row: 7 reads "tut_msg_007". Its
    // text is a key found in the text table, while row 8 holds words to be shown as they are.
    tutorialTexts({{"tut_msg_007", "$tut_seven"}, {"tut_msg_008", "Plain words"}});
    start(false);
    table = plainTable({{"$tut_seven", "Seventh lesson"}, {"$tutorial_00", "Tutorial"}});
    ASSERT_EQ(api::loadTextResource(FixedName::fromText("texts"), table.data(), table.size()), 0);
    api::showTitleDisplay(false, 7, 0, -1);
    GuiTitleDisplay* d = display();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getDrawLayer(), 8u);
    EXPECT_TRUE(d->flags() & GuiProduct::kFlagAutoDestroy);
    EXPECT_FALSE(d->flags() & GuiProduct::kFlagFocusable);
    EXPECT_EQ(sounds.played, std::vector<std::string>{GuiManager::soundName(20)});
    GuiComponent* root = d->getRoot();
    EXPECT_FLOAT_EQ(root->position.x, 355.0f);
    EXPECT_FLOAT_EQ(root->position.y, 300.0f);
    EXPECT_STREQ(labelText(root, 406), "Seventh lesson");
    EXPECT_STREQ(labelText(root, 407), "Seventh lesson") << "the following siblings too";
    EXPECT_STREQ(labelText(root, 3990), "Tutorial") << "one level inside the title part";
    // A second show gives the first id back, silently.
    sounds.played.clear();
    EXPECT_EQ(manager->showTutorialTitleDisplay(8, 1, 100), d->getId());
    EXPECT_TRUE(sounds.played.empty());
    // Style 1 on a new pop-up takes the literal text.
    frame();
    // The first pop-up has to go before the next call, which would otherwise return its id again
    // and never build style 1.
    manager->destroyProduct(d->getId(), true);
    const std::int32_t next = manager->showTutorialTitleDisplay(8, 1, -1);
    auto* e = dynamic_cast<GuiTitleDisplay*>(manager->findProduct(next, true));
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(labelText(e->getRoot(), 416), "Plain words");
    EXPECT_STREQ(labelText(e->getRoot(), 4030), "Tutorial");
    // 406 belongs to root 1 only, so its absence shows that style 1 built its own tree.
    EXPECT_EQ(GuiActionObject::findById(e->getRoot(), 406), nullptr);
}

TEST_F(GuiTitleScreensTest, TheDisplayTimeCountsWholeMillisecondsWhileActive) {
    tutorialTexts({{"tut_msg_001", "One"}});
    start(false);
    struct Case {
        std::int32_t time;
        std::vector<float> frames;  // ms while active
        bool closedAfter;
    };
    // Each frame takes its milliseconds, cut to a whole number, off the time, and the pop-up
    // closes once the rest is below zero. With 40, frames of 16.9, 16.9 and 9.0 leave 40 - 16 - 16
    // - 9 = -1 and close it. A time of 0 closes on the first active frame, and -1 never runs out.
    const Case cases[] = {
        {-1, {1000.0f, 1000.0f, 1000.0f}, false},
        {0, {16.0f}, true},
        {40, {16.9f, 16.9f}, false},        // 16 + 16 whole ms: 8 left
        {40, {16.9f, 16.9f, 8.9f}, false},  // 0 left, not below
        {40, {16.9f, 16.9f, 9.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const std::int32_t id = manager->showTutorialTitleDisplay(1, 0, c.time);
        auto* d = dynamic_cast<GuiTitleDisplay*>(manager->findProduct(id, true));
        ASSERT_NE(d, nullptr);
        // Opening frames do not use up the display time, so the listed frames start only once the
        // pop-up is active.
        runUntil(d, GuiProduct::kActive);
        ASSERT_EQ(d->stateByte(), GuiProduct::kActive);
        for (float ms : c.frames) frame(ms / 1000.0f);
        EXPECT_EQ(d->stateByte() == GuiProduct::kClosing || d->stateByte() == GuiProduct::kClosed, c.closedAfter);
        // A pop-up left open would be handed back to the next case in place of a new one.
        if (!c.closedAfter) manager->closeTitleDisplay();
        // Enough frames for the close to finish and the screen to be destroyed. From here d may
        // dangle, so the checks look it up by name and id.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(display(), nullptr) << "destroyed once closed";
        EXPECT_EQ(manager->findProduct(id, true), nullptr);
    }
}

TEST_F(GuiTitleScreensTest, ACloseWhileOpeningWaitsForTheActiveScreen) {
    tutorialTexts({{"tut_msg_001", "One"}});
    start(false);
    const std::int32_t id = manager->showTutorialTitleDisplay(1, 0, -1);
    auto* d = dynamic_cast<GuiTitleDisplay*>(manager->findProduct(id, true));
    ASSERT_NE(d, nullptr);
    frame();
    ASSERT_EQ(d->stateByte(), GuiProduct::kOpening);
    manager->closeTitleDisplay();
    EXPECT_EQ(d->stateByte(), GuiProduct::kOpening);
    EXPECT_TRUE(d->isCloseRequested());
    // The manager gives up the id at once, although the screen itself still exists and is opening.
    EXPECT_EQ(manager->getTitleDisplayId(), -1);
    for (int i = 0; i < 6 && d->stateByte() == GuiProduct::kOpening; ++i) frame();
    frame();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "closed as soon as it was active";
}

TEST_F(GuiTitleScreensTest, AMissingTutorialMessageStopsTheProgram) {
    tutorialTexts({{"tut_msg_001", "One"}});
    start(false);
    // The death check runs the call in a child process, so this process keeps its manager and
    // TearDown works as usual. The message has to name the missing row.
    EXPECT_DEATH(manager->showTutorialTitleDisplay(2, 0, -1), "tut_msg_002");
}

TEST_F(GuiTitleScreensTest, TheLogoOfEachTypeAndItsSound) {
    start();
    struct Case {
        // A part of -1 means the logo stays without a tree. Types 4 and 5 share part 96 and differ
        // only in the sound being stopped, and the values 0 and 9 both end at part 95.
        std::int32_t type, part;
        float x, y;
        std::vector<std::string> played, stopped;
    };
    const std::string logoSound = GuiManager::soundName(24);
    const Case cases[] = {
        {1, 5, 464.0f, 342.0f, {}, {}},        {2, 65, 640.0f, 360.0f, {logoSound}, {}},
        {3, -1, 0.0f, 0.0f, {}, {}},           {4, 96, 640.0f, 360.0f, {}, {}},
        {5, 96, 640.0f, 360.0f, {}, {logoSound}}, {0, 95, 464.0f, 342.0f, {}, {}},
        {9, 95, 464.0f, 342.0f, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sounds.played.clear();
        sounds.stopped.clear();
        const std::int32_t id = api::openTitleLogo(c.type);
        auto* logo = dynamic_cast<GuiTitleLogo*>(manager->findProduct(id, true));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(std::string(logo->getName().c_str()), "#titlelogo");
        EXPECT_EQ(logo->getProvider(), manager->getProvider(GuiManager::kTitlePartsSlot));
        GuiActionObject* tree = logo->getRoot()->getFirstChild();
        if (c.part < 0) {
            EXPECT_EQ(tree, nullptr);
        } else {
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->partsId, c.part);
            EXPECT_FLOAT_EQ(tree->position.x, c.x);
            EXPECT_FLOAT_EQ(tree->position.y, c.y);
        }
        EXPECT_EQ(sounds.played, c.played);
        EXPECT_EQ(sounds.stopped, c.stopped);
        // Each logo is removed before the next case opens another under the same name.
        manager->destroyProduct(id, true);
        frame();
    }
}

TEST_F(GuiTitleScreensTest, TheSoundGoesWithoutThePartAndNoPartsGiveTheEmptyLogo) {
    // Part 96, which type 5 wants, is not among the parts given, so the logo has no tree, yet the
    // title sound is still stopped.
    start(true, titleParts({733}, {5, 65}));
    const std::int32_t id = api::openTitleLogo(5);
    auto* logo = dynamic_cast<GuiTitleLogo*>(manager->findProduct(id, true));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getRoot()->getFirstChild(), nullptr);
    EXPECT_EQ(sounds.stopped, std::vector<std::string>{GuiManager::soundName(24)});
    // The title screens and their resources go together.
    manager->destroyTitleScreens();
    frame();
    EXPECT_EQ(manager->getProvider(GuiManager::kTitlePartsSlot), nullptr);
    EXPECT_EQ(manager->getProvider(GuiManager::kTitleResourceSlot), nullptr);
    EXPECT_EQ(manager->findProductByName("#titlelogo", true), nullptr);
    // Without the title parts: the title resource, no parts, no sound.
    sounds.played.clear();
    // With its parts loaded, type 2 shows part 65 and plays the sound, so an empty, silent logo
    // here comes from the missing parts.
    const std::int32_t bare = api::openTitleLogo(2);
    auto* empty = dynamic_cast<GuiTitleLogo*>(manager->findProduct(bare, true));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getRoot()->getFirstChild(), nullptr);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(std::string(empty->getName().c_str()), "#titlelogo");
}

TEST_F(GuiTitleScreensTest, TheTitleRequestTakesTheProvidersOnce) {
    start(false);
    // Asked for before the package is there: nothing, said.
    reports();
    // A frame follows each request before the slots are read. This first one finds no package,
    // leaves the slot empty and names "title0" in the report, and it does not keep a later request
    // from succeeding.
    api::reloadTitleResources();
    frame();
    EXPECT_EQ(manager->getProvider(GuiManager::kTitlePartsSlot), nullptr);
    EXPECT_NE(reports().find("title0"), std::string::npos);
    packages()["title0"] = titlePackage(titleParts());
    api::reloadTitleResources();
    frame();
    GuiResourceProvider* parts = manager->getProvider(GuiManager::kTitlePartsSlot);
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(manager->getProvider(GuiManager::kTitleResourceSlot), nullptr);
    api::reloadTitleResources();
    frame();
    // Comparing the pointers shows that a repeated request keeps the filled slot, so holders of
    // the provider are not left with a replaced one.
    EXPECT_EQ(manager->getProvider(GuiManager::kTitlePartsSlot), parts) << "the provider made first stays";
}

}  // namespace
}  // namespace vireo::gui::test
