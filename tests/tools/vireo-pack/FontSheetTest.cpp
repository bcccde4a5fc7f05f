// The GUI glyph sheets of `vireo-pack fontsheet` drawn from VL PGothic, read back through the
// GUI font: every glyph's rectangle lies inside the sheet, holds its ink and no other glyph's,
// stands far enough from the others for an outline, and no ink lies outside the rectangles;
// two fonts share one sheet in bands of their own.
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireo::pack::test {
namespace {

using gui::GuiFont;
using gui::GuiGlyphRect;
constexpr std::int32_t kEnglish = 1;

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

class FontSheet : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vireo_font_sheet_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()));
        std::filesystem::create_directories(dir_);
        const std::string command = std::string(VIREO_PACK) + " fontsheet " + VIREO_FONT + " " +
                                    (dir_ / "s.txb").string() + " 28:" + (dir_ / "big.bin").string() +
                                    " 14:" + (dir_ / "small.bin").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        sheet_ = readAll(dir_ / "s.txb");
        big_ = readAll(dir_ / "big.bin");
        small_ = readAll(dir_ / "small.bin");
        // Texture data header (48 bytes), then the DDS file with its 128-byte header.
        ASSERT_GT(sheet_.size(), 48u + 128u);
        const std::uint8_t* dds = sheet_.data() + 48;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(dds), 4), "DDS ");
        height_ = le32(dds + 12);
        width_ = le32(dds + 16);
        ASSERT_EQ(sheet_.size(), 48u + 128u + 4ull * width_ * height_);
        ASSERT_TRUE(GuiFont::attachMetrics(bigFont_, big_.data(), std::uint32_t(big_.size()), false, kEnglish));
        ASSERT_TRUE(GuiFont::attachMetrics(smallFont_, small_.data(), std::uint32_t(small_.size()), false, kEnglish));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::uint32_t texel(std::uint32_t x, std::uint32_t y) const { return le32(sheet_.data() + 176 + 4 * (y * width_ + x)); }
    std::uint32_t coverage(std::uint32_t x, std::uint32_t y) const { return texel(x, y) & 0xFF; }
    std::uint32_t ink(const GuiGlyphRect& r) const {
        std::uint32_t most = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x) most = std::max(most, coverage(std::uint32_t(x), std::uint32_t(y)));
        return most;
    }
    // Rows of the rectangle holding any ink.
    std::int32_t inkRows(const GuiGlyphRect& r) const {
        std::int32_t rows = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            bool any = false;
            for (std::int32_t x = r.x0; x < r.x1; ++x) any = any || coverage(std::uint32_t(x), std::uint32_t(y)) > 0;
            rows += any;
        }
        return rows;
    }
    static std::int32_t code(char16_t unit) {
        const std::uint32_t text = gui::util::encodeTextUnit(kEnglish, unit);
        return text < 0x100 ? std::int32_t(text) : GuiFont::glyphCode(kEnglish, std::uint8_t(text >> 8), std::uint8_t(text));
    }

    std::filesystem::path dir_;
    std::vector<std::uint8_t> sheet_, big_, small_;
    std::uint32_t width_ = 0, height_ = 0;
    GuiFont bigFont_, smallFont_;
};

