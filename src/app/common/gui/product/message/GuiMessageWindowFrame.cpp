// The message window's frame: the body (the text area the labels go into) and the border
// parts of its resource, drawn at one design size, stretched and moved to the measured window
// size, and the enlargement of the finished window.
#include <app/common/gui/product/message/GuiMessageWindow.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSystemResource = 0;  // "gr103"
// These stay in force when the border parts are missing or hold no nine-grid to read a design size
// from.
constexpr std::int32_t kDefaultDesignWidth = 480, kDefaultDesignHeight = 120;
// The place of an id in this list is also its slot in substitutes_, which has four records, so a
// longer list needs a larger array.
constexpr std::int32_t kSubstituteIds[4] = {74, 300, 304, 383};
constexpr std::int32_t kMovedIntoPrevious = 428;
constexpr std::uint32_t kMaskKind = 9;

// The substitute rectangles' source: part index -1, draw kind 9.
const std::uint8_t kSubstituteSource[16] = {0xFF, 0xFF, 0xFF, 0xFF, kMaskKind, 0, 0, 0};

// The factors say how much of the window's growth an object follows: 0 keeps it at the left or
// top, 0.5 keeps it centred, 1 carries it along with the right or bottom edge. With 120 pixels of
// growth on both axes, id 806 stays put in x and moves 60 in y. An id that is not listed leaves
// the outputs untouched, so callers must preset them.
void anchorForPartsId(std::int32_t id, float* xFactor, float* yFactor, bool* resize) {
    switch (id) {
    case 445: case 447: case 455: case 457: case 831: case 844: case 853: case 854: *resize = true; break;
    case 500: case 501: case 765: case 766: case 769: case 804: *xFactor = 0.0f, *yFactor = 0.0f; break;
    case 806: *xFactor = 0.0f, *yFactor = 0.5f; break;
    case 833: case 840: case 845: *xFactor = 0.5f, *yFactor = 0.5f; break;
    case 852: *xFactor = 1.0f, *yFactor = 0.5f; break;
    default: break;
    }
}

// Gives null for a null object, for one that is no primitive and for a primitive of another type,
// so callers can try one type after another.
template <class T>
T* primitiveAs(GuiActionObject* object) {
    GuiPrimitive* primitive = object ? object->asPrimitive() : nullptr;
    return primitive ? dynamic_cast<T*>(primitive) : nullptr;
}

void moveBy(GuiActionObject* object, float dx, float dy) {
    object->position.x += dx;
    object->position.y += dy;
    object->flags |= kObjectDirty;
}

// The kind sits in bytes 4 to 7 of the source record, as in kSubstituteSource; a primitive without
// a record counts as kind 0.
std::uint32_t sourceKind(const GuiPrimitive* primitive) {
    if (!primitive->tail) return 0;
    std::uint32_t kind = 0;
    std::memcpy(&kind, primitive->tail + 4, 4);  // little-endian, as the source record is
    return kind;
}

// Writes the lowest byte first, whatever the host's byte order or the address's alignment.
void putWord(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

}  // namespace

bool GuiMessageWindow::isOnSystemResource() const {
    // Without the null test, a window with no provider would match a failed lookup of the system
    // resource.
    return getProvider() != nullptr && getProvider() == getGuiManager()->getProvider(kSystemResource);
}

// Battle parts come before the scheme, and the scheme counts only on the system resource; on
// another resource each scheme gets 65.
std::int32_t GuiMessageWindow::bodyPartsId(std::int32_t colourArgument) const {
    if (windowFlags & kWindowBattleParts) return colourArgument == 1 ? 1424 : 1277;
    if (!isOnSystemResource()) return 65;
    switch (scheme_) {
    case 1: return 453;
    case 2: return 433;
    case 3: return 771;
    case 4: return 808;
    default: return 65;
    }
}

std::int32_t GuiMessageWindow::borderPartsId(std::int32_t) const {
    if (windowFlags & kWindowBattleParts) return 1294;
    if (!isOnSystemResource()) return 63;
    switch (scheme_) {
    case 1: return 465;
    case 2: return 434;
    case 3: return 799;
    case 4: return 836;
    default: return 63;
    }
}

// Runs before buildBorder and stretchBody, which use the body size and insets found here. The
// parts' own position serves as the inset on both sides: a 600 wide window with the body at x 20
// gets a body width of 560.
void GuiMessageWindow::buildBody(GuiFrame* root, std::int32_t colourArgument) {
    // Set first so that a window without body parts still has a body size, that of the whole
    // window.
    bodyWidth_ = width_;
    bodyHeight_ = height_;
    body_ = getProvider()->createParts(bodyPartsId(colourArgument));
    GuiActionObject* body = body_;
    if (!body) return;
    root->appendChild(body);
    insetX_ = std::int32_t(body->position.x);
    insetY_ = std::int32_t(body->position.y);
    bodyWidth_ = width_ - 2 * insetX_;
    bodyHeight_ = height_ - 2 * insetY_;
}

