#include <app/common/gui/util/ItemStatusInfo.h>

#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiModelViewer.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

template <typename T>
void destroyFrame(T*& frame) {
    if (frame == nullptr) return;
    frame->detach();
    delete frame;
    frame = nullptr;
}

// The main menu's viewer turns the item in its kind's placement.
void previewItem(std::int32_t kind, const FixedName& name) {
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    if (!viewer) return;
    viewer->setModel(name, name);
    viewer->setItemKind(kind);
    viewer->setSpin(true);
}

}  // namespace

ItemStatusInfo::~ItemStatusInfo() { destroyFrame(weapon_); }

void ItemStatusInfo::hide() {
    destroyFrame(weapon_);
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) viewer->clearModel();
}

void ItemStatusInfo::show(GuiComponent* parent, std::int32_t kind, const FixedName& name, bool updateViewer) {
    if (name.isEmpty() || parent == nullptr) {
        hide();
        return;
    }
    if (updateViewer) previewItem(kind, name);
    if (kind != 1 && kind != 9) {
        destroyFrame(weapon_);
        static bool said = false;
        if (!said && kind != 6) debugPrintf("[GUI] item status frames of garments, accessories and abilities: absent\n");
        said = true;
        return;
    }
    if (weapon_ != nullptr && weapon_->kind() != kind) destroyFrame(weapon_);
    if (weapon_ == nullptr) {
        weapon_ = new WeaponStatusFrame(kind);
        weapon_->statusFlags &= ~BaseStatusFrame::kFlagLarge;
        weapon_->build();
        weapon_->position = GuiActionObject::Vector(anchorX_, anchorY_, 0.0f, 1.0f);
        parent->appendChild(weapon_);
        weapon_->playAction(1);
    }
    if (detail_)
        weapon_->statusFlags |= WeaponStatusFrame::kFlagUpgradeView;
    else
        weapon_->statusFlags &= ~WeaponStatusFrame::kFlagUpgradeView;
    weapon_->showItem(name);
}

void ItemStatusInfo::toggleDetailForBagEntry(GuiComponent* parent, std::int32_t kind, std::int32_t index) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const bool inBag = party != nullptr && kind >= 0 && kind <= 9 && index >= 0 &&
                       index < party->itemBags().getSizeWithOver(kind);
    toggleDetail(parent, kind, inBag ? party->itemBags().getEntry(kind, index).name : FixedName{});
}

void ItemStatusInfo::toggleDetail(GuiComponent* parent, std::int32_t kind, const FixedName& name) {
    if (!api::isSysFinedFlagSet()) return;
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
    if (party == nullptr || kind < 0 || kind > 9 || index < 0 || index >= party->itemBags().getSizeWithOver(kind)) {
        hide();
        return;
    }
    show(parent, kind, party->itemBags().getEntry(kind, index).name);
}

}  // namespace vireo::gui
