/*
 * Runs a screen from opening to closed and ties it to drawing, input and the manager. open and
 * close start actions on the root tree; update advances that tree, then moves the state on once no
 * action plays. onStateChanged takes or drops the listener when the state differs from the last
 * one seen, and canTakeInput and dispatchInput let input through only with that listener and the
 * active flag. Drawing goes through one draw object whose items are each paired with a holder in
 * holders_, and layers and tag options are written through those holders.
 */
#include <app/common/gui/core/GuiProduct.h>

#include <app/common/gui/render/GuiDrawBridge.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>

namespace vireo::gui {
namespace {

namespace Dwnode = Varn::Kiva::Engine::KivaVfx::Kax::Dwnode;
using Varn::Kiva::Engine::Dw::SceneGraph::DagNode;
using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

constexpr std::uint32_t kActionOpen = 1, kActionLoop = 2, kActionClose = 3, kActionInputOn = 11,
                        kActionInputOff = 12;

DrawControllerItemHolder* holderOf(Gf::GfListNode* node) { return static_cast<DrawControllerItemHolder*>(node); }

}  // namespace

GuiProduct::GuiProduct() {
    name_ = FixedName::fromText("#noname");
    id_ = allocateProductId();
    debugPrintf("GuiProduct():%s m_Id: %d\n", DebugAddress(this).c_str(), id_);
    GuiManager* manager = getGuiManager();
    drawObject_ = new GuiDrawControllerObject(Dwnode::kLayerMenu);
    if (drawObject_) {
        // The product's own reference, given back by Release in the destructor; it keeps the node
        // alive while no scene parent holds it.
        drawObject_->AddRef();
        manager->requestAttachDraw(this);
        if (auto* item = new DrawGuiControllerItem(this, 0)) {
            item->layer = std::int32_t(kDefaultDrawLayer);
            drawObject_->AddItem(item);
            if (auto* holder = new DrawControllerItemHolder(item, -1))
                holders_.pushBack(holder);
            else
                delete item;  // leaves the draw object's ring
        }
    }
}

GuiProduct::GuiProduct(const char* name) : GuiProduct() { setName(name); }

// Tears down in dependency order: the items that draw this product leave the draw object first,
// then the node leaves the scene, the manager forgets the product, and only then do the id, the
// root tree and the node reference go.
GuiProduct::~GuiProduct() {
    debugPrintf("~GuiProduct():%s m_Id: %d\n", DebugAddress(this).c_str(), id_);
    GuiManager* manager = getGuiManager();
    if (drawObject_) {
        while (holders_.head) delete holderOf(holders_.remove(holders_.head));  // takes its item out too
        // The cancel is tried first: when it answers true the node is not taken out of the scene
        // here. Otherwise the node is removed only if the attached flag says it was put there.
        if (!manager->cancelAttachDraw(this) && (flags_ & kFlagDrawAttached)) {
            drawObject_->SetRendererListed(false);
            if (DagNode* parent = drawObject_->GetParent()) parent->RemoveChild(drawObject_);
            flags_ &= ~kFlagDrawAttached;
        }
    }
    manager->forgetProduct(this);
    releaseProductId(id_);
    delete root_;
    root_ = nullptr;
    if (drawObject_) drawObject_->Release();
    drawObject_ = nullptr;
}

void GuiProduct::setRoot(GuiComponent* root) {
    // Setting the current root again must do nothing, since the delete below would destroy the
    // very tree being installed.
    if (root == root_) return;
    delete root_;
    root_ = root;
}

DrawControllerItemHolder* GuiProduct::firstHolder() const { return holderOf(holders_.head); }

void GuiProduct::update(float ms) {
    if (!root_) return;
    // The tree is advanced before the state is looked at, so an action that ends in this step can
    // end the opening or closing in the same update. Only one state handler runs per update: a
    // screen that turns active here gets its first updateActive next time.
    root_->update(ms);
    switch (state_) {
    case kClosing: updateClosing(ms); break;
    case kClosed: updateClosed(ms); break;
    case kOpening: updateOpening(ms); break;
    case kActive: updateActive(ms); break;
    default: break;
    }
}

void GuiProduct::draw(std::int32_t pass) {
    if (!root_ || state_ == kClosed) return;
    GuiManager* manager = getGuiManager();
    Varn::Kiva::Engine::Math::Matrix44 viewProjection;
    util::makeGuiViewProjection(&viewProjection);
    manager->getRenderContext().setViewProjection(viewProjection);
    // The counter is the manager's running one, so the difference is this screen's share: 120
    // before and 135 after gives a drawCount_ of 15.
    const std::int32_t before = manager->getDrawCounter();
    root_->draw(pass);
    drawCount_ = manager->getDrawCounter() - before;
}

// Not a pure query: with a listener and the active flag set but the state not yet kActive, it
// finishes the opening action and still answers false, so the call that skips the opening delivers
// no input.
bool GuiProduct::canTakeInput() {
    if (!listener_ || !(flags_ & kFlagActive) || getGuiManager()->isInputBlocked()) return false;
    if (state_ == kActive) return true;
    if (root_) root_->finishAction(kActionOpen);  // a key press skips the opening
    return false;
}

// On a screen already opening or active only the input side is applied again; the opening action
// is not restarted. immediate finishes the action but leaves the state at kOpening, and a later
// update makes it active.
void GuiProduct::open(bool immediate, bool withInput) {
    const bool already = state_ == kOpening || state_ == kActive;
    // Set before enableInput and disableInput, which read the state: from kOpening they jump their
    // action to its end despite the false passed to them.
    if (!already) state_ = kOpening;
    if (withInput) {
        enableInput(false);
        if (flags_ & kFlagFocusable) getGuiManager()->setFocusProduct(this, false);
    } else {
        disableInput(false);
    }
    if (!already && root_) {
        root_->stopAction(kActionClose);
        root_->playAction(kActionOpen);
        if (immediate) root_->finishAction(kActionOpen);
    }
}

void GuiProduct::close(bool immediate) {
    // This test has to come before the next one. A plain close repeated while closing is ignored,
    // but the next line would turn it into an immediate one, because kClosing is not kActive.
    if (!immediate && state_ == kClosing) return;
    // Only an active screen plays its closing action out. Closing during the opening (state 4)
    // forces immediate, and the child products below then receive the forced value too.
    if (state_ != kActive) immediate = true;
    if (root_) {
        root_->stopAction(kActionOpen);
        root_->playAction(kActionClose);
        if (immediate) root_->finishAction(kActionClose);
    }
    state_ = kClosing;
    deactivate();
    getGuiManager()->closeChildProducts(id_, immediate);
}

void GuiProduct::activate() {
    flags_ |= kFlagActive;
    onActivate();
}

void GuiProduct::deactivate() {
    // The help text is cleared only when the screen really was active, so a repeated call leaves
    // another screen's text alone; the field action sign never clears it.
    if ((flags_ & kFlagActive) && !getAccessor(kAccessFieldActionSign)) getGuiManager()->clearHelpText();
    flags_ &= ~kFlagActive;
}

void GuiProduct::enableInput(bool immediate) {
    // The action plays visibly only for a real change on an active screen; a repeat, or a call in
    // another state, goes straight to its end. The flag is set even without a root. disableInput
    // mirrors this.
    if ((flags_ & kFlagInput) || state_ != kActive) immediate = true;
    flags_ |= kFlagInput;
    if (!root_) return;
    root_->stopAction(kActionInputOff);
    root_->playAction(kActionInputOn);
    if (immediate) root_->finishAction(kActionInputOn);
}

void GuiProduct::disableInput(bool immediate) {
    if (!(flags_ & kFlagInput) || state_ != kActive) immediate = true;
    flags_ &= ~kFlagInput;
    if (!root_) return;
    root_->stopAction(kActionInputOn);
    root_->playAction(kActionInputOff);
    if (immediate) root_->finishAction(kActionInputOff);
}

void GuiProduct::getCursorRect(Vector* out) { *out = Vector(0.0f, 0.0f, 0.0f, 0.0f); }

std::int32_t GuiProduct::forwardToRoot(std::int32_t kind) {
    if (!root_) return 0;
    root_->onButtonTextureChanged(kind);
    return 0;
}

void GuiProduct::updateOpening(float) {
    // Id 0 asks about any action at all, so the loop or input actions also hold the opening until
    // they end. Without a root the screen is active at once.
    if (!root_ || !root_->isAnyActionPlaying(0)) state_ = kActive;
}

void GuiProduct::updateLoopOpening() {
    if (root_ && root_->isAnyActionPlaying(0)) return;
    if (root_) {
        root_->stopAction(1);
        root_->playAction(2);
    }
    state_ = kActive;
}

void GuiProduct::updateClosing(float) {
    if (root_ && root_->isAnyActionPlaying(0)) return;
    if (flags_ & kFlagAutoDestroy) getGuiManager()->destroyProduct(id_, false);
    state_ = kClosed;
}

void GuiProduct::dispatchInput() {
    // listener_ is tested again because canTakeInput is virtual and an override may answer true
    // without one.
    if (canTakeInput() && listener_ && hidId_ != kNoHidId) listener_->onInput(hidId_, this);
}

void GuiProduct::setFocusable(bool on) {
    setFlags(kFlagFocusable, on);
    getGuiManager()->setFocusProduct(nullptr, false);
}

bool GuiProduct::isFocusCandidate() const {
    return (flags_ & kFlagFocusable) && (state_ == kOpening || state_ == kActive);
}

bool GuiProduct::isHiddenForDraw() const {
    // Hide mode 1 hides every screen except those flagged as running on.
    if (getGuiManager()->getScreenHideMode() == 1 && !(flags_ & kFlagKeepsRunning)) return true;
    if (getGuiManager()->isSuspendedFieldHud(this)) return true;
    return root_ ? (root_->flags & kObjectHidden) != 0 : false;
}

// Does its work only on a change; a null previous counts as one. With previous 4 and state 5 the
// loop action starts and the listener is taken, while 5 and 5 returns at once.
void GuiProduct::onStateChanged(const std::uint8_t* previous, HidListener* listener) {
    if (previous && *previous == state_) return;
    GuiManager* manager = getGuiManager();
    if (state_ == kActive) {
        if (root_) root_->playAction(kActionLoop);
        hidId_ = kFirstPadHidId;
        listener_ = listener;
        manager->updateFingerCursor();
        // A screen that is not focusable still gets the listener here but not the active flag, so
        // the base canTakeInput keeps refusing until something else activates it.
        if (flags_ & kFlagFocusable) {
            activate();
            onEnterActive();
        }
        return;
    }
    onLeaveActive();
    hidId_ = kNoHidId;
    listener_ = nullptr;
    manager->updateFingerCursor();
    // A screen opened with the pad is given the focus before its first update sees it
    // opening: dropping it then would hand the focus back to an older window (the pause
    // choice under the quit confirmation), which keeps it once this one is open.
    if ((flags_ & kFlagFocusable) && state_ != kOpening) deactivate();
}

void GuiProduct::closeOrLeaveMainMenu(GuiProduct* mainMenu, bool immediate) {
    // A menu the zone opened (its main-menu state, 62) is closed by the zone's leaving, which
    // also ends the game's pause; this screen takes no more input meanwhile.
    if (mainMenu && GuiManager::readZoneState() == kZoneMainMenuIdle) {
        detachListener();
        // When the zone refuses the request, the ordinary close below runs instead, with the
        // listener already dropped.
        if (GuiManager::requestMainMenuLeave()) return;
    }
    if (mainMenu)
        mainMenu->close(immediate);
    else
        close(immediate);
}

void GuiProduct::setDrawLayer(std::uint32_t layer) {
    // Remembered for effect items added later; the loop then overwrites the layer of every
    // existing item, including those addDrawItem gave a layer of their own.
    drawLayer_ = layer;
    for (Gf::GfListNode* n = holders_.head; n; n = n->next)
        if (holderOf(n)->item) holderOf(n)->item->layer = std::int32_t(layer);
}

void GuiProduct::writeTagOptions(DrawControllerItemHolder* holder) {
    // Effect items fail this cast and are left untouched.
    auto* item = dynamic_cast<DrawGuiControllerItem*>(holder->item);
    if (!item) return;
    const bool option = (flags_ & kFlagTagOption) != 0;
    for (Gf::GfListNode* n = item->firstTag(); n; n = n->next) {
        auto* tag = static_cast<GuiDrawTag*>(n);
        tag->tagOrder = tagOrder_;
        tag->options[1] = option ? 1 : 0;
        tag->blendOption = option ? 3 : 0;
    }
}

// Moves only the first holder's item and does not store layer in drawLayer_, so effect items added
// later still use the layer from setDrawLayer. The tag order and option are kept and reach items
// added later by addDrawItem.
void GuiProduct::setDrawOrder(std::uint32_t tagOrder, std::uint32_t layer, bool option) {
    DrawControllerItemHolder* first = firstHolder();
    if (first && first->item) first->item->layer = std::int32_t(layer);
    if (drawObject_) drawObject_->SetDrawLayer(Dwnode::kLayerEff);
    tagOrder_ = tagOrder;
    setFlags(kFlagTagOption, option);
    if (first) writeTagOptions(first);
}

void GuiProduct::addEffectItem(Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect, std::int32_t value,
                               bool first) {
    if (!drawObject_) return;
    Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect* engine = Varn::Kiva::Engine::KivaVfx::Kax::FromSceneEffect(effect);
    auto* item = engine ? new GuiDrawEffectControllerItem(*engine) : new GuiDrawEffectControllerItem();
    if (!item) return;
    // first decides only the place among the draw object's items. The holder always goes to the
    // back of holders_, so firstHolder keeps naming the item made at construction.
    if (first)
        drawObject_->InsertItem(item);
    else
        drawObject_->AddItem(item);
    auto* holder = new DrawControllerItemHolder(item, value);
    if (!holder) {
        delete item;
        return;
    }
    writeTagOptions(holder);  // effect tags are the effect's: nothing of ours to write
    holders_.pushBack(holder);
    item->layer = std::int32_t(drawLayer_);
}

void GuiProduct::addDrawItem(std::int32_t pass, std::uint32_t layer) {
    if (!drawObject_) return;
    auto* item = new DrawGuiControllerItem(this, pass);
    if (!item) return;
    drawObject_->AddItem(item);
    auto* holder = new DrawControllerItemHolder(item, -1);
    if (!holder) {
        delete item;
        return;
    }
    holders_.pushBack(holder);
    writeTagOptions(holder);
    item->layer = std::int32_t(layer);
}

void GuiProduct::removeEffectItems(Varn::Kiva::Engine::Common::ISceneObject::IEffect* effect, std::int32_t value) {
    Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect* engine = Varn::Kiva::Engine::KivaVfx::Kax::FromSceneEffect(effect);
    for (Gf::GfListNode* n = holders_.head; n;) {
        DrawControllerItemHolder* holder = holderOf(n);
        // Stepped on before the removal below, which destroys the holder the loop stands on.
        n = n->next;
        auto* item = dynamic_cast<GuiDrawEffectControllerItem*>(holder->item);
        if (holder->value != value || !item || item->GetEffect() != engine) continue;
        holders_.remove(holder);
        delete holder;  // unlinks the item from the draw object and destroys it
    }
}

void GuiProduct::buildPauseBanner() {
    setRoot(new GuiFrame());
    GuiActionObject* tree = provider_ ? provider_->createPartsFrom(0, -1) : nullptr;
    if (!provider_)
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] %s: no resource for the pause banner",
                         name_.c_str());
    if (tree && root_) {
        GuiActionObject* last = tree->getLastChild();
        if (GuiFontLabel* label = util::asFontLabel(last))
            label->setText("$pause_00");
        tree->position = Vector(644.0f, 306.0f, 0.0f, 1.0f);
        // The position was written directly, so the flag is needed for update to rebuild the world
        // matrix.
        tree->flags |= kObjectDirty;
        root_->appendChild(tree);
    } else {
        delete tree;
    }
    setFocusable(false);
    // The state is set by hand so that close(true) starts from a closed screen, and the
    // zero-length update then runs the closing step once before the manager lists the product.
    state_ = kCreatedClosed;
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

