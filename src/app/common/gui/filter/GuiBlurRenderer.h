// The one renderer of the blurred-snapshot backgrounds, shared by the pause and result filters
// (and the main menu's background): a horizontal blur of the source into framework render
// target 2, then a composite that lays the source over the frame and the vertically blurred,
// desaturated and scan-lined picture over that. It draws nothing without its programs, the
// lease on the framework's targets, "scline" or a source (a ready snapshot or a framework
// target); the filters' timelines run regardless.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Dw/RenderInterface/Resources.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::gui::filter {

struct GuiBlurBlock;

class GuiBlurRenderer {
public:
    using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;
    using TargetLookup = Texture* (*)(std::int32_t kind);

    static constexpr float kScanLineWidth = 213.33333f;
    static constexpr float kScanLineHeight = 120.0f;

    GuiBlurRenderer();
    ~GuiBlurRenderer();
    GuiBlurRenderer(const GuiBlurRenderer&) = delete;
    GuiBlurRenderer& operator=(const GuiBlurRenderer&) = delete;

    // Where the framework's render targets come from (the GUI's framework-target lookup;
    // tests hand their own).
    static void setTargetLookup(TargetLookup lookup);

    // The programs, made at the first call with a device (none exists at the GUI's creation);
    // false without them, said once.
    bool makePrograms();
    bool programsReady() const { return programsReady_; }
    // Programs, lease and the framework's second and third targets are all there.
    bool readyToDraw() const;

    void setWanted(bool on) { wanted_ = on; }
    bool wanted() const { return wanted_; }
    // The GUI's render-target step: take the lease while wanted and give it back when not,
    // only while the GUI's texture factory is registered.
    void updateLease(bool factoryRegistered);
    bool holdsLease() const { return lease_; }
    // At the GUI's shutdown: the programs and the lease go.
    void release();

    void horizontalPass(const GuiBlurBlock& block);
    void composite(const GuiBlurBlock& block);
    // Whether the block's composite, drawn now, sets every pixel of the frame to the source
    // whatever was under it: it draws, its background or its base alpha is 1, its quad the
    // whole frame and the depth test off.
    bool replacesFrame(const GuiBlurBlock& block) const;

    // The block's quad: four {x, y, z, u, v} vertices as a fan, half a pixel off on a
    // width x height target.
    static void blockQuad(const GuiBlurBlock& block, float width, float height, float out[4][5]);

private:
    Texture* source(const GuiBlurBlock& block) const;
    Texture* scanLines() const;
    bool canDraw(const GuiBlurBlock& block) const;
    void setBlur(float incrementU, float incrementV, bool effect);
    void setPixelConstant(const char* name, float value);

    bool wanted_ = true;
    bool lease_ = false;
    bool programsReady_ = false;
    bool programsTried_ = false;
    bool factoryRegistered_ = false;
    ::Varn::Kiva::Engine::Dw::RenderInterface::OwnedPtr<::Varn::Kiva::Engine::Dw::RenderInterface::VertexShader> blurVertex_,
        copyVertex_;
    ::Varn::Kiva::Engine::Dw::RenderInterface::OwnedPtr<::Varn::Kiva::Engine::Dw::RenderInterface::PixelShader> blurPixel_,
        effectPixel_, copyPixel_;
};

}  // namespace vireo::gui::filter
