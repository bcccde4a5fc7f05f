// The battle UI manager as far as the battle spine reaches it: numbered UI events, layer
// refreshes, the pending request of the frame synchronisation and the per-frame update. Of
// the battle HUD the command menu, the chain info and the character information numbers
// exist, made, driven and destroyed through the battle's services, and the enemy information
// opens on event 2 and goes on event 17; events are recorded (the last 16). Owned by the
// battle main object's creator; main thread and the facade's callers under `lock`.
#pragma once
#include <app/common/battle/main/BattleUiChainInfo.h>
#include <app/common/battle/main/BattleUiCharaInfo.h>
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

struct AbilityQueueEntryView;

class BattleUiManager {
public:
    static constexpr std::int32_t kRecorded = 16;
    static constexpr std::int32_t kEventShow = 0;
    // The battle is finished (its characters held): the HUD it made goes.
    static constexpr std::int32_t kEventFinished = 13;
    // The enemy information opens over the held battle, and the normal HUD comes back.
    static constexpr std::int32_t kEventEnemyInfo = 2, kEventNormal = 17;
    BattleUiManager() = default;
    // The command menu it had made goes with it.
    ~BattleUiManager();
    BattleUiManager(const BattleUiManager&) = delete;
    BattleUiManager& operator=(const BattleUiManager&) = delete;
    // The current event again is ignored unless forced. The show event (0) has the battle's
    // services make the command menu once, with the style and slots sent so far, and the
    // chain info; it opens the character information numbers.
    void sendEvent(std::int32_t event, bool forced = false);
    // The command menu's style (kept, and sent to a made menu when it changes).
    void setStyle(std::int32_t style);
    std::int32_t style() const { return style_; }
    bool commandMenuMade() const { return menuMade_; }
    void refresh();
    void refreshLayer(std::int32_t layer);
    void runPendingRequest();
    // Sends the HP window's leader row and gauges, and the target information (the battle's
    // focus character with her HP, her screen place every frame while there is one), each when
    // it changes; the chain info its target when she changes, and every character information
    // number its countdown and place.
    void update(std::int32_t scaledMs);

    // The ability queue's notices: an entry shown (its view and kind), a count of executing
    // entries, a change of a list (a count and reason, or the last reserved name and whether it
    // opened an empty list). The HUD draws nothing of them yet; the last of each is kept.
    void onQueueEntry(std::int32_t slot, const AbilityQueueEntryView& view, std::int32_t kind);
    void onQueueCount(std::int32_t slot, std::int32_t count);
    void onQueueChange(std::int32_t slot, std::int32_t count, std::int32_t reason);
    void onQueueChange(std::int32_t slot, const FixedName& lastReserved, bool first);
    struct QueueNotices {
        std::int32_t entries = 0, counts = 0, changes = 0;
        std::int32_t lastSlot = -1, lastCount = 0, lastReason = 0, lastKind = 0;
        FixedName lastName{};
    };
    const QueueNotices& queueNotices() const { return queue_; }

    // The characters' HUD rows as far as the battle reaches them: a slot's overheat state
    // (1 none, 3 overheating) and the controlled character's command locks and switch. The
    // HUD draws none of them yet; the last of each is kept.
    void setOverheatState(std::int32_t slot, std::int32_t state);
    void setCommandLocks(bool physical, bool magic);
    void setCommandSwitch(bool enabled);
    struct RowNotices {
        std::int32_t overheatSlot = -1, overheatState = 0, overheatCalls = 0;
        bool physicalLock = false, magicLock = false, commandsEnabled = true;
        std::int32_t lockCalls = 0;
    };
    const RowNotices& rowNotices() const { return rows_; }

    // One status icon of a row or of the target view: the status's name, its icon number, its
    // remaining and full time (-1 unlimited) and whether it was carried over.
    static constexpr std::int32_t kStatusIconMax = 55;
    struct StatusIcon {
        FixedName name{};
        std::int32_t icon = 0;
        std::int32_t remaining = 0;
        std::int32_t maximum = 0;
        std::int32_t carried = 0;
        std::int32_t positive = 0;  // 1: an enhancement
    };
    struct StatusIconList {
        StatusIcon icons[kStatusIconMax];
        std::int32_t count = 0;
        std::int32_t sends = 0;
    };

