/*
 * Carries out debug commands by passing them to the game database and, for script methods, to the
 * Java machine. The class holds no data of its own, so each answer reflects the database or script
 * at the time of the call. Most of the work is direct forwarding; the methods with their own logic
 * translate an item record, check an equip by reading it back, or pack script arguments. The
 * commands reach the one instance only after installGameDebugCommandServices has registered it.
 */
#include <app/common/GameMain/debug/GameDebugCommandServices.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DebugDatabase.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/debug/DebugCommandServices.h>
#include <app/common/lang/java/JavaInterface.h>

namespace vireo {
namespace {

// Flags and bag kinds cross between the two layers as plain numbers without conversion, so a
// change on one side alone has to stop the build.
static_assert(debug::kDebugItemHandOut == db::kItemDebugHandOut && debug::kDebugItemBagKinds == db::kItemBagKinds,
              "the debug commands read the database's item flags and bag kinds as they are");

class GameDebugCommandServices final : public debug::DebugCommandServices {
public:
    // Copies the three fields out of the record, so the caller holds no pointer into the database.
    // An unknown name leaves item untouched.
    bool findItem(const char* name, debug::DebugItem* item) override {
        const db::ItemRecord* record = db::findItem(name);
        if (record == nullptr) return false;
        item->flags = record->flags;
        item->kind = record->kind;
        item->subKind = record->subKind;
        return true;
    }
    std::uint32_t itemSheetRowCount() override { return db::itemSheetRowCount(); }
    const char* itemSheetRowName(std::uint32_t row) override { return db::itemSheetRowName(row); }
    std::int32_t countItemsInBag(std::uint32_t kind) override { return db::countItemsInBag(kind); }
    std::int32_t heldItemCount(const char* name) override { return db::heldItemCount(name); }
    std::int32_t emptyBagEntries(std::uint32_t kind) override { return db::emptyBagEntries(kind); }
    bool addItem(const char* name, std::int32_t count, std::int32_t flag) override {
        return db::addItem(name, count, flag);
    }
    bool removeItem(const char* name, std::int32_t count) override { return db::removeItem(name, count); }
    void normaliseBag(std::uint32_t kind) override { db::normaliseBag(kind); }
    std::int32_t findPartyMember(const char* name) override { return db::findPartyMember(name); }
    bool teachAbility(std::int32_t member, const char* ability) override { return db::teachAbility(member, ability); }
    bool forgetAbility(std::int32_t member, const char* ability) override {
        return db::forgetAbility(member, ability);
    }
    // Success is judged by reading the slot back after the request and comparing names. The answer
    // therefore tells what the slot holds now, not whether this call changed it: a slot that
    // already held the name and still does gives true.
    bool equipFromScript(std::int32_t member, std::int32_t slot, const char* name) override {
        const FixedName wanted = FixedName::fromText(name);
        db::equipFromScript(member, slot, &wanted);
        FixedName held{};
        return *db::getMemberSlotEquipmentName(member, slot, &held) == wanted;
    }
    void setPartyMoney(std::int64_t money) override { db::setPartyMoney(money); }
    void addPartyPoints(std::int64_t points) override { db::addPartyPoints(points); }
    bool setEventFlag(const char* name, std::int32_t value) override { return db::setEventFlag(name, value); }
    void setQuestStatesFromControlSheet() override { db::importQuestTexts(); }
    bool fillBattleScores() override { return db::fillBattleScores(); }
    // A negative return from the machine means the call failed, and value then keeps what the
    // caller had in it. The method is called without arguments.
    bool callScriptInt(const char* className, const char* method, std::int32_t* value) override {
        lang::java::VmSlot result{};
        if (lang::java::JavaVm::callClassMethod(className, method, nullptr, 0, &result, lang::java::kHostInt) < 0)
            return false;
        *value = static_cast<std::int32_t>(result.value);
        return true;
    }
    // The arguments are passed in this order, integer then boolean, and the count 2 must match the
    // array. The integer travels as its unsigned bit pattern, so -1 goes as 0xFFFFFFFF. No result
    // slot is given because the method is called as void; only the status is looked at.
    bool callScriptIntFlag(const char* className, const char* method, std::int32_t value, bool flag) override {
        const lang::java::VmHostArg args[2] = {
            {lang::java::kHostInt, static_cast<std::uint32_t>(value), nullptr},
            {lang::java::kHostBoolean, flag ? 1u : 0u, nullptr},
        };
        return lang::java::JavaVm::callClassMethod(className, method, args, 2, nullptr, lang::java::kHostVoid) >= 0;
    }
};

// Static, so the pointer handed to the debug commands stays valid until the program's own
// teardown.
GameDebugCommandServices gServices;

}  // namespace

// Passing null takes the services away without destroying the object, so they can be installed
// again later.
void installGameDebugCommandServices(bool install) {
    debug::setDebugCommandServices(install ? &gServices : nullptr);
}

}  // namespace vireo
