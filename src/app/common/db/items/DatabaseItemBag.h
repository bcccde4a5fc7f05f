// The player's items: ten category bags and a backup bag, held by ItemBagSet. A bag is a
// fixed array of entries (item name and count): the bag proper [0, size), an extension up to
// savedSize that the game can open, and an overflow area behind it that catches items while
// the bag is full. Each category bag is its own saved section named after it (version
// savedSize, revision baseSize, savedSize x 18 + 4 bytes, big-endian); the overflow area and
// the marks are not saved. Entries are allocated once with the set and never move. Main
// thread, like the party manager that owns the set.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

#include <cstdint>
#include <memory>

namespace vireo::db {

constexpr std::int32_t kItemBagCategories = 10;
constexpr std::int32_t kItemStackLimit = 99;
constexpr std::int32_t kItemBagEntryBytes = 18;

struct ItemBagEntry {
    FixedName name;          // all zero: empty
    std::uint16_t overflow;  // 1: placed at or beyond the current size
    std::uint16_t count;
};

class ItemBag : public Gf::SaveDataSerializer {
public:
    ItemBag(const char* name, std::int32_t baseSize, std::int32_t extraSize, std::int32_t overflowSize,
            bool stackable, ItemBagEntry* storage = nullptr);
    ~ItemBag() override = default;
    ItemBag(const ItemBag&) = delete;
    ItemBag& operator=(const ItemBag&) = delete;

    // Adds n units (n above 99 counts 99): 0 refused (nothing changed), 1 placed, 2 placed with
    // units in the overflow area (non-stackable bags only).
    std::int32_t pushItem(const FixedName& name, std::int32_t n);
    // Removes n units from the item's first entry; the entry's count afterwards (0 emptied or
    // absent, reported).
    std::int32_t popItem(const FixedName& name, std::int32_t n);
    std::int32_t popItemAt(std::int32_t index, std::int32_t n);
    std::int32_t countItem(const FixedName& name) const;
    ItemBagEntry getEntry(std::int32_t index) const;  // all zero outside
    void setEntry(std::int32_t index, const FixedName& name, std::int32_t count);
    void swapItems(std::int32_t i, std::int32_t j);
    // Stable removal of empty entries over all entries; the count of non-empty ones.
    std::int32_t compact();
    // Compacts, then sorts the non-empty entries (compare < 0: the first goes first).
    void sort(std::int32_t (*compare)(const ItemBagEntry& a, const ItemBagEntry& b));
    bool hasOverflow() const;
    void clearOverflow();
    // One past the highest non-empty entry behind the bag proper, minus size; 0 when none.
    std::int32_t usedOverflowLength() const;
    void reset();
    void setSize(std::int32_t n);  // at most savedSize
    std::int32_t getSize() const { return size_; }
    std::int32_t getSizeWithOver() const { return totalSize_; }
    std::int32_t getSavedSize() const { return savedSize_; }
    std::int32_t getBaseSize() const { return baseSize_; }
    bool isStackable() const { return stackable_; }
    const FixedName& getBagName() const { return name_; }
    // Copies size and every entry of other (same total size) into this bag.
    void copyFrom(const ItemBag& other);

    // The saved form: savedSize x 18 + 4 bytes (-1 when capacity is smaller); reports items
    // left in the extension beyond the size.
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // false (nothing changed, reported) when size is short. A stored size above savedSize
    // reads as savedSize with a report; an entry stored with count 0 reads empty.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);
    std::int32_t savedFormSize() const { return savedSize_ * kItemBagEntryBytes + 4; }

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return std::uint32_t(savedSize_); }
    std::uint32_t getRevision() override { return std::uint32_t(baseSize_); }
    std::int32_t getSizeEstimate() override { return savedFormSize(); }
    void getName(FixedName* out) override { *out = name_; }

private:
    bool inBag(std::int32_t index) const { return index >= 0 && index < totalSize_; }

    std::unique_ptr<ItemBagEntry[]> owned_;
    ItemBagEntry* entries_;
    std::int32_t baseSize_;
    std::int32_t size_;
    std::int32_t savedSize_;
    std::int32_t totalSize_;
    bool stackable_;
    FixedName name_;
};

class ItemBagSet {
public:
    class IBagVisitor {
    public:
        virtual void visit(ItemBag* bag) = 0;
        virtual ~IBagVisitor() = default;
    };

    ItemBagSet();
    ItemBagSet(const ItemBagSet&) = delete;
    ItemBagSet& operator=(const ItemBagSet&) = delete;

    // The category's bag; null (reported) outside 0..9.
    ItemBag* bag(std::int32_t category);
    ItemBag& backupBag() { return *backup_; }

    std::int32_t push(std::int32_t category, const FixedName& name, std::int32_t n);
    // The bag's popItem; a result of 0 outside category 0 compacts the bag and answers that.
    std::int32_t pop(std::int32_t category, const FixedName& name, std::int32_t n);
    std::int32_t popAt(std::int32_t category, std::int32_t index, std::int32_t n);
    ItemBagEntry getEntry(std::int32_t category, std::int32_t index);
    void setEntry(std::int32_t category, std::int32_t index, const FixedName& name, std::int32_t count);
    // Sets the entry only when it is empty: 1, else 0.
    std::int32_t setEntryIfEmpty(std::int32_t category, std::int32_t index, const FixedName& name,
                                 std::int32_t count);
    void swap(std::int32_t category, std::int32_t i, std::int32_t j);
    std::int32_t count(std::int32_t category, const FixedName& name);
    std::int32_t compact(std::int32_t category);
    bool hasOverflow(std::int32_t category);
    void clearOverflow(std::int32_t category);
    void setSize(std::int32_t category, std::int32_t n);
    std::int32_t getSize(std::int32_t category);
    std::int32_t getSizeWithOver(std::int32_t category);
    std::int32_t usedOverflowLength(std::int32_t category);
    ItemBagEntry getOverflowEntry(std::int32_t category, std::int32_t i);
    // Empties every entry of the bag proper whose "r_item" row is missing or not permanent,
    // then compacts.
    void removeNonPermanent(std::int32_t category);
    // The ten category bags in order (not the backup bag).
    void visitBags(IBagVisitor* visitor);

    void backup();
    void restore();
    void dropBackup();
    bool isBackedUp() const { return backedUp_; }
    void resetAll();

private:
    std::unique_ptr<ItemBagEntry[]> storage_;
    std::unique_ptr<ItemBag> bags_[kItemBagCategories];
    std::unique_ptr<ItemBag> backup_;
    bool backedUp_ = false;
};

}  // namespace vireo::db