TEST_F(FontSheet, EveryCellHasItsOwnRectangleAndEveryInkedTexelBelongsToOne) {
    ASSERT_EQ(width_, 512u);
    std::vector<GuiGlyphRect> rects;
    for (const GuiFont* font : {&bigFont_, &smallFont_}) {
        for (std::int32_t c = 0x21; c < 0x100; ++c) {
            const GuiGlyphRect r = GuiFont::glyphRect(*font, c, kEnglish);
            if (r.isEmpty()) continue;
            EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= std::int32_t(width_) && r.y1 <= std::int32_t(height_)) << c;
            rects.push_back(r);
        }
        // The full-width space (code 256) and the hollow square (0x81A0) are in the map.
        EXPECT_FALSE(GuiFont::isMissingInMap(*font, 256));
        const std::int32_t square = GuiFont::glyphCode(kEnglish, 0x81, 0xA0);
        EXPECT_FALSE(GuiFont::isMissingInMap(*font, square));
        const GuiGlyphRect r = GuiFont::glyphRect(*font, square, kEnglish);
        EXPECT_GT(ink(r), 128u);
        std::int32_t twoByte = 0;
        for (std::int32_t c = 256; c < 256 + std::int32_t(font->mapCount); ++c) {
            if (GuiFont::isMissingInMap(*font, c)) continue;
            const GuiGlyphRect g = GuiFont::glyphRect(*font, c, kEnglish);
            EXPECT_TRUE(g.x0 >= 0 && g.y0 >= 0 && g.x1 <= std::int32_t(width_) && g.y1 <= std::int32_t(height_)) << c;
            ++twoByte;
            // The icons and marks without a stand-in of their own share one cell (kept once).
            const auto inLead = [&](std::uint8_t lead) {
                return c >= GuiFont::glyphCode(kEnglish, lead, 0x40) && c <= GuiFont::glyphCode(kEnglish, lead, 0x7E);
            };
            const bool icon = inLead(0xF0) || inLead(0xF2);
            const auto same = [&](const GuiGlyphRect& o) { return o.x0 == g.x0 && o.y0 == g.y0 && o.x1 == g.x1 && o.y1 == g.y1; };
            if (!icon || std::none_of(rects.begin(), rects.end(), same)) rects.push_back(g);
        }
        // Signs, full-width letters, kana, Greek and Cyrillic.
        EXPECT_GT(twoByte, 500);
        // A glyph the sheet lacks shows the hollow square.
        const GuiGlyphRect missing = GuiFont::glyphRect(*font, GuiFont::glyphCode(kEnglish, 0x88, 0x9F), kEnglish);
        EXPECT_EQ(missing.x0, r.x0);
        EXPECT_EQ(missing.y0, r.y0);
    }
    // Outlined text draws each glyph two texels wider all round and looks two more out for its
    // hem: glyphs closer than that (and a texel of filtering) show in each other's outline.
    constexpr std::int32_t kGap = 6;
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const GuiGlyphRect& a = rects[i];
            const GuiGlyphRect& b = rects[j];
            const bool apart =
                a.x1 + kGap <= b.x0 || b.x1 + kGap <= a.x0 || a.y1 + kGap <= b.y0 || b.y1 + kGap <= a.y0;
            ASSERT_TRUE(apart) << "rectangles " << i << " and " << j << " are closer than " << kGap << " texels";
        }
    for (std::uint32_t y = 0; y < height_; ++y)
        for (std::uint32_t x = 0; x < width_; ++x) {
            const std::uint32_t t = texel(x, y);
            ASSERT_EQ(t, (t & 0xFF) * 0x01010101u) << "every channel carries the coverage";
            if (!(t & 0xFF)) continue;
            const bool inside = std::any_of(rects.begin(), rects.end(), [&](const GuiGlyphRect& r) {
                return std::int32_t(x) >= r.x0 && std::int32_t(x) < r.x1 && std::int32_t(y) >= r.y0 &&
                       std::int32_t(y) < r.y1;
            });
            ASSERT_TRUE(inside) << "ink outside every glyph at " << x << ", " << y;
        }
}

