/*
 * Keeps named tables of fixed-size records, reads packed fields out of those records and finds
 * rows by name, id or record address. A Datasheet wraps one mapped body and links to sub-sheets
 * and parents, each link being held on both sides, with row totals passed up to the parents.
 * Lookups can take in the direct sub-sheets, using ids that tell which sheet a row belongs to.
 * DatasheetManager owns the sheets and guards its list with a recursive lock; it also decides who
 * frees a package when loading fails. createInstance has to run before instance() gives a manager.
 */
#include <app/common/ds/Datasheet.h>

#include <algorithm>
#include <cstring>

#include <app/common/ds/DsBytes.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::ds {

// Each descriptor is a kind letter, up to two digits of bit width, an optional "/divisor" and the
// name. "u8a", "s12b", "f20c" put a at word 0 bit 0, b at word 0 bit 8, and c at word 1 bit 0,
// since 20 + 20 bits pass 32; the result is 2 words. A bad descriptor gives -1, with the layouts
// before it already written.
std::int32_t parseFieldLayouts(const char* const* descriptors, std::uint32_t count, FieldLayout* out) {
    std::uint32_t word = 0, bit = 0;
    std::int16_t column = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* p = descriptors[i];
        if (p == nullptr || *p == 0) return -1;
        FieldLayout f{};
        // The first character is used up whatever it is, so any letter other than u, f or s makes
        // a signed field.
        switch (*p++) {
        case 'u': f.kind = kFieldUnsigned; break;
        case 'f': f.kind = kFieldFloat; break;
        case 's': f.kind = kFieldText; break;
        default: f.kind = kFieldSigned; break;
        }
        std::uint32_t width = 0;
        // Stops after two digits so that a name can begin with one: "u081st" is 8 bits wide and
        // named "1st".
        for (int digits = 0; digits < 2 && *p >= '0' && *p <= '9'; ++digits) width = width * 10 + std::uint32_t(*p++ - '0');
        if (width > 32) return -1;
        if (width > 0 && *p == '/') {
            ++p;
            while (*p >= '0' && *p <= '9') f.divisor = f.divisor * 10 + std::uint32_t(*p++ - '0');
        } else if (width > 0 && f.kind == kFieldFloat) {
            // A float with a width but no divisor gets 16. One without a width skips both
            // branches.
            f.divisor = 16;
        }
        f.name = p;
        f.column = -1;
        if (width == 0 || width == 32) {
            // A full-width field starts on a word of its own, and the unused bits of a word
            // already begun are left as a gap.
            if (bit != 0) ++word;
            f.word = std::uint8_t(word);
            f.bit = 0;
            f.width = 32;
            ++word;
            bit = 0;
        } else {
            // Text narrower than a word is stored as an unsigned number, and its column counts
            // such fields from 0. Full-width text keeps its kind and column -1.
            if (f.kind == kFieldText) {
                f.kind = kFieldUnsigned;
                f.column = column++;
            }
            // A field does not cross a word boundary, which lets readFieldRaw work from a single
            // word.
            if (bit + width > 32) {
                ++word;
                bit = 0;
            }
            f.word = std::uint8_t(word);
            f.bit = std::uint8_t(bit);
            f.width = std::uint8_t(width);
            bit += width;
        }
        // Checked after the field is placed and before it is stored, so a word number cut short by
        // the 8-bit cast does not get out. Word 254 is the last that can be used.
        if (word > 255 || (word == 255 && bit > 0)) return -1;
        out[i] = f;
    }
    return std::int32_t(word + (bit > 0 ? 1 : 0));
}

std::uint32_t readRecordWord(const std::uint8_t* record, std::uint32_t word) { return readLe32(record + 4 * word); }

float readRecordFloat(const std::uint8_t* record, std::uint32_t word) {
    const std::uint32_t bits = readRecordWord(record, word);
    float v;
    // Copies the bits instead of casting the pointer, which the aliasing rules of C++ do not
    // allow.
    std::memcpy(&v, &bits, 4);
    return v;
}

