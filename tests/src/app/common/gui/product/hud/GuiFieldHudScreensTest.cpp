// The field head-up display's screens over writer-made resources: the action sign's looks,
// layout and icons, the target cursor's looks and flash, and the encounter dial's arcs, needle
// and drawing matrix.
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/product/hud/GuiFieldActionSign.h>
#include <app/common/gui/product/hud/GuiFieldActionTargetCursor.h>
#include <app/common/gui/product/hud/GuiFieldNotices.h>
#include <app/common/gui/product/hud/GuiLiveEventSign.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/product/hud/GuiFieldReceiveMessage.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/product/hud/GuiEncountGauge.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <writers/GuiResourceWriter.h>

#include <cmath>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Factor from degrees to radians; the dial tests state their angles in degrees and compare in
// radians.
constexpr float kDeg = 3.1415927f / 180.0f;

// Records the names of played and stopped sounds in call order, so back() is the latest one. The
// flag and the float of the calls are not kept.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName& name, float) override { stopped.push_back(name.c_str()); }
    std::vector<std::string> played, stopped;
};

// A root piece: a frame at (x, y) holding a picture of part partId (a primitive is never a root).
void addPiece(grw::Resource& r, std::int32_t id, std::int32_t partId, float x = 0.0f, float y = 0.0f) {
    // The picture gets the id 100000 + id, which keeps it clear of the root ids: root 1623 has the
    // picture 101623.
    r.components.push_back(guiNode(1, id, -1, x, y));
    r.components.push_back(guiPrimitive(100000 + id, id, partId));
}

// Takes the component by value and returns it with two actions added, one running from 0 to 1 and
// one back from 1 to 0. The lengths are cut to whole frames.
grw::Component withActions(grw::Component c, float inFrames, float outFrames) {
    c.actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, std::int32_t(inFrames)));
    c.actions.push_back(grw::straightAction("nor_out", 12, 1.0f, 0.0f, std::int32_t(outFrames)));
    return c;
}

// "gr_brast_clock": the front pieces 1623, 1507, 1511; the face 1514; the rim 1499 with its
// three arcs; 1501 and 1596; the needle 1500 with its shaft and tip. The face opens over 10
// frames and closes over 10.
std::vector<std::uint8_t> clockBytes() {
    grw::Resource r;
    for (std::int32_t id : {1623, 1507, 1511, 1501, 1596}) {
        addPiece(r, id, 9000 + id);
        r.parts.push_back(guiImagePart(9000 + id, 16, 16));
    }
    // The face is the one piece of this resource with actions, so it supplies the opening and
    // closing animation that the closing test looks for.
    r.components.push_back(withActions(guiNode(1, 1514, -1), 10, 10));
    r.components.push_back(guiPrimitive(15140, 1514, 9514));
    r.parts.push_back(guiImagePart(9514, 200, 200));
    r.components.push_back(guiNode(1, 1499, -1));
    // Rim 1499 gets the arcs 14990 to 14992, each with a part of its own, 9490 to 9492.
    for (std::int32_t k = 0; k < 3; ++k) {
        r.components.push_back(guiPrimitive(14990 + k, 1499, 9490 + k));
        r.parts.push_back({7, 9490 + k, grw::arcPart("none", 180, 180, 0xFF204080u, 0xFF4080C0u, 0.25f)});
    }
    r.components.push_back(guiNode(1, 1500, -1));
    r.components.push_back(guiPrimitive(15001, 1500, 9501));
    // The shaft's part is one pixel high, so its scaleY is also its length in pixels. The tip
    // starts at y 30, a place the needle length replaces, while its x of 0 must stay.
    r.components.push_back(guiPrimitive(15002, 1500, 9502, 0.0f, 30.0f));
    r.parts.push_back(guiImagePart(9501, 4, 1));
    r.parts.push_back(guiImagePart(9502, 8, 8));
    return grw::writeResource(r).bytes;
}

// A text label with a 600 by 24 box and no text of its own; the screen under test writes the text
// in.
grw::Component labelled(std::int32_t id, std::int32_t parent) {
    grw::Component label = guiNode(5, id, parent);
    grw::TextStyle style;
    style.boxWidth = 600;
    style.boxHeight = 24;
    label.tail = grw::textStyle(style);
    return label;
}

// "gr_tre_open": image parts 900-915 in the first sixteen places of the part table (icon A is
// entry 10, icon B entry 14); the button group 39 (icon A, icon B, a third); the plates' end
// pieces at x -40 and 40 either side of a middle holding a label; the cursor's idle marker 0,
// second marker 138 and lock marker 50, whose "action1" runs 6 frames.
std::vector<std::uint8_t> signBytes() {
    grw::Resource r;
    // These parts go in first and in order because the sign reaches its icons by place in the part
    // table, not by id. Part 910 must be entry 10 and part 914 entry 14; a part put before them
    // would shift both.
    for (std::int32_t k = 0; k < 16; ++k) r.parts.push_back(guiImagePart(900 + k, 24, 24));
    r.components.push_back(guiNode(1, 39, -1));
    r.components.push_back(guiPrimitive(391, 39, 910));
    r.components.push_back(guiPrimitive(392, 39, 914));
    r.components.push_back(guiPrimitive(393, 39, 901));
    // Each row is one plate: left end, middle, right end. The rows follow the plate indices 0 to 2
    // that the tests use. A label takes ten times its middle's id, so middle 66 holds label 660.
    const std::int32_t plates[3][3] = {{17, 66, 26}, {126, 83, 132}, {145, 157, 151}};
    for (const auto& p : plates) {
        addPiece(r, p[0], 902, -40.0f, 0.0f);
        r.components.push_back(guiNode(1, p[1], -1));
        r.components.push_back(labelled(p[1] * 10, p[1]));
        addPiece(r, p[2], 903, 40.0f, 0.0f);
    }
    addPiece(r, 0, 904);
    addPiece(r, 138, 905);
    grw::Component lock = guiNode(1, 50, -1);
    // The flash runs from 1 to 0 in 6 frames and so comes to an end by itself, which the cursor
    // waits for before it turns idle. The "loop" action holds 1 throughout.
    lock.actions.push_back(grw::straightAction("action1", 12, 1.0f, 0.0f, 6));
    lock.actions.push_back(grw::straightAction("loop", 12, 1.0f, 1.0f, 6, 1));
    r.components.push_back(lock);
    r.components.push_back(guiPrimitive(501, 50, 906));
    return grw::writeResource(r).bytes;
}

