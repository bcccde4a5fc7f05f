// The live-event action selector over a writer-made "gr_live_trg" and an "r_select" record:
// its answers and their places, the title and the quiz's texts and sounds, the message's place
// and the answers' fitted scales, the fallback without a record, the dimming, and the pad's
// answer; the message fitting with its sentence break.
#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/product/hud/GuiLiveEventActionSelector.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiResourceWriter.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::gui::test::live_event_selector_test {

class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

grw::Component textLabel(std::int32_t id, std::int32_t parent) {
    grw::Component label = guiNode(5, id, parent);
    grw::TextStyle style;
    style.boxWidth = 1200;
    style.boxHeight = 24;
    label.tail = grw::textStyle(style);
    return label;
}

grw::Component glyphLabel(std::int32_t id, std::int32_t parent) {
    grw::Component label = guiNode(6, id, parent);
    label.tail = grw::textStyle(grw::TextStyle{});
    return label;
}

// "gr_live_trg": the title 357 (a plate, then a frame of two glyph labels) opening over 6
// frames; 348, whose opening the message takes; the panel 404 of four places, each a plate and
// a holder of three labels; 164, 387, and 396 with a glyph label.
std::vector<std::uint8_t> selectorBytes() {
    grw::Resource r;
    grw::Component title = guiNode(1, 357, -1);
    title.actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, 6));
    r.components.push_back(title);
    r.components.push_back(guiPrimitive(3570, 357, 9357));
    r.components.push_back(guiNode(1, 3571, 357));
    r.components.push_back(glyphLabel(3572, 3571));
    r.components.push_back(glyphLabel(3573, 3571));
    grw::Component fade = guiNode(1, 348, -1);
    fade.actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, 4));
    r.components.push_back(fade);
    r.components.push_back(guiNode(1, 404, -1));
    for (std::int32_t k = 0; k < 4; ++k) {
        const std::int32_t place = 4040 + k;
        r.components.push_back(guiNode(1, place, 404));
        r.components.push_back(guiPrimitive(place * 10, place, 9404));
        r.components.push_back(guiNode(1, place * 10 + 1, place));
        for (std::int32_t l = 0; l < 3; ++l) r.components.push_back(textLabel(place * 100 + l, place * 10 + 1));
    }
    for (std::int32_t id : {164, 387}) {
        r.components.push_back(guiNode(1, id, -1));
        r.components.push_back(guiPrimitive(id * 10, id, 9164));
    }
    r.components.push_back(guiNode(1, 396, -1));
    r.components.push_back(glyphLabel(3960, 396));
    for (std::int32_t id : {9357, 9404, 9164}) r.parts.push_back(guiImagePart(id, 40, 20));
    return grw::writeResource(r).bytes;
}

