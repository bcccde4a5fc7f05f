// The equipment list "#MainEquipList": the pop-up in which the style menu chooses the piece for
// one slot of a style (garment, weapon, shield, two accessories, decoration; kinds 6-9 the
// ability bag). It lists the owned pieces of the slot's bag, marks the worn ones, asks before
// taking a piece from another style, can open the item sort menu, and tells its selection
// listener where the cursor is, what was chosen and when it was left. The style menu creates
// it closed, opens it at once and destroys it. GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainScrollBar;
class GuiMessageWindow;
class GuiModelViewer;

class GuiMainEquipListCell : public GuiComponent {
public:
    static constexpr float kNameLimit = 235.0f;
    GuiMainEquipListCell();
    void setIcon(std::int32_t index);
    void setAbilityMark(bool on);
    void setEnabled(bool on);
    void setName(const char* text);
    void setCount(std::int32_t n);
    // worn: the worn tag; here: worn by the list's own style (its style marks shown).
    void setEquipped(bool worn, bool here);
    void setRowScale(float s);
    // -1 the top row, +1 a lower row, 0 any other.
    void setScaleOrigin(std::int32_t kind);

    GuiComponent* root = nullptr;
    GuiTextLabel* iconLabel = nullptr;
    GuiTextLabel* nameLabel = nullptr;
    GuiComponent* equippedTag = nullptr;
    GuiActionObject* styleMarks[2] = {};
    std::int32_t iconIndex = -1;
    std::int32_t count = -1;
    bool enabled = true;
    bool abilityMark = false;
    float rowScale = 1.0f;

private:
    void refreshIcon();
    char iconText_[16] = {};
    char nameText_[64] = {};
    GuiString noneText_;
};

// The rows: equipment ids (and decoration names) of one bag, by list type.
class GuiMainEquipListImpl {
public:
    using Vector = GuiActionObject::Vector;
    static constexpr std::uint32_t kVisibleRows = 12;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 349.0f;
    GuiMainEquipListImpl() = default;
    ~GuiMainEquipListImpl();
    GuiMainEquipListImpl(const GuiMainEquipListImpl&) = delete;
    GuiMainEquipListImpl& operator=(const GuiMainEquipListImpl&) = delete;

    // The bag of a list type: 0 garments 8, 1 weapons 1, 2 shields 9, 6 decorations 6, 7
    // abilities 5, any other accessories 2.
    static std::int32_t categoryOf(std::int32_t type);
    // Fills the rows from the party's bag; on a failed GUI heap allocation the list is empty,
    // with one report. False then.
    bool build(std::int32_t filterArgument, std::int32_t type, std::int32_t currentId, std::int32_t style);
    void refreshCell(GuiMainEquipListCell* cell, std::int32_t row) const;
    GuiComponent* createCell(std::uint32_t) { return new GuiMainEquipListCell(); }
    void refreshCell(GuiComponent* cell, std::uint32_t row) const {
        refreshCell(static_cast<GuiMainEquipListCell*>(cell), std::int32_t(row));
    }
    Vector getCursorOffset(std::uint32_t) const { return Vector{928.0f, 12.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float s) { static_cast<GuiMainEquipListCell*>(cell)->setRowScale(s); }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
        static_cast<GuiMainEquipListCell*>(cell)->setScaleOrigin(kind);
    }
    void getHelpText(std::int32_t row, char* out, std::int32_t size) const;
    bool isSelectable(std::int32_t row) const;
    std::int32_t getCount() const { return std::int32_t(count); }
    std::int32_t id(std::int32_t row) const { return row >= 0 && row < std::int32_t(count) ? ids[row] : -1; }
    const FixedName& name(std::int32_t row) const;

    FixedName equippedName{};
    std::int32_t filterArgument = -1;
    std::int32_t type = 1;
    std::int32_t reserved = 0;
    std::uint32_t count = 0;
    std::int32_t* ids = nullptr;
    FixedName* names = nullptr;
    std::int32_t style = 15;

private:
    void release();
};

class GuiMainEquipList : public GuiProduct, public SortMenuInfo::IExecSortEvent {
public:
    // The popup list box of the rows; it answers its width as 349 pixels.
    using ListType = GuiVirtualPopupListBox<GuiMainEquipListImpl>;
    static constexpr std::int32_t kVisible = 12, kCells = 13;
    static constexpr float kScrollBarX = 1268.0f;
    static constexpr std::int32_t kSoundRefused = 54, kSoundCancel = 3, kSoundCursor = 5, kSoundPage = 29,
                                  kSoundBeep = 73, kSoundEquip = 9, kSoundEquipOff = 84;

