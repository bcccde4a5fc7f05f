// The game's instance classes chosen by base-object type and parameter kind over base
// records written with LybWriter, the collision-box queries, the marker sizes and the
// cube-map box's texture table.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CubeMapBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/NullBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PositionMarkerBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/TriggerBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/VfxBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/object/FieldEffect.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/layout/AttributeInstanceObject.h>
#include <app/common/scene/layout/CollisionBoxInstanceObject.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoCubeMapBoxInstance.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <app/common/scene/layout/VireoLayoutObjectFactory.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/GameLayoutRecordWriter.h>
#include <writers/LybWriter.h>

#include "GameLayoutFixture.h"
#include "LayoutDoubles.h"
#include "GenpEncoder.h"

#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace vireo::scene::Layout::test {
namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

using Bytes = std::vector<std::uint8_t>;

// The kind word stored in the data's own order (little-endian), as some layouts hold it.
Bytes littleEndianKind(std::uint32_t kind, std::size_t size = 40) {
    // Kind 24 becomes 18 00 00 00, which a big-endian reader would take for 0x18000000. The rest
    // of the record stays zero.
    Bytes b(size, 0);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(kind >> (8 * i));
    return b;
}

class LayoutObjectFactoryTest : public GameLayoutFixture {
protected:
    // The made objects were created over the engine instances, so they go first and the instances
    // follow. Marks are forgotten while records_ still holds the buffers, and the base fixture is
    // torn down last because the base objects read chunks it keeps.
    void TearDown() override {
        made_.clear();
        for (auto* i : instances_) delete i;
        for (auto& r : records_) forgetRecordRange(r.data(), r.data() + r.size());
        GameLayoutFixture::TearDown();
    }
    // An engine instance over a base object of the type and class, with a game record when
    // given and base-record bytes set.
    L::LayoutInstanceObject* place(std::int32_t type, const char* classPath, const Bytes* game,
                                   std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes = {}) {
        // Each placement gets its own writer and chunk, so offsets of different objects never mix.
        // The game record has to be attached before Build, which produces the finished chunk.
        laytest::LybWriter& w = writers_.emplace_back();
        const std::uint32_t record = w.Record({classPath, "BaseObjects/BaseObject"}, "base01", 48);
        // Single bytes of the base record are overwritten after its creation. The collision cases
        // use this to set the type at byte 18.
        for (auto [at, v] : bytes) w.U8(record + at, v);
        if (game) w.GameParam(record, 48, *game);
        built_.push_back(w.Build(0));
        L::ILayoutBaseObject* base = Lay::GetLayoutObjectFactory()->CreateBaseObject(type);
        EXPECT_NE(base, nullptr) << type;
        if (!base) return nullptr;
        // SetData hands the object a view of the built chunk, not a copy made here, and Setup then
        // works on that data. The order cannot be reversed.
        base->SetData(L::ChunkView(built_.back().Chunk(), built_.back().ChunkLength()), record);
        base->Setup(L::LayoutSetupContext{});
        bases_.push_back(base);
        auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) L::LayoutInstanceObject;
        instance->SetBaseObject(base);
        instances_.push_back(instance);
        return instance;
    }
    VireoLayoutInstanceObject* build(std::int32_t type, const char* classPath, const Bytes* game,
                                     std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes = {},
                                     GameRecord info = {}) {
        L::LayoutInstanceObject* engine = place(type, classPath, game, std::move(bytes));
        // made_ owns the result and the caller gets a plain pointer that lasts until TearDown. The
        // factory may answer null, as for trigger kind 2, and that null is stored as well.
        made_.push_back(VireoLayoutObjectFactory::createInstanceObject(engine, info));
        return made_.back().get();
    }
    GameRecord info(const laytest::GameRecordWriter& w) { return infoBytes(w.bytes); }
    // The record points into a copy held by the list, so it outlives the temporary writer it came
    // from and can be marked and read until TearDown.
    GameRecord infoBytes(const Bytes& bytes) {
        records_.push_back(bytes);
        return GameRecord{records_.back().data(), records_.back().size()};
    }

    std::vector<L::LayoutInstanceObject*> instances_;
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> made_;
    std::list<Bytes> records_;
};

