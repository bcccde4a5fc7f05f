// The base of every element of a prototype menu: identity (kind, id, name, text), the flag
// word, geometry, two packed colours, an integer value with a range, four navigation links,
// bound keys, tweens and an optional callback (not owned). Items form a tree (a window is the
// root, groups nest); deleting an item deletes its subtree. Items live in debug memory
// (operator new answers null when it has none) and carry no lock: the window's tree is
// changed under the manager's menuLock or the window's own lock taken by the caller.
//
// Layout: an item is placed by its anchor cell inside (or, by relative mode, beside) a
// reference rectangle: its parent's content area, the screen for a window, or the item named
// by relativeTo. Coordinates are screen pixels, y down; x and y of each vector matter, z and w
// are carried along component-wise.
#pragma once
#include <app/common/prototype/MenuValue.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_gf/GfTreeNode.h>

#include <cstddef>
#include <cstdint>

namespace vireo::PrototypeMenu {

class CallBack;
class Group;
class Window;
struct ItemTween;

using Vector = Varn::Kiva::Engine::Math::Vector;

enum ItemKind : std::uint8_t {
    kKindItem = 0,
    kKindWindow = 1,
    kKindFrame = 2,
    kKindRect = 3,
    kKindText = 4,
    kKindSeparator = 5,
    kKindButton = 6,
    kKindCheckButton = 7,
    kKindCounter = 8,
    kKindTableSelection = 9,
    kKindSlider = 10,
    kKindLine = 11,
    kKindGroup = 12,
    kKindGroupWithScrollBar = 13,
    kKindCount = 14,
};

namespace ItemFlags {
constexpr std::uint32_t Visible = 1u << 0;
constexpr std::uint32_t Focused = 1u << 1;
constexpr std::uint32_t Marked = 1u << 2;
constexpr std::uint32_t Pressed = 1u << 3;
constexpr std::uint32_t ValueInHundredths = 1u << 4;
constexpr std::uint32_t NoShadow = 1u << 6;
constexpr std::uint32_t Selectable = 1u << 7;
constexpr std::uint32_t Enabled = 1u << 8;
constexpr std::uint32_t InheritWidth = 1u << 9;
constexpr std::uint32_t InheritHeight = 1u << 10;
constexpr std::uint32_t InheritColour = 1u << 11;
constexpr std::uint32_t InheritLabelColour = 1u << 12;
constexpr std::uint32_t IsFrame = 1u << 14;
constexpr std::uint32_t NeedsVerticalScroll = 1u << 15;
constexpr std::uint32_t NeedsHorizontalScroll = 1u << 16;
constexpr std::uint32_t KeepColour = 1u << 19;
constexpr std::uint32_t StretchWidth = 1u << 20;
constexpr std::uint32_t StretchHeight = 1u << 21;
constexpr std::uint32_t HideValue = 1u << 22;
constexpr std::uint32_t KeepFocusInView = 1u << 30;
constexpr std::int32_t kTweenRunningBit = 23;  // + kind 0-6
constexpr std::uint32_t tweenRunning(std::int32_t kind) { return 1u << (kTweenRunningBit + kind); }
constexpr std::uint32_t kDefault = 0x1F81;  // Visible, Selectable, Enabled, the four Inherit bits
}  // namespace ItemFlags

// a << 24 | b << 16 | g << 8 | r, each component x 255 truncated to its low byte.
std::uint32_t packColour(float r, float g, float b, float a);
std::uint32_t packColour(const float colour[4]);
void unpackColour(std::uint32_t packed, float out[4]);

// The focus pulse: 0.5 at the focus time, 0 about 1.07 s later, 0.5 again after 128 frames
// of a 60 Hz clock.
float highlightPulse(std::uint32_t since);

// Anchor cells -1..8 as a 3 x 3 grid; -1 answers false to all four.
bool isLeftColumn(std::int32_t anchor);
bool isRightColumn(std::int32_t anchor);
bool isTopRow(std::int32_t anchor);
bool isBottomRow(std::int32_t anchor);

class Item : public Gf::GfTreeNode<Item> {
public:
    explicit Item(std::uint8_t kind);

    // Allocation in debug memory; null (and nothing constructed) without it.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

    // Virtual slots in order.
    virtual ~Item();
    virtual std::int32_t getDefaultKeyAction(std::int32_t key) const;
    virtual void drawLabel(const Vector& nearCorner, const Vector& farCorner);
    virtual std::int32_t draw(const Vector& position);
    virtual std::int32_t update(std::int32_t elapsedMs);
    virtual void onDecide() {}
    // value = v clamped; 1 when the stored value did not change, 0 when it did.
    virtual std::int32_t setValue(std::int32_t v);
    virtual std::int32_t incrementValue();  // wraps above max to min; 1
    virtual std::int32_t decrementValue();  // wraps below min to max; 1
    virtual std::int32_t getValue() const { return value; }
    virtual std::int32_t getDisplayValue() const;
    virtual void setRange(std::int32_t min, std::int32_t max);
    virtual void onShow() {}
    virtual void onHide() {}
    virtual Window* asWindow() { return nullptr; }
    virtual Group* asGroup() { return nullptr; }

    // Names and texts of at most 63 characters; a pool out of labels stops the program.
    void destroy();
    void removeChild(Item* child);
    void setName(const char* text);
    // With convert, the text is first converted for the debug font (MenuText.h).
    void setText(const char* text, bool convert);
    const char* getName() const { return name ? name->text : nullptr; }
    const char* getText() const { return text ? text->text : nullptr; }
    // False without a name; with null true for the empty name; else compareString equality.
    bool isNamed(const char* text) const;
    // Depth first in creation order; a child's subtree before the next sibling.
    Item* findItem(const char* name);
    Item* getRoot();
    CallBack* findCallBack();
    // To the item's own callback only, arguments (-1, 0, 0).
    void postEvent(std::int32_t kind);

