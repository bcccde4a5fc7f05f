// Screen environments (type 13): the screen settings of a region of the world. The record
// holds plain parameter blocks A to L, three tagged view blocks and six tagged parameter
// blocks whose floats are stored big-endian; the accessors read them on every call (only the
// views are copied at Setup), so the record stays mapped while the object lives. Instances
// are volumes: each may get an overlap-only box body in collision group 14, and its property
// maps world points into the volume's unit box. A block that is absent, or that does not fit
// in the chunk, reads as 0, 0.0, false, null or the zero vector.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PlacedBoxProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Turns one mapped screen-environment record into typed getters, and its placed instances into
// volumes. The creator makes an empty object; Setup ties it to the record and fills the three view
// members. After that a getter turns a record field into a block offset through Block, BlockL or
// Params and passes that offset to Word, Byte, Float or Vec3, where offset 0 means no block and
// gives the zero answer. The texture named by block L is held separately, through the bind and
// unbind calls. CreateInstanceRigidBody links the two halves: it builds a body and gives it to the
// instance's property.
inline constexpr const char* kClassScreenEnv = "BaseObjects/ScreenEnv/ScreenEnvBaseObject";
// The base object, the creator and the property template all take this constant, so the three
// agree on the type. A property is tied to base objects of this same number.
constexpr std::int32_t kScreenEnvBaseType = 13;
// The highest record field read here is the PM block pointer at byte 112; with its four bytes the
// record ends at 116.
constexpr std::uint32_t kScreenEnvRecordSize = 116;
// This is a collision group, a separate numbering from the base type 13 above.
constexpr std::uint32_t kScreenEnvBodyGroup = 14;

// Tags of the tagged blocks (read little-endian; the name is the high byte then the low byte).
enum ScreenEnvTag : std::uint16_t {
    kScreenEnvTagView5369 = 0x5369,
    kScreenEnvTagView4174 = 0x4174,
    kScreenEnvTagView4869 = 0x4869,
    // Example of the naming rule: high byte 0x43 is C and low byte 0x53 is S. Since the read is
    // little-endian, the chunk holds byte 53 first and then 43.
    kScreenEnvTagCS = 0x4353,
    kScreenEnvTagFC = 0x4643,
    kScreenEnvTagSD = 0x5344,
    kScreenEnvTagCF = 0x4346,
    kScreenEnvTagCE = 0x4345,
    kScreenEnvTagPM = 0x504D,
};

// The views copied at Setup; all zero (data null) when their block is absent.
struct ScreenEnvView5369 {
    // The tag is at block byte 20 and the version at 22, so counted from data the tag is bytes 0
    // and 1, the version byte 2 and the flags byte 3. Test this pointer first: without it the
    // members below hold defaults that look like stored values, such as index 0.
    const std::uint8_t* data = nullptr;  // the view data (block byte 20) inside the chunk
    std::uint8_t enabled = 0;            // data byte 3 bit 0
    // The version decides which of index and word carries information. Version 2 gives index -1
    // and the word at data 8; version 3 gives the signed 16-bit value at data 6 and leaves word 0.
    // The sign matters, as stored FFFF reads as -1.
    std::int32_t index = 0;              // data version 3 on: s16 at data 6; before: -1
    std::uint32_t word = 0;              // data version below 3: word at data 8; else 0
    // Stays null even when the view is present, so code that takes a table from here needs its own
    // null check.
    const std::uint32_t* colorTable = nullptr;  // never filled from the record
    std::uint8_t flagB = 0;              // data byte 3 bit 2
    float vectorA[3] = {};               // data 68, 72, 76
    std::uint8_t flagC = 0;              // data byte 3 bit 3
    float vectorB[4] = {};               // data 100 to 112
};
struct ScreenEnvView4174 {
    const std::uint8_t* data = nullptr;
    std::uint8_t enabled = 0;  // data byte 3 bit 0
    // Seven consecutive floats: entry k is at data 4 + 4 k, so entry 6 is at data 28.
    float values[7] = {};      // data 4 to 28
};
struct ScreenEnvView4869 {
    const std::uint8_t* data = nullptr;
    std::uint8_t enabled = 0;  // data byte 3 bit 0
    std::uint32_t word = 0;    // always 0
    // Counted from the block this is byte 28, because data itself begins at block byte 20.
    float value = 0.0f;        // data 8
};

class IScreenEnvBaseObject : public ILayoutBaseObject {
public:
    using Vector = Math::Vector;

