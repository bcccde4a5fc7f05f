// Conversion of the game's layout records from their stored big-endian order, with the
// extent checks, the once-only marks and the rebuild of tagged link records.
#include "app/common/scene/layout/LayoutInfoConvert.h"

#include <genplib/GpHeap.h>
#include <genplib/GpObj.h>
#include <genplib/GpReader.h>
#include <genplib/GpUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

namespace vireo::scene::Layout {

namespace {

constexpr const char* kReportFile = "src/app/common/scene/layout/LayoutInfoConvert";
constexpr std::uint32_t kRoleLayout = 9;

// Never destroyed: a layout block freed during the program's exit still forgets its marks.
std::mutex& marksMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
// Keyed by the record's address. Only converted and refused records have an entry; an absent
// address means still stored. Every access needs marksMutex held.
std::map<const void*, RecordState>& marks() {
    static auto* table = new std::map<const void*, RecordState>;
    return *table;
}

// Locks for this one table access only. The test and the conversion that follows it are not one
// locked step, so a record must not be converted from two threads at once.
void setState(const void* record, RecordState state) {
    std::lock_guard<std::mutex> lock(marksMutex());
    marks()[record] = state;
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
std::uint32_t swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The offset is compared before the subtraction, which would otherwise wrap: with size 36, offset
// 32 leaves room for 4 bytes, 34 does not, and 40 is turned down by the first comparison.
bool fits(const GameRecord& r, std::size_t offset, std::size_t bytes) {
    return r.data && offset <= r.size && bytes <= r.size - offset;
}

// Swaps in place with no extent check, so callers test with fits first. The memcpy allows for
// words that are not aligned in the record.
void swapAt(std::uint8_t* data, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, data + offset, 4);
    v = swap32(v);
    std::memcpy(data + offset, &v, 4);
}

// Writes v in native order, so values taken from a stored record must be swapped before they come
// here.
void putWord(std::uint8_t* data, std::size_t offset, std::uint32_t v) {
    std::memcpy(data + offset, &v, 4);
}

// Already handled records answer true (converted) or false (refused) without touching them.
bool alreadyDone(const GameRecord& r, bool* result) {
    const RecordState s = recordState(r.data);
    if (s == RecordState::Stored) return false;
    *result = s == RecordState::Converted;
    return true;
}

// Every offset must fit before any is converted: a short record is left whole.
bool convertAll(const GameRecord& r, const std::uint32_t* offsets, std::size_t count, const char* what) {
    for (std::size_t i = 0; i < count; ++i)
        if (!fits(r, offsets[i], 4)) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayout,
                             "[Layout] %s record of %u bytes has no word at %u; left as stored", what,
                             static_cast<unsigned>(r.size), static_cast<unsigned>(offsets[i]));
            setState(r.data, RecordState::Refused);
            return false;
        }
    // An offset listed twice would be swapped back to stored order, so the lists must hold each
    // offset once.
    for (std::size_t i = 0; i < count; ++i) swapAt(r.data, offsets[i]);
    setState(r.data, RecordState::Converted);
    return true;
}

bool convertList(const GameRecord& r, std::initializer_list<std::uint32_t> offsets, const char* what) {
    return convertAll(r, offsets.begin(), offsets.size(), what);
}

// The words of a marker or trigger-box kind, the kind word at 0 first.
std::vector<std::uint32_t> kindWords(BaseObjectFamily family, std::int32_t kind) {
    if (family == BaseObjectFamily::PositionMarker) {
        switch (kind) {
            case 0: return {0, 52};
            case 1:
            case 3: return {0, 20, 104, 124};
            case 2: return {0, 20};
            case 6:
            case 7:
            case 9: return {0, 4};
            default: return {0};
        }
    }
    switch (kind) {
        case 4:
        case 18: return {0, 4, 8};
        case 5: return {0, 36, 40};
        case 7: return {0, 36};
        case 10: return {0, 84};
        case 11:
        case 22: return {0, 68};
        case 19: return {0, 4};
        case 20: return {0, 36, 40};
        default: return {0};
    }
}

// Reports and marks the record refused, so later calls return false at once instead of parsing and
// reporting again. The format may use up to two unsigned values.
void report(const GameRecord& r, const char* format, unsigned a = 0, unsigned b = 0) {
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayout, format, a, b);
    setState(r.data, RecordState::Refused);
}

