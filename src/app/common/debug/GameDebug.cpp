#include <app/common/debug/GameDebug.h>

#include <app/common/db/api/DebugDatabase.h>
#include <app/common/lang/java/JavaInterface.h>

#include <cstdlib>
#include <string>

namespace vireo::debug {
namespace {

constexpr const char* kMemberDebugClass = "btl/sys/BattleMemberDebug";
constexpr std::int32_t kMaxMoney = 999999999;
constexpr std::int32_t kMaxPoints = 999999;

BattleCommand gBattleCommand;
PartyLevels gLevels;

// Names of the database are 16 bytes: at most 15 characters.
std::string fixedName(const terminal::ShellString& text) {
    return std::string(text.c_str(), text.size() < 15 ? text.size() : 15);
}

bool hasItemsHeldCap(std::uint32_t kind) {
    return kind == 3 || kind == 4 || kind == 7 || kind >= 10;
}

void itemCommand(const std::vector<terminal::ShellString>& args, terminal::IOutputStream& output) {
    if (args.size() < 2) return;
    const std::string name = fixedName(args[1]);
    if (args[0] == "add" || args[0] == "del") {
        if (db::findItem(name.c_str()) == nullptr) {
            output.write("Error: unknown item");
            return;
        }
        std::int32_t count = args.size() > 2 ? static_cast<std::int32_t>(std::strtol(args[2].c_str(), nullptr, 10)) : 1;
        if (args[0] == "del") count = -count;
        if (count > 0)
            db::addItem(name.c_str(), count, 1);
        else if (count < 0)
            db::removeItem(name.c_str(), -count);
    } else if (args[0] == "space") {
        const db::ItemRecord* item = db::findItem(name.c_str());
        if (item == nullptr) {
            output.write("Error: unknown item");
            return;
        }
        std::uint32_t kind = item->kind;
        if (kind == 2) kind = item->subKind;
        std::int32_t space;
        if (hasItemsHeldCap(kind))
            space = 99 - db::heldItemCount(name.c_str());
        else if (kind == 6)
            space = db::heldItemCount(name.c_str()) == 0 ? 1 : 0;
        else
            space = db::emptyBagEntries(kind);
        output.write(std::to_string(space).c_str());
    }
}

void abilityCommand(const std::vector<terminal::ShellString>& args, terminal::IOutputStream& output) {
    if (args.size() < 3) return;
    const bool add = args[0] == "add", del = args[0] == "del";
    if (!add && !del && args[0] != "lock" && args[0] != "unlock") return;
    const std::int32_t member = db::findPartyMember(fixedName(args[1]).c_str());
    if (member < 0) {
        output.write("Error: unknown member");
        return;
    }
    const std::string ability = fixedName(args[2]);
    if (add) db::teachAbility(member, ability.c_str());
    if (del) db::forgetAbility(member, ability.c_str());
}

bool callLevel(const char* method, std::int32_t* out) {
    lang::java::VmSlot result{};
    if (lang::java::JavaVm::callClassMethod(kMemberDebugClass, method, nullptr, 0, &result, lang::java::kHostInt) < 0)
        return false;
    *out = static_cast<std::int32_t>(result.value);
    return true;
}

}  // namespace

BattleCommand& battleCommand() {
    return gBattleCommand;
}

PartyLevels& partyLevels() {
    return gLevels;
}

void BattleCommand::execute(const terminal::ShellString& word, const std::vector<terminal::ShellString>& arguments,
                            terminal::IOutputStream& output) {
    if (word == "item")
        itemCommand(arguments, output);
    else if (word == "ability")
        abilityCommand(arguments, output);
}

std::int32_t nextPartyLevel(std::int32_t level, std::int32_t max, std::int32_t delta) {
    if (delta == 0) return max;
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
    gLevels.lastPartyLevel = nextPartyLevel(gLevels.lastPartyLevel, gLevels.maxPartyLevel, delta);
    const lang::java::VmHostArg args[2] = {
        {lang::java::kHostInt, static_cast<std::uint32_t>(gLevels.lastPartyLevel), nullptr},
        {lang::java::kHostBoolean, 1, nullptr},
    };
    lang::java::JavaVm::callClassMethod(kMemberDebugClass, "initMemberStatus", args, 2, nullptr,
                                        lang::java::kHostVoid);
}

void giveDebugItems() {
    std::int32_t bagCounts[db::kItemBagKinds];
    for (std::uint32_t kind = 0; kind < db::kItemBagKinds; ++kind) bagCounts[kind] = db::countItemsInBag(kind);
    const std::uint32_t rows = db::itemSheetRowCount();
    for (std::uint32_t row = 0; row < rows; ++row) {
        const char* name = db::itemSheetRowName(row);
        if (name == nullptr) continue;
        const db::ItemRecord* item = db::findItem(name);
        if (item == nullptr) {
            db::addItem(name, 99, 1);
            continue;
        }
        if ((item->flags & db::kItemDebugHandOut) == 0) continue;
        if (item->kind < db::kItemBagKinds && bagCounts[item->kind] != 0) continue;
        db::addItem(name, hasItemsHeldCap(item->kind) ? 99 : 1, 1);
    }
    for (std::uint32_t kind = 0; kind < db::kItemBagKinds; ++kind)
        if (bagCounts[kind] == 0) db::normaliseBag(kind);
}

void runDebugSetup() {
    giveDebugItems();
    db::setPartyMoney(kMaxMoney);
    db::addPartyPoints(kMaxPoints);
    // The menu and quest preparation, the weapon, the field refresh and the battle scores
    // belong to database and field parts this build does not have yet.
    db::setEventFlag("flg_sys_fined", 1);
}

}  // namespace vireo::debug
