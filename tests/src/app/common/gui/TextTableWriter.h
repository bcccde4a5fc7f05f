// Writes GUI text files for tests and fuzz seeds: plain tables (little-endian) and packed
// resources (big-endian) whose units substitute one byte pair, "e " as 0xF0.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vireo::gui::test {

// Lays each file out as a byte vector in memory. plainTable reserves its offset words at the front
// and fills them through putLe, which overwrites four existing bytes, as the strings land. The
// packed makers wrap code streams into units, gather them in a PackedParts and let assemble write
// it out in one pass, since the header needs the counts first. packedSplitText and
// packedSelfMapping build special cases by hand, and setIndexWord patches a finished resource.
inline void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

inline void appendBe(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

inline std::vector<std::uint8_t> plainTable(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The count and two offset words per entry are sized first, so the strings start right behind
    // them. Offsets count from the start of the file: for the single entry {"$greet", "Good day"}
    // the id is at 12, the text at 12 + 7 = 19 and the closing zero at 28.
    std::vector<std::uint8_t> out(4 + 8 * entries.size());
    putLe(out, 0, std::uint32_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        putLe(out, 4 + 8 * i, std::uint32_t(out.size()));
        out.insert(out.end(), entries[i].first.begin(), entries[i].first.end());
        out.push_back(0);
        putLe(out, 8 + 8 * i, std::uint32_t(out.size()));
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
        out.push_back(0);
    }
    out.push_back(0);  // the closing empty string
    return out;
}

constexpr std::uint8_t kPairCode = 0xF0;

// The code stream of bytes with "e " replaced by the pair code.
inline std::vector<std::uint8_t> encode(const std::string& bytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 'e' && i + 1 < bytes.size() && bytes[i + 1] == ' ') {
            out.push_back(kPairCode);
            ++i;
        } else {
            out.push_back(std::uint8_t(bytes[i]));
        }
    }
    return out;
}

// A unit: the pair table's length, the table {0xF0, 'e', ' '} and the code stream.
inline std::vector<std::uint8_t> unit(const std::vector<std::uint8_t>& stream) {
    std::vector<std::uint8_t> out;
    // The 3 counts the table's bytes, not its entries, so the code stream starts 7 bytes into the
    // unit.
    appendBe(out, 3);
    out.push_back(kPairCode);
    out.push_back('e');
    out.push_back(' ');
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// A block offset counts from the start of blocks, not of the file. An index word has the block
// number in its top 8 bits and a position in that block's code stream in the low 24. idBytes is
// the length of the ids after expansion.
struct PackedParts {
    std::vector<std::uint32_t> blockOffsets;
    std::vector<std::uint32_t> index;
    std::vector<std::uint8_t> idUnits;
    std::uint32_t idBytes = 0;
    std::vector<std::uint8_t> blocks;
};

inline std::vector<std::uint8_t> assemble(const PackedParts& p) {
    std::vector<std::uint8_t> out;
    appendBe(out, 0);
    appendBe(out, 1);
    appendBe(out, std::uint32_t(p.index.size()));
    appendBe(out, p.idBytes);
    appendBe(out, std::uint32_t(p.blockOffsets.size()));
    for (std::uint32_t o : p.blockOffsets) appendBe(out, o);
    for (std::uint32_t w : p.index) appendBe(out, w);
    out.insert(out.end(), p.idUnits.begin(), p.idUnits.end());
    out.insert(out.end(), p.blocks.begin(), p.blocks.end());
    return out;
}

inline void addIdUnits(PackedParts* p, const std::string& idBytes) {
    p->idBytes = std::uint32_t(idBytes.size());
    for (std::size_t at = 0; at < idBytes.size(); at += 4096) {
        // A unit must not end inside a pair: split on whole pairs of the output.
        std::string part = idBytes.substr(at, 4096);
        std::vector<std::uint8_t> stream;
        // The size test sees this part alone, so an 'e' at 4095 and a space at 4096 stay two plain
        // bytes in two units.
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (part[i] == 'e' && i + 1 < part.size() && part[i + 1] == ' ') {
                stream.push_back(kPairCode);
                ++i;
            } else {
                stream.push_back(std::uint8_t(part[i]));
            }
        }
        const auto u = unit(stream);
        p->idUnits.insert(p->idUnits.end(), u.begin(), u.end());
    }
}

