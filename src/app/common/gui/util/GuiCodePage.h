// The code-page tables of Korean, Simplified and Traditional Chinese (code pages 949, 936
// and 950; items "cp949", "cp936" and "cp950" of the "font" pack, CodePageTableFormat.txt),
// read in place. Every part is checked against the item's size when it is taken: a damaged
// item is refused with one report and the code page stays unloaded, converting every
// two-byte code to 0. 0 means "unconvertible" in both directions.
#pragma once
#include <cstdint>

namespace vireo::gui::util {

class CodePageTable {
public:
    enum Page : std::int32_t { kCp949 = 0, kCp936 = 1, kCp950 = 2 };
    static constexpr std::uint32_t kOffsetTablesSize = 1280;

    // Decode values the page's tables hold.
    static std::uint32_t decodeCount(Page page);

    // False (with one report, nothing kept) when a part of the item does not fit its size.
    bool load(Page page, const std::uint8_t* item, std::uint32_t size);
    bool isLoaded() const { return item_ != nullptr; }

    // A two-byte code (lead in the high byte) to UTF-16; codes below 0x100 map to themselves.
    std::uint16_t decode(std::uint32_t code) const;
    // UTF-16 to the code (below 0x100 one byte), 0 when the page has none.
    std::uint32_t encode(std::uint32_t unit) const;

private:
    std::uint32_t decodeAt(std::uint32_t index) const;

    Page page_ = kCp949;
    const std::uint8_t* item_ = nullptr;
    std::uint32_t trailBytes_ = 0;  // L
    std::uint32_t valueCount_ = 0;  // V
    const std::uint8_t* lists_ = nullptr;
    const std::uint8_t* values_ = nullptr;
    const std::uint8_t* listOffsets_ = nullptr;
    const std::uint8_t* valueOffsets_ = nullptr;
    const std::uint8_t* listLengths_ = nullptr;
    const std::uint8_t* decode_ = nullptr;
};

// The table of a language's code page: 8 Korean, 9 Simplified, 10 Traditional Chinese;
// null for the others.
const CodePageTable* codePageTable(std::int32_t language);
// Takes the item of the language's code page from the "font" package of size bytes (relocated
// here), once per code page; false when the language has none, the package or item is
// missing or damaged (the code page stays unloaded, with a report), true when loaded.
bool loadCodePageTables(std::int32_t language, std::uint8_t* package, std::uint32_t size);
namespace testing {
void unloadCodePageTables();
}

// The Windows-1252 character of a single byte of 0x80 or more (0x81, 0x8D, 0x8F, 0x90 and
// 0x9D stand for themselves).
std::uint16_t windows1252(std::uint8_t byte);
// A Latin-row trail byte as Windows-1252: t + 0x40 up to 0x7E, 0xBF for 0x80, t + 0x21 from
// 0x9F to 0xDE; 0 for any other trail. The code pages put the row at lead 0x80, the
// Shift-JIS-shaped texts at 0x85.
std::uint16_t latinRowUnit(std::uint32_t trail);

}  // namespace vireo::gui::util