// Each kind is given in big-endian order, in little-endian order or not at all, and the factory
// must settle on one class. A big-endian word 0x0F000000 is the byte sequence 0F 00 00 00, the
// same as a little-endian 15, so both spellings have to end at the treasure box.
TEST_F(LayoutObjectFactoryTest, TheClassFollowsTypeAndKindInEitherByteOrder) {
    struct Case {
        const char* what;
        std::int32_t type;
        const char* classPath;
        // Nothing here means a base object without a game record, which is a different case from a
        // record whose kind has no class of its own. For collision boxes the first gives the
        // camera-block class and kind 7 gives the plain one.
        std::optional<Bytes> game;
        std::optional<std::type_index> expected;  // none: no object
    };
    auto be = [](std::int32_t kind) { return laytest::ParamRecord(kind, {}, 140).bytes; };
    using Plain = VireoLayoutInstanceObject;
    // 0x1D000000 is a little-endian 29, which leads to the plain class, while trigger kind 2
    // yields no object in either order. Null and plain are separate outcomes that a change to the
    // factory has to keep apart.
    const Case cases[] = {
        {"trigger 15", 8, L::kClassTriggerBox, be(15), typeid(TreasureBoxInstanceObject)},
        {"trigger word 0x0F000000", 8, L::kClassTriggerBox, be(0x0F000000), typeid(TreasureBoxInstanceObject)},
        {"trigger 15 little-endian", 8, L::kClassTriggerBox, littleEndianKind(15), typeid(TreasureBoxInstanceObject)},
        {"trigger word 0x1D000000", 8, L::kClassTriggerBox, be(0x1D000000), typeid(Plain)},
        {"trigger 9", 8, L::kClassTriggerBox, be(9), typeid(JumpBoxInstanceObject)},
        {"trigger 24 little-endian", 8, L::kClassTriggerBox, littleEndianKind(24),
         typeid(MapAreaInformationBoxInstanceObject)},
        {"trigger 2", 8, L::kClassTriggerBox, be(2), std::nullopt},
        {"trigger 2 little-endian", 8, L::kClassTriggerBox, littleEndianKind(2), std::nullopt},
        {"trigger without record", 8, L::kClassTriggerBox, std::nullopt, typeid(Plain)},
        {"marker 1", 5, L::kClassPositionMarker, be(1), typeid(EnemyEntryMarkerInstanceObject)},
        {"marker 3 little-endian", 5, L::kClassPositionMarker, littleEndianKind(3),
         typeid(NpcEntryMarkerInstanceObject)},
        {"marker 11", 5, L::kClassPositionMarker, be(11), typeid(Plain)},
        {"marker 12", 5, L::kClassPositionMarker, be(12), typeid(Plain)},
        {"marker 13", 5, L::kClassPositionMarker, be(13), typeid(InterestMarkerInstanceObject)},
        {"marker 15", 5, L::kClassPositionMarker, be(15), typeid(FaObjectMarkerInstanceObject)},
        {"marker 16", 5, L::kClassPositionMarker, be(16), typeid(Plain)},
        {"marker without record", 5, L::kClassPositionMarker, std::nullopt, typeid(Plain)},
        {"collision 3", 9, L::kClassCollisionBox, be(3), typeid(MapCollisionBoxInstanceObject)},
        {"collision 1 little-endian", 9, L::kClassCollisionBox, littleEndianKind(1),
         typeid(SyncCollisionBoxInstanceObject)},
        {"collision 7", 9, L::kClassCollisionBox, be(7), typeid(Plain)},
        {"collision without record", 9, L::kClassCollisionBox, std::nullopt,
         typeid(CameraBlockCollisionBoxInstanceObject)},
        {"effect kind 1", 15, L::kClassVfx, be(1), typeid(VireoVFXInstanceObject)},
        {"effect without record", 15, L::kClassVfx, std::nullopt, typeid(VireoVFXInstanceObject)},
        {"cube-map box", 17, L::kClassCubeMapBox, std::nullopt, typeid(VireoCubeMapBoxInstance)},
        {"null", 16, L::kClassNull, std::nullopt, typeid(Plain)},
        {"sound effect", 6, L::kClassSoundEffect, std::nullopt, typeid(SEInstanceObject)},
        {"attribute", 11, L::kClassAttribute, std::nullopt, typeid(AttributeInstanceObjectBase)},
    };
    for (const Case& c : cases) {
        const VireoLayoutInstanceObject* made = build(c.type, c.classPath, c.game ? &*c.game : nullptr);
        if (!c.expected) {
            EXPECT_EQ(made, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.what;
        // Comparing type_index demands the exact dynamic class. A dynamic_cast would also accept a
        // class derived from the expected one.
        EXPECT_EQ(std::type_index(typeid(*made)), *c.expected) << c.what << ": built " << typeid(*made).name();
        EXPECT_EQ(made->getBaseObjectType(), c.type) << c.what;
    }
    // No base object: a plain instance; no engine instance: nothing.
    auto* bare = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) L::LayoutInstanceObject;
    instances_.push_back(bare);
    auto plain = VireoLayoutObjectFactory::createInstanceObject(bare, {});
    ASSERT_NE(plain, nullptr);
    const VireoLayoutInstanceObject& madePlain = *plain;
    EXPECT_EQ(std::type_index(typeid(madePlain)), std::type_index(typeid(VireoLayoutInstanceObject)));
    EXPECT_EQ(VireoLayoutObjectFactory::createInstanceObject(nullptr, {}), nullptr);
}

// A background model's kind is its map block, read from its parameter record in either byte
// order; a model without one belongs to no block.
TEST_F(LayoutObjectFactoryTest, BackgroundModelsCarryTheBlockOfTheirParameterRecord) {
    struct Case {
        const char* what;
        std::int32_t type;
        const char* classPath;
        std::optional<Bytes> game;
        std::int32_t kind;
    };
    // Block 0 is a real block, so a missing record has to answer -1 and not 0. The records are
    // four bytes long, which is enough because the block is the first word.
    const Case cases[] = {
        {"chip of block 37", 1, L::kClassBGChip, laytest::ParamRecord(37, {}, 4).bytes, 37},
        {"chip of block 0", 1, L::kClassBGChip, laytest::ParamRecord(0, {}, 4).bytes, 0},
        {"parts of block 460", 2, L::kClassBGParts, laytest::ParamRecord(460, {}, 4).bytes, 460},
        {"chip without record", 1, L::kClassBGChip, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        const VireoLayoutInstanceObject* made = build(c.type, c.classPath, c.game ? &*c.game : nullptr);
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(std::type_index(typeid(*made)), std::type_index(typeid(VireoLayoutInstanceObject))) << c.what;
        EXPECT_EQ(made->getBaseObjectType(), c.type) << c.what;
        EXPECT_EQ(made->getBaseObjectParamKind(), c.kind) << c.what;
    }
}

TEST_F(LayoutObjectFactoryTest, CollisionBoxesAnswerTheirFlagQueries) {
    struct Case {
        const char* what;
        std::optional<std::int32_t> kind;
        std::uint8_t collisionType;  // base record byte 18
        bool flagA, flagB;
    };
    // The answers depend on the kind and the type byte together: type 1 gives false and false for
    // kind 1 but false and true for kind 2, and within kind 0 the types 5 and 2 differ in flag B.
    // Flag C is true in all the cases.
    const Case cases[] = {
        {"no record", std::nullopt, 11, true, true},  {"camera block type 5", 0, 5, true, false},
        {"camera block type 2", 0, 2, true, true},    {"sync type 1", 1, 1, false, false},
        {"all sync type 1", 2, 1, false, true},       {"map collision type 11", 3, 11, false, true},
        {"map collision type 3", 3, 3, false, false},
    };
    for (const Case& c : cases) {
        // An empty vector stands in when there is no kind. It is never attached, because build
        // then receives a null pointer.
        const Bytes game = c.kind ? laytest::ParamRecord(*c.kind, {}, 68).bytes : Bytes{};
        // The four bytes of 0x11223344 differ, so a flags word left in stored order cannot pass
        // for a converted one. Both sizes, 96 for the info and 68 for the parameters, equal what
        // the box reports it needs.
        const GameRecord i = info(laytest::InstanceInfo("col01", "", 0x11223344, {}, 96));
        auto* made = dynamic_cast<CollisionBoxInstanceObjectBase*>(
            build(9, L::kClassCollisionBox, c.kind ? &game : nullptr, {{18, c.collisionType}}, i));
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->queryTriggerFlagA(), c.flagA) << c.what;
        EXPECT_EQ(made->queryTriggerFlagB(), c.flagB) << c.what;
        EXPECT_TRUE(made->queryTriggerFlagC());
        EXPECT_EQ(made->getInstanceInfoSize(), 96u);
        EXPECT_EQ(made->getBaseParamSize(), 68u);
        // The flags word is there once converted, in native order.
        EXPECT_EQ(made->getInfoFlags(), nullptr) << c.what;
        // Before this call the flags pointer is null, so callers cannot pick up a word in stored
        // order by mistake. The call converts the info and makes the pointer available.
        EXPECT_TRUE(made->prepareInfo()) << c.what;
        ASSERT_NE(made->getInfoFlags(), nullptr) << c.what;
        EXPECT_EQ(*made->getInfoFlags(), 0x11223344u) << c.what;
        forgetRecordRange(i.data, i.data + i.size);
    }
}

std::size_t listedReports() {
    std::size_t n = 0;
    ScreenMessage m{};
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) n += getScreenMessage(row, &m) ? 1 : 0;
    return n;
}

TEST_F(LayoutObjectFactoryTest, AttributesKeepTheirValueAndReadTheirFlagsOnceSetUp) {
    // Reversed, 0x00010001 would be 0x01000100, whose bit 0 is clear. The flag query therefore
    // checks the byte order along with the bit.
    const GameRecord i = info(laytest::InstanceInfo("attr01", "", 0x00010001, {}, 40));
    VireoLayoutInstanceObject* made = build(11, L::kClassAttribute, nullptr, {}, i);
    ASSERT_NE(dynamic_cast<AttributeInstanceObjectBase*>(made), nullptr);
    EXPECT_EQ(made->getAttributeValue(), -1);
    made->setAttributeValue(7);
    EXPECT_EQ(made->getAttributeValue(), 7);
    // The flags word reads only once the instance's set-up converted it.
    EXPECT_EQ(made->getInfoFlags(), nullptr);
    EXPECT_FALSE(made->getInfoFlag0());
    EXPECT_TRUE(made->initialize());
    ASSERT_NE(made->getInfoFlags(), nullptr);
    EXPECT_EQ(*made->getInfoFlags(), 0x00010001u);
    EXPECT_TRUE(made->getInfoFlag0());
    // A second set-up leaves the word as it is.
    EXPECT_TRUE(made->initialize());
    EXPECT_EQ(*made->getInfoFlags(), 0x00010001u);
    // Without info there are no flags; a plain instance keeps no attribute value.
    VireoLayoutInstanceObject* bare = build(11, L::kClassAttribute, nullptr);
    // Set-up answers false when there is no info, but the object stays usable and its flags remain
    // absent.
    EXPECT_FALSE(bare->initialize());
    EXPECT_EQ(bare->getInfoFlags(), nullptr);
    VireoLayoutInstanceObject* plain = build(16, L::kClassNull, nullptr);
    // The base class accepts the call and drops the value, so the getter still answers -1. Storing
    // it is left to the attribute classes.
    plain->setAttributeValue(7);
    EXPECT_EQ(plain->getAttributeValue(), -1);
    forgetRecordRange(i.data, i.data + i.size);
}

TEST_F(LayoutObjectFactoryTest, ASoundEffectSwitchesOffQuietly) {
    VireoLayoutInstanceObject* se = build(6, L::kClassSoundEffect, nullptr);
    ASSERT_NE(dynamic_cast<SEInstanceObject*>(se), nullptr);
    ::vireo::testing::clearScreenMessages();
    // Switching must change the state alone and list no message, which is why the message list is
    // cleared just before.
    se->setEnabled(false);
    EXPECT_FALSE(se->isEnabled());
    EXPECT_EQ(listedReports(), 0u);
    se->setEnabled(true);
    EXPECT_TRUE(se->isEnabled());
}

