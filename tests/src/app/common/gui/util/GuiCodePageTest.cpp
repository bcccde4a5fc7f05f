// The code-page tables of code pages 949, 936 and 950, written from glibc's iconv and read
// back: every two-byte code decodes as iconv decodes it and encodes back to a code of the
// same character; damaged items are refused.
#include <app/common/gui/util/GuiCodePage.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <writers/CodePageWriter.h>

#include "KvqWriter.h"

#include <string>
#include <vector>

#include "../GuiFixture.h"

extern "C" int GuiCodePageFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

using util::CodePageTable;

class GuiCodePageTest : public GuiHeapTest {
protected:
    static const std::vector<std::uint8_t>& item(std::int32_t page) {
        static std::vector<std::uint8_t> items[3];
        if (items[page].empty()) {
            std::string error;
            EXPECT_TRUE(writers::buildCodePageTable(page, &items[page], &error)) << error;
        }
        return items[page];
    }
};

TEST_F(GuiCodePageTest, EveryCodeDecodesAsIconvAndEncodesBack) {
    for (std::int32_t page : {0, 1, 2}) {
        SCOPED_TRACE(page);
        CodePageTable table;
        ASSERT_TRUE(
            table.load(CodePageTable::Page(page), item(page).data(), std::uint32_t(item(page).size())));
        std::int32_t checked = 0, wrong = 0, unconvertible = 0;
        for (std::uint16_t code : writers::codePageTableCodes(page)) {
            const std::uint16_t expected = writers::iconvDecode(page, code);
            const std::uint16_t unit = table.decode(code);
            if (unit != expected && ++wrong < 5)
                ADD_FAILURE() << std::hex << code << ": " << unit << " not " << expected;
            if (unit == 0) {
                ++unconvertible;
                continue;
            }
            if (unit < 0x80) continue;
            const std::uint32_t back = table.encode(unit);
            if (table.decode(back) != unit && ++wrong < 5)
                ADD_FAILURE() << std::hex << code << " encodes to " << back;
            ++checked;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(checked, 13000);
        EXPECT_GT(unconvertible, 0);
    }
}

TEST_F(GuiCodePageTest, LatinRowPenCodesAndTrailsOutsideTheTables) {
    CodePageTable kr, ch, none;
    ASSERT_TRUE(kr.load(CodePageTable::kCp949, item(0).data(), std::uint32_t(item(0).size())));
    ASSERT_TRUE(ch.load(CodePageTable::kCp950, item(2).data(), std::uint32_t(item(2).size())));
    EXPECT_EQ(kr.decode(0x80C8), 0x00E9);
    EXPECT_EQ(kr.decode(0x8040), 0x20AC);
    EXPECT_EQ(kr.decode(0x8081), 0);
    EXPECT_EQ(kr.decode(0x8080), 0x00BF);
    EXPECT_EQ(kr.decode(0x804D), 0x008D);
    EXPECT_EQ(kr.decode(0xFF45), 0xFD45);
    EXPECT_EQ(kr.encode(0xFD45), 0xFF45u);
    EXPECT_EQ(kr.encode('A'), std::uint32_t('A'));
    EXPECT_EQ(kr.decode(0xB0A1), 0xAC00);
    EXPECT_EQ(kr.encode(0xAC00), 0xB0A1u);
    EXPECT_EQ(kr.decode(0xC741), 0);  // past table C's leads
    EXPECT_EQ(ch.decode(0xA490), 0);
    EXPECT_EQ(ch.decode(0x9040), 0);
    // Not loaded: the Latin row and pen codes still convert, nothing else does.
    EXPECT_EQ(none.decode(0x80C8), 0x00E9);
    EXPECT_EQ(none.decode(0xB0A1), 0);
    EXPECT_EQ(none.encode(0xAC00), 0u);
}

TEST_F(GuiCodePageTest, DamagedItemsAreRefused) {
    const std::vector<std::uint8_t>& good = item(1);
    const std::uint32_t lists = 6;
    const std::uint32_t L = std::uint32_t(good[2]) << 8 | good[3];
    const std::uint32_t V = std::uint32_t(good[4]) << 8 | good[5];
    const std::uint32_t offsets = lists + L + 2 * V;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"no header", std::vector<std::uint8_t>(good.begin(), good.begin() + 5)});
    std::vector<std::uint8_t> bigL = good;
    bigL[2] = 0x7F;
    cases.push_back({"trail lists past the end", bigL});
    // The first row with a list: its offset moved past the lists.
    std::vector<std::uint8_t> badList = good;
    for (std::uint32_t h = 0; h < 256; ++h) {
        if (good[offsets + 2 * h] == 0xFF || good[offsets + 1024 + h] == 0) continue;
        badList[offsets + 2 * h] = std::uint8_t(L >> 8);
        badList[offsets + 2 * h + 1] = std::uint8_t(L);
        break;
    }
    cases.push_back({"a list past the lists", badList});
    std::vector<std::uint8_t> badValues = good;
    for (std::uint32_t h = 0; h < 256; ++h) {
        if (good[offsets + 512 + 2 * h] == 0xFF) continue;
        badValues[offsets + 512 + 2 * h] = std::uint8_t(V >> 8);
        badValues[offsets + 512 + 2 * h + 1] = std::uint8_t(V);
        break;
    }
    cases.push_back({"values past the values", badValues});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> input{1};
        input.insert(input.end(), c.bytes.begin(), c.bytes.end());
        GuiCodePageFuzzEntry(input.data(), input.size());
        reports();
        CodePageTable table;
        EXPECT_FALSE(table.load(CodePageTable::kCp936, c.bytes.data(), std::uint32_t(c.bytes.size())));
        EXPECT_FALSE(table.isLoaded());
        EXPECT_EQ(count(reports(), "code-page table"), 1);
        EXPECT_EQ(table.decode(0xB0A1), 0);
    }
}

