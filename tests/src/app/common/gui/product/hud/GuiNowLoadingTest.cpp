// The now-loading indicator, the controller picture and the pause frame over writer-made
// "gr_now_loading", "gr_controller" and "gr_pause", the effect system's stand-in handles and
// a pad of the test's own.
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiNowLoading.h>
#include <app/common/gui/product/hud/GuiPadPicture.h>
#include <app/common/gui/product/hud/GuiPauseMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Part 155 at the origin with the label pairs of lines 0-10 (156 + i, 201 + i; 160 left out)
// and of line 11 (230, 231), and the sway part 226 at (40, 20).
std::vector<std::uint8_t> nowLoadingBytes() {
    // Builds the tree that the indicator tests search by label id. One label is left out on
    // purpose, so that filling the lines also has to cope with a gap.
    grw::Resource r;
    r.components.push_back(guiNode(1, 155, -1));
    auto label = [&](std::int32_t id) {
        grw::Component c = guiNode(5, id, 155);
        c.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(c);
    };
    for (std::int32_t i = 0; i < 11; ++i) {
        if (i != 4) label(156 + i);
        label(201 + i);
    }
    label(230);
    label(231);
    // The position (40, 20) is the rest point from which the sway test works out its expected
    // numbers.
    r.components.push_back(guiNode(1, 226, 155, 40.0f, 20.0f));
    return grw::writeResource(r).bytes;
}

// Ten roots 0-9 (ids 900-909), each with a "push" action of 10 frames.
std::vector<std::uint8_t> padPictureBytes() {
    grw::Resource r;
    // The ten nodes have no parent in the resource. The picture test later expects nodes 1 to 9
    // under node 0, so that link is made when the picture is built.
    for (std::int32_t i = 0; i < 10; ++i) {
        grw::Component c = guiNode(1, 900 + i, -1, float(i), 0.0f);
        c.actions.push_back(grw::straightAction("push", 12, 0.0f, 1.0f, 10));
        r.components.push_back(c);
    }
    return grw::writeResource(r).bytes;
}

std::vector<std::uint8_t> lineTexts() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 12; ++i) {
        char id[24], text[24];
        std::snprintf(id, sizeof id, "$nowloading_w%02d", i);
        std::snprintf(text, sizeof text, "line %d", i);
        entries.emplace_back(id, text);
    }
    return plainTable(entries);
}

class GuiNowLoadingTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_now_loading", nowLoadingBytes()},
                                        {"gr_controller", padPictureBytes()}});
        // The language is set between the reset and the ready mark, and the language test repeats
        // the same three steps. Language 1 puts the indicator at its base x of 796.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        texts = lineTexts();
        ASSERT_EQ(0, api::loadTextResource(FixedName::fromText("nowloading"), texts.data(),
                                           std::uint32_t(texts.size())));
        effect::testing::setStandInHandles(true);
        // Both records are emptied by taking them, so the counts in a test begin at zero.
        effect::testing::takePlayedEffects();
        effect::testing::takeStandInCalls();
        hub.pads[0] = &pad;
        io::setHid(&hub);
    }
    // Undoes SetUp while the manager still exists: the hub lets go of the test's pad, both
    // indicators are hidden and the lines are unloaded under the name they were loaded with.
    void TearDown() override {
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        manager->hideNowLoading();
        manager->hideSecondNowLoading();
        api::unloadTextResource(FixedName::fromText("nowloading"));
        GuiSystemWindowTest::TearDown();
        // Taken after the base TearDown, so calls recorded while the GUI shuts down do not reach
        // the next test.
        effect::testing::takeStandInCalls();
        effect::testing::setStandInHandles(false);
        effect::testing::takePlayedEffects();
        main::testing::resetRegionSettings();
    }
    // Answers null when the id is unknown. The static cast relies on the accessor kind: asking for
    // kAccessNowLoading must give a GuiNowLoading or null.
    GuiNowLoading* shown(std::int32_t id) {
        GuiProduct* p = manager->findProduct(id, true);
        return p ? static_cast<GuiNowLoading*>(p->getAccessor(kAccessNowLoading)) : nullptr;
    }
    // Taking the records also empties them, so a bare call is used to drop what came before a
    // step.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& c : effect::testing::takeStandInCalls()) out.push_back(c.call);
        return out;
    }
    io::PadState pad;
    io::Hid hub;
    std::vector<std::uint8_t> texts;
};

