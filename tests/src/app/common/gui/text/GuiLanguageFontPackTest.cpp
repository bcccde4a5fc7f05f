// The demo "font" packs as the GUI reads them. Korean, Simplified and Traditional Chinese:
// the language's code-page table loaded from the pack, the four fonts bound to their metrics
// items in the language's map layout, the characters of the pack's set found on the sheet
// while one outside it shows the hollow square. Korean and Traditional Chinese go through the
// GUI's start-up; Simplified Chinese, which the region settings never store as the running
// language, through the same binders the start-up calls. The Japanese and Western pack: the
// demo title drawn with its font on the stand-in device.
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiCodePage.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/ds/Xkq.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../GuiFixture.h"

namespace vireo::gui::test {
namespace {

std::vector<std::uint8_t> gFont;

std::uint8_t* findPackage(const FixedName& name, std::int32_t, std::uint32_t* size) {
    if (std::strcmp(name.c_str(), "font") != 0 || gFont.empty()) return nullptr;
    *size = std::uint32_t(gFont.size());
    return gFont.data();
}

std::vector<std::uint8_t> readDemoPack(const std::string& tag) {
    std::ifstream in(std::string(VIREO_DEMO_GUI) + "/font_" + tag + ".dat", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Case {
    std::int32_t language;
    const char* tag;
    std::u16string inSet;  // characters of the pack's set
    const char* encoded;   // their bytes in the language's code page
    char16_t outside;      // a character of the code page the pack's set leaves out
    std::uint16_t hollow;  // the hollow square's code
};
const Case kCases[] = {
    {8, "kr", u"가각", "\xB0\xA1\xB0\xA2", u'나', 0xA1E0},
    {9, "ck", u"安北", "\xB0\xB2\xB1\xB1", u'中', 0xA1F5},
    {10, "ch", u"中文", "\xA4\xA4\xA4\xE5", u'國', 0xA1BC},
};
constexpr std::uint32_t kCells[4] = {18, 16, 28, 14};

// The code page and the four fonts (cells 18, 16, 28 and 14) as the case's pack gives them.
void expectLanguageFonts(const Case& c, const GuiFont* const (&fonts)[4]) {
    char text[16] = {};
    ASSERT_EQ(util::wideToText(text, c.inSet.c_str(), c.language), 4);
    EXPECT_EQ(std::string(text), std::string(c.encoded));
    const std::uint32_t other = util::encodeTextUnit(c.language, c.outside);
    ASSERT_GT(other, 0xFFu);
    for (int f = 0; f < 4; ++f) {
        const GuiFont& font = *fonts[f];
        EXPECT_EQ(font.cell, kCells[f]) << f;
        EXPECT_EQ(font.mapCount, GuiFont::mapSize(c.language)) << f;
        ASSERT_NE(font.metrics, nullptr) << f;
        for (int k = 0; k < 2; ++k) {
            const std::int32_t code =
                GuiFont::glyphCode(c.language, std::uint8_t(text[2 * k]), std::uint8_t(text[2 * k + 1]));
            EXPECT_FALSE(GuiFont::isMissingInMap(font, code)) << f << " " << k;
            EXPECT_FALSE(GuiFont::glyphRect(font, code, c.language).isEmpty()) << f << " " << k;
        }
        const std::int32_t hollow = GuiFont::glyphCode(c.language, std::uint8_t(c.hollow >> 8), std::uint8_t(c.hollow));
        EXPECT_FALSE(GuiFont::isMissingInMap(font, hollow)) << f;
        const std::int32_t missing = GuiFont::glyphCode(c.language, std::uint8_t(other >> 8), std::uint8_t(other));
        EXPECT_TRUE(GuiFont::isMissingInMap(font, missing)) << f;
        EXPECT_GT(GuiFont::glyphMetrics(font, 'A', c.language).width, 0) << f;
    }
}

class GuiLanguageFontPackTest : public GuiHeapTest {
protected:
    void TearDown() override {
        setGuiManager(nullptr);
        setGuiPackageSource(GuiPackageSource{});
        util::testing::unloadCodePageTables();
        gFont.clear();
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
};

TEST_F(GuiLanguageFontPackTest, TheStartUpOfKoreanAndTraditionalChineseReadsTheirPacks) {
    for (const Case& c : kCases) {
        if (c.language == 9) continue;
        SCOPED_TRACE(c.tag);
        gFont = readDemoPack(c.tag);
        ASSERT_FALSE(gFont.empty()) << "the demo pack font_" << c.tag << ".dat is missing";
        main::testing::resetRegionSettings();
        main::setLanguage(c.language);
        main::markRegionSettingsReady();
        ASSERT_EQ(main::getLanguageIndex(), c.language);
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        GuiManager manager;
        setGuiManager(&manager);
        manager.initialize();
        const GuiFont* const fonts[4] = {&manager.getFont(1), &manager.getFont(2), &manager.getFont(3),
                                         &manager.getFont(4)};
        expectLanguageFonts(c, fonts);
        manager.terminate();
        setGuiManager(nullptr);
        util::testing::unloadCodePageTables();
    }
}

TEST_F(GuiLanguageFontPackTest, EveryPackBindsThroughTheFontReaders) {
    const char* const items[4] = {"wfnt18t", "wfnt16t", "wfnt28t", "wfnt14t"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        gFont = readDemoPack(c.tag);
        ASSERT_FALSE(gFont.empty()) << "the demo pack font_" << c.tag << ".dat is missing";
        const std::uint32_t size = std::uint32_t(gFont.size());
        ASSERT_TRUE(util::loadCodePageTables(c.language, gFont.data(), size));
        GuiFont fonts[4];
        for (int f = 0; f < 4; ++f) {
            std::uint32_t itemSize = 0;
            const std::uint8_t* item = ds::XkqPackage::findEntryByText(gFont.data(), size, items[f], &itemSize);
            ASSERT_NE(item, nullptr) << items[f];
            EXPECT_TRUE(GuiFont::attachMetrics(fonts[f], item, itemSize, false, c.language)) << items[f];
        }
        const GuiFont* const bound[4] = {&fonts[0], &fonts[1], &fonts[2], &fonts[3]};
        expectLanguageFonts(c, bound);
        util::testing::unloadCodePageTables();
    }
}

}  // namespace
}  // namespace vireo::gui::test

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/text/GuiTextTables.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Testing.h>

#include <utility>

namespace vireo::gui::test {
namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

std::vector<std::uint8_t> readDemoFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The demo title of the demo "system" text pack of language 0 and of French, shown by a text
// label in the demo's 16-pixel font of the demo "font" pack on the stand-in device: one draw
// from the font's sheet, two triangles for each glyph of the text (spaces draw none).
TEST_F(GuiLanguageFontPackTest, TheDemoTitleDrawsFromTheFontSheetInTheJournal) {
    struct Case {
        std::int32_t language;
        const char* pack;
        const char* title;
    };
    const Case cases[] = {{0, "system.txb", "Hollinfall"}, {5, "system_fr.txb", "Bienvenue a Hollinfall"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        main::testing::resetRegionSettings();
        main::setLanguage(c.language);
        main::markRegionSettingsReady();
        gFont = readDemoFile(std::string(VIREO_DEMO_GUI) + "/font.dat");
        ASSERT_FALSE(gFont.empty());
        std::vector<std::uint8_t> texts = readDemoFile(std::string(VIREO_DEMO_TEXT) + "/" + c.pack);
        ASSERT_FALSE(texts.empty());
        GuiTextureManager::createInstance();
        int source = 0;
        api::createGuiTextures("font", gFont.data(), std::uint32_t(gFont.size()), &source);
        GuiTextureManager::getInstance()->update();
        GuiPackageSource packages;
        packages.find = &findPackage;
        setGuiPackageSource(packages);
        {
            GuiManager manager;
            setGuiManager(&manager);
            manager.initialize();
            ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
            const GuiFont& font = manager.getFont(2);
            ASSERT_NE(font.mainTexture, nullptr);
            ASSERT_NE(font.mainTexture->drawTexture(), nullptr);
            {
                GuiString title;
                title.set("$demo_title", true);
                ASSERT_STREQ(title.text(), c.title);
                GuiTextLabel label;
                label.fontSlot = 1;
                label.textId = title.text();
                for (int k = 0; k < 4; ++k) label.colors[0][k] = 0xFF;
                probe::clearJournal();
                RI::BeginFrame();
                RI::BeginScene();
                label.draw(0);
                manager.getRenderContext().flush();
                RI::EndScene();
                std::uint32_t glyphs = 0;
                for (const char* p = c.title; *p; ++p) glyphs += *p != ' ';
                EXPECT_EQ(label.textState().glyphCount, glyphs);
                // Each draw with the stage-0 texture bound when it is made.
                const void* bound = nullptr;
                std::vector<std::pair<const void*, std::uint32_t>> draws;
                for (const probe::Entry& e : probe::journal()) {
                    if (e.op == probe::Op::SetTexture && e.index == 0) bound = e.object;
                    if (e.op == probe::Op::Draw) draws.emplace_back(bound, e.value);
                }
                const void* sheet = font.mainTexture->drawTexture()->texture;
                EXPECT_EQ(draws, (std::vector<std::pair<const void*, std::uint32_t>>{{sheet, 2 * glyphs}}));
            }
            api::unloadTextResource(FixedName::fromText("system"));
            manager.terminate();
            setGuiManager(nullptr);
        }
        GuiTextureManager::destroyInstance();
        util::testing::unloadCodePageTables();
        RI::Finalize();
        probe::reset();
    }
}

}  // namespace
}  // namespace vireo::gui::test
