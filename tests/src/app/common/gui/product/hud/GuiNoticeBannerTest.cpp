// The notice banner over writer-made battle parts: the part and texts each type takes, the
// count line of type 3 (and a part short of children), dismissal by decide, and display
// times, through the facade's notice routine.
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiBattleStartMessage.h>
#include <app/common/io/Hid.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Component type 5 is the kind the lookups below cast to GuiLabel, and it carries a text style as
// its tail. The default style is enough here because the tests read texts and flags and measure
// nothing.
grw::Component label(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

// Part 810: labels 850 (message), 1024, 1030, 1057 (title). Part 2117: a title line, a plate,
// the title frame (two labels), the message and the count; 2118 and 2119 are its first two.
grw::Resource bannerParts(bool fullCountPart) {
    // Children are found by their place under the parent as well as by id, so the order of these
    // pushes is part of the test data. Under 2117 the direct children come out as 2118, 2119,
    // 2120, 2121, 2122, 2123.
    grw::Resource r;
    r.stamp = 2009061901;
    r.components.push_back(guiNode(1, 810, -1));
    for (const std::int32_t id : {850, 1024, 1030, 1057}) r.components.push_back(label(id, 810));
    r.components.push_back(guiNode(1, 2117, -1));
    r.components.push_back(label(2118, 2117));
    r.components.push_back(label(2119, 2117));
    // Without this block part 2117 keeps two children, which is the short part that one test
    // builds from. With it, 2125 and 2126 hang under the frame 2121 and do not count as children
    // of 2117, so the message stays next to last and the count last.
    if (fullCountPart) {
        r.components.push_back(guiNode(1, 2120, 2117));  // the count's plate
        r.components.push_back(guiNode(1, 2121, 2117));  // the title frame
        r.components.push_back(label(2125, 2121));
        r.components.push_back(label(2126, 2121));
        r.components.push_back(label(2122, 2117));  // message
        r.components.push_back(label(2123, 2117));  // count
    }
    return r;
}

// Type 1's own resource: part 0 with two of its title labels (120, 162).
grw::Resource ownParts() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 0, -1));
    r.components.push_back(label(120, 0));
    r.components.push_back(label(162, 0));
    return r;
}

// The crafting results' parts: 2260 with a frame holding a label (the title) and a label
// child (the message).
grw::Resource craftParts() {
    // The title label sits one level below the part, inside 2261, while the message label is a
    // direct child. The crafting check at the end of the tests relies on that difference in depth.
    grw::Resource r;
    r.components.push_back(guiNode(1, 2260, -1));
    r.components.push_back(guiNode(1, 2261, 2260));
    r.components.push_back(label(2262, 2261));
    r.components.push_back(label(2263, 2260));
    return r;
}

