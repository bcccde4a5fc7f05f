/*
 * Sizes a caption plate to its text once, in build(), and afterwards moves it with a scene object
 * in update(). build() has to run first, as it sets the target, the root and the caption width and
 * hands the product to the manager. The shown flag is read in update(), so a change shows at the
 * next update that finds the target's position.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/hud/GuiMissionTargetIcon.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionLoop = 2;

// Searches one level and returns the first match; a null parent gives null.
GuiActionObject* directChild(GuiActionObject* parent, std::int32_t id) {
    for (GuiActionObject* child = parent ? parent->getFirstChild() : nullptr; child; child = child->getNextSibling())
        if (child->partsId == id) return child;
    return nullptr;
}

// The caption's laid-out width: the glyphs', or the resolved text's through the label's font.
std::int32_t laidOutWidth(GuiFontLabel* label) {
    // A label whose layout fails counts as width 0.
    if (!label->showsResolvedText()) return label->textWidth();
    return label->ensureLayout() ? std::int32_t(label->textState().widest) : 0;
}

}  // namespace

GuiMissionTargetIcon::GuiMissionTargetIcon() : GuiProduct("#MisTgtIcon") {
    setDrawLayer(kDrawLayer);
    setFlags(kFlagFocusable, false);
}

void GuiMissionTargetIcon::build(std::int32_t target) {
    target_ = target;
    GuiResourceProvider* provider = getProvider();
    GuiActionObject* tree = provider ? provider->createParts(kPlateParts) : nullptr;
    GuiComponent* root = tree ? tree->asComponent() : nullptr;
    // A tree that is no component cannot become the root, so it is deleted here and an empty frame
    // takes its place. The code below can then use root without a test.
    if (tree && !root) delete tree;
    if (!root) root = new GuiFrame();
    setRoot(root);
    GuiActionObject* caption = directChild(root, kCaptionParts);
    GuiFontLabel* label = util::asFontLabel(caption);
    if (label) {
        // The label resolves the id itself and lays it out in the GUI font.
        label->setText(util::currentTextLanguage() == 0 ? "$m_res_fl_mss" : "$m_res_fl_mss2");
        captionWidth_ = laidOutWidth(label);
    }
    // The plate grows evenly on both sides; the caption keeps its place.
    const std::int32_t extra = captionWidth_ - kCaptionWidth;
    // A caption 137 wide gives extra 20 and half 10: the root moves 10 left, the grids become 20
    // wider, and the caption moves 10 right inside the root, which cancels the root's shift.
    // Without a label the width stays 117 and nothing moves.
    const float half = float(extra) * 0.5f;
    root->position.x -= half;
    root->flags |= kObjectDirty;
    for (std::int32_t id : kGridParts)
        if (GuiPrimitiveNineGrid* grid = util::asNineGrid(directChild(root, id))) {
            grid->width += extra;
            grid->flags |= kObjectDirty;
        }
    if (caption) {
        caption->position.x += half;
        caption->flags |= kObjectDirty;
    }
    root->playAction(kActionLoop);
    // Hidden until update() has found a place for it.
    root->setHidden(true);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    // The base update is named explicitly, so the placing code below does not run during the
    // build.
    GuiProduct::update(0.0f);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

void GuiMissionTargetIcon::update(float ms) {
    GuiComponent* root = getRoot();
    // Without an actor or a position the plate keeps its last place and hidden state.
    if (root && scene::api::GetKivaActor(target_)) {
        Vector world(0.0f, 0.0f, 0.0f, 1.0f);
        if (scene::api::GetObjectPosition(target_, &world)) {
            bool visible = false;
            GuiInterface* frame = getGuiInterface();
            IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
            // Away from the target visible stays false, which hides the plate, but the map marker
            // below is still moved.
            if (field && field->isNearMissionTarget(world)) {
                Vector screen(0.0f, 0.0f, 0.0f, 1.0f);
                const float height = scene::api::GetMarkerHeight(target_);
                visible = height != 0.0f
                              ? util::getObjectPointScreenPos(&screen, target_, Vector(0.0f, height, 0.0f, 1.0f)) != 0
                              : util::getObjectNodeScreenPos(&screen, target_, kTargetJoint) != 0;
                // Written even when the projection fails, as the plate is hidden then. A screen
                // point of (640, 360) puts the root at (547, 310).
                root->position = Vector(screen.x + kOffsetX, screen.y + kOffsetY, screen.z, 1.0f);
                root->flags |= kObjectDirty;
            }
            if (GuiNaviMap* map = getGuiManager()->getNaviMap()) map->setMissionTargetPosition(world);
            root->setHidden(!shown_ || !visible);
        }
    }
    GuiProduct::update(ms);
}

}  // namespace vireo::gui
