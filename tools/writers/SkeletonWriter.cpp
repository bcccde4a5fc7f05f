/*
 * Writes a skeleton file image in either byte order, and offers small builders for the records and
 * joint chains that go into it. Records are lists of typed fields, so the byte order is chosen
 * only when Out emits them. Locate computes where the parts will land, and Write uses it for the
 * header; the two must agree on every size. Poke32 changes a word in an image that is already
 * written.
 */
#include <writers/SkeletonWriter.h>

#include <cstring>
#include <map>

namespace skltest {

Field U(std::uint32_t v) { return {Field::kWord, v}; }
Field I(std::int32_t v) { return {Field::kWord, static_cast<std::uint32_t>(v)}; }
Field F(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {Field::kWord, bits};
}
Field H(std::uint16_t v) { return {Field::kHalf, v}; }
// Packs b0 into the low byte. Out::Put sends these fields low byte first in both byte orders, so
// the four bytes appear in the file as given.
Field Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return {Field::kBytes, std::uint32_t(b0) | std::uint32_t(b1) << 8 | std::uint32_t(b2) << 16 | std::uint32_t(b3) << 24};
}
void Vec(Record& r, float x, float y, float z, float w) {
    r.push_back(F(x));
    r.push_back(F(y));
    r.push_back(F(z));
    r.push_back(F(w));
}
// Has to match what Out::Put emits for each kind, because Locate derives offsets from it.
std::size_t RecordSize(const Record& r) {
    std::size_t n = 0;
    for (const Field& f : r) n += f.kind == Field::kHalf ? 2 : 4;
    return n;
}
// Adds whole words, so a 6-byte record padded to 8 ends up with 10 bytes. A record that is already
// long enough is left alone.
void PadTo(Record& r, std::size_t bytes) {
    while (RecordSize(r) < bytes) r.push_back(U(0));
}

namespace {

struct Out {
    std::vector<unsigned char> bytes;
    bool big;
    void Word(std::uint32_t v) {
        // The shift picks the byte for position i: with big set, i = 0 takes bits 24 to 31.
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
    }
    void Half(std::uint16_t v) {
        bytes.push_back(std::uint8_t(big ? v >> 8 : v));
        bytes.push_back(std::uint8_t(big ? v : v >> 8));
    }
    void Put(const Record& r) {
        for (const Field& f : r) {
            if (f.kind == Field::kWord) Word(f.value);
            else if (f.kind == Field::kHalf) Half(std::uint16_t(f.value));
            else
                for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(f.value >> (8 * i)));
        }
    }
    void Float(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Word(bits);
    }
};

// Counterpart of the block Write emits under the same version test: four count words, then the
// three lists.
std::size_t ExtraSize(const Skeleton& s) {
    if (s.version <= 7000) return 0;
    std::size_t n = 16;
    for (const auto* list : {&s.inputs, &s.operators, &s.drivers})
        for (const Record& r : *list) n += RecordSize(r);
    return n;
}

}  // namespace

// Offsets count from the start of the file. Two nodes put extra at 80 + 352 = 432 and, without
// inputs, operators at 448. The operators and drivers offsets mean something only for versions
// above 7000, where that block is written.
Offsets Locate(const Skeleton& s) {
    Offsets o{};
    o.nodes = 64 + 16;
    o.extra = o.nodes + 176 * s.nodes.size();
    o.operators = o.extra + 16;
    for (const Record& r : s.inputs) o.operators += RecordSize(r);
    o.drivers = o.operators;
    for (const Record& r : s.operators) o.drivers += RecordSize(r);
    o.names = o.extra + ExtraSize(s);
    return o;
}

