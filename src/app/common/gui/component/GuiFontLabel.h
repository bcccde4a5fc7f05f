// The glyph-font label: short alphanumeric texts (numbers, captions) drawn glyph by glyph
// from a glyph sheet, a GUI resource whose image records are the glyph pictures in a fixed
// order. It lays the glyphs out itself (per-sheet kerning, accented Latin letters as a base
// letter plus a mark), draws each as a textured quad with a top-to-bottom gradient. A text
// beginning with "$" is resolved and drawn with the 16-pixel GUI font through the label's
// text primitive instead.
//
// Screens either call setText, or set textId (a buffer they may rewrite): the label gives
// textId to setText at its next update or draw whenever its pointer or bytes change.
#pragma once
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiFontLabelUtil.h>

#include <cstdint>
#include <vector>

namespace vireo::gui {

class GuiPrimitiveScroll;
class GuiResourceProvider;

class GuiFontLabel : public GuiLabel {
public:
    static constexpr std::int32_t kMaxGlyphs = 32;
    // Entry placement in packedX's low bits.
    static constexpr std::int32_t kBase = 0, kMarkAfter = 1, kMarkBefore = 3;
    static constexpr std::int32_t kAlignRight = 4, kAlignCentre = 5;
    static constexpr float kSlant = 0.36397022f;  // tan 20 degrees

    struct Glyph {
        const std::uint8_t* image = nullptr;  // a 64-byte image record: the sheet's or built in
        std::int32_t packedX = 0;             // x * 4 plus the placement
        std::int32_t y = 0;
    };
    // One glyph's transformed corners (top-left, bottom-left, top-right, bottom-right) and
    // texture coordinates, kept for the children drawn through the glyph shapes.
    struct MaskQuad {
        float x[4], y[4], u[4], v[4];
    };

    // A scrolling picture drawn again inside the glyph shapes, its texture wrapping: the
    // pattern gives the drift (texels a 60th of a second) and the colour (R, G, B, A bytes,
    // times the label's drawn colour). No screen fills one yet.
    struct OverlayPattern {
        float uSpeed = 0.0f, vSpeed = 0.0f;
        std::uint8_t colour[4] = {255, 255, 255, 255};
    };
    struct Overlay {
        const OverlayPattern* pattern = nullptr;
        std::int32_t blendMode = 1;
        float u = 0.0f, v = 0.0f;  // the drift so far, inside one texture period
        const GuiTextureManager::TextureInfo* texture = nullptr;
    };

    // A label without a sheet: fontIndex names the GUI manager's resource slot it takes its
    // sheet from when it first lays out.
    GuiFontLabel() = default;
    // scale: two floats (little-endian), or null for 1, 1.
    GuiFontLabel(GuiResourceProvider* sheet, std::int32_t spacing, const std::uint8_t* scale);
    ~GuiFontLabel() override;
    GuiFontLabel* asFontLabel() override { return this; }

    void setText(const char* text);
    // Packed half colours (alpha, red, green, blue from the top; 0x80 full).
    void setColors(std::uint32_t top, std::uint32_t bottom);
    void setSheet(GuiResourceProvider* sheet);
    GuiResourceProvider* getSheet() const { return sheet_; }

    void update(float ms) override;
    void draw(int layer) override;
    // The glyph quads through the world matrix (a null matrix) or the one given.
    void drawGlyphs(const Matrix44* matrix, const std::uint8_t* colour);

    const Glyph* glyphs() const { return glyphs_; }
    std::int32_t glyphCount() const { return glyphCount_; }
    std::int32_t textWidth() const { return textWidth_; }
    // Characters of the last text the glyph orders lack (lower-case letters among them):
    // they show nothing and take no room.
    std::int32_t skippedCount() const { return skipped_; }
    // 1, 2 or 3.
    std::int32_t glyphOrder() const { return order_; }
    // The table the sheet's glyph 0 chose: 'A', 'B', 'C' or 0 for none.
    char kerningTable() const { return table_; }
    bool showsResolvedText() const { return dollar_; }
    const MaskQuad* maskQuads() const { return maskQuads_; }
    std::uint32_t topColour() const { return top_; }
    std::uint32_t bottomColour() const { return bottom_; }
    bool coloursSet() const { return coloursSet_; }
    const GuiTextureManager::TextureInfo* glyphTexture() const { return texture_; }
    // Kept by the label; the pattern and texture stay their owner's.
    void addOverlay(const OverlayPattern* pattern, std::int32_t blendMode,
                    const GuiTextureManager::TextureInfo* texture);
    std::int32_t overlayCount() const { return std::int32_t(overlays_.size()); }
    const Overlay& overlay(std::int32_t i) const { return overlays_[std::size_t(i)]; }

    // The resource slot of the sheet (code-made labels; the provider sets the sheet itself).
    std::int32_t fontIndex = -1;
    std::int32_t spacing = 0;
    std::int32_t align = 0;       // 4 right, 5 centre, else left
    std::int32_t alignWidth = 0;  // what right and centre alignment refer to
    std::uint32_t options = 0;    // bit 0 the second glyph program, bit 1 slanted
    std::int32_t drawMode = 1;    // 9 fills maskQuads only, 10 draws as 1
    std::int32_t fixedAdvance = 0;

protected:
    const GuiFont* labelFont() const override;

private:
    // A picture child drawn through the glyph shapes: its texture over its own box mapping.
    struct ChildPicture {
        GuiActionObject* child = nullptr;
        GuiTextureManager::Texture* texture = nullptr;
        std::int32_t width = 0, height = 0;
        float uL = 0.0f, uR = 0.0f, vT = 0.0f, vB = 0.0f;
        std::int32_t address = 0;
        bool sampling = false;
        std::int32_t blendMode = 1;
        std::uint8_t colour[4] = {};  // R, G, B, A of its first corner
    };
    void drawThroughGlyphs(GuiPrimitiveRectangle* child, int layer);
    void drawThroughGlyphs(GuiPrimitiveScroll* child, int layer);
    void drawPictureThroughGlyphs(const ChildPicture& picture);
    void chooseOrder();
    void syncText();
    std::int32_t glyphWidth(std::int32_t n) const;
    const std::uint8_t* sheetGlyph(std::int32_t n) const;

    GuiResourceProvider* sheet_ = nullptr;
    Glyph glyphs_[kMaxGlyphs];
    std::int32_t glyphCount_ = 0;
    std::int32_t textWidth_ = 0;
    std::int32_t skipped_ = 0;
    const GuiTextureManager::TextureInfo* texture_ = nullptr;
    std::int32_t order_ = 1;
    char table_ = 0;
    bool coloursSet_ = false;
    std::uint32_t top_ = 0xFF808080u;
    std::uint32_t bottom_ = 0xFF808080u;
    bool dollar_ = false;  // textId is a resolved "$" text drawn by the text primitive
    GuiString resolved_;
    MaskQuad* maskQuads_ = nullptr;  // kMaxGlyphs of them, once the label has children
    const char* source_ = nullptr;   // the textId last laid out, and its bytes' hash
    std::uint32_t sourceHash_ = 0;
    bool noSheetSaid_ = false;
    std::vector<Overlay> overlays_;
};

}  // namespace vireo::gui
