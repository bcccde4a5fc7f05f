/*
 * Splits the drawing of the map's tiles and icons into an own pass and a proxy pass by changing
 * the objects for one pass at a time. Each pass method hides what the other pass is to draw, or
 * swaps an alpha, and records the change; restore() then puts back exactly what was recorded. A
 * pass that starts with records left over is fatal, so restore() has to run after each pass,
 * before the next. The tile constructor packs a picture's name, texture rectangle and size into
 * the byte image its base class is given.
 */
#include <app/common/gui/product/map/GuiNaviMapPanels.h>

#include <app/common/ds/DsBytes.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

std::atomic<std::uint32_t> gDebugSwitches{0};

// False for null too, so empty table slots are skipped like hidden objects.
bool shown(const GuiActionObject* object) { return object && !(object->flags & kObjectHidden); }

}  // namespace

std::uint32_t naviMapDebugSwitches() { return gDebugSwitches.load(); }
void setNaviMapDebugSwitches(std::uint32_t word) { gDebugSwitches.store(word); }

GuiNaviMapTile::GuiNaviMapTile(const FixedName& name, std::int32_t tileKind, float cx, float cy, float hw, float hd,
                               float turn, std::int32_t u, std::int32_t v, std::int32_t uw, std::int32_t vh,
                               std::int32_t textureSize)
    : picture(name), kind(tileKind), x(cx), y(cy), w(hw), d(hd), ry(turn) {
    std::memcpy(image_, name.chars, FixedName::kMaxLength);
    // A rectangle without width or height means the whole texture: u and v are dropped and both
    // sides become textureSize.
    if (uw == 0 || vh == 0) {
        u = v = 0;
        uw = vh = textureSize;
    }
    ds::writeLe32(image_ + 16, std::uint32_t(u));
    ds::writeLe32(image_ + 20, std::uint32_t(v));
    ds::writeLe32(image_ + 24, std::uint32_t(uw));
    ds::writeLe32(image_ + 28, std::uint32_t(vh));
    // The display size in 1/kUnits map units; the map's panel scales it to pixels.
    ds::writeLe32(image_ + 32, std::uint32_t(std::max(1L, std::lround(2.0f * hw * kUnits))));
    ds::writeLe32(image_ + 36, std::uint32_t(std::max(1L, std::lround(2.0f * hd * kUnits))));
    for (int c = 0; c < 4; ++c) ds::writeLe32(image_ + 48 + 4 * c, 0xff808080u);
    ds::writeLe32(source_ + 4, 0);
    setImage(image_);
    setSource(source_);
}

// Only the pointer is kept. The array must outlive its use here and stay the same between a pass
// and restore(), which finds the tiles again by index.
void GuiNaviMapRootPanel::setTiles(GuiNaviMapTile* const* tiles, std::int32_t count) {
    if (count > kMaxTiles) plat::os::fatal("[GuiNaviMap] %d tiles under the root panel, at most %d", int(count), int(kMaxTiles));
    tiles_ = tiles;
    count_ = count;
}

void GuiNaviMapRootPanel::checkClean(const char* pass) const {
    if (marked_ != 0 || saved_ != 0)
        plat::os::fatal("[GuiNaviMap] the root panel's %s pass starts with %d marks and %d saved alphas", pass,
                        int(marked_), int(saved_));
}

void GuiNaviMapRootPanel::ownPass() { checkClean("own"); }

void GuiNaviMapRootPanel::proxyPass() {
    checkClean("proxy");
    if (naviMapDebugSwitches() & 1u) return;
    for (std::int32_t i = 0; i < count_; ++i) {
        GuiNaviMapTile* tile = tiles_[i];
        // A tile already hidden gets no mark, so restore() doesn't show it by mistake.
        if (!shown(tile)) continue;
        if (tile->kind != GuiNaviMapTile::kOverlay) {
            tile->flags |= kObjectHidden;
            hidden_.set(std::size_t(i));
            // An overlay at alpha 0 is left alone, since the fixed proxy alpha would make it
            // visible.
            ++marked_;
        } else if (tile->computedColor[3] > 0) {
            // An overlay drawn again over the icons lets them show through.
            if (saved_ >= kMaxTiles) plat::os::fatal("[GuiNaviMap] more than %d saved tile alphas", int(kMaxTiles));
            savedAlpha_[saved_++] = Saved{std::uint16_t(i), tile->computedColor[3]};
            tile->computedColor[3] = kOverlayProxyAlpha;
        }
    }
}

void GuiNaviMapRootPanel::restore() {
    // Stops at the last mark; with no marks the tiles aren't walked at all.
    for (std::int32_t i = 0; i < count_ && marked_ > 0; ++i)
        if (hidden_.test(std::size_t(i))) {
            if (tiles_[i]) tiles_[i]->flags &= ~kObjectHidden;
            hidden_.reset(std::size_t(i));
            --marked_;
        }
    hidden_.reset();
    marked_ = 0;
    for (std::int32_t k = 0; k < saved_; ++k)
        if (GuiNaviMapTile* tile = tiles_[savedAlpha_[k].index]) tile->computedColor[3] = savedAlpha_[k].alpha;
    saved_ = 0;
}

void GuiIconLayerFrame::setTables(GuiActionObject* const* icons, const std::uint8_t* underOverlay,
                                  GuiActionObject* const* marks) {
    icons_ = icons;
    under_ = underOverlay;
    marks_ = marks;
}

void GuiIconLayerFrame::hideWhere(bool underOverlaySide, bool all) {
    if (marked_ != 0) plat::os::fatal("[GuiNaviMap] the icon layer's pass starts with %d marks", int(marked_));
    for (std::int32_t i = 0; i < kSlots; ++i) {
        GuiActionObject* object = nullptr;
        bool under = false;
        if (i < kIcons) {
            object = icons_ ? icons_[i] : nullptr;
            under = under_ && under_[i] != 0;
        } else {
            object = marks_ ? marks_[i - kIcons] : nullptr;
        }
        // An icon with under 0 is hidden by the own pass (side false) and kept by the proxy pass
        // (side true); under 1 is the reverse. Marks have no under entry, so they count as 0 and
        // stay for the proxy pass. With all set, both sides are hidden.
        if (!shown(object) || (!all && under != underOverlaySide)) continue;
        object->flags |= kObjectHidden;
        hidden_.set(std::size_t(i));
        ++marked_;
    }
}

void GuiIconLayerFrame::ownPass() { hideWhere(false, (naviMapDebugSwitches() & 4u) != 0); }

void GuiIconLayerFrame::proxyPass() { hideWhere(true, (naviMapDebugSwitches() & 1u) != 0); }

void GuiIconLayerFrame::restore() {
    for (std::int32_t i = 0; i < kSlots && marked_ > 0; ++i)
        if (hidden_.test(std::size_t(i))) {
            // Slots below kIcons index the icon table, the rest the marks table less kIcons, as in
            // hideWhere().
            GuiActionObject* object = i < kIcons ? (icons_ ? icons_[i] : nullptr) : (marks_ ? marks_[i - kIcons] : nullptr);
            if (object) object->flags &= ~kObjectHidden;
            hidden_.reset(std::size_t(i));
            --marked_;
        }
    hidden_.reset();
    marked_ = 0;
}

}  // namespace vireo::gui
