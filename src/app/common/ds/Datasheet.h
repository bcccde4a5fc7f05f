// kvq data sheets. A DatasheetBody maps one sheet package: relocates it, turns record words
// into native order, and converts rows when the data's schema version differs from the
// application's. Record words are little-endian 32-bit words after mapping; a whole-word
// text field holds a 32-bit offset from the package start, resolved by text() (so records
// keep their 32-bit layout on a 64-bit build). A Datasheet joins up to 16 sub-sheets into
// one table; the DatasheetManager finds loaded sheets by name. Lookups never fail hard:
// they answer null, -1, a zero name or "".
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::ds {

// Field kinds.
constexpr std::uint8_t kFieldSigned = 0;
constexpr std::uint8_t kFieldFloat = 1;
constexpr std::uint8_t kFieldText = 2;
constexpr std::uint8_t kFieldUnsigned = 3;  // also "sN" string-array indices

// Load errors (DatasheetBody::map, Datasheet::load, DatasheetManager::addSheet).
constexpr std::int32_t kSheetNoDescriptors = -2;  // schemas differ, data carries no descriptors
constexpr std::int32_t kSheetDamaged = -3;        // refused: bounds, type list or record sizes
constexpr std::int32_t kSheetBadState = -4;       // body present on a load / absent on a reload; no descriptors
constexpr std::int32_t kSheetSizeChanged = -5;
constexpr std::int32_t kSheetCallerOwnedReload = -6;

struct FieldLayout {
    std::uint8_t kind;
    std::uint8_t word;
    std::uint8_t bit;
    std::uint8_t width;  // 32 for whole-word fields
    const char* name;    // points into the descriptor text
    std::int16_t column; // string-array column of an "sN" field, else -1
    std::uint16_t columnEntries;
    std::uint32_t columnWords;
    std::uint32_t divisor;
};

// Lays out count descriptors into out (count entries). The record's word count, or -1 when
// a descriptor is empty or the layout passes 255 words.
std::int32_t parseFieldLayouts(const char* const* descriptors, std::uint32_t count, FieldLayout* out);
// The field's value from a mapped record: sized signed and fixed-point fields sign-extended.
std::int64_t readFieldRaw(const std::uint8_t* record, const FieldLayout& field);
std::uint32_t readRecordWord(const std::uint8_t* record, std::uint32_t word);
// The record's word read as a little-endian float.
float readRecordFloat(const std::uint8_t* record, std::uint32_t word);

// One table's schema as the application reads it. descriptors/defaults: count texts or null.
struct DatasheetSchema {
    std::uint32_t version;
    std::uint32_t recordSize;
    const char* const* descriptors;
    const char* const* defaults;
    std::uint32_t descriptorCount;
};

// "" for 0, else "a" + n / 9 and "1" + n % 9 (1 -> "a2", 9 -> "b1"). out: 3 bytes.
void makeNumberCode(std::int32_t n, char out[3]);

class DatasheetBody {
public:
    DatasheetBody() = default;
    DatasheetBody(const DatasheetBody&) = delete;
    DatasheetBody& operator=(const DatasheetBody&) = delete;
    ~DatasheetBody() { release(); }

    // Maps package (size bytes). callerOwns: the caller keeps the package alive and frees it;
    // otherwise the body takes it (it must come from new[]). 0 or a negative error; the
    // package is left to its owner on failure.
    std::int32_t map(const char* name, std::uint8_t* package, std::uint32_t size, bool callerOwns,
                     const DatasheetSchema& schema);
    void release();

    bool isMapped() const { return package_ != nullptr; }
    std::int32_t getRowCount() const;
    // Record of row (its byte count in outSize), null when out of range.
    const std::uint8_t* getRowData(std::int32_t row, std::uint32_t* outSize = nullptr) const;
    std::int32_t getRowName(FixedName* out, std::int32_t row) const;  // 0, -2 out of range, -1 unmapped
    const std::uint8_t* findRow(const FixedName& name, std::uint32_t* outSize = nullptr) const;
    std::int32_t findRowIndex(const FixedName& name) const;
    std::int32_t findRowNameByData(FixedName* out, const std::uint8_t* record) const;
    bool contains(const void* address) const;
    // Text at a text word's offset; "" when the offset is outside the package or unterminated.
    const char* text(std::uint32_t offset) const;
    // Entry index of a string-array column; "" for any column, index or info that does not fit.
    const char* getArrayString(std::int32_t column, std::int32_t index) const;
    const char* sheetName() const;  // "!!sheetname", or null
    std::uint32_t recordSize() const { return recordSize_; }
    const std::uint8_t* package() const { return package_; }
    std::uint32_t packageSize() const { return size_; }
    std::int32_t specialCount() const { return special_; }
    void swap(DatasheetBody& other);

private:
    void reset();  // forgets everything without freeing

    std::uint8_t* package_ = nullptr;   // in use: the loaded package or the rebuilt copy
    std::uint8_t* owned_ = nullptr;     // freed by release
    std::uint32_t size_ = 0;
    std::int32_t special_ = 0;
    std::uint32_t recordSize_ = 0;
    // String-array info as offsets from the package start.
    std::uint32_t listOffset_ = 0, listSize_ = 0, arrayOffset_ = 0, arraySize_ = 0;
    std::uint32_t poolOffset_ = 0, poolSize_ = 0;
    std::uint32_t bits_ = 0, perWord_ = 0;
};

class Datasheet {
public:
    static constexpr std::int32_t kMaxSubSheets = 16;

    // New load (reload false) or reload into the existing body; 0 or a negative error.
    std::int32_t load(const FixedName& name, std::uint8_t* package, std::uint32_t size, bool callerOwns,
                      const DatasheetSchema& schema, bool reload);
    // Detaches from sub-sheets and parents and releases the body.
    void release();

    std::int32_t getCount(bool includeSubSheets) const { return includeSubSheets ? total_ : own_; }
    const FixedName& getName() const { return name_; }
    const char* displayName() const { return body_.sheetName(); }
    const DatasheetSchema& schema() const { return schema_; }
    bool contains(const void* record) const { return body_.contains(record); }
    const char* getArrayString(std::int32_t column, std::int32_t index) const {
        return body_.getArrayString(column, index);
    }
    const char* text(std::uint32_t offset) const { return body_.text(offset); }
    const DatasheetBody& body() const { return body_; }
    bool hasBody() const { return body_.isMapped(); }

    const std::uint8_t* findRecord(const FixedName& name, bool includeSubSheets = true) const;
    // Row (own), row | (i + 1) << 24 (sub-sheet i), -1 absent, 0 without a body.
    std::int32_t findIdByName(const FixedName& name, bool includeSubSheets) const;
    const std::uint8_t* getRecordById(std::int32_t id, bool includeSubSheets) const;
    std::int32_t getRowNameById(FixedName* out, std::int32_t id, bool includeSubSheets) const;
    std::int32_t getRowNameById2(std::int32_t id, bool includeSubSheets, FixedName* out) const;
    std::int32_t findRowNameByRecord(FixedName* out, const std::uint8_t* record, bool includeSubSheets) const;

    void addSubSheet(Datasheet* sheet);
    void removeSubSheet(Datasheet* sheet);
    void addParent(Datasheet* sheet);
    void removeParent(Datasheet* sheet);
    bool hasSubSheets() const { return subCount_ > 0; }
    bool hasParents() const { return parentCount_ > 0; }
    const Datasheet* subSheet(std::int32_t i) const { return i >= 0 && i < kMaxSubSheets ? subs_[i] : nullptr; }
    void adjustTotal(std::int32_t delta);
    void takeBodyFrom(Datasheet& other);

private:
    // Resolves id to (sheet, row); sheet null when it names no present sub-sheet.
    bool resolve(std::int32_t id, const Datasheet** sheet, std::int32_t* row) const;

    Datasheet* subs_[kMaxSubSheets] = {};
    std::uint16_t subMask_ = 0;
    std::int32_t subCount_ = 0;
    Datasheet* parents_[kMaxSubSheets] = {};
    std::uint16_t parentMask_ = 0;
    std::int32_t parentCount_ = 0;
    DatasheetSchema schema_{};
    FixedName name_{};
    std::uint32_t packageSize_ = 0;
    std::int32_t own_ = 0;
    std::int32_t total_ = 0;
    DatasheetBody body_;
};

class DatasheetManager {
public:
    class IDatasheetObjectWalker {
    public:
        virtual void visit(Datasheet* sheet) = 0;
        virtual ~IDatasheetObjectWalker() = default;
    };

    static void createInstance();
    static void destroyInstance();
    static DatasheetManager* instance();

    Datasheet* findNoLock(const FixedName& name);
    Datasheet* find(const FixedName& name);
    // Maps a new sheet or reloads an existing one; parentName empty for none. 0 or negative;
    // on failure a package the manager would own is freed.
    std::int32_t addSheet(const FixedName& name, const FixedName& parentName, std::uint8_t* package,
                          std::uint32_t size, const DatasheetSchema& schema, bool callerOwns);
    void removeSheet(const FixedName& name);
    // Swaps in a new package for an existing sheet (freed when the sheet does not exist).
    std::int32_t replaceSheet(const FixedName& name, std::uint8_t* package, std::uint32_t size,
                              const DatasheetSchema& schema, bool callerOwns);
    void walk(IDatasheetObjectWalker* walker);
    const char* getString(const void* record, std::int32_t column, std::int32_t index);
    const std::uint8_t* findRecordAnywhere(const FixedName& name);
    std::int32_t count();

private:
    std::recursive_mutex lock_;
    std::vector<Datasheet*> sheets_;  // load order
};

namespace devutil {
class IDatasheetEventListener {
public:
    virtual void onDatasheetEvent() = 0;
    virtual ~IDatasheetEventListener() = default;
};
void setDatasheetEventListener(IDatasheetEventListener* listener);
void notifyDatasheetEvent();
}  // namespace devutil

}  // namespace vireo::ds
