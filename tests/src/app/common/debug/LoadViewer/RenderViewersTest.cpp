// The render pages: the draw-layer table over counts of the test's, the holder table over a
// holder set of the test's, and the resolve marks over requests of the test's and over the
// engine as it stands (no renderer, effects engine or post-effect depth request).
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug/LoadViewer/RenderViewers.h>
#include <app/common/effect/ScreenEnvHolderSet.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstdio>
#include <string>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
// Two bytes wide, so that an unmarked cell keeps the columns to its right in place.
constexpr const char* kBlank = "\x81\x40";

// The readers and the holder set installed by these tests are global state, so tear-down clears
// all of them whichever test ran. A test that installs none sees the engine's own answers.
class RenderViewerTest : public ViewerManagerTest {
protected:
    void TearDown() override {
        lv::testing::setResourceReaders(nullptr, nullptr);
        lv::testing::setLayerCountsReader(nullptr);
        lv::testing::setResolveReader(nullptr);
        ::vireo::effect::setScreenEnvHolderSet(nullptr);
        ViewerManagerTest::TearDown();
    }
    // Clears the journal after enabling the page, so the returned lines come from this one update
    // and draw. Positions stay absolute here; the page's top edge is at 16.
    std::vector<Line> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
};

TEST_F(RenderViewerTest, TheLayerTableShowsEachLayersCountsInItsColumns) {
    // Every count has its own base plus the layer number, so a swapped column or row changes the
    // text. Layer 2 supplies 12, 22, 32, 1002 and 2, and its row prints them as 1002, 32, 22, 12
    // and 2. The lambda captures nothing because the other readers here are reset as plain null
    // pointers too.
    lv::testing::setLayerCountsReader([](std::int32_t layer) {
        return lv::DrawLayerCounts{std::uint32_t(10 + layer), std::uint32_t(20 + layer), std::uint32_t(30 + layer),
                                   std::uint32_t(1000 + layer), std::uint32_t(layer)};
    });
    const std::vector<Line> lines = Show(ViewerKind::DrawLayerList);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "  Layer                   VisibleObject  DrawShadowTag DrawDepthTag DrawTag Occlusion");
    for (int i = 0; i < 4; ++i) {
        char text[256];
        std::snprintf(text, sizeof text, "  %-32s %4d           %4d         %4d    %4d      %4d",
                      lv::DrawLayerList::layerName(i), 1000 + i, 30 + i, 20 + i, 10 + i, i);
        EXPECT_EQ(lines[i + 1].text, Canon(text)) << i;
        // The header sits 2 below the page's top and the rows follow every 12, so row 0 is at 16 +
        // 14 = 30.
        EXPECT_EQ(lines[i + 1].y, 16 + 14 + 12 * i);
    }
    // The post-effect layer's name is 24 bytes of Shift_JIS: whole under the cut.
    EXPECT_EQ(std::strlen(lv::DrawLayerList::layerName(2)), 24u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::DrawLayerList)->getWidth(), 532u);
    // Five lines of 12 plus 4.
    EXPECT_EQ(manager_->getViewer(ViewerKind::DrawLayerList)->getHeight(), 64u);
}

TEST_F(RenderViewerTest, WithoutTheFrameworkTheLayerCountsAreZero) {
    const std::vector<Line> lines = Show(ViewerKind::DrawLayerList);
    // All four layer rows are still drawn when there is nothing to count; only the numbers fall to
    // zero.
    ASSERT_EQ(lines.size(), 5u);
    char text[256];
    std::snprintf(text, sizeof text, "  %-32s %4d           %4d         %4d    %4d      %4d", lv::DrawLayerList::layerName(0),
                  0, 0, 0, 0, 0);
    EXPECT_EQ(lines[1].text, Canon(text));
}

