// The quest board "#BulletinMenu", a main-menu page: the quests posted on one board (board
// number 0 or more) or the detail page of one quest (below 0); decide opens a quest's detail,
// square accepts it or reports it once its clear condition is met (the completion stamp and
// the reward window follow). Board quests are numbered 1001..1512, story-side quests 1..150.
// The quests are the field's, asked through IGuiFieldInterface; the page's pictures are the
// shop picture set 22. The state word is what scripts read. Main thread, under the GUI lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/util/GuiButtonUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::gui {
class GuiLabel;
class GuiMainMenu;
class ShopBgInfo;
}  // namespace vireo::gui

namespace vireo::gui::tarka::field {

// One row of the board: the common cell part 1804 (an empty component without the common
// resource), its frame 364 wide, with the quest's name, rank and mark labels.
class QuestListCell : public GuiComponent {
public:
    static constexpr std::int32_t kCellPart = 1804;
    static constexpr std::int32_t kNamePart = 1813, kRankPart = 1814, kMarkPart = 1903;
    static constexpr std::int32_t kFrameWidth = 364;
    QuestListCell();
    GuiLabel* nameLabel = nullptr;
    GuiLabel* rankLabel = nullptr;
    GuiLabel* markLabel = nullptr;
    std::string texts[3];
};

// The quest ids of a board in list order, 512 at most, and the popup list's policy over them.
class QuestListImpl {
public:
    static constexpr std::uint32_t kCapacity = 512;
    static constexpr std::uint32_t kVisibleRows = 13;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 364.0f;
    QuestListImpl() = default;
    explicit QuestListImpl(IGuiFieldInterface* quests) : quests_(quests) {}
    void clear();
    // False (reported) once the list holds 512.
    bool append(std::int32_t id);
    // The id at an index below 512 (0 past the count); 512 or more reads 0, reported.
    std::int32_t at(std::uint32_t index) const;
    std::uint32_t count() const { return count_; }

    GuiComponent* createCell(std::uint32_t slot);
    std::uint32_t getCount() const { return count_; }
    // The row's mark (new, or its condition met), name (fitted to 330) and rank; a row past
    // the count or a quest the field lacks empties all three.
    void refreshCell(GuiComponent* cell, std::uint32_t index);
    GuiActionObject::Vector getCursorOffset(std::uint32_t) const { return {50.0f, 6.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float scale);
    static void setScaleOrigin(GuiComponent*, std::int32_t) {}

private:
    std::int32_t ids_[kCapacity] = {};
    std::uint32_t count_ = 0;
    IGuiFieldInterface* quests_ = nullptr;
};

using QuestList = GuiVirtualPopupListBox<QuestListImpl>;

class BulletinBoardMenu : public GuiProduct, public IButtonEvent {
public:
    static constexpr std::int32_t kScreenKind = 13;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kPictureSet = 22;
    static constexpr std::int32_t kFirstBoardQuest = 1001, kLastBoardQuest = 1512;
    static constexpr std::int32_t kNoCancelQuest = 12;
    static constexpr std::size_t kItemListBytes = 384;
    // Parts of the picture set.
    enum SetPart : std::int32_t {
        kDetailPart = 331,
        kBoardTitlePart = 321,
        kSingleTitlePart = 322,
        kMarkerPart = 434,
        kDetailFramePart = 437,
        kConditionMarkPart = 440,
        kNamePart = 364,
        kRankPart = 366,
        kClientPart = 405,
        kProgressGroupPart = 347,
        kConditionPart = 384,
        kItemConditionPart = 369,
        kProgressPart = 385,
        kOwnedNotePart = 442,
        kRewardPart = 431,
    };
    enum State : std::int32_t {
        kRebuild = 0,
        kAwaitBackground = 1,
        kAwaitMainMenu = 2,
        kToDetail = 3,
        kDetailCancelled = 4,
        kToList = 5,
        kListEntered = 6,
        kBrowsing = 7,
        kFillDetail = 8,
        kAccepted = 9,
        kReport = 10,
        kAccept = 11,
        kAsking = 12,
        kCompletionStamp = 13,
        kCompleting = 14,
        kRewardShown = 15,
        kChildShown = 16,
        kLeaving = 17,
        kLeft = 18,
    };
    struct ClearItem {
        FixedName name;  // empty: no item in this place
        std::int32_t count;
    };