void GuiProduct::adoptRootTree() {
    if (root_) root_->setOwnerProduct(this);
}

void GuiProduct::attachDrawObject() {
    if (!drawObject_) plat::os::fatal("[GUI] %s has no draw object to attach", name_.c_str());
    if (flags_ & kFlagDrawAttached) plat::os::fatal("[GUI] %s: draw object attached twice", name_.c_str());
    // Under the scene root the renderer draws it in its layer's passes.
    if (DagNode* root = getGuiManager()->getDrawRoot()) {
        root->AddChild(ReferencePtr<DagNode>(drawObject_));
        drawObject_->SetRendererListed(true);
    }
    // Set even when there was no scene root to attach to, so a second attach still stops the
    // program and detachDrawObject is accepted; that is why it checks for a parent.
    flags_ |= kFlagDrawAttached;
}

void GuiProduct::detachDrawObject() {
    if (!drawObject_) plat::os::fatal("[GUI] %s has no draw object to detach", name_.c_str());
    if (!(flags_ & kFlagDrawAttached)) plat::os::fatal("[GUI] %s: draw object not attached", name_.c_str());
    drawObject_->SetRendererListed(false);
    if (DagNode* parent = drawObject_->GetParent()) parent->RemoveChild(drawObject_);
    flags_ &= ~kFlagDrawAttached;
}

}  // namespace vireo::gui