// A holder keeps a pointer per effect, which gives three answers: null is no say and a blank cell,
// a pointer to 1 is the yes mark, a pointer to 0 the no mark.
TEST_F(RenderViewerTest, HoldersShowOnOffOrNoSayPerEffect) {
    using Set = ::vireo::effect::ScreenEnvHolderSet;
    Set set;
    // The set stores the addresses of these two bytes, not their values, so they have to live as
    // long as the set is being read.
    const std::uint8_t on = 1, off = 0;
    for (std::int32_t e = 0; e < Set::kEffectCount; ++e) {
        set.holders[Set::kDebug].effects[e] = &on;
        set.holders[Set::kLayout].effects[e] = &off;
    }
    set.holders[Set::kGui].effects[Set::kShadow] = &off;
    set.holders[Set::kEffects].effects[Set::kGlare] = &on;
    set.holders[Set::kDebug].effects[Set::kGlare] = nullptr;  // no say over glare
    // If holder 0 were shown by mistake, the Shadow row would gain a yes mark in a column expected
    // to be blank.
    set.holders[0].effects[Set::kShadow] = &on;                // not a shown holder
    ::vireo::effect::setScreenEnvHolderSet(&set);
    const std::vector<Line> lines = Show(ViewerKind::ScreenEnvHolderList);
    // One header and thirteen effect rows.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0].text, "                           DBG GUI VFX CUT APL LAY");
    // Builds an expected row with the marks in the header's order: DBG, GUI, VFX, CUT, APL, LAY.
    // The longest label, ColorCorrectionLookUpTable, has 26 characters and so still fits the
    // 27-wide field.
    auto row = [](const char* label, const char* m0, const char* m1, const char* m2, const char* m3, const char* m4,
                  const char* m5) {
        char text[96];
        std::snprintf(text, sizeof text, "%-27s %s  %s  %s  %s  %s  %s", label, m0, m1, m2, m3, m4, m5);
        return Canon(text);
    };
    EXPECT_EQ(lines[1].text, row("Shadow", lv::kMarkYes, lv::kMarkNo, kBlank, kBlank, kBlank, lv::kMarkNo));
    // Debug was switched on for every effect and then cleared for glare, so its cell is blank
    // while VFX says yes and LAY says no.
    EXPECT_EQ(lines[10].text, row("Glare", kBlank, kBlank, lv::kMarkYes, kBlank, kBlank, lv::kMarkNo));
    EXPECT_EQ(lines[13].text, row("ColorCorrectionLookUpTable", lv::kMarkYes, kBlank, kBlank, kBlank, kBlank, lv::kMarkNo));
    for (int k = 0; k < 14; ++k) EXPECT_EQ(lines[k].y, 16 + 2 + 12 * k);
    EXPECT_EQ(manager_->getViewer(ViewerKind::ScreenEnvHolderList)->getWidth(), 304u);
    // Fourteen lines of 12 plus 4.
    EXPECT_EQ(manager_->getViewer(ViewerKind::ScreenEnvHolderList)->getHeight(), 172u);
    // Without a set no holder has a say.
    ::vireo::effect::setScreenEnvHolderSet(nullptr);
    // An update alone rebuilds the text, so the row is read from the page without drawing. Index
    // 10 is the same Glare row as in the drawn lines, the header being 0.
    manager_->update();
    EXPECT_STREQ(static_cast<lv::ScreenEnvHolderList*>(manager_->getViewer(ViewerKind::ScreenEnvHolderList))->line(10),
                 row("Glare", kBlank, kBlank, kBlank, kBlank, kBlank, kBlank).c_str());
}