    // A getter's zero may be a stored zero or a missing block; the presence query is what tells
    // the two apart.
    virtual bool HasBlockA() = 0;
    virtual std::uint32_t GetBlockAWord12() = 0;
    virtual bool HasBlockB() = 0;
    virtual std::uint32_t GetBlockBWord12() = 0;
    virtual bool GetBlockBBit41() = 0;
    virtual std::uint8_t GetBlockBByte40() = 0;
    virtual float GetBlockBFloat20() = 0;
    virtual float GetBlockBFloat24() = 0;
    virtual float GetBlockBFloat28() = 0;
    virtual float GetBlockBFloat32() = 0;
    virtual float GetBlockBFloat36() = 0;
    virtual float GetBlockBFloat64() = 0;
    virtual float GetBlockBFloat68() = 0;
    // The stored word is reinterpreted as signed, so a word of 0x80000000 or more comes out
    // negative and a loop that counts up from 0 to it does nothing.
    virtual std::int32_t GetBlockBItemCount() = 0;
    virtual void GetBlockBItemVector(std::int32_t i, Vector* out) = 0;
    virtual float GetBlockBItemFloat24(std::int32_t i) = 0;
    virtual float GetBlockBItemFloat32(std::int32_t i) = 0;
    virtual float GetBlockBItemFloat28(std::int32_t i) = 0;
    virtual float GetBlockBItemFloat36(std::int32_t i) = 0;
    virtual float GetBlockBFloat56() = 0;
    virtual float GetBlockBFloat60() = 0;
    virtual float GetBlockBFloat64Second() = 0;
    virtual float GetBlockBFloat68Second() = 0;
    virtual bool HasBlockC() = 0;
    virtual std::uint32_t GetBlockCWord12() = 0;
    virtual bool GetBlockCBit48() = 0;
    virtual float GetBlockCFloat20() = 0;
    virtual float GetBlockCFloat24() = 0;
    virtual float GetBlockCFloat28() = 0;
    virtual float GetBlockCFloat32() = 0;
    virtual float GetBlockCFloat36() = 0;
    virtual float GetBlockCFloat40() = 0;
    virtual float GetBlockCFloat44() = 0;
    virtual bool HasBlockD() = 0;
    virtual std::uint32_t GetBlockDWord12() = 0;
    virtual bool IsBlockDEnabled() = 0;
    virtual float GetBlockDPairA(std::int32_t i) = 0;
    virtual float GetBlockDPairB(std::int32_t i) = 0;
    // Code that switches on the mode needs a branch for -1: a stored 4, for instance, is reported
    // as -1 and not as 4.
    virtual std::int32_t GetBlockDMode() = 0;  // 0 to 3, else -1
    virtual float GetBlockDPairC(std::int32_t i) = 0;
    // This bit and the vector below come from the tagged SD block, not from block D, although they
    // stand among D's getters. There is no presence query for SD, so false can also mean that the
    // block is absent.
    virtual bool GetSDBit() = 0;
    virtual void GetSDVector(Vector* out) = 0;
    virtual float GetBlockDPairD(std::int32_t i) = 0;
    virtual float GetBlockDPairE(std::int32_t i) = 0;
    virtual float GetBlockDFloat148() = 0;
    virtual float GetBlockDFloat152() = 0;
    virtual float GetBlockDFloat188() = 0;
    virtual float GetBlockDFloat192() = 0;
    virtual float GetBlockDFloat200() = 0;
    virtual float GetBlockDFloat196() = 0;
    // Both E queries answer false whether or not the record has an E block, so they must not be
    // used to decide if E's values are worth reading.
    virtual bool GetBlockEQueryA() = 0;  // false: E has no presence query
    virtual std::uint32_t GetBlockEWord12() = 0;
    virtual bool GetBlockEQueryB() = 0;  // false
    virtual void GetBlockEVector20(Vector* out) = 0;
    virtual float GetBlockEFloat32() = 0;
    virtual float GetBlockEFloat36() = 0;
    virtual float GetBlockEFloat40() = 0;
    virtual float GetBlockEFloat44() = 0;
    virtual bool GetBlockEBit64() = 0;  // bit 1 of byte 64
    virtual std::uint32_t GetBlockEWord48() = 0;
    virtual float GetBlockEFloat52() = 0;
    virtual float GetBlockEFloat56() = 0;
    virtual float GetBlockEFloat60() = 0;
    virtual bool HasBlockF() = 0;
    virtual std::uint32_t GetBlockFWord12() = 0;
    virtual bool GetBlockFBit60() = 0;
    // Two floats are stored here, at 44 and 48. The float at 52 is a value of its own with its own
    // getter, which is why z is a fixed 0 and not the next stored float.
    virtual void GetBlockFVector44(Vector* out) = 0;  // (f44, f48, 0, 1)
    virtual float GetBlockFFloat52() = 0;
    virtual void GetBlockFVector32(Vector* out) = 0;
    virtual float GetBlockFFloat56() = 0;
    virtual bool HasBlockG() = 0;
    virtual std::uint32_t GetBlockGWord12() = 0;
    virtual bool GetBlockGBit117() = 0;
    virtual float GetBlockGFloat44() = 0;
    virtual float GetBlockGFloat60() = 0;
    virtual float GetBlockGFloat64() = 0;
    virtual float GetBlockGFloat68() = 0;
    virtual float GetBlockGFloat72() = 0;
    virtual float GetBlockGFloat76() = 0;
    virtual float GetBlockGFloat80() = 0;
    virtual float GetBlockGFloat84() = 0;
    virtual float GetBlockGFloat88() = 0;
    virtual void GetBlockGVector32(Vector* out) = 0;
    virtual void GetBlockGVector48(Vector* out) = 0;
    virtual void GetBlockGVector92(Vector* out) = 0;
    virtual std::uint32_t GetBlockGWord108() = 0;
    virtual std::uint32_t GetBlockGWord104() = 0;
    virtual float GetBlockGFloat112() = 0;
    virtual std::uint8_t GetBlockGByte116() = 0;
    virtual bool HasBlockH() = 0;
    virtual std::uint32_t GetBlockHWord12() = 0;
    virtual bool GetBlockHBit28() = 0;
    virtual std::int32_t GetBlockHItemCount() = 0;
    // The fourth component is not next to the other three: it comes from item byte 36, while byte
    // 12 is a separate float. The second vector works the same way, with bytes 16 to 24 and then
    // 40, so an item covers at least 44 bytes.
    virtual void GetBlockHItemVector0(std::int32_t i, Vector* out) = 0;  // (f0, f4, f8, f36)
    virtual float GetBlockHItemFloat12(std::int32_t i) = 0;
    virtual float GetBlockHItemFloat28(std::int32_t i) = 0;
    virtual float GetBlockHItemFloat32(std::int32_t i) = 0;
    virtual void GetBlockHItemVector16(std::int32_t i, Vector* out) = 0;  // (f16, f20, f24, f40)
    virtual float GetBlockHFloat32() = 0;
    virtual float GetBlockHFloat36() = 0;
    virtual float GetBlockHFloat40() = 0;
    virtual float GetBlockHFloat44() = 0;
    virtual bool GetBlockIQueryA() = 0;  // false: I has no presence query
    virtual std::uint32_t GetBlockIWord12() = 0;
    virtual bool GetBlockIQueryB() = 0;  // false
    virtual std::uint32_t GetBlockIWord20() = 0;
    virtual std::uint8_t GetBlockIByte24() = 0;  // 1 to 4, any other stored value as 1
    virtual std::uint8_t GetBlockIByte40() = 0;
    virtual float GetBlockIFloat28() = 0;
    virtual float GetBlockIFloat32() = 0;
    virtual float GetBlockIFloat36() = 0;
    virtual float GetBlockIConstant() = 0;  // 500.0
    virtual bool HasBlockJ() = 0;
    virtual std::uint32_t GetBlockJWord12() = 0;
    virtual bool GetBlockJBit29() = 0;
    virtual std::uint8_t GetBlockJByte28() = 0;
    virtual float GetBlockJFloat20() = 0;
    virtual float GetBlockJFloat24() = 0;
    virtual bool HasBlockK() = 0;
    virtual std::uint32_t GetBlockKWord12() = 0;
    virtual bool GetBlockKBit24() = 0;
    virtual float GetBlockKFloat20() = 0;
    virtual bool HasBlockL() = 0;  // false up to record version 10
    virtual std::uint32_t GetBlockLWord12() = 0;
    virtual bool GetBlockLBit129() = 0;
    virtual void GetBlockLVector32(Vector* out) = 0;
    virtual void GetBlockLVector48(Vector* out) = 0;
    virtual void GetBlockLVector64(Vector* out) = 0;
    virtual void GetBlockLVector80(Vector* out) = 0;
    virtual void GetBlockLVector96(Vector* out) = 0;
    virtual float GetBlockLFloat60() = 0;
    virtual float GetBlockLFloat76() = 0;
    virtual void GetBlockLQuad112(Vector* out) = 0;  // the four floats at 112 to 124
    virtual float GetBlockLFloat92() = 0;
    virtual float GetBlockLFloat108() = 0;
    virtual std::uint8_t GetBlockLByte128() = 0;
    virtual const ::FixedName* GetBlockLResourceName() = 0;  // the "txb" name; null without L
    // The pointer leads to a member of this object, so it is good for as long as the object lives.
    // The view's data pointer further depends on the chunk staying mapped.
    virtual const ScreenEnvView5369* GetView5369() = 0;       // null while its data is null
    virtual const ScreenEnvView4174* GetView4174() = 0;
    virtual const ScreenEnvView4869* GetView4869() = 0;
    virtual bool HasCS() = 0;
    // Value or flag i of a big-endian block; d when i is not stored at the block's
    // sub-version or does not fit in the chunk.
    virtual float GetPMFloat(std::uint32_t i, float d) = 0;
    // The caller's default is what distinguishes these getters from the plain ones: a flag that is
    // not stored can come back true if d is true, where a plain bit would read false.
    virtual bool GetPMFlag(std::uint32_t i, bool d) = 0;
    virtual float GetFCFloat(std::uint32_t i, float d) = 0;
    virtual bool GetFCFlag(std::uint32_t i, bool d) = 0;
    virtual float GetCEFloat(std::uint32_t i, float d) = 0;
    virtual bool GetCEFlag(std::uint32_t i, bool d) = 0;
    virtual float GetCFFloat(std::uint32_t i, float d) = 0;
    virtual bool GetCFFlag(std::uint32_t i, bool d) = 0;
    virtual float GetCSFloat(std::uint32_t i, float d) = 0;
    virtual bool GetCSFlag(std::uint32_t i, bool d) = 0;
    virtual bool HasCF() = 0;
    virtual bool HasCE() = 0;
    virtual bool HasFC() = 0;
    virtual bool HasPM() = 0;
    // A new overlap-only box body for the instance, handed to its property; null without
    // physics manager or body, or when the instance has no screen-environment property.
    virtual External::Kinet::ILayRigidBodyManipulator* CreateInstanceRigidBody(ILayoutInstanceObject* instance,
                                                                               const Math::Matrix44* parent) = 0;
};

