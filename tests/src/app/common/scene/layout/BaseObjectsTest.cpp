// The game's base objects over base records written with LybWriter whose game parameter
// records come from the game record writer: conversion at set-up, territory info, the kinds
// refused with a report, the collision box's sync type, the effects' attribute test, and the
// creators on the object factory.
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/GameLayoutRecordWriter.h>
#include <writers/LybWriter.h>

#include "GameLayoutFixture.h"

#include <list>
#include <memory>
#include <string>

namespace vireo::scene::Layout::test {
namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;

// Each test builds a base object from a freshly written record and reads the result back through
// the game class. The writers, built buffers and base objects go into members, not locals, so what
// make() returns can still be used after it ends.
class BaseObjectsTest : public GameLayoutFixture {
protected:
    // A base object of the type over a record of the class, with a game record when given.
    template <class T>
    T* make(std::int32_t type, const char* classPath, const std::vector<std::uint8_t>* game,
            std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes = {}) {
        laytest::LybWriter& w = writers_.emplace_back();
        const std::uint32_t record = w.Record({classPath, "BaseObjects/BaseObject"}, "base01", 48);
        // Offsets in `bytes` count from the start of the base record, not the game record, and
        // must be written before Build() produces the chunk.
        for (auto [at, v] : bytes) w.U8(record + at, v);
        if (game) w.GameParam(record, 48, *game);
        built_.push_back(w.Build(0));
        record_ = record;
        L::ILayoutBaseObject* base = Lay::GetLayoutObjectFactory()->CreateBaseObject(type);
        EXPECT_NE(base, nullptr);
        // The view is taken from the buffer already stored in built_, so it does not point at a
        // temporary. SetData has to come before Setup, because Setup works on the record given
        // here.
        base->SetData(L::ChunkView(built_.back().Chunk(), built_.back().ChunkLength()), record);
        bases_.push_back(base);
        // The factory hands back the engine interface, so the cast doubles as a check that the
        // game's own creator ran for this type. On a mismatch Setup is skipped and null is
        // returned.
        T* game_base = dynamic_cast<T*>(base);
        EXPECT_NE(game_base, nullptr) << "the factory built no game class for type " << type;
        if (game_base) game_base->Setup(L::LayoutSetupContext{});
        return game_base;
    }
    // Joins the current message rows, one per line, so a test can search for part of a report.
    // Rows add up over several make() calls until clearScreenMessages() is called.
    static std::string reports() {
        std::string text;
        ScreenMessage m{};
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        return text;
    }

    std::uint32_t record_ = 0;
};

TEST_F(BaseObjectsTest, TerritoryKindsGetTerritoryInfoAndOthersDoNot) {
    struct Case {
        std::int32_t kind;
        bool territory;
    };
    // Kind 17 sits right beside 18, so a range check in place of exact kinds would fail here.
    for (const Case c : {Case{4, true}, Case{18, true}, Case{17, false}, Case{0, false}}) {
        // The word has four different bytes, so a wrong byte order would show up as 0x04030201 in
        // the check below.
        const std::vector<std::uint8_t> game = laytest::ParamRecord(c.kind, {{4, 0x01020304}, {8, 7}}, 40).bytes;
        auto* box = make<VireoTriggerBoxBaseObject>(8, L::kClassTriggerBox, &game);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getTerritoryInfo() != nullptr, c.territory) << c.kind;
        // The kind must be readable for 17 and 0 as well: having no territory info does not mean
        // the parameters were refused.
        EXPECT_EQ(getGameParamKind(box), c.kind);
        if (c.territory) {
            EXPECT_EQ(readWord(box->gameParams(), 4), 0x01020304u) << c.kind;
        }
    }
}