// Sizes the border to the window and records the size it was drawn at, from which stretchBody
// works out the growth. It must therefore run before stretchBody.
void GuiMessageWindow::buildBorder(GuiFrame* root, std::int32_t colourArgument) {
    designWidth_ = kDefaultDesignWidth;
    designHeight_ = kDefaultDesignHeight;
    GuiActionObject* border = getProvider()->createParts(borderPartsId(colourArgument));
    if (!border) return;
    root->appendChild(border);
    // With the pivot at the window's centre, a later scale from enlarge takes or adds the same on
    // both sides.
    border->scalePivotX = float(width_) * 0.5f;
    border->scalePivotY = float(height_) * 0.5f;
    border->flags |= kObjectDirty;
    for (GuiActionObject* child = border->getFirstChild(); child; child = child->getNextSibling()) {
        if (auto* scroll = primitiveAs<GuiPrimitiveScroll>(child)) {
            scroll->width = bodyWidth_;
            scroll->height = bodyHeight_;
        } else if (auto* grid = primitiveAs<GuiPrimitiveNineGrid>(child)) {
            // The design size has to be read before the two lines below overwrite it with the
            // window's size.
            designWidth_ = grid->width;
            designHeight_ = grid->height;
            // The grid keeps its offset on both sides: at x 10 in a 600 wide window it becomes 580
            // wide.
            grid->width = width_ - 2 * std::int32_t(grid->position.x);
            grid->height = height_ - 2 * std::int32_t(grid->position.y);
        } else {
            continue;
        }
        child->flags |= kObjectDirty;
    }
}

// Walks the body's direct children and moves or resizes each by the difference between window and
// design size, according to its type and parts id. Sizes are changed relative to their current
// values, so a second call would add the growth again.
void GuiMessageWindow::stretchBody(GuiFrame* root) {
    (void)root;
    GuiActionObject* body = body_;
    if (!body) return;
    body->scalePivotX = float(bodyWidth_) * 0.5f;
    body->scalePivotY = float(bodyHeight_) * 0.5f;
    body->flags |= kObjectDirty;
    // The growth is negative for a window smaller than the design: 340 against 480 gives -140.
    const float growX = float(width_ - designWidth_), growY = float(height_ - designHeight_);
    const bool system = isOnSystemResource();
    GuiActionObject* child = body->getFirstChild();
    while (child) {
        // Taken now because the substitute branch deletes the child.
        GuiActionObject* next = child->getNextSibling();
        GuiComponent* component = child->asComponent();
        if (component && util::asLabel(component)) {
            // the message and choice labels stay where the build put them
        } else if (auto* scroll = primitiveAs<GuiPrimitiveScroll>(child)) {
            scroll->height += std::int32_t(growY);
            scroll->width += std::int32_t(growX);
            scroll->flags |= kObjectDirty;
        } else if (auto* grid = primitiveAs<GuiPrimitiveNineGrid>(child)) {
            const std::int32_t id = grid->partsId;
            const bool substitute = system && std::find(std::begin(kSubstituteIds), std::end(kSubstituteIds), id) !=
                                                  std::end(kSubstituteIds);
            // Part 67 stays at its place and only widens, cut to the body's height if it is
            // taller.
            if (id == 67) {
                if (grid->height > bodyHeight_) grid->height = bodyHeight_;
                grid->width += std::int32_t(growX);
            } else if (id == 68) {
                if (grid->height > bodyHeight_) {
                    grid->height = bodyHeight_;
                    grid->position.y = 0.0f;
                } else {
                    grid->position.y += growY;
                }
                grid->width += std::int32_t(growX);
            } else if (substitute) {
                // An untextured rectangle of the body's size takes the nine-grid's place and
                // children; the walk goes on with what followed it.
                const std::int32_t slot =
                    std::int32_t(std::find(std::begin(kSubstituteIds), std::end(kSubstituteIds), id) -
                                 std::begin(kSubstituteIds));
                // Each id has a record of its own, so several substitutes in one window do not
                // overwrite each other's size.
                std::uint8_t* image = substitutes_[slot];
                std::memset(image, 0, 64);
                putWord(image + 24, 1);
                putWord(image + 28, 1);
                putWord(image + 0x20, std::uint32_t(bodyWidth_));
                putWord(image + 0x24, std::uint32_t(bodyHeight_));
                auto* rect = new GuiPrimitiveRectangle();
                rect->setImage(image);
                rect->setSource(kSubstituteSource);
                rect->partsId = id;
                // The loop ends only because appending a child to the rectangle takes it out of
                // the grid.
                while (GuiActionObject* moved = grid->getFirstChild()) {
                    moveBy(moved, growX, growY);
                    rect->appendChild(moved);
                }
                grid->detach();
                delete grid;
                // The rectangle goes last and the followers behind it, in their order.
                GuiActionObject* last = body->getLastChild();
                body->appendChild(rect);
                // Children A, grid, B, C become A, B, C, rect and then A, rect, B, C. The loop
                // stops at the child that was last before the rectangle came. The walk resumes at
                // B, behind the rectangle, so the new rectangle is not stretched again.
                for (GuiActionObject* after = next; after && after != rect;) {
                    GuiActionObject* following = after->getNextSibling();
                    const bool wasLast = after == last;
                    body->appendChild(after);
                    if (wasLast) break;
                    after = following;
                }
                child = next;
                continue;
            } else {
                grid->height += std::int32_t(growY);
                grid->width += std::int32_t(growX);
            }
            grid->flags |= kObjectDirty;
        } else if (auto* rect = primitiveAs<GuiPrimitiveRectangle>(child)) {
            if (rect->partsId == 70) {
                const std::int32_t design = designWidth_ - 2 * insetX_;
                const std::int32_t x = std::int32_t(rect->position.x);
                const std::int32_t right = design - x - rect->width;
                // True when following the right edge would leave the rectangle less than 5 pixels
                // from the body's left. It then starts at 5 and gives up width, keeping its gap on
                // the right. With a design body of 440, x 100, width 300 and a body of 300, the
                // gap is 40 and 340 exceeds 295, so the width becomes 300 - 40 - 5 = 255 and the
                // children move by -45.
                if (design - x > bodyWidth_ - 5) {
                    const std::int32_t oldWidth = rect->width;
                    rect->position.x += float(5 - x);
                    rect->position.y += growY;
                    rect->width = bodyWidth_ - right - 5;
                    for (GuiActionObject* c = rect->getFirstChild(); c; c = c->getNextSibling())
                        moveBy(c, float(rect->width - oldWidth), 0.0f);
                } else {
                    rect->position.x += growX;
                    rect->position.y += growY;
                }
            } else {
                // Presets for ids anchorForPartsId does not list: they follow the bottom right
                // corner.
                float xFactor = 1.0f, yFactor = 1.0f;
                bool resize = false;
                anchorForPartsId(rect->partsId, &xFactor, &yFactor, &resize);
                if (resize) {
                    rect->width += std::int32_t(growX);
                    rect->height += std::int32_t(growY);
                } else {
                    rect->position.x += growX * xFactor;
                    rect->position.y += growY * yFactor;
                }
                if (sourceKind(rect) == kMaskKind) {
                    for (GuiActionObject* c = rect->getFirstChild(); c; c = c->getNextSibling()) {
                        float cx = 1.0f, cy = 1.0f;
                        // Children are only moved here, never resized; an id marked for resizing
                        // keeps the factors of 1 and moves by the whole growth.
                        bool unused = false;
                        anchorForPartsId(c->partsId, &cx, &cy, &unused);
                        moveBy(c, growX * cx, growY * cy);
                    }
                }
            }
            rect->flags |= kObjectDirty;
        } else {
            moveBy(child, growX, growY);
        }
        child = next;
    }
    if (system) {
        GuiActionObject* moved = nullptr;
        // Done after the walk, while the part was still a direct child of the body and got its own
        // move. Only the first match is taken, and it stays where it is when nothing precedes it.
        for (GuiActionObject* c = body->getFirstChild(); c && !moved; c = c->getNextSibling())
            if (c->partsId == kMovedIntoPrevious) moved = c;
        if (moved && moved->getPrevSibling()) moved->getPrevSibling()->appendChild(moved);
    }
}

