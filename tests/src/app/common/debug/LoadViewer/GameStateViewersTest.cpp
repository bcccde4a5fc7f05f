// The game-state pages over their real owners made in the test (the field object manager with
// a book shelf on the demo book table and its quest manager, an effect manager with placed
// effects, a light manager and a light-probe manager) read back from the printed lines and
// the batch's rectangles.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug_draw/LoadViewerItemDrop.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/object/FieldEffect.h>
#include <app/common/field/FieldObjectManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>

#include "../../field/PeripheryFixture.h"

#include <cstdio>
#include <memory>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;
namespace fx = ::vireo::effect;
namespace field = ::vireo::field;

const std::uint32_t kLightGrey = Rgba(224, 224, 224, 255), kSkyBlue = Rgba(135, 206, 235, 255),
                    kGreenYellow = Rgba(173, 255, 47, 255), kOrange = Rgba(255, 165, 0, 255),
                    kLightPink = Rgba(255, 182, 193, 255), kLightCyan = Rgba(224, 255, 255, 255),
                    kOrchid = Rgba(224, 128, 224, 255), kBright = Rgba(255, 255, 255, 255);

// The field's host hooks and demo sheets of the periphery tests, held by a viewer test.
class FieldHooks : public field::test::PeripheryTest {
public:
    // The base is itself a test and needs a body to be instantiated. This object is held as a
    // member and isn't run by the framework, so up() and down() call the protected set-up and
    // tear-down by hand.
    void TestBody() override {}
    void up() { SetUp(); }
    void down() { TearDown(); }
    using PeripheryTest::addSheet;
    using PeripheryTest::count;
};

class GameStateViewerTest : public ViewerManagerTest {
protected:
    // The hooks go up after the viewer base and come down before it, so the two fixtures nest.
    void SetUp() override {
        ViewerManagerTest::SetUp();
        hooks_.up();
    }
    // The order matters: the manager and its pages go first, since they read the field objects,
    // then the field objects, and the hooks after those, because the field objects were made over
    // them. The pointer is nulled after the delete so that the base tear-down doesn't meet a dead
    // manager.
    void TearDown() override {
        delete manager_;
        manager_ = nullptr;
        field::FieldObjectManager::destroy();
        // These slots outlive the test, while the managers put into them are locals of the test
        // bodies. They are emptied so that the next test doesn't find an old pointer.
        lv::testing::setLightManager(nullptr);
        lv::testing::setShManager(nullptr);
        lv::testing::setIoProviders(nullptr, nullptr);
        hooks_.down();
        ViewerManagerTest::TearDown();
    }
    // Opens the kind, then one refresh and one draw pass; the page's lines (the page is
    // placed at (32, 16) as the only one open).
    lv::Component* Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        lv::Component* page = manager_->getViewer(kind);
        // An EXPECT, because the fatal ASSERT forms can't be used in a function that returns a
        // value. A test that gets null here goes on and must not rely on the page.
        EXPECT_NE(page, nullptr);
        Redraw();
        return page;
    }
    // One refresh and one draw with a fresh journal, so lines_ holds this pass and nothing
    // earlier. Tests call it again after changing a source, without reopening the page.
    void Redraw() {
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        lines_ = Lines();
    }
    std::vector<Line> lines_;
    FieldHooks hooks_;
};

// A placed effect instance whose play state, position and base name the test sets.
class Placed final : public fx::IFieldEffectInstance {
public:
    // The overrides from here on are fixed answers that let an effect be listed without any real
    // resource. What the page prints comes from the fields at the end of the class.
    bool hasExternalObject() override { return true; }
    const char* getResourceNodeName() override { return "fx"; }
    const char* getResourceName() override { return "fx"; }
    const char* getEffectId() override { return id.c_str(); }
    void setResourceNode(void*) override {}
    void* takeResourceNode() override { return nullptr; }
    void attachToInstance() override {}
    bool hasManipulator() override { return true; }
    void play() override {}
    void stop() override {}
    void replay() override {}
    bool isPlaying() override { return playing; }
    bool isEnded() override { return false; }
    void exitLoop() override {}
    void setEnding(std::int32_t, float, std::int32_t) override {}
    void fastForwardToLoopStart() override {}
    void release() override {}
    void setSpeedScale(float) override {}
    void setVisible(bool) override {}
    void setVisibleQuiet(bool) override {}
    void setVisibleChecked(bool) override {}
    Vector getPosition() override { return position; }
    bool isIdSwitchOn(std::int32_t) override { return true; }
    bool hasPlacementEntry() override { return false; }
    std::uint32_t getPlacementFlags() override { return 0; }
    std::int32_t getPlacementId() override { return 0; }
    std::uint8_t getPlacementByte() override { return 0; }
    const char* getPlacementName() override { return nullptr; }
    const char* getBaseName() override { return base.c_str(); }
    // The leading number of the id is what the page prints as the resource, here m012. The base
    // name differs for each effect, so that a test can tell the rows apart.
    std::string id = "012_fx", base;
    // Stays false in these tests, so the rows carry the mark for not playing.
    bool playing = false;
    Vector position{1.5f, 2.0f, -3.25f, 1.0f};
};

