// Writes a whole save slot file from its text form (SaveSlotWriter.h).
#include "SaveSlotWriter.h"

#include "PackWriter.h"

#include <util/lib_gf/Md5.h>
#include <util/lib_gf/SaveCipher.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace vireo::pack {
namespace {

// The file is a plain 528-byte header followed by the enciphered image. The header holds the
// format in byte 0, the icon id from byte 8 and the zero-terminated description from byte 16 to
// 271.
constexpr std::size_t kHeaderSize = 528;
constexpr std::size_t kDescriptionAt = 16, kDescriptionSize = 256;
constexpr std::uint64_t kIconBase = 0x4008002320ull;
// In the image the 32-byte headers of all sections come first, then their areas without gaps in
// the same order, then the zeros and tail that imageSize adds.
constexpr std::size_t kSectionHeader = 32, kImageTail = 32;
constexpr std::uint32_t kMaxSection = 1u << 24;
// The fields of "db_partyman" the text may set (PartyManagerSectionFormat.txt).
constexpr std::size_t kZoneAt = 3530, kMoneyAt = 3958, kPlayTimeAt = 4058, kWorldTimeAt = 4074,
                      kDirectionAt = 13708, kPositionAt = 13724;
constexpr std::uint64_t kTicksPerSecond = 300000;

// Big-endian, as the section headers and the fields set inside the sections are; the icon id in
// the file header runs the other way.
void put32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v >> 24), at[1] = std::uint8_t(v >> 16), at[2] = std::uint8_t(v >> 8), at[3] = std::uint8_t(v);
}
void put64(std::uint8_t* at, std::uint64_t v) {
    put32(at, std::uint32_t(v >> 32));
    put32(at + 4, std::uint32_t(v));
}

// One section being built. bytes is size long, and the field setters rely on that when they test
// size and then write through data().
struct Section {
    std::string name;
    std::uint32_t version = 0, revision = 0, size = 0;
    std::vector<std::uint8_t> bytes;
};

// One text line split at white space, with its number for messages. The checks fill error and
// return false, so callers chain them and stop at the first failure. word, number and real do not
// test the index, so the column count has to be checked before them.
class Line {
public:
    Line(const std::string& text, int number) : number_(number) {
        std::istringstream in(text);
        std::string w;
        while (in >> w) words_.push_back(w);
    }
    const std::string& word(std::size_t i) const { return words_[i]; }
    std::size_t columns() const { return words_.size(); }
    bool fail(std::string* error, const std::string& why) const {
        *error = "line " + std::to_string(number_) + ": " + why;
        return false;
    }
    bool count(std::size_t n, std::string* error) const {
        return columns() == n || fail(error, "\"" + words_[0] + "\" takes " + std::to_string(n - 1) + " values");
    }
    bool number(std::size_t i, std::uint64_t max, std::uint64_t* out, std::string* error) const {
        // strtoull reports overflow through errno alone. Without this reset and the test below, a
        // number over 64 bits would come back as the largest value and pass where max is ~0ull.
        errno = 0;
        char* end = nullptr;
        const std::string& w = words_[i];
        const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
        if (w.empty() || w[0] == '-' || *end != 0 || errno != 0 || v > max)
            return fail(error, "column " + std::to_string(i + 1) + " (" + w + ") is no number up to " + std::to_string(max));
        *out = v;
        return true;
    }
    bool real(std::size_t i, float* out, std::string* error) const {
        char* end = nullptr;
        *out = std::strtof(words_[i].c_str(), &end);
        // strtof gives infinity on overflow and also reads "inf" and "nan"; isfinite refuses all
        // of these.
        if (*end != 0 || words_[i].empty() || !std::isfinite(*out))
            return fail(error, "column " + std::to_string(i + 1) + " is no number");
        return true;
    }

private:
    std::vector<std::string> words_;
    int number_;
};

