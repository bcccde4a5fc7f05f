// Writes the "scenedatasheet" save section from its text form (SceneSaveWriter.h).
#include "SceneSaveWriter.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace vireo::pack {
namespace {

// Parses a line-based text into one big-endian byte image: a block of tables at constant offsets,
// then a suspend part of variable length, then 64 reserve words. Line splits a line into words and
// converts single columns, reporting failures with the line number. buildSceneSaveSection picks a
// branch by the first word, checks the column count and index, and writes straight into the table
// slot. Rare flags, suspend bytes and reserve words are gathered on the side and joined at the
// end, so the order of the lines matters just for the rare names of one area.
constexpr std::size_t kName = FixedName::kSaveSize;
constexpr std::size_t kMobs = 250, kFaos = 1936, kBtScenes = 250, kAreas = 50, kRarePerArea = 8, kNpcs = 1350,
                      kInterests = 64, kPlacements = 5, kReserve = 64;
constexpr std::size_t kNpcBytes = 104, kPlacementBytes = 44, kFaoBytes = 26;
// Table offsets, each built on the end of the table before it, so changing a count or an entry
// size moves everything after it.
constexpr std::size_t kMobAt = 0;
constexpr std::size_t kFaoAt = kMobAt + kMobs * kName;
constexpr std::size_t kBtAt = kFaoAt + kFaos * kFaoBytes;
constexpr std::size_t kRareAt = kBtAt + kBtScenes * kName;
constexpr std::size_t kFlagsAt = kRareAt + kAreas * kRarePerArea * kName;
constexpr std::size_t kNpcAt = kFlagsAt + kAreas * 4;
constexpr std::size_t kInterestAt = kNpcAt + kNpcs * kNpcBytes;
constexpr std::size_t kPlacementAt = kInterestAt + kInterests * kName;
constexpr std::size_t kFixedBeforeSuspend = kPlacementAt + kPlacements * kPlacementBytes;
// Stops the build when a count or size changes the total. The suspend part is left out because its
// length comes from the text: the tables take 204652 bytes and the reserve words 256.
static_assert(kFixedBeforeSuspend + kReserve * 4 == 204908, "the section's fixed items");

// Shifts give big-endian bytes whatever the host's byte order: 0x0A0B0C0D is stored as 0A 0B 0C
// 0D.
void put32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v >> 24), at[1] = std::uint8_t(v >> 16), at[2] = std::uint8_t(v >> 8), at[3] = std::uint8_t(v);
}
void put64(std::uint8_t* at, std::uint64_t v) {
    put32(at, std::uint32_t(v >> 32));
    put32(at + 4, std::uint32_t(v));
}
void putFloat(std::uint8_t* at, float f) {
    std::uint32_t bits;
    // Copies the bit pattern; a cast would convert the value, and reading through another pointer
    // type is undefined.
    std::memcpy(&bits, &f, sizeof bits);
    put32(at, bits);
}

class Line {
public:
    // Splitting at whitespace means no word is empty or holds a blank, but a blank or comment line
    // leaves no words at all.
    Line(const std::string& text, int number) : number_(number) {
        std::istringstream in(text);
        std::string w;
        while (in >> w) words_.push_back(w);
    }
    // Needs at least one word, so columns() has to be tested for zero first. The readers below
    // likewise index words_ unchecked and rely on the caller having matched the column count.
    const std::string& item() const { return words_[0]; }
    std::size_t columns() const { return words_.size(); }
    // Returns false in every case, so a caller can report and leave in one return statement.
    bool fail(std::string* error, const std::string& why) const {
        *error = "line " + std::to_string(number_) + ": " + why;
        return false;
    }
    bool number(std::size_t i, std::uint64_t max, std::uint64_t* out, std::string* error) const {
        errno = 0;
        char* end = nullptr;
        const std::string& w = words_[i];
        const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
        // strtoull accepts "-1" and wraps it to a huge value, hence the test for the sign. On
        // overflow it returns the largest value, which would pass when max is UINT64_MAX, so errno
        // decides there. The end test catches "12x" and words without digits.
        if (w.empty() || w[0] == '-' || *end != 0 || errno != 0 || v > max)
            return fail(error, "column " + std::to_string(i + 1) + " (" + w + ") is no number up to " +
                                   std::to_string(max));
        *out = v;
        return true;
    }
    bool signedNumber(std::size_t i, std::int32_t* out, std::string* error) const {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(words_[i].c_str(), &end, 0);
        // The value is parsed wider than 32 bits and tested before the cast, so 2147483648 is
        // refused instead of turning negative.
        if (*end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX)
            return fail(error, "column " + std::to_string(i + 1) + " (" + words_[i] + ") is no 32-bit number");
        *out = std::int32_t(v);
        return true;
    }
    bool real(std::size_t i, float* out, std::string* error) const {
        char* end = nullptr;
        *out = std::strtof(words_[i].c_str(), &end);
        if (*end != 0 || words_[i].empty()) return fail(error, "column " + std::to_string(i + 1) + " is no number");
        // "1e999" and "inf" would be saved as an infinite position.
        if (!std::isfinite(*out))
            return fail(error, "column " + std::to_string(i + 1) + " (" + words_[i] + ") is no finite 32-bit float");
        return true;
    }
    bool name(std::size_t i, std::uint8_t* out, std::string* error) const {
        const std::string& w = words_[i];
        if (w.size() > FixedName::kMaxLength) return fail(error, "the name " + w + " is longer than 15 characters");
        // A lone "-" stands for the empty name, because an empty column cannot be written in text
        // split at whitespace.
        FixedName::encodeForSave(w == "-" ? FixedName{} : FixedName::fromText(w.c_str()), out);
        return true;
    }

private:
    int number_;
    std::vector<std::string> words_;
};

}  // namespace

