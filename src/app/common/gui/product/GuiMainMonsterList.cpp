/*
 * Shows the title of one monster type and keeps the panels behind it hidden while it is up. The
 * constructor builds the label, settles the product as closed and registers it with the manager.
 * From then on update() watches for the change to active, and the listener brings cancel presses
 * to handleInput(). Hiding and showing both go through the owner, which must outlive this screen.
 */
#include <app/common/gui/product/GuiMainMonsterList.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiMainArchiveRows.h>
#include <app/common/gui/product/GuiMainMonsterTypeList.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {
namespace {

class MonsterListListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* list = dynamic_cast<GuiMainMonsterList*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        // A missing pad or a product of another class is ignored.
        if (list && pad) list->handleInput(getGuiManager()->maskInput(pad->pressed));
    }
};
MonsterListListener gListener;

}  // namespace

GuiMainMonsterList::GuiMainMonsterList(const char* title, std::int32_t type, GuiMainMonsterSubtypeList* owner)
    : GuiProduct("#MonsterList"), owner_(owner), type_(type) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    auto* label = makeTitleLabel(title, 420.0f, 163.0f);
    root->appendChild(label);
    setRoot(root);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    getGuiManager()->addProduct(this);
}

void GuiMainMonsterList::update(float ms) {
    GuiProduct::update(ms);
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    // Acts once on the change to active, not on every frame spent there.
    if (previous != stateByte() && stateByte() == kActive && owner_) owner_->setPanelsVisible(false);
}

void GuiMainMonsterList::close(bool immediate) {
    // The panels return as closing starts, not when it ends. A list that was never opened has
    // hidden nothing, so it leaves them alone.
    if (owner_ && stateByte() != kCreatedClosed) owner_->setPanelsVisible(true);
    GuiProduct::close(immediate);
}

void GuiMainMonsterList::handleInput(std::uint32_t pressed) {
    if (!(pressed & io::cancelButtonMask)) return;
    close(false);
    getGuiManager()->playSE(3);
}

}  // namespace vireo::gui
