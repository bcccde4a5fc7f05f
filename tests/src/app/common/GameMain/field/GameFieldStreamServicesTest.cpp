// The field's light streams over the game's services: the demo's map-set row, block table and
// schedule table as the data-sheet manager holds them, the scene data loader's light-set
// records built from extension layouts over copies in a movable space, and a real light-probe
// store; the background loader's block-layout hook answering from the streams' block list.
#include <app/common/GameMain/field/GameFieldStreamServices.h>
#include <app/common/GameMain/startup/ResidentBackground.h>

#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/Xkq.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <writers/ProbeDataWriter.h>
#include <writers/StreamScheduleWriter.h>

#include "KvqWriter.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vireo {
namespace {

namespace Rnd = ::Varn::Kiva::Engine::Dw::Renderer;
namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Ctl = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
// Tags the fixture's placement allocations of the factory set and the light-probe factory.
const ::Varn::Kiva::Engine::Memory::AllocTag kTag = ::Varn::Kiva::Engine::Memory::MakeTag("Test.StreamServices");

// Reads a demo sheet's text whole. A file that cannot be opened gives an empty string and no error
// here, so it is left to the parse in addSheet to meet it.
std::string demoText(const char* sheet) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + sheet + ".txt");
    std::string line, text;
    while (std::getline(in, line)) text += line + "\n";
    return text;
}

// The sheet and field lines of a demo sheet, with the rows of another demo sheet's that start so.
std::string demoRows(const char* headerSheet, const char* rowSheet, const char* rowStart) {
    // Two passes over two files keep the order the text needs: the sheet and field lines first,
    // then the chosen rows. That way a row kept in one demo sheet can be read under the field list
    // of another.
    std::string text;
    std::ifstream header(std::string(DEMO_SHEETS) + "/" + headerSheet + ".txt");
    std::string line;
    while (std::getline(header, line))
        if (line.rfind("sheet ", 0) == 0 || line.rfind("field ", 0) == 0) text += line + "\n";
    std::ifstream rows(std::string(DEMO_SHEETS) + "/" + rowSheet + ".txt");
    while (std::getline(rows, line))
        if (line.rfind(rowStart, 0) == 0) text += line + "\n";
    return text;
}

// Takes sheet text the whole way to a registered table: parse, build the binary package, find the
// schema by name, then hand a copy to the manager. The ASSERT macros return from this helper
// alone, so after a failure SetUp still goes on to its next line.
void addSheet(const char* name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name);
    ASSERT_NE(schema, nullptr);
    // The vector goes when this function returns, so the manager is given a separate allocation
    // that outlives the call.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema->schema(), false));
}

const ds::Datasheet* sheetNamed(const char* name) {
    return ds::DatasheetManager::instance()->find(FixedName::fromText(name));
}

// The source lambdas in testSources capture nothing, so they reach the fixture's loader and probe
// store through these two pointers. SetUp fills them before it makes the services and TearDown
// clears them again.
loader::SceneDataLoader* gScenes = nullptr;
Rnd::SHManager* gProbes = nullptr;

// Each source is a function, so a sheet, the loader or the store is looked up when the source is
// called and not when the services are built.
FieldStreamSources testSources() {
    FieldStreamSources s;
    s.mapSetSheet = [] { return sheetNamed("r_mapset"); };
    s.blockTable = [] { return sheetNamed("r_stream"); };
    s.scheduleTable = [] { return sheetNamed("r_streamsch"); };
    s.sceneLoader = [] { return gScenes; };
    s.probes = [] { return gProbes; };
    return s;
}

class GameFieldStreamServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        field::FieldWorldTimerManager::instance().reset();
        // The expected light sets depend on this time. At 07:00 both demo schedules stand on set 6
        // with 18 to follow: sch_default changes from 17:30 to 18:30, sch_wg_gate from 17:00 to
        // 18:00.
        field::FieldWorldTimerManager::instance().setTime(field::WorldTime::fromDayHourMinuteSecond(1, 7, 0, 0));
        ds::DatasheetManager::createInstance();
        // The space that ends the row start matters: without it a row whose name merely begins
        // with mapset_wg_gate would be taken too.
        addSheet("r_mapset", demoRows("r_mapset", "MapSet001", "row mapset_wg_gate "));
        addSheet("r_stream", demoText("r_stream"));
        addSheet("r_streamsch", demoText("r_streamsch"));
        loader::createLoaderRecordPools();
        // A movable heap whose first block is a hole the compaction closes.
        parent_ = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "StreamParent");
        blocks_ = new Alt::FixedAllocatorCompound(parent_, Mem::kBlockRecordSize, 64 * Mem::kBlockRecordSize);
        records_ = new Alt::FixedAllocatorCompound(parent_, Mem::kListenerRecordSize, 64 * Mem::kListenerRecordSize);
        // aligned_alloc wants a size that is a multiple of the alignment; 65536 is 512 times 128.
        memory_ = std::aligned_alloc(128, kHeapSize);
        heap_ = Alt::createSeparateHeapSpace(kHeapSize, memory_, parent_, blocks_, records_, "StreamHeap");
        // Allocated before any light-set copy, so that freeing it later leaves a gap for
        // CompactLow to move those copies into.
        hole_ = heap_->AllocateHandle(4096, 128, "hole");
        Alt::SetResourceSeparateHeap(heap_);
        factories_ = new (kTag) SGR::ResourceFactorySet;
        // The one factory registered here, so resources of type code 14 become
        // LightProbResourceNode objects.
        factories_->RegisterFactory(loader::getPackResourceTypeCode(14), new (kTag) Ctl::LightProbResourceNodeFactory);
        loader::PackBuildServices build;
        build.factories = factories_;
        loader::setPackBuildServices(build);
        gScenes = scenes_ = new loader::SceneDataLoader(nullptr, nullptr);
        gProbes = &probes_;
        // Made last, once the sheets, the loader and the probe store its sources return are all in
        // place. The stream manager is left to streams(), as some tests never need it.
        services_ = new GameFieldStreamServices(testSources());
    }
    // Takes things down against the order of their making. The streams hold a pointer to the
    // services, the layout records name the scene loader, and the heap lies in memory_ and uses
    // both record allocators, so each user goes before what it uses.
    void TearDown() override {
        delete streams_;
        delete services_;
        for (BlockLayout& l : layouts_) loader::releaseExtLayout(l.record);
        delete scenes_;
        gScenes = nullptr;
        gProbes = nullptr;
        loader::setPackBuildServices({});
        delete factories_;
        Alt::SetResourceSeparateHeap(nullptr);
        // Null when the test has already freed the hole itself; freeing the handle again would be
        // a double free.
        if (hole_) heap_->FreeHandle(hole_);
        Alt::destroyAlternativeSpace(heap_);
        std::free(memory_);
        delete records_;
        delete blocks_;
        Mem::DestroySpace(parent_);
        ds::DatasheetManager::destroyInstance();
        field::FieldWorldTimerManager::instance().reset();
    }
    // Makes the stream manager at first use and returns the same one afterwards, so a test can
    // build its light sets before any stream exists.
    field::FieldStreamManager& streams() {
        if (!streams_) streams_ = new field::FieldStreamManager(services_);
        return *streams_;
    }
    // Extension layout `layout` of block 2 as the background loader builds it: one light set.
    void buildLightSet(std::int32_t layout, std::uint16_t id) {
        fixtures::ProbeData data = fixtures::TwoTetrahedra(0);
        // The id decides which block of the probe store the data belongs to. The layout number is
        // separate, so two layouts can carry the same id.
        data.id = id;
        std::vector<std::uint8_t> package;
        std::string error;
        ASSERT_TRUE(pack::buildTypedXkq({{"lay", "bsb", fixtures::WriteProbeData(data), ""}}, &package, &error))
            << error;
        // The bytes move into the fixture before they are relocated, because the record points
        // into them until TearDown releases the layout. The reference taken next is good only
        // until another push_back.
        layouts_.push_back(BlockLayout{std::move(package), {}});
        BlockLayout& l = layouts_.back();
        ASSERT_TRUE(ds::XkqPackage::relocate(l.bytes.data(), std::uint32_t(l.bytes.size())));
        // The name is formed from 1 and 2, the same pair the tests pass to findStream for this
        // block.
        l.record = loader::BlockPackRecord{FixedName::formatHexIdPair(1, 2), scenes_, l.bytes.data(),
                                           std::uint32_t(l.bytes.size()), 2, layout};
        loader::buildExtLayout(l.record);
    }
    // Keeps a package together with the record that points into it, so the bytes live at least as
    // long as the built layout.
    struct BlockLayout {
        std::vector<std::uint8_t> bytes;
        loader::BlockPackRecord record;
    };

    static constexpr std::size_t kHeapSize = 1 << 16;
    Mem::Space* parent_ = nullptr;
    Alt::FixedAllocatorCompound* blocks_ = nullptr;
    Alt::FixedAllocatorCompound* records_ = nullptr;
    void* memory_ = nullptr;
    Alt::SeparateHeapSpace* heap_ = nullptr;
    Alt::IHandle* hole_ = nullptr;
    SGR::ResourceFactorySet* factories_ = nullptr;
    loader::SceneDataLoader* scenes_ = nullptr;
    // Held by value, so it is destroyed only after TearDown has deleted the streams that attach to
    // it.
    Rnd::SHManager probes_;
    GameFieldStreamServices* services_ = nullptr;
    field::FieldStreamManager* streams_ = nullptr;
    std::vector<BlockLayout> layouts_;
};

