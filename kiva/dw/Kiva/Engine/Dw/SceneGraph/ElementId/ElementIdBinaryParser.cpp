/*
 * Reads element records straight from a block the caller keeps, storing only pointers, the count
 * and a version flag. The constructor checks the offsets first and binds the pointers only when
 * all fit, so the accessors follow stored offsets without testing them again. The block's bytes
 * must therefore not change afterwards. A null block_ marks an empty parser, for which Entry and
 * Influence answer null.
 */
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>

#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId {

namespace {

// Copied bytewise because an offset in the block need not be aligned for a 4-byte read.
std::uint32_t U32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::int32_t S32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }
float F32(const unsigned char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// A text that starts inside the block and ends there.
bool TextFits(const unsigned char* block, std::size_t size, std::uint32_t offset) {
    // The offset test comes first, as size - offset would wrap for an offset past the end.
    return offset < size && std::memchr(block + offset, 0, size - offset) != nullptr;
}

// Null, with *why set, when the block holds what it claims.
const char* Check(const unsigned char* b, std::size_t size, std::uint32_t version) {
    if (size < ElementIdBinaryParser::kHeaderSize) return "header";
    std::uint16_t count;
    std::memcpy(&count, b + 48, 2);
    // Summed in 64 bits so that it cannot wrap. Three entries need 64 + 32 * 3 = 160 bytes, and
    // their extra points bring that to 196.
    const std::uint64_t entries = ElementIdBinaryParser::kHeaderSize + std::uint64_t{ElementIdBinaryParser::kEntrySize} * count;
    if (entries > size) return "entries";
    if (version >= 3 && entries + std::uint64_t{ElementIdBinaryParser::kExtraPointSize} * count > size) return "extra points";
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* e = b + ElementIdBinaryParser::kHeaderSize + ElementIdBinaryParser::kEntrySize * i;
        if (!TextFits(b, size, U32(e)) || !TextFits(b, size, U32(e + 4))) return "names";
        const std::uint32_t influence = U32(e + 20);
        // Offset 0 would be the header itself, so it stands for an element without influences;
        // Influence makes the same test.
        if (influence == 0) continue;
        // Widened first, since an offset near the 32-bit limit would wrap to a small sum and pass.
        if (std::uint64_t{influence} + ElementIdBinaryParser::kInfluenceSize > size) return "influence record";
        for (int j = 0; j < 4; ++j) {
            const std::int32_t name = S32(b + influence + 4 * j);
            // A negative name offset is an unused slot and is accepted; GetInfluenceJointName
            // answers null for it.
            if (name >= 0 && !TextFits(b, size, static_cast<std::uint32_t>(name))) return "influence names";
        }
    }
    return nullptr;
}

}  // namespace

ElementIdBinaryParser::ElementIdBinaryParser(const void* block, std::size_t size, const char* name) {
    const auto* b = static_cast<const unsigned char*>(block);
    // Thirteen bytes cover the version at 8 to 11 and the byte at 12, which are read before Check
    // tests for the full header.
    if (!b || size < 13) {
        Log(2, "[ElementId] \"%s\": %zu bytes hold no element-id header; no elements", name ? name : "", size);
        return;
    }
    std::uint32_t version = U32(b + 8);
    if (b[12] != 0) version = __builtin_bswap32(version);
    if (version == 2) {
        // The two messages say that this element-id binary is broken and should be converted
        // again, and that for now its element ids are treated as absent.
        Log(3, "*** このエレメントIDのバイナリはバグってます。再コンバートしてください。");
        Log(3, "*** とりあえずエレメントIDはなかったことになります");
        return;
    }
    if (const char* why = Check(b, size, version)) {
        Log(2, "[ElementId] \"%s\": the %s do not fit its %zu bytes; no elements", name ? name : "", why, size);
        return;
    }
    // The flag and the count must be set before Bind, which uses both to place the extra points
    // after the last entry.
    hasExtraPoints_ = version >= 3;
    std::memcpy(&count_, b + 48, 2);
    Bind(b);
}

void ElementIdBinaryParser::Bind(const unsigned char* block) {
    block_ = block;
    entries_ = block + kHeaderSize;
    extraPoints_ = hasExtraPoints_ ? entries_ + std::size_t{kEntrySize} * count_ : nullptr;
}

// Nothing is checked again and the old count stays in use, so the new place must hold the same
// bytes.
void ElementIdBinaryParser::Rebind(const void* block) {
    if (block_ && block) Bind(static_cast<const unsigned char*>(block));
}