// Texts sorted by id, spread over blockCount blocks; each text ends with two zeros.
inline std::vector<std::uint8_t> packedResource(std::vector<std::pair<std::string, std::string>> texts,
                                                std::uint32_t blockCount) {
    std::sort(texts.begin(), texts.end());
    PackedParts p;
    std::string ids;
    for (const auto& t : texts) ids += t.first + '\0';
    addIdUnits(&p, ids);
    // Rounds up: 5 texts in 2 blocks split 3 and 2. With 4 texts in 3 blocks the last gets none,
    // yet still has an offset and a unit. blockCount must not be 0.
    const std::size_t perBlock = (texts.size() + blockCount - 1) / blockCount;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        std::vector<std::uint8_t> stream;
        for (std::size_t i = b * perBlock; i < std::min(texts.size(), (b + 1) * perBlock); ++i) {
            // The position counts coded bytes: after "See me" (5 codes and two zeros) the next
            // text in block 1 gets 0x01000007. Words are pushed in the sorted order of the ids, so
            // word n belongs to id n.
            p.index.push_back(b << 24 | std::uint32_t(stream.size()));
            const auto code = encode(texts[i].second + std::string(2, '\0'));
            stream.insert(stream.end(), code.begin(), code.end());
        }
        p.blockOffsets.push_back(std::uint32_t(p.blocks.size()));
        const auto u = unit(stream);
        p.blocks.insert(p.blocks.end(), u.begin(), u.end());
    }
    return assemble(p);
}

// One text whose first part ends block 0 and whose rest is block 1.
inline std::vector<std::uint8_t> packedSplitText(const std::string& id, const std::string& first,
                                                 const std::string& second) {
    PackedParts p;
    addIdUnits(&p, id + '\0');
    p.index.push_back(0);
    p.blockOffsets.push_back(0);
    // No zeros are added here, so the text runs on until the two zeros in block 1.
    const auto b0 = unit(encode(first));
    p.blocks.insert(p.blocks.end(), b0.begin(), b0.end());
    p.blockOffsets.push_back(std::uint32_t(p.blocks.size()));
    const auto b1 = unit(encode(second + std::string(2, '\0')));
    p.blocks.insert(p.blocks.end(), b1.begin(), b1.end());
    return assemble(p);
}

// An id unit whose pair maps 'A' to ('A', 'B'): its expansion never ends.
inline std::vector<std::uint8_t> packedSelfMapping() {
    PackedParts p;
    p.idBytes = 4;
    appendBe(p.idUnits, 3);
    // Three table bytes, then the stream 'A'. It expands to 'A', 'B', whose 'A' expands again, so
    // the output runs past the 4 bytes declared above.
    p.idUnits.push_back('A');
    p.idUnits.push_back('A');
    p.idUnits.push_back('B');
    p.idUnits.push_back('A');
    p.index.push_back(0);
    p.blockOffsets.push_back(0);
    const auto b0 = unit(encode(std::string("x") + std::string(2, '\0')));
    p.blocks.insert(p.blocks.end(), b0.begin(), b0.end());
    return assemble(p);
}

inline void setIndexWord(std::vector<std::uint8_t>* data, std::uint32_t i, std::uint32_t word) {
    const std::uint32_t c = std::uint32_t((*data)[16]) << 24 | std::uint32_t((*data)[17]) << 16 |
                            std::uint32_t((*data)[18]) << 8 | (*data)[19];
    // Skips the five header words and c block offsets: with two blocks, word 1 is at 20 + 8 + 4 =
    // 32. i is not checked against the index size.
    const std::size_t at = 20 + 4 * c + 4 * i;
    for (int k = 0; k < 4; ++k) (*data)[at + k] = std::uint8_t(word >> (8 * (3 - k)));
}

}  // namespace vireo::gui::test