// The fixture packs the parts into the "system" package, loads a small text table and puts its own
// pad behind the input hub. Tests then call the facade, look the banner up by the id it answers,
// and read labels and flags from the banner's part.
class GuiNoticeBannerTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries = {
            {"gr103", systemWindowBytes()}, {"gr_btlparts01", grw::writeResource(bannerParts(true)).bytes}};
        // The flag is read here, so a derived fixture has to set it before it calls this SetUp.
        // While it is false, "gr_bmission" and "gr_mainmenu" are absent, and the missing-parts
        // test depends on that.
        if (withOwnParts) {
            entries.push_back({"gr_bmission", grw::writeResource(ownParts()).bytes});
            entries.push_back({"gr_mainmenu", grw::writeResource(craftParts()).bytes});
        }
        packages()["system"] = package(entries);
        GuiSystemWindowTest::SetUp();
        // The texts differ from one another, so a label that shows the wrong entry fails by its
        // text. For example, a notice of type 2 with extra 5 must read "Far land" and with extra 0
        // "New area".
        texts = plainTable({{"$amhc_newarea4", "Far land"}, {"$amhc_newarea", "New area"}, {"$fl_get_frag", "Fragment"},
                            {"$pre_mtxt_01", "Ambush"}, {"$pre_attack", "They strike first"},
                            {"$fl_get_item", "Got"}, {"$m_res_fl_cpget", "Count"}, {"$abm_title1", "Bond"},
                            {"$shop_68", "Upgraded"}});
        // The table's bytes are a member, so they stay alive until after TearDown has reset the
        // table.
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The confirm mask is a global that outlives the test, so its old value is kept and put
        // back in TearDown. The value 0x20 set here is the bit that the decide test presses.
        savedConfirm = io::confirmButtonMask;
        io::confirmButtonMask = 0x20;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::setHid(nullptr);
        // The pad is the test's own: the hub must not delete it.
        hub.pads[0] = nullptr;
        // The table is reset while the buffer it was loaded from still exists.
        api::resetTextTable();
        GuiSystemWindowTest::TearDown();
    }
    // Gives null both for an unknown id and for a product of another class. The tests call it
    // straight after showNotice with no frame between, so a banner can be found before its first
    // update.
    GuiBattleStartMessage* banner(std::int32_t id) {
        return dynamic_cast<GuiBattleStartMessage*>(manager->findProduct(id, true));
    }
    // A missing node, a node that is not a label and a label without a text all read as an empty
    // string. Comparing with a non-empty text therefore also proves that the label exists.
    static const char* text(GuiActionObject* part, std::int32_t id) {
        GuiActionObject* found = GuiActionObject::findById(part, id);
        auto* l = found && found->asComponent() ? dynamic_cast<GuiLabel*>(found->asComponent()) : nullptr;
        return l && l->textId ? l->textId : "";
    }
    // A missing node counts as not hidden, so a true answer proves that the node is there and
    // carries the flag.
    static bool hidden(GuiActionObject* part, std::int32_t id) {
        GuiActionObject* found = GuiActionObject::findById(part, id);
        return found && (found->flags & kObjectHidden);
    }
    // Runs up to 100 frames and stops as soon as the banner is active. A failed ASSERT here leaves
    // this helper alone, and the calling test goes on.
    void activate(GuiBattleStartMessage* b) {
        for (int i = 0; i < 100 && b->stateByte() != GuiProduct::kActive; ++i) frame();
        ASSERT_EQ(b->stateByte(), GuiProduct::kActive);
    }
    bool withOwnParts = false;
    std::vector<std::uint8_t> texts;
    io::Hid hub;
    io::PadState pad;
    std::uint32_t savedConfirm = 0;
};

// Each row is built through the facade and checked before a frame runs, so the texts must already
// be in place when showNotice returns. The rows with types 0 and 26 pass "a new place" but expect
// the table's own message, which shows that those types ignore the caller's text.
TEST_F(GuiNoticeBannerTest, EachTypeShowsItsTitleAndMessageOnItsPart) {
    struct Case {
        std::int32_t type, extra;
        const char* title;
        const char* message;
        bool dismissable;
    } cases[] = {
        {0, 0, "Ambush", "They strike first", false},
        {26, 0, "Ambush", "They strike first", false},
        {2, 5, "Far land", "a new place", false},
        {2, 0, "New area", "a new place", false},
        {5, 0, "Got", "a new place", true},
        {21, 0, "Got", "a new place", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::int32_t id = api::showNotice(c.type, 1000, "a new place", c.extra, 4, false);
        GuiBattleStartMessage* b = banner(id);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->part(), nullptr);
        EXPECT_EQ(b->part()->partsId, 810);
        // All three labels take the same title, so a part must not be left with one of them unset.
        for (const std::int32_t label : {1024, 1030, 1057}) EXPECT_STREQ(text(b->part(), label), c.title) << label;
        EXPECT_STREQ(text(b->part(), 850), c.message);
        // Dismissal shows in the product's flags: a notice that decide can close is focusable, as
        // type 5 is here, and the others in the table are not.
        EXPECT_EQ((b->flags() & GuiProduct::kFlagFocusable) != 0, c.dismissable);
        EXPECT_EQ(b->stateByte(), GuiProduct::kOpening);
    }
    // Type 22 sits lower, type 21 higher, the others in the middle.
    EXPECT_FLOAT_EQ(banner(api::showNotice(22, 1000, "x", 0, 4, false))->part()->position.y, 420.0f);
    EXPECT_FLOAT_EQ(banner(api::showNotice(21, 1000, "x", 0, 4, false))->part()->position.y, 240.0f);
    // A null text takes the banner's name.
    EXPECT_STREQ(banner(api::showNotice(5, 1000, nullptr, 0, 4, false))->text(), "#NoticeG");
}

