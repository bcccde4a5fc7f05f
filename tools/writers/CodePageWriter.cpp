/*
 * Builds a two-way table between a double-byte code page and UTF-16 by asking iconv about each
 * code. codePageTableCodes fixes which codes are decoded and in what order; buildCodePageTable
 * runs them through iconvDecode, keeps the results as the decode half and turns them round into
 * rows by high byte for the encode half. The decode half stores no codes, so its index is the
 * position in that fixed order.
 */
#include <iconv.h>
#include <writers/CodePageWriter.h>

#include <map>

namespace vireo::writers {

namespace {

const char* iconvName(std::int32_t page) {
    static const char* const kNames[] = {"CP949", "CP936", "CP950"};
    return page >= 0 && page <= 2 ? kNames[page] : nullptr;
}

// The letters A-Z and a-z, then 0x81 up to last: 52 + 126 = 178 trails for 0xFE, 52 + 32 = 84 for
// 0xA0.
std::vector<std::uint8_t> koreanTrails(std::uint32_t last) {
    std::vector<std::uint8_t> t;
    for (std::uint32_t c = 0x41; c <= 0x5A; ++c) t.push_back(std::uint8_t(c));
    for (std::uint32_t c = 0x61; c <= 0x7A; ++c) t.push_back(std::uint8_t(c));
    for (std::uint32_t c = 0x81; c <= last; ++c) t.push_back(std::uint8_t(c));
    return t;
}

void be16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

}  // namespace

std::vector<std::uint16_t> codePageTableCodes(std::int32_t page) {
    std::vector<std::uint16_t> codes;
    auto row = [&](std::uint32_t lead, const std::vector<std::uint8_t>& trails) {
        for (std::uint8_t t : trails) codes.push_back(std::uint16_t(lead << 8 | t));
    };
    std::vector<std::uint8_t> trails;
    // The 94 by 94 block comes first. Leads 0xA1 to 0xC6 return later with only the trails below
    // 0xA1, as the rest are in the block already: 8836 + 5696 + 3192 = 17724 codes, none twice.
    if (page == 0) {
        for (std::uint32_t t = 0xA1; t <= 0xFE; ++t) trails.push_back(std::uint8_t(t));
        for (std::uint32_t lead = 0xA1; lead <= 0xFE; ++lead) row(lead, trails);
        for (std::uint32_t lead = 0x81; lead <= 0xA0; ++lead) row(lead, koreanTrails(0xFE));
        for (std::uint32_t lead = 0xA1; lead <= 0xC6; ++lead) row(lead, koreanTrails(0xA0));
    } else if (page == 1) {
        for (std::uint32_t t = 0x40; t <= 0xFE; ++t)
            if (t != 0x7F) trails.push_back(std::uint8_t(t));
        for (std::uint32_t lead = 0x81; lead <= 0xFE; ++lead) row(lead, trails);
    } else if (page == 2) {
        for (std::uint32_t t = 0x40; t <= 0x7E; ++t) trails.push_back(std::uint8_t(t));
        for (std::uint32_t t = 0xA1; t <= 0xFE; ++t) trails.push_back(std::uint8_t(t));
        for (std::uint32_t lead = 0xA1; lead <= 0xFE; ++lead) row(lead, trails);
    }
    return codes;
}

// Returns 0 for whatever has no answer of exactly one 16-bit unit: no converter, an invalid code,
// input left over, or a surrogate. Opening the converter anew each time means no state carries
// over between codes.
std::uint16_t iconvDecode(std::int32_t page, std::uint16_t code) {
    const char* name = iconvName(page);
    if (!name) return 0;
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1)) return 0;
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 2, outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == std::size_t(-1) || inLeft != 0 || sizeof out - outLeft != 2) return 0;
    const std::uint16_t unit = std::uint16_t(std::uint8_t(out[0]) | std::uint8_t(out[1]) << 8);
    return unit >= 0xD800 && unit <= 0xDFFF ? 0 : unit;
}

bool buildCodePageTable(std::int32_t page, std::vector<std::uint8_t>* out, std::string* error) {
    const char* name = iconvName(page);
    // This trial open reports a missing converter as an error; iconvDecode would answer 0 for it,
    // the same as for an undecodable code.
    iconv_t cd = name ? iconv_open("UTF-16LE", name) : iconv_t(-1);
    if (cd == iconv_t(-1))
        return *error = std::string("iconv has no converter ") + (name ? name : "?"), false;
    iconv_close(cd);
    const std::vector<std::uint16_t> codes = codePageTableCodes(page);
    std::vector<std::uint16_t> decoded;
    std::map<std::uint16_t, std::uint16_t> encode;  // first code of each character
    for (std::uint16_t code : codes) {
        const std::uint16_t unit = iconvDecode(page, code);
        decoded.push_back(unit);
        // emplace keeps the first code when several decode to one character. Units below 0x80,
        // among them the 0 of a failure, and 0xFD00 to 0xFDFF get no encode entry.
        if (unit >= 0x80 && (unit >> 8) != 0xFD) encode.emplace(unit, code);
    }
    std::vector<std::uint8_t> lists, values;
    std::int32_t listOffset[256], valueOffset[256];
    std::uint8_t listLength[256] = {};
    for (std::uint32_t h = 0; h < 256; ++h) {
        listOffset[h] = valueOffset[h] = -1;
        std::vector<std::pair<std::uint8_t, std::uint16_t>> row;
        for (auto it = encode.lower_bound(std::uint16_t(h << 8)); it != encode.end() && (it->first >> 8) == h;
             ++it)
            row.emplace_back(std::uint8_t(it->first), it->second);
        if (row.empty()) continue;
        // Value offsets count 16-bit entries, while list offsets count bytes.
        valueOffset[h] = std::int32_t(values.size() / 2);
        // In a full row the low byte itself indexes the values, so no list is needed. Its list
        // offset stays -1 and its length 0, as 256 would not fit the length byte.
        if (row.size() == 256) {
            for (auto& [low, code] : row) be16(values, code);
            continue;
        }
        listOffset[h] = std::int32_t(lists.size());
        listLength[h] = std::uint8_t(row.size());
        for (auto& [low, code] : row) {
            lists.push_back(low);
            be16(values, code);
        }
    }
    // Offsets are stored as signed 16-bit numbers with -1 for an absent row, so they must stay in
    // the positive half.
    if (lists.size() > 0x7FFF || values.size() / 2 > 0x7FFF)
        return *error = "the encode rows do not fit 16-bit offsets", false;
    out->clear();
    be16(*out, 0);
    be16(*out, std::uint32_t(lists.size()));
    be16(*out, std::uint32_t(values.size() / 2));
    out->insert(out->end(), lists.begin(), lists.end());
    out->insert(out->end(), values.begin(), values.end());
    for (std::int32_t v : listOffset) be16(*out, std::uint32_t(std::uint16_t(std::int16_t(v))));
    for (std::int32_t v : valueOffset) be16(*out, std::uint32_t(std::uint16_t(std::int16_t(v))));
    out->insert(out->end(), listLength, listLength + 256);
    for (std::uint16_t unit : decoded) be16(*out, unit);
    return true;
}

}  // namespace vireo::writers
