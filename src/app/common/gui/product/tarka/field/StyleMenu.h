// The style screen "#StyleMenu" of the main menu: the party leader's styles (three battle styles,
// six stock styles behind menu bit 23, and style 9 as the scratch of a new style). The player
// picks the style in use, exchanges and deletes styles, builds a new style from a free garb and
// registers it into a row, and opens a style's equipment frame. Pages are root frames built on
// demand and destroyed once hidden and still. The confirmation listeners live in the screen;
// its destructor takes them back from any question still open. GUI thread, under the lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/product/mainmenu/GuiMainEquipList.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/gui/util/SortMenuInfo.h>

#include <cstdint>

namespace vireo::gui {
class GuiComponent;
class GuiMainMenuFrameList;
class GuiMainEquipFrame;
class StyleStatusFrame;
class WeaponStatusFrame;
class BaseStatusFrame;
class WearStatusFrame;
class WearAbilityStatusFrame;
class AccessoryStatusFrame;
class AbilityStatusFrame;
class AutoAbilityStatusFrame;
class TabPage;
class GuiMessageWindow;
class GuiTextLabel;
}  // namespace vireo::gui

namespace vireo::scene {
class SceneCharaLoadWait;
}

namespace vireo::gui::tarka::field {

class StyleMenu;

// Hands pad 0 to the style screen's button side.
class StyleMenuHidListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
};

class StyleMenu : public GuiProduct, public IButtonEvent, public SortMenuInfo::IExecSortEvent {
public:
    enum Mode : std::int32_t {
        kModeList = 0,
        kModeChosen = 1,
        kModeExchangePicked = 2,
        kModeExchangeTarget = 3,
        kModeAbilityExchange = 4,
        kModeAbilityList = 6,
        kModeFrame = 7,
        kModeView = 12,
        kModeCommand = 13,
        kModeRegisterRow = 14,
        kModeRegisterTarget = 15,
        kModeColourSet = 16,
        kModeColourPart = 17,
        kModePaletteA = 18,
        kModePaletteB = 19,
        kModeWheel = 20,
        kModeClosing = 21,
        kModeTutorialFirst = 22,
        kModeTutorialLast = 39,
    };
    enum Flag : std::uint32_t {
        kChosenEmpty = 0x1,
        kNewStyleFrame = 0x2,
        kNewStyleChain = 0x4,
        kViewerDirty = 0x8,
        kColourEffectPending = 0x10,
        kWeaponsShown = 0x20,
        kTutorialDim = 0x40,
        kTutorial = 0x100,
        kProgressAbility = 0x200,
        kProgressAbilityList = 0x400,
        kProgressRegister = 0x800,
        kFromEmptyRow = 0x4000,
        kTutorialDimAllButSlot2 = 0x8000,
        kDecideSound = 0x10000,
        kFreeGarbExists = 0x20000,
    };
    static constexpr std::uint32_t kStartFlags = 0x10020;
    static constexpr std::int32_t kBattleStyles = 3, kAllStyles = 9, kScratchStyle = 9, kPageCount = 6;
    static constexpr std::int32_t kStockBit = 23, kRegisterTrophy = 23;
    static constexpr std::uint32_t kNormalColour = 0xffffffffu, kDimColour = 0xff404040u;
    static constexpr std::int32_t kRowTextWidth = 270;
    static constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundSort = 8,
                                  kSoundEquip = 9, kSoundRefused = 54, kSoundBeep = 73;
    // The garb colours: sets 0 (the defaults) to 3, at most five parts shown, two palette rows.
    static constexpr std::int32_t kColourSets = 4, kShownParts = 5, kPaletteSwatches = 12, kColourTrophy = 24;
    static constexpr std::int32_t kSoundSwitch = 29, kSoundWheel = 74, kSoundStore = 104, kSoundWheelMove = 153,
                                  kSoundWheelStop = 154;
    // The equipment frame's rows: garb, weapon, shield, two accessories, decoration, abilities.
    static constexpr std::int32_t kFrameRows = 10;

