// The environment manager over an "r_environ" sheet written with vireo-pack's sheet writer:
// the row in force by the world clock, the next row of the set, and the sky's main-state rule.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <util/lib_gf/WorldTime.h>

#include <cstring>

#include "KvqWriter.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Rows {name, set, hour, minute}; vector A = (hour, minute, set), vector B zero.
struct Row {
    const char* name;
    int set, hour, minute;
};

class SceneEnvironmentManagerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    const ds::Datasheet* environ(std::initializer_list<Row> rows) {
        std::string text = "sheet r_environ\n";
        for (int i = 0; i < 7; ++i) text += "field iWord" + std::to_string(i) + "\n";
        for (const Row& r : rows) {
            auto bits = [](float f) {
                std::int32_t v;
                std::memcpy(&v, &f, 4);
                return std::to_string(v);
            };
            text += std::string("row ") + r.name + " " + bits(float(r.hour)) + " " + bits(float(r.minute)) + " " +
                    bits(float(r.set)) + " 0 0 0 " + std::to_string(r.set | r.hour << 8 | r.minute << 16) + "\n";
        }
        pack::KvqSheet sheet;
        std::string error;
        EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        const ds::ResidentSchema* schema = ds::findResidentSchema("r_environ");
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ds::DatasheetManager* manager = ds::DatasheetManager::instance();
        const FixedName name = FixedName::fromText("r_environ");
        EXPECT_EQ(0, manager->addSheet(name, FixedName{}, package, std::uint32_t(bytes.size()), schema->schema(), false));
        return manager->find(name);
    }
    static std::uint64_t clock(int hour, int minute = 0) {
        return std::uint64_t(Gf::WorldTime::fromDayHourMinuteSecond(2, std::uint32_t(hour), std::uint32_t(minute), 0).ticks);
    }
    static std::uint64_t ticksOfDay(int hour) { return std::uint64_t(hour) * 3600 * 12500; }
};

TEST_F(SceneEnvironmentManagerTest, AtFiveThePreviousEveningRowIsInForceAndMorningIsNext) {
    const ds::Datasheet* table = environ({{"env_06", 0, 6, 0}, {"env_18", 0, 18, 0}, {"env_other", 1, 4, 0}});
    ASSERT_NE(nullptr, table);
    SceneEnvironmentManager manager;
    manager.blendValues[0] = 9;
    manager.initialise(table, clock(5));
    EXPECT_EQ(ticksOfDay(18), manager.previous().time);
    EXPECT_EQ(ticksOfDay(6), manager.current().time);
    EXPECT_EQ(0, manager.currentIndex());
    EXPECT_FLOAT_EQ(6.0f, manager.current().a.x);
    EXPECT_FLOAT_EQ(1.0f, manager.current().a.w);
    EXPECT_EQ(0, manager.blendValues[0]);
    // The alarm moves the pair one row of the set on.
    manager.onAlarm();
    EXPECT_EQ(ticksOfDay(6), manager.previous().time);
    EXPECT_EQ(ticksOfDay(18), manager.current().time);
}

TEST_F(SceneEnvironmentManagerTest, ARowExactlyAtTheClockIsInForceAndOtherSetsNeverAre) {
    const ds::Datasheet* table = environ({{"env_06", 0, 6, 0}, {"env_18", 0, 18, 0}, {"env_other", 1, 17, 30}});
    SceneEnvironmentManager manager;
    manager.initialise(table, clock(18));
    EXPECT_EQ(ticksOfDay(18), manager.previous().time);
    EXPECT_EQ(ticksOfDay(6), manager.current().time);
    SceneEnvironmentManager other;
    other.environmentSet = 1;
    other.initialise(table, clock(18));
    EXPECT_EQ(2, other.currentIndex());
    EXPECT_EQ(ticksOfDay(17) + 30 * 60 * 12500, other.current().time);  // its only row
    SceneEnvironmentManager none;
    none.environmentSet = 5;
    none.initialise(table, clock(18));
    EXPECT_EQ(-1, none.currentIndex());
}