// The partyman fields, written into the section's bytes.
bool partyField(const Line& line, Section* party, std::string* error) {
    const std::string& field = line.word(1);
    // There is no bounds test here: buildSaveSlot has already made sure that the section reaches
    // byte 13740, the end of the position, which is the furthest field.
    std::uint8_t* at = party->bytes.data();
    std::uint64_t v = 0;
    if (field == "zone" || field == "money") {
        if (!line.count(3, error) || !line.number(2, 0xFFFFFFFFu, &v, error)) return false;
        put32(at + (field == "zone" ? kZoneAt : kMoneyAt), std::uint32_t(v));
    } else if (field == "playtime") {
        // The limit of 3599999 seconds is 999:59:59. In ticks that needs more than 32 bits, hence
        // put64; one hour is stored as 3600 * 300000 = 1080000000.
        if (!line.count(3, error) || !line.number(2, 3599999, &v, error)) return false;
        put64(at + kPlayTimeAt, v * kTicksPerSecond);
    } else if (field == "worldtime") {
        if (!line.count(3, error) || !line.number(2, ~0ull, &v, error)) return false;
        put64(at + kWorldTimeAt, v);
    } else if (field == "position" || field == "direction") {
        if (!line.count(6, error)) return false;
        for (std::size_t i = 0; i < 4; ++i) {
            float f = 0;
            if (!line.real(2 + i, &f, error)) return false;
            // The float's bits are copied into an integer so that put32 can store them big-endian:
            // 1.0 is 0x3F800000 and becomes 3F 80 00 00.
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put32(at + (field == "position" ? kPositionAt : kDirectionAt) + 4 * i, bits);
        }
    } else {
        return line.fail(error, "unknown partyman field \"" + field + "\"");
    }
    return true;
}

// The menu record's fields the text may set (MenuSectionFormat.txt).
constexpr std::size_t kMenuClipsAt = 8, kMenuMonstersAt = 272, kMenuMonsterBytes = 11, kMenuSeenAt = 5904,
                      kMenuUnlockAt = 6108, kMenuArchiveAt = 6176, kMenuWordsAAt = 41019 - 48;

// Sets one bit in a row of big-endian 32-bit words, counted from each word's low bit, and keeps
// the others. Bit 37 is bit 5 of word 1, so byte 7 gains 0x20.
void setBit(std::uint8_t* words, std::uint32_t bit) {
    std::uint8_t* word = words + 4 * (bit >> 5);
    const std::uint32_t v = (std::uint32_t(word[0]) << 24 | std::uint32_t(word[1]) << 16 |
                             std::uint32_t(word[2]) << 8 | word[3]) |
                            1u << (bit & 31);
    put32(word, v);
}

bool menuField(const Line& line, Section* menu, std::string* error) {
    const std::string& field = line.word(1);
    // One test serves every field: the tutorials word at 40971 lies behind all the others, so a
    // section that passes has room for each write below.
    if (menu->size < kMenuWordsAAt + 16) return line.fail(error, "the Menu section is too small");
    std::uint8_t* at = menu->bytes.data();
    std::uint64_t a = 0, b = 0;
    if (field == "clip") {
        if (line.columns() != 4 && line.columns() != 5) return line.fail(error, "\"menu clip\" takes 2 or 3 values");
        // The limits keep the bits in their own area. There are 16 groups of 16 bytes, 64 clip
        // bits and then 64 read bits, which end at 264, before the monsters at 272. "menu clip 2
        // 37 read" sets bit 5 in the words at 44 and 52.
        if (!line.number(2, 15, &a, error) || !line.number(3, 63, &b, error)) return false;
        if (line.columns() == 5 && line.word(4) != "read") return line.fail(error, "a clip is only marked \"read\"");
        setBit(at + kMenuClipsAt + 16 * a, std::uint32_t(b));
        if (line.columns() == 5) setBit(at + kMenuClipsAt + 16 * a + 8, std::uint32_t(b));
    } else if (field == "monster") {
        if (!line.count(4, error) || !line.number(2, 511, &a, error) || !line.number(3, ~0ull, &b, error)) return false;
        // Records are 11 bytes apart and the value fills the first 8, so the other three keep what
        // the section held. Record 511 starts at 5893 and ends at 5904, where the viewed bits
        // begin.
        put64(at + kMenuMonstersAt + kMenuMonsterBytes * a, b);
    } else if (field == "viewed") {
        if (!line.count(3, error) || !line.number(2, 511, &a, error)) return false;
        setBit(at + kMenuSeenAt, std::uint32_t(a));
    } else if (field == "unlocked") {
        if (!line.count(3, error) || !line.number(2, 255, &a, error)) return false;
        setBit(at + kMenuUnlockAt, std::uint32_t(a));
    } else if (field == "archive") {
        if (!line.count(4, error) || !line.number(2, 0xFFFFFFFFu, &a, error) ||
            !line.number(3, 0xFFFFFFFFu, &b, error))
            return false;
        put32(at + kMenuArchiveAt, std::uint32_t(a));
        put32(at + kMenuArchiveAt + 4, std::uint32_t(b));
    } else if (field == "tutorials") {
        if (!line.count(3, error) || !line.number(2, 0xFFFFFFFFu, &a, error)) return false;
        put32(at + kMenuWordsAAt, std::uint32_t(a));
    } else {
        return line.fail(error, "unknown menu field \"" + field + "\"");
    }
    return true;
}

