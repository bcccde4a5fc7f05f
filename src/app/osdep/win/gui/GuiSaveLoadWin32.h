// The save and load screen "#SaveLoadWin32": the player picks one of at most 51 slots (plus,
// in save mode, a new-save entry) to save into, load from or delete, confirms in a yes/no
// window and sees progress and results. The game's save-slot manager does the work; the
// screen reports the chosen entry once the operation has finished. Main thread.
#pragma once
#include <cstdint>

#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiSaveLoadScreen.h>
#include <app/common/gui/text/GuiString.h>

namespace vireo::main {
class SaveSlotManager;
}

namespace vireo::gui {

class GuiActionObject;
class GuiFrame;
class GuiPrimitiveRectangle;
class GuiTextLabel;

class GuiSaveLoadWin32 : public GuiSaveLoadScreen {
public:
    static constexpr std::int32_t kMaxSlots = 51;
    static constexpr std::int32_t kMaxEntries = 52;
    static constexpr float kScrollTime = 150.0f;
    static constexpr float kThumbnailDelay = 1000.0f;
    // A slot's frame is its base size less the margin on each side (the margin is negative);
    // the slots stand a frame width and a gap apart.
    static constexpr std::int32_t kSlotBaseWidth = 256, kSlotBaseHeight = 140, kSlotMargin = -4, kSlotGap = 12;
    static constexpr std::int32_t kSlotWidth = kSlotBaseWidth + 2 * kSlotMargin;
    static constexpr std::int32_t kSlotHeight = kSlotBaseHeight + 2 * kSlotMargin;

    // What an entry's tile says: its name, then its label text (the slot's saved time in
    // "$ps3svstr0") and its play time ("$xsave_06"); a new-save or damaged entry its name only.
    struct Label {
        const char* textId;  // null: empty
        char insert[64];     // the value inserted into the text
        char slotNumber[4];  // the slot's number as the screen shows it ("" none)
        char name[96];       // as the name line says it for the entry
        char playTime[128];  // the play time of the slot's description ("" none)
    };
    struct Thumbnail {
        std::int32_t state;  // 0 none, 1 waiting, 2 shown
        float delay;
    };
    struct Entry {
        bool disabled;
        bool focused;
        bool hasPicture;      // the thumbnail rectangle is attached
        bool pictureVisible;  // shown only while focused
        float x, y;
        Label label;
        Thumbnail thumbnail;
    };

    GuiSaveLoadWin32(bool saveMode, std::int32_t slotCount, bool gameEntryFlag, std::int32_t gameEntryIndex);
    ~GuiSaveLoadWin32() override;
    // Publishes this screen as the one the GUI manager makes for saves and loads.
    static void publish();

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessSaveLoadWin32 ? this : nullptr; }
    void update(float elapsed) override;
    // The screen has no opening or closing animation: open makes it active at once, close
    // closed at once.
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;

    // True once the operation has finished (state 6); slot gets the focused entry.
    bool getResult(std::int32_t* slot) const override;
    // Asks for the pending action on the selected entry; nothing without a selection.
    void markSelectedSlot();
    bool isConfirmRequested() const { return confirmRequested_ != 0; }
    // A restart before the first update has chosen the focus chooses it first.
    void restart() override;
    // Finished without a result (no slot to load, cancelled, or closed for want of space).
    bool isAbandoned() const override { return state_ == 12; }
    bool isIdle() const override;
    // kind 0 or 1: the first or second form of the description line.
    void showDescription(std::int32_t kind) override;
    // A successful save shows its notice ("$xsave_05" in "#SaveLoadMsg3"): it closes with
    // decide or cancel, or after kSavedNoticeSeconds.
    void reportResult(bool success) override;
    static constexpr float kSavedNoticeSeconds = 3.0f;
    void createThumbnail(std::int32_t entry) override;
    void onThumbnailPicture(std::int32_t entry, bool present) override;
    // After a delete: disables the entry, moves the focus and lays the list out again.
    void onSlotChanged(std::int32_t entry) override;

    // The GUI's input (also reached through getHidListener, which reads the pad of the HID id).
    void onInput(const GuiInputEvent& event);
    bool acceptsInput() const;
    HidListener* getHidListener() { return &listener_; }

    // Pointer position: false when the screen has none.
    bool getPointer(float* x, float* y) const;

