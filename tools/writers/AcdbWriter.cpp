/*
 * Turns a line-based text description into the bytes of a table: an 8-byte head, then 88 bytes for
 * each entry, numbers stored low byte first. ParseAcdbText fills an AcdbDesc from text and
 * WriteAcdb lays one out; neither calls the other, so a description can also be filled in by code.
 */
#include <writers/AcdbWriter.h>
#include <writers/TextWords.h>

#include <cstring>

namespace fixtures {

namespace {
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}
// A 16-character name fills the field with no zero after it; a longer one is cut.
void putName(std::uint8_t* at, const std::string& name) {
    std::memset(at, 0, 16);
    std::memcpy(at, name.data(), name.size() < 16 ? name.size() : 16);
}
}  // namespace

Bytes WriteAcdb(const AcdbDesc& desc) {
    // Bytes not written below keep unreadFill, among them the first four of the head and the gaps
    // within an entry. Two entries make 8 + 176 = 184 bytes.
    Bytes out(8 + 88 * desc.entries.size(), desc.unreadFill);
    // A negative count stands for the real number of entries; any other is written as given, even
    // when it disagrees with them.
    put32(out.data() + 4, desc.count < 0 ? std::uint32_t(desc.entries.size()) : std::uint32_t(desc.count));
    for (std::size_t k = 0; k < desc.entries.size(); ++k) {
        const AcdbEntryDesc& e = desc.entries[k];
        std::uint8_t* at = out.data() + 8 + 88 * k;
        putName(at, e.name);
        putName(at + 16, e.partner);
        std::uint32_t bits;
        std::memcpy(&bits, &e.baseSize, 4);
        put32(at + 36, bits);
        at[46] = e.group;
        at[49] = e.attribute;
        put32(at + 84, e.flags);
    }
    return out;
}

// Stops at the first bad line, leaving in out what the lines before it gave.
bool ParseAcdbText(const std::string& text, AcdbDesc* out, std::string* error) {
    *out = AcdbDesc{};
    for (const TextWords& line : SplitTextWords(text)) {
        const std::vector<std::string>& w = line.words;
        const std::string at = line.at();
        auto number32 = [&](const std::string& s, unsigned long limit, unsigned long* v) {
            std::size_t used = 0;
            *v = std::stoul(s, &used, 0);
            // stoul takes a minus sign and wraps the value, hence the look at the first character.
            // Base 0 lets 0x10 mean 16.
            return used == s.size() && *v <= limit && s[0] != '-';
        };
        try {
            if (w[0] == "entry" && w.size() == 7) {
                AcdbEntryDesc e;
                e.name = w[1] == "-" ? std::string() : w[1];
                e.partner = w[2] == "-" ? std::string() : w[2];
                if (e.name.size() > 16 || e.partner.size() > 16)
                    return *error = at + "a name is longer than 16 characters", false;
                std::size_t used = 0;
                e.baseSize = std::stof(w[3], &used);
                if (used != w[3].size()) return *error = at + "\"" + w[3] + "\" is no float", false;
                unsigned long g = 0, a = 0, f = 0;
                if (!number32(w[4], 255, &g) || !number32(w[5], 255, &a))
                    return *error = at + "the group and attribute are numbers 0..255", false;
                if (!number32(w[6], 0xFFFFFFFFul, &f)) return *error = at + "the flags are a 32-bit number", false;
                e.group = std::uint8_t(g);
                e.attribute = std::uint8_t(a);
                e.flags = std::uint32_t(f);
                out->entries.push_back(e);
            } else if (w[0] == "count" && w.size() == 2) {
                unsigned long c = 0;
                if (!number32(w[1], 0xFFFFFFFFul, &c)) return *error = at + "the count is a 32-bit number", false;
                // Widened to 64 bits so that 0xFFFFFFFF stays positive and is not taken for the
                // negative "use the real number".
                out->count = std::int64_t(c);
            } else {
                return *error = at + "expected \"entry NAME PARTNER BASE GROUP ATTRIBUTE FLAGS\" or \"count N\"",
                       false;
            }
        } catch (const std::exception&) {
            // stoul and stof throw both for text that starts with no number and for one out of
            // range.
            return *error = at + "a value is not a number", false;
        }
    }
    return true;
}

}  // namespace fixtures