TEST_F(BaseObjectsTest, FourLinksFitAndTheFifthDoesNot) {
    VireoTriggerBoxInfoTerritory info;
    EXPECT_EQ(info.findFreeLink(), 0);
    // Links 1 to 4 land in slots 0 to 3, which is why link(3) is 4 below. Once full,
    // findFreeLink() returns 4, one past the last slot, and not a negative value.
    for (std::uint16_t n = 1; n <= 4; ++n) EXPECT_TRUE(info.addLink(n));
    EXPECT_FALSE(info.addLink(5));
    EXPECT_EQ(info.findFreeLink(), 4);
    EXPECT_EQ(info.link(3), 4);
    // Items are set up in two passes: count them all, allocate once, then fill by index. Two
    // counts give the valid indices 0 and 1, and a slot reads as null until it is set.
    info.countItem();
    info.countItem();
    info.allocateItems();
    EXPECT_EQ(info.getItem(1), nullptr);
    int x = 0;
    info.setItem(1, &x);
    EXPECT_EQ(info.getItem(1), &x);
    // Index 2 is the first one out of range. The check ends the process, so it runs as a death
    // test that also matches the message.
    EXPECT_DEATH(info.getItem(2), "territory item 2 of 2");
}

TEST_F(BaseObjectsTest, KindsNoBoxOrMarkerHasAreReportedAndLeftWithoutParameters) {
    struct Case {
        std::int32_t type;
        const char* classPath;
        std::int32_t kind;
        const char* report;
    };
    const Case cases[] = {
        {8, L::kClassTriggerBox, 2, "trigger kind 2"},
        {8, L::kClassTriggerBox, 29, "サブタイプ情報のないトリガーボックス"},
        {5, L::kClassPositionMarker, 16, "marker kind 16"},
    };
    // Messages are cleared for each case, since a row left by an earlier one could satisfy the
    // search.
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        const std::vector<std::uint8_t> game = laytest::ParamRecord(c.kind, {}, 40).bytes;
        if (c.type == 8) {
            auto* box = make<VireoTriggerBoxBaseObject>(c.type, c.classPath, &game);
            EXPECT_FALSE(box->gameParams().present()) << c.kind;
            EXPECT_EQ(box->getTerritoryInfo(), nullptr);
        } else {
            auto* marker = make<VireoPositionMarkerBaseObject>(c.type, c.classPath, &game);
            EXPECT_FALSE(marker->gameParams().present()) << c.kind;
        }
        EXPECT_NE(reports().find(c.report), std::string::npos) << c.kind << ": " << reports();
    }
}

TEST_F(BaseObjectsTest, AMissingRecordIsReportedForTriggersAndMarkers) {
    // With a null game record make() writes no game parameters at all. Both objects are built
    // before the reports are read, so both messages must be there, each with the name base01 that
    // make() gives the record.
    make<VireoTriggerBoxBaseObject>(8, L::kClassTriggerBox, nullptr);
    make<VireoPositionMarkerBaseObject>(5, L::kClassPositionMarker, nullptr);
    EXPECT_NE(reports().find("トリガーボックスbase01にベースオブジェクトInfoが見つかりません"), std::string::npos);
    EXPECT_NE(reports().find("ポジションマーカーbase01にベースオブジェクトInfoが見つかりません"), std::string::npos);
}

TEST_F(BaseObjectsTest, AMarkerRecordIsConvertedByItsKind) {
    // Offset 124 is the last word of the 128-byte record, so the conversion has to reach its very
    // end.
    const std::vector<std::uint8_t> game = laytest::ParamRecord(1, {{20, 5}, {104, 0x3F800000}, {124, 9}}, 128).bytes;
    auto* marker = make<VireoPositionMarkerBaseObject>(5, L::kClassPositionMarker, &game);
    ASSERT_TRUE(marker->gameParams().present());
    EXPECT_EQ(readWord(marker->gameParams(), 20), 5u);
    EXPECT_EQ(readWord(marker->gameParams(), 124), 9u);
    // A second set-up converts nothing again.
    marker->Setup(L::LayoutSetupContext{});
    // Swapping the bytes a second time would turn 5 into 0x05000000.
    EXPECT_EQ(readWord(marker->gameParams(), 20), 5u);
}

TEST_F(BaseObjectsTest, ACollisionBoxOfKindOneEndsWithSyncType29) {
    // Byte 18 of the base record is 4 in both rounds. Kind 0 keeps it as the collision group,
    // while kind 1 has it replaced by 29.
    for (std::int32_t kind : {1, 0}) {
        const std::vector<std::uint8_t> game = laytest::ParamRecord(kind, {}, 8).bytes;
        auto* box = make<VireoCollisionBoxBaseObject>(9, L::kClassCollisionBox, &game, {{18, 4}});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetCollisionGroup(), kind == 1 ? 29 : 4) << kind;
    }
}

