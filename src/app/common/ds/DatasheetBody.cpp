/*
 * Turns a big-endian sheet package into rows of little-endian words that can be read in place.
 * map() checks the package first, then swaps its words and turns text words into package offsets,
 * and converts the rows into a new copy when the schema versions differ. The accessors rely on the
 * state map() leaves: reserved entries, whose names start with '!', come first, so a row number is
 * an entry index less special_. Accessors answer for an unmapped body instead of failing. The body
 * frees just what owned_ holds, so a caller-owned package can be in use while owned_ is null.
 */
#include <app/common/ds/Datasheet.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <app/common/ds/DsBytes.h>
#include <app/common/ds/Xkq.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::ds {
namespace {

constexpr std::uint32_t kRoleFramework = 1;
constexpr std::uint32_t kRoleDataVersion = 0x8017;
// Start value in the column table for a column with no entries; getArrayString answers "" for it.
constexpr std::uint32_t kNoColumn = 0xFFFFFFFFu;
constexpr std::uint32_t kWordText = 2;
constexpr std::uint32_t kWordText7 = 5;
const char kEmpty[] = "";

// found tells an absent entry from a present one of size zero, since both have size 0.
struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool found = false;
};

Span entrySpan(const std::uint8_t* package, std::uint32_t size, const char* name) {
    Span s;
    std::int32_t index = XkqPackage::findEntryIndex(package, size, FixedName::fromText(name));
    s.found = index >= 0 && XkqPackage::entryAt(package, size, std::uint32_t(index), nullptr, &s.offset, &s.size);
    return s;
}

// Not repeatable: a second pass over the same words puts the big-endian order back, which is why
// map() tracks the blocks it has done.
void swapWords(std::uint8_t* p, std::uint32_t words) {
    for (std::uint32_t i = 0; i < words; ++i) writeLe32(p + 4 * i, readBe32(p + 4 * i));
}

bool isNamed(const FixedName& name, const char* text) { return name == FixedName::fromText(text); }

// The full width is a case of its own because shifting a 32-bit value by 32 is undefined.
std::uint32_t maskOf(std::uint32_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// Writes just the field's own bits, so fields sharing a word can be stored in any order. Bits
// above the width are dropped: with width 4 and bit 8, the value 0x1F is stored as 0xF00. Callers
// that must not lose bits check the range first.
void storeField(std::uint8_t* record, const FieldLayout& f, std::uint32_t value) {
    std::uint8_t* p = record + 4 * f.word;
    if (f.width >= 32) {
        writeLe32(p, value);
        return;
    }
    std::uint32_t mask = maskOf(f.width) << f.bit;
    writeLe32(p, (readLe32(p) & ~mask) | ((value << f.bit) & mask));
}

float bitsToFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
std::uint32_t floatToBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The bounds are exact in a double for widths up to 32: width 8 gives -128 to 127. A NaN fails
// both comparisons.
bool inSigned(double v, std::uint32_t width) {
    double lo = -std::ldexp(1.0, int(width) - 1), hi = std::ldexp(1.0, int(width) - 1) - 1;
    return v >= lo && v <= hi;
}
bool inUnsigned(double v, std::uint32_t width) { return v >= 0 && v <= std::ldexp(1.0, int(width)) - 1; }

// A numeric field of the data into a numeric field of the application; false when the value
// is not kept (the field then takes its default).
bool convertNumber(const FieldLayout& app, const FieldLayout& data, std::int64_t raw, std::uint32_t* out) {
    const std::uint32_t aw = app.width, dw = data.width;
    // Same kind and no narrower, so every raw value fits. A negative value arrives sign-extended
    // in raw and storeField cuts it to the field's width.
    if (app.kind == data.kind && aw >= dw) {
        if (app.kind == kFieldFloat && aw == 32 && dw < 32) {
            // A sized float is a scaled integer, while a 32-bit float field holds float bits, so
            // the raw number must be divided before it is stored: raw 125 with divisor 100 becomes
            // 1.25.
            float v = data.divisor ? float(raw) / float(data.divisor) : float(raw);
            *out = floatToBits(v);
        } else {
            *out = std::uint32_t(raw);
        }
        return true;
    }
    if (data.kind == kFieldSigned || data.kind == kFieldUnsigned) {
        if (app.kind == kFieldFloat) {
            *out = 0;
            return data.kind == kFieldUnsigned && raw == 0;
        }
        double v = double(raw);
        // Range check against the application's width: 200 is kept by an unsigned 8-bit field but
        // refused by a signed one, which then takes its default.
        bool keep = app.kind == kFieldSigned ? inSigned(v, aw) : inUnsigned(v, aw);
        *out = std::uint32_t(raw);
        return keep;
    }
    // Float data: the value, then truncated into the field's own range (sized floats scaled
    // by their divisor first).
    double value = dw == 32 ? double(bitsToFloat(std::uint32_t(raw)))
                            : (data.divisor ? double(raw) / double(data.divisor) : double(raw));
    // An infinity or NaN has no integer form, so it must be turned away before the casts below.
    if (!std::isfinite(value)) return false;
    // A 32-bit float target was handled by the first branch, so a float field here is a sized one
    // and needs its scaled integer: 1.25 with divisor 100 is stored as 125. Without a divisor the
    // fraction is cut off.
    if (app.kind == kFieldFloat) value *= app.divisor ? double(app.divisor) : 1.0;
    double t = std::trunc(value);
    bool keep = app.kind == kFieldUnsigned ? inUnsigned(t, aw) : inSigned(t, aw);
    if (keep) *out = app.kind == kFieldUnsigned ? std::uint32_t(std::uint64_t(t)) : std::uint32_t(std::int64_t(t));
    return keep;
}

std::uint32_t parseDefault(const char* text, std::uint8_t kind) {
    if (text == nullptr || *text == 0) return 0;
    if (kind == kFieldFloat) return floatToBits(std::strtof(text, nullptr));
    std::uint32_t v = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) v = v * 10 + std::uint32_t(*p - '0');
    return v;
}

}  // namespace

