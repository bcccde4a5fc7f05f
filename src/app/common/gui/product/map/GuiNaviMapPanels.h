// The navigation map's two-pass drawing. The map tiles hang under a root panel and the icons
// and footprints under an icon layer frame; each is a GuiRenderProxyPanel whose RenderProxy,
// appended later in the map's frame, draws the panel's second pass: first the ground tiles,
// the icons under overlays and the under-overlay footprints, then (through the proxies, after
// the icon layer) the overlay tiles half see-through over them and the other icons on top.
// Every pass hides what it leaves out and shows it again before it returns, so after any frame
// each tile, icon and footprint has the hidden state and alpha it had before. The GUI update
// and draw run on the main thread; no lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <Kiva/Engine/Common/FixedName.h>

#include <bitset>
#include <cstdint>

namespace vireo::gui {

// The GUI debug switch word the passes read: with bit 0 the tiles' proxy pass draws every tile
// and the icons' proxy pass none; with bit 2 the icon layer's own pass draws none. 0 unless a
// debug tool sets it.
std::uint32_t naviMapDebugSwitches();
void setNaviMapDebugSwitches(std::uint32_t word);

// One tile of the map picture: a textured rectangle of its picture's region, with its kind
// (1 ground, 2 overlay), the picture's name and the map-info box that reveals it.
class GuiNaviMapTile : public GuiPrimitiveRectangle {
public:
    static constexpr std::int32_t kGround = 1, kOverlay = 2;
    // Texels of display size a map unit: the tile's panel scales it to pixels.
    static constexpr float kUnits = 8.0f;
    // Map-space centre and half sizes (map units), the turn about the vertical (radians), the
    // picture's texel region (a zero width takes the whole picture of textureSize).
    GuiNaviMapTile(const FixedName& picture, std::int32_t kind, float x, float y, float w, float d, float ry,
                   std::int32_t u, std::int32_t v, std::int32_t uw, std::int32_t vh, std::int32_t textureSize);
    FixedName picture;
    FixedName box;
    std::int32_t kind = kGround;
    float x = 0.0f, y = 0.0f, w = 0.0f, d = 0.0f, ry = 0.0f;
    std::int32_t fade = 0;  // 0..255, the tile's alpha as it fades in once revealed
    bool fadedIn = false;

private:
    std::uint8_t image_[64] = {};
    std::uint8_t source_[16] = {};
};

// The root panel of the tiles: it knows the map's tile table (slot order) and draws it in two
// passes. More tiles than slots, or a pass that starts with marks left, stops the program.
class GuiNaviMapRootPanel : public GuiPanel {
public:
    static constexpr std::int32_t kMaxTiles = 1024;
    static constexpr std::uint8_t kOverlayProxyAlpha = 171;
    void setTiles(GuiNaviMapTile* const* tiles, std::int32_t count);
    void ownPass();
    void proxyPass();
    void restore();
    std::int32_t markedCount() const { return marked_; }
    std::int32_t savedCount() const { return saved_; }

private:
    void checkClean(const char* pass) const;
    GuiNaviMapTile* const* tiles_ = nullptr;
    std::int32_t count_ = 0;
    std::bitset<kMaxTiles> hidden_;
    std::int32_t marked_ = 0;
    struct Saved {
        std::uint16_t index;
        std::uint8_t alpha;
    };
    Saved savedAlpha_[kMaxTiles] = {};
    std::int32_t saved_ = 0;
};

// The icon layer: 160 icons, then 16 footprints. An icon's under-overlay byte puts it in the
// first pass; footprints always draw in the second.
class GuiIconLayerFrame : public GuiFrame {
public:
    static constexpr std::int32_t kIcons = 160, kMarks = 16, kSlots = kIcons + kMarks;
    void setTables(GuiActionObject* const* icons, const std::uint8_t* underOverlay, GuiActionObject* const* marks);
    // Own pass: hides every visible icon without the flag and every footprint (all of them
    // with debug bit 2); the proxy pass hides the opposite set (all of them with debug bit 0).
    void ownPass();
    void proxyPass();
    void restore();
    std::int32_t markedCount() const { return marked_; }

private:
    void hideWhere(bool underOverlaySide, bool all);
    GuiActionObject* const* icons_ = nullptr;
    const std::uint8_t* under_ = nullptr;
    GuiActionObject* const* marks_ = nullptr;
    std::bitset<kSlots> hidden_;
    std::int32_t marked_ = 0;
};

// A panel of type T (GuiNaviMapRootPanel or GuiIconLayerFrame) with its second-pass proxy. The
// panel owns its proxy until the proxy is appended to a tree, which then owns it.
template <class T>
class GuiRenderProxyPanel : public T {
public:
    // Draws its panel's second pass; the two forget each other when either goes first.
    class RenderProxy : public GuiActionObject {
    public:
        explicit RenderProxy(GuiRenderProxyPanel* panel) : panel_(panel) {}
        ~RenderProxy() override {
            if (panel_) panel_->proxy_ = nullptr;
        }
        void drawBeforeChildren(int) override {
            if (panel_) panel_->drawProxy();
        }

    private:
        friend class GuiRenderProxyPanel;
        GuiRenderProxyPanel* panel_;
    };
    GuiRenderProxyPanel() : proxy_(new RenderProxy(this)) {}
    ~GuiRenderProxyPanel() override {
        if (!proxy_) return;
        proxy_->panel_ = nullptr;
        if (!proxy_->getParent()) delete proxy_;
    }
    RenderProxy* proxy() const { return proxy_; }
    void drawBeforeChildren(int) override { T::ownPass(); }
    void drawAfterChildren(int) override { T::restore(); }
    // The second pass: the panel's visible children once more, then everything restored.
    void drawProxy() {
        if ((this->flags & kObjectHidden) || this->computedColor[3] == 0) return;
        T::proxyPass();
        for (GuiActionObject* child = this->getFirstChild(); child; child = child->getNextSibling())
            child->draw(this->drawLayer);
        T::restore();
    }

private:
    RenderProxy* proxy_;
};

}  // namespace vireo::gui