std::int64_t readFieldRaw(const std::uint8_t* record, const FieldLayout& f) {
    std::uint32_t w = readRecordWord(record, f.word);
    // Handled apart because shifting a 32-bit value by 32 is undefined. A full-width float comes
    // back as its bit pattern; readRecordFloat gives the value.
    if (f.width >= 32) return f.kind == kFieldSigned ? std::int64_t(std::int32_t(w)) : std::int64_t(w);
    std::uint32_t v = (w >> f.bit) & ((1u << f.width) - 1);
    // Sign-extends when the top bit of the field is set: 13 in a signed field of 4 bits becomes 13
    // - 16 = -3. Narrow floats are signed in the same way, and the divisor is not applied here.
    if ((f.kind == kFieldSigned || f.kind == kFieldFloat) && (v >> (f.width - 1)) != 0)
        return std::int64_t(v) - (std::int64_t(1) << f.width);
    return v;
}

// Codes run in steps of nine: 1 gives "a2", 8 gives "a9", 9 gives "b1". Zero and below give an
// empty string. The first character stays a letter up to 233.
void makeNumberCode(std::int32_t n, char out[3]) {
    if (n <= 0) {
        out[0] = 0;
        return;
    }
    out[0] = char('a' + n / 9);
    out[1] = char('1' + n % 9);
    out[2] = 0;
}

// ---- Datasheet ----

std::int32_t Datasheet::load(const FixedName& name, std::uint8_t* package, std::uint32_t size, bool callerOwns,
                             const DatasheetSchema& schema, bool reload) {
    schema_ = schema;
    // A first load needs an unmapped sheet and clears its links. A reload needs a mapped one with
    // a package of the same size, and keeps the links and the name.
    if (!reload) {
        if (body_.isMapped()) return kSheetBadState;
        subMask_ = parentMask_ = 0;
        subCount_ = parentCount_ = 0;
        std::fill(std::begin(subs_), std::end(subs_), nullptr);
        std::fill(std::begin(parents_), std::end(parents_), nullptr);
        name_ = name;
        packageSize_ = size;
        own_ = total_ = 0;
    } else {
        if (!body_.isMapped()) return kSheetBadState;
        if (size != packageSize_) return kSheetSizeChanged;
    }
    std::int32_t result = body_.map(name.c_str(), package, size, callerOwns, schema);
    // The package is not deleted here on failure; addSheet and replaceSheet do that when the
    // caller does not own it.
    if (result < 0) {
        body_.release();
        return result;
    }
    own_ = body_.getRowCount();
    total_ = own_;
    // Matters on a reload, where sub-sheets are still linked; after a first load the slots are
    // empty.
    for (const Datasheet* s : subs_)
        if (s) total_ += s->total_;
    return 0;
}

// Undoes the links on the other sheets, so that none of them still points here once this sheet is
// deleted. The parents come before own_ is zeroed, because removeSubSheet takes that count off
// their totals.
void Datasheet::release() {
    for (Datasheet*& s : subs_) {
        if (s) s->removeParent(this);
    }
    for (Datasheet* p : parents_) {
        if (p) p->removeSubSheet(this);
    }
    std::fill(std::begin(subs_), std::end(subs_), nullptr);
    subMask_ = 0;
    subCount_ = 0;
    body_.release();
    own_ = total_ = 0;
}

// Climbs through the parents: 10 rows added to a sheet also add 10 to its parent and to the parent
// above that. The links must not form a loop, or this would not end.
void Datasheet::adjustTotal(std::int32_t delta) {
    total_ += delta;
    for (Datasheet* p : parents_)
        if (p) p->adjustTotal(delta);
}