TEST_F(FontSheet, GlyphsCarryTheirShapesSizesAndSpacing) {
    for (const GuiFont* font : {&bigFont_, &smallFont_}) {
        EXPECT_EQ(font->singleByteHeight, font->cell);
        EXPECT_LE(font->ascent + font->descent, font->cell);
        for (char c = '!'; c <= '~'; ++c) EXPECT_GT(ink(GuiFont::glyphRect(*font, c, kEnglish)), 128u) << c;
        const gui::GuiGlyphMetrics space = GuiFont::glyphMetrics(*font, ' ', kEnglish);
        EXPECT_EQ(space.width, 0);
        EXPECT_GT(space.advance(), 0);
        EXPECT_LT(GuiFont::glyphMetrics(*font, 'i', kEnglish).advance(), GuiFont::glyphMetrics(*font, 'W', kEnglish).advance());
    }
    // Kana are two-byte glyphs of the sheet; a kanji (0x889F) is not, and shows the square.
    const std::int32_t square = GuiFont::glyphCode(kEnglish, 0x81, 0xA0);
    for (const GuiFont* font : {&bigFont_, &smallFont_}) {
        const std::int32_t a = GuiFont::glyphCode(0, 0x82, 0xA0);
        EXPECT_FALSE(GuiFont::isMissingInMap(*font, a));
        EXPECT_GT(ink(GuiFont::glyphRect(*font, a, 0)), 128u);
        EXPECT_NE(GuiFont::glyphRect(*font, a, 0).x0 + 1000 * GuiFont::glyphRect(*font, a, 0).y0,
                  GuiFont::glyphRect(*font, square, 0).x0 + 1000 * GuiFont::glyphRect(*font, square, 0).y0);
        EXPECT_TRUE(GuiFont::isMissingInMap(*font, GuiFont::glyphCode(0, 0x88, 0x9F)));
        // The icons the demo's screens write (lead 0xF2) are drawn from stand-ins: the items'
        // menu icon 0 from the diamond, the monster list's complete mark 36 from the star,
        // money 51 from the bullseye, the roles' icons from shapes of their own; every other
        // icon shares one cell, a middle dot, as every other mark does. None shows the square.
        const struct {
            std::int32_t icon;
            std::uint8_t trail;  // the stand-in's Shift-JIS trail of lead 0x81
        } kIcons[] = {{0, 0x9F}, {36, 0x9A}, {51, 0x9D}, {34, 0xA3}, {35, 0x9C},
                      {37, 0xA1}, {38, 0xA5}, {39, 0x9E}, {1, 0x45}, {50, 0x45}, {62, 0x45}};
        auto cellOf = [&](std::int32_t code) {
            const gui::GuiGlyphRect r = GuiFont::glyphRect(*font, code, kEnglish);
            return std::pair(r.x0, r.y0);
        };
        for (const auto& icon : kIcons) {
            SCOPED_TRACE(icon.icon);
            const std::int32_t mark = GuiFont::glyphCode(kEnglish, 0xF2, std::uint8_t(0x40 + icon.icon));
            const std::int32_t standIn = GuiFont::glyphCode(0, 0x81, icon.trail);
            ASSERT_FALSE(GuiFont::isMissingInMap(*font, mark));
            EXPECT_GT(ink(GuiFont::glyphRect(*font, mark, kEnglish)), 128u);
            EXPECT_EQ(ink(GuiFont::glyphRect(*font, mark, kEnglish)), ink(GuiFont::glyphRect(*font, standIn, 0)));
            EXPECT_NE(cellOf(mark), cellOf(square));
        }
        const std::int32_t dot = GuiFont::glyphCode(kEnglish, 0xF2, 0x41);
        for (const std::int32_t icon : {2, 33, 40, 50, 52, 62})
            EXPECT_EQ(cellOf(GuiFont::glyphCode(kEnglish, 0xF2, std::uint8_t(0x40 + icon))), cellOf(dot)) << icon;
        // And so do the marks (lead 0xF0).
        for (const std::int32_t mark : {0, 28, 62})
            EXPECT_EQ(cellOf(GuiFont::glyphCode(kEnglish, 0xF0, std::uint8_t(0x40 + mark))), cellOf(dot)) << mark;
        for (const std::int32_t icon : {34, 35, 37, 38, 39})
            EXPECT_NE(cellOf(GuiFont::glyphCode(kEnglish, 0xF2, std::uint8_t(0x40 + icon))), cellOf(dot)) << icon;
        // The style values' signs (physical attack and magic icons 26 and 27, the gauge
        // recovery's mark 29) are inked cells of their own.
        const std::int32_t signs[3] = {GuiFont::glyphCode(kEnglish, 0xF2, 0x40 + 26),
                                       GuiFont::glyphCode(kEnglish, 0xF2, 0x40 + 27),
                                       GuiFont::glyphCode(kEnglish, 0xF0, 0x40 + 29)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(ink(GuiFont::glyphRect(*font, signs[i], kEnglish)), 128u) << i;
            EXPECT_NE(cellOf(signs[i]), cellOf(dot)) << i;
            EXPECT_NE(cellOf(signs[i]), cellOf(signs[(i + 1) % 3])) << i;
        }
    }
    // The small font is drawn at half the size of the large one.
    const std::int32_t big = inkRows(GuiFont::glyphRect(bigFont_, 'H', kEnglish));
    const std::int32_t small = inkRows(GuiFont::glyphRect(smallFont_, 'H', kEnglish));
    EXPECT_NEAR(double(big) / small, 2.0, 0.3);
    // An accented letter of the Latin row is a glyph of its own, not its base letter.
    const GuiGlyphRect e = GuiFont::glyphRect(bigFont_, 'e', kEnglish);
    const GuiGlyphRect acute = GuiFont::glyphRect(bigFont_, code(u'\u00E9'), kEnglish);
    EXPECT_GT(ink(acute), 128u);
    EXPECT_NE(acute.x0, e.x0);
    EXPECT_GT(inkRows(acute), inkRows(e));
}