    void setCallBack(CallBack* c) { callback = c; }
    void setPosition(const Vector& p) { position = p; }
    void setSize(const Vector& s) { size = s; }
    void setWidth(float w) { size.x = w; }
    void setAnchor(std::int32_t a) { anchor = static_cast<std::int8_t>(a); }
    void setRelativeMode(std::int32_t m) { relativeMode = static_cast<std::int8_t>(m); }
    void setLineWidth(float w) { lineWidth = w; }
    // Direction 0 up, 1 left, 2 down, 3 right; with both and a target, the target's opposite
    // link comes back here. A direction outside 0-3 is ignored with one log line.
    void setLink(std::int32_t direction, Item* target, bool both);
    Item* getLink(std::int32_t direction) const;

    void show();
    void hide();
    void setFocused();
    void clearFocused() { flags &= ~ItemFlags::Focused; }
    void setMarked() { flags |= ItemFlags::Marked; }
    void clearMarked() { flags &= ~ItemFlags::Marked; }
    bool hasFlag(std::uint32_t f) const { return (flags & f) != 0; }
    // One bit (index 0-31) in every descendant, children first, and in the item.
    void setFlagRecursive(std::int32_t bit, bool on);

    Item* getNeighbour(std::int32_t direction);
    // The first Visible and Selectable item along getNeighbour; null when the walk ends or
    // comes back; more than 9,999 steps stops the program.
    Item* findSelectable(std::int32_t direction);

    // Keys 0-21. Rebinding a key reuses its node; the pool out of nodes stops the program.
    void bindKeyFunc(std::int32_t key, std::int32_t action, const MenuValue& value1, const MenuValue& value2,
                     std::int32_t callHook);
    void bindKeyFuncValues(std::int32_t key, std::int32_t action, MenuValue value1, MenuValue value2);
    KeyFunc* findKeyFunc(std::int32_t key) const;

    // Layout.
    void placeInRect(Vector& outPosition, Vector& outFar, const Vector& nearCorner, const Vector& farCorner,
                     bool outsideX, bool outsideY) const;
    void placeRelative(Vector& outPosition, Vector& outFar, const Vector& parentOrigin,
                       const Vector& parentExtent) const;
    void getAbsoluteRect(Vector& outPosition) const;
    void getAbsoluteContentRect(Vector& outPosition, Vector& outFar) const;
    void getSubtreeBounds(Vector& outMin, Vector& outMax, bool stopAtGroups) const;
    bool getChildrenBounds(Vector& outMin, Vector& outMax, bool stopAtGroups) const;
    void fitToContent();
    void updateScrollRange();
    void scrollToShow(const Item* child, std::int32_t hint);
    void moveBy(const Vector& offset);
    void setColour(const float colour[4], bool respectKeep);
    void setColourRecursive(const float colour[4], bool respectKeep);
    void setAlpha(float alpha);
    void setLabelColour(const float colour[4]);
    void getHighlightColour(float out[4]) const;
    void drawText(const Vector& nearCorner, const Vector& farCorner, std::int32_t alignment, const char* text,
                  const float colour[4]) const;

    // Tweens.
    // Kind 0-6, easing 0-3, else false with one log line. Time 0, at the tail, running bit set.
    bool addTween(std::int32_t kind, std::int32_t easing, const Vector& from, const Vector& to, std::int32_t duration,
                  std::int32_t delay, std::uint32_t flags);
    std::int32_t updateTree(std::int32_t elapsedMs);
    void cancelTweens(std::int32_t kind);
    std::int32_t tweenCount() const { return tweens.count; }

    struct TweenList {
        ItemTween* head = nullptr;
        ItemTween* tail = nullptr;
        std::int32_t count = 0;
    };

    std::uint8_t kind;
    std::int8_t anchor = 0;
    std::int8_t relativeMode = 0;
    std::uint8_t textAlign = 0;
    std::uint32_t flags = ItemFlags::kDefault;
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector size{124.0f, 16.0f, 16.0f, 1.0f};
    Vector contentOffset{0.0f, 0.0f, 0.0f, 1.0f};
    Vector contentExtent{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t colour;
    std::uint32_t labelColour;
    std::int32_t id = -1;
    std::int32_t relativeTo = -1;
    ItemLabel* name = nullptr;
    ItemLabel* text = nullptr;
    std::int32_t value = 0;
    std::int32_t min = 0;
    std::int32_t max = 1;
    float lineWidth = 1.0f;
    std::uint32_t userWord = 0;
    std::uint32_t keyMask = 0;
    KeyFuncList keyFuncs;
    Item* links[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint32_t stateTime;
    TweenList tweens;
    CallBack* callback = nullptr;

private:
    void unlinkTween(ItemTween* tween);
};

// The node under which the manager's name table files a window: built from a window (its
// name) or from a bare name as a lookup key. The hash is hashString of the name.
class WindowHashNode : public Gf::GfHashedNodeBase<WindowHashNode> {
public:
    explicit WindowHashNode(Window* window);
    explicit WindowHashNode(const char* name);
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block);

    bool isEqual(const WindowHashNode* key) const override;
    std::uint32_t getHash() const override { return hash; }

    Window* window = nullptr;
    const char* name = nullptr;
    std::uint32_t hash = 0;
};

}  // namespace vireo::PrototypeMenu