// The labels of the holder of a panel place.
std::vector<GuiLabel*> placeLabels(GuiActionObject* panel, std::int32_t place) {
    std::vector<GuiLabel*> out;
    GuiActionObject* child = panel ? panel->getFirstChild() : nullptr;
    for (std::int32_t i = 0; child && i < place; ++i) child = child->getNextSibling();
    GuiActionObject* holder = nullptr;
    for (GuiActionObject* c = child ? child->getFirstChild() : nullptr; c; c = c->getNextSibling()) holder = c;
    for (GuiActionObject* c = holder ? holder->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (GuiLabel* label = util::asLabel(c)) out.push_back(label);
    return out;
}

std::string labelText(GuiLabel* label) { return label && label->textId ? label->textId : ""; }

class GuiLiveEventSelectorTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_live_trg", selectorBytes()}});
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        ds::DatasheetManager::createInstance();
        GuiSystemWindowTest::SetUp();
        setGuiSoundPort(&sounds);
        GuiManager::setApplicationPause([](bool, std::uint32_t) {});
        texts_ = plainTable({{"$amfd_live_trg", "What now?"},
                             {"$amfd_live_trgq", "Quiz!"},
                             {"$chpt_save_yes", "Yes"},
                             {"$lv_run", "Run"},
                             {"$lv_hide", "Hide"},
                             {"$lv_fight", "Fight"},
                             {"$lv_wide", std::string(80, 'W')},
                             {"$lv_msg", "The wolves are coming."},
                             {"$lv_two", "The wolves are coming.@rThey are near."}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        effect::testing::setStandInHandles(true);
        effect::testing::takePlayedEffects();
    }
    void TearDown() override {
        effect::testing::setStandInHandles(false);
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        ds::DatasheetManager::destroyInstance();
        db::DatabaseConfig::destroyInstance();
        main::testing::resetRegionSettings();
    }
    // The selector of that event, shown and stepped until it is active.
    GuiLiveEventActionSelector* show(const char* event, std::int32_t mode) {
        char name[16] = {};
        std::strncpy(name, event, 15);
        std::memcpy(name_, name, 16);
        api::showLiveEventActionSelector(name_, mode);
        auto* selector = named<GuiLiveEventActionSelector>("#livetrg");
        for (std::int32_t i = 0; i < 60 && selector && !selector->isActive(); ++i) frame();
        return selector;
    }
    template <class T>
    T* named(const char* name) {
        GuiProduct* p = manager->findProductByName(name, false);
        return p ? static_cast<T*>(p->getAccessor(T::kAccessor)) : nullptr;
    }
    void addRecord(const std::string (&answers)[4], const std::string& message) {
        db::test::addSheetText(db::test::selectSheetText("r_select", "lv_wolves", answers, message), "r_select",
                               "r_select");
    }
    Sounds sounds;
    std::vector<std::uint8_t> texts_;
    char name_[16] = {};
};

// The record's words 0, 1, 3 and 2 answer in slots 0-3, whose kinds take the panel places 1,
// 3, 0 and 2; an empty word hides its holder's labels; the message is word 6, in lines of the
// Western width at x 280 and the line under the fixed place.
TEST_F(GuiLiveEventSelectorTest, TheRecordsAnswersTakeTheirPlacesAndTheMessageItsLine) {
    addRecord({"$lv_run", "$lv_hide", "", "$lv_fight"}, "$lv_msg");
    GuiLiveEventActionSelector* selector = show("lv_wolves", 0);
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isActive());
    EXPECT_STREQ(selector->slotText(0), "$lv_run");
    EXPECT_STREQ(selector->slotText(1), "$lv_hide");
    EXPECT_STREQ(selector->slotText(2), "$lv_fight");
    EXPECT_STREQ(selector->slotText(3), "");
    EXPECT_EQ(selector->slotKind(4), GuiLiveEventActionSelector::kNoAnswerKind);
    GuiActionObject* panel = selector->choicesPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->position.x, 640.0f);
    EXPECT_EQ(panel->position.y, 532.0f);
    struct Place {
        std::int32_t place;
        const char* text;
    } places[] = {{1, "Run"}, {3, "Hide"}, {0, "Fight"}};
    for (const Place& p : places) {
        SCOPED_TRACE(p.place);
        const std::vector<GuiLabel*> labels = placeLabels(panel, p.place);
        ASSERT_EQ(labels.size(), 3u);
        for (GuiLabel* label : labels) {
            EXPECT_EQ(labelText(label), p.text);
            EXPECT_FALSE(label->flags & kObjectHidden);
            EXPECT_NE(label->labelOptions & 0x20u, 0u);
        }
    }
    // Slot kind 2's labels scale about (500, 0); kind 3's sit 5 higher, hidden without a text.
    EXPECT_EQ(placeLabels(panel, 0)[0]->scalePivotX, 500.0f);
    for (GuiLabel* label : placeLabels(panel, 2)) {
        EXPECT_TRUE(label->flags & kObjectHidden);
        EXPECT_EQ(label->position.y, -5.0f);
    }
    GuiPrimitiveText* message = selector->message();
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->text(), "The wolves are coming.");
    EXPECT_EQ(message->lineCount(), 1u);
    EXPECT_EQ(message->position.x, 280.0f);
    EXPECT_EQ(message->position.y, 394.0f);
    EXPECT_EQ(message->colorTop()[0], 0xFF);
    EXPECT_EQ(message->colorBottom()[0], 0x80);
    EXPECT_FALSE(selector->choiceStage()->flags & kObjectHidden);
    EXPECT_TRUE(selector->titleStage()->flags & kObjectHidden);
}