// `vireo-pack fontext`: the extension sheet of an 18-pixel font for a list of characters, read
// back through the font bound to the metrics of the same font's main sheet.
TEST(FontExtension, ListedCharactersDrawFromTheirCellsInListOrder) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vireo_font_extension_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + "_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    // Kanji the main sheet lacks, a kana it holds, a repeat and ASCII (which the list skips).
    {
        std::ofstream list(dir / "chars.txt", std::ios::binary);
        list << "# comment\n\xE8\xAA\xAD\xE6\xB8\x88 \xE3\x81\x82\xE8\xAA\xAD\xE4\xB8\xAD\n";
    }
    const std::string font = VIREO_FONT;
    const std::string main = std::string(VIREO_PACK) + " fontsheet " + font + " " + (dir / "m.txb").string() + " 18:" +
                             (dir / "m.bin").string();
    const std::string ext = std::string(VIREO_PACK) + " fontext " + font + " " + (dir / "x.txb").string() + " 18 " +
                            (dir / "x.bin").string() + " " + (dir / "chars.txt").string();
    ASSERT_EQ(std::system(main.c_str()), 0) << main;
    ASSERT_EQ(std::system(ext.c_str()), 0) << ext;
    const std::vector<std::uint8_t> metrics = readAll(dir / "m.bin"), item = readAll(dir / "x.bin");
    const std::vector<std::uint8_t> mainSheet = readAll(dir / "m.txb"), sheet = readAll(dir / "x.txb");
    std::filesystem::remove_all(dir);

    GuiFont f;
    ASSERT_TRUE(GuiFont::attachMetrics(f, metrics.data(), std::uint32_t(metrics.size()), false, 0));
    ASSERT_TRUE(GuiFont::attachExtension(f, item.data(), std::uint32_t(item.size())));
    // 読, 済, あ, 中: the repeat and the ASCII are left out; 21 columns of 18 pixels and a
    // margin of 6 fit 512.
    ASSERT_EQ(f.extensionCount, 4u);
    EXPECT_EQ(f.extensionColumns, 21u);
    ASSERT_GT(sheet.size(), 48u + 128u);
    const std::uint8_t* dds = sheet.data() + 48;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(dds), 4), "DDS ");
    const std::uint32_t height = le32(dds + 12), width = le32(dds + 16);
    ASSERT_EQ(width, 512u);
    ASSERT_EQ(sheet.size(), 48u + 128u + 4ull * width * height);
    const std::uint32_t mainWidth = le32(mainSheet.data() + 48 + 16);
    auto at = [](const std::vector<std::uint8_t>& s, std::uint32_t w, std::int32_t x, std::int32_t y) {
        return le32(s.data() + 176 + 4 * (std::size_t(y) * w + std::size_t(x))) & 0xFF;
    };
    auto jp = [](std::uint8_t lead, std::uint8_t trail) { return GuiFont::glyphCode(0, lead, trail); };
    const std::int32_t codes[4] = {jp(0x93, 0xC7), jp(0x8D, 0xCF), jp(0x82, 0xA0), jp(0x92, 0x86)};
    for (std::int32_t i = 0; i < 4; ++i) {
        const GuiGlyphRect r = GuiFont::extensionRect(f, codes[i], 0);
        EXPECT_EQ(r.x0, 6 + 24 * i) << i;
        EXPECT_EQ(r.y0, 6) << i;
        EXPECT_EQ(r.x1 - r.x0, 18) << i;
        std::uint32_t most = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x) most = std::max(most, at(sheet, width, x, y));
        EXPECT_GT(most, 128u) << i;
    }
    // The kana is drawn exactly as in the main sheet; a kanji not listed has no extension cell.
    const GuiGlyphRect inMain = GuiFont::glyphRect(f, codes[2], 0), inExt = GuiFont::extensionRect(f, codes[2], 0);
    for (std::int32_t y = 0; y < 18; ++y)
        for (std::int32_t x = 0; x < 18; ++x)
            ASSERT_EQ(at(mainSheet, mainWidth, inMain.x0 + x, inMain.y0 + y), at(sheet, width, inExt.x0 + x, inExt.y0 + y))
                << x << ", " << y;
    EXPECT_TRUE(GuiFont::extensionRect(f, jp(0x88, 0x9F), 0).isEmpty());
    // Nothing is inked outside the four cells.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            if (!at(sheet, width, std::int32_t(x), std::int32_t(y))) continue;
            ASSERT_TRUE(y >= 6 && y < 24 && x >= 6 && x < 6 + 24 * 4 && (x - 6) % 24 < 18) << x << ", " << y;
        }
}

