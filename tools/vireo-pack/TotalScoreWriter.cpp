/*
 * Turns the text form of the total battle score into big-endian bytes, and checks such bytes on
 * their own. The builder collects the entries while it reads and writes nothing until the last
 * line has passed, because the total and the count come before the entries. A refused line
 * therefore leaves the output vector as it was. The checker shares just the entry limit and the
 * byte order with the builder.
 */
#include "TotalScoreWriter.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>

namespace vireo::pack {
namespace {
constexpr std::size_t kMaxEntries = 20;

// Base 0 lets a word be decimal, hexadecimal or octal: "0x10" gives 16 and "010" gives 8. Trailing
// characters refuse it, so "12a" fails with the same answer as a value out of range.
bool parseInt32(const std::string& word, std::int32_t* out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    *out = std::int32_t(v);
    return true;
}

void putBe32(std::vector<std::uint8_t>* out, std::int32_t value) {
    const std::uint32_t v = std::uint32_t(value);
    for (int s = 24; s >= 0; s -= 8) out->push_back(std::uint8_t(v >> s));
}

std::uint32_t getBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

bool buildTotalScoreSection(const std::string& text, std::vector<std::uint8_t>* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    std::vector<std::pair<std::int32_t, std::int32_t>> entries;
    std::set<std::int32_t> ids;
    bool haveTotal = false;
    std::int32_t total = 0;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (w[0] == "battle" && w.size() == 3) {
            std::int32_t id = 0, score = 0;
            if (!parseInt32(w[1], &id) || !parseInt32(w[2], &score)) {
                *error = where + "a value outside 32 bits";
                return false;
            }
            if (!ids.insert(id).second) {
                *error = where + "battle " + w[1] + " given twice";
                return false;
            }
            if (entries.size() == kMaxEntries) {
                *error = where + "more than 20 battles";
                return false;
            }
            entries.emplace_back(id, score);
        } else if (w[0] == "total" && w.size() == 2) {
            if (!parseInt32(w[1], &total)) {
                *error = where + "a value outside 32 bits";
                return false;
            }
            // A later total line replaces an earlier one.
            haveTotal = true;
        } else {
            *error = where + "an unknown item or a wrong number of columns: " + line;
            return false;
        }
    }
    if (!haveTotal) {
        // Summed unsigned so that a large sum wraps instead of overflowing a signed value:
        // 2147483647 + 1 is stored as -2147483648.
        std::uint32_t sum = 0;
        for (const auto& e : entries) sum += std::uint32_t(e.second);
        total = std::int32_t(sum);
    }
    out->clear();
    putBe32(out, total);
    putBe32(out, std::int32_t(entries.size()));
    for (const auto& e : entries) {
        putBe32(out, e.first);
        putBe32(out, e.second);
    }
    return true;
}

const char* checkTotalScoreSection(const std::uint8_t* bytes, std::size_t size) {
    if (size < 8) return "shorter than its two words";
    if ((size - 8) % 8 != 0) return "not whole entries";
    const std::uint32_t count = getBe32(bytes + 4);
    // Tested before the multiplication below, which then stays small. A count of 2 needs exactly
    // 24 bytes.
    if (count > kMaxEntries) return "more than 20 entries";
    if (std::size_t(count) * 8 + 8 != size) return "the count does not match the entries";
    return nullptr;
}

}  // namespace vireo::pack