TEST_F(LayoutObjectFactoryTest, AnEffectWhoseFlagsSayOffStartsDisabled) {
    struct Case {
        std::uint32_t flags;
        bool enabled;
    };
    // Bit 1 is the off switch. 0x1 has it clear and stays enabled, 0x2 has it set, and 0xFFFFFFFF
    // shows that other bits do not cancel it.
    for (const Case c : {Case{0x0, true}, Case{0x1, true}, Case{0x2, false}, Case{0xFFFFFFFF, false}}) {
        const GameRecord i = info(laytest::InstanceInfo("fx02", "", c.flags, {{36, 5}}, 40));
        VireoLayoutInstanceObject* made = build(15, L::kClassVfx, nullptr, {}, i);
        ASSERT_NE(dynamic_cast<VireoVFXInstanceObject*>(made), nullptr);
        // Through the base: the map load sets up every instance this way.
        EXPECT_TRUE(made->initialize()) << std::hex << c.flags;
        EXPECT_EQ(made->isEnabled(), c.enabled) << std::hex << c.flags;
        ASSERT_NE(made->getInfoFlags(), nullptr);
        EXPECT_EQ(*made->getInfoFlags(), c.flags);
        // The effect's second word has to read 5 in native order as well; a set-up that handled
        // the flags alone would leave it swapped.
        EXPECT_EQ(readWord(i, 36), 5u);
        forgetRecordRange(i.data, i.data + i.size);
    }
    // Without info an effect starts enabled.
    VireoLayoutInstanceObject* bare = build(15, L::kClassVfx, nullptr);
    // False here means there was no info to read. With no flags to say otherwise, the effect keeps
    // its enabled state.
    EXPECT_FALSE(bare->initialize());
    EXPECT_TRUE(bare->isEnabled());
}

TEST_F(LayoutObjectFactoryTest, MarkersAnswerTheSizesOfTheirKind) {
    struct Case {
        std::int32_t kind;
        std::uint32_t infoSize, baseSize;
        bool hasFlags;
    };
    for (const Case c : {Case{0, 112, 120, true}, Case{1, 236, 188, true}, Case{3, 192, 132, true},
                         Case{4, 32, 4, false}, Case{9, 104, 72, true}, Case{13, 100, 100, false},
                         Case{15, 52, 52, false}}) {
        // Both records are larger than the greatest size in the table (236 and 188), so the
        // answers come from the kind and not from the length of the data.
        const Bytes game = laytest::ParamRecord(c.kind, {}, 200).bytes;
        const GameRecord i = info(laytest::InstanceInfo("mk01", "", 0, {}, 256));
        auto* marker = dynamic_cast<PositionMarkerInstanceObjectBase*>(build(5, L::kClassPositionMarker, &game, {}, i));
        ASSERT_NE(marker, nullptr) << c.kind;
        EXPECT_EQ(marker->getBaseObjectParamKind(), c.kind);
        EXPECT_EQ(marker->getInstanceInfoSize(), c.infoSize) << c.kind;
        EXPECT_EQ(marker->getBaseParamSize(), c.baseSize) << c.kind;
        EXPECT_EQ(marker->getInfoFlags() != nullptr, c.hasFlags) << c.kind;
        // prepareInfo has not run, so the marker byte shows its default 0xFF and flag A its
        // default 0, whatever the info holds.
        EXPECT_EQ(marker->getMarkerByte(), 0xFF);
        EXPECT_EQ(marker->markerFlagA(), 0u);
        EXPECT_TRUE(marker->queryTriggerFlagC());
    }
}

// ---- Position markers ----

// A fixed-form NPC entry info: names at 128-175, values at 176-187, a code at 188, flags at 68.
laytest::GameRecordWriter npcFixed(std::size_t size = 192) {
    // The word 0x02001001 has bits 0, 12 and 25 set, and 0xFFFFFFFE is read back as the signed
    // value -2. The size decides which parts exist: the three names end at byte 176 and the code
    // needs the record to reach 192.
    laytest::GameRecordWriter w = laytest::InstanceInfo("npc01", "", 0, {{68, 0x02001001}, {176, 7}, {180, 0xFFFFFFFE}, {184, 9}}, size);
    if (size >= 176) w.name(128, "talk_a").name(144, "talk_b").name(160, "talk_c");
    if (size >= 192) std::memcpy(w.bytes.data() + 188, "ABCD", 4);
    return w;
}

// The tagged form: a GENP block at 16 holding entries 0-21.
std::vector<std::uint8_t> npcTagged(bool numberForName = false, bool emptyName = false) {
    // The position of an entry decides its field, so the filler integers must stay. Entries 10 to
    // 12 are the three talk names, 16 to 18 the values 11, -12 and 13, and entry 21 the code.
    // Entry 0 can be spoiled on request, either as a number or as an empty text.
    GenpEncoder e;
    e.header();
    if (numberForName) e.integer(4);
    else e.text(emptyName ? "" : "n16");
    e.text("n32").text("n48").integer(0).u32(0x00001001).u32(5).integer(0).text("n92").integer(0).text("n112")
        .text("talk_a").text("talk_b").text("talk_c").integer(0).integer(0).integer(0).i32(11).i32(-12).i32(13)
        .integer(0).integer(0).text("WXYZ");
    e.end();
    laytest::GameRecordWriter w(192);
    w.name(0, "npc02");
    // Copies the block behind the sixteen-byte name and stops at the record's end. Bytes the block
    // does not reach stay zero.
    for (std::size_t i = 0; i < e.bytes.size() && 16 + i < 192; ++i) w.bytes[16 + i] = e.bytes[i];
    return w.bytes;
}

TEST_F(LayoutObjectFactoryTest, NpcEntriesReadBothRecordFormsAndAnswerDefaultsOutsideTheirFields) {
    const Bytes game = laytest::ParamRecord(3, {}, 132).bytes;
    auto* fixed = dynamic_cast<NpcEntryMarkerInstanceObject*>(
        build(5, L::kClassPositionMarker, &game, {}, info(npcFixed())));
    ASSERT_NE(fixed, nullptr);
    // Before set-up the value getter answers 0, although the info already holds a 7 at 176.
    EXPECT_EQ(fixed->getNpcValue(0), 0);  // not prepared yet: defaults
    ASSERT_TRUE(fixed->prepareInfo());
    EXPECT_STREQ(fixed->getNpcName(0).chars, "talk_a");
    EXPECT_STREQ(fixed->getNpcName(2).chars, "talk_c");
    EXPECT_STREQ(fixed->getNpcName(3).chars, "");
    // An index below 0 or above 2 answers an empty name, and 0 for the values. Without that check,
    // name 3 would read the bytes at 176, where the values start.
    EXPECT_STREQ(fixed->getNpcName(-1).chars, "");
    EXPECT_EQ(fixed->getNpcValue(0), 7);
    EXPECT_EQ(fixed->getNpcValue(1), -2);
    EXPECT_EQ(fixed->getNpcValue(-1), 0);
    EXPECT_EQ(fixed->getNpcValue(3), 0);
    EXPECT_STREQ(fixed->getEntryNameF().chars, "");  // the fixed form's code is cleared
    EXPECT_TRUE(fixed->npcFlag0());
    EXPECT_EQ(fixed->markerFlagA(), 1u);
    EXPECT_EQ(fixed->markerFlagB(), 1u);
    // The indexed name is an enemy-entry query, so an NPC entry answers it with the interface's
    // empty default.
    EXPECT_STREQ(fixed->getEntryNameByIndex(0).chars, "");

    auto* tagged = dynamic_cast<NpcEntryMarkerInstanceObject*>(
        build(5, L::kClassPositionMarker, &game, {}, infoBytes(npcTagged())));
    ASSERT_NE(tagged, nullptr);
    // Set-up rewrites the tagged entries into the places of the fixed form, so the same getters
    // serve both. The two forms differ in the code: the fixed one is cleared, while the tagged one
    // keeps WXYZ.
    ASSERT_TRUE(tagged->prepareInfo());
    EXPECT_STREQ(tagged->getEntryNameF().chars, "WXYZ");
    EXPECT_STREQ(tagged->getNpcName(1).chars, "talk_b");
    EXPECT_EQ(tagged->getNpcValue(1), -12);
    EXPECT_EQ(tagged->getNpcValue(2), 13);
    EXPECT_TRUE(tagged->npcFlag0());
    // The name at 0 lies in front of the block and must survive the rebuild, and entry 0 has to
    // land right behind it at 16.
    EXPECT_STREQ(readRecordName(tagged->instanceInfo(), 0).chars, "npc02");
    EXPECT_STREQ(readRecordName(tagged->instanceInfo(), 16).chars, "n16");
}

