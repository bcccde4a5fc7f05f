/*
 * Holds the party, its member slots, the item bags, money, GP, play time and progress tables
 * behind a single manager object. createInstance has to run before instance returns anything but
 * null, and the free functions at the end go through that pointer. Members are addressed by
 * handles, which are slot numbers that getMember verifies on each use. Changing equipment also
 * updates the worn flag kept by the equipment manager. The setters of the 150 and 512 tables do
 * nothing while locked_ is set, but reading them still works.
 */
#include <app/common/db/DatabaseEquipment.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabaseSave.h>
#include <app/common/debug/DebugDraw.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

namespace vireo::db {
namespace {
DatabasePartyManager* gManager = nullptr;

void markWorn(std::int32_t equipmentId, bool on) {
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    // A negative id means an empty slot, so callers can pass the old or new content of a slot
    // without testing it. Ids whose entry is missing or has no name are ignored as well.
    EquipmentEntry* e = equipment != nullptr && equipmentId >= 0 ? equipment->getEntry(equipmentId) : nullptr;
    if (e == nullptr || e->name.isEmpty()) return;
    if (on)
        e->flags |= EquipmentEntry::kWorn;
    else
        e->flags &= std::uint8_t(~EquipmentEntry::kWorn);
}
}  // namespace

DatabasePartyManager::DatabasePartyManager() {
    party_.reset(0);
}

void DatabasePartyManager::createInstance() {
    // A failed allocation leaves the pointer null instead of throwing, so users of instance have
    // to test it.
    if (gManager == nullptr) gManager = new (std::nothrow) DatabasePartyManager();
}

DatabasePartyManager* DatabasePartyManager::instance() {
    return gManager;
}

void DatabasePartyManager::destroyInstance() {
    delete gManager;
    gManager = nullptr;
}

void DatabasePartyManager::registerSections() {
    // The visitor is needed just for this call: it hands over each bag that visitBags passes to
    // it, and the party follows after the bags.
    struct Registerer : ItemBagSet::IBagVisitor {
        void visit(ItemBag* bag) override { registerSaveSection(bag); }
    } registerer;
    bags_.visitBags(&registerer);
    registerSaveSection(&party_);
}

// Works in two steps that must agree: the ability manager creates the item and gives it an id,
// then the bag receives that id's name as text. A none id comes back if either step fails.
AbilityId DatabasePartyManager::addAbilityItemToBag(const FixedName& itemName, bool boosted) {
    constexpr std::int32_t kAbilityBag = 5;
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    if (abilities == nullptr) return AbilityId();
    const AbilityId id = abilities->addAbilityItem(nullptr, itemName, boosted);
    if (id.isNone()) return id;
    const FixedName text = id.getName();
    const std::int32_t result = bags_.push(kAbilityBag, text, 1);
    if (result == 0) {
        // The bag took nothing, so the item just created is cleared again; otherwise it would stay
        // in the ability manager with no bag entry naming it.
        abilities->clearAbilityItem(id);
        return AbilityId();
    }
    if (result == 2) debugPrintf("[DB] ability over %s -> %s\n", itemName.c_str(), text.c_str());
    return id;
}

void DatabasePartyManager::release() {
    // The party number is read before the reset and passed back in, so the party keeps its number
    // while the rest is reset.
    party_.reset(party_.getPartyNumber());
    for (DatabasePartyMember& m : members_) m = DatabasePartyMember();
    currentPartyIndex_ = 0;
    locationId_ = FixedName{};
    defaultSaveKind_ = 0;
    bags_.resetAll();
}

DatabaseParty* DatabasePartyManager::getParty(std::int32_t index) {
    // There is one party object, at index 0. Index 1 is accepted by setCurrentPartyIndex but
    // yields null here, which is why users of currentParty test the pointer.
    return index == 0 ? &party_ : nullptr;
}

DatabaseParty* DatabasePartyManager::currentParty() {
    return getParty(currentPartyIndex_);
}

bool DatabasePartyManager::setCurrentPartyIndex(std::int32_t index) {
    if (index != 0 && index != 1) return false;
    currentPartyIndex_ = index;
    return true;
}

std::int32_t DatabasePartyManager::getCurrentPartyLeader() {
    DatabaseParty* party = currentParty();
    return party != nullptr ? party->getLeader() : -1;
}

FixedName DatabasePartyManager::getCurrentPartyName() {
    DatabaseParty* party = currentParty();
    return party != nullptr ? party->getName() : FixedName{};
}

// Uses the lowest free slot and returns its number as the handle, or -1 when all are taken. A
// released slot is given out again, so an old handle kept after releaseMember can later refer to a
// different member.
std::int32_t DatabasePartyManager::addMember(const FixedName& charaName, std::uint8_t kind) {
    for (std::int32_t slot = 0; slot < kPartyMemberSlots; ++slot) {
        DatabasePartyMember& m = members_[slot];
        if (m.id != -1) continue;
        // Clears what the slot's previous member left behind before the new values go in.
        m = DatabasePartyMember();
        m.id = slot;
        m.charaName = charaName;
        m.kind = kind;
        return slot;
    }
    return -1;
}

void DatabasePartyManager::releaseMember(std::int32_t handle) {
    if (DatabasePartyMember* m = getMember(handle)) *m = DatabasePartyMember();
}

DatabasePartyMember* DatabasePartyManager::getMember(std::int32_t handle) {
    // Any bit above the low byte makes a handle invalid: 0x105 is refused rather than read as slot
    // 5, and negative values fail the same test.
    if (handle == -1 || (handle & ~0xFF) != 0) return nullptr;
    if (handle >= kPartyMemberSlots) return nullptr;
    DatabasePartyMember& m = members_[handle];
    // The slot must carry its own number as id; a free slot holds -1, so its handle gives null.
    return m.id == handle ? &m : nullptr;
}

void DatabasePartyManager::setMemberEquipment(std::int32_t handle, std::int32_t slot, std::int32_t equipmentId) {
    DatabasePartyMember* m = getMember(handle);
    // Setting the id a slot already has ends here, so it causes neither a refresh nor a change of
    // flags.
    if (m == nullptr || slot < 0 || slot >= kMemberEquipmentSlots || m->equipment[slot] == equipmentId) return;
    // The old item's flag has to be lowered while the slot still holds its id; the next statement
    // overwrites it.
    markWorn(m->equipment[slot], false);
    m->equipment[slot] = equipmentId;
    // Only party members are active; the recomputation of a slot member outside comes later.
    DatabaseParty* party = currentParty();
    if (party != nullptr && party->isMember(handle)) refreshMember(handle);
    markWorn(equipmentId, true);
}

void DatabasePartyManager::setMemberStyleText(std::int32_t handle, const FixedName& text) {
    if (DatabasePartyMember* m = getMember(handle)) m->styleText = text;
}

void DatabasePartyManager::setMemberStyleColour(std::int32_t handle, std::uint8_t colour) {
    if (DatabasePartyMember* m = getMember(handle)) m->colour = colour;
}

void DatabasePartyManager::refreshMember(std::int32_t handle) {
    // Only counts the request; no member value is recomputed here.
    if (DatabasePartyMember* m = getMember(handle)) ++m->refreshCount;
}

namespace {
// Totals and money are computed in 64 bits so the most negative amount has a magnitude.
std::int32_t capMoney(std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, 0, kMoneyMax));
}
}  // namespace