    // A party member's HUD row by standing position 0..7 (null outside): what the battle last
    // wrote into it. The HUD draws none of it yet.
    static constexpr std::int32_t kHudRowCount = 8;
    struct HudRow {
        bool leader = false;
        bool aiControlled = false;
        std::int32_t type = 0;
        FixedName name{};
        FixedName spec{};
        std::int32_t handle = -1;
        std::int32_t maxGauges[3] = {};
        std::int32_t gauges[3] = {};
        std::int32_t gaugeMode = 0;
        std::int32_t maxHp = 0;
        std::int32_t hp = 0;
        std::int32_t time = 0;
        std::int32_t countdown = -1;
        std::int32_t refreshes = 0;
        StatusIconList statusIcons;
    };
    void clearHudRow(std::int32_t slot);
    // A member row's hit points (a slot outside the rows is ignored).
    void setMemberHp(std::int32_t slot, std::int32_t hp);
    HudRow* hudRow(std::int32_t slot);
    const HudRow* hudRow(std::int32_t slot) const;
    // The target view's battle time, when it was last told.
    std::int32_t targetViewTime = -1;
    // The status icons of a row (a slot outside 0..7 is ignored) or of the target view; at
    // most kStatusIconMax are kept.
    // Kept in the row and handed to the HUD with the character's handle.
    void setMemberStatusIcons(std::int32_t slot, const StatusIcon* icons, std::int32_t count,
                              std::int32_t handle = -1);
    void setTargetStatusIcons(const StatusIcon* icons, std::int32_t count);
    // One more icon at the end of a row's list (a full list or a slot outside 0..7 ignores it).
    void addMemberStatusIcon(std::int32_t slot, const StatusIcon& icon);
    const StatusIconList& targetStatusIcons() const { return targetIcons_; }
    // Whether the target view is open: it never is while no HUD is up.
    bool targetViewOpen = false;

    // What a character's ability shows: a command button highlighted (the command menu's hold
    // on that slot), the ability name window of a character for a time (and its early close),
    // the cannot-act notice of a standing position. The name window goes to the battle's
    // services with the ability's name text (none for a row without one); the HUD draws the
    // notice not yet. The last of each and a count are kept.
    void highlightButton(std::int32_t button);
    // A command button back to its plain look (the leader's, before another is highlighted):
    // the menu's hold on it ends.
    void releaseButton(std::int32_t button);
    void showAbilityName(std::int32_t chara, const FixedName& ability, std::int32_t ms);
    void hideAbilityName(std::int32_t chara);
    void showCannotAct(std::int32_t position);
    // The target window's notice (value, argument).
    void notifyTargetWindow(std::int32_t value, std::int32_t argument);
    struct AbilityNotices {
        std::int32_t highlights = 0, lastButton = -1;
        std::int32_t releases = 0, lastReleased = -1;
        std::int32_t names = 0, nameChara = -1, nameMs = 0;
        FixedName name{};
        std::int32_t hides = 0, hiddenChara = -1;
        std::int32_t cannotActs = 0, cannotActPosition = -1;
        std::int32_t targetWindowNotices = 0, targetWindowValue = -1;
    };
    const AbilityNotices& abilityNotices() const { return abilities_; }

    // The command menu's four slots: the ability name and state last sent (0 not usable, 1
    // usable, 2 + a charge level) and how often a slot was sent; a lock sends a slot's name
    // with its usability. A made menu is sent each slot too (its flash only when allowed).
    void setCommandSlot(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed = true);
    struct CommandSlotNotice {
        FixedName name{};
        std::int32_t state = -1;
        std::int32_t sends = 0;
    };
    const CommandSlotNotice& commandSlot(std::int32_t slot) const { return commandSlots_[slot & 3]; }

    // A character's death countdown shown over her, or hidden again.
    void showCountdown(std::int32_t chara) { charaInfo_.add(chara); }
    void hideCountdown(std::int32_t chara) { charaInfo_.remove(chara); }
    const BattleUiChainInfo& chainInfo() const { return chainInfo_; }
    const BattleUiCharaInfo& charaInfo() const { return charaInfo_; }

    // The lock-on target's marker moved to a character; the HUD draws no marker yet: the last
    // handle and a count are kept.
    // While the enemy information is open (event 2, until event 17) it shows her.
    void showLockedTarget(std::int32_t handle);
    bool enemyInfoOpen() const { return enemyInfo_; }
    std::int32_t lockedTarget() const { return lockedTarget_; }
    std::int32_t lockedTargetCalls() const { return lockedTargetCalls_; }

    // The recorded events, oldest first (at most kRecorded), and how many were sent in all.
    std::int32_t eventCount() const { return sent_; }
    std::int32_t recentEvent(std::int32_t back) const;
    bool sawEvent(std::int32_t event) const;

private:
    std::int32_t events_[kRecorded] = {};
    std::int32_t sent_ = 0;
    std::int32_t style_ = -1;
    bool menuMade_ = false;
    bool reported_ = false;
    QueueNotices queue_;
    RowNotices rows_;
    AbilityNotices abilities_;
    std::int32_t lockedTarget_ = -1;
    bool enemyInfo_ = false;
    std::int32_t lockedTargetCalls_ = 0;
    CommandSlotNotice commandSlots_[4];
    HudRow hudRows_[kHudRowCount];
    StatusIconList targetIcons_;
    BattleUiChainInfo chainInfo_;
    BattleUiCharaInfo charaInfo_;
    // What the HP window was last sent of the leader's row (kind, HP, maximum); none at first.
    void updateTargetInfo();
    std::int32_t sentLeader_[3] = {0, 0, 0};
    std::int32_t sentGauges_[6] = {};
    // The target information the HUD was last sent: handle (-1 none), HP and its maximum.
    std::int32_t sentTarget_[3] = {-1, 0, 0};
};

}  // namespace vireo::battle