    class QuitNewStyleCommandListener : public CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* window) override;
        std::int32_t onCancel(GuiProduct* window) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };
    class OverrideSlotCommandListener : public CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* window) override;
        std::int32_t onCancel(GuiProduct* window) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };
    // Taking an ability from another style.
    class AskOtherStyleCommandListener : public CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* window) override;
        std::int32_t onCancel(GuiProduct* window) override;
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };
    class DeleteSlotCommandListener : public CommandListener {
    public:
        std::int32_t onDecide(GuiProduct* window) override;
        // Cancel acts on the window's current choice, as decide does.
        std::int32_t onCancel(GuiProduct* window) override { return onDecide(window); }
        std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    };

    // The item lists of the frame report to the screen through it.
    class EquipSelectionListener : public GuiMainEquipList::SelectionListener {
    public:
        explicit EquipSelectionListener(StyleMenu* owner) : owner_(owner) {}
        void onCursorMoved(GuiMainEquipList* list, std::int32_t id) override;
        void onDecided(GuiMainEquipList* list, std::int32_t id) override;
        void onCancelled(GuiMainEquipList* list) override;
        std::int32_t onOtherInput(GuiMainEquipList* list, std::uint32_t pad) override;
        bool getHeaderPrefix(GuiMainEquipList* list, char* out, std::int32_t size) override;

    private:
        StyleMenu* owner_;
    };

    explicit StyleMenu(bool tutorial);
    ~StyleMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void getCursorRect(Vector* out) override;
    void onActivate() override;         // help text
    void onRefreshKeyGuide() override;  // button guide
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;
    // While opening: wait for the scene's characters first (load state 0), then set the
    // viewer up once they stand, or open without it when the wait ended otherwise.
    void waitForCharacters();
    std::int32_t loadState() const { return loadState_; }
    scene::SceneCharaLoadWait* loadWait() const { return loadWait_; }

    // Drops every event while input is blocked (flag 0x400).
    bool onEvent(const ButtonEvent& event) override;
    void onButton1(bool repeated) override { onUp(repeated); }
    void onButton2(bool repeated) override { onDown(repeated); }
    void onButton3(bool repeated) override { onLeft(repeated); }
    void onButton4(bool repeated) override { onRight(repeated); }
    void onButton5() override { onDecide(); }
    void onButton6() override { onCancel(); }
    void onButton7() override { onSquare(); }
    void onButton8() override { onTriangle(); }
    void onButton9() override { onSelect(); }
    void onButton11() override { onL1(); }
    void onButton14() override { onR1(); }
    void onButton15() override { onR2(); }

    // The ability list sorted again for its tab after the sort menu sorted the abilities.
    void onSortExecuted() override;

    void onUp(bool repeated);
    void onDown(bool repeated);
    void onLeft(bool repeated);
    void onRight(bool repeated);
    void onDecide();
    void onCancel();
    void onSquare();
    void onTriangle();
    void onSelect();
    void onL1();
    void onR1();
    void onR2();

    // Styles listed: 9 with menu bit 23 outside the tutorial, else 3.
    std::int32_t styleCount() const;
    static bool isStyleEmpty(std::int32_t style);
    static bool isBattleStyleComplete(std::int32_t style);
    // Some garb of bag 8 is worn by no style and no character.
    static bool freeGarbExists();
    // The 7-bit field of a colour-custom record's three words that a decoration type 0-9
    // selects (the camera point of the decoration); -1 for other types, reported once.
    static std::int32_t decorationCameraField(std::int32_t type, const std::uint32_t words[3]);
    // A decoration's type, which is also its colour number on the viewer (-1 without its
    // "r_decoration" row).
    static std::int32_t decorationColour(const FixedName& decoration);
    // The two points the viewer's camera looks at a decoration on the garb from: the garb's
    // "r_colorcustom" row gives the camera name of the decoration's type, the "r_decocamera"
    // row of that name the eye and the point looked at. False when a row or name is missing.
    static bool decorationCameraPoints(const FixedName& garb, const FixedName& decoration, Vector* eye, Vector* at);
    // An item list's cursor on a piece: the piece on the viewer and the status frames with it.
    void previewItem(GuiMainEquipList* list, std::int32_t id);
    // Where the wheel's cursor stands from its centre for a hue (degrees) and saturation (0-1).
    static void wheelPosition(float hue, float saturation, float* x, float* y);
    // The wheel follows a stick (x right, y down, each -1..1) while it is open.
    void onWheelStick(float x, float y);
    // A style's row text as the lists show it (mark glyph of a battle style, then its name).
    static void makeRowText(std::int32_t style, char* out, std::size_t size);

    std::int32_t mode() const { return mode_; }
    std::int32_t styleIndex() const { return styleIndex_; }
    std::int32_t moveSource() const { return moveSource_; }
    std::int32_t returnStyle() const { return returnStyle_; }
    std::uint32_t styleFlags() const { return flags_; }
    std::uint32_t pageMask() const { return pageMask_; }
    GuiComponent* page(std::int32_t p) const { return p >= 0 && p < kPageCount ? pages_[p] : nullptr; }
    GuiMainMenuFrameList* commandList() const { return commandList_; }
    GuiMainMenuFrameList* battleList() const { return battleList_; }
    GuiMainMenuFrameList* stockList() const { return stockList_; }
    GuiMainEquipFrame* equipFrame() const { return equipFrame_; }
    GuiComponent* inUseMarker() const { return inUseMarker_; }
    StyleStatusFrame* styleFrame() const { return styleFrame_; }
    // The row label of a listed style (null when its list is not built).
    GuiTextLabel* rowLabel(std::int32_t style) const;
    std::int32_t questionId() const { return questionId_; }
    std::int32_t tutorialMessage() const { return tutorialMessage_; }
    std::int32_t openEffect() const { return openEffect_; }
    std::int32_t colourEffect() const { return colourEffect_; }
    // What the model viewer is owed once its model stands: the colours and weapons, the
    // colour effect.
    void updateViewer();
    std::int32_t noticeId() const { return noticeId_; }
    const char* helpText() const { return help_; }
    const char* buttonGuide() const { return guide_; }
    std::int32_t frameRow() const { return frameRow_; }
    // Select in the weapon or shield list, once "flg_sys_fined" is set: the weapon frame's
    // detail view on or off (sound 29), with the list's guide naming what Select does next.
    // Cleared when a list opens or the list view closes.
    void toggleWeaponDetail(GuiMainEquipList* list);
    bool weaponDetail() const { return weaponDetail_; }
    // The weapon or shield frame of page 2's rows 1 and 2 (null before it is first shown).
    WeaponStatusFrame* weaponFrame() const { return weaponFrame_; }
    WearStatusFrame* wearFrame() const { return wearFrame_; }
    WearAbilityStatusFrame* wearAbilityFrame() const { return wearAbilityFrame_; }
    AccessoryStatusFrame* accessoryFrame() const { return accessoryFrame_; }
    AbilityStatusFrame* abilityFrame() const { return abilityFrame_; }
    AutoAbilityStatusFrame* autoAbilityFrame() const { return autoAbilityFrame_; }
    // The weapon or shield list's guide before its own: "$f_sty_but_14" while the detail is on,
    // "$f_sty_but_10" while off; nothing in other lists or before the flag.
    bool weaponDetailGuide(char* out, std::int32_t size) const;
    std::int32_t abilityMoveSource() const { return abilityMoveSource_; }
    GuiMainAbilityListDefault<11>* abilityList() const { return abilityList_; }
    // The ability list's category tabs (page 2's while the list stands).
    TabPage* abilityTab() const { return abilityTab_; }
    // The ability list's sort menu (Triangle in the list) and whether the list waits, dimmed,
    // under it.
    SortMenuInfo& sortInfo() { return sortInfo_; }
    bool abilitySorting() const { return abilitySorting_; }
    // The open item list of the frame (null when none stands).
    GuiMainEquipList* equipList() const;
    GuiMainMenuFrameList* registerList() const { return registerList_; }
    // The garb colours' state: the garb edited, the set under the cursor, the part row (-1 all),
    // the swatch index, the colour previewed and what the model shows of each part.
    const char* colourGarb() const;
    std::int32_t colourSetCursor() const { return colourSetCursor_; }
    std::int32_t colourPart() const { return colourPart_; }
    std::int32_t partCount() const { return partCount_; }
    std::int32_t paletteIndex() const { return paletteIndex_; }
    const float* previewColour() const { return previewColour_; }
    const float* shownColour(std::int32_t part) const {
        return part >= 0 && part < kShownParts ? shownColours_[part] : nullptr;
    }
    float wheelX() const { return wheelX_; }
    float wheelY() const { return wheelY_; }
    GuiMainMenuFrameList* setList() const { return setList_; }
    GuiMainMenuFrameList* partList() const { return partList_; }