TEST_F(GameStateViewerTest, TheItemDropPageOwnsTheLogAndShowsTenLinesNewestFirstWithTheOlderFiveOrange) {
    // The log exists just as long as its page: null before opening, made by the opening below, and
    // null again after the closing at the end.
    EXPECT_EQ(lv::ItemDrop::instance(), nullptr);
    manager_->setViewerEnabled(ViewerKind::ItemDrop, true);
    lv::ItemDrop* log = lv::ItemDrop::instance();
    ASSERT_NE(log, nullptr) << "the field logs only while the page is open";
    // One entry more than the page has rows. bg0, the oldest, must drop out of view, leaving bg10
    // down to bg1. The number and the last value both carry i, so a row mixed from two entries
    // would show.
    for (int i = 0; i < 11; ++i) log->addLog(("bg" + std::to_string(i)).c_str(), i, "--", 0.5f, 1, 2, 3, i);
    // The page is open already; enabling it again must keep the log, or the entries just added
    // would be lost.
    lv::Component* page = Show(ViewerKind::ItemDrop);
    EXPECT_EQ(page->getWidth(), 704u);
    EXPECT_EQ(page->getHeight(), 148u);
    ASSERT_EQ(lines_.size(), 11u);
    EXPECT_EQ(lines_[0].text, "BgName           Num PosMarker        Range    PosX      PosY      PosZ      Rand");
    EXPECT_EQ(lines_[0].color, kGreenYellow);
    EXPECT_EQ(lines_[0].x, 32 + 4);
    EXPECT_EQ(lines_[0].y, 16 + 2);
    // k counts from the newest: row 0 is bg10 and row 9 is bg1.
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        char expect[128];
        std::snprintf(expect, sizeof expect, "%-16s %-3d %-16s %-8.3f %-8.3f  %-8.3f  %-8.3f  %d",
                      ("bg" + std::to_string(10 - k)).c_str(), 10 - k, "--", 0.5, 1.0, 2.0, 3.0, 10 - k);
        EXPECT_EQ(lines_[1 + k].text, expect);
        EXPECT_EQ(lines_[1 + k].y, 16 + 14 + 12 * k);
        // The colour goes by the place in the list, not by the entry: rows 0 to 4 are blue and 5
        // to 9 orange, so an entry changes colour once five newer ones have come in.
        EXPECT_EQ(lines_[1 + k].color, k < 5 ? kSkyBlue : kOrange);
    }
    manager_->setViewerEnabled(ViewerKind::ItemDrop, false);
    EXPECT_EQ(lv::ItemDrop::instance(), nullptr);
    EXPECT_FALSE(manager_->isAnyViewerOpen());
}

