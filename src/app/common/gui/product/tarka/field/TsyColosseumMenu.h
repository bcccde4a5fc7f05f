// The city colosseum's entry page "#TsyColosseum" of the main menu: up to four bouts of one
// colosseum (hours, opponent, text, prize), the offered bout marked, and the question whether
// to enter. The script that opened the page reads the answer (getTsyColosseumResult) and
// starts the bout itself. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiMainMenu;
class ShopBgInfo;
}

namespace vireo::gui::tarka::field {

// One bout record as the page reads it (pointers into the sheet; null when absent).
struct ColosseumRow {
    std::int32_t rowId = 0;
    std::uint32_t packed = 0;  // colosseum, start and end hour and minute, the special bit
    const char* opponent = nullptr;
    const char* text = nullptr;
    const char* prize = nullptr;
};

// What one of the four slots shows.
struct ColosseumSlot {
    bool shown = false;
    bool special = false;
    bool marked = false;
    std::int32_t row = -1;  // index into the rows given
    char hours[32] = {};    // "%02d:%02d-%02d:%02d"; empty for a special bout ("$clsm_fix04")
};

// Fills the four slots from the rows of the colosseum in order: at most four bouts; a special
// bout takes slot 1 and ends the list. Answers the number of bouts placed.
std::int32_t planColosseumSlots(const ColosseumRow* rows, std::int32_t count, std::int32_t colosseum,
                                std::int32_t offeredRowId, ColosseumSlot slots[4]);

class TsyColosseumMenu : public GuiProduct {
public:
    static constexpr std::int32_t kScreenKind = 20;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kResource = 33;
    static constexpr std::int32_t kSheet = 104;
    static constexpr std::int32_t kSpecSheet = 4;
    static constexpr std::uint32_t kSpecialBit = 1u << 26;
    static constexpr std::int32_t kPictureSet = 28;
    // The parts of each slot in the picture set.
    enum SlotPart : std::int32_t {
        kHours, kCaption, kOpponent, kText, kPrize, kFrame, kUnmarked1, kUnmarked2, kMark1, kMark2, kSlotPartCount
    };
    static constexpr std::int32_t kSlotParts[4][kSlotPartCount] = {
        {1724, 1719, 1730, 1713, 1735, 1690, 1694, 1682, 1711, 1739},
        {1725, 1717, 1729, 1714, 1734, 1691, 1744, 1759, 1762, 1763},
        {1723, 1720, 1728, 1715, 1732, 1692, 1749, 1764, 1767, 1768},
        {1718, 1721, 1727, 1716, 1733, 1693, 1754, 1769, 1772, 1773},
    };
    static constexpr std::int32_t kTitlePart = 1712, kKeyGuidePart = 1775;
    enum PageState : std::int32_t {
        kAwaitBackground = 0,
        kEntrance = 1,
        kInput = 2,
        kAsking = 3,
        kDropQuestion = 4,
        kLeave = 5,
        kDone = 6,
    };

    // owner: the main menu (null: the page closes itself).
    TsyColosseumMenu(GuiProduct* owner, std::int32_t colosseum, std::int32_t offeredRowId);
    ~TsyColosseumMenu() override;

    void update(float ms) override;
    void onDecide();
    void onCancel();

    // -1 undecided, 0 entry accepted, 1 declined.
    std::int32_t result() const { return result_; }
    std::int32_t pageState() const { return state_; }
    std::int32_t questionId() const { return questionId_; }
    const ColosseumSlot& slot(std::int32_t i) const { return slots_[i >= 0 && i < 4 ? i : 0]; }
    ShopBgInfo* background() const { return background_; }

private:
    void build();
    void fillList();
    void showSlots(const ColosseumRow* rows);
    void setLabel(std::int32_t partsId, std::string* keep, const char* idOrText);
    void updateHeader();

    ShopBgInfo* background_ = nullptr;
    // The texts the board's labels show: the title, the key guide and seven per slot.
    std::string texts_[2 + 4 * 7];

    GuiProduct* owner_;
    GuiMainMenu* mainMenu_;
    std::int32_t colosseum_;
    std::int32_t offeredRowId_;
    std::int32_t state_ = kAwaitBackground;
    std::int32_t nextState_ = kAwaitBackground;
    std::int32_t questionId_ = -1;
    std::int32_t result_ = -1;
    std::int32_t headerShown_ = -1;  // the header last set: 1 the key guide, 0 empty
    std::uint8_t seenState_ = kConstructed;
    ColosseumSlot slots_[4];
};

}  // namespace vireo::gui::tarka::field
