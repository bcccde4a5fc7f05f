// The quest board "#BulletinMenu", a main-menu page: the quests posted on one board (board
// number 0 or more) or the detail page of one quest (below 0), accepting and reporting. Board
// quests are numbered 1001..1512, story-side quests 1..150. This holds the list policy, the
// clear-item text and the board's rules; the page itself keeps the state word the facade reads.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui::tarka::field {

// The quest ids of a board in list order, 512 at most.
class QuestListImpl {
public:
    static constexpr std::uint32_t kCapacity = 512;
    void clear();
    // False (reported) once the list holds 512.
    bool append(std::int32_t id);
    // The id at an index below 512 (0 past the count); 512 or more reads 0, reported.
    std::int32_t at(std::uint32_t index) const;
    std::uint32_t count() const { return count_; }

private:
    std::int32_t ids_[kCapacity] = {};
    std::uint32_t count_ = 0;
};

class BulletinBoardMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 13;
    static constexpr std::int32_t kFirstBoardQuest = 1001, kLastBoardQuest = 1512;
    static constexpr std::int32_t kNoCancelQuest = 12;
    static constexpr std::size_t kItemListBytes = 384;
    struct ClearItem {
        FixedName name;  // empty: no item in this place
        std::int32_t count;
    };

    BulletinBoardMenu() : GuiProduct("#BulletinMenu") { kind = kScreenKind; }
    std::int32_t state() const { return state_; }
    void setState(std::int32_t state) { state_ = state; }

    static bool isBoardQuest(std::int32_t id) { return id >= kFirstBoardQuest && id <= kLastBoardQuest; }
    // A quest of that board number is listed on a screen of the board: board 0 quests
    // everywhere, every quest on a board-0 screen, else only on its own board.
    static bool listsOnBoard(std::int32_t questBoard, std::int32_t boardNumber) {
        return questBoard == 0 || questBoard == boardNumber || boardNumber <= 0;
    }
    // The detail page's waiting state for a found quest: 10 report, 9 accepted, 11 to accept.
    static std::int32_t detailState(bool singleQuest, std::int32_t id, bool accepted, bool conditionMet);
    // The rank text id of ranks 1-3, "" for 0; another rank is reported and gives "".
    static const char* rankText(std::int32_t questId, std::int32_t rank);
    // The clear items joined into out (size bytes): the separator before every entry but the
    // first, each entry the item's icon glyph and name (icon mode 0 the glyph before the name,
    // 1 the coloured name with its icon; a name the item sheet lacks as it is), its count and,
    // when asked, the count owned. Every entry is whole or left out: the text always ends
    // inside out. The bytes written.
    static std::size_t formatItemList(const ClearItem items[3], char* out, std::size_t size, const char* separator,
                                      std::size_t separatorLength, std::int32_t iconMode, bool ownedCounts);

private:
    std::int32_t state_ = 0;
};

}  // namespace vireo::gui::tarka::field