TEST_F(SceneEnvironmentManagerTest, TheSunHoldsInMainStatesTwoFourteenSeventeenAndNineteen) {
    SceneEnvironmentManager manager;
    manager.blendValues[1] = 7;
    for (std::int32_t state : {2, 14, 17, 19}) {
        manager.updateSky(10000, clock(12), true, state);
        EXPECT_FALSE(manager.sky().sunMoved) << state;
        EXPECT_EQ(7, manager.sky().values[1]) << state;
    }
    manager.updateSky(10000, clock(12), false, 3);
    EXPECT_FALSE(manager.sky().sunMoved);
    manager.updateSky(300000 * 60, clock(12), true, 3);
    EXPECT_TRUE(manager.sky().sunMoved);
    EXPECT_FLOAT_EQ(0.5f, manager.sky().dayFraction);
    EXPECT_FLOAT_EQ(0.25f, manager.sky().starPhase);
    manager.colourOverride = 1;
    manager.updateSky(0, clock(12), true, 3);
    EXPECT_FLOAT_EQ(0.0f, manager.sky().ambient[1]);
}

// The frame's ambient colour fills the renderer's ambient table: the light of every object the
// probes do not reach, white by day and red under the colour override.
TEST_F(SceneEnvironmentManagerTest, TheAmbientColourBecomesTheLightOutsideTheProbes) {
    namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
    R::DrawManager draw;
    SceneEnvironmentManager manager;
    manager.updateSky(10000, clock(12), true, 3);
    const R::SHCoefficients& outside = draw.shManager.GetDefaultCoefficients();
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(1.0f, outside.v[c].w) << c;
        EXPECT_FLOAT_EQ(0.0f, outside.v[c].x) << c;
    }
    manager.colourOverride = 1;
    manager.updateSky(10000, clock(12), true, 3);
    EXPECT_FLOAT_EQ(1.0f, draw.shManager.GetDefaultCoefficients().v[0].w);
    EXPECT_FLOAT_EQ(0.0f, draw.shManager.GetDefaultCoefficients().v[1].w);
    EXPECT_FLOAT_EQ(0.0f, draw.shManager.GetDefaultCoefficients().v[2].w);
}

// A moving sun puts the time of day and the sun's direction in the draw context, where the sky
// dome's driver and the sky filter read them; a held sun leaves them as they were.
TEST_F(SceneEnvironmentManagerTest, TheMovingSunReachesTheDrawContext) {
    namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
    R::DrawContext context;
    SceneEnvironmentManager manager;
    struct Case {
        int hour;
        float t, x, y, z;  // the sun path's directions with the default blend 0.95
    };
    for (const Case& c : {Case{12, 0.5f, 0.0f, 0.8199f, 0.5725f}, Case{18, 0.75f, -0.9969f, 0.0643f, 0.0449f},
                          Case{6, 0.25f, 0.9969f, 0.0643f, 0.0449f}}) {
        manager.updateSky(10000, clock(c.hour), true, 3);
        EXPECT_FLOAT_EQ(c.t, context.timeOfDay) << c.hour;
        EXPECT_NEAR(c.x, context.skySolarDirection.x, 1e-4f) << c.hour;
        EXPECT_NEAR(c.y, context.skySolarDirection.y, 1e-4f) << c.hour;
        EXPECT_NEAR(c.z, context.skySolarDirection.z, 1e-4f) << c.hour;
    }
    manager.updateSky(10000, clock(12), true, 14);
    EXPECT_FLOAT_EQ(0.25f, context.timeOfDay);
    EXPECT_NEAR(0.0643f, context.skySolarDirection.y, 1e-4f);
    manager.updateSky(10000, clock(12), false, 3);
    EXPECT_FLOAT_EQ(0.25f, context.timeOfDay);
}

}  // namespace
}  // namespace vireo::scene::test