// `vireo-pack buttonsheet`: both button sheets hold every rectangle the font's button glyphs
// draw from, labelled, and nothing outside them.
TEST(ButtonSheet, EveryButtonQuadDrawsFromInkAndNothingLiesOutsideThem) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vireo_button_sheet_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + "_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string command = std::string(VIREO_PACK) + " buttonsheet " + VIREO_FONT + " " +
                                (dir / "a.txb").string() + " " + (dir / "b.txb").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::uint8_t> sheets[2] = {readAll(dir / "a.txb"), readAll(dir / "b.txb")};
    std::filesystem::remove_all(dir);
    for (const auto& sheet : sheets) {
        ASSERT_EQ(sheet.size(), 48u + 128u + 4u * 256u * 256u);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(sheet.data() + 48), 4), "DDS ");
        EXPECT_EQ(le32(sheet.data() + 48 + 12), 256u);
        EXPECT_EQ(le32(sheet.data() + 48 + 16), 256u);
    }
    auto texel = [&](int s, std::int32_t x, std::int32_t y) { return le32(sheets[s].data() + 176 + 4 * (y * 256 + x)); };
    struct Box {
        std::int32_t x0, y0, x1, y1;
    };
    auto boxOf = [](const gui::GuiGlyphVertex* q) {
        float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
        for (int i = 0; i < 4; ++i) {
            u0 = std::min(u0, q[i].u), u1 = std::max(u1, q[i].u), v0 = std::min(v0, q[i].v), v1 = std::max(v1, q[i].v);
        }
        return Box{std::int32_t(u0 * 256 + 0.5f), std::int32_t(v0 * 256 + 0.5f), std::int32_t(u1 * 256 + 0.5f),
                   std::int32_t(v1 * 256 + 0.5f)};
    };
    std::vector<Box> boxes;
    Box pictures[33];
    for (std::int32_t index = 0; index <= 32; ++index) {
        gui::GuiGlyphVertex quads[16];
        const std::int32_t n = GuiFont::emitButtonGlyph(quads, index, 0, 0);
        for (std::int32_t q = 0; q < n; q += 4) boxes.push_back(boxOf(quads + q));
        pictures[index] = boxOf(quads);
    }
    // Opaque somewhere in every rectangle, in both sheets.
    for (int s = 0; s < 2; ++s)
        for (const Box& b : boxes) {
            std::uint32_t alpha = 0;
            for (std::int32_t y = b.y0; y < b.y1; ++y)
                for (std::int32_t x = b.x0; x < b.x1; ++x) alpha = std::max(alpha, texel(s, x, y) >> 24);
            EXPECT_EQ(alpha, 255u) << s << ": " << b.x0 << ", " << b.y0;
        }
    // Transparent outside them.
    for (int s = 0; s < 2; ++s)
        for (std::int32_t y = 0; y < 256; ++y)
            for (std::int32_t x = 0; x < 256; ++x) {
                if (!(texel(s, x, y) >> 24)) continue;
                const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                    return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
                });
                ASSERT_TRUE(inside) << s << ": " << x << ", " << y;
            }
    // A picture's white label: the face buttons differ from each other and between the sheets;
    // the stick, labelled alike in both, is the same.
    auto same = [&](int s, const Box& a, int t, const Box& b) {
        for (std::int32_t y = 0; y < a.y1 - a.y0; ++y)
            for (std::int32_t x = 0; x < a.x1 - a.x0; ++x)
                if (texel(s, a.x0 + x, a.y0 + y) != texel(t, b.x0 + x, b.y0 + y)) return false;
        return true;
    };
    auto whiteTexels = [&](int s, const Box& b) {
        std::int32_t n = 0;
        for (std::int32_t y = b.y0; y < b.y1; ++y)
            for (std::int32_t x = b.x0; x < b.x1; ++x)
                n += (texel(s, x, y) & 0xFF) > 200 && (texel(s, x, y) >> 24) == 255;
        return n;
    };
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_GT(whiteTexels(0, pictures[i]), 20) << i;
        EXPECT_GT(whiteTexels(1, pictures[i]), 20) << i;
        EXPECT_FALSE(same(0, pictures[i], 1, pictures[i])) << i;
        if (i) {
            EXPECT_FALSE(same(0, pictures[0], 0, pictures[i])) << i;
        }
    }
    EXPECT_TRUE(same(0, pictures[14], 1, pictures[14]));
}

