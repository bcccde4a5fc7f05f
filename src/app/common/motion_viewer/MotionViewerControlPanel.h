// The motion viewer's control panel: its fifteen windows of the prototype menu kit (each a
// title over a scrolling group of rows, built from menu descriptions and driven through the
// flat menu functions), the lists it fills from the sheets and the character, and the
// callback that turns their selections into viewer operations. Spec ids sort into the spec-kind window's eleven kinds by their
// leading characters; map sets into seventeen groups by their area code.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/prototype/CallBack.h>

#include <cstdint>

namespace vireo::motionviewer {

class MotionViewerChara;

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
    static constexpr std::int32_t kMapSetGroupCount = 17;
    static constexpr std::int32_t kMaxJumpPositions = 128;
    static constexpr const char* kSpecKindItems =
        "pc@_(cXXX)|mpc@_(kXXX)|npc@_(nXXX)|npc2@_(n_XX)|npc3@_(n_lX)|weapon@_(wXXX)|fobj@_(fXXX)|mons@_(mXXX)|"
        "summon@_(sXXX)|exte@_(eXXX)|etc@_(_XXX)";

    static const char* windowName(std::int32_t window);
    // The kind a spec id lists under; in the weapon list summons list with the weapons.
    static std::int32_t specKindOf(const FixedName& spec, bool weaponList);
    // The group of a map set: characters 6 to 9 of its name against the groups' area codes;
    // 16 when none matches.
    static std::int32_t mapSetGroupOf(const FixedName& name);
    // The name of row `row` of "r_charaspec" (or "r_mapset"); empty without the sheet or row.
    static FixedName specOfRow(std::int32_t row);
    static FixedName mapSetOfRow(std::int32_t row);

    // Without a callback, or without a menu manager (one log line), the panel keeps only its
    // caches (no windows).
    explicit MotionViewerControlPanel(PrototypeMenu::CallBack* callback = nullptr);
    ~MotionViewerControlPanel();
    MotionViewerControlPanel(const MotionViewerControlPanel&) = delete;
    MotionViewerControlPanel& operator=(const MotionViewerControlPanel&) = delete;

    void open(std::int32_t window) const;
    // Closes the window; the spec, weapon and extension lists remember their cursor.
    void close(std::int32_t window);

    // The "r_charaspec" rows of the kind, in row order, each choosing its row; "<no data>"
    // when none. A list re-filled with the kind it last showed keeps its cursor.
    void fillSpecList(std::int32_t kind);
    void fillWeaponList();
    void fillExteList();
    // The character's motion names (or "<no_action>"); keepCursor keeps the cursor's place.
    void fillActions(const MotionViewerChara* chara, bool keepCursor);
    void clearActions();
    // Motion names listed (the "<no_action>" item not counted).
    std::int32_t actionCount() const { return actionCount_; }
    // The "r_mapset" rows of the group (its previously listed group let go); "<no_item>" when
    // none.
    void fillMapSetList(std::int32_t group);
    // The rows "dbg_pc_pos_%04d" of "r_debug" from 0 on, up to the first missing, whose second
    // word is the block index: at most 128, each shown by its fourth word's text; "<no_item>"
    // when none.
    void fillJumpPositions(std::int32_t blockIndex);

    // The lists last filled, so a re-fill of the same list keeps its place; -1 at creation.
    std::int32_t mapSetBlock = -1;
    std::int32_t mapSetKind = -1;
    std::int32_t previousMapSetBlock = -1;
    std::int32_t previousMapSetKind = -1;
    std::int32_t specKind = -1;
    std::int32_t weaponKind = -1;
    std::int32_t exteKind = -1;

private:
    void fillSpecs(std::int32_t window, std::int32_t kind, bool weaponList, std::int32_t command, std::int32_t* cache,
                   std::int32_t* cursor);
    bool windows_ = false;
    std::int32_t actionCount_ = 0;
    const MotionViewerChara* actionsOf_ = nullptr;
    std::int32_t specCursor_ = 0;
    std::int32_t weaponCursor_ = 0;
    std::int32_t exteCursor_ = 0;
};

class MotionViewer;

// The panel's selections reaching the viewer, each under its lock: a choice as onKey (7,
// command, argument), a cancel as onKey (6, command, -1). Answers no feedback sound.
class ControlPanelCallback : public PrototypeMenu::CallBack {
public:
    explicit ControlPanelCallback(MotionViewer* viewer) : viewer_(viewer) {}
    std::int32_t onKey(std::int32_t key, std::intptr_t command, std::intptr_t argument) override;

private:
    MotionViewer* viewer_;
};

}  // namespace vireo::motionviewer