TEST_F(GameStateViewerTest, FieldEffectListWrapsItsCursorAndPagesTwentyEffects) {
    fx::EffectManager effects;
    std::vector<std::unique_ptr<Placed>> placed;
    // Replaces the whole set of effects. The effects go before placed is cleared, because each
    // FieldEffect was given a bare pointer to an instance that placed owns.
    auto place = [&](int count) {
        effects.destroyAllFieldEffects();
        placed.clear();
        for (int i = 0; i < count; ++i) {
            placed.push_back(std::make_unique<Placed>());
            placed.back()->base = "base" + std::to_string(i);
            effects.addFieldEffect(new fx::FieldEffect(placed.back().get(), 3, ("fx" + std::to_string(i)).c_str()));
        }
    };
    // With twenty rows to a page, 45 effects fill pages 0 and 1 and leave five, numbers 40 to 44,
    // on page 2.
    place(45);
    manager_->setViewerEnabled(ViewerKind::FieldEffectList, true);
    auto* list = static_cast<lv::FieldEffectList*>(manager_->getViewer(ViewerKind::FieldEffectList));
    // One step before the first effect wraps to the last, 44, and the page follows the cursor: 44
    // / 20 = 2.
    list->cursor = -1;
    Redraw();
    EXPECT_EQ(list->cursor, 44);
    EXPECT_EQ(list->page, 2);
    ASSERT_EQ(lines_.size(), 2u + 5u);
    // The second number is the effect count divided by twenty: 45 gives 2 here, and 20 gives 1
    // further down.
    EXPECT_EQ(lines_[0].text, "Page 2 / 2");
    EXPECT_EQ(lines_[1].text, Canon("InstanceID  Play  \x94\x7a\x92\x75  Resource     PosX     PosY     PosZ  baseName"));
    char expect[160];
    // Placed but not set up: not playing. The resource's block comes from the effect id.
    std::snprintf(expect, sizeof expect, "%10s  %s    m%03d  m%03d      %7.2f  %7.2f  %7.2f  %s", "3", "\x81\x7e", 3, 12,
                  1.5, 2.0, -3.25, "base40");
    // Both sides have to be in the same form before they are compared, so expected text with bytes
    // beyond ASCII goes through Canon first. The 3 is the number the effects were built with, the
    // 12 comes from "012_fx".
    EXPECT_EQ(lines_[2].text, Canon(expect));
    EXPECT_EQ(lines_[2].y, 16 + 26);
    EXPECT_EQ(lines_[2].color, kLightGrey);
    // Two heading lines come first, so index 6 is the fifth row, effect 44.
    EXPECT_EQ(lines_[6].color, kOrchid) << "the cursor's row";
    EXPECT_NE(lines_[6].text.find("base44"), std::string::npos);

    place(20);
    // Twenty effects have the cursors 0 to 19, so 20 is the first value out of range.
    list->cursor = 20;  // past the end: back to the first
    Redraw();
    EXPECT_EQ(list->cursor, 0);
    ASSERT_EQ(lines_.size(), 2u + 20u);
    EXPECT_EQ(lines_[0].text, "Page 0 / 1");
    EXPECT_EQ(lines_[2].color, kOrchid);
    // placed was declared after effects and is therefore destroyed first. Without this call the
    // manager would still hold effects that point to freed instances.
    effects.destroyAllFieldEffects();
}

TEST_F(GameStateViewerTest, QuestControlWithoutQuestsHasNoPagesAndItsFooterRightBelowTheHeader) {
    // Without the field's managers the page prints nothing at all.
    lv::Component* page = Show(ViewerKind::QuestControl);
    // The page has its size although it prints nothing, so its place among other pages doesn't
    // depend on the field.
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(page->getHeight(), 148u);
    // From here the managers exist but hold no quest, which is a different case from the one
    // above: header and footer now appear. TearDown destroys the field object manager.
    ASSERT_NE(field::FieldObjectManager::create(), nullptr);
    Redraw();
    EXPECT_EQ(static_cast<lv::QuestControl*>(page)->pageCount(), 0);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].y, 16 + 2);
    // The current page is shown counted from one while the total is the real zero, hence 1/0.
    EXPECT_EQ(lines_[1].text, "UpdateStatus:NONE                Page: 1/0");
    // The footer takes the first line under the header, where 12 more for each row would otherwise
    // push it down.
    EXPECT_EQ(lines_[1].y, 16 + 14);
    EXPECT_EQ(lines_[1].color, kGreenYellow);
}

