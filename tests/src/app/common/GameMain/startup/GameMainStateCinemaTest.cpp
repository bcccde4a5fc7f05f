// The main states' cinema switch through the game's services: it says whether cinemas may be
// made (the controller's zone sync), and leaves the controller's play switch alone, so that a
// cinema made in the field once the zone is ready plays rather than passing through unplayed.
#include <gtest/gtest.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/GameMainStateServices.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>

#include <memory>

namespace vireo {
namespace {

using cinema::CinemaController;

// The default succession (no triggers, no waits); counts the scene preparations, which only a
// cinema that goes on to play asks for.
struct GameMainStateCinemaServices : cinema::CinemaServices {
    int prepares = 0;
    bool findSuccession(const FixedName& name, cinema::SuccessionRow* row) override {
        if (name != FixedName::fromText("suc_default")) return false;
        // Triggers and states of -1 (all nine bits set): none.
        row->words[0] = 0x1FFu << 9 | 0x1FFu << 18 | 1u << 7;
        row->words[1] = 0x1FFu | 0x1FFu << 9;
        row->words[2] = 0;
        return true;
    }
    std::uint32_t postScenePrepare() override {
        ++prepares;
        return 0;
    }
};

class GameMainStateCinemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        main::initScriptTaskIds(1);
        controller = std::make_unique<CinemaController>(&services);
        testing::setAppGameCinemaController(game, controller.get());
    }
    void TearDown() override {
        testing::setAppGameCinemaController(game, nullptr);
        controller.reset();
        main::testing::resetScriptTaskIds();
    }
    // Frames until no cinema is left (at most a hundred); -1 when one still runs.
    int playOne(const char* name) {
        const FixedName n = FixedName::fromText(name), s = FixedName::fromText("suc_default"), none{};
        if (controller->createCinema(0, &n, &s, nullptr, nullptr, &none, &none, nullptr, nullptr) == 0) return 0;
        for (int frame = 1; frame <= 100; ++frame) {
            controller->update();
            if (!controller->hasContexts()) return frame;
        }
        return -1;
    }

    GameMainStateCinemaServices services;
    std::unique_ptr<CinemaController> controller;
    AppGame game;
};

TEST_F(GameMainStateCinemaTest, TheSwitchIsWhetherCinemasMayBeMadeAndNeverThePlaySwitch) {
    GameMainStateServices state(&game);
    struct Row {
        const char* step;
        bool on;
    } rows[] = {{"the title entered", true}, {"the title left", false}, {"a debug state entered", true},
                {"the resources disposed", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        state.setCinemaEnabled(row.on);
        EXPECT_EQ(controller->isZoneSync(), row.on);
        EXPECT_NE(controller->flags() & CinemaController::kPlayEnabled, 0u);
    }
    // Without a controller the switch does nothing.
    testing::setAppGameCinemaController(game, nullptr);
    state.setCinemaEnabled(true);
    EXPECT_FALSE(controller->isZoneSync());
}

TEST_F(GameMainStateCinemaTest, ACinemaMadeInTheFieldAfterTheTitlePlays) {
    GameMainStateServices state(&game);
    state.setCinemaEnabled(true);   // the title
    state.setCinemaEnabled(false);  // left for the zone
    EXPECT_EQ(playOne("early"), 0) << "none is made before the zone is ready";
    controller->setZoneSync(true);  // the zone's field is ready
    EXPECT_GT(playOne("ev_field"), 0);
    EXPECT_EQ(services.prepares, 1) << "it reached its play phase";
}

}  // namespace
}  // namespace vireo