TEST_F(GameFieldStreamServicesTest, TheGameReadsTheSceneSheetsBlockAndScheduleTables) {
    EXPECT_STREQ("r_stream", scene::SceneDataSheet::tableName(GameFieldStreamServices::kBlockTableIndex));
    EXPECT_STREQ("r_streamsch", scene::SceneDataSheet::tableName(GameFieldStreamServices::kScheduleTableIndex));
}

TEST_F(GameFieldStreamServicesTest, TheDemoSchedulesAreThePackedEntriesOfTheirComments) {
    std::int32_t words = 0;
    const std::uint32_t* record = services_->scheduleRecord(FixedName::fromText("sch_default"), &words);
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(9, words);
    // The packed form has one word more than the schedule has entries: two entries give the three
    // words compared here, three entries give four for sch_wg_gate. The record itself is longer,
    // nine words for this row.
    EXPECT_EQ(fixtures::PackStreamSchedule({{6, 17, 30, 18, 30, 1}, {18, 5, 30, 6, 30, 1}}, true),
              std::vector<std::uint32_t>(record, record + 3));
    record = services_->scheduleRecord(FixedName::fromText("sch_wg_gate"), &words);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(fixtures::PackStreamSchedule({{0, 5, 0, 6, 0, 1}, {6, 17, 0, 18, 0, 5}, {18, 23, 0, 23, 59, 2}}, false),
              std::vector<std::uint32_t>(record, record + 4));
    // An unknown schedule gives null and also sets the count to 0, so the length left by the call
    // before cannot be mistaken for its own.
    EXPECT_EQ(nullptr, services_->scheduleRecord(FixedName::fromText("sch_none"), &words));
    EXPECT_EQ(0, words);
    EXPECT_STREQ("sch_default", services_->defaultScheduleName().c_str());
    FixedName name{};
    ASSERT_TRUE(services_->mapBlockSchedule(FixedName::fromText("loc001_m002"), &name));
    EXPECT_STREQ("sch_wg_gate", name.c_str());
    // A block without a row of its own answers false; the next test shows such blocks streaming
    // sch_default.
    EXPECT_FALSE(services_->mapBlockSchedule(FixedName::fromText("loc001_m003"), &name));
}

