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

    IPageInfoEvent* listener = nullptr;  // not owned
    bool visible = true;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t tag = 0;  // handed to the listener with every record
    std::int32_t pageSize = 0;
    std::int32_t page = 0;
    std::int32_t cursor = -1;  // row within the page
};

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