    std::int32_t getState() const { return state_; }
    std::int32_t getFocus() const { return focus_; }
    std::int32_t getEntryCount() const { return entryCount_; }
    bool isListFull() const { return listFull_ != 0; }
    bool isNewSaveEntry(std::int32_t entry) const;
    const Entry& getEntry(std::int32_t entry) const { return entries_[entry]; }
    float getListX() const { return listX_; }
    float getListTargetX() const;
    const char* getGuide() const { return guide_; }  // "" while hidden
    // The lines around the list as shown: the title, the focused entry's name and detail, the
    // help line and the button guide ("" none).
    const char* titleText() const { return titleText_; }
    const char* nameText() const { return nameText_; }
    const char* detailText() const { return detailText_; }
    const char* helpText() const { return helpText_; }
    const char* guideText() const { return guideText_; }
    const char* getDescription() const { return description_; }
    // The labels of those lines, in that order (title, name, detail, help, guide); null past.
    static constexpr int kLineCount = 5;
    const GuiTextLabel* line(int i) const;
    // What the list draws: an entry's tile and the text on it ("" none).
    GuiActionObject* listFrame() const;
    GuiPrimitiveRectangle* tile(std::int32_t entry) const { return entry >= 0 && entry < entryCount_ ? tiles_[entry] : nullptr; }
    const char* tileText(std::int32_t entry) const;
    GuiActionObject* tileFrame(std::int32_t entry) const;
    // An entry's thumbnail rectangle (hidden until its picture is made and the entry focused).
    GuiPrimitiveRectangle* thumbnail(std::int32_t entry) const {
        return entry >= 0 && entry < entryCount_ ? thumbnails_[entry] : nullptr;
    }

private:
    class Listener : public HidListener {
    public:
        explicit Listener(GuiSaveLoadWin32* owner) : owner_(owner) {}
        void onInput(std::uint32_t hidId, GuiProduct* product) override;

    private:
        GuiSaveLoadWin32* owner_;
    };

    bool usable(std::int32_t entry) const;
    std::int32_t usableCount() const;
    void chooseInitialFocus();
    void setFocus(std::int32_t entry);
    void layOut();
    void relabel();
    // The entry's name as the name line and its tile say it ("" none).
    void entryName(std::int32_t entry, char* out, std::size_t size) const;
    void updateGuide();
    void stepMachine();
    void startOperation();
    void addNewSaveEntry();
    void enter();
    void buildTree();
    void refreshTree();
    void rewriteLines();
    void showGuide();

    std::int32_t state_ = 0;
    std::int32_t focus_ = -1;
    std::int32_t saveMode_;
    std::int32_t confirmRequested_ = 0;
    std::int32_t deleteRequested_ = 0;
    std::int32_t deleteConfirmed_ = 0;
    float scrollTimer_ = 0;
    std::int32_t newEntryLocked_ = 0;
    std::int32_t listFull_ = 0;
    std::int32_t slotCount_;
    std::int32_t entryCount_;
    bool gameEntryFlag_;
    std::int32_t gameEntryIndex_;
    std::int32_t questionId_ = -1;
    float listX_ = 0;
    char guide_[64] = {};
    const char* description_ = nullptr;
    Entry entries_[kMaxEntries] = {};
    Listener listener_{this};
    GuiFrame* list_ = nullptr;
    GuiFrame* tileFrames_[kMaxEntries] = {};
    GuiPrimitiveRectangle* tiles_[kMaxEntries] = {};
    GuiTextLabel* tileLabels_[kMaxEntries] = {};
    GuiPrimitiveRectangle* thumbnails_[kMaxEntries] = {};
    std::uint8_t thumbnailImages_[kMaxEntries][64] = {};  // each thumbnail's texture and region
    char tileTexts_[kMaxEntries][256] = {};
    GuiTextLabel* titleLine_ = nullptr;
    GuiTextLabel* nameLine_ = nullptr;
    GuiTextLabel* detailLine_ = nullptr;
    GuiTextLabel* helpLine_ = nullptr;
    GuiTextLabel* guideLine_ = nullptr;
    char titleText_[64] = {};
    char nameText_[128] = {};
    char detailText_[192] = {};
    char helpText_[256] = {};
    char guideText_[256] = {};
    char shownGuide_[64] = {};  // the guide's ids the guide line was last written from
    std::uint8_t tileImage_[64] = {};   // a record of no texture: the tiles draw their colours
    std::uint8_t tileSource_[16] = {};  // draw mode 1, blended by alpha
    std::uint8_t seenState_ = kConstructed;
    bool entered_ = false;  // the first state's focus has been chosen  // the product state the last update saw
};

}  // namespace vireo::gui
