/*
 * Turns the downloaded information text into entries whose title, time and info are strings in one
 * shared buffer. The titles are counted first to size the entry array; then the tags are rewritten
 * inside the source itself, and last the source is read line by line into the buffer. Marker lines
 * end the running string and start the next one. The source is changed by this, and the entry
 * pointers hold until the next parse or clear.
 */
#include <app/common/gui/product/tarka/field/InformationParser.h>

#include <app/common/db/online/DatabaseInformation.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/FormatString.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr const char* kTestInformationPath = "gui/gui_info_test.txt";

struct Named {
    const char* name;
    std::int32_t number;
};

constexpr Named kColours[] = {
    {"default", 0}, {"aqua", 1}, {"orange", 2}, {"red", 3},   {"yellow", 4},
    {"green", 5},   {"white", 6}, {"gold", 7},  {"purple", 12}, {"gray", 11},
};

// Numbers below 100 are passed to makeMarkGlyph as they are, and those from 100 on to
// makeIconGlyph less 100: "heart" is 133 and becomes 33. A new row has to fall on the right side
// of that limit.
constexpr Named kIcons[] = {
    {"talk", 0},        {"alert", 1},       {"new", 2},        {"sns", 3},        {"arrow", 4},
    {"iarrow", 5},      {"accept", 6},      {"good", 7},       {"chain", 8},      {"guard", 9},
    {"complete", 10},   {"style1", 11},     {"style2", 12},    {"style3", 13},    {"qvt_max", 14},
    {"lock", 15},       {"chain0", 16},     {"chain1", 17},    {"chain2", 18},    {"chain_max", 19},
    {"modify", 20},     {"sap", 21},        {"qvt_ini", 22},   {"cheer", 23},     {"present", 24},
    {"rank1", 25},      {"rank2", 26},      {"rank3", 27},     {"hat", 28},       {"speed", 29},
    {"break_up", 30},   {"break_hold", 31}, {"plus", 32},      {"notice", 33},    {"bangle", 115},
    {"accessory", 118}, {"time", 123},      {"sword", 126},    {"wand", 127},     {"shield", 128},
    {"debuff", 131},    {"heart", 133},     {"check", 136},    {"fail", 137},     {"gp", 141},
    {"secret", 150},    {"dovin", 151},     {"upper", 152},    {"item_slot", 155},
};

// Several names twice: the first match counts.
constexpr Named kButtons[] = {
    {"decide", 0}, {"cancel", 1}, {"sub", 2},    {"menu", 3},   {"start", 4},   {"select", 5},  {"LB", 6},
    {"RB", 7},     {"LT", 8},     {"RT", 9},     {"left", 10},  {"down", 11},   {"right", 12},  {"up", 13},
    {"left", 14},  {"down", 15},  {"right", 16}, {"up", 17},    {"horz", 18},   {"vert", 19},   {"L3", 20},
    {"R3", 21},    {"left", 22},  {"down", 23},  {"right", 24}, {"up", 25},     {"horz", 26},   {"vert", 27},
    {"horz", 30},  {"vert", 31},  {"dir", 32},   {"circle", 33}, {"cross", 34},
};

// The match is exact, including case. A miss gives -1 because 0 is a valid number in all three
// tables.
template <std::size_t N>
std::int32_t lookup(const Named (&table)[N], const char* value) {
    for (const Named& row : table)
        if (std::strcmp(row.name, value) == 0) return row.number;
    return -1;
}

// The debug option "gui_test_information": the debug options have no names in this build,
// so it reads off and the downloaded information is the source.
bool testInformationOn() { return false; }

std::int32_t language() { return main::isRegionSettingsReady() ? main::getLanguage() : 0; }

// Occurrences of "[TITLE]" in size bytes, each match moving past itself.
std::int32_t countTitles(const char* source, std::size_t size) {
    static constexpr char kTitle[] = "[TITLE]";
    // The terminator is left out, which makes the marker 7 bytes. A source shorter than that
    // counts as having no title.
    constexpr std::size_t kLength = sizeof kTitle - 1;
    std::int32_t count = 0;
    for (std::size_t at = 0; at + kLength <= size;) {
        if (std::memcmp(source + at, kTitle, kLength) == 0) {
            ++count;
            at += kLength;
        } else {
            ++at;
        }
    }
    return count;
}

bool contains(const char* line, std::size_t length, const char* marker) {
    const std::size_t n = std::strlen(marker);
    // The marker may stand anywhere in the line, and the bound keeps the comparison inside its
    // length, so the line needs no terminator.
    for (std::size_t at = 0; at + n <= length; ++at)
        if (std::memcmp(line + at, marker, n) == 0) return true;
    return false;
}

