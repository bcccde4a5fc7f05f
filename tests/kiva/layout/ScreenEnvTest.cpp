// Screen environments: the accessors over writer-built records (version gates of block D,
// the sub-version rules of the big-endian blocks, unaligned big-endian floats, damaged
// blocks read as neutral values), the views copied at set-up, the "txb" texture's binding
// and the volume body with its inverse volume matrix.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <gtest/gtest.h>

#include <cmath>

#include "BindInfoDoubles.h"
#include "BoxPlacementSupport.h"
#include "LayoutDoubles.h"

namespace {

using namespace boxtest;
using ResourceNode = L::ILayoutResourceBindInfo::ResourceNode;

using laytest::ExpectVector;
using BindInfo = laytest::NodeListBindInfo;

// Reads screen-environment records through their base object and compares the answers with what
// was written. A test lays out a record and its blocks with the writer, and Make then wraps the
// record in an object over the built chunk. Accessors can be asked from then on, but the views and
// the requested texture appear only after Setup, and a binding can also supply the texture. Writer
// and built chunk are shared fixture state, so loops over versions replace both before the next
// record. Placing the object gives an instance whose property makes the volume body and its
// inverse matrix.
class ScreenEnvTest : public BoxFixture {
protected:
    L::ScreenEnvBaseObject* Make(std::uint32_t record) {
        return static_cast<L::ScreenEnvBaseObject*>(Base(L::kScreenEnvBaseType, record));
    }
    // A record of the version with a block D of 212 bytes whose floats are their offsets.
    L::ScreenEnvBaseObject* WithD(std::uint8_t version) {
        const std::uint32_t record = writer.ScreenEnv("Env", version);
        const std::uint32_t d = writer.ScreenEnvBlock(record, 40, 212);
        // Each float equals its own offset, so an answer tells which byte it was read from: 44
        // means byte 44. The last one written is at 200.
        for (std::uint32_t at = 20; at + 4 <= 204; at += 4) writer.F32(d + at, float(at));
        // The mode and enabled bytes at 24 and 108 lie inside the range of floats, so they must be
        // written after the loop or it would overwrite them. Bytes 206 and 207 lie past its end.
        writer.U8(d + 24, 2);     // early mode
        writer.U8(d + 108, 1);    // early enabled
        writer.U8(d + 206, 9);    // late mode, out of range
        writer.U8(d + 207, 0);    // late disabled
        return Make(record);
    }
};

TEST_F(ScreenEnvTest, BlockDFieldsMoveWithTheRecordVersion) {
    struct Case {
        std::uint8_t version;
        float pairA0, pairA1, pairB0, pairB1, pairC1, pairD1, pairE0, f148, f188, f200, f196;
        std::int32_t mode;
        bool enabled;
    };
    // Version 14 reads most fields from later offsets: pair A moves from byte 44, shared by both
    // halves, to 180 and 184. Versions 12 and 13 differ only in pair B, 1200 against 124. The
    // answers 1200, 300 and 350000 exceed every float in the block, so they cannot be stored
    // values. At version 14 the mode byte 9 is out of range and reads as -1.
    const Case cases[] = {
        {12, 44, 44, 1200, 1200, 76, 92, 300, 0.0f, 350000, 104, 20, 2, true},
        {13, 44, 44, 124, 124, 76, 92, 300, 0.0f, 350000, 104, 20, 2, true},
        {14, 180, 184, 172, 176, 144, 168, 156, 148, 188, 200, 196, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        // Starts an empty chunk, so the record of this case does not join that of the case before.
        writer = laytest::LybWriter();
        built = {};
        L::ScreenEnvBaseObject* env = WithD(c.version);
        EXPECT_EQ(c.pairA0, env->GetBlockDPairA(0));
        EXPECT_EQ(c.pairA1, env->GetBlockDPairA(1));
        EXPECT_EQ(c.pairB0, env->GetBlockDPairB(0));
        EXPECT_EQ(c.pairB1, env->GetBlockDPairB(1));
        EXPECT_EQ(c.pairC1, env->GetBlockDPairC(1));
        EXPECT_EQ(c.pairD1, env->GetBlockDPairD(1));
        EXPECT_EQ(c.pairE0, env->GetBlockDPairE(0));
        EXPECT_EQ(c.f148, env->GetBlockDFloat148());
        EXPECT_EQ(c.f188, env->GetBlockDFloat188());
        EXPECT_EQ(c.f200, env->GetBlockDFloat200());
        EXPECT_EQ(c.f196, env->GetBlockDFloat196());
        EXPECT_EQ(c.mode, env->GetBlockDMode());
        EXPECT_EQ(c.enabled, env->IsBlockDEnabled());
        // Paired accessors take 0 or 1 only.
        EXPECT_EQ(0.0f, env->GetBlockDPairA(2));
        EXPECT_EQ(0.0f, env->GetBlockDPairB(-1));
        EXPECT_EQ(0.0f, env->GetBlockDPairE(2));
    }
}

TEST_F(ScreenEnvTest, BigEndianBlocksFollowTheirSubVersions) {
    // CS at sub-version 6 keeps value 52 in the place of value 31; its floats start at an odd offset.
    std::vector<float> values(40);
    // Each value is its stored position plus a half, so an answer shows which position was read.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i) + 0.5f;
    values[0] = 1.0f;
    // The four bytes of this float, 40 49 0F DB, all differ, so a wrong byte order could not give
    // the same value.
    values[1] = 3.1415927f;
    const std::uint32_t record = writer.ScreenEnv("Env", 17);
    const std::uint32_t cs = writer.ScreenEnvParams(record, 92, L::kScreenEnvTagCS, 6, 0x1F, values, 1);
    writer.ScreenEnvParams(record, 108, L::kScreenEnvTagCE, 0, 0x01, {1, 2, 3, 4, 5, 6});
    writer.ScreenEnvParams(record, 104, L::kScreenEnvTagCF, 0, 0x00, {7});
    writer.ScreenEnvParams(record, 96, L::kScreenEnvTagFC, 0, 0x03, std::vector<float>(20, 4.0f));
    writer.ScreenEnvParams(record, 112, L::kScreenEnvTagPM, 0, 0x01, {80, 81, 82});
    L::ScreenEnvBaseObject* env = Make(record);
    ASSERT_EQ(1u, (cs + 2) % 2) << "the floats start at an odd offset";
    EXPECT_EQ(1.0f, env->GetCSFloat(0, 9.0f));
    EXPECT_EQ(3.1415927f, env->GetCSFloat(1, 9.0f));
    EXPECT_EQ(30.5f, env->GetCSFloat(30, 9.0f));
    EXPECT_EQ(9.0f, env->GetCSFloat(31, 9.0f));
    // The floats start 2 bytes into the data, so position 31 is at byte 2 + 4 * 31 = 126. That is
    // where sub-version 6 keeps value 52.
    EXPECT_EQ(31.5f, env->GetCSFloat(52, 9.0f)) << "data byte 126";
    EXPECT_EQ(9.0f, env->GetCSFloat(55, 9.0f));
    // Sub-version 6 has flags 0 to 2.
    EXPECT_TRUE(env->GetCSFlag(2, false));
    // Bit 3 is set in the flags byte 0x1F, so a false answer comes from the sub-version's limit
    // and not from the bit. Asking again with the other default confirms it.
    EXPECT_FALSE(env->GetCSFlag(3, false));
    EXPECT_TRUE(env->GetCSFlag(3, true)) << "not stored: the default";
    // CE at sub-version 0 stores values 0 to 4 only.
    EXPECT_EQ(5.0f, env->GetCEFloat(4, 0.0f));
    // A sixth float was written, yet the default comes back: the sub-version sets the limit, not
    // the amount of data.
    EXPECT_EQ(-1.0f, env->GetCEFloat(5, -1.0f));
    EXPECT_TRUE(env->GetCEFlag(0, false));
    // The bit is stored as clear, and a stored bit wins over the default of true.
    EXPECT_FALSE(env->GetCFFlag(0, true));
    EXPECT_EQ(7.0f, env->GetCFFloat(0, 0.0f));
    EXPECT_EQ(2.0f, env->GetCFFloat(17, 2.0f));
    EXPECT_EQ(4.0f, env->GetFCFloat(15, 0.0f));
    // Twenty floats of 4 were written, so the 0 here is the default: values 0 to 15 are stored at
    // this sub-version.
    EXPECT_EQ(0.0f, env->GetFCFloat(16, 0.0f));
    EXPECT_TRUE(env->GetFCFlag(1, false));
    EXPECT_FALSE(env->GetFCFlag(2, false));
    EXPECT_EQ(81.0f, env->GetPMFloat(1, 0.0f));
    // The third float written, 82, is not reachable at sub-version 0, which ends at value 1.
    EXPECT_EQ(0.5f, env->GetPMFloat(2, 0.5f));
    EXPECT_TRUE(env->HasCS() && env->HasCE() && env->HasCF() && env->HasFC() && env->HasPM());
}

TEST_F(ScreenEnvTest, CSSubVersionsBoundTheStoredValuesAndFlags) {
    struct Case {
        std::uint8_t sub;
        std::uint32_t lastValue;  // values up to it are stored
        std::uint32_t flagLimit;
    };
    // Sub-version 6 is missing because its values are no unbroken run from 0: value 31 is left
    // out. The test above covers it.
    const Case cases[] = {{0, 23, 1}, {1, 24, 1}, {2, 47, 4}, {3, 51, 5}, {4, 52, 5}, {5, 53, 5}, {7, 54, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.sub));
        writer = laytest::LybWriter();
        built = {};
        std::vector<float> values(55);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i);
        // Record version 15 already carries the CS block, so the differences between cases come
        // from the sub-version alone.
        const std::uint32_t record = writer.ScreenEnv("Env", 15);
        writer.ScreenEnvParams(record, 92, L::kScreenEnvTagCS, c.sub, 0x1F, values);
        L::ScreenEnvBaseObject* env = Make(record);
        EXPECT_EQ(float(c.lastValue), env->GetCSFloat(c.lastValue, -1.0f));
        // Value 54 is the last one written, so for sub-version 7 there is no stored neighbour to
        // ask for.
        if (c.lastValue < 54) {
            EXPECT_EQ(-1.0f, env->GetCSFloat(c.lastValue + 1, -1.0f));
        }
        // The limit is a count, so the last flag is one below it. With sub-version 2 and limit 4,
        // flag 3 is answered from the data, while flag 4 gives the default although its bit is
        // set.
        EXPECT_TRUE(env->GetCSFlag(c.flagLimit - 1, false));
        EXPECT_FALSE(env->GetCSFlag(c.flagLimit, false));
    }
}

