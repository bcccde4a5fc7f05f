// A tree of nodes shown one text line each, indented 12 pixels a level, with a "+" / "-" box
// before every node with children; a click on the box expands or collapses, on the text
// selects, a double click activates. Nodes are no components: users derive from TreeNode.
#pragma once
#include <kiva/util/chervil/Component.h>
#include <kiva/util/chervil/ScrollBar.h>

namespace Varn::Kiva::Util::Chervil {

class TreeNode;
class TreeView;

// The children of a node, or the top-level nodes of a view; owns its nodes.
class NodeList {
public:
    NodeList(TreeView* listView, TreeNode* listOwner) : view(listView), owner(listOwner) {}
    ~NodeList() { RemoveAll(); }
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    // Links the node between its neighbours at index (clamped to the list) and gives it and
    // its descendants the list's view. False (nothing changed, the caller keeps the node)
    // without memory.
    bool Insert(std::int32_t index, TreeNode* node);
    bool Append(TreeNode* node) { return Insert(Count(), node); }
    // Relinks the neighbours and deletes the node; a node not in the list changes nothing.
    void Remove(TreeNode* node);
    void RemoveAll();
    std::int32_t Count() const { return nodes.Count(); }
    TreeNode* At(std::int32_t index) const {
        return index >= 0 && index < nodes.Count() ? static_cast<TreeNode*>(nodes.At(index)) : nullptr;
    }

    TreeView* view;   // set for a view's top-level list
    TreeNode* owner;  // the node whose children these are
    Detail::PointerArray nodes;
};

enum TreeNodeFlags : std::uint8_t { kNodeExpanded = 1, kNodeSelected = 2 };

class TreeNode : public Detail::BaseAllocator {
public:
    explicit TreeNode(const char* label = nullptr);
    // Deletes the children; the view forgets the node as its selection or pressed node.
    ~TreeNode() override;

    virtual std::int32_t GetWidth();
    virtual std::int32_t GetHeight();
    // (x, y): the origin of the view's content on screen.
    virtual void Draw(std::int32_t x, std::int32_t y);
    virtual void OnActivate() {}
    virtual void OnExpand() {}

    bool SetText(const char* label);
    void Expand();
    bool IsExpanded() const { return flags & kNodeExpanded; }
    bool IsSelected() const { return flags & kNodeSelected; }

    NodeList children;
    TreeView* view = nullptr;
    TreeNode* parent = nullptr;
    TreeNode* next = nullptr;
    TreeNode* previous = nullptr;
    std::int32_t x = 0, y = 0;  // the text's place in the content, set by the view's layout
    Detail::String text;
    std::uint8_t flags = 0;
};

class TreeView : public Container {
public:
    TreeView();
    ~TreeView() override;

    void Select(TreeNode* node);
    // A node being deleted: no selection or pressed node may keep pointing at it.
    void Forget(TreeNode* node);

    void Update() override;
    void Draw(std::int32_t x, std::int32_t y, std::int32_t clipX, std::int32_t clipY, std::int32_t clipWidth,
              std::int32_t clipHeight) override;
    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnMouseMove(std::int32_t x, std::int32_t y) override;
    void DrawFocus() override {}

    Frame frame;
    ScrollBar vBar{true};
    ScrollBar hBar{false};
    TreeNode* pressedNode = nullptr;
    TreeNode* selectedNode = nullptr;
    std::int32_t contentWidth = 0, contentHeight = 0;
    NodeList roots{this, nullptr};

private:
    enum Part { kNoPart, kExpander, kText };
    std::int32_t LayoutNodes(const NodeList& list, std::int32_t column, std::int32_t top);
    void DrawNodes(const NodeList& list, std::int32_t ox, std::int32_t oy);
    TreeNode* HitTest(const NodeList& list, std::int32_t px, std::int32_t py, Part* part);
    bool InsideFrame(std::int32_t x, std::int32_t y) const;
};

}  // namespace Varn::Kiva::Util::Chervil