// The fourth argument is the count for this type. With 2 the last child reads "Count" and its
// plate shows; with 0 both are hidden while the message stays.
TEST_F(GuiNoticeBannerTest, TypeThreeShowsItsCountLineOnlyWithACount) {
    GuiBattleStartMessage* b = banner(api::showNotice(3, 2000, "Shard", 2, 4, false));
    ASSERT_NE(b, nullptr);
    GuiActionObject* part = b->part();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->partsId, 2117);
    EXPECT_FLOAT_EQ(part->position.y, 280.0f);
    // The two title labels are children of the frame 2121, so the title has to be set one level
    // below the part.
    EXPECT_STREQ(text(part, 2125), "Fragment");
    EXPECT_STREQ(text(part, 2126), "Fragment");
    EXPECT_STREQ(text(part, 2122), "Shard");
    EXPECT_STREQ(text(part, 2123), "Count");
    EXPECT_STREQ(text(part, 2118), "") << "the first children keep their texts";
    EXPECT_FALSE(hidden(part, 2120));

    // The second notice is another banner with a part of its own, so both pointers are taken again
    // before anything is read.
    b = banner(api::showNotice(3, 2000, "Shard", 0, 4, false));
    part = b->part();
    EXPECT_TRUE(hidden(part, 2120)) << "the count's plate";
    EXPECT_TRUE(hidden(part, 2123)) << "the count";
    EXPECT_STREQ(text(part, 2122), "Shard");
}

TEST_F(GuiNoticeBannerTest, ACountPartShortOfChildrenShowsWhatItHas) {
    // The provider is given a pointer into this buffer, and the banner a pointer to the provider.
    // Both locals must therefore outlive the banner, which is why the test destroys it and runs a
    // frame before it returns.
    std::vector<std::uint8_t> bytes = grw::writeResource(bannerParts(false)).bytes;
    GuiResourceProvider shortParts(bytes.data(), bytes.size(), 0);
    ASSERT_TRUE(shortParts.isValid());
    // Taken and dropped before the build, so that the count further down is about this build.
    reports();
    auto* b = new GuiBattleStartMessage();
    // The facade would pick the resource by itself, so the banner is made by hand and given the
    // short parts before build is called.
    b->setProvider(&shortParts);
    const char name[16] = "#NoticeG";
    b->build(3, 1000, name, "Shard", 0);
    ASSERT_NE(b->part(), nullptr);
    // Two children: the next-to-last (the first) takes the message, the last is hidden.
    EXPECT_STREQ(text(b->part(), 2118), "Shard");
    EXPECT_TRUE(hidden(b->part(), 2119));
    // One line for the whole build, though the part lacks several children.
    EXPECT_EQ(count(reports(), "2 children of 4"), 1);
    manager->destroyProduct(b->getId(), false);
    frame();
}

