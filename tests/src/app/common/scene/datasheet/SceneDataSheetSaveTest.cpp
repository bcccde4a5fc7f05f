// The "scenedatasheet" section written and read back through a save image kept in memory:
// the fixed layout, the run-time fields of the definition tables, the rare encounters, the
// NPC placements handed to the field AI and the reserve check.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/SaveData.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "KvqWriter.h"
#include "SceneSaveWriter.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

class MemoryCreator : public Gf::SaveDataCreator {
public:
    std::vector<std::uint8_t> disk;
    std::int32_t save() {
        std::int32_t result = 0;
        for (int i = 0; i < 100 && result == 0; ++i) result = updateSave();
        return result;
    }
    std::int32_t load() {
        std::int32_t result = 0;
        for (int i = 0; i < 100 && result == 0; ++i) result = updateLoad();
        return result;
    }

protected:
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override {
        disk.assign(buffer, buffer + size);
        return 1;
    }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        if (std::int32_t(disk.size()) > size) return -2;
        std::memcpy(buffer, disk.data(), disk.size());
        return std::int32_t(disk.size());
    }
};

// The field's side: placements by slot and eight bytes of suspend data.
constexpr std::uint8_t kSuspend[8] = {'S', 'U', 'S', 'P', 'E', 'N', 'D', '!'};
struct Restored {
    std::string name, second;
    float position[4];
    bool nonPositive, aboveOne;
};
class FieldDouble : public SceneSaveServices {
public:
    struct Slot {
        const char* name;
        float w;
    };
    Slot slots[5] = {{"p0", 0.5f}, {nullptr, 0.0f}, {"p2", 2.0f}, {nullptr, 0.0f}, {"p4", 0.0f}};
    std::int32_t suspendWritePos = -1;
    std::int32_t resets = 0;
    std::vector<Restored> restored;
    std::vector<std::uint8_t> suspendRead;

    bool getNpcPlacement(std::int32_t slot, FixedName* name, FixedName* second, float position[4]) override {
        if (slots[slot].name == nullptr) return false;
        *name = FixedName::fromText(slots[slot].name);
        *second = FixedName::fromText("second");
        position[0] = float(slot);
        position[1] = 2.0f;
        position[2] = 3.0f;
        position[3] = slots[slot].w;
        return true;
    }
    void resetNpcPlacements() override { ++resets; }
    void restoreNpcPlacement(const float position[4], const FixedName& name, const FixedName& second,
                             bool nonPositive, bool aboveOne) override {
        Restored r{name.c_str(), second.c_str(), {}, nonPositive, aboveOne};
        std::memcpy(r.position, position, sizeof r.position);
        restored.push_back(r);
    }
    void writeSuspendData(Gf::SaveDataSerializer& writer) override {
        suspendWritePos = writer.getWritePos();
        writer.write(kSuspend, 8);
    }
    void readSuspendData(Gf::SaveDataSerializer& reader) override {
        suspendRead.resize(8);
        reader.read(suspendRead.data(), 8);
    }
};
std::int32_t eightBytes() {
    return 8;
}
std::int32_t twelveBytes() {
    return 12;
}

std::string readDemoSheet(const std::string& name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void addSheetText(const std::string& name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(
        0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name.c_str()), FixedName{}, package,
                                                      std::uint32_t(bytes.size()), schema->schema(), false));
}

class SceneDataSheetSaveTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        addSheetText("r_vireo", readDemoSheet("r_vireo"));
        for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i)
            addSheetText(SceneDataSheet::tableName(i), readDemoSheet(SceneDataSheet::tableName(i)));
        setSuspendSizeSource(eightBytes);
        setSceneSaveServices(&field_);
    }
    void TearDown() override {
        setSceneSaveServices(nullptr);
        setSuspendSizeSource(nullptr);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    static FixedName N(const char* text) { return FixedName::fromText(text); }
    // Saves source's section, then loads it into a fresh data sheet.
    std::unique_ptr<SceneDataSheet> roundTrip(SceneDataSheet& source,
                                              std::vector<std::uint8_t>* image = nullptr) {
        MemoryCreator writer;
        EXPECT_TRUE(writer.registerSerializer(&source));
        EXPECT_EQ(1, writer.save());
        writer.unregisterSerializer(&source);
        if (image != nullptr) {
            // Lets the caller damage the bytes first.
            *image = writer.disk;
            return nullptr;
        }
        return load(writer.disk);
    }
    std::unique_ptr<SceneDataSheet> load(const std::vector<std::uint8_t>& disk) {
        auto target = std::make_unique<SceneDataSheet>();
        MemoryCreator reader;
        reader.disk = disk;
        EXPECT_TRUE(reader.registerSerializer(target.get()));
        EXPECT_EQ(1, reader.load());
        reader.unregisterSerializer(target.get());
        return target;
    }
    FieldDouble field_;
};

