// The talk log's rows on a started GUI with the panel of "gr_btlparts01" from a fixture package,
// a face loader double and the field's running time: the first line at the bottom row, the
// glide of the shown lines up a row with their fading, the fifth shown line taking the top row
// away, reveals by language, the colours of speakers and colour codes, and the faces.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <writers/GuiResourceWriter.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../GuiPackageFixture.h"
#include "../../TextTableWriter.h"
#include "../../../scene/DemoSheets.h"

namespace vireo::gui::test {
namespace GuiAutoTalkLogRowsTest_ {
namespace {

namespace gr = guiresource;

class Clock : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    std::uint32_t runningTimeMs() override { return now; }
    std::uint32_t now = 1;
};

// Faces load while their task is known; tasks of faces in `slow` stay known until released.
class FaceLoads : public GuiLoadServices {
public:
    std::uint32_t faceCommand(std::int32_t face, bool) override {
        ++next;
        if (slow.count(face)) live.insert(next);
        return next;
    }
    bool isTaskKnown(std::uint32_t task) override { return live.count(task) != 0; }
    bool cancelTask(std::uint32_t task) override { return live.erase(task) != 0; }
    void destroyGuiTextures(const char*) override {}
    void log(const char*) override {}
    void notice(const char*) override {}
    std::set<std::uint32_t> live;
    std::set<std::int32_t> slow;
    std::uint32_t next = 0;
};

// The panel 717: the anchor, two frames, the no-face icon, the title with its glyph label and
// the face group of fourteen face rectangles; the fading parts carry in and out actions.
std::vector<std::uint8_t> panel() {
    gr::Resource r;
    auto node = [&](std::uint32_t type, std::int32_t id, std::int32_t parent) -> gr::Component& {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        r.components.push_back(c);
        return r.components.back();
    };
    auto fading = [](gr::Component& c) {
        c.actions.push_back(gr::straightAction("in", 12, 0.0f, 1.0f, 10));
        c.actions.push_back(gr::straightAction("out", 12, 1.0f, 0.0f, 10));
    };
    node(1, 717, -1);
    node(1, 2193, 717).position[0] = 10.0f;
    r.components.back().position[1] = 20.0f;
    fading(node(1, 1336, 717));
    fading(node(1, 1338, 717));
    fading(node(1, 718, 717));
    fading(node(1, 719, 717));
    node(6, 7190, 719).tail = gr::textStyle(gr::TextStyle{});
    fading(node(1, 1342, 717));
    for (std::int32_t i = 0; i < 14; ++i) node(0, 1343 + i, 1342).tail = gr::primitiveTail(7);
    gr::Image image;
    image.texture = "face_frame";
    image.width = 64;
    image.height = 64;
    r.parts = {{0, 7, gr::imagePart(image)}};
    return gr::writeResource(r).bytes;
}

class GuiAutoTalkLogRowsTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        ASSERT_NE(GuiLoadManager::createInstance(&loads), nullptr);
        packages()["system"] = package({{"gr_btlparts01", panel()}});
        interface = new GuiInterface();
        interface->onInitialize();
        interface->fieldInterfaceB = &clock;
        manager = interface->getManager();
        texts = plainTable({{"$talk_log", "Talk"}, {"$tcol", "\xF9\x43red\nstill red"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        GuiAutoTalkLog::clearEndedIds();
        GuiAutoTalkLog::autoHide = 1;
        GuiAutoTalkLog::lockWord = 0;
    }
    void TearDown() override {
        api::resetTextTable();
        interface->onTerminate();
        delete interface;
        GuiAutoTalkLog::clearEndedIds();
        GuiLoadManager::destroyInstance();
        GuiPackageTest::TearDown();
    }
    std::int32_t say(const char* text, const char* speaker = "nobody") {
        return manager->addAutoTalkLog(FixedName::fromText(speaker), text, FixedName{});
    }
    void frame(float ms = 16.0f) { manager->update(ms / 1000.0f); }
    GuiAutoTalkLog* log() { return manager->getAutoTalkLog(); }
    // Frames until no line's reveal runs and no glide is under way (a minute at most).
    void settle() {
        for (int i = 0; i < 3600; ++i) {
            GuiAutoTalkLog* l = log();
            if (!l) return;
            bool busy = l->scrollTimer() != 0.0f;
            for (const TalkLogLine& line : l->lines()) busy |= !line.primitive || line.primitive->isRevealRunning();
            if (!busy) return;
            frame();
        }
        ADD_FAILURE() << "the log never settled";
    }
    static std::uint8_t alpha(const TalkLogLine& line) { return line.primitive ? line.primitive->colorTop()[3] : 0; }

    FaceLoads loads;
    Clock clock;
    std::vector<std::uint8_t> texts;
    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
};

TEST_F(GuiAutoTalkLogRowsTest, LinesEnterAtTheBottomAndGlideUpFading) {
    say("one");
    GuiAutoTalkLog* l = log();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->lineContainer(), nullptr);
    // The container stands 98 above the anchor, in the panel placed at (250, 512).
    EXPECT_EQ(l->lineContainer()->position.x, 260.0f);
    EXPECT_EQ(l->lineContainer()->position.y, 512.0f + 20.0f - 98.0f);
    frame();
    ASSERT_EQ(l->lines().size(), 1u);
    const TalkLogLine& first = l->lines()[0];
    ASSERT_NE(first.primitive, nullptr) << "the first line shows at once";
    EXPECT_EQ(first.slot, 4);
    EXPECT_EQ(first.primitive->position.y, 4 * 24.0f);
    EXPECT_EQ(l->scrollTimer(), 0.0f) << "without a glide";
    EXPECT_EQ(first.primitive->revealDuration(), 750.0f);
    settle();

    for (const char* next : {"two", "three", "four"}) {
        say(next);
        frame();
        EXPECT_EQ(l->scrollTimer(), GuiAutoTalkLog::kScrollMs) << next << ": the shown lines glide first";
        EXPECT_EQ(l->lines().back().primitive, nullptr);
        settle();
    }
    say("five");
    frame();
    for (int i = 0; i < 16; ++i) frame();  // 256 ms: the glide has ended
    ASSERT_EQ(l->scrollTimer(), 0.0f);
    ASSERT_EQ(l->lines().size(), 5u);
    const std::uint8_t alphas[4] = {0, 63, 127, 191};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(l->lines()[i].slot, std::int32_t(i)) << i;
        EXPECT_EQ(alpha(l->lines()[i]), alphas[i]) << "row " << i;
        EXPECT_EQ(l->lines()[i].primitive->position.y, 24.0f * float(i)) << i;
    }
    // The fifth shown line takes the top row away.
    frame();
    ASSERT_EQ(l->lines().size(), 4u);
    EXPECT_STREQ(l->lines()[0].text.get(), "two");
    EXPECT_EQ(alpha(l->lines()[3]), 255);
    EXPECT_EQ(l->lines()[3].slot, 4);
    std::int32_t shown = 0;
    for (GuiActionObject* c = l->lineContainer()->getFirstChild(); c; c = c->getNextSibling()) ++shown;
    EXPECT_EQ(shown, 4);
}

TEST_F(GuiAutoTalkLogRowsTest, AThreeLineTextRevealsItsLinesOneAfterAnother) {
    struct Case {
        std::int32_t language;
        float revealMs;
    };
    for (const Case& c : {Case{1, 750.0f}, Case{0, 500.0f}}) {
        SCOPED_TRACE(c.language);
        main::testing::resetRegionSettings();
        main::setLanguage(c.language);
        main::markRegionSettingsReady();
        manager->clearAutoTalkLog(true);
        frame();
        say("a@rb@rc");
        GuiAutoTalkLog* l = log();
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->lines().size(), 3u);
        frame();
        ASSERT_NE(l->lines()[0].primitive, nullptr);
        EXPECT_EQ(l->lines()[0].primitive->revealDuration(), c.revealMs);
        EXPECT_EQ(l->lines()[1].primitive, nullptr) << "the second waits for the first's reveal";
        for (float t = 0.0f; t + 16.0f < c.revealMs; t += 16.0f) frame();
        EXPECT_EQ(l->lines()[1].primitive, nullptr);
        settle();
        EXPECT_NE(l->lines()[2].primitive, nullptr);
        EXPECT_STREQ(l->lines()[2].text.get(), "c");
    }
}

