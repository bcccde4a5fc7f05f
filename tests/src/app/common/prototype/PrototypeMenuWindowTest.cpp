// The window facade's in-memory lists: selection lists from their item text, lists item by
// item, and choices reaching the callback (onKey 7, cancels onKey 6) only from an open list.
#include <app/common/prototype/PrototypeMenuWindow.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace vireo::PrototypeMenu {
namespace {

// (command, argument) of each call; the key must say which kind of call it was.
struct Recorder : CallBack {
    // An argument of -1 stands for a cancel, so {6, 60} demands key 7 and {23, -1} demands key 6.
    // An item added with -1 as its own argument would fail here even when chosen properly.
    std::int32_t onKey(std::int32_t key, std::intptr_t command, std::intptr_t argument) override {
        EXPECT_EQ(key, argument == -1 ? 6 : 7);
        calls.emplace_back(std::int32_t(command), std::int32_t(argument));
        return 0;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

class PrototypeMenuWindowTest : public ::testing::Test {
protected:
    // The lists are reached through static calls and outlive a test, and they are given a pointer
    // to recorder_. They must go before the fixture does.
    void TearDown() override { Window::destroyAll(); }
    Recorder recorder_;
};

TEST_F(PrototypeMenuWindowTest, SelectionItemsComeFromTheTextFromTheFirstForTheCount) {
    // A count of 0 means up to the end, and a count past the end is cut: from 2, a count of 9
    // gives just "c". An empty text between two bars is an item, but a bar at the very end starts
    // none.
    const struct {
        const char* items;
        std::int32_t first, count;
        std::vector<const char*> labels;
    } cases[] = {
        {"a|b|c", 0, 0, {"a", "b", "c"}},
        {"a|b|c", 1, 0, {"b", "c"}},
        {"a|b|c", 1, 1, {"b"}},
        {"a|b|c", 2, 9, {"c"}},
        {"a||c|", 0, 0, {"a", "", "c"}},
        {"", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        // The same name is made again each round without a destroy, so a creation has to replace
        // the earlier items and not add to them.
        ASSERT_TRUE(Window::createSelection("sel", "Title", c.items, c.first, c.count, &recorder_, 7));
        ASSERT_EQ(Window::itemCount("sel"), std::int32_t(c.labels.size()));
        for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(Window::itemLabel("sel", std::int32_t(i)), c.labels[i]);
    }
    // The argument is the item's index in the whole text.
    Window::createSelection("sel", "Title", "a|b|c", 1, 0, &recorder_, 7);
    Window::open("sel");
    // The list starts at "b", so its row 1 is "c", which is index 2 in the text. The callback
    // hears 2 while the cursor stays in rows of the list and reads 1.
    ASSERT_TRUE(Window::choose("sel", 1));
    EXPECT_EQ(recorder_.calls.back(), std::make_pair(7, 2));
    EXPECT_EQ(Window::cursor("sel"), 1);
}

TEST_F(PrototypeMenuWindowTest, OnlyAnOpenWindowSelectsAndCancelsAndItemsCarryTheirCommands) {
    // The 23 belongs to the list and comes back only with a cancel; a choice reports the command
    // of the chosen item.
    ASSERT_TRUE(Window::createList("list", 0, 0, 100, 100, &recorder_, 23));
    Window::setTitle("list", "Select");
    Window::addItem("list", "one", 5, 50);
    Window::addItem("list", "two", 6, 60);
    EXPECT_FALSE(Window::choose("list", 0)) << "closed";
    EXPECT_FALSE(Window::cancel("list"));
    Window::open("list");
    EXPECT_EQ(Window::focused(), "list");
    // Two items give rows 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(Window::choose("list", 2));
    EXPECT_FALSE(Window::choose("list", -1));
    EXPECT_FALSE(Window::choose("none", 0));
    EXPECT_TRUE(recorder_.calls.empty());
    ASSERT_TRUE(Window::choose("list", 1));
    ASSERT_TRUE(Window::cancel("list"));
    EXPECT_EQ(recorder_.calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{6, 60}, {23, -1}}));
    EXPECT_TRUE(Window::selectItem("list", "one"));
    EXPECT_EQ(Window::cursor("list"), 0);
    EXPECT_FALSE(Window::selectItem("list", "three"));
    // Clearing drops the items alone; the window, its title and its open state stay.
    Window::clear("list");
    EXPECT_EQ(Window::itemCount("list"), 0);
    EXPECT_EQ(Window::title("list"), "Select");
    Window::close("list");
    EXPECT_EQ(Window::focused(), "");
    Window::destroy("list");
    EXPECT_FALSE(Window::exists("list"));
    // With no such window the cursor is -1, which can't be mistaken for row 0.
    EXPECT_EQ(Window::cursor("list"), -1);
}

// A callback may open and close windows: the kit's lock is not held while it runs.
TEST_F(PrototypeMenuWindowTest, ACallbackMayOpenAndCloseWindows) {
    struct Switcher : CallBack {
        std::int32_t onKey(std::int32_t, std::intptr_t, std::intptr_t) override {
            Window::close("first");
            Window::open("second");
            return 0;
        }
    } switcher;
    Window::createSelection("first", "", "go", 0, 0, &switcher, 1);
    Window::createSelection("second", "", "x", 0, 0, &switcher, 2);
    Window::open("first");
    // The callback closes the very window whose choice is being reported, so choose must cope with
    // that window changing during the call.
    ASSERT_TRUE(Window::choose("first", 0));
    EXPECT_FALSE(Window::isOpen("first"));
    EXPECT_TRUE(Window::isOpen("second"));
}

TEST_F(PrototypeMenuWindowTest, EveryWindowTakenRefusesAnotherAndAnEmptyName) {
    char name[16];
    for (std::int32_t i = 0; i < Window::kMaxWindows; ++i) {
        // One buffer is rewritten each round, so a window that kept just the pointer would end up
        // under the last name and "w3" would not be found below.
        std::snprintf(name, sizeof name, "w%d", i);
        ASSERT_TRUE(Window::createList(name, 0, 0, 1, 1, &recorder_, 0));
    }
    EXPECT_FALSE(Window::createList("extra", 0, 0, 1, 1, &recorder_, 0));
    EXPECT_TRUE(Window::createList("w3", 0, 0, 1, 1, &recorder_, 0)) << "made again in its own place";
    EXPECT_FALSE(Window::createList("", 0, 0, 1, 1, &recorder_, 0));
    EXPECT_FALSE(Window::createList(nullptr, 0, 0, 1, 1, &recorder_, 0));
}

}  // namespace
}  // namespace vireo::PrototypeMenu
