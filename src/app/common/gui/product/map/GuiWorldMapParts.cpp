/*
 * Builds the world map's labels, overview picture, region icons and layer tabs, with plain
 * coloured boxes standing in where no resource part exists. The icon layer's build makes its
 * children anew, after which setCurrentLayer and highlight only move or restyle them. The tab bar
 * makes all its tabs once and then shows or hides them. The plain and selected box images are
 * shared by icons and tabs, so selecting one swaps an image pointer.
 */
#include <app/common/gui/product/map/GuiWorldMapParts.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>

#include <cstring>
#include <initializer_list>

namespace vireo::gui {
namespace {

// A coloured box (no texture) of w x h for parts the resource lacks.
struct BoxImages {
    std::uint8_t plain[64] = {};
    std::uint8_t selected[64] = {};
    std::uint8_t source[16] = {};
    BoxImages() {
        for (std::uint8_t* image : {plain, selected}) {
            std::memcpy(image, "none", 4);
            ds::writeLe32(image + 32, 24);
            ds::writeLe32(image + 36, 12);
            // The two images differ only in these four colour words, one for each corner;
            // comparing the pointer tells which is being filled.
            for (int c = 0; c < 4; ++c) ds::writeLe32(image + 48 + 4 * c, image == plain ? 0xa0808080u : 0xffffffffu);
        }
        ds::writeLe32(source + 4, 1);
    }
};
const BoxImages& boxes() {
    // Built on first use and kept until the program ends, so the pointers given to rectangles stay
    // valid however long those live.
    static const BoxImages images;
    return images;
}

}  // namespace

void GuiWorldMapLabel::setTextId(const char* id) {
    text_.set(id && id[0] ? id : "");
    // Read back after the set, because textId must follow the string text_ now holds; the dirty
    // flag marks the label as changed.
    textId = text_.text();
    flags |= kObjectDirty;
}

void GuiWorldMapLabel::setLiteral(const char* text) {
    text_.copyFrom(text ? text : "");
    textId = text_.text();
    flags |= kObjectDirty;
}

void GuiWorldMapLabel::setTextOrLiteral(const char* text) {
    // Only the first character decides, so a literal that begins with "$" has to go through
    // setLiteral.
    if (text && text[0] == '$')
        setTextId(text);
    else
        setLiteral(text);
}

// The label comes back without a parent; the caller has to append it to a tree.
GuiWorldMapLabel* GuiWorldMapLabel::create(float x, float y) {
    auto* label = new GuiWorldMapLabel();
    label->fontSlot = 0;
    label->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    argbToRgba(0xFFFFFFFFu, label->colors[0]);
    argbToRgba(0xFF000000u, label->colors[1]);
    return label;
}

// The image and source records are members, so they last as long as the rectangle that is pointed
// at them.
GuiWorldMapBg::GuiWorldMapBg() {
    std::memcpy(image_, "wmap", 4);
    ds::writeLe32(image_ + 24, 1280);
    ds::writeLe32(image_ + 28, 720);
    ds::writeLe32(image_ + 32, 1280);
    ds::writeLe32(image_ + 36, 720);
    for (int c = 0; c < 4; ++c) ds::writeLe32(image_ + 48 + 4 * c, 0xff808080u);
    ds::writeLe32(source_ + 4, 0);
    setImage(image_);
    setSource(source_);
}

// May be called again: it starts from an empty layer each time. Entries beyond kRegionCount are
// ignored, and regions keep the order of the given layers.
void GuiWorldMapIconLayer::build(const std::int32_t* layers, std::int32_t count, GuiResourceProvider* resource,
                                 GuiResourceProvider* cursorResource) {
    // Detaching makes the next child the first, which ends the loop. The cursor is a child too and
    // is deleted here, so its pointer and the icon table are reset below.
    while (GuiActionObject* child = getFirstChild()) {
        child->detach();
        delete child;
    }
    cursor_ = nullptr;
    count_ = 0;
    current_ = -1;
    for (std::int32_t i = 0; i < kRegionCount; ++i) {
        layers_[i] = -1;
        icons_[i] = nullptr;
    }
    for (std::int32_t i = 0; i < count && count_ < kRegionCount; ++i) {
        const wholemap::RegionPlacement* place = wholemap::findRegionPlacement(layers[i]);
        GuiActionObject* icon = resource ? resource->createParts(3135) : nullptr;
        if (icon) {
            // Only the region's own child shows (children 3140..3143 in order).
            std::int32_t n = 0;
            // Child 3142 leaves only n = 2 visible. A layer without a placement shows no child,
            // and its icon stands at the origin.
            for (GuiActionObject* c = icon->getFirstChild(); c; c = c->getNextSibling(), ++n)
                c->setHidden(!place || n != place->child - 3140);
        } else {
            auto* box = new GuiPrimitiveRectangle();
            box->setImage(boxes().plain);
            box->setSource(boxes().source);
            icon = box;
        }
        icon->position = place ? Vector(place->x, place->y, 0.0f, 1.0f) : Vector(0.0f, 0.0f, 0.0f, 1.0f);
        appendChild(icon);
        layers_[count_] = layers[i];
        icons_[count_] = icon;
        ++count_;
    }
    // Appended after the icons so that it draws over them.
    cursor_ = cursorResource ? cursorResource->createParts(165) : nullptr;
    if (cursor_) {
        appendChild(cursor_);
        cursor_->playAction(6);
    }
}

// A layer that no region shows leaves both the cursor and the current region as they were.
void GuiWorldMapIconLayer::setCurrentLayer(std::int32_t layer) {
    for (std::int32_t i = 0; i < count_; ++i)
        if (layers_[i] == layer) {
            current_ = i;
            if (cursor_) {
                cursor_->position = icons_[i]->position;
                cursor_->flags |= kObjectDirty;
            }
            return;
        }
}

void GuiWorldMapIconLayer::highlight(std::int32_t row) {
    if (cursor_) cursor_->setHidden(row != 0);
    for (std::int32_t i = 0; i < count_; ++i) {
        GuiActionObject* icon = icons_[i];
        if (!icon) continue;
        // Rows count from 1 for regions because row 0 is the cursor's: row 2 lights icons_[1].
        const bool on = i + 1 == row;
        // The opposite action is stopped first so that the two do not run together on one icon.
        icon->stopAction(on ? 2 : 6);
        icon->playAction(on ? 6 : 2);
        // Rectangles have their image swapped; any other icon shows its state through the actions
        // alone.
        if (auto* box = util::asRectangle(icon)) box->setImage(on ? boxes().selected : boxes().plain);
    }
}

// All kMaxTabs tabs exist from the start, so addTab and clear never create or delete one.
GuiLayerSelectTab::GuiLayerSelectTab() {
    for (std::int32_t i = 0; i < kMaxTabs; ++i) {
        auto* tab = new GuiPrimitiveRectangle();
        tab->setImage(boxes().plain);
        tab->setSource(boxes().source);
        tab->setHidden(true);
        appendChild(tab);
        tabs_[i] = tab;
    }
    setHidden(true);
}

void GuiLayerSelectTab::addTab(std::int32_t style) {
    if (count_ >= kMaxTabs) return;
    styles_[count_] = style;
    tabs_[count_]->setHidden(false);
    ++count_;
    // The row is centred, so each new tab moves the earlier ones as well; count_ must already
    // include it.
    layOut();
    if (count_ >= 2) setHidden(false);
}

void GuiLayerSelectTab::clear() {
    count_ = 0;
    current_ = -1;
    for (GuiActionObject* tab : tabs_) tab->setHidden(true);
    setHidden(true);
}

// An index outside the row, such as -1, leaves every tab plain. Only tabs added so far are
// repainted, so call this after the last addTab.
void GuiLayerSelectTab::setCurrent(std::int32_t index) {
    current_ = index;
    for (std::int32_t i = 0; i < count_; ++i)
        if (auto* box = util::asRectangle(tabs_[i])) box->setImage(i == index ? boxes().selected : boxes().plain);
}

void GuiLayerSelectTab::layOut() {
    // Three tabs give first = 923 - 36 = 887 and, less the 12 below, x = 875, 911 and 947; a
    // single tab stands at 911.
    const float first = kBaseX - kSpacing * float(count_ - 1) / 2.0f;
    for (std::int32_t i = 0; i < count_; ++i) {
        tabs_[i]->position = Vector(first + kSpacing * float(i) - 12.0f, kBaseY, 0.0f, 1.0f);
        tabs_[i]->flags |= kObjectDirty;
    }
}

}  // namespace vireo::gui