TEST_F(GameStateViewerTest, BookshelfListsFilledPlacesWithTheirRowsAndTheTotals) {
    hooks_.addSheet("r_fldtyp_book", field::FieldTypeBookshelf::kBookSheet);
    // The capacity is set below the thickness of the two known books, 5 + 4 = 9, so that the total
    // runs over it.
    field::test::fieldGlobals()[field::FieldTypeBookshelf::kCapacityEntry] = 7;
    // No field: an empty page of the short height.
    lv::Component* page = Show(ViewerKind::Bookshelf);
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(page->getHeight(), 52u);

    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    field::FieldTypeBookshelf& shelf = objects->bookshelf();
    // The places 3, 9 and 20 have gaps between them. The page skips empty places, so the books
    // appear on successive rows in the order of their places.
    ASSERT_TRUE(shelf.setBook(FixedName::fromText("bk_five"), 3));
    ASSERT_TRUE(shelf.setBook(FixedName::fromText("bk_four"), 9));
    ASSERT_TRUE(shelf.setBook(FixedName::fromText("no_such_book"), 20));  // no row: zeros
    // Index 0 adds to Param0 and index 1 to Param1. They show up as the FixedParam row and go into
    // the totals.
    shelf.addBaseValue(0, 10);
    shelf.addBaseValue(1, -2);
    Redraw();
    EXPECT_EQ(page->getWidth(), 704u);
    // The height is 12 * (3 + rows) + 4, the rows being three books and FixedParam: 88.
    EXPECT_EQ(page->getHeight(), 12u * (3 + 4) + 4);
    ASSERT_EQ(lines_.size(), 7u);
    EXPECT_EQ(lines_[0].text, "IdName            Param0    Param1    Thickness");
    // The totals below follow from these rows: Param0 is 3 + 1 + 0 + 10 = 14, Param1 is 4 + 2 + 0
    // - 2 = 4, and the thickness is 5 + 4 + 0 + 0 = 9. The unknown book adds nothing but still
    // takes a row.
    const std::vector<std::string> rows = {
        "bk_five           3         4         5         ",
        "bk_four           1         2         4         ",
        "no_such_book      0         0         0         ",
        "FixedParam        10        -2        0         ",
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(lines_[1 + k].text, rows[k]);
        EXPECT_EQ(lines_[1 + k].y, 16 + 14 + 12 * int(k));
        EXPECT_EQ(lines_[1 + k].color, kSkyBlue);
    }
    EXPECT_EQ(lines_[5].color, kBright);
    // A line in its own colour sits between the rows and the total, at the offset 14 + 12 * 4 =
    // 62.
    EXPECT_EQ(lines_[5].y, 16 + 26 + 36);
    // Over the capacity the total still shows, and the page reports nothing on every frame.
    EXPECT_EQ(lines_[6].text, "Total             14        4         9/7");
    EXPECT_EQ(hooks_.count("本棚の容量"), 0u);
}

TEST_F(GameStateViewerTest, LightListListsThirtyOneLightsWhileTheHeightFollowsAll) {
    Renderer::LightManager lights;
    // Made at full size at once, because the manager is given pointers to the elements and a
    // growing vector would move them.
    std::vector<Renderer::LightNode> nodes(40);
    for (int i = 0; i < 40; ++i) {
        Renderer::LightNode& l = nodes[std::size_t(i)];
        // Kind and mode run through their values at different rates, so light 0 is a directional
        // vertex light and light 1 a point light of the pixel mode; these two rows are compared in
        // full.
        l.kind = i % 3;
        l.mode = i % 2;
        l.tag = 0xAB00u + std::uint32_t(i);
        l.index = i;
        l.position = {1, 2, 3, 1};
        // Not of unit length on purpose: the row shows (0, 0, 1), so the page normalises the
        // direction before printing it.
        l.direction = {0, 0, 2, 0};
        l.range = 2.5f;
        l.drValue = 0.5f;
        l.colour[0] = 0.5f;
        l.colour[1] = 0.25f;
        l.colour[2] = 1.0f;
        l.intensity = 2.0f;
        // Light 0 is conditional and disabled, the others are the reverse. The two marks are
        // therefore swapped between the first two rows, and a mix-up of the columns would fail.
        l.conditional = i == 0;
        l.enabled = i != 0;
        lights.AddLight(&l);
    }
    lv::testing::setLightManager(&lights);
    lv::Component* page = Show(ViewerKind::LightList);
    auto* list = static_cast<lv::LightList*>(page);
    EXPECT_EQ(page->getWidth(), 688u);
    // The height counts the 40 lights, 12 * 40 + 16 = 496, while the lines stop at 32: the header
    // and 31 lights.
    EXPECT_EQ(page->getHeight(), 12u * 40 + 16);
    EXPECT_EQ(list->lineCount(), 32);
    ASSERT_EQ(lines_.size(), 32u);
    EXPECT_EQ(lines_[0].x, 32 + 2);
    EXPECT_EQ(lines_[31].y, 16 + 2 + 12 * 31);
    char expect[200];
    // A directional light shows its direction in the brackets. The colour is printed multiplied by
    // the intensity: (0.5, 0.25, 1.0) times 2 gives (1.0, 0.5, 2.0).
    std::snprintf(expect, sizeof expect,
                  "%-6s %-11s %08x     %2d (%8.2f %8.2f %8.2f) %4.1f   %4.1f  (%5.2f %5.2f %5.2f)    %2s      %2s   ",
                  "VERTEX", "DIRECTIONAL", 0xAB00u, 0, 0.0, 0.0, 1.0, 2.5, 0.5, 1.0, 0.5, 2.0, "\x81\x9b", "\x81\x7e");
    EXPECT_EQ(lines_[1].text, Canon(expect));
    // A point light shows its position there, so this row has (1, 2, 3) where the one above has
    // the direction.
    std::snprintf(expect, sizeof expect,
                  "%-6s %-11s %08x     %2d (%8.2f %8.2f %8.2f) %4.1f   %4.1f  (%5.2f %5.2f %5.2f)    %2s      %2s   ",
                  "PIXEL", "POINT", 0xAB01u, 1, 1.0, 2.0, 3.0, 2.5, 0.5, 1.0, 0.5, 2.0, "\x81\x7e", "\x81\x9b");
    EXPECT_EQ(lines_[2].text, Canon(expect));
    EXPECT_NE(std::string(list->line(31)).find("0000ab1e"), std::string::npos) << "light 30 is the last listed";
}