// Leaves *out untouched until all lines have passed, and sets *error just on failure. An empty
// text is valid and gives 204908 zero bytes.
bool buildSceneSaveSection(const std::string& text, std::vector<std::uint8_t>* out, std::string* error) {
    std::vector<std::uint8_t> fixed(kFixedBeforeSuspend, 0);
    std::vector<std::uint8_t> suspend;
    std::uint32_t reserve[kReserve] = {};
    // Names taken so far in each area, which is also the slot of that area's next rare name.
    std::size_t rareCount[kAreas] = {};
    std::uint32_t rareFlags[kAreas] = {};
    std::set<std::string> seen;
    bool suspendGiven = false;
    std::istringstream in(text);
    std::string raw;
    // Blank and comment lines count too, so the number in a message matches the line in the text.
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::size_t hash = raw.find('#');
        const Line line(hash == std::string::npos ? raw : raw.substr(0, hash), number);
        if (line.columns() == 0) continue;
        const std::string& item = line.item();
        auto columns = [&](std::size_t n) {
            return line.columns() == n ? true
                                       : line.fail(error, item + " takes " + std::to_string(n - 1) + " values, not " +
                                                              std::to_string(line.columns() - 1));
        };
        std::uint64_t index = 0;
        // An entry of a table, once.
        auto entry = [&](std::uint64_t max) {
            if (!line.number(1, max, &index, error)) return false;
            // The key joins the item and the parsed index, so "mob 3" and "mob 0x3" collide while
            // "fao 3" does not. Rare lines are exempt since they repeat their area to append
            // names.
            if (item != "rare" && !seen.insert(item + " " + std::to_string(index)).second)
                return line.fail(error, item + " " + std::to_string(index) + " is given twice");
            return true;
        };
        if (item == "suspend" || item == "suspendhex") {
            if (suspendGiven) return line.fail(error, "the suspend part is given twice");
            suspendGiven = true;
            if (item == "suspend") {
                // index serves as the byte count here, capped at 1048576 before the memory is
                // taken.
                if (!columns(2) || !line.number(1, 1u << 20, &index, error)) return false;
                suspend.assign(std::size_t(index), 0);
                continue;
            }
            // Works from the raw line because the digits may be spread over any number of columns.
            // The 10 is the length of the word "suspendhex", and the comment has to be cut off
            // again.
            std::string hex = raw.substr(raw.find("suspendhex") + 10);
            if (hash != std::string::npos) hex = hex.substr(0, hex.find('#'));
            std::string digits;
            for (char c : hex)
                if (c != ' ' && c != '\t' && c != '\r') digits += c;
            // Without digits the part is empty and accepted. An odd count is refused, since the
            // last byte would lack a half.
            if (digits.size() % 2 != 0 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return line.fail(error, "suspendhex takes pairs of hex digits");
            for (std::size_t i = 0; i < digits.size(); i += 2)
                suspend.push_back(std::uint8_t(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
        } else if (item == "mob" || item == "btscene" || item == "interest") {
            const std::size_t count = item == "interest" ? kInterests : kMobs;
            const std::size_t at = item == "mob" ? kMobAt : item == "btscene" ? kBtAt : kInterestAt;
            // The order matters: entry() sets index before the slot address is formed from it.
            // With 14-byte names, "btscene 2" lands at 53836 + 28 = 53864.
            if (!columns(3) || !entry(count - 1) || !line.name(2, &fixed[at + index * kName], error)) return false;
        } else if (item == "fao") {
            std::uint64_t flag = 0, value = 0, wide = 0;
            if (!columns(6) || !entry(kFaos - 1)) return false;
            std::uint8_t* at = &fixed[kFaoAt + index * kFaoBytes];
            if (!line.name(2, at, error) || !line.number(3, 1, &flag, error) || !line.number(4, 31, &value, error) ||
                !line.number(5, UINT64_MAX, &wide, error))
                return false;
            // The flag is bit 0 and the value bits 1 to 5: flag 1 with value 5 is stored as 11.
            put32(at + kName, std::uint32_t(flag | value << 1));
            put64(at + kName + 4, wide);
        } else if (item == "rare") {
            std::uint64_t enabled = 0;
            if (!columns(4) || !entry(kAreas - 1)) return false;
            // Tested before the slot is taken; a ninth name would run into the next area's slots.
            if (rareCount[index] == kRarePerArea)
                return line.fail(error, "area " + std::to_string(index) + " has eight rare names already");
            const std::size_t k = rareCount[index]++;
            if (!line.name(2, &fixed[kRareAt + (index * kRarePerArea + k) * kName], error) ||
                !line.number(3, 1, &enabled, error))
                return false;
            // Bit k belongs to the name in slot k: three names enabled 1, 0, 1 give the word 5.
            rareFlags[index] |= std::uint32_t(enabled) << k;
        } else if (item == "npc") {
            // 24 columns are the item, the index and 22 values, which fill the 104 bytes without a
            // gap.
            if (!columns(24) || !entry(kNpcs - 1)) return false;
            std::uint8_t* at = &fixed[kNpcAt + index * kNpcBytes];
            std::uint64_t state = 0, counters = 0, v = 0, w0 = 0, w1 = 0;
            std::int32_t word = 0;
            float f = 0.0f;
            if (!line.name(2, at, error) || !line.name(3, at + kName, error) ||
                !line.number(4, 0x00FFFFFFu, &state, error) || !line.number(5, 0x000FFFFFu, &counters, error))
                return false;
            // Offset 28 follows the two 14-byte names.
            put32(at + 28, std::uint32_t(state));
            put32(at + 32, std::uint32_t(counters));
            for (std::size_t k = 0; k < 6; ++k) {
                if (!line.number(6 + k, 0xFFFF, &v, error)) return false;
                // Six big-endian halfwords fill bytes 36 to 47, ending where the signed word
                // starts.
                at[36 + 2 * k] = std::uint8_t(v >> 8), at[37 + 2 * k] = std::uint8_t(v);
            }
            if (!line.signedNumber(12, &word, error) || !line.real(13, &f, error) ||
                !line.number(14, UINT64_MAX, &w0, error) || !line.number(15, UINT64_MAX, &w1, error))
                return false;
            put32(at + 48, std::uint32_t(word));
            putFloat(at + 52, f);
            put64(at + 56, w0);
            put64(at + 64, w1);
            // Eight floats, position then rotation, fill bytes 72 to 103, the end of the entry.
            for (std::size_t k = 0; k < 8; ++k) {
                if (!line.real(16 + k, &f, error)) return false;
                putFloat(at + 72 + 4 * k, f);
            }
        } else if (item == "placement") {
            // The slots are stored in reverse: slot 4 is at offset 0 of the table and slot 0 at 4
            // x 44 = 176.
            if (!columns(8) || !entry(kPlacements - 1)) return false;
            // Slot 4 is written first, slot 0 last.
            std::uint8_t* at = &fixed[kPlacementAt + (kPlacements - 1 - index) * kPlacementBytes];
            float f = 0.0f;
            if (!line.name(2, at, error) || !line.name(3, at + kName, error)) return false;
            for (std::size_t k = 0; k < 4; ++k) {
                if (!line.real(4 + k, &f, error)) return false;
                putFloat(at + 2 * kName + 4 * k, f);
            }
        } else if (item == "reserve") {
            std::uint64_t v = 0;
            if (!columns(3) || !entry(kReserve - 1) || !line.number(2, 0xFFFFFFFFu, &v, error)) return false;
            // Kept aside because its place depends on the suspend length: with 16 suspend bytes,
            // word 0 is at 204652 + 16 = 204668.
            reserve[index] = std::uint32_t(v);
        } else {
            return line.fail(error, "unknown item " + item);
        }
    }
    // Written after the loop, when each area's bits from all its rare lines are together.
    for (std::size_t a = 0; a < kAreas; ++a) put32(&fixed[kFlagsAt + 4 * a], rareFlags[a]);
    // assign drops whatever the caller's vector held; suspend and reserve then follow in that
    // order.
    out->assign(fixed.begin(), fixed.end());
    out->insert(out->end(), suspend.begin(), suspend.end());
    for (std::uint32_t word : reserve) {
        std::uint8_t be[4];
        put32(be, word);
        out->insert(out->end(), be, be + 4);
    }
    return true;
}

}  // namespace vireo::pack
