// The pieces of the main menu's common resource "gr_mainmenu" (provider slot 26) that most
// screens share: header and caption bars, a titled window, a framed panel, slide components,
// the width setters of panels and bars, the battle help plate, and the mark row of the shop's
// icon rows. Each builder answers null (or the empty component it names) without the
// resource or the part and reports nothing; texts beginning with "$" are looked up. GUI thread.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::gui {
class GuiActionObject;
class GuiComponent;
class GuiFontLabel;
class GuiLabel;
class GuiPrimitiveText;
class GuiResourceProvider;
}  // namespace vireo::gui

namespace vireo::gui::util {

constexpr std::int32_t kCommonHeaderPart = 740, kCommonCaptionPart = 755;
constexpr std::int32_t kCommonFramePart = 907, kCommonWindowPart = 1057;
constexpr std::int32_t kCommonWindowWideTitle = 1058, kCommonWindowNarrowTitle = 1828;

// Part id with text on its last child label (null: the resource's own text).
GuiActionObject* createCommonTextPart(std::int32_t id, const char* text);
GuiActionObject* createCommonTextPart740(const char* text);
GuiActionObject* createCommonTextPart755(const char* text);
// Part 2540 with its label 2541 set to text (null: the resource's own), at position.
GuiActionObject* createCommonTextPart2540(const char* text, const Varn::Kiva::Engine::Math::Vector& position);
// A plain component sliding in and out that holds part 740; placed (low byte not 0) puts the
// part at (385, 91). The component also without the part.
GuiComponent* createCommonHeader(const char* text, std::uint32_t placed);
// Part 1057 titled (font label 1058 when the low byte of wide is not 0, else 1828), at the
// position, fading in (1) and out (3).
GuiActionObject* createCommonWindow(const char* text, const Varn::Kiva::Engine::Math::Vector& position,
                                    std::uint32_t wide);
// Part 907 at the position, fading in (1) and out (3).
GuiActionObject* createCommonFrame(const Varn::Kiva::Engine::Math::Vector& position);
// Appends the frame, then the window (drawn over it), to parent; the window.
GuiActionObject* createCommonFramedWindow(GuiActionObject* parent, const char* text,
                                          const Varn::Kiva::Engine::Math::Vector& windowPosition,
                                          const Varn::Kiva::Engine::Math::Vector& framePosition, std::uint32_t wide);
void setCommonWindowText(const char* text, GuiActionObject* window, std::uint32_t wide);
// Plain components with the slide-up (in: -96 by frame 10) or slide-down (in: +96) pair as
// actions 1 and 3.
GuiComponent* createSlideUpComponent();
GuiComponent* createSlideDownComponent();

GuiLabel* findLastChildLabel(GuiActionObject* object);
// A list's title: part 755 with the resource's text at the position, appended to parent, and
// its last child label; without the resource a plain white label there.
GuiLabel* appendCommonTitle755(GuiActionObject* parent, const Varn::Kiva::Engine::Math::Vector& position);
GuiLabel* findLabel1262(GuiActionObject* root);
GuiLabel* findLabel1263(GuiActionObject* root);

// Nine-grid 1624 (then 1625, and 1626 only after 1625) to width, when parts 879 and 886 are
// in the subtree.
void setCommonPanelWidth(GuiActionObject* root, std::int32_t width);
// A parts set and a rectangle followed by a nine-grid: the nine-grid takes width at the right
// end of the set's first piece, the rectangle the rest. Nothing when a piece is missing.
void setSplitBarWidth(GuiActionObject* root, std::int32_t width);
// The bar of two rows (see the definition) stretched to width, its right cap kept.
void resizeCommonBar(GuiActionObject* root, std::int32_t width);
// Part 623 of the provider with "$btl_help" on 625's first font label, its side parts moved
// out by half of what the text is wider than 54 pixels.
GuiActionObject* createBattleHelpParts(GuiResourceProvider* provider);

// The two entries of an icon row: rectangles whose option bit 4 marks them inactive, and the
// marks shown on them (owned through the tree).
struct MarkRow {
    static constexpr std::uint32_t kMaxEntries = 2;
    std::int32_t ids[kMaxEntries] = {0, 0};
    std::uint32_t count = 0;
    GuiActionObject* entries[kMaxEntries] = {};
    GuiPrimitiveText* marks[kMaxEntries] = {};
};
constexpr std::uint32_t kRectangleInactive = 0x10;
constexpr std::int32_t kMarkIcon = 36;
void setMarkRowActive(MarkRow& row, bool active);
void setMarkRowEntryActive(MarkRow& row, std::int32_t id, bool active);
void setMarkRowEntryMark(MarkRow& row, std::int32_t id, bool shown);

}  // namespace vireo::gui::util
