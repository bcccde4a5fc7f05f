// Menu helpers over the party's item bags.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::db {
class AugurInfo;
}

namespace vireo::gui {
class GuiActionObject;
class GuiFont;
class GuiModelViewer;
}

namespace vireo::gui::util {

// The live main menu's model viewer (its 3-D background's); null without one.
GuiModelViewer* getMainMenuModelViewer();

// The enemy information of a monster-book key: the key's chara spec with what the book's
// counter of it knows (its high word as items 0-31, its low word as 32-63); false when the
// spec is missing.
bool fillAugurInfo(db::AugurInfo* info, const FixedName& key);

// Among the item bags 1, 9 and 5 in that order, starting at kind (-1 counts as 1), the first
// holding items beyond its current size; -1 when none does, or for another kind.
std::int32_t findNonEmptyCategory(std::int32_t kind);

// The map text to show for a text id: "$amhc_lock_c" in place of "$fl_map_cs_mn" while the
// story record "h_ac_AD0400_a" has not set its first flag bit; any other id (or null) as it is.
const char* resolveLockedMapText(const char* textId);

// A quest's reward for its first or a repeat clear ("r_quest" and its chain in
// "r_treasurebox"): every link's item with its count, or the amount as money for a link
// without an item; the maximum HP, gauge maximum, physical and magic attack growths added to
// the party leader's parameters 1, 3, 5 and 6. A repeat clear of a quest in the menu record's
// four-name list ends there. Then the GP gain, the raise of the GP maximum and the growth of
// bag 0 (each when not 0, the bag only when above 0); a repeat clear that raised the maximum
// or the bag enters the list. Nothing without the quest's record.
void grantQuestReward(const FixedName& quest, bool firstClear);

// The lines of a reward chain: links after the first behind "@r"; an item link its item's
// name (the main string only unless full), coloured with its icon or behind its icon glyph,
// then with counts "$f_bltn_info13" of its count, else the whole as "$f_bltn_info03"'s
// argument with the count; a link without an item "$f_bltn_rwd06" of the amount. An item
// without an "r_item" record adds nothing. out is left as it is for a chain that has no row.
char* formatRewardText(char* out, std::size_t size, const FixedName& reward, bool coloured, bool full, bool counts);
// The same for the first-clear chain of the quest; the empty text without its record.
char* formatQuestRewardText(char* out, std::size_t size, const FixedName& quest, bool coloured, bool full,
                            bool counts);

// The text of the id with its placeholder filled by the argument (an argument beginning with
// '$' is resolved first); bounded by size and terminated.
char* formatTextWithArg(char* out, std::size_t size, const char* textId, const char* argument);

// A description under its name with a hanging indent: colour 2, the name, colour 0 and the
// separator, then the description in lines of 896 pixels less the head's width; every
// continuation line is indented by pen codes as wide as the head and, when italic was on at
// the break, opens with the italic toggle again. A head as wide as the limit or wider still
// gives one character a line. Cut at a character boundary to fit size, always terminated.
// Measured with the GuiManager's first font.
char* formatHangingLine(char* out, std::size_t size, const char* name, const char* description,
                        const char* separator);
char* formatHangingLine(const GuiFont& font, char* out, std::size_t size, const char* name, const char* description,
                        const char* separator);

// A change arrow of "gr_btlparts01" at (x, y): part 1394 (up) for a positive delta, 1399
// (down) for a negative one, null for 0 or without the part. It plays its looping action 2
// from phase milliseconds, so arrows made apart blink together. The caller owns it.
GuiActionObject* createChangeArrow(std::int32_t delta, float x, float y, float phase);

// A menu that keeps a list of names: its list, and the buffer collectNames fills from it.
class NameListOwner {
public:
    virtual ~NameListOwner() = default;
    virtual std::int32_t nameCount() const = 0;
    virtual FixedName nameAt(std::int32_t index) const = 0;

    FixedName* names = nullptr;  // kCollectedNames entries on the GUI heap, or null
    std::int32_t count = 0;      // how many of them the list filled
};
constexpr std::int32_t kCollectedNames = 192;
// A zero-filled 3,072-byte GUI-heap buffer of 192 names (an earlier one freed first) filled
// from the owner's list: a list of more names fills 192 and reports the rest in one log line.
// False, with no buffer and count 0, when the heap gives none.
bool collectNames(NameListOwner& owner);
void releaseNames(NameListOwner& owner);

}  // namespace vireo::gui::util
