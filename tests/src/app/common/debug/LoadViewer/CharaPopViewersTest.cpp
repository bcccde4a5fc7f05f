// The population pages over a population double: the entries' rows, colours and order, the
// resource sets' full and own totals through the work table (shared resources, a full table),
// the filter from the entry page's selection, and the single resources' signed sizes.
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/CharaPopViewers.h>

#include <cstdio>
#include <deque>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
namespace field = ::vireo::field;

FixedName N(const std::string& s) { return FixedName::fromText(s.c_str()); }

// Stands in for the game's population: each list call copies at most limit items and returns how
// many it copied. The mutable members record what the pages asked for, since the interface's calls
// are const.
class Population final : public field::FieldCharaPopManager {
public:
    std::int32_t listPopEntries(std::int32_t flags, const FixedName&, field::CharaPopEntry* out,
                                std::int32_t limit) const override {
        lastFlags = flags;
        const auto n = std::min<std::int32_t>(limit, std::int32_t(entries.size()));
        std::copy(entries.begin(), entries.begin() + n, out);
        return n;
    }
    std::int32_t listResourceSets(const FixedName& filter, field::CharaResourceSet* out,
                                  std::int32_t limit) const override {
        lastFilter = filter;
        const auto n = std::min<std::int32_t>(limit, std::int32_t(sets.size()));
        std::copy(sets.begin(), sets.begin() + n, out);
        return n;
    }
    std::int32_t listResources(field::CharaResourceEntry* out, std::int32_t limit) const override {
        const auto n = std::min<std::int32_t>(limit, std::int32_t(resources.size()));
        std::copy(resources.begin(), resources.begin() + n, out);
        return n;
    }
    // On a miss the output is left untouched and false is returned, which the filter test relies
    // on for an unknown name.
    bool findPopEntry(const FixedName& name, field::CharaPopEntry* out) const override {
        for (const auto& e : entries)
            if (e.name == name) return *out = e, true;
        return false;
    }
    // Sizes follow from the arguments, so tests can work out totals by hand: type 1 takes 2048
    // bytes of main memory, type 3 takes 4096. Names beginning with v take 4096 bytes of video
    // memory, others none.
    void getResourceSize(const FixedName& name, std::int32_t type, std::int32_t* mainBytes,
                         std::int32_t* videoBytes) const override {
        ++sizeAsks;
        *mainBytes = 1024 * (1 + type);
        *videoBytes = name.chars[0] == 'v' ? 4096 : 0;
    }
    std::vector<field::CharaPopEntry> entries;
    std::vector<field::CharaResourceSet> sets;
    std::vector<field::CharaResourceEntry> resources;
    // The sets hold raw pointers into these vectors. Growing a deque at its end does not move its
    // elements, so the pointers stay valid as more sets are added.
    std::deque<std::vector<field::CharaResourceRef>> lists;  // the sets' resources, kept in place
    mutable std::int32_t lastFlags = -1;
    mutable FixedName lastFilter{};
    mutable int sizeAsks = 0;

    // The list is moved into its final place before its address is taken; a pointer to the
    // parameter's own buffer would rest on the move keeping it. An empty list gives a count of 0.
    void addSet(const std::string& spec, std::int32_t weight, std::vector<field::CharaResourceRef> refs) {
        lists.push_back(std::move(refs));
        field::CharaResourceSet s;
        s.spec = N(spec);
        s.weight = weight;
        s.step = 4;
        s.resources = lists.back().data();
        s.resourceCount = std::int32_t(lists.back().size());
        sets.push_back(s);
    }
};

class CharaPopTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        // Installed after the base set-up and before a test enables a page, so the first update
        // already finds the double.
        lv::testing::setCharaPopManager(&pop_);
    }
    void TearDown() override {
        // Pages are destroyed while the population is still installed; the global pointer is
        // cleared before pop_ itself goes with the fixture.
        delete manager_;
        manager_ = nullptr;
        lv::testing::setCharaPopManager(nullptr);
        ViewerManagerTest::TearDown();
    }
    // Runs one update and one draw on an empty journal and returns that frame's lines.
    std::vector<Line> Show() {
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
    Population pop_;
};