// Without the record: five "$chpt_save_yes" answers (kinds 0-4) and the title as message; the
// quiz titles "$amfd_live_trgq" in both places, and opens with "menu_t_1b", "m_rel_trigger" and
// "menu_t_2b" once its title has played.
TEST_F(GuiLiveEventSelectorTest, TheQuizAndTheFallbackWithoutARecord) {
    sounds.played.clear();
    GuiLiveEventActionSelector* selector = show("lv_none", 2);
    ASSERT_NE(selector, nullptr);
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(selector->slotKind(i), i);
        EXPECT_STREQ(selector->slotText(i), "$chpt_save_yes");
    }
    for (std::int32_t place = 0; place < 4; ++place)
        for (GuiLabel* label : placeLabels(selector->choicesPanel(), place)) EXPECT_EQ(labelText(label), "Yes");
    ASSERT_NE(selector->message(), nullptr);
    EXPECT_STREQ(selector->message()->text(), "Quiz!");
    GuiActionObject* title = selector->titleStage()->getFirstChild();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->position.x, 640.0f);
    EXPECT_EQ(title->position.y, 360.0f);
    GuiActionObject* titleLabels = title->getFirstChild()->getNextSibling();
    for (GuiActionObject* c = titleLabels->getFirstChild(); c; c = c->getNextSibling())
        EXPECT_STREQ(util::asFontLabel(c)->textId, "Quiz!");
    GuiActionObject* last = nullptr;
    for (GuiActionObject* c = selector->choiceStage()->getFirstChild(); c; c = c->getNextSibling()) last = c;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->position.x, 700.0f);
    EXPECT_STREQ(util::asFontLabel(last->getFirstChild())->textId, "Quiz!");
    const std::vector<std::string> expected = {"menu_t_1b", "menu_t_2b"};
    std::vector<std::string> menuSounds;
    for (const std::string& s : sounds.played)
        if (s.rfind("menu_t_", 0) == 0) menuSounds.push_back(s);
    EXPECT_EQ(menuSounds, expected);
    const std::vector<effect::EffectCreateInfo> effects = effect::testing::takePlayedEffects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].resourceName, FixedName::fromText("m_rel_trigger"));
    EXPECT_EQ(effects[0].category, 8);
}

// An answer wider than its place shrinks in x only; with the large font the labels and the
// message take 4/3, the message at x 172 and one line step higher for its second line.
TEST_F(GuiLiveEventSelectorTest, AnswersFitTheirPlacesAndTheLargeFontScales) {
    addRecord({"$lv_wide", "$lv_hide", "$lv_run", "$lv_fight"}, "$lv_msg");
    GuiLiveEventActionSelector* selector = show("lv_wolves", 0);
    ASSERT_NE(selector, nullptr);
    GuiLabel* wide = placeLabels(selector->choicesPanel(), 1)[0];
    ASSERT_TRUE(wide->ensureLayout());
    const float w = wide->textPrimitive().line(0).width;
    ASSERT_GT(w, 490.0f);
    EXPECT_FLOAT_EQ(wide->scaleX, 490.0f / float(std::int32_t(w)));
    EXPECT_EQ(wide->scaleY, 1.0f);
    EXPECT_EQ(placeLabels(selector->choicesPanel(), 3)[0]->scaleX, 1.0f);

    api::destroyProduct(selector->getId(), true);
    frame();
    manager->setLargeFont(true);
    addRecord({"$lv_run", "$lv_hide", "$lv_fight", "$lv_fight"}, "$lv_two");
    selector = show("lv_wolves", 0);
    ASSERT_NE(selector, nullptr);
    const float s = 1.3333334f;
    GuiLabel* run = placeLabels(selector->choicesPanel(), 1)[0];
    EXPECT_EQ(run->scaleX, s);
    EXPECT_EQ(run->scaleY, s);
    GuiPrimitiveText* message = selector->message();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->lineCount(), 2u);
    const float step = float(GuiFont::lineHeight(manager->getFont(1)));
    EXPECT_EQ(message->position.x, 172.0f);
    EXPECT_NEAR(message->position.y, 384.6667f - s * step, 0.01f);
    EXPECT_EQ(message->scaleX, s);
    manager->setLargeFont(false);
}

