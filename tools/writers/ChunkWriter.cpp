/*
 * Serialises a tree of tagged chunks, depth first, into big-endian bytes, working out sizes and
 * sibling links from the bytes produced. The tree comes out bare from WriteChunk, or behind a
 * 48-byte header from WriteChunkData. A chunk may carry its own size or link, which replaces the
 * computed number but moves no bytes.
 */
#include <writers/ChunkWriter.h>

#include <cstring>

namespace fixtures {

namespace {

void Be32At(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

Bytes Serialise(const Chunk& c) {
    Bytes out(16, 0);
    for (std::size_t i = 0; i < 4 && i < c.tag.size(); ++i) out[i] = std::uint8_t(c.tag[i]);
    Bytes payload = c.payload;
    // With children the payload is cut or zero filled to 16 bytes, so the first child always
    // starts 32 bytes into its parent.
    if (!c.children.empty()) payload.resize(16, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    std::vector<Bytes> kids;
    for (const Chunk& k : c.children) kids.push_back(Serialise(k));
    for (std::size_t i = 0; i < kids.size(); ++i) {
        Bytes& k = kids[i];
        const Chunk& spec = c.children[i];
        // The link is the distance to the next sibling, 0 for the last. Two children with 4-byte
        // payloads take 20 bytes each: the first links by 20, and the parent's size is 16 + 16 +
        // 40 = 72.
        Be32At(k, 12, spec.next ? *spec.next : (i + 1 < kids.size() ? std::uint32_t(k.size()) : 0u));
        out.insert(out.end(), k.begin(), k.end());
    }
    Be32At(out, 8, c.size ? *c.size : std::uint32_t(out.size()));
    return out;
}

}  // namespace

Bytes WriteChunk(const Chunk& chunk) { return Serialise(chunk); }

Chunk MakeChunk(const std::string& tag, Bytes payload, std::vector<Chunk> children) {
    Chunk c;
    c.tag = tag;
    c.payload = std::move(payload);
    c.children = std::move(children);
    return c;
}

void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}

void PutF32(Bytes& b, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(b, bits);
}

void PutText(Bytes& b, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
}

Bytes WriteChunkData(const std::string& kind, std::uint32_t version, bool bigEndianVersion, const Chunk& root) {
    Bytes out(48, 0);
    std::memcpy(out.data(), "VRKT", 4);
    for (std::size_t i = 0; i < 4 && i < kind.size(); ++i) out[4 + i] = std::uint8_t(kind[i]);
    // Only the version's byte order varies, marked by byte 12; the tree stays big-endian.
    if (bigEndianVersion) {
        Be32At(out, 8, version);
        out[12] = 1;
    } else {
        for (int i = 0; i < 4; ++i) out[8 + i] = std::uint8_t(version >> (8 * i));
    }
    const Bytes tree = Serialise(root);
    out.insert(out.end(), tree.begin(), tree.end());
    return out;
}

}  // namespace fixtures