TEST_F(GuiAutoTalkLogRowsTest, SpeakersAndColourCodesColourTheLines) {
    // A known speaker without a colour code: colour index 7 (0xFFFFDC80), top and bottom.
    say("known", "c001");
    frame();
    GuiAutoTalkLog* l = log();
    ASSERT_NE(l, nullptr);
    const std::uint8_t gold[4] = {0xFF, 0xDC, 0x80, 0xFF};
    ASSERT_NE(l->lines()[0].primitive, nullptr);
    EXPECT_EQ(0, std::memcmp(l->lines()[0].primitive->colorTop(), gold, 4));
    EXPECT_EQ(0, std::memcmp(l->lines()[0].primitive->colorBottom(), gold, 4));
    settle();
    // Nobody known: white; a colour code running over the line break opens the next line too.
    say("$tcol");  // a text of the tables: game-encoded, its codes kept
    settle();
    ASSERT_EQ(l->lines().size(), 3u);
    const std::uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(l->lines()[1].speaker);
    EXPECT_EQ(l->lines()[2].colourIndex, 3);
    EXPECT_EQ(std::uint8_t(l->lines()[2].text.get()[0]), 0xF9);
    const std::uint8_t red[4] = {0xFF, 0x80, 0x80, 0xFF};  // colour 3
    EXPECT_EQ(0, std::memcmp(l->lines()[2].primitive->colorTop(), red, 4));
    say("plain");
    settle();
    EXPECT_EQ(0, std::memcmp(l->lines().back().primitive->colorTop(), white, 4));
}