TEST_F(LayoutObjectFactoryTest, DamagedMarkersAnswerTheirDefaultsWithOneReport) {
    struct Case {
        const char* what;
        Bytes info;
        const char* report;
    };
    // The first two spoil entry 0 of the tagged form. The third is a fixed record that still holds
    // its three names but ends before the values.
    const Case cases[] = {
        {"number where a name belongs", npcTagged(true), "tagged NPC entry 0 is no name"},
        {"empty name", npcTagged(false, true), "tagged NPC entry 0 is no name"},
        {"cut before its values", npcFixed(176).bytes, "shorter than 192"},
    };
    const Bytes game = laytest::ParamRecord(3, {}, 132).bytes;
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        auto* npc = dynamic_cast<NpcEntryMarkerInstanceObject*>(
            build(5, L::kClassPositionMarker, &game, {}, infoBytes(c.info)));
        ASSERT_NE(npc, nullptr) << c.what;
        EXPECT_FALSE(npc->prepareInfo()) << c.what;
        // In the cut record talk_a is intact at 128, yet the answer is empty: a refused record is
        // not used in part.
        EXPECT_STREQ(npc->getNpcName(0).chars, "") << c.what;
        EXPECT_EQ(npc->getNpcValue(0), 0) << c.what;
        EXPECT_STREQ(npc->getEntryNameF().chars, "") << c.what;
        EXPECT_FALSE(npc->npcFlag0()) << c.what;
        std::string text;
        ScreenMessage m{};
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        // The listed messages are joined and searched for a fragment, so the test depends on the
        // reason given and not on the full wording or the row.
        EXPECT_NE(text.find(c.report), std::string::npos) << c.what << ": " << text;
    }
    // A route of kind 5 shows nothing; kind 2 does.
    for (std::uint32_t kind : {5u, 2u, 3u}) {
        // The extra 0x100 shows that just the low byte is taken: 0x105 must answer 5. Of the three
        // kinds tried, 2 is shown while 3 and 5 are not.
        const Bytes route = laytest::ParamRecord(9, {{4, 0x100 | kind}}, 72).bytes;
        auto* marker = dynamic_cast<FieldRouteMarkerInstanceObject*>(build(5, L::kClassPositionMarker, &route));
        ASSERT_NE(marker, nullptr);
        // Starts with a value that is none of the kinds, so a query that answers true without
        // writing is noticed.
        std::uint8_t byte = 0xEE;
        EXPECT_TRUE(marker->getRouteByte(&byte));
        EXPECT_EQ(byte, kind);
        EXPECT_EQ(marker->showsRoute(), kind <= 2) << kind;
    }
}

TEST_F(LayoutObjectFactoryTest, EnemyEntriesAndMarkerFormsReadTheirFields) {
    const Bytes game = laytest::ParamRecord(1, {}, 188).bytes;
    // 0xAB000004 serves two queries: the top byte is the marker byte, and the 4 sets bit 2, which
    // entryTestA answers negated.
    laytest::GameRecordWriter w = laytest::InstanceInfo("en01", "", 0, {{68, 0xAB000004}}, 236);
    w.name(76, "e0").name(124, "e3");
    auto* enemy = dynamic_cast<EnemyEntryMarkerInstanceObject*>(build(5, L::kClassPositionMarker, &game, {}, info(w)));
    ASSERT_NE(enemy, nullptr);
    // The default here is true, so entryTestA gives the same answer for an unprepared record as
    // for one whose bit 2 is clear.
    EXPECT_TRUE(enemy->entryTestA());  // no converted record yet
    EXPECT_EQ(enemy->getMarkerByte(), 0xFF);
    ASSERT_TRUE(enemy->prepareInfo());
    EXPECT_FALSE(enemy->entryTestA());
    EXPECT_EQ(enemy->getMarkerByte(), 0xAB);
    EXPECT_STREQ(enemy->getEntryNameByIndex(0).chars, "e0");
    EXPECT_STREQ(enemy->getEntryNameByIndex(3).chars, "e3");
    // Indexed names lie sixteen bytes apart from 76, so index 3 is at 124. Index 4 would land on
    // 140, which belongs to another name query, and has to answer empty.
    EXPECT_STREQ(enemy->getEntryNameByIndex(4).chars, "");
    EXPECT_STREQ(enemy->getEntryNameByIndex(-1).chars, "");

    struct Case {
        float degrees, expected;
    };
    // Angles beyond half a turn come back into range by a full turn: 200 - 360 = -160 and -200 +
    // 360 = 160. The boundary value 180 stays as it is.
    for (const Case c : {Case{200, -160}, Case{-200, 160}, Case{90, 90}, Case{180, 180}}) {
        const float position[3] = {1, 2, 3};
        ::Varn::Kiva::Engine::Math::Matrix44 m;
        makeYawFormMatrix(c.degrees, position, &m);
        ::Varn::Kiva::Engine::Math::Matrix44 expected;
        // The degrees are turned into radians for the engine's own rotation, and the tolerance
        // covers the rounding of that step.
        expected.makeRotationY(c.expected * 3.14159265f / 180.0f);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[r][k], expected[r][k], 1e-5f) << c.degrees;
        // The position sits in the fourth row of the matrix, with 1 as its last element.
        EXPECT_FLOAT_EQ(m[3].x, 1.0f);
        EXPECT_FLOAT_EQ(m[3].z, 3.0f);
        EXPECT_FLOAT_EQ(m[3].w, 1.0f);
    }
}

// The game interface's yes/no and number queries, reached through the base class.
using BitQuery = std::uint32_t (*)(const VireoLayoutInstanceObject*);
// Pairs a query with its name, so that tables can refer to it by text and failures can print it.
// The lambdas capture nothing and therefore convert to plain function pointers.
struct NamedBitQuery {
    const char* name;
    BitQuery query;
};
// Makes the name and the call from one token, so the two cannot drift apart. Calling through a
// base pointer tests the virtual interface, and the cast lets yes/no and number queries share one
// signature.
#define VIREO_BIT_QUERY(q) NamedBitQuery{#q, [](const VireoLayoutInstanceObject* i) { return std::uint32_t(i->q()); }}
// Both the defaults test and the bit test draw on this list. A query missing here is not checked
// for its default, and naming it in a bit case fails the lookup.
const NamedBitQuery kBitQueries[] = {
    VIREO_BIT_QUERY(entryTestA),   VIREO_BIT_QUERY(entryTestB),   VIREO_BIT_QUERY(entryTestC),
    VIREO_BIT_QUERY(jumpTestA),    VIREO_BIT_QUERY(jumpTestB),    VIREO_BIT_QUERY(jumpTestC),
    VIREO_BIT_QUERY(jumpTestD),    VIREO_BIT_QUERY(jumpTestE),    VIREO_BIT_QUERY(markerTest1),
    VIREO_BIT_QUERY(markerTest2),  VIREO_BIT_QUERY(markerTest3),  VIREO_BIT_QUERY(markerTest4),
    VIREO_BIT_QUERY(markerTest5),  VIREO_BIT_QUERY(markerTest6),  VIREO_BIT_QUERY(markerTest7),
    VIREO_BIT_QUERY(markerTest8),  VIREO_BIT_QUERY(markerTest9),  VIREO_BIT_QUERY(markerTest10),
    VIREO_BIT_QUERY(markerTest11), VIREO_BIT_QUERY(markerTest12), VIREO_BIT_QUERY(markerTest13),
    VIREO_BIT_QUERY(markerTest14), VIREO_BIT_QUERY(markerTest15), VIREO_BIT_QUERY(markerTest16),
    VIREO_BIT_QUERY(markerTest17), VIREO_BIT_QUERY(markerTest18), VIREO_BIT_QUERY(markerTest19),
    VIREO_BIT_QUERY(markerTest20),
};
#undef VIREO_BIT_QUERY
BitQuery bitQuery(const char* name) {
    for (const NamedBitQuery& q : kBitQueries)
        if (std::strcmp(q.name, name) == 0) return q.query;
    // A misspelt name is recorded as a failure, and the first query is returned so that the caller
    // still has something valid to call.
    ADD_FAILURE() << name;
    return kBitQueries[0].query;
}

