// The world map menu "#MainWholeMapMen": opened from the main menu (its factory passes the main
// menu as owner) or from the top menu (no owner). It creates and owns the world map once the
// map's GUI resource is there, turns the pad into world map operations (rows, tabs of sibling
// layers, the overview, the user point list, scrolling and zooming by the sticks) and keeps
// the help text and the key guide. Its choice window and placing screen are held by screen id
// and looked up each frame: one destroyed from outside counts as closed (the placing screen as
// cancelled). GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainWholeMap;
class GuiMessageWindow;

class GuiMainWholeMapMenu : public GuiProduct {
public:
    static constexpr std::int32_t kMaxTabs = 31;
    static constexpr std::int32_t kMapResource = 26;

    // owner: the main menu that closes with it, or null.
    explicit GuiMainWholeMapMenu(GuiProduct* owner);
    ~GuiMainWholeMapMenu() override;

    void update(float ms) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;

    // Pad actions.
    void onConfirm();
    void onCancel(bool withSound);
    void onReturnToPlayer();
    void onPreviousTab();
    void onNextTab();
    void onPreviousRow();
    void onNextRow();
    void onShowOverview();
    void onToggleUserList();
    // Left stick scrolls, right stick zooms when it leans further.
    void onSticks(float lx, float ly, float rx, float ry);
    bool isIdle() const;

    // The decided choice of a choice window, -2 for cancel, -1 otherwise (moves play sound 51,
    // a decision 52, a disabled choice 54, cancel 53). pressed and moves are pad words.
    static std::int32_t handleChoiceInput(GuiMessageWindow* window, std::uint32_t pressed, std::uint32_t moves);

    // The choice window and the placing screen by id (-1 none).
    void setChoiceWindow(std::int32_t id) { choiceId_ = id; }
    std::int32_t choiceWindow() const { return choiceId_; }
    void setPlacingScreen(std::int32_t id) { placingId_ = id; }
    std::int32_t placingScreen() const { return placingId_; }
    // How the last placing screen ended: 1 confirmed, 0 cancelled, -1 none yet.
    std::int32_t lastPlacingResult() const { return placingResult_; }

    void buildTabList(std::int32_t layer);
    void fillTabBar();
    std::int32_t tabCount() const { return tabCount_; }
    std::int32_t currentTab() const { return tabIndex_; }
    std::int32_t tabLayer(std::int32_t i) const { return i >= 0 && i < tabCount_ ? tabs_[i] : -1; }
    std::int32_t cursorRow() const { return row_; }
    std::int32_t returnLayer() const { return returnLayer_; }
    // The world map by its screen id; null once it is gone.
    GuiMainWholeMap* map() const;
    const char* helpText() const { return help_; }
    const char* keyGuide() const { return guide_; }
    // For tests: the map built at once from a resource (null: plain components).
    void createMapForTest();

    // The user point windows: the command window (icon, move, delete), the icon window
    // (origin 0 after placing a new point, 1 from the command window) and the placing screen
    // (mode 0 a new point, 1 a move); their input reaches the menu through these.
    void openCommandWindow();
    void openIconWindow(std::int32_t origin);
    void openPlacing(std::int32_t slot, std::int32_t mode);
    void onChoiceMoved(std::int32_t cursor);
    void onChoiceDecided(std::int32_t index);
    void onChoiceCancelled();
    std::int32_t chosenSlot() const { return chosenSlot_; }
    // 1 the command window, 2 the icon window, 0 none.
    std::int32_t windowKind() const { return windowKind_; }

private:
    void createMap();
    void afterRowChange();
    void afterTabChange();
    void refreshHelpText();
    void refreshKeyGuide();
    void watchWindows();
    void afterPlacing(bool cancelled);
    std::int32_t openChoiceWindow(const char* name, const char* const* ids, std::int32_t count, const char* help);
    void focusChosenPoint();
    bool overviewAllowed() const;

    GuiProduct* owner_;
    std::int32_t mapId_ = -1;
    std::int32_t openingStep_ = 0;
    bool mapFailed_ = false;
    std::int32_t row_ = -1;
    std::int32_t chosenSlot_ = -1;
    std::int32_t choiceId_ = -1;
    std::int32_t placingId_ = -1;
    std::int32_t placingResult_ = -1;
    std::int32_t placingMode_ = 0;
    float placingStart_[3] = {};
    std::int32_t windowKind_ = 0;
    std::int32_t iconOrigin_ = 0;
    std::int32_t tabs_[kMaxTabs + 1];
    std::int32_t tabCount_ = 0;
    std::int32_t tabIndex_ = -1;
    std::int32_t returnLayer_ = -1;
    char help_[24] = {};
    char guide_[96] = {};
    std::uint8_t seenState_ = kConstructed;
};

// The factory row of the main menu's world map page.
GuiProduct* createWholeMapMenuScreen(GuiProduct* owner);

}  // namespace vireo::gui
