// Treasure boxes: the tuning from resident sheet 16 written by vireo-pack's sheet writer, the
// hover and rise arithmetic, the nearest-box record shared across threads, and the guarded list.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/TreasureBoxController.h>
#include <gtest/gtest.h>
#include <util/lib_gf/Ease.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KvqWriter.h"

namespace vireo::field::test {
namespace {

const ds::Datasheet* gSheet = nullptr;

class TreasureBoxTuningTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds::DatasheetManager::createInstance();
        api::FieldHostHooks hooks;
        hooks.residentSheet = [](std::int32_t n) { return n == 16 ? gSheet : nullptr; };
        api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        api::setFieldHostHooks(api::FieldHostHooks{});
        ds::DatasheetManager::destroyInstance();
        gSheet = nullptr;
    }
    static std::string demoText() {
        std::ifstream file(std::string(DEMO_SHEETS) + "/r_vireo.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The resident sheet from a sheet text, under its resident schema.
    static const ds::Datasheet* addVireo(const std::string& text) {
        pack::KvqSheet sheet;
        std::string error;
        EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        const ds::ResidentSchema* resident = ds::findResidentSchema("r_vireo");
        EXPECT_NE(nullptr, resident);
        if (resident == nullptr) return nullptr;
        const FixedName name = FixedName::fromText("r_vireo");
        EXPECT_EQ(0, ds::DatasheetManager::instance()->addSheet(name, FixedName{}, package, std::uint32_t(bytes.size()),
                                                                {resident->version, 24, nullptr, nullptr, 0}, false));
        return ds::DatasheetManager::instance()->find(name);
    }
};

TEST_F(TreasureBoxTuningTest, ReadsTheDemoEntriesAndKeepsValuesOfAbsentOnes) {
    loadTreasureBoxParameters();  // no sheet: the built-in values
    EXPECT_FLOAT_EQ(0.2f, treasureBoxTuning().fall);
    EXPECT_FLOAT_EQ(1.0f, treasureBoxTuning().height);
    EXPECT_FLOAT_EQ(0.8f, treasureBoxTuning().aheight);

    gSheet = addVireo(
        "sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\nfield fPosZ\n"
        "row fld_trb_height 0.5 0 \"\" 0 0 0\nrow fld_trs_se_loc2 0 0 se_x 0 0 0\n");
    ASSERT_NE(nullptr, gSheet);
    loadTreasureBoxParameters();
    EXPECT_FLOAT_EQ(0.2f, treasureBoxTuning().fall);  // absent: kept
    EXPECT_FLOAT_EQ(0.5f, treasureBoxTuning().height);
    EXPECT_EQ(FixedName::fromText("se_x"), treasureBoxTuning().lockSound[1]);

    ds::DatasheetManager::destroyInstance();
    ds::DatasheetManager::createInstance();
    gSheet = addVireo(demoText());
    ASSERT_NE(nullptr, gSheet);
    loadTreasureBoxParameters();
    const TreasureBoxTuning& t = treasureBoxTuning();
    EXPECT_FLOAT_EQ(0.2f, t.fall);
    EXPECT_FLOAT_EQ(1.0f, t.height);
    EXPECT_FLOAT_EQ(0.8f, t.aheight);
    const char* lock[] = {"se_trb_lock", "se_trb_lock2", "se_trb_lock3"};
    const char* idle[] = {"se_trb_idle", "se_trb_idle2", "se_trb_idle3"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(FixedName::fromText(lock[k]), t.lockSound[k]) << k;
        EXPECT_EQ(FixedName::fromText(idle[k]), t.idleSound[k]) << k;
    }
}

TEST(TreasureBoxArithmetic, ModelKindsHoverAndRise) {
    EXPECT_EQ(0, treasureBoxModelKind(FixedName::fromText("f066")));
    EXPECT_EQ(1, treasureBoxModelKind(FixedName::fromText("f468")));
    EXPECT_EQ(2, treasureBoxModelKind(FixedName::fromText("f067")));
    EXPECT_EQ(2, treasureBoxModelKind(FixedName{}));

    // The swing: a sine over 2,048 ticks between 0 and the amplitude; the tick count wraps.
    const struct {
        std::uint32_t swing;
        float offset;
    } hover[] = {{1024, 0.5f}, {0, 0.5f}, {1536, 1.0f}, {512, 0.0f}, {2048 + 1536, 1.0f}, {0xFFFFFFFFu, 0.5015339f}};
    for (const auto& h : hover) EXPECT_NEAR(h.offset, treasureBoxHoverOffset(h.swing, 1.0f), 1e-5f) << h.swing;
    EXPECT_NEAR(0.25f, treasureBoxHoverOffset(0, 0.5f), 1e-6f);

    // Rising over an opener: opener + 0.8, never below the base, the excess over base + 0.8
    // compressed by the cosine ease over a span of 2.0.
    const struct {
        float base, opener, target;
    } rise[] = {
        {1.0f, -2.0f, 1.0f},                                      // the opener stands low: the base
        {1.0f, 0.2f, 1.0f},                                       // exactly the base
        {1.0f, 1.0f, 1.8f},                                       // at the ceiling
        {1.0f, 1.8f, 1.8f + Gf::easeCosineOut(0.4f)},             // excess 0.8
        {1.0f, 4.0f, 1.8f + Gf::easeCosineOut(1.5f)},             // 3.0 taller: clamped ease
    };
    for (const auto& r : rise)
        EXPECT_NEAR(r.target, treasureBoxTargetHeight(r.base, r.opener, 0.8f), 1e-6f) << r.opener;
    EXPECT_LT(treasureBoxTargetHeight(1.0f, 4.0f, 0.8f) - 1.8f, 3.0f);

    // Progress towards the clock's limit, eased by the half cosine.
    EXPECT_FLOAT_EQ(1.0f, treasureBoxEasedProgress(10.0f, 10.0f, 0.002f));
    EXPECT_FLOAT_EQ(1.0f, treasureBoxEasedProgress(10.0f, 12.0f, 0.002f));
    EXPECT_NEAR(0.0f, treasureBoxEasedProgress(1e6f, 0.0f, 0.0f), 1e-7f);
    EXPECT_NEAR(0.5f, treasureBoxEasedProgress(250.0f, 0.0f, 0.002f), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, treasureBoxEasedProgress(1e6f, 0.0f, 0.000333f));
}

struct RecordingAi : IGuardedBoxAi {
    std::vector<TreasureBoxInstance*> given;
    void setNearestTreasureBox(TreasureBoxInstance* instance) override { given.push_back(instance); }
};

TreasureBoxInstance* fakeInstance(std::uintptr_t n) { return reinterpret_cast<TreasureBoxInstance*>(n * 16); }

TEST(TreasureBoxNearest, KeepsTheClosestPositiveDistanceAndResetsEachFrame) {
    setGuardedBoxAi(nullptr);
    updateNearestTreasureBox();
    float d = 0.0f;
    EXPECT_EQ(nullptr, nearestTreasureBox(&d));
    EXPECT_FLOAT_EQ(10000.0f, d);

    offerNearestTreasureBox(fakeInstance(1), 7.0f);
    offerNearestTreasureBox(fakeInstance(2), 0.0f);   // not positive
    offerNearestTreasureBox(fakeInstance(3), -1.0f);  // not positive
    offerNearestTreasureBox(fakeInstance(4), std::nanf(""));
    offerNearestTreasureBox(fakeInstance(5), 3.0f);
    offerNearestTreasureBox(fakeInstance(6), 3.0f);  // not below
    offerNearestTreasureBox(fakeInstance(7), 10001.0f);
    EXPECT_EQ(fakeInstance(5), nearestTreasureBox(&d));
    EXPECT_FLOAT_EQ(3.0f, d);

    // Without the guarded-box AI the record still resets.
    updateNearestTreasureBox();
    EXPECT_EQ(nullptr, nearestTreasureBox(&d));
    EXPECT_FLOAT_EQ(10000.0f, d);

    RecordingAi ai;
    setGuardedBoxAi(&ai);
    offerNearestTreasureBox(fakeInstance(8), 2.0f);
    updateNearestTreasureBox();
    updateNearestTreasureBox();
    setGuardedBoxAi(nullptr);
    ASSERT_EQ(2u, ai.given.size());
    EXPECT_EQ(fakeInstance(8), ai.given[0]);
    EXPECT_EQ(nullptr, ai.given[1]);
}

TEST(TreasureBoxNearest, BoxesOnTheSceneThreadAndTheFrameResetAgree) {
    // The scene thread offers distances while the field thread hands out and resets the
    // record; every box handed out is one that was offered with the smallest distance since the
    // last reset, and the pair never tears.
    setGuardedBoxAi(nullptr);
    updateNearestTreasureBox();
    struct Checking : IGuardedBoxAi {
        int bad = 0;
        void setNearestTreasureBox(TreasureBoxInstance* instance) override {
            const auto n = reinterpret_cast<std::uintptr_t>(instance) / 16;
            if (instance != nullptr && (n < 1 || n > 4)) ++bad;
        }
    } ai;
    setGuardedBoxAi(&ai);
    std::atomic<bool> stop{false};
    int torn = 0;
    std::thread scene([&] {
        for (int i = 0; i < 20000 && !stop.load(); ++i) {
            const std::uintptr_t n = 1 + std::uintptr_t(i % 4);
            offerNearestTreasureBox(fakeInstance(n), float(n));
            float d = 0.0f;
            TreasureBoxInstance* box = nearestTreasureBox(&d);
            if (box != nullptr && float(reinterpret_cast<std::uintptr_t>(box) / 16) != d) ++torn;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 5000 && std::chrono::steady_clock::now() < deadline; ++i) updateNearestTreasureBox();
    stop.store(true);
    scene.join();
    setGuardedBoxAi(nullptr);
    updateNearestTreasureBox();
    EXPECT_EQ(0, ai.bad);
    EXPECT_EQ(0, torn);
}

struct RecordingGuardian : IGuardianTreasure {
    std::vector<std::int32_t> values;
    void onGuardedBoxEvent(std::int32_t value) override { values.push_back(value); }
};

TEST(TreasureBoxGuardedList, LinksUnlinksAndEmptiesOnLoad) {
    ds::DatasheetManager::createInstance();
    loadTreasureBoxParameters();
    EXPECT_EQ(0, guardedTreasureBoxes().count);
    RecordingGuardian guardian;
    {
        TreasureBoxController a, b, c;
        a.joinGuardedList(&guardian);
        b.joinGuardedList(&guardian);
        c.joinGuardedList(&guardian);
        a.joinGuardedList(&guardian);  // already in: nothing
        EXPECT_EQ(3, guardedTreasureBoxes().count);
        EXPECT_EQ(&a, guardedTreasureBoxes().head);
        EXPECT_EQ(&c, guardedTreasureBoxes().tail);
        EXPECT_TRUE(b.isGuarded());
        EXPECT_EQ(&guardian, b.guardian());

        b.leaveGuardedList();  // the middle one
        b.leaveGuardedList();  // not in: nothing
        EXPECT_FALSE(b.isGuarded());
        EXPECT_EQ(nullptr, b.guardian());
        EXPECT_EQ(2, guardedTreasureBoxes().count);
        EXPECT_EQ(&a, guardedTreasureBoxes().head);
        EXPECT_EQ(&c, guardedTreasureBoxes().tail);
        a.leaveGuardedList();  // the head
        EXPECT_EQ(&c, guardedTreasureBoxes().head);
        EXPECT_EQ(&c, guardedTreasureBoxes().tail);
        b.joinGuardedList(&guardian);
        EXPECT_EQ(&b, guardedTreasureBoxes().tail);
        // A zone load empties the list; the boxes no longer count as guarded.
        loadTreasureBoxParameters();
        EXPECT_EQ(0, guardedTreasureBoxes().count);
        EXPECT_EQ(nullptr, guardedTreasureBoxes().head);
        EXPECT_EQ(nullptr, guardedTreasureBoxes().tail);
        EXPECT_FALSE(c.isGuarded());
        EXPECT_FALSE(b.isGuarded());
        a.joinGuardedList(&guardian);
        c.joinGuardedList(&guardian);
    }  // destroying the boxes unlinks them
    EXPECT_EQ(0, guardedTreasureBoxes().count);
    EXPECT_EQ(nullptr, guardedTreasureBoxes().head);
    EXPECT_EQ(nullptr, guardedTreasureBoxes().tail);
    EXPECT_TRUE(guardian.values.empty());
    ds::DatasheetManager::destroyInstance();
}

TEST(TreasureBoxMotion, ChimesAtBothZeroCrossingsCyclingThreeSlots) {
    loadTreasureBoxParameters();  // built-in tuning
    TreasureBoxController box;
    box.setBaseHeight(2.0f);
    std::vector<std::int32_t> rung;
    std::vector<float> clocks;
    for (int frame = 0; frame < 256; ++frame) {  // 16 ticks a frame: two swing periods
        const TreasureBoxFrame f = box.stepMotion(16.0f, 1.0f);
        if (f.chime) {
            rung.push_back(box.takeChimeSlot());
            clocks.push_back(box.clock());
        }
        EXPECT_FLOAT_EQ(2.0f, f.height);
    }
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 0}), rung);
    // The crossings are at swing values 512 and 1536 of each period (the frame that reaches
    // one, or the next when the cosine rounds to the old side).
    ASSERT_EQ(4u, clocks.size());
    for (std::size_t k = 0; k < clocks.size(); ++k) {
        const int swing = (int(clocks[k]) - 16) % 2048;
        const int crossing = k % 2 == 0 ? 512 : 1536;
        EXPECT_GE(swing, crossing) << k;
        EXPECT_LE(swing, crossing + 16) << k;
    }
    // A negative time step leaves the clock.
    box.stepMotion(-5.0f, 1.0f);
    EXPECT_FLOAT_EQ(4096.0f, box.clock());
}

TEST(TreasureBoxMotion, BobWeightGrowsWhileHoveringAndFallsWhileOpened) {
    loadTreasureBoxParameters();
    TreasureBoxController box;
    box.setBaseHeight(0.0f);
    box.setClock(1536.0f);  // the hover offset at its top: 1.0
    EXPECT_FLOAT_EQ(0.0f, box.stepMotion(0.0f, 7.5f).heightChannel);
    EXPECT_FLOAT_EQ(0.5f, box.bobWeight());
    EXPECT_FLOAT_EQ(0.5f, box.stepMotion(0.0f, 7.5f).heightChannel);
    box.stepMotion(0.0f, 30.0f);
    EXPECT_FLOAT_EQ(1.0f, box.bobWeight());  // capped
    box.applyEvent(1, 7, 0.5f);
    box.stepMotion(0.0f, 3.0f);
    EXPECT_FLOAT_EQ(0.8f, box.bobWeight());
    box.stepMotion(0.0f, 60.0f);
    EXPECT_FLOAT_EQ(0.0f, box.bobWeight());  // not below 0
}

TEST(TreasureBoxMotion, EventsSetTheFallStateFlagsAndTellTheGuardian) {
    loadTreasureBoxParameters();
    struct Guardian : IGuardianTreasure {
        std::vector<std::int32_t> values;
        void onGuardedBoxEvent(std::int32_t value) override { values.push_back(value); }
    } guardian;
    TreasureBoxController box;
    box.setBaseHeight(1.0f);
    box.setClock(100.0f);

    // Opened by an actor 3.0 taller than the ceiling: the rise is compressed.
    box.applyEvent(1, 42, 4.0f);
    EXPECT_EQ(TreasureBoxController::kRising, box.fallState());
    EXPECT_EQ(42, box.opener());
    EXPECT_FLOAT_EQ(1.8f + Gf::easeCosineOut(1.5f), box.targetHeight());
    // While rising a live opener moves the target; one that is gone leaves it.
    box.stepMotion(0.0f, 1.0f, true, 1.0f);
    EXPECT_FLOAT_EQ(1.8f, box.targetHeight());
    box.stepMotion(0.0f, 1.0f, false, 9.0f);
    EXPECT_FLOAT_EQ(1.8f, box.targetHeight());

    // The guardian's forms only reach the guardian of a guarded box.
    box.applyEvent(4);
    EXPECT_TRUE(guardian.values.empty());
    box.joinGuardedList(&guardian);
    box.applyEvent(4);
    EXPECT_EQ(TreasureBoxController::kHovering, box.fallState());
    box.applyEvent(5);
    EXPECT_EQ((std::vector<std::int32_t>{1, 0}), guardian.values);
    // 5 sinks as 2 does: opened, the clock's limit past the clock by "fld_trb_fall", no opener.
    EXPECT_EQ(TreasureBoxController::kSinking, box.fallState());
    EXPECT_EQ(-1, box.opener());
    EXPECT_NE(0u, box.flags() & TreasureBoxController::kOpenedBit);
    EXPECT_FLOAT_EQ(box.clock() + 0.2f, box.clockLimit());
    EXPECT_FLOAT_EQ(1.0f, box.targetHeight());
    // The stop-sounds request is handed out once.
    EXPECT_TRUE(box.stepMotion(0.0f, 1.0f).stopSounds);
    EXPECT_FALSE(box.stepMotion(0.0f, 1.0f).stopSounds);
    box.leaveGuardedList();
}

TEST(TreasureBoxMotion, AResetEasesTheHeightBackToTheBase) {
    loadTreasureBoxParameters();
    TreasureBoxController box;
    box.setBaseHeight(1.0f);
    box.applyEvent(1, 3, 2.0f);  // target 1.8 + easeCosineOut(0.5)
    box.setClock(0.0f);
    box.applyEvent(2);
    box.applyEvent(1, 3, 1.8f);
    // Rising with the clock at its limit: the full target.
    box.setClock(box.clockLimit());
    EXPECT_FLOAT_EQ(1.0f + 0.8f + Gf::easeCosineOut(0.4f), box.stepMotion(0.0f, 1.0f).height);
    const float start = box.currentHeight();
    box.applyEvent(0);
    EXPECT_EQ(TreasureBoxController::kHovering, box.fallState());
    float h = start;
    int frames = 0;
    while ((box.flags() & TreasureBoxController::kEaseHeightBit) != 0 && frames < 100) {
        const float next = box.stepMotion(0.0f, 1.0f).height;
        EXPECT_NEAR(h + (1.0f - h) * 0.1f, next, 1e-6f);
        h = next;
        ++frames;
    }
    EXPECT_LT(std::fabs(h - 1.0f), 0.1f);
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, 100);
    EXPECT_FLOAT_EQ(h, box.stepMotion(0.0f, 1.0f).height);  // eased no further
}

