// The caption "#SubLocTitle" that names the place just entered: two texts on the plate of
// "gr_sublocation" (the database's two area names when none is given). At most one caption
// is current: a new one closes the one on screen. It takes no input and either stays until
// closed or, with a display time, closes and destroys itself once the time has run out while
// it is active. The second text is revealed character by character once the caption opens
// and hidden the same way as it closes.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

namespace vireo::gui {

class GuiLabel;

class GuiSubLocationTitle : public GuiProduct {
public:
    static constexpr float kRootX = 960.0f, kRootY = 360.0f;
    static constexpr float kRevealDelay = 500.0f, kRevealTime = 666.66f;

    // Builds its plate from the manager's "gr_sublocation" (an empty tree without it), closes
    // the current caption unless it is already closing, and becomes the current one. Created
    // closed; the creator registers it.
    GuiSubLocationTitle();
    ~GuiSubLocationTitle() override;

    // Null: the database's area name (and no conversion).
    void setNameA(const char* text, bool convert);
    void setNameB(const char* text, bool convert);
    const char* nameA() const { return nameA_.text() ? nameA_.text() : ""; }
    const char* nameB() const { return nameB_.text() ? nameB_.text() : ""; }
    GuiLabel* labelA() const { return labelA_; }
    GuiLabel* labelB() const { return labelB_; }
    void setDisplayTime(float ms) { displayTime_ = ms; }
    float displayTime() const { return displayTime_; }

    // Stands still (its display time and reveal) behind the paused screen: while the pause
    // filter is started over a ready capture.
    void update(float ms) override;
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void updateActive(float ms) override;

    static GuiSubLocationTitle* current() { return current_; }
    // Closes the current caption, unless it is already closing and immediate is false.
    static void closeCurrent(bool immediate);

private:
    static GuiSubLocationTitle* current_;
    GuiLabel* labelA_ = nullptr;
    GuiLabel* labelB_ = nullptr;
    GuiString nameA_;
    GuiString nameB_;
    float displayTime_ = 0.0f;
};

}  // namespace vireo::gui