TEST_F(BaseObjectsTest, AnEffectIsShownByItsAttributeMask) {
    // The manager's attribute table from a unit header: "night" selects bit 1.
    VireoLayoutManager manager;
    laytest::LybWriter header;
    const std::uint32_t first = header.Alloc(72), second = header.Alloc(72), table = header.Alloc(32);
    header.U32(first + 12, 9);
    header.U32(second + 12, 9);
    header.Pointer(table, 32, 0, header.Text("night"));
    header.U8(table + 4, 1);
    // The table hangs off the second header entry only, so the lookup below succeeds only if the
    // manager reads that entry too.
    header.Pointer(second, 72, 40, table);
    header.U8(second + 44, 1);
    laytest::LybWriter::Built built = header.Build(0);
    manager.onUnitHeader(L::ChunkView(built.Chunk(), built.ChunkLength()), first, second);
    // Bit 1 gives 1 << 1 = 0x0002. The cases below depend on this value, so a mismatch stops the
    // test.
    ASSERT_EQ(0x0002u, manager.getAttributeMaskByName("night"));
    struct Case {
        std::uint16_t mask;
        const char* attribute;
        bool shown;
    };
    // For "night", 0x0003 & 0x0002 is non-zero and the effect shows, while 0x0001 & 0x0002 is zero
    // and it is hidden. A name missing from the table is hidden under 0x0003 but shown under
    // 0xFFFF.
    const Case cases[] = {
        {0x0003, "unknown", false}, {0xFFFF, "unknown", true}, {0x0003, "night", true}, {0x0001, "night", false},
    };
    for (const Case& c : cases) {
        laytest::GameRecordWriter w(8);
        // The mask is stored high byte first: 0x0003 becomes 00 at offset 6 and 03 at offset 7.
        w.u8(4, 0).u8(5, 1).u8(6, std::uint8_t(c.mask >> 8)).u8(7, std::uint8_t(c.mask));
        auto* vfx = make<VireoVfxBaseObject>(15, L::kClassVfx, &w.bytes);
        ASSERT_NE(vfx, nullptr);
        EXPECT_EQ(vfx->isShownInAttribute(c.attribute, &manager), c.shown) << c.mask << " " << c.attribute;
        EXPECT_EQ(vfx->getLoopFlag(), 1);
    }
    // Without a game record there is no mask to test, and the effect is shown even for a name the
    // manager knows.
    auto* bare = make<VireoVfxBaseObject>(15, L::kClassVfx, nullptr);
    EXPECT_TRUE(bare->isShownInAttribute("night", &manager));
    EXPECT_FALSE(bare->hasAttributeMask());
}

TEST_F(BaseObjectsTest, ScreenEnvironmentsAndChipsConvertTheirWordsAndAChipWithoutOneIsReported) {
    laytest::GameRecordWriter env(8);
    env.f32(0, 1.5f).be32(4, 0x11223344);
    auto* screen = make<VireoScreenEnvBaseObject>(13, L::kClassScreenEnv, &env.bytes);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->gameParams().present());
    EXPECT_EQ(readWord(screen->gameParams(), 4), 0x11223344u);
    laytest::GameRecordWriter chip(4);
    // The value is written big-endian and must read back as plain 77; left unconverted on a
    // little-endian host it would be 0x4D000000.
    chip.be32(0, 77);
    auto* bg = make<VireoBGChipModelBaseObject>(1, L::kClassBGChip, &chip.bytes);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(readWord(bg->gameParams(), 0), 77u);
    ::vireo::testing::clearScreenMessages();
    make<VireoBGChipModelBaseObject>(1, L::kClassBGChip, nullptr);
    EXPECT_NE(reports().find("BG ベースオブジェクトにVireoばいなりが見つかりません。"), std::string::npos);
}

}  // namespace
}  // namespace vireo::scene::Layout::test
