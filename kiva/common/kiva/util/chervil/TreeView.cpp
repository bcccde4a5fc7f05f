/*
 * Lays a tree of text nodes out in rows, then draws and hit-tests them against that layout. Update
 * gives every shown node content coordinates; drawing and the mouse handlers rely on them, shifted
 * by the scroll bar positions, so a change to the tree shows up after the next Update. Inserting a
 * node hands the view down to its descendants, which lets a node being deleted make the view drop
 * its pointers to it. A press and the release after it work together through pressedNode and the
 * toolkit's capture.
 */
#include <kiva/util/chervil/TreeView.h>

#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace {
constexpr std::int32_t kIndent = 12;
constexpr std::int32_t kCell = 12;

// Goes through collapsed nodes too, since any descendant may later be deleted and must then reach
// the view it belongs to.
void GiveView(TreeNode* node, TreeView* view) {
    node->view = view;
    for (std::int32_t i = 0; i < node->children.Count(); ++i) GiveView(node->children.At(i), view);
}
}  // namespace

// ---- NodeList ----

bool NodeList::Insert(std::int32_t index, TreeNode* node) {
    if (!node) return false;
    index = std::clamp(index, std::int32_t(0), nodes.Count());
    // The array comes first because only this step can fail; no link has been touched yet when it
    // does.
    if (!nodes.Insert(index, node, "tree nodes")) return false;
    // At gives null outside the list, so both ends need no case of their own: inserting at 0 finds
    // no node before, and the former first node, now at 1, after.
    TreeNode* before = At(index - 1);
    TreeNode* after = At(index + 1);
    node->previous = before;
    node->next = after;
    if (before) before->next = node;
    if (after) after->previous = node;
    // A top-level list knows its view and has no owner. A child list takes the view from its
    // owner, which may not be in a view itself yet; the null stored then is replaced when the
    // owner is inserted.
    if (view) {
        GiveView(node, view);
        node->parent = nullptr;
    } else {
        GiveView(node, owner ? owner->view : nullptr);
        node->parent = owner;
    }
    return true;
}

void NodeList::Remove(TreeNode* node) {
    const std::int32_t index = nodes.Find(node);
    if (index < 0) return;
    // The neighbours are joined and the array entry erased before the delete, because the
    // destructor mends neither and the list would be left with dangling pointers.
    if (node->previous) node->previous->next = node->next;
    if (node->next) node->next->previous = node->previous;
    nodes.EraseAt(index);
    delete node;
}

void NodeList::RemoveAll() {
    while (nodes.Count()) Remove(At(0));
}

// ---- TreeNode ----

TreeNode::TreeNode(const char* label) : children(nullptr, this) { text.Assign(label); }

TreeNode::~TreeNode() {
    // Children go first, each telling the view to forget it, while this node is still whole.
    children.RemoveAll();
    if (view) view->Forget(this);
}

std::int32_t TreeNode::GetWidth() { return GetTextWidth(text.Data()); }
std::int32_t TreeNode::GetHeight() { return GetTextHeight(text.Data()); }

void TreeNode::Draw(std::int32_t ox, std::int32_t oy) {
    if (text.Length()) DrawText(ox + x, oy + y, text.Data(), 0xFF, 0xFF, 0xFF, 0xFF);
}

bool TreeNode::SetText(const char* label) {
    if (text.Equals(label)) return true;
    return text.Assign(label);
}

void TreeNode::Expand() {
    // The flag is set before the call, so an override of OnExpand already sees the node expanded.
    // The call is made even if it was expanded before.
    flags |= kNodeExpanded;
    OnExpand();
}

// ---- TreeView ----

TreeView::TreeView() {
    frame.style = 2;
    Add(&frame);
    Add(&vBar);
    Add(&hBar);
}

TreeView::~TreeView() {
    // The nodes go while the view they call back is whole.
    roots.RemoveAll();
}

