// The zone's operations on the way back from a battle and into a defeat as the game answers
// them: the system buses muted and given back, the sound-bus fade down and up, a sound layer
// faded in, and the screen capture the defeat waits on requested from the GUI's snapshots.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/driver/BusProxy.h>
#include <app/common/zone/ZoneInterface.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <utility>
#include <vector>

#include "../../sound/SoundTestHeaps.h"

namespace vireo {
namespace {

// The driver's side of the buses: volumes arrive and go nowhere.
class QuietBusProxy final : public sound::driver::IBusProxy {
public:
    void setVolume(std::int32_t, float, float) override {}
    void pause(std::int32_t, float) override {}
    void pauseHard(std::int32_t, float) override {}
    void resume(std::int32_t, float) override {}
    void stopSounds(std::int32_t, float) override {}
};

class GameZoneDefeatTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        sound::BusManager::setInstance(new sound::BusManager(new QuietBusProxy));
    }
    void TearDown() override {
        sound::BusManager::setInstance(nullptr);
        SoundHeapsTest::TearDown();
    }
};

using Bus = std::pair<std::int32_t, std::int32_t>;  // layer, bus

float volume(const Bus& b) { return sound::getBusLayerVolume(b.first, b.second); }

TEST_F(GameZoneDefeatTest, TheSoundOperationsMoveTheirBusesAndOnlyThose) {
    GameZoneStateServices zone(nullptr);
    const std::vector<Bus> system = {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}};
    const std::vector<Bus> fade = {{1, 1}, {1, 2}, {1, 5}, {1, 6}, {2, 0}, {4, 0}, {6, 0}};
    const std::vector<Bus> untouched = {{4, 8}, {1, 3}, {3, 0}, {5, 0}, {1, 0}};
    struct Case {
        const char* what;
        void (*run)(GameZoneStateServices&);
        const std::vector<Bus>* moved;
        float to;
    } const cases[] = {
        {"mute", [](GameZoneStateServices& z) { z.muteSystemBuses(true); }, &system, 0.0f},
        {"unmute", [](GameZoneStateServices& z) { z.muteSystemBuses(false); }, &system, 1.0f},
        {"bus fade down", [](GameZoneStateServices& z) { z.startBusFade(); }, &fade, 0.0f},
        {"bus fade up", [](GameZoneStateServices& z) { z.endBusFade(); }, &fade, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(zone);
        for (const Bus& b : *c.moved) EXPECT_EQ(c.to, volume(b)) << b.first << " " << b.second;
        for (const Bus& b : untouched) EXPECT_EQ(1.0f, volume(b)) << b.first << " " << b.second;
    }
    sound::setBusVolume(3, 0, 0.0f, 0.0f);
    zone.fadeSoundLayerIn(3, 500.0f);
    EXPECT_EQ(1.0f, volume({3, 0}));
}

// The defeat's result filter waits for a capture: the zone's request is one the GUI's snapshots
// take, at their default capture point; without them nothing is asked.
TEST_F(GameZoneDefeatTest, TheSnapshotIsRequestedFromTheGuisSnapshots) {
    GameZoneStateServices zone(nullptr);
    zone.takeSnapshot();  // no snapshots: nothing
    gui::filter::GuiSnapManager::createInstance();
    gui::filter::GuiSnapManager* snaps = gui::filter::GuiSnapManager::getInstance();
    ASSERT_NE(nullptr, snaps);
    EXPECT_FALSE(snaps->isRequested());
    zone.takeSnapshot();
    EXPECT_TRUE(snaps->isRequested());
    EXPECT_EQ(12, snaps->getSortId());
    gui::filter::GuiSnapManager::destroyInstance();
    // The screen fades without a GUI manager start nothing.
    zone.beginScreenFade();
    zone.endScreenFade();
}

// The escape's script is queued with the field object manager, whose frame starts it once
// the field is idle; without a manager nothing is queued.
TEST_F(GameZoneDefeatTest, TheEscapesScriptWaitsInTheFieldObjectManagersQueue) {
    GameZoneStateServices zone(nullptr);
    zone.queueSafeActionScript("_sys_esc_call");  // no manager: nothing
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    objects->clearScriptQueues();
    EXPECT_FALSE(zone.safeActionCinemasQueued());
    zone.queueSafeActionScript("_sys_esc_call2");
    EXPECT_TRUE(zone.safeActionCinemasQueued());
    EXPECT_TRUE(objects->isSafeActionCinemaScriptQueued(FixedName::fromText("_sys_esc_call2")));
    objects->clearScriptQueues();
    field::FieldObjectManager::destroy();
}

// A lost game's end marks the game's own main state machine, whose hub then starts the road
// to the title again; without a game, or a game without its machine, nothing is marked.
TEST_F(GameZoneDefeatTest, TheGameOverMarksTheGamesMainStateMachine) {
    GameZoneStateServices none(nullptr);
    none.setMainGameOverFlag();
    AppGame game;
    GameZoneStateServices bare(&game);
    bare.setMainGameOverFlag();
    main::MainStateMachine machine;
    testing::setAppGameMainStateMachine(game, &machine);
    GameZoneStateServices zone(&game);
    EXPECT_FALSE(machine.getGameOverFlag());
    zone.setMainGameOverFlag();
    EXPECT_TRUE(machine.getGameOverFlag());
    EXPECT_FALSE(machine.getResetFlag()) << "a game over is no quit";
    testing::setAppGameMainStateMachine(game, nullptr);
}

// The zone's creation lowers the ambient buses (3, 5 and 6 of layer 3); the hub's raise reaches
// them through the game's zone interface. Left down, every placed sound on them is silent.
TEST_F(GameZoneDefeatTest, TheHubRaisesTheAmbientBusesTheZoneLowered) {
    const std::vector<Bus> ambient = {{3, 3}, {3, 5}, {3, 6}};
    GameZoneStateServices none(nullptr);
    none.setBgmVolumesUp();  // no game: nothing
    AppGame game;
    GameZoneServices services(&game);
    zone::ZoneInterface zones(nullptr, nullptr, &services);
    testing::setAppGameZoneInterface(game, &zones);
    services.setBgmVolumes(false);
    for (const Bus& b : ambient) EXPECT_EQ(0.0f, volume(b)) << b.second;
    GameZoneStateServices zone(&game);
    zone.setBgmVolumesUp();
    for (const Bus& b : ambient) EXPECT_EQ(1.0f, volume(b)) << b.second;
    testing::setAppGameZoneInterface(game, nullptr);
}

}  // namespace
}  // namespace vireo