TEST_F(SceneDataSheetSaveTest, TheFixedItemsComeBeforeTheSuspendDataAndAddUpToTheFixedSize) {
    SceneDataSheet sheet;
    EXPECT_EQ(SceneDataSheet::kSaveFixedSize + 8, sheet.getSaveSizeEstimate());
    auto loaded = roundTrip(sheet);
    // Everything but the 64 reserve words precedes the field's part.
    EXPECT_EQ(SceneDataSheet::kSaveFixedSize - 256, field_.suspendWritePos);
    EXPECT_EQ(std::vector<std::uint8_t>(kSuspend, kSuspend + 8), field_.suspendRead);
}

TEST_F(SceneDataSheetSaveTest, RunTimeFieldsAndRareEncountersReadBack) {
    SceneDataSheet sheet;
    SceneNpcTables& t = sheet.npcs();
    t.mobs[3].name = N("mob_a");
    t.btScenes[249].name = N("bt_last");
    t.interests[63].name = N("look_here");
    DatasheetElementFaObjDef& fao = t.faObjs[1935];
    fao.name = N("chest_1");
    fao.runFlag = 1;
    fao.runBits = 17u << 2 | 0x3u | 0x80u;  // bits 0-1 and 7 are not the section's
    fao.runValue = 0x1122334455667788ull;
    DatasheetElementNpcDef& npc = t.npcs[7];
    npc.name = N("npc_seven");
    npc.aiName = N("ai_seven");
    npc.state = 0x0AF30F0Fu;  // byte 3 and bits 4-7, 12-15, 18-19 are not saved
    npc.index = 0x7FFFA123u;  // counters, flags 13 and 15; the own index is not saved
    npc.runBits = 0x35u;      // the 5-bit value 0x15 and a bit above it
    const std::uint16_t values[6] = {1, 0xFFFF, 3, 0x8000, 5, 6};
    std::memcpy(npc.runValues, values, sizeof values);
    npc.runWord = -12345;
    npc.runFloat = 2.5f;
    npc.runValue0 = 0xDEADBEEFCAFEF00Dull;
    npc.runValue1 = 42;
    const float position[4] = {1.0f, -2.0f, 3.0f, 1.0f}, rotation[4] = {0.0f, 0.6f, 0.0f, 0.8f};
    std::memcpy(npc.position, position, sizeof position);
    std::memcpy(npc.rotation, rotation, sizeof rotation);
    for (const char* name : {"rare_a", "rare_b", "rare_c"})
        ASSERT_TRUE(sheet.registerRareEncounter(2, N(name)));
    t.rare[2].first->enabled = 1;
    t.rare[2].last->enabled = 1;

    auto loaded = roundTrip(sheet);
    const SceneNpcTables& r = loaded->npcs();
    EXPECT_EQ(N("mob_a"), r.mobs[3].name);
    EXPECT_EQ(N("bt_last"), r.btScenes[249].name);
    EXPECT_EQ(N("look_here"), r.interests[63].name);
    EXPECT_EQ(N("chest_1"), r.faObjs[1935].name);
    EXPECT_EQ(1, r.faObjs[1935].runFlag);
    EXPECT_EQ(17u << 2, r.faObjs[1935].runBits);  // only bits 2-6 come from the section
    EXPECT_EQ(0x1122334455667788ull, r.faObjs[1935].runValue);
    const DatasheetElementNpcDef& back = r.npcs[7];
    EXPECT_EQ(N("npc_seven"), back.name);
    EXPECT_EQ(N("ai_seven"), back.aiName);
    EXPECT_EQ(0x00F30F0Fu, back.state & 0x00F30F0Fu);
    EXPECT_EQ(0u, back.state & ~0x00F30F0Fu);
    EXPECT_EQ(0x7FFFA000u, back.index & 0x7FFFA000u);
    EXPECT_EQ(0u, back.index & 0x5FFFu);
    EXPECT_EQ(0x15u, back.runBits);
    EXPECT_EQ(0, std::memcmp(values, back.runValues, sizeof values));
    EXPECT_EQ(-12345, back.runWord);
    EXPECT_FLOAT_EQ(2.5f, back.runFloat);
    EXPECT_EQ(0xDEADBEEFCAFEF00Dull, back.runValue0);
    EXPECT_EQ(42ull, back.runValue1);
    EXPECT_EQ(0, std::memcmp(position, back.position, sizeof position));
    EXPECT_EQ(0, std::memcmp(rotation, back.rotation, sizeof rotation));
    // Three names and five empty ones: three nodes, enabled as the flag word's bits 0-2.
    ASSERT_EQ(3, r.rare[2].count);
    const BtRareEncountNode* n = r.rare[2].first;
    EXPECT_EQ(N("rare_a"), n->name);
    EXPECT_EQ(1, n->enabled);
    EXPECT_EQ(N("rare_b"), n->next->name);
    EXPECT_EQ(0, n->next->enabled);
    EXPECT_EQ(N("rare_c"), n->next->next->name);
    EXPECT_EQ(1, n->next->next->enabled);
    for (std::int32_t area : {0, 1, 3, 49}) EXPECT_EQ(0, r.rare[area].count) << area;
}

