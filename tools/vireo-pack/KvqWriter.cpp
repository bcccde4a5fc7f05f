/*
 * Turns line-based text into package bytes along two separate routes. A sheet text goes through
 * parseKvqText into a KvqSheet; buildKvq then packs its rows into big-endian 32-bit records,
 * gathers the texts in one pool and passes rows and schema entries to buildXkq, which sorts them
 * and lays out the table. A general package goes through parseXkqDescription into XkqEntrySpec
 * items and then buildTypedXkq, which writes its own table with 16-byte alignment and shared data.
 * buildPathBlock stands apart and writes a little-endian block. The functions returning bool put
 * the reason for a false in error.
 */
#include "KvqWriter.h"

#include "PackWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>

namespace vireo::pack {
namespace {

// Appends, whereas setBe32 and setLe32 below overwrite four bytes that must already exist.
void putBe32(std::vector<std::uint8_t>* v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v->push_back(std::uint8_t(x >> s));
}
void setBe32(std::uint8_t* p, std::uint32_t x) {
    p[0] = std::uint8_t(x >> 24);
    p[1] = std::uint8_t(x >> 16);
    p[2] = std::uint8_t(x >> 8);
    p[3] = std::uint8_t(x);
}
void setLe32(std::uint8_t* p, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(x >> (8 * i));
}

// Splits a row line into words; "..." keeps spaces and may be empty. False for a quote that
// is never closed.
bool splitWords(const std::string& line, std::vector<std::string>* out) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        // A quote opens only at the start of a word, so a"b stays one word with its quote.
        // Whatever follows a closing quote starts a new word even without a space: "x"y gives x
        // and y.
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            out->push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            out->push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// Splits a keyed row into words: the row name, then field=value words whose value may be
// "..." (spaces kept, quotes dropped). False for a quote that is never closed.
bool splitKeyedWords(const std::string& line, std::vector<std::string>* out) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        // Quoted and bare pieces are joined until a space or tab outside quotes, so sName="a b"c
        // becomes the single word sName=a bc.
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                std::size_t end = line.find('"', i + 1);
                if (end == std::string::npos) return false;
                word += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                word += line[i++];
            }
        }
        out->push_back(word);
    }
    return true;
}

// What the readers can lay out: a kind letter (i, u, f, s), an optional width of 1 to 32 (a
// fixed-point float may add "/divisor"), then a name.
bool validDescriptor(const std::string& d) {
    if (d.empty() || std::strchr("iufs", d[0]) == nullptr) return false;
    std::size_t at = 1;
    unsigned width = 0, digits = 0;
    // At most two digits are taken as the width. In "u123x" the width is 12 and the 3 then fails
    // the name check below, so a longer width needs no test of its own.
    while (at < d.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(d[at]))) {
        width = width * 10 + unsigned(d[at++] - '0');
        ++digits;
    }
    // Having no digits is allowed, as in "sName"; a written width of 0 is not.
    if (digits > 0 && (width == 0 || width > 32)) return false;
    if (at < d.size() && d[at] == '/') {
        // "f16/128Hit" passes with width 16, divisor 128 and name Hit. "f/128Hit" does not, since
        // a divisor needs a width before it.
        if (d[0] != 'f' || digits == 0) return false;
        std::size_t start = ++at;
        unsigned long divisor = 0;
        while (at < d.size() && std::isdigit(static_cast<unsigned char>(d[at])) && divisor <= 0xFFFFFFFFu)
            divisor = divisor * 10 + unsigned(d[at++] - '0');
        if (at == start || divisor == 0 || divisor > 0xFFFFFFFFu) return false;
    }
    if (at >= d.size() || !(std::isalpha(static_cast<unsigned char>(d[at])) || d[at] == '_')) return false;
    for (; at < d.size(); ++at)
        if (!std::isalnum(static_cast<unsigned char>(d[at])) && d[at] != '_') return false;
    return true;
}

