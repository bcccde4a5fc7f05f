#include <Kiva/Util/Kinet/DebugUtility/Common/Control/PageInfo.h>

#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Util::Kinet::DebugUtility::Common::Control {

namespace {

struct PageControl {
    PageInfo record;
    ~PageControl() { record.Destroy(); }
};
PageControl gPageControl;

}  // namespace

PageInfo& physicsDebugPageControl() { return gPageControl.record; }

void PageInfo::Draw() {
    if (!listener || !visible) return;
    std::int32_t at = y;
    at += listener->OnHeader(PageHeader{x, at, page, tag});
    for (std::int32_t row = 0; row < pageSize; ++row)
        at += listener->OnItem(PageItem{row + page * pageSize, row, page, tag, row == cursor ? 1 : 0, x, at});
    listener->OnFooter(PageHeader{x, at, page, tag});
}

void PageInfo::Update(float time) {
    if (pageEvent) pageEvent->Update(time);
    if (secondEvent) secondEvent->Update(time);
    for (IPageInfoEvent** at = itemEvents.begin; at != itemEvents.end; ++at) (*at)->Update(time);
    for (IPageInfoEvent** at = secondItemEvents.begin; at != secondItemEvents.end; ++at) (*at)->UpdateSecond(time);
}

void PageInfo::Clear() {
    pageEvent = nullptr;
    secondEvent = nullptr;
    itemEvents = PageEventList{};
    secondItemEvents = PageEventList{};
}

void PageInfo::Destroy() {
    delete pageEvent;
    pageEvent = nullptr;
    ::Varn::Kiva::Engine::Kinet::Free(secondItemEvents.begin);
    secondItemEvents = PageEventList{};
    ::Varn::Kiva::Engine::Kinet::Free(itemEvents.begin);
    itemEvents = PageEventList{};
}

bool PageInfo::Append(PageEventList& list, IPageInfoEvent* event) {
    if (list.end == list.capacity) {
        const std::size_t count = static_cast<std::size_t>(list.end - list.begin);
        const std::size_t grown = count + (count / 2 > 4 ? count / 2 : 4);
        auto** block = static_cast<IPageInfoEvent**>(::Varn::Kiva::Engine::Kinet::Allocate(grown * sizeof(IPageInfoEvent*)));
        if (!block) return false;
        for (std::size_t i = 0; i < count; ++i) block[i] = list.begin[i];
        ::Varn::Kiva::Engine::Kinet::Free(list.begin);
        list.begin = block;
        list.end = block + count;
        list.capacity = block + grown;
    }
    *list.end++ = event;
    return true;
}

bool PageInfo::SetCursor(std::int32_t row) {
    if (row < 0 || row >= pageSize) {
        cursor = -1;
        return false;
    }
    cursor = row;
    return true;
}

void PageInfo::SelectIndex(std::int32_t index) {
    if (index < 0) {
        cursor = -1;
        return;
    }
    if (pageSize == 0) return;
    page = index / pageSize;
    cursor = index % pageSize;
}

void PageInfo::ClampSelection(std::int32_t count, bool restart) {
    if (count <= 0) {
        ClearSelection();
        return;
    }
    if (cursor < 0) {
        SelectIndex(0);
        return;
    }
    if (GetSelectedIndex() >= count) SelectIndex(count - 1);
    if (cursor >= pageSize) SetCursor(pageSize - 1);
    if (restart) SelectIndex(0);
}

ListPage::ListPage(std::int32_t level, IPageInfoEvent* ownedListener) : listener(ownedListener), level(level) {
    pager.listener = ownedListener;
}

ListPage::~ListPage() {
    // The listener goes first, then the pager (a member).
    delete listener;
    pager.listener = nullptr;
}

void ListPage::Update(float) {
    switch (level) {
    case 1:
        if (source && source->Count() > 0 && pager.cursor < 0) pager.SelectIndex(0);
        break;
    case 2:
        if (source && pager.cursor < 0) pager.ClampSelection(source->ChildCount(), false);
        break;
    case 3:
        if (!parent) break;
        if (!parent->HasChild(source)) source = nullptr;
        if (source) pager.ClampSelection(source->EntryCount(), false);
        break;
    case 4:
        if (!grandparent) break;
        if (!grandparent->HasChild(parent)) parent = nullptr;
        if (parent && !parent->HasEntry(source)) source = nullptr;
        if (source && parent) pager.ClampSelection(parent->EntryCount(), false);
        break;
    default: break;
    }
}

}  // namespace Varn::Kiva::Util::Kinet::DebugUtility::Common::Control