// "gr_act_lock": the reason icons 23, 31, 34, 16 and the refusal notice's pieces 0, 7, 18, 28.
std::vector<std::uint8_t> lockBytes() {
    // The reason icons and the notice's own pieces share this list; all are roots with a 32 by 32
    // picture, and a test tells them apart by id alone.
    grw::Resource r;
    for (std::int32_t id : {23, 31, 34, 16, 0, 7, 18, 28}) {
        addPiece(r, id, 9000 + id);
        r.parts.push_back(guiImagePart(9000 + id, 32, 32));
    }
    return grw::writeResource(r).bytes;
}

// "gr_load360": the fake icon's pieces 12 and 2 and its captions 21 and 24.
std::vector<std::uint8_t> loadIconBytes() {
    grw::Resource r;
    for (std::int32_t id : {12, 2, 21, 24}) {
        addPiece(r, id, 9100 + id);
        r.parts.push_back(guiImagePart(9100 + id, 16, 16));
    }
    return grw::writeResource(r).bytes;
}

// "gr_live": the badges 443 (two plates of a glyph label) and 395 (a glyph label first); the
// root's "input" pulse runs 6 frames.
std::vector<std::uint8_t> liveBytes() {
    grw::Resource r;
    grw::TextStyle glyphs;
    for (std::int32_t badge : {443, 395}) {
        r.components.push_back(guiNode(1, badge, -1));
        for (std::int32_t k = 0; k < 2; ++k) {
            // The two badges differ in depth. Under 443 each label sits inside a plate, as 44300
            // in 4430; under 395 the labels 39500 and 39510 are direct children and no plate is
            // made.
            const std::int32_t plate = badge * 10 + k;
            grw::Component label = guiNode(6, plate * 10, badge == 443 ? plate : badge);
            label.tail = grw::textStyle(glyphs);
            if (badge == 443) r.components.push_back(guiNode(1, plate, badge));
            r.components.push_back(label);
        }
    }
    return grw::writeResource(r).bytes;
}

// "gr_btlparts01" with the item notice 1500: the backing, the label at x 20, two icons.
std::vector<std::uint8_t> noticeBytes(std::int32_t stamp) {
    grw::Resource r;
    // The stamp is written into the resource as given by the caller, so one layout can serve for
    // resources of different stamps.
    r.stamp = stamp;
    r.components.push_back(guiNode(1, 1500, -1));
    r.components.push_back(guiPrimitive(15001, 1500, 9501));
    r.components.push_back(labelled(15003, 1500));
    r.components.push_back(guiPrimitive(15004, 1500, 9504));
    r.components.push_back(guiPrimitive(15005, 1500, 9505));
    // The backing and both icons get 20 by 20 pictures. The icons keep the component ids 15004 and
    // 15005, by which the font test finds them among the notice's children.
    for (std::int32_t id : {9501, 9504, 9505}) r.parts.push_back(guiImagePart(id, 20, 20));
    return grw::writeResource(r).bytes;
}

class GuiFieldHudScreensTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // Packages, language and the ready mark are all in place before the base SetUp; the sound
        // port and the text table follow it.
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                         {"gr_brast_clock", clockBytes()},
                                         {"gr_tre_open", signBytes()},
                                         {"gr_act_lock", lockBytes()},
                                         {"gr_btlparts01", noticeBytes(2011060700)},
                                         {"gr_live", liveBytes()},
                                         {"gr_load360", loadIconBytes()}});
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        setGuiSoundPort(&sounds);
        // The table's bytes live in a member, so they outlast SetUp and stay valid for the whole
        // test.
        texts_ = plainTable({{"$sign_x", "X"}, {"$sign_long", "Open the old chest"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        // The button masks are globals that some tests overwrite. They are saved here and put back
        // in TearDown, otherwise a swapped layout would carry over into the next test.
        confirm_ = io::confirmButtonMask;
        cancel_ = io::cancelButtonMask;
    }
    void TearDown() override {
        // Global state changed by single tests is undone here for all of them, so a test that
        // stops at a failed ASSERT leaves nothing behind for the next.
        io::confirmButtonMask = confirm_;
        io::cancelButtonMask = cancel_;
        io::loadKeyboardEmulation("");
        effect::testing::setStandInHandles(false);
        db::DatabaseConfig::destroyInstance();
        // The port points at a member of this fixture and must be taken out before the fixture is
        // destroyed.
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Shows the sign and lets two frames pass before looking it up. The buffer is zeroed and at
    // most 15 characters are copied, so the id stays terminated; a longer text would be cut.
    GuiFieldActionSign* showSign(const char* text, std::int32_t value) {
        char id[16] = {};
        std::strncpy(id, text, 15);
        api::showFieldActionSign(0, id, value);
        frame();
        frame();
        return named<GuiFieldActionSign>("#FldAcSign");
    }
    // A null object counts as hidden. A check that something is hidden therefore also passes when
    // it was not built at all, while a check that it is visible needs the object to exist.
    static bool hidden(const GuiActionObject* o) { return o == nullptr || (o->flags & kObjectHidden) != 0; }
    std::vector<std::uint8_t> texts_;
    std::uint32_t confirm_ = 0, cancel_ = 0;
    template <class T>
    T* named(const char* name) {
        // Gives null both when no product has the name and when the product is of another type.
        return dynamic_cast<T*>(manager->findProductByName(name, true));
    }
    // Packs the arguments in the order the gauge reads them: three segments, then the needle's
    // level, which sets its length, then its value, which sets its angle. After the single frame a
    // new gauge is still opening.
    GuiEncountGauge* showGauge(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t level = 0,
                               std::int32_t needle = 0) {
        const std::int32_t setUp[7] = {920, 632, a, b, c, level, needle};
        api::showEncountGauge(setUp);
        frame();
        return named<GuiEncountGauge>("#encount");
    }
    Sounds sounds;
};

TEST_F(GuiFieldHudScreensTest, OnlyValueOneRefusesAndTheDecideIconFollowsTheLayout) {
    struct Case {
        std::int32_t value;
        bool swapped;
        bool refusedLook;
    } cases[] = {{1, false, true}, {2, false, false}, {3, true, false}, {4, false, false}, {1, true, true}};
    // Value 1 refuses under both layouts; 2, 3 and 4 all give the ready look. The last case
    // repeats 1 with the buttons swapped to show that the layout does not matter there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both masks change together, since a swapped layout means confirm on the lower button and
        // cancel on the right one. The ASSERT below makes sure that the font code sees the swap
        // before the icons are judged.
        io::confirmButtonMask = c.swapped ? io::pad::kRightButtonDown : io::pad::kRightButtonRight;
        io::cancelButtonMask = c.swapped ? io::pad::kRightButtonRight : io::pad::kRightButtonDown;
        ASSERT_EQ(GuiFont::confirmButtonSwapped(), c.swapped);
        GuiFieldActionSign* sign = showSign("$sign_x", c.value);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->look(), c.refusedLook ? 1 : 0);
        EXPECT_EQ(hidden(sign->plate(GuiFieldActionSign::kReady)), c.refusedLook);
        EXPECT_EQ(hidden(sign->plate(GuiFieldActionSign::kRefused)), !c.refusedLook);
        EXPECT_TRUE(hidden(sign->plate(GuiFieldActionSign::kThird)));
        EXPECT_EQ(hidden(sign->buttonGroup()), c.refusedLook) << "no icons on a refused plate";
        if (!c.refusedLook) {
            // One of the two icons shows at a time: icon(false) in the plain layout and icon(true)
            // in the swapped one.
            EXPECT_FALSE(hidden(sign->icon(c.swapped)));
            EXPECT_TRUE(hidden(sign->icon(!c.swapped)));
        }
        const GuiComponent* root = sign->getRoot();
        EXPECT_EQ(root->position.x, 640.0f);
        EXPECT_EQ(root->position.y, 290.0f);
    }
    // The same value every frame changes nothing; another value changes the look.
    GuiFieldActionSign* sign = showSign("$sign_x", 2);
    for (std::int32_t i = 0; i < 10; ++i) frame();
    // The time of the running loop is the witness: had setting the same value 2 rebuilt the look,
    // the loop would have started over and this time would differ.
    const float loopTime = sign->plateMiddle(0)->getActionTime(2);
    manager->setFieldActionSignValue(2);
    EXPECT_EQ(sign->plateMiddle(0)->getActionTime(2), loopTime);
    EXPECT_EQ(sign->look(), 0);
    manager->setFieldActionSignValue(1);
    EXPECT_EQ(sign->look(), 1);
}

