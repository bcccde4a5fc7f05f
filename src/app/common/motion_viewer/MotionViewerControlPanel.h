// The motion viewer's control panel: the names of its windows and the lists it last filled.
// Spec ids sort into the spec-kind window's eleven kinds by their leading characters.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/prototype/PrototypeMenu.h>

#include <cstdint>

namespace vireo::motionviewer {

class MotionViewerControlPanel {
public:
    enum Window : std::int32_t {
        kMain,
        kMainControl,
        kSelectAction,
        kCharaSpecKind,
        kCharaSpecList,
        kMapSetKind,
        kMapSetList,
        kSelectTrigger,
        kMapPos,
        kWeaponSlot,
        kWeaponModel,
        kMark,
        kSelectTurn,
        kExteSlot,
        kExteModel,
        kWindowCount
    };
    // The spec kinds in the order of the spec-kind window's items.
    enum SpecKind : std::int32_t {
        kKindPc,
        kKindMpc,
        kKindNpc,
        kKindNpc2,
        kKindNpc3,
        kKindWeapon,
        kKindFieldObject,
        kKindMonster,
        kKindSummon,
        kKindExte,
        kKindEtc,
    };
    static constexpr std::int32_t kWeaponListKind = kKindWeapon;
    static constexpr std::int32_t kExteListKind = kKindExte;
    static constexpr const char* kSpecKindItems =
        "pc@_(cXXX)|mpc@_(kXXX)|npc@_(nXXX)|npc2@_(n_XX)|npc3@_(n_lX)|weapon@_(wXXX)|fobj@_(fXXX)|mons@_(mXXX)|"
        "summon@_(sXXX)|exte@_(eXXX)|etc@_(_XXX)";

    static const char* windowName(std::int32_t window);
    // The kind a spec id lists under; in the weapon list summons list with the weapons.
    static std::int32_t specKindOf(const FixedName& spec, bool weaponList);

    // The lists last filled, so a re-fill of the same list keeps its place; -1 at creation.
    std::int32_t mapSetBlock = -1;
    std::int32_t mapSetKind = -1;
    std::int32_t previousMapSetBlock = -1;
    std::int32_t previousMapSetKind = -1;
    std::int32_t specKind = -1;
    std::int32_t weaponKind = -1;
    std::int32_t exteKind = -1;
};

class MotionViewer;

// The panel's selections reaching the viewer, each under its lock.
class ControlPanelCallback : public PrototypeMenu::CallBack {
public:
    explicit ControlPanelCallback(MotionViewer* viewer) : viewer_(viewer) {}
    void onCommand(std::int32_t kind, std::int32_t argument) override;

private:
    MotionViewer* viewer_;
};

}  // namespace vireo::motionviewer
