// Message texts made of text-table texts: texts resolved by id, the restart and tutorial
// choices ("%s|%s"), templates expanded with one or two arguments, money lines and names
// framed by colour codes. Every output is bounded by its size and terminated; a composition
// that does not fit writes the empty text. The texts are looked up through the GUI manager
// (GuiString), which takes its own lock.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui::util {

// The text of id (a "$" id resolved, anything else as it is); in languages other than 0 and 4
// its first letter upper-cased.
void getTextCapitalized(char* out, std::size_t size, const char* id);

// The text of id and the choices of "$restart_04"; of id and "$fl_tutorial" and
// "$fl_tutorials"; of two ids.
void composeRestartText(char* out, std::size_t size, const char* id);
void composeTutorialText(char* out, std::size_t size, const char* id);
void composeTwoTexts(char* out, std::size_t size, const char* id1, const char* id2);
// The template's text with its placeholders filled by one argument (count 1; an argument
// beginning with "$" is resolved first, any other is a literal name), or by the texts of
// two ids. True.
bool expandText1(char* out, std::size_t size, const char* templateId, const char* argument);
bool expandText2(char* out, std::size_t size, const char* templateId, const char* id1, const char* id2);
// The item message ("$f_ite_20") with the argument, then the restart choices.
void composeItemRestartText(char* out, std::size_t size, const char* argument);

// Two spaces (blank) or icon 51, a space, the grouped amount, a space and at most 15 bytes of
// "$f_mtxt_05" (nothing when noUnit).
void formatMoneyLine(char* out, std::size_t size, std::uint32_t amount, bool blank, bool noUnit);
// The name between colour codes: colour 6, icon, colour 4 (a negative icon: colour 4 only),
// the name, colour 0. Below 9 bytes the name alone. The name is cut, never through a
// two-byte code, so that the whole fits. The bytes written with the terminator.
std::size_t formatNameWithIcon(char* out, std::size_t size, const char* name, std::int32_t icon);
// A GUI text's main string, and each tag-3 part, through formatNameWithIcon; other parts as
// they are; then the empty end string. Parts that do not fit are left out.
void formatItemName(char* out, std::size_t size, const char* text, std::int32_t icon);

// The text ids of roles 0-5 (any other: role 0's), and of characters 1-20 (0 and above 20:
// the empty id), into 16 bytes.
void getRoleTextId(char* out16, std::int32_t role);
void getCharaNameTextId(char* out16, std::int32_t index);

// The letter of a lettered name (index 0 and up) behind the name in out: in language 0 the
// two-byte full-width letter (0x82, 0x60 + index), else a space and 'A' + index. The name is
// cut, never through a two-byte code, so that the letter and the terminator fit in size;
// nothing for a negative index or a size below 3.
void appendNameLetter(char* out, std::size_t size, std::int32_t letter, std::int32_t language);
void appendNameLetter(char* out, std::size_t size, std::int32_t letter);

}  // namespace vireo::gui::util