void TreeView::Select(TreeNode* node) {
    // The old flag goes first, so selecting the same node again leaves it set. Null just clears
    // the selection.
    if (selectedNode) selectedNode->flags &= std::uint8_t(~kNodeSelected);
    selectedNode = node;
    if (node) node->flags |= kNodeSelected;
}

void TreeView::Forget(TreeNode* node) {
    if (selectedNode == node) selectedNode = nullptr;
    if (pressedNode == node) {
        pressedNode = nullptr;
        // The press on this node took the capture; with the node gone it must be given back, or
        // the view would keep holding the mouse.
        if (capture == this) capture = nullptr;
    }
}

// Returns the height of the list with its expanded descendants. With rows 12 high, an expanded
// root at 0 with two leaf children puts them at 12 and 24 and returns 24 for them, so the next
// root lands at 36. contentWidth only grows here, which is why Update zeroes it first.
std::int32_t TreeView::LayoutNodes(const NodeList& list, std::int32_t column, std::int32_t top) {
    std::int32_t h = 0;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TreeNode* node = list.At(i);
        node->x = column;
        node->y = top + h;
        h += node->GetHeight();
        if (node->IsExpanded()) h += LayoutNodes(node->children, column + kIndent, top + h);
        contentWidth = std::max(contentWidth, column + node->GetWidth());
    }
    return h;
}

void TreeView::Update() {
    const std::int32_t T = ScrollBarThickness();
    const std::int32_t W = width, H = height;
    contentWidth = 0;
    contentHeight = LayoutNodes(roots, kIndent, 0);
    // Each bar takes room from the other direction, so one bar can make the second necessary. With
    // T 16, a view of 100 x 100 and content of 90 x 120, the vertical bar leaves 84 columns for
    // 90, and the horizontal bar is needed too.
    bool needV = false, needH = false;
    if (H < contentHeight) {
        needV = true;
        needH = W - T < contentWidth;
    } else if (contentWidth > W) {
        needH = true;
        needV = H - T < contentHeight;
    }
    const std::int32_t viewW = needV ? W - T : W;
    const std::int32_t viewH = needH ? H - T : H;
    frame.x = frame.y = 0;
    frame.SetSize(W, H);
    vBar.visible = needV;
    vBar.x = viewW;
    vBar.y = 0;
    vBar.SetSize(T, viewH);
    vBar.page = viewH;
    vBar.total = contentHeight;
    // Pulls the view back when the content shrank or the view grew: position 50 with 84 rows shown
    // of 120 becomes 36. Content smaller than the view gives 0.
    if (vBar.position + viewH > contentHeight) vBar.position = std::max(0, contentHeight - viewH);
    hBar.visible = needH;
    hBar.x = 0;
    hBar.y = viewH;
    hBar.SetSize(viewW, T);
    hBar.page = viewW;
    hBar.total = contentWidth;
    if (hBar.position + viewW > contentWidth) hBar.position = std::max(0, contentWidth - viewW);
    Container::Update();
}

void TreeView::DrawNodes(const NodeList& list, std::int32_t ox, std::int32_t oy) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TreeNode* node = list.At(i);
        if (node->children.Count()) {
            // The box covers the columns from 11 to 1 left of the text; HitTest uses the same
            // offsets, so the two must change together.
            DrawBevelBox(0, ox + node->x - 11, oy + node->y + 1, 10, 10, 0x20, 0x20, 0x20, 0xB0);
            const char* sign = node->IsExpanded() ? "-" : "+";
            DrawText(ox + node->x - kCell + (kCell - GetTextWidth(sign)) / 2,
                     oy + node->y + (kCell - GetTextHeight(sign)) / 2, sign, 0xFF, 0xFF, 0xFF, 0xFF);
        }
        // The selection box is drawn before the text so that it lies behind it.
        if (node->IsSelected())
            DrawBevelBox(2, ox + node->x, oy + node->y, node->GetWidth(), node->GetHeight(), 0x00, 0x00, 0xC0, 0xA0);
        node->Draw(ox, oy);
        if (node->IsExpanded()) DrawNodes(node->children, ox, oy);
    }
}