// The icons' image records take the pad sheet's cells, or with keyboard glyphs the decide key's
// cell on the key sheet the application names; a change of glyphs patches both again.
TEST_F(GuiFieldHudScreensTest, TheIconsShowTheButtonSheetOrTheDecideKey) {
    // The loop below switches flag 26 in this configuration to choose between pad and keyboard
    // glyphs. TearDown destroys the instance.
    db::DatabaseConfig::createInstance();
    io::confirmButtonMask = io::pad::kRightButtonRight;
    io::cancelButtonMask = io::pad::kRightButtonDown;
    const io::PadControl* rows = io::padControlTable();
    std::string keys = "[Keyboard]\n";
    // The key lines are built from the control table by button bit, so the test does not depend on
    // the row names or their order. Confirm is put on H and cancel on Escape.
    for (std::uint32_t row = 0; row < io::kPadControlCount; ++row) {
        if (rows[row].buttons == io::pad::kRightButtonRight) keys += std::string(rows[row].name) + " = DIK_H\n";
        if (rows[row].buttons == io::pad::kRightButtonDown) keys += std::string(rows[row].name) + " = DIK_ESCAPE\n";
    }
    io::loadKeyboardEmulation(keys.c_str());
    // Looks the record up again at each call, so a test reads what the sign has last patched into
    // the shared resource.
    auto imageOf = [this](std::int32_t entry) {
        return manager->getProvider(GuiFieldActionSign::kResource)->getImagePartByIndex(std::uint32_t(entry));
    };
    // The record is plain bytes, so the value is copied out instead of being read through a cast
    // pointer, which would need alignment.
    auto word = [](const std::uint8_t* image, std::int32_t at) {
        std::int32_t v = 0;
        std::memcpy(&v, image + at, 4);
        return v;
    };
    struct Case {
        bool keyboard;
        const char* sheet;  // handed in by the application, or null
        std::string nameA, nameB;
        // Rectangles are x, y, width, height. The key sheet has cells 20 apart with a border of 1,
        // sixteen to a row: code 0x23 is column 3, row 2, giving 3 * 20 + 1 = 61 and 2 * 20 + 1 =
        // 41. On the pad sheet the second cell starts at 25, one past the first cell's 24.
        std::int32_t rectA[4], rectB[4];
    } cases[] = {
        {false, nullptr, "button_set01", "button_set01", {0, 0, 24, 24}, {25, 0, 24, 24}},
        // DIK_H is 0x23: column 3, row 2; DIK_ESCAPE 0x01: column 1, row 0.
        {true, nullptr, "button_En", "button_En", {61, 41, 18, 18}, {21, 1, 18, 18}},
        {true, "button_Gr", "button_Gr", "button_Gr", {61, 41, 18, 18}, {21, 1, 18, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameA);
        db::setConfigFlag(26, c.keyboard ? 1 : 0);
        ASSERT_EQ(GuiFont::keyboardGlyphMode(), c.keyboard);
        // The case without a name goes through keyboard mode with no sheet handed in and must
        // still arrive at "button_En".
        if (c.sheet) GuiManager::onKeyGlyphsChanged(c.sheet);
        GuiFieldActionSign* sign = showSign("$sign_x", 0);
        ASSERT_NE(sign, nullptr);
        for (std::int32_t entry : {GuiFieldActionSign::kIconAEntry, GuiFieldActionSign::kIconBEntry}) {
            const std::uint8_t* image = imageOf(entry);
            const bool b = entry == GuiFieldActionSign::kIconBEntry;
            // The name field is 16 bytes and may be full without a terminator, so its length is
            // bounded. The rectangle follows it as four words at 0x10, 0x14, 0x18 and 0x1C.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(image), strnlen(reinterpret_cast<const char*>(image), 16)),
                      b ? c.nameB : c.nameA);
            for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(word(image, 0x10 + 4 * k), (b ? c.rectB : c.rectA)[k]) << entry;
        }
    }
    // A glyph change reaches the live sign: its icon records are patched again.
    GuiFieldActionSign* sign = named<GuiFieldActionSign>("#FldAcSign");
    // The flag goes off before the notice is sent, so the sign must return to the pad sheet
    // although a key sheet is named in the call. The sign is not shown again; the notice alone has
    // to reach it.
    db::setConfigFlag(26, 0);
    GuiManager::onKeyGlyphsChanged("button_En");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(imageOf(10))), "button_set01");
    EXPECT_EQ(word(imageOf(14), 0x10), 25);
    EXPECT_FALSE(hidden(sign->icon(false)));
    EXPECT_TRUE(hidden(sign->icon(true)));
}