// One stored best score of "db_bt_result" (DatabaseBattleResult.cpp's saved form: 32 trophy
// words, then per difficulty a count byte and 64 records of 14 bytes kept by ascending key).
constexpr std::size_t kScoresAt = 128, kScoreBytes = 14, kScoresPerDifficulty = 64;

bool battleScore(const Line& line, Section* results, std::string* error) {
    std::uint64_t key = 0, difficulty = 0, points = 0, seconds = 0, rank = 0;
    if (!line.count(6, error) || !line.number(1, 0x1FFFF, &key, error) || !line.number(2, 2, &difficulty, error) ||
        !line.number(3, 0x7FFFFFFF, &points, error) || !line.number(4, 0x7FFFFFFF, &seconds, error) ||
        !line.number(5, 127, &rank, error))
        return false;
    // Each difficulty takes 897 bytes, a count and 64 records, so the blocks start at 128, 1025
    // and 1922, and the last ends at 2819.
    const std::size_t block = kScoresAt + difficulty * (1 + kScoresPerDifficulty * kScoreBytes);
    if (results->size < kScoresAt + 3 * (1 + kScoresPerDifficulty * kScoreBytes))
        return line.fail(error, "the db_bt_result section is too small");
    std::uint8_t* at = results->bytes.data() + block;
    const std::size_t count = at[0];
    if (count >= kScoresPerDifficulty) return line.fail(error, "64 scores of that difficulty are given already");
    std::uint8_t* records = at + 1;
    auto keyAt = [&](std::size_t i) {
        const std::uint8_t* r = records + kScoreBytes * i;
        return std::uint32_t(r[0]) << 24 | std::uint32_t(r[1]) << 16 | std::uint32_t(r[2]) << 8 | r[3];
    };
    // Finds the first record whose key is not below the new one, which keeps the keys ascending.
    // With keys 10 and 30 stored, key 20 gets place 1 and the record of 30 moves to slot 2.
    std::size_t place = 0;
    while (place < count && keyAt(place) < key) ++place;
    if (place < count && keyAt(place) == key) return line.fail(error, "that battle's score is given twice");
    // Source and target overlap, so memcpy would not do. The count is below 64 here, so the last
    // record moved still ends inside this difficulty's block.
    std::memmove(records + kScoreBytes * (place + 1), records + kScoreBytes * place, kScoreBytes * (count - place));
    std::uint8_t* r = records + kScoreBytes * place;
    put32(r, std::uint32_t(key));
    r[4] = std::uint8_t(rank);
    r[5] = std::uint8_t(difficulty);
    put32(r + 6, std::uint32_t(points));
    put32(r + 10, std::uint32_t(seconds));
    at[0] = std::uint8_t(count + 1);
    return true;
}

struct DigestSection {
    std::string name;
    std::uint32_t version, size;
};

// The save digest's key, as the game builds it: the MD5 of each section's name, version and
// size (big-endian) in order, then the bytes of the resident data file.
Gf::SaveCipherKey digestKey(const std::vector<DigestSection>& sections, const std::vector<std::uint8_t>& residentFile) {
    // The names go in without a terminating zero, and the order counts. Changing a name, version
    // or size, the order of the sections or the resident file gives another key; the revision has
    // no part in it.
    Gf::Md5 md5;
    for (const DigestSection& s : sections) {
        md5.update(s.name.data(), s.name.size());
        std::uint8_t word[4];
        put32(word, s.version);
        md5.update(word, 4);
        put32(word, s.size);
        md5.update(word, 4);
    }
    if (!residentFile.empty()) md5.update(residentFile.data(), residentFile.size());
    std::uint8_t digest[16];
    md5.final(digest);
    // The first eight digest bytes form one big-endian number, whose high half becomes the first
    // key word. The other eight bytes are not used.
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | digest[i];
    return Gf::SaveCipherKey{{std::uint32_t(seed >> 32), std::uint32_t(seed)}};
}

