#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerControlPanel.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>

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

namespace {

bool rightButton1Held() {
    const io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    return pad && (pad->buttons & io::pad::kRightButton1) != 0;
}

}  // namespace

void ControlPanelCallback::onCommand(std::int32_t kind, std::int32_t argument) {
    MotionViewer& v = *viewer_;
    ThreadUtil::MutexExLock held(&v.lock);
    const bool cancel = argument == -1;
    // The spec, map-set and weapon lists are filled from sheets by row; the panel does not
    // fill them yet, so a choice from one is taken as a cancel.
    auto unlisted = [&](std::int32_t back) {
        if (!cancel) debugPrintf("MotionViewer: list %d has no rows to choose item %d from\n", kind, argument);
        v.changeState(back, 0);
    };
    switch (kind) {
    case 0: v.changeState(MotionViewer::kStateSpecKind, 0); break;
    case 1: v.removeCurrent(); break;
    case 2: v.changeState(10, 0); break;
    case 3:
        v.zoneJumpPending = 1;
        v.changeState(MotionViewer::kStateReturnToField, 0);
        break;
    case 4: v.changeState(15, 0); break;
    case 5: v.changeState(MotionViewer::kStateRemoveAll, 0); break;
    case 6: v.changeState(MotionViewer::kStateWeaponSlot, 0); break;
    case 7: v.changeState(MotionViewer::kStateExteSlot, 0); break;
    case 8: v.changeState(30, 0); break;
    case 9: v.changeState(MotionViewer::kStateMainControl, 0); break;
    case 10:
        if (v.currentChara()) v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 11: v.changeState(MotionViewer::kStateClose, 0); break;
    case 12: v.changeState(MotionViewer::kStateMainMenu, 0); break;
    case 13: v.sendCharaCommand(argument); break;
    case 14: v.sendCharaCommand(4); break;
    case 16:
    case 17:
        v.selector = std::clamp(v.selector + (kind == 16 ? -1 : 1), 0, 1);
        [[fallthrough]];
    case 15:
        v.changeState(v.selector == 0 ? MotionViewer::kStateActionWindow : MotionViewer::kStateTriggerWindow, 0);
        break;
    case 18:
        v.setCurrentMotion(argument);
        v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 19:
        v.setCurrentTrigger(argument);
        v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 20:
    case 21:
        if (!rightButton1Held()) v.selectNeighbour(kind == 21);
        break;
    case 22: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateSpecList, argument); break;
    case 23: unlisted(MotionViewer::kStateSpecKind); break;
    case 24: v.changeState(cancel ? MotionViewer::kStateMainMenu : 11, argument); break;
    case 25: unlisted(10); break;
    case 26: v.changeState(cancel ? MotionViewer::kStateMainMenu : 16, argument); break;
    case 27: v.changeState(cancel ? MotionViewer::kStateMainMenu : 23, argument); break;
    case 28: unlisted(MotionViewer::kStateWeaponSlot); break;
    case 29: v.changeState(cancel ? MotionViewer::kStateMainMenu : 27, argument); break;
    case 30: unlisted(MotionViewer::kStateExteSlot); break;
    case 31: debugPrintf("紋章切り替えは廃止\n"); break;
    case 32: v.changeState(MotionViewer::kStateTurn, 0); break;
    case 33:
        if (argument == MotionViewerChara::kNoTurn) {
            v.changeState(MotionViewer::kStateMainControl, 0);
        } else {
            v.turnItem = argument;
            v.sendCharaCommand(8);
        }
        break;
    case 34: v.changeState(35, 0); break;
    case 35:
        v.startListMode();
        if (v.testList.active) v.changeState(MotionViewer::kStateListReload, 0);
        break;
    default: break;
    }
}

}  // namespace vireo::motionviewer
