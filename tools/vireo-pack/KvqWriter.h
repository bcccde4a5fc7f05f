// Writes XKQ packages and kvq sheets from a plain text description, for the demo data and
// for tests. Sheet description, one item a line ('#' starts a comment):
//   sheet <name>                 sheet name (at most 15 characters)
//   version <number>             schema version; without it the registry's version
//   title <text>                 the display name ("!!sheetname"), optional
//   typelist words               word types as "!!typelist" words instead of bytes
//   field <descriptor>           one per field, in record order ("u4Size", "f16/128Hit"...)
//   row <name> <value>...        one value per field, in field order: numbers for i/u/f
//                                fields, texts for s and sN fields ("..." or a bare word)
//   keyed <name> <field>=<value>...  a row naming only the fields it sets (declared above);
//                                the others are 0 or "". Values may be quoted: sName="a b"
// Numbers are decimal or 0x hex; fixed-point fields take decimals ("1.5"). A value that is no
// number, does not fit its field's width, a row with too few or too many values, an unknown
// field kind, an unterminated quote, a keyed field not declared or given twice and a sheet
// that is neither in the registry nor given a version are refused with the line (and field)
// in the message.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vireo::pack {

struct KvqSheet {
    std::string name;
    bool hasVersion = false;
    std::uint32_t version = 0;
    std::string title;
    bool typeListWords = false;
    std::vector<std::string> fields;
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    // Text lines for messages (0: unknown).
    int nameLine = 0;
    std::vector<int> fieldLines;
    std::vector<int> rowLines;
};

// Entries (name, data) into a package; sorted by name. nativeHeader writes the header and
// table little-endian with state word 0x00010000 (data blocks are written as given).
std::vector<std::uint8_t> buildXkq(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries,
                                   bool nativeHeader = false);

// One entry of any XKQ package: up to four type letters (bytes 24-27 of its table row) and
// its data, or the data of an earlier entry (sharedWith names it; data is then ignored).
struct XkqEntrySpec {
    std::string name;
    std::string letters;
    std::vector<std::uint8_t> data;
    std::string sharedWith;
};

// The package, entries sorted by unsigned name bytes, count and offsets big-endian, state
// word 0, each data block 16-byte aligned. False with a message for a name of more than 15
// characters, a repeated name, more than four letters or a sharedWith that names no entry.
bool buildTypedXkq(const std::vector<XkqEntrySpec>& entries, std::vector<std::uint8_t>* out, std::string* error);

// Description lines ('#' comments and blank lines skipped):
//   <name> <letters|-> file <path>        data from a file (relative to baseFolder)
//   <name> <letters|-> hex <bytes...>     data as hex bytes ("00 1f 2a" or "001f2a"); none: empty
//   <name> <letters|-> same <earlier>     shares an earlier entry's data
// "-" gives no letters. False with "line N: ..." on anything else or an unreadable file.
bool parseXkqDescription(const std::string& text, const std::string& baseFolder, std::vector<XkqEntrySpec>* out,
                         std::string* error);

// False with "line N: ..." in error on anything it cannot write faithfully.
bool parseKvqText(const std::string& text, KvqSheet* out, std::string* error);
// The sheet as a kvq package. A version not given comes from the resident registry (a name it
// does not hold is refused); olderSchema writes a different version so readers convert. At
// the registry's own version, a field the registry does not list for the sheet is refused.
bool buildKvq(const KvqSheet& sheet, bool olderSchema, std::vector<std::uint8_t>* out, std::string* error);
// The sheet text as a kvq package: parseKvqText, then buildKvq; the sheet's name in name when given.
bool buildKvqFromText(const std::string& text, bool olderSchema, std::vector<std::uint8_t>* out, std::string* error,
                      std::string* name = nullptr);

// The data of a scene pack's "path" entry, little-endian as the game reads it: an 18-byte
// header of zeros, the s16 entry count at bytes 18-19, then 28-byte entries of seven u32
// words (word 0 the path-block index). count < 0 writes the entries' own count.
std::vector<std::uint8_t> buildPathBlock(const std::vector<std::vector<std::uint32_t>>& entries, int count = -1);

}  // namespace vireo::pack