// One line of the source at a time: lines of one character are passed over; a line that
// fits the line buffer is copied there, a longer one is answered in place.
class LineReader {
public:
    LineReader(const char* source, std::size_t size) : source_(source), size_(size) {}
    bool next(const char** line, std::size_t* length) {
        for (;;) {
            // A line is answered once its newline is found. This also keeps out the zero bytes
            // that expandMacros leaves at the end of the source.
            const void* feed = position_ < size_ ? std::memchr(source_ + position_, '\n', size_ - position_) : nullptr;
            if (!feed) return false;
            const std::size_t end = std::size_t(static_cast<const char*>(feed) - source_);
            const std::size_t start = position_;
            position_ = end + 1;
            const std::size_t n = end - start;
            // This passes over the lone carriage return of an empty CRLF line, for example. A line
            // of no characters is still answered, with length 0, and adds no text.
            if (n == 1) continue;
            // The strict comparison leaves room for the terminator. A longer line has none, so
            // callers must go by the length; a copied line holds until the next call.
            if (n < sizeof buffer_) {
                std::memcpy(buffer_, source_ + start, n);
                buffer_[n] = 0;
                *line = buffer_;
            } else {
                *line = source_ + start;
            }
            *length = n;
            return true;
        }
    }

private:
    const char* source_;
    std::size_t size_;
    std::size_t position_ = 0;
    char buffer_[InformationParser::kLineBufferSize] = {};
};

}  // namespace

InformationParser::~InformationParser() { clear(); }

// The pointers are reset so that the destructor or another parse can call this again without
// freeing the same memory twice.
void InformationParser::clear() {
    GuiMemoryAllocator::free(text_);
    GuiMemoryAllocator::free(entries_);
    text_ = nullptr;
    entries_ = nullptr;
    entryCount_ = 0;
}

bool InformationParser::parse() {
    // The old entries go before the source is known to be usable, so a failed parse leaves none,
    // and strings taken from an earlier parse are no longer valid.
    clear();
    if (testInformationOn()) {
        std::int32_t size = 0;
        void* file = io::FileController::instance() ? io::FileController::loadByName(kTestInformationPath, &size, nullptr, 0, -1)
                                                    : nullptr;
        const bool parsed = file && size > 0 && parseSource(static_cast<char*>(file), std::size_t(size));
        if (file) io::FileMemoryAllocatorDefault::instance()->release(file);
        return parsed;
    }
    char* source = db::getDownloadedInformation();
    const std::int32_t size = db::getDownloadedInformationSize();
    return source && size > 0 && parseSource(source, std::size_t(size));
}

// Newlines are not copied, so the lines of one piece join directly. "[TITLE]\nNews\n[TIME]\nMay\n"
// is 24 bytes: "News" fills 0-3, the [TIME] marker puts a zero at 4 and starts the time at 5, and
// "May" ends at 8 with the final zero.
bool InformationParser::parseSource(char* source, std::size_t size) {
    const std::int32_t count = countTitles(source, size);
    if (count == 0) return false;
    text_ = static_cast<char*>(GuiMemoryAllocator::allocate(size + 1));
    entries_ = static_cast<InformationEntry*>(GuiMemoryAllocator::allocate(sizeof(InformationEntry) * std::size_t(count)));
    // Both allocations are tried before the test; clear then releases whichever one succeeded.
    if (!text_ || !entries_) {
        clear();
        return false;
    }
    std::memset(text_, 0, size + 1);
    // The memory comes raw from the allocator, so an entry whose markers are missing needs its
    // defaults set here.
    for (std::int32_t i = 0; i < count; ++i) entries_[i] = InformationEntry{};
    entryCount_ = count;
    // This has to be done before the reader starts, because the rewrite shifts bytes within the
    // source.
    expandMacros(source, size);

    // The text buffer holds the source's bytes and one more: each line gives at most its own
    // length, each marker one terminator, and the final terminator the extra byte.
    const std::size_t capacity = size + 1;
    std::size_t written = 0;
    std::int32_t current = -1;
    bool titleSeen = false;
    auto terminate = [&]() -> char* {
        // One byte is held back for the final terminator. A null answer leaves the entry's field
        // as it was.
        if (written + 1 >= capacity) return nullptr;
        text_[written++] = 0;
        return text_ + written;
    };
    LineReader lines(source, size);
    const char* line = nullptr;
    std::size_t length = 0;
    while (written < size && lines.next(&line, &length)) {
        // Markers count just on a line that begins with "[", and the rest of such a line is
        // dropped. A bracketed line with no known marker falls through and is kept as text.
        if (length > 0 && line[0] == '[') {
            if (contains(line, length, "[TITLE]")) {
                if (!titleSeen) {
                    // The first title ends a time or info text collected before it.
                    char* start = written > 0 ? terminate() : text_;
                    current = 0;
                    if (start) entries_[0].title = start;
                    titleSeen = true;
                } else if (char* start = terminate(); start && current + 1 < count) {
                    // The count also includes titles found in the middle of a line, so it can be
                    // higher than the number of title lines taken here; the leftover entries keep
                    // their defaults.
                    entries_[++current].title = start;
                }
                continue;
            }
            const bool time = contains(line, length, "[TIME]");
            if (time || contains(line, length, "[INFO]")) {
                // A time or info that comes before the first title belongs to entry 0, which that
                // title then joins.
                if (current < 0) current = 0;
                if (char* start = terminate()) (time ? entries_[current].time : entries_[current].info) = start;
                continue;
            }
        }
        const std::size_t n = length < capacity - 1 - written ? length : capacity - 1 - written;
        std::memcpy(text_ + written, line, n);
        written += n;
    }
    text_[written < capacity ? written : capacity - 1] = 0;
    return true;
}

