#include <Kiva/Util/Kinet/DebugUtility/Common/Control/PageInfo.h>

namespace Varn::Kiva::Util::Kinet::DebugUtility::Common::Control {

void PageInfo::Draw() {
    if (!listener || !visible) return;
    std::int32_t at = y;
    at += listener->OnHeader(PageHeader{x, at, page, tag});
    for (std::int32_t row = 0; row < pageSize; ++row)
        at += listener->OnItem(PageItem{row + page * pageSize, row, page, tag, row == cursor ? 1 : 0, x, at});
    listener->OnFooter(PageHeader{x, at, page, tag});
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