// Headers, areas, zeros up to 16, the spare and trailer bytes.
std::size_t imageSize(std::size_t sectionCount, std::size_t areas) {
    // One section of 100 bytes gives 32 + 100 = 132, rounded up to 144, and 176 with the tail.
    return ((kSectionHeader * sectionCount + areas + 15) & ~std::size_t(15)) + kImageTail;
}

// Whether the text names its own sections.
bool listsSections(const std::string& text) {
    // The whole text is scanned before it is parsed, because the default sections must be in place
    // before the first field line. A single section line, even the last one, turns the defaults
    // off.
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        if (const std::size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::string first;
        if (words >> first && first == "section") return true;
    }
    return false;
}

std::uint32_t get32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

}  // namespace

const std::vector<SaveSectionLayout>& gameSaveSections() {
    // Names, versions, sizes and their order feed both the key and the checks in checkSaveSlot, so
    // after a change here it refuses slots built before. A section of size 0 still has its header
    // in the image.
    static const std::vector<SaveSectionLayout> kSections = {
        {"loader", 1824, 1, 256},
        {"scene", 2, 1, 256},
        {"Sound::Snapshot", 0, 1, 10240},
        {"scenedatasheet", 1, 1, 253002},
        {"zone", 1, 1, 0},
        {"Bookshelf", 0, 0, 0},
        {"java", 1502354900, 1, 0},
        {"db_partyman", 979184124, 2, 102400},
        {"db_party0000", 15, 0, 1896},
        {"db_ptmem0000", 8, 0, 3536},
        {"db_ptmem0001", 8, 0, 3536},
        {"db_ptmem0002", 8, 0, 3536},
        {"ItemBag", 12, 6, 220},
        {"ItemBagWp", 150, 150, 2704},
        {"ItemBagAcc", 200, 200, 3604},
        {"ItemBagMat", 150, 150, 2704},
        {"ItemBagKey", 300, 300, 5404},
        {"ItemBagAbi", 400, 400, 7204},
        {"ItemBagDeco", 400, 400, 7204},
        {"ItemBagEtc", 100, 100, 1804},
        {"ItemBagCos", 100, 100, 1804},
        {"ItemBagShi", 150, 150, 2704},
        {"db_bt_result", 6, 0, 2920},
        {"gameconfig", 1, 1, 144},
        {"Menu", 11, 13, 49152},
        {"DbEquipMan", 4, 0, 18480},
        {"DbAbiMan", 5, 1, 20896},
        {"db_fldbtl", 1, 1, 368},
        {"db_totalbtscore", 1, 1, 168},
    };
    return kSections;
}

std::size_t gameSaveImageSize() {
    // The areas sum to 506142 bytes. With 29 headers, 928 bytes, that is 507070, rounded up to
    // 507072, and the tail makes it 507104.
    std::size_t areas = 0;
    for (const SaveSectionLayout& s : gameSaveSections()) areas += s.size;
    return imageSize(gameSaveSections().size(), areas);
}

Gf::SaveCipherKey gameSaveKey(const std::vector<std::uint8_t>& residentFile) {
    std::vector<DigestSection> digest;
    for (const SaveSectionLayout& s : gameSaveSections()) digest.push_back({s.name, s.version, s.size});
    return digestKey(digest, residentFile);
}