std::vector<unsigned char> Write(const Skeleton& s) {
    std::vector<std::string> names;
    std::map<std::string, std::uint32_t> index;
    // Gives each distinct string an index in order of first use, and repeated strings share one.
    auto nameOf = [&](const std::string& text) {
        auto it = index.find(text);
        if (it != index.end()) return it->second;
        names.push_back(text);
        return index[text] = std::uint32_t(names.size() - 1);
    };
    // All strings are gathered before the header is written, since it holds their count. The later
    // nameOf calls then only look up; a string first met there would make that count wrong.
    for (const Node& n : s.nodes) nameOf(n.name), nameOf(n.second), nameOf(n.type);
    const Offsets at = Locate(s);

    Out out{{}, s.bigEndian};
    out.bytes.insert(out.bytes.end(), {'V', 'R', 'K', 'T', 'S', 'K', 'L', ' '});
    out.Word(s.version);
    out.bytes.push_back(s.bigEndian ? 1 : 0);
    out.bytes.push_back(0);
    // Goes through Half, so it reads 12 34 in a big-endian file and 34 12 in a little-endian one.
    out.Half(0x1234);
    for (std::uint64_t v : {0x0102030405060708ull, 0x090A0B0C0D0E0F10ull}) {  // two 8-byte units
        // Word order follows byte order as well: the high half comes first in a big-endian file,
        // so each value is stored as one true 64-bit number.
        out.Word(std::uint32_t(v >> (s.bigEndian ? 32 : 0)));
        out.Word(std::uint32_t(v >> (s.bigEndian ? 0 : 32)));
    }
    out.bytes.resize(48, 0);
    out.Word(1);                                      // E
    // Relative to the first node at 80, not to the start of the file.
    out.Word(std::uint32_t(at.names - at.nodes));     // name block from the first node
    out.Word(std::uint32_t(names.size()));
    out.Word(0);
    out.Word(0xAAAA);                                 // section entry
    out.Word(0xBBBB);
    out.Word(std::uint32_t(176 * s.nodes.size()));
    out.bytes.insert(out.bytes.end(), {0xC1, 0xC2, 0xC3, 0xC4});  // unconverted word
    // Each node must take exactly 176 bytes, the stride used by Locate and the section entry. The
    // fixed fields take 136, which leaves ten floats for translation, rotation and scale together.
    for (const Node& n : s.nodes) {
        out.Word(nameOf(n.name));
        out.Word(nameOf(n.second));
        out.Word(nameOf(n.type));
        out.Word(n.value);
        for (float v : n.translation) out.Float(v);
        for (float v : n.rotation) out.Float(v);
        for (float v : n.scale) out.Float(v);
        out.Word(static_cast<std::uint32_t>(n.parent));
        // With those ten floats in place, this word and the next two each hold their own offset
        // within the node, as do the six at its end, from 152 to 172.
        out.Word(60);
        out.Word(64);
        out.Word(68);
        out.Word(n.flags);
        out.Word(n.jointId);
        out.Word(n.word80);
        out.Float(0.5f);
        // Indices 0, 5, 10 and 15 are the diagonal, so this writes an identity matrix.
        for (int i = 0; i < 16; ++i) out.Float(i % 5 == 0 ? 1.0f : 0.0f);
        for (int i = 0; i < 6; ++i) out.Word(152 + 4 * i);
    }
    if (s.version > 7000) {
        out.Word(std::uint32_t(s.inputs.size()));
        out.Word(std::uint32_t(s.operators.size()));
        out.Word(std::uint32_t(s.drivers.size()));
        out.Word(0);
        for (const auto* list : {&s.inputs, &s.operators, &s.drivers})
            for (const Record& r : *list) out.Put(r);
    }
    // Zero-terminated and in index order, so the string with index k is found by passing k
    // terminators.
    for (const std::string& text : names) {
        out.bytes.insert(out.bytes.end(), text.begin(), text.end());
        out.bytes.push_back(0);
    }
    return out.bytes;
}

// Each joint hangs from the one before it, which gives the root parent -1, and sits one unit along
// the first axis from it. An n of 0 or less gives no nodes.
Skeleton Chain(int n) {
    Skeleton s;
    for (int i = 0; i < n; ++i) {
        Node node;
        node.name = "j" + std::to_string(i);
        node.type = i == 0 ? "JointRootNode" : "NullNode";
        node.parent = i - 1;
        node.translation[0] = i == 0 ? 0.0f : 1.0f;
        node.jointId = std::uint32_t(i);
        s.nodes.push_back(node);
    }
    return s;
}

// Four words and four vectors make 80 bytes. The words are stored in the order c, d, blend, a.
Record Input(std::int32_t c, std::int32_t d, float blend, std::int32_t a, const float o[4], const float q[4],
             const float v1[4], const float v2[4]) {
    Record r{I(c), I(d), F(blend), I(a)};
    for (const float* v : {o, q, v1, v2}) Vec(r, v[0], v[1], v[2], v[3]);
    return r;
}

Record OperatorHeader(std::int32_t id, std::uint32_t kind, std::int32_t target) { return {I(id), U(kind), I(target), U(0)}; }

// Four halves and two words, 16 bytes in all.
Record Driver(std::uint16_t input, std::uint16_t channel, std::uint16_t operatorId, std::uint16_t target,
              std::uint32_t curve) {
    return {H(input), H(channel), H(operatorId), H(target), U(curve), U(0)};
}

// Overwrites four existing bytes. big must match the order the image was written in.
void Poke32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
}

}  // namespace skltest