TEST_F(RenderViewerTest, ResolveMarksFollowTheRequests) {
    // The expected lines when nothing is requested: the header, then three rows whose two cells
    // are both blank.
    const std::string blanks[] = {"           Color Depth", Canon(std::string("Renderer    ") + kBlank + "    " + kBlank + "  "),
                                  Canon(std::string("Effect      ") + kBlank + "    " + kBlank + "  "),
                                  Canon(std::string("PostEffect  ") + kBlank + "    " + kBlank + "  ")};
    // The engine as it stands: nothing asks for a copy.
    std::vector<Line> lines = Show(ViewerKind::IntermediateResolveList);
    ASSERT_EQ(lines.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[k].text, blanks[k]) << k;
    EXPECT_EQ(manager_->getViewer(ViewerKind::IntermediateResolveList)->getWidth(), 142u);
    // Four lines of 12 plus 4.
    EXPECT_EQ(manager_->getViewer(ViewerKind::IntermediateResolveList)->getHeight(), 52u);
    // Three of the five requests are set and three marks must appear: colour for the renderer,
    // depth for the effects, depth for the post effect. The 2 gives the same single mark as a 1,
    // since only being non-zero matters.
    lv::testing::setResolveReader([] { return lv::ResolveRequests{2, 0, 0, 1, true}; });
    manager_->update();
    // The page was already drawn once in this test, so the old lines are dropped before the second
    // draw.
    probe::clearJournal();
    manager_->draw();
    lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, Canon(std::string("Renderer    ") + lv::kMarkYes + "    " + kBlank + "  "));
    EXPECT_EQ(lines[2].text, Canon(std::string("Effect      ") + kBlank + "    " + lv::kMarkYes + "  "));
    EXPECT_EQ(lines[3].text, Canon(std::string("PostEffect  ") + kBlank + "    " + lv::kMarkYes + "  "));
}

// ---- The resource page ----

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

// A resource of a given memory size.
class SizedResource : public SGR::ResourceNode {
public:
    // The size is given outright, so tests can sit one byte past a whole KB and see which way the
    // page rounds.
    explicit SizedResource(std::int32_t size) : size_(size) {}
    std::int32_t GetMemorySize() const override { return size_; }

private:
    std::int32_t size_;
};

// The test's loaders: character entries and background blocks, as many as it says.
struct Resources {
    std::vector<lv::DwResourceSource> characters, blocks;
};
// Kept at namespace scope because the readers installed in SetUp capture nothing and can reach the
// lists only through a global.
Resources gResources;
// Copies entries until either the list or the caller's buffer ends and returns how many were
// written, so out is never written past capacity. With 42 entries and room for 6 it returns 6; an
// empty list or a capacity of 0 returns 0.
std::int32_t readList(const std::vector<lv::DwResourceSource>& list, lv::DwResourceSource* out, std::int32_t capacity) {
    std::int32_t n = 0;
    for (; n < capacity && n < std::int32_t(list.size()); ++n) out[n] = list[std::size_t(n)];
    return n;
}
lv::DwResourceSource Source(const char* entry, const char* model, const char* ref0, const char* ref1,
                            SGR::ResourceNode* node0 = nullptr, SGR::ResourceNode* node1 = nullptr,
                            SGR::ResourceNode* node2 = nullptr) {
    // Value-initialised, so counts, type and any resource not passed are zero. The names are cut
    // to 15 characters and a terminator. The node pointers are plain: the caller has to keep the
    // nodes alive while the page reads them.
    lv::DwResourceSource s{};
    std::snprintf(s.names[0], 16, "%s", entry);
    std::snprintf(s.names[1], 16, "%s", model);
    std::snprintf(s.names[2], 16, "%s", ref0);
    std::snprintf(s.names[3], 16, "%s", ref1);
    s.resources[0] = node0;
    s.resources[1] = node1;
    s.resources[2] = node2;
    return s;
}

