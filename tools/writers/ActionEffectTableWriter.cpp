/*
 * Builds a table in memory, low byte first: a header of four 32-bit words, then 48 bytes for each
 * item, so two items take 16 + 96 = 112 bytes.
 */
#include <writers/ActionEffectTableWriter.h>

namespace acteffect {

namespace {
void word(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void name(std::vector<std::uint8_t>& out, const std::string& text) {
    for (std::size_t i = 0; i < 16; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
}  // namespace

bool writeActionEffectTable(const std::vector<Item>& items, std::uint32_t word0, std::uint32_t word2,
                            std::vector<std::uint8_t>* out, std::string* why) {
    // Lengths are checked before out is cleared, so a refusal leaves its old contents. A key may
    // fill all 16 bytes, while a resource keeps at least one closing zero.
    for (const Item& item : items) {
        if (item.key.size() > 16) return *why = "key longer than 16 bytes: " + item.key, false;
        if (item.resource.size() > 15) return *why = "resource longer than 15 bytes: " + item.resource, false;
    }
    out->clear();
    word(*out, word0);
    word(*out, static_cast<std::uint32_t>(items.size()));
    word(*out, word2);
    word(*out, 0);
    for (const Item& item : items) {
        name(*out, item.key);
        name(*out, item.resource);
        word(*out, item.leaf);
        for (int i = 0; i < 12; ++i) out->push_back(0);
    }
    return true;
}

}  // namespace acteffect
