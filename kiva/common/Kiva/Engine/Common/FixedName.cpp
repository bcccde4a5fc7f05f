/*
 * Fills, compares, hashes and packs 16-byte names. Equality and emptiness look at all 16 bytes, so
 * the code that fills a name zeroes it first; stray bytes behind a terminator would make equal
 * texts differ. Ordering and hashing both start from the sort key, and saving checks its result by
 * decoding it again.
 */
#include <Kiva/Engine/Common/FixedName.h>

#include <cstring>
#include <string>

#include <plat/os/Process.h>

namespace {

std::uint64_t readBigEndian64(const char* p) {
    std::uint64_t v = 0;
    // The cast matters where char is signed: a byte above 0x7F would be sign-extended and
    // overwrite the higher bytes.
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

char hexDigit(std::uint32_t v) { return static_cast<char>(v < 10 ? '0' + v : 'a' + (v - 10)); }

// Lowercase letters are anything above 0x60; everything else counts as a decimal digit.
std::uint32_t parseHex7(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(p[i]);
        // 'f' is 0x66, less 0x57 gives 15; '7' is 0x37, less 0x30 gives 7.
        v = (v << 4) + (c > 0x60 ? c - 0x57u : c - 0x30u);
    }
    return v;
}

}  // namespace

const char* FixedName::assign(const char* text) {
    std::memset(chars, 0, kSize);
    if (text == nullptr) return nullptr;
    std::size_t i = 0;
    for (; i < kMaxLength && text[i] != '\0'; ++i) chars[i] = text[i];
    return text + i;
}

FixedName& FixedName::clear(FixedName& name) {
    std::memset(name.chars, 0, kSize);
    return name;
}

bool operator==(const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, FixedName::kSize) == 0; }

bool FixedName::isEmpty() const {
    static const char zero[kSize] = {};
    return std::memcmp(chars, zero, kSize) == 0;
}

FixedName::SortKey FixedName::toSortKey(const FixedName& name) {
    return SortKey{readBigEndian64(name.chars), readBigEndian64(name.chars + 8)};
}

std::int32_t FixedName::compare(const FixedName& a, const FixedName& b) {
    // With equal names gone, equal high halves mean that the low halves differ, so the last line
    // needs no case for 0.
    if (a == b) return 0;
    const SortKey ka = toSortKey(a);
    const SortKey kb = toSortKey(b);
    if (ka.high != kb.high) return ka.high < kb.high ? -1 : 1;
    return ka.low < kb.low ? -1 : 1;
}

std::uint32_t FixedName::hash(const FixedName& name) {
    // The words of the sort key as they lie in memory on a little-endian machine.
    const SortKey key = toSortKey(name);
    // The key is big-endian, so w0 holds bytes 4-7, w1 bytes 0-3, w2 bytes 12-15 and w3 bytes
    // 8-11. The empty name hashes to 0.
    const std::uint32_t w0 = static_cast<std::uint32_t>(key.high);
    const std::uint32_t w1 = static_cast<std::uint32_t>(key.high >> 32);
    const std::uint32_t w2 = static_cast<std::uint32_t>(key.low);
    const std::uint32_t w3 = static_cast<std::uint32_t>(key.low >> 32);
    std::uint32_t a = w0;
    a ^= (a >> 5) ^ w1;
    a ^= (a >> 13) ^ w2;
    a ^= (a >> 20) ^ w3;
    return a ^ (a >> 25);
}

bool FixedName::encodeForSave(const FixedName& name, std::uint8_t out[kSaveSize]) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(name.chars);
    for (std::size_t i = 0; i < kSaveSize; ++i) out[i] = in[i] & 0x7F;
    // Bytes 14 and 15 travel in the bit-7 columns, most significant bit first.
    for (int j = 0; j < 7; ++j) {
        // Bit 6 of byte 14 goes to out[0] and bit 0 to out[6]: 'A' (1000001) sets the top bit of
        // those two. Byte 15 uses out[7] to out[13] likewise.
        out[j] |= static_cast<std::uint8_t>(((in[14] >> (6 - j)) & 1) << 7);
        out[7 + j] |= static_cast<std::uint8_t>(((in[15] >> (6 - j)) & 1) << 7);
    }
    // Decoding yields only 7-bit bytes, so this fails exactly when some byte of the name has bit 7
    // set.
    if (decodeForSave(out) == name) return true;
    // A script's text may hold any byte; a save must go on, so the name is refused instead.
    char shown[kSize] = {};
    for (std::size_t i = 0; i < kMaxLength && name.chars[i] != '\0'; ++i)
        shown[i] = static_cast<std::uint8_t>(name.chars[i]) < 0x80 ? name.chars[i] : '?';
    // All zeros is the form that decodes to the empty name.
    std::memset(out, 0, kSaveSize);
    std::string line = "[FixedName] \"";
    line += shown;
    line += "\" holds a non-ASCII byte and cannot be saved: the empty name is saved in its place\n";
    plat::os::debugOutput(line.c_str());
    return false;
}

FixedName FixedName::decodeForSave(const std::uint8_t in[kSaveSize]) {
    FixedName name{};
    auto* out = reinterpret_cast<std::uint8_t*>(name.chars);
    for (std::size_t i = 0; i < kSaveSize; ++i) out[i] = in[i] & 0x7F;
    for (int j = 0; j < 7; ++j) {
        // Bytes 14 and 15 start at 0 and gather one bit per step, undoing the encoder's columns.
        out[14] = static_cast<std::uint8_t>(out[14] | ((in[j] >> 7) << (6 - j)));
        out[15] = static_cast<std::uint8_t>(out[15] | ((in[7 + j] >> 7) << (6 - j)));
    }
    return name;
}

FixedName FixedName::formatHexIdPair(std::uint32_t first, std::uint32_t second) {
    FixedName name{};
    for (int i = 0; i < 7; ++i) {
        // The shifts run from 24 down to 0, so the top four bits are dropped: 0x12345678 becomes
        // "2345678". Seven digits, '_' and seven digits fill 15 characters and leave the last byte
        // 0.
        name.chars[i] = hexDigit((first >> (24 - 4 * i)) & 0xF);
        name.chars[8 + i] = hexDigit((second >> (24 - 4 * i)) & 0xF);
    }
    name.chars[7] = '_';
    return name;
}

// Character 7 is skipped without a look, and both pointers are written unconditionally, so neither
// may be null.
void FixedName::parseHexIdPair(const FixedName& name, std::uint32_t* first, std::uint32_t* second) {
    *first = parseHex7(name.chars);
    *second = parseHex7(name.chars + 8);
}
