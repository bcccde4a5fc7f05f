// "#AutoClipMenu", the main menu's archive: up to three entries (tutorials, enemy report,
// score results) listed by the menu record's archive shown word, each with a new mark until
// its seen bit is set. Confirm opens the entry's screen on top; the list collapses while it
// has the focus, and once it has closed the archive destroys it through the pending queue.
// Created closed by the top menu's entry 8, which opens it with the auto-destroy flag.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenuList;

class GuiMainAutoClipMenu : public GuiProduct {
public:
    enum Open : std::int32_t { kNone = 0, kTutorial = 1, kEnemyReport = 2, kScoreResults = 3 };

    GuiMainAutoClipMenu();
    ~GuiMainAutoClipMenu() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateHelp();

    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void decide();
    void moveCursor(bool down);

    // Entry v's row text and help text (v 0..2; "" outside).
    static const char* rowText(std::int32_t v);
    static const char* helpText(std::int32_t v);

    GuiMainMenuList* menuList() const { return menuList_; }
    std::int32_t openScreen() const { return openScreen_; }
    GuiProduct* subScreen() const { return sub_[0] ? sub_[0] : sub_[1] ? sub_[1] : sub_[2]; }
    GuiProduct* subScreen(std::int32_t kind) const { return kind >= 1 && kind <= 3 ? sub_[kind - 1] : nullptr; }
    float clock() const { return clock_; }
    const char* currentHelp() const { return help_; }

private:
    float clock_ = 0.0f;
    std::int32_t openScreen_ = kNone;
    GuiComponent* titleGroup_ = nullptr;
    GuiMainMenuList* menuList_ = nullptr;
    GuiProduct* sub_[3] = {};  // tutorial menu, enemy report, score results
    const char* help_ = "";
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
