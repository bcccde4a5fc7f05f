// The population's object NPCs: the object set of the current background, one spawn a frame in
// its order, and the pending queue that keeps or retires them; over object-set sheets written
// by vireo-pack's sheet writer.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

class MissionNpcObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
        for (std::int32_t i = 0; i < 4; ++i) manager_->registerObjectNpc(FixedName::fromText("obj_inst"), i);
        capture_.Clear();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // An object-set record "r" of sheet name: the names in columns 0, 1, ...
    const std::uint8_t* writeSet(const char* sheetName, const std::vector<std::string>& names) {
        std::string text = std::string("sheet ") + sheetName + "\nversion 1\n";
        for (int k = 0; k < kObjectSetNames; ++k) text += "field s12FaObject" + std::to_string(k) + "\n";
        text += "row r";
        for (std::size_t k = 0; k < std::size_t(kObjectSetNames); ++k)
            text += " \"" + (k < names.size() ? names[k] : std::string()) + "\"";
        text += "\n";
        pack::KvqSheet sheet;
        std::string error;
        EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ds::DatasheetManager* m = ds::DatasheetManager::instance();
        EXPECT_EQ(0, m->addSheet(FixedName::fromText(sheetName), FixedName{}, package, std::uint32_t(bytes.size()),
                                 {1, kObjectSetRecordSize, nullptr, nullptr, 0}, false));
        return m->find(FixedName::fromText(sheetName))->findRecord(FixedName::fromText("r"));
    }
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // The pending queue turns every frame: its names in sorted order.
    std::vector<std::string> pendingNames() const {
        std::vector<std::string> out;
        for (const ObjectNpc* n = manager_->pendingObjects().head; n != nullptr; n = n->next) out.push_back(n->name.c_str());
        std::sort(out.begin(), out.end());
        return out;
    }

    test::MissionNpcWorld world_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST_F(MissionNpcObjectsTest, ABackgroundsObjectSetSpawnsOneNameAFrameUntilItsFirstEmptyName) {
    world_.objectSets["bg_town"] = writeSet("t_faobj", {"obj_well", "obj_shop", "obj_cart"});
    world_.usedNames.insert("obj_shop");  // a field object of that name exists: it waits
    world_.background = "bg_town";
    manager_->update(false, false, false);
    EXPECT_STREQ("bg_town", manager_->backgroundName().c_str());
    EXPECT_EQ("", printed());
    EXPECT_EQ(std::vector<std::string>{"obj_well"}, pendingNames());
    manager_->update(false, false, false);
    manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_well"}, pendingNames());
    world_.usedNames.clear();
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ((std::vector<std::string>{"obj_cart", "obj_shop", "obj_well"}), pendingNames());
    EXPECT_EQ(1, manager_->freeObjects().count);

    // A background without a record is reported once and keeps the old set; the resident
    // fallback is reported and used.
    world_.background = "bg_none";
    manager_->update(false, false, false);
    EXPECT_NE(std::string::npos, printed().find("DatasheetElementFaObjListがないです[bg_none]"));
    EXPECT_STREQ("bg_town", manager_->previousBackgroundName().c_str());
    manager_->update(false, false, false);
    EXPECT_EQ("", printed());
    world_.residentObjectSet = true;
    world_.objectSets["bg_field"] = writeSet("t_faobj2", {"obj_tree"});
    world_.background = "bg_field";
    manager_->update(false, false, false);
    EXPECT_NE(std::string::npos,
              printed().find("SceneパックにFaObjectList.kvqの読み込みできなかったため、residentに入っている方を使用した"));
    EXPECT_EQ(world_.objectSets["bg_field"], manager_->objectSet());
}

TEST_F(MissionNpcObjectsTest, ThePendingQueueKeepsEveryNpcWhileFrozenAndFreesRetiredOnesWithoutASceneObject) {
    world_.objectSets["bg_a"] = writeSet("t_faobj", {"obj_a", "obj_b"});
    world_.objectSets["bg_b"] = writeSet("t_faobj2", {"obj_c"});
    world_.background = "bg_a";
    for (int i = 0; i < 3; ++i) manager_->update(false, false, false);
    ASSERT_EQ((std::vector<std::string>{"obj_a", "obj_b"}), pendingNames());
    // Shown, the NPC runs its frame; stopped, it waits pending again.
    ASSERT_TRUE(manager_->activateObjectNpc(manager_->pendingObjects().head->index));
    EXPECT_FALSE(manager_->activateObjectNpc(3));  // free: nothing to show
    world_.objectUpdates.clear();
    manager_->update(false, false, false);
    EXPECT_EQ((std::vector<std::string>{"obj_a", "obj_b"}), world_.objectUpdates);  // the active one, then the pending head

    // A new background retires the old set; frozen, the queue keeps every NPC.
    world_.background = "bg_b";
    world_.liveObject = false;
    for (int i = 0; i < 4; ++i) manager_->update(true, true, true);
    EXPECT_EQ(3, manager_->pendingObjects().count + manager_->activeObjects().count);
    EXPECT_NE(std::string::npos, world_.objectUpdates.back().find('*'));
    // Thawed: the retired pending one leaves for the free list; the shown one on deactivation.
    world_.liveObject = true;
    manager_->update(false, false, false);
    manager_->update(false, false, false);
    EXPECT_EQ(2, manager_->pendingObjects().count);
    world_.liveObject = false;
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_c"}, pendingNames());
    const ObjectNpc* shown = manager_->activeObjects().head;
    ASSERT_NE(nullptr, shown);
    ASSERT_TRUE(manager_->deactivateObjectNpc(shown->index));
    EXPECT_EQ(0, manager_->activeObjects().count);
    EXPECT_EQ(3, manager_->freeObjects().count);

    // A name without an object definition is passed over (the retired obj_c leaves at once);
    // the field's start frees the rest.
    world_.undefinedObjects.insert("obj_x");
    world_.objectSets["bg_c"] = writeSet("t_faobj3", {"obj_x", "obj_y"});
    world_.background = "bg_c";
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_y"}, pendingNames());
    manager_->resetPopulation();
    EXPECT_EQ(4, manager_->freeObjects().count);
    EXPECT_TRUE(manager_->backgroundName().isEmpty());
}

}  // namespace
}  // namespace vireo::field::ai
