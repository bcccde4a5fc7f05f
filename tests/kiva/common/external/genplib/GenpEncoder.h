// A small GENP writer for test fixtures, written from GENP-format.txt. Each call appends one
// token exactly as named, so tests can also build malformed documents.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends to bytes and returns itself, so calls chain into a document. It does not check that a
// count matches the values after it or that a key has a value: keeping the document well formed,
// or breaking it on purpose, is up to the caller.
class GenpEncoder {
public:
    std::vector<std::uint8_t> bytes;

    GenpEncoder& header(std::uint8_t version = 1) {
        raw("GENP", 4);
        return byte(version);
    }
    GenpEncoder& byte(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    GenpEncoder& raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // High byte first, and bits above the low 16 are dropped: be16(0x12345) writes 23 45. be32
    // relies on this order for its two halves.
    GenpEncoder& be16(std::uint32_t v) { return byte(std::uint8_t(v >> 8)).byte(std::uint8_t(v)); }
    GenpEncoder& be32(std::uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }

    GenpEncoder& nil() { return byte(0x80); }
    GenpEncoder& boolean(bool v) { return byte(v ? 0x81 : 0x82); }
    GenpEncoder& pad() { return byte(0x83); }
    GenpEncoder& end() { return byte(0x85); }
    GenpEncoder& repeat() { return byte(0x86); }
    GenpEncoder& key(const std::string& name) {
        byte(0x84);
        // The + 1 takes in the zero that c_str() ends with, which closes the name in the document.
        raw(name.c_str(), name.size() + 1);
        return *this;
    }
    GenpEncoder& keyId(std::uint32_t id) { return byte(0x87).be32(id); }
    // The shortest integer form of v.
    GenpEncoder& integer(std::int64_t v) {
        if (v >= 0 && v <= 127) return byte(std::uint8_t(v));
        // -32 to -1 become the single bytes 0xE0 to 0xFF: -5 gives 256 - 5 = 0xFB.
        if (v >= -32 && v < 0) return byte(std::uint8_t(256 + v));
        // Only -128 to -33 get this far, since the two lines above took the rest of the range.
        if (v >= -128 && v <= 127) return byte(0x88).byte(std::uint8_t(v));
        if (v >= -32768 && v <= 32767) return byte(0x8A).be16(std::uint16_t(v));
        // Keeps the low 32 bits, so v has to fit in 32 bits to survive.
        return byte(0x8C).be32(std::uint32_t(v));
    }
    GenpEncoder& u8(std::uint8_t v) { return byte(0x89).byte(v); }
    GenpEncoder& i16(std::int16_t v) { return byte(0x8A).be16(std::uint16_t(v)); }
    GenpEncoder& u16(std::uint16_t v) { return byte(0x8B).be16(v); }
    GenpEncoder& i32(std::int32_t v) { return byte(0x8C).be32(std::uint32_t(v)); }
    GenpEncoder& u32(std::uint32_t v) { return byte(0x8D).be32(v); }
    GenpEncoder& unorm8(std::uint8_t v) { return byte(0x8E).byte(v); }
    GenpEncoder& half(std::uint16_t bits) { return byte(0x8F).be16(bits); }
    GenpEncoder& f32(float v) {
        std::uint32_t bits;
        // Copies the bit pattern without converting the number; be32 then fixes the byte order.
        std::memcpy(&bits, &v, sizeof bits);
        return byte(0x90).be32(bits);
    }
    GenpEncoder& text(const std::string& s) {
        byte(0xA6);
        return raw(s.c_str(), s.size() + 1);
    }
    // The shortest header form for a count.
    GenpEncoder& list(std::uint32_t count) {
        // Counts up to 15 sit in the low four bits of the tag: 2 gives 0xC2, while 16 gives 0xA7
        // 0x10.
        if (count < 16) return byte(std::uint8_t(0xC0 + count));
        if (count < 256) return byte(0xA7).byte(std::uint8_t(count));
        if (count < 65536) return byte(0xA8).be16(count);
        return byte(0xA9).be32(count);
    }
    GenpEncoder& dict(std::uint32_t count) {
        if (count < 16) return byte(std::uint8_t(0xD0 + count));
        if (count < 256) return byte(0xAD).byte(std::uint8_t(count));
        if (count < 65536) return byte(0xAE).be16(count);
        return byte(0xAF).be32(count);
    }
    GenpEncoder& blob(const std::string& data) {
        // "abc" becomes 0xB3 and its three bytes. From 256 bytes on, blob32 takes over with flags
        // 0.
        if (data.size() < 16) return byte(std::uint8_t(0xB0 + data.size())).raw(data.data(), data.size());
        if (data.size() < 256) return byte(0xAA).byte(std::uint8_t(data.size())).raw(data.data(), data.size());
        return blob32(data, 0);
    }
    GenpEncoder& blob16(const std::string& data, bool flag) {
        // The flag is the top bit of the size field, so the size must stay below 0x8000. "xy" with
        // the flag writes 80 02.
        return byte(0xAB).be16(std::uint32_t(data.size()) | (flag ? 0x8000u : 0u)).raw(data.data(), data.size());
    }
    // Flags take bits 30 and 31, ignoredBits take 24 to 29, and the size must fit in the 24 bits
    // below. Five bytes with flags 3 and ignoredBits 0x2A give 0xEA000005.
    GenpEncoder& blob32(const std::string& data, std::uint32_t flags, std::uint32_t ignoredBits = 0) {
        return byte(0xAC)
            .be32(std::uint32_t(data.size()) | (flags << 30) | ((ignoredBits & 0x3F) << 24))
            .raw(data.data(), data.size());
    }
};