class ResourcePageTest : public RenderViewerTest {
protected:
    void SetUp() override {
        RenderViewerTest::SetUp();
        // Starts every test from empty lists before the readers can hand anything to the page.
        gResources = Resources{};
        lv::testing::setResourceReaders(
            [](lv::DwResourceSource* out, std::int32_t capacity) { return readList(gResources.characters, out, capacity); },
            [](lv::DwResourceSource* out, std::int32_t capacity) { return readList(gResources.blocks, out, capacity); });
    }
    void TearDown() override {
        // The entries carry plain pointers to nodes held by the test body, so the lists are
        // emptied before the base class takes its turn.
        gResources = Resources{};
        RenderViewerTest::TearDown();
    }
    // The cast is unchecked and rests on the viewer of this kind being a DwResourceInfo.
    lv::DwResourceInfo* page() { return static_cast<lv::DwResourceInfo*>(manager_->getViewer(ViewerKind::DwResourceInfo)); }
    // One expected table row: the entry with its total, type and reference count, then name, size
    // and count for the model and its two reference models, then the material pack. Its field
    // widths must stay in step with the titles in Header.
    static std::string Record(const char* entry, int total, int type, int ref, const char* model, int size0, int ref0,
                              const char* m1, int size1, int ref1, const char* m2, int size2, int ref2, const char* pack) {
        char text[256];
        std::snprintf(text, sizeof text, "%-16s%5d %4d %3d %-16s%4d %3d %-16s%4d %3d %-16s%4d %3d  %-15s", entry, total,
                      type, ref, model, size0, ref0, m1, size1, ref1, m2, size2, ref2, pack);
        return text;
    }
    // The titles are fixed text; only the two grand totals at the end, characters and blocks in
    // KB, vary.
    static std::string Header(int chr, int bg) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Name            Total Type Ref Model           Size Ref RefModel0       Size Ref RefModel1       "
                      "Size Ref  MatPack         AllTotal chr:%d bg:%d",
                      chr, bg);
        return text;
    }
};

TEST_F(ResourcePageTest, CharacterEntriesAndBlocksShowTheirSizesCountsAndMaterialPacks) {
    SG::ReferencePtr<SGR::ResourceNode> model(new (Mem::MakeTag("Test")) SizedResource(1025));  // 2 KB
    // The pack is not handed to the page directly. It hangs below the model as a child of the
    // material-pack type, and the first row must end with its name; the rows without such a child
    // end in "----".
    SGR::ResourceNode* pack = new (Mem::MakeTag("Test")) SGR::ResourceNode();
    pack->SetResourceType(::Varn::Kiva::Engine::Dw::Renderer::kTypeMaterialPack);
    pack->SetName("pk_hero");
    model->AddChild(pack);
    SG::ReferencePtr<SGR::ResourceNode> ref0(new (Mem::MakeTag("Test")) SizedResource(2048));
    // One byte over 10 KB, so that rounding up and rounding down give different numbers.
    SG::ReferencePtr<SGR::ResourceNode> block(new (Mem::MakeTag("Test")) SizedResource(10 * 1024 + 1));
    lv::DwResourceSource hero = Source("c_hero", "m_hero", "m_hero_f", "none", model.Get(), ref0.Get());
    hero.referenceCount = 3;
    hero.type = 5;
    hero.modelCounts[0] = 2;
    hero.modelCounts[1] = 1;
    lv::DwResourceSource plain = Source("c_plain", "none", "none", "none");  // no model loaded
    plain.referenceCount = 65;  // six bits: 1
    gResources.characters = {hero, plain};
    gResources.blocks = {Source("b0102", "", "", "", block.Get())};
    const std::vector<Line> lines = Show(ViewerKind::DwResourceInfo);
    ASSERT_EQ(lines.size(), 4u);
    // 1,025 + 2,048 bytes of characters, 10,241 of blocks, in whole KB toward zero.
    EXPECT_EQ(lines[0].text, Header(3, 10));
    // Row sizes round up where the header's totals round down: 1,025 bytes show as 2, and the
    // entry's 3,073 bytes show as 4 here but as 3 in the header.
    EXPECT_EQ(lines[1].text, Record("c_hero", 4, 5, 3, "m_hero", 2, 2, "m_hero_f", 2, 1, "none", 0, 0, "pk_hero"));
    EXPECT_EQ(lines[2].text, Record("c_plain", 0, 0, 1, "none", 0, 0, "none", 0, 0, "none", 0, 0, "----"));
    // The blocks follow the characters in the same table. This one is 11 KB in its row and 10 in
    // the header, with its empty names left as blank columns.
    EXPECT_EQ(lines[3].text, Record("b0102", 11, 0, 0, "", 11, 0, "", 0, 0, "", 0, 0, "----"));
    EXPECT_EQ(lines[0].x, std::int32_t(page()->getX()) + 4);
    EXPECT_EQ(lines[0].y, std::int32_t(page()->getY()) + 2);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(lines[k].y, lines[0].y + 12 * k) << k;
    for (const Line& line : lines) EXPECT_EQ(line.color, 0xFFE0E0E0u);
    EXPECT_EQ(page()->shownCount(), 3u);
    EXPECT_EQ(page()->getWidth(), 979u);
    // The height follows the number of records: 12 for each, plus 16 for the header line and the
    // margins.
    EXPECT_EQ(page()->getHeight(), 3u * 12 + 16);
}

