/*
 * Lays out a block of elements in a fixed order: 64-byte header, 32-byte entries, 12-byte extras
 * from version 3 on, 48-byte influence records, then strings, padded to 16 bytes. Write sizes
 * everything before the strings at once and fills it in place, while its text helper appends
 * strings and returns their offsets from the block's start. InfluenceOffset repeats the same size
 * sums, so the two must change together.
 */
#include <writers/ElementIdWriter.h>

#include <cstring>

namespace elbtest {

namespace {

void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void PutF(std::vector<unsigned char>& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

std::size_t TablesEnd(const ElementIds& ids) {
    const std::size_t c = ids.elements.size();
    return 64 + 32 * c + (ids.version >= 3 ? 12 * c : 0);
}

}  // namespace

// Returns 0 for an element without influences, which no record can have as its offset because the
// header comes first. With two influenced elements at version 3 the tables end at 64 + 64 + 24 =
// 152, so the records lie at 152 and 200 and the strings start at 248.
std::uint32_t InfluenceOffset(const ElementIds& ids, std::size_t i) {
    if (!ids.elements[i].influences) return 0;
    std::size_t at = (TablesEnd(ids) + 3) / 4 * 4;
    for (std::size_t k = 0; k < i; ++k)
        if (ids.elements[k].influences) at += 48;
    return std::uint32_t(at);
}

std::vector<unsigned char> Write(const ElementIds& ids) {
    const std::size_t c = ids.elements.size();
    std::size_t end = (TablesEnd(ids) + 3) / 4 * 4;
    for (const Element& e : ids.elements) end += e.influences ? 48 : 0;
    std::vector<unsigned char> b(end, 0);
    std::memcpy(b.data(), "ELEMENTS", 8);
    const std::uint32_t v = ids.version;
    // Put32 writes low byte first, so swapping beforehand gives a big-endian version; the other
    // numbers stay little-endian.
    Put32(b, 8, ids.bigEndianVersion ? __builtin_bswap32(v) : v);
    b[12] = ids.bigEndianVersion ? 1 : 0;
    b[48] = std::uint8_t(c);
    b[49] = std::uint8_t(c >> 8);
    auto text = [&](const std::string& s) {
        const std::uint32_t at = std::uint32_t(b.size());
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return at;
    };
    for (std::size_t i = 0; i < c; ++i) {
        const Element& e = ids.elements[i];
        const std::size_t entry = 64 + 32 * i;
        Put32(b, entry, text(e.joint));
        Put32(b, entry + 4, text(e.name));
        for (int k = 0; k < 3; ++k) PutF(b, entry + 8 + 4 * k, e.position[k]);
        if (ids.version >= 3)
            for (int k = 0; k < 3; ++k) PutF(b, 64 + 32 * c + 12 * i + 4 * k, e.extra[k]);
        const std::uint32_t inf = InfluenceOffset(ids, i);
        Put32(b, entry + 20, inf);
        if (!inf) continue;
        // An empty joint slot is stored as all ones instead of a string offset.
        for (int j = 0; j < 4; ++j)
            Put32(b, inf + 4 * j, e.influenceJoints[j].empty() ? 0xFFFFFFFFu : text(e.influenceJoints[j]));
        for (int k = 0; k < 3; ++k) PutF(b, inf + 16 + 4 * k, e.point[k]);
        for (int j = 0; j < 4; ++j) b[inf + 28 + j] = e.weights[j];
        for (int k = 0; k < 3; ++k) PutF(b, inf + 32 + 4 * k, e.direction[k]);
        PutF(b, inf + 44, e.factor);
    }
    b.resize((b.size() + 15) / 16 * 16, 0);
    return b;
}

}  // namespace elbtest
