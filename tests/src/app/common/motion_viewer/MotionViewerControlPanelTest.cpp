// The panel's spec kinds by leading characters, and its window names.
#include <app/common/motion_viewer/MotionViewerControlPanel.h>
#include <gtest/gtest.h>

#include <cstring>

namespace vireo::motionviewer {
namespace {

using Panel = MotionViewerControlPanel;

// Runs specKindOf twice per id, with its second argument false and then true. The rows set longer
// prefixes against shorter ones: "n_l01" gives kKindNpc3, "n_a01" and a bare "n_" give kKindNpc2,
// and "nl01", lacking the underscore, gives kKindNpc. The empty id falls to kKindEtc.
TEST(MotionViewerControlPanel, SpecIdsListUnderTheKindOfTheirLeadingCharacters) {
    const struct {
        const char* id;
        std::int32_t kind;
        // Differs from kind only for "s001", which moves from kKindSummon to kKindWeapon.
        std::int32_t inWeaponList;
    } cases[] = {
        {"p001", Panel::kKindPc, Panel::kKindPc},
        {"n_l01", Panel::kKindNpc3, Panel::kKindNpc3},
        {"n_a01", Panel::kKindNpc2, Panel::kKindNpc2},
        {"n_", Panel::kKindNpc2, Panel::kKindNpc2},
        {"nl01", Panel::kKindNpc, Panel::kKindNpc},
        {"n", Panel::kKindNpc, Panel::kKindNpc},
        {"w001", Panel::kKindWeapon, Panel::kKindWeapon},
        {"f001", Panel::kKindFieldObject, Panel::kKindFieldObject},
        {"m001", Panel::kKindMonster, Panel::kKindMonster},
        {"s001", Panel::kKindSummon, Panel::kKindWeapon},
        {"e001", Panel::kKindExte, Panel::kKindExte},
        {"e_01", Panel::kKindEtc, Panel::kKindEtc},
        {"c001", Panel::kKindEtc, Panel::kKindEtc},
        {"k001", Panel::kKindEtc, Panel::kKindEtc},
        {"", Panel::kKindEtc, Panel::kKindEtc},
    };
    for (const auto& c : cases) {
        const FixedName id = FixedName::fromText(c.id);
        EXPECT_EQ(Panel::specKindOf(id, false), c.kind) << c.id;
        EXPECT_EQ(Panel::specKindOf(id, true), c.inWeaponList) << c.id;
    }
}

TEST(MotionViewerControlPanel, WindowNamesAndFreshCaches) {
    EXPECT_STREQ(Panel::windowName(Panel::kMain), "mview_main");
    EXPECT_STREQ(Panel::windowName(Panel::kMapSetList), "mview_mapset_list");
    EXPECT_STREQ(Panel::windowName(Panel::kExteModel), "mview_exte_model");
    // An index past either end must give an empty string, not null: EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(Panel::windowName(Panel::kWindowCount), "");
    EXPECT_STREQ(Panel::windowName(-1), "");
    // Eleven kinds in the window's items.
    std::int32_t items = 1;
    // Separators number one fewer than items, hence the start at 1: ten '|' make eleven.
    for (const char* c = Panel::kSpecKindItems; *c; ++c) items += *c == '|';
    EXPECT_EQ(items, Panel::kKindEtc + 1);
    const Panel panel;
    // -1 lies outside the items' 0 to kKindEtc, so a new panel matches no kind.
    EXPECT_EQ(panel.specKind, -1);
    EXPECT_EQ(panel.exteKind, -1);
}

}  // namespace
}  // namespace vireo::motionviewer
