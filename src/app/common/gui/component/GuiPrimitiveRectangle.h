// The textured rectangle: data is its 64-byte image record (texture name, region, display size,
// flags, corner colours), tail its source record (part index, draw mode). It draws the region
// of its texture as one quad of its display size through its world matrix (or an override's),
// the corner colours times its result colour, blended by the draw mode. Draw modes 7 and 8
// write the stencil that clips its subtree; 9 makes its texture an alpha mask (and its box a
// scissor) for its subtree without drawing itself; 10 draws itself and then masks.
#pragma once
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::gui {

class GuiPrimitiveRectangle : public GuiPrimitiveResizable {
public:
    // Draw flags, set by the owning code.
    enum DrawFlag : std::uint32_t {
        kStencilWrite = 0x1,
        kStencilTest = 0x2,
        kGreyed = 0x4,        // program 2: saturation 0.25, brightness 0.75
        kSlanted = 0x8,       // the top edge leans right by height x tan 20 degrees
        kNaviCircle = 0x10,   // program 7
        kMapImage = 0x20,
        kNaviCircleExtra = 0x40,  // beside 0x10 from an extra navigation-circle marking; no draw reads it
        kDrawSecondSampling = 0x80,  // handed to the render context's filter switch
        kBorder = 0x100,      // outside its region the texture reads transparent black
        kKeepScissor = 0x400,  // mask modes leave the scissor test as it is
        kSnapshot = 0x800,    // shows the GUI snapshot texture
    };
    static constexpr float kSlant = 0.36397022f;

    GuiPrimitiveRectangle* asRectangle() override { return this; }
    // The stored size while an image is set, else 0.
    int getWidth() override { return data ? width : 0; }
    int getHeight() override { return data ? height : 0; }
    void drawBeforeChildren(int layer) override;
    void drawAfterChildren(int layer) override;
    // A 64-byte image record (not owned, it must outlive the rectangle): its display size
    // and corner colours become the rectangle's.
    void setImage(const std::uint8_t* image);
    // The draw with an override of matrix and colour (null: its own); nothing without a
    // source record or an image.
    void drawImage(const GuiDrawOverride* override);
    // The six vertices of the quad (top-left, bottom-left, top-right, top-right, bottom-left,
    // bottom-right) into out. setMask hands the quad's corners to the render context's mask
    // mapping and its box to the scissor; maskActive maps every corner through that mapping.
    void buildQuad(GuiVertex* out, const GuiDrawOverride* override,
                   Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture, bool setMask, bool maskActive);
    // The texture drawn now: the image's (null when unknown or not created), or with
    // kSnapshot and a main menu the GUI snapshot when there is one.
    Varn::Kiva::Engine::Dw::RenderInterface::Texture* currentTexture() const;
    // The source record's draw mode, 0 with kSnapshot; -1 without a source record.
    std::int32_t drawMode() const;

    std::uint8_t corners[4][4] = {};  // top-left, bottom-left, top-right, bottom-right
    std::uint32_t drawFlags = 0;
    // Texels added to the image record's region origin (a cell of a picture sheet).
    std::int32_t imageOffsetU = 0;
    std::int32_t imageOffsetV = 0;
    // A texture record of the owner's own (not owned), drawn in place of the image's named
    // texture: a picture shown from a texture no package registers.
    const GuiTextureManager::TextureInfo* textureRecord = nullptr;

private:
    std::int32_t stageAddress(Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture) const;
};

}  // namespace vireo::gui
