/*
 * Shows a sub-location's name plate with two text lines and closes it after its display time. The
 * constructor builds the plate closed and takes over current_, asking the previous title to close.
 * The names fill one label each; open() and close() run the character reveal and hide on the
 * second, and updateActive() counts the time down.
 */
#include <app/common/gui/product/hud/GuiSubLocationTitle.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kPlateResource = 28;  // "gr_sublocation"
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::int32_t kLockedMapZone = 130;

// The label of the first child of the root's n-th child (1-based), or null.
GuiLabel* plateLabel(GuiComponent* root, std::int32_t n) {
    // An n of 3 takes two steps from the first child; running out of siblings leaves child null,
    // and first is then null too.
    GuiActionObject* child = root ? root->getFirstChild() : nullptr;
    for (std::int32_t i = 1; child && i < n; ++i) child = child->getNextSibling();
    GuiActionObject* first = child ? child->getFirstChild() : nullptr;
    return util::asLabel(first);
}

// The database keeps 16-byte names that need not end in a terminator.
struct AreaName {
    char text[FixedName::kSize + 1] = {};
    explicit AreaName(FixedName* (*get)(FixedName*)) {
        FixedName name;
        get(&name);
        std::memcpy(text, name.chars, FixedName::kSize);
    }
};

}  // namespace

GuiSubLocationTitle* GuiSubLocationTitle::current_ = nullptr;

GuiSubLocationTitle::GuiSubLocationTitle() : GuiProduct("#SubLocTitle") {
    // A title already closing is left to finish. Its pointer is replaced right after, so
    // closeCurrent() reaches the newest title, and the older one's destructor leaves current_
    // alone.
    if (current_ && current_->stateByte() != kClosing) current_->close(false);
    current_ = this;
    // Without input it never asks for the focus.
    setFlags(kFlagFocusable, false);
    GuiResourceProvider* plate = getGuiManager()->getProvider(kPlateResource);
    GuiActionObject* tree = plate ? plate->createPartsFrom(0, -1) : nullptr;
    GuiComponent* root = tree ? tree->asComponent() : nullptr;
    if (!root) {
        delete tree;
        root = new GuiFrame();
    }
    root->position = Vector(kRootX, kRootY, 0.0f, 1.0f);
    root->flags |= kObjectDirty;
    setRoot(root);
    setProvider(plate);
    labelB_ = plateLabel(root, 2);
    if (labelB_) {
        // The in and out actions are taken off this label because open() and close() make it
        // appear and vanish through the character reveal and hide instead.
        GuiActionObject::removeActions(labelB_, kActionIn);
        GuiActionObject::removeActions(labelB_, kActionOut);
        GuiPrimitiveText& text = labelB_->textPrimitive();
        text.textFlags |= GuiPrimitiveText::kDrawSwitch;
    }
    labelA_ = plateLabel(root, 3);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    GuiProduct::update(0.0f);
}

GuiSubLocationTitle::~GuiSubLocationTitle() {
    if (current_ == this) current_ = nullptr;
}

void GuiSubLocationTitle::setNameA(const char* text, bool convert) {
    // Declared outside the branch because text may point into it until nameA_.set() has run.
    const AreaName area(&db::getAreaNameA);
    if (!text) {
        text = area.text;
        convert = false;
        if (db::getCurrentZoneId() == kLockedMapZone) text = util::resolveLockedMapText(text);
    }
    nameA_.set(text, convert);
    if (labelA_) labelA_->setTextData(nameA(), false);
}

void GuiSubLocationTitle::setNameB(const char* text, bool convert) {
    const AreaName area(&db::getAreaNameB);
    if (!text) {
        text = area.text;
        convert = false;
    }
    nameB_.set(text, convert);
    if (labelB_) labelB_->setTextData(nameB(), false);
}

void GuiSubLocationTitle::update(float ms) {
    // Time stands still when both conditions hold: the base update then gets 0 ms.
    if (api::isPauseFilterStarted() && api::isSnapshotReady()) ms = 0.0f;
    GuiProduct::update(ms);
}

void GuiSubLocationTitle::open(bool immediate, bool) {
    if (labelB_) {
        if (immediate)
            labelB_->textPrimitive().startCharacterReveal(0.0f, 0.0f);
        else
            labelB_->textPrimitive().startCharacterReveal(kRevealDelay, kRevealTime);
    }
    GuiProduct::open(immediate, false);
}

void GuiSubLocationTitle::close(bool immediate) {
    if (labelB_) labelB_->textPrimitive().startCharacterHide(0.0f, immediate ? 0.0f : kRevealTime);
    GuiProduct::close(immediate);
}

void GuiSubLocationTitle::updateActive(float ms) {
    // A display time of 0 or less means no limit, and the title stays until something closes it.
    // With 20 left and steps of 16, the first leaves 4 and the second -12, which closes it once.
    if (displayTime_ <= 0.0f) return;
    displayTime_ -= ms;
    if (displayTime_ <= 0.0f) close(false);
}

void GuiSubLocationTitle::closeCurrent(bool immediate) {
    // An immediate close goes through even while the title is closing; a gradual one is dropped
    // then, so the running hide does not start over.
    if (current_ && (current_->stateByte() != kClosing || immediate)) current_->close(immediate);
}

}  // namespace vireo::gui