// A whole decimal or 0x hexadecimal integer, with an optional sign.
bool parseInteger(const std::string& text, long long* out) {
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // The base is chosen here rather than left to strtoll, so 010 reads as ten and not as octal
    // eight. A bare "0x" has no digit after the prefix, counts as decimal and is refused for the x
    // left over.
    const bool hex = text.size() > at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
    // strtoll alone would skip leading white space and would leave an empty text looking fully
    // read with the value 0, so both are turned away first.
    if (text.size() <= at || text[at] == ' ' || (!hex && !std::isdigit(static_cast<unsigned char>(text[at]))))
        return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    return errno == 0 && end && *end == 0;
}

// A whole finite decimal number.
bool parseReal(const std::string& text, double* out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtod(text.c_str(), &end);
    // strtod also reads words such as inf and nan, which isfinite rejects; errno catches
    // magnitudes like 1e999.
    return errno == 0 && end && *end == 0 && std::isfinite(*out);
}

// A line of 0 gives no prefix, which is what messages about a KvqSheet without recorded text lines
// get.
std::string lineText(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); }

}  // namespace

std::vector<std::uint8_t> buildXkq(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries,
                                   bool nativeHeader) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // Compares the same zero-padded 15-byte form that is written to the table, byte by byte as
        // unsigned values, so the table order matches the stored names.
        char na[16] = {}, nb[16] = {};
        std::memcpy(na, a.first.data(), std::min<std::size_t>(a.first.size(), 15));
        std::memcpy(nb, b.first.data(), std::min<std::size_t>(b.first.size(), 15));
        return std::memcmp(na, nb, 16) < 0;
    });
    const std::uint32_t count = std::uint32_t(entries.size());
    // Header and table are reserved in full before any data, so data offsets are final as soon as
    // a block is appended. With two entries the data starts at 16 + 64 = 80.
    std::vector<std::uint8_t> out(16 + 32 * count, 0);
    std::memcpy(out.data(), "XKQ", 3);
    // The byte order chosen here covers only the count, offsets and sizes; the blocks are copied
    // unchanged.
    auto put = nativeHeader ? setLe32 : setBe32;
    put(out.data() + 4, count);
    if (nativeHeader) setLe32(out.data() + 8, 0x00010000);
    for (std::uint32_t i = 0; i < count; ++i) {
        while (out.size() % 4) out.push_back(0);
        // Taken after the padding and not used after the insert below, because either can
        // reallocate the vector and leave the pointer dangling. Following on from two entries of 5
        // and 4 bytes: the first sits at 80, the second at 85 padded up to 88.
        std::uint8_t* e = out.data() + 16 + 32 * i;
        std::memcpy(e, entries[i].first.data(), std::min<std::size_t>(entries[i].first.size(), 15));
        put(e + 16, std::uint32_t(out.size()));
        put(e + 20, std::uint32_t(entries[i].second.size()));
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return out;
}