TEST_F(SceneDataSheetSaveTest, PlacementsGoToTheFieldAiWithWOneAndTheirTwoFlags) {
    SceneDataSheet sheet;
    auto loaded = roundTrip(sheet);
    EXPECT_EQ(1, field_.resets);
    // Written from slot 4 down to slot 0; empty slots are not handed over.
    ASSERT_EQ(3u, field_.restored.size());
    const struct {
        const char* name;
        float x;
        bool nonPositive, aboveOne;
    } expected[] = {{"p4", 4.0f, true, false}, {"p2", 2.0f, false, true}, {"p0", 0.0f, false, false}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Restored& got = field_.restored[i];
        EXPECT_EQ(expected[i].name, got.name) << i;
        EXPECT_EQ("second", got.second) << i;
        EXPECT_FLOAT_EQ(expected[i].x, got.position[0]) << i;
        EXPECT_FLOAT_EQ(1.0f, got.position[3]) << i;
        EXPECT_EQ(expected[i].nonPositive, got.nonPositive) << i;
        EXPECT_EQ(expected[i].aboveOne, got.aboveOne) << i;
    }
}

TEST_F(SceneDataSheetSaveTest, ADamagedReserveIsReportedOnceAndTheRestIsKept) {
    SceneDataSheet sheet;
    sheet.npcs().mobs[0].name = N("kept");
    std::vector<std::uint8_t> image;
    roundTrip(sheet, &image);
    // The reserve follows the field's eight bytes; damage two of its words.
    const auto at = std::search(image.begin(), image.end(), kSuspend, kSuspend + 8);
    ASSERT_NE(at, image.end());
    const std::size_t reserve = std::size_t(at - image.begin()) + 8;
    ASSERT_LE(reserve + 256, image.size());
    image[reserve + 3] = 1;
    image[reserve + 255] = 9;
    ::vireo::testing::clearScreenMessages();
    auto loaded = load(image);
    EXPECT_EQ(1u, count(screenText(), "QSAVEのリザーブ領域が壊れている"));
    EXPECT_EQ(N("kept"), loaded->npcs().mobs[0].name);
}

TEST_F(SceneDataSheetSaveTest, WithoutTheFieldThePlacementsAreEmptyAndTheSuspendPartIsZeros) {
    setSceneSaveServices(nullptr);
    SceneDataSheet sheet;
    std::vector<std::uint8_t> image;
    roundTrip(sheet, &image);
    setSceneSaveServices(&field_);
    auto loaded = load(image);
    EXPECT_EQ(1, field_.resets);
    EXPECT_TRUE(field_.restored.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(8, 0), field_.suspendRead);
}

