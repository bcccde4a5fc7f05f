/*
 * Converts between two-byte East Asian codes and UTF-16 through tables read directly from a font
 * pack item. loadCodePageTables finds the item for a language and load() checks its parts before
 * accepting it; decode() then computes an index into a flat array, while encode() looks up a row
 * by the character's high byte. The tables hold pointers into the package, so its memory must stay
 * in place while they are loaded.
 */
#include <app/common/gui/util/GuiCodePage.h>
#include <app/common/ds/Xkq.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui::util {

namespace {

std::uint32_t be16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 8 | p[1];
}
// The cast to 16 bits brings back the sign: 0xFFFF reads as -1. Negative offsets carry meaning in
// the row tables.
std::int32_t signedBe16(const std::uint8_t* p) {
    return std::int16_t(be16(p));
}

constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Columns of the Korean tables B and C: trails 0x41-0x5A, 0x61-0x7A, then 0x81 and up.
std::int32_t koreanColumn(std::uint32_t trail) {
    if (trail >= 0x41 && trail <= 0x5A) return std::int32_t(trail - 0x41);
    if (trail >= 0x61 && trail <= 0x7A) return std::int32_t(trail - 0x61 + 26);
    if (trail >= 0x81 && trail <= 0xFE) return std::int32_t(trail - 0x81 + 52);
    return -1;
}

}  // namespace

std::uint16_t windows1252(std::uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

std::uint32_t CodePageTable::decodeCount(Page page) {
    switch (page) {
        case kCp949:
            // Three sections in the order decode() expects: 94 rows of 94, 32 rows of 178 for
            // leads 0x81 to 0xA0, and 38 rows of 84 for leads 0xA1 to 0xC6, 17724 values in all.
            return 94 * 94 + 32 * 178 + 38 * 84;
        case kCp936:
            return 126 * 190;
        case kCp950:
            return 94 * 157;
    }
    return 0;
}

bool CodePageTable::load(Page page, const std::uint8_t* item, std::uint32_t size) {
    // Cleared first and set again as the last step, so a refused item leaves the table unloaded
    // even if it held another one before.
    item_ = nullptr;
    page_ = page;
    const char* why = nullptr;
    std::uint64_t need = 6;
    if (!item || size < need) {
        why = "no header";
    } else {
        trailBytes_ = be16(item + 2);
        valueCount_ = be16(item + 4);
        need +=
            std::uint64_t(trailBytes_) + 2ull * valueCount_ + kOffsetTablesSize + 2ull * decodeCount(page);
        if (need > size) why = "its parts run past its end";
    }
    if (!why) {
        // The parts follow each other without gaps: trail lists, values, two tables of 256 signed
        // offsets, 256 list lengths, then the decode values.
        lists_ = item + 6;
        values_ = lists_ + trailBytes_;
        listOffsets_ = values_ + 2 * valueCount_;
        valueOffsets_ = listOffsets_ + 512;
        listLengths_ = valueOffsets_ + 512;
        decode_ = listLengths_ + 256;
        // Checks each row once for the high byte h. A negative value offset means that the page
        // has no characters there; a negative list offset means a full row of 256 values;
        // otherwise the row is a list of low bytes with one value for each.
        for (std::uint32_t h = 0; h < 256 && !why; ++h) {
            const std::int32_t list = signedBe16(listOffsets_ + 2 * h);
            const std::int32_t value = signedBe16(valueOffsets_ + 2 * h);
            const std::uint32_t length = listLengths_[h];
            if (value < 0) continue;
            if (list < 0) {
                if (std::uint32_t(value) + 256 > valueCount_) why = "a row's values run past the values";
            } else if (std::uint32_t(list) + length > trailBytes_) {
                why = "a trail list runs past the lists";
            } else if (std::uint32_t(value) + length > valueCount_) {
                why = "a list's values run past the values";
            }
        }
    }
    if (why) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0,
                         "[GUI] code-page table %d of %u bytes is refused: %s", std::int32_t(page), size,
                         why);
        return false;
    }
    item_ = item;
    return true;
}

std::uint32_t CodePageTable::decodeAt(std::uint32_t index) const {
    return index < decodeCount(page_) ? be16(decode_ + 2 * index) : 0;
}

// Maps the trails onto 0x80 to 0xFF without a hole: 0x7E gives 0xBE, 0x80 gives 0xBF and 0x9F
// gives 0xC0. Trail 0x40 becomes byte 0x80 and so U+20AC.
std::uint16_t latinRowUnit(std::uint32_t trail) {
    std::uint32_t single;
    if (trail >= 0x40 && trail <= 0x7E) {
        single = trail + 0x40;
    } else if (trail == 0x80) {
        single = 0xBF;
    } else if (trail >= 0x9F && trail <= 0xDE) {
        single = trail + 0x21;
    } else {
        return 0;
    }
    return windows1252(std::uint8_t(single));
}