TEST_F(GuiAutoTalkLogRowsTest, TheSpeakersFaceShowsOnceItsTextureIsLoaded) {
    // Speaker 10 has no face of its own: face 0, the group's first child.
    say("hello", "c011");
    GuiAutoTalkLog* l = log();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->faceGroup(), nullptr);
    EXPECT_EQ(l->currentFace(), 10);
    EXPECT_EQ(GuiAutoTalkLog::faceOfSpeaker(10), 0);
    GuiPrimitiveRectangle* icon = l->faceIcon(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(static_cast<GuiActionObject*>(icon), l->faceGroup()->getFirstChild());
    ASSERT_NE(icon->data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon->data), 7), "face000");
    EXPECT_EQ(l->pendingFace(), -1) << "a loaded face shows at once";
    EXPECT_TRUE(icon->isAnyActionPlaying(1));
    EXPECT_EQ(GuiLoadManager::instance()->faceSlotId(0), 0);
    // The fourteen faces stand in one place: only the speaker's shows, the rest and the no-face
    // icon stand out of sight.
    for (int i = 0; i < 30; ++i) frame();
    std::int32_t shown = 0;
    for (GuiActionObject* face = l->faceGroup()->getFirstChild(); face; face = face->getNextSibling()) {
        if (face->computedColor[3] == 0) continue;
        ++shown;
        EXPECT_EQ(face, static_cast<GuiActionObject*>(icon));
    }
    EXPECT_EQ(shown, 1);
    ASSERT_NE(l->noFaceIcon(), nullptr);
    EXPECT_EQ(l->noFaceIcon()->computedColor[3], 0);

    // The first speaker's face 1 (child 8) still loading: hidden and pending; the face shown
    // before is hidden.
    loads.slow.insert(1);
    say("again", "c001");
    EXPECT_EQ(l->currentFace(), 0);
    EXPECT_EQ(l->pendingFace(), 1);
    GuiPrimitiveRectangle* second = l->faceIcon(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, icon);
    EXPECT_TRUE(icon->isAnyActionPlaying(3) || !icon->isAnyActionPlaying(1));
    // No face of the speaker's index in the group: the no-face icon.
    say("who", "nobody");
    EXPECT_EQ(l->currentFace(), -1);
    EXPECT_EQ(l->pendingFace(), -1);
}

