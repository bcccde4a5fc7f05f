/*
 * Keeps a fixed array of places, each holding an item name and a pointer to its sheet row, and
 * works out thickness and value totals from those rows on demand. The can... methods only test the
 * capacity; addBook, setBook and clearBook change places without testing it, so callers ask first,
 * as addBooks does. filled_ must match the number of places with a name, so each method that fills
 * or empties a place adjusts it. Rows are looked up by name when a book is put in, and again by
 * resolveRows.
 */
#include "FieldTypeBookshelf.h"

#include "FieldApiFrame.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldTypeBookshelf";
constexpr std::uint32_t kRoleFieldPlanner = 18;

// A row is raw bytes with no promised alignment, so the value is copied rather than read through a
// cast pointer.
std::int32_t word(const std::uint8_t* row, int i) {
    std::int32_t v;
    std::memcpy(&v, row + 4 * i, 4);
    return v;
}

// Sums of table words and script amounts are taken wide and held at the 32-bit limits: a
// table of huge values must not turn a total round to the other sign.
std::int32_t held(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

const ds::Datasheet* bookSheet() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.residentSheet == nullptr) {
        api::sayAbsentOnce("the resident book table");
        return nullptr;
    }
    return hooks.residentSheet(FieldTypeBookshelf::kBookSheet);
}

bool validPlace(std::int32_t place) { return place >= 0 && place < FieldTypeBookshelf::kPlaces; }

void reportBadPlace(std::int32_t place) {
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "SetBookにて不正アクセスが発生しました！index<%d>",
                     place);
}

}  // namespace

// Null covers every way of not being a book: no sheet, an empty name, records too short, or no
// record of that name.
const std::uint8_t* FieldTypeBookshelf::findRow(const FixedName& item) const {
    const ds::Datasheet* sheet = bookSheet();
    // Rows shorter than the four words read are not books.
    if (sheet == nullptr || item.chars[0] == '\0' || sheet->body().recordSize() < 16) return nullptr;
    return sheet->findRecord(item);
}

// Each output may be null; those given are written even when the result is false.
bool FieldTypeBook::getParams(std::int32_t* first, std::int32_t* second, std::int32_t* thickness) const {
    const bool held = row != nullptr;
    if (first != nullptr) *first = held ? word(row, 1) : 0;
    if (second != nullptr) *second = held ? word(row, 2) : 0;
    if (thickness != nullptr) *thickness = held ? word(row, 3) : 0;
    return held;
}

const FieldTypeBook& FieldTypeBookshelf::place(std::int32_t index) const {
    // Static, so the reference handed out for a bad index stays valid after the return.
    static const FieldTypeBook kEmpty{};
    return validPlace(index) ? places_[index] : kEmpty;
}

std::int32_t FieldTypeBookshelf::thickness(const std::uint8_t* row) { return row != nullptr ? word(row, 3) : 0; }

// Without the hook the capacity is 0, so canAdd refuses any book with a thickness above 0.
std::int32_t FieldTypeBookshelf::capacity() const {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.fieldGlobalInt == nullptr) {
        api::sayAbsentOnce("the field global parameters");
        return 0;
    }
    return hooks.fieldGlobalInt(kCapacityEntry);
}

bool FieldTypeBookshelf::isBook(const FixedName& item) const { return findRow(item) != nullptr; }

bool FieldTypeBookshelf::addBook(const FixedName& item) {
    const std::uint8_t* row = findRow(item);
    if (row == nullptr) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "本ではないアイテム<%s>を本棚に入れようとしてます！", FixedName::fromText(item.chars, 15).chars);
        return false;
    }
    if (filled_ >= kPlaces) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "本棚に入れる本数が多すぎます！");
        return false;
    }
    // As long as filled_ agrees with the places, a count below kPlaces means this loop finds an
    // empty one.
    for (FieldTypeBook& place : places_) {
        if (place.filled()) continue;
        place.name = item;
        place.row = row;
        ++filled_;
        return true;
    }
    return false;
}

// The fit is tested again for each copy because each one raises the total. With capacity 100,
// total 90 and thickness 4, two copies go in (94, then 98) and a third would need 102. A count of
// 0 or less adds nothing.
void FieldTypeBookshelf::addBooks(const FixedName& item, std::int32_t count) {
    if (addingEnabled_ == 0 || !isBook(item)) return;
    for (std::int32_t i = 0; i < count; ++i)
        if (canAdd(item)) addBook(item);
}

bool FieldTypeBookshelf::setBook(const FixedName& item, std::int32_t place) {
    // Places come from scripts as signed values: every place off the shelf is refused.
    if (!validPlace(place)) {
        reportBadPlace(place);
        return false;
    }
    if (item.chars[0] == '\0') return false;
    FieldTypeBook& book = places_[place];
    // Overwriting a filled place leaves the count alone. This must be tested before the new name
    // is stored, since filled() looks at the name.
    if (!book.filled()) ++filled_;
    book.name = item;
    // The row may be null here: the place still counts as filled, adds no thickness, and makes
    // sumValues return false.
    book.row = findRow(item);
    return true;
}