TEST_F(GameFieldStreamServicesTest, EveryBlockOfTheDemoMapSetStreamsItsSchedule) {
    field::StreamBlockList list{};
    streams().updateMapSet(&list, 1, FixedName::fromText("mapset_wg_gate"), false);
    // Columns 2, -3 and 1004: blocks 2 and 4 shown, 3 kept hidden; 2 has its own schedule.
    struct Expect {
        std::int32_t block;
        const char* schedule;
        std::int32_t count;
        bool listed;
        std::int32_t current, next;
    } const expected[] = {{2, "sch_wg_gate", 3, true, 6, 18}, {3, "sch_default", 2, false, 6, 18},
                          {4, "sch_default", 2, true, 6, 18}};
    ASSERT_EQ(3, list.count);
    for (std::size_t i = 0; i < 3; ++i) {
        const Expect& e = expected[i];
        field::MapBlockStream* s = streams().findStream(1, e.block);
        ASSERT_NE(nullptr, s) << e.block;
        EXPECT_STREQ(e.schedule, s->schedule.c_str()) << e.block;
        EXPECT_EQ(e.count, s->count) << e.block;
        // Block 3 is not flagged as listed, yet it has a stream and an entry in the list with its
        // light sets chosen like the others.
        EXPECT_EQ(e.listed, (s->flags & field::MapBlockStream::kListed) != 0) << e.block;
        EXPECT_EQ(e.block, list.entries[i].block);
        EXPECT_EQ(e.current, list.entries[i].currentLightSet) << e.block;
        EXPECT_EQ(e.next, list.entries[i].nextLightSet) << e.block;
    }
    // An unknown map set keeps nothing.
    streams().updateMapSet(&list, 1, FixedName::fromText("mapset_none"), false);
    // The list is rewritten by the call: its count drops from 3 to 0 and no entry of the earlier
    // map set stays.
    EXPECT_EQ(0, list.count);
}

TEST_F(GameFieldStreamServicesTest, LoadedLightSetsReachTheProbeStoreAndLeaveIt) {
    // Layouts 6 and 18 are the current and next sets of block 2 at 07:00. Both carry id 2, so the
    // two sets meet in one block of the probe store.
    buildLightSet(6, 2);
    buildLightSet(18, 2);
    // The block list is optional; with null the streams are still made.
    streams().updateMapSet(nullptr, 1, FixedName::fromText("mapset_wg_gate"), false);
    field::MapBlockStream* s = streams().findStream(1, 2);
    ASSERT_NE(nullptr, s);
    streams().activateAll();
    ASSERT_NE(nullptr, s->sets[0].node());
    ASSERT_NE(nullptr, s->sets[1].node());
    EXPECT_NE(nullptr, dynamic_cast<Ctl::LightProbResourceNode*>(static_cast<SGR::ResourceNode*>(s->sets[0].node())));
    EXPECT_EQ(2, services_->listenerCount());  // the copies move with their blocks
    Rnd::SHManager::Block* block = probes_.FindBlock(2);
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(block->positions.IsValid());
    // A compaction moves both copies; the store reads them where they are now.
    auto* node = static_cast<Ctl::LightProbResourceNode*>(static_cast<SGR::ResourceNode*>(s->sets[0].node()));
    const void* before = node->GetData();
    heap_->FreeHandle(hole_);
    // Cleared so that TearDown does not free the handle a second time.
    hole_ = nullptr;
    heap_->CompactLow();
    // Fatal on purpose: if the copy had not moved, the checks after it would prove nothing about
    // the store following a move.
    ASSERT_NE(before, node->GetData());
    EXPECT_TRUE(block->positions.IsValid());
    auto* other = static_cast<Ctl::LightProbResourceNode*>(static_cast<SGR::ResourceNode*>(s->sets[1].node()));
    // The block may read its positions from either of the two sets, so both addresses are
    // accepted, each asked for after the move.
    EXPECT_TRUE(block->positions.Bytes() == node->GetData() || block->positions.Bytes() == other->GetData());
    // 07:00 lies before the gate's 17:00-18:00 transition; 17:30 halfway through it (curve 5).
    streams().update(1);
    EXPECT_EQ(0.0f, block->weight);
    field::FieldWorldTimerManager::instance().setTime(field::WorldTime::fromDayHourMinuteSecond(1, 17, 30, 0));
    streams().update(1);
    // 17:30 is 30 of the transition's 60 minutes, and curve 5 also gives about one half there.
    EXPECT_NEAR(0.5f, block->weight, 1e-3f);
    // Blocks 3 and 4 have no light sets loaded: reported, left unattached.
    EXPECT_EQ(nullptr, streams().findStream(1, 3)->sets[0].node());
    streams().releaseAll();
    EXPECT_EQ(nullptr, probes_.FindBlock(2));
    // Both listeners must go with the streams, since they were registered for copies that are no
    // longer attached.
    EXPECT_EQ(0, services_->listenerCount());
}

