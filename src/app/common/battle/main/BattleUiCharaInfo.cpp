/*
 * Keeps a fixed table pairing characters with HUD screens, where a negative chara marks a free
 * entry. add() fills the first free entry, update() pushes the countdowns and frees entries whose
 * character no longer resolves, and open_ carries the shared open state to screens made later.
 */
#include <app/common/battle/main/BattleUiCharaInfo.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>

namespace vireo::battle {

void BattleUiCharaInfo::add(std::int32_t chara) {
    if (chara < 0 || screenOf(chara) >= 0) return;
    for (Entry& e : entries_) {
        if (e.chara >= 0) continue;
        BattleServices& s = battleServices();
        const std::int32_t screen = s.hudMakeCharaInfo();
        // The entry stays free when no screen could be made, so a later add can try again.
        if (screen < 0) return;
        e = Entry{chara, screen};
        // A screen made while the set is closed waits for setOpen(true).
        if (open_) s.hudScreenOpen(screen, true);
        return;
    }
}

void BattleUiCharaInfo::remove(std::int32_t chara) {
    for (Entry& e : entries_)
        if (chara >= 0 && e.chara == chara) {
            battleServices().hudScreenDestroy(e.screen);
            e = Entry{};
        }
}

void BattleUiCharaInfo::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    for (const Entry& e : entries_)
        if (e.chara >= 0) battleServices().hudScreenOpen(e.screen, open);
}

void BattleUiCharaInfo::update() {
    for (Entry& e : entries_) {
        if (e.chara < 0) continue;
        const BattleChara* c = BattleMain::getBattleChara(e.chara);
        if (c == nullptr) {
            battleServices().hudScreenDestroy(e.screen);
            e = Entry{};
            continue;
        }
        battleServices().hudCharaInfo(e.screen, e.chara, c->getDeathCountdown());
    }
}

void BattleUiCharaInfo::end() {
    for (Entry& e : entries_)
        if (e.chara >= 0) {
            battleServices().hudScreenDestroy(e.screen);
            // Clearing the entry keeps a second end(), such as the destructor's, from destroying
            // the screen twice.
            e = Entry{};
        }
    open_ = false;
}

std::int32_t BattleUiCharaInfo::screenOf(std::int32_t chara) const {
    for (const Entry& e : entries_)
        if (chara >= 0 && e.chara == chara) return e.screen;
    return -1;
}

std::int32_t BattleUiCharaInfo::count() const {
    std::int32_t n = 0;
    for (const Entry& e : entries_)
        if (e.chara >= 0) ++n;
    return n;
}

}  // namespace vireo::battle
