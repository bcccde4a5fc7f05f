/*
 * Waits for a resource request, creates one child list when it has loaded, and follows that
 * child's state from then on. updateOpening polls the request, update watches the child before
 * running the base step, and updateClosing releases the request once the closed state is reached.
 * The child is remembered by id, so each use looks it up in the manager again and copes with it
 * being gone.
 */
#include <app/common/gui/product/mainmenu/GuiMainEnemyReportMenu.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMonsterTypeList.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::gui {
namespace {

class IgnoreInput : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct*) override {}
};
IgnoreInput gListener;

}  // namespace

GuiMainEnemyReportMenu::GuiMainEnemyReportMenu(GuiComponent* ownerRoot) : ownerRoot_(ownerRoot) {
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    reportPanel_ = new GuiFrame();
    reportPanel_->position = Vector{420.0f, 88.0f, 0.0f, 1.0f};
    root->appendChild(reportPanel_);
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    getGuiManager()->addProduct(this);
}

GuiMainEnemyReportMenu::~GuiMainEnemyReportMenu() {
    if (GuiManager* manager = api::getGuiManager())
        if (typeListId_ >= 0) manager->destroyProduct(typeListId_, true);
    book_.release();
}

GuiMainMonsterTypeList* GuiMainEnemyReportMenu::typeList() const {
    return typeListId_ >= 0 ? dynamic_cast<GuiMainMonsterTypeList*>(getGuiManager()->findProduct(typeListId_, false))
                            : nullptr;
}

void GuiMainEnemyReportMenu::update(float ms) {
    // Wraps at 1000 so the value stays bounded: 990 plus 16 gives 6.
    clock_ = std::fmod(clock_ + ms, 1000.0f);
    if (GuiMainMonsterTypeList* list = typeList())
        if (list->stateByte() == kClosing && (stateByte() == kActive || stateByte() == kOpening)) close(false);
    GuiProduct::update(ms);
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) getRoot()->playAction(2);
}

void GuiMainEnemyReportMenu::updateOpening(float ms) {
    switch (book_.step()) {
    case GuiBookRequest::kWaiting: return;
    case GuiBookRequest::kEnded:
        debugPrintf("[GUI] enemy report: \"book\" did not load; the report closes\n");
        close(false);
        return;
    case GuiBookRequest::kLoaded: {
        // If kLoaded comes back on a later frame, the count stops a second list from being
        // created.
        if (created_ > 0) return;
        auto* list = new GuiMainMonsterTypeList(ownerRoot_, reportPanel_, &clock_);
        typeListId_ = list->getId();
        ++created_;
        list->open(false, true);
        list->activate();
        return;
    }
    // The base opening step runs only here, so the report keeps opening until the request reaches
    // kOpen.
    case GuiBookRequest::kOpen: GuiProduct::updateOpening(ms); return;
    }
}

void GuiMainEnemyReportMenu::updateClosing(float ms) {
    GuiProduct::updateClosing(ms);
    if (stateByte() == kClosed) book_.release();
}

}  // namespace vireo::gui