// Type 13 takes its part from the crafting resource, which this fixture leaves out. The banner
// must still be a working product: it has an id, a root without children, and a normal life from
// opening to removal.
TEST_F(GuiNoticeBannerTest, MissingCraftingPartsGiveAnEmptyBannerWithOneReport) {
    reports();
    const std::int32_t id = api::showNotice(13, 1000, "Blade", 0, 4, false);
    GuiBattleStartMessage* b = banner(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->part(), nullptr);
    EXPECT_EQ(b->getRoot()->getFirstChild(), nullptr);
    EXPECT_EQ(count(reports(), "resource slot 26 is missing"), 1);
    activate(b);  // it still opens, shows nothing and closes in its time
    for (int i = 0; i < 80 && manager->findProduct(id, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
}

// Four notices cover the pairs of timed or untimed and dismissable or not. A time of -1 means that
// no time closes the banner.
TEST_F(GuiNoticeBannerTest, DisplayTimesAndDecide) {
    // -1, not dismissable: it stays until the next notice of the name replaces it.
    const std::int32_t kept = api::showNotice(0, -1, "x", 0, 4, false);
    GuiBattleStartMessage* b = banner(kept);
    activate(b);
    // A banner that cannot be dismissed has no listener at all; the dismissable one further down
    // has the shared listener of the class.
    EXPECT_EQ(b->getListener(), nullptr);
    // Far beyond the 1000 ms case at the end of this test, which is gone well within 200 frames.
    for (int i = 0; i < 600; ++i) frame();
    EXPECT_EQ(b->stateByte(), GuiProduct::kActive);
    const std::int32_t next = api::showNotice(5, 1000, "y", 0, 4, false);
    // The replaced banner is looked up after a frame, since its removal is not expected within the
    // showNotice call itself.
    frame();
    EXPECT_EQ(manager->findProduct(kept, true), nullptr);

    // Dismissable, 1000 ms: decide closes it on the next update, whatever the time.
    b = banner(next);
    activate(b);
    EXPECT_EQ(b->getListener(), &GuiBattleStartMessage::hidListener());
    // Shows that the time has not run out, so the closing checked below must come from decide.
    EXPECT_LT(b->elapsed(), 1000.0f);
    // The bit matches the confirm mask from SetUp. It is cleared right after handleInput so that
    // later frames do not see the same press again.
    pad.pressed = 0x20;
    manager->handleInput();
    pad.pressed = 0;
    // An update of zero length adds no time, which rules the timer out as the cause of the
    // closing.
    b->update(0.0f);
    EXPECT_EQ(b->stateByte(), GuiProduct::kClosing);

    // Dismissable, -1: decide ends it too.
    b = banner(api::showNotice(4, -1, "z", 0, 4, false));
    activate(b);
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(b->stateByte(), GuiProduct::kActive);
    // The end is asked for directly here, without the pad, and takes effect at the next frame.
    b->expire();
    frame();
    EXPECT_EQ(b->stateByte(), GuiProduct::kClosing);

    // 1000 ms run out by themselves.
    const std::int32_t timed = api::showNotice(12, 1000, "w", 0, 4, false);
    b = banner(timed);
    activate(b);
    // After 59 frames the 1000 ms must not have run out yet. The loop after it leaves 80 more
    // frames for the rest of the time and for the closing.
    for (int i = 0; i < 59; ++i) frame();
    EXPECT_EQ(b->stateByte(), GuiProduct::kActive);
    for (int i = 0; i < 80 && manager->findProduct(timed, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(timed, true), nullptr);
}

// Runs the same setup with the two extra resources packed, so that types with parts of their own
// can be built.
class GuiNoticeBannerOwnPartsTest : public GuiNoticeBannerTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which reads the flag while it fills the package.
        withOwnParts = true;
        GuiNoticeBannerTest::SetUp();
    }
};

// Type 1 builds from part 0 of its own resource and type 13 from the crafting part, so the ids
// checked here tell which resource was used.
TEST_F(GuiNoticeBannerOwnPartsTest, TypeOneAndTheCraftingTypesBuildFromTheirOwnResources) {
    GuiBattleStartMessage* b = banner(api::showNotice(1, 1000, "x", 0, 4, false));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->part(), nullptr);
    EXPECT_EQ(b->part()->partsId, 0);
    // Type 1 is centred from the screen width, while the crafting banner below is checked against
    // the fixed point (640, 278).
    EXPECT_FLOAT_EQ(b->part()->position.x, float(util::getScreenWidth() / 2));
    EXPECT_STREQ(text(b->part(), 120), "Bond");
    EXPECT_STREQ(text(b->part(), 162), "Bond");
    EXPECT_EQ(b->getType(), 1);

    b = banner(api::showNotice(13, -1, "Blade +1", 0, 4, false));
    ASSERT_NE(b->part(), nullptr);
    EXPECT_EQ(b->part()->partsId, 2260);
    EXPECT_FLOAT_EQ(b->part()->position.x, 640.0f);
    EXPECT_FLOAT_EQ(b->part()->position.y, 278.0f);
    EXPECT_STREQ(text(b->part(), 2262), "Upgraded") << "a child's label takes the title";
    EXPECT_STREQ(text(b->part(), 2263), "Blade +1") << "a label child takes the message";
    EXPECT_TRUE(b->flags() & GuiProduct::kFlagFocusable);
}

}  // namespace
}  // namespace vireo::gui::test
