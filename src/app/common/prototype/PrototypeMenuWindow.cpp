/*
 * Keeps prototype windows as plain records in a fixed table, looked up by name, with no drawing or
 * pad reading of its own. Each Window function takes the kit's lock, finds the record and reads or
 * changes it; an unknown name does nothing or gives an empty answer. The name of the focused
 * window is shared by all records, so opening, closing and destroying keep it in step. choose and
 * cancel carry an answer out to the window's callback, after the lock has been released.
 */
#include <app/common/prototype/PrototypeMenuWindow.h>

#include <util/lib_sys/ThreadUtil.h>

#include <cstring>
#include <vector>

namespace vireo::PrototypeMenu {
namespace {

struct ListRow {
    std::string label;
    std::int32_t command = 0;
    std::int32_t argument = 0;
};

// An empty name marks a free slot. The command here goes out with a cancel, while a chosen row
// sends its own.
struct Record {
    std::string name;
    std::string title;
    std::vector<ListRow> items;
    CallBack* callback = nullptr;
    std::int32_t command = 0;
    std::int32_t cursor = 0;
    bool open = false;
};

struct Kit {
    Kit() {
        ThreadUtil::MutexEx::prepare(&lock);
        ThreadUtil::MutexEx::create(&lock);
    }
    ThreadUtil::MutexEx lock;
    Record windows[Window::kMaxWindows];
    // Name of the window opened or focused last, empty when none has the focus.
    std::string focused;
};

Kit& kit() {
    // Never deleted, so the table is still usable while other static objects are being destroyed
    // at exit.
    static Kit* instance = new Kit;
    return *instance;
}

// Under the kit's lock.
Record* find(const char* name) {
    // An empty name must not match, because free slots have empty names.
    if (!name || !*name) return nullptr;
    for (Record& r : kit().windows)
        if (!r.name.empty() && r.name == name) return &r;
    return nullptr;
}

// A name already in use gets its own slot back, wiped of rows, callback and open state; otherwise
// the first free slot is taken. The answer is null when the name is empty or the table is full.
Record* make(const char* name) {
    if (!name || !*name) return nullptr;
    Record* r = find(name);
    for (std::int32_t i = 0; !r && i < Window::kMaxWindows; ++i)
        if (kit().windows[i].name.empty()) r = &kit().windows[i];
    if (r) {
        *r = Record{};
        r->name = name;
    }
    return r;
}

}  // namespace

// Makes a closed window from the slice of the bar-separated choices that begins at first. For
// "Alpha|Beta||Gamma|Delta" with first 1 and count 3 the rows are "Beta", "" and "Gamma".
bool Window::createSelection(const char* name, const char* title, const char* items, std::int32_t first,
                             std::int32_t count, CallBack* callback, std::int32_t command) {
    ThreadUtil::MutexExLock held(&kit().lock);
    Record* r = make(name);
    if (!r) return false;
    r->title = title ? title : "";
    r->callback = callback;
    r->command = command;
    std::vector<std::string> all;
    // Two bars in a row give an empty choice, which keeps its index. A bar at the very end gives
    // none, because the loop stops at the end of the text: "A|" is one choice.
    for (const char* at = items ? items : ""; *at;) {
        const char* bar = std::strchr(at, '|');
        const std::size_t length = bar ? std::size_t(bar - at) : std::strlen(at);
        all.emplace_back(at, length);
        at += length + (bar ? 1 : 0);
    }
    if (first < 0) first = 0;
    // A count of zero or less takes everything from first on.
    const std::int32_t end = count > 0 ? first + count : std::int32_t(all.size());
    // The argument is the index in the whole text, not the row number: with first 2, the top row
    // answers 2.
    for (std::int32_t i = first; i < end && i < std::int32_t(all.size()); ++i)
        r->items.push_back(ListRow{all[std::size_t(i)], command, i});
    return true;
}

bool Window::createList(const char* name, float, float, float, float, CallBack* callback, std::int32_t command) {
    ThreadUtil::MutexExLock held(&kit().lock);
    Record* r = make(name);
    if (!r) return false;
    r->callback = callback;
    r->command = command;
    return true;
}

void Window::destroy(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    if (Record* r = find(name)) {
        // The focus is compared before the record is wiped, since the wipe clears the name.
        if (kit().focused == r->name) kit().focused.clear();
        *r = Record{};
    }
}

void Window::destroyAll() {
    ThreadUtil::MutexExLock held(&kit().lock);
    for (Record& r : kit().windows) r = Record{};
    kit().focused.clear();
}

void Window::setTitle(const char* name, const char* text) {
    ThreadUtil::MutexExLock held(&kit().lock);
    if (Record* r = find(name)) r->title = text ? text : "";
}

void Window::clear(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    if (Record* r = find(name)) {
        r->items.clear();
        // The old cursor could point past the rows added next.
        r->cursor = 0;
    }
}

void Window::addItem(const char* name, const char* label, std::int32_t command, std::int32_t argument) {
    ThreadUtil::MutexExLock held(&kit().lock);
    if (Record* r = find(name)) r->items.push_back(ListRow{label ? label : "", command, argument});
}

// Moves the cursor to the first row with exactly this label; without a match the cursor stays
// where it was.
bool Window::selectItem(const char* name, const char* label) {
    ThreadUtil::MutexExLock held(&kit().lock);
    Record* r = find(name);
    for (std::size_t i = 0; r && label && i < r->items.size(); ++i) {
        if (r->items[i].label == label) {
            r->cursor = std::int32_t(i);
            return true;
        }
    }
    return false;
}

void Window::setCursor(const char* name, std::int32_t index) {
    ThreadUtil::MutexExLock held(&kit().lock);
    // An index outside the rows is ignored, not clamped.
    if (Record* r = find(name); r && index >= 0 && index < std::int32_t(r->items.size())) r->cursor = index;
}

void Window::open(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    if (Record* r = find(name)) {
        r->open = true;
        // Opening takes the focus from whichever window had it, and that window stays open.
        kit().focused = r->name;
    }
}

void Window::close(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    if (Record* r = find(name)) {
        // Rows and cursor are kept, so the window can be opened again as it was. The focus is not
        // handed to another window.
        r->open = false;
        if (kit().focused == r->name) kit().focused.clear();
    }
}

void Window::focus(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    // A closed window cannot take the focus.
    if (Record* r = find(name); r && r->open) kit().focused = r->name;
}

bool Window::exists(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    return find(name) != nullptr;
}

bool Window::isOpen(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    const Record* r = find(name);
    return r && r->open;
}

std::string Window::title(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    const Record* r = find(name);
    return r ? r->title : std::string();
}

std::int32_t Window::itemCount(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    const Record* r = find(name);
    return r ? std::int32_t(r->items.size()) : 0;
}

std::string Window::itemLabel(const char* name, std::int32_t index) {
    ThreadUtil::MutexExLock held(&kit().lock);
    const Record* r = find(name);
    return r && index >= 0 && index < std::int32_t(r->items.size()) ? r->items[std::size_t(index)].label
                                                                     : std::string();
}

std::int32_t Window::cursor(const char* name) {
    ThreadUtil::MutexExLock held(&kit().lock);
    const Record* r = find(name);
    // -1 means there is no such window; a window without rows answers 0 unless its cursor was
    // moved earlier.
    return r ? r->cursor : -1;
}

std::string Window::focused() {
    ThreadUtil::MutexExLock held(&kit().lock);
    return kit().focused;
}

// Answers as if the row had been decided on. It is false for a closed window or an index outside
// the rows, and true even when there is no callback to tell.
bool Window::choose(const char* name, std::int32_t index) {
    CallBack* callback = nullptr;
    std::int32_t command = 0, argument = 0;
    {
        // What the callback needs is copied out under the lock and the call is made after it, so
        // the callback can itself open, close or destroy windows here.
        ThreadUtil::MutexExLock held(&kit().lock);
        Record* r = find(name);
        if (!r || !r->open || index < 0 || index >= std::int32_t(r->items.size())) return false;
        r->cursor = index;
        callback = r->callback;
        command = r->items[std::size_t(index)].command;
        argument = r->items[std::size_t(index)].argument;
    }
    if (callback) callback->onKey(kKeyDecide, command, argument);
    return true;
}

bool Window::cancel(const char* name) {
    CallBack* callback = nullptr;
    std::int32_t command = 0;
    {
        ThreadUtil::MutexExLock held(&kit().lock);
        Record* r = find(name);
        if (!r || !r->open) return false;
        callback = r->callback;
        command = r->command;
    }
    // -1 stands where a chosen row would send its argument. The window stays open unless the
    // callback closes it.
    if (callback) callback->onKey(kKeyCancel, command, -1);
    return true;
}

}  // namespace vireo::PrototypeMenu
