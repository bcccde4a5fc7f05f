/*
 * Turns keyed values into one sorted big-endian table: 12 zero bytes, the entry count, then 20
 * bytes an entry, its padded key before its value. Both refusals come before the output is
 * touched, so a failed call leaves it as it was.
 */
#include <writers/CaptionWriter.h>

#include <algorithm>
#include <cstring>

namespace captionfile {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// The key's 16 bytes, zero padded: the order the reader's search compares.
std::string padded(const std::string& key) { return key + std::string(16 - key.size(), '\0'); }

}  // namespace

bool writeCaption(std::vector<Entry> entries, std::vector<std::uint8_t>* out, std::string* why) {
    // This test has to come before any call of padded(), whose 16 - size would wrap round for a
    // longer key.
    for (const Entry& e : entries) {
        if (e.key.size() > 16) {
            *why = "the key " + e.key + " is longer than 16 bytes";
            return false;
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return padded(a.key) < padded(b.key); });
    // Sorting has put equal keys side by side, so comparing neighbours finds every repeat.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (padded(entries[i].key) == padded(entries[i - 1].key)) {
            *why = "the key " + entries[i].key + " is given twice";
            return false;
        }
    }
    out->assign(12, 0);
    put32(*out, std::uint32_t(entries.size()));
    for (const Entry& e : entries) {
        const std::string key = padded(e.key);
        out->insert(out->end(), key.begin(), key.end());
        put32(*out, std::uint32_t(e.value));
    }
    return true;
}

}  // namespace captionfile