bool buildTypedXkq(const std::vector<XkqEntrySpec>& entries, std::vector<std::uint8_t>* out, std::string* error) {
    // Holds pointers into the caller's entries, which must stay in place until the function
    // returns.
    std::vector<const XkqEntrySpec*> sorted;
    for (const XkqEntrySpec& e : entries) {
        // The comma form assigns the message and then returns false. This length check must come
        // before the sort and the row copy, which copy name.size() bytes into 16-byte spaces
        // without a limit of their own.
        if (e.name.size() > 15) return *error = "entry name \"" + e.name + "\" is longer than 15 characters", false;
        if (e.letters.size() > 4) return *error = "entry " + e.name + ": more than four type letters", false;
        for (const XkqEntrySpec* other : sorted) {
            if (other->name == e.name) return *error = "entry " + e.name + " appears twice", false;
        }
        sorted.push_back(&e);
    }
    std::sort(sorted.begin(), sorted.end(), [](const XkqEntrySpec* a, const XkqEntrySpec* b) {
        unsigned char na[16] = {}, nb[16] = {};
        std::memcpy(na, a->name.data(), a->name.size());
        std::memcpy(nb, b->name.data(), b->name.size());
        return std::memcmp(na, nb, 16) < 0;
    });
    const std::uint32_t count = std::uint32_t(sorted.size());
    std::vector<std::uint8_t> bytes(16 + 32 * count, 0);
    std::memcpy(bytes.data(), "XKQ", 3);
    setBe32(bytes.data() + 4, count);
    // Offsets are collected in one pass and the table is filled in a second, because a sharing
    // entry can sort ahead of its source, as when "a" shares the data of "b".
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> placed;  // name -> (offset, size)
    // Entries with their own data first (in table order), then the shared ones.
    for (const XkqEntrySpec* e : sorted) {
        // An entry that shares is not put into placed, so sharing goes one level deep: naming an
        // entry that itself shares ends in the "unknown" message below.
        if (!e->sharedWith.empty()) continue;
        // An entry without data keeps offset 0 and size 0 and causes no padding.
        std::uint32_t offset = 0;
        if (!e->data.empty()) {
            while (bytes.size() % 16) bytes.push_back(0);
            offset = std::uint32_t(bytes.size());
            bytes.insert(bytes.end(), e->data.begin(), e->data.end());
        }
        placed[e->name] = {offset, std::uint32_t(e->data.size())};
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const XkqEntrySpec* e = sorted[i];
        const std::string& source = e->sharedWith.empty() ? e->name : e->sharedWith;
        auto at = placed.find(source);
        if (at == placed.end()) return *error = "entry " + e->name + " shares the data of unknown " + source, false;
        // The vector no longer grows in this loop, so a pointer into the table stays valid. The
        // unused bytes of the row keep the zeros they were created with.
        std::uint8_t* row = bytes.data() + 16 + 32 * i;
        std::memcpy(row, e->name.data(), e->name.size());
        setBe32(row + 16, at->second.first);
        setBe32(row + 20, at->second.second);
        std::memcpy(row + 24, e->letters.data(), e->letters.size());
    }
    *out = std::move(bytes);
    return true;
}

