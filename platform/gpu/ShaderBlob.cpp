// The shader blob reader and writer (format: ShaderBlob.txt).
#include <cstring>
#include <vector>

#include <plat/gpu/Gpu.h>

namespace plat::gpu {

namespace {

// Reads and writes a blob made of little-endian words: a version, a comment token with its length,
// the comment body, the payload and an end token. The body holds a tag, a count, fixed-size
// records and then the names they point to. The three readers all go through body, which checks
// the outer frame, so each can read the first word or the comment without testing the size again.
// writeShaderBlob produces the same layout, and a change to one side needs the other.
constexpr std::uint32_t kVertexVersion = 0xFFFE0300u;
constexpr std::uint32_t kPixelVersion = 0xFFFF0300u;
constexpr std::uint32_t kCommentToken = 0x0000FFFEu;
constexpr std::uint32_t kEndToken = 0x0000FFFFu;
constexpr std::uint32_t kTableTag = 0x42415443u;  // "CTAB"
constexpr std::uint32_t kRecordBytes = 12;

std::uint32_t word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t half(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// The comment body of a well-formed blob, or null.
const std::uint8_t* body(const void* code, std::uint32_t size, std::uint32_t* bodyBytes) {
    const auto* p = static_cast<const std::uint8_t*>(code);
    // Twelve bytes is the smallest frame: version, comment token and end token. It also keeps the
    // subtractions from size below from wrapping.
    if (!p || size < 12 || size % 4) return nullptr;
    const std::uint32_t version = word(p);
    if (version != kVertexVersion && version != kPixelVersion) return nullptr;
    if (word(p + size - 4) != kEndToken) return nullptr;
    const std::uint32_t comment = word(p + 4);
    if ((comment & 0xFFFF) != kCommentToken) return nullptr;
    const std::uint32_t words = comment >> 16;
    // The top bit of the token must be clear, and the comment must fit between the first two words
    // and the end token.
    if (words > 0x7FFF || std::uint64_t(words) * 4 > size - 12) return nullptr;
    *bodyBytes = words * 4;
    return p + 8;
}

}  // namespace

bool shaderBlobPayload(const void* code, std::uint32_t size, std::vector<std::uint32_t>* words) {
    std::uint32_t bytes = 0;
    const std::uint8_t* b = body(code, size, &bytes);
    if (!b || !words) return false;
    const std::uint8_t* from = b + bytes;
    const std::uint8_t* end = static_cast<const std::uint8_t*>(code) + size - 4;
    // Cleared only after the blob has passed, so a refused one leaves the caller's vector as it
    // was.
    words->clear();
    for (; from < end; from += 4) words->push_back(word(from));
    return true;
}

bool isPixelShaderBlob(const void* code, std::uint32_t size) {
    std::uint32_t bytes = 0;
    return body(code, size, &bytes) && word(static_cast<const std::uint8_t*>(code)) == kPixelVersion;
}

std::int32_t readShaderConstants(const void* code, std::uint32_t size, ShaderConstant* out, std::uint32_t capacity) {
    std::uint32_t bytes = 0;
    const std::uint8_t* b = body(code, size, &bytes);
    if (!b || bytes < 8 || word(b) != kTableTag) return -1;
    const std::uint32_t count = word(b + 4);
    // Dividing avoids the overflow that count * 12 could have in 32 bits: a 32-byte body has room
    // for (32 - 8) / 12 = 2 records.
    if (count > (bytes - 8) / kRecordBytes) return -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = b + 8 + i * kRecordBytes;
        const std::uint32_t nameOffset = word(r);
        if (nameOffset >= bytes) return -1;
        // The name must end inside the body, or the copy below would run past it.
        const void* end = std::memchr(b + nameOffset, 0, bytes - nameOffset);
        if (!end) return -1;
        // Goes on instead of stopping, so records beyond the capacity are still checked and the
        // result is the full count. A null out or zero capacity thus asks for the number alone.
        if (i >= capacity || !out) continue;
        ShaderConstant& c = out[i];
        const char* name = reinterpret_cast<const char*>(b + nameOffset);
        if (*name == '$') ++name;
        const std::size_t length = static_cast<const std::uint8_t*>(end) - reinterpret_cast<const std::uint8_t*>(name);
        // A longer name is cut to leave room for the final zero.
        const std::size_t kept = length < sizeof c.name - 1 ? length : sizeof c.name - 1;
        std::memcpy(c.name, name, kept);
        c.name[kept] = 0;
        c.registerSet = half(r + 4);
        c.registerIndex = half(r + 6);
        c.registerCount = half(r + 8);
        c.elements = half(r + 10);
    }
    return std::int32_t(count);
}

std::vector<std::uint8_t> writeShaderBlob(bool pixel, const std::vector<ShaderConstant>& constants,
                                          const std::vector<std::uint32_t>& payload) {
    std::vector<std::uint8_t> b;
    auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
    };
    auto put16 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        v.push_back(std::uint8_t(x));
        v.push_back(std::uint8_t(x >> 8));
    };
    std::vector<std::uint8_t> body;
    put32(body, kTableTag);
    put32(body, std::uint32_t(constants.size()));
    // Name offsets count from the tag, and the names follow the records: with 2 constants the
    // first is at 8 + 24 = 32.
    std::uint32_t nameAt = 8 + kRecordBytes * std::uint32_t(constants.size());
    std::vector<std::uint8_t> names;
    for (const ShaderConstant& c : constants) {
        put32(body, nameAt + std::uint32_t(names.size()));
        put16(body, c.registerSet);
        put16(body, c.registerIndex);
        put16(body, c.registerCount);
        put16(body, c.elements);
        names.insert(names.end(), c.name, c.name + std::strlen(c.name) + 1);
    }
    body.insert(body.end(), names.begin(), names.end());
    while (body.size() % 4) body.push_back(0);
    put32(b, pixel ? kPixelVersion : kVertexVersion);
    // The body was padded to whole words because the token counts words: 48 bytes give 12 in the
    // high half.
    put32(b, kCommentToken | std::uint32_t(body.size() / 4) << 16);
    b.insert(b.end(), body.begin(), body.end());
    for (std::uint32_t w : payload) put32(b, w);
    put32(b, kEndToken);
    return b;
}

}  // namespace plat::gpu