// Takes the first free slot, and the slot number becomes part of the ids from findIdByName. This
// sets one side of the link; the caller adds the other with addParent.
void Datasheet::addSubSheet(Datasheet* sheet) {
    for (std::int32_t i = 0; i < kMaxSubSheets; ++i) {
        if (subMask_ & (1u << i)) continue;
        subs_[i] = sheet;
        subMask_ = std::uint16_t(subMask_ | (1u << i));
        ++subCount_;
        adjustTotal(sheet->own_);
        return;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, 1, "[Datasheet] %s: no room for sub-sheet %s", name_.c_str(),
                     sheet->name_.c_str());
}

void Datasheet::removeSubSheet(Datasheet* sheet) {
    for (std::int32_t i = 0; i < kMaxSubSheets; ++i) {
        if (subs_[i] != sheet) continue;
        // The other sub-sheets stay in their slots, so ids that carry a slot number still lead to
        // them.
        subs_[i] = nullptr;
        subMask_ = std::uint16_t(subMask_ & ~(1u << i));
        --subCount_;
        adjustTotal(-sheet->own_);
    }
}

// Leaves the totals alone, as addSubSheet has already counted the rows.
void Datasheet::addParent(Datasheet* sheet) {
    for (std::int32_t i = 0; i < kMaxSubSheets; ++i) {
        if (parentMask_ & (1u << i)) continue;
        parents_[i] = sheet;
        parentMask_ = std::uint16_t(parentMask_ | (1u << i));
        ++parentCount_;
        return;
    }
}

void Datasheet::removeParent(Datasheet* sheet) {
    for (std::int32_t i = 0; i < kMaxSubSheets; ++i) {
        if (parents_[i] != sheet) continue;
        parents_[i] = nullptr;
        parentMask_ = std::uint16_t(parentMask_ & ~(1u << i));
        --parentCount_;
    }
}

// Swaps bodies and leaves the name and links, so pointers to this Datasheet stay good while its
// rows change. Going from 40 rows to 55 adds 15 here and in the parents. The old body goes to the
// other sheet, which then releases it.
void Datasheet::takeBodyFrom(Datasheet& other) {
    body_.swap(other.body_);
    std::swap(packageSize_, other.packageSize_);
    std::int32_t delta = body_.getRowCount() - own_;
    own_ = body_.getRowCount();
    adjustTotal(delta);
    other.own_ = other.body_.getRowCount();
    other.total_ = other.own_;
}

const std::uint8_t* Datasheet::findRecord(const FixedName& name, bool includeSubSheets) const {
    if (includeSubSheets) {
        // Sub-sheets are asked first, in slot order, so a row there hides one of the same name in
        // this sheet. Their own sub-sheets are not searched.
        for (const Datasheet* s : subs_) {
            if (!s) continue;
            if (const std::uint8_t* r = s->body_.findRow(name)) return r;
        }
    }
    std::int32_t row = body_.findRowIndex(name);
    return row < 0 ? nullptr : body_.getRowData(row);
}

std::int32_t Datasheet::findIdByName(const FixedName& name, bool includeSubSheets) const {
    if (!body_.isMapped()) return 0;
    if (includeSubSheets) {
        for (std::int32_t i = 0; i < kMaxSubSheets; ++i) {
            if (!subs_[i]) continue;
            std::int32_t row = subs_[i]->body_.findRowIndex(name);
            // The top byte holds the slot number plus one and the low 24 bits the row: row 5 in
            // slot 2 gives 0x03000005. A top byte of zero is left for this sheet's own rows.
            if (row >= 0) return row | (i + 1) << 24;
        }
    }
    return body_.findRowIndex(name);
}