TEST_F(GuiFieldHudScreensTest, TheTextKeepsTheGapToTheEndPieces) {
    struct Case {
        const char* id;
        std::int32_t characters;
    } cases[] = {{"$sign_x", 1}, {"$sign_long", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        GuiFieldActionSign* sign = showSign(c.id, 0);
        ASSERT_NE(sign, nullptr);
        auto* label = dynamic_cast<GuiLabel*>(sign->plateMiddle(0)->getFirstChild());
        ASSERT_NE(label, nullptr);
        const std::int32_t width = GuiFont::textWidth(manager->getFont(1), 0, label->textId, false, 1280);
        ASSERT_GT(width, 0);
        // The half width is rounded down in whole pixels before it becomes a float, and the
        // expected places need the same rounding. A width of 11 gives h = 5, so the ready ends
        // stand at -75 and 45.
        const float h = float(width >> 1);
        // Ready: 30 further out on the left than the refused plate, both from the ready ends.
        EXPECT_EQ(sign->plateLeft(0)->position.x, -40.0f - h - 30.0f);
        EXPECT_EQ(sign->plateRight(0)->position.x, 40.0f + h);
        EXPECT_EQ(sign->plateLeft(1)->position.x, -40.0f - h);
        EXPECT_EQ(sign->plateRight(1)->position.x, 40.0f + h);
        // The third plate is wider by 50 on both sides: with h = 5 its ends stand at -95 and 95.
        EXPECT_EQ(sign->plateLeft(2)->position.x, -40.0f - h - 50.0f);
        EXPECT_EQ(sign->plateRight(2)->position.x, 40.0f + h + 50.0f);
        // The icons sit 30 left of the text's left edge, inside the extra 30 that the ready plate
        // has on that side.
        EXPECT_EQ(sign->buttonGroup()->position.x, -(h + 30.0f));
        // The left gap between the text's left edge and the left piece stays the same.
        EXPECT_EQ(-h - sign->plateLeft(0)->position.x, 70.0f);
    }
    // An all-zero id keeps the text and its layout.
    GuiFieldActionSign* sign = named<GuiFieldActionSign>("#FldAcSign");
    const float left = sign->plateLeft(0)->position.x;
    const char zero[16] = {};
    sign->setActionText(zero);
    EXPECT_EQ(sign->plateLeft(0)->position.x, left);
    EXPECT_STREQ(sign->text(), "$sign_long");
}

TEST_F(GuiFieldHudScreensTest, TheCursorLooksAndFlashesBackToIdle) {
    const std::int32_t id = api::showFieldActionTargetCursor(3);
    frame();
    auto* cursor = dynamic_cast<GuiFieldActionTargetCursor*>(api::findProduct(id));
    ASSERT_NE(cursor, nullptr);
    for (std::int32_t i = 0; i < 5; ++i) frame();
    ASSERT_TRUE(cursor->isActive());
    // Kinds 2 to 5 show the lock marker with the reason icon of the same number, and kind 1 the
    // lock marker alone. The other kinds tried here, 0, 7 and -1, give the idle look.
    struct Look {
        std::int32_t kind;
        bool idle, lock;
        std::int32_t icon;  // the reason icon shown, 0 none
    } looks[] = {{3, false, true, 3}, {1, false, true, 0}, {5, false, true, 5}, {2, false, true, 2},
                 {0, true, false, 0}, {7, true, false, 0}, {-1, true, false, 0}, {4, false, true, 4}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.kind);
        // setKind takes the look over at once, without a frame and without the flash, even from a
        // locked kind to an idle one as from 2 to 0. The flash belongs to the update path used
        // further down.
        cursor->setKind(l.kind);
        EXPECT_EQ(hidden(cursor->idleMarker()), !l.idle);
        EXPECT_EQ(hidden(cursor->lockMarker()), !l.lock);
        EXPECT_TRUE(hidden(cursor->secondMarker()));
        for (std::int32_t k = 2; k <= 5; ++k) EXPECT_EQ(hidden(cursor->reasonIcon(k)), k != l.icon) << k;
    }
    // 3 -> 0: the lock and icon 31 stay until "action1" on the lock marker has run.
    cursor->setKind(3);
    // Both targets are idle kinds, and either must end the lock through the flash. The cursor is
    // locked with kind 3 again for each, since the round before left it idle.
    for (std::int32_t target : {0, 7}) {
        SCOPED_TRACE(target);
        cursor->setKind(3);
        api::setFieldActionTargetCursor({0, 0, 10, 1}, {0, 0, 0, 1}, target);
        EXPECT_EQ(cursor->look(), GuiFieldActionTargetCursor::kFlash);
        frame();
        EXPECT_TRUE(cursor->lockMarker()->isActionPlaying(GuiFieldActionTargetCursor::kFlashAction));
        EXPECT_FALSE(hidden(cursor->lockMarker()));
        EXPECT_FALSE(hidden(cursor->reasonIcon(3)));
        EXPECT_TRUE(hidden(cursor->idleMarker()));
        // Twelve frames are twice the length of "action1", so a flash that does not end shows as a
        // failed check and not as an endless loop.
        for (std::int32_t i = 0; i < 12 && cursor->look() == GuiFieldActionTargetCursor::kFlash; ++i) frame();
        EXPECT_EQ(cursor->look(), GuiFieldActionTargetCursor::kIdle);
        EXPECT_TRUE(hidden(cursor->lockMarker()));
        EXPECT_TRUE(hidden(cursor->reasonIcon(3)));
        EXPECT_FALSE(hidden(cursor->idleMarker()));
    }
    // A new kind during the flash ends the flash first.
    cursor->setKind(3);
    cursor->updateKind(0);
    frame();
    ASSERT_EQ(cursor->look(), GuiFieldActionTargetCursor::kFlash);
    // No frame runs between this call and the checks: the flash action must stop and icon 2
    // replace icon 3 within the call itself.
    cursor->setKind(2);
    EXPECT_EQ(cursor->look(), GuiFieldActionTargetCursor::kLocked);
    EXPECT_FALSE(cursor->lockMarker()->isActionPlaying(GuiFieldActionTargetCursor::kFlashAction));
    EXPECT_FALSE(hidden(cursor->reasonIcon(2)));
    EXPECT_TRUE(hidden(cursor->reasonIcon(3)));
    // The same kind every frame starts no flash.
    api::setFieldActionTargetCursor({0, 0, 10, 1}, {0, 0, 0, 1}, 2);
    EXPECT_EQ(cursor->look(), GuiFieldActionTargetCursor::kLocked);

    // A candidate's cursor has only its markers.
    api::showTargetCursorNamed("#cand01", 1);
    frame();
    auto* candidate = named<GuiFieldActionTargetCursor>("#cand01");
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->reasonIcon(2), nullptr);
    // Kind 4 would show a reason icon on the main cursor. This one has none to show, so the lock
    // marker alone must appear.
    candidate->setKind(4);
    EXPECT_FALSE(hidden(candidate->lockMarker()));
    EXPECT_TRUE(hidden(candidate->idleMarker()));
}

