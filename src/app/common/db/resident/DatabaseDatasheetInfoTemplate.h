// Info records: named references to rows of the resident data sheets. A record keeps the
// row it is bound to and the name it was bound with, and stays registered with its sheet's
// registry from construction to destruction, so that after every reload of the sheets the
// sheet's relink callback binds it again by name (unbound, with a zero name, when the row is
// gone). Registration, unregistration, binding and the relink walk of one sheet run under
// that registry's MutexEx, taken in its strict form (never twice by one thread); reading a
// bound record is unlocked, by its owner.
//
// Also here: the table of the 123 resident sheets by number (filled by the lookup step of
// resolveDatasheets), the 123 relink-callback slots, and the field readers every accessor
// uses: word and bit come from the sheet's registered descriptors through parseFieldLayouts,
// laid out once per sheet.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstddef>
#include <cstdint>

namespace vireo::ds {
// Row types of the resident sheets that info records bind; tags only, rows are read through
// the field accessors.
struct DatasheetElementDamageSource;
struct DatasheetElementBattleAbility;
struct DatasheetElementBattleAutoAbility;
struct DatasheetElementBattleCharaSpec;
struct DatasheetElementItem;
struct DatasheetElementBtCamArtsCut;
struct DatasheetElementBtCamArtsSeq;
struct DatasheetElementBattleCharaProperty;
struct DatasheetElementBtChbns;
struct DatasheetElementBattleAggressive;
struct DatasheetElementBtDailyAdjust;
}  // namespace vireo::ds

namespace vireo::db {

constexpr std::int32_t kResidentDatasheetCount = 123;

// Resident sheet numbers the info records use.
constexpr std::int32_t kSheetDamageSource = 0;
constexpr std::int32_t kSheetBattleConstants = 1;
constexpr std::int32_t kSheetBattleAbility = 2;
constexpr std::int32_t kSheetBattleAutoAbility = 3;
constexpr std::int32_t kSheetBattleCharaSpec = 4;
constexpr std::int32_t kSheetItem = 6;
constexpr std::int32_t kSheetCameraArtsCut = 10;
constexpr std::int32_t kSheetCameraArtsSequence = 11;
constexpr std::int32_t kSheetCharaProperty = 12;
constexpr std::int32_t kSheetBtChbns = 23;
constexpr std::int32_t kSheetParty = 25;
constexpr std::int32_t kSheetAggressive = 85;
constexpr std::int32_t kSheetDailyAdjust = 100;

// The fixed name of resident sheet number (0..122); null outside.
const char* residentDatasheetName(std::int32_t number);
// The lookup step of resolveDatasheets: finds every resident name under the data-sheet
// manager's lock and stores the sheet, or null when it is not loaded (all null without a
// manager). Run it again after sheets are added or removed.
void lookUpResidentDatasheets();
// The sheet stored under number by the last lookup; null when not loaded or out of range.
ds::Datasheet* getResidentDatasheet(std::int32_t number);

using ReloadCallback = void (*)();
// Slot number of the relink-callback table; null when empty or out of range.
ReloadCallback getReloadCallback(std::int32_t number);
// Fills slot number when it is empty (the first registration of a kind); later calls keep it.
void installReloadCallback(std::int32_t number, ReloadCallback callback);
// Calls every non-empty slot in slot order; the reload of the sheets runs it after reloading.
void callReloadCallbacks();

namespace testing {
// Empties the resident table and the relink-callback slots.
void resetResidentDatasheets();
}  // namespace testing

// One sheet's field layouts, from the registry's descriptors, computed once. Accessor
// families keep one in a function-local static and index it by the field's schema position.
class SheetFields {
public:
    SheetFields(const char* const* descriptors, std::uint32_t count);
    const ds::FieldLayout& operator[](std::size_t i) const { return layouts_[i]; }

private:
    ds::FieldLayout layouts_[320];
};

// Schema position of a field name, at compile time: a name the list lacks does not compile.
template <std::size_t K>
consteval std::size_t fieldIndex(const char* const (&descriptors)[K], const char* name) {
    for (std::size_t i = 0; i < K; ++i) {
        const char* a = descriptors[i];
        const char* b = name;
        while (*a != 0 && *a == *b) ++a, ++b;
        if (*a == *b) return i;
    }
    throw "field not in the schema";
}

// Field readers over a mapped row (never null: callers test the record first).
namespace field {
std::uint32_t readUnsigned(const std::uint8_t* row, const ds::FieldLayout& f);
std::int32_t readSigned(const std::uint8_t* row, const ds::FieldLayout& f);
// Whole-word floats as stored; "fN/D" fields as raw / D formed in double precision.
float readFloat(const std::uint8_t* row, const ds::FieldLayout& f);
// The text of an "s" field of a row of resident sheet number (or of its sub-sheets); "" when
// there is none or the row belongs to no loaded sheet. Valid until the sheet is reloaded.
const char* readText(std::int32_t sheet, const std::uint8_t* row, const ds::FieldLayout& f);
// The entry of an "sN" field's string list; the shared "" for a row of no loaded sheet.
const char* readListText(const std::uint8_t* row, const ds::FieldLayout& f);
// The text's first 15 characters, zero filled (an empty name for a null or empty text).
FixedName toName(const char* text);
}  // namespace field

// Reads the fields of one resident sheet's rows by schema position (fieldIndex), with the
// sheet's layouts computed on first use. Rows are never null: callers test the record first.
template <const auto& Descriptors, std::int32_t Sheet>
struct SheetReader {
    static const SheetFields& layouts() {
        static const SheetFields f(Descriptors, std::uint32_t(sizeof(Descriptors) / sizeof(Descriptors[0])));
        return f;
    }
    static std::uint32_t u(const std::uint8_t* row, std::size_t i) {
        return field::readUnsigned(row, layouts()[i]);
    }
    static std::int32_t i(const std::uint8_t* row, std::size_t i) {
        return field::readSigned(row, layouts()[i]);
    }
    static float f(const std::uint8_t* row, std::size_t i) { return field::readFloat(row, layouts()[i]); }
    static const char* text(const std::uint8_t* row, std::size_t i) {
        return field::readText(Sheet, row, layouts()[i]);
    }
    static FixedName name(const std::uint8_t* row, std::size_t i) { return field::toName(text(row, i)); }
    static const char* listText(const std::uint8_t* row, std::size_t i) {
        return field::readListText(row, layouts()[i]);
    }
    static FixedName listName(const std::uint8_t* row, std::size_t i) {
        return field::toName(listText(row, i));
    }
};

// Stops the program for an index outside 0..count-1: callers own these indexes.
void checkFieldIndex(std::int32_t index, std::int32_t count, const char* what);

// The registry of one info kind: its records, their count and its lock.
struct DatasheetInfoRegistry {
    Gf::GfList list;
    ThreadUtil::MutexEx lock;
    DatasheetInfoRegistry() { ThreadUtil::MutexEx::create(&lock); }
};

// Looks name up in resident sheet number (with its sub-sheets); null when the name is all
// zero, the sheet is not loaded, the row is missing or its record is shorter than checkedRow
// allows.
const std::uint8_t* findResidentRow(std::int32_t number, const FixedName& name);
// row when it lies in sheet (or a sub-sheet) and its record is at least the registered
// record size of resident sheet number (one word for a sheet the registry lacks); else null.
const std::uint8_t* checkedRow(std::int32_t number, const ds::Datasheet* sheet, const std::uint8_t* row);

template <class Element, std::int32_t N, class Lock = ThreadUtil::MutexEx>
class DatabaseDatasheetInfoTemplate : public Gf::GfListNode {
public:
    static constexpr std::int32_t kSheet = N;

