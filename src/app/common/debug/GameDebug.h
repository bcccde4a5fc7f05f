// Debugging aids for testers: the shell command object for items and abilities, the party
// level step through the battle script class "btl/sys/BattleMemberDebug", and the one-shot
// debug set-up that fills inventory, money, points, quests and scores. Main thread only.
#pragma once
#include <app/common/debug_terminal/Shell.h>

#include <cstdint>

namespace vireo::debug {

// Serves the words "item" and "ability"; no shell attaches it by default.
class BattleCommand : public terminal::ICommand {
public:
    void execute(const terminal::ShellString& word, const std::vector<terminal::ShellString>& arguments,
                 terminal::IOutputStream& output) override;
};
BattleCommand& battleCommand();

struct PartyLevels {
    std::int32_t lastPartyLevel = 0;
    std::int32_t maxPartyLevel = 0;
};
PartyLevels& partyLevels();

// 0 gives max; a sum below 0 gives max, above max gives 0 (the level wraps).
std::int32_t nextPartyLevel(std::int32_t level, std::int32_t max, std::int32_t delta);
// Reads both levels from the script class; a call that does not run leaves the value.
void readPartyLevels();
// Stores the new level and calls the script's "initMemberStatus" with it.
void stepPartyLevel(std::int32_t delta);
void giveDebugItems();
// The party member the debug start-up equips.
inline constexpr const char debugHeroineCharaName[] = "halcyra";
// Her weapon, equipped in slot 0.
inline constexpr const char debugHeroineWeapon[] = "wea_hal_001";
// Finds the heroine among the party members and equips her weapon (a refusal is reported);
// her member index, or -1 (reported) when she is not in the party.
std::int32_t debugEquipHeroine();
// The testers' start: items, money and points at their caps, the quest states of the quest
// control sheet, the heroine's weapon, every battle score and the finished-game flag.
void runDebugSetup();

}  // namespace vireo::debug
