// The flat functions by window and item name: no-manager and closed answers, results and
// waiting, items' values, focus and removal.
#include "KitFixture.h"

#include <app/common/prototype/Items.h>
#include <app/common/prototype/PrototypeMenu.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using ApiTest = KitTest;

struct Answer {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t expected;
};

// Every guarded function's refusal, with no manager and with menusClosed.
const std::vector<Answer>& guardedCalls() {
    static const std::vector<Answer> calls = {
        {"setMenuOrigin", [] { return setMenuOrigin(1, 2, 4); }, -1},
        {"setListRowLimit", [] { return setListRowLimit(3); }, -1},
        {"resetListRowLimit", [] { return resetListRowLimit(); }, -1},
        {"openWindow", [] { return openWindow("w", 0); }, -1},
        {"openWindowAt", [] { return openWindowAt("w", Vector(1, 2, 0, 1), 0); }, -1},
        {"showWindowByName", [] { return showWindowByName("w"); }, -1},
        {"runModal", [] { return runModal("w", 0); }, -1},
        {"isWindowVisible", [] { return isWindowVisible("w", nullptr); }, 0},
    };
    return calls;
}

TEST(ApiWithoutManagerTest, EveryFunctionGivesItsAbsentValue) {
    ASSERT_EQ(getPrototypeMenuManager(), nullptr);
    std::vector<Answer> calls = guardedCalls();
    const std::vector<Answer> others = {
        {"pollWindowResult", [] { return pollWindowResult("w"); }, -1},
        {"hideWindowTreeByName", [] { return hideWindowTreeByName("w"); }, -1},
        {"activateWindowByName", [] { return activateWindowByName("w", 0); }, -1},
        {"deactivateWindowByName", [] { return deactivateWindowByName("w"); }, -1},
        {"destroyChildWindowsByName", [] { return destroyChildWindowsByName("w"); }, -1},
        {"destroyWindowByName", [] { return destroyWindowByName("w"); }, 0},
        {"fitWindowByName", [] { return fitWindowByName("w"); }, 0},
        {"placeAtMenuOrigin", [] { return placeAtMenuOrigin(nullptr); }, 0},
        {"finishWindow", [] { return finishWindow("w", nullptr, 1); }, 0},
        {"focusItem", [] { return focusItem("w", "i"); }, 0},
        {"removeItem", [] { return removeItem("w", "i"); }, 0},
        {"getWindowResult", [] {
             std::int32_t v = 5;
             return getWindowResult("w", &v, true) * 10 + v;
         }, 9},
        {"getItemText is null", [] { return getItemText("w", "i") == nullptr ? 1 : 0; }, 1},
        {"getCallBackOf is null", [] { return getCallBackOf("w", nullptr) == nullptr ? 1 : 0; }, 1},
    };
    calls.insert(calls.end(), others.begin(), others.end());
    for (const Answer& a : calls) EXPECT_EQ(a.call(), a.expected) << a.what;
}

TEST_F(ApiTest, GuardedFunctionsRefuseOnceMenusAreClosed) {
    Window* w = createWindow("w", true);
    manager_->menusClosed = 1;
    for (const Answer& a : guardedCalls()) EXPECT_EQ(a.call(), a.expected) << a.what;
    EXPECT_FALSE(w->hasFlag(ItemFlags::Visible));
    EXPECT_EQ(getListRowLimit(), kDefaultListRowLimit);
    manager_->menusClosed = 0;
}

TEST_F(ApiTest, SettingsAndTheOriginAnchor) {
    EXPECT_EQ(setListRowLimit(3), 1);
    EXPECT_EQ(getListRowLimit(), 3);
    EXPECT_EQ(resetListRowLimit(), 1);
    EXPECT_EQ(getListRowLimit(), 7);
    EXPECT_EQ(setMenuOrigin(100, 50, 8), 1);
    Window* modal = createWindow("#modal", true);
    EXPECT_EQ(placeAtMenuOrigin(nullptr), 1);
    EXPECT_FLOAT_EQ(modal->position.x, 100.0f);
    EXPECT_FLOAT_EQ(modal->position.y, 50.0f);
    EXPECT_EQ(modal->anchor, 8);
    EXPECT_EQ(placeAtMenuOrigin("nowhere"), 0);
    EXPECT_DEATH(setMenuOrigin(0, 0, 9), "anchor 9");
}