TEST_F(GuiFieldHudScreensTest, ACursorWithoutReasonIconsTouchesOnlyItsMarkers) {
    // Built while "gr_act_lock" is not there: the looks must not reach into other children.
    packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_tre_open", signBytes()}});
    // The base class steps are called by name to rebuild the manager on the package just set. The
    // fixture's own SetUp would put the full package back, with the lock resource in it.
    GuiScreenTest::TearDown();
    GuiScreenTest::SetUp();
    ASSERT_EQ(manager->getProvider(GuiFieldActionTargetCursor::kLockResource), nullptr);
    const std::int32_t id = api::showFieldActionTargetCursor(0x1000 | 3);
    frame();
    auto* cursor = dynamic_cast<GuiFieldActionTargetCursor*>(api::findProduct(id));
    ASSERT_NE(cursor, nullptr);
    std::int32_t children = 0;
    // Reason icons would be further children of the root, so exactly three children means that
    // none were made.
    for (GuiActionObject* c = cursor->getRoot()->getFirstChild(); c; c = c->getNextSibling()) ++children;
    EXPECT_EQ(children, 3) << "idle, second and lock markers";
    // Kinds 2 to 5 would each switch an icon. Here they may change the markers alone, and kind 0
    // must bring the idle marker back.
    for (std::int32_t kind : {2, 3, 4, 5, 0}) {
        cursor->setKind(kind);
        EXPECT_EQ(hidden(cursor->lockMarker()), kind == 0);
        EXPECT_EQ(hidden(cursor->idleMarker()), kind != 0);
    }
    EXPECT_EQ(sounds.played.back(), "system_click");
}

TEST_F(GuiFieldHudScreensTest, TheRimIsSharedInProportionFromFortyFiveDegrees) {
    // The arcs share 270 degrees and are laid from 45 in the order c, b, a. For 1, 1, 2 the total
    // is 4: c sweeps 135 from 45, b sweeps 67.5 from 180 and a sweeps 67.5 from 247.5. An empty
    // segment has no sweep but still starts where the one before it ended.
    struct Case {
        std::int32_t a, b, c;
        float sweepA, startA, sweepB, startB, sweepC, startC;  // degrees
    } cases[] = {
        {0, 0, 12, 0, 315, 0, 315, 270, 45},
        {1, 1, 2, 67.5f, 247.5f, 67.5f, 180, 135, 45},
        {3, 0, 0, 270, 45, 0, 45, 0, 45},
        {0, 0, 0, 0, 45, 0, 45, 0, 45},  // no total: nothing swept, nothing divided
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.a) + "," + std::to_string(k.b) + "," + std::to_string(k.c));
        // The gauge of the case before is not closed first, so the new values have to take effect
        // while it is still up.
        GuiEncountGauge* gauge = showGauge(k.a, k.b, k.c);
        ASSERT_NE(gauge, nullptr);
        ASSERT_NE(gauge->arc(2), nullptr);
        const float sweeps[3] = {k.sweepA, k.sweepB, k.sweepC}, starts[3] = {k.startA, k.startB, k.startC};
        for (std::int32_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(gauge->arc(i)->angle, sweeps[i] * kDeg, 1e-5f) << "arc " << i;
            EXPECT_NEAR(gauge->arc(i)->rotation.z, starts[i] * kDeg, 1e-5f) << "arc " << i;
            EXPECT_TRUE(std::isfinite(gauge->arc(i)->angle));
        }
        EXPECT_EQ(gauge->total(), k.a + k.b + k.c);
        EXPECT_NEAR(gauge->needle()->rotation.z, 135.0f * kDeg, 1e-5f) << "value 0";
    }
    // The running values re-lay the arcs of the live gauge.
    GuiEncountGauge* gauge = showGauge(0, 0, 12);
    const std::int32_t values[4] = {6, 0, 6, 0};
    api::setEncountGauge(values);
    // With 6, 0, 6 the first arc gets 270 * 6 / 12 = 135 degrees and starts at 180, after the 135
    // of the third arc and the empty second.
    EXPECT_NEAR(gauge->arc(0)->angle, 135.0f * kDeg, 1e-5f);
    EXPECT_NEAR(gauge->arc(0)->rotation.z, 180.0f * kDeg, 1e-5f);
    EXPECT_EQ(gauge->total(), 12);
}

TEST_F(GuiFieldHudScreensTest, TheNeedleTurnsWithItsValueAndGrowsWithItsLevel) {
    GuiEncountGauge* gauge = showGauge(10, 10, 20);
    ASSERT_NE(gauge, nullptr);
    struct Turn {
        // The angle is 135 - 270 * value / total with a total of 40, so 20 points straight up at
        // 0. Values outside 0 to 40 are held at the ends: -3 acts as 0 and 55 as 40.
        std::int32_t value;
        float degrees;
    } turns[] = {{0, 135}, {20, 0}, {40, -135}, {-3, 135}, {55, -135}};
    for (const Turn& t : turns) {
        gauge->setNeedle(t.value);
        EXPECT_NEAR(gauge->needle()->rotation.z, t.degrees * kDeg, 1e-5f) << t.value;
    }
    struct Length {
        // The level is held to 0 to 200 and gives a shaft length of 96 * level / 200, but at least
        // 1. The tip stands 10 beyond it: level 100 gives 48 and 58, level 0 gives 1 and 11.
        std::int32_t level;
        float tipY, shaftScale;
    } lengths[] = {{0, 11, 1}, {100, 58, 48}, {200, 106, 96}, {250, 106, 96}, {-5, 11, 1}};
    for (const Length& l : lengths) {
        gauge->setNeedleLength(l.level);
        EXPECT_FLOAT_EQ(gauge->needleTip()->position.y, l.tipY) << l.level;
        EXPECT_FLOAT_EQ(gauge->needleTip()->position.x, 0.0f) << "only y moves";
        EXPECT_FLOAT_EQ(gauge->needleShaft()->scaleY, l.shaftScale) << l.level;
        EXPECT_FLOAT_EQ(gauge->needleShaft()->scaleX, 1.0f);
    }
    // Without a total the needle stays at value 0's place.
    gauge->setSegments(0, 0, 0, 0);
    gauge->setNeedle(7);
    EXPECT_NEAR(gauge->needle()->rotation.z, 135.0f * kDeg, 1e-5f);
}