class ScreenEnvBaseObject : public LayoutBaseObject<IScreenEnvBaseObject> {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // The texture is cleared through SetTextureNode and not by a bare assignment, so the node held
    // at destruction takes the same path as one replaced during the object's life.
    ~ScreenEnvBaseObject() override { SetTextureNode(nullptr); }

    std::int32_t GetType() override { return kScreenEnvBaseType; }
    std::uint32_t GetParameterData() override { return 0; }
    std::uint32_t GetTypeData() override { return 0; }
    // Has to run before the views are asked for, since their data pointers are null until it
    // copies them. Later changes to the mapped record show in the plain getters but not in those
    // copies.
    void Setup(const LayoutSetupContext& context) override;
    bool BindResources(ILayoutResourceBindInfo* info) override;
    bool UnbindResources(LayoutResourceResults* releaseArray) override;
    // The count follows block L, so a record of version 10 or lower reports no resource even if
    // its other blocks are filled.
    std::int32_t GetResourceCount() override { return HasBlockL() ? 1 : 0; }
    // The index is ignored: the single name comes back for whatever number is passed. Callers have
    // to stop at GetResourceCount, and the result is null when there is no block L.
    const ::FixedName* GetResourceName(std::int32_t) override { return GetBlockLResourceName(); }
    std::uint32_t GetResourceTypeCode(std::int32_t) override;
    ResourceNode* FindBoundResource(const std::uint32_t* typeCode, const ::FixedName* name) override;

