// vireo-pack gui TEXT OUT: one GUI resource block ("gui") from a text description, one item a
// line ('#' starts a comment). Items attach to the component or action above them:
//   resource <version> <text mode>            first; version 1004-1007 give the long header
//   component <type> <id> <parent id> <x> <y> a record (type 0-6, parent -1 for a root)
//   scale <x> <y>                             the last component's scale (a glyph-font
//                                             label's glyphs drawn smaller)
//   action <name> <flags> <end frame>         an action of the last component
//   track <key type> <flags> <frame>=<value>...  a track of the last action (linear keys)
//   primitive <part id> [<draw mode>]         the tail of the last component (type 0); the
//                                             draw mode (default 0, opaque; 1 alpha blend)
//   label <box w> <box h> <font> <ARGB hex> <text>  the text style tail (types 5, 6)
//   pieces <blend mode>                       the blend mode of the last component (type 4)
//   piece <image part id> <flags> <x> <y>     a piece of it (flags 1 upward, 2 leftward)
//   image <id> <texture> <width> <height> <ARGB hex> [<u> <v> <region w> <region h>]
//                                             an image part; the region defaults to its size
//   text <id> <box w> <box h> <font> <ARGB hex> <text>  a text part
//   ninegrid <id> <texture> <width> <height> <ARGB hex>  a nine-grid part (borders of 8)
//   scroll <id> <texture> <width> <height> <ARGB hex>    a scrolling-image part
//   arc <id> <texture> <width> <height> <ARGB hex> <ARGB hex> <turns>  an arc part of a sweep
// The block is read back through the game's resource provider before it is written. Refused,
// with the file and line and no output: an unknown item, a wrong number of values, a number
// out of range, an item before what it attaches to, a block the provider refuses.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiTxtResManager;
}

