// Searches and action edits over GUI object trees that the screens share. GUI thread, no lock.
#pragma once
#include <cstdint>

namespace vireo::gui {
class GuiActionObject;
class GuiComponent;
class GuiGauge;
class GuiLabel;
}  // namespace vireo::gui

namespace vireo::gui::util {

// The object or one of its following siblings with the parts id (no descent); null when none.
GuiActionObject* findPartInSiblings(GuiActionObject* object, std::int32_t partsId);
// The object or the first following sibling that is a primitive; null when none.
GuiActionObject* findFirstPrimitive(GuiActionObject* object);
// The number of direct children (0 for null).
std::int32_t countChildren(GuiActionObject* object);
// Stops each of the action ids over the component's subtree; null does nothing.
void stopActions(GuiActionObject* component, const std::uint32_t* ids, std::int32_t count);
// Widens a framed part by added pixels: frame children stretch in turn (a parts set grows its
// pieces first), label boxes widen and move by half, and the primitive pieces widen or move by
// how many there are (pieces sharing one x all widen). A hidden or null object is left as it is.
void stretchFrame(GuiActionObject* object, std::int32_t added);
// Marks root and every descendant for the navigation circle's clip: rectangles take draw flag
// 0x10 (and 0x40 with extra), scrolls their program flags 1, parts sets their clip bit. Null
// does nothing.
void markNaviCircleClip(GuiActionObject* root, bool extra);
// Replaces the part with the parts id under the component by a new gauge of the kind built
// around it, in the part's place, and starts the gauge's action 2. False (out null, nothing
// changed) when the part is absent or is its parent's first child.
bool wrapPartInGauge(GuiGauge** out, GuiActionObject* component, std::int32_t partsId, std::int32_t kind);
// Show plays action 1, hide action 3 (the other one stopped first); either way the component
// is made visible, so that its out action can be seen. Null does nothing and answers false.
bool showComponent(GuiActionObject* component, bool show);
// The label's scale: (width over the text's width, 1) when the text is wider, else (1, 1). A
// label without a font of its own keeps scale 1. The text's draw switch marks a squeezed text,
// and every text while the large font is on.
void fitLabelWidth(GuiLabel* label, float width);
// A template label's look onto another label: its alignment box and kind, the text flags
// 0x08, 0x10 and 0x20, the layout bits, the colours, the scale and the scale pivot. The text
// is left as it is.
void copyLabelStyle(GuiLabel* to, const GuiLabel* from);
// The first label in pre-order over object's subtree (object first); null when none.
GuiLabel* findLabel(GuiActionObject* object);

}  // namespace vireo::gui::util

namespace vireo::gui {
// The battle time-gauge row from the resident "gr_btl_bar01" (parts 550) at the HP window's
// row origin, its part 554 wrapped in a gauge of kind 1 and its caption set. False with both
// outputs null when the resource, the row or the gauge cannot be made; the caller owns the row.
bool createQvtBar(GuiComponent** row, GuiGauge** gauge);
}  // namespace vireo::gui
