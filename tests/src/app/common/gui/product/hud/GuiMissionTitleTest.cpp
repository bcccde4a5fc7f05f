// The mission title on a started GUI over fixture packages: its tree by text and type (the
// performance banner and its sign by the resource's stamp, the battle mission banners and the
// title's own plate as their fallback), its duration of active time, the decide that cuts it
// short and the manager's one kept title.
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiMissionTargetIcon.h>
#include <app/common/gui/product/hud/GuiMissionTitle.h>
#include <app/common/io/Hid.h>
#include <writers/GuiResourceWriter.h>

#include <string>
#include <vector>

#include "../../GuiPackageFixture.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace GuiMissionTitleTest_ {
namespace {

namespace gr = guiresource;

// One component of a test tree. A parent of -1 makes it a root, and the list order fixes the order
// of siblings, which the label checks rely on.
struct Node {
    std::uint32_t type;
    std::int32_t id, parent;
};

// A resource of components; type 6 nodes are glyph-font labels.
std::vector<std::uint8_t> tree(const std::vector<Node>& nodes, std::int32_t stamp = 0) {
    gr::Resource r;
    // The stamp belongs to the whole resource, not to a node. The banner cases vary only this
    // number to get the title with or without its sign.
    r.stamp = stamp;
    for (const Node& n : nodes) {
        gr::Component c;
        c.type = n.type;
        c.id = n.id;
        c.parentId = n.parent;
        // Only the label types get a text style as their tail; the other types keep the default
        // one.
        if (n.type == 5 || n.type == 6) c.tail = gr::textStyle(gr::TextStyle{});
        r.components.push_back(c);
    }
    return gr::writeResource(r).bytes;
}

// The own plate: parts 0 with two glyph labels (one of parts 161) under a frame.
std::vector<std::uint8_t> ownPlate() { return tree({{1, 0, -1}, {6, 161, 0}, {1, 2, 0}, {6, 3, 2}}); }
// The banner 272: six glyph labels under it (five lines and the sign).
std::vector<std::uint8_t> banner(std::int32_t stamp) {
    return tree({{1, 272, -1}, {6, 1, 272}, {6, 2, 272}, {6, 3, 272}, {6, 4, 272}, {6, 5, 272}, {6, 6, 272}}, stamp);
}
// Type 1's banner 246: its labels in the subtree of its second child.
std::vector<std::uint8_t> missionBanner() {
    // 246 has the children 247 and 248, and all three labels lie below 248, with 285 one level
    // deeper inside 249. Walked in tree order they come out as 274, 285, 286. The title is
    // expected to fill the first two and leave 286 empty.
    return tree({{1, 246, -1}, {1, 247, 246}, {1, 248, 246}, {6, 274, 248}, {1, 249, 248}, {6, 285, 249}, {6, 286, 248}});
}

// The target plate 1354 at x 300: the two nine-grids that frame the caption and the caption
// label (or none).
std::vector<std::uint8_t> targetPlate(bool caption) {
    gr::Resource r;
    // The returned reference points into the vector, so it holds only until the next component is
    // pushed. Each caller therefore sets the tail in the same statement as the call.
    auto node = [&](std::uint32_t type, std::int32_t id, std::int32_t parent, float x) -> gr::Component& {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        c.position[0] = x;
        r.components.push_back(c);
        return r.components.back();
    };
    node(1, 1354, -1, 300.0f);
    const std::int32_t borders[4] = {8, 8, 8, 8};
    gr::Image image;
    image.texture = "plate";
    image.width = 160;
    image.height = 40;
    // Both frames name the same part 8, so both start at the image's width of 160. The growth
    // check later measures from that number.
    node(0, 1355, 1354, 0.0f).tail = gr::primitiveTail(8);
    node(0, 1356, 1354, 0.0f).tail = gr::primitiveTail(8);
    if (caption) node(6, 1357, 1354, 10.0f).tail = gr::textStyle(gr::TextStyle{});
    r.parts = {{5, 8, gr::nineGridPart(image, borders)}};
    return gr::writeResource(r).bytes;
}

// Records the names in the order they are played, so a test can clear the list and then check
// exactly what one action caused. Stops are ignored.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Holds the manager by raw pointer. A test that loops over cases deletes it after each case and
// sets the pointer to null, so the delete in TearDown then does nothing.
class GuiMissionTitleTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        // The product ids are created before a test builds its manager and destroyed only after
        // that manager has been deleted.
        ASSERT_TRUE(createProductIds());
        setGuiSoundPort(&sounds);
        // The hub points at the fixture's own pad, so a test presses a button just by writing to
        // pad.pressed.
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The confirm mask is a global. It is set to a known bit for the test and put back in
        // TearDown, so later tests see their own value.
        savedConfirm = io::confirmButtonMask;
        io::confirmButtonMask = 0x20;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    // Packages must be in place before the manager is initialized, so they are stored first. An
    // empty list registers no "system" package at all, which is how the case without an own
    // resource is made. Texts are loaded by the tests afterwards.
    void start(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
        if (!entries.empty()) packages()["system"] = package(entries);
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        frame();
    }
    // The step is in seconds, while a title's duration and timer count milliseconds: frame(0.1f)
    // adds 100 to an active title's timer.
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    // Gives null both when no such product exists and when the product found has another type.
    GuiMissionTitle* title() { return dynamic_cast<GuiMissionTitle*>(manager->findProductByName("#MISTITLE", true)); }
    // The texts of the glyph labels of a subtree, in tree order.
    static void labelTexts(GuiActionObject* object, std::vector<std::string>* out) {
        // Siblings are walked by the loop and children by recursion, so a label comes before its
        // own children and these before its next sibling. A null object ends the walk, which also
        // covers empty subtrees.
        for (; object; object = object->getNextSibling()) {
            // Each entry reads "id=text". A label that was given no text still appears, as "286=",
            // so the checks also prove which labels were left alone.
            if (GuiFontLabel* label = util::asFontLabel(object))
                out->push_back(std::to_string(object->partsId) + "=" + (label->textId ? label->textId : ""));
            labelTexts(object->getFirstChild(), out);
        }
    }
    std::vector<std::string> labels() {
        // A missing title gives the same empty list as a title without labels, so callers assert
        // that the title exists first.
        std::vector<std::string> out;
        if (GuiMissionTitle* t = title()) labelTexts(t->getRoot(), &out);
        return out;
    }