TEST_F(LayoutObjectFactoryTest, AnInstanceOfNoKindAnswersTheInterfaceDefaults) {
    VireoLayoutInstanceObject* plain = build(16, L::kClassNull, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getInstanceInfoSize(), 16u);
    EXPECT_EQ(plain->getBaseParamSize(), 0u);
    // Even the entry tests, whose marker versions answer a negated bit, give 0 here: the base
    // class has no bit to negate.
    for (const NamedBitQuery& q : kBitQueries) EXPECT_EQ(q.query(plain), 0u) << q.name;
    EXPECT_EQ(plain->getParamFloat(), 0.0f);
    EXPECT_EQ(plain->getInfoFloat(), 0.0f);
    for (const FixedName& n : {plain->getEntryNameA(), plain->getEntryNameB(), plain->getEntryNameC(),
                               plain->getEntryNameD(), plain->getEntryNameE(), plain->getEntryNameF(),
                               plain->getEntryNameG(), plain->getEntryNameH(), plain->getEntryNameI(),
                               plain->getEntryNameByIndex(0)})
        EXPECT_EQ(n, FixedName{});
    std::uint8_t byte = 0xEE;
    EXPECT_FALSE(plain->getRouteByte(&byte));
    EXPECT_EQ(byte, 0xEE);  // untouched
    // The area is wide and the point is its centre, so the false answers come from the missing
    // kind and not from a near miss.
    const float rectangle[4] = {-100, -100, 100, 100};
    ::Varn::Kiva::Engine::Math::Matrix44 identity;
    identity.setIdentity();
    EXPECT_FALSE(plain->testAreaPoint(::Varn::Kiva::Engine::Math::Vector(0, 0, 0, 1)));
    EXPECT_FALSE(plain->testAreaSegment(::Varn::Kiva::Engine::Math::Vector(0, 0, 0, 1), rectangle, identity));
    plain->notifyValue(5);  // nothing listens
    EXPECT_TRUE(plain->isEnabled());
}

// Each query of an entry marker reads its own bit: with only that bit set it answers 1, with
// every other bit set 0 (entryTestA and entryTestB answer the bit's negation).
TEST_F(LayoutObjectFactoryTest, EntryMarkerQueriesReadTheirOwnBits) {
    struct Case {
        std::int32_t kind;
        const char* query;
        std::uint32_t offset, bit;
        bool negated;
    };
    // Offset and bit depend on the kind as well as the query: markerTest1 is bit 3 of the word at
    // 208 for kind 1 but bit 6 of the word at 68 for kind 3.
    const Case cases[] = {
        {1, "entryTestA", 68, 2, true},   {1, "entryTestB", 68, 3, true},   {1, "entryTestC", 68, 7, false},
        {1, "markerTest1", 208, 3, false}, {1, "markerTest2", 208, 5, false}, {1, "markerTest6", 208, 6, false},
        {1, "markerTest12", 208, 7, false}, {1, "markerTest13", 68, 4, false}, {1, "markerTest14", 208, 0, false},
        {1, "markerTest15", 68, 5, false}, {1, "markerTest16", 68, 6, false}, {1, "markerTest17", 208, 4, false},
        {1, "markerTest18", 208, 1, false}, {1, "markerTest19", 208, 2, false},
        {3, "markerTest1", 68, 6, false},  {3, "markerTest2", 68, 24, false}, {3, "markerTest3", 68, 8, false},
        {3, "markerTest4", 68, 9, false},  {3, "markerTest5", 68, 10, false}, {3, "markerTest6", 68, 11, false},
        {3, "markerTest7", 68, 23, false}, {3, "markerTest8", 68, 14, false}, {3, "markerTest9", 68, 15, false},
        {3, "markerTest13", 68, 1, false}, {3, "markerTest14", 68, 4, false}, {3, "markerTest15", 68, 2, false},
        {3, "markerTest16", 68, 3, false}, {3, "markerTest17", 68, 7, false}, {3, "markerTest19", 68, 5, false},
        {2, "markerTest2", 72, 1, false},  {2, "markerTest8", 72, 3, false},  {2, "markerTest16", 72, 2, false},
        {2, "markerTest17", 72, 0, false},
    };
    // Indexed by kind. Entry 0 is a placeholder, because no case uses kind 0, and a new kind needs
    // its size in both arrays.
    const std::size_t infoSize[] = {0, 236, 80, 192};
    const std::size_t baseSize[] = {0, 188, 76, 132};
    for (const Case& c : cases) {
        for (const bool only : {true, false}) {
            // For bit 3 the two words are 0x00000008 and 0xFFFFFFF7. The first catches a query
            // reading another bit, the second one that lets other bits in.
            const std::uint32_t word = only ? 1u << c.bit : ~(1u << c.bit);
            const Bytes game = laytest::ParamRecord(c.kind, {}, baseSize[c.kind]).bytes;
            const GameRecord i = info(laytest::InstanceInfo("mk01", "", 0, {{c.offset, word}}, infoSize[c.kind]));
            VireoLayoutInstanceObject* marker = build(5, L::kClassPositionMarker, &game, {}, i);
            ASSERT_NE(marker, nullptr);
            ASSERT_TRUE(marker->prepareInfo()) << c.kind << " " << c.query;
            // The comparison folds in the negation. For entryTestA the lone bit gives true !=
            // true, so 0 is expected, and all the other bits give false != true, so 1 is expected.
            EXPECT_EQ(bitQuery(c.query)(marker), (only != c.negated) ? 1u : 0u)
                << "kind " << c.kind << " " << c.query << (only ? " alone" : " others");
        }
    }
    // Without a converted record: entryTestA is true, the rest false.
    const Bytes game = laytest::ParamRecord(1, {}, 188).bytes;
    VireoLayoutInstanceObject* bare = build(5, L::kClassPositionMarker, &game);
    ASSERT_NE(dynamic_cast<EnemyEntryMarkerInstanceObject*>(bare), nullptr);
    EXPECT_EQ(bare->entryTestA(), true);
    // entryTestB is negated like entryTestA, yet without a record it answers false. The two
    // defaults differ, so a shared helper for both would have to keep that difference.
    EXPECT_EQ(bare->entryTestB(), false);
    EXPECT_EQ(bare->markerTest13(), 0u);
}