    // Blocks A to K have consecutive four-byte pointer fields starting at record byte 28. D is the
    // fourth, so its field is 28 + 4 * 3 = 40, and K, the eleventh, is at 68. Giving a getter the
    // wrong field would silently read another block's bytes.
    bool HasBlockA() override { return Block(28) != 0; }
    std::uint32_t GetBlockAWord12() override { return Word(Block(28), 12); }
    bool HasBlockB() override { return Block(32) != 0; }
    std::uint32_t GetBlockBWord12() override { return Word(Block(32), 12); }
    // The number in a Bit getter's name is a byte offset, not a bit number: this tests bit 0 of
    // byte 41, right after the value that GetBlockBByte40 reads.
    bool GetBlockBBit41() override { return Bit(Block(32), 41); }
    std::uint8_t GetBlockBByte40() override { return Byte(Block(32), 40); }
    float GetBlockBFloat20() override { return Float(Block(32), 20); }
    float GetBlockBFloat24() override { return Float(Block(32), 24); }
    float GetBlockBFloat28() override { return Float(Block(32), 28); }
    float GetBlockBFloat32() override { return Float(Block(32), 32); }
    float GetBlockBFloat36() override { return Float(Block(32), 36); }
    float GetBlockBFloat64() override { return Float(Block(32), 64); }
    float GetBlockBFloat68() override { return Float(Block(32), 68); }
    std::int32_t GetBlockBItemCount() override { return std::int32_t(Word(Block(32), 48)); }
    void GetBlockBItemVector(std::int32_t i, Vector* out) override;
    // An index outside the array makes BItem return 0, which Float treats as a missing block, so
    // the result is 0.0 and no bytes past the array are read.
    float GetBlockBItemFloat24(std::int32_t i) override { return Float(BItem(i), 24); }
    float GetBlockBItemFloat32(std::int32_t i) override { return Float(BItem(i), 32); }
    float GetBlockBItemFloat28(std::int32_t i) override { return Float(BItem(i), 28); }
    float GetBlockBItemFloat36(std::int32_t i) override { return Float(BItem(i), 36); }
    float GetBlockBFloat56() override { return Float(Block(32), 56); }
    float GetBlockBFloat60() override { return Float(Block(32), 60); }
    // Reads the same bytes as GetBlockBFloat64, so the two answers are equal; the next getter does
    // the same for byte 68. A change of offset in one of a pair has to be made in the other.
    float GetBlockBFloat64Second() override { return Float(Block(32), 64); }
    float GetBlockBFloat68Second() override { return Float(Block(32), 68); }
    bool HasBlockC() override { return Block(36) != 0; }
    std::uint32_t GetBlockCWord12() override { return Word(Block(36), 12); }
    bool GetBlockCBit48() override { return Bit(Block(36), 48); }
    float GetBlockCFloat20() override { return Float(Block(36), 20); }
    float GetBlockCFloat24() override { return Float(Block(36), 24); }
    float GetBlockCFloat28() override { return Float(Block(36), 28); }
    float GetBlockCFloat32() override { return Float(Block(36), 32); }
    float GetBlockCFloat36() override { return Float(Block(36), 36); }
    float GetBlockCFloat40() override { return Float(Block(36), 40); }
    float GetBlockCFloat44() override { return Float(Block(36), 44); }
    bool HasBlockD() override { return Block(40) != 0; }
    std::uint32_t GetBlockDWord12() override { return Word(Block(40), 12); }
    bool IsBlockDEnabled() override;
    float GetBlockDPairA(std::int32_t i) override;
    float GetBlockDPairB(std::int32_t i) override;
    std::int32_t GetBlockDMode() override;
    float GetBlockDPairC(std::int32_t i) override;
    bool GetSDBit() override;
    void GetSDVector(Vector* out) override;
    float GetBlockDPairD(std::int32_t i) override;
    float GetBlockDPairE(std::int32_t i) override;
    // The four values from here to byte 192 go through DLate because older records do not carry
    // them. For byte 152, a version 13 record answers 0.2, while version 14 is the first whose
    // stored float is used.
    float GetBlockDFloat148() override { return DLate(148, 0.0f); }
    float GetBlockDFloat152() override { return DLate(152, 0.2f); }
    float GetBlockDFloat188() override { return DLate(188, 350000.0f); }
    float GetBlockDFloat192() override { return DLate(192, 1.0f); }
    float GetBlockDFloat200() override;
    float GetBlockDFloat196() override;
    bool GetBlockEQueryA() override { return false; }
    std::uint32_t GetBlockEWord12() override { return Word(Block(44), 12); }
    bool GetBlockEQueryB() override { return false; }
    // Takes the floats at 20, 24 and 28; the separate float at 32 follows directly. Moving one of
    // these offsets without the others would make the values overlap.
    void GetBlockEVector20(Vector* out) override { Vec3(Block(44), 20, out); }
    float GetBlockEFloat32() override { return Float(Block(44), 32); }
    float GetBlockEFloat36() override { return Float(Block(44), 36); }
    float GetBlockEFloat40() override { return Float(Block(44), 40); }
    float GetBlockEFloat44() override { return Float(Block(44), 44); }
    // Tests bit 1 and so cannot use Bit, which looks at bit 0. A stored 2 or 3 gives true, a
    // stored 1 gives false.
    bool GetBlockEBit64() override { return (Byte(Block(44), 64) & 2) != 0; }
    std::uint32_t GetBlockEWord48() override { return Word(Block(44), 48); }
    float GetBlockEFloat52() override { return Float(Block(44), 52); }
    float GetBlockEFloat56() override { return Float(Block(44), 56); }
    float GetBlockEFloat60() override { return Float(Block(44), 60); }
    bool HasBlockF() override { return Block(48) != 0; }
    std::uint32_t GetBlockFWord12() override { return Word(Block(48), 12); }
    bool GetBlockFBit60() override { return Bit(Block(48), 60); }
    // Built separately from the Vec3 getters because Vec3 at 44 would put the float at 52 into z.
    void GetBlockFVector44(Vector* out) override;
    float GetBlockFFloat52() override { return Float(Block(48), 52); }
    void GetBlockFVector32(Vector* out) override { Vec3(Block(48), 32, out); }
    float GetBlockFFloat56() override { return Float(Block(48), 56); }
    bool HasBlockG() override { return Block(52) != 0; }
    std::uint32_t GetBlockGWord12() override { return Word(Block(52), 12); }
    bool GetBlockGBit117() override { return Bit(Block(52), 117); }
    float GetBlockGFloat44() override { return Float(Block(52), 44); }
    float GetBlockGFloat60() override { return Float(Block(52), 60); }
    float GetBlockGFloat64() override { return Float(Block(52), 64); }
    float GetBlockGFloat68() override { return Float(Block(52), 68); }
    float GetBlockGFloat72() override { return Float(Block(52), 72); }
    float GetBlockGFloat76() override { return Float(Block(52), 76); }
    float GetBlockGFloat80() override { return Float(Block(52), 80); }
    float GetBlockGFloat84() override { return Float(Block(52), 84); }
    float GetBlockGFloat88() override { return Float(Block(52), 88); }
    // G's vectors are three floats each, with scalars filling the gaps: bytes 32 to 43 are this
    // vector and the float at 44 comes next, just as the float at 60 follows the vector at 48.
    void GetBlockGVector32(Vector* out) override { Vec3(Block(52), 32, out); }
    void GetBlockGVector48(Vector* out) override { Vec3(Block(52), 48, out); }
    void GetBlockGVector92(Vector* out) override { Vec3(Block(52), 92, out); }
    std::uint32_t GetBlockGWord108() override { return Word(Block(52), 108); }
    std::uint32_t GetBlockGWord104() override { return Word(Block(52), 104); }
    float GetBlockGFloat112() override { return Float(Block(52), 112); }
    std::uint8_t GetBlockGByte116() override { return Byte(Block(52), 116); }
    bool HasBlockH() override { return Block(56) != 0; }
    std::uint32_t GetBlockHWord12() override { return Word(Block(56), 12); }
    bool GetBlockHBit28() override { return Bit(Block(56), 28); }
    // The count is at byte 24 and shares the signed reading of B's count. HItem checks the index
    // again on each item read, so a getter called with a bad index still answers zero.
    std::int32_t GetBlockHItemCount() override { return std::int32_t(Word(Block(56), 24)); }
    void GetBlockHItemVector0(std::int32_t i, Vector* out) override;
    float GetBlockHItemFloat12(std::int32_t i) override { return Float(HItem(i), 12); }
    float GetBlockHItemFloat28(std::int32_t i) override { return Float(HItem(i), 28); }
    float GetBlockHItemFloat32(std::int32_t i) override { return Float(HItem(i), 32); }
    void GetBlockHItemVector16(std::int32_t i, Vector* out) override;
    float GetBlockHFloat32() override { return Float(Block(56), 32); }
    float GetBlockHFloat36() override { return Float(Block(56), 36); }
    float GetBlockHFloat40() override { return Float(Block(56), 40); }
    float GetBlockHFloat44() override { return Float(Block(56), 44); }
    bool GetBlockIQueryA() override { return false; }
    std::uint32_t GetBlockIWord12() override { return Word(Block(60), 12); }
    bool GetBlockIQueryB() override { return false; }
    std::uint32_t GetBlockIWord20() override { return Word(Block(60), 20); }
    // Out of range values fall back to 1 and are not clamped to the nearest limit: stored 3 stays
    // 3, but stored 0 and stored 7 both become 1.
    std::uint8_t GetBlockIByte24() override;
    std::uint8_t GetBlockIByte40() override { return Byte(Block(60), 40); }
    float GetBlockIFloat28() override { return Float(Block(60), 28); }
    float GetBlockIFloat32() override { return Float(Block(60), 32); }
    float GetBlockIFloat36() override { return Float(Block(60), 36); }
    float GetBlockIConstant() override { return 500.0f; }
    bool HasBlockJ() override { return Block(64) != 0; }
    std::uint32_t GetBlockJWord12() override { return Word(Block(64), 12); }
    bool GetBlockJBit29() override { return Bit(Block(64), 29); }
    std::uint8_t GetBlockJByte28() override { return Byte(Block(64), 28); }
    float GetBlockJFloat20() override { return Float(Block(64), 20); }
    float GetBlockJFloat24() override { return Float(Block(64), 24); }
    bool HasBlockK() override { return Block(68) != 0; }
    std::uint32_t GetBlockKWord12() override { return Word(Block(68), 12); }
    bool GetBlockKBit24() override { return Bit(Block(68), 24); }
    float GetBlockKFloat20() override { return Float(Block(68), 20); }
    // L goes through BlockL and not Block so that the version test applies to each of its getters.
    // Reading the field directly would make a version 10 record appear to have an L block.
    bool HasBlockL() override { return BlockL() != 0; }
    std::uint32_t GetBlockLWord12() override { return Word(BlockL(), 12); }
    bool GetBlockLBit129() override { return Bit(BlockL(), 129); }
    // L repeats a 16-byte step: three floats of a vector, then one scalar. The vector at 48 ends
    // at 59 and its scalar is at 60; the one at 64 ends at 75 and its scalar is at 76.
    void GetBlockLVector32(Vector* out) override { Vec3(BlockL(), 32, out); }
    void GetBlockLVector48(Vector* out) override { Vec3(BlockL(), 48, out); }
    void GetBlockLVector64(Vector* out) override { Vec3(BlockL(), 64, out); }
    void GetBlockLVector80(Vector* out) override { Vec3(BlockL(), 80, out); }
    void GetBlockLVector96(Vector* out) override { Vec3(BlockL(), 96, out); }
    float GetBlockLFloat60() override { return Float(BlockL(), 60); }
    float GetBlockLFloat76() override { return Float(BlockL(), 76); }
    // The fourth float, at byte 124, is stored data here, whereas Vec3 would set w to 1 and lose
    // it.
    void GetBlockLQuad112(Vector* out) override;
    float GetBlockLFloat92() override { return Float(BlockL(), 92); }
    float GetBlockLFloat108() override { return Float(BlockL(), 108); }
    std::uint8_t GetBlockLByte128() override { return Byte(BlockL(), 128); }
    const ::FixedName* GetBlockLResourceName() override;
    // The null test on data turns an absent view into a null pointer, so callers do not receive a
    // struct of defaults that looks like a real one.
    const ScreenEnvView5369* GetView5369() override { return view5369_.data ? &view5369_ : nullptr; }
    const ScreenEnvView4174* GetView4174() override { return view4174_.data ? &view4174_ : nullptr; }
    const ScreenEnvView4869* GetView4869() override { return view4869_.data ? &view4869_ : nullptr; }
    // False for the last argument means CS is accepted at any record version; FC and PM do the
    // same.
    bool HasCS() override { return Params(92, kScreenEnvTagCS, false) != 0; }
    // The first two data bytes come before the floats, so float 0 starts at data byte 2 and float
    // 3 at 2 + 4 * 3 = 14. The bytes are in big-endian order: 3F 80 00 00 is 1.0, and a direct
    // little-endian load would give a different number.
    float GetPMFloat(std::uint32_t i, float d) override;
    bool GetPMFlag(std::uint32_t i, bool d) override;
    float GetFCFloat(std::uint32_t i, float d) override;
    bool GetFCFlag(std::uint32_t i, bool d) override;
    float GetCEFloat(std::uint32_t i, float d) override;
    bool GetCEFlag(std::uint32_t i, bool d) override;
    float GetCFFloat(std::uint32_t i, float d) override;
    bool GetCFFlag(std::uint32_t i, bool d) override;
    float GetCSFloat(std::uint32_t i, float d) override;
    bool GetCSFlag(std::uint32_t i, bool d) override;
    // CF and CE pass true, so a version 16 record reports them absent whatever its fields at 104
    // and 108 hold; version 17 is the first that can have them.
    bool HasCF() override { return Params(104, kScreenEnvTagCF, true) != 0; }
    bool HasCE() override { return Params(108, kScreenEnvTagCE, true) != 0; }
    bool HasFC() override { return Params(96, kScreenEnvTagFC, false) != 0; }
    bool HasPM() override { return Params(112, kScreenEnvTagPM, false) != 0; }
    // Callers must check for null, as an instance whose property is of another kind gets no body.
    // On success the body is also reachable through the property's GetManipulator.
    External::Kinet::ILayRigidBodyManipulator* CreateInstanceRigidBody(ILayoutInstanceObject* instance,
                                                                       const Math::Matrix44* parent) override;