    GuiManager* manager = nullptr;
    Sounds sounds;
    io::Hid hub;
    io::PadState pad;
    std::uint32_t savedConfirm = 0;
};

TEST_F(GuiMissionTitleTest, TheTreeFollowsTheTextAndTheType) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
        const char* text;
        std::int32_t type;
        std::int32_t rootParts;
        float x, y;
        std::vector<std::string> labels;
    };
    // Each row changes one condition. Type 1 takes root 246 when its banner exists and falls back
    // to root 0 otherwise, while "$abcb_perf" takes 272 for type 1 and type 0 alike. The stamp
    // must be greater than the threshold: equal to it gives four lines and an empty sixth label,
    // one more gives five lines and the sign.
    const std::vector<Case> cases = {
        {"own plate, any other type", {{"gr_mission3", ownPlate()}}, "Reach the gate", 0, 0, 640, 300,
         {"161=Reach the gate", "3=Reach the gate"}},
        {"type 1 without gr_bmission falls back", {{"gr_mission3", ownPlate()}}, "Hold", 1, 0, 640, 300,
         {"161=Hold", "3=Hold"}},
        {"type 1 banner, labels of the second child only",
         {{"gr_mission3", ownPlate()}, {"gr_bmission", missionBanner()}}, "Hold", 1, 246, 640, 360,
         {"274=Hold", "285=Hold", "286="}},
        {"the performance banner whatever the type, stamped after the threshold",
         {{"gr_mission3", ownPlate()}, {"gr_cinematic", banner(GuiMissionTitle::kBannerSignStamp + 1)}}, "$abcb_perf",
         1, 272, 640, 360, {"1=Perform", "2=Perform", "3=Perform", "4=Perform", "5=Perform", "6=Signed"}},
        {"an older banner: four lines, no sign",
         {{"gr_mission3", ownPlate()}, {"gr_cinematic", banner(GuiMissionTitle::kBannerSignStamp)}}, "$abcb_perf", 0,
         272, 640, 360, {"1=Perform", "2=Perform", "3=Perform", "4=Perform", "5=", "6="}},
        {"no own resource: an empty frame", {}, "Reach the gate", 0, -1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.entries);
        const std::vector<std::uint8_t> texts =
            plainTable({{"$abcb_perf", "Perform"}, {"$abcb_sign", "Signed"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        // The pair true, false asks for a title that destroys itself and takes no input. The tree
        // is checked right after this call with no frame in between, so it has to be complete when
        // the call returns.
        manager->createMissionTitle(c.text, 1000, true, false, c.type, false);
        GuiMissionTitle* t = title();
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->getRoot(), nullptr);
        EXPECT_EQ(t->getRoot()->partsId, c.rootParts);
        EXPECT_EQ(t->getRoot()->position.x, c.x);
        EXPECT_EQ(t->getRoot()->position.y, c.y);
        EXPECT_EQ(labels(), c.labels);
        EXPECT_NE(t->flags() & GuiProduct::kFlagFront, 0u);
        EXPECT_EQ(t->getDrawLayer(), 8u);
        api::resetTextTable();
        delete manager;
        manager = nullptr;
        setGuiManager(nullptr);
        // Needed for the last row: start() leaves the packages untouched when it gets no entries,
        // so without this the title would still find the previous row's banner.
        packages().clear();
    }
}

// With the caption flag the own resource's caption part 164 joins the tree, its first label
// showing the database's caption record formatted; without the flag, the part or a record
// there is no caption line.
TEST_F(GuiMissionTitleTest, TheCaptionLineComesFromTheDatabasesCaptionRecord) {
    struct Case {
        const char* name;
        bool flag, part, record;
        bool shown;
    } const cases[] = {
        {"flag, part and record", true, true, true, true},
        {"no flag", false, true, true, false},
        {"no caption part", true, false, true, false},
        {"no record", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Node> nodes = {{1, 0, -1}, {6, 161, 0}, {1, 2, 0}, {6, 3, 2}};
        // Part 164 is a second root in the resource, not a child of part 0. Finding it below the
        // title's root later therefore shows that the title attached it.
        if (c.part) nodes.insert(nodes.end(), {{1, 164, -1}, {6, 1641, 164}});
        start({{"gr_mission3", tree(nodes)}});
        const std::vector<std::uint8_t> texts = plainTable({{"$cap_fmt", "Stage \xf4\x40"}, {"$cap_arg", "North"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        // The record is set before the title is created, because the caption is checked straight
        // after creation. A default record stands for having none.
        db::testing::setTitleCaptionRecord(
            GuiMissionTitle::kCaptionRecord,
            c.record ? db::TitleCaptionRecord{FixedName::fromText("$cap_fmt"), FixedName::fromText("$cap_arg"), 0}
                     : db::TitleCaptionRecord{});
        manager->createMissionTitle("Reach the gate", 1000, true, false, 0, c.flag);
        GuiMissionTitle* t = title();
        ASSERT_NE(t, nullptr);
        GuiActionObject* part = GuiActionObject::findById(t->getRoot(), 164);
        EXPECT_EQ(part != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(std::string(t->captionText()), "Stage North");
            GuiFontLabel* label = util::asFontLabel(part->getFirstChild());
            ASSERT_NE(label, nullptr);
            // This compares pointers, not characters: the label shows the title's own caption
            // buffer, so that buffer has to live as long as the label uses it.
            EXPECT_EQ(label->textId, t->captionText());
        } else {
            EXPECT_STREQ(t->captionText(), "");
        }
        // The record is global state and would otherwise stay set for later tests.
        db::testing::setTitleCaptionRecord(GuiMissionTitle::kCaptionRecord, db::TitleCaptionRecord{});
        api::resetTextTable();
        delete manager;
        manager = nullptr;
        setGuiManager(nullptr);
        packages().clear();
    }
    // The output starts filled so that the check can see it being cleared. The record count itself
    // is already out of range, as is -1, and a refused index empties the format instead of leaving
    // the old value.
    db::TitleCaptionRecord out{FixedName::fromText("x"), FixedName{}, 3};
    EXPECT_FALSE(db::getTitleCaptionRecord(db::kTitleCaptionRecords, &out));
    EXPECT_TRUE(out.format.isEmpty());
    EXPECT_FALSE(db::getTitleCaptionRecord(-1, &out));
}

// The duration counts active time only; at its end the title closes and, destroying itself,
// is gone after its fade.
TEST_F(GuiMissionTitleTest, ADurationOfActiveTimeClosesIt) {
    start({{"gr_mission3", ownPlate()}});
    manager->createMissionTitle("Reach the gate", 2000, true, false, 0, false);
    GuiMissionTitle* t = title();
    ASSERT_NE(t, nullptr);
    // The id is kept because the title destroys itself, after which the pointer must not be used.
    // The last checks look it up by id instead.
    const std::int32_t id = t->getId();
    EXPECT_EQ(t->flags() & GuiProduct::kFlagFocusable, 0u);
    EXPECT_EQ(t->getListener(), nullptr);
    // Gives the opening at most 60 steps of 50 ms, three seconds, and stops at the first active
    // frame so that little active time has passed.
    for (int i = 0; i < 60 && !t->isActive(); ++i) frame(0.05f);
    ASSERT_TRUE(t->isActive());
    EXPECT_LT(t->timer(), 100.0f) << "opening does not count";
    // The timer starts below 100, so 19 steps of 100 ms leave it below 2000 and the title still
    // active. Two more steps bring it to at least 2100, past the duration wherever it started.
    for (int i = 0; i < 19; ++i) frame(0.1f);
    EXPECT_TRUE(t->isActive());
    frame(0.1f);
    frame(0.1f);
    EXPECT_NE(t->stateByte(), GuiProduct::kActive);
    for (int i = 0; i < 100 && manager->findProduct(id, true); ++i) frame(0.05f);
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    EXPECT_FALSE(api::isMissionTitleShown());
}

// With input the decide cuts it short with the skip sound; the manager keeps a title that does
// not destroy itself, and while it keeps one no other is shown.
TEST_F(GuiMissionTitleTest, DecideSkipsAndAKeptTitleStopsTheNext) {
    start({{"gr_mission3", ownPlate()}});
    // A minute is far longer than the test runs, so the title cannot close by timing out. The pair
    // false, true makes it a kept title that takes input.
    manager->createMissionTitle("Kept", 60000, false, true, 0, false);
    GuiMissionTitle* t = title();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->flags() & GuiProduct::kFlagFocusable, 0u);
    EXPECT_NE(t->getListener(), nullptr);
    EXPECT_TRUE(api::isMissionTitleShown());
    manager->createMissionTitle("Second", 1000, true, false, 0, false);
    frame();
    std::int32_t shown = 0;
    // Both titles would carry the same name, so a lookup by name could not tell one from two.
    // Counting through the whole product list can.
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer()) shown += p->getName() == t->getName() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    for (int i = 0; i < 60 && !t->isActive(); ++i) frame(0.05f);
    ASSERT_TRUE(t->isActive());
    // Leaves the timer far below 60000, so the full value found after the press can only come from
    // the decide.
    frame(0.1f);
    EXPECT_TRUE(t->isActive());
    // Drops whatever sounded while the title opened, so the single entry expected below belongs to
    // the decide.
    sounds.played.clear();
    pad.pressed = io::confirmButtonMask;
    t->dispatchInput();
    // The press lasts for one dispatch only; left set, it would still be there for the frames that
    // follow.
    pad.pressed = 0;
    // The decide does not close the title itself. It moves the timer to the full duration, and the
    // ordinary timeout then closes it on the next active frame.
    EXPECT_EQ(t->timer(), 60000.0f);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], "system_mi_comp2");
    frame(0.016f);
    EXPECT_NE(t->stateByte(), GuiProduct::kActive) << "closed on the next active frame";
    for (int i = 0; i < 40; ++i) frame(0.05f);
    // The pointer may still be read here because a kept title is closed but not destroyed.
    EXPECT_EQ(t->stateByte(), GuiProduct::kClosed);
    EXPECT_NE(manager->findProductByName("#MISTITLE", true), nullptr) << "a kept title waits for its owner";
}

// The plate grows evenly on both sides to its caption's width: the root moves left by half the
// growth, both frames grow by it, the caption moves right by half; without a caption nothing
// changes. Built hidden, over no actor it stays so; the marker switch is the shown flag.
TEST_F(GuiMissionTitleTest, TheTargetPlateGrowsToItsCaption) {
    for (bool caption : {true, false}) {
        SCOPED_TRACE(caption);
        // The caption's width is measured from its text, so the font metrics must be present
        // before the manager starts.
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt16t", testFontMetrics()}});
        start({{"gr_btlparts01", targetPlate(caption)}});
        const std::vector<std::uint8_t> texts = plainTable({{"$m_res_fl_mss2", "Mission target here"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        // The text table is loaded before this call because the plate is sized while it is built:
        // the widths below are read without running a frame.
        EXPECT_EQ(api::createMissionTargetIcon(7), 0);
        auto* icon = dynamic_cast<GuiMissionTargetIcon*>(manager->findProductByName("#MisTgtIcon", true));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getObject(), 7);
        EXPECT_EQ(icon->getDrawLayer(), 12u);
        GuiComponent* root = icon->getRoot();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->partsId, 1354);
        const std::int32_t w = icon->captionWidth();
        if (caption) {
            EXPECT_GT(w, 0);
            // Guards the checks below. If the text happened to be exactly as wide as the base,
            // half would be 0 and they would pass without any growth.
            EXPECT_NE(w, GuiMissionTargetIcon::kCaptionWidth);
        } else {
            EXPECT_EQ(w, GuiMissionTargetIcon::kCaptionWidth);
        }
        // For a caption 40 wider than the base, half is 20: the root goes from 300 to 280, both
        // frames from 160 to 200, and the caption from 10 to 30. The plate's centre stays where it
        // was.
        const float half = float(w - GuiMissionTargetIcon::kCaptionWidth) * 0.5f;
        EXPECT_EQ(root->position.x, 300.0f - half);
        for (std::int32_t id : {1355, 1356}) {
            GuiPrimitiveNineGrid* grid = util::asNineGrid(GuiActionObject::findById(root, id));
            ASSERT_NE(grid, nullptr) << id;
            EXPECT_EQ(grid->width, 160 + (w - GuiMissionTargetIcon::kCaptionWidth)) << id;
        }
        if (caption) {
            EXPECT_EQ(GuiActionObject::findById(root, 1357)->position.x, 10.0f + half);
        }
        frame();
        // Two separate states: the root is hidden for want of an actor, while the icon still
        // reports itself as shown because nobody has switched the marker off.
        EXPECT_NE(root->flags & kObjectHidden, 0u) << "no actor: nothing to hang over";
        EXPECT_TRUE(icon->isShown());
        api::hideMissionTargetIconMarker();
        EXPECT_FALSE(icon->isShown());
        api::showMissionTargetIconMarker();
        EXPECT_TRUE(icon->isShown());
        // A new target replaces the icon; -1 removes it.
        const std::int32_t first = icon->getId();
        api::createMissionTargetIcon(8);
        // Waits by id, since the old and the new icon share a name and a lookup by name could
        // return either one.
        for (int i = 0; i < 40 && manager->findProduct(first, true); ++i) frame(0.05f);
        EXPECT_EQ(manager->findProduct(first, true), nullptr);
        api::createMissionTargetIcon(-1);
        // Here the wait is by name, because no icon may be left at all, including the one made for
        // target 8.
        for (int i = 0; i < 40 && manager->findProductByName("#MisTgtIcon", true); ++i) frame(0.05f);
        EXPECT_EQ(manager->findProductByName("#MisTgtIcon", true), nullptr);
        api::resetTextTable();
        delete manager;
        manager = nullptr;
        setGuiManager(nullptr);
        packages().clear();
    }
}

}  // namespace
}  // namespace GuiMissionTitleTest_
}  // namespace vireo::gui::test
