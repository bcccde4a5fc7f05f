// Writes "Menu" sections of any version 11 revision for the tests, from the section's layout
// note (src/app/common/db/menu/MenuSectionFormat.txt): every field zero except the few a test sets.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::db::test {

// Set the fields a test cares about, then call write for the version and revision wanted; write
// changes nothing, so one image can serve several revisions.
struct MenuSectionImage {
    std::uint8_t slotBytes[8] = {};
    std::string nickname;  // item 11: up to 32 bytes
    std::string oldText;   // item 11: up to 61 bytes
    std::string longText;  // item 13
    std::string shortText;
    std::uint8_t shortTextLanguage = 0;
    std::uint8_t longTextLanguage = 0;
    std::string markedName;     // markedNames[0]
    std::string nicknameSlot0;  // item 15: language 0's 32 bytes
    struct Monster {
        int index;
        std::uint64_t mask;
        std::uint8_t level;
        std::uint16_t kills;
    };
    // One entry per index counts: for a repeated index the last one wins. Indexes outside 0..511
    // are not written.
    std::vector<Monster> monsters;
    std::uint32_t menuFlags = 0;

    std::vector<std::uint8_t> write(std::uint32_t version, std::uint32_t revision) const {
        std::vector<std::uint8_t> b;
        auto u8 = [&](std::uint32_t v) { b.push_back(std::uint8_t(v)); };
        // The high byte goes first, at both widths: 513 becomes 0x02, 0x01.
        auto u16 = [&](std::uint32_t v) { u8(v >> 8), u8(v); };
        auto u32 = [&](std::uint32_t v) { u16(v >> 16), u16(v); };
        auto zeros = [&](std::size_t n) { b.insert(b.end(), n, 0); };
        // Writes exactly n bytes: longer text is cut, shorter filled up with zeros. A text of n
        // bytes gets no terminator, which the tests use to make unterminated fields.
        auto text = [&](const std::string& t, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) u8(i < t.size() ? std::uint8_t(t[i]) : 0);
        };
        auto name = [&](const std::string& t) {
            std::uint8_t out[FixedName::kSaveSize];
            FixedName::encodeForSave(FixedName::fromText(t.c_str()), out);
            b.insert(b.end(), out, out + FixedName::kSaveSize);
        };
        const bool v11 = version >= 11;
        u32(menuFlags);
        zeros(4 + 256 + 8);
        // Every index gets 11 bytes, monster or not: 8 of mask, 1 of level, 2 of kills, 5632 in
        // all.
        for (int i = 0; i < 512; ++i) {
            const Monster* m = nullptr;
            for (const Monster& x : monsters)
                if (x.index == i) m = &x;
            u32(m ? std::uint32_t(m->mask >> 32) : 0);
            u32(m ? std::uint32_t(m->mask) : 0);
            u8(m ? m->level : 0);
            u16(m ? m->kills : 0);
        }
        zeros(132 + 64);
        b.insert(b.end(), slotBytes, slotBytes + 8);
        zeros(64 + 20 + 200 + 2114 + 272);
        text(nickname, 32);
        text(oldText, 61);
        zeros(31280);
        // Blocks added by later revisions stand in file order, before the 48 bytes that end every
        // revision below 14; a revision holds each block up to its own number. Revision 4 is thus
        // 151 + 32 + 8 + 14 = 205 bytes longer than revision 0. Below version 11 none are written.
        if (v11 && revision >= 1) text(longText, 151);
        if (v11 && revision >= 2) zeros(32);
        if (v11 && revision >= 3) zeros(8);
        if (v11 && revision >= 4) zeros(14);
        if (v11 && revision >= 5) text(shortText, 31), u8(shortTextLanguage);
        if (v11 && revision >= 7) text(nicknameSlot0, 32), zeros(480), u8(longTextLanguage);
        if (v11 && revision >= 8) name("");
        if (v11 && revision >= 10) name(markedName), name(""), name(""), name("");
        zeros(48);
        if (v11 && revision >= 14) zeros(36);
        return b;
    }
};

}  // namespace vireo::db::test