bool FieldTypeBookshelf::clearBook(std::int32_t place) {
    if (!validPlace(place)) {
        reportBadPlace(place);
        return false;
    }
    FieldTypeBook& book = places_[place];
    // The count is settled while the old name is still there; clearing an empty place changes
    // nothing and still succeeds.
    if (book.filled()) --filled_;
    book = FieldTypeBook{};
    return true;
}

FixedName FieldTypeBookshelf::getBook(std::int32_t place) const {
    return validPlace(place) ? places_[place].name : FixedName{};
}

std::int32_t FieldTypeBookshelf::countBook(const FixedName& item) const {
    std::int32_t n = 0;
    for (const FieldTypeBook& place : places_)
        if (place.filled() && place.name == item) ++n;
    return n;
}

bool FieldTypeBookshelf::canAdd(const FixedName& item) const {
    const std::uint8_t* row = findRow(item);
    // Added in 64 bits because totalThickness may already stand at the 32-bit limit. An exact fit
    // is accepted.
    return row != nullptr && std::int64_t(capacity()) >= std::int64_t(totalThickness()) + thickness(row);
}

bool FieldTypeBookshelf::canReplace(const FixedName& newItem, const FixedName& oldItem) const {
    if (countBook(oldItem) == 0) return false;
    // One copy of the old book is taken off before the new one is added. With capacity 100, total
    // 95, old thickness 10 and new 15, the result is exactly 100 and fits.
    return std::int64_t(capacity()) >=
           std::int64_t(totalThickness()) - thickness(findRow(oldItem)) + thickness(findRow(newItem));
}

bool FieldTypeBookshelf::canSwap(const FixedName& newItem, const FixedName& oldItem) const {
    if (oldItem.chars[0] != '\0') return canReplace(newItem, oldItem);
    // A swap with an empty old name needs a free place as well as spare thickness; a replacement
    // reuses the old book's place.
    if (filled_ >= kPlaces) return false;
    return std::int64_t(capacity()) >= std::int64_t(totalThickness()) + thickness(findRow(newItem));
}

std::int32_t FieldTypeBookshelf::totalThickness() const {
    std::int64_t wide = 0;
    for (const FieldTypeBook& place : places_)
        if (place.filled()) wide += thickness(place.row);
    const std::int32_t sum = held(wide);
    const std::int32_t limit = capacity();
    if (sum > limit)
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "入手した本の厚さの合計<%d>は本棚の容量<%d>を超えています！", sum, limit);
    return sum;
}

// Both sums are written even when the result is false; they then lack the values of the places
// without a row.
bool FieldTypeBookshelf::sumValues(std::int32_t* first, std::int32_t* second) const {
    std::int64_t a = base_[0], b = base_[1];
    bool whole = true;
    for (const FieldTypeBook& place : places_) {
        if (!place.filled()) continue;
        if (place.row == nullptr) {
            whole = false;
            continue;
        }
        a += word(place.row, 1);
        b += word(place.row, 2);
    }
    if (first != nullptr) *first = held(a);
    if (second != nullptr) *second = held(b);
    return whole;
}

bool FieldTypeBookshelf::addBaseValue(std::int32_t index, std::int32_t amount) {
    if (index != 0 && index != 1) return false;
    base_[index] = held(std::int64_t(base_[index]) + amount);
    return true;
}

// Books at places 0, 2 and 5 end at 0, 1 and 2, and places 3 to 31 are emptied. The write index
// never passes the read index, so no unread book is overwritten, and filled_ stays right because
// no book is lost.
void FieldTypeBookshelf::compact() {
    std::int32_t to = 0;
    for (std::int32_t from = 0; from < kPlaces; ++from) {
        if (!places_[from].filled()) continue;
        if (from != to) places_[to] = places_[from];
        ++to;
    }
    for (; to < kPlaces; ++to) places_[to] = FieldTypeBook{};
}

// Needs the book sheet to be available: without it no row is found and every filled place is
// emptied. Emptied places leave gaps, which compact can close.
void FieldTypeBookshelf::resolveRows() {
    for (FieldTypeBook& place : places_) {
        if (!place.filled()) continue;
        place.row = findRow(place.name);
        if (place.row != nullptr) continue;
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%s>が見つからなくなりましたよ！クエストID名を変更した後は再起動してください！",
                         FixedName::fromText(place.name.chars, 15).chars);
        // The emptied place leaves the count too, or the shelf would count a book it lacks.
        place = FieldTypeBook{};
        --filled_;
    }
}

}  // namespace vireo::field