    // Several rules depend on this byte: block L needs version 11 or more, the late D floats need
    // 14, and CF and CE need 17.
    std::uint8_t GetRecordVersion();  // record byte 20
    ResourceNode* GetTextureNode() { return texture_; }

private:
    // Plain block whose pointer is at record byte field; 0 when absent.
    std::uint32_t Block(std::uint32_t field);
    std::uint32_t BlockL();  // 0 up to record version 10
    // Tagged view block: pointer at field, tag at block 20, version byte at 22 >= minVersion.
    std::uint32_t ViewBlock(std::uint32_t field, std::uint16_t tag, std::uint8_t minVersion);
    // The data of a big-endian parameter block (pointer at block 20, tag at 24, version 1 at
    // 26); 0 when absent, when its first two data bytes do not fit, or, for lateOnly, before
    // record version 17.
    std::uint32_t Params(std::uint32_t field, std::uint16_t tag, bool lateOnly);
    // The result is an offset for Float and the like, in the same form as a block, so the zero for
    // a bad index passes through them as a missing block does.
    std::uint32_t BItem(std::int32_t i);  // entry i of B's array; 0 outside it
    std::uint32_t HItem(std::int32_t i);
    std::uint32_t Word(std::uint32_t block, std::uint32_t at);
    std::uint8_t Byte(std::uint32_t block, std::uint32_t at);
    // The other seven bits are masked off, so a stored 2 reads as false. Block 0 reads as byte 0
    // and therefore also gives false.
    bool Bit(std::uint32_t block, std::uint32_t at) { return (Byte(block, at) & 1) != 0; }
    float Float(std::uint32_t block, std::uint32_t at);
    // The added w differs between the two cases: 1 when the block exists, 0 in the zero vector
    // returned without it. Code that multiplies the result by a matrix sees that difference.
    void Vec3(std::uint32_t block, std::uint32_t at, Vector* out);  // w = 1; zero without block
    // A D field of record versions above 13, older versions answering d.
    float DLate(std::uint32_t at, float d);
    // The offsets come as two pairs, one for newer and one for older records, because D's paired
    // values can lie at different bytes in each; i selects the entry within the pair.
    float DPair(std::int32_t i, std::uint32_t late0, std::uint32_t late1, std::uint32_t early0, std::uint32_t early1);
    void SetTextureNode(ResourceNode* node);