std::int32_t DatasheetBody::getRowCount() const {
    if (!package_) return 0;
    return std::int32_t(XkqPackage::entryCount(package_, size_)) - special_;
}

// An unmapped body has a row count of 0, so the range check also covers a null package_. The
// pointer leads into the package and is good until the body is released, remapped or converted.
const std::uint8_t* DatasheetBody::getRowData(std::int32_t row, std::uint32_t* outSize) const {
    if (outSize) *outSize = 0;
    if (row < 0 || row >= getRowCount()) return nullptr;
    std::uint32_t offset = 0, length = 0;
    if (!XkqPackage::entryAt(package_, size_, std::uint32_t(row + special_), nullptr, &offset, &length)) return nullptr;
    if (outSize) *outSize = length;
    return package_ + offset;
}

std::int32_t DatasheetBody::getRowName(FixedName* out, std::int32_t row) const {
    FixedName::clear(*out);
    if (!package_) return -1;
    if (row < 0 || row >= getRowCount()) return -2;
    return XkqPackage::entryAt(package_, size_, std::uint32_t(row + special_), out, nullptr, nullptr) ? 0 : -2;
}

const std::uint8_t* DatasheetBody::findRow(const FixedName& name, std::uint32_t* outSize) const {
    if (outSize) *outSize = 0;
    if (!package_) return nullptr;
    // A reserved entry ("!!version", "!!string" ...) is never a record, whatever asks for it.
    if (XkqPackage::findEntryIndex(package_, size_, name) < special_) return nullptr;
    return XkqPackage::findEntry(package_, size_, name, outSize);
}

std::int32_t DatasheetBody::findRowIndex(const FixedName& name) const {
    if (!package_) return -1;
    std::int32_t index = XkqPackage::findEntryIndex(package_, size_, name);
    return index < special_ ? -1 : index - special_;
}

// record must be the start of a row; an address inside one matches no entry offset and gives -1.
// When rows share a block, the lowest row's name is returned.
std::int32_t DatasheetBody::findRowNameByData(FixedName* out, const std::uint8_t* record) const {
    FixedName::clear(*out);
    if (!contains(record)) return -1;
    // Rows need not lie in address order after a conversion: a plain scan.
    const std::uint32_t at = std::uint32_t(record - package_);
    for (std::int32_t r = 0, n = getRowCount(); r < n; ++r) {
        std::uint32_t offset = 0;
        FixedName name;
        if (XkqPackage::entryAt(package_, size_, std::uint32_t(r + special_), &name, &offset, nullptr) &&
            offset == at) {
            *out = name;
            return 0;
        }
    }
    return -1;
}