// Sixteen a page; a page past the last entry shows the header alone; the table stops at 256
// entries however many the loaders hold.
TEST_F(ResourcePageTest, PagesOfSixteenOverATableOfAtMost256) {
    // 250 characters and 42 blocks make 292 entries, so the table fills up inside the blocks,
    // after the sixth.
    for (int i = 0; i < 250; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c%03d", i);
        gResources.characters.push_back(Source(name, "none", "none", "none"));
    }
    for (int i = 0; i < 42; ++i) gResources.blocks.push_back(Source("blk", "", "", ""));
    std::vector<Line> lines = Show(ViewerKind::DwResourceInfo);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[16].text.substr(0, 4), "c015");
    struct {
        std::uint32_t page;
        std::size_t records;
        const char* first;
    } cases[] = {{1, 16, "c016"}, {15, 16, "c240"}, {16, 0, nullptr}};
    // Page n starts at entry 16 * n: page 1 at c016, page 15 at c240. Page 16 would start at 256,
    // past the table, so it has no records and no first name to compare.
    for (const auto& c : cases) {
        page()->setPage(c.page);
        // The new page number shows in the lines only after an update has gathered its records.
        manager_->update();
        probe::clearJournal();
        manager_->draw();
        lines = Lines();
        ASSERT_EQ(lines.size(), c.records + 1) << c.page;
        if (c.first) {
            EXPECT_EQ(lines[1].text.substr(0, 4), c.first) << c.page;
        }
        EXPECT_EQ(page()->getHeight(), c.records * 12 + 16) << c.page;
    }
    // Page 15 holds entries 240-255: ten characters, then six of the blocks.
    page()->setPage(15);
    manager_->update();
    // Record indexes count from the page's start: 240 + 9 is the last character, and the next
    // record is the first block.
    EXPECT_STREQ(page()->record(9).names[0], "c249");
    EXPECT_STREQ(page()->record(10).names[0], "blk");
    EXPECT_EQ(page()->shownCount(), 16u);
}

TEST_F(ResourcePageTest, TheShellSetsThePage) {
    struct Output : ::vireo::debug::terminal::IOutputStream {
        void write(const ::vireo::debug::terminal::ShellString& t) override { lines.emplace_back(t.c_str()); }
        std::vector<std::string> lines;
    } out;
    using Args = std::vector<::vireo::debug::terminal::ShellString>;
    // Drops the output of the previous command first, so each check sees the lines of one command
    // only.
    auto run = [&](Args args) {
        out.lines.clear();
        lv::viewerCommand().execute("viewer", args, out);
    };
    // The command needs an open page to act on; before that it answers with a message and sets
    // nothing.
    run({"dwres", "page", "2"});
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "viewer: DwResourceInfo is not open");
    manager_->setViewerEnabled(ViewerKind::DwResourceInfo, true);
    run({"dwres", "page", "2"});
    // A command that succeeds prints nothing.
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(page()->page(), 2u);
    // One case for each way to be refused: a number just past the range, no number, text that
    // isn't a number, and an unknown word in place of "page". setPage itself accepts 16, so the
    // range is kept by the command.
    for (const Args& bad : {Args{"dwres", "page", "16"}, Args{"dwres", "page"}, Args{"dwres", "page", "x"},
                            Args{"dwres", "pages", "1"}}) {
        run(bad);
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_EQ(out.lines[0], "usage: viewer dwres page <0-15>");
    }
    // None of the refused commands moved the page from 2.
    EXPECT_EQ(page()->page(), 2u);
}

}  // namespace
}  // namespace viewer_test