const unsigned char* ElementIdBinaryParser::Entry(std::int32_t i) const {
    if (!block_ || i < 0 || i >= count_) return nullptr;
    return entries_ + std::size_t{kEntrySize} * i;
}

const unsigned char* ElementIdBinaryParser::Influence(std::int32_t i) const {
    const unsigned char* e = Entry(i);
    if (!e || U32(e + 20) == 0) return nullptr;
    return block_ + U32(e + 20);
}

std::int32_t ElementIdBinaryParser::FindElement(const char* name) const {
    // Since 0 is also a valid index, a caller must compare the answer with GetElementCount to
    // notice an empty parser.
    if (!block_) return 0;
    if (!name) return -1;
    // Entries are tried in order, so the first of several equal names wins.
    for (std::int32_t i = 0; i < count_; ++i)
        if (std::strcmp(GetElementName(i), name) == 0) return i;
    return -1;
}

std::uint16_t ElementIdBinaryParser::GetElementCount() const { return block_ ? count_ : 0; }

const char* ElementIdBinaryParser::GetJointName(std::int32_t i) const {
    // An empty parser gives this name for every index, while a filled one answers null out of
    // range.
    if (!block_) return "trans";
    const unsigned char* e = Entry(i);
    return e ? reinterpret_cast<const char*>(block_ + U32(e)) : nullptr;
}

const char* ElementIdBinaryParser::GetElementName(std::int32_t i) const {
    if (!block_) return "";
    const unsigned char* e = Entry(i);
    return e ? reinterpret_cast<const char*>(block_ + U32(e + 4)) : nullptr;
}

Math::Vector ElementIdBinaryParser::GetPosition(std::int32_t i) const {
    const unsigned char* e = Entry(i);
    return e ? Math::Vector(F32(e + 8), F32(e + 12), F32(e + 16), 1.0f) : Math::Vector(0, 0, 0, 1);
}

Math::Vector ElementIdBinaryParser::GetExtraPoint(std::int32_t i) const {
    // A block below version 3 answers the same as an index out of range.
    if (!Entry(i) || !extraPoints_) return Math::Vector(0, 0, 0, 1);
    const unsigned char* p = extraPoints_ + std::size_t{kExtraPointSize} * i;
    return Math::Vector(F32(p), F32(p + 4), F32(p + 8), 1.0f);
}

bool ElementIdBinaryParser::HasInfluences(std::int32_t i) const { return Influence(i) != nullptr; }

const char* ElementIdBinaryParser::GetInfluenceJointName(std::int32_t i, std::int32_t j) const {
    const unsigned char* r = Influence(i);
    if (!r || j < 0 || j > 3) return nullptr;
    const std::int32_t name = S32(r + 4 * j);
    return name < 0 ? nullptr : reinterpret_cast<const char*>(block_ + name);
}

float ElementIdBinaryParser::GetInfluenceWeight(std::int32_t i, std::int32_t j) const {
    const unsigned char* r = Influence(i);
    if (!r || j < 0 || j > 3) return 0.0f;
    // Weights are stored as single bytes: 255 gives 1 and 51 gives 0.2.
    return r[28 + j] / 255.0f;
}

Math::Vector ElementIdBinaryParser::GetInfluencePoint(std::int32_t i) const {
    const unsigned char* r = Influence(i);
    return r ? Math::Vector(F32(r + 16), F32(r + 20), F32(r + 24), 1.0f) : Math::Vector(0, 0, 0, 0);
}

Math::Vector ElementIdBinaryParser::GetInfluenceDirection(std::int32_t i) const {
    const unsigned char* r = Influence(i);
    // The fourth component is 0 because a direction must not be moved by a translation.
    return r ? Math::Vector(F32(r + 32), F32(r + 36), F32(r + 40), 0.0f) : Math::Vector(0, 1, 0, 0);
}

float ElementIdBinaryParser::GetInfluenceFactor(std::int32_t i) const {
    const unsigned char* r = Influence(i);
    return r ? F32(r + 44) : 1.0f;
}

const float* ElementIdBinaryParser::GetPositionData(std::int32_t i) const {
    const unsigned char* e = Entry(i);
    // Points into the block itself, so a pointer fetched earlier does not follow a Rebind.
    return e ? reinterpret_cast<const float*>(e + 8) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId
