#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>

#include <plat/os/Clock.h>
#include <plat/os/Thread.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vireo::gui {
namespace {

// Loaders that journal every command and keep its task known until the test finishes it;
// a main queue that runs its markers only when told to.
class LoaderDouble : public GuiLoadServices {
public:
    struct Entry {
        char loader;  // 'm' menu, 'c' character, 'f' face
        GuiLoadCommand command;
        std::uint32_t task;
    };

    std::uint32_t menuCommand(const GuiLoadCommand& c) override { return record('m', c); }
    std::uint32_t charaCommand(const GuiLoadCommand& c) override { return record('c', c); }
    std::uint32_t faceCommand(std::int32_t faceId, bool load) override {
        GuiLoadCommand c;
        c.number = 51;
        c.subKind = 5;
        c.value = faceId;
        c.load = load ? 1 : 0;
        return record('f', c);
    }
    bool isTaskKnown(std::uint32_t task) override { return live.count(task) != 0; }
    bool cancelTask(std::uint32_t task) override {
        cancelled.push_back(task);
        return live.erase(task) != 0;
    }
    void destroyGuiTextures(const char* name) override { destroyed.emplace_back(name); }
    void styleNames(std::int32_t slot, FixedName out[4]) override {
        for (int i = 0; i < 4; ++i) out[i] = styles[slot][i];
    }
    bool isReplacementPending() override { return replacementPending; }
    void startRefresh() override { ++refreshStarts; }
    bool isRefreshBusy() override { return refreshBusy; }
    bool applyReplacement(const FixedName&, const FixedName&) override { return replacementApplied; }
    std::uint32_t loadCharaSpec(const FixedName& n) override {
        specLoads.emplace_back(n.c_str());
        return 0;
    }
    std::uint32_t unloadCharaSpec(const FixedName& n) override {
        specUnloads.emplace_back(n.c_str());
        return 0;
    }
    bool isModelReady(std::int32_t) override { return modelReady; }
    void deleteObject(std::int32_t handle) override { deletedObjects.push_back(handle); }
    void postMainMarker(void (*fn)(void*), void* context) override { mainQueue.emplace_back(fn, context); }
    void log(const char* text) override { logs.emplace_back(text); }
    void notice(const char* text) override { notices.emplace_back(text); }
    std::uint64_t nowMs() override { return plat::os::microseconds() / 1000; }
    // Between shutdown's rounds the loaders work on (when the test lets them) and time passes.
    void yield() override {
        if (finishOnYield) finishAll();
        plat::os::sleepMilliseconds(50);
    }

    void finish(std::uint32_t task) { live.erase(task); }
    void finishAll() { live.clear(); }
    void runMainQueue() {
        auto pending = std::move(mainQueue);
        mainQueue.clear();
        for (auto& [fn, context] : pending) fn(context);
    }
    // The numbers of the menu commands in order, as "n" or "51/k:l".
    std::vector<std::string> menuNumbers() const {
        std::vector<std::string> out;
        for (const Entry& e : journal) {
            if (e.loader != 'm') continue;
            std::string s = std::to_string(e.command.number);
            if (e.command.subKind >= 0) s += "/" + std::to_string(e.command.subKind) + ":" + std::to_string(e.command.load);
            out.push_back(s);
        }
        return out;
    }
    int count(char loader, std::int32_t number) const {
        int n = 0;
        for (const Entry& e : journal) n += e.loader == loader && e.command.number == number;
        return n;
    }
    bool logged(const std::string& prefix) const {
        for (const std::string& l : logs) {
            if (l.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    std::vector<Entry> journal;
    std::set<std::uint32_t> live;
    std::vector<std::uint32_t> cancelled;
    std::vector<std::string> destroyed, logs, notices, specLoads, specUnloads;
    std::vector<std::int32_t> deletedObjects;
    std::vector<std::pair<void (*)(void*), void*>> mainQueue;
    FixedName styles[3][4] = {};
    bool replacementPending = false, refreshBusy = false, replacementApplied = true, modelReady = true;
    int refreshStarts = 0;
    bool finishOnYield = false;

private:
    std::uint32_t record(char loader, const GuiLoadCommand& c) {
        std::uint32_t task = ++nextTask_;
        journal.push_back({loader, c, task});
        live.insert(task);
        return task;
    }
    std::uint32_t nextTask_ = 0x100;
};

FixedName N(const char* s) { return FixedName::fromText(s); }

class GuiLoadManagerTest : public ::testing::Test {
protected:
    LoaderDouble loaders;
    GuiLoadManager manager{&loaders};
};

TEST_F(GuiLoadManagerTest, RequestsOfOneListRunOneAtATime) {
    GuiLoadRequest* first = manager.requestText(N("txt_a"));
    manager.requestText(N("txt_b"));
    manager.update();
    ASSERT_EQ(loaders.menuNumbers(), (std::vector<std::string>{"39"}));
    loaders.finishAll();
    manager.update();
    EXPECT_EQ(first->state, kLoadLoaded);
    EXPECT_TRUE(loaders.logged("[GUI]loaded(TYPE_TXTRES,txt_a,,0)"));
    manager.update();
    EXPECT_EQ(loaders.menuNumbers().size(), 1u) << "the second waits while the first is held";

    manager.releaseText(first);
    manager.update();
    EXPECT_EQ(loaders.menuNumbers(), (std::vector<std::string>{"39", "40"}));
    loaders.finishAll();
    manager.update();
    EXPECT_TRUE(loaders.logged("[GUI]unloaded(TYPE_TXTRES,txt_a,,0)"));
    EXPECT_EQ(loaders.menuNumbers(), (std::vector<std::string>{"39", "40", "39"}));
    EXPECT_EQ(loaders.journal.back().command.name, N("txt_b"));
    EXPECT_EQ(manager.listCount(kListD), 1);
}

TEST_F(GuiLoadManagerTest, ReleasedBeforeServedIsFreedUnloaded) {
    GuiLoadRequest* text = manager.requestText(N("txt_a"));
    manager.releaseText(text);
    manager.update();
    EXPECT_TRUE(loaders.journal.empty());
    EXPECT_EQ(manager.listCount(kListD), 0);
    EXPECT_TRUE(loaders.logged("[GUI]unloaded(TYPE_TXTRES,txt_a,,0)"));
    EXPECT_FALSE(loaders.logged("[GUI]startLoad"));
}

GuiLoadRequest* status(GuiLoadManager& m, const char* name) {
    GuiLoadRequest* r = m.addRequest(kListA, kLoadStatus);
    r->name = N(name);
    return r;
}

TEST_F(GuiLoadManagerTest, PackMemoryIsRestoredAfterTheLastOfARun) {
    GuiLoadRequest* a = status(manager, "status_a");
    GuiLoadRequest* b = status(manager, "status_b");
    manager.update();
    loaders.finishAll();
    manager.update();
    manager.releaseRequest(a);
    manager.update();
    loaders.finishAll();
    manager.update();
    loaders.finishAll();
    manager.update();
    EXPECT_EQ(loaders.count('m', 18), 0) << "another status screen follows";
    manager.releaseRequest(b);
    for (int i = 0; i < 3; ++i) {
        manager.update();
        loaders.finishAll();
    }
    EXPECT_EQ(loaders.menuNumbers(), (std::vector<std::string>{"19", "33", "34", "19", "33", "34", "18"}));
    EXPECT_EQ(manager.listCount(kListA), 0);
}

TEST_F(GuiLoadManagerTest, ResidentIconsLoadNothing) {
    GuiLoadRequest* icon = manager.requestIcon(900, false);
    EXPECT_EQ(icon->state, kLoadLoaded);
    manager.update();
    EXPECT_TRUE(loaders.journal.empty());
    GuiLoadRequest* small = manager.requestIcon(12, true);
    EXPECT_EQ(manager.listFirst(kListB), small);
    manager.update();
    EXPECT_EQ(loaders.menuNumbers(), (std::vector<std::string>{"51/7:1"}));
}

// Which list a shop goes to and whether it frees the pack memory around itself.
TEST_F(GuiLoadManagerTest, ShopKindsChooseListAndPackMemory) {
    struct Case {
        std::int32_t kind;
        std::int32_t list;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {0, kListA, {"19", "51/1:1", "51/1:0", "18"}},
        {1, kListA, {"51/1:1", "51/1:0"}},
        {3, kListB, {"51/1:1", "51/1:0"}},  // list B is served deferred
    };
    for (const Case& c : cases) {
        LoaderDouble l;
        GuiLoadManager m(&l);
        GuiLoadRequest* shop = m.requestShop(c.kind);
        EXPECT_EQ(m.listFirst(c.list), shop) << c.kind;
        m.update();
        l.finishAll();
        m.releaseShop(shop);
        m.update();
        l.finishAll();
        m.update();
        EXPECT_EQ(l.menuNumbers(), c.commands) << "kind " << c.kind;
        EXPECT_EQ(m.listCount(c.list), 0) << c.kind;
    }
}

TEST_F(GuiLoadManagerTest, FreeMemoryWaitsForTheWorldMap) {
    GuiLoadRequest* map = manager.requestWorldMap();
    GuiLoadRequest* memory = manager.requestFreeMemory();
    manager.update();
    // Loading turned the world map into its second stage with command 51 group 1, value 2.
    EXPECT_EQ(map->type, kLoadWorldMapImpl);
    const auto& group = loaders.journal.front();
    EXPECT_EQ(group.command.number, 51);
    EXPECT_EQ(group.command.subKind, 1);
    EXPECT_EQ(group.command.value, 2);
    EXPECT_EQ(group.command.load, 1);
    loaders.finish(loaders.journal[1].task);  // the free-memory command
    manager.update();
    manager.releaseFreeMemory(memory);
    manager.update();
    manager.update();
    EXPECT_EQ(loaders.count('m', 18), 0) << "the world map still loads into the pack memory";
    EXPECT_EQ(memory->state, kLoadLoaded);
    loaders.finishAll();
    manager.update();
    EXPECT_EQ(loaders.count('m', 18), 1);
}

TEST_F(GuiLoadManagerTest, CharacterReleaseWaitsForTheModelAndSkips) {
    GuiLoadRequest* shown = manager.requestCharacter(N("c_model"));
    manager.setModelObject(7, N("c_model"));
    manager.update();
    loaders.finishAll();
    manager.releaseRequest(shown);
    for (int i = 0; i < 3; ++i) manager.update();
    EXPECT_EQ(loaders.count('c', 52), 0);
    EXPECT_EQ(shown->state, kLoadLoaded);

    GuiLoadRequest* kept = manager.requestCharacterAlt(N("c_other"));
    kept->secondName = N("#skip");
    manager.update();
    loaders.finishAll();
    manager.releaseRequest(kept);
    manager.update();
    manager.update();
    EXPECT_EQ(manager.listCount(kListI), 0);
    EXPECT_EQ(loaders.count('c', 11), 2);
    EXPECT_EQ(loaders.count('c', 52), 0) << "#skip keeps the character";
}

TEST_F(GuiLoadManagerTest, ModelReleasePassesTwoMainQueueMarkers) {
    manager.setModelObject(7, N("c_model"));
    manager.startModelRelease();
    manager.update();  // 1 -> 2
    manager.update();  // marker posted
    ASSERT_EQ(loaders.mainQueue.size(), 1u);
    manager.update();
    EXPECT_TRUE(loaders.deletedObjects.empty()) << "the marker has not run";
    loaders.runMainQueue();
    manager.update();
    EXPECT_EQ(loaders.deletedObjects, std::vector<std::int32_t>{7});
    EXPECT_EQ(manager.modelObject(), -1);
    EXPECT_EQ(manager.getModelName(), N("c_model"));
    manager.update();
    EXPECT_EQ(manager.getModelName(), N("c_model"));
    loaders.runMainQueue();
    manager.update();
    EXPECT_TRUE(manager.getModelName().isEmpty());
    EXPECT_EQ(manager.modelReleaseState(), 0);
}

TEST_F(GuiLoadManagerTest, FaceRing) {
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(manager.requestFace(id), 1);
    EXPECT_EQ(manager.requestFace(5), 0);
    EXPECT_EQ(manager.requestFace(2), 1);  // a second use of a loaded face
    EXPECT_EQ(manager.faceSlotCount(1), 2);
    EXPECT_FALSE(manager.isFaceLoaded(3));
    loaders.finishAll();
    manager.update();
    EXPECT_TRUE(manager.isFaceLoaded(3));
    EXPECT_FALSE(manager.isFaceLoaded(9));

    EXPECT_TRUE(manager.releaseFace(1));
    EXPECT_TRUE(manager.releaseFace(3));
    EXPECT_FALSE(manager.releaseFace(9));
    manager.releaseUnusedFaces();
    EXPECT_EQ(manager.faceSlotId(0), -1);
    EXPECT_EQ(manager.faceSlotId(2), -1);
    EXPECT_EQ(manager.faceSlotId(1), 2);
    // Both finished faces were unloaded rather than cancelled.
    int unloads = 0;
    for (const auto& e : loaders.journal) unloads += e.loader == 'f' && e.command.load == 0;
    EXPECT_EQ(unloads, 2);

    // A face still queued is cancelled when its slot is taken again.
    EXPECT_EQ(manager.requestFace(6), 1);
    std::uint32_t queued = loaders.journal.back().task;
    EXPECT_TRUE(manager.releaseFace(6));
    manager.releaseUnusedFaces();
    EXPECT_EQ(loaders.cancelled.back(), queued);
}

TEST_F(GuiLoadManagerTest, CostumeTableAndStyleUnloads) {
    // Before the first computation the whole style record is empty, and clearing a style
    // releases nothing.
    for (std::int32_t slot = 0; slot < 3; ++slot)
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(manager.recordedStyleName(slot, i), FixedName{}) << slot << i;
    manager.requestClearStyle(2);
    manager.update();
    EXPECT_TRUE(loaders.specUnloads.empty());
    loaders.styles[0][0] = N("deco_a");
    loaders.styles[0][3] = N("cos_a");
    loaders.styles[1][3] = N("cos_a");
    loaders.styles[2][2] = N("style_c");
    loaders.styles[2][3] = N("cos_c");
    manager.requestCostumeRefs();
    manager.update();
    EXPECT_EQ(manager.costumeRefCount(N("cos_a")), 2);
    EXPECT_EQ(manager.costumeRefCount(N("cos_c")), 1);
    EXPECT_EQ(manager.listCount(kListH), 0);

    manager.requestClearStyle(0);
    manager.update();
    EXPECT_EQ(loaders.specUnloads, std::vector<std::string>{"deco_a"}) << "cos_a is still worn by slot 1";
    EXPECT_EQ(manager.costumeRefCount(N("cos_a")), 1);
    EXPECT_TRUE(manager.recordedStyleName(0, 3).isEmpty());
    manager.requestClearStyle(1);
    manager.update();
    EXPECT_EQ(loaders.specUnloads, (std::vector<std::string>{"deco_a", "cos_a"}));
    ASSERT_EQ(loaders.notices.size(), 3u);
    EXPECT_EQ(loaders.notices[0], "_startLoadUnLoadStyle: bIsLoad: 0 slot: 0 unloadResourceByCharaSpec( deco_a )");
}

TEST(GuiLoadManagerDeathTest, AFourthCostumeStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuiLoadServices absent;
            GuiLoadManager m(&absent);
            m.addCostumeRef(N("cos_a"));
            m.addCostumeRef(N("cos_b"));
            m.addCostumeRef(N("cos_c"));
            m.addCostumeRef(N("cos_d"));
        },
        "CostumeRef.*cos_d");
    EXPECT_DEATH(
        {
            GuiLoadServices absent;
            GuiLoadManager m(&absent);
            m.releaseCostumeRef(N("cos_x"));
        },
        "CostumeRef.*cos_x");
}

// Type 15 passes through 17 while the database refreshes and 18 until it applies the
// replacement.
TEST_F(GuiLoadManagerTest, ReplacementSubStates) {
    loaders.replacementPending = true;
    loaders.refreshBusy = true;
    loaders.replacementApplied = false;
    GuiLoadRequest* r = manager.addRequest(kListH, kLoadReplaceChara);
    manager.update();
    EXPECT_EQ(r->type, kLoadReplaceCharaWait);
    EXPECT_EQ(loaders.refreshStarts, 1);
    manager.update();
    EXPECT_EQ(r->type, kLoadReplaceCharaWait);
    loaders.refreshBusy = false;
    manager.update();
    EXPECT_EQ(r->type, kLoadReplaceCharaExec);
    EXPECT_EQ(r->state, kLoadLoading);
    loaders.replacementApplied = true;
    manager.update();
    EXPECT_EQ(r->state, kLoadLoaded);
    EXPECT_TRUE(loaders.logged("[GUI]loaded(TYPE_REPLACE_CHARA_EXEC"));
}

TEST_F(GuiLoadManagerTest, ShutdownWithAnOpenModelViewerEnds) {
    plat::os::testing::ManualClock clock;
    clock.SetSleepAdvances(true);
    manager.setModelObject(7, N("c_model"));
    manager.startModelRelease();
    GuiLoadRequest* shown = manager.requestCharacter(N("c_model"));
    manager.requestText(N("txt_a"));
    manager.requestShop(0);
    manager.update();
    loaders.finishAll();
    manager.update();
    (void)shown;
    loaders.finishOnYield = true;
    std::uint64_t start = plat::os::microseconds();
    manager.procOnUninitBoot();
    EXPECT_LT(plat::os::microseconds() - start, 1000000u) << "ends well before the bound";
    EXPECT_FALSE(loaders.logged("[GUI]GuiLoadManager::procOnUninitBoot: left"));
    EXPECT_EQ(manager.listCount(kListH), 0);
    EXPECT_EQ(manager.listCount(kListA), 0);
    EXPECT_EQ(manager.listCount(kListD), 0);
    EXPECT_EQ(loaders.deletedObjects, std::vector<std::int32_t>{7});
    EXPECT_EQ(loaders.count('m', 18), 0) << "shutdown restores no pack memory";
    EXPECT_TRUE(loaders.logged("[GUI]GuiLoadManager::procOnUninitBoot()"));
    EXPECT_EQ(loaders.destroyed, std::vector<std::string>{"shopmenu"});
}

TEST_F(GuiLoadManagerTest, ShutdownGivesUpOnWorkThatNeverEnds) {
    plat::os::testing::ManualClock clock;
    clock.SetSleepAdvances(true);
    manager.requestText(N("txt_stuck"));
    manager.update();  // its load never finishes
    manager.procOnUninitBoot();
    EXPECT_EQ(manager.listCount(kListD), 0);
    EXPECT_TRUE(loaders.logged("[GUI]GuiLoadManager::procOnUninitBoot: left unfinished (TYPE_TXTRES,txt_stuck)"));
}

TEST(GuiLoadManagerAbsentTest, AbsentLoadersFinishAtOnce) {
    GuiLoadManager m;
    GuiLoadRequest* text = m.requestText(N("txt_a"));
    m.update();
    EXPECT_EQ(text->state, kLoadLoaded);
    m.releaseText(text);
    m.update();
    EXPECT_TRUE(m.isIdle());
    EXPECT_EQ(m.listCount(kListD), 0);
}

TEST(GuiManagerLoadTest, ForwardsToTheProgramsLoadManager) {
    GuiManager gui;
    EXPECT_EQ(gui.requestGuiText("txt_a"), nullptr) << "no load manager yet";
    EXPECT_FALSE(gui.isLoadManagerBusy());

    LoaderDouble loaders;
    GuiLoadManager* loads = GuiLoadManager::createInstance(&loaders);
    EXPECT_EQ(GuiLoadManager::createInstance(), loads);
    GuiLoadRequest* shop = gui.requestScreenLoad(2);
    EXPECT_TRUE(gui.isLoadManagerBusy());
    loads->update();
    loaders.finishAll();
    gui.releaseScreenLoad(shop);
    loads->update();
    loaders.finishAll();
    loads->update();
    EXPECT_FALSE(gui.isLoadManagerBusy());
    EXPECT_EQ(gui.lockDepth(), 0);
    GuiLoadManager::destroyInstance();
    EXPECT_EQ(GuiLoadManager::instance(), nullptr);
}

}  // namespace
}  // namespace vireo::gui
