/*
 * Turns a block of bytes into owned tables of names, curves, bindings, weights and token streams,
 * refusing it at the first check that fails. Reader decodes words at offsets counted from byte 8
 * and answers whether a range lies inside the block; StreamCheck walks one expression through it
 * by recursive descent. readJointExpression drives both: header, name tables, optional blocks by
 * version, weights and last the records. The joint names have to be read before the records, since
 * StreamCheck refers to the result being filled and tests joint indices against them.
 */
#include <app/common/animation/JointExpressionResource.h>

#include <cstring>

namespace vireo::animation {

namespace {

constexpr std::size_t kBase = 8;
constexpr std::size_t kHeaderBytes = kBase + 80;
constexpr std::size_t kRecordHead = 6 * 4;
constexpr std::size_t kCurveBytes = 48;
constexpr std::size_t kBindingBytes = 16;
constexpr std::size_t kRangeBytes = 8;
// The weight word packs two things: the low 28 bits are the table's offset, and anything above
// them selects the wider row.
constexpr std::uint32_t kWeightOffsetMask = 0x0FFFFFFFu;

// Every read goes through here: offsets count from the base, each is checked against the size.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Whether len bytes at base + offset lie inside the data.
    bool fits(std::int64_t offset, std::uint64_t len) const {
        // The sign is tested before the offset turns unsigned, and the length is compared with
        // what remains after at, so a huge length cannot wrap around. With 100 bytes, offset 80
        // gives at = 88 and 12 bytes remain: length 12 passes, 13 does not.
        if (offset < 0) return false;
        const std::uint64_t at = kBase + std::uint64_t(offset);
        return at <= size_ && len <= size_ - at;
    }
    // Makes no check itself: the caller must have passed fits, or stay inside the header whose
    // size was tested first. Assembling single bytes reads little-endian on any host and needs no
    // alignment.
    std::uint32_t u32(std::int64_t offset) const {
        const std::uint8_t* p = data_ + kBase + offset;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::int32_t s32(std::int64_t offset) const { return std::int32_t(u32(offset)); }
    float f32(std::int64_t offset) const {
        const std::uint32_t bits = u32(offset);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A zero-terminated name at base + offset, inside the data.
    bool name(std::int64_t offset, std::string& out) const {
        if (!fits(offset, 1)) return false;
        const char* begin = reinterpret_cast<const char*>(data_ + kBase + offset);
        const std::size_t room = size_ - kBase - std::size_t(offset);
        const void* end = std::memchr(begin, 0, room);
        if (!end) return false;
        out.assign(begin, static_cast<const char*>(end));
        return true;
    }
    // A table of count s32 name offsets at base + offset.
    const char* names(std::int64_t offset, std::int32_t count, std::vector<std::string>& out, const char* bad) const {
        // A count of zero passes whatever the offset holds. The test precedes the resize, so an
        // oversized count is refused before memory is taken for it.
        if (count < 0 || (count > 0 && !fits(offset, std::uint64_t(count) * 4))) return bad;
        out.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i)
            if (!name(s32(offset + 4 * std::int64_t(i)), out[std::size_t(i)])) return bad;
        return nullptr;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Parses one expression from a word offset, checking every index; at leaves the word that
// ended it (not consumed).
class StreamCheck {
public:
    StreamCheck(const Reader& reader, const JointExpressionData& data, std::int64_t constantTable)
        : r_(reader), data_(data), constants_(constantTable) {}

    // Sum level of the grammar: terms joined by add or subtract, each term being operands joined
    // by multiply or divide, which gives products their precedence. Any word that is no operator
    // ends the expression, so the top level demands no fixed terminator value. For 13 0 14 13 1
    // 20, at is left on the 20.
    const char* expression(std::int64_t& at, std::int32_t depth) {
        if (const char* why = term(at, depth)) return why;
        for (;;) {
            if (!r_.fits(at, 4)) return "an expression runs past the end of the data";
            const std::int32_t w = r_.s32(at);
            if (w != kTokenAdd && w != kTokenSubtract) return nullptr;
            at += 4;
            if (const char* why = term(at, depth)) return why;
        }
    }
    // Highest constant index accepted so far, over all expressions checked with this object; -1
    // leaves the constant table empty.
    std::int32_t maxConstant = -1;

private:
    const char* term(std::int64_t& at, std::int32_t depth) {
        if (const char* why = operand(at, depth)) return why;
        for (;;) {
            if (!r_.fits(at, 4)) return "an expression runs past the end of the data";
            const std::int32_t w = r_.s32(at);
            if (w != kTokenMultiply && w != kTokenDivide) return nullptr;
            at += 4;
            if (const char* why = operand(at, depth)) return why;
        }
    }
    const char* word(std::int64_t& at, std::int32_t& out) {
        if (!r_.fits(at, 4)) return "an expression runs past the end of the data";
        out = r_.s32(at);
        at += 4;
        return nullptr;
    }
    const char* constant(std::int32_t index) {
        if (index < 0 || !r_.fits(constants_ + 4 * std::int64_t(index), 4)) return "a constant index lies past the data";
        if (index > maxConstant) maxConstant = index;
        return nullptr;
    }
    const char* operand(std::int64_t& at, std::int32_t depth) {
        std::int32_t w = 0;
        if (const char* why = word(at, w)) return why;
        // One negation is taken before an operand; a second in a row falls to the default case and
        // is refused.
        if (w == kTokenNegate && (why_ = word(at, w))) return why_;
        std::int32_t a = 0, b = 0;
        switch (w) {
        case kTokenJoint:
            if ((why_ = word(at, a)) || (why_ = word(at, b))) return why_;
            if (a < 0 || std::size_t(a) >= data_.jointNames.size()) return "a joint index lies past the joint table";
            if (b < 1 || b > 12) return "a component lies outside 1-12";
            return nullptr;
        case kTokenConstant:
        case kTokenInput:
            if ((why_ = word(at, a))) return why_;
            return constant(a);
        case kTokenOpen:
            // depth starts at 0, so 32 levels open and the 33rd is refused. Parentheses and
            // functions share the limit, which bounds the recursion the data can cause.
            if (depth >= kJointExpressionMaxNesting) return "expressions nest deeper than 32";
            if ((why_ = expression(at, depth + 1))) return why_;
            if ((why_ = word(at, a))) return why_;
            return a == kTokenClose ? nullptr : "a parenthesis is not closed";
        case kTokenFunction:
            if ((why_ = word(at, a))) return why_;
            if (a != 0 && a != 1) return "a function id is neither 0 nor 1";
            if (depth >= kJointExpressionMaxNesting) return "expressions nest deeper than 32";
            // A function has no closing word: its argument is a whole expression and takes every
            // operator up to the enclosing end. In 26 0 13 1 14 13 2 the addition belongs to the
            // argument.
            return expression(at, depth + 1);
        default:
            return "a word in operand position is no operand";
        }
    }

    const Reader& r_;
    const JointExpressionData& data_;
    std::int64_t constants_;
    const char* why_ = nullptr;
};

}  // namespace

const char* readJointExpression(const std::uint8_t* data, std::size_t size, JointExpressionData& out) {
    out = JointExpressionData{};
    // Passing this lets the fixed header words, offsets -8 to 76, be read below without further
    // checks.
    if (!data || size < kHeaderBytes) return "the header is cut short";
    const Reader r(data, size);
    out.version = r.s32(-8);
    const std::int32_t count = r.s32(-4);
    if (out.version < 3 || out.version > 8) return "the version lies outside 3-8";
    if (count < 0) return "the record count is negative";

    if (const char* why = r.names(r.s32(16), r.s32(20), out.channelNames, "a channel-type name lies outside the data"))
        return why;
    if (const char* why = r.names(r.s32(24), r.s32(28), out.jointNames, "a joint name lies outside the data"))
        return why;

    // Offset 0 stands for no movement block. hasMovement has to be settled here because the
    // version 5 field below depends on it.
    const std::int32_t movement = r.s32(32);
    if (movement != 0) {
        if (!r.fits(movement, 12)) return "the movement block lies outside the data";
        for (int i = 0; i < 3; ++i)
            if (!r.name(r.s32(movement + 4 * i), out.movement[i])) return "a movement sub-block lies outside the data";
        out.hasMovement = true;
        out.movementHundredths = r.f32(36);
    }
    // Words newer than the resource's version are not read; the struct's defaults stay, such as
    // 0.7 for the ground-fit weight in version 3.
    if (out.version >= 4) out.groundFitWeight = r.f32(40);
    if (out.version >= 5 && out.hasMovement) out.tuningAngle = r.f32(44);
    if (out.version >= 6) {
        out.tuningA = r.f32(48);
        out.tuningB = r.f32(52);
    }

    if (out.version >= 7) {
        const std::int32_t curves = r.s32(60), bindings = r.s32(68);
        if (curves < 0 || (curves > 0 && !r.fits(r.s32(56), std::uint64_t(curves) * kCurveBytes)))
            return "the random-curve table lies outside the data";
        if (bindings < 0 || (bindings > 0 && !r.fits(r.s32(64), std::uint64_t(bindings) * kBindingBytes)))
            return "the binding table lies outside the data";
        if (out.version >= 8 && bindings > 0 && !r.fits(r.s32(72), std::uint64_t(bindings) * kRangeBytes))
            return "the binding ranges lie outside the data";
        out.curves.resize(std::size_t(curves));
        for (std::int32_t i = 0; i < curves; ++i) {
            const std::int64_t at = r.s32(56) + std::int64_t(i) * kCurveBytes;
            RandomCurveDefinition& c = out.curves[std::size_t(i)];
            c.mode = r.s32(at);
            c.steps = r.s32(at + 4);
            // The order of this list is the order in the data. Ten floats follow the two integers,
            // so 8 + 10 * 4 = 48 bytes fill the entry.
            float* fields[] = {&c.minimumBase, &c.minimumJitter, &c.maximumBase, &c.maximumJitter,
                               &c.speedLow,    &c.speedHigh,     &c.waitLow,     &c.waitHigh,
                               &c.speedChangeTime, &c.quantum};
            for (int k = 0; k < 10; ++k) *fields[k] = r.f32(at + 8 + 4 * k);
        }
        out.bindings.resize(std::size_t(bindings));
        for (std::int32_t i = 0; i < bindings; ++i) {
            const std::int64_t at = r.s32(64) + std::int64_t(i) * kBindingBytes;
            RandomCurveBinding& b = out.bindings[std::size_t(i)];
            if (!r.name(r.s32(at), b.object) || !r.name(r.s32(at + 4), b.parameter))
                return "a binding name lies outside the data";
            b.curve = r.s32(at + 8);
            if (b.curve < 0 || b.curve >= curves) return "a binding's curve index lies past the curve table";
            // Ranges form a separate table parallel to the bindings: binding 3 takes its low from
            // byte 24 and its high from byte 28 of it. Before version 8 a binding keeps 0 to 1.
            if (out.version >= 8) {
                b.ranged = true;
                b.low = r.f32(r.s32(72) + std::int64_t(i) * kRangeBytes);
                b.high = r.f32(r.s32(72) + std::int64_t(i) * kRangeBytes + 4);
            }
        }
    }

    const std::uint32_t weightWord = r.u32(76);
    const std::uint32_t weightOffset = weightWord & kWeightOffsetMask;
    if (weightOffset != 0) {
        // A word of 0x10000200 gives offset 0x200 and six columns; 0x00000200 gives the same
        // offset and four.
        out.weightColumns = weightWord >= 0x10000000u ? 6 : 4;
        const std::uint64_t bytes = std::uint64_t(count) * std::uint64_t(out.weightColumns) * 4;
        if (!r.fits(weightOffset, bytes)) return "the weight table lies outside the data";
        out.weights.resize(std::size_t(count) * std::size_t(out.weightColumns));
        for (std::size_t i = 0; i < out.weights.size(); ++i) out.weights[i] = r.f32(weightOffset + 4 * std::int64_t(i));
    }

    const std::int64_t constants = r.s32(8);
    StreamCheck check(r, out, constants);
    std::int64_t at = r.s32(0);
    // Each record is at least its head and a one-word operand: a count beyond that cannot fit.
    if (std::uint64_t(count) > size / (kRecordHead + 8)) return "a record lies outside the data";
    out.records.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        JointExpressionRecord& rec = out.records[std::size_t(i)];
        // Records vary in length, so the start of each is known only once the stream before it has
        // been walked.
        if (!r.fits(at, kRecordHead)) return "a record lies outside the data";
        rec.channel = r.s32(at + 4);
        rec.joint = r.s32(at + 12);
        rec.target = r.s32(at + 16);
        if (rec.channel < 0 || std::size_t(rec.channel) >= out.channelNames.size())
            return "a channel-type index lies past the channel table";
        if (rec.joint < 0 || std::size_t(rec.joint) >= out.jointNames.size())
            return "a joint index lies past the joint table";
        if (rec.target < 4 || rec.target > 9) return "a target component lies outside 4-9";
        const char first = out.channelNames[std::size_t(rec.channel)].empty() ? 0 : out.channelNames[std::size_t(rec.channel)][0];
        // Only the first letter of the channel name decides the kind, and only as a capital; any
        // other name, or an empty one, gives 0.
        rec.kind = (first == 'O' || first == 'A' || first == 'C' || first == 'M') ? first : 0;
        const std::int64_t begin = at + std::int64_t(kRecordHead);
        std::int64_t end = begin;
        // With at = 100 the stream begins at 124; after five words of expression end comes back as
        // 144, then moves to 148 past the terminator, so six tokens are kept and the next record
        // starts at 148.
        if (const char* why = check.expression(end, 0)) return why;
        end += 4;  // the terminator, present: the expression checked it fits
        rec.tokens.reserve(std::size_t((end - begin) / 4));
        for (std::int64_t w = begin; w < end; w += 4) rec.tokens.push_back(r.s32(w));
        at = end;
    }
    out.constants.resize(std::size_t(check.maxConstant + 1));
    for (std::int32_t i = 0; i <= check.maxConstant; ++i) out.constants[std::size_t(i)] = r.f32(constants + 4 * std::int64_t(i));
    return nullptr;
}

}  // namespace vireo::animation