TEST_F(LayoutObjectFactoryTest, EntryMarkersReadTheirNamesFloatsAndNumbers) {
    // Enemy and NPC bases share this layout: names at 4, 24 and 40, a float at 104 and a word of 1
    // at 124, which markerTest20 reads for both.
    auto baseWith = [](std::int32_t kind, std::size_t size) {
        laytest::GameRecordWriter w = laytest::ParamRecord(kind, {{124, 1}}, size);
        if (size >= 120) w.name(4, "base4").name(24, "base24").name(40, "base40").f32(104, 2.5f);
        return w.bytes;
    };
    // Enemy entry.
    const Bytes enemyBase = baseWith(1, 188);
    // The words at 212 and 216 are written in the same way, but the getters treat them
    // differently: the one at 216 reads as written and the one at 212 as it lies.
    laytest::GameRecordWriter e = laytest::InstanceInfo("en01", "", 0, {{212, 0x11223344}, {216, 0x55667788}}, 236);
    e.f32(72, -1.25f).name(140, "c140").name(156, "i156");
    auto* enemy = build(5, L::kClassPositionMarker, &enemyBase, {}, info(e));
    ASSERT_NE(dynamic_cast<EnemyEntryMarkerInstanceObject*>(enemy), nullptr);
    ASSERT_TRUE(enemy->prepareInfo());
    EXPECT_FLOAT_EQ(enemy->getParamFloat(), 2.5f);
    EXPECT_FLOAT_EQ(enemy->getInfoFloat(), -1.25f);
    EXPECT_STREQ(enemy->getEntryNameA().chars, "base40");
    EXPECT_STREQ(enemy->getEntryNameB().chars, "base24");
    EXPECT_STREQ(enemy->getEntryNameC().chars, "c140");
    EXPECT_STREQ(enemy->getEntryNameD().chars, "base4");
    EXPECT_STREQ(enemy->getEntryNameI().chars, "i156");
    EXPECT_STREQ(enemy->getEntryNameE().chars, "");  // not an enemy query
    EXPECT_EQ(enemy->markerTest20(), 1u);
    auto* typedEnemy = static_cast<EnemyEntryMarkerInstanceObject*>(enemy);
    EXPECT_EQ(typedEnemy->getEnemyValueB(), 0x55667788u);
    // The word at 212 is read as it lies: the load does not convert it.
    const std::uint8_t* at212 = typedEnemy->instanceInfo().data + 212;
    // The expected value is taken from the record itself with the same plain copy the getter has
    // to make, so the check holds on either host byte order.
    std::uint32_t asStored;
    std::memcpy(&asStored, at212, 4);
    EXPECT_EQ(typedEnemy->getEnemyValueA(), asStored);

    // NPC entry: its own names and the two numbers of the word at 68.
    const Bytes npcBase = baseWith(3, 132);
    // 0x002D0000 puts 0x2D into bits 16 to 23. The low four bits are 0xD, and the next two are
    // 0x2.
    laytest::GameRecordWriter n = laytest::InstanceInfo("npc01", "", 0, {{68, 0x002D0000}}, 192);
    n.name(92, "g92").name(112, "e112").name(144, "h144");
    auto* npc = build(5, L::kClassPositionMarker, &npcBase, {}, info(n));
    ASSERT_NE(dynamic_cast<NpcEntryMarkerInstanceObject*>(npc), nullptr);
    ASSERT_TRUE(npc->prepareInfo());
    EXPECT_EQ(npc->markerTest10(), 0xDu);  // bits 16-19
    EXPECT_EQ(npc->markerTest11(), 0x2u);  // bits 20-21
    EXPECT_FLOAT_EQ(npc->getParamFloat(), 2.5f);
    EXPECT_STREQ(npc->getEntryNameA().chars, "base40");
    EXPECT_STREQ(npc->getEntryNameE().chars, "e112");
    EXPECT_STREQ(npc->getEntryNameG().chars, "g92");
    EXPECT_STREQ(npc->getEntryNameH().chars, "h144");
    // The interface has names A to I, and a kind overrides those it stores. The ones left over
    // answer empty even though the info is converted.
    EXPECT_STREQ(npc->getEntryNameC().chars, "");  // kept at its default
    EXPECT_STREQ(npc->getEntryNameI().chars, "");
    EXPECT_EQ(npc->markerTest18(), 0u);
    EXPECT_EQ(npc->markerTest20(), 1u);

    // Object entry: the two numbers of the word at 72 and the base record's names.
    laytest::GameRecordWriter ob = laytest::ParamRecord(2, {}, 76);
    ob.name(4, "ob4").name(24, "ob24");
    const Bytes objectBase = ob.bytes;
    auto* object = build(5, L::kClassPositionMarker, &objectBase, {},
                         info(laytest::InstanceInfo("ob01", "", 0, {{72, 0x000006B0}}, 80)));
    ASSERT_NE(dynamic_cast<ObjectEntryMarkerInstanceObject*>(object), nullptr);
    ASSERT_TRUE(object->prepareInfo());
    EXPECT_EQ(object->markerTest10(), 0xBu);
    EXPECT_EQ(object->markerTest11(), 0x2u);
    EXPECT_STREQ(object->getEntryNameB().chars, "ob24");
    EXPECT_STREQ(object->getEntryNameD().chars, "ob4");
    EXPECT_EQ(static_cast<PositionMarkerInstanceObjectBase*>(object)->markerFlagB(), 1u);  // bit 10

    // Home position: the base record's float at 4; FA object: the info's names at 20 and 36.
    laytest::GameRecordWriter hb = laytest::ParamRecord(6, {}, 72);
    // A float is stored as a big-endian word like the integers, so 0.75 reads correctly only if
    // the parameter word at 4 was converted.
    hb.f32(4, 0.75f);
    const Bytes homeBase = hb.bytes;
    auto* home = build(5, L::kClassPositionMarker, &homeBase, {}, info(laytest::InstanceInfo("hm01", "", 0, {}, 96)));
    ASSERT_NE(dynamic_cast<HomePositionMarkerInstanceObject*>(home), nullptr);
    ASSERT_TRUE(home->prepareInfo());
    EXPECT_FLOAT_EQ(home->getParamFloat(), 0.75f);
    const Bytes faBase = laytest::ParamRecord(15, {}, 52).bytes;
    // Built from a bare writer because this form has names at 20 and 36, with no flags word in
    // between.
    laytest::GameRecordWriter fa(52);
    fa.name(0, "fa01").name(20, "fa_a").name(36, "fa_b");
    auto* faObject = dynamic_cast<FaObjectMarkerInstanceObject*>(build(5, L::kClassPositionMarker, &faBase, {}, info(fa)));
    ASSERT_NE(faObject, nullptr);
    EXPECT_STREQ(faObject->getFaObjectNameA().chars, "");  // not set up yet
    ASSERT_TRUE(faObject->prepareInfo());
    EXPECT_STREQ(faObject->getFaObjectNameA().chars, "fa_a");
    EXPECT_STREQ(faObject->getFaObjectNameB().chars, "fa_b");

    // A record cut before a field answers that field's default.
    auto* cut = build(5, L::kClassPositionMarker, &enemyBase, {},
                      info(laytest::InstanceInfo("en02", "", 0, {{68, 0x10}}, 100)));
    // The result is left unchecked; what counts is the getters. The name at 140 and the word at
    // 208 lie past the 100 bytes, so they have to answer defaults instead of reading beyond the
    // record.
    cut->prepareInfo();
    EXPECT_STREQ(cut->getEntryNameC().chars, "");
    EXPECT_EQ(cut->markerTest14(), 0u);
    EXPECT_EQ(cut->getInfoFloat(), 0.0f);
}

// ---- Placed effects ----

namespace fx = ::vireo::effect;

// The placed effect's side the manager's field effect plays through.
class EffectPlacement final : public fx::IFieldEffectInstance {
public:
    bool hasExternalObject() override { return true; }
    const char* getResourceNodeName() override { return "fx_field"; }
    const char* getResourceName() override { return "fx_field"; }
    const char* getEffectId() override { return "000_fx"; }
    void setResourceNode(void*) override {}
    void* takeResourceNode() override { return nullptr; }
    void attachToInstance() override {}
    bool hasManipulator() override { return true; }
    void play() override {}
    void stop() override {}
    void replay() override {}
    bool isPlaying() override { return !ended; }
    bool isEnded() override { return ended; }
    void exitLoop() override {}
    void setEnding(std::int32_t, float, std::int32_t) override {}
    void fastForwardToLoopStart() override {}
    void release() override {}
    void setSpeedScale(float) override {}
    void setVisible(bool) override {}
    void setVisibleQuiet(bool) override {}
    void setVisibleChecked(bool) override {}
    ::Varn::Kiva::Engine::Math::Vector getPosition() override { return {}; }
    bool isIdSwitchOn(std::int32_t) override { return true; }
    bool hasPlacementEntry() override { return false; }
    std::uint32_t getPlacementFlags() override { return 0; }
    std::int32_t getPlacementId() override { return 0; }
    std::uint8_t getPlacementByte() override { return 0; }
    const char* getPlacementName() override { return nullptr; }
    // isPlaying and isEnded are read from this one flag, so the placement is always in exactly one
    // of the two states.
    bool ended = false;
};

// The commands carry the instance's name, so the id has to match the name under which the field
// effect is registered.
class NamedInstance : public L::LayoutInstanceObject {
public:
    const char* GetId() override { return "fx01"; }
};

TEST_F(LayoutObjectFactoryTest, SwitchingAPlacedEffectQueuesExitLoopPlayAndReplay) {
    auto manager = std::make_unique<fx::EffectManager>();
    ASSERT_EQ(fx::EffectManager::getInstance(), manager.get());
    EffectPlacement placement;
    auto* field = new fx::FieldEffect(&placement, 0, "fx01");
    // The manager keeps the raw pointer, and destroyAllFieldEffects at the end disposes of what
    // was added.
    manager->addFieldEffect(field);
    const Bytes game = laytest::ParamRecord(0, {}, 16).bytes;
    L::LayoutInstanceObject* carrier = place(15, L::kClassVfx, &game);
    auto* engine = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) NamedInstance;
    // The carrier exists to get a fully set-up base object; the named instance then borrows it,
    // because place cannot build the derived class itself.
    engine->SetBaseObject(carrier->GetBaseObject());
    instances_.push_back(engine);
    auto made = VireoLayoutObjectFactory::createInstanceObject(engine, {});
    ASSERT_NE(dynamic_cast<VireoVFXInstanceObject*>(made.get()), nullptr);
    auto queued = [&] {
        std::vector<std::uint32_t> ids;
        // Takes the commands with the three ids of interest out of the queue, so each call sees
        // just what was queued since the last one. Taken commands belong to the caller and have to
        // be freed.
        for (fx::EffectCommand* c : manager->takeCommands([](std::uint32_t id) { return id == 19 || id == 23 || id == 24; })) {
            ids.push_back(c->id);
            EXPECT_STREQ(c->name.c_str(), "fx01");
            fx::EffectManager::freeCommand(c);
        }
        return ids;
    };
    made->setEnabled(false);
    made->setEnabled(true);
    // Switching off queues 23 and switching on queues 19, in that order. The same two calls end in
    // 24 once the effect has ended.
    EXPECT_EQ(queued(), (std::vector<std::uint32_t>{23, 19}));
    // The same state again changes nothing.
    made->setEnabled(true);
    EXPECT_EQ(queued(), std::vector<std::uint32_t>{});
    // Once its effect has ended, switching it on replays it.
    field->setupEffect();
    placement.ended = true;
    // Setting the flag is not enough by itself: the manager has to report the effect as ended
    // under that name, or the replay branch would not be reached.
    ASSERT_TRUE(manager->isFieldEffectEnded("fx01"));
    made->setEnabled(false);
    made->setEnabled(true);
    EXPECT_EQ(queued(), (std::vector<std::uint32_t>{23, 24}));
    made.reset();
    // The field effect holds a pointer to placement, which goes out of scope before the manager
    // does, so the effects have to be destroyed while it still exists.
    manager->destroyAllFieldEffects();
}

