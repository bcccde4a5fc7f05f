// The pictures of automatic clips and tutorials in GUI screens. ClipPictureRequest holds the
// load manager's request for one picture pack (a name beginning with "a": an automatic-clip
// pack, any other a tutorial pack, numbered by its digits from the ninth character on) and
// hands it back when the screen is done. GuiAutoClipPicture is a rectangle that shows one
// picture "snap_p%02d_%d" of a loaded pack, with an image record of its own and, when
// "gr_btlparts01" is loaded, a frame 4 units around it. GUI thread, under the GUI lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {

struct GuiLoadRequest;

class ClipPictureRequest {
public:
    ClipPictureRequest() = default;
    ~ClipPictureRequest() { release(); }
    ClipPictureRequest(const ClipPictureRequest&) = delete;
    ClipPictureRequest& operator=(const ClipPictureRequest&) = delete;

    // Asks for the pack (on the deferred queue with the flag); any request held before is
    // handed back first. Null leaves the holder empty; so does a name too short to carry a
    // number (fewer than nine characters), with one report, or a GUI without a load manager.
    void request(const char* packName, bool deferred);
    bool isEmpty() const { return request_ == nullptr; }
    // Held and not yet loaded.
    bool isLoading() const;
    // Hands back a request the loader has dropped (state 3).
    void releaseIfDropped();
    void release();
    const GuiLoadRequest* held() const { return request_; }

private:
    GuiLoadRequest* request_ = nullptr;
};

// "snap_p%02d_%d" (set, index), bounded by size.
void formatSnapTextureName(char* buffer, std::size_t size, std::int32_t pictureSet, std::int32_t pictureIndex);
// 0, 1 or 2: the textures (set, 0) then (set, 1) the texture manager holds, stopping at the
// first one missing.
std::int32_t countSnapTextures(std::int32_t pictureSet);

class GuiAutoClipPicture : public GuiPrimitiveRectangle {
public:
    // Actions: in (1) a fade delayed by 30 frames, out (3) a fade of 30 frames.
    GuiAutoClipPicture();
    // Shows picture (set, index) of width x height; without the texture an untextured
    // rectangle stands in its place. The frame follows the size.
    void setPicture(std::int32_t pictureSet, std::int32_t pictureIndex, std::int32_t width, std::int32_t height);
    // Nothing without a frame.
    void setFrameVisible(bool visible);
    GuiActionObject* frame() const { return frame_; }

private:
    std::uint8_t image_[64] = {};
    std::uint8_t source_[16] = {};
    GuiActionObject* frame_ = nullptr;  // a child, owned by the tree
};

}  // namespace vireo::gui