TEST_F(ApiTest, ResultsOpeningAndPolling) {
    Window* w = createWindow("ask", true);
    make<Button>(kKindButton, w, 6, 6, 40, 16)->setName("yes");
    EXPECT_EQ(pollWindowResult("unknown"), -1);
    EXPECT_EQ(openWindow("unknown", 0), -1);
    EXPECT_EQ(openWindow("ask", 1), 0);
    EXPECT_EQ(manager_->activeWindows[1], w);
    EXPECT_EQ(isWindowVisible("ask", nullptr), 1);
    EXPECT_EQ(isWindowVisible("ask", "yes"), 1);
    EXPECT_EQ(isWindowVisible("ask", "no"), 0);
    EXPECT_EQ(pollWindowResult("ask"), -3);
    EXPECT_EQ(finishWindow("ask", "yes", 5), 0);
    EXPECT_EQ(pollWindowResult("ask"), 5);
    EXPECT_EQ(w->resultItem, w->findItem("yes"));
    EXPECT_EQ(static_cast<Button*>(w->findItem("yes"))->pressed, 0) << "finishing decides nothing";
    // Opening again clears the old answer.
    EXPECT_EQ(openWindow("ask", -1), 0);
    EXPECT_EQ(w->pad, 1) << "-1 keeps the window's pad";
    EXPECT_EQ(pollWindowResult("ask"), -3);
    // Shown without input: reset, and its pad lets go of it.
    finishWindow("ask", nullptr, -2);
    EXPECT_EQ(showWindowByName("ask"), 0);
    EXPECT_EQ(pollWindowResult("ask"), -3);
    EXPECT_EQ(manager_->activeWindows[1], nullptr);
    EXPECT_EQ(activateWindowByName("ask", 0), 0);
    EXPECT_EQ(manager_->activeWindows[0], w);
    EXPECT_EQ(deactivateWindowByName("ask"), 0);
    EXPECT_EQ(manager_->activeWindows[0], nullptr);
    std::int32_t value = 0;
    EXPECT_EQ(getWindowResult("ask", &value, true), 0);
    EXPECT_EQ(value, -3);
    manager_->quitRequested = 1;
    EXPECT_EQ(pollWindowResult("ask"), -1) << "shutting down";
    manager_->quitRequested = 0;
    std::int32_t id = 0;
    EXPECT_EQ(*getWindowId(&id, "ask"), w->id);
    EXPECT_EQ(*getWindowId(&id, "none"), -1);
    EXPECT_EQ(hideWindowTreeByName("ask"), 0);
    EXPECT_EQ(isWindowVisible("ask", nullptr), 0);
    EXPECT_EQ(destroyWindowByName("ask"), 0);
    EXPECT_EQ(findWindow("ask", true), nullptr);
    EXPECT_EQ(pollWindowResult("ask"), -1);
}

TEST_F(ApiTest, RunModalWaitsForAnAnswerFromAnotherThread) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"answered", [] { finishWindow("modal", nullptr, 2); }, 2},
        {"cancelled", [] { finishWindow("modal", nullptr, -2); }, -2},
        {"destroyed while waiting: the last answer read", [] { destroyWindowByName("modal"); }, -3},
        {"quit requested", [this] { manager_->quitRequested = 1; }, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager_->quitRequested = 0;
        createWindow("modal", true);
        std::atomic<std::int32_t> answer{99};
        std::thread waiter([&] { answer.store(runModal("modal", 0)); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (isWindowVisible("modal", nullptr) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));  // at least one poll
        EXPECT_EQ(answer.load(), 99) << "still waiting";
        c.act();
        waiter.join();
        EXPECT_EQ(answer.load(), c.expected);
        destroyWindowByName("modal");
    }
    manager_->quitRequested = 0;
}