TEST_F(GameStateViewerTest, CurrentIoDrawsBothTablesFromTheLastLineAndTheShellGivesItsNewest) {
    // A provider fills the table from its newest entry on and returns how many it wrote. The page
    // asks for at most 32.
    lv::testing::setIoProviders(
        [](std::int32_t max, lv::CurrentIo::Table& t) {
            EXPECT_EQ(max, 32);
            std::snprintf(t[0], sizeof t[0], "newest");
            std::snprintf(t[1], sizeof t[1], "older");
            return 2;
        },
        [](std::int32_t, lv::CurrentIo::Table& t) {
            std::snprintf(t[0], sizeof t[0], "req");
            return 1;
        });
    lv::Component* page = Show(ViewerKind::CurrentIo);
    EXPECT_EQ(page->getWidth(), 704u);
    EXPECT_EQ(page->getHeight(), 400u);
    ASSERT_EQ(lines_.size(), 3u);
    // The first table is drawn from its last entry up to entry 0, so the newest line ends lowest,
    // right above the second table.
    EXPECT_EQ(lines_[0].text, "older");
    EXPECT_EQ(lines_[0].color, kLightPink);
    EXPECT_EQ(lines_[1].text, "newest");
    EXPECT_EQ(lines_[1].y, 16 + 14);
    EXPECT_EQ(lines_[2].text, "req");
    EXPECT_EQ(lines_[2].y, 16 + 26);
    EXPECT_EQ(lines_[2].color, kLightCyan);
    // An empty first table still keeps one row above the second.
    lv::testing::setIoProviders([](std::int32_t, lv::CurrentIo::Table&) { return 0; },
                                [](std::int32_t, lv::CurrentIo::Table& t) {
                                    std::snprintf(t[0], sizeof t[0], "req");
                                    return 1;
                                });
    // The providers are asked again on each refresh, so the page takes up the new pair without
    // being reopened.
    Redraw();
    ASSERT_EQ(lines_.size(), 1u);
    // With nothing in the first table its one reserved row stays blank and the request sits at 14,
    // not at the top of the page.
    EXPECT_EQ(lines_[0].y, 16 + 14);

    // The shell's output: the newest lines first, at most 32.
    namespace term = ::vireo::debug::terminal;
    auto* shell = new term::Shell(term::selectShellKeyTable());  // the terminal deletes it
    // Eight lines more than the listing may return, so line0 to line7 must be left out.
    for (int i = 0; i < 40; ++i) shell->output().write(("line" + std::to_string(i)).c_str());
    struct ShellTerminal : term::Terminal {
        explicit ShellTerminal(term::IShell* s) : Terminal(s) {}
    };
    term::setTerminal(new ShellTerminal(shell));  // owned by the terminal slot from here
    static lv::CurrentIo::Table table;
    const std::int32_t n = lv::listShellOutput(32, table);
    // This deletes the terminal and with it the shell. The table holds the text in its own
    // character arrays, so it can still be read below.
    term::setTerminal(nullptr);
    ASSERT_EQ(n, 32);
    EXPECT_STREQ(table[0], "line39");
    EXPECT_STREQ(table[31], "line8");
}

