// The shutter label of the navigation map's icon layer: a text in two nine-grid frames, the
// inner one taking the text with a margin, the outer one around both; the frames are sized
// from the text's width and lines and drawn by the label around its text: the inner one at
// (14, -17) before the text (its alpha raised by 1.375), the outer one at (12, -20) after.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>

#include <cstdint>

namespace vireo::gui {

class GuiResourceProvider;
class GuiWorldMapLabel;

// A frame of the shutter label: drawn only by its label, never as a child of another tree.
class GuiShutterNineGrid : public GuiPrimitiveNineGrid {};

class GuiShutterLabel : public GuiComponent {
public:
    struct FrameSizes {
        std::int32_t innerWidth, innerHeight, outerWidth, outerHeight;
    };
    // A text width w of n lines (1 for 0) at font height h: the line step is 42 at height
    // 28, else h + 8; the inner frame is (w + 16) x (n step + 14), the outer (w + 20) x
    // (n step + 20).
    static FrameSizes frameSizes(std::int32_t textWidth, std::int32_t lines, std::int32_t fontHeight);

    static constexpr std::int32_t kInnerFrameParts = 1277, kOuterFrameParts = 1294;
    static constexpr float kInnerAlphaScale = 1.375f;

    GuiShutterLabel();
    // The frames take the image and nine-grid settings of the first nine-grid of parts 1277
    // (inner) and 1294 (outer), built from the provider and deleted again; a frame whose
    // parts are missing draws nothing. False when either is missing.
    bool takeFrames(GuiResourceProvider* parts);
    void setText(const char* text);
    // Sizes the frames from the text as laid out in its font.
    void layout();
    GuiShutterNineGrid& innerFrame() { return inner_; }
    GuiShutterNineGrid& outerFrame() { return outer_; }
    GuiWorldMapLabel* textLabel() const { return text_; }

protected:
    void drawBeforeChildren(int layer) override;
    void drawAfterChildren(int layer) override;

private:
    static constexpr std::size_t kRecordBytes = GuiPrimitiveNineGrid::kRecordBytes, kTailBytes = 16;
    struct FrameImage {
        std::uint8_t record[kRecordBytes] = {};
        std::uint8_t tail[kTailBytes] = {};
        bool present = false;
    };
    static bool copyFrame(GuiResourceProvider* parts, std::int32_t id, FrameImage* image, GuiShutterNineGrid* frame);
    // The frame placed at (x, y) in the label's space, in its colour with the alpha scaled.
    void drawFrame(GuiShutterNineGrid& frame, const FrameImage& image, float x, float y, float alphaScale);
    GuiWorldMapLabel* text_ = nullptr;
    GuiShutterNineGrid inner_, outer_;
    FrameImage innerImage_, outerImage_;
};

}  // namespace vireo::gui