bool DatasheetBody::contains(const void* address) const {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(address);
    return package_ && p >= package_ && p <= package_ + size_;
}

const char* DatasheetBody::text(std::uint32_t offset) const {
    if (!package_ || offset >= size_) return kEmpty;
    // The search stops at the package end, so a text that runs to the last byte without a
    // terminator reads as "" rather than past the buffer.
    const void* end = std::memchr(package_ + offset, 0, size_ - offset);
    return end ? reinterpret_cast<const char*>(package_ + offset) : kEmpty;
}

// Entries are packed perWord_ to a word, lowest bits first, and each is an offset into the
// "!!string" pool. With 10 bits and 3 per word, index 4 lies in the column's second word, shifted
// right by 10. The column's start is a byte offset within the array block, not within the package.
const char* DatasheetBody::getArrayString(std::int32_t column, std::int32_t index) const {
    if (!package_ || perWord_ == 0 || bits_ == 0 || bits_ > 32 || bits_ * perWord_ > 32 || column < 0 || index < 0 ||
        std::uint32_t(column) >= listSize_ / 4)
        return kEmpty;
    std::uint32_t start = readLe32(package_ + listOffset_ + 4 * std::uint32_t(column));
    if (start == kNoColumn || start > arraySize_) return kEmpty;
    // Worked out in 64 bits so that a large index cannot wrap round and pass the bounds check
    // below.
    std::uint64_t at = std::uint64_t(start) + 4ull * (std::uint32_t(index) / perWord_);
    if (at + 4 > arraySize_) return kEmpty;
    std::uint32_t word = readLe32(package_ + arrayOffset_ + at);
    std::uint32_t value = (word >> ((std::uint32_t(index) % perWord_) * bits_)) & maskOf(bits_);
    if (value >= poolSize_) return kEmpty;
    return text(poolOffset_ + value);
}

const char* DatasheetBody::sheetName() const {
    if (!package_) return nullptr;
    std::uint32_t length = 0;
    const std::uint8_t* p = XkqPackage::findEntryByText(package_, size_, "!!sheetname", &length);
    // The terminator must lie inside the entry itself, or the name would run on into whatever data
    // follows it.
    if (!p || length == 0 || !std::memchr(p, 0, length)) return nullptr;
    return reinterpret_cast<const char*>(p);
}

// For a caller-owned package used in place owned_ is null, and delete[] on null does nothing.
void DatasheetBody::release() {
    delete[] owned_;
    reset();
}

// Ownership moves with the package. Record and text pointers stay good, but belong to the other
// body afterwards. A new member must be added here and in reset().
void DatasheetBody::swap(DatasheetBody& other) {
    std::swap(package_, other.package_);
    std::swap(owned_, other.owned_);
    std::swap(size_, other.size_);
    std::swap(special_, other.special_);
    std::swap(recordSize_, other.recordSize_);
    std::swap(listOffset_, other.listOffset_);
    std::swap(listSize_, other.listSize_);
    std::swap(arrayOffset_, other.arrayOffset_);
    std::swap(arraySize_, other.arraySize_);
    std::swap(poolOffset_, other.poolOffset_);
    std::swap(poolSize_, other.poolSize_);
    std::swap(bits_, other.bits_);
    std::swap(perWord_, other.perWord_);
}

void DatasheetBody::reset() {
    package_ = nullptr;
    owned_ = nullptr;
    size_ = 0;
    special_ = 0;
    recordSize_ = 0;
    listOffset_ = 0;
    listSize_ = 0;
    arrayOffset_ = 0;
    arraySize_ = 0;
    poolOffset_ = 0;
    poolSize_ = 0;
    bits_ = 0;
    perWord_ = 0;
}

