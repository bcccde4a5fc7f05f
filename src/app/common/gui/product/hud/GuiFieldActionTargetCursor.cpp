/*
 * Keeps a marker over a point in the world and switches it between an idle and a locked look.
 * setKind applies a look at once, while updateKind acts only on a change and sends a return to
 * idle through kFlash. updateActive then starts the flash action and calls finishFlash when
 * nothing plays any more. Placing is separate: setTargetPosition moves, shows or hides the root
 * whatever the look.
 */
#include <app/common/gui/product/hud/GuiFieldActionTargetCursor.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionOpen = 1, kActionLoop = 2, kActionClose = 3;
constexpr std::int32_t kIdleParts = 0, kSecondParts = 138, kLockParts = 50;
// The reason icons of kinds 2 to 5 in "gr_act_lock".
constexpr std::int32_t kReasonParts[4] = {23, 31, 34, 16};

void setHidden(GuiActionObject* object, bool hidden) {
    if (object) object->setHidden(hidden);
}

GuiActionObject* adopt(GuiActionObject* parent, GuiActionObject* child) {
    if (child) parent->appendChild(child);
    return child;
}

}  // namespace

GuiFieldActionTargetCursor::GuiFieldActionTargetCursor(std::int32_t secondary)
    : GuiProduct("#FldActTgtCur"), secondary_(secondary) {}

void GuiFieldActionTargetCursor::build() {
    auto* root = new GuiFrame();
    setRoot(root);
    GuiResourceProvider* provider = getProvider();
    if (provider) {
        GuiActionObject* lock = provider->createParts(kLockParts);
        GuiActionObject* second = provider->createParts(kSecondParts);
        GuiActionObject* idle = provider->createParts(secondary_ ? kSecondParts : kIdleParts);
        idle_ = adopt(root, idle);
        second_ = adopt(root, second);
        GuiManager* manager = getGuiManager();
        GuiResourceProvider* reasons = manager ? manager->getProvider(kLockResource) : nullptr;
        if (!secondary_ && reasons)
            for (std::int32_t k = 0; k < 4; ++k) reasons_[k] = adopt(root, reasons->createParts(kReasonParts[k]));
        lock_ = adopt(root, lock);
        // Of the markers only this one is hidden here; the second marker and the reason icons are
        // settled by the first setKind. updateKind(0) does not reach it, since kind_ starts at 0.
        setHidden(lock_, true);
    }
    setFlags(kFlagFocusable, false);
    root->setHidden(true);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
}

void GuiFieldActionTargetCursor::setKind(std::int32_t kind) {
    // A running flash is ended first, so the lock marker is back in its loop before the new look
    // is applied.
    if (look_ == kFlash) finishFlash();
    const bool locked = kind >= 1 && kind <= 5;
    look_ = locked ? kLocked : kIdle;
    if (locked) flashFrames_ = 0;
    setHidden(idle_, locked);
    setHidden(second_, true);
    setHidden(lock_, !locked);
    // Kind 4 shows reasons_[2] and hides the other three; kind 1 is locked without an icon.
    for (std::int32_t k = 0; k < 4; ++k) setHidden(reasons_[k], kind != k + 2);
    kind_ = kind;
}

void GuiFieldActionTargetCursor::updateKind(std::int32_t kind) {
    if (kind == kind_) return;
    if (kind < 1 || kind > 5) {
        // The locked look stays on screen while the lock marker flashes.
        look_ = kFlash;
        flashFrames_ = 0;
    } else {
        setKind(kind);
    }
    // The new kind is stored before the flash has played, so repeating it does not start the flash
    // over.
    kind_ = kind;
}

void GuiFieldActionTargetCursor::finishFlash() {
    if (lock_) {
        lock_->stopAction(kFlashAction);
        lock_->playAction(kActionLoop);
    }
    look_ = kIdle;
    flashFrames_ = 0;
    setHidden(idle_, false);
    setHidden(second_, true);
    setHidden(lock_, true);
    for (GuiActionObject* icon : reasons_) setHidden(icon, true);
}

void GuiFieldActionTargetCursor::updateActive(float) {
    if (look_ != kFlash) return;
    // Despite its name this is a flag: 0 means the flash action has yet to start, 1 that it was
    // started. The end is tested from the next call on.
    if (flashFrames_ == 0) {
        if (lock_) {
            lock_->stopAction(kActionOpen);
            lock_->stopAction(kActionLoop);
            lock_->playAction(kFlashAction);
        }
        flashFrames_ = 1;
        return;
    }
    GuiComponent* root = getRoot();
    if (!root || !root->isAnyActionPlaying(0)) finishFlash();
}

void GuiFieldActionTargetCursor::setTargetPosition(const Vector& world, const Vector& offset) {
    GuiComponent* root = getRoot();
    if (!root) return;
    Vector screen;
    if (!util::getWorldPointScreenPos(&screen, world)) {
        root->setHidden(true);
        return;
    }
    // The offset is added after projection, so it is in screen units: (600, 300) with offset (0,
    // -40) gives (600, 260).
    root->position = Vector(screen.x + offset.x, screen.y + offset.y, screen.z + offset.z, 1.0f);
    root->flags |= kObjectDirty;
    root->setHidden(false);
}

void GuiFieldActionTargetCursor::close(bool immediate) {
    // Only an active cursor closes with its animation. The changed flag also goes to the child
    // products below, so they close at once too.
    if (stateByte() != kActive) immediate = true;
    if (GuiComponent* root = getRoot()) {
        root->stopAction(kActionOpen);
        root->stopAction(kActionLoop);
        root->playAction(kActionClose);
        if (immediate) root->finishAction(kActionClose);
    }
    deactivate();
    setState(kClosing);
    if (GuiManager* manager = getGuiManager()) manager->closeChildProducts(getId(), immediate);
}

void GuiFieldActionTargetCursor::updateOpening(float) {
    updateLoopOpening();
}

}  // namespace vireo::gui