TEST_F(ScreenEnvTest, RecordVersionsGateTheTaggedBlocks) {
    struct Case {
        std::uint8_t version;
        bool cs, cf, l;
    };
    // All three blocks are written at every version, so an absent block is the work of the version
    // alone. CF is missing at 16 and there at 17, which fixes its first version; the other two are
    // only bracketed.
    const Case cases[] = {{10, false, false, false}, {12, false, false, true}, {16, true, false, true}, {17, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        writer = laytest::LybWriter();
        built = {};
        const std::uint32_t record = writer.ScreenEnv("Env", c.version);
        writer.ScreenEnvParams(record, 92, L::kScreenEnvTagCS, 7, 1, {1});
        writer.ScreenEnvParams(record, 104, L::kScreenEnvTagCF, 0, 1, {1});
        writer.ScreenEnvBlock(record, 72, 132);
        L::ScreenEnvBaseObject* env = Make(record);
        EXPECT_EQ(c.cs, env->HasCS());
        EXPECT_EQ(c.cf, env->HasCF());
        EXPECT_EQ(c.l, env->HasBlockL());
        // The one resource is the texture block L names, so the count follows that block, even
        // here where no name was written.
        EXPECT_EQ(c.l ? 1 : 0, env->GetResourceCount());
    }
    // A wrong tag is no block.
    writer = laytest::LybWriter();
    built = {};
    const std::uint32_t record = writer.ScreenEnv("Env", 18);
    // Field 96 is where FC is looked up, and version 18 is late enough for it, so only the CS tag
    // can turn the block away.
    writer.ScreenEnvParams(record, 96, L::kScreenEnvTagCS, 0, 1, {1});
    EXPECT_FALSE(Make(record)->HasFC());
}

TEST_F(ScreenEnvTest, PlainBlockAccessorsAndTheirSpecialRules) {
    const std::uint32_t record = writer.ScreenEnv("Env", 14);
    const std::uint32_t b = writer.ScreenEnvBlock(record, 32, 72);
    writer.U32(b + 12, 0xB0B);
    writer.U8(b + 41, 1);
    writer.F32(b + 68, 6.8f);
    const std::uint32_t items = writer.Alloc(2 * 48);
    // Items are 48 bytes apart and only the second one is filled, so a wrong step between items
    // would read other numbers.
    writer.F32(items + 48 + 0, 1), writer.F32(items + 48 + 12, 4), writer.F32(items + 48 + 36, 3.6f);
    writer.Pointer(b, 72, 44, items);
    writer.U32(b + 48, 2);
    writer.ScreenEnvBlock(record, 44, 64);  // E's byte 64 lies just past this block
    const std::uint32_t f = writer.ScreenEnvBlock(record, 48, 64);
    writer.F32(f + 44, 4.4f), writer.F32(f + 48, 4.8f);
    const std::uint32_t h = writer.ScreenEnvBlock(record, 56, 48);
    const std::uint32_t hItems = writer.Alloc(48);
    for (std::uint32_t at = 0; at < 48; at += 4) writer.F32(hItems + at, float(at));
    writer.Pointer(h, 48, 20, hItems);
    writer.U32(h + 24, 1);
    const std::uint32_t i = writer.ScreenEnvBlock(record, 60, 44);
    writer.U8(i + 24, 7);
    L::ScreenEnvBaseObject* env = Make(record);

    EXPECT_TRUE(env->HasBlockB());
    EXPECT_FALSE(env->HasBlockA());
    EXPECT_EQ(0xB0Bu, env->GetBlockBWord12());
    EXPECT_TRUE(env->GetBlockBBit41());
    EXPECT_EQ(6.8f, env->GetBlockBFloat68Second());
    EXPECT_EQ(2, env->GetBlockBItemCount());
    Vector v;
    env->GetBlockBItemVector(1, &v);
    ExpectVector(v, 1, 0, 0, 4);
    EXPECT_EQ(3.6f, env->GetBlockBItemFloat36(1));
    EXPECT_EQ(0.0f, env->GetBlockBItemFloat36(2)) << "past the count";
    EXPECT_EQ(0u, env->GetBlockEWord48());
    env->GetBlockFVector44(&v);
    // Two floats are stored, at 44 and 48; the accessor supplies 0 and 1 for the other components.
    ExpectVector(v, 4.4f, 4.8f, 0, 1);
    env->GetBlockHItemVector16(0, &v);
    // The item's floats equal their offsets, which shows that the fourth component comes from byte
    // 40 and not from byte 28, next to the other three.
    ExpectVector(v, 16, 20, 24, 40);
    EXPECT_EQ(1, env->GetBlockIByte24()) << "7 reads as 1";
    EXPECT_EQ(500.0f, env->GetBlockIConstant());
    EXPECT_FALSE(env->GetBlockEQueryA() || env->GetBlockEQueryB() || env->GetBlockIQueryA());
    // Absent blocks read neutral values.
    EXPECT_EQ(0u, env->GetBlockAWord12());
    EXPECT_EQ(0.0f, env->GetBlockGFloat112());
    // The vector still holds the answer of block H, so zeros here mean that the accessor writes
    // its output even when the block is absent.
    env->GetBlockGVector32(&v);
    ExpectVector(v, 0, 0, 0, 0);
    EXPECT_EQ(nullptr, env->GetBlockLResourceName());
    EXPECT_FALSE(env->GetSDBit());
    EXPECT_EQ(0u, env->GetResourceTypeCode(0));
    EXPECT_EQ(0u, env->GetTypeData());
    EXPECT_EQ(0u, env->GetParameterData());
}

TEST_F(ScreenEnvTest, DamagedBlocksReadNeutralValues) {
    const std::uint32_t record = writer.ScreenEnv("Env", 18);
    const std::uint32_t b = writer.ScreenEnvBlock(record, 32, 72);
    const std::uint32_t items = writer.Alloc(48);
    writer.F32(items, 5.0f);
    writer.Pointer(b, 72, 44, items);
    writer.U32(b + 48, 1000000);  // far more entries than the chunk holds
    const std::uint32_t h = writer.ScreenEnvBlock(record, 56, 48);
    writer.U32(h + 24, 1);        // entries without an array
    writer.ScreenEnvParams(record, 92, L::kScreenEnvTagCS, 7, 1, {1, 2});
    const std::uint32_t fcData = writer.ScreenEnvParams(record, 96, L::kScreenEnvTagFC, 0, 1, {1});
    (void)fcData;
    writer.ScreenEnvBlock(record, 52, 120);
    L::ScreenEnvBaseObject* env = Make(record);
    // The FC block's data pointer now points past the chunk.
    const std::uint32_t fcBlock = built.Read32(record + 96);
    built.U32(fcBlock + 20, built.ChunkLength() + 100);
    built.U32(record + 52, built.ChunkLength() + 8);
    // Gives the object the altered chunk anew, so the checks do not rest on anything worked out
    // from the undamaged bytes.
    env->SetData(L::ChunkView(built.Chunk(), built.ChunkLength()), record);

    // Nines go in first, so an accessor that left its output untouched would be noticed.
    Vector v(9, 9, 9, 9);
    // Item 0 does exist and holds 5, yet it reads as zeros: a count the chunk cannot hold rules
    // out the whole array, not just the entries past the end.
    env->GetBlockBItemVector(0, &v);
    ExpectVector(v, 0, 0, 0, 0);
    EXPECT_EQ(0.0f, env->GetBlockBItemFloat24(0));
    env->GetBlockHItemVector0(0, &v);
    ExpectVector(v, 0, 0, 0, 0);
    EXPECT_FALSE(env->HasFC());
    // Tagged blocks fall back to the caller's default, whereas the plain blocks above fall back to
    // 0.
    EXPECT_EQ(0.25f, env->GetFCFloat(0, 0.25f));
    // The CS block of the same record is intact and still answers, so damage to one block does not
    // spread to the others.
    EXPECT_EQ(2.0f, env->GetCSFloat(1, 0.0f));
    EXPECT_FALSE(env->HasBlockG()) << "its pointer lies past the chunk";
    EXPECT_EQ(0.0f, env->GetBlockGFloat112());
}

TEST_F(ScreenEnvTest, SetupCopiesTheViews) {
    const std::uint32_t record = writer.ScreenEnv("Env", 13);
    const std::uint32_t a = writer.ScreenEnvView(record, 80, L::kScreenEnvTagView5369, 2);
    writer.U8(a + 22, 2);
    writer.U8(a + 23, 0x0D);  // bits 0, 2, 3
    writer.U32(a + 28, 0x12345678);
    // The view's data starts at its byte 20. The second component of the first vector is at data
    // byte 72 and the fourth of the other at 112, so the vectors start at 68 and 100.
    writer.F32(a + 20 + 72, 7.2f);
    writer.F32(a + 20 + 112, 11.2f);
    const std::uint32_t b = writer.ScreenEnvView(record, 84, L::kScreenEnvTagView4174, 1);
    // Data byte 28 is 4 + 4 * 6, which makes this entry 6 of an array that starts at data byte 4.
    writer.F32(b + 20 + 28, 2.8f);
    writer.ScreenEnvView(record, 88, L::kScreenEnvTagView4174, 1);  // wrong tag
    L::ScreenEnvBaseObject* env = Make(record);
    EXPECT_EQ(nullptr, env->GetView5369()) << "nothing before set-up";
    env->Setup(L::LayoutSetupContext());
    const L::ScreenEnvView5369* v = env->GetView5369();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(1, v->enabled);
    // Data version 2 stores the word and no index, so the index reads -1.
    EXPECT_EQ(-1, v->index);
    EXPECT_EQ(0x12345678u, v->word);
    EXPECT_EQ(nullptr, v->colorTable);
    EXPECT_EQ(1, v->flagB);
    EXPECT_EQ(1, v->flagC);
    EXPECT_EQ(7.2f, v->vectorA[1]);
    EXPECT_EQ(11.2f, v->vectorB[3]);
    ASSERT_NE(nullptr, env->GetView4174());
    EXPECT_EQ(2.8f, env->GetView4174()->values[6]);
    EXPECT_EQ(nullptr, env->GetView4869());

    // Data version 3 keeps a signed index at data byte 6 instead of the word.
    writer.U8(a + 22, 3);
    // As a signed 16-bit number 0xFFFE is -2, so an unsigned read would give 65534 instead.
    writer.U16(a + 26, 0xFFFE);
    // Clearing the built chunk makes the next Base call build one from the changed bytes. Its new
    // object only lends that chunk: the first object is pointed at it, so the second Setup has to
    // replace the views it already holds.
    built = {};
    Base(L::kScreenEnvBaseType, record);
    env->SetData(bases.back()->GetChunk(), record);
    env->Setup(L::LayoutSetupContext());
    EXPECT_EQ(-2, env->GetView5369()->index);
    // The bytes of the old word are still in the record, so 0 means that it is neither read at
    // this data version nor left over from the first Setup.
    EXPECT_EQ(0u, env->GetView5369()->word);
}

TEST_F(ScreenEnvTest, TheTextureIsHeldWhileBoundAndHandedBackAtUnbinding) {
    const std::uint32_t record = writer.ScreenEnv("Env", 13);
    const std::uint32_t l = writer.ScreenEnvBlock(record, 72, 132);
    const std::uint32_t name = writer.Alloc(16);  // a 16-byte name, zero padded
    for (std::uint32_t i = 0; i < 7; ++i) writer.U8(name + i, std::uint8_t("sky_lut"[i]));
    writer.Pointer(l, 132, 44, name);
    L::ScreenEnvBaseObject* env = Make(record);
    // A record with block L counts one resource, and this call and the name below still answer it
    // for the larger indexes 3 and 5.
    EXPECT_EQ(Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("txb"), env->GetResourceTypeCode(3));
    ASSERT_NE(nullptr, env->GetResourceName(5));
    EXPECT_STREQ("sky_lut", env->GetResourceName(5)->chars);

    auto* node = new (Lay::LayTag("Kiva.Lay.Test")) ResourceNode();
    node->AddRef();
    node->SetResourceType(env->GetResourceTypeCode(0));
    // The node takes the type and the name key the object asks for, so the lookup by type and name
    // further down can match it.
    node->SetResourceId(Varn::Kiva::Engine::Dw::SceneGraph::Resource::NameKey("sky_lut"));
    BindInfo info;
    EXPECT_FALSE(env->BindResources(&info));
    info.nodes = {node};
    ASSERT_TRUE(env->BindResources(&info));
    // One reference is the test's and the other the object's, held while the texture is bound.
    EXPECT_EQ(2u, node->GetRefCount());
    const std::uint32_t txb = env->GetResourceTypeCode(0);
    EXPECT_EQ(node, env->FindBoundResource(&txb, env->GetResourceName(0)));
    // The name is the right one here, so the failed lookup shows that the type has to match as
    // well.
    const std::uint32_t other = 1;
    EXPECT_EQ(nullptr, env->FindBoundResource(&other, env->GetResourceName(0)));

    L::LayoutResourceResults released;
    EXPECT_TRUE(env->UnbindResources(&released));
    ASSERT_EQ(1u, released.GetCount());
    EXPECT_EQ(node, released[0]);
    // The caller owes this Release for the entry it was handed; it brings the count from 2 back to
    // the test's own reference.
    released[0]->Release();
    released.Reset();
    EXPECT_EQ(1u, node->GetRefCount()) << "binding then unbinding leaves the count as it was";
    EXPECT_EQ(nullptr, env->GetTextureNode());
    // Unbinding with nothing bound still answers true and adds no entry.
    EXPECT_TRUE(env->UnbindResources(&released));
    EXPECT_EQ(0u, released.GetCount());
    node->Release();
}

TEST_F(ScreenEnvTest, TheVolumeBodyIsAnOverlapBoxInGroup14AndItsInverseMapsIntoTheUnitBox) {
    const std::uint32_t record = writer.ScreenEnv("Env", 13);
    L::ScreenEnvBaseObject* env = Make(record);
    auto* creator = Lay::GetLayoutObjectFactory()->FindCreator(13);
    ASSERT_NE(nullptr, creator);
    EXPECT_TRUE(creator->IsTypeName("BaseObjects/ScreenEnv/ScreenEnvBaseObject"));
    PlacedBox* instance = Place(env, Vector(2, 4, 6, 0), Vector(1, 2, 3, 1), Vector(0, 0.5f, 0, 0));
    auto* property = static_cast<L::ScreenEnvInstanceObjectProperty*>(instance->GetProperty());
    ASSERT_NE(nullptr, property);
    EXPECT_TRUE(instance->InitializeTypeSpec());
    EXPECT_EQ(nullptr, BodyOf(instance)) << "set-up makes no body";
    Matrix44 parent;
    Matrix44::makeTranslation(parent, Vector(10, 0, -5, 1));
    // The parent has to be given before the inverse is asked for, since the reference below
    // includes it.
    property->UpdateWorldMatrix(parent, instance);
    ASSERT_TRUE(property->CreateRigidBody());
    RD::RigidBody* body = BodyOf(instance);
    ASSERT_NE(nullptr, body);
    ASSERT_NE(nullptr, body->GetFirstShape());
    EXPECT_EQ(0, body->GetFirstShape()->GetType());
    EXPECT_EQ(14u, body->GetFirstShape()->GetCollisionGroup());
    EXPECT_FALSE(property->GetManipulator()->GetBodySwitchA());
    EXPECT_EQ(instance, property->GetManipulator()->GetLayoutOwner());
    // Half of the volume's height of 4, so the box stands on its origin instead of being centred
    // on it.
    EXPECT_EQ(2.0f, property->GetBottomFitOffset()[1]);

    // Double-precision reference: translation (o.x, o.y / sy + 0.5, o.z) x local x parent, inverted.
    Matrix44 local;
    instance->GetLocalMatrix(&local);
    double m[4][4];
    // This shift is applied before the local matrix scales by 4, so the offset of 2 is divided by
    // 4 first. With the added half it comes to 1.
    const double lift[3] = {0, 2.0 / 4.0 + 0.5, 0};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                // Gives one element of the translation matrix without building it: row 3 is the
                // shift followed by 1, and the other rows are those of the identity.
                const double t = r == 3 ? (k < 3 ? lift[k] : 1.0) : (r == k ? 1.0 : 0.0);
                s += t * local.row[k][c];
            }
            m[r][c] = s;
        }
    double w[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            // Vectors are rows here, so the parent stands on the right and acts last.
            for (int k = 0; k < 4; ++k) s += m[r][k] * parent.row[k][c];
            w[r][c] = s;
        }
    Matrix44 inverse;
    property->GetInverseVolumeMatrix(&inverse);
    // inverse x w is the identity.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            // Three columns are compared; the tolerance leaves room for the single-precision
            // inverse against the double-precision reference.
            double s = 0;
            for (int k = 0; k < 4; ++k) s += inverse.row[r][k] * w[k][c];
            EXPECT_NEAR(r == c ? 1.0 : 0.0, s, 1e-5) << r << "," << c;
        }
}

