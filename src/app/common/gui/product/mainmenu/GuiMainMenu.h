// The main menu "#MainMenu": the host of every full-screen menu. It shows no list of its own but
// one sub-screen chosen by its mode, a frame of bars and header labels (money, GP, item count,
// the header line) and a help line, and while it is open it holds the game's effects, layout
// objects and screen environment still (enterMenu / leaveMenu). Closing can hand the game to a
// pending field battle and waits for the script task that starts it. There is at most one,
// kept by the GUI manager (createMainMenu); its sub-screens are destroyed with it.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuBackground.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui::tarka::field {
class ClockMenu;
}  // namespace vireo::gui::tarka::field

namespace vireo::gui {

class GuiActionObject;
class GuiComponent;
class GuiMarquee;
class GuiPrimitive3D;
class GuiTextLabel;
class GuiModelViewer;
class ShopBgProduct;

class GuiMainMenu : public GuiProduct {
public:
    static constexpr std::uint32_t kOptionBit8 = 0x8;
    enum ShopMode : std::int32_t { kNoShop = 0, kOrdinaryShop = 1, kSpecialShop = 2 };
    static constexpr std::int32_t kModeCount = 22;
    static constexpr float kFadeMs = 250.0f;
    static constexpr std::int32_t kTopBarDecoration = 1429, kBottomBarDecoration = 1435;
    // The top page's information label: part 3144 of "gr_btlparts01" with its text in 3151.
    static constexpr std::int32_t kInfoPart = 3144, kInfoTextPart = 3151;

    // The menu's own flags word.
    enum MenuFlag : std::uint32_t {
        kSwitchPending = 0x1,
        kEnvironmentEntered = 0x2,
        kClosingMenu = 0x4,
        // The top page tells "$f_opt_mes_00" once it is back in front (then the bit clears).
        kOptionNoticePending = 0x10,
        kCaptureRequested = 0x20,
        kScreenFilterWasOn = 0x100,
        kHpWindowInMenuLayout = 0x1000,
        kHpWindowWasOpen = 0x2000,
        kEquipmentChanged = 0x4000,
        kMenuFlag8Held = 0x8000,
    };
    // Header label slots.
    enum LabelSlot : std::int32_t {
        kClockLabel,
        kMoneyLabel,
        kGpLabel,
        kItemCountLabel,
        kExtraLabel,
        kHiddenLabel,
        kHeaderLabel,
        kLabelSlotCount
    };

    // What entering and leaving the menu switches in the rest of the game, and what the
    // closing hand-over asks. The defaults reach the owners; a test puts recorders here.
    struct Switches {
        void (*effectMask)(bool suspend) = nullptr;
        void (*effectManagerSuspend)(std::int32_t) = nullptr;
        void (*effectManagerResume)(std::int32_t) = nullptr;
        void (*setEffectGroupState)(std::int32_t) = nullptr;
        void (*pauseEffectObjects)(std::uint32_t kindMask, std::int32_t resume) = nullptr;
        void (*setFieldItemMenuVisible)(bool) = nullptr;
        void (*setLayoutObjectsActive)(bool) = nullptr;
        void (*refreshPartyCharacters)(std::int32_t) = nullptr;
        void (*clearHeldInput)() = nullptr;
        void (*setScreenEnvSuspend)(std::int32_t clear, std::int32_t bit, std::uint32_t mask) = nullptr;
        void (*setMenuOpen)(bool) = nullptr;
        void (*pushScreenEnvMode)(std::int32_t) = nullptr;
        void (*popScreenEnvMode)() = nullptr;
        void (*notifyMenuClosed)() = nullptr;
        std::int32_t (*partyMemberCount)() = nullptr;
        void (*requestFieldBattle)(std::int32_t) = nullptr;
        bool (*isFieldBattleRequested)() = nullptr;
        // The loader command of kind 8; the task id, or 0 (never valid) when none was queued.
        std::uint32_t (*pushBattleCommand)() = nullptr;
        bool (*isTaskValid)(std::uint32_t id) = nullptr;
        std::int32_t (*zoneState)() = nullptr;
        bool (*isInputBusy)() = nullptr;
    };
    static const Switches& defaultSwitches();
    // Null restores the defaults.
    static void setSwitches(const Switches* switches);
    static const Switches& switches();

    GuiMainMenu(GuiResourceProvider* provider, std::int32_t mode, const char* name, std::int32_t arg1,
                std::int32_t arg2);
    ~GuiMainMenu() override;