TEST_F(GuiCodePageTest, TablesLoadOncePerCodePageFromTheFontPack) {
    std::vector<std::uint8_t> package;
    std::string error;
    ASSERT_TRUE(pack::buildTypedXkq({{"cp949", "", item(0), ""}, {"cp950", "", item(2), ""}}, &package, &error))
        << error;
    util::testing::unloadCodePageTables();
    EXPECT_EQ(util::codePageTable(0), nullptr);
    EXPECT_FALSE(util::loadCodePageTables(0, package.data(), std::uint32_t(package.size())));
    EXPECT_TRUE(util::loadCodePageTables(8, package.data(), std::uint32_t(package.size())));
    EXPECT_EQ(util::codePageTable(8)->decode(0xB0A1), 0xAC00);
    EXPECT_FALSE(util::loadCodePageTables(9, package.data(), std::uint32_t(package.size())));
    EXPECT_EQ(count(reports(), "code page cp936: no table"), 1);
    EXPECT_FALSE(util::codePageTable(9)->isLoaded());
    EXPECT_FALSE(util::loadCodePageTables(10, nullptr, 0));
    EXPECT_TRUE(util::loadCodePageTables(10, package.data(), std::uint32_t(package.size())));
    EXPECT_TRUE(util::loadCodePageTables(10, nullptr, 0));  // already loaded
    util::testing::unloadCodePageTables();
    EXPECT_FALSE(util::codePageTable(8)->isLoaded());
}

// The texts of Korean and Chinese go through the loaded tables: every code of a page as one
// text to UTF-16 and back gives the text again, and what a page lacks takes its square.
TEST_F(GuiCodePageTest, TextsOfTheAsianLanguagesConvertThroughTheLoadedTables) {
    std::vector<std::uint8_t> package;
    std::string error;
    ASSERT_TRUE(pack::buildTypedXkq(
        {{"cp949", "", item(0), ""}, {"cp936", "", item(1), ""}, {"cp950", "", item(2), ""}}, &package, &error))
        << error;
    util::testing::unloadCodePageTables();
    for (std::int32_t language : {8, 9, 10}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(util::loadCodePageTables(language, package.data(), std::uint32_t(package.size())));
        std::string text;
        for (std::uint16_t code : writers::codePageTableCodes(language - 8)) {
            if (code < 0x100 || writers::iconvDecode(language - 8, code) == 0) continue;
            const char16_t unit = util::decodeTextCode(language, code);
            if (util::decodeTextCode(language, util::encodeTextUnit(language, unit)) != unit) continue;  // shared units
            if (util::encodeTextUnit(language, unit) != code) continue;
            text += char(code >> 8);
            text += char(code & 0xFF);
        }
        ASSERT_GT(text.size(), 20000u);
        std::u16string wide(text.size() / 2 + 1, u'\0');
        ASSERT_EQ(util::textToWide(wide.data(), text.c_str(), language), std::int32_t(text.size() / 2));
        std::string back(text.size() + 1, '\0');
        ASSERT_EQ(util::wideToText(back.data(), wide.c_str(), language), std::int32_t(text.size()));
        EXPECT_EQ(back.substr(0, text.size()), text);
    }
    char16_t wide[4];
    util::textToWide(wide, "\xa4\x90", 10);  // a cp950 trail outside its table
    EXPECT_EQ(wide[0], util::kUnconvertibleUnit);
    char out[4];
    util::wideToText(out, u"\u0e01", 9);
    EXPECT_EQ(std::string(out), "\xa1\xf5");
    util::testing::unloadCodePageTables();
}

}  // namespace
}  // namespace vireo::gui::test