    // owner: the main menu (null: the page closes itself); quests null: the field's.
    BulletinBoardMenu(GuiProduct* owner, std::int32_t boardNumber, std::int32_t questId,
                      IGuiFieldInterface* quests = nullptr);
    ~BulletinBoardMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override { GuiProduct::open(immediate, withInput); }
    void close(bool immediate) override { GuiProduct::close(immediate); }
    void getCursorRect(Vector* out) override;
    void onActivate() override { updateHelpText(); }
    void onRefreshKeyGuide() override { updateKeyGuide(); }

    void onButton1(bool repeated) override;  // up
    void onButton2(bool repeated) override;  // down
    void onButton5() override;               // decide
    void onButton6() override;               // cancel
    void onButton7() override;               // square

    std::int32_t state() const { return state_; }
    std::int32_t nextState() const { return nextState_; }
    std::int32_t boardNumber() const { return boardNumber_; }
    std::int32_t questId() const { return questId_; }
    std::int32_t childId() const { return childId_; }
    bool singleQuest() const { return boardNumber_ < 0; }
    bool noCancel() const { return (flags_ & kNoCancelFlag) != 0; }
    bool conditionMarkShown() const { return (flags_ & kConditionMarkFlag) != 0; }
    const QuestList* list() const { return list_; }
    ShopBgInfo* background() const { return background_; }
    GuiActionObject* detail() const { return detail_; }
    // The text a detail label was last given ("" when none).
    const std::string& detailText(std::int32_t partsId) const;
    // What the key guide and help were last given.
    const std::string& keyGuide() const { return keyGuide_; }

    // Fills the list from the field's quests (nothing without them); sound 146 when one of
    // them meets its clear condition.
    void rebuildList();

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
    static constexpr std::uint32_t kConditionMarkFlag = 0x1, kNoCancelFlag = 0x2;
    void build();
    void updateHelpText();
    void updateKeyGuide();
    void fillDetail();
    void complete();
    void askReport();
    void accept();
    void setupSetTexts();
    void showListParts(bool in);
    void setDetailText(std::int32_t partsId, const char* idOrText, bool literal = false);
    GuiActionObject* setPart(std::int32_t partsId) const;
    IGuiFieldInterface* quests();
    void leaveBoard();

    FieldButtonListener<BulletinBoardMenu, kScreenKind> listener_;
    GuiProduct* owner_;
    GuiMainMenu* mainMenu_;
    IGuiFieldInterface* quests_;
    std::int32_t boardNumber_;
    std::int32_t questId_;
    std::int32_t childId_ = -1;
    std::int32_t state_;
    std::int32_t nextState_;
    std::uint32_t flags_ = 0;
    GuiProduct* rewardInfo_ = nullptr;
    GuiActionObject* title_ = nullptr;
    GuiActionObject* frame_ = nullptr;
    GuiActionObject* headerLeft_ = nullptr;
    GuiActionObject* headerRight_ = nullptr;
    ShopBgInfo* background_ = nullptr;
    QuestList* list_ = nullptr;
    GuiActionObject* detail_ = nullptr;
    GuiActionObject* modeTitle_[2] = {};
    std::uint8_t seenState_ = kConstructed;
    std::uint32_t shownTop_ = 0;
    bool fromCancel_ = false;
    std::string keyGuide_;
    // The kept texts of the detail labels, by parts id.
    struct KeptText {
        std::int32_t partsId;
        std::string text;
    };
    KeptText kept_[24] = {};
};

}  // namespace vireo::gui::tarka::field