// The earned and spent totals take the full amount even where the balance is capped. With 100 in
// hand, an amount of -300 leaves 0 and raises the spent total by 300, up to its own cap.
std::int32_t DatabasePartyManager::addMoney(std::int64_t amount) {
    if (amount < 0)
        moneySpent_ = capMoney(std::int64_t(moneySpent_) - amount);
    else
        moneyEarned_ = capMoney(std::int64_t(moneyEarned_) + amount);
    money_ = capMoney(std::int64_t(money_) + amount);
    return money_;
}

void DatabasePartyManager::setMoney(std::int64_t value) {
    const std::int32_t next = capMoney(value);
    // A rise counts as earned, so going from 500 to 800 adds 300 to that total. A fall is not
    // counted as spent.
    if (next > money_) moneyEarned_ = capMoney(std::int64_t(moneyEarned_) + (next - money_));
    money_ = next;
}

void DatabasePartyManager::raiseMoneyRecord(std::int32_t value) {
    moneyRecord_ = std::max(moneyRecord_, value);
}

void DatabasePartyManager::setGp(std::int32_t value) {
    gp_ = std::min(value, maxGp_);
}

std::int32_t DatabasePartyManager::addGp(std::int32_t amount, std::int32_t kind) {
    const std::int32_t before = gp_;
    // The sum is made in 64 bits so that it cannot overflow before the clamp. The inner max keeps
    // the upper bound from falling below 0, since std::clamp needs its bounds in order.
    gp_ = std::int32_t(std::clamp<std::int64_t>(std::int64_t(gp_) + amount, 0, std::max(maxGp_, 0)));
    // Records the real drop, not the amount asked for: with gp_ at 10, an amount of -30 leaves 0
    // and adds 10. An unknown kind still changes gp_ but is not recorded.
    if (amount < 0 && kind >= 0 && kind < kGpSpentKinds && gp_ < before) {
        const std::uint64_t sum = std::uint64_t(gpSpent_[kind]) + std::uint64_t(before - gp_);
        // The total stops at the largest 32-bit value instead of wrapping to a small one.
        gpSpent_[kind] = std::uint32_t(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
    }
    return gp_;
}

void DatabasePartyManager::setMaxGp(std::int32_t value) {
    maxGp_ = value;
    // Lowering the limit also lowers the current value; raising it leaves that value alone.
    if (gp_ > maxGp_) gp_ = maxGp_;
}

std::uint32_t DatabasePartyManager::getGpSpent(std::int32_t kind) const {
    return kind >= 0 && kind < kGpSpentKinds ? gpSpent_[kind] : 0;
}

void DatabasePartyManager::addPlayTimeTicks(std::int64_t ticks) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Compares against the room left instead of adding first, because signed overflow is
    // undefined. The ticks > 0 test comes first so that kMax - ticks cannot itself overflow.
    if (ticks > 0 && playTicks_ > kMax - ticks)
        playTicks_ = kMax;
    else
        playTicks_ += ticks;
}