    // The mode, arg 1 and arg 2 the next open switches to; the name stays.
    void setPage(std::int32_t mode, std::int32_t arg1, std::int32_t arg2) {
        requestedMode_ = mode;
        arg1_ = arg1;
        arg2_ = arg2;
    }
    std::int32_t mode() const { return mode_; }
    std::int32_t requestedMode() const { return requestedMode_; }
    std::int32_t page() const { return arg1_; }
    std::int32_t extra() const { return arg2_; }
    const char* data() const { return name_; }
    void setOption(std::uint32_t bits, bool on) { option_ = on ? option_ | bits : option_ & ~bits; }
    std::uint32_t option() const { return option_; }
    void setSpecialShopMode() { shopMode_ = kSpecialShop; }
    void setOrdinaryShopMode() { shopMode_ = kOrdinaryShop; }
    ShopMode shopMode() const { return shopMode_; }

    // The help line (at most 255 bytes kept): scrolls after 2 s when wider than its box.
    void setHelpText(const char* text);
    const char* helpText() const { return helpText_; }
    // The header line (a literal or a text id, at most 255 bytes kept); empty hides it.
    void setHeaderText(const char* text);
    const char* headerText() const { return headerText_; }
    void refreshHeaderText();

    void showStatusLabels(bool shown);
    void showMoneyLabel(bool shown);
    void setGpLabelVisible(bool shown);
    void setTopBarVisible(bool shown);
    void setBottomBarVisible(bool shown);
    void showExtraLabel(bool shown);
    void hideHiddenLabel();
    void showContainer(bool shown);
    // The top page's information label (the world clock's day), null when it was not built:
    // mode 0 with menu 18 open only.
    GuiActionObject* infoLabel() const { return info_; }
    const char* infoText() const { return infoText_; }
    void showInfoLabel(bool shown);
    // The 3-D background (by its id; none once it is gone) and its model viewer.
    ShopBgProduct* getShopBackground() const;
    // The menu's own clock (shown once the clock is unlocked), null when none.
    tarka::field::ClockMenu* getClockMenu() const;
    GuiModelViewer* getModelViewer() const;
    // The viewer shows the current style (mode 0) or is reset.
    void showModel(bool shown);
    // What the mode shows beside its page (the information label, the HP window's menu look).
    void applyModeDecorations();
    // The clock label's text (at most size - 1 bytes): icon glyph 23, then " %s %02d%s%02d%s%02d%s%02d%s"
    // of "$f_menu_68", the days, "$f_mtxt_10", the hours, "$f_mtxt_11", the minutes,
    // "$f_mtxt_12", the seconds and "$f_mtxt_13".
    static char* formatClockText(char* out, std::size_t size, std::int32_t days, std::int32_t hours,
                                 std::int32_t minutes, std::int32_t seconds);

    void update(float ms) override;
    void draw(std::int32_t pass) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void updateClosing(float ms) override;
    void updateClosed(float ms) override;
    std::int32_t forwardToRoot(std::int32_t kind) override;
    void getCursorRect(Vector* out) override;