    // Null until a node is set. Assign it through SetTextureNode, the path the destructor relies
    // on, and not directly.
    ResourceNode* texture_ = nullptr;
    ScreenEnvView5369 view5369_;
    ScreenEnvView4174 view4174_;
    ScreenEnvView4869 view4869_;
};

// Reads a big-endian float i (at data byte 2 + 4 i) of a parameter block's data.
bool ReadScreenEnvParamFloat(const ChunkView& chunk, std::uint32_t data, std::uint32_t i, float* out);

class IScreenEnvInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    // Tests for a null manipulator belong with the caller, since an instance need not have a body.
    virtual const RigidBodyManipulator* GetManipulator() const = 0;
    virtual RigidBodyManipulator* GetManipulator() = 0;
    virtual void SetRigidBodyManipulator(RigidBodyManipulator* manipulator) = 0;
    virtual bool CreateRigidBody() = 0;
    virtual void GetBottomFitOffset(Math::Vector* out) = 0;
    virtual const float* GetBottomFitOffset() = 0;
    virtual void SetBottomFitOffset(const Math::Vector& offset) = 0;
    virtual void SetBottomFitOffset(float x, float y, float z) = 0;
    // World to the volume's unit box (its bottom at local y = 0).
    virtual void GetInverseVolumeMatrix(Math::Matrix44* out) = 0;
};

class ScreenEnvInstanceObjectProperty
    : public PlacedBoxInstanceObjectProperty<IScreenEnvInstanceObjectProperty, IScreenEnvBaseObject,
                                             kScreenEnvBaseType> {
public:
    // Deliberately does nothing, so a change of the instance triggers no work in this class.
    void OnChanged(ILayoutInstanceObject*) override {}
    // With the bottom at local y = 0 and a height of one, a point inside the volume has a mapped y
    // between 0 and 1; a test written for a box centred on the origin would cut off the upper
    // half.
    void GetInverseVolumeMatrix(Math::Matrix44* out) override;
};

class ScreenEnvBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    // Registers the type number together with the class name, so both must match what the record
    // and GetType use.
    ScreenEnvBaseObjectCreator() : LayoutBaseObjectCreator(kScreenEnvBaseType, kClassScreenEnv) {}
    // The new object has null views and no texture, and becomes usable after Setup. The creator
    // keeps no pointer to it, so the caller is responsible for it.
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) ScreenEnvBaseObject;
    }
    // Pairs with CreateBaseObject: the property made here is of the kind CreateInstanceRigidBody
    // looks for when it hands over a body.
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) ScreenEnvInstanceObjectProperty;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