bool parseXkqDescription(const std::string& text, const std::string& baseFolder, std::vector<XkqEntrySpec>* out,
                         std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Earlier contents are dropped, and on failure out keeps the entries read before the bad line.
    out->clear();
    while (std::getline(in, line)) {
        ++number;
        const std::string where = lineText(number);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string name, letters, how;
        // Only a # that begins the first word makes a comment; after data it is read as part of
        // the line, so "hex 00 #" is refused.
        if (!(words >> name) || name[0] == '#') continue;
        if (!(words >> letters >> how)) return *error = where + "expected <name> <letters|-> file|hex|same ...", false;
        XkqEntrySpec e;
        e.name = name;
        e.letters = letters == "-" ? "" : letters;
        if (how == "file") {
            std::string path;
            if (!(words >> path)) return *error = where + "file needs a path", false;
            // A path that does not begin with / is taken from baseFolder. It is read as one word,
            // so it cannot contain spaces.
            if (!path.empty() && path[0] != '/') path = baseFolder + "/" + path;
            // A folder does not read: never an empty entry.
            if (!readFileBytes(path, &e.data)) return *error = where + readFailure(path), false;
        } else if (how == "hex") {
            // The words are joined before being cut into pairs, so grouping has no meaning: "0
            // 01f" gives the bytes 00 and 1f.
            std::string digits, word;
            while (words >> word) digits += word;
            if (digits.size() % 2) return *error = where + "an odd number of hex digits", false;
            for (std::size_t i = 0; i < digits.size(); i += 2) {
                if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
                    return *error = where + "\"" + digits.substr(i, 2) + "\" is no hex byte", false;
                e.data.push_back(std::uint8_t(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
            }
        } else if (how == "same") {
            if (!(words >> e.sharedWith)) return *error = where + "same needs an earlier entry", false;
            bool earlier = false;
            // Only entries already in out are searched, so an entry cannot share with itself or
            // with one further down.
            for (const XkqEntrySpec& o : *out) earlier = earlier || o.name == e.sharedWith;
            if (!earlier) return *error = where + "same names no earlier entry " + e.sharedWith, false;
        } else {
            return *error = where + "unknown data form \"" + how + "\"", false;
        }
        out->push_back(std::move(e));
    }
    return true;
}

bool parseKvqText(const std::string& text, KvqSheet* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = lineText(number);
        // Text with CRLF line ends leaves a carriage return that the trimming below, which knows
        // only spaces and tabs, would keep in names and titles.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // The first word is the key and the remainder, trimmed at both ends, is its value. Inner
        // spaces survive: "title  Big  Map " gives the title "Big  Map".
        std::size_t space = line.find_first_of(" \t", start);
        std::string key = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
        std::size_t restAt = space == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", space);
        std::string rest = restAt == std::string::npos ? "" : line.substr(restAt);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        if (key == "sheet") {
            out->name = rest;
            out->nameLine = number;
        } else if (key == "version") {
            long long version = 0;
            // Parsed in 64 bits so that values up to 0xFFFFFFFF fit and negative or larger ones
            // can be told apart before the cast.
            if (!parseInteger(rest, &version) || version < 0 || version > 0xFFFFFFFFll)
                return *error = where + "version \"" + rest + "\" is not a number of 32 bits", false;
            out->hasVersion = true;
            out->version = std::uint32_t(version);
        } else if (key == "title") {
            out->title = rest;
        } else if (key == "typelist") {
            if (rest != "words" && rest != "bytes")
                return *error = where + "typelist must be words or bytes, not \"" + rest + "\"", false;
            out->typeListWords = rest == "words";
        } else if (key == "field") {
            if (!validDescriptor(rest))
                return *error = where + "field \"" + rest + "\": not a kind (i, u, f, s), width 1-32 and name", false;
            out->fields.push_back(rest);
            out->fieldLines.push_back(number);
        } else if (key == "keyed") {
            // Fields named as field=value; the rest take zero or the empty text.
            std::vector<std::string> words;
            if (!splitKeyedWords(rest, &words)) return *error = where + "a quote is not closed", false;
            if (words.empty()) return *error = where + "keyed row without a name", false;
            std::vector<std::string> values;
            // Defaults cover only the fields declared so far. A field declared after this row
            // leaves it one value short, and buildKvq then refuses the row.
            for (const std::string& f : out->fields) values.push_back(f[0] == 's' ? "" : "0");
            std::vector<bool> given(out->fields.size(), false);
            for (std::size_t w = 1; w < words.size(); ++w) {
                // The first = separates field from value, so a value may contain more of them:
                // sName=a=b sets sName to a=b.
                const std::size_t equals = words[w].find('=');
                if (equals == std::string::npos || equals == 0)
                    return *error = where + "\"" + words[w] + "\" is not field=value", false;
                const std::string field = words[w].substr(0, equals);
                std::size_t n = 0;
                while (n < out->fields.size() && out->fields[n] != field) ++n;
                if (n == out->fields.size())
                    return *error = where + "field " + field + " is not declared above", false;
                // given tells a repeated field from one that merely still holds its default.
                if (given[n]) return *error = where + "field " + field + " is given twice", false;
                given[n] = true;
                values[n] = words[w].substr(equals + 1);
            }
            out->rows.emplace_back(words.front(), values);
            out->rowLines.push_back(number);
        } else if (key == "row") {
            std::vector<std::string> words;
            // The number of values is not compared with the fields here; buildKvq does that for
            // both kinds of row once the whole sheet is known.
            if (!splitWords(rest, &words)) return *error = where + "a quote is not closed", false;
            if (words.empty()) return *error = where + "row without a name", false;
            std::string name = words.front();
            words.erase(words.begin());
            out->rows.emplace_back(name, words);
            out->rowLines.push_back(number);
        } else {
            return *error = where + "unknown item \"" + key + "\"", false;
        }
    }
    // Checked after the loop because the sheet line may stand anywhere. If there was none,
    // nameLine is 0 and the message has no line prefix.
    if (out->name.empty() || out->name.size() > 15)
        return *error = lineText(out->nameLine) + "sheet name missing or longer than 15", false;
    if (out->fields.empty()) return *error = "sheet " + out->name + " has no fields", false;
    return true;
}

bool buildKvqFromText(const std::string& text, bool olderSchema, std::vector<std::uint8_t>* out, std::string* error,
                      std::string* name) {
    KvqSheet sheet;
    // The build runs only if parsing succeeded, so error holds the message of the first step that
    // failed, and name is left alone on failure.
    if (!parseKvqText(text, &sheet, error) || !buildKvq(sheet, olderSchema, out, error)) return false;
    if (name) *name = sheet.name;
    return true;
}

bool buildKvq(const KvqSheet& sheet, bool olderSchema, std::vector<std::uint8_t>* out, std::string* error) {
    using namespace vireo::ds;
    // These pointers borrow the text of sheet.fields, which must stay unchanged while they are in
    // use.
    std::vector<const char*> descriptors;
    for (const std::string& f : sheet.fields) descriptors.push_back(f.c_str());
    std::vector<FieldLayout> layouts(descriptors.size());
    // The result is the record length in 32-bit words; it sizes every record and the type list
    // below. layouts stays parallel to sheet.fields, so one index serves both.
    std::int32_t words = parseFieldLayouts(descriptors.data(), std::uint32_t(descriptors.size()), layouts.data());
    if (words <= 0) return *error = "sheet " + sheet.name + ": bad field descriptor", false;

    const ResidentSchema* schema = findResidentSchema(sheet.name.c_str());
    if (!sheet.hasVersion && !schema)
        return *error = lineText(sheet.nameLine) + "sheet " + sheet.name + " is not in the registry: give its version", false;
    // A version in the sheet wins over the registry's. olderSchema flips bit 16 rather than
    // subtracting, so the result differs whatever the start: 0x00010003 becomes 0x00000003 and
    // 0x00000003 becomes 0x00010003.
    const std::uint32_t version = (sheet.hasVersion ? sheet.version : schema->version) ^ (olderSchema ? 0x00010000u : 0);
    // At the registry's version the readers take the data as laid out for the game: a field
    // the game does not know would be read in the wrong place.
    if (schema && schema->descriptors && version == schema->version) {
        for (std::size_t n = 0; n < sheet.fields.size(); ++n) {
            const std::string& f = sheet.fields[n];
            bool known = false;
            // The whole descriptor must match, width and divisor included, so u5Size is unknown
            // where the registry lists u4Size.
            for (std::uint32_t i = 0; i < schema->descriptorCount && !known; ++i) known = f == schema->descriptors[i];
            if (!known)
                return *error = lineText(n < sheet.fieldLines.size() ? sheet.fieldLines[n] : 0) + "field " + f +
                                " is not in the registry's schema of " + sheet.name,
                       false;
        }
    }

    // String pool, starting with the empty text.
    std::string pool(1, '\0');
    std::map<std::string, std::uint32_t> pooled{{"", 0}};
    // Returns the byte offset of a text in the pool, adding it once with a closing zero. Starting
    // from the one-byte pool, "ab" gets offset 1 and a following "c" gets 4; a second "ab" gets 1
    // again.
    auto intern = [&](const std::string& s) {
        auto it = pooled.find(s);
        if (it != pooled.end()) return it->second;
        std::uint32_t at = std::uint32_t(pool.size());
        pool += s;
        pool.push_back('\0');
        pooled[s] = at;
        return at;
    };
    // Has one list per field with a column number, and is later indexed by that number, so the
    // numbers must run from 0 without gaps.
    std::vector<std::vector<std::uint32_t>> columns;  // pool offsets per sN column
    for (const FieldLayout& f : layouts)
        if (f.column >= 0) columns.emplace_back();

    // One byte per record word: 2 where a plain text field keeps its pool offset, 0 elsewhere,
    // including words that hold sN indexes.
    std::vector<std::uint8_t> types(std::size_t(words), 0);
    for (const FieldLayout& f : layouts)
        if (f.kind == kFieldText) types[f.word] = 2;

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto& [rowName, values] = sheet.rows[r];
        const std::string where = lineText(r < sheet.rowLines.size() ? sheet.rowLines[r] : 0);
        // The schema entries added below have names beginning with !, so a row may not use that
        // character first and collide with them.
        if (rowName.empty() || rowName.size() > 15 || rowName[0] == '!')
            return *error = where + "bad row name \"" + rowName + "\"", false;
        if (values.size() != layouts.size())
            return *error = where + "row " + rowName + " has " + std::to_string(values.size()) + " values for " +
                            std::to_string(layouts.size()) + " fields",
                   false;
        // Starts at zero, so bits that no field covers are written as 0.
        std::vector<std::uint32_t> record(std::size_t(words), 0);
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            const FieldLayout& f = layouts[i];
            const std::string& v = values[i];
            const std::string field = where + "row " + rowName + ", field " + sheet.fields[i] + ": \"" + v + "\" ";
            // The range a field of this width holds, as the readers sign-extend it.
            const bool isSigned = f.kind == kFieldSigned || f.kind == kFieldFloat;
            // A width of 4 gives -8 to 7 when signed and 0 to 15 when not. The 64-bit shifts keep
            // width 32 correct as well.
            const long long low = isSigned ? -(1ll << (f.width - 1)) : 0;
            const long long high = isSigned ? (1ll << (f.width - 1)) - 1 : (1ll << f.width) - 1;
            std::uint32_t raw = 0;
            if (f.kind == kFieldText) {
                raw = intern(v);
            } else if (f.column >= 0) {
                // The record stores the text's index within its column, not its pool offset. For a
                // new text, find returns the end, whose distance from the start is the index the
                // push is about to fill; both uses of the iterator come before the push
                // invalidates it.
                std::uint32_t offset = intern(v);
                auto& col = columns[std::size_t(f.column)];
                auto it = std::find(col.begin(), col.end(), offset);
                raw = std::uint32_t(it - col.begin());
                if (it == col.end()) col.push_back(offset);
            } else if (f.kind == kFieldFloat && f.width == 32) {
                double x = 0;
                // The limit is the largest finite float. It is tested before the narrowing, which
                // is undefined for a double out of range.
                if (!parseReal(v, &x) || std::fabs(x) > 3.4028234663852886e38)
                    return *error = field + "is not a number", false;
                float single = float(x);
                std::memcpy(&raw, &single, 4);
            } else if (f.kind == kFieldFloat) {
                double x = 0;
                if (!parseReal(v, &x)) return *error = field + "is not a number", false;
                // For f16/128, 1.5 is stored as 192, and 256 would become 32768, one above the
                // highest value, and is refused. A divisor of 0 counts as 1.
                const double scaled = std::round(x * (f.divisor ? f.divisor : 1));
                if (scaled < double(low) || scaled > double(high))
                    return *error = field + "does not fit " + std::to_string(f.width) + " bits", false;
                // Goes through a signed integer because converting a negative double straight to
                // unsigned is undefined.
                raw = std::uint32_t(std::int32_t(scaled));
            } else {
                long long x = 0;
                if (!parseInteger(v, &x)) return *error = field + "is not an integer", false;
                if (x < low || x > high)
                    return *error = field + "is outside " + std::to_string(low) + " to " + std::to_string(high), false;
                raw = std::uint32_t(x);
            }
            // The mask confines a value to its own bits, which also cuts off the sign extension:
            // -3 in 4 bits at bit 8 has mask 0xF00 and adds 0xD00. Width 32 is handled apart
            // because shifting a 32-bit value by 32 is undefined.
            std::uint32_t mask = f.width >= 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1) << f.bit;
            record[f.word] = (record[f.word] & ~mask) | ((raw << (f.width >= 32 ? 0 : f.bit)) & mask);
        }
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t w : record) putBe32(&bytes, w);
        entries.emplace_back(rowName, bytes);
    }

    auto word = [](std::uint32_t x) {
        std::vector<std::uint8_t> v;
        putBe32(&v, x);
        return v;
    };
    // The order in which entries are added from here on does not matter, since buildXkq sorts
    // them.
    entries.emplace_back("!!version", word(version));
    if (!sheet.title.empty()) {
        std::vector<std::uint8_t> t(sheet.title.begin(), sheet.title.end());
        t.push_back(0);
        entries.emplace_back("!!sheetname", t);
    }
    if (sheet.typeListWords) {
        std::vector<std::uint8_t> t;
        for (std::uint8_t x : types) putBe32(&t, x);
        entries.emplace_back("!!typelist", t);
    } else {
        entries.emplace_back("!!strtypelistb", types);
    }
    // Must follow the row loop, because interning the values is what fills the pool.
    entries.emplace_back("!!string", std::vector<std::uint8_t>(pool.begin(), pool.end()));
    if (!columns.empty()) {
        // The pool size is above every offset, so a width that holds it holds them all. For 300
        // bytes, bits stops at 9 (256 <= 300 < 512) and three offsets fit in a word.
        std::uint32_t largest = std::uint32_t(pool.size());
        std::uint32_t bits = 1;
        while (bits < 32 && largest >= (1u << bits)) ++bits;
        std::uint32_t perWord = 32 / bits;
        std::vector<std::uint8_t> array, list;
        for (const auto& col : columns) {
            // Records the byte offset at which this column begins, so it has to be taken before
            // the column's words are appended.
            putBe32(&list, std::uint32_t(array.size()));
            std::vector<std::uint32_t> packed((col.size() + perWord - 1) / perWord, 0);
            // Offsets fill each word from the low bits up. With 9 bits and three per word, offset
            // 4 lands in word 1, shifted by 9.
            for (std::size_t i = 0; i < col.size(); ++i) packed[i / perWord] |= col[i] << ((i % perWord) * bits);
            // A sheet without rows leaves its columns empty; one zero word each keeps their
            // starting offsets apart.
            if (packed.empty()) packed.push_back(0);
            for (std::uint32_t w : packed) putBe32(&array, w);
        }
        entries.emplace_back("!!strArray", array);
        entries.emplace_back("!!strArrayList", list);
        // The shift binds before the or, so 9 bits and three per word give 0x309.
        entries.emplace_back("!!strArrayInfo", word(bits | perWord << 8));
    }
    entries.emplace_back("!structitemnum", word(std::uint32_t(sheet.fields.size())));
    // Descriptors follow one another in field order, each closed by a zero byte.
    std::vector<std::uint8_t> items;
    for (const std::string& f : sheet.fields) {
        items.insert(items.end(), f.begin(), f.end());
        items.push_back(0);
    }
    entries.emplace_back("!structitem", items);
    *out = buildXkq(std::move(entries));
    return true;
}

std::vector<std::uint8_t> buildPathBlock(const std::vector<std::vector<std::uint32_t>>& entries, int count) {
    constexpr std::size_t kHeader = 20, kEntry = 28;
    std::vector<std::uint8_t> out(kHeader + entries.size() * kEntry, 0);
    // The stored count may differ from the entries actually written; the block's length follows
    // the entries alone, so three of them give 20 + 84 = 104 bytes whatever count says.
    const std::uint16_t stored = static_cast<std::uint16_t>(count < 0 ? static_cast<int>(entries.size()) : count);
    out[18] = static_cast<std::uint8_t>(stored);
    out[19] = static_cast<std::uint8_t>(stored >> 8);
    // Words past the seventh are dropped and missing ones stay zero. Word 2 of entry 1 is written
    // at 20 + 28 + 8 = 56.
    for (std::size_t k = 0; k < entries.size(); ++k)
        for (std::size_t w = 0; w < 7 && w < entries[k].size(); ++w)
            for (int b = 0; b < 4; ++b)
                out[kHeader + k * kEntry + 4 * w + b] = static_cast<std::uint8_t>(entries[k][w] >> (8 * b));
    return out;
}

}  // namespace vireo::pack
