/*
 * Refuses every picture request at once, so a caller that polls is not held up.
 */
#include <app/common/gui/product/GuiPictureRequest.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

bool GuiPictureRequest::request(const char* name, std::int32_t) {
    // Shared by all requests: only the first refusal in the run is logged.
    static bool said = false;
    if (!said) debugPrintf("[GUI] picture %s: the picture loader is absent\n", name ? name : "");
    said = true;
    pending_ = false;
    return pending_;
}

bool GuiPictureRequest::poll() { return pending_; }
void GuiPictureRequest::release() { pending_ = false; }

// Stores the rectangle and unhides the component.
void GuiAutoClipPicture::setPicture(std::int32_t mode, std::int32_t x, std::int32_t width, std::int32_t height) {
    clip[0] = mode, clip[1] = x, clip[2] = width, clip[3] = height;
    setHidden(false);
}

}  // namespace vireo::gui
