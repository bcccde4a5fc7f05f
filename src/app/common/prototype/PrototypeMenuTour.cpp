/*
 * Runs one Tour object held in gTour: stepping it watches pad 0 and opens the grid once, after
 * which the grid's buttons and the selection list both answer through onKey. The links live
 * outside the object, so they can be registered before the tour starts, and they are frozen from
 * the moment the grid opens. Stopping destroys the list and the grid, then forgets the links so
 * that a new tour can be set up.
 */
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

struct TourLink {
    std::string label;
    std::string window;
    void (*build)();
};
std::vector<TourLink> gLinks;
bool gGridOpen = false;

class Tour : public CallBack {
public:
    void step() {
        // The grid is kept after Close, so the tour opens it once and does not open it again the
        // next time the pad is free.
        if (grid_ != nullptr) return;
        PrototypeMenuManager* m = getPrototypeMenuManager();
        if (m == nullptr) return;
        takeLock(&m->menuLock, "menuLock");
        // Only the read needs the lock, and it is given back before open() runs.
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
        // Three fixed buttons plus the links: with 2 links the grid shows 5 rows.
        grid_->setVisibleRows(3 + std::int32_t(gLinks.size()));
        grid_->addButton("Pop-up", kTourShowPopup, 0);
        grid_->addButton("Selection list", kTourShowList, 0);
        for (std::size_t i = 0; i < gLinks.size(); ++i)
            grid_->addButton(gLinks[i].label.c_str(), kTourFirstLink + std::int32_t(i), 0);
        grid_->addButton("Close", kTourClose, 0);
        // From here the link count must not change, since the row count and the action numbers
        // were taken from it.
        gGridOpen = true;
        grid_->setCallBack(this, false);
        // Cancel puts the grid away as Close does, rather than finishing it.
        grid_->bindKey(kKeyCancel, kActionNotifyCallBack, MenuValue::fromInt(kTourClose), MenuValue::fromInt(0));
        grid_->setPosition(1000, 120);
        openWindow(kTourWindow, 0);
        debugPrintf("[PrototypeMenu] the tour's grid has pad 0\n");
    }
    ~Tour() override {
        // The list was given this object as its callback, so it goes before the object does.
        destroyWindowByName(kTourList);
        grid_.reset();
    }

    std::int32_t onKey(std::int32_t key, std::intptr_t value1, std::intptr_t value2) override {
        // The list's tag is tested first; its second value is then the chosen index.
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
        default:
            // Link i sends 10 + i, so action 12 opens gLinks[2]; the upper bound drops a number
            // with no link behind it.
            if (value1 >= kTourFirstLink && value1 < kTourFirstLink + std::intptr_t(gLinks.size())) {
                const TourLink& link = gLinks[std::size_t(value1 - kTourFirstLink)];
                if (link.build != nullptr && findWindow(link.window.c_str(), true) == nullptr) link.build();
                openWindow(link.window.c_str(), 0);
            }
            break;
        }
        return kFeedbackNone;
    }
private:
    // The list goes either way; its pad passes back to the grid.
    std::int32_t chosen(std::int32_t key, std::int32_t index) {
        // A cancel skips the pop-up and only destroys the list.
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

void stopPrototypeMenuTour() {
    // The tour goes first, while the links its buttons refer to are still there.
    gTour.reset();
    gLinks.clear();
    gGridOpen = false;
}

bool addPrototypeMenuTourLink(const char* label, const char* window, void (*build)()) {
    // gGridOpen stays true after Close and until the tour is stopped, so a put-away grid takes no
    // links either.
    if (gGridOpen || label == nullptr || window == nullptr || gLinks.size() >= std::size_t(kTourLinkLimit)) return false;
    gLinks.push_back(TourLink{label, window, build});
    return true;
}

}  // namespace vireo::PrototypeMenu