// Returns the first reason found, or "" for a good slot. The order matters: the header is read
// only after its size is known to be there, and the image is deciphered only when the file has the
// exact length, 528 + 507104 = 507632 bytes.
std::string checkSaveSlot(const std::uint8_t* file, std::size_t size, const std::vector<std::uint8_t>& residentFile) {
    const std::vector<SaveSectionLayout>& layout = gameSaveSections();
    const std::size_t image = gameSaveImageSize();
    const std::size_t whole = kHeaderSize + image;
    if (size < kHeaderSize) return "it is cut short (" + std::to_string(size) + " bytes, less than its header)";
    if (file[0] > 13) return "its header's format " + std::to_string(file[0]) + " is newer than 13";
    if (std::memchr(file + kDescriptionAt, 0, kDescriptionSize) == nullptr) return "its description is not terminated";
    if (size != whole)
        return std::string(size < whole ? "it is cut short" : "it is longer than a save") + " (" + std::to_string(size) +
               " bytes; a save of this build is " + std::to_string(whole) + ")";
    // Deciphering works in place, so it is done on a copy and the caller's bytes stay as they are.
    std::vector<std::uint8_t> plain(file + kHeaderSize, file + size);
    if (Gf::decipherSaveData(gameSaveKey(residentFile), plain.data(), plain.data(), std::int32_t(image)) < 0)
        return "its contents fail their check (damaged, or saved with other save data than this build's)";
    std::size_t at = kSectionHeader * layout.size();
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const std::uint8_t* h = plain.data() + kSectionHeader * i;
        // strnlen stops at 16, so a name field without a zero does not run on into the version.
        const std::string name(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 16));
        // The revision at offset 20 is not compared, so a slot may differ from the table there.
        if (name != layout[i].name || get32(h + 16) != layout[i].version || get32(h + 28) != layout[i].size)
            return "section " + std::to_string(i) + " (" + name + ") is not the game's " + layout[i].name;
        at += layout[i].size;
    }
    return at <= image ? std::string() : "its sections run past its image";
}

