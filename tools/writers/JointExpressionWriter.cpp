/*
 * Serialises a Resource into one little-endian block: 8 leading bytes, an 80-byte header, then the
 * sections in a fixed order. The header is reserved as zeros first and patched as each section's
 * place becomes known. Offsets stored in the block count from the end of the leading 8 bytes,
 * while the positions returned in Written index the whole byte vector, so the two differ by kBase.
 */
#include <writers/JointExpressionWriter.h>

#include <cstring>

namespace jointexpr {

namespace {
constexpr std::size_t kBase = 8;

// Refers to the vector itself, so appends through it mix freely with direct resizes of the same
// bytes. u32 and its relatives append; put32 and putF overwrite, and need the space to exist
// already.
struct Out {
    std::vector<std::uint8_t>& b;
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    }
    void s32(std::int32_t v) { u32(std::uint32_t(v)); }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    void putF(std::size_t at, float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(at, v);
    }
    // The offset of the current end from the base.
    std::uint32_t here() const { return std::uint32_t(b.size() - kBase); }
    void text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
};
}  // namespace

Written WriteJointExpression(const Resource& r) {
    Written w;
    Out o{w.bytes};
    o.s32(r.version);
    o.s32(std::int32_t(r.records.size()));
    w.bytes.resize(kBase + 80, 0);
    auto field = [&](std::size_t at, std::uint32_t v) { o.put32(kBase + at, v); };

    w.records = w.bytes.size();
    // With the header in place this section starts at index 88, and the stored offset is 80.
    field(0, o.here());
    // Six words, the tokens and a terminator: a record with three tokens takes 24 + 12 + 4 = 40
    // bytes. No length is stored, so the terminator is what marks the end.
    for (const Record& rec : r.records) {
        o.s32(0);
        o.s32(rec.channel);
        o.s32(0);
        o.s32(rec.joint);
        o.s32(rec.target);
        o.s32(0);
        for (const std::int32_t t : rec.tokens) o.s32(t);
        o.s32(kTerminator);
    }
    w.constants = w.bytes.size();
    field(8, o.here());
    for (const float c : r.constants) o.f32(c);

    // Writes a row of offset slots followed by the texts they point to. The slots are kept as an
    // index because text() can reallocate the bytes. For "a" and "bc" with slots at offset S, the
    // slots hold S + 8 and S + 10.
    auto table = [&](const std::vector<std::string>& names, std::size_t offsetField, std::size_t countField,
                     std::size_t& where) {
        where = w.bytes.size();
        field(offsetField, o.here());
        field(countField, std::uint32_t(names.size()));
        const std::size_t slots = w.bytes.size();
        w.bytes.resize(w.bytes.size() + 4 * names.size(), 0);
        for (std::size_t i = 0; i < names.size(); ++i) {
            o.put32(slots + 4 * i, o.here());
            o.text(names[i]);
        }
    };
    table(r.channelNames, 16, 20, w.channelTable);
    w.names = w.channelTable + 4 * r.channelNames.size();
    table(r.jointNames, 24, 28, w.jointTable);

    // Without movement the header word at 32 keeps its zero from the resize.
    if (r.movement) {
        field(32, o.here());
        const std::size_t slots = w.bytes.size();
        w.bytes.resize(w.bytes.size() + 12, 0);
        for (int i = 0; i < 3; ++i) {
            o.put32(slots + 4 * std::size_t(i), o.here());
            o.text(r.movementNames[i]);
        }
    }
    // putF takes an index into the whole vector, so kBase is added here, which field() does by
    // itself.
    o.putF(kBase + 36, r.movementHundredths);
    o.putF(kBase + 40, r.groundFitWeight);
    o.putF(kBase + 44, r.tuningAngle);
    o.putF(kBase + 48, r.tuningA);
    o.putF(kBase + 52, r.tuningB);

    while (w.bytes.size() % 4) w.bytes.push_back(0);
    // The padding just before aligns both the index and the stored offset, since kBase is itself a
    // multiple of four.
    w.curves = w.bytes.size();
    field(56, o.here());
    field(60, std::uint32_t(r.curves.size()));
    for (const Curve& c : r.curves) {
        o.s32(c.mode);
        o.s32(c.steps);
        for (const float f : {c.minimumBase, c.minimumJitter, c.maximumBase, c.maximumJitter, c.speedLow, c.speedHigh,
                              c.waitLow, c.waitHigh, c.speedChangeTime, c.quantum})
            o.f32(f);
    }
    w.bindings = w.bytes.size();
    field(64, o.here());
    field(68, std::uint32_t(r.bindings.size()));
    const std::size_t bindingSlots = w.bytes.size();
    // Each 16-byte slot gets the object offset, the parameter offset and the curve number; the
    // last word stays zero. The slots are filled in a second loop because the texts come after all
    // the low/high pairs.
    w.bytes.resize(w.bytes.size() + 16 * r.bindings.size(), 0);
    field(72, o.here());
    for (const Binding& b : r.bindings) {
        o.f32(b.low);
        o.f32(b.high);
    }
    for (std::size_t i = 0; i < r.bindings.size(); ++i) {
        o.put32(bindingSlots + 16 * i, o.here());
        o.text(r.bindings[i].object);
        o.put32(bindingSlots + 16 * i + 4, o.here());
        o.text(r.bindings[i].parameter);
        o.put32(bindingSlots + 16 * i + 8, std::uint32_t(r.bindings[i].curve));
    }
    while (w.bytes.size() % 4) w.bytes.push_back(0);
    if (r.weightColumns > 0) {
        w.weights = w.bytes.size();
        // Bit 28 of the offset word marks six columns, so the offset itself has to stay below
        // 0x10000000 to be told apart from it. With no columns the word stays zero.
        field(76, o.here() | (r.weightColumns == 6 ? 0x10000000u : 0u));
        for (const float f : r.weights) o.f32(f);
    }
    return w;
}

}  // namespace jointexpr