// Accepts two forms of id, one with a slot number in the top byte and one that counts on through
// the sub-sheets after the own rows. True with a null sheet means that the slot number leads to no
// sheet; false means an own row or an id past the end.
bool Datasheet::resolve(std::int32_t id, const Datasheet** sheet, std::int32_t* row) const {
    *sheet = nullptr;
    *row = id;
    std::uint32_t u = std::uint32_t(id);
    if (u >> 24) {
        std::uint32_t number = u >> 24;
        *row = std::int32_t(u & 0xFFFFFF);
        if (number >= 1 && number <= std::uint32_t(kMaxSubSheets)) *sheet = subs_[number - 1];
        return true;
    }
    if (id < own_) return false;
    // With 100 own rows and sub-sheets of 10 and 20 rows, id 115 leaves 15, passes the first sheet
    // and ends as row 5 of the second.
    std::int32_t rest = id - own_;
    for (const Datasheet* s : subs_) {
        if (!s) continue;
        if (rest < s->own_) {
            *sheet = s;
            *row = rest;
            return true;
        }
        rest -= s->own_;
    }
    return false;
}

const std::uint8_t* Datasheet::getRecordById(std::int32_t id, bool includeSubSheets) const {
    if (includeSubSheets) {
        const Datasheet* s = nullptr;
        std::int32_t row = 0;
        if (resolve(id, &s, &row)) {
            if (s) {
                // If the sub-sheet has no such row, the search goes on to this sheet's body with
                // the id unchanged.
                if (const std::uint8_t* r = s->body_.getRowData(row)) return r;
            } else if (std::uint32_t(id) >> 24) {
                return body_.getRowData(row);
            }
        }
    }
    return body_.getRowData(id);
}

std::int32_t Datasheet::getRowNameById(FixedName* out, std::int32_t id, bool includeSubSheets) const {
    if (includeSubSheets) {
        const Datasheet* s = nullptr;
        std::int32_t row = 0;
        // The answer of the sheet that was found is final here, whereas getRowNameById2 tries this
        // sheet's own body when the sub-sheet fails.
        if (resolve(id, &s, &row)) return s ? s->body_.getRowName(out, row) : body_.getRowName(out, row);
    }
    return body_.getRowName(out, id);
}

std::int32_t Datasheet::getRowNameById2(std::int32_t id, bool includeSubSheets, FixedName* out) const {
    if (includeSubSheets) {
        const Datasheet* s = nullptr;
        std::int32_t row = 0;
        if (resolve(id, &s, &row) && s && s->body_.getRowName(out, row) == 0) return 0;
    }
    return body_.getRowName(out, id) == 0 ? 0 : -1;
}

std::int32_t Datasheet::findRowNameByRecord(FixedName* out, const std::uint8_t* record, bool includeSubSheets) const {
    if (includeSubSheets) {
        for (const Datasheet* s : subs_)
            if (s && s->body_.findRowNameByData(out, record) == 0) return 0;
    }
    return body_.findRowNameByData(out, record) == 0 ? 0 : -1;
}

// ---- DatasheetManager ----

namespace {
DatasheetManager* gManager = nullptr;
devutil::IDatasheetEventListener* gListener = nullptr;
const char kEmpty[] = "";
}  // namespace

void DatasheetManager::createInstance() {
    if (!gManager) gManager = new DatasheetManager();
}

void DatasheetManager::destroyInstance() {
    if (!gManager) return;
    for (Datasheet* s : gManager->sheets_) {
        // Each sheet is unlinked before it is deleted, so the release of a later one does not
        // reach into freed memory.
        s->release();
        delete s;
    }
    delete gManager;
    gManager = nullptr;
}

DatasheetManager* DatasheetManager::instance() { return gManager; }

// The caller must hold lock_.
Datasheet* DatasheetManager::findNoLock(const FixedName& name) {
    for (Datasheet* s : sheets_)
        if (s->getName() == name) return s;
    return nullptr;
}

Datasheet* DatasheetManager::find(const FixedName& name) {
    // The lock ends with the return, so the pointer stays good just as long as nobody removes the
    // sheet.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return findNoLock(name);
}

std::int32_t DatasheetManager::count() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return std::int32_t(sheets_.size());
}

