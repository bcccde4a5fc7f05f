#include <app/common/prototype/PrototypeMenuTour.h>

#include <app/common/prototype/GridMenu.h>
#include <app/common/prototype/Popups.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <util/lib_sys/DebugLog.h>

#include <memory>
#include <string>
#include <vector>

namespace vireo::PrototypeMenu {
namespace {

// More choices than rows, and an empty one: the list scrolls and shows its separator.
constexpr const char* kChoices = "Alpha|Beta||Gamma|Delta";
constexpr std::int32_t kListRows = 4;

class Tour : public CallBack {
public:
    void step() {
        if (grid_ != nullptr) return;
        PrototypeMenuManager* m = getPrototypeMenuManager();
        if (m == nullptr) return;
        takeLock(&m->menuLock, "menuLock");
        const bool held = m->activeWindows[0] != nullptr;
        giveLock(&m->menuLock, "menuLock");
        if (held) {
            padWasHeld_ = true;
        } else if (padWasHeld_) {
            open();
        }
    }
    void open() {
        grid_ = std::make_unique<GridMenu>(kTourWindow, 1, true, 170, 40);
        grid_->setVisibleRows(3);
        grid_->addButton("Pop-up", kTourShowPopup, 0);
        grid_->addButton("Selection list", kTourShowList, 0);
        grid_->addButton("Close", kTourClose, 0);
        grid_->setCallBack(this, false);
        // Cancel puts the grid away as Close does, rather than finishing it.
        grid_->bindKey(kKeyCancel, kActionNotifyCallBack, MenuValue::fromInt(kTourClose), MenuValue::fromInt(0));
        grid_->setPosition(1000, 120);
        openWindow(kTourWindow, 0);
        debugPrintf("[PrototypeMenu] the tour's grid has pad 0\n");
    }
    ~Tour() override {
        destroyWindowByName(kTourList);
        grid_.reset();
    }

    std::int32_t onKey(std::int32_t key, std::intptr_t value1, std::intptr_t value2) override {
        if (value1 == kTourListTag) return chosen(key, std::int32_t(value2));
        switch (value1) {
        case kTourShowPopup:
            showPopupMessage(940, 240, "A timed pop-up: it counts down and goes", 2500, 0);
            break;
        case kTourShowList:
            buildSelectionList(kTourList, "Selection list", kChoices, 0, kListRows, this, kTourListTag);
            openWindow(kTourList, 0);
            break;
        case kTourClose: grid_->setOpen(false); break;
        default: break;
        }
        return kFeedbackNone;
    }
private:
    // The list goes either way; its pad passes back to the grid.
    std::int32_t chosen(std::int32_t key, std::int32_t index) {
        if (key == kKeyDecide) {
            const std::vector<std::string> choices = popup::cutChoices(kChoices);
            if (index >= 0 && std::size_t(index) < choices.size())
                showPopupMessage(940, 240, ("Chosen: " + choices[std::size_t(index)]).c_str(), 2500, 0);
        }
        destroyWindowByName(kTourList);
        return kFeedbackNone;
    }

    std::unique_ptr<GridMenu> grid_;
    bool padWasHeld_ = false;
};

std::unique_ptr<Tour> gTour;

}  // namespace

bool startPrototypeMenuTour() {
    if (gTour != nullptr || getPrototypeMenuManager() == nullptr) return false;
    gTour = std::make_unique<Tour>();
    return true;
}

void stepPrototypeMenuTour() {
    if (gTour != nullptr) gTour->step();
}

void stopPrototypeMenuTour() { gTour.reset(); }

}  // namespace vireo::PrototypeMenu
