/*
 * Shows the player's pins as list rows and lets the player move one pin over the world map. A row
 * keeps a copy of its name, while its type is read from the pin whenever the row is filled. The
 * move product finds its pin by index and the map by product id at each use, so it holds no
 * pointer to either. While it is active and its start delay has run out, it sets the pin to the
 * map's centre at every update, and the sticks scroll the map beneath it. The delay counter lives
 * in the GUI manager.
 */
#include <app/common/gui/product/map/GuiMainUserDestPoint.h>
#include <app/common/gui/util/GuiEffectUtil.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

namespace pad = io::pad;

// The cell's background comes from the common parts, its icon from the icon parts.
constexpr std::int32_t kCellResource = 26, kCellBackgroundParts = 1308, kCellIconResource = 10;

// Splits a flat pin index into map and slot: 57 becomes map 5, slot 7. Out-of-range indices come
// back null, -1 included, since it gives map 0, slot -1. Callers have to test the result.
GuiDestPoint* pointOf(std::int32_t index) {
    GuiDestPointManager* points = GuiDestPointManager::instance();
    return points ? points->userPoint(index / GuiDestPointManager::kUserSlots, index % GuiDestPointManager::kUserSlots)
                  : nullptr;
}

// Turns pad presses into calls on the move product. One press is served per call: confirm comes
// before cancel, and cancel before the directions. A direction places the pin at once, without
// waiting for the start delay.
class MoveListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* move = dynamic_cast<GuiMainDestPointMove*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (!move || !readMenuPad(hidId, &pressed, &moves)) return;
        if (pressed & io::confirmButtonMask)
            move->onConfirm();
        else if (pressed & io::cancelButtonMask)
            move->onCancel();
        else if (moves & (pad::kLeftButtonUp | pad::kLeftButtonDown | pad::kLeftButtonLeft | pad::kLeftButtonRight))
            move->placeNow();
    }
};
// Holds no state and takes the product from the call, so one instance can serve whichever move
// product is open.
MoveListener gMoveListener;

}  // namespace

GuiMainUserDestPointListCell::GuiMainUserDestPointListCell() {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* common = manager ? manager->getProvider(kCellResource) : nullptr;
    background_ = common ? common->createParts(kCellBackgroundParts) : nullptr;
    // An empty component stands in when the parts can't be made, because setRowScale uses
    // background_ without a null test.
    if (!background_) background_ = new GuiComponent();
    appendChild(background_);
    label_ = newTextLabel(0, kTextX, kTextY);
    label_->boxWidth = 216;
    label_->boxHeight = 18;
    appendChild(label_);
}

// A null name makes an empty row: no text, type -1. The icon is made anew on every call, as its
// parts depend on the type.
void GuiMainUserDestPointListCell::fill(const char* name, std::int32_t type) {
    label_->setText(name ? name : "");
    label_->flags |= kObjectDirty;
    if (icon_) {
        // Detached before the delete, so that the cell does not keep a child that is gone.
        icon_->detach();
        delete icon_;
        icon_ = nullptr;
    }
    type_ = name ? type : -1;
    const std::int32_t choice = wholemap::iconChoiceOfType(type_);
    if (choice < 0) return;
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* icons = manager ? manager->getProvider(kCellIconResource) : nullptr;
    icon_ = icons ? icons->createParts(wholemap::iconChoice(choice).parts) : nullptr;
    if (!icon_) icon_ = new GuiComponent();
    icon_->position = Vector(kIconX, kIconY, 0.0f, 1.0f);
    // The new icon takes the scale last given to setRowScale, matching a row that is already
    // scaled when its content changes.
    icon_->scaleX = scale_;
    appendChild(icon_);
}

void GuiMainUserDestPointListCell::setRowScale(float scale) {
    scale_ = scale;
    background_->scaleX = 1.0f;
    background_->scaleY = scale;
    background_->flags |= kObjectDirty;
    GuiManager* manager = getGuiManager();
    const char* text = label_->value().text();
    const std::int32_t width = manager && text && text[0] ? manager->measureTextWidth(text) : 0;
    // Long names are squeezed to 280 units: at scale 1 a text 350 wide gets 0.8, while one 200
    // wide stays at 1. The width is that of the text held now, so a new name is fitted only by a
    // call made after fill. The width test also avoids dividing by zero on an empty label.
    label_->scaleX = width > 0 ? std::min(scale, 280.0f / float(width)) : scale;
    label_->scaleY = 1.0f;
    label_->flags |= kObjectDirty;
    if (icon_) {
        icon_->scaleX = scale;
        icon_->scaleY = 1.0f;
        icon_->flags |= kObjectDirty;
    }
}

