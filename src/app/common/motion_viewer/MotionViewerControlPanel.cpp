#include <app/common/motion_viewer/MotionViewerControlPanel.h>

namespace vireo::motionviewer {

namespace {

constexpr const char* kWindowNames[MotionViewerControlPanel::kWindowCount] = {
    "mview_main",         "mview_main_control", "mview_select_action", "mview_charaspec_kind", "mview_charaspec_list",
    "mview_map_set_kind", "mview_mapset_list",  "mview_select_trigger", "mview_map_pos",       "mview_weapon_slot",
    "mview_weapon_model", "mview_mark",         "mview_select_turn",   "mview_exte_slot",      "mview_exte_model",
};

// First character, then (for the kinds split further) the second and third; 0 matches any.
struct KindRule {
    char first;
    char second;
    char third;
    std::int32_t kind;
};

// Checked in order: the longer prefixes first.
constexpr KindRule kKindRules[] = {
    {'p', 0, 0, MotionViewerControlPanel::kKindPc},
    {'n', '_', 'l', MotionViewerControlPanel::kKindNpc3},
    {'n', '_', 0, MotionViewerControlPanel::kKindNpc2},
    {'n', 0, 0, MotionViewerControlPanel::kKindNpc},
    {'w', 0, 0, MotionViewerControlPanel::kKindWeapon},
    {'f', 0, 0, MotionViewerControlPanel::kKindFieldObject},
    {'m', 0, 0, MotionViewerControlPanel::kKindMonster},
    {'s', 0, 0, MotionViewerControlPanel::kKindSummon},
    {'e', '_', 0, MotionViewerControlPanel::kKindEtc},
    {'e', 0, 0, MotionViewerControlPanel::kKindExte},
};

}  // namespace

const char* MotionViewerControlPanel::windowName(std::int32_t window) {
    return window >= 0 && window < kWindowCount ? kWindowNames[window] : "";
}

std::int32_t MotionViewerControlPanel::specKindOf(const FixedName& spec, bool weaponList) {
    const char* c = spec.chars;
    for (const KindRule& rule : kKindRules) {
        if (c[0] != rule.first) continue;
        if (rule.second && c[1] != rule.second) continue;
        if (rule.third && c[2] != rule.third) continue;
        if (rule.kind == kKindSummon && weaponList) return kWeaponListKind;
        return rule.kind;
    }
    return kKindEtc;
}

}  // namespace vireo::motionviewer