// The keyboard's key-cap sheet: every key code the key-name table names has an opaque cap with
// a light label in the cell the GUI draws its key glyph from, the caps of different keys differ,
// and nothing lies outside the cells.
TEST(KeySheet, EveryNamedKeyHasItsCapInTheCellTheGlyphsDrawFrom) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vireo_key_sheet_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + "_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string command = std::string(VIREO_PACK) + " keysheet " + VIREO_FONT + " " + (dir / "k.txb").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::uint8_t> sheet = readAll(dir / "k.txb");
    const std::string refused = std::string(VIREO_PACK) + " keysheet " + dir.string() + " " + (dir / "x.txb").string() +
                                " 2> /dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0) << "a folder is no font";
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txb"));
    std::filesystem::remove_all(dir);
    constexpr std::int32_t kSize = 512;
    ASSERT_EQ(sheet.size(), 48u + 128u + 4u * kSize * kSize);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(sheet.data() + 48), 4), "DDS ");
    EXPECT_EQ(le32(sheet.data() + 48 + 12), std::uint32_t(kSize));
    EXPECT_EQ(le32(sheet.data() + 48 + 16), std::uint32_t(kSize));
    auto texel = [&](std::int32_t x, std::int32_t y) { return le32(sheet.data() + 176 + 4 * (y * kSize + x)); };
    struct Cell {
        std::int32_t x0, y0, x1, y1;
    };
    auto cellOf = [](std::uint32_t code) {
        const gui::util::KeyCapRect r = gui::util::keyCapTexRect(code);
        return Cell{std::int32_t(r.left * kSize + 0.5f), std::int32_t(r.top * kSize + 0.5f),
                    std::int32_t(r.right * kSize + 0.5f), std::int32_t(r.bottom * kSize + 0.5f)};
    };
    std::vector<bool> named(256, false);
    const io::keyboard::DikName* keys = io::keyboard::dikNameTable();
    for (std::uint32_t row = 0; row < io::keyboard::kDikNameCount; ++row) named[keys[row].code & 0xFF] = true;
    std::vector<std::vector<std::uint32_t>> caps;
    for (std::uint32_t code = 1; code < 256; ++code) {
        if (!named[code]) continue;
        const Cell c = cellOf(code);
        std::int32_t white = 0;
        std::vector<std::uint32_t> cap;
        for (std::int32_t y = c.y0; y < c.y1; ++y)
            for (std::int32_t x = c.x0; x < c.x1; ++x) {
                cap.push_back(texel(x, y));
                white += (texel(x, y) >> 24) == 255 && (texel(x, y) & 0xFF) > 128;
            }
        EXPECT_EQ(texel((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2) >> 24, 255u) << std::hex << code;
        EXPECT_GT(white, 3) << "no label on key " << std::hex << code;
        caps.push_back(cap);
    }
    ASSERT_GT(caps.size(), 100u);
    // The decide and cancel keys of the built-in layout (Return, Backspace) read apart.
    const Cell ret = cellOf(0x1C), back = cellOf(0x0E);
    bool differ = false;
    for (std::int32_t y = 0; y < ret.y1 - ret.y0; ++y)
        for (std::int32_t x = 0; x < ret.x1 - ret.x0; ++x)
            differ = differ || texel(ret.x0 + x, ret.y0 + y) != texel(back.x0 + x, back.y0 + y);
    EXPECT_TRUE(differ);
    for (std::int32_t y = 0; y < kSize; ++y)
        for (std::int32_t x = 0; x < kSize; ++x) {
            if (!(texel(x, y) >> 24)) continue;
            const std::uint32_t code = std::uint32_t(((y - 1) / 20) << 4 | ((x - 1) / 20));
            const Cell c = cellOf(code & 0xFF);
            const bool inside = x >= 1 && y >= 1 && (x - 1) / 20 < 16 && (y - 1) / 20 < 16 && named[code & 0xFF] &&
                                x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
            ASSERT_TRUE(inside) << x << ", " << y;
        }
}

