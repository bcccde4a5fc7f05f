// The timetable page "#TimeTableMenu" of the main menu: one of five boards of a background
// picture set, chosen by the table number; it sets the help and header texts and closes the
// main menu on cancel, once the main menu is active. Its listener also serves the book menu
// (screens of kind 9), and its close serves the information page. Main thread, GUI lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
class GuiMainMenu;
class ShopBgInfo;
}

namespace vireo::gui::tarka::field {

// The buttons a kind-9 page takes from the shared listener.
class KindNinePage {
public:
    virtual ~KindNinePage() = default;
    virtual void onUp(bool repeat) { (void)repeat; }
    virtual void onDown(bool repeat) { (void)repeat; }
    virtual void onDecide() {}
    virtual void onCancel() {}
};

class TimeTableMenu : public GuiProduct, public KindNinePage {
public:
    static constexpr std::int32_t kScreenKind = 9;
    static constexpr std::uint32_t kDrawLayer = 6;
    static constexpr std::int32_t kPictureSet = 21;
    static constexpr std::int32_t kTableCount = 5;
    // The board of each table number in the picture set.
    static constexpr std::int32_t kBoardParts[kTableCount] = {283, 280, 285, 1256, 1655};
    enum Readiness : std::int32_t { kWaiting = 0, kReady = 1, kLeft = 2 };

    // Pad 0 as a kind-9 page's buttons, every button enabled, directions on press and repeat.
    class MyHidListener final : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };
    static MyHidListener& hidListener();
    // The close of this page and of the information page: the base close, then the main
    // menu's header emptied.
    static void closePage(GuiProduct* page, GuiMainMenu* mainMenu, bool immediate);

    TimeTableMenu(GuiMainMenu* mainMenu, std::int32_t tableNumber);
    ~TimeTableMenu() override;

    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void onCancel() override;

    std::int32_t readiness() const { return ready_; }
    std::int32_t tableNumber() const { return tableNumber_; }
    const char* helpId() const { return helpId_; }
    ShopBgInfo* background() const { return background_; }
    bool pruned() const { return pruned_ != 0; }

private:
    void refreshHelp();
    void pruneBoards();

    ShopBgInfo* background_ = nullptr;
    std::uint8_t pruned_ = 0;

    GuiMainMenu* mainMenu_;
    std::int32_t tableNumber_;
    std::int32_t ready_ = kWaiting;
    std::uint8_t seenState_ = kConstructed;
    char helpId_[32] = {};
};

}  // namespace vireo::gui::tarka::field
