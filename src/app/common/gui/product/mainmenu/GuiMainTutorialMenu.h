// "#TutorialMenu": the archive's list of auto-clip categories holding an obtained clip, each
// with a new mark until first opened. Confirm opens the category's auto-clip list on top; the
// menu collapses meanwhile and expands when the list closes. Holds "book" while open. Created
// closed by the archive, which opens it and destroys it once closed. GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenuFrameList;

class GuiMainTutorialMenu : public GuiProduct {
public:
    static constexpr std::int32_t kCategoryOrder[10] = {4, 3, 2, 1, 0, 15, 10, 13, 12, 14};
    static constexpr std::int32_t kSocialCategory = 14;

    GuiMainTutorialMenu();
    ~GuiMainTutorialMenu() override;

    void update(float ms) override;
    void activate() override;
    void deactivate() override;
    void getCursorRect(Vector* out) override;
    void updateOpening(float ms) override;
    void updateClosing(float ms) override;
    void updateHelp();

    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    void decide();
    void moveCursor(bool down);

    // A category is listed when one of its obtained bits is set (registered under the debug
    // switch); 14 only with the social features on.
    static bool isCategoryListed(std::int32_t category);

    GuiMainMenuFrameList* frameList() const { return frameList_; }
    const GuiBookRequest& book() const { return book_; }
    // The auto-clip list opened last (null before the first decide).
    GuiProduct* openedList() const { return openedList_; }
    float clock() const { return clock_; }
    const char* helpText() const { return help_; }

private:
    GuiComponent* titleGroup_ = nullptr;
    GuiMainMenuFrameList* frameList_ = nullptr;
    GuiBookRequest book_;
    float clock_ = 0.0f;
    GuiProduct* openedList_ = nullptr;
    char help_[24] = {};
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
