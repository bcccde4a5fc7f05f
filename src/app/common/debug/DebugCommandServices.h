// What the debug commands and the debug set-up need of the game: the item sheet, item bags,
// party members, money, points, quest states, battle scores and event flags of the database,
// and static calls of the battle scripts. The program installs its implementation at
// start-up; without one the commands find no item, no member and no script, and say so once.
// Main thread only.
#pragma once
#include <cstdint>

namespace vireo::debug {

struct DebugItem {
    std::uint32_t flags = 0;  // bit 19: handed out by the debug set-up
    std::uint8_t kind = 0;    // kinds 0-9 have item bags
    std::uint8_t subKind = 0;
};
constexpr std::uint32_t kDebugItemHandOut = 1u << 19;
constexpr std::uint32_t kDebugItemBagKinds = 10;

class DebugCommandServices {
public:
    // false when the sheet has no such name (at most 15 characters).
    virtual bool findItem(const char* name, DebugItem* item) = 0;
    // Rows of the item sheet in record-id order, and a row's name (null out of range).
    virtual std::uint32_t itemSheetRowCount() = 0;
    virtual const char* itemSheetRowName(std::uint32_t row) = 0;
    virtual std::int32_t countItemsInBag(std::uint32_t kind) = 0;
    virtual std::int32_t heldItemCount(const char* name) = 0;
    virtual std::int32_t emptyBagEntries(std::uint32_t kind) = 0;
    // false when refused.
    virtual bool addItem(const char* name, std::int32_t count, std::int32_t flag) = 0;
    virtual bool removeItem(const char* name, std::int32_t count) = 0;
    virtual void normaliseBag(std::uint32_t kind) = 0;
    // One of the party members by name; -1 when none.
    virtual std::int32_t findPartyMember(const char* name) = 0;
    virtual bool teachAbility(std::int32_t member, const char* ability) = 0;
    virtual bool forgetAbility(std::int32_t member, const char* ability) = 0;
    // Equips the member's slot with the named equipment as a script would (a piece is added
    // when none is held); false when the slot does not hold it afterwards.
    virtual bool equipFromScript(std::int32_t member, std::int32_t slot, const char* name) = 0;
    virtual void setPartyMoney(std::int64_t money) = 0;
    virtual void addPartyPoints(std::int64_t points) = 0;
    virtual bool setEventFlag(const char* name, std::int32_t value) = 0;
    // Sets the quest states that the rows of the quest control sheet name.
    virtual void setQuestStatesFromControlSheet() = 0;
    // Records the best score 999,999 for every row of the battle score sheet at each
    // difficulty, under the battle results' lock; false when there are no battle results.
    virtual bool fillBattleScores() = 0;
    // Static methods of a script class: one returning an int without arguments (false when it
    // does not run; *value is then left), and one taking an int and a boolean.
    virtual bool callScriptInt(const char* className, const char* method, std::int32_t* value) = 0;
    virtual bool callScriptIntFlag(const char* className, const char* method, std::int32_t value, bool flag) = 0;

protected:
    ~DebugCommandServices() = default;
};

// Null takes them away; the services must outlive their installation.
void setDebugCommandServices(DebugCommandServices* services);
DebugCommandServices* debugCommandServices();

}  // namespace vireo::debug