// The selector dims the screen half black over 250 ms and gives it back when it goes; a
// decided answer records its kind and the selector closes away.
TEST_F(GuiLiveEventSelectorTest, ItDimsTheScreenUntilTheDecidedAnswerTakesItAway) {
    addRecord({"$lv_run", "$lv_hide", "$lv_fight", "$lv_fight"}, "$lv_msg");
    GuiLiveEventActionSelector* selector = show("lv_wolves", 1);
    ASSERT_NE(selector, nullptr);
    const GuiFadeFilter::Fade* dim = GuiFadeFilter::instance().fadeByName("Prog3DAfterFade");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->to.a, 0.5f);
    EXPECT_EQ(dim->duration, 250.0f);
    EXPECT_NE(selector->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    EXPECT_EQ(selector->getDrawLayer(), 8u);
    selector->pick(1);  // right: slot kind 0
    selector->decide();
    EXPECT_EQ(api::getLiveEventActionChoice(), 0);
    for (std::int32_t i = 0; i < 60 && named<GuiLiveEventActionSelector>("#livetrg"); ++i) frame();
    EXPECT_EQ(named<GuiLiveEventActionSelector>("#livetrg"), nullptr);
    EXPECT_EQ(dim->to.a, 0.0f);
}

// The Japanese break: after the first full stop (and a full-width space behind it) when both
// parts fit in two lines; a message of three lines, or without a sentence end, keeps its text.
// A short last line in languages 0, 9 and 10 narrows the lines while no line is added.
TEST_F(GuiLiveEventSelectorTest, MessagesBreakAfterTheFirstSentenceAndNarrowTheirLines) {
    const std::vector<std::uint8_t> metrics = testFontMetrics();
    GuiFont fonts[11];
    for (std::int32_t language : {0, 1, 9, 10})
        GuiFont::attachMetrics(fonts[language], metrics.data(), std::uint32_t(metrics.size()), false, language);
    const GuiFont& font = fonts[0];
    const std::string stop = "\x81\x42", space = "\x81\x40";
    EXPECT_EQ(GuiLiveEventActionSelector::findSentenceBreak(("AB" + stop + "CD").c_str()), 4);
    EXPECT_EQ(GuiLiveEventActionSelector::findSentenceBreak(("AB" + stop + space + "CD").c_str()), 6);
    EXPECT_EQ(GuiLiveEventActionSelector::findSentenceBreak("\x81\x48"), 2);
    EXPECT_EQ(GuiLiveEventActionSelector::findSentenceBreak("AB.CD"), -1);
    EXPECT_EQ(GuiLiveEventActionSelector::findSentenceBreak("\x81"), -1);

    std::string two = "AAAA" + stop + "BBBB" + stop;
    const std::int32_t wide = GuiLiveEventActionSelector::fitMessageWidth(font, two, 754, 0);
    EXPECT_EQ(two, "AAAA" + stop + "@rBBBB" + stop);
    EXPECT_GT(wide, 0);
    EXPECT_LT(wide, 754);

    std::string english = "AAAA" + stop + "BBBB";
    EXPECT_EQ(GuiLiveEventActionSelector::fitMessageWidth(fonts[1], english, 754, 1), 754);
    EXPECT_EQ(english, "AAAA" + stop + "BBBB");

    // Seven lines of ten characters and a last of one: narrower by (cell + width - last) / 8,
    // which still takes eight lines; not in English. (The test font gives single bytes no
    // width in Japanese.)
    for (std::int32_t language : {9, 10, 1}) {
        SCOPED_TRACE(language);
        const std::int32_t a = GuiFont::measureText(fonts[language], false, "A", 1000, 0, language).width;
        ASSERT_GT(a, 0);
        const std::int32_t width = 10 * a + a / 2;
        TextRunState state;
        if (language != 1) {  // English keeps a word whole
            EXPECT_EQ(GuiFont::layoutText(fonts[language], false, std::string(20, 'A').c_str(), width, 0, state, language)
                      .width,
                  10 * a);
        }
        const std::int32_t narrower = width - (std::int32_t(fonts[language].cell) + width - a) / 8;
        std::string text(71, 'A');
        EXPECT_EQ(GuiLiveEventActionSelector::fitMessageWidth(fonts[language], text, width, language),
                  language == 1 ? width : narrower);
        EXPECT_EQ(text, std::string(71, 'A'));
    }
    const std::int32_t a = GuiFont::measureText(fonts[9], false, "A", 1000, 0, 9).width;
    const std::int32_t width = 10 * a + a / 2;
    std::string few(12, 'A');  // 10 and 2: narrowing would add a line
    EXPECT_EQ(GuiLiveEventActionSelector::fitMessageWidth(fonts[9], few, width, 9), width);
}

}  // namespace vireo::gui::test::live_event_selector_test