    DatabaseDatasheetInfoTemplate() {
        Hold hold;
        enrollHeld();
    }
    explicit DatabaseDatasheetInfoTemplate(const FixedName& name) {
        Hold hold;
        enrollHeld();
        assignHeld(name);
    }
    DatabaseDatasheetInfoTemplate(const DatabaseDatasheetInfoTemplate& other) {
        Hold hold;
        record_ = other.record_;
        name_ = other.name_;
        enrollHeld();
    }
    DatabaseDatasheetInfoTemplate& operator=(const DatabaseDatasheetInfoTemplate& other) {
        if (this != &other) {
            Hold hold;
            record_ = other.record_;
            name_ = other.name_;
        }
        return *this;
    }
    ~DatabaseDatasheetInfoTemplate() {
        Hold hold;
        registry().list.remove(this);
    }

    // Binds the row of the given name; false (unbound, zero name) when it is missing.
    bool assign(const FixedName& name) {
        Hold hold;
        return assignHeld(name);
    }
    bool isBound() const { return record_ != nullptr; }
    const std::uint8_t* record() const { return record_; }
    // The text of the row's first field; an all-zero name when unbound or empty.
    FixedName getName() const {
        return record_ != nullptr ? field::toName(field::readText(N, record_, firstField())) : FixedName{};
    }
    // The name the record was bound with.
    const FixedName& getStoredName() const { return name_; }

    // The relink callback of this kind: binds every registered record again by its stored name.
    static void relinkAll() {
        Hold hold;
        for (Gf::GfListNode* n = registry().list.head; n != nullptr; n = n->next) {
            auto* info = static_cast<DatabaseDatasheetInfoTemplate*>(n);
            info->record_ = findResidentRow(N, info->name_);
            if (info->record_ == nullptr) info->name_ = FixedName{};
        }
    }
    static std::uint32_t registeredCount() {
        Hold hold;
        return registry().list.count;
    }

protected:
    // Holds the kind's registry lock; extension fields that the relink walk must not see
    // half-written are set under it. The lock is strict: a second Hold on the same thread
    // (a walk of the list it is changing) stops the program with the sheet's name, so code
    // under a Hold calls the ...Held forms, never assign.
    struct Hold {
        Hold() { Lock::lockStrict(&registry().lock, residentDatasheetName(N)); }
        ~Hold() { Lock::unlockStrict(&registry().lock, residentDatasheetName(N)); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
    // assign for a caller that holds the kind's lock.
    bool assignHeld(const FixedName& name) {
        record_ = findResidentRow(N, name);
        name_ = record_ != nullptr ? name : FixedName{};
        return record_ != nullptr;
    }
    void bindRecord(const std::uint8_t* record, const FixedName& name) {
        record_ = record;
        name_ = record != nullptr ? name : FixedName{};
    }

private:
    static DatasheetInfoRegistry& registry() {
        static DatasheetInfoRegistry r;
        return r;
    }
    static const ds::FieldLayout& firstField() {
        static const ds::FieldLayout f{ds::kFieldText, 0, 0, 32, "", -1, 0, 0, 0};
        return f;
    }
    void enrollHeld() {
        if (getReloadCallback(N) == nullptr) installReloadCallback(N, &relinkAll);
        registry().list.pushFront(this);
    }

    const std::uint8_t* record_ = nullptr;
    FixedName name_{};
};

}  // namespace vireo::db