TEST_F(GameStateViewerTest, LightProbeCostSplitsTheProbeIdAndColoursItsBlocks) {
    Renderer::SHManager sh;
    lv::testing::setShManager(&sh);
    manager_->setViewerEnabled(ViewerKind::LightProbeCost, true);
    // The page is reached through its static instance, which exists while the page is open; the
    // check below ties it to the manager's page.
    lv::LightProbeCost* page = lv::LightProbeCost::instance();
    ASSERT_EQ(page, manager_->getViewer(ViewerKind::LightProbeCost));
    Renderer::DrawableNode lit, unlit, unbound;
    lit.flags |= Renderer::SHManager::kShLitFlag;
    lit.matrix[3] = {1, 2, 3, 1};
    // The value packs the block into the upper half and the cell into the lower 16 bits: (7 << 16)
    // | 5 is printed as 7/5.
    lit.sh.lastCell = (7 << 16) | 5;
    // Has a cell but not the lit flag. Together with unbound, which has the flag but no cell, it
    // shows that a row needs both.
    unlit.sh.lastCell = 3;
    unbound.flags |= Renderer::SHManager::kShLitFlag;  // no lookup made yet
    page->addObject(&unlit);
    page->addObject(&unbound);
    page->addObject(&lit);
    // 33 objects are offered in all; the list keeps 20 and drops the rest.
    for (int i = 0; i < 30; ++i) page->addObject(&lit);
    EXPECT_EQ(page->objectCount(), 20);
    // Emptied, so that the three kinds of object take the rows 0, 1 and 2 in a known order.
    page->clearObjects();
    page->addObject(&unlit);
    page->addObject(&unbound);
    page->addObject(&lit);
    Redraw();
    EXPECT_EQ(page->getWidth(), 400u);
    EXPECT_EQ(page->getHeight(), 600u);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, "(1.00, 2.00, 3.00) -> 7/5 <P:-1>") << "block 7 is not loaded";
    EXPECT_EQ(lines_[0].x, 32 + 15);
    // lit is the third object, so its row lies 2 * 12 = 24 below the first one.
    EXPECT_EQ(lines_[0].y, 16 + 14 + 24) << "the rows advance for objects not printed";
    EXPECT_EQ(lines_[0].color, kLightGrey);
    const float colour[4] = {1, 0, 0, 1};
    page->setBlockColour(40, colour);  // outside the table: ignored
    manager_->setViewerEnabled(ViewerKind::LightProbeCost, false);
    EXPECT_EQ(lv::LightProbeCost::instance(), nullptr);
}

}  // namespace
}  // namespace viewer_test

namespace viewer_test {
namespace {

// Every page this build has opens by its name from the shell, and all of them together
// refresh, tile and draw with none of their sources present.
TEST_F(GameStateViewerTest, EveryBuiltPageOpensFromTheShellAndDrawsWithoutItsSources) {
    namespace term = ::vireo::debug::terminal;
    // Collects what the command writes. Opening a page that exists writes nothing, so any line
    // here is a complaint and is shown in the failure message.
    struct Out : term::IOutputStream {
        void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
        std::vector<std::string> lines;
    } out;
    const char* pages[] = {"Bookshelf",  "CurrentIo", "LightList",    "FieldEffectList", "ItemDrop",
                           "LightProbeCost", "MainQuest", "QuestList", "QuestControl",  "BGM",
                           "BGMLayer",   "CameraList", "CinemaContextList", "ActorList", "ActorSize",
                           "CharFsmList", "VireoActorDbgInfo", "MissionLoadViewer", "CharaPopInfo",
                           "CharaPopResource", "CharaSimpleResource", "MonsterExtinct"};
    for (const char* name : pages) lv::viewerCommand().execute("viewer", {name, "on"}, out);
    // The message is evaluated when the check fails, so front() isn't called on an empty list.
    EXPECT_TRUE(out.lines.empty()) << out.lines.front();
    for (const char* name : pages)
        EXPECT_TRUE(manager_->isViewerOpen(ViewerKind(lv::findViewerKind(name)))) << name;
    // Two rounds, so that the pages also refresh and draw after their first pass; none may still
    // be pending after that.
    Redraw();
    Redraw();
    EXPECT_FALSE(lines_.empty());
    for (const char* name : pages) {
        const lv::Component* page = manager_->getViewer(ViewerKind(lv::findViewerKind(name)));
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->isPending(), 0u) << name;
        EXPECT_GT(page->getWidth(), 0u) << name;
    }
    // Closing by the same names must leave no page open, which also shows that no further page was
    // opened along the way.
    for (const char* name : pages) lv::viewerCommand().execute("viewer", {name, "off"}, out);
    EXPECT_FALSE(manager_->isAnyViewerOpen());
}

}  // namespace
}  // namespace viewer_test