// Reads the text line by line into sections, then lays them out as one image, enciphers it and
// puts the header in front. Without a section line it starts from the game's own sections, filled
// with zeros. out is assigned only after the image has enciphered, so a failure leaves it as it
// was.
bool buildSaveSlot(const std::string& text, const std::vector<std::uint8_t>& residentFile,
                   std::vector<std::uint8_t>* out, std::string* error) {
    std::uint8_t header[kHeaderSize] = {};
    // The newest format that checkSaveSlot accepts; a format line may replace it.
    header[0] = 13;
    std::vector<Section> sections;
    std::set<std::string> names;
    if (!listsSections(text))
        for (const SaveSectionLayout& l : gameSaveSections()) {
            sections.push_back(Section{l.name, l.version, l.revision, l.size, std::vector<std::uint8_t>(l.size, 0)});
            names.insert(l.name);
        }
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        const Line line(raw, number);
        if (line.columns() == 0) continue;
        const std::string& item = line.word(0);
        std::uint64_t v = 0;
        if (item == "format") {
            if (!line.count(2, error) || !line.number(1, 255, &v, error)) return false;
            header[0] = std::uint8_t(v);
        } else if (item == "icon") {
            if (!line.count(2, error) || !line.number(1, 0xFFFFFFFFu, &v, error)) return false;
            const std::uint64_t id = kIconBase + 16 * v;
            // Little-endian, unlike the image's numbers: icon 1 is 0x4008002330 and is stored as
            // 30 23 00 08 40 00 00 00.
            for (int i = 0; i < 8; ++i) header[8 + i] = std::uint8_t(id >> (8 * i));
        } else if (item == "description") {
            // Taken from the raw line and not from the words, so spaces inside the description
            // survive; blanks at both ends and a carriage return are cut off.
            const std::size_t start = raw.find("description") + std::strlen("description");
            std::string d = raw.substr(start);
            d.erase(0, d.find_first_not_of(" \t"));
            d.erase(d.find_last_not_of(" \t\r") + 1);
            // At most 255 bytes are copied, so the last byte of the zeroed field remains as the
            // terminator.
            if (d.size() >= kDescriptionSize) return line.fail(error, "the description is longer than 255 bytes");
            std::memcpy(header + kDescriptionAt, d.data(), d.size());
        } else if (item == "section") {
            if (line.columns() != 6 && line.columns() != 7) return line.fail(error, "\"section\" takes 5 or 6 values");
            Section s;
            s.name = line.word(1);
            // The header's name field has 16 bytes, so 15 characters leave room for the
            // terminating zero.
            if (s.name.size() > 15) return line.fail(error, "the name " + s.name + " is longer than 15 characters");
            if (!names.insert(s.name).second) return line.fail(error, "the section " + s.name + " is given twice");
            std::uint64_t version = 0, revision = 0, size = 0;
            if (!line.number(2, 0xFFFFFFFFu, &version, error) || !line.number(3, 0xFFFFFFFFu, &revision, error) ||
                !line.number(4, kMaxSection, &size, error))
                return false;
            s.version = std::uint32_t(version), s.revision = std::uint32_t(revision), s.size = std::uint32_t(size);
            // Zeroed first, so a source file shorter than the section is followed by zeros.
            s.bytes.assign(s.size, 0);
            const std::string& source = line.word(5);
            if (source == "file") {
                if (line.columns() != 7) return line.fail(error, "\"file\" takes a path");
                std::vector<std::uint8_t> bytes;
                if (!readFileBytes(line.word(6), &bytes)) return line.fail(error, readFailure(line.word(6)));
                if (bytes.size() > s.size) return line.fail(error, line.word(6) + " is longer than the section");
                std::memcpy(s.bytes.data(), bytes.data(), bytes.size());
            } else if (source != "zero" || line.columns() != 6) {
                return line.fail(error, "the section's bytes are \"zero\" or \"file PATH\"");
            }
            sections.push_back(std::move(s));
        } else if (item == "partyman") {
            if (line.columns() < 3) return line.fail(error, "\"partyman\" takes a field and its value");
            Section* party = nullptr;
            // The search sees only the sections read so far, so with a text that lists its own,
            // the section line must come before its fields. The fields then overwrite what the
            // section's file supplied.
            for (Section& s : sections)
                if (s.name == "db_partyman") party = &s;
            if (!party) return line.fail(error, "the db_partyman section is not listed before its fields");
            if (party->size < kPositionAt + 16) return line.fail(error, "the db_partyman section is too small");
            if (!partyField(line, party, error)) return false;
        } else if (item == "menu" || item == "battlescore") {
            const char* wanted = item == "menu" ? "Menu" : "db_bt_result";
            Section* target = nullptr;
            for (Section& s : sections)
                if (s.name == wanted) target = &s;
            if (!target) return line.fail(error, std::string("the ") + wanted + " section is not listed before its fields");
            if (item == "menu" && (line.columns() < 3 || !menuField(line, target, error))) {
                if (line.columns() < 3) return line.fail(error, "\"menu\" takes a field and its values");
                return false;
            }
            if (item == "battlescore" && !battleScore(line, target, error)) return false;
        } else {
            return line.fail(error, "unknown item \"" + item + "\"");
        }
    }
    if (sections.empty()) {
        *error = "no section";
        return false;
    }

    // The digest and its key, as the game builds them.
    std::vector<DigestSection> digest;
    std::size_t areas = 0;
    for (const Section& s : sections) {
        digest.push_back({s.name, s.version, s.size});
        areas += s.size;
    }
    // The key comes from the sections in this text. A slot with its own list therefore passes
    // checkSaveSlot only if its names, versions, sizes and order match the game's.
    const Gf::SaveCipherKey key = digestKey(digest, residentFile);
    const std::size_t total = imageSize(sections.size(), areas);
    std::vector<std::uint8_t> image(total, 0);
    std::size_t at = kSectionHeader * sections.size();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        std::uint8_t* h = image.data() + kSectionHeader * i;
        // The name is copied without its zero; the rest of the field, and bytes 24 to 27 of the
        // header, stay zero from the image's fill.
        std::memcpy(h, s.name.data(), s.name.size());
        put32(h + 16, s.version);
        put32(h + 20, s.revision);
        put32(h + 28, s.size);
        // An empty section's bytes may have no storage at all: nothing to copy from.
        if (s.size != 0) std::memcpy(image.data() + at, s.bytes.data(), s.size);
        at += s.size;
    }
    // The cipher is given all but the last 8 bytes and must report the full size, so those 8, part
    // of the 32-byte tail, have to be in the buffer already.
    if (Gf::encipherSaveData(key, image.data(), image.data(), std::int32_t(total - 8)) != std::int32_t(total)) {
        *error = "the image does not encipher";
        return false;
    }
    out->assign(header, header + kHeaderSize);
    out->insert(out->end(), image.begin(), image.end());
    return true;
}

}  // namespace vireo::pack