    // The page, or null once it is gone: one destroyed from outside by its id is forgotten.
    GuiProduct* subScreen() const;
    // Another screen, opening or open, holds the focus over the menu.
    bool otherScreenFocused() const;
    std::uint32_t menuFlags() const { return menuFlags_; }
    void setMenuFlags(std::uint32_t bits, bool on) { menuFlags_ = on ? menuFlags_ | bits : menuFlags_ & ~bits; }
    float fadeTime() const { return fade_; }
    // The background filter's words (w0-w22); w1 is the rise of the background.
    const MainMenuFilterRecord& filterRecord() const { return filter_; }
    // The float words by index (w4 and w13 as numbers too; 0 for w14-w22).
    float filterWord(std::int32_t index) const;
    void showBackgroundEffect();
    void hideBackgroundEffect();
    void playDecideEffect(float x, float y, float z, float w);
    void playDecideEffectAtCursor();
    void drawBackground3d();
    GuiMainMenuBg3d* background3d() const { return bg3d_; }
    GuiMainDecideEffect* decideEffect() const { return decide_; }
    std::uint8_t captureReady() const { return captureReady_; }
    GuiTextLabel* label(std::int32_t slot) const { return slot >= 0 && slot < kLabelSlotCount ? labels_[slot] : nullptr; }
    const char* labelText(std::int32_t slot) const {
        return slot >= 0 && slot < kLabelSlotCount ? labelTexts_[slot] : "";
    }
    GuiComponent* topBar() const { return topBar_; }
    GuiComponent* bottomBar() const { return bottomBar_; }
    GuiMarquee* helpMarquee() const { return marquee_; }
    std::int32_t handOverStep() const { return std::int32_t((menuFlags_ >> 16) & 0xF); }
    std::int32_t loadingStep() const { return std::int32_t((menuFlags_ >> 20) & 0xF); }
    std::int32_t rememberedTopCursor() const { return topCursor_; }
    // How often the money label's text was rebuilt.
    std::int32_t moneyLabelWrites() const { return labelWrites_; }
    // The open sound type of a mode (14 outside 0-21).
    static std::int32_t openSound(std::int32_t mode);
    // The shop background type of mode 3 for a shop type.
    static std::int32_t shopBackgroundType(std::int32_t shopType);
    // The picture set the mode's shop background asks for (0: none) and whether it has rings.
    std::int32_t backgroundTypeOfMode() const;
    bool hasRingDecorations() const;
    // How many main menus are alive: the manager's count (0 without a manager).
    static std::int32_t liveCount();

private:
    void buildFrame();
    void drawBackgroundFilter();
    void createCompanions();
    void createHelpMarquee();
    void createLabels();
    void createInfoLabel();
    // The world clock's day as the field tells it; 0 (said once) until it does.
    static std::int32_t worldDayNumber();
    GuiTextLabel* makeLabel(std::int32_t slot, std::int32_t lineSize, bool hidden);
    void createSubScreen();
    void switchMode();
    void enterMenu();
    // Hidden while the menu is open, shown again when it leaves; nothing without the map.
    static void setNaviMapVisible(bool on);
    void leaveMenu();
    bool stepHandOver();
    void updateLabels();
    void setLabelText(std::int32_t slot, const char* text);
    void restoreFieldScreens();
    void setHandOverStep(std::int32_t step) { menuFlags_ = (menuFlags_ & ~0xF0000u) | (std::uint32_t(step) << 16); }
    void setLoadingStep(std::int32_t step) { menuFlags_ = (menuFlags_ & ~0xF00000u) | (std::uint32_t(step) << 20); }
    // Questions and switches of the database, the scene and the field (GuiMainMenuEnv.cpp).
    static void setMainMenuOpenFlag(bool open);
    static void setScreenFilterOption(bool on);
    static bool screenFilterOption();
    static std::int32_t costScale();
    static void bagUse(std::int32_t* size, std::int32_t* empty);
    static bool leaderIsHeroine();
    static bool menuFlag8();
    static void markMenusVisitedOnLeave();
    static void applyStyleEquipment();
    static void applyFieldEquipmentAgain();

    char name_[16] = {};
    GuiTextLabel* labels_[kLabelSlotCount] = {};
    char labelTexts_[kLabelSlotCount][64] = {};
    mutable GuiProduct* sub_ = nullptr;
    std::int32_t mode_;
    std::int32_t shownMoney_ = -1;
    std::int32_t shownGp_ = -1;
    std::int32_t shownItems_ = -1;
    std::int32_t arg1_;
    std::int32_t arg2_;
    GuiComponent* container_ = nullptr;
    std::int32_t topCursor_ = 0;
    GuiComponent* helpFrame_ = nullptr;
    GuiMarquee* marquee_ = nullptr;
    GuiComponent* topBar_ = nullptr;
    GuiComponent* bottomBar_ = nullptr;
    GuiActionObject* topDecoration_ = nullptr;
    GuiActionObject* bottomDecoration_ = nullptr;
    float fade_ = kFadeMs;
    std::int32_t requestedMode_;
    std::int32_t savedKeyGuideMode_ = 0;
    MainMenuFilterRecord filter_;
    GuiMainMenuBg3d* bg3d_ = nullptr;
    GuiMainDecideEffect* decide_ = nullptr;
    std::int32_t bg3dId_ = -1;
    std::int32_t shopBgId_ = -1;
    std::int32_t clockId_ = -1;
    std::int32_t subId_ = -1;
    bool leftWithoutScreen_ = false;  // asked the zone once to leave a page with no screen
    std::int32_t decideId_ = -1;
    GuiPrimitive3D* background_ = nullptr;
    std::uint8_t captureReady_ = 0;
    std::uint8_t backgroundEnabled_ = 1;
    std::uint32_t menuFlags_ = 0;
    // Counted among the manager's live main menus (there was a manager to count it).
    bool counted_ = false;
    std::uint32_t battleTask_ = 0;
    float waitMs_ = 0.0f;
    std::uint32_t option_ = 0;
    ShopMode shopMode_ = kNoShop;
    char helpText_[256] = {};
    char headerText_[256] = {};
    GuiString helpString_;
    GuiString headerString_;
    std::int32_t labelWrites_ = 0;
    std::int32_t shownClock_ = 0;
    GuiActionObject* info_ = nullptr;
    char infoText_[64] = {};
};

}  // namespace vireo::gui
