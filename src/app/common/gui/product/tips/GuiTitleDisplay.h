// The title display "TitleDisplay": a titled pop-up of one tutorial message, the text of the
// "r_vireo" row "tut_msg_%03d" of its message number under the title "$tutorial_00", built
// from the tutorial resource ("gr_tutorial") in one of two styles. It shows for its display
// time (whole milliseconds counted while active; -1 without limit) and then closes itself; a
// close asked for while it is still opening is carried out once it is active. It takes no
// input and destroys itself once closed. A message number without its row stops the program.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiTitleDisplay : public GuiProduct {
public:
    // Root, message label and title label parts of styles 0 and 1.
    struct StyleParts {
        std::int32_t root, message, title;
    };
    static constexpr StyleParts kStyles[2] = {{1, 406, 399}, {2, 416, 403}};

    GuiTitleDisplay();
    ~GuiTitleDisplay() override;
    void update(float ms) override;
    void close(bool immediate) override;

    // The message number, style and display time (ms): builds on the provider set on the
    // screen, primes it closed and queues it with the manager.
    void setUp(std::int32_t message, std::int32_t style, std::int32_t displayTime);

    std::int32_t displayTime() const { return displayTime_; }
    bool isCloseRequested() const { return closeRequested_ != 0; }
    const char* messageText() const { return message_.text() ? message_.text() : ""; }
    const char* titleText() const { return title_.text() ? title_.text() : ""; }

private:
    std::int32_t displayTime_ = -1;
    std::int32_t closeRequested_ = 0;
    GuiString message_;
    GuiString title_;
};

}  // namespace vireo::gui