namespace vireo::pack {

int guiCommand(const char* textPath, const char* outPath);
// Null when the provider takes the block, else why not.
std::string checkGuiResource(const std::uint8_t* data, std::size_t size);
// "" when the block has the system message window's body (65) and border (63) parts, and those
// of the windows of kind 2 (433, 434), each border with its nine-grid.
std::string checkSystemWindowParts(const std::uint8_t* data, std::size_t size);
// "" when "gr_btlpanel01" has the command menu's body (2160) holding its hold flash (2347) and
// the four slot anchors, or "gr_btl_bar01" the style box (2065).
std::string checkBattleMenuParts(const std::string& entry, const std::uint8_t* data, std::size_t size);
// "" when the choice menu's row tree of "gr_panel" or "gr_btlpanel01" (root 1 of an old-format
// resource, else the root the menu builds its rows from) holds a label for its entry.
std::string checkChoiceMenuParts(const std::string& entry, const std::uint8_t* data, std::size_t size);
// The HUD parts the notice banner ("gr_btlparts01": 810 with its title 1024 and message 850,
// 2117 with its four lines at least; the received notices' item tree 1500 with its label 15003
// and announcement tree 1365 with its label 13652; stamped later than 2009061000, the party
// change's title 1215, rows 1213 and 1214 and entries 1177 and 1192 with their caption, name,
// role and face parts) and the cinematic prompt ("gr_cinematic": 193 with 194
// and 195, the results 116, 117, 199, 201) build from; "" when they are there.
std::string checkHudParts(const std::string& entry, const std::uint8_t* data, std::size_t size);
// "" when the block has the help window's bar (60, with 61, 66 holding 795, 67 and 71).
std::string checkHelpBarParts(const std::uint8_t* data, std::size_t size);
// "" when the block has the main menu's information part 3144 with its label 3151.
std::string checkMainMenuInfoParts(const std::uint8_t* data, std::size_t size);
// "" when the block has no status icon part 988 (no icons are shown), or is stamped later
// than 2009041600 with the part's holder holding its frame and icon cells and the dispel
// part 1004 beside it.
std::string checkStatusIconParts(const std::uint8_t* data, std::size_t size);
// "" when "gr_btlparts01" has the code dial (2770 with its places) and the direction board
// (2746 with its frames, picture box, labels and side marks).
std::string checkFieldBoardParts(const std::uint8_t* data, std::size_t size);
// "" when "gr_memchg" has the member-change frame 1215 and both change kinds' parts.
std::string checkMemberChangeParts(const std::uint8_t* data, std::size_t size);
// A shop picture set "gr_shop" of set number (-1 unknown): its backdrop builds, and the sets
// the pages read have their parts (21 the five boards, 22 the quest board's detail page and
// marks, 28 the colosseum's title, key guide and
// slot parts, 30 the information title and cell parts, 31 the four region roots, 32 the
// install page's parts as roots); "" when they are there.
std::string checkShopPictureSet(std::int32_t set, const std::uint8_t* data, std::size_t size);
// "gr_now_loading": the picture 155 with its line labels 156-166, 201-211, 230, 231 and the
// sway part 226. "gr_pause": a first tree whose last part is a glyph label.
std::string checkNowLoadingParts(const std::uint8_t* data, std::size_t size);
std::string checkPauseBannerParts(const std::uint8_t* data, std::size_t size);
// "gr_btlparts01": the briefing box's markers 1006 and 1007, when there are any, each with a
// child (the arrow) to show.
std::string checkBriefingMarkerParts(const std::uint8_t* data, std::size_t size);
// "gr_btlparts01": the talk log's panel 717, when there is one, with its anchor 2193, frames 1336
// and 1338, no-face icon 718, title 719 and the face group 1342 of fourteen face rectangles.
std::string checkTalkLogParts(const std::uint8_t* data, std::size_t size);
std::string checkMissionTargetParts(const std::uint8_t* data, std::size_t size);
// The navigation map's shutter frames 1277 and 1294 of "gr_btlparts01", each a nine-grid when present.
std::string checkShutterFrameParts(const std::uint8_t* data, std::size_t size);
// "gr_mission3": the mission title's own plate (parts 0) with a glyph label for its text.
std::string checkMissionTitleParts(const std::uint8_t* data, std::size_t size);
// "gr_sublocation": its first part holds the two names' labels (the second and the third child's
// first child); an empty text when it does.
std::string checkSubLocationParts(const std::uint8_t* data, std::size_t size);
// "gr302": a glyph sheet that lays out every glyph of a character information number (the
// digits and the minus sign).
std::string checkCharaNumberGlyphs(const std::uint8_t* data, std::size_t size);
// "gr_controller": ten trees, the pad and its nine highlights.
std::string checkPadPictureParts(const std::uint8_t* data, std::size_t size);
// "gr_augur", the enemy information: the header 15 with its name, HP and level labels (59, 62,
// 97-99, 57, 56), the rows 0 and 3 with their labels 50 and 53, the status entries 81 (ten, a
// mark and a label each), the element row 43, the part row label 151, the band parts 22 and
// 123, the arrows 1006 and 1007 and the button bar 48 holding 4 with its label 18. Or in
// "gr_btlparts01" (when it has any of them) its marks 1127, 1155, 1165, its element icons and
// the no-data panel 2999 with its labels 3001-3003.
std::string checkAugurParts(const std::string& entry, const std::uint8_t* data, std::size_t size);
// "gr_mainmenu"'s monster list parts: the row 878 with its label 898 and the plate 927.
std::string checkMonsterListParts(const std::uint8_t* data, std::size_t size);
// "gr_mainmenu"'s archive parts: the boss row 1855 with its name label 1862, medal 1865 and
// digit 2095 (glyph font), the difficulty plate 2236 with its title 2237 and the ability
// list's normal cell 1520 with its labels 1839, 1527 and 1842.
std::string checkArchiveParts(const std::uint8_t* data, std::size_t size);
// "gr_mainmenu"'s configuration menu parts: the option frame 1419, when there, with its bottom
// edge second and its body rectangle (with an image) third; the scroll bar's three nine-grids
// all or none.
std::string checkConfigMenuParts(const std::uint8_t* data, std::size_t size);
// "" when the block has the main menu's bar decorations 1429 and 1435.
// "" when "gr_brast_clock" has the encounter dial's rim (1499, three arcs first), its needle
// (1500 with a shaft and a tip) and its pieces 1501, 1507, 1511, 1514, 1596 and 1623.
std::string checkEncounterDialParts(const std::uint8_t* data, std::size_t size);
// The field action sign's and target cursor's "gr_tre_open" (the icons' image entries, the button
// group, the plates with their labels, the markers) or the reason icons of "gr_act_lock".
std::string checkActionSignParts(const std::string& entryName, const std::uint8_t* data, std::size_t size);
// "" when "gr_live_trg" has the live-event selector's title 357 (its last child holding a glyph
// label), the message's actions 348, the answers' panel 404 with four places whose last
// child holds three labels, and the pieces 164, 387 and 396 (with a glyph label).
std::string checkLiveEventSelectorParts(const std::uint8_t* data, std::size_t size);
// "gr_navimap" (the map's plate, compass, needle, banner and target parts, the compass's "N"
// label 149, the field clock 177 with its hands, labels, effect point and chrono ring) or
// "gr_naviicon" (every icon type's parts, the footprint and the banner overlay).
std::string checkNaviMapParts(const std::string& entryName, const std::uint8_t* data, std::size_t size);
std::string checkMainMenuBars(const std::uint8_t* data, std::size_t size);
// "" when the block has the item screens' rows: 948, 956, 1308 with its label 1324, 2403 and
// the item cell 1188 with its labels 1843, 1204, 1844 and 2160.
std::string checkItemScreenParts(const std::uint8_t* data, std::size_t size);
// "" when "gr_mainmenu" has the quest board's row 1804 with the labels 1813, 1814 and 1903.
// "" when "gr_mainmenu" has the category tab strip 1829: its tabs 1831-1837 (no label in
// them: nothing fills one), the shoulder button labels 1830 and 1838 and the glyph-font
// captions 1846 and 1847.
std::string checkTabStripParts(const std::uint8_t* data, std::size_t size);
std::string checkQuestBoardParts(const std::uint8_t* data, std::size_t size);
// "" when "gr_mainmenu" has the quest log's row 2145 (ending in a label), its region tabs 1910
// (labels 1911-1916) and the quest window's page 1875 with its labels and parts and its
// done plate 2517.
std::string checkQuestLogParts(const std::uint8_t* data, std::size_t size);
// The shared widget parts: of "gr_mainmenu" the header and caption bars 740 and 755 (a label
// last), the frame 907, the window 1057 with its titles 1058 and 1828 and the button 2050 with
// its highlight 2058; the tick mark 2147 of "gr_btl_bar01"; a first root of "gr_cursor001".
// Empty when they are there (other resources need none).
std::string checkWidgetParts(const std::string& entryName, const std::uint8_t* data, std::size_t size);
// The status frames' parts: in "gr_mainmenu" the row 1918 with its five labels, the garb
// ability row 1924 with its five, the level bars 2181 and 2519, the titles 740 and 755 and the
// style parameters 1930 with their icon labels; in "gr_btlparts01" the change arrows 1394 and
// 1399 and the style gauge 2710 with its frame 2704. "" when whole.
std::string checkStatusFrameParts(const std::string& entryName, const std::uint8_t* data, std::size_t size);

// The texts the game lays out in glyph-font labels (resolved first, so the glyphs show them:
// window titles, column headers, the tab strip's captions) as a glyph sheet lays them out:
// "" when every character of each has a glyph, else the first text that loses one (a
// lower-case letter shows nothing). Ids the table lacks are left to the text's own reader.
std::string checkGlyphTexts(const gui::GuiTxtResManager& tables);

}  // namespace vireo::pack