    class SelectionListener {
    public:
        virtual ~SelectionListener() = default;
        virtual void onCursorMoved(GuiMainEquipList* list, std::int32_t id) = 0;
        virtual void onDecided(GuiMainEquipList* list, std::int32_t id) = 0;
        virtual void onCancelled(GuiMainEquipList*) {}
        virtual std::int32_t onOtherInput(GuiMainEquipList*, std::uint32_t) { return 0; }
        virtual bool getHeaderPrefix(GuiMainEquipList*, char*, std::int32_t) { return false; }
    };
    class HidListener : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    class AskOtherStyleCommandListener : public GuiProduct::CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* screen) override;
        std::int32_t onCancel(GuiProduct* screen) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };

    // The list type of a kind 0-9 ({0, 1, 2, 3, 4, 6, 7, 7, 7, 7}); 3 outside.
    static std::int32_t listTypeOf(std::int32_t kind);
    // The title and window text ids of a kind.
    static void kindTexts(std::int32_t kind, char title[20], char window[20]);

    GuiMainEquipList(SelectionListener* listener, std::int32_t currentId, std::int32_t filterArgument,
                     std::int32_t kind, std::int32_t reserved, std::int32_t style);
    ~GuiMainEquipList() override;

    void onButtons(std::uint32_t pressed, std::uint32_t held, std::uint32_t repeat);
    void onDecide();
    void onCancel();
    void onAskOtherStyleAnswer(GuiMessageWindow* window);
    void onSortExecuted() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateHelp();
    void updateHeader();
    void notifyCursor();
    // The piece on the main menu's model (nothing without its viewer): garments, weapons and
    // shields take their equipment pose, a garment its own camera with the model's six
    // accessory parts hidden; off ends the pose and puts the camera back.
    void setModelPreview(bool on);
    void setModelPreview(GuiModelViewer* viewer, bool on);
    // The first active frame with the model ready: the preview held (see update).
    void stepModelPreview(GuiModelViewer* viewer);
    bool previewStarted() const { return previewStarted_; }
    // Button 0x1000 through the style menu: the detail text of the cursor row's piece.
    void showDetail();
    // The cursor row's 16-byte name (the empty name past the count).
    const FixedName& getSelectedName() const;

    bool moveCursor(std::int32_t step, bool wrap);
    std::int32_t cursor() const { return std::int32_t(list_->cursor); }
    std::int32_t top() const { return std::int32_t(list_->top); }
    std::int32_t kind() const { return kind_; }
    std::int32_t category() const { return GuiMainEquipListImpl::categoryOf(list_->impl.type); }
    GuiMainEquipListImpl& impl() { return list_->impl; }
    GuiMainEquipListCell* cell(std::int32_t i) const {
        return i >= 0 && i < kCells ? static_cast<GuiMainEquipListCell*>(list_->cellAt(std::uint32_t(i))) : nullptr;
    }
    GuiMainScrollBar* scrollBar() const { return list_->scrollBar; }
    ListType* listBox() const { return list_; }
    SortMenuInfo& sortMenuInfo() { return sortMenuInfo_; }
    std::int32_t questionId() const { return questionId_; }
    const char* titleText() const { return titleId_; }
    GuiComponent* titleHeader() const { return title_; }
    GuiActionObject* titledWindow() const { return window_; }

    bool cancelLocked = false;

private:
    void decided(std::int32_t id);
    // The cursor on a row at once, the row shown (no scroll).
    void setCursor(std::int32_t row);

    HidListener hidListener_;
    SelectionListener* selectionListener_;
    std::int32_t kind_;
    SortMenuInfo sortMenuInfo_;
    std::int32_t style_;
    std::int32_t currentEquipmentId_;
    AskOtherStyleCommandListener askOtherStyleListener_;
    ListType* list_ = nullptr;
    GuiComponent* title_ = nullptr;        // the header holding the title plate
    GuiActionObject* window_ = nullptr;    // the titled window over its frame; null without the resource
    char titleId_[20] = {};
    std::int32_t questionId_ = -1;
    std::uint8_t seenState_ = kConstructed;
    bool previewStarted_ = false;
};

}  // namespace vireo::gui