std::int64_t DatabasePartyManager::getTimeValue(std::int32_t which) const {
    // Only 2 and 3 select a stored value; other numbers read as 0, and setTimeValue ignores them.
    return which == 2 ? timeValue2_ : which == 3 ? timeValue3_ : 0;
}

void DatabasePartyManager::setTimeValue(std::int32_t which, std::int64_t value) {
    if (which == 2) timeValue2_ = value;
    if (which == 3) timeValue3_ = value;
}

void DatabasePartyManager::addStepCounter(std::uint32_t amount) {
    // Just the low 16 bits of the amount count, so 0x10005 adds 5. The counter then stops at its
    // maximum.
    steps_ = std::min(steps_ + (amount & 0xFFFFu), kStepCounterMax);
}

std::int32_t DatabasePartyManager::getScriptWord(std::int32_t index) const {
    return index >= 0 && index < kScriptWordCount ? scriptWords_[index] : 0;
}

void DatabasePartyManager::setScriptWord(std::int32_t index, std::int32_t value) {
    if (index >= 0 && index < kScriptWordCount) scriptWords_[index] = value;
}

FixedName DatabasePartyManager::getNameTableEntry(std::int32_t index) const {
    return index >= 0 && index < kNameTableEntries ? nameTable_[index] : FixedName{};
}

void DatabasePartyManager::setNameTableEntry(std::int32_t index, const FixedName& name) {
    if (index >= 0 && index < kNameTableEntries) nameTable_[index] = name;
}

void DatabasePartyManager::setLocation(const FixedName& id, std::uint8_t kind) {
    locationId_ = id;
    locationKind_ = kind;
}

namespace {
bool inRange(std::int32_t v, std::int32_t count) {
    return v >= 0 && v < count;
}
// Reports a bad kind as well as refusing it, while a bad entry number is refused silently. Callers
// test it before the entry, so the report appears even when both are wrong.
bool knownKind(std::int32_t kind) {
    if (inRange(kind, kTableKinds)) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, 0, "[DB] table kind %d outside 0..16", kind);
    return false;
}
}  // namespace