TEST_F(GameFieldStreamServicesTest, ALightSetRequestIsPendingWhileItsTaskIdLives) {
    class Issuer : public main::ScriptTaskIdServer {
    public:
        std::uint32_t getKind() const override { return 4; }
    };
    // The task ids are shared by the whole process and another test may have set them up already.
    // Only a set-up made here is undone at the end.
    const bool initialised = main::scriptTaskIdsInitialised();
    if (!initialised) main::initScriptTaskIds(1);
    {
        // The inner scope destroys the issuer before the ids it draws from are reset.
        Issuer issuer;
        const std::uint32_t id = issuer.issueId();
        EXPECT_TRUE(services_->requestPending(id));
        main::ScriptTaskIdServer::releaseId(id);
        EXPECT_FALSE(services_->requestPending(id));
        EXPECT_FALSE(services_->requestPending(0));
        // The shift binds before the or, so this is the id with bit 32 set: a value wider than the
        // 32-bit ids, which must not count as pending.
        EXPECT_FALSE(services_->requestPending(std::uint64_t(id) | 1ull << 32));
    }
    if (!initialised) main::testing::resetScriptTaskIds();
    // Without a loader manager nothing is requested.
    EXPECT_EQ(0u, services_->requestLightSets(2, 6, 18));
}

// The background loader asks, block by block, for the layouts the streams chose at the map
// set's preparation.
TEST_F(GameFieldStreamServicesTest, TheLoadersBlockLayoutsComeFromTheStreamsList) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    // Here the field object manager's own streams are used, not the fixture's; they are the ones
    // the background hooks ask.
    objects->streams().setServices(services_);
    const loader::BgLoaderHooks hooks = residentBgLoaderHooks(nullptr, nullptr);
    ASSERT_NE(nullptr, hooks.blockExtLayouts);
    hooks.prepareMapSetLoad(1, FixedName::fromText("mapset_wg_gate"));
    std::int32_t ext0 = 0, ext1 = 0;
    ASSERT_TRUE(hooks.blockExtLayouts(1, 2, &ext0, &ext1));
    EXPECT_EQ(6, ext0);
    EXPECT_EQ(18, ext1);
    // The prepared map set has blocks 2, 3 and 4, so block 7 has no entry. The next line asks for
    // a known block under a first number that was not prepared, and that fails too.
    EXPECT_FALSE(hooks.blockExtLayouts(1, 7, &ext0, &ext1));
    EXPECT_FALSE(hooks.blockExtLayouts(2, 2, &ext0, &ext1));
    hooks.resetFieldStreaming();
    // The same question that was answered before the reset now fails, so the reset drops the
    // chosen layouts.
    EXPECT_FALSE(hooks.blockExtLayouts(1, 2, &ext0, &ext1));
    // The services belong to the fixture and are deleted in TearDown, so the streams let go of
    // them before the manager is destroyed.
    objects->streams().setServices(nullptr);
    field::FieldObjectManager::destroy();
}

}  // namespace
}  // namespace vireo
