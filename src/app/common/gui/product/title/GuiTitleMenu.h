// The title menu "#titlemenu", built from the title parts ("gr_title_parts"): a description
// panel, the main page (New game, Continue, Settings, Information), the difficulty page
// (Normal, Easy) and the area's notice, each a child of the root. The pad moves the cursor
// over the visible items (wrapping), New game shows the difficulty page, whose decide asks
// "#TitleConfirm"; its first choice stores the difficulty (configuration flag 12 and value
// 1026) and decides the menu, as Continue does; Settings and Information open the main menu
// on that page. The title script polls the decision and the result and closes the menu,
// which destroys itself once closed. Without the title parts the menu has an empty root and
// still answers. With downloaded information the root's last child is a marquee scrolling its
// headline along the bottom. Main thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;

// Reads pad 0 for the title menu that has the focus.
class TitleMenuHidListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override;
};

class GuiTitleMenu : public GuiProduct {
public:
    // What the menu asks of the application: whether the store's achievement service is
    // still starting (all input is ignored meanwhile) and how many save files the scan found.
    // Null: not starting, no save file.
    struct Queries {
        bool (*storeStartingUp)() = nullptr;
        std::int32_t (*saveFileCount)() = nullptr;
    };
    static void setQueries(const Queries& queries);
    static bool storeStartingUp();
    static std::int32_t saveFileCount();

    // The root's children.
    static constexpr std::int32_t kPanelChild = 0, kMainPageChild = 1, kDifficultyPageChild = 2;
    static constexpr std::int32_t kPanelPart = 18;
    static constexpr std::int32_t kNoticeFallbackPart = 735;
    // Page 1's items.
    static constexpr std::int32_t kItemNewGame = 0, kItemContinue = 1, kItemSettings = 2, kItemInformation = 3;
    // The difficulty question's states.
    enum Confirm : std::int32_t { kConfirmIdle = 0, kConfirmRequested = 1, kConfirmAsking = 2, kConfirmWaiting = 3 };
    static constexpr const char* kConfirmName = "#TitleConfirm";
    static constexpr std::size_t kConfirmTextSize = 512;
    static constexpr std::size_t kHeadlineSize = 4096;
    // The headline's marquee: from x 576 to the screen's right edge at y 620; it holds a
    // second, then fades its left edge in over half a second.
    static constexpr std::int32_t kScreenWidth = 1280, kMarqueeX = 576;
    static constexpr float kMarqueeY = 620.0f, kMarqueeHoldMs = 1000.0f, kMarqueeFadeMs = 500.0f;

    // The page parts of a language and the notice part of an area.
    static std::int32_t mainPagePart(std::int32_t language);
    static std::int32_t difficultyPagePart(std::int32_t language);
    static std::int32_t noticePart(std::int32_t area);

    GuiTitleMenu();
    ~GuiTitleMenu() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessTitleMenu ? this : nullptr; }
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void activate() override;
    void deactivate() override;

    // Builds the tree from the provider set on the menu and primes it closed on page 1;
    // queued with the manager.
    void build();
    // Page 1: 1 on Continue, else 0. Page 2: stores the difficulty under the cursor, 0.
    std::int32_t getResult();

    // The input's operations; true when they acted (the caller plays the sound).
    bool decide();
    bool cancel();
    bool cursorNext();
    bool cursorPrevious();
    // True while the question is being set up: a requested question becomes asking.
    bool isBusy();

    void layoutPage(std::int32_t page);
    void showPage(std::int32_t page);

    std::int32_t decision() const { return decided_; }
    std::int32_t menuState() const { return suspended_; }
    std::int32_t storageStatus() const { return storageStatus_; }
    void setStorageStatus(std::int32_t status) { storageStatus_ = status; }
    std::int32_t page() const { return page_; }
    std::int32_t cursor(std::int32_t page) const { return page >= 0 && page < 3 ? cursor_[page] : -1; }
    std::int32_t difficultyConfirm() const { return difficultyConfirm_; }
    // After the question is answered, confirm is ignored until it has been let go: the press
    // that answered would otherwise decide the difficulty again and ask at once.
    bool waitsForConfirmRelease() const { return confirmHeldOver_; }
    void confirmReleased() { confirmHeldOver_ = false; }
    // Root child index (null when absent) and page item.
    GuiActionObject* rootChild(std::int32_t index) const;
    GuiActionObject* pageItem(std::int32_t page, std::int32_t item) const;

private:
    void moveHighlight(std::int32_t page, std::int32_t old);
    bool stepCursor(std::int32_t page, std::int32_t step);
    bool isItemShown(std::int32_t page, std::int32_t item) const;
    void askConfirmation();
    void pollConfirmation(bool createdNow);
    void buildMarquee(GuiActionObject* root);

    std::int32_t suspended_ = 0;
    std::int32_t decided_ = 0;
    std::int32_t page_ = -1;
    std::int32_t difficultyConfirm_ = kConfirmIdle;
    bool confirmHeldOver_ = false;
    std::int32_t cursor_[3] = {-1, -1, -1};
    std::int32_t itemCount_[3] = {8, 8, 2};
    std::int32_t storageStatus_ = 0;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