void GuiMessageWindow::enlarge(GuiFrame* root) {
    const std::int32_t innerW = width_ - 2 * kMarginX, innerH = height_ - 2 * kMarginY;
    // The caps hold the text area to 1088 by 612. A window 1000 wide has an inner width of 920,
    // which would grow to about 1227, so the factor drops to 1088 / 920, about 1.18. An inner size
    // of zero or less never passes the tests and so is never divided by.
    float f = kLargeScale;
    if (float(innerW) * f > 1088.0f) f = 1088.0f / float(innerW);
    if (float(innerH) * f > 612.0f) f = 612.0f / float(innerH);
    // A window already beyond a cap keeps its size; it is not shrunk.
    if (f < 1.0f) f = 1.0f;
    root->scaleX = root->scaleY = f;
    root->flags |= kObjectDirty;
    GuiActionObject* last = root->getLastChild();
    if (!last) return;
    // The root already scales its children by f, so this is a correction on top, with the insets
    // counted at their unscaled size. Width 600, inset 20 and f 1.25 give 560 * 1.25 / (750 - 40),
    // about 0.986; at f 1 the correction is 1.
    const float dw = float(width_) * f - 2.0f * float(insetX_), dh = float(height_) * f - 2.0f * float(insetY_);
    if (dw <= 0.0f || dh <= 0.0f) {
        // Insets as wide as the window leave nothing to scale by.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] message window border: insets %d, %d leave no size; scale 1\n", insetX_, insetY_);
        last->scaleX = last->scaleY = 1.0f;
    } else {
        last->scaleX = float(bodyWidth_) * f / dw;
        last->scaleY = float(bodyHeight_) * f / dh;
    }
    last->flags |= kObjectDirty;
}

}  // namespace vireo::gui