// Korean, Simplified and Traditional Chinese sheets from WenQuanYi Micro Hei: metrics in the
// language's map layout, glyph 256 on the grid's first cell, the language's set found on the
// sheet (its hollow square and full-width space among it) and nothing else, every glyph in a
// rectangle of its own.
TEST(FontSheetLanguages, EachLanguageWritesItsOwnMapLayout) {
    struct Case {
        std::int32_t language;
        std::uint16_t hollow, space, inSet, outside;
        std::int32_t atLeast;  // two-byte glyphs the font has of the set
    };
    const Case cases[] = {
        {8, 0xA1E0, 0xA1A1, 0xB1A1, 0xB3AA, 400},
        {9, 0xA1F5, 0xA1A1, 0xB1B1, 0xD6D0, 400},
        {10, 0xA1BC, 0xA140, 0xA4A4, 0xB0EA, 500},
    };
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vireo_font_sheet_languages_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string command = std::string(VIREO_PACK) + " fontsheet -l " + std::to_string(c.language) +
                                    " " + VIREO_CJK_FONT + " " + (dir / "s.txb").string() +
                                    " 18:" + (dir / "m.bin").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<std::uint8_t> sheet = readAll(dir / "s.txb");
        const std::vector<std::uint8_t> metrics = readAll(dir / "m.bin");
        ASSERT_GT(sheet.size(), 48u + 128u);
        const std::uint32_t height = le32(sheet.data() + 48 + 12), width = le32(sheet.data() + 48 + 16);
        const auto coverage = [&](std::int32_t x, std::int32_t y) {
            return sheet[176 + 4 * (std::size_t(y) * width + std::size_t(x))];
        };
        GuiFont font;
        ASSERT_TRUE(GuiFont::attachMetrics(font, metrics.data(), std::uint32_t(metrics.size()), false, c.language));
        EXPECT_EQ(font.mapCount, GuiFont::mapSize(c.language));
        // The Japanese and Western layout's item is smaller than any of these.
        GuiFont western;
        ASSERT_TRUE(GuiFont::attachMetrics(western, metrics.data(), std::uint32_t(metrics.size()), false, kEnglish));
        EXPECT_LT(western.mapCount, font.mapCount);
        const auto codeOf = [&](std::uint16_t bytes) {
            return GuiFont::glyphCode(c.language, std::uint8_t(bytes >> 8), std::uint8_t(bytes));
        };
        const GuiGlyphRect first = GuiFont::glyphRect(font, 256, c.language);
        EXPECT_EQ(first.x0, 6);  // the first cell, past the sheet's margin
        EXPECT_EQ(first.y0, 6);
        for (const std::uint16_t present : {c.hollow, c.space, c.inSet})
            EXPECT_FALSE(GuiFont::isMissingInMap(font, codeOf(present))) << std::hex << present;
        EXPECT_TRUE(GuiFont::isMissingInMap(font, codeOf(c.outside)));
        std::vector<GuiGlyphRect> rects;
        for (std::int32_t code = 256; code < 256 + std::int32_t(font.mapCount); ++code) {
            if (GuiFont::isMissingInMap(font, code)) continue;
            const GuiGlyphRect r = GuiFont::glyphRect(font, code, c.language);
            ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= std::int32_t(width) && r.y1 <= std::int32_t(height)) << code;
            rects.push_back(r);
        }
        EXPECT_GE(std::int32_t(rects.size()), c.atLeast);
        std::int32_t inked = 0;
        for (const GuiGlyphRect& r : rects) {
            std::uint8_t most = 0;
            for (std::int32_t y = r.y0; y < r.y1; ++y)
                for (std::int32_t x = r.x0; x < r.x1; ++x) most = std::max(most, coverage(x, y));
            inked += most > 0;
        }
        // Every glyph carries ink but the spaces and the few the font draws blank.
        EXPECT_GE(inked, std::int32_t(rects.size()) - 8);
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const GuiGlyphRect& a = rects[i];
                const GuiGlyphRect& b = rects[j];
                ASSERT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << i << " " << j;
            }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vireo::pack::test