TEST_F(LayoutObjectFactoryTest, KindQueriesThroughTheInstanceInterfaceReachTheKindOrItsDefault) {
    auto be = [](std::int32_t kind) { return laytest::ParamRecord(kind, {}, 140).bytes; };
    const Bytes territory = be(4), mission = be(21), door = be(20);
    VireoLayoutInstanceObject* plain = build(16, L::kClassNull, nullptr);
    VireoLayoutInstanceObject* t = build(8, L::kClassTriggerBox, &territory);
    VireoLayoutInstanceObject* m = build(8, L::kClassTriggerBox, &mission);
    VireoLayoutInstanceObject* d = build(8, L::kClassTriggerBox, &door);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dynamic_cast<TerritoryBoxInstanceObject*>(t), nullptr);
    ASSERT_NE(dynamic_cast<MissionBoxInstanceObject*>(m), nullptr);
    ASSERT_NE(dynamic_cast<AutoDoorBoxInstanceObject*>(d), nullptr);
    EXPECT_FALSE(plain->queryTriggerFlagA());
    EXPECT_FALSE(plain->queryTriggerFlagB());
    EXPECT_FALSE(plain->queryTriggerFlagC());
    // For a value or a flag set, -1 says there is no such kind. The door flags answer 0 instead,
    // so a caller cannot treat the two alike.
    EXPECT_EQ(plain->getTriggerParamByte(), -1);
    EXPECT_EQ(plain->getTerritoryValue(), -1);
    EXPECT_EQ(plain->getTerritoryFlags(), -1);
    EXPECT_EQ(plain->getTerritoryName().chars[0], '\0');
    EXPECT_EQ(plain->getMissionValue(), -1);
    EXPECT_EQ(plain->getDoorFlags(), 0u);
    // Every trigger box answers B and C; the kinds answer through the interface as they do
    // when asked directly.
    for (VireoLayoutInstanceObject* box : {t, m, d}) {
        EXPECT_TRUE(box->queryTriggerFlagB());
        EXPECT_TRUE(box->queryTriggerFlagC());
    }
    auto* territoryBox = dynamic_cast<TerritoryBoxInstanceObject*>(t);
    // The qualified call bypasses virtual dispatch and gives the kind's own answer. Equality then
    // shows that the interface call reaches that override and not the base default.
    EXPECT_EQ(t->getTerritoryValue(), territoryBox->TerritoryBoxInstanceObject::getTerritoryValue());
    EXPECT_EQ(t->getTerritoryFlags(), territoryBox->TerritoryBoxInstanceObject::getTerritoryFlags());
    EXPECT_EQ(m->getMissionValue(), dynamic_cast<MissionBoxInstanceObject*>(m)->MissionBoxInstanceObject::getMissionValue());
    EXPECT_EQ(d->getDoorFlags(), dynamic_cast<AutoDoorBoxInstanceObject*>(d)->AutoDoorBoxInstanceObject::getDoorFlags());
    // A mission box is a trigger box but no territory, so the territory query falls back to -1.
    EXPECT_EQ(m->getTerritoryValue(), -1);  // not a territory
}

// ---- Cube-map boxes ----

class CubeMapTableTest : public LayoutObjectFactoryTest {
protected:
    static std::string reports() {
        std::string text;
        ScreenMessage m{};
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        return text;
    }
    VireoCubeMapBoxInstance* box() {
        // The cast gives null if the factory picked another class, which the tests check before
        // using a box.
        return dynamic_cast<VireoCubeMapBoxInstance*>(build(17, L::kClassCubeMapBox, nullptr));
    }
    // Used for its address alone. The slots hold plain pointers to it, and TearDown removes the
    // boxes before this member is destroyed.
    R::ResourceNode texture_;
};

TEST_F(CubeMapTableTest, TheBlockComesFromCharactersTenToTwelve) {
    struct Case {
        const char* name;
        std::int32_t block;
        bool reported;
    };
    // Counting from 0, the seven zeros after bg_ fill characters 3 to 9, so 10 to 12 are 907 and
    // the trailing x is ignored. A name that is too short, or has a letter among the three,
    // answers -1 and reports.
    for (const Case c : {Case{"xxxxxxxxxx042", 42, false}, Case{"bg_0000000907x", 907, false},
                         Case{"short", -1, true}, Case{"xxxxxxxxxx04a", -1, true}}) {
        ::vireo::testing::clearScreenMessages();
        EXPECT_EQ(CubeMapTextureTable::blockIdOfPackage(FixedName::fromText(c.name)), c.block) << c.name;
        EXPECT_EQ(reports().find("names no background block") != std::string::npos, c.reported) << c.name;
    }
}

