/*
 * Keeps the status frames in step with one selected item. Calls from a list or from the detail
 * toggle end in show, which destroys the frames that belong to other kinds, makes the wanted one
 * if it is missing and fills it with the item. A null frame pointer means "not made", and
 * destroyFrame and ensure both rely on that. detail_ outlives the frames and is applied to the
 * weapon frame each time it is shown.
 */
#include <app/common/gui/util/ItemStatusInfo.h>

#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/component/AbilityStatusFrame.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

// Takes the pointer by reference so that it can be nulled after the delete; that makes repeated
// calls harmless and lets the next show build a new frame. The frame is detached from its parent
// before it is deleted.
template <typename T>
void destroyFrame(T*& frame) {
    if (frame == nullptr) return;
    frame->detach();
    delete frame;
    frame = nullptr;
}

// The main menu's viewer turns the item in its kind's placement.
void previewItem(std::int32_t kind, const FixedName& name) {
    // Without a viewer the item simply goes unpreviewed; the frames do not depend on it.
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    if (!viewer) return;
    viewer->setModel(name, name);
    viewer->setItemKind(kind);
    viewer->setSpin(true);
}

}  // namespace

// The garb's button abilities stand below its own frame.
constexpr float kWearAbilityOffsetY = 190.0f;

// Removes the frames but, unlike hide, leaves the model viewer's contents alone.
ItemStatusInfo::~ItemStatusInfo() { destroyFrames(); }

void ItemStatusInfo::destroyFrames() {
    destroyFrame(weapon_);
    destroyFrame(wear_);
    destroyFrame(wearAbility_);
    destroyFrame(accessory_);
    destroyFrame(ability_);
}

// An existing frame is returned untouched, so parent, x and y count only at creation: a new anchor
// shows once the frame has been destroyed and made again. T must be default-constructible, which
// is why show repeats these steps for WeaponStatusFrame, whose constructor takes the kind.
template <typename T>
T* ItemStatusInfo::ensure(T*& frame, GuiComponent* parent, float x, float y) {
    if (frame != nullptr) return frame;
    frame = new T();
    // Cleared before build(), so that build() already runs with the flag off.
    frame->statusFlags &= ~BaseStatusFrame::kFlagLarge;
    frame->build();
    frame->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    parent->appendChild(frame);
    frame->playAction(1);
    return frame;
}

void ItemStatusInfo::hide() {
    destroyFrames();
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) viewer->clearModel();
}

void ItemStatusInfo::show(GuiComponent* parent, std::int32_t kind, const FixedName& name, bool updateViewer) {
    // Hiding also empties the viewer, even when updateViewer is false.
    if (name.isEmpty() || parent == nullptr) {
        hide();
        return;
    }
    // Runs before the branches on kind, so kinds without a frame are previewed too.
    if (updateViewer) previewItem(kind, name);
    // A piece by its equipment id where it has one, else by its item name.
    const std::int32_t equipment = db::EquipmentId::fromName(name);
    if (kind == 2) {
        destroyFrame(weapon_);
        destroyFrame(wear_);
        destroyFrame(wearAbility_);
        destroyFrame(ability_);
        AccessoryStatusFrame* frame = ensure(accessory_, parent, anchorX_, anchorY_);
        if (equipment != -1)
            frame->showEquipmentId(equipment);
        else
            frame->showItem(name);
        return;
    }
    if (kind == 5) {
        destroyFrame(weapon_);
        destroyFrame(wear_);
        destroyFrame(wearAbility_);
        destroyFrame(accessory_);
        const db::AbilityId ability = db::AbilityId::fromName(name);
        // A name that matches no ability leaves no frame at all, so the previous ability's values
        // do not linger.
        if (ability.isNone()) {
            destroyFrame(ability_);
            return;
        }
        ensure(ability_, parent, anchorX_, anchorY_)->showAbilityId(ability.value());
        return;
    }
    if (kind == 8) {
        destroyFrame(weapon_);
        destroyFrame(accessory_);
        destroyFrame(ability_);
        WearStatusFrame* wear = ensure(wear_, parent, anchorX_, anchorY_);
        // With the default anchor the second frame stands at y 311 + 190 = 501.
        WearAbilityStatusFrame* buttons = ensure(wearAbility_, parent, anchorX_, anchorY_ + kWearAbilityOffsetY);
        // -1 means the name has no equipment id; both frames then fall back to the item name
        // together.
        if (equipment != -1) {
            wear->showEquipmentId(equipment);
            buttons->showEquipmentId(equipment);
        } else {
            wear->showItem(name);
            buttons->showItem(name);
        }
        return;
    }
    if (kind != 1 && kind != 9) {
        // Decorations and the other kinds have no frame; the viewer shows them.
        destroyFrames();
        return;
    }
    destroyFrame(wear_);
    destroyFrame(wearAbility_);
    destroyFrame(accessory_);
    destroyFrame(ability_);
    // A weapon frame is tied to the kind it was constructed with, so going from kind 1 to kind 9
    // rebuilds it, while a step within one kind reuses it.
    if (weapon_ != nullptr && weapon_->kind() != kind) destroyFrame(weapon_);
    if (weapon_ == nullptr) {
        weapon_ = new WeaponStatusFrame(kind);
        weapon_->statusFlags &= ~BaseStatusFrame::kFlagLarge;
        weapon_->build();
        weapon_->position = GuiActionObject::Vector(anchorX_, anchorY_, 0.0f, 1.0f);
        parent->appendChild(weapon_);
        weapon_->playAction(1);
    }
    // Set on reused frames as well and before showItem, which is how a toggle reaches a frame that
    // is already up.
    if (detail_)
        weapon_->statusFlags |= WeaponStatusFrame::kFlagUpgradeView;
    else
        weapon_->statusFlags &= ~WeaponStatusFrame::kFlagUpgradeView;
    weapon_->showItem(name);
}

void ItemStatusInfo::toggleDetailForBagEntry(GuiComponent* parent, std::int32_t kind, std::int32_t index) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    // The tests run left to right, so the bags are read only with a party present and kind in 0 to
    // 9. With 12 entries, indices 0 to 11 pass; anything else becomes an empty name, which hides
    // the panel although the toggle still flips and the sound plays.
    const bool inBag = party != nullptr && kind >= 0 && kind <= 9 && index >= 0 &&
                       index < party->itemBags().getSizeWithOver(kind);
    toggleDetail(parent, kind, inBag ? party->itemBags().getEntry(kind, index).name : FixedName{});
}

void ItemStatusInfo::toggleDetail(GuiComponent* parent, std::int32_t kind, const FixedName& name) {
    if (!api::isSysFinedFlagSet()) return;
    // Flipped before show, which reads it. The flip happens for every kind, though only the weapon
    // frame uses it.
    detail_ = !detail_;
    show(parent, kind, name);
    if (GuiManager* manager = getGuiManager()) manager->playSE(29);
}

const char* ItemStatusInfo::getDetailButtonText() const {
    if (!api::isSysFinedFlagSet()) return "";
    return detail_ ? "$f_sty_but_14" : "$f_sty_but_10";
}

void ItemStatusInfo::showBagEntry(GuiComponent* parent, std::int32_t kind, std::int32_t index) {
    if (kind == -1) return;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    // Other kinds outside 0 to 9 and bad indices hide the panel, whereas kind -1 above leaves it
    // as it stands.
    if (party == nullptr || kind < 0 || kind > 9 || index < 0 || index >= party->itemBags().getSizeWithOver(kind)) {
        hide();
        return;
    }
    show(parent, kind, party->itemBags().getEntry(kind, index).name);
}

}  // namespace vireo::gui
