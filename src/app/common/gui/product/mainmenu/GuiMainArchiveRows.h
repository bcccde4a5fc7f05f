// What the archive's screens share: the "book" text request they hold while open, with its
// opening steps, and their title labels. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

struct GuiLoadRequest;

// A title of the menu font in white, its text (a literal or a "$" id) resolved and kept.
class GuiTitleLabel : public GuiTextLabel {
public:
    void setText(const char* text);

private:
    GuiString text_;
};
GuiTitleLabel* makeTitleLabel(const char* text, float x, float y);

// The opening steps of a screen that needs "book": 0 request it, 1 wait until it is loaded
// (go to 2) or has ended (released at once, go to 3), 2 go to 3, 3 the screen's own opening
// update. The request lives until release (closing or destruction).
class GuiBookRequest {
public:
    enum Outcome : std::int32_t { kWaiting = 0, kLoaded = 1, kEnded = 2, kOpen = 3 };
    ~GuiBookRequest() { release(); }
    // One opening step; kLoaded once (the step the request was seen loaded), kEnded once when
    // it ended unloaded, kOpen from then on.
    Outcome step();
    void release();
    std::int32_t stage() const { return stage_; }
    bool holds() const { return request_ != nullptr; }

private:
    GuiLoadRequest* request_ = nullptr;
    std::int32_t stage_ = 0;
};

}  // namespace vireo::gui
