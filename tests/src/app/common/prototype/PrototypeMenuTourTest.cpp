// The developer's run's grid over the kit's own windows, driven as a developer meets it: opened
// on pad 0 once the window holding that pad goes, its buttons showing the timed pop-up and
// the scrolling selection list, whose answer comes back as a pop-up while the pad returns to
// the grid; cancel puts the grid away, and stopping the tour leaves no item behind.
#include "KitFixture.h"

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuTour.h>

#include <string>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace prototype_menu_tour_test {

class PrototypeMenuTourTest : public KitTest {
protected:
    void TearDown() override {
        stopPrototypeMenuTour();
        KitTest::TearDown();
    }
    void key(const char* name, const char* item, std::int32_t k) {
        takeLock(&manager_->menuLock, "menuLock");
        if (Window* w = findWindow(name, false)) w->handleKey(k, item != nullptr ? w->findItem(item) : nullptr);
        giveLock(&manager_->menuLock, "menuLock");
        dispatchCallBackEvents();
    }
    std::vector<Window*> pops() const {
        std::vector<Window*> out;
        for (Gf::GfListNode* n = manager_->windowList.head; n != nullptr; n = n->next) {
            Window* w = Window::fromNode(n);
            if (std::string(w->getName()).rfind("#pop", 0) == 0) out.push_back(w);
        }
        return out;
    }
    Window* pad0() const { return manager_->activeWindows[0]; }
    // A dialog holds pad 0 for a frame and goes: the next frame opens the grid.
    Window* openGrid() {
        EXPECT_EQ(buildMessageDialog("dlg", "M", 0, 0), 0);
        stepPrototypeMenuTour();
        destroyWindowByName("dlg");
        stepPrototypeMenuTour();
        return findWindow(kTourWindow, true);
    }
};

TEST_F(PrototypeMenuTourTest, TheGridOpensOnPadZeroOnceTheWindowHoldingItGoes) {
    ASSERT_TRUE(startPrototypeMenuTour());
    EXPECT_FALSE(startPrototypeMenuTour()) << "one tour";
    stepPrototypeMenuTour();
    EXPECT_EQ(findWindow(kTourWindow, true), nullptr) << "no pad was held yet";
    ASSERT_EQ(buildMessageDialog("dlg", "M", 0, 0), 0);
    stepPrototypeMenuTour();
    EXPECT_EQ(findWindow(kTourWindow, true), nullptr) << "the dialog holds the pad";
    destroyWindowByName("dlg");
    EXPECT_EQ(pad0(), nullptr);
    stepPrototypeMenuTour();
    Window* grid = findWindow(kTourWindow, true);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(isWindowVisible(kTourWindow, nullptr), 1);
    EXPECT_EQ(pad0(), grid);
    for (const char* b : {"#cmi.0", "#cmi.1", "#cmi.2"}) EXPECT_NE(grid->findItem(b), nullptr) << b;
    // Put away, it stays away.
    key(kTourWindow, "#cmi.2", kKeyDecide);
    stepPrototypeMenuTour();
    EXPECT_EQ(isWindowVisible(kTourWindow, nullptr), 0);
}

TEST_F(PrototypeMenuTourTest, TheButtonsShowThePopupAndTheListWhoseAnswerIsToldInAPopup) {
    ASSERT_TRUE(startPrototypeMenuTour());
    Window* grid = openGrid();
    ASSERT_NE(grid, nullptr);

    key(kTourWindow, "#cmi.0", kKeyDecide);
    ASSERT_EQ(pops().size(), 1u);
    EXPECT_EQ(pops()[0]->lifetime, 2500);
    EXPECT_EQ(pad0(), grid) << "a pop-up takes no input";

    key(kTourWindow, "#cmi.1", kKeyDecide);
    Window* list = findWindow(kTourList, true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(pad0(), list);
    EXPECT_NE(list->findItem("#group"), nullptr) << "more choices than rows: it scrolls";
    ASSERT_NE(list->findItem("2"), nullptr);
    const char* separator = list->findItem("2")->getText();
    EXPECT_TRUE(separator == nullptr || *separator == '\0') << "the empty choice is a separator";
    key(kTourList, "3", kKeyDecide);
    EXPECT_EQ(findWindow(kTourList, true), nullptr);
    EXPECT_EQ(pad0(), grid);
    ASSERT_EQ(pops().size(), 2u);
    Item* told = pops()[1]->findItem("msg0");
    ASSERT_NE(told, nullptr);
    EXPECT_STREQ(told->getText(), "Chosen: Gamma");

    // Cancelled: the list goes and nothing is told.
    key(kTourWindow, "#cmi.1", kKeyDecide);
    ASSERT_NE(findWindow(kTourList, true), nullptr);
    key(kTourList, "0", kKeyCancel);
    EXPECT_EQ(findWindow(kTourList, true), nullptr);
    EXPECT_EQ(pops().size(), 2u);
    EXPECT_EQ(pad0(), grid);

    // Cancel on a button passes up to the grid, which goes as Close does (the pop-ups gone
    // first: a visible one would take the pad the grid lets go of).
    for (Window* w : pops()) destroyWindowByName(w->getName());
    key(kTourWindow, "#cmi.0", kKeyCancel);
    EXPECT_EQ(isWindowVisible(kTourWindow, nullptr), 0);
    EXPECT_EQ(pad0(), nullptr);
    openWindow(kTourWindow, 0);
    key(kTourWindow, "#cmi.2", kKeyDecide);
    EXPECT_EQ(isWindowVisible(kTourWindow, nullptr), 0);

    stopPrototypeMenuTour();
    EXPECT_EQ(findWindow(kTourWindow, true), nullptr);
    EXPECT_EQ(itemIdsInUse(), 0);
}

TEST_F(PrototypeMenuTourTest, NoTourWithoutAManager) {
    destroyPrototypeMenuManager();
    EXPECT_FALSE(startPrototypeMenuTour());
    stopPrototypeMenuTour();
    manager_ = createPrototypeMenuManager(sounds_);
    ASSERT_NE(manager_, nullptr);
}

}  // namespace prototype_menu_tour_test
}  // namespace vireo::PrototypeMenu::test
