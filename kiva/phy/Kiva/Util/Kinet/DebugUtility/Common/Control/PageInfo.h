// The pager of one list on the physics debug pages: splits the list into pages of a fixed
// number of rows, keeps the current page and the selected row, and draws one page through a
// listener (header, every row, footer). The listener decides what each row shows, rows past
// the end of the list included, and how many lines each takes. List pages keep their
// selection inside the objects they follow, once per frame.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>

namespace Varn::Kiva::Util::Kinet::DebugUtility::Common::Control {

struct PageHeader {
    std::int32_t x, y, page, tag;
};

struct PageItem {
    std::int32_t index;  // in the whole list: row + page x page size
    std::int32_t row;    // within the page
    std::int32_t page, tag;
    std::int32_t selected;  // row == cursor
    std::int32_t x, y;
};

class IPageInfoEvent {
public:
    virtual ~IPageInfoEvent() = default;
    // Lines used.
    virtual std::int32_t OnHeader(const PageHeader& header) = 0;
    virtual void OnFooter(const PageHeader& footer) = 0;
    // Lines used.
    virtual std::int32_t OnItem(const PageItem& item) = 0;
    // The page's time, as the page's own event, its second event or an item of its first list
    // gets it; items of the second list get the second form. Nothing by default.
    virtual void Update(float) {}
    virtual void UpdateSecond(float) {}
};

// A growable list of item events (begin, end, capacity), from the physics allocator.
struct PageEventList {
    IPageInfoEvent** begin = nullptr;
    IPageInfoEvent** end = nullptr;
    IPageInfoEvent** capacity = nullptr;
};

class PageInfo : public ::Varn::Kiva::Engine::Kinet::Base::Memory::Allocatable {
public:
    virtual ~PageInfo() = default;
    // Nothing without a listener or when not visible.
    virtual void Draw();

    // -1 without a selection.
    std::int32_t GetSelectedIndex() const { return cursor < 0 ? -1 : cursor + page * pageSize; }
    void ClearSelection() { cursor = -1; }
    // A row outside the page clears the selection and answers false.
    bool SetCursor(std::int32_t row);
    // A negative index clears the selection; with page size 0 nothing changes.
    void SelectIndex(std::int32_t index);
    // Brings the selection inside a list of count items; restart then selects the first.
    void ClampSelection(std::int32_t count, bool restart);

    // The page's events: its own (owned), a second one (not owned) and two lists of item
    // events (not owned; their storage is the page's).
    bool HasPageEvent() const { return pageEvent != nullptr; }
    // The time to the own event, the second event, every item of the first list, then every
    // item of the second list (its second update), in order.
    void Update(float time);
    // Zeroes the event words (own and second event, both lists) as a fresh record has them,
    // freeing nothing; the pager's fields are left as they are.
    void Clear();
    // Deletes the own event and frees both lists' storage (the second list first), leaving
    // them empty; the second event stays its owner's.
    void Destroy();
    // Appends to a list, growing it by half (at least 4); false when memory is short.
    static bool Append(PageEventList& list, IPageInfoEvent* event);

    IPageInfoEvent* pageEvent = nullptr;
    IPageInfoEvent* secondEvent = nullptr;
    PageEventList itemEvents;
    PageEventList secondItemEvents;

    IPageInfoEvent* listener = nullptr;  // not owned
    bool visible = true;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t tag = 0;  // handed to the listener with every record
    std::int32_t pageSize = 0;
    std::int32_t page = 0;
    std::int32_t cursor = -1;  // row within the page
};

// The physics debug pages' control record: one for the run, empty from start-up (no events,
// no lists). The application's debug frame gives it the frame's time in seconds; at exit its
// own event is deleted and its lists' storage freed. Main thread only.
PageInfo& physicsDebugPageControl();

// What a list page follows: the top level answers a count; every source has children and
// entries, whose membership tests answer false for null.
class IPageSource {
public:
    virtual ~IPageSource() = default;
    virtual std::int32_t Count() const = 0;
    virtual std::int32_t ChildCount() const = 0;
    virtual bool HasChild(const IPageSource* child) const = 0;
    virtual std::int32_t EntryCount() const = 0;
    virtual bool HasEntry(const IPageSource* entry) const = 0;
};

// A pager with its listener (owned) and the object it lists with that object's parent and
// grandparent: level 1 lists the top level, each deeper level what is selected one up.
class ListPage : public ::Varn::Kiva::Engine::Kinet::Base::Memory::Allocatable {
public:
    ListPage(std::int32_t level, IPageInfoEvent* ownedListener);
    ~ListPage();
    ListPage(const ListPage&) = delete;
    ListPage& operator=(const ListPage&) = delete;

    // Once per frame: drops sources their parents no longer list and keeps the selection
    // inside what is left. The frame time is not used.
    void Update(float frameTime);

    PageInfo pager;
    IPageInfoEvent* listener;
    IPageSource* source = nullptr;
    IPageSource* parent = nullptr;
    IPageSource* grandparent = nullptr;
    std::int32_t level;
};

}  // namespace Varn::Kiva::Util::Kinet::DebugUtility::Common::Control