// Each row goes through the whole life of an indicator: shown, played once, ended from outside,
// played again, closed. The two flags choose the effect name, its category and the draw layer.
TEST_F(GuiNowLoadingTest, TheLayerChoosesTheEffectAndAnEndedEffectStartsAgain) {
    struct Case {
        bool second;
        bool highLayer;
        const char* effect;
        std::int32_t kind;
        std::uint32_t layer;
    };
    const Case cases[] = {{false, false, "m_reload_eff_p", 8, 2},
                          {false, true, "m_reload_effect", 7, 3},
                          {true, false, "m_reload_effect", 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect + std::string(c.highLayer ? " high" : "") + (c.second ? " second" : ""));
        if (c.second)
            manager->showSecondNowLoading(c.highLayer);
        else
            manager->showNowLoading(2, c.highLayer);
        const std::int32_t id = c.second ? manager->getSecondNowLoadingId() : manager->getNowLoadingId();
        ASSERT_NE(shown(id), nullptr);
        EXPECT_EQ(shown(id)->getDrawLayer(), c.layer);
        EXPECT_NE(shown(id)->flags() & GuiProduct::kFlagPersistent, 0u);
        EXPECT_EQ(shown(id)->flags() & GuiProduct::kFlagFocusable, 0u);
        // The effect is not expected at the show call but from the first update on.
        frame();
        auto played = effect::testing::takePlayedEffects();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_STREQ(played[0].resourceName.c_str(), c.effect);
        EXPECT_EQ(played[0].category, c.kind);
        frame();
        EXPECT_TRUE(effect::testing::takePlayedEffects().empty()) << "one effect while it runs";
        // An effect that ends is let go and made again at the next update.
        calls();
        // Reports the end by hand, as the effect system would. The indicator then drops its handle
        // to -1 and clears the listener, with no finish call because the effect is already over.
        played[0].listener->onEffectEnded(nullptr, shown(id)->effectHandle());
        EXPECT_EQ(shown(id)->effectHandle(), -1);
        EXPECT_EQ(calls(), std::vector<std::string>{"clearEffectListener"});
        frame();
        EXPECT_EQ(effect::testing::takePlayedEffects().size(), 1u);
        // Closing finishes it.
        shown(id)->close(false);
        // A running effect does need a finish, and the listener is cleared before it. The
        // comparison is of whole lists, so an extra call or another order fails.
        EXPECT_EQ(calls(), (std::vector<std::string>{"clearEffectListener", "finishEffect"}));
        EXPECT_EQ(shown(id)->effectHandle(), -1);
        if (c.second)
            manager->hideSecondNowLoading();
        else
            manager->hideNowLoading();
        // One frame and two emptied records separate the rows, so the next row's count of one
        // effect is its own.
        frame();
        effect::testing::takePlayedEffects();
        calls();
    }
}

// The root moves by a per-language distance and the effect by the same distance. Language 4 gives
// 976 - 796 = 180, language 5 gives 30 and language 6 gives 90, while 0 and 1 stay at the base.
TEST_F(GuiNowLoadingTest, TheLanguageMovesTheIndicatorAndItsEffect) {
    struct Case {
        std::int32_t language;
        float x;
    };
    for (const Case c : {Case{1, 796.0f}, Case{4, 976.0f}, Case{5, 826.0f}, Case{6, 886.0f}, Case{0, 796.0f}}) {
        // The language has to be in place before the indicator is shown, since its position is
        // read right after the show call without a frame.
        main::testing::resetRegionSettings();
        main::setLanguage(c.language);
        main::markRegionSettingsReady();
        manager->showNowLoading(2, false);
        GuiNowLoading* screen = shown(manager->getNowLoadingId());
        ASSERT_NE(screen, nullptr);
        EXPECT_FLOAT_EQ(screen->getRoot()->position.x, c.x) << c.language;
        EXPECT_FLOAT_EQ(screen->getRoot()->position.y, 640.0f);
        EXPECT_FLOAT_EQ(getNowLoadingOffset().x, c.x - 796.0f);
        frame();
        const auto played = effect::testing::takePlayedEffects();
        ASSERT_EQ(played.size(), 1u);
        // Row 3 of the matrix holds the translation. The effect gets the offset alone, not the
        // root's full position.
        EXPECT_FLOAT_EQ(played[0].matrix[3].x, c.x - 796.0f) << c.language;
        EXPECT_FLOAT_EQ(played[0].matrix[3].y, 0.0f);
        // The indicator is hidden and a frame run, so that the next row shows a new one under its
        // own language.
        manager->hideNowLoading();
        frame();
    }
}