TEST_F(ApiTest, ItemsByName) {
    Window* w = createWindow("items", true);
    auto* counter = make<Counter>(kKindCounter, w, 6, 6, 40, 16);
    counter->setName("count");
    counter->setRange(0, 10);
    counter->setValue(4);
    auto* a = make<Button>(kKindButton, w, 6, 24, 40, 16);
    a->setName("a");
    auto* b = make<Button>(kKindButton, w, 6, 42, 40, 16);
    b->setName("b");
    b->setText("bee", false);
    a->setLink(kKeyDown, b, true);
    b->setLink(kKeyDown, a, true);

    EXPECT_EQ(getItemValue("items", "count"), 4);
    EXPECT_EQ(setItemValue("items", "count", 4), 1) << "unchanged";
    EXPECT_EQ(setItemValue("items", "count", 6), 0);
    EXPECT_EQ(getItemValue("items", "count"), 6);
    EXPECT_EQ(getItemValue("items", "none"), 0);
    EXPECT_EQ(setItemValue("none", "count", 1), 0);
    EXPECT_STREQ(getItemText("items", "b"), "bee");
    setItemSize("items", "a", 50, 20);
    EXPECT_FLOAT_EQ(a->size.x, 50.0f);
    setItemMarked("items", "a", 1);
    EXPECT_TRUE(a->hasFlag(ItemFlags::Marked));
    setItemMarked("items", "a", 0);
    EXPECT_FALSE(a->hasFlag(ItemFlags::Marked));

    char name[8] = "keep";
    EXPECT_EQ(getFocusedItemName("none", name, sizeof name), 0);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(getFocusedItemName("items", name, sizeof name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(focusItem("items", "b"), 1);
    EXPECT_EQ(focusItem("items", "zz"), 0);
    EXPECT_EQ(getFocusedItemName("items", name, sizeof name), 0);
    EXPECT_STREQ(name, "b");
    Window* bare = createWindow("a-long-window-name", true);
    make(kKindText, bare, 6, 6, 40, 16);
    openWindow("a-long-window-name", 1);
    ASSERT_EQ(bare->focusedItem, bare) << "nothing selectable: the window holds the focus";
    EXPECT_EQ(getFocusedItemName("a-long-window-name", name, sizeof name), 0);
    EXPECT_STREQ(name, "a-long-") << "the window's own name, cut to the buffer";

    // Removing the focused item: no focus until the next input step, and no link into it.
    focusItem("items", "b");
    EXPECT_EQ(removeItem("items", "b"), 0);
    EXPECT_EQ(w->focusedItem, nullptr);
    EXPECT_EQ(w->findItem("b"), nullptr);
    EXPECT_EQ(a->getLink(kKeyDown), nullptr);
    EXPECT_EQ(a->getLink(kKeyUp), nullptr);
    openWindow("items", 0);
    takeLock(&manager_->menuLock, "menuLock");
    w->focusedItem = nullptr;
    w->pollInput();
    giveLock(&manager_->menuLock, "menuLock");
    EXPECT_EQ(w->focusedItem, counter) << "the input step focuses the first selectable item";

    struct Quiet : CallBack {
        std::int32_t onKey(std::int32_t, std::intptr_t, std::intptr_t) override { return 0; }
    } quiet;
    setCallBackOf("items", nullptr, &quiet);
    setCallBackOf("items", "a", &quiet);
    EXPECT_EQ(getCallBackOf("items", nullptr), &quiet);
    EXPECT_EQ(getCallBackOf("items", "a"), &quiet);
    EXPECT_EQ(getCallBackOf("items", "count"), nullptr);
    bindKeyFuncOf("items", "a", kKeyDecide, kActionDecide, MenuValue::fromInt(3), MenuValue());
    ASSERT_NE(a->findKeyFunc(kKeyDecide), nullptr);
    EXPECT_EQ(a->findKeyFunc(kKeyDecide)->action(), kActionDecide);
    std::int32_t id = 0;
    EXPECT_EQ(*getItemIdOf(&id, "items", "a"), a->id);
    EXPECT_EQ(*getItemIdOf(&id, "items", "b"), -1);

    Window* other = createWindow("other", true);
    setWindowRelative("items", 2, 1, "other");
    EXPECT_EQ(w->relativeTo, other->id);
    setWindowRelative("items", 2, 1, "missing");
    EXPECT_EQ(w->relativeTo, -1);
    setWindowPosition("items", 30, 40);
    EXPECT_FLOAT_EQ(w->position.x, 30.0f);
    EXPECT_FLOAT_EQ(w->position.y, 40.0f);
    setCallBackOf("items", nullptr, nullptr);
    setCallBackOf("items", "a", nullptr);
}

TEST_F(ApiTest, TheScriptEntryPointsForwardToTheKit) {
    EXPECT_EQ(PrototypeMenu::setMode(3), 1);
    EXPECT_EQ(getListRowLimit(), 3);
    EXPECT_EQ(PrototypeMenu::setMode(7), 1);
    EXPECT_EQ(getListRowLimit(), 7);
    EXPECT_EQ(PrototypeMenu::setPosition(20, 30, 4), 1);
    EXPECT_FLOAT_EQ(manager_->menuOrigin.x, 20.0f);
    EXPECT_EQ(manager_->menuAnchor, 4);
    createWindow("#3", true);
    openWindow("#3", 0);
    EXPECT_EQ(PrototypeMenu::pollDialog("#3"), -3);
    finishWindow("#3", nullptr, 1);
    EXPECT_EQ(PrototypeMenu::pollDialog("#3"), 1);
    EXPECT_EQ(PrototypeMenu::releaseDialog("#3"), 0);
    EXPECT_EQ(findWindow("#3", true), nullptr);
    EXPECT_EQ(PrototypeMenu::pollDialog("#3"), -1);
    EXPECT_EQ(PrototypeMenu::runPage("title_menu", -1), 0);
    destroyPrototypeMenuManager();
    EXPECT_EQ(PrototypeMenu::runPage("title_menu", -1), -1);
    EXPECT_EQ(PrototypeMenu::setMode(3), -1);
    EXPECT_EQ(PrototypeMenu::pollDialog("#3"), -1);
    EXPECT_EQ(PrototypeMenu::releaseDialog("#3"), 0);
    manager_ = createPrototypeMenuManager(sounds_);
    ASSERT_NE(manager_, nullptr);
}

TEST_F(ApiTest, AValueAndGetItemValueWithoutAManagerStop) {
    destroyPrototypeMenuManager();
    EXPECT_DEATH(getItemValue("w", "i"), "getItemValue");
    EXPECT_DEATH(setItemValue("w", "i", 1), "setItemValue");
    EXPECT_DEATH(lockModal(), "lockModal");
    manager_ = createPrototypeMenuManager(sounds_);
    ASSERT_NE(manager_, nullptr);
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