// A field part shorter than its estimate is padded with zeros: the reserve stays in place.
TEST_F(SceneDataSheetSaveTest, AShortFieldPartIsPaddedToItsEstimate) {
    setSuspendSizeSource(twelveBytes);
    SceneDataSheet sheet;
    sheet.npcs().interests[0].name = N("still_here");
    std::vector<std::uint8_t> image;
    roundTrip(sheet, &image);
    ::vireo::testing::clearScreenMessages();
    auto loaded = load(image);
    EXPECT_EQ(0u, count(screenText(), "QSAVE"));
    EXPECT_EQ(std::vector<std::uint8_t>(kSuspend, kSuspend + 8), field_.suspendRead);
    EXPECT_EQ(N("still_here"), loaded->npcs().interests[0].name);
}

// Save bytes that decode to 16 characters give a 15-character name: the duplicate's report
// and every later reader meet a terminated name (AddressSanitizer).
TEST_F(SceneDataSheetSaveTest, NamesFromDamagedBytesKeepFifteenCharacters) {
    SceneDataSheet sheet;
    std::vector<std::uint8_t> image;
    roundTrip(sheet, &image);
    // One section: its area starts after the 32-byte header. Mob 0's name, then area 2's
    // first two rare names.
    constexpr std::size_t kArea = 32, kRareNames = 250 * 14 + 1936 * 26 + 250 * 14;
    for (std::size_t at : {kArea, kArea + kRareNames + 2 * 8 * 14, kArea + kRareNames + 2 * 8 * 14 + 14})
        std::fill(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(at + 14), std::uint8_t(0xE1));
    auto loaded = load(image);
    EXPECT_EQ(15u, std::strlen(loaded->npcs().mobs[0].name.c_str()));
    ASSERT_EQ(1, loaded->npcs().rare[2].count);  // the second is the same name: refused
    EXPECT_EQ(15u, std::strlen(loaded->npcs().rare[2].first->name.c_str()));
}

// An older or damaged save that ends inside an item: the items before it load, the cut item
// and everything after keep the map's state, one report, and no read leaves the stored bytes.
TEST_F(SceneDataSheetSaveTest, ASectionCutInAnItemLoadsTheEarlierItemsAndReportsOnce) {
    SceneDataSheet sheet;
    sheet.npcs().mobs[1].name = N("saved_mob");
    sheet.npcs().npcs[0].name = N("saved_npc");
    sheet.npcs().interests[2].name = N("saved_look");
    std::vector<std::uint8_t> image;
    roundTrip(sheet, &image);
    constexpr std::size_t kHeader = 32;
    constexpr std::size_t kItem6 = 250 * 14 + 1936 * 26 + 250 * 14 + 400 * 14 + 50 * 4;
    struct Case {
        std::size_t stored;
        bool mobs, npcs;
        const char* item;
    } cases[] = {
        {kItem6 + 104 * 3, true, false, "item 6"},
        {kItem6, true, false, "item 6"},
        {100, false, false, "item 1"},
        {0, false, false, "item 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> cut(((kHeader + c.stored + 15) & ~std::size_t(15)) + 32, 0);
        std::copy(image.begin(), image.begin() + std::ptrdiff_t(kHeader + c.stored), cut.begin());
        for (int k = 0; k < 4; ++k) cut[28 + k] = std::uint8_t(c.stored >> (24 - 8 * k));
        SceneDataSheet target;
        target.npcs().mobs[1].name = N("map_mob");
        target.npcs().npcs[0].name = N("map_npc");
        target.npcs().interests[2].name = N("map_look");
        MemoryCreator reader;
        reader.disk = cut;
        ASSERT_TRUE(reader.registerSerializer(&target));
        ::vireo::testing::clearScreenMessages();
        EXPECT_EQ(1, reader.load()) << c.stored;
        reader.unregisterSerializer(&target);
        EXPECT_EQ(N(c.mobs ? "saved_mob" : "map_mob"), target.npcs().mobs[1].name) << c.stored;
        EXPECT_EQ(N(c.npcs ? "saved_npc" : "map_npc"), target.npcs().npcs[0].name) << c.stored;
        EXPECT_EQ(N("map_look"), target.npcs().interests[2].name) << c.stored;
        EXPECT_EQ(1u, count(screenText(), std::string("the saved section ends in ") + c.item)) << c.stored;
        EXPECT_EQ(0u, count(screenText(), "QSAVE")) << c.stored;
        EXPECT_EQ(0, field_.resets) << c.stored;
    }
}

// A saved game's load (not a quick save's) leaves the world state out, before the zone's map
// is loaded: the tables keep the map's state, and the map load's first step, which fills them
// afresh from the sheets, gives the field objects the section's state (the demo's first chest,
// field object 4, stays opened; an empty saved name keeps the map's), once: the next map's load
// starts from the sheets alone. The NPC definitions stay the map's. A quick save's restore
// reads the section over the loaded map and leaves nothing for later.
TEST_F(SceneDataSheetSaveTest, ASavedGamesLoadGivesTheNextMapLoadTheFieldObjectsStateOnce) {
    SceneDataSheet sheet;
    sheet.loadNpcTables();
    constexpr std::int32_t kChest = 4, kOther = 5;
    constexpr std::uint32_t kLook = 0x1Fu << 2, kOpened = 1u << 2;
    ASSERT_EQ(N("pm_chest_01"), sheet.npcs().faObjs[kChest].name);
    ASSERT_EQ(N("pm_chest_02"), sheet.npcs().faObjs[kOther].name);
    sheet.npcs().faObjs[kChest].runBits |= kOpened;
    sheet.npcs().faObjs[kChest].runValue = 77;
    sheet.npcs().faObjs[kOther].name = FixedName{};
    sheet.npcs().npcs[0].name = N("saved_npc");
    std::vector<std::uint8_t> image;
    roundTrip(sheet, &image);

    SceneDataSheet loaded;
    {
        MemoryCreator reader;
        reader.disk = image;
        ASSERT_TRUE(reader.registerSerializer(&loaded));
        reader.skipWorldState = 1;
        EXPECT_EQ(1, reader.load());
        reader.unregisterSerializer(&loaded);
    }
    EXPECT_EQ(0u, loaded.npcs().faObjs[kChest].runBits & kLook) << "read before the map";
    EXPECT_EQ(0, field_.resets) << "the placements are the quick save's";

    ASSERT_EQ(0, loaded.stepMapLoad(-1));
    const DatasheetElementFaObjDef& chest = loaded.npcs().faObjs[kChest];
    EXPECT_NE(nullptr, chest.row) << "the map's row";
    EXPECT_EQ(N("pm_chest_01"), chest.name);
    EXPECT_EQ(kOpened, chest.runBits & kLook);
    EXPECT_EQ(77u, chest.runValue);
    EXPECT_EQ(N("pm_chest_02"), loaded.npcs().faObjs[kOther].name);
    EXPECT_NE(N("saved_npc"), loaded.npcs().npcs[0].name);
    EXPECT_TRUE(loaded.pendingFieldObjects.empty());

    loaded.loadStage = 0;
    ASSERT_EQ(0, loaded.stepMapLoad(-1));
    EXPECT_EQ(0u, loaded.npcs().faObjs[kChest].runBits & kLook);
    EXPECT_EQ(0u, loaded.npcs().faObjs[kChest].runValue);

    auto restored = load(image);
    EXPECT_EQ(kOpened, restored->npcs().faObjs[kChest].runBits & kLook);
    EXPECT_TRUE(restored->pendingFieldObjects.empty());
}

// The demo section from the writer loads into a sheet whose own save gives the same bytes.
TEST_F(SceneDataSheetSaveTest, TheWrittenDemoSectionRoundTripsByteExact) {
    std::vector<std::uint8_t> section;
    std::string error;
    ASSERT_TRUE(pack::buildSceneSaveSection(readDemoSheet("../save/scenedatasheet"), &section, &error)) << error;
    ASSERT_EQ(std::size_t(SceneDataSheet::kSaveFixedSize + 8), section.size());
    EXPECT_EQ(nullptr, SceneDataSheet::checkSaveSection(section.data(), section.size()));
    // The field double's placements are those of the text: slots 0 and 4.
    field_.slots[2].name = nullptr;
    std::vector<std::uint8_t> image(((32 + section.size() + 15) & ~std::size_t(15)) + 32, 0);
    FixedName sectionName{};
    SceneDataSheet::getSaveName(&sectionName);
    std::memcpy(image.data(), sectionName.chars, 16);
    for (int k = 0; k < 4; ++k) {
        image[16 + k] = k == 3 ? 1 : 0;
        image[20 + k] = k == 3 ? 1 : 0;
        image[28 + k] = std::uint8_t(section.size() >> (24 - 8 * k));
    }
    std::copy(section.begin(), section.end(), image.begin() + 32);
    auto loaded = load(image);
    const SceneNpcTables& t = loaded->npcs();
    EXPECT_EQ(N("chest_demo"), t.faObjs[3].name);
    EXPECT_EQ(17u << 2, t.faObjs[3].runBits);
    ASSERT_EQ(3, t.rare[2].count);
    EXPECT_EQ(1, t.rare[2].first->enabled);
    EXPECT_EQ(0, t.rare[2].first->next->enabled);
    EXPECT_EQ(std::vector<std::uint8_t>(kSuspend, kSuspend + 8), field_.suspendRead);
    ASSERT_EQ(2u, field_.restored.size());
    std::vector<std::uint8_t> again;
    roundTrip(*loaded, &again);
    ASSERT_GE(again.size(), 32 + section.size());
    EXPECT_TRUE(std::equal(section.begin(), section.end(), again.begin() + 32));
}

// The check the tools run: what the writer makes passes; each kind of damage is named.
TEST_F(SceneDataSheetSaveTest, TheSectionCheckNamesEachDamage) {
    std::vector<std::uint8_t> section;
    std::string error;
    ASSERT_TRUE(pack::buildSceneSaveSection("suspend 4\n", &section, &error)) << error;
    ASSERT_EQ(nullptr, SceneDataSheet::checkSaveSection(section.data(), section.size()));
    constexpr std::size_t kFao = 250 * 14, kRareFlags = kFao + 1936 * 26 + 250 * 14 + 400 * 14,
                          kNpc = kRareFlags + 200;
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char* why;
    } cases[] = {
        {kFao + 14, 0x80, "field-object word"},
        {kRareFlags + 3, 1, "rare-encounter flags"},
        {kNpc + 28, 1, "NPC state word"},
        {kNpc + 32, 0x10, "NPC counter word"},
        {section.size() - 1, 1, "reserve word"},
        {0, 0xE1, "mob name"},
        // The exponent byte of +inf (0x7F800000) or of a NaN: an NPC's run value, its position's
        // x, its rotation's w, a placement's x (the placements follow the 64 interest names).
        {kNpc + 52, 0x7F, "NPC record with a number that is not finite"},
        {kNpc + 104 + 72, 0xFF, "NPC record with a number that is not finite"},
        {kNpc + 100, 0x7F, "NPC record with a number that is not finite"},
        {kNpc + 1350 * 104 + 64 * 14 + 28, 0xFF, "placement with a number that is not finite"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = section;
        if (c.at == 0) {
            std::fill(bad.begin(), bad.begin() + 14, c.value);
        } else {
            bad[c.at] = c.value;
            // A not-finite value: the exponent's last bit too, the fraction as it is.
            if (c.value == 0x7F || c.value == 0xFF) bad[c.at + 1] = 0x80;
        }
        const char* why = SceneDataSheet::checkSaveSection(bad.data(), bad.size());
        ASSERT_NE(nullptr, why) << c.why;
        EXPECT_NE(std::string::npos, std::string(why).find(c.why)) << why;
    }
    EXPECT_NE(nullptr, SceneDataSheet::checkSaveSection(section.data(), 204907));
    EXPECT_FALSE(pack::buildSceneSaveSection("rare 2 a 1\nrare 2 b 1\nrare 2 c 1\nrare 2 d 1\nrare 2 e 1\n"
                                             "rare 2 f 1\nrare 2 g 1\nrare 2 h 1\nrare 2 i 1\n",
                                             &section, &error));
    EXPECT_NE(std::string::npos, error.find("line 9")) << error;
    EXPECT_FALSE(pack::buildSceneSaveSection("mob 1 a\nmob 1 b\n", &section, &error));
    EXPECT_FALSE(pack::buildSceneSaveSection("npc 1 a b 0x01000000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", &section,
                                             &error));
    EXPECT_NE(std::string::npos, error.find("column 5")) << error;
    // The writer refuses what the check refuses: a float too large for 32 bits, or none at all.
    for (const char* bad : {"placement 0 p - 1e999 0 0 1\n", "placement 0 p - 0 inf 0 1\n",
                            "npc 0 a b 0 0 0 0 0 0 0 0 0 nan 0 0 0 0 0 1 0 0 0 1\n"}) {
        EXPECT_FALSE(pack::buildSceneSaveSection(bad, &section, &error)) << bad;
        EXPECT_NE(std::string::npos, error.find("is no finite 32-bit float")) << error;
    }
}

}  // namespace
}  // namespace vireo::scene::test
