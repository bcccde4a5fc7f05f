// The shelf of field books: 32 places whose total thickness the field global parameter 65
// limits. A book is an item with a row in resident sheet 92 (word 1 first value, word 2 second
// value, word 3 thickness); the game sums the two values of the books on the shelf with two
// base values scripts adjust. The shelf is a save section of its own that stores nothing (the
// books are the item bag's). Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

#include <cstdint>

namespace vireo::field {

struct FieldTypeBook {
    FixedName name{};                   // empty for an empty place
    const std::uint8_t* row = nullptr;  // null when empty or when the row is gone
    bool filled() const { return name.chars[0] != '\0'; }
    // The row's two values and thickness; false, all 0, without a row.
    bool getParams(std::int32_t* first, std::int32_t* second, std::int32_t* thickness) const;
};

class FieldTypeBookshelf : public Gf::SaveDataSerializer {
public:
    static constexpr std::int32_t kPlaces = 32;
    static constexpr std::int32_t kBookSheet = 92;
    static constexpr std::int32_t kCapacityEntry = 65;  // of the field global parameters

    bool isBook(const FixedName& item) const;
    // The first empty place takes the book; false (reported) for a non-book or a full shelf.
    bool addBook(const FixedName& item);
    // count times, while adding is enabled, the item is a book and it still fits.
    void addBooks(const FixedName& item, std::int32_t count);
    // A place outside 0..31 is refused (reported); an empty name fails.
    bool setBook(const FixedName& item, std::int32_t place);
    bool clearBook(std::int32_t place);
    // The empty name for a place outside 0..31.
    FixedName getBook(std::int32_t place) const;
    std::int32_t countBook(const FixedName& item) const;
    bool canAdd(const FixedName& item) const;
    bool canReplace(const FixedName& newItem, const FixedName& oldItem) const;
    // As canReplace, with an empty old name standing for the first empty place.
    bool canSwap(const FixedName& newItem, const FixedName& oldItem) const;
    bool isAddingEnabled() const { return addingEnabled_ != 0; }
    // The filled places' thickness (reported when above the capacity, still returned).
    std::int32_t totalThickness() const;
    // Base values plus every filled place's two values; false when a filled place lost its row.
    bool sumValues(std::int32_t* first, std::int32_t* second) const;
    bool addBaseValue(std::int32_t index, std::int32_t amount);
    // Filled places to the front in their order, the rest emptied.
    void compact();
    // Each filled place finds its row again; a place whose row is gone is emptied (reported).
    void resolveRows();

    std::int32_t filledCount() const { return filled_; }
    // The place as it stands (an empty one outside 0..31); the two base values scripts adjust.
    const FieldTypeBook& place(std::int32_t index) const;
    std::int32_t baseValue(std::int32_t index) const { return index == 0 || index == 1 ? base_[index] : 0; }
    void setAddingEnabled(bool on) { addingEnabled_ = on ? 1 : 0; }
    std::int32_t capacity() const;

    std::int32_t isWorldState() override { return 0; }
    void serialize() override {}
    void deserialize() override {}
    std::uint32_t getVersion() override { return 0; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return 0; }
    void getName(FixedName* out) override { *out = FixedName::fromText("Bookshelf"); }

private:
    const std::uint8_t* findRow(const FixedName& item) const;
    static std::int32_t thickness(const std::uint8_t* row);

    FieldTypeBook places_[kPlaces];
    std::int32_t filled_ = 0;
    std::int32_t addingEnabled_ = 1;
    std::int32_t base_[2] = {0, 0};
};

}  // namespace vireo::field