// A point of the dial taken through the five steps one by one lands where the one matrix
// the draw hands over puts it.
TEST_F(GuiFieldHudScreensTest, TheDrawTiltsTheDialUnderItsOwnCamera) {
    GuiEncountGauge* gauge = showGauge(1, 1, 2);
    ASSERT_NE(gauge, nullptr);
    // Twenty frames are more than the ten of the face's opening action.
    for (std::int32_t i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(gauge->isActive());
    const Vector root(640.0f, 526.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(gauge->getRoot()->position.x, root.x);
    EXPECT_FLOAT_EQ(gauge->getRoot()->position.y, root.y);

    // Height over width of the screen, 0.5625; its inverse is the aspect ratio handed to the
    // projection.
    const float a = 720.0f / 1280.0f;
    Matrix44 projection, camera, tilt;
    Varn::Kiva::Engine::Math::makePerspectiveDepth01(projection, 1.2217306f, 1.0f / a, -256.0f, 255.0f);
    // The angle of 1.2217306 is 70 degrees, so half of it is the 35 used for the distance. 640 * a
    // is 360, and at 360 / tan(35) the plane z = 0 exactly fills the view, one unit to a pixel.
    // The up vector points to negative y because screen y grows downwards.
    Varn::Kiva::Engine::Math::makeLookAtRH(camera, Vector(640, 360, -(640 * a) / std::tan(35.0f * kDeg), 1),
                                           Vector(640, 360, 0, 1), Vector(0, -1, 0, 0));
    tilt.makeRotationX(-80.0f * kDeg);
    const Matrix44 handed = gauge->drawTransform();
    for (const Vector& p : {Vector(640, 526, 0, 1), Vector(700, 500, 0, 1), Vector(560, 600, 0, 1)}) {
        // The tilt must turn about the dial's centre, so the point is moved to the origin, tilted
        // and moved back before camera and projection. Leaving out the move would swing the dial
        // about the screen's corner.
        Vector v(p.x - root.x, p.y - root.y, p.z, 1.0f), t;
        tilt.transformVector(t, v);
        t = Vector(t.x + root.x, t.y + root.y, t.z + root.z, t.w);
        Vector viewed, expected, got;
        camera.transformVector(viewed, t);
        projection.transformVector(expected, viewed);
        handed.transformVector(got, p);
        // These are values before the division by w, so the tolerance grows with w; it allows
        // about a thousandth of the normalised range.
        EXPECT_NEAR(got.x, expected.x, 1e-3f * std::fabs(expected.w) + 1e-3f);
        EXPECT_NEAR(got.y, expected.y, 1e-3f * std::fabs(expected.w) + 1e-3f);
        EXPECT_NEAR(got.w, expected.w, 1e-3f);
    }
    // The centre of the dial stays on the screen's vertical middle line.
    Vector centre;
    // The root's x of 640 is also the camera's x, so the centre must project to 0 whatever the
    // tilt.
    handed.transformVector(centre, root);
    EXPECT_NEAR(centre.x / centre.w, 0.0f, 1e-5f);

    // Compares what draw really hands to the render context with drawTransform, in the x and w
    // components of the four rows.
    gauge->draw(0);
    const Matrix44& sent = manager->getRenderContext().getViewProjection();
    for (std::int32_t r = 0; r < 4; ++r) {
        EXPECT_NEAR(sent[r].x, handed[r].x, 1e-4f);
        EXPECT_NEAR(sent[r].w, handed[r].w, 1e-4f);
    }
}

TEST_F(GuiFieldHudScreensTest, ClosingWhileOpeningPlaysTheOutActionAndStopsTheAlarm) {
    GuiEncountGauge* gauge = showGauge(1, 2, 3);
    ASSERT_NE(gauge, nullptr);
    // The close has to arrive during the opening, otherwise the test would check an ordinary
    // close.
    ASSERT_EQ(gauge->stateByte(), GuiProduct::kOpening);
    api::closeEncountGauge();
    EXPECT_EQ(gauge->stateByte(), GuiProduct::kClosing);
    EXPECT_TRUE(gauge->getRoot()->isAnyActionPlaying(3)) << "closes with its animation";
    ASSERT_FALSE(sounds.stopped.empty());
    EXPECT_EQ(sounds.stopped.back(), GuiManager::soundName(GuiEncountGauge::kAlarmSound));
    // The gauge is looked up by name in each round and not through the pointer, which is no longer
    // valid once the manager has removed it.
    for (std::int32_t i = 0; i < 30 && named<GuiEncountGauge>("#encount"); ++i) frame();
    EXPECT_EQ(named<GuiEncountGauge>("#encount"), nullptr) << "gone once closed";
}

// The enlarged font scales an item notice and switches its icons' second sampling on, and
// back off with the font.
TEST_F(GuiFieldHudScreensTest, TheLargeFontTakesTheItemIconsToTheSecondSampling) {
    const char name[16] = "it_potion";
    api::showReceiveMessageFor(0, name, 3000);
    frame();
    auto* notice = named<GuiFieldReceiveMessage>("#FldRMsg");
    ASSERT_NE(notice, nullptr);
    // The icons are collected once, before the font changes, so the same two objects are checked
    // with the font on and then off again.
    std::vector<GuiPrimitiveRectangle*> icons;
    for (GuiActionObject* c = notice->getRoot()->getFirstChild(); c; c = c->getNextSibling())
        if (c->partsId == 15004 || c->partsId == 15005) icons.push_back(dynamic_cast<GuiPrimitiveRectangle*>(c));
    ASSERT_EQ(icons.size(), 2u);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        manager->setLargeFont(on);
        frame();
        // The enlarged font scales by 4 / 3. The scale must return to exactly 1 when the font goes
        // off.
        EXPECT_FLOAT_EQ(notice->getRoot()->scaleX, on ? 1.3333334f : 1.0f);
        for (GuiPrimitiveRectangle* icon : icons) {
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->drawFlags & GuiPrimitiveRectangle::kDrawSecondSampling, on ? 0x80u : 0u);
        }
    }
}

