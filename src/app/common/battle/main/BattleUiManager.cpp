/*
 * Records what the battle reports to its HUD and forwards it to the battle services. Events passed
 * to sendEvent() build and tear down the command menu, the enemy information and the two owned
 * screen sets, with menuMade_ and enemyInfo_ remembering what is up. Style and command slots are
 * kept even without a menu, so that the show event can replay them. update() compares the target
 * and the leader's row with the values last sent and passes on only changes, while the queue, lock
 * and overheat calls just store their latest values and counts.
 */
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/battle/ability/BattleCharaAbilityQueue.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>

namespace vireo::battle {
namespace {
// The HP window's kind of a member shown with her HP level.
constexpr std::int32_t kLeaderRowKind = 1;
}  // namespace

// Covers a manager destroyed without a finished event. chainInfo_ and charaInfo_ need no call
// here, because their own destructors end their screens after this body has run.
BattleUiManager::~BattleUiManager() {
    if (menuMade_) battleServices().destroyBattleCommandMenu();
    if (enemyInfo_) battleServices().hudEnemyInfoEnds();
    battleServices().hudTargetInfoEnds();
    battleServices().hudArtsNamesEnd();
    battleServices().hudLowHpEnds();
}

void BattleUiManager::sendEvent(std::int32_t event, bool forced) {
    // The current event again changes nothing unless forced.
    if (!forced && sent_ > 0 && recentEvent(0) == event) return;
    if (!reported_) {
        reported_ = true;
        // Show, finish and the enemy's information have their screens; the HUD's other
        // modes have none to switch.
        debugPrintf("[BattleUiManager] HUD events other than show, finish and the enemy's information are recorded only "
                    "(first %d)\n",
                    event);
    }
    // The events form a ring: once kRecorded have been stored, each new one overwrites the oldest.
    // sent_ keeps the running total, from which recentEvent() finds its place.
    events_[sent_ % kRecorded] = event;
    ++sent_;
    // Opens with the target locked last, which showLockedTarget() stores even while this
    // information is closed. The flag keeps a forced repeat from opening it again.
    if (event == kEventEnemyInfo && !enemyInfo_) {
        enemyInfo_ = true;
        const BattleMain* battle = BattleMain::instance();
        battleServices().hudEnemyInfo(lockedTarget_, battle != nullptr && battle->augurArrows);
    } else if ((event == kEventNormal || event == kEventFinished) && enemyInfo_) {
        enemyInfo_ = false;
        battleServices().hudEnemyInfoEnds();
    }
    // menuMade_ limits the teardown to a HUD that was shown, and clearing it lets a later show
    // event build everything anew.
    if (event == kEventFinished && menuMade_) {
        // The battle main object outlives the fight: without this its menu stayed over the field.
        menuMade_ = false;
        battleServices().destroyBattleCommandMenu();
        battleServices().hudTargetInfoEnds();
        battleServices().hudArtsNamesEnd();
        battleServices().hudLowHpEnds();
        chainInfo_.end();
        charaInfo_.end();
    }
    // A forced second show passes the repeat check above, so menuMade_ is what prevents a second
    // menu.
    if (event == kEventShow && !menuMade_) {
        menuMade_ = true;
        BattleServices& s = battleServices();
        s.createBattleCommandMenu();
        // What the battle set before the HUD came up; slots never sent keep the style's own.
        if (style_ >= 0) s.setCommandMenuStyle(style_);
        // Only the latest name and state of each slot are replayed, however often it was set, and
        // always with the full effect disallowed.
        for (std::int32_t slot = 0; slot < 4; ++slot)
            if (commandSlots_[slot].sends > 0)
                s.updateCommandMenuSlot(slot, commandSlots_[slot].name, commandSlots_[slot].state, false);
        chainInfo_.show();
        charaInfo_.setOpen(true);
    }
}

void BattleUiManager::showLockedTarget(std::int32_t handle) {
    const bool changed = handle != lockedTarget_;
    lockedTarget_ = handle;
    ++lockedTargetCalls_;
    // A handle of -1 is stored but not sent, so the open information stays on the previous target
    // until a new one is locked.
    if (enemyInfo_ && changed && handle != -1) {
        const BattleMain* battle = BattleMain::instance();
        battleServices().hudEnemyInfo(handle, battle != nullptr && battle->augurArrows);
    }
}

void BattleUiManager::setStyle(std::int32_t style) {
    if (style == style_) return;
    style_ = style;
    // Without a menu the style is only stored, and sendEvent() applies it when the menu is made.
    if (menuMade_) battleServices().setCommandMenuStyle(style);
}

void BattleUiManager::refresh() {}
void BattleUiManager::refreshLayer(std::int32_t) {}
void BattleUiManager::runPendingRequest() {}
void BattleUiManager::update(std::int32_t) {
    updateTargetInfo();
    const BattleMain* battle = BattleMain::instance();
    chainInfo_.update(battle != nullptr ? battle->targetHandle : -1);
    charaInfo_.update();
    // The HP window shows the leader's row: sent when it changes.
    const HudRow* leader = nullptr;
    for (const HudRow& row : hudRows_)
        if (row.leader && row.handle >= 0) leader = &row;
    // Without a leader all three values are 0, so losing the leader is itself a change and is sent
    // once. A leader with 800 of 1000 HP gives {1, 800, 1000}, and a drop to 750 sends the row
    // again.
    const std::int32_t now[3] = {leader ? kLeaderRowKind : 0, leader ? leader->hp : 0, leader ? leader->maxHp : 0};
    if (!std::equal(now, now + 3, sentLeader_)) {
        std::copy(now, now + 3, sentLeader_);
        battleServices().hudLeaderRow(now[0], now[1], now[2]);
    }
    // The gauges are read through the leader's row, so nothing below may run without one.
    if (leader == nullptr) return;
    const std::int32_t gauges[6] = {leader->gauges[0],    leader->gauges[1],    leader->gauges[2],
                                    leader->maxGauges[0], leader->maxGauges[1], leader->maxGauges[2]};
    // Values and maxima are compared together, so a changed maximum alone also sends the gauges.
    if (std::equal(gauges, gauges + 6, sentGauges_)) return;
    std::copy(gauges, gauges + 6, sentGauges_);
    const std::int32_t values[3] = {gauges[0], gauges[1], gauges[2]};
    const std::int32_t maxima[3] = {gauges[3], gauges[4], gauges[5]};
    battleServices().hudLeaderGauges(values, maxima);
}

void BattleUiManager::updateTargetInfo() {
    BattleMain* battle = BattleMain::instance();
    // A focus handle that resolves to no character is treated like no target: the row becomes {-1,
    // 0, 0}.
    const BattleChara* target = battle ? BattleMain::getBattleChara(battle->focusHandle) : nullptr;
    const std::int32_t now[3] = {target ? battle->focusHandle : -1, target ? target->getHp() : 0,
                                 target ? target->getMaxHp() : 0};
    if (!std::equal(now, now + 3, sentTarget_)) {
        std::copy(now, now + 3, sentTarget_);
        battleServices().hudTargetInfo(now[0], now[1], now[2]);
    }
    // Runs on every update with a target, outside the comparison, which covers only the handle and
    // HP.
    if (target != nullptr) battleServices().hudTargetInfoPlace(now[0]);
}

std::int32_t BattleUiManager::recentEvent(std::int32_t back) const {
    // back counts from the newest event, 0 being the last one. With 3 events sent, back 1 reads
    // index 3 - 1 - 1 = 1, and back 3 gives -1. Events already overwritten also give -1.
    if (back < 0 || back >= sent_ || back >= kRecorded) return -1;
    return events_[(sent_ - 1 - back) % kRecorded];
}

bool BattleUiManager::sawEvent(std::int32_t event) const {
    // Order does not matter here, so the ring is scanned from index 0. The bound on sent_ keeps
    // unfilled places out until the ring is full.
    for (std::int32_t i = 0; i < sent_ && i < kRecorded; ++i)
        if (events_[i] == event) return true;
    return false;
}

void BattleUiManager::onQueueEntry(std::int32_t slot, const AbilityQueueEntryView& view, std::int32_t kind) {
    ++queue_.entries;
    queue_.lastSlot = slot;
    queue_.lastKind = kind;
    queue_.lastName = view.abilityName;
}

void BattleUiManager::onQueueCount(std::int32_t slot, std::int32_t count) {
    ++queue_.counts;
    queue_.lastSlot = slot;
    queue_.lastCount = count;
}

void BattleUiManager::onQueueChange(std::int32_t slot, std::int32_t count, std::int32_t reason) {
    ++queue_.changes;
    queue_.lastSlot = slot;
    queue_.lastCount = count;
    queue_.lastReason = reason;
}

void BattleUiManager::onQueueChange(std::int32_t slot, const FixedName& lastReserved, bool first) {
    ++queue_.changes;
    queue_.lastSlot = slot;
    queue_.lastName = lastReserved;
    // This overload has no count, so lastCount holds the first flag as 1 or 0, and lastReason
    // keeps its earlier value.
    queue_.lastCount = first ? 1 : 0;
}

void BattleUiManager::setOverheatState(std::int32_t slot, std::int32_t state) {
    rows_.overheatSlot = slot;
    rows_.overheatState = state;
    ++rows_.overheatCalls;
}

void BattleUiManager::setCommandLocks(bool physical, bool magic) {
    rows_.physicalLock = physical;
    rows_.magicLock = magic;
    ++rows_.lockCalls;
}

void BattleUiManager::setCommandSwitch(bool enabled) { rows_.commandsEnabled = enabled; }

void BattleUiManager::clearHudRow(std::int32_t slot) {
    // Assigning a fresh row also drops its status icons and leader mark. A slot out of range is
    // ignored.
    if (HudRow* row = hudRow(slot)) *row = HudRow{};
}

void BattleUiManager::setMemberHp(std::int32_t slot, std::int32_t hp) {
    // Only the stored row changes here; if it is the leader's, the next update() sends the new HP.
    if (HudRow* row = hudRow(slot)) row->hp = hp;
}

BattleUiManager::HudRow* BattleUiManager::hudRow(std::int32_t slot) {
    return slot >= 0 && slot < kHudRowCount ? &hudRows_[slot] : nullptr;
}

const BattleUiManager::HudRow* BattleUiManager::hudRow(std::int32_t slot) const {
    return slot >= 0 && slot < kHudRowCount ? &hudRows_[slot] : nullptr;
}

namespace {
// Replaces the list with at most kStatusIconMax icons. A negative count becomes 0, which empties
// the list and never reads icons. Entries past the new count keep old data, so readers must stop
// at count.
void keepIcons(BattleUiManager::StatusIconList& list, const BattleUiManager::StatusIcon* icons, std::int32_t count) {
    if (count < 0) count = 0;
    if (count > BattleUiManager::kStatusIconMax) count = BattleUiManager::kStatusIconMax;
    for (std::int32_t i = 0; i < count; ++i) list.icons[i] = icons[i];
    list.count = count;
    ++list.sends;
}
}  // namespace

void BattleUiManager::setMemberStatusIcons(std::int32_t slot, const StatusIcon* icons, std::int32_t count,
                                           std::int32_t handle) {
    HudRow* row = hudRow(slot);
    if (row == nullptr) return;
    keepIcons(row->statusIcons, icons, count);
    FixedName names[kStatusIconMax];
    std::int32_t positive[kStatusIconMax];
    // Reads the kept list rather than the caller's icons, so the clamped count bounds both arrays.
    for (std::int32_t i = 0; i < row->statusIcons.count; ++i) {
        names[i] = row->statusIcons.icons[i].name;
        positive[i] = row->statusIcons.icons[i].positive;
    }
    battleServices().hudMemberStatusIcons(slot, names, positive, row->statusIcons.count, handle);
}

void BattleUiManager::addMemberStatusIcon(std::int32_t slot, const StatusIcon& icon) {
    HudRow* row = hudRow(slot);
    // A full list drops the new icon. An added icon is only stored: no service is called and sends
    // does not rise.
    if (row == nullptr || row->statusIcons.count >= kStatusIconMax) return;
    row->statusIcons.icons[row->statusIcons.count++] = icon;
}

void BattleUiManager::setTargetStatusIcons(const StatusIcon* icons, std::int32_t count) {
    keepIcons(targetIcons_, icons, count);
}

void BattleUiManager::highlightButton(std::int32_t button) {
    ++abilities_.highlights;
    abilities_.lastButton = button;
    // The press is recorded either way, but a hold can start only on a menu that exists.
    if (menuMade_) battleServices().startCommandMenuHold(button);
}

void BattleUiManager::releaseButton(std::int32_t button) {
    ++abilities_.releases;
    abilities_.lastReleased = button;
    if (menuMade_) battleServices().endCommandMenuHold(button);
}

void BattleUiManager::showAbilityName(std::int32_t chara, const FixedName& ability, std::int32_t ms) {
    ++abilities_.names;
    abilities_.nameChara = chara, abilities_.name = ability, abilities_.nameMs = ms;
    // The window shows the ability's name text; a row without one has nothing to show.
    db::BattleAbilityInfo info;
    // The request is already recorded above, so a failed lookup only skips the window.
    if (!info.assign(ability)) return;
    const FixedName text = info.getNameTextId();
    if (!text.isEmpty()) battleServices().hudArtsName(chara, text, ms);
}

void BattleUiManager::hideAbilityName(std::int32_t chara) {
    ++abilities_.hides;
    abilities_.hiddenChara = chara;
    battleServices().hudArtsNameEnds(chara);
}

void BattleUiManager::notifyTargetWindow(std::int32_t value, std::int32_t argument) {
    (void)argument;
    ++abilities_.targetWindowNotices;
    abilities_.targetWindowValue = value;
}

void BattleUiManager::showCannotAct(std::int32_t position) {
    ++abilities_.cannotActs;
    abilities_.cannotActPosition = position;
}

void BattleUiManager::setCommandSlot(std::int32_t slot, const FixedName& name, std::int32_t state,
                                     bool fullEffectAllowed) {
    if (slot < 0 || slot >= 4) return;
    commandSlots_[slot].name = name;
    commandSlots_[slot].state = state;
    // A nonzero count marks the slot as set, which is how the show event tells it from one never
    // sent.
    ++commandSlots_[slot].sends;
    if (menuMade_) battleServices().updateCommandMenuSlot(slot, name, state, fullEffectAllowed);
}

}  // namespace vireo::battle
