// What the list screens share for their rows: the layout flags cells read while they are built,
// the common-resource tags and cursor frames put on rows, the item text colours, the display
// form of an item name and the yes/no tail of a question. GUI thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui {
class GuiActionObject;
class GuiComponent;
class GuiLabel;
class GuiMainMenuList;
}

namespace vireo::gui::util {

// Bit 0 the compact cell layout, bit 1 the wide one; a screen sets bits only around the
// construction of its list.
extern std::uint32_t ListCellLayoutFlags;
constexpr std::uint32_t kListCellCompact = 0x1, kListCellWide = 0x2;

// The common GUI resource (the main menu's parts, provider slot 26).
constexpr std::int32_t kCommonResourceSlot = 26;
// A new instance of the common resource's part; null without the resource or the part.
GuiActionObject* createCommonParts(std::int32_t partsId);
// The new-item mark: common part 2403 showing mark glyph 2; a plain component without it.
constexpr std::int32_t kNewMarkPart = 2403;
GuiComponent* createNewMarkTag();
// The cursor resource "gr_cursor001" (provider slot 24).
constexpr std::int32_t kCursorResourceSlot = 24;
// The cursor art: the cursor resource's first root with its loops replaced by one of the
// root's own (alpha held at 0.5); null without the resource.
GuiActionObject* createCursorParts();
// The cursor art, or without it a bare cursor component, so that a list keeps its cursor
// state either way (the art, when it is no component, hangs under the cursor component).
GuiComponent* createCursorPartsOrMarker();

// Both colours of an item text (RGBA words): disabled 404040FF / 404040FF, enabled with the
// ability mark FFFFDCFF / DCDC60FF, enabled without FFFFFFFF / FFFFFFFF.
void itemTextColours(bool enabled, bool abilityMark, std::uint32_t* colour, std::uint32_t* second);
void setItemTextColour(GuiLabel* label, bool enabled, bool abilityMark);
// Sets the label's first two colours from RGBA words.
void setLabelColours(GuiLabel* label, std::uint32_t colour, std::uint32_t second);
// A shop row's text colours (ARGB): disabled FF404040 / FF404040; selected FFDCFFFF /
// FF60DCDC; otherwise white.
void setItemTextColors(GuiLabel* label, bool selected, bool enabled);
// Every text of the list white when index is -1 or its own row, else grey (FF808080): a
// tutorial points at one row.
void highlightListText(GuiMainMenuList* list, std::int32_t index);

// An item name as the lists show it: copied within size, bytes below 0x20 other than the
// text codes 0x01-0x0F dropped, always terminated. The length written.
std::size_t convertItemText(char* out, std::size_t size, const char* text);
// Appends the two choices of a question ("\n" then "$sys_yes|$sys_no" resolved) within size.
// False (out unchanged) when they do not fit.
bool appendYesNoChoices(char* out, std::size_t size);

// The row a cursor step leads to among count rows: wrapping past either end, or held there;
// the index itself when there are no rows.
std::int32_t stepListIndex(std::int32_t index, std::int32_t step, std::int32_t count, bool wrap);

}  // namespace vireo::gui::util