// Sets the height the row scales about: 0 for a negative kind, the row height for a positive one,
// 14 for zero. The icon may be null here, hence the test in the loop.
void GuiMainUserDestPointListCell::setScaleOrigin(std::int32_t kind) {
    const float y = kind < 0 ? 0.0f : kind > 0 ? float(GuiMainUserDestPointListImpl::kRowHeight) : 14.0f;
    for (GuiActionObject* part : {static_cast<GuiActionObject*>(background_), static_cast<GuiActionObject*>(label_), icon_})
        if (part) part->scalePivotY = y;
}

GuiComponent* GuiMainUserDestPointListImpl::createCell(std::uint32_t) { return new GuiMainUserDestPointListCell(); }

void GuiMainUserDestPointListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    auto* c = dynamic_cast<GuiMainUserDestPointListCell*>(cell);
    if (!c) return;
    // Rows past the last entry are blanked, so a reused cell does not go on showing its former
    // pin.
    if (index < std::uint32_t(count_))
        c->fill(names_[index], type(std::int32_t(index)));
    else
        c->fill(nullptr, -1);
}

void GuiMainUserDestPointListImpl::setRowScale(GuiComponent* cell, float scale) {
    if (auto* c = dynamic_cast<GuiMainUserDestPointListCell*>(cell)) c->setRowScale(scale);
}

void GuiMainUserDestPointListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    if (auto* c = dynamic_cast<GuiMainUserDestPointListCell*>(cell)) c->setScaleOrigin(kind);
}

std::int32_t GuiMainUserDestPointListImpl::type(std::int32_t i) const {
    const GuiDestPoint* p = i >= 0 && i < count_ ? pointOf(points_[i]) : nullptr;
    return p ? p->kind : -1;
}

// names_, slots_ and points_ run in parallel and grow together under count_. Entries beyond
// kMaxEntries are dropped silently, and a name too long for its array is cut.
void GuiMainUserDestPointListImpl::append(const char* name, std::int32_t slot, std::int32_t point) {
    if (count_ >= kMaxEntries) return;
    std::snprintf(names_[count_], sizeof names_[count_], "%s", name ? name : "");
    slots_[count_] = slot;
    points_[count_] = point;
    ++count_;
}

// A stored name counts only while the type is not -1; otherwise the default text gets the slot
// number, counted from 1 and padded to two places. With "Pin", slot 0 gives "Pin  1" and slot 9
// gives "Pin 10".
void GuiMainUserDestPointListImpl::displayName(const char* stored, std::int32_t type, const char* defaultText,
                                               std::int32_t slot, char out[64]) {
    if (type != -1 && stored && stored[0])
        std::snprintf(out, 64, "%s", stored);
    else
        std::snprintf(out, 64, "%s %2d", defaultText ? defaultText : "", int(slot + 1));
}

GuiMainDestPointMove::GuiMainDestPointMove(std::int32_t point, std::int32_t worldMap)
    : GuiProduct("#DestPtMove"), point_(point), worldMapId_(worldMap) {
    debugPrintf("GuiMainDestPointMove()%s\n", DebugAddress(this).c_str());
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning, true);
    if (const GuiDestPoint* p = pointOf(point)) {
        startX_ = p->position.x;
        startY_ = p->position.y;
        startZ_ = p->position.z;
    }
    setRoot(new GuiFrame());
    setState(kCreatedClosed);
    close(true);
    // Called on the base by name, so that this class's own update, with its placing and listener
    // step, does not run during construction.
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

GuiMainDestPointMove::~GuiMainDestPointMove() {
    debugPrintf("~GuiMainDestPointMove()%s\n", DebugAddress(this).c_str());
    // The counter outlives this object, so it is cleared here for the next move to wait its full
    // delay.
    if (GuiManager* manager = getGuiManager()) manager->destPointMoveDelay() = 0.0f;
}

GuiMainWholeMap* GuiMainDestPointMove::worldMap() const {
    GuiManager* manager = getGuiManager();
    return dynamic_cast<GuiMainWholeMap*>(manager ? manager->findProduct(worldMapId_, false) : nullptr);
}