// The left stick moves the sway part by up to 5 units from its rest point, with y turned round.
// Stick (1, 0.5) gives 40 + 5 = 45 and 20 - 2.5 = 17.5.
TEST_F(GuiNowLoadingTest, TheSwayFollowsTheSticksAndTheLinesFillTheirLabels) {
    manager->showNowLoading(2, false);
    GuiNowLoading* screen = shown(manager->getNowLoadingId());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->swayPart(), nullptr);
    pad.leftStick.x = 1.0f;
    pad.leftStick.y = 0.5f;
    frame();
    EXPECT_FLOAT_EQ(screen->swayPart()->position.x, 45.0f);
    EXPECT_FLOAT_EQ(screen->swayPart()->position.y, 17.5f);
    pad.leftStick.x = -0.2f;
    pad.leftStick.y = -1.0f;
    frame();
    // Reckoned from the rest point and not from the last position: 40 - 0.2 * 5 = 39, where adding
    // to the earlier 45 would give 44.
    EXPECT_FLOAT_EQ(screen->swayPart()->position.x, 39.0f);
    EXPECT_FLOAT_EQ(screen->swayPart()->position.y, 25.0f);
    for (int i = 0; i < 12; ++i) {
        const std::string expected = "line " + std::to_string(i);
        for (const std::int32_t id : {i < 11 ? 156 + i : 230, i < 11 ? 201 + i : 231}) {
            if (id == 160) {
                EXPECT_EQ(GuiActionObject::findById(screen->getRoot(), id), nullptr);
                continue;
            }
            auto* label = dynamic_cast<GuiLabel*>(GuiActionObject::findById(screen->getRoot(), id));
            ASSERT_NE(label, nullptr) << id;
            // The pointer must be known to be set before the next check, because comparing a
            // std::string with a null pointer is undefined.
            ASSERT_NE(label->textId, nullptr) << id;
            EXPECT_EQ(expected, label->textId) << id;
        }
    }
}