TEST(TreasureBoxNearest, TheFieldObjectManagerResetsTheRecordEachFrameAndOnFieldStart) {
    ds::DatasheetManager::createInstance();
    FieldObjectManager* manager = FieldObjectManager::create();
    ASSERT_NE(nullptr, manager);
    RecordingAi ai;
    setGuardedBoxAi(&ai);
    offerNearestTreasureBox(fakeInstance(9), 4.0f);
    manager->updateManagers(16);
    ASSERT_EQ(1u, ai.given.size());
    EXPECT_EQ(fakeInstance(9), ai.given[0]);
    EXPECT_EQ(nullptr, nearestTreasureBox());
    setGuardedBoxAi(nullptr);

    TreasureBoxController box;
    box.joinGuardedList(nullptr);
    offerNearestTreasureBox(fakeInstance(9), 4.0f);
    manager->enterField();
    EXPECT_EQ(nullptr, nearestTreasureBox());
    EXPECT_EQ(0, guardedTreasureBoxes().count);
    EXPECT_FALSE(box.isGuarded());
    FieldObjectManager::destroy();
    ds::DatasheetManager::destroyInstance();
}

TEST(TreasureBoxLookAt, TheScriptHookDropsOnlyTheBoxRequests) {
    clearTreasureLookAt();  // no camera: nothing to do, no fault
    FieldCameraController* camera = FieldCameraController::create();
    ASSERT_NE(nullptr, camera);
    const Vector zero(0, 0, 0, 1);
    camera->addLookAtRequest(FixedName::fromText("find_act"), -1, zero, 0.0f, 1.0f);
    camera->addLookAtRequest(FixedName::fromText("other"), -1, zero, 0.0f, 1.0f);
    camera->addLookAtRequest(FixedName::fromText("find_tre"), -1, zero, 0.0f, 1.0f);
    clearTreasureLookAt();
    EXPECT_EQ(1, camera->lookAtRequestCount());
    camera->removeLookAtRequest(FixedName::fromText("other"));
    EXPECT_EQ(0, camera->lookAtRequestCount());
    FieldCameraController::destroy();
}

}  // namespace
}  // namespace vireo::field::test
