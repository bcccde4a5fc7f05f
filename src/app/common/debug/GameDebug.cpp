/*
 * Carries out the testers' shell commands for items and abilities, steps the party level through a
 * battle script class, and fills the party's inventory, money, points and progress in one go. The
 * game is reached through game(), which gives the installed DebugCommandServices or an object that
 * answers false, zero, null or -1, so callers need no null check. The level functions share
 * gLevels: readPartyLevels has to fill it before stepPartyLevel has a maximum to wrap at.
 */
#include <app/common/debug/GameDebug.h>

#include <app/common/debug/DebugCommandServices.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdlib>
#include <string>

namespace vireo::debug {
namespace {

constexpr const char* kMemberDebugClass = "btl/sys/BattleMemberDebug";
constexpr std::int32_t kMaxMoney = 999999999;
constexpr std::int32_t kMaxPoints = 999999;

BattleCommand gBattleCommand;
PartyLevels gLevels;
DebugCommandServices* gServices = nullptr;

// Answers as a game without database and scripts while the program has installed nothing.
class AbsentServices final : public DebugCommandServices {
public:
    bool findItem(const char*, DebugItem*) override { return said(); }
    std::uint32_t itemSheetRowCount() override { return said(); }
    const char* itemSheetRowName(std::uint32_t) override { return nullptr; }
    std::int32_t countItemsInBag(std::uint32_t) override { return said(); }
    std::int32_t heldItemCount(const char*) override { return said(); }
    std::int32_t emptyBagEntries(std::uint32_t) override { return said(); }
    bool addItem(const char*, std::int32_t, std::int32_t) override { return said(); }
    bool removeItem(const char*, std::int32_t) override { return said(); }
    void normaliseBag(std::uint32_t) override { said(); }
    // said() counts as 0, which would name the first member, so 1 is taken off to give the "not
    // found" answer.
    std::int32_t findPartyMember(const char*) override { return said() - 1; }
    bool teachAbility(std::int32_t, const char*) override { return said(); }
    bool forgetAbility(std::int32_t, const char*) override { return said(); }
    bool equipFromScript(std::int32_t, std::int32_t, const char*) override { return said(); }
    void setPartyMoney(std::int64_t) override { said(); }
    void addPartyPoints(std::int64_t) override { said(); }
    bool setEventFlag(const char*, std::int32_t) override { return said(); }
    void setQuestStatesFromControlSheet() override { said(); }
    bool fillBattleScores() override { return said(); }
    bool callScriptInt(const char*, const char*, std::int32_t*) override { return said(); }
    bool callScriptIntFlag(const char*, const char*, std::int32_t, bool) override { return said(); }

private:
    // The false result doubles as 0 for the overrides that return counts. The static is shared by
    // them all, so one log line covers whichever is called first.
    static bool said() {
        static ::Varn::Kiva::Engine::SaidOnce once;
        if (once.First()) debugPrintf("[Debug] no game services installed: items, party, quests, scores, flags and scripts are absent\n");
        return false;
    }
};

// Looked up on each call, so installing or removing services takes effect at the next one.
// giveDebugItems holds the reference for its whole run, so the services must not be replaced
// during it.
DebugCommandServices& game() {
    static AbsentServices absent;
    return gServices != nullptr ? *gServices : absent;
}

// Names of the database are 16 bytes: at most 15 characters.
std::string fixedName(const terminal::ShellString& text) {
    // "wea_hal_001" has 11 characters and passes whole; a 20-character argument is looked up by
    // its first 15.
    return std::string(text.c_str(), text.size() < 15 ? text.size() : 15);
}

// Kinds with a limit of 99 per item, whose room is counted from the number held instead of from
// free bag entries.
bool hasItemsHeldCap(std::uint32_t kind) {
    return kind == 3 || kind == 4 || kind == 7 || kind >= 10;
}

// args[0] is the verb and args[1] the item name. Too few arguments or another verb end without any
// output.
void itemCommand(const std::vector<terminal::ShellString>& args, terminal::IOutputStream& output) {
    if (args.size() < 2) return;
    const std::string name = fixedName(args[1]);
    if (args[0] == "add" || args[0] == "del") {
        DebugItem item;
        if (!game().findItem(name.c_str(), &item)) {
            output.write("Error: unknown item");
            return;
        }
        // From here the sign decides, not the verb: "add x -3" removes 3 and "del x -3" adds 3.
        // Text that is no number reads as 0 and changes nothing.
        std::int32_t count = args.size() > 2 ? static_cast<std::int32_t>(std::strtol(args[2].c_str(), nullptr, 10)) : 1;
        if (args[0] == "del") count = -count;
        if (count > 0)
            game().addItem(name.c_str(), count, 1);
        else if (count < 0)
            game().removeItem(name.c_str(), -count);
    } else if (args[0] == "space") {
        DebugItem item;
        if (!game().findItem(name.c_str(), &item)) {
            output.write("Error: unknown item");
            return;
        }
        std::uint32_t kind = item.kind;
        // Items of kind 2 are judged by their sub-kind: with sub-kind 3 the limit of 99 applies.
        if (kind == 2) kind = item.subKind;
        // A capped item with 40 held has room for 59. Kind 6 allows a single one, so the answer is
        // 1 or 0. Any other kind answers with the empty entries of its bag.
        std::int32_t space;
        if (hasItemsHeldCap(kind))
            space = 99 - game().heldItemCount(name.c_str());
        else if (kind == 6)
            space = game().heldItemCount(name.c_str()) == 0 ? 1 : 0;
        else
            space = game().emptyBagEntries(kind);
        output.write(std::to_string(space).c_str());
    }
}

void abilityCommand(const std::vector<terminal::ShellString>& args, terminal::IOutputStream& output) {
    if (args.size() < 3) return;
    // The verb is checked before the member is looked up, so an unknown verb prints nothing.
    const bool add = args[0] == "add", del = args[0] == "del";
    if (!add && !del && args[0] != "lock" && args[0] != "unlock") return;
    const std::int32_t member = game().findPartyMember(fixedName(args[1]).c_str());
    // Index 0 is a valid member; only a negative index means not found.
    if (member < 0) {
        output.write("Error: unknown member");
        return;
    }
    const std::string ability = fixedName(args[2]);
    if (add) game().teachAbility(member, ability.c_str());
    if (del) game().forgetAbility(member, ability.c_str());
}

bool callLevel(const char* method, std::int32_t* out) {
    return game().callScriptInt(kMemberDebugClass, method, out);
}

}  // namespace

// The pointer is borrowed, so the object must outlive its use here. Null brings the absent
// services back.
void setDebugCommandServices(DebugCommandServices* services) {
    gServices = services;
}

DebugCommandServices* debugCommandServices() {
    return gServices;
}

BattleCommand& battleCommand() {
    return gBattleCommand;
}

PartyLevels& partyLevels() {
    return gLevels;
}

// The handlers expect the arguments without the word itself: for "item add wea_hal_001 2", args[0]
// is "add".
void BattleCommand::execute(const terminal::ShellString& word, const std::vector<terminal::ShellString>& arguments,
                            terminal::IOutputStream& output) {
    if (word == "item")
        itemCommand(arguments, output);
    else if (word == "ability")
        abilityCommand(arguments, output);
}

std::int32_t nextPartyLevel(std::int32_t level, std::int32_t max, std::int32_t delta) {
    if (delta == 0) return max;
    // Added in 64 bits so that a level near the 32-bit limit cannot overflow. With max 50, 50 + 1
    // gives 0 and 0 - 1 gives 50; the excess is not carried, so 45 + 10 gives 0 and not 4.
    const std::int64_t sum = static_cast<std::int64_t>(level) + delta;
    if (sum < 0) return max;
    if (sum > max) return 0;
    return static_cast<std::int32_t>(sum);
}

void readPartyLevels() {
    callLevel("getLastPartyLevel", &gLevels.lastPartyLevel);
    callLevel("getMaxPartyLevel", &gLevels.maxPartyLevel);
}

void stepPartyLevel(std::int32_t delta) {
    // While both levels are still zero any step gives 0, so readPartyLevels has to come first.
    gLevels.lastPartyLevel = nextPartyLevel(gLevels.lastPartyLevel, gLevels.maxPartyLevel, delta);
    game().callScriptIntFlag(kMemberDebugClass, "initMemberStatus", gLevels.lastPartyLevel, true);
}

void giveDebugItems() {
    DebugCommandServices& g = game();
    std::int32_t bagCounts[kDebugItemBagKinds];
    // Counted before anything is added: a bag that was empty at the start takes all the items of
    // its kind, while one that held something is left alone. Counting inside the loop would close
    // each bag after its first item.
    for (std::uint32_t kind = 0; kind < kDebugItemBagKinds; ++kind) bagCounts[kind] = g.countItemsInBag(kind);
    const std::uint32_t rows = g.itemSheetRowCount();
    for (std::uint32_t row = 0; row < rows; ++row) {
        const char* name = g.itemSheetRowName(row);
        if (name == nullptr) continue;
        DebugItem item;
        // A sheet row without an item record has no flags or kind to test, so it is handed out
        // with 99 at once.
        if (!g.findItem(name, &item)) {
            g.addItem(name, 99, 1);
            continue;
        }
        if ((item.flags & kDebugItemHandOut) == 0) continue;
        // The range test comes first because bagCounts has no entry for higher kinds; those are
        // added whatever the bags hold.
        if (item.kind < kDebugItemBagKinds && bagCounts[item.kind] != 0) continue;
        g.addItem(name, hasItemsHeldCap(item.kind) ? 99 : 1, 1);
    }
    // Only the bags that were empty at the start are normalised, so the tester's own bags keep
    // their order.
    for (std::uint32_t kind = 0; kind < kDebugItemBagKinds; ++kind)
        if (bagCounts[kind] == 0) g.normaliseBag(kind);
}

std::int32_t debugEquipHeroine() {
    const std::int32_t member = game().findPartyMember(debugHeroineCharaName);
    if (member < 0) {
        debugPrintf("[Debug] \"%s\" is not in the party: the heroine is not equipped\n", debugHeroineCharaName);
        return -1;
    }
    if (!game().equipFromScript(member, 0, debugHeroineWeapon))
        debugPrintf("[Debug] \"%s\" could not be equipped with \"%s\"\n", debugHeroineCharaName, debugHeroineWeapon);
    // Returned even after a refused equip: the result tells whether she is in the party, not
    // whether she holds the weapon.
    return member;
}

void runDebugSetup() {
    giveDebugItems();
    game().setPartyMoney(kMaxMoney);
    // Money is set outright, but points are added to what the party already has.
    game().addPartyPoints(kMaxPoints);
    // The menu record's marker resets before the quests and the field's application-mode
    // refresh after the weapon have no operations in the database or the field to call.
    game().setQuestStatesFromControlSheet();
    debugEquipHeroine();
    game().fillBattleScores();
    game().setEventFlag("flg_sys_fined", 1);
}

}  // namespace vireo::debug