std::int32_t DatabasePartyManager::getTable150Value(std::int32_t entry, std::int32_t slot) const {
    return inRange(entry, kTable150Entries) && inRange(slot, kTable150Slots) ? table150_[entry][slot] : 0;
}
// The value is cut to its low 16 bits before it is stored, so 65537 goes in as 1.
void DatabasePartyManager::setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (!locked_ && inRange(entry, kTable150Entries) && inRange(slot, kTable150Slots))
        table150_[entry][slot] = std::uint16_t(value);
}
bool DatabasePartyManager::testKindBit150(std::int32_t kind, std::int32_t entry) const {
    return knownKind(kind) && inRange(entry, kTable150Entries) && kind150_[kind].test(std::size_t(entry));
}
void DatabasePartyManager::setKindBit150(std::int32_t kind, std::int32_t entry, bool on) {
    if (locked_ || !knownKind(kind) || !inRange(entry, kTable150Entries)) return;
    constexpr std::int32_t kFirstSeenKind = 15;
    // Has to run before the kind bit is changed, because it looks for the step from off to on.
    // Turning the kind bit off later leaves the first-seen bit set.
    if (kind == kFirstSeenKind && on && !kind150_[kind].test(std::size_t(entry))) firstSeen150_.set(std::size_t(entry));
    kind150_[kind].set(std::size_t(entry), on);
}
bool DatabasePartyManager::testFirstSeen150(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) && firstSeen150_.test(std::size_t(entry));
}
bool DatabasePartyManager::testProgressBit150(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) && progress150_.test(std::size_t(entry));
}
void DatabasePartyManager::setProgressBit150(std::int32_t flag, std::int32_t entry, bool on) {
    if (locked_ || !inRange(entry, kTable150Entries)) return;
    progress150_.set(std::size_t(entry), on);
    // The bit itself is already stored for any flag; the two time stamps below are taken only when
    // flag 0 turns it on.
    if (!on || flag != 0) return;
    // Zero means not stamped yet, so setting the bit again, even after clearing it, keeps a time
    // already recorded.
    if (firstSetTime_[entry] == 0) firstSetTime_[entry] = std::uint32_t(plat::os::unixTimeSeconds());
    if (firstSetPlay_[entry] == 0) firstSetPlay_[entry] = std::uint32_t(playTicks_ / kPlayTicksPerSecond);
}
std::uint32_t DatabasePartyManager::getFirstSetTime(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) ? firstSetTime_[entry] : 0;
}
std::uint32_t DatabasePartyManager::getFirstSetPlaySeconds(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) ? firstSetPlay_[entry] : 0;
}
std::int32_t DatabasePartyManager::getTable512Value(std::int32_t entry, std::int32_t slot) const {
    return inRange(entry, kTable512Entries) && inRange(slot, kTable512Slots) ? table512_[entry][slot] : 0;
}
void DatabasePartyManager::setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (!locked_ && inRange(entry, kTable512Entries) && inRange(slot, kTable512Slots))
        table512_[entry][slot] = std::uint16_t(value);
}
bool DatabasePartyManager::testKindBit512(std::int32_t kind, std::int32_t entry) const {
    return knownKind(kind) && inRange(entry, kTable512Entries) && kind512_[kind].test(std::size_t(entry));
}
void DatabasePartyManager::setKindBit512(std::int32_t kind, std::int32_t entry, bool on) {
    if (!locked_ && knownKind(kind) && inRange(entry, kTable512Entries)) kind512_[kind].set(std::size_t(entry), on);
}
bool DatabasePartyManager::testBit512(std::int32_t entry) const {
    return inRange(entry, kTable512Entries) && bits512_.test(std::size_t(entry));
}
void DatabasePartyManager::setBit512(std::int32_t entry, bool on) {
    if (!locked_ && inRange(entry, kTable512Entries)) bits512_.set(std::size_t(entry), on);
}

void DatabasePartyManager::setLifeValues(float m, float s, std::int32_t word, float a, float d) {
    // Both growth values must be taken before life_.m and life_.s are overwritten. If m goes from
    // 0.25 to 0.75, ml becomes 0.5; a fall or an equal value keeps the previous ml.
    if (m > life_.m) life_.ml = m - life_.m;
    if (s > life_.s) life_.sl = s - life_.s;
    life_.a = a;
    life_.m = m;
    life_.s = s;
    life_.word = word;
    life_.d = d;
}

void DatabasePartyManager::printLifeReport() const {
    char line[128];
    // Values are shown times 100, so 0.25 prints as 25.00, and T is the sum of m and s. snprintf
    // cuts a line that would exceed the buffer.
    std::snprintf(line, sizeof line, "getLife T:%3.2f/D:%3.2f/M:%3.2f/S:%3.2f/A:%3.2f/Ml:%3.2f/Sl:%3.2f",
                  double((life_.m + life_.s) * 100.0f), double(life_.d * 100.0f), double(life_.m * 100.0f),
                  double(life_.s * 100.0f), double(life_.a * 100.0f), double(life_.ml * 100.0f),
                  double(life_.sl * 100.0f));
    debug::DebugDraw::printLine(line, -1);
}

// Can be called before the manager exists: a missing manager or party gives false, the same answer
// as an item that is not equipped.
bool isEquippedInAnyStyle(std::int32_t equipmentId) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr && party->isEquippedInAnyStyle(equipmentId);
}

bool isAbilityInAnyStyle(std::int32_t abilityId) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr && party->isAbilityInAnyStyle(abilityId);
}

}  // namespace vireo::db