TEST_F(CharaPopTest, ASharedResourceCountsInTheLighterSetsFullTotalsOnly) {
    // The lighter set is added first, so the expected order below must come from sorting and not
    // from insertion.
    pop_.addSet("light", 2, {{N("mdl_shared"), 1}, {N("vfx_own"), 3}});
    pop_.addSet("heavy", 5, {{N("mdl_shared"), 1}, {N("act_heavy"), 2}});
    manager_->setViewerEnabled(ViewerKind::CharaPopResource, true);
    const std::vector<Line> lines = Show();
    auto* page = static_cast<lv::CharaPopResource*>(manager_->getViewer(ViewerKind::CharaPopResource));
    ASSERT_EQ(page->count(), 2);
    EXPECT_EQ(page->set(0).spec, N("heavy")) << "by weight, largest first";
    // heavy: shared model 2 KiB and its action 3 KiB, both its own.
    EXPECT_EQ(page->totals(0).fullMain, 5 * 1024);
    // The heavier set comes first and claims the shared model: 2048 for type 1 plus 3072 for type
    // 2 makes 5120 bytes in both totals.
    EXPECT_EQ(page->totals(0).ownMain, 5 * 1024);
    // light: the shared model in the full total only, its effect 4 KiB main and video.
    EXPECT_EQ(page->totals(1).fullMain, 6 * 1024);
    // The light set's full total is 2048 + 4096 = 6144, but its own part leaves out the 2048
    // already claimed by the heavy set.
    EXPECT_EQ(page->totals(1).ownMain, 4 * 1024);
    EXPECT_EQ(page->totals(1).fullVideo, 4096);
    // Four references name three different resources, so the second meeting with the shared model
    // must reuse the stored size.
    EXPECT_EQ(pop_.sizeAsks, 3) << "a shared resource is sized once";
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "CharaSpecId     Weight ResStep          TaskID     Ref FullM RefM FullV RefV Flag");
    char expect[160];
    // The four sizes are in KiB, full before own and main before video: 6, 4, 4, 4. Step 4 shows
    // as LoadResEnd.
    std::snprintf(expect, sizeof expect, "%-16s%-7d%-17s0x%08x %3d %5d %4d %5d %4d 0x%x", "light", 2, "LoadResEnd", 0u, 0,
                  6, 4, 4, 4, 0u);
    EXPECT_EQ(lines[2].text, expect);
    EXPECT_EQ(lines[2].y, 16 + 26);
    EXPECT_EQ(page->getWidth(), 529u);
    // The height is that of ten rows although two are listed, so it does not follow the number of
    // sets.
    EXPECT_EQ(page->getHeight(), 12u * 10 + 16);
}

TEST_F(CharaPopTest, ElevenSetsListTenAndSixHundredResourcesStayInsideTheWorkTable) {
    // Weights run from 11 down to 1, which leaves the set of weight 0 added below at the last
    // index, 11. It is beyond the ten rows drawn but still counted and totalled.
    for (int i = 0; i < 11; ++i) pop_.addSet("set" + std::to_string(i), 11 - i, {});
    std::vector<field::CharaResourceRef> many;
    for (int i = 0; i < 600; ++i) many.push_back({N("r" + std::to_string(i)), 1});
    pop_.addSet("big", 0, many);
    manager_->setViewerEnabled(ViewerKind::CharaPopResource, true);
    const std::vector<Line> lines = Show();
    EXPECT_EQ(lines.size(), 1u + 10u);
    auto* page = static_cast<lv::CharaPopResource*>(manager_->getViewer(ViewerKind::CharaPopResource));
    ASSERT_EQ(page->count(), 12);
    EXPECT_EQ(page->set(11).spec, N("big"));
    // Past the table's 512 the resources are still counted, each as the set's own.
    EXPECT_EQ(page->totals(11).fullMain, 600 * 2048);
    // At 2048 bytes each, the 600 resources make 1228800. The 88 that find no place in the table
    // must add to this total as well.
    EXPECT_EQ(page->totals(11).ownMain, 600 * 2048);
}

TEST_F(CharaPopTest, TheSelectedCharacterOfTheEntryPageFiltersTheSets) {
    field::CharaPopEntry e;
    e.name = N("npc_baker");
    e.resourceSpec = N("chr_baker");
    pop_.entries.push_back(e);
    manager_->setViewerEnabled(ViewerKind::CharaPopResource, true);
    Show();
    // The entry page has not been enabled yet, so there is no selection and the sets are listed
    // unfiltered.
    EXPECT_TRUE(pop_.lastFilter.isEmpty());
    manager_->setViewerEnabled(ViewerKind::CharaPopInfo, true);
    // The selection is a character's name, while the filter is a resource spec; the page gets from
    // one to the other through findPopEntry, here from npc_baker to chr_baker.
    static_cast<lv::CharaPopInfo*>(manager_->getViewer(ViewerKind::CharaPopInfo))->selectedName = N("npc_baker");
    Show();
    EXPECT_EQ(pop_.lastFilter, N("chr_baker"));
    static_cast<lv::CharaPopInfo*>(manager_->getViewer(ViewerKind::CharaPopInfo))->selectedName = N("nobody");
    Show();
    EXPECT_TRUE(pop_.lastFilter.isEmpty()) << "a name the population does not know filters nothing";
}