TEST_F(CubeMapTableTest, UnloadingABlockClearsItsSlotsAndKeepsTheIds) {
    VireoCubeMapBoxInstance* a = box();
    ASSERT_NE(a, nullptr);
    for (std::int32_t s = 0; s < CubeMapTextureTable::kSlotCount; ++s) {
        EXPECT_EQ(a->getTexture(s), nullptr);
        EXPECT_EQ(a->textureTable().blockId(s), -1);
    }
    CubeMapTextureTable& t = a->textureTable();
    t.storeSlot(0, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    t.storeSlot(3, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    t.storeSlot(5, &texture_, FixedName::fromText("xxxxxxxxxx007"));
    // This package gives block -1. The texture is stored all the same, which is what the last two
    // checks rely on.
    t.storeSlot(6, &texture_, FixedName::fromText("short"));
    EXPECT_EQ(a->getTexture(0), &texture_);
    // Indexes on either side of the slots answer null, as an empty slot does.
    EXPECT_EQ(a->getTexture(8), nullptr);
    EXPECT_EQ(a->getTexture(-1), nullptr);
    t.onBlockUnloaded(42);
    EXPECT_EQ(a->getTexture(0), nullptr);
    EXPECT_EQ(a->getTexture(3), nullptr);
    EXPECT_EQ(a->getTexture(5), &texture_);
    // Unloading drops the texture pointers and leaves the block ids, so a cleared slot still says
    // which block it belonged to.
    EXPECT_EQ(t.blockId(0), 42);
    // A package naming no block binds its texture to none: no block's unload drops it.
    EXPECT_EQ(a->getTexture(6), &texture_);
    EXPECT_EQ(t.blockId(6), -1);
}

TEST_F(CubeMapTableTest, TheLoadersBlockReleaseReachesEveryBoxThroughTheCurrentManager) {
    VireoCubeMapBoxInstance* a = box();
    VireoCubeMapBoxInstance* b = box();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    build(16, L::kClassNull, nullptr);  // not a cube-map box: passed over
    a->textureTable().storeSlot(0, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    a->textureTable().storeSlot(1, &texture_, FixedName::fromText("xxxxxxxxxx007"));
    b->textureTable().storeSlot(4, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    // The function is static and works through the manager that currently exists. With none
    // constructed yet it must return without touching the boxes.
    VireoLayoutManager::releaseBlockLayoutObjects(42);  // no manager yet: nothing
    EXPECT_EQ(a->getTexture(0), &texture_);
    {
        VireoLayoutManager manager;
        // The manager borrows the instance list and does not own it. Its scope ends before the
        // checks, so the boxes have to outlive it.
        manager.instances = &made_;
        VireoLayoutManager::releaseBlockLayoutObjects(42);
    }
    EXPECT_EQ(a->getTexture(0), nullptr);
    EXPECT_EQ(b->getTexture(4), nullptr);
    // Slot 1 belongs to block 7, so it must survive the release of block 42 in the same box.
    EXPECT_EQ(a->getTexture(1), &texture_);
}

TEST_F(CubeMapTableTest, EnvironmentSetUpReloadsEveryBoxAndHandsItsBlocksToTheLayout) {
    VireoCubeMapBoxInstance* a = box();
    VireoCubeMapBoxInstance* b = box();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    build(16, L::kClassNull, nullptr);  // not a cube-map box: passed over
    a->textureTable().storeSlot(0, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    b->textureTable().storeSlot(4, &texture_, FixedName::fromText("xxxxxxxxxx007"));
    const int earlier[3] = {5, 6, 7};
    // Fills the table with ids that cannot come from the boxes, so it is visible whether set-up
    // replaced it.
    Lay::LayoutHelper::setCubeMapIds(3, earlier);
    VireoLayoutManager manager;
    manager.instances = &made_;
    // A static, because the lambda captures nothing. It is reset by hand since it would keep its
    // value if the test ran again in the same process.
    static std::int32_t lookups;
    lookups = 0;
    manager.cubeMapPackages = [](const FixedName&) -> CubeMapResourceNode* {
        ++lookups;
        return nullptr;
    };
    manager.setUpEnvironment();
    // Boxes without slot records bind nothing: the stale slots go and so do the old ids.
    EXPECT_EQ(a->getTexture(0), nullptr);
    EXPECT_EQ(a->textureTable().blockId(0), -1);
    EXPECT_EQ(b->getTexture(4), nullptr);
    // Without slot records there is no package name to look up, so the callback must not be called
    // at all.
    EXPECT_EQ(lookups, 0);
    const int* table = Lay::LayoutHelper::getCubeMapIdTable();
    // Gathering follows the reload, by which time the ids are back to -1. Blocks 42 and 7
    // therefore do not reach the table.
    EXPECT_EQ(table[0], 0);
    // Without instances the table is still replaced (by an empty one).
    Lay::LayoutHelper::setCubeMapIds(3, earlier);
    manager.instances = nullptr;
    manager.setUpEnvironment();
    EXPECT_EQ(Lay::LayoutHelper::getCubeMapIdTable()[0], 0);
}

// A layout answering its base objects by kind and recording what it is asked to bind.
struct BindRecordingLayout : L::testdoubles::NullLayoutManager {
    std::vector<L::ILayoutBaseObject*> objects;
    std::vector<std::int32_t> asked;
    std::vector<std::int32_t> boundKinds;
    // Answers in the order in which the objects were added, so the order across kinds seen by the
    // test is that of the manager's questions.
    std::int32_t GetBaseObjects(std::int32_t type, L::LayoutBaseObjectList* out) override {
        asked.push_back(type);
        std::int32_t n = 0;
        for (L::ILayoutBaseObject* o : objects)
            if (o->GetType() == type) {
                out->PushBack(o);
                ++n;
            }
        return n;
    }
    bool SetupBaseObjectResources(L::ILayoutBaseObject* object, L::ILayoutResourceBindInfo*) override {
        boundKinds.push_back(object->GetType());
        return true;
    }
};
// A base object of a kind with one named resource.
struct OneResourceBaseObject : L::LayoutBaseObject<L::ILayoutBaseObject> {
    explicit OneResourceBaseObject(std::int32_t kind) : kind_(kind) {}
    std::int32_t GetType() override { return kind_; }
    std::int32_t GetResourceCount() override { return 1; }
    const ::FixedName* GetResourceName(std::int32_t) override { return &name_; }
    std::uint32_t GetResourceTypeCode(std::int32_t) override { return R::MakeTypeCode("bxt"); }
    std::int32_t kind_;
    ::FixedName name_ = ::FixedName::fromText("env_tex");
};

TEST_F(CubeMapTableTest, EnvironmentSetUpBindsEnvironmentMapsThenScreenEnvironments) {
    BindRecordingLayout layout;
    std::vector<std::unique_ptr<OneResourceBaseObject>> owned;
    // Two objects of kind 13 check that all matches are bound, and the 17 must be left alone. Kind
    // 13 is listed first, so binding 20 first cannot come from the list's order.
    for (std::int32_t kind : {13, 20, 17, 13}) {
        owned.push_back(std::unique_ptr<OneResourceBaseObject>(
            new (Lay::LayTag("Kiva.Lay.Test.BaseObj")) OneResourceBaseObject(kind)));
        layout.objects.push_back(owned.back().get());
    }
    VireoLayoutManager manager;
    // The layout is not attached yet, so set-up has to cope with a null engineLayout and ask
    // nothing.
    manager.setUpEnvironment();  // no engine layout: nothing to bind
    EXPECT_TRUE(layout.asked.empty());
    manager.engineLayout = &layout;
    manager.setUpEnvironment();
    EXPECT_EQ(layout.asked, (std::vector<std::int32_t>{20, 13}));
    EXPECT_EQ(layout.boundKinds, (std::vector<std::int32_t>{20, 13, 13}));
}

TEST_F(CubeMapTableTest, EnvironmentSetUpTakesTheSkyTexturesFromTheSkyResource) {
    SceneEnvironmentManager environment;
    // The sky resource here is the clouds texture itself (the search starts at the node).
    static R::ResourceNode* sky;
    R::ResourceNode clouds;
    // The search needs both the id and the type code, so the node is given both.
    clouds.SetResourceId(::FixedName::fromText("sc_kumo1"));
    clouds.SetResourceType(R::MakeTypeCode("bxt"));
    sky = &clouds;
    R::ResourceNode stale;
    // Stale pointers in the slots make it visible that set-up clears them even when there is no
    // sky resource to search.
    for (auto*& slot : environment.skyTextures) slot = &stale;
    VireoLayoutManager manager;
    manager.environment = &environment;
    VireoLayoutManager::skyResource = nullptr;
    manager.setUpEnvironment();
    for (auto* slot : environment.skyTextures) EXPECT_EQ(slot, nullptr);  // cleared, nothing found
    VireoLayoutManager::skyResource = [] { return sky; };
    manager.setUpEnvironment();
    EXPECT_EQ(environment.skyTextures[0], nullptr);  // "pc_md_neocc_df" is not there
    // The one node matches the second name alone, so the neighbouring slots must stay null instead
    // of taking the nearest texture.
    EXPECT_EQ(environment.skyTextures[1], &clouds);
    EXPECT_EQ(environment.skyTextures[2], nullptr);
    // The callback is a static member that returns a pointer to a local node. Left in place, it
    // would hand later tests an address that no longer exists.
    VireoLayoutManager::skyResource = nullptr;
}

TEST_F(CubeMapTableTest, GatheringAddsEachBlockOnceUpToTheListsCapacity) {
    VireoCubeMapBoxInstance* a = box();
    VireoCubeMapBoxInstance* b = box();
    a->textureTable().storeSlot(0, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    a->textureTable().storeSlot(1, &texture_, FixedName::fromText("xxxxxxxxxx011"));
    b->textureTable().storeSlot(2, &texture_, FixedName::fromText("xxxxxxxxxx042"));
    b->textureTable().storeSlot(4, &texture_, FixedName::fromText("xxxxxxxxxx012"));
    CubeMapBlockIdList list;
    a->textureTable().gatherBlockIds(&list);
    b->textureTable().gatherBlockIds(&list);
    // Box a adds 42 and 11; box b finds 42 already listed and adds 12. The ids stay in the order
    // in which they were first met.
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.ids[0], 42);
    EXPECT_EQ(list.ids[1], 11);
    EXPECT_EQ(list.ids[2], 12);
    // Pretends the list is full. Gathering must then leave the count alone, since going further
    // would write past the array.
    list.count = CubeMapBlockIdList::kCapacity;
    b->textureTable().gatherBlockIds(&list);
    EXPECT_EQ(list.count, CubeMapBlockIdList::kCapacity);
    // A new load clears every slot first; without the package loaded nothing binds, silently.
    ::vireo::testing::clearScreenMessages();
    // With a null lookup result source nothing can be bound, but the slots are cleared beforehand,
    // so the texture and id 42 in slot 0 are gone and no message is listed.
    a->textureTable().loadTextures(65535, nullptr);
    EXPECT_EQ(a->getTexture(0), nullptr);
    EXPECT_EQ(a->textureTable().blockId(0), -1);
    EXPECT_EQ(reports(), "");
    EXPECT_FLOAT_EQ(a->getCubeMapParamValue(), 1.0f);
}

}  // namespace
}  // namespace vireo::scene::Layout::test
