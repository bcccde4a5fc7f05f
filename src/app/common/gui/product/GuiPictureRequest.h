// The loading request of a screen's picture and the picture that clips it into a frame, in
// their least form: the picture loader is not in the program yet, so a request is refused at
// once (said once) and the opening that waits for it goes on; the picture keeps its place and
// frame switch and shows nothing. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiPictureRequest {
public:
    // true while a request is pending (never, here).
    bool request(const char* name, std::int32_t kind);
    // Drops a request that has ended; true while one is still pending.
    bool poll();
    void release();
    bool isPending() const { return pending_; }

private:
    bool pending_ = false;
};

class GuiAutoClipPicture : public GuiComponent {
public:
    void showFrame(bool on) { frameShown = on; }
    // Shows the picture clipped to the rectangle.
    void setPicture(std::int32_t mode, std::int32_t x, std::int32_t width, std::int32_t height);
    bool frameShown = false;
    std::int32_t clip[4] = {};
};

}  // namespace vireo::gui