void TreeView::Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
                    std::int32_t clipHeight) {
    // The container goes first, which puts the frame beneath the nodes.
    Container::Draw(x, y, clipX, clipY, clipWidth, clipHeight);
    const std::int32_t T = ScrollBarThickness();
    // The nodes stay off the bars: the clip ends where the view's area does.
    std::int32_t right = clipX + clipWidth, bottom = clipY + clipHeight;
    if (vBar.visible) right = std::min(right, x + width - T);
    if (hBar.visible) bottom = std::min(bottom, y + height - T);
    if (right - clipX <= 0 || bottom - clipY <= 0) return;
    SetClipRect(clipX, clipY, right - clipX, bottom - clipY);
    // Scrolling moves the origin and leaves the node coordinates alone: at position 20 a node at y
    // 30 appears 10 below the top.
    DrawNodes(roots, x + frame.x - hBar.position, y + frame.y - vBar.position);
}

TreeNode* TreeView::HitTest(const NodeList& list, std::int32_t px, std::int32_t py, Part* part) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        TreeNode* node = list.At(i);
        // Bounds are inclusive on both sides and the first match wins, so with rows at 0 and 12,
        // each 12 high, y 12 belongs to the upper one.
        if (node->x - 11 <= px && px <= node->x - 1 && node->y + 1 <= py && py <= node->y + 11) {
            *part = kExpander;
            return node;
        }
        if (node->x <= px && px <= node->x + node->GetWidth() && node->y <= py && py <= node->y + node->GetHeight()) {
            *part = kText;
            return node;
        }
        // Nodes below a collapsed one are skipped by the layout too, so their coordinates may be
        // stale and must not be tested.
        if (node->IsExpanded()) {
            if (TreeNode* hit = HitTest(node->children, px, py, part)) return hit;
        }
    }
    *part = kNoPart;
    return nullptr;
}

bool TreeView::InsideFrame(std::int32_t x, std::int32_t y) const {
    const std::int32_t fx = x - frame.x, fy = y - frame.y;
    return fx >= 0 && fx <= frame.width && fy >= 0 && fy <= frame.height;
}

bool TreeView::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    if (Container::OnLeftButtonDown(x, y)) return true;
    if (capture && capture != this) return false;
    if (!InsideFrame(x, y)) return false;
    Part part = kNoPart;
    // Adding the scroll positions turns view coordinates into the content coordinates of the
    // layout.
    TreeNode* node = HitTest(roots, x + hBar.position, y + vBar.position, &part);
    if (part == kExpander) {
        if (node->IsExpanded())
            node->flags &= std::uint8_t(~kNodeExpanded);
        else
            node->Expand();
    } else if (part == kText) {
        // A release on the same node leaves pressedNode set, so a second press without a move in
        // between finds it here and can activate the node.
        if (node != pressedNode) {
            pressedNode = node;
            capture = this;
        } else if (IsLeftDoubleClick()) {
            // The press is closed before the call, so an OnActivate that changes the tree meets no
            // pending press.
            pressedNode = nullptr;
            if (capture == this) capture = nullptr;
            node->OnActivate();
        }
    }
    return true;
}

bool TreeView::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (Container::OnLeftButtonUp(x, y)) return true;
    if (capture != this) return false;
    // Given back before any test, so a release outside the frame also frees the mouse.
    capture = nullptr;
    if (!InsideFrame(x, y)) return false;
    Part part = kNoPart;
    TreeNode* node = HitTest(roots, x + hBar.position, y + vBar.position, &part);
    if (node && node == pressedNode) {
        if (part == kText) Select(node);
    } else if (node) {
        pressedNode = nullptr;
    }
    return true;
}

bool TreeView::OnMouseMove(std::int32_t x, std::int32_t y) {
    if (Container::OnMouseMove(x, y)) return true;
    // A move between press and release cancels the selection, and one between two presses cancels
    // the activation.
    pressedNode = nullptr;
    return false;
}

}  // namespace Varn::Kiva::Util::Chervil