private:
    void showPage(std::int32_t p, bool show);
    void buildPage(std::int32_t p);
    void destroyPage(std::int32_t p);
    void buildListPage();
    void buildStatusPage();
    void buildFramePage();
    void refreshRows();
    void refreshRowColours();
    void refreshInUseMarker();
    void refreshFrameRows();
    void refreshStatusFrames();
    void refreshRowFrames();
    void placeListCursor();
    bool stepStyle(std::int32_t direction, bool skipEmpty);
    void afterStyleMove();
    void setHighlight(bool on);
    void leaveScreen();
    void openFrame();
    void leaveFrame();
    void registerNewStyle();
    void registerInto();
    void clearStyle(std::int32_t style);
    void refreshFreeGarb();
    void setCurrent(std::int32_t style);
    void askQuestion(const char* text, CommandListener* listener, std::int32_t cursor);
    void showNotice(const char* textId);
    void askQuitNewStyle();
    void onQuitAnswer(GuiMessageWindow* window);
    void onDeleteAnswer(GuiMessageWindow* window);
    void refreshDecorations();
    void runTutorial();
    void endTutorial();
    // The equipment frame (StyleMenuEquip.cpp).
    void frameDecide();
    void moveVertically(std::int32_t step, bool repeated);
    // Vertical moves go row by row, horizontal ones group by group.
    void frameMove(std::int32_t step, bool grouped);
    void setFrameRow(std::int32_t row);
    void markFrameRow(bool on, bool scroll);
    void registerRowMove(bool down, bool grouped);
    void openItemList();
    void closeListView();
    void onItemDecided(GuiMainEquipList* list, std::int32_t id);
    void onItemCancelled();
    void chainTo(std::int32_t row);
    void frameTriangle();
    void openAbilityList();
    void abilityListDecide();
    void applyAbility(std::int32_t id);
    void closeAbilityList();
    void openAbilitySort();
    void endAbilitySort();
    void stepAbilityTab(std::int32_t step);
    void onAskOtherStyleAnswer(GuiMessageWindow* window);
    void abilityExchangeDecide();
    void abilityExchangeCancel();
    void playSE(std::int32_t type) const;
    void releaseLoadWait();
    // The garb colours (StyleMenuColour.cpp).
    void enterColours();
    void setWeaponsShown(bool shown);
    std::int32_t currentColourSet() const;
    void showOnModel(std::int32_t part, const float rgba[4]);
    void applyColourSet();
    void showPreview();
    void buildColourSetPage();
    void buildColourPartPage();
    void buildWheelPage();
    void forgetColourPage(std::int32_t p);
    void refreshPartSwatches();
    void refreshPalette();
    void colourMove(std::int32_t step);
    void pickSwatch();
    void colourSide(bool right);
    void storePreview();
    void colourDecide();
    void turnCameraToPart();
    void colourCancel();
    void colourSquare();
    void openWheel();
    void closeWheel();
    void placeWheelCursor();
    void stopWheelSound();
    void updateWheel();
    void updateColourInput();
    const char* colourHelp(char* out, std::size_t size) const;
    void colourGuide(void (*add)(StyleMenu*, const char*));
    bool colourCursorRect(Vector* out) const;
    static bool isColourMode(std::int32_t mode) { return mode >= kModeColourSet && mode <= kModeWheel; }

    std::int32_t mode_;
    std::int32_t savedMode_ = 0;
    std::uint32_t savedPageMask_ = 0;
    std::int32_t loadState_ = 4;
    scene::SceneCharaLoadWait* loadWait_ = nullptr;
    bool loadWaitEnded_ = false;
    std::int32_t styleIndex_;
    std::int32_t moveSource_ = -1;
    std::int32_t returnStyle_ = -1;
    GuiComponent* pages_[kPageCount] = {};
    std::uint32_t pageMask_ = 0;
    GuiMainMenuFrameList* commandList_ = nullptr;
    GuiMainMenuFrameList* battleList_ = nullptr;
    GuiMainMenuFrameList* stockList_ = nullptr;
    GuiComponent* inUseMarker_ = nullptr;
    StyleStatusFrame* styleFrame_ = nullptr;
    GuiMainMenuFrameList* nameList_ = nullptr;
    GuiMainEquipFrame* equipFrame_ = nullptr;
    GuiMainMenuFrameList* registerList_ = nullptr;
    std::int32_t frameRow_ = 0;
    bool weaponDetail_ = false;
    WeaponStatusFrame* weaponFrame_ = nullptr;  // the root's, shown with page 2
    // The root's too, each shown with page 2 for its rows: the garb (0), the accessories (3,
    // 4) and the button abilities (6-9).
    WearStatusFrame* wearFrame_ = nullptr;
    WearAbilityStatusFrame* wearAbilityFrame_ = nullptr;
    AccessoryStatusFrame* accessoryFrame_ = nullptr;
    AbilityStatusFrame* abilityFrame_ = nullptr;
    AutoAbilityStatusFrame* autoAbilityFrame_ = nullptr;  // page 1's, under the style's values
    // Builds a new row frame in the small layout at (x, y) under the root.
    void adoptRowFrame(BaseStatusFrame* frame, float x, float y);
    template <typename T>
    T* rowFrame(T*& frame, float x, float y);
    std::int32_t equipListId_ = -1;
    std::int32_t listRow_ = -1;  // the frame row whose item list stands
    std::int32_t listPieceId_ = -1;  // the piece under that list's cursor
    std::int32_t previewSlot_ = -1, previewId_ = -1;  // the piece a preview puts into the work
    std::int32_t abilityMoveSource_ = -1;
    GuiMainAbilityListDefault<11>* abilityList_ = nullptr;  // page 2's while it stands
    GuiComponent* abilityPane_ = nullptr;                   // the tab and its labels, beside it
    TabPage* abilityTab_ = nullptr;                         // the pane's
    char garbAtOpen_[16] = {};
    char colourGarb_[16] = {};
    std::int32_t colourSetCursor_ = 0;
    std::int32_t colourPart_ = -1;
    std::int32_t partCount_ = 0;
    std::int32_t paletteIndex_ = 0;
    float previewColour_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float shownColours_[kShownParts][4] = {};
    float cachedColours_[kShownParts][4] = {};
    float wheelHue_ = 0.0f, wheelSaturation_ = 0.0f, wheelValue_ = 1.0f;
    float wheelX_ = 0.0f, wheelY_ = 0.0f;
    bool wheelSounding_ = false;
    GuiMainMenuFrameList* garbList_ = nullptr;
    GuiMainMenuFrameList* setList_ = nullptr;
    GuiMainMenuFrameList* partList_ = nullptr;
    GuiTextLabel* partSwatches_[kShownParts] = {};
    GuiTextLabel* palette_[2][kPaletteSwatches] = {};
    GuiTextLabel* wheelCursor_ = nullptr;
    GuiTextLabel* wheelValueShown_ = nullptr;
    GuiTextLabel* wheelSaturationShown_ = nullptr;
    char garbText_[64] = {};
    char setTexts_[kColourSets][48] = {};
    char partTexts_[kShownParts][48] = {};
    char rowTexts_[kAllStyles][96] = {};
    char nameText_[96] = {};
    std::uint32_t flags_;
    bool opened_ = false;
    bool quitHasThreeChoices_ = false;
    std::uint8_t seenState_ = kConstructed;
    std::int32_t questionId_ = -1;
    std::int32_t tutorialMessage_ = -1;
    std::int32_t openEffect_ = -1;
    std::int32_t colourEffect_ = -1;
    std::int32_t noticeId_ = -1;
    char help_[512] = {};
    char guide_[256] = {};
    StyleMenuHidListener hidListener_;
    QuitNewStyleCommandListener quitListener_;
    OverrideSlotCommandListener overrideListener_;
    DeleteSlotCommandListener deleteListener_;
    AskOtherStyleCommandListener askOtherListener_;
    EquipSelectionListener equipListener_{this};
    SortMenuInfo sortInfo_{this};
    bool abilitySorting_ = false;
};

// A text label of the style pages at (x, y) in their normal colour (the pages' one form).
GuiTextLabel* makeStyleLabel(float x, float y, const char* text);

}  // namespace vireo::gui::tarka::field
