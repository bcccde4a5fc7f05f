// The start-up switches, the option table and the configuration text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;

class ConfigurationText : public ::testing::Test {
protected:
    void SetUp() override {
        app = NewTestApp();
        app->Initialize();
    }
    void TearDown() override {
        app->UnregisterTasks();
        app.reset();
    }
    std::string Write(std::uint32_t size = Fw::kConfigurationTextSize) {
        std::string buffer(size + 8, '\x7f');
        const std::int32_t length = Fw::WriteConfigurationText(buffer.data(), size);
        for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\x7f') << "written past the size";
        if (size == 0) return std::string();
        EXPECT_EQ(std::size_t(length), std::strlen(buffer.c_str()));
        return std::string(buffer.c_str());
    }
    Fw::Graphics::GraphicsManager& Graphics() { return *app->GetGraphicsManager(); }

    std::unique_ptr<TestApp> app;
};

std::string Golden() {
    std::ifstream in(FW_TEST_DATA "/DefaultConfiguration.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ConfigurationText, DefaultOptionsGiveTheGoldenText) {
    const std::string golden = Golden();
    ASSERT_EQ(golden.size(), 513u);
    EXPECT_EQ(Write(), golden);
}

TEST_F(ConfigurationText, WrittenTextReadsBackToTheSameOptions) {
    Graphics().fullScreen = true;
    Graphics().renderWidth = 2560, Graphics().renderHeight = 1440;
    Graphics().anisotropy = 8;
    app->GetConfiguration()->SetFrameRateStable(false);
    app->GetConfiguration()->SetConfirmLayoutOpposite(false);
    const std::string text = Write();
    app->UnregisterTasks();
    app.reset();
    app = NewTestApp();
    app->Initialize();
    Fw::ApplyConfigurationText(text.c_str());
    EXPECT_EQ(Write(), text);
    EXPECT_TRUE(Graphics().fullScreen);
    EXPECT_FALSE(Graphics().menuBarVisible);
    EXPECT_EQ(Graphics().renderHeight, 1440u);
}

TEST_F(ConfigurationText, ValuesCompareWithoutCaseAndBlanksAreTrimmed) {
    for (const char* text : {"[Configuration]\r\nGraphics_Resolution = 1920X1080\r\n",
                             "[configuration]\nGraphics_Resolution =  1920x1080 \n"}) {
        Graphics().renderWidth = 1280, Graphics().renderHeight = 720;
        Fw::ApplyConfigurationText(text);
        EXPECT_EQ(Graphics().renderWidth, 1920u) << text;
        EXPECT_EQ(Graphics().renderHeight, 1080u) << text;
    }
}

TEST_F(ConfigurationText, UnknownKeysValuesAndSectionsAreIgnored) {
    Fw::ApplyConfigurationText(
        "[Other]\r\nGraphics_Presentation = FullScreen\r\n"
        "[Configuration]\r\nGraphics_Nonsense = Advanced\r\nGraphics_Glare = Brilliant\r\n"
        "Graphics_Lighting = Advanced\r\n");
    EXPECT_FALSE(Graphics().fullScreen);
    EXPECT_FALSE(Graphics().glareAdvanced);
    EXPECT_TRUE(Graphics().lightingAdvanced);  // the one known pair applies
    Fw::ApplyConfigurationText(nullptr);
    Fw::ApplyConfigurationText("");
    EXPECT_EQ(Graphics().renderWidth, 1280u);
}

TEST_F(ConfigurationText, OverlongAndMalformedTextsChangeNothing) {
    const std::string longValue = "[Configuration]\r\nGraphics_Resolution = " + std::string(5000, '1') + "\r\n";
    const std::string longKey = "[Configuration]\r\n" + std::string(5000, 'G') + " = 1920x1080\r\n";
    for (const std::string& text : {longValue, longKey, std::string("[Configuration"), std::string("Graphics_Glare = Advanced"),
                                    std::string("[Configuration]\r\n= Advanced\r\nGraphics_Glare\r\n")}) {
        Fw::ApplyConfigurationText(text.c_str());
        EXPECT_EQ(Graphics().renderWidth, 1280u);
        EXPECT_FALSE(Graphics().glareAdvanced);
    }
}

TEST_F(ConfigurationText, ValuesOutsideTheTableGiveNoLine) {
    Graphics().renderWidth = 1000;
    Graphics().scalingMode = 3;
    Graphics().scalingAdvanced = true;
    const std::string text = Write();
    EXPECT_EQ(text.find("Graphics_Resolution"), std::string::npos);
    EXPECT_EQ(text.find("Graphics_Scaling"), std::string::npos);
    EXPECT_NE(text.find("Graphics_Glare"), std::string::npos);
}

TEST_F(ConfigurationText, SmallBuffersNeverOverflowAndLeaveOutWholeLines) {
    const std::string full = Write();
    const std::size_t section = std::strlen("[Configuration]\r\n");
    const std::size_t line = std::strlen("Graphics_Presentation            = Windowed\r\n");
    struct Case {
        std::uint32_t size;
        std::size_t expected;
    } cases[] = {
        {0, 0}, {1, 0}, {std::uint32_t(section), 0}, {std::uint32_t(section + 1), section},
        {std::uint32_t(section + line), section}, {std::uint32_t(section + line + 1), section + line},
        {std::uint32_t(full.size()), full.size() - std::strlen("Control_ConfirmButtonLayout      = Opposite\r\n")},
        {std::uint32_t(full.size() + 1), full.size()},
    };
    for (const Case& c : cases) {
        const std::string text = Write(c.size);
        EXPECT_EQ(text.size(), c.expected) << "size " << c.size;
        EXPECT_EQ(full.compare(0, text.size(), text), 0) << "size " << c.size;
    }
}

TEST_F(ConfigurationText, EveryRowAppliesAndThenReportsItselfCurrent) {
    const Fw::ConfigurationOption* rows = Fw::GetConfigurationOptions();
    for (std::int32_t i = 0; i < Fw::kConfigurationOptionCount; ++i) {
        EXPECT_TRUE(rows[i].handler(true)) << rows[i].key << " " << rows[i].value;
        // Its siblings of the same key are not current any more.
        for (std::int32_t j = 0; j < Fw::kConfigurationOptionCount; ++j) {
            if (j != i && std::strcmp(rows[j].key, rows[i].key) == 0) {
                EXPECT_FALSE(rows[j].handler(false)) << rows[j].value;
            }
        }
    }
}

TEST_F(ConfigurationText, TheAdvancedFilterChoicesReachTheDrawContext) {
    Varn::Kiva::Engine::Dw::Renderer::DrawContext context;
    Fw::ApplyConfigurationText("[Configuration]\r\nGraphics_ColorCorrection = Advanced\r\nGraphics_Glare = Advanced\r\n"
                               "Graphics_DepthOfField = Standard\r\n");
    EXPECT_EQ(context.colorCorrectionAdvanced, 1);
    EXPECT_EQ(context.glareAdvanced, 1);
    EXPECT_EQ(context.depthOfFieldAdvanced, 0);
    Fw::ApplyConfigurationText("[Configuration]\r\nGraphics_Glare = Standard\r\nGraphics_DepthOfField = Advanced\r\n");
    EXPECT_EQ(context.glareAdvanced, 0);
    EXPECT_EQ(context.depthOfFieldAdvanced, 1);
}

TEST(InitialConfiguration, MatchSwitchComparesTheNameWithoutCaseOverItsLength) {
    struct Case {
        const char* argument;
        const char* expected;  // null: no match
    } cases[] = {
        {"-KivaDebug=Enabled", "Enabled"}, {"-kivadebug=enabled", "enabled"}, {"-KIVADEBUGDisabled", "Disabled"},
        {"-KivaDebug", ""},                {"-KivaDebug==x", "=x"},           {"KivaDebug=Enabled", nullptr},
        {"-Kiva", nullptr},                {"--KivaDebug", nullptr},          {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = Fw::InitialConfiguration::MatchSwitch(c.argument, "KivaDebug");
        if (!c.expected) {
            EXPECT_EQ(got, nullptr) << c.argument;
        } else {
            ASSERT_NE(got, nullptr) << c.argument;
            EXPECT_STREQ(got, c.expected) << c.argument;
        }
    }
    EXPECT_EQ(Fw::InitialConfiguration::MatchSwitch(nullptr, "KivaDebug"), nullptr);
}

TEST(InitialConfiguration, TheDebugSwitchIsReadOnlyWithDebugFacilities) {
    char a0[] = "hollinfall", a1[] = "-kivadebug=enabled", a2[] = "-KivaDebug=Maybe";
    char* argv[] = {a0, a1, a2, nullptr};
    EXPECT_FALSE(Fw::DebugFacilitiesEnabled());
    Fw::InitialConfiguration off(3, argv);
    EXPECT_FALSE(off.debugMode);
    EXPECT_EQ(off.renderWidth, 1280u);
    EXPECT_EQ(off.shadowMapSize, 1024u);

    Fw::testing::SetDebugFacilitiesEnabled(true);
    Fw::InitialConfiguration on(3, argv);  // "Maybe" leaves the earlier "enabled" standing
    EXPECT_TRUE(on.debugMode);
    char a3[] = "-KivaDebug=DISABLED";
    char* later[] = {a0, a1, a3, nullptr};
    Fw::InitialConfiguration last(3, later);
    EXPECT_FALSE(last.debugMode);
    Fw::testing::SetDebugFacilitiesEnabled(false);
}

}  // namespace
}  // namespace fwtest
