/*
 * Decodes the screen environment settings of a layout record and makes the overlap body of its
 * volume. Blocks are reached through pointers in the record, and newer ones count only when the
 * record version, a tag and the block's own version fit; otherwise the getters answer zeros or the
 * caller's default. Setup copies three of the blocks into views and requests the texture named by
 * block L, which BindResources and UnbindResources later replace or give up. The instance's
 * property turns the placed volume into a matrix from world space to volume space.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>

#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

constexpr std::uint32_t kTypeTxb = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("txb");
constexpr std::uint8_t kTaggedBlockVersion = 13;  // record versions before it have no tagged blocks
constexpr std::uint8_t kLateParamVersion = 17;    // CF and CE
constexpr std::uint8_t kBlockLVersion = 11;
// Stride of the item arrays of both block B and block H.
constexpr std::uint32_t kItemSize = 48;

// Offset 0 stands for an absent value and reads as 0.0.
float ReadF32(const ChunkView& chunk, std::uint32_t at) {
    float v = 0.0f;
    if (at) chunk.F32(at, &v);
    return v;
}

}  // namespace

bool ReadScreenEnvParamFloat(const ChunkView& chunk, std::uint32_t data, std::uint32_t i, float* out) {
    // The limit keeps 4 * i inside 32 bits: 4 * 0x3FFFFFF0 is 0xFFFFFFC0.
    if (!data || i > 0x3FFFFFF0u) return false;
    // Two bytes, the sub-version and the flags, precede the values, so value 3 starts at data +
    // 14.
    const std::uint8_t* p = chunk.At(data + 2 + 4 * i, 4);
    if (!p) return false;
    // The values are big-endian whatever the host is: bytes 3F 80 00 00 become 0x3F800000, which
    // is 1.0. Going byte by byte also avoids a misaligned read, and memcpy moves the bits without
    // an aliasing cast.
    const std::uint32_t bits =
        std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
    std::memcpy(out, &bits, 4);
    return true;
}

// Without a record the version is 0, which lies below each version limit, so the versioned blocks
// count as absent.
std::uint8_t ScreenEnvBaseObject::GetRecordVersion() {
    std::uint8_t v = 0;
    if (core_.record) core_.chunk.U8(core_.record + 20, &v);
    return v;
}

// Blocks are handled as chunk offsets, not addresses, and offset 0 means that there is none.
std::uint32_t ScreenEnvBaseObject::Block(std::uint32_t field) {
    return core_.record ? core_.chunk.Pointer(core_.record + field) : 0;
}

std::uint32_t ScreenEnvBaseObject::BlockL() { return GetRecordVersion() >= kBlockLVersion ? Block(72) : 0; }

// Finds a block whose tag (byte 20) and version (byte 22) are stored inline, and accepts
// minVersion or anything newer. The answer is the start of the block; Setup adds 20 to get to the
// tagged data.
std::uint32_t ScreenEnvBaseObject::ViewBlock(std::uint32_t field, std::uint16_t tag, std::uint8_t minVersion) {
    if (GetRecordVersion() < kTaggedBlockVersion) return 0;
    const std::uint32_t block = Block(field);
    std::uint16_t t = 0;
    std::uint8_t v = 0;
    if (!block || !core_.chunk.U16(block + 20, &t) || !core_.chunk.U8(block + 22, &v)) return 0;
    return t == tag && v >= minVersion ? block : 0;
}

// Finds the big-endian data of a parameter block. Here the tag is at byte 24 and the version at
// byte 26 must be exactly 1, while byte 20 points to the data. With lateOnly the record version
// must be at least 17: a version 15 record can have SD values but no CF or CE ones.
std::uint32_t ScreenEnvBaseObject::Params(std::uint32_t field, std::uint16_t tag, bool lateOnly) {
    const std::uint8_t version = GetRecordVersion();
    if (version < kTaggedBlockVersion || (lateOnly && version < kLateParamVersion)) return 0;
    const std::uint32_t block = Block(field);
    std::uint16_t t = 0;
    std::uint8_t v = 0;
    if (!block || !core_.chunk.U16(block + 24, &t) || !core_.chunk.U8(block + 26, &v) || t != tag || v != 1) return 0;
    const std::uint32_t data = core_.chunk.Pointer(block + 20);
    // Makes sure of the two leading bytes, sub-version and flags; the values behind them are
    // checked one by one when read.
    return core_.chunk.At(data, 2) ? data : 0;
}

std::uint32_t ScreenEnvBaseObject::BItem(std::int32_t i) {
    const std::uint32_t b = Block(32);
    const std::int32_t count = std::int32_t(Word(b, 48));
    // The count is taken as signed, so a stored 0xFFFFFFFF becomes -1 and no index passes.
    if (!b || i < 0 || i >= count) return 0;
    // An array that does not lie wholly inside the chunk counts as empty.
    const std::uint32_t array = core_.chunk.Pointer(b + 44);
    if (!core_.chunk.Array(array, std::uint32_t(count), kItemSize)) return 0;
    // Item 2, for example, starts 96 bytes into the array.
    return array + kItemSize * std::uint32_t(i);
}

std::uint32_t ScreenEnvBaseObject::HItem(std::int32_t i) {
    const std::uint32_t b = Block(56);
    // Works as BItem does, but block H keeps its count at byte 24 and its array pointer at byte
    // 20.
    const std::int32_t count = std::int32_t(Word(b, 24));
    if (!b || i < 0 || i >= count) return 0;
    const std::uint32_t array = core_.chunk.Pointer(b + 20);
    if (!core_.chunk.Array(array, std::uint32_t(count), kItemSize)) return 0;
    return array + kItemSize * std::uint32_t(i);
}

std::uint32_t ScreenEnvBaseObject::Word(std::uint32_t block, std::uint32_t at) {
    std::uint32_t v = 0;
    if (block) core_.chunk.U32(block + at, &v);
    return v;
}

std::uint8_t ScreenEnvBaseObject::Byte(std::uint32_t block, std::uint32_t at) {
    std::uint8_t v = 0;
    if (block) core_.chunk.U8(block + at, &v);
    return v;
}

float ScreenEnvBaseObject::Float(std::uint32_t block, std::uint32_t at) {
    return block ? ReadF32(core_.chunk, block + at) : 0.0f;
}

// The fourth component tells the cases apart: 1 for a block that exists, 0 for an absent one, even
// when the three stored floats are zero.
void ScreenEnvBaseObject::Vec3(std::uint32_t block, std::uint32_t at, Vector* out) {
    if (!block) {
        *out = Vector(0, 0, 0, 0);
        return;
    }
    *out = Vector(Float(block, at), Float(block, at + 4), Float(block, at + 8), 1.0f);
}

void ScreenEnvBaseObject::GetBlockBItemVector(std::int32_t i, Vector* out) {
    const std::uint32_t item = BItem(i);
    *out = item ? Vector(Float(item, 0), Float(item, 4), Float(item, 8), Float(item, 12)) : Vector(0, 0, 0, 0);
}

// Items of block H keep the fourth component apart from the other three: at byte 36 for this
// vector and at byte 40 for the one at byte 16.
void ScreenEnvBaseObject::GetBlockHItemVector0(std::int32_t i, Vector* out) {
    const std::uint32_t item = HItem(i);
    *out = item ? Vector(Float(item, 0), Float(item, 4), Float(item, 8), Float(item, 36)) : Vector(0, 0, 0, 0);
}

void ScreenEnvBaseObject::GetBlockHItemVector16(std::int32_t i, Vector* out) {
    const std::uint32_t item = HItem(i);
    *out = item ? Vector(Float(item, 16), Float(item, 20), Float(item, 24), Float(item, 40)) : Vector(0, 0, 0, 0);
}

// Block D: record versions above 13 moved its fields.
bool ScreenEnvBaseObject::IsBlockDEnabled() {
    return Bit(Block(40), GetRecordVersion() > 13 ? 207 : 108);
}

std::int32_t ScreenEnvBaseObject::GetBlockDMode() {
    const std::uint32_t d = Block(40);
    if (!d) return 0;
    const std::uint8_t mode = Byte(d, GetRecordVersion() > 13 ? 206 : 24);
    // Modes 0 to 3 pass and a stored 4 gives -1. A missing block gives 0, the same as a stored
    // mode 0.
    return mode <= 3 ? mode : -1;
}

// The default d is for records up to version 13, which lack the field; a missing block gives 0
// instead.
float ScreenEnvBaseObject::DLate(std::uint32_t at, float d) {
    const std::uint32_t block = Block(40);
    if (!block) return 0.0f;
    return GetRecordVersion() > 13 ? Float(block, at) : d;
}

// Picks one of four offsets by index and record version. An index other than 0 or 1 gives 0, as a
// missing block does.
float ScreenEnvBaseObject::DPair(std::int32_t i, std::uint32_t late0, std::uint32_t late1, std::uint32_t early0,
                                 std::uint32_t early1) {
    const std::uint32_t d = Block(40);
    if (!d || (i != 0 && i != 1)) return 0.0f;
    if (GetRecordVersion() > 13) return Float(d, i == 0 ? late0 : late1);
    return Float(d, i == 0 ? early0 : early1);
}

// Records up to version 13 store one value at byte 44, which serves both indices.
float ScreenEnvBaseObject::GetBlockDPairA(std::int32_t i) { return DPair(i, 180, 184, 44, 44); }
float ScreenEnvBaseObject::GetBlockDPairC(std::int32_t i) { return DPair(i, 140, 144, 72, 76); }
float ScreenEnvBaseObject::GetBlockDPairD(std::int32_t i) { return DPair(i, 164, 168, 64, 92); }

float ScreenEnvBaseObject::GetBlockDPairB(std::int32_t i) {
    const std::uint8_t version = GetRecordVersion();
    if (!Block(40) || (i != 0 && i != 1)) return 0.0f;
    // The two zero offsets are never read, since the version is already known to be above 13.
    // Version 13 has one value for both indices, and older records get the fixed 1200.
    if (version > 13) return DPair(i, 172, 176, 0, 0);
    return version == 13 ? Float(Block(40), 124) : 1200.0f;
}

float ScreenEnvBaseObject::GetBlockDPairE(std::int32_t i) {
    if (!Block(40) || (i != 0 && i != 1)) return 0.0f;
    // Older records do not store this pair, so both indices answer 300 as long as block D exists.
    return GetRecordVersion() > 13 ? DPair(i, 156, 160, 0, 0) : 300.0f;
}

float ScreenEnvBaseObject::GetBlockDFloat200() {
    return GetRecordVersion() > 13 ? Float(Block(40), 200) : Float(Block(40), 104);
}

float ScreenEnvBaseObject::GetBlockDFloat196() {
    return GetRecordVersion() > 13 ? Float(Block(40), 196) : Float(Block(40), 20);
}

bool ScreenEnvBaseObject::GetSDBit() {
    const std::uint32_t data = Params(100, kScreenEnvTagSD, false);
    return data && (Byte(data, 1) & 1) != 0;
}

void ScreenEnvBaseObject::GetSDVector(Vector* out) {
    const std::uint32_t data = Params(100, kScreenEnvTagSD, false);
    if (!data) {
        *out = Vector(0, 0, 0, 0);
        return;
    }
    float v[3] = {0, 0, 0};
    // A value that cannot be read leaves its component at 0, while the fourth stays 1 because the
    // block itself exists.
    for (std::uint32_t i = 0; i < 3; ++i) ReadScreenEnvParamFloat(core_.chunk, data, i, &v[i]);
    *out = Vector(v[0], v[1], v[2], 1.0f);
}

void ScreenEnvBaseObject::GetBlockFVector44(Vector* out) {
    const std::uint32_t f = Block(48);
    *out = f ? Vector(Float(f, 44), Float(f, 48), 0.0f, 1.0f) : Vector(0, 0, 0, 0);
}

std::uint8_t ScreenEnvBaseObject::GetBlockIByte24() {
    const std::uint32_t block = Block(60);
    if (!block) return 0;
    const std::uint8_t v = Byte(block, 24);
    // Only 1 to 4 are accepted: a stored 0 or 7 becomes 1. The 0 returned above therefore always
    // means that there is no block.
    return v >= 1 && v <= 4 ? v : 1;
}

void ScreenEnvBaseObject::GetBlockLQuad112(Vector* out) {
    const std::uint32_t l = BlockL();
    *out = l ? Vector(Float(l, 112), Float(l, 116), Float(l, 120), Float(l, 124)) : Vector(0, 0, 0, 0);
}

const ::FixedName* ScreenEnvBaseObject::GetBlockLResourceName() {
    const std::uint32_t l = BlockL();
    if (!l) return nullptr;
    return reinterpret_cast<const ::FixedName*>(core_.chunk.At(core_.chunk.Pointer(l + 44), sizeof(::FixedName)));
}

// Big-endian blocks: which values and flags each sub-version stores.
namespace {

// Reads bit i of the flags byte behind the sub-version. With flags 5, bit 2 is true and bit 1 is
// false; d is returned only when the flag is not stored at all. The limit of 8 keeps the shift
// within the byte.
bool ReadFlag(const ChunkView& chunk, std::uint32_t data, std::uint32_t i, bool allowed, bool d) {
    std::uint8_t flags = 0;
    if (!data || !allowed || i >= 8 || !chunk.U8(data + 1, &flags)) return d;
    return (flags >> i & 1) != 0;
}

// Here at is the index of a value, not a byte offset. The caller decides through allowed whether
// the sub-version stores it, so that bytes behind the stored values are not taken for one.
float ReadValue(const ChunkView& chunk, std::uint32_t data, std::uint32_t at, bool allowed, float d) {
    float v = 0.0f;
    return data && allowed && ReadScreenEnvParamFloat(chunk, data, at, &v) ? v : d;
}

std::uint8_t SubVersion(const ChunkView& chunk, std::uint32_t data) {
    std::uint8_t v = 0;
    if (data) chunk.U8(data, &v);
    return v;
}

}  // namespace

float ScreenEnvBaseObject::GetPMFloat(std::uint32_t i, float d) {
    return ReadValue(core_.chunk, Params(112, kScreenEnvTagPM, false), i, i < 2, d);
}
bool ScreenEnvBaseObject::GetPMFlag(std::uint32_t i, bool d) {
    return ReadFlag(core_.chunk, Params(112, kScreenEnvTagPM, false), i, i == 0, d);
}
float ScreenEnvBaseObject::GetFCFloat(std::uint32_t i, float d) {
    return ReadValue(core_.chunk, Params(96, kScreenEnvTagFC, false), i, i < 16, d);
}
bool ScreenEnvBaseObject::GetFCFlag(std::uint32_t i, bool d) {
    return ReadFlag(core_.chunk, Params(96, kScreenEnvTagFC, false), i, i < 2, d);
}
float ScreenEnvBaseObject::GetCFFloat(std::uint32_t i, float d) {
    return ReadValue(core_.chunk, Params(104, kScreenEnvTagCF, true), i, i < 17, d);
}
bool ScreenEnvBaseObject::GetCFFlag(std::uint32_t i, bool d) {
    return ReadFlag(core_.chunk, Params(104, kScreenEnvTagCF, true), i, i == 0, d);
}
float ScreenEnvBaseObject::GetCEFloat(std::uint32_t i, float d) {
    const std::uint32_t data = Params(108, kScreenEnvTagCE, true);
    // Values 0 to 4 are stored by each sub-version, value 5 only from sub-version 1 on.
    return ReadValue(core_.chunk, data, i, i < 5 || (i == 5 && SubVersion(core_.chunk, data) != 0), d);
}
bool ScreenEnvBaseObject::GetCEFlag(std::uint32_t i, bool d) {
    return ReadFlag(core_.chunk, Params(108, kScreenEnvTagCE, true), i, i == 0, d);
}

float ScreenEnvBaseObject::GetCSFloat(std::uint32_t i, float d) {
    const std::uint32_t data = Params(92, kScreenEnvTagCS, false);
    // Value 54 is the last one in any sub-version, so larger indices get the default.
    if (!data || i > 54) return d;
    // The limits are exclusive: sub-version 2 stores values 0 to 47 and answers the default for
    // 48.
    static constexpr std::uint32_t kLimit[6] = {24, 25, 48, 52, 53, 54};  // sub-versions 0 to 5
    const std::uint8_t sub = SubVersion(core_.chunk, data);
    if (sub == 6) {
        // Sub-version 6 keeps value 52 in the place of value 31.
        if (i == 52) return ReadValue(core_.chunk, data, 31, true, d);
        // Values 0 to 30 keep their places. The default covers 31 to 51, as well as 53 and 54, so
        // slot 31 is not mistaken for value 31.
        return ReadValue(core_.chunk, data, i, i < 31, d);
    }
    // Testing for 7 and above first keeps the table index within 0 to 5, as 6 has already
    // returned.
    return ReadValue(core_.chunk, data, i, sub >= 7 || i < kLimit[sub], d);
}

bool ScreenEnvBaseObject::GetCSFlag(std::uint32_t i, bool d) {
    const std::uint32_t data = Params(92, kScreenEnvTagCS, false);
    if (!data) return d;
    const std::uint8_t sub = SubVersion(core_.chunk, data);
    // The count of flags does not simply grow: sub-versions 0 and 1 have one, 2 has four, 6 has
    // three and the others have five.
    const std::uint32_t limit = sub <= 1 ? 1 : sub == 2 ? 4 : sub == 6 ? 3 : 5;
    return ReadFlag(core_.chunk, data, i, i < limit, d);
}

std::uint32_t ScreenEnvBaseObject::GetResourceTypeCode(std::int32_t) { return HasBlockL() ? kTypeTxb : 0; }

// Answers only when the held texture matches both type and name. No reference is added, so a
// caller that keeps the node needs its own.
ScreenEnvBaseObject::ResourceNode* ScreenEnvBaseObject::FindBoundResource(const std::uint32_t* typeCode,
                                                                         const ::FixedName* name) {
    if (!texture_ || !typeCode || !name) return nullptr;
    return ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MatchesResource(texture_, typeCode, *name) ? texture_
                                                                                                     : nullptr;
}

void ScreenEnvBaseObject::SetTextureNode(ResourceNode* node) {
    // Referencing first lets the held node be set again without losing its last reference.
    if (node) node->AddRef();
    if (texture_) texture_->Release();
    texture_ = node;
}

void ScreenEnvBaseObject::Setup(const LayoutSetupContext& context) {
    // Reset first, so a second Setup leaves no values behind from a block that is absent this
    // time.
    view5369_ = ScreenEnvView5369();
    view4174_ = ScreenEnvView4174();
    view4869_ = ScreenEnvView4869();
    const ChunkView& c = core_.chunk;
    auto flags = [&](std::uint32_t data) {
        std::uint8_t f = 0;
        c.U8(data + 3, &f);
        return f;
    };
    // The tagged part starts at byte 20 of the block, so data + 2 is the version byte ViewBlock
    // has just checked and data + 3 is the flags byte.
    if (const std::uint32_t b = ViewBlock(80, kScreenEnvTagView5369, 2)) {
        const std::uint32_t data = b + 20;
        const std::uint8_t f = flags(data);
        std::uint8_t dataVersion = 0;
        c.U8(data + 2, &dataVersion);
        // Points into the chunk's bytes and is valid only as long as they are.
        view5369_.data = c.Base() + data;
        view5369_.enabled = f & 1;
        // ViewBlock let nothing below 2 through, so the other branch handles exactly version 2,
        // which has a 32-bit word in place of the index.
        if (dataVersion >= 3) {
            std::uint16_t index = 0;
            c.U16(data + 6, &index);
            // The index is signed: a stored 0xFFFF becomes -1, the value that version 2 gets as
            // well.
            view5369_.index = std::int16_t(index);
        } else {
            view5369_.index = -1;
            c.U32(data + 8, &view5369_.word);
        }
        // Flags 13 (binary 1101) set enabled, flagB and flagC together; bit 1 is not looked at
        // here.
        view5369_.flagB = (f >> 2) & 1;
        for (std::uint32_t i = 0; i < 3; ++i) view5369_.vectorA[i] = ReadF32(c, data + 68 + 4 * i);
        view5369_.flagC = (f >> 3) & 1;
        for (std::uint32_t i = 0; i < 4; ++i) view5369_.vectorB[i] = ReadF32(c, data + 100 + 4 * i);
    }
    if (const std::uint32_t b = ViewBlock(84, kScreenEnvTagView4174, 1)) {
        const std::uint32_t data = b + 20;
        view4174_.data = c.Base() + data;
        view4174_.enabled = flags(data) & 1;
        for (std::uint32_t i = 0; i < 7; ++i) view4174_.values[i] = ReadF32(c, data + 4 + 4 * i);
    }
    if (const std::uint32_t b = ViewBlock(88, kScreenEnvTagView4869, 1)) {
        const std::uint32_t data = b + 20;
        view4869_.data = c.Base() + data;
        view4869_.enabled = flags(data) & 1;
        view4869_.value = ReadF32(c, data + 8);
    }

    // The old texture goes before the request, so a record without block L or a failed request
    // ends with none.
    SetTextureNode(nullptr);
    if (!HasBlockL()) return;
    const LayoutResourceKey key{kTypeTxb, GetBlockLResourceName()};
    LayoutResourceResults results;
    if (RequestResources(context, &key, 1, &results) && results.GetCount()) SetTextureNode(results[0]);
    results.Reset();
}

bool ScreenEnvBaseObject::BindResources(ILayoutResourceBindInfo* info) {
    if (!info || info->GetBoundNodeCount() == 0) return false;
    // A texture already held is replaced only when the info is usable. The answer is true either
    // way, but listeners are notified only of a replacement.
    if (!texture_ || info->IsUsable()) {
        SetTextureNode(info->GetBoundNode(0));
        core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify1);
    }
    return true;
}

bool ScreenEnvBaseObject::UnbindResources(LayoutResourceResults* releaseArray) {
    // With nothing bound there is nothing to give up, and listeners are not notified.
    if (!texture_) return true;
    // The release array's owner takes this object's reference with the node.
    if (releaseArray) releaseArray->PushBack(texture_);
    else texture_->Release();
    // The reference was already handed over or released, so the pointer is only cleared;
    // SetTextureNode would release it again.
    texture_ = nullptr;
    core_.Notify(&ILayoutBaseObjectListener::OnBaseObjectNotify2);
    return true;
}

External::Kinet::ILayRigidBodyManipulator* ScreenEnvBaseObject::CreateInstanceRigidBody(
    ILayoutInstanceObject* instance, const Math::Matrix44* parent) {
    bool shaped = false;
    float h = 0.0f;
    // h receives the bottom-fit height, which goes to the property as the y offset and is used
    // again by GetInverseVolumeMatrix.
    External::Kinet::ILayRigidBodyManipulator* body = CreatePlacedBoxBody(instance, parent, kBoxShapeBox, &shaped, &h);
    if (!body) return nullptr;
    body->Unnamed14(1);
    body->SetCollisionGroup(kScreenEnvBodyGroup);
    body->SetBodySwitchA(false);  // overlap only
    body->SetLayoutOwner(instance);
    // The body is fully configured before this step, which passes its ownership to the property.
    // When the instance has no property of this type, the body is released and the answer is null.
    return GiveBodyToProperty<IScreenEnvInstanceObjectProperty>(body, instance, kScreenEnvBaseType, h);
}

// Builds the matrix that takes a world position into the volume's own space, whose origin is the
// middle of the placed box. Without an instance the local matrix is identity and the scale is 1.
void ScreenEnvInstanceObjectProperty::GetInverseVolumeMatrix(Math::Matrix44* out) {
    ILayoutInstanceObject* instance = GetInstanceObject();
    Math::Vector scale(1, 1, 1, 0);
    Math::Matrix44 local, parent, shift, shifted, volume;
    local.setIdentity();
    if (instance) {
        instance->GetLocalScale(&scale);
        instance->GetLocalMatrix(&local);
    }
    // The local matrix carries the scale, so the lift is given in unscaled units.
    const float lift = scale.y != 0.0f ? offset_[1] / scale.y : 0.0f;
    // The half puts the origin at mid-height of a box of height one. With a y scale of 4 and an
    // offset of 2 the lift is 0.5, so y is 1.0, which the local scale turns into 4: the offset of
    // 2 plus half the height. A zero scale skips the division.
    Math::Matrix44::makeTranslation(shift, Math::Vector(offset_[0], lift + 0.5f, offset_[2], 1));
    ParentRowsToMatrix(parent_, &parent);
    local.multiply(shifted, shift);     // shift x local
    parent.multiply(volume, shifted);   // x parent
    volume.inverseAffine(*out);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