std::uint16_t CodePageTable::decode(std::uint32_t code) const {
    if (code < 0x100) return std::uint16_t(code);
    if (code > 0xFFFF) return 0;
    const std::uint32_t lead = code >> 8, trail = code & 0xFF;
    // The rows at leads 0x80 and 0xFF are computed, so they convert even when no table is loaded.
    if (lead == 0x80) return latinRowUnit(trail);
    if (lead == 0xFF) return std::uint16_t(0xFD00 + trail);
    if (!item_) return 0;
    switch (page_) {
        case kCp949: {
            if (lead < 0x81 || lead > 0xFE || trail < 0x41 || trail > 0xFE) return 0;
            // Leads below 0xA1 use the second section: 0x8141 is its first entry, index 8836.
            if (lead < 0xA1) {
                const std::int32_t column = koreanColumn(trail);
                return column < 0
                           ? 0
                           : std::uint16_t(decodeAt(94 * 94 + (lead - 0x81) * 178 + std::uint32_t(column)));
            }
            // Both bytes above 0xA0 select the 94 by 94 section: 0xB0A1 is row 15, column 0, index
            // 1410.
            if (trail > 0xA0) return std::uint16_t(decodeAt((lead - 0xA1) * 94 + (trail - 0xA1)));
            const std::int32_t column = koreanColumn(trail);
            // The trail is at most 0xA0 here, so the column stays below 84, the row width of the
            // third section.
            if (lead > 0xC6 || column < 0) return 0;
            return std::uint16_t(decodeAt(94 * 94 + 32 * 178 + (lead - 0xA1) * 84 + std::uint32_t(column)));
        }
        case kCp936: {
            if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail > 0xFE) return 0;
            // Trail 0x7F has no column, so later trails move down by one: 0x7E is column 62 and
            // 0x80 is column 63.
            return std::uint16_t(decodeAt((lead - 0x81) * 190 + (trail - 0x40) - (trail >= 0x80 ? 1 : 0)));
        }
        case kCp950: {
            if (lead < 0xA1 || lead > 0xFE) return 0;
            std::uint32_t column;
            if (trail >= 0x40 && trail <= 0x7E) {
                column = trail - 0x40;
            } else if (trail >= 0xA1 && trail <= 0xFE) {
                // Continues straight after the first range: 0x7E is column 62 and 0xA1 is column
                // 63.
                column = trail - 0x62;
            } else {
                return 0;
            }
            return std::uint16_t(decodeAt((lead - 0xA1) * 157 + column));
        }
    }
    return 0;
}

std::uint32_t CodePageTable::encode(std::uint32_t unit) const {
    if (unit < 0x80) return unit;
    if (unit > 0xFFFF) return 0;
    const std::uint32_t high = unit >> 8, low = unit & 0xFF;
    // Mirrors the 0xFF row of decode(): U+FD12 becomes 0xFF12 and comes back unchanged.
    if (high == 0xFD) return 0xFF00 + low;
    if (!item_) return 0;
    const std::int32_t value = signedBe16(valueOffsets_ + 2 * high);
    if (value < 0) return 0;
    const std::int32_t list = signedBe16(listOffsets_ + 2 * high);
    if (list < 0) {
        const std::uint32_t at = std::uint32_t(value) + low;
        return at < valueCount_ ? be16(values_ + 2 * at) : 0;
    }
    const std::uint32_t length = listLengths_[high];
    // Searches the row's low bytes in order; the position of the match is also the position of its
    // code among the row's values.
    for (std::uint32_t i = 0; i < length; ++i) {
        if (std::uint32_t(list) + i >= trailBytes_) return 0;
        if (lists_[std::uint32_t(list) + i] != low) continue;
        const std::uint32_t at = std::uint32_t(value) + i;
        return at < valueCount_ ? be16(values_ + 2 * at) : 0;
    }
    return 0;
}

namespace {
// Indexed by language - 8, the same order as Page and the item names below; the three have to
// change together.
CodePageTable gTables[3];
}  // namespace

const CodePageTable* codePageTable(std::int32_t language) {
    return language >= 8 && language <= 10 ? &gTables[language - 8] : nullptr;
}

bool loadCodePageTables(std::int32_t language, std::uint8_t* package, std::uint32_t size) {
    if (language < 8 || language > 10) return false;
    CodePageTable& table = gTables[language - 8];
    // A loaded table returns before the package is touched. After a failure the table stays
    // unloaded, so a later call tries again.
    if (table.isLoaded()) return true;
    static const char* const kItems[] = {"cp949", "cp936", "cp950"};
    const char* name = kItems[language - 8];
    std::uint32_t itemSize = 0;
    const std::uint8_t* item = package && ds::XkqPackage::relocate(package, size)
                                   ? ds::XkqPackage::findEntryByText(package, size, name, &itemSize)
                                   : nullptr;
    if (!item) {
        debugPrintf("[GUI] code page %s: no table in the font pack\n", name);
        return false;
    }
    return table.load(CodePageTable::Page(language - 8), item, itemSize);
}

namespace testing {
void unloadCodePageTables() {
    for (CodePageTable& table : gTables) table = CodePageTable();
}
}  // namespace testing

}  // namespace vireo::gui::util