TEST_F(GuiNowLoadingTest, ThePadPictureShowsThePartOfItsMode) {
    const std::int32_t id = api::openPadPicture();
    ASSERT_GE(id, 0);
    frame();
    auto* picture = static_cast<GuiPadPicture*>(manager->findProduct(id, true)->getAccessor(kAccessPadPicture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getMode(), 0);
    EXPECT_FLOAT_EQ(picture->getRoot()->position.x, 170.0f);
    EXPECT_FLOAT_EQ(picture->getRoot()->position.y, 380.0f);
    // Part 0 is the picture's root itself, so hiding it would hide the rest; the loop below starts
    // at 1 for that reason.
    EXPECT_EQ(picture->part(0), picture->getRoot());
    struct Case {
        std::int32_t mode;
        std::int32_t part;
    };
    // Modes 1 to 5 have a part each, and the other values tried here, 7, 0 and -3, fall back to
    // part 9. Mode 0 cannot stand first: the picture starts in it, and setMode would answer false
    // for no change.
    for (const Case c : {Case{3, 6}, Case{1, 2}, Case{2, 4}, Case{4, 8}, Case{5, 1}, Case{7, 9}, Case{0, 9}, Case{-3, 9}}) {
        EXPECT_TRUE(picture->setMode(c.mode)) << c.mode;
        EXPECT_FALSE(picture->setMode(c.mode)) << "the same mode again";
        for (std::int32_t i = 1; i < GuiPadPicture::kParts; ++i) {
            // Exactly one of the parts 1 to 9 may be visible after a change, so the part of the
            // previous mode has to be hidden again.
            EXPECT_EQ((picture->part(i)->flags & kObjectHidden) == 0, i == c.part) << c.mode << " part " << i;
            EXPECT_EQ(picture->part(i)->getParent(), picture->getRoot());
        }
        EXPECT_EQ(picture->part(0)->flags & kObjectHidden, 0u);
        EXPECT_TRUE(picture->part(c.part)->isActionPlaying(6)) << c.mode;
    }
    // The manager passes the mode on and answers 0 whatever the picture did.
    EXPECT_EQ(api::setPadPictureButton(3), 0);
    EXPECT_EQ(picture->getMode(), 3);
    EXPECT_EQ(api::closePadPicture(), 0);
    for (int i = 0; i < 30 && manager->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "gone once closed";
}

// The manager keeps one picture id. Opening again answers that id, and closing resets it to -1 at
// once, although the product itself is still playing its closing.
TEST_F(GuiNowLoadingTest, TheControllerPictureIsMadeOnceAndForgottenWhenClosed) {
    EXPECT_EQ(api::setPadPictureButton(3), 0);  // no picture: nothing to tell
    const std::int32_t id = api::openPadPicture();
    ASSERT_GE(id, 0);
    EXPECT_EQ(api::openPadPicture(), id);
    std::int32_t pictures = 0;
    // The products are counted after a frame, when the new picture is among the live ones.
    frame();
    for (GuiProduct* p : live()) pictures += p->getAccessor(kAccessPadPicture) != nullptr;
    EXPECT_EQ(pictures, 1);
    auto* picture = static_cast<GuiPadPicture*>(manager->findProduct(id, true)->getAccessor(kAccessPadPicture));
    // Active once its part's "push" has played (10 frames).
    for (int i = 0; i < 30 && !picture->isActive(); ++i) frame();
    EXPECT_EQ(picture->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(api::setPadPictureButton(6), 0);
    EXPECT_EQ(picture->getMode(), 6);
    EXPECT_EQ(api::closePadPicture(), 0);
    EXPECT_EQ(picture->stateByte(), GuiProduct::kClosing);
    EXPECT_EQ(manager->getControllerPictureId(), -1);
    api::setPadPictureButton(9);
    EXPECT_EQ(picture->getMode(), 6) << "a closed picture is no longer told";
    // The old picture may still be closing at this point, so the new one must have an id of its
    // own.
    EXPECT_NE(api::openPadPicture(), id) << "a new one after closing";
}

// The picture is a local with no provider set, so build fails and leaves mode -1 and null parts.
// It must not reach the manager's list, which would otherwise hold a pointer to a stack object.
TEST_F(GuiNowLoadingTest, APadPictureWithoutItsResourceIsNeverRegistered) {
    GuiPadPicture picture;
    EXPECT_FALSE(picture.build());
    EXPECT_FALSE(picture.setMode(3));
    EXPECT_EQ(picture.getMode(), -1);
    for (std::int32_t i = 0; i < GuiPadPicture::kParts; ++i) EXPECT_EQ(picture.part(i), nullptr);
    frame();
    EXPECT_EQ(manager->findProduct(picture.getId(), true), nullptr);
}

TEST_F(GuiNowLoadingTest, ThePauseFramesCountThemselves) {
    EXPECT_EQ(manager->getPauseMenuCount(), 0);
    // The count follows the constructor and destructor, with no build or open needed. These two
    // are not handed to the manager, so the test deletes them itself.
    auto* first = new GuiPauseMenu();
    auto* second = new GuiPauseMenu();
    EXPECT_EQ(manager->getPauseMenuCount(), 2);
    EXPECT_EQ(first->getDrawLayer(), 2u);
    EXPECT_EQ(first->flags() & (GuiProduct::kFlagFront | GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagAutoDestroy),
              GuiProduct::kFlagFront | GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagAutoDestroy);
    delete first;
    EXPECT_EQ(manager->getPauseMenuCount(), 1);
    delete second;
    EXPECT_EQ(manager->getPauseMenuCount(), 0);
    // The manager's own: renamed, built and queued; it goes once closed.
    GuiProduct* made = manager->createPauseMenu();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getName().c_str(), "#PAUSEMENU");
    EXPECT_EQ(manager->getPauseMenuCount(), 1);
    made->open(false, true);
    frame();
    frame();
    EXPECT_TRUE(made->isActive());
    // The id is saved before closing because the frame is destroyed within the next few updates,
    // after which the pointer must not be used.
    const std::int32_t id = made->getId();
    made->close(false);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    EXPECT_EQ(manager->getPauseMenuCount(), 0);
}

}  // namespace
}  // namespace vireo::gui::test
