/*
 * Reads a line-based text into nested groups, sets, items and limits, and flattens the same tree
 * into little-endian bytes. The parser hangs each new element on the last one of its parent level,
 * so line order alone carries the nesting. The writer walks the tree depth first and puts a count
 * ahead of each list, with no offsets in the output. The two functions share only the descriptor,
 * and the range checks on values sit in the parser.
 */
#include <writers/IkTargetLimitWriter.h>
#include <writers/TextWords.h>

#include <cstdlib>

namespace fixtures {

namespace {
// The cast to unsigned makes the shift work on the bit pattern: -2 becomes 0xFFFE and is written
// as FE FF.
void put16(Bytes& out, std::int16_t v) {
    out.push_back(std::uint8_t(std::uint16_t(v) & 0xFF));
    out.push_back(std::uint8_t(std::uint16_t(v) >> 8));
}
// A given value of -1000 means "use the real size". Any other value is written as it stands, cut
// to its low byte, even if it disagrees with the entries that follow: 5 given for two entries
// writes 5.
void count(Bytes& out, int given, std::size_t actual) {
    out.push_back(std::uint8_t(given == -1000 ? int(actual) : given));
}
}  // namespace

// The fixed parts take 8 bytes at the start, then 4 per group and 4 per set. With a four-value
// header an item takes 12 bytes, and a limit takes 48, so one of each makes 76 bytes.
Bytes WriteIkTargetLimits(const IkLimitDesc& desc) {
    Bytes out(4, 0);
    count(out, desc.groupCount, desc.groups.size());
    out.insert(out.end(), 3, 0);
    for (const IkLimitGroupDesc& g : desc.groups) {
        out.push_back(std::uint8_t(g.id));
        count(out, g.setCount, g.sets.size());
        out.insert(out.end(), 2, 0);
        for (const IkLimitSetDesc& s : g.sets) {
            count(out, s.itemCount, s.items.size());
            out.insert(out.end(), 3, 0);
            for (const IkLimitItemDesc& item : s.items) {
                for (std::int16_t h : item.header) put16(out, h);
                count(out, item.limitCount, item.limits.size());
                out.insert(out.end(), 3, 0);
                for (const auto& limit : item.limits)
                    for (std::int16_t v : limit) put16(out, v);
            }
        }
    }
    return out;
}

// Stops at the first bad line, returning false with the message in *error; *out then still holds
// what was read before it. On success *error is left untouched.
bool ParseIkTargetLimitText(const std::string& text, IkLimitDesc* out, std::string* error) {
    *out = IkLimitDesc{};
    for (const TextWords& line : SplitTextWords(text)) {
        const std::vector<std::string>& w = line.words;
        const std::string at = line.at();
        std::vector<long> values;
        // Numbers are converted before the keyword is looked at, so a bad number is reported even
        // on a line with an unknown keyword.
        for (std::size_t k = 1; k < w.size(); ++k) {
            char* end = nullptr;
            const long v = std::strtol(w[k].c_str(), &end, 10);
            // A leftover character such as the x in "12x" leaves *end nonzero. A number too big
            // for long is clamped by strtol and then fails the range test.
            if (!end || *end != 0 || v < -32768 || v > 32767)
                return *error = at + "\"" + w[k] + "\" is no 16-bit number", false;
            values.push_back(v);
        }
        if (w[0] == "group" && values.size() == 1) {
            if (values[0] < -128 || values[0] > 127)
                return *error = at + "a group id is a signed byte", false;
            out->groups.push_back(IkLimitGroupDesc{});
            out->groups.back().id = std::int8_t(values[0]);
        } else if (w[0] == "set" && values.empty()) {
            if (out->groups.empty()) return *error = at + "a set belongs to a group", false;
            out->groups.back().sets.push_back(IkLimitSetDesc{});
        } else if (w[0] == "item" && values.size() == 4) {
            if (out->groups.empty() || out->groups.back().sets.empty())
                return *error = at + "an item belongs to a set", false;
            IkLimitItemDesc item;
            for (int k = 0; k < 4; ++k) item.header[std::size_t(k)] = std::int16_t(values[std::size_t(k)]);
            out->groups.back().sets.back().items.push_back(item);
        } else if (w[0] == "limit" && values.size() == 24) {
            // Tested from the outside in, because back() on an empty vector is undefined.
            if (out->groups.empty() || out->groups.back().sets.empty() ||
                out->groups.back().sets.back().items.empty())
                return *error = at + "a limit belongs to an item", false;
            std::array<std::int16_t, 24> v{};
            for (int k = 0; k < 24; ++k) v[std::size_t(k)] = std::int16_t(values[std::size_t(k)]);
            out->groups.back().sets.back().items.back().limits.push_back(v);
        } else {
            return *error =
                       at + "expected \"group ID\", \"set\", \"item H0 H1 H2 H3\" or \"limit V0 ... V23\"",
                   false;
        }
        // Runs after each line, so only the last group's set list can have grown since the
        // previous test. The 128th group or set is refused.
        if (out->groups.size() > 127 || (!out->groups.empty() && out->groups.back().sets.size() > 127))
            return *error = at + "more than 127 in one list", false;
    }
    return true;
}

}  // namespace fixtures
