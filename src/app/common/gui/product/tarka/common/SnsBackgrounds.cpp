/*
 * Builds the products that stand behind the social-network menus and gives each a root made from a
 * main menu part. The 2-D ones share a base that switches the root's actions when the product
 * becomes active, and SnsBg adds a photograph that is faded in and out. SnsBg3d takes the place of
 * the main menu's own 3-D background: it hides that one on becoming active and shows it again on
 * close or destruction.
 */
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuBackground.h>
#include <app/common/gui/product/tarka/common/SnsPictures.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiListUtil.h>

namespace vireo::gui::tarka::common {
namespace {

// Action numbers of the photograph's fades. Showing and hiding each stop the opposite action
// before playing their own.
constexpr std::uint32_t kShowPicture = std::uint32_t(-1), kHidePicture = std::uint32_t(-2);

void appendPart(GuiComponent* root, std::int32_t part) {
    if (GuiActionObject* parts = util::createCommonParts(part)) root->appendChild(parts);
}

// The main menu's own 3-D background, when there is one.
GuiMainMenuBg3d* menuBackground() {
    GuiManager* manager = getGuiManager();
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    return menu ? menu->background3d() : nullptr;
}

}  // namespace

SnsBgBase::SnsBgBase(const char* name, std::uint32_t drawLayer, std::int32_t part) : GuiProduct(name) {
    setDrawLayer(drawLayer);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFocusable(false);
    auto* root = new GuiComponent();
    setRoot(root);
    appendPart(root, part);
}

// Called last by the derived constructors, because adoptRootTree works on the tree as it stands:
// SnsBg must have appended its picture by then.
void SnsBgBase::finishConstruction() {
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getRoot()->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

// Compares the state before and after the base update, so the switch from action 1 to 2 happens
// once per activation and not on every update.
void SnsBgBase::update(float ms) {
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    if (lastState_ == kActive && previous != kActive && getRoot()) {
        getRoot()->stopAction(1);
        getRoot()->playAction(2);
    }
}

SnsBg::SnsBg(std::uint32_t drawLayer) : SnsBgBase("#SnsBg", drawLayer, kPart) {
    picture_ = new SnsProfileSnapPicture();
    getRoot()->appendChild(picture_);
    // Hidden from the start: its fade out played to its end.
    picture_->playAction(kHidePicture);
    picture_->finishAction(kHidePicture);
    finishConstruction();
}

void SnsBg::showProfilePicture() {
    picture_->stopAction(kHidePicture);
    picture_->playAction(kShowPicture);
}

void SnsBg::hideProfilePicture() {
    picture_->stopAction(kShowPicture);
    picture_->playAction(kHidePicture);
}

SnsNpcBg::SnsNpcBg(std::uint32_t drawLayer) : SnsBgBase("#SnsNpcBg", drawLayer, kPart) { finishConstruction(); }

SnsBg3d::SnsBg3d(std::uint32_t drawLayer) : GuiProduct("#SnsBg3d") {
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFocusable(false);
    setDrawLayer(drawLayer);
    // Level -1 like the menu's own: the draw-layer limit never hides it.
    setDrawOrder(7, std::uint32_t(-1), false);
    GuiActionObject* parts = util::createCommonParts(kPart);
    GuiComponent* root = parts ? parts->asComponent() : nullptr;
    // A part that is missing or is not a component gives way to an empty component, so root is not
    // null below.
    if (!root) {
        delete parts;
        root = new GuiComponent();
    }
    setRoot(root);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

SnsBg3d::~SnsBg3d() { showMenuBackground(true); }

void SnsBg3d::showMenuBackground(bool shown) {
    // Goes on only for a real change: showing while hidden_ is set, or hiding while it is clear.
    // The close in the constructor therefore does nothing here.
    if (shown != hidden_) return;
    GuiMainMenuBg3d* background = menuBackground();
    if (background) {
        background->setHiddenByStandIn(!shown);
        if (background->getRoot()) background->getRoot()->setHidden(!shown);
    }
    // Stays false when no menu background was found, so a later hide tries again and a later show
    // does not touch a background this product never hid.
    hidden_ = !shown && background != nullptr;
}

// The menu's background stays visible while this one is still opening and goes only once this one
// is active.
void SnsBg3d::updateOpening(float ms) {
    GuiProduct::updateOpening(ms);
    if (isActive()) showMenuBackground(false);
}

// The menu's background comes back before the closing starts, not after it has ended.
void SnsBg3d::close(bool immediate) {
    showMenuBackground(true);
    GuiProduct::close(immediate);
}

// Flushing before and after keeps this product's drawing apart from what the render context had
// gathered before it and gathers next.
void SnsBg3d::draw(std::int32_t pass) {
    if (pass != 0 || !drawEnabled_) return;
    GuiManager* manager = getGuiManager();
    if (manager) manager->getRenderContext().flush();
    GuiProduct::draw(0);
    if (manager) manager->getRenderContext().flush();
}

}  // namespace vireo::gui::tarka::common