// Answers every "txb" request with its node and counts the requests.
class TxbLoader : public L::DefaultSetupListenerWithReferenceResource {
public:
    void RequestResources(L::LayoutResourceRequest* request) override {
        // Counts calls and not keys, and does so before any matching, so a request for something
        // else would be noticed too.
        ++requests;
        // Result i answers key i. Entries for other types or without a name are left as they were.
        for (std::uint32_t i = 0; i < request->keyCount; ++i) {
            const L::LayoutResourceKey& k = request->keys[i];
            if (k.typeCode == Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("txb") && k.name)
                (*request->results)[i] = node;
        }
    }
    // Held without a reference of its own, so the test must keep the node alive while the loader
    // is in use.
    ResourceNode* node = nullptr;
    int requests = 0;
};

TEST_F(ScreenEnvTest, SetupAsksForTheTextureOnlyWithBlockL) {
    const std::uint32_t withL = writer.ScreenEnv("Env", 13);
    const std::uint32_t l = writer.ScreenEnvBlock(withL, 72, 132);
    // The name is never filled in, which is enough here: the loader asks only that the pointer is
    // not null.
    writer.Pointer(l, 132, 44, writer.Alloc(16));
    const std::uint32_t oldL = writer.ScreenEnv("Old", 10);
    writer.ScreenEnvBlock(oldL, 72, 132);
    auto* node = new (Lay::LayTag("Kiva.Lay.Test")) ResourceNode();
    node->AddRef();
    TxbLoader loader;
    loader.node = node;
    L::testdoubles::NullLayoutManager layout;
    L::LayoutSetupContext context;
    context.layout = &layout;
    context.listener = &loader;

    // Both records share one chunk and both have the block, so the version alone decides whether a
    // request is made.
    L::ScreenEnvBaseObject* old = Make(oldL);
    old->Setup(context);
    EXPECT_EQ(0, loader.requests) << "block L needs record version 11";
    L::ScreenEnvBaseObject* env = Make(withL);
    env->Setup(context);
    EXPECT_EQ(1, loader.requests);
    EXPECT_EQ(node, env->GetTextureNode());
    EXPECT_EQ(2u, node->GetRefCount()) << "held while stored";
    env->Setup(L::LayoutSetupContext());
    EXPECT_EQ(nullptr, env->GetTextureNode()) << "no listener: nothing stored, the old one let go";
    EXPECT_EQ(1u, node->GetRefCount());
    // Stores the texture once more, so that the destruction below has a reference to let go.
    env->Setup(context);
    env->Release();
    // This object was made last, so it is the final entry. Left in the list, it would be a pointer
    // to an object that is already gone.
    bases.pop_back();
    EXPECT_EQ(1u, node->GetRefCount()) << "let go at destruction";
    node->Release();
}

}  // namespace