// While configuration flag 10 is on the log takes and times its texts but is not drawn.
TEST_F(GuiAutoTalkLogRowsTest, TheLogIsNotDrawnWhileItsOptionHidesIt) {
    db::DatabaseConfig::createInstance();
    db::DatabaseConfig::instance()->setFlag(10, true);
    const std::int32_t id = say("one");
    EXPECT_GE(id, 0);
    GuiAutoTalkLog* l = log();
    ASSERT_NE(l, nullptr);
    frame();
    EXPECT_NE(l->getRoot()->flags & kObjectHidden, 0u);
    settle();
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(l->hideTimer() > 0.0f && l->hideTimer() < 15000.0f, true) << "timed as usual";
    db::DatabaseConfig::instance()->setFlag(10, false);
    frame();
    EXPECT_EQ(l->getRoot()->flags & kObjectHidden, 0u);
    db::DatabaseConfig::destroyInstance();
}

// Behind the paused screen (the pause filter started over a ready capture) the reveal and the
// timers stand still.
TEST_F(GuiAutoTalkLogRowsTest, TheLogStandsStillBehindThePausedScreen) {
    say("one");
    frame();
    GuiAutoTalkLog* l = log();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->lines()[0].primitive, nullptr);
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    ASSERT_NE(snaps, nullptr);
    auto* texture = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Snap.Texture")) RI::Texture();
    RI::SetSpecialTexture(1, texture);
    manager->getPauseFilter().start(1, 100.0f);
    snaps->requestSnap(12, 0, 0, -1);
    for (int i = 0; i < 5 && !api::isSnapshotReady(); ++i) snaps->update();
    ASSERT_TRUE(api::isSnapshotReady());
    const float reveal = l->lines()[0].primitive->revealTime();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(l->lines()[0].primitive->revealTime(), reveal);
    EXPECT_TRUE(l->lines()[0].primitive->isRevealRunning());
    manager->getPauseFilter().clear();
    settle();
    EXPECT_FALSE(l->lines()[0].primitive->isRevealRunning());
    RI::SetSpecialTexture(1, nullptr);
    snaps->update();
    delete texture;
}

// The speaker by its scene object's name first, then by the family of its character spec (the
// actor's data name), then by the text id's code.
TEST_F(GuiAutoTalkLogRowsTest, TheSpeakerComesFromTheNameTheFamilyOrTheCode) {
    const bool own = ds::DatasheetManager::instance() == nullptr;
    if (own) ds::DatasheetManager::createInstance();
    scene::test::addDemoSheet("r_charaspec", "keyed tlk_wend s12FamilyResName=wend\n"
                                             "keyed tlk_none s12FamilyResName=nobody\n");
    say("first");
    GuiAutoTalkLog* l = log();
    ASSERT_NE(l, nullptr);
    struct Case {
        const char* object;
        const char* text;
        const char* work;
        std::int32_t speaker;
    } cases[] = {
        {"c003", "named", "tlk_wend", 2},             // the object's name wins
        {"nobody", "family", "tlk_wend", 10},         // the family of the actor's spec
        {"nobody", "$ab_cccccccc_hl", "tlk_none", 0},  // an unknown family: the code
        {"nobody", "plain", "tlk_none", -1},
        {"nobody", "plain", "", -1},
    };
    for (const Case& c : cases) {
        l->addText(FixedName::fromText(c.object), c.text, FixedName::fromText(c.work));
        EXPECT_EQ(l->lastSpeaker(), c.speaker) << c.text;
    }
    if (own) ds::DatasheetManager::destroyInstance();
}

}  // namespace
}  // namespace GuiAutoTalkLogRowsTest_
}  // namespace vireo::gui::test