TEST_F(GuiFieldHudScreensTest, ARefusalOfTheLockResourceStaysItsTimeAndTheFakeIconStays) {
    struct Case {
        std::int32_t type, part;
        bool sound;
    } cases[] = {{0, 16, true}, {1, 23, true}, {2, 28, false}, {3, 28, true}, {9, 23, true}};
    // Type 0 shows part 16, type 1 part 23, types 2 and 3 part 28, with type 2 silent. The unknown
    // type 9 behaves like type 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, so a beep from the notice before cannot pass for this one's.
        sounds.played.clear();
        api::showFieldActionNG(c.type, 1000);
        frame(0.0f);  // the one before goes
        auto* notice = named<GuiFieldActionNG>("#FldANG");
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->isTextForm());
        std::vector<std::int32_t> parts;
        for (GuiActionObject* p = notice->getRoot()->getFirstChild(); p; p = p->getNextSibling()) parts.push_back(p->partsId);
        // The order of the children matters as well: the reason comes first, then the notice's
        // pieces 0, 18 and 7.
        EXPECT_EQ(parts, (std::vector<std::int32_t>{c.part, 0, 18, 7}));
        EXPECT_EQ(notice->getRoot()->position.x, 640.0f);
        EXPECT_EQ(!sounds.played.empty() && sounds.played.back() == "system_beep01", c.sound);
    }
    // Active for its whole time, then it closes and goes.
    GuiFieldActionNG* notice = named<GuiFieldActionNG>("#FldANG");
    float active = 0.0f;
    // The time is counted before the frame that may end it. 1000 ms in steps of 16 needs 63
    // frames, hence 1008. The notice is read only while its name is still found, as it is gone
    // afterwards.
    for (std::int32_t i = 0; i < 200 && named<GuiFieldActionNG>("#FldANG"); ++i) {
        if (notice->isActive()) active += 16.0f;
        frame(0.016f);
    }
    EXPECT_EQ(named<GuiFieldActionNG>("#FldANG"), nullptr);
    EXPECT_NEAR(active, 1008.0f, 20.0f);

    // The fake icon: hidden while still opening it plays its closing; it outlives the
    // destruction of all screens.
    const std::int32_t icon = api::showFakeIcon(0);
    frame();
    GuiProduct* fake = api::findProduct(icon);
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(fake->stateByte(), GuiProduct::kOpening);
    fake->close(false);
    EXPECT_EQ(fake->stateByte(), GuiProduct::kClosing);
    EXPECT_TRUE(fake->getRoot()->isActionPlaying(3)) << "its closing animation, not at once";
    EXPECT_TRUE(fake->flags() & GuiProduct::kFlagKeepsRunning);
    // A new icon is shown because the first one is already closing and could go by itself, which
    // would prove nothing about destroyAllScreens.
    const std::int32_t again = api::showFakeIcon(0);
    manager->destroyAllScreens();
    frame();
    EXPECT_NE(api::findProduct(again), nullptr);
}

// The fake icon on "gr_load360": its pieces 12 and 2, then the caption 21, or 24 in Japanese.
TEST_F(GuiFieldHudScreensTest, TheFakeIconShowsItsPiecesAndTheCaptionOfTheLanguage) {
    for (std::int32_t language : {1, 0}) {
        SCOPED_TRACE(language);
        // The settings are reset, given the language and marked ready again before the icon is
        // made, since the caption is chosen from the language.
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
        const std::int32_t id = api::showFakeIcon(0);
        frame();
        GuiProduct* icon = api::findProduct(id);
        ASSERT_NE(icon, nullptr);
        std::vector<std::int32_t> parts;
        for (GuiActionObject* c = icon->getRoot()->getFirstChild(); c; c = c->getNextSibling()) parts.push_back(c->partsId);
        EXPECT_EQ(parts, (std::vector<std::int32_t>{12, 2, language == 0 ? 24 : 21}));
        api::hideFakeIcon();
        for (std::int32_t i = 0; i < 60 && api::findProduct(id); ++i) frame();
        EXPECT_EQ(api::findProduct(id), nullptr) << "hidden, it goes";
    }
}

// Without "gr_act_lock" the notice is its text on the plate 1365 (three seconds less one),
// centred, the treasure 20 pixels above the weapon; the item window writes its count in two
// places.
TEST_F(GuiFieldHudScreensTest, TheTextFormAndTheItemWindow) {
    grw::Resource plate;
    plate.components.push_back(guiNode(1, 1365, -1));
    // The order of the children is fixed by the checks below: back plate, front plate, then the
    // node at x 20 whose child is the label.
    plate.components.push_back(guiPrimitive(13651, 1365, 9651));
    plate.components.push_back(guiPrimitive(13652, 1365, 9652));
    plate.components.push_back(guiNode(1, 13653, 1365, 20, 8));
    plate.components.push_back(labelled(13654, 13653));
    plate.parts.push_back(guiNineGridPart(9651, 100, 40));
    plate.parts.push_back(guiNineGridPart(9652, 100, 40));
    grw::Resource menu;
    menu.components.push_back(guiNode(1, 1559, -1));
    grw::Component count = guiNode(6, 15591, 1559);
    grw::TextStyle glyphs;
    count.tail = grw::textStyle(glyphs);
    menu.components.push_back(count);
    menu.components.push_back(labelled(15592, 1559));
    packages()["system"] = package({{"gr103", systemWindowBytes()},
                                     {"gr_btlparts01", grw::writeResource(plate).bytes},
                                     {"gr_mainmenu", grw::writeResource(menu).bytes}});
    // Rebuilds the manager on the package without the lock resource. The text table is loaded
    // again afterwards for the new texts.
    GuiScreenTest::TearDown();
    GuiScreenTest::SetUp();
    texts_ = plainTable({{"$amng_weapon", "No weapon here"}, {"$amng_treasure", "Locked"}});
    ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
    std::map<std::int32_t, float> y;
    for (std::int32_t type : {0, 2}) {
        api::showFieldActionNG(type, 3000);
        frame(0.0f);
        auto* notice = named<GuiFieldActionNG>("#FldANG");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isTextForm());
        EXPECT_EQ(notice->displayTime(), 2000.0f);
        const std::int32_t width = GuiFont::textWidth(manager->getFont(1), 0,
                                                      dynamic_cast<GuiLabel*>(notice->getRoot()->getFirstChild()
                                                                                  ->getNextSibling()->getNextSibling()
                                                                                  ->getFirstChild())
                                                          ->textId,
                                                      false, 1280);
        // The plate leaves 20 on both sides of the text, and the back plate is 8 narrower than the
        // front. A text 100 wide gives 140 and 132, and the root stands at (1280 - 140) >> 1 =
        // 570.
        const std::int32_t m = width + 40;
        auto* back = dynamic_cast<GuiPrimitiveNineGrid*>(notice->getRoot()->getFirstChild());
        auto* front = dynamic_cast<GuiPrimitiveNineGrid*>(back->getNextSibling());
        EXPECT_EQ(back->width, m - 8);
        EXPECT_EQ(front->width, m);
        EXPECT_EQ(notice->getRoot()->position.x, float((1280 - m) >> 1));
        // Kept by type, so that the heights of the two notices can be compared after the loop: 350
        // for type 0 and 330 for type 2.
        y[type] = notice->getRoot()->position.y;
    }
    EXPECT_EQ(y[0], 350.0f);
    EXPECT_EQ(y[0] - y[2], 20.0f);
    // One second of display in the text form closes on the first active frame.
    api::showFieldActionNG(0, 1000);
    frame(0.0f);
    auto* quick = named<GuiFieldActionNG>("#FldANG");
    // With 1000 given, the second taken off leaves a display time of 0. The loop waits for the end
    // of the opening, and one further frame is enough for the notice to leave the active state.
    for (std::int32_t i = 0; i < 40 && quick->stateByte() == GuiProduct::kOpening; ++i) frame();
    frame();
    EXPECT_NE(quick->stateByte(), GuiProduct::kActive);

    api::createFieldItemMenu();
    frame();
    auto* items = named<GuiFieldItemMenu>("#FldItem");
    ASSERT_NE(items, nullptr);
    ASSERT_NE(items->getRoot(), nullptr);
    EXPECT_EQ(items->getRoot()->position.x, 1078.0f);
    EXPECT_EQ(items->getRoot()->position.y, 592.0f);
    // The count is padded with a space to two places, so 7 becomes " 7". A number with three
    // digits is written in full.
    for (auto [n, text] : {std::pair<std::int32_t, const char*>{7, " 7"}, {123, "123"}}) {
        api::setFieldItemMenuCursor(n);
        EXPECT_STREQ(items->countText(), text);
    }
    api::setFieldItemMenuItem(FixedName::fromText("$amng_weapon"));
    EXPECT_STREQ(dynamic_cast<GuiLabel*>(items->getRoot()->getFirstChild()->getNextSibling())->textId, "No weapon here");
}