TEST_F(CharaPopTest, EntryRowsTheirColoursTheWeightOrderAndTheHeadersMaximum) {
    // Two kinds with a colour of their own and one, 9, that falls back to grey.
    const int kinds[] = {0, 5, 9};
    for (int i = 0; i < 3; ++i) {
        field::CharaPopEntry e;
        e.name = N("npc" + std::to_string(i));
        e.spec = N("chr_spec");
        // Weights 0, 10 and 20 rise with the index, so sorting by weight has to reverse the list,
        // and the header's maximum is 20.
        e.weight = 10 * i;
        e.popStep = 5;
        e.enabled = 1;
        e.slotKind = 1;
        e.colourKind = kinds[i];
        e.extraValue = 7;
        e.extraFloat = 2.5f;
        e.flags = 0x12;
        e.length = 1.25f;
        pop_.entries.push_back(e);
    }
    manager_->setViewerEnabled(ViewerKind::CharaPopInfo, true);
    auto* page = static_cast<lv::CharaPopInfo*>(manager_->getViewer(ViewerKind::CharaPopInfo));
    std::vector<Line> lines = Show();
    EXPECT_EQ(pop_.lastFlags, 0);
    EXPECT_EQ(page->getWidth(), 739u);
    EXPECT_EQ(page->getHeight(), 12u * 16 + 16);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].text.find("(Sud=0/Max=20)"), std::string::npos);
    char expect[256];
    std::snprintf(expect, sizeof expect, "%s %-16s%-16s%-16s%-7d%-12s0x%08x%3s %3s %3s %3s  %3s  0x%02x %4.1f", " ", "npc1",
                  "chr_spec", "", 10, "Exist", 0u, "\x81\x9b", "\x81\x7e", "\x81\x7e", "\x81\x7e", "NPC", 0x12u, 1.25);
    // The tail holds extraValue and extraFloat. All three entries carry them, yet the row of kind
    // 9 below has no bracket, so it depends on the kind.
    EXPECT_EQ(lines[2].text, Canon(std::string(expect) + "   7[2.5]"));
    EXPECT_EQ(lines[1].color, Rgba(255, 182, 193, 255));
    EXPECT_EQ(lines[2].color, Rgba(135, 206, 250, 255));
    EXPECT_EQ(lines[3].color, Rgba(224, 224, 224, 255)) << "a kind outside the table";
    EXPECT_EQ(lines[3].text.find("["), std::string::npos);
    // Mode 1 sorts by weight; mode 2 marks the selected row and asks for the selection's view.
    page->mode = 1;
    lines = Show();
    // npc2 has the largest weight, 20, and moves to the top. The two blanks are the empty
    // selection mark and its separator.
    EXPECT_EQ(lines[1].text.substr(0, 6), "  npc2");
    page->mode = 2;
    page->listFlag = 1;
    page->selectedRow = 1;
    lines = Show();
    EXPECT_EQ(pop_.lastFlags, 3);
    EXPECT_EQ(lines[2].text.substr(0, 6), "o npc1");
}

TEST_F(CharaPopTest, SingleResourcesShowSignedKibAndTheirTypeNames) {
    field::CharaResourceEntry a;
    a.id = N("mdl_tree");
    a.type = 1;
    // Division to KiB drops the remainder towards zero: 2047 becomes 1 and -1500 becomes -1, where
    // an arithmetic shift would give -2.
    a.mainBytes = 2047;
    a.videoBytes = -1500;
    a.refCount = 3;
    a.cacheCount = 2;
    pop_.resources.push_back(a);
    // The first entry was copied into the vector, so the same variable is reused; type 7 has no
    // name and leaves its column blank.
    a.id = N("odd");
    a.type = 7;
    pop_.resources.push_back(a);
    manager_->setViewerEnabled(ViewerKind::CharaSimpleResource, true);
    const std::vector<Line> lines = Show();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "ResourceId      Type Ref Main Video Cache");
    char expect[96];
    std::snprintf(expect, sizeof expect, "%-16s %-4s%3d %4d  %4d %5d", "mdl_tree", "Mdl", 3, 1, -1, 2);
    EXPECT_EQ(lines[1].text, expect);
    std::snprintf(expect, sizeof expect, "%-16s %-4s%3d %4d  %4d %5d", "odd", "", 3, 1, -1, 2);
    EXPECT_EQ(lines[2].text, expect);
    EXPECT_EQ(manager_->getViewer(ViewerKind::CharaSimpleResource)->getWidth(), 304u);
}

}  // namespace
}  // namespace viewer_test
