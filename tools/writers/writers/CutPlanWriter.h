// Builds cut sound plans ("!!cutsndrsinf" entries) for the tests and vireo-pack cutpack, as the
// format description beside the reader lays them out: big-endian words, 40-byte block records,
// 40-byte (version 4 and later) or 36-byte (version 3) resource records, then the link records.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cutplan {

struct Resource {
    std::int32_t language = 1;
    std::string name;
    std::uint32_t time = 0;
    bool resident = false;
    // Dropped without notice when the plan is written as version 3, whose records have no word for
    // it.
    bool preload = false;
};

struct Block {
    std::string name;
    std::int32_t id = 0;
    std::uint32_t start = 0, end = 0;
    std::vector<Resource> resources;
    std::vector<std::int32_t> links;
};

struct Plan {
    // Text digits, not a number; all three bytes are written, so a third character leaves no zero
    // after it.
    char version[3] = {'4', 0, 0};
    bool holdAll = false;
    std::vector<Block> blocks;
};

inline void word(std::vector<std::uint8_t>* out, std::uint32_t w) {
    for (int s = 24; s >= 0; s -= 8) out->push_back(std::uint8_t(w >> s));
}
// Longer text is cut at 16 bytes, and a text of exactly 16 gets no terminating zero.
inline void name(std::vector<std::uint8_t>* out, const std::string& text) {
    std::uint8_t field[16] = {};
    std::memcpy(field, text.data(), text.size() < 16 ? text.size() : 16);
    out->insert(out->end(), field, field + 16);
}

inline std::vector<std::uint8_t> write(const Plan& plan) {
    std::vector<std::uint8_t> out = {'S', 'R', 'B', 0, 0, 0, 0, 0};
    for (char c : plan.version) out.push_back(std::uint8_t(c));
    // The tag and version fill 11 bytes; five zeros bring the first word to offset 16 and the
    // first block to 24.
    out.resize(16, 0);
    // The second byte must be zero too, so "31" gets the longer resource records.
    const bool v3 = plan.version[0] == '3' && plan.version[1] == 0;
    word(&out, plan.holdAll ? 1 : 0);
    word(&out, std::uint32_t(plan.blocks.size()));
    for (const Block& b : plan.blocks) {
        name(&out, b.name);
        word(&out, std::uint32_t(b.id));
        word(&out, b.start);
        word(&out, b.end);
        word(&out, 0);
        word(&out, 0);
        // This count is what locates the next block, since the resources follow inline: with two
        // version 4 resources it starts 40 + 2 * 40 = 120 bytes on.
        word(&out, std::uint32_t(b.resources.size()));
        for (const Resource& r : b.resources) {
            word(&out, std::uint32_t(r.language));
            name(&out, r.name);
            word(&out, r.time);
            word(&out, 0);
            word(&out, r.resident ? 1 : 0);
            word(&out, 0);
            if (!v3) word(&out, r.preload ? 1 : 0);
        }
    }
    // A second pass, because link records come after the last block's resources. A block without
    // links still writes its id and a zero count, 8 bytes.
    for (const Block& b : plan.blocks) {
        word(&out, std::uint32_t(b.id));
        word(&out, std::uint32_t(b.links.size()));
        for (std::int32_t l : b.links) word(&out, std::uint32_t(l));
    }
    return out;
}

}  // namespace cutplan