std::int32_t DatasheetBody::map(const char* name, std::uint8_t* package, std::uint32_t size, bool callerOwns,
                                const DatasheetSchema& schema) {
    // The old body goes before the new package is looked at, so a refused map() leaves this body
    // empty rather than with its previous sheet.
    release();
    auto refuse = [name](const char* why) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "[Datasheet] %s: %s", name, why);
        return kSheetDamaged;
    };
    if (!XkqPackage::hasMagic(package, size)) {
        debugPrintf("Datatsheet map failed %s\n", name);
        return refuse("not a sheet package");
    }
    if (!XkqPackage::relocate(package, size)) return refuse("damaged package");
    const std::uint32_t count = XkqPackage::entryCount(package, size);
    std::uint32_t special = 0;
    std::vector<std::uint32_t> offsets(count), sizes(count);
    std::vector<FixedName> names(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!XkqPackage::entryAt(package, size, i, &names[i], &offsets[i], &sizes[i])) return refuse("damaged entry");
        if (names[i].chars[0] == '!') ++special;
        // Mapping rewrites data blocks in place: a block over the entry table would rewrite the
        // offsets and sizes checked here.
        if (sizes[i] != 0 && offsets[i] < kXkqHeaderSize + count * kXkqEntrySize)
            return refuse("data inside the entry table");
    }
    // Row numbers are entry indices less special, so the '!' entries must fill the front without
    // gaps. With 5 of them, row 0 is entry 5.
    for (std::uint32_t i = 0; i < count; ++i) {
        if ((names[i].chars[0] == '!') != (i < special)) return refuse("rows sorted among the sheet entries");
    }

    // Record size and word types, read from the stored (big-endian) lists before any swap.
    Span typesB = entrySpan(package, size, "!!strtypelistb");
    Span typesW = entrySpan(package, size, "!!strtypelist");
    Span types = entrySpan(package, size, "!!typelist");
    std::uint32_t recordBytes = 0;
    std::vector<std::uint32_t> wordTypes;
    // The byte list has one byte per record word, the other lists one 32-bit word each. A 6-byte
    // list and a 24-byte list therefore both describe a 24-byte record of six words.
    if (typesB.found) {
        recordBytes = 4 * typesB.size;
        for (std::uint32_t w = 0; w < typesB.size; ++w) wordTypes.push_back(package[typesB.offset + w]);
    } else if (types.found) {
        Span list = typesW.found ? typesW : types;
        recordBytes = list.size;
        for (std::uint32_t w = 0; w < list.size / 4; ++w) wordTypes.push_back(readBe32(package + list.offset + 4 * w));
    } else {
        return refuse("no type list");
    }
    if (recordBytes == 0 || recordBytes % 4 != 0) return refuse("bad record size");
    const std::uint32_t recordWords = recordBytes / 4;

    Span pool = entrySpan(package, size, "!!string");
    Span pool7 = entrySpan(package, size, "!!strin7");
    // Every row must hold a whole record and its text words must point into their pools.
    for (std::uint32_t i = special; i < count; ++i) {
        if (sizes[i] < recordBytes) return refuse("row shorter than the record");
        for (std::uint32_t w = 0; w < recordWords; ++w) {
            // Nothing has been swapped yet, so the stored big-endian value is read here and
            // checked as an offset within its pool. Once this passes, adding the pool's offset
            // below gives a place inside the package.
            std::uint32_t t = wordTypes[w], v = readBe32(package + offsets[i] + 4 * w);
            if ((t == kWordText && (!pool.found || v >= pool.size)) ||
                (t == kWordText7 && (!pool7.found || v >= pool7.size)))
                return refuse("text word outside its pool");
        }
    }
    // These entries are swapped as one whole word whatever their size, and some are read back as
    // one later, so they must hold four bytes.
    for (std::uint32_t i = 0; i < special; ++i) {
        bool oneWord = isNamed(names[i], "!!version") || isNamed(names[i], "!structitemnum") ||
                       isNamed(names[i], "!!strArrayInfo");
        if (oneWord && sizes[i] < 4) return refuse("short header entry");
    }

    // Byte order, each data block once (rows may share a block).
    std::vector<std::uint32_t> done;
    // Two entries may name the same offset. Swapping such a block twice would undo the swap, and
    // adding the pool offset twice would point its texts at the wrong place.
    auto firstTime = [&done](std::uint32_t offset) {
        for (std::uint32_t d : done)
            if (d == offset) return false;
        done.push_back(offset);
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const FixedName& n = names[i];
        // These entries hold bytes or text, which have no word order; swapping them would scramble
        // the characters.
        if (isNamed(n, "!!string") || isNamed(n, "!!strin7") || isNamed(n, "!structitem") ||
            isNamed(n, "!!sheetname") || isNamed(n, "!!strtypelistb"))
            continue;
        if (!firstTime(offsets[i])) continue;
        std::uint8_t* data = package + offsets[i];
        if (isNamed(n, "!!version") || isNamed(n, "!structitemnum") || isNamed(n, "!!strArrayInfo")) {
            swapWords(data, 1);
        } else if (isNamed(n, "!!strtypelist") || isNamed(n, "!!strArray") || isNamed(n, "!!strArrayList")) {
            swapWords(data, sizes[i] / 4);
        } else {
            // Never past the entry's own bytes (a short "!" entry is swapped as far as it goes).
            swapWords(data, std::min(sizes[i], recordBytes) / 4);
        }
    }
    // Text words become offsets from the package start.
    done.clear();
    for (std::uint32_t i = special; i < count; ++i) {
        if (!firstTime(offsets[i])) continue;
        for (std::uint32_t w = 0; w < recordWords; ++w) {
            std::uint8_t* p = package + offsets[i] + 4 * w;
            // This must follow the swap, as the addition works on native words. A text at 0x10 in
            // a pool that starts at 0x400 becomes 0x410, which text() resolves without knowing the
            // pool.
            if (wordTypes[w] == kWordText) writeLe32(p, readLe32(p) + pool.offset);
            if (wordTypes[w] == kWordText7) writeLe32(p, readLe32(p) + pool7.offset);
        }
    }

    Span list = entrySpan(package, size, "!!strArrayList");
    Span array = entrySpan(package, size, "!!strArray");
    Span info = entrySpan(package, size, "!!strArrayInfo");
    const std::uint32_t infoWord = info.found ? readLe32(package + info.offset) : 0;
    // The fields are set before the version check because the conversion below reads the old
    // columns through getArrayString() and dataEntry(). owned_ stays null until success, so a
    // failure can simply forget the package.
    package_ = package;
    size_ = size;
    special_ = std::int32_t(special);
    recordSize_ = recordBytes;
    listOffset_ = list.offset;
    // The column list is useless without the array it points into; a size of 0 makes
    // getArrayString refuse every column.
    listSize_ = list.found && array.found ? list.size : 0;
    arrayOffset_ = array.offset;
    arraySize_ = array.size;
    poolOffset_ = pool.offset;
    poolSize_ = pool.size;
    // The lowest byte is the bits per entry and the next one the entries per word: 0x030A means 10
    // bits, 3 per word.
    bits_ = infoWord & 0xFF;
    perWord_ = (infoWord >> 8) & 0xFF;

    Span version = entrySpan(package, size, "!!version");
    const std::uint32_t dataVersion = version.found ? readLe32(package + version.offset) : 0;
    // The rows are used in place when the versions agree, when the data carries none, or when the
    // schema gives 0, which switches the comparison off.
    if (!version.found || schema.version == 0 || dataVersion == schema.version) {
        if (!callerOwns) owned_ = package;
        return 0;
    }

    // Conversion: the data's rows are rebuilt at the application's record size.
    Span itemNum = entrySpan(package, size, "!structitemnum");
    Span items = entrySpan(package, size, "!structitem");
    auto fail = [this](std::int32_t code) {
        // reset() and not release(): the package must not be freed here. Its words have been
        // rewritten in place by now, so the owner gets back an altered buffer.
        reset();  // the package stays with its owner
        return code;
    };
    if (!itemNum.found || !items.found || schema.descriptors == nullptr || schema.descriptorCount == 0)
        return fail(kSheetNoDescriptors);
    const std::uint32_t n = readLe32(package + itemNum.offset);
    if (n < 1) return fail(kSheetBadState);
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleDataVersion,
                     "kvq<%s>のバージョンがアプリケーションとデータで異なります", name);
    debugPrintf("*** kvq<%s> different version\n", name);

    std::vector<std::string> dataTexts;
    // Reads n texts laid end to end. A text is kept to 255 characters, but the position moves on
    // by its full length, so a long one does not shift those after it.
    for (std::uint32_t at = 0; dataTexts.size() < n;) {
        if (at >= items.size) return fail(refuse("descriptors cut short"));
        const char* s = reinterpret_cast<const char*>(package + items.offset + at);
        const void* end = std::memchr(s, 0, items.size - at);
        if (!end) return fail(refuse("descriptor not terminated"));
        std::size_t length = static_cast<const char*>(end) - s;
        dataTexts.emplace_back(s, std::min<std::size_t>(length, 255));
        at += std::uint32_t(length) + 1;
    }
    // Taken only once dataTexts is complete, since growing the vector can move short strings and
    // leave these pointers dangling. The layouts' names point into the same texts, so dataTexts
    // must outlive dataFields.
    std::vector<const char*> dataPtrs;
    for (const std::string& s : dataTexts) dataPtrs.push_back(s.c_str());
    std::vector<FieldLayout> dataFields(n), appFields(schema.descriptorCount);
    std::int32_t dataWords = parseFieldLayouts(dataPtrs.data(), n, dataFields.data());
    std::int32_t appWords = parseFieldLayouts(schema.descriptors, schema.descriptorCount, appFields.data());
    // These two checks bound every later field access: reads stay within a data row, and writes
    // within schema.recordSize.
    if (dataWords < 0 || std::uint32_t(dataWords) > recordWords) return fail(refuse("descriptors outside the record"));
    if (appWords < 0 || std::uint32_t(appWords) * 4 > schema.recordSize) return fail(refuse("bad application schema"));

    // Match each application field with a data field.
    enum Match { kNone, kCopy, kNumber, kArrayText, kNewColumn };
    std::vector<Match> match(appFields.size(), kNone);
    std::vector<std::int32_t> from(appFields.size(), -1);
    for (std::size_t a = 0; a < appFields.size(); ++a) {
        const FieldLayout& af = appFields[a];
        // The first data field that fits in any of the four ways wins, and later ones are not
        // tried. Identical descriptor text means the same layout, so the raw value can be copied;
        // that holds for texts too, as their offsets stay good in the rebuilt copy.
        for (std::uint32_t d = 0; d < n && match[a] == kNone; ++d) {
            const FieldLayout& df = dataFields[d];
            bool sameName = std::strcmp(af.name, df.name) == 0;
            auto numeric = [](const FieldLayout& f) { return f.kind != kFieldText; };
            if (std::strcmp(schema.descriptors[a], dataPtrs[d]) == 0) {
                match[a] = kCopy;
            } else if (sameName && numeric(af) && numeric(df)) {
                match[a] = kNumber;
            } else if (sameName && af.kind == kFieldText && df.column >= 0) {
                match[a] = kArrayText;
            } else if (sameName && (af.kind == kFieldSigned || af.kind == kFieldUnsigned) && df.kind == kFieldText) {
                match[a] = kNewColumn;
            }
            if (match[a] != kNone) from[a] = std::int32_t(d);
        }
    }

    const std::uint32_t rows = count - special;

    // A data text matched by an integer field becomes a new string-array column: its distinct
    // texts (pool offsets) in first-seen order, the field holding each row's index.
    std::vector<std::vector<std::uint32_t>> newValues(appFields.size());
    bool newColumns = false;
    for (std::size_t a = 0; a < appFields.size(); ++a) {
        if (match[a] != kNewColumn) continue;
        newColumns = true;
        const FieldLayout& df = dataFields[std::size_t(from[a])];
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t value = std::uint32_t(readFieldRaw(package + offsets[special + r], df)) - pool.offset;
            std::vector<std::uint32_t>& list = newValues[a];
            if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
        }
    }
    // A data column entry as a pool offset; poolSize_ (which reads as "") for an entry the
    // data cannot give.
    auto dataEntry = [&](std::int32_t column, std::uint32_t index) -> std::uint32_t {
        if (perWord_ == 0 || bits_ == 0 || bits_ > 32 || bits_ * perWord_ > 32 || column < 0 ||
            4ull * std::uint32_t(column) + 4 > listSize_)
            return poolSize_;
        const std::uint32_t start = readLe32(package + listOffset_ + 4 * std::uint32_t(column));
        const std::uint64_t at = std::uint64_t(start) + 4ull * (index / perWord_);
        if (start == kNoColumn || at + 4 > arraySize_) return poolSize_;
        const std::uint32_t word = readLe32(package + arrayOffset_ + at);
        const std::uint32_t value = (word >> ((index % perWord_) * bits_)) & maskOf(bits_);
        return value < poolSize_ ? value : poolSize_;
    };
    // With new columns every application column is repacked: each one's entries, the new
    // columns' collected texts or every entry the data's rows can index in the data column.
    std::vector<std::vector<std::uint32_t>> packed;
    std::uint32_t newBits = 0, newPerWord = 0;
    // bits_ and perWord_ are one pair for the whole sheet, so a new column with larger offsets
    // forces the existing columns to be repacked to the same entry width.
    if (newColumns) {
        std::uint32_t largest = 0;
        for (std::size_t a = 0; a < appFields.size(); ++a) {
            const FieldLayout& af = appFields[a];
            if (af.column < 0) continue;
            std::vector<std::uint32_t> entries;
            if (match[a] == kNewColumn) {
                entries = newValues[a];
            } else {
                for (const FieldLayout& df : dataFields) {
                    if (df.column < 0 || std::strcmp(df.name, af.name) != 0) continue;
                    // No entry count is stored for a data column here, so the highest index used
                    // by any row decides how many entries are carried over.
                    std::uint32_t used = 0;
                    for (std::uint32_t r = 0; r < rows; ++r)
                        used = std::max(used, std::uint32_t(readFieldRaw(package + offsets[special + r], df)) + 1);
                    for (std::uint32_t i = 0; i < used; ++i) entries.push_back(dataEntry(df.column, i));
                }
            }
            for (std::uint32_t v : entries) largest = std::max(largest, v);
            packed.push_back(std::move(entries));
        }
        // The narrowest width that holds the largest offset: 1000 needs 10 bits, which gives 3
        // entries per word. The poolSize_ marker counts towards the largest, so it too fits and
        // still reads as "".
        newBits = 1;
        while (newBits < 32 && (largest >> newBits) != 0) ++newBits;
        newPerWord = 32 / newBits;
    }

    // The rebuilt copy: the whole package (its pools and lists keep their offsets), then the
    // application's records, the column table, the repacked columns and the default texts.
    const std::uint32_t recordsAt = (size + 3u) & ~3u;
    const std::uint64_t recordsEnd = recordsAt + std::uint64_t(rows) * schema.recordSize;
    std::uint32_t appColumns = 0;
    for (const FieldLayout& f : appFields)
        if (f.column >= 0) ++appColumns;
    const std::uint64_t tableAt = recordsEnd;
    const std::uint64_t packedAt = tableAt + 4ull * appColumns;
    std::uint64_t packedBytes = 0;
    for (const std::vector<std::uint32_t>& entries : packed)
        packedBytes += 4ull * ((entries.size() + newPerWord - 1) / newPerWord);
    std::uint64_t defaultsAt = packedAt + packedBytes;
    std::vector<std::uint32_t> defaultOffsets(appFields.size(), 0);
    std::string defaultTexts;
    for (std::size_t a = 0; a < appFields.size(); ++a) {
        if (appFields[a].kind != kFieldText) continue;
        // Each text field gets a terminated default of its own, "" when the schema has none, so a
        // text field that keeps no data still points at a valid string.
        defaultOffsets[a] = std::uint32_t(defaultsAt + defaultTexts.size());
        const char* d = schema.defaults ? schema.defaults[a] : nullptr;
        defaultTexts += d ? d : "";
        defaultTexts.push_back('\0');
    }
    const std::uint64_t total = defaultsAt + defaultTexts.size();
    if (total > 0xFFFFFFFFull) return fail(refuse("rebuilt sheet too large"));
    debugPrintf("*** use memory from DefaultSpace [%d]\n", std::int32_t(total));
    // The trailing () zeroes the buffer. The packed lists are built by OR-ing into it, and record
    // bits that no field covers stay 0.
    std::uint8_t* out = new std::uint8_t[total]();
    std::memcpy(out, package, size);
    writeLe32(out + 12, 0);
    std::memcpy(out + defaultsAt, defaultTexts.data(), defaultTexts.size());

    // Column c of the application: the data column whose "sN" field has the same name, or
    // its repacked list.
    std::uint32_t c = 0;
    std::uint64_t packedStart = 0;
    for (const std::vector<std::uint32_t>& entries : packed) {
        std::uint8_t* list = out + packedAt + packedStart;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::uint8_t* word = list + 4 * (i / newPerWord);
            writeLe32(word, readLe32(word) | entries[i] << ((i % newPerWord) * newBits));
        }
        // Starts are relative to the packed block, which becomes arrayOffset_ at the end.
        writeLe32(out + tableAt + 4 * c++, std::uint32_t(packedStart));
        packedStart += 4ull * ((entries.size() + newPerWord - 1) / newPerWord);
    }
    for (const FieldLayout& af : appFields) {
        if (!packed.empty()) break;
        if (af.column < 0) continue;
        // A column the data lacks keeps this marker and reads as "". Otherwise the data's start
        // value is taken over as it is, since the array block lies at the same offset in the copy.
        std::uint32_t start = kNoColumn;
        for (const FieldLayout& df : dataFields) {
            if (df.column >= 0 && std::strcmp(df.name, af.name) == 0 && 4u * std::uint32_t(df.column) + 4 <= listSize_)
                start = readLe32(package + listOffset_ + 4 * std::uint32_t(df.column));
        }
        writeLe32(out + tableAt + 4 * c++, start);
    }

    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* dataRecord = package + offsets[special + r];
        std::uint8_t* record = out + recordsAt + std::uint64_t(r) * schema.recordSize;
        std::uint8_t* entry = out + kXkqHeaderSize + (special + r) * kXkqEntrySize;
        // Repoints the copied entry at its rebuilt record. Names and entry order are untouched, so
        // lookups and special_ still hold. Rows that shared a block get separate records from here
        // on.
        writeLe32(entry + 16, std::uint32_t(recordsAt + std::uint64_t(r) * schema.recordSize));
        writeLe32(entry + 20, schema.recordSize);
        for (std::size_t a = 0; a < appFields.size(); ++a) {
            const FieldLayout& af = appFields[a];
            std::uint32_t value = 0;
            bool kept = false;
            if (match[a] != kNone) {
                const FieldLayout& df = dataFields[std::size_t(from[a])];
                std::int64_t raw = readFieldRaw(dataRecord, df);
                if (match[a] == kCopy) {
                    value = std::uint32_t(raw);
                    kept = true;
                } else if (match[a] == kNumber) {
                    kept = convertNumber(af, df, raw, &value);
                } else if (match[a] == kNewColumn) {
                    const std::vector<std::uint32_t>& list = newValues[a];
                    const std::uint32_t offset = std::uint32_t(raw) - pool.offset;
                    // The field now holds the text's place in first-seen order, not an offset. If
                    // that number is too big for the field's width, the row takes the default
                    // instead.
                    value = std::uint32_t(std::find(list.begin(), list.end(), offset) - list.begin());
                    kept = value <= maskOf(af.width);
                } else {
                    // The data column's text as an offset; the pools keep their offsets.
                    const char* t = getArrayString(df.column, std::int32_t(raw));
                    if (*t) {
                        value = std::uint32_t(reinterpret_cast<const std::uint8_t*>(t) - package);
                        kept = true;
                    }
                }
            }
            if (!kept) {
                value = af.kind == kFieldText ? defaultOffsets[a]
                                              : parseDefault(schema.defaults ? schema.defaults[a] : nullptr, af.kind);
            }
            storeField(record, af, value);
        }
    }

    // Freed only now, because the rows and column texts were read from the old package up to this
    // point. A caller-owned package is left alone, while the copy belongs to the body in both
    // cases.
    if (callerOwns) {
        owned_ = out;
    } else {
        delete[] package;
        owned_ = out;
    }
    package_ = out;
    size_ = std::uint32_t(total);
    recordSize_ = schema.recordSize;
    listOffset_ = std::uint32_t(tableAt);
    listSize_ = array.found || newColumns ? 4 * appColumns : 0;
    // Without new columns the array values from the data stay in force, because the copied array
    // block keeps its offset and packing.
    if (newColumns) {
        arrayOffset_ = std::uint32_t(packedAt);
        arraySize_ = std::uint32_t(packedBytes);
        bits_ = newBits;
        perWord_ = newPerWord;
    }
    return 0;
}

}  // namespace vireo::ds