// Moves the pin to the map's centre, or changes nothing if the map, pin or manager is missing. The
// position is written before showUserPoint, which draws the pin from it. The finger cursor is
// updated last because getCursorRect reads the icon, which may have just been remade.
void GuiMainDestPointMove::placeNow() {
    GuiMainWholeMap* map = worldMap();
    GuiDestPoint* p = pointOf(point_);
    GuiDestPointManager* points = GuiDestPointManager::instance();
    if (!map || !p || !points) return;
    const Vector at = map->getCentreWorldPosition();
    p->position.x = at.x;
    p->position.y = at.y;
    p->position.z = at.z;
    p->position.w = 1.0f;
    points->showUserPoint(point_ / GuiDestPointManager::kUserSlots, point_ % GuiDestPointManager::kUserSlots);
    points->markChanged();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void GuiMainDestPointMove::update(float ms) {
    GuiManager* manager = getGuiManager();
    if (isActive() && manager) {
        float& delay = manager->destPointMoveDelay();
        // The update that brings the counter up to kDelayMs only adds time; placing starts with
        // the next one and then repeats. It runs ahead of the stick input below, so the pin takes
        // the centre as it was before this update's scroll.
        if (delay < kDelayMs)
            delay += ms;
        else
            placeNow();
        // The sticks move the map under the point.
        if (GuiMainWholeMap* map = worldMap()) {
            io::Hid* hid = io::getHid();
            // Pad ids start at kFirstPadHidId, so the subtraction gives the array index; kNoHidId
            // has to be ruled out first.
            io::PadState* p = hid && getHidId() != kNoHidId ? hid->pads[getHidId() - kFirstPadHidId] : nullptr;
            if (p) {
                const float lx = p->leftStick.x, ly = p->leftStick.y;
                if (lx != 0.0f || ly != 0.0f) map->scrollView(lx, ly);
                map->zoomByStick(p->rightStick.x, p->rightStick.y);
            }
        }
    }
    GuiProduct::update(ms);
    // Follows the base update, so a state changed there reaches this call in the same frame,
    // before seenState_ is overwritten with it.
    onStateChanged(&seenState_, &gMoveListener);
    seenState_ = stateByte();
}

void GuiMainDestPointMove::activate() {
    GuiProduct::activate();
    if (GuiManager* manager = getGuiManager()) manager->setHelpText("$m_res_fl_wmh03", nullptr, false);
}

// Gives a rectangle without size, both corners being one point offset from the pin's icon: an icon
// at (500, 300) yields (472, 306, 472, 306). Without an icon all four values are zero.
void GuiMainDestPointMove::getCursorRect(Vector* out) {
    const GuiDestPoint* p = pointOf(point_);
    GuiManager* manager = getGuiManager();
    GuiNaviMap* navi = manager ? manager->getNaviMap() : nullptr;
    GuiActionObject* icon = navi && p ? navi->iconComponent(p->icon) : nullptr;
    if (!icon) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const float x = icon->worldMatrix[3].x - 28.0f, y = icon->worldMatrix[3].y + 6.0f;
    *out = Vector(x, y, x, y);
}

// Does not place the pin, which stays where the last placeNow left it. The active test keeps a
// second press from repeating the sound and the close.
void GuiMainDestPointMove::onConfirm() {
    if (!isActive()) return;
    GuiManager* manager = getGuiManager();
    if (manager) manager->playSE(4);
    if (mode_ == 0)
        if (const GuiDestPoint* p = pointOf(point_)) {
            Varn::Kiva::Engine::Math::Matrix44 m;
            m.setIdentity();
            // Row 3 of the matrix is the translation, so the effect plays at the pin's position.
            m[3] = Vector(p->position.x, p->position.y, p->position.z, 1.0f);
            util::playGuiEffect("m_reamap_mark", m, 7, nullptr, 0);
        }
    close(false);
}

// Records the cancel and closes without touching the pin, which placeNow may have moved by now.
// The position it had at the start remains in startX_, startY_ and startZ_.
void GuiMainDestPointMove::onCancel() {
    if (!isActive()) return;
    cancelled_ = true;
    if (GuiManager* manager = getGuiManager()) manager->playSE(3);
    close(false);
}

}  // namespace vireo::gui