TEST_F(GuiFieldHudScreensTest, TheCinematicActionSignIsTheFirstLiveEventSignWithItsSound) {
    // The list is compared as a whole, so earlier sounds must go first; showing the sign has to
    // play this one sound and nothing else.
    sounds.played.clear();
    api::showCinematicActionSign();
    frame();
    GuiLiveEventSign* sign = named<GuiLiveEventSign>("#LiveEventSign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->getKind(), 1);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"system_cine_act"}));
}

TEST_F(GuiFieldHudScreensTest, LiveEventSignsTheirIconsPulsesAndClose) {
    effect::testing::setStandInHandles(true);
    // Both lists are emptied so that the first case counts its own effects and calls alone.
    effect::testing::takeStandInCalls();
    effect::testing::takePlayedEffects();
    // Types 0, 1 and 3 behave alike. Type 2 plays its effect in category 7 and does not keep
    // running. Type 4 plays no free effect; it carries a 3D icon instead, and its badge sits lower
    // at 112.
    struct Case {
        std::int32_t type;
        bool keepsRunning, freeEffect;
        std::int32_t category;
        float badgeY;
    } cases[] = {{1, true, true, 8, 98}, {2, false, true, 7, 98}, {3, true, true, 8, 98}, {4, true, false, 0, 112},
                 {0, true, true, 8, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        api::showLiveEventSign(c.type);
        frame();
        GuiLiveEventSign* sign = named<GuiLiveEventSign>("#LiveEventSign");
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->getKind(), c.type);
        EXPECT_EQ((sign->flags() & GuiProduct::kFlagKeepsRunning) != 0, c.keepsRunning);
        const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
        EXPECT_EQ(played.size(), c.freeEffect ? 1u : 0u);
        if (c.freeEffect && !played.empty()) {
            EXPECT_EQ(played[0].resourceName, FixedName::fromText("m_relive_icon"));
            EXPECT_EQ(played[0].category, c.category);
            EXPECT_GE(sign->effectHandle(), 0);
        } else {
            ASSERT_NE(sign->icon3D(), nullptr);
            EXPECT_EQ(sign->icon3D()->position.x, 104.0f);
            EXPECT_EQ(sign->icon3D()->position.y, 120.0f);
        }
        ASSERT_NE(sign->getRoot()->getFirstChild(), nullptr);
        EXPECT_EQ(sign->getRoot()->getFirstChild()->position.y, c.badgeY);
        // A second show of another type keeps the sign held.
        api::showLiveEventSign(c.type == 1 ? 2 : 1);
        frame();
        EXPECT_EQ(named<GuiLiveEventSign>("#LiveEventSign"), sign);
        // The handle is saved before hiding, because closing sets the sign's own to -1 and the
        // finish call could then not be matched to it.
        const std::int32_t handle = sign->effectHandle();
        // Drops the calls made while showing, so the search below sees those of the close alone.
        effect::testing::takeStandInCalls();
        api::hideLiveEventSign();
        if (c.freeEffect) {
            const std::vector<effect::testing::StandInCall> calls = effect::testing::takeStandInCalls();
            bool finished = false;
            // Any call on this handle whose name contains "finish" is accepted, so the check does
            // not depend on one exact function.
            for (const auto& call : calls) finished |= call.handle == handle && std::string(call.call).find("finish") != std::string::npos;
            EXPECT_TRUE(finished) << "closing finishes its effect";
            EXPECT_EQ(sign->effectHandle(), -1);
        }
        for (std::int32_t i = 0; i < 30 && named<GuiLiveEventSign>("#LiveEventSign"); ++i) frame();
        EXPECT_EQ(named<GuiLiveEventSign>("#LiveEventSign"), nullptr) << "gone once closed";
    }
    // Two pulses restart "input", then the sign loops again.
    api::showLiveEventSign(0);
    for (std::int32_t i = 0; i < 5; ++i) frame();
    GuiLiveEventSign* sign = named<GuiLiveEventSign>("#LiveEventSign");
    ASSERT_NE(sign, nullptr);
    // The root is given an "input" action by hand, so that the pulse has something to play.
    GuiAction* input = GuiAction::createDefaultIn(GuiLiveEventSign::kInputAction);
    sign->getRoot()->addAction(input);
    api::updateLiveEventSign();
    // The second pulse comes while the first is still running; it must start the action again and
    // leave the sign pulsing.
    api::updateLiveEventSign();
    EXPECT_TRUE(sign->isPulsing());
    EXPECT_TRUE(sign->getRoot()->isActionPlaying(GuiLiveEventSign::kInputAction));
    for (std::int32_t i = 0; i < 30 && sign->isPulsing(); ++i) frame();
    EXPECT_FALSE(sign->isPulsing());
    EXPECT_FALSE(sign->getRoot()->isActionPlaying(GuiLiveEventSign::kInputAction));
    effect::testing::setStandInHandles(false);
}

}  // namespace
}  // namespace vireo::gui::test
