/*
 * Keeps items in one fixed-capacity bag per category, where an entry is either a stack with a
 * count or a single unit. ItemBagSet makes one block of entries, gives each bag a slice, and
 * forwards calls by category number; a bad category is reported and yields zero, null or an empty
 * entry. Within a bag, indexes below the current size are regular room and those from there to the
 * end are overflow, so changing the size reclassifies entries without moving them. Bags write
 * themselves as big-endian bytes, without the last overflow entries. Category 0 can also be copied
 * to a backup bag and restored from it.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseItemBag.h>

#include <app/common/db/api/DatabaseSort.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/DsBytes.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <vector>

namespace vireo::db {
namespace {
constexpr const char* kSource = "src/app/common/db/DatabaseItemBag";
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::uint32_t kRolePlannerOrProgrammer = 23;

// The usable size starts at base and can grow by extra; overflow entries come after both and are
// never saved. The first bag starts with size 6, can grow to 12, and has 16 entries in total.
struct BagShape {
    const char* name;
    std::int32_t base, extra, overflow;
    bool stackable;
};
// Indexed by category number, so the order matters. The stackable bags have no extra or overflow
// room, which fits pushItem looking only below the current size for them.
constexpr BagShape kShapes[kItemBagCategories] = {
    {"ItemBag", 6, 6, 4, false},       {"ItemBagWp", 150, 0, 4, false}, {"ItemBagAcc", 200, 0, 0, false},
    {"ItemBagMat", 150, 0, 0, true},   {"ItemBagKey", 300, 0, 0, true}, {"ItemBagAbi", 400, 0, 16, false},
    {"ItemBagDeco", 400, 0, 0, false}, {"ItemBagEtc", 100, 0, 0, true}, {"ItemBagCos", 100, 0, 0, false},
    {"ItemBagShi", 150, 0, 4, false},
};
// Must match the shape of category 0: copyFrom copies only what both bags can hold, so a smaller
// backup would lose entries.
constexpr BagShape kBackupShape = {"BackItemBag", 6, 6, 4, false};

// The name alone decides; a count left beside an empty name does not make an entry used.
bool isEmpty(const ItemBagEntry& e) {
    return e.name.isEmpty();
}

void empty(ItemBagEntry& e) {
    e = ItemBagEntry{};
}
}  // namespace

ItemBag::ItemBag(const char* name, std::int32_t baseSize, std::int32_t extraSize, std::int32_t overflowSize,
                 bool stackable, ItemBagEntry* storage)
    : baseSize_(baseSize),
      size_(baseSize),
      savedSize_(baseSize + extraSize),
      totalSize_(baseSize + extraSize + overflowSize),
      stackable_(stackable),
      name_(FixedName::fromText(name)) {
    // Without storage from the caller the bag allocates its own entries. Otherwise the caller's
    // block must outlive the bag, which keeps only a pointer to it.
    if (storage == nullptr) {
        owned_.reset(new ItemBagEntry[std::size_t(totalSize_)]());
        storage = owned_.get();
    }
    entries_ = storage;
    // This also wipes entries passed in by the caller.
    reset();
}

// Returns 0 when nothing was added, 1 when everything went in, and 2 when at least one unit landed
// in overflow. A count above the stack limit is cut to the limit first.
std::int32_t ItemBag::pushItem(const FixedName& name, std::int32_t n) {
    if (name.isEmpty() || n <= 0) return 0;
    if (n > kItemStackLimit) n = kItemStackLimit;
    if (stackable_) {
        ItemBagEntry* freeEntry = nullptr;
        for (std::int32_t i = 0; i < size_; ++i) {
            ItemBagEntry& e = entries_[i];
            if (e.name == name) {
                // Units above the stack limit are dropped and the push still counts as done.
                e.count = std::uint16_t(std::min(std::int32_t(e.count) + n, kItemStackLimit));
                return 1;
            }
            // The first gap is only remembered, because the same name may still follow further on
            // and must be merged there rather than start a second stack.
            if (freeEntry == nullptr && isEmpty(e)) freeEntry = &e;
        }
        if (freeEntry == nullptr) return 0;
        *freeEntry = ItemBagEntry{name, 0, std::uint16_t(n)};
        return 1;
    }
    // Unstacked units take one entry each, and all of them must fit or none is added. Counting the
    // gaps first also guarantees that the search below finds one before the end of the array.
    std::int32_t free = 0;
    for (std::int32_t i = 0; i < totalSize_; ++i)
        if (isEmpty(entries_[i])) ++free;
    if (free < n) return 0;
    bool over = false;
    std::int32_t at = 0;
    for (std::int32_t unit = 0; unit < n; ++unit, ++at) {
        while (!isEmpty(entries_[at])) ++at;
        // With size 6 and only indexes 0 to 4 used, pushing 3 units fills 5, 6 and 7; the last two
        // are flagged as overflow and the result is 2.
        const bool beyond = at >= size_;
        entries_[at] = ItemBagEntry{name, std::uint16_t(beyond ? 1 : 0), 1};
        over = over || beyond;
    }
    return over ? 2 : 1;
}

// Takes from the first entry with this name, overflow included, and returns what is left in that
// entry. In an unstacked bag one call therefore removes a single unit however large n is. An
// unknown name is reported and also gives 0.
std::int32_t ItemBag::popItem(const FixedName& name, std::int32_t n) {
    for (std::int32_t i = 0; i < totalSize_; ++i) {
        if (!name.isEmpty() && entries_[i].name == name) return popItemAt(i, n);
    }
    reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "%s():  item [%s] is not registered.",
                     "vireo::db::ItemBag::popItem", name.c_str());
    return 0;
}

std::int32_t ItemBag::popItemAt(std::int32_t index, std::int32_t n) {
    if (!inBag(index)) return 0;
    ItemBagEntry& e = entries_[index];
    if (isEmpty(e)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "%s():  item [%u] is not registered.",
                         "vireo::db::ItemBag::popItem", unsigned(index));
        return 0;
    }
    // From a count of 5, taking 3 leaves and returns 2, while taking 5 or more empties the entry
    // and returns 0. The gap stays until compact runs.
    if (n < e.count) {
        e.count = std::uint16_t(e.count - n);
        return e.count;
    }
    empty(e);
    return 0;
}

std::int32_t ItemBag::countItem(const FixedName& name) const {
    if (name.isEmpty()) return 0;
    // pushItem keeps a name in one stack, so the first match holds the whole amount. Unstacked
    // bags count matching entries instead, overflow included.
    if (stackable_) {
        for (std::int32_t i = 0; i < size_; ++i)
            if (entries_[i].name == name) return entries_[i].count;
        return 0;
    }
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < totalSize_; ++i)
        if (entries_[i].name == name) ++n;
    return n;
}

ItemBagEntry ItemBag::getEntry(std::int32_t index) const {
    return inBag(index) ? entries_[index] : ItemBagEntry{};
}

// Overwrites whatever is there and clears the overflow flag, even at an index beyond the size. The
// count is stored in 16 bits.
void ItemBag::setEntry(std::int32_t index, const FixedName& name, std::int32_t count) {
    if (!inBag(index)) return;
    entries_[index] = ItemBagEntry{name, 0, std::uint16_t(count)};
}

// Whole entries change places, so an overflow flag travels with its item and not with the
// position.
void ItemBag::swapItems(std::int32_t i, std::int32_t j) {
    if (!inBag(i)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "%s():  item index0 [%d] is over the bag size.", "vireo::db::ItemBag::swapItems", i);
        return;
    }
    if (!inBag(j)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "%s():  item index1 [%d] is over the bag size.", "vireo::db::ItemBag::swapItems", j);
        return;
    }
    std::swap(entries_[i], entries_[j]);
}

// Closes gaps while keeping the order, and returns the number of used entries. Overflow items
// slide into regular room when there are gaps, with their flags unchanged.
std::int32_t ItemBag::compact() {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < totalSize_; ++i) {
        if (isEmpty(entries_[i])) continue;
        if (i != n) entries_[n] = entries_[i];
        ++n;
    }
    for (std::int32_t i = n; i < totalSize_; ++i) empty(entries_[i]);
    return n;
}

void ItemBag::sort(std::int32_t (*compare)(const ItemBagEntry& a, const ItemBagEntry& b)) {
    // Compacting first puts the used entries at 0 to n-1, so the comparison never sees an empty
    // one. Without a comparison function the call only compacts.
    const std::int32_t n = compact();
    if (compare == nullptr || n < 2) return;
    quickSort(
        n, [&](std::int32_t a, std::int32_t b) { return compare(entries_[a], entries_[b]) < 0; },
        [&](std::int32_t a, std::int32_t b) { std::swap(entries_[a], entries_[b]); });
}

// Judged by position, not by the entry flag, so items count as overflow as soon as the size
// shrinks below them.
bool ItemBag::hasOverflow() const {
    for (std::int32_t i = size_; i < totalSize_; ++i)
        if (!isEmpty(entries_[i])) return true;
    return false;
}

// Discards the items beyond the size and keeps the rest, now unflagged. Items worth keeping must
// be moved below the size before this call.
void ItemBag::clearOverflow() {
    for (std::int32_t i = 0; i < size_; ++i) entries_[i].overflow = 0;
    for (std::int32_t i = size_; i < totalSize_; ++i) empty(entries_[i]);
}

// Length up to the last used overflow entry, gaps included: with size 6 and entries 6 and 8 used
// the result is 3.
std::int32_t ItemBag::usedOverflowLength() const {
    for (std::int32_t i = totalSize_ - 1; i >= size_; --i)
        if (!isEmpty(entries_[i])) return i + 1 - size_;
    return 0;
}

// The size returns to its base value too, so any growth is lost.
void ItemBag::reset() {
    for (std::int32_t i = 0; i < totalSize_; ++i) empty(entries_[i]);
    size_ = baseSize_;
}

void ItemBag::setSize(std::int32_t n) {
    // Growth stops at base plus extra, since the entries after that are reserved for overflow.
    size_ = std::min(n, savedSize_);
}

void ItemBag::copyFrom(const ItemBag& other) {
    // Entries past the shorter of the two bags keep their old content, so callers reset the target
    // first.
    size_ = std::min(other.size_, savedSize_);
    const std::int32_t n = std::min(totalSize_, other.totalSize_);
    for (std::int32_t i = 0; i < n; ++i) entries_[i] = other.entries_[i];
}

// Layout: the current size in 4 bytes, then a name and a 4-byte count for each entry up to base
// plus extra. Returns the bytes written, or -1 when the buffer is missing or too small.
std::int32_t ItemBag::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (out == nullptr || capacity < savedFormSize()) return -1;
    ds::writeBe32(out, std::uint32_t(size_));
    std::uint8_t* p = out + 4;
    bool left = false;
    for (std::int32_t i = 0; i < savedSize_; ++i, p += kItemBagEntryBytes) {
        FixedName::encodeForSave(entries_[i].name, p);
        ds::writeBe32(p + FixedName::kSaveSize, entries_[i].count);
        // Entries between the size and the saved range are still written, but reported. In the
        // first bag at size 6 that covers indexes 6 to 11; indexes 12 to 15 are neither written
        // nor checked here.
        if (i >= size_ && !isEmpty(entries_[i])) left = true;
    }
    if (left)
        reportDebugError(nullptr, kSource, __LINE__, kRolePlannerOrProgrammer,
                         "アイテムが溢れたままセーブしました<%s>", name_.c_str());
    return savedFormSize();
}

bool ItemBag::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    if (in == nullptr || size < savedFormSize()) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "%s: %d bytes, %d expected; not read",
                         name_.c_str(), size, savedFormSize());
        return false;
    }
    // Read as unsigned, so a negative stored size also turns into a huge number and is cut to the
    // saved range.
    const std::uint32_t stored = ds::readBe32(in);
    if (stored > std::uint32_t(savedSize_)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "%s: stored size %u above %d; read as %d", name_.c_str(), stored, savedSize_,
                         savedSize_);
        size_ = savedSize_;
    } else {
        size_ = std::int32_t(stored);
    }
    const std::uint8_t* p = in + 4;
    for (std::int32_t i = 0; i < savedSize_; ++i, p += kItemBagEntryBytes) {
        ItemBagEntry& e = entries_[i];
        e.name = FixedName::decodeForSave(p);
        // Only the low 16 bits are kept, so a stored 65536 becomes 0 and the entry is then
        // emptied.
        e.count = std::uint16_t(ds::readBe32(p + FixedName::kSaveSize) & 0xFFFF);
        e.overflow = 0;
        // An entry without a name or without units is empty.
        if (e.count == 0 || e.name.isEmpty()) empty(e);
    }
    return true;
}

void ItemBag::serialize() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(savedFormSize()));
    write(bytes.data(), writeSavedForm(bytes.data(), savedFormSize()));
}

void ItemBag::deserialize() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(savedFormSize()));
    // Limited to what remains in the section. When that is too short, readSavedForm rejects it and
    // the bag keeps its current content.
    const std::int32_t size = std::max(0, std::min(savedFormSize(), getCapacity() - getReadPos()));
    if (size > 0) read(bytes.data(), size);
    readSavedForm(bytes.data(), size);
}

ItemBagSet::ItemBagSet() {
    // All bags and the backup share one allocation, so the sum here must cover the same shapes as
    // the slices handed out below.
    std::int32_t total = kBackupShape.base + kBackupShape.extra + kBackupShape.overflow;
    for (const BagShape& s : kShapes) total += s.base + s.extra + s.overflow;
    storage_.reset(new ItemBagEntry[std::size_t(total)]());
    ItemBagEntry* at = storage_.get();
    for (std::int32_t c = 0; c < kItemBagCategories; ++c) {
        const BagShape& s = kShapes[c];
        bags_[c].reset(new ItemBag(s.name, s.base, s.extra, s.overflow, s.stackable, at));
        at += s.base + s.extra + s.overflow;
    }
    backup_.reset(new ItemBag(kBackupShape.name, kBackupShape.base, kBackupShape.extra, kBackupShape.overflow,
                              kBackupShape.stackable, at));
}

ItemBag* ItemBagSet::bag(std::int32_t category) {
    if (category >= 0 && category < kItemBagCategories) return bags_[category].get();
    reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "ItemBagSet: item category %d", category);
    return nullptr;
}

std::int32_t ItemBagSet::push(std::int32_t category, const FixedName& name, std::int32_t n) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->pushItem(name, n) : 0;
}

// When nothing is left the bag is compacted and the result is the number of used entries, not
// units. Category 0 is left with its gaps, so its items keep their positions.
std::int32_t ItemBagSet::pop(std::int32_t category, const FixedName& name, std::int32_t n) {
    ItemBag* b = bag(category);
    if (b == nullptr) return 0;
    const std::int32_t left = b->popItem(name, n);
    if (left == 0 && category != 0) return b->compact();
    return left;
}

// Never compacts, so the other indexes stay valid for the caller.
std::int32_t ItemBagSet::popAt(std::int32_t category, std::int32_t index, std::int32_t n) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->popItemAt(index, n) : 0;
}

ItemBagEntry ItemBagSet::getEntry(std::int32_t category, std::int32_t index) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->getEntry(index) : ItemBagEntry{};
}

void ItemBagSet::setEntry(std::int32_t category, std::int32_t index, const FixedName& name,
                          std::int32_t count) {
    if (ItemBag* b = bag(category)) b->setEntry(index, name, count);
}

// Returns 1 when the entry was written and 0 when it was taken or out of range. Overflow positions
// are accepted.
std::int32_t ItemBagSet::setEntryIfEmpty(std::int32_t category, std::int32_t index, const FixedName& name,
                                         std::int32_t count) {
    ItemBag* b = bag(category);
    if (b == nullptr || index < 0 || index >= b->getSizeWithOver() || !b->getEntry(index).name.isEmpty())
        return 0;
    b->setEntry(index, name, count);
    return 1;
}

void ItemBagSet::swap(std::int32_t category, std::int32_t i, std::int32_t j) {
    if (ItemBag* b = bag(category)) b->swapItems(i, j);
}

std::int32_t ItemBagSet::count(std::int32_t category, const FixedName& name) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->countItem(name) : 0;
}

std::int32_t ItemBagSet::compact(std::int32_t category) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->compact() : 0;
}

bool ItemBagSet::hasOverflow(std::int32_t category) {
    ItemBag* b = bag(category);
    return b != nullptr && b->hasOverflow();
}

void ItemBagSet::clearOverflow(std::int32_t category) {
    if (ItemBag* b = bag(category)) b->clearOverflow();
}

void ItemBagSet::setSize(std::int32_t category, std::int32_t n) {
    if (ItemBag* b = bag(category)) b->setSize(n);
}

std::int32_t ItemBagSet::getSize(std::int32_t category) {
    if (category >= 0 && category < kItemBagCategories) return bags_[category]->getSize();
    reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                     "ItemBagSet::getSize()の不正なアイテムカテゴリ=%d", category);
    return 0;
}

std::int32_t ItemBagSet::getSizeWithOver(std::int32_t category) {
    if (category >= 0 && category < kItemBagCategories) return bags_[category]->getSizeWithOver();
    reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                     "ItemBagSet::getSizeWithOver()の不正なアイテムカテゴリ=%d", category);
    return 0;
}

std::int32_t ItemBagSet::usedOverflowLength(std::int32_t category) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->usedOverflowLength() : 0;
}

// Counts i from the current size, so it pairs with usedOverflowLength as the loop bound; gaps come
// back as empty entries.
ItemBagEntry ItemBagSet::getOverflowEntry(std::int32_t category, std::int32_t i) {
    ItemBag* b = bag(category);
    return b != nullptr ? b->getEntry(b->getSize() + i) : ItemBagEntry{};
}

void ItemBagSet::removeNonPermanent(std::int32_t category) {
    ItemBag* b = bag(category);
    if (b == nullptr) return;
    using Item = SheetReader<ds::schema::kItemFields, kSheetItem>;
    for (std::int32_t i = 0; i < b->getSize(); ++i) {
        const ItemBagEntry e = b->getEntry(i);
        if (e.name.isEmpty()) continue;
        const std::uint8_t* row = findResidentRow(kSheetItem, e.name);
        // An item without a row in the sheet is removed like one that is not permanent.
        if (row == nullptr || Item::u(row, fieldIndex(ds::schema::kItemFields, "u1IsPermanent")) == 0)
            b->setEntry(i, FixedName{}, 0);
    }
    // Compacting waits until the loop is over, because moving entries earlier would shift
    // unchecked ones past the index.
    b->compact();
}

void ItemBagSet::visitBags(IBagVisitor* visitor) {
    if (visitor == nullptr) return;
    for (auto& b : bags_) visitor->visit(b.get());
}

void ItemBagSet::backup() {
    // The first backup wins: later calls do nothing until dropBackup or resetAll, so the saved
    // state cannot be overwritten midway.
    if (backedUp_) return;
    backup_->reset();
    backup_->copyFrom(*bags_[0]);
    backedUp_ = true;
}

// Brings back both entries and size of category 0. The backup stays valid, so restoring can be
// repeated.
void ItemBagSet::restore() {
    if (!backedUp_) return;
    bags_[0]->reset();
    bags_[0]->copyFrom(*backup_);
}

void ItemBagSet::dropBackup() {
    backup_->reset();
    backedUp_ = false;
}

void ItemBagSet::resetAll() {
    for (auto& b : bags_) b->reset();
    backup_->reset();
    backedUp_ = false;
}

}  // namespace vireo::db