// Copies at most 15 characters of text into a zeroed 16-byte field.
void putName(std::uint8_t* field, const char* text) {
    std::memset(field, 0, 16);
    for (int i = 0; i < 15 && text[i] != '\0'; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
}

// Where each listed entry of a tagged link block goes, in entry order.
struct TaggedField {
    std::uint32_t index;
    enum Kind { Name, Integer, Float } kind;
    std::uint32_t offset;
};
// Kept in rising index order, because rebuildTaggedLink stops at the first index the block does
// not have. Entries not listed here, such as 2, 3 and 6, are ignored.
constexpr TaggedField kLinkFields[] = {
    {0, TaggedField::Name, 24},     {1, TaggedField::Integer, 44}, {4, TaggedField::Name, 56},
    {5, TaggedField::Float, 72},    {7, TaggedField::Name, 80},    {8, TaggedField::Name, 96},
    {9, TaggedField::Name, 112},    {10, TaggedField::Name, 128},  {11, TaggedField::Integer, 48},
    {12, TaggedField::Name, 144},
};

// Taken from the stack by each rebuild call, so the calling thread needs that much room to spare.
constexpr std::size_t kTaggedHeapBytes = 16 * 1024;

// Turns a link record whose data is a tagged block into the fixed layout that an untagged record
// has after conversion. The result is built in out and copied over the record only at the end, so
// a refusal halfway leaves the stored bytes as they were.
bool rebuildTaggedLink(GameRecord r, std::uint32_t nativeKindWord) {
    if (r.size < kLinkFolderInfoSize) {
        report(r, "[Layout] tagged link folder record of %u bytes is shorter than %u; no link record",
               static_cast<unsigned>(r.size), static_cast<unsigned>(kLinkFolderInfoSize));
        return false;
    }
    // The values live in a heap of their own on the stack: a link block holds a dozen short
    // entries, and a larger one runs out of room and is refused like any unreadable block.
    alignas(16) unsigned char space[kTaggedHeapBytes];
    GpLinearHeap heap(space, sizeof space);
    // Makes the stack heap current while the block is parsed. doc is declared after it, so its
    // values are released before the scope and the heap end.
    GpLocalHeap scope(&heap);
    GpVar doc = gpParse(r.data + 20, static_cast<std::ptrdiff_t>(r.size - 20));
    if (!doc.isok() || !doc.isList()) {
        report(r, "[Layout] tagged link folder block does not read; no link record");
        return false;
    }
    // Starts from zeroes, keeps the first 16 bytes as stored and takes the kind word from the
    // caller, already in native order. The preset at 48 is replaced when the block has an entry
    // 11; the preset at 40 has no entry in the table.
    std::uint8_t out[kLinkFolderInfoSize] = {};
    std::memcpy(out, r.data, 16);
    putWord(out, 16, nativeKindWord);
    out[23] = 3;
    putWord(out, 40, 255);
    putWord(out, 48, 0);
    const std::uint32_t n = doc.count();
    for (const TaggedField& f : kLinkFields) {
        if (f.index >= n) break;  // a shorter block leaves the rest zero
        const GpVar v = doc.at(f.index);
        switch (f.kind) {
            case TaggedField::Name:
                // An empty name refuses the whole record, like an entry of the wrong type, whereas
                // a block that simply ends early is accepted.
                if (!v.isString() || v.asString()[0] == '\0') {
                    report(r, "[Layout] tagged link folder entry %u is no name; no link record", f.index);
                    return false;
                }
                putName(out + f.offset, v.asString());
                break;
            case TaggedField::Integer:
                if (!v.isInt()) {
                    report(r, "[Layout] tagged link folder entry %u is no integer; no link record", f.index);
                    return false;
                }
                putWord(out, f.offset, static_cast<std::uint32_t>(v.asInt()));
                break;
            case TaggedField::Float: {
                if (!v.isFloat()) {
                    report(r, "[Layout] tagged link folder entry %u is no float; no link record", f.index);
                    return false;
                }
                const float x = v.asFloat();
                std::memcpy(out + f.offset, &x, 4);
                break;
            }
        }
    }
    std::memcpy(r.data, out, sizeof out);
    return true;
}

// Where each listed entry of a tagged NPC-entry block goes (the code at 188 keeps its first
// character first).
struct NpcTaggedField {
    std::uint32_t index;
    enum Kind { Name, Flags, Value, Code } kind;
    std::uint32_t offset;
};
// In rising index order for the same early stop as kLinkFields.
constexpr NpcTaggedField kNpcFields[] = {
    {0, NpcTaggedField::Name, 16},    {1, NpcTaggedField::Name, 32},    {2, NpcTaggedField::Name, 48},
    {4, NpcTaggedField::Flags, 68},   {5, NpcTaggedField::Flags, 72},   {7, NpcTaggedField::Name, 92},
    {9, NpcTaggedField::Name, 112},   {10, NpcTaggedField::Name, 128},  {11, NpcTaggedField::Name, 144},
    {12, NpcTaggedField::Name, 160},  {16, NpcTaggedField::Value, 176}, {17, NpcTaggedField::Value, 180},
    {18, NpcTaggedField::Value, 184}, {21, NpcTaggedField::Code, 188},
};

// Works like rebuildTaggedLink, but the block starts at 16 and no kind word is put in. It does not
// check the size itself: the caller must have made sure of kNpcEntryInfoSize bytes, since that
// many are written back.
bool rebuildTaggedNpcEntry(GameRecord r) {
    alignas(16) unsigned char space[kTaggedHeapBytes];
    GpLinearHeap heap(space, sizeof space);
    GpLocalHeap scope(&heap);
    GpVar doc = gpParse(r.data + 16, static_cast<std::ptrdiff_t>(r.size - 16));
    if (!doc.isok() || !doc.isList()) {
        report(r, "[Layout] tagged NPC entry block does not read; the marker keeps no entry");
        return false;
    }
    std::uint8_t out[kNpcEntryInfoSize] = {};
    std::memcpy(out, r.data, 16);
    const std::uint32_t n = doc.count();
    for (const NpcTaggedField& f : kNpcFields) {
        if (f.index >= n) break;
        const GpVar v = doc.at(f.index);
        switch (f.kind) {
            case NpcTaggedField::Name:
            case NpcTaggedField::Code:
                if (!v.isString() || v.asString()[0] == '\0') {
                    report(r, "[Layout] tagged NPC entry %u is no name; the marker keeps no entry", f.index);
                    return false;
                }
                if (f.kind == NpcTaggedField::Name) {
                    putName(out + f.offset, v.asString());
                } else {
                    // Up to four characters go in as plain bytes with no terminator: "ABCD" fills
                    // 188 to 191, and "AB" leaves the last two zero.
                    for (int i = 0; i < 4 && v.asString()[i] != '\0'; ++i)
                        out[f.offset + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(v.asString()[i]);
                }
                break;
            case NpcTaggedField::Flags:
                // Flags words are taken as unsigned integers, the values at 176 to 184 as signed
                // ones.
                if (!v.isUint()) {
                    report(r, "[Layout] tagged NPC entry %u is no flags word; the marker keeps no entry", f.index);
                    return false;
                }
                putWord(out, f.offset, v.asUint());
                break;
            case NpcTaggedField::Value:
                if (!v.isInt()) {
                    report(r, "[Layout] tagged NPC entry %u is no integer; the marker keeps no entry", f.index);
                    return false;
                }
                putWord(out, f.offset, static_cast<std::uint32_t>(v.asInt()));
                break;
        }
    }
    std::memcpy(r.data, out, sizeof out);
    return true;
}

// The extent is tested first, so the header is never looked for past the record's end. A tagged
// link block sits behind the kind word, at 20.
bool isTaggedLink(const GameRecord& r) {
    return fits(r, 20, GpUtil::kHeaderSize) && isGenp(r.data + 20, r.size - 20);
}

}  // namespace

RecordState recordState(const void* record) {
    std::lock_guard<std::mutex> lock(marksMutex());
    const auto it = marks().find(record);
    return it == marks().end() ? RecordState::Stored : it->second;
}

// Drops the marks from begin up to, but not including, end, so a record starting right at end
// keeps its own. begin must not lie after end.
void forgetRecordRange(const void* begin, const void* end) {
    std::lock_guard<std::mutex> lock(marksMutex());
    auto& table = marks();
    table.erase(table.lower_bound(begin), table.lower_bound(end));
}

std::size_t markedRecordCount() {
    std::lock_guard<std::mutex> lock(marksMutex());
    return marks().size();
}

// For records still in stored order; readWord is the one for converted records. Both give 0 when
// the word does not fit, which looks the same as a real 0, so callers that must tell them apart
// check the size first.
std::uint32_t readStoredWord(const GameRecord& record, std::size_t offset) {
    if (!fits(record, offset, 4)) return 0;
    std::uint32_t v;
    std::memcpy(&v, record.data + offset, 4);
    return swap32(v);
}

std::uint32_t readWord(const GameRecord& record, std::size_t offset) {
    if (!fits(record, offset, 4)) return 0;
    std::uint32_t v;
    std::memcpy(&v, record.data + offset, 4);
    return v;
}

// Converts a base object's parameter record once. True means the words are in native order, now or
// from an earlier call; a refused record stays false on every further call.
bool convertBaseObjectParam(GameRecord record, BaseObjectFamily family) {
    if (!record.present()) return false;
    bool done = false;
    if (alreadyDone(record, &done)) return done;
    switch (family) {
        case BaseObjectFamily::BgChip:
            return convertList(record, {0}, "background chip parameter");
        case BaseObjectFamily::ScreenEnv:
            return convertList(record, {0, 4}, "screen environment parameter");
        case BaseObjectFamily::PositionMarker:
        case BaseObjectFamily::TriggerBox: {
            if (!fits(record, 0, 4)) {
                report(record, "[Layout] parameter record of %u bytes has no kind word",
                       static_cast<unsigned>(record.size));
                return false;
            }
            // The kind has to be read while the record is still in stored order, since it decides
            // which other words are swapped.
            const auto kind = static_cast<std::int32_t>(readStoredWord(record, 0));
            const std::vector<std::uint32_t> words = kindWords(family, kind);
            return convertAll(record, words.data(), words.size(),
                              family == BaseObjectFamily::TriggerBox ? "trigger box parameter"
                                                                     : "position marker parameter");
        }
    }
    return false;
}

// Gives the kind before or after conversion by choosing the reader from the record's mark; -1 when
// there is no room for the word.
std::int32_t baseObjectParamKind(const GameRecord& record) {
    if (!fits(record, 0, 4)) return -1;
    return static_cast<std::int32_t>(recordState(record.data) == RecordState::Converted ? readWord(record, 0)
                                                                                        : readStoredWord(record, 0));
}

// Converts the words the caller lists. The mark covers the whole record, not single words: a
// second call with other offsets returns the first result and converts nothing more, so the first
// call must name every word needed.
bool convertInfoWords(GameRecord record, const std::uint32_t* offsets, std::size_t count) {
    if (!record.present()) return false;
    bool done = false;
    if (alreadyDone(record, &done)) return done;
    return convertAll(record, offsets, count, "instance info");
}

std::int32_t folderKindCode(const GameRecord& info) {
    if (!fits(info, 16, 4)) return -1;
    const std::uint32_t word =
        recordState(info.data) == RecordState::Converted ? readWord(info, 16) : readStoredWord(info, 16);
    // Clears bits 8-15, which take no part in the kind: 0x000C2204 gives 0x000C0004. A word of all
    // ones gives 0xFFFF00FF, so it stays distinct from the -1 for a short record.
    return static_cast<std::int32_t>(word & 0xFFFF00FFu);
}

// Chooses the words to swap from the kind word at 16: the low byte is the kind and the upper half
// the sub-kind, so 0x000C0004 is kind 4, sub-kind 12. Any other kind, and any sub-kind without a
// case, has just that word converted.
bool convertFolderInfo(GameRecord info) {
    if (!info.present()) return false;
    bool done = false;
    if (alreadyDone(info, &done)) return done;
    if (!fits(info, 16, 4)) {
        report(info, "[Layout] folder info of %u bytes has no kind word", static_cast<unsigned>(info.size));
        return false;
    }
    const std::uint32_t stored = readStoredWord(info, 16);
    const std::uint32_t kind = stored & 0xFF, sub = stored >> 16;
    if (stored == 0xFFFFFFFFu || kind != 4) return convertList(info, {16}, "folder info");
    switch (sub) {
        case 1:
            return convertList(info, {16, 20, 24, 28, 64, 68}, "folder info");
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
            return convertList(info, {16, 20}, "folder info");
        case 12: {
            if (!fits(info, kPointListCountOffset, 4)) {
                report(info, "[Layout] point folder info of %u bytes has no count; no points",
                       static_cast<unsigned>(info.size));
                return false;
            }
            // Held in 64 bits, so that a huge stored count cannot wrap the sum and pass the size
            // test. Each point takes 16 bytes and another 16 must follow the last: a count of 3
            // needs 64 bytes from the first point's offset.
            const std::uint64_t count = readStoredWord(info, kPointListCountOffset);
            const std::uint64_t end = kPointListFirstOffset + count * 16 + 16;
            if (end > info.size) {
                report(info, "[Layout] point folder count %u runs past its record of %u bytes; no points",
                       static_cast<unsigned>(count), static_cast<unsigned>(info.size));
                return false;
            }
            swapAt(info.data, 16);
            // Swaps everything from the count to the end, including the 16 bytes after the last
            // point. The loop relies on the size test above, as swapAt makes none.
            for (std::uint64_t at = kPointListCountOffset; at < end; at += 4)
                swapAt(info.data, static_cast<std::size_t>(at));
            setState(info.data, RecordState::Converted);
            return true;
        }
        case 11:
            // The record has no mark yet, so the link preparation starts from the stored bytes and
            // sets the mark itself.
            return prepareLinkFolderInfo(info);
        default:
            return convertList(info, {16}, "folder info");
    }
}

// Accepts both forms of a link record and leaves the same layout in place. Besides being the
// branch for sub-kind 11 of convertFolderInfo, it can be called directly; the mark makes the
// second of two calls harmless.
bool prepareLinkFolderInfo(GameRecord info) {
    if (!info.present()) return false;
    bool done = false;
    if (alreadyDone(info, &done)) return done;
    if (!fits(info, 16, 4)) {
        report(info, "[Layout] link folder info of %u bytes has no kind word", static_cast<unsigned>(info.size));
        return false;
    }
    if (isTaggedLink(info)) {
        // The kind word is swapped on its way in, because the rebuild writes native values only. A
        // failed rebuild has already marked the record refused.
        if (!rebuildTaggedLink(info, readStoredWord(info, 16))) return false;
        setState(info.data, RecordState::Converted);
        return true;
    }
    if (info.size < kLinkFolderInfoSize) {
        report(info, "[Layout] link folder info of %u bytes is shorter than %u; no link record",
               static_cast<unsigned>(info.size), static_cast<unsigned>(kLinkFolderInfoSize));
        return false;
    }
    return convertList(info, {16, 40, 44, 72, 76}, "link folder info");
}

// Prepares an NPC entry in either form. The size is tested before the form, because both the
// rebuild and the plain path write up to the end of the entry.
bool prepareNpcEntryInfo(GameRecord info) {
    if (!info.present()) return false;
    bool done = false;
    if (alreadyDone(info, &done)) return done;
    if (info.size < kNpcEntryInfoSize) {
        report(info, "[Layout] NPC entry info of %u bytes is shorter than %u; the marker keeps no entry",
               static_cast<unsigned>(info.size), static_cast<unsigned>(kNpcEntryInfoSize));
        return false;
    }
    if (fits(info, 16, GpUtil::kHeaderSize) && isGenp(info.data + 16, info.size - 16)) {
        if (!rebuildTaggedNpcEntry(info)) return false;
        setState(info.data, RecordState::Converted);
        return true;
    }
    if (!convertList(info, {68, 72, 176, 180, 184}, "NPC entry info")) return false;
    // In the plain form the four code bytes are cleared, so only a tagged block supplies a code at
    // 188.
    std::memset(info.data + 188, 0, 4);
    return true;
}

// The number of points, without the extra 16 bytes that follow them. Any record that is not a
// converted point folder gives 0, as the count is in native order only after conversion.
std::int32_t folderPointCount(const GameRecord& info) {
    if (recordState(info.data) != RecordState::Converted) return 0;
    if (folderKindCode(info) != makeFolderKindCode(4, 12)) return 0;
    return static_cast<std::int32_t>(readWord(info, kPointListCountOffset));
}

// Copies the four raw words of one point: index 2 starts 32 bytes after the first. An index out of
// range returns false and leaves out untouched.
bool folderPoint(const GameRecord& info, std::int32_t index, std::uint32_t out[4]) {
    if (index < 0 || index >= folderPointCount(info)) return false;
    const std::size_t at = kPointListFirstOffset + static_cast<std::size_t>(index) * 16;
    for (int i = 0; i < 4; ++i) out[i] = readWord(info, at + 4 * static_cast<std::size_t>(i));
    return true;
}

// Reads a name field, which must fit with all its 16 bytes even when the text is shorter. At most
// 15 characters are used, so text stays terminated. Names are bytes, so the order of the words
// does not matter; a refused record gives an empty name.
FixedName readRecordName(const GameRecord& record, std::size_t offset) {
    FixedName name{};
    if (!fits(record, offset, 16) || recordState(record.data) == RecordState::Refused) return name;
    char text[16] = {};
    for (int i = 0; i < 15 && record.data[offset + static_cast<std::size_t>(i)] != 0; ++i)
        text[i] = static_cast<char>(record.data[offset + static_cast<std::size_t>(i)]);
    return FixedName::fromText(text);
}

}  // namespace vireo::scene::Layout