// Replaces known tags by their codes in place and keeps the size fixed. "<color=red>" is 11 bytes;
// with a code of 3 bytes the rest moves 8 to the left and the last 8 bytes become zero. Unknown or
// unfit tags stay as text, and the scan goes on behind them.
void InformationParser::expandMacros(char* source, std::size_t size) {
    if (!source) return;
    std::size_t scan = 0;
    for (;;) {
        const void* open = scan < size ? std::memchr(source + scan, '<', size - scan) : nullptr;
        if (!open) return;
        const std::size_t at = std::size_t(static_cast<const char*>(open) - source);
        const void* close = std::memchr(source + at + 1, '>', size - at - 1);
        if (!close) return;  // the rest stays text
        const std::size_t end = std::size_t(static_cast<const char*>(close) - source);
        const std::size_t nameLength = end - at - 1, tagLength = nameLength + 2;
        // A name holding a zero byte is no tag: compared as text it would name a tag its
        // bytes do not spell, and the rewrite would drop what follows the zero.
        if (nameLength > kMaxTagName || std::memchr(source + at + 1, 0, nameLength) != nullptr) {
            scan = end + 1;
            continue;
        }
        // The zeroed extra byte ends the name even at its full length, which the string functions
        // below rely on.
        char name[kMaxTagName + 1] = {};
        std::memcpy(name, source + at + 1, nameLength);
        char code[4] = {};
        const std::int32_t lang = language();
        // The split is at the first "=", so a further one belongs to the value.
        if (char* equals = std::strchr(name, '=')) {
            *equals = 0;
            const char* key = name;
            const char* value = equals + 1;
            if (std::strlen(key) > kMaxTagPart || std::strlen(value) > kMaxTagPart) {
                scan = end + 1;
                continue;
            }
            std::int32_t n = -1;
            if (std::strcmp(key, "color") == 0) {
                if ((n = lookup(kColours, value)) >= 0) util::makeColourCode(code, n, lang);
            } else if (std::strcmp(key, "icon") == 0) {
                if ((n = lookup(kIcons, value)) >= 0) {
                    if (n < 100)
                        util::makeMarkGlyph(code, n, lang);
                    else
                        util::makeIconGlyph(code, n - 100, lang);
                }
            } else if (std::strcmp(key, "button") == 0) {
                if ((n = lookup(kButtons, value)) >= 0) util::makeButtonGlyph(code, n, lang);
            } else {
                *equals = '=';
                // The "=" was put back first, so the log shows the whole tag and not just its key.
                Printer::GetInstance()->Print(1, "未対応のマクロコードです %s", name);
                scan = end + 1;
                continue;
            }
            // A known key with an unknown value is left as text, without a log line.
            if (n < 0) {
                scan = end + 1;
                continue;
            }
        } else if (std::strcmp(name, "/color") == 0) {
            // The closing tag goes to colour 0, the "default" of the table, and not to the colour
            // before it, so colour tags do not nest.
            util::makeColourCode(code, 0, lang);
        } else {
            Printer::GetInstance()->Print(1, "未対応のマクロコードです %s", name);
            scan = end + 1;
            continue;
        }
        const std::size_t codeLength = std::strlen(code);
        // An empty code would erase the tag, and one longer than the tag would overwrite the text
        // behind it, so both leave the tag as it is.
        if (codeLength == 0 || codeLength > tagLength) {
            scan = end + 1;
            continue;
        }
        // The code fits within the tag's own bytes, so the text behind is still whole when it is
        // moved. The two ranges can overlap, hence memmove.
        std::memcpy(source + at, code, codeLength);
        std::memmove(source + at + codeLength, source + end + 1, size - end - 1);
        std::memset(source + size - (tagLength - codeLength), 0, tagLength - codeLength);
        // The scan goes on from where it stood: the code holds no "<".
    }
}

// Builds one line from the first entry, with missing parts as empty text. Title "A@rB", time "T"
// and no info give "A  B T " with its last space; without entries the buffer holds an empty
// string.
char* InformationParser::getHeadline(char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return buffer;
    buffer[0] = 0;
    if (entryCount_ <= 0 || !entries_) return buffer;
    const InformationEntry& first = entries_[0];
    formatString(buffer, std::uint32_t(size), "%s %s %s", first.title ? first.title : "", first.time ? first.time : "",
                 first.info ? first.info : "");
    // Two spaces take the place of the two characters of the break, so the length stays the same
    // and nothing has to move.
    for (char* p = buffer; (p = std::strstr(p, "@r")) != nullptr; p += 2) p[0] = p[1] = ' ';
    return buffer;
}

}  // namespace vireo::gui::tarka::field