std::int32_t DatasheetManager::addSheet(const FixedName& name, const FixedName& parentName, std::uint8_t* package,
                                        std::uint32_t size, const DatasheetSchema& schema, bool callerOwns) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A name already loaded is reloaded in place, so its Datasheet object and links stay, and
    // parentName is not looked at.
    if (Datasheet* existing = findNoLock(name)) {
        if (callerOwns) {
            reportDebugError(nullptr, __FILE__, __LINE__, 1, "[Datasheet] %s: caller-owned package for a loaded sheet",
                             name.c_str());
            return kSheetCallerOwnedReload;
        }
        std::int32_t result = existing->load(name, package, size, false, schema, true);
        // A package not owned by the caller is freed with delete[] on failure, so it has to come
        // from new[].
        if (result < 0) delete[] package;
        return result;
    }
    // The parent must be loaded before its sub-sheets; if it is not found, the sheet is added
    // without one and no error is given.
    Datasheet* parent = parentName.isEmpty() ? nullptr : findNoLock(parentName);
    Datasheet* sheet = new Datasheet();
    std::int32_t result = sheet->load(name, package, size, callerOwns, schema, false);
    if (result < 0) {
        sheet->release();
        delete sheet;
        if (!callerOwns) delete[] package;
        return result;
    }
    sheets_.push_back(sheet);
    if (parent) {
        parent->addSubSheet(sheet);
        sheet->addParent(parent);
    }
    return 0;
}

void DatasheetManager::removeSheet(const FixedName& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto it = sheets_.begin(); it != sheets_.end();) {
        if ((*it)->getName() != name) {
            ++it;
            continue;
        }
        Datasheet* s = *it;
        it = sheets_.erase(it);  // erases from the list being walked
        // Needs the sheet still intact, since it uses the links to take the sheet out of its
        // parents and sub-sheets.
        s->release();
        delete s;
    }
}

std::int32_t DatasheetManager::replaceSheet(const FixedName& name, std::uint8_t* package, std::uint32_t size,
                                            const DatasheetSchema& schema, bool callerOwns) {
    if (!find(name)) {
        if (!callerOwns) delete[] package;
        return -1;
    }
    // The new package is mapped into a temporary sheet without the lock held, so a bad one leaves
    // the current sheet as it was. Unlike a reload, this allows a different size.
    Datasheet temp;
    std::int32_t result = temp.load(FixedName::fromText("_tmp_d68129a"), package, size, callerOwns, schema, false);
    if (result < 0) {
        if (!callerOwns) delete[] package;
        return result;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        // Looked up again because another thread may have removed the sheet since the first check.
        if (Datasheet* sheet = findNoLock(name)) sheet->takeBodyFrom(temp);
    }
    // After the swap the temporary sheet holds the old body, so this is where the old rows go.
    temp.release();
    return 0;
}

void DatasheetManager::walk(IDatasheetObjectWalker* walker) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The walker runs with the lock held. It may call lookups on the same thread, since the lock
    // is recursive, but must not add or remove sheets, which would upset the loop.
    for (Datasheet* s : sheets_) walker->visit(s);
}

const char* DatasheetManager::getString(const void* record, std::int32_t column, std::int32_t index) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A column and index mean something within one sheet alone, so the sheet is found from the
    // address of the record. A record that no sheet contains gives an empty string, not null.
    for (Datasheet* s : sheets_)
        if (s->contains(record)) return s->getArrayString(column, index);
    return kEmpty;
}

const std::uint8_t* DatasheetManager::findRecordAnywhere(const FixedName& name) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (Datasheet* s : sheets_)
        if (const std::uint8_t* r = s->findRecord(name, false)) return r;
    return nullptr;
}

namespace devutil {
// Holds one listener, replaced by each call; null turns the events off.
void setDatasheetEventListener(IDatasheetEventListener* listener) { gListener = listener; }
void notifyDatasheetEvent() {
    if (gListener) gListener->onDatasheetEvent();
}
}  // namespace devutil

}  // namespace vireo::ds
