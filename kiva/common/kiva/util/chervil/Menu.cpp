/*
 * Runs menu bars and their nested pop-up sub-menus, for mouse and pad. A click on a bar entry
 * gives the bar the capture; while it holds that, its update tracks the pointer or focus and opens
 * sub-menus, which open their own children on hover. A choice flips the entry's tick, tells the
 * item listeners and closes the chain upwards. Sub-menus are owned by the desktop, not by the menu
 * that opens them, so both sides keep plain pointers that must be cleared on deletion. Entries,
 * children and ticks are parallel lists tied by index.
 */
#include <kiva/util/chervil/Menu.h>

#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace {
constexpr Colour kHighlight{0x00, 0x00, 0x40, 0xA0};
constexpr std::int32_t kLabelX = 12;  // right of the tick column
constexpr std::int32_t kTickX = 3;
constexpr std::int32_t kMargin = 2;
constexpr std::int32_t kSeparatorHeight = 6;

// A separator entry: an etched line across the sub-menu in the body's colour.
class SeparatorLine : public Text {
public:
    explicit SeparatorLine(const Component* bodyFrame) : body(bodyFrame) { alignment = 1; }
    void Draw(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        // A sunken box two pixels high in the middle of the entry: with height 6 it covers rows 2
        // and 3.
        DrawBevelBox(1, x, y + height / 2 - 1, width, 2, body->colour.r, body->colour.g, body->colour.b,
                     body->colour.a);
    }
    // Not owned. It is read at each draw, so the line follows a change of the body's colour.
    const Component* body;
};

// Entries with id >= 0 of a sub-menu, told to each open listener before or after it opens.
void TellOpen(SubMenu* sub, bool after) {
    // Listeners get one call per choosable entry, not one per opening: ids 5, -1 and 7 with two
    // listeners make four calls.
    for (std::int32_t e = 0; e < sub->GetEntryCount(); ++e) {
        const std::int32_t id = sub->GetEntry(e)->id;
        if (id < 0) continue;
        for (std::int32_t i = 0; i < sub->openListeners.Count(); ++i) {
            if (after)
                sub->openListeners.At(i)->OnAfterOpen(sub, id);
            else
                sub->openListeners.At(i)->OnBeforeOpen(sub, id);
        }
    }
}

// The first round of calls comes before the position is worked out, so a listener that changes the
// entries still gets a menu placed by its new size. At screen width 1280, a menu 100 wide asked to
// open at 1230 goes to 1180.
void OpenAt(SubMenu* sub, std::int32_t x, std::int32_t y) {
    TellOpen(sub, false);
    sub->SetOpen(true);
    sub->x = std::min(x, screenWidth - sub->width);
    sub->y = std::min(y, screenHeight - sub->height);
    if (desktop) desktop->BringToFront(sub);
    TellOpen(sub, true);
}
}  // namespace

// ---- SubMenu ----

SubMenu::SubMenu() {
    SetTitleBarVisible(false);
    resizable = false;
    SetSize(16, 12);
    autoSize = true;
    visible = false;
    highlight.visible = false;
    highlight.colour = kHighlight;
    // Added without ownership: the highlight is a member and must not be deleted by the client.
    client.Add(&highlight);
}

SubMenu::~SubMenu() {
    for (std::int32_t i = 0; i < children.Count(); ++i) {
        SubMenu* child = GetChild(i);
        if (!child) continue;
        // Cleared first so that the child's destructor does not edit the list being walked here.
        child->parentMenu = nullptr;
        delete child;  // leaves the desktop on its way
    }
    if (parentMenu) {
        const std::int32_t at = parentMenu->children.Find(this);
        if (at >= 0) {
            parentMenu->children.EraseAt(at);
            // A null keeps the later indexes in place. Removing B from A, B, C must leave A, null,
            // C; otherwise C would open from B's entry.
            parentMenu->children.Insert(at, nullptr, "sub-menu children");  // the slot is free
        }
    }
    // The same rule for a sub-menu of a menu bar, whose buttons and sub-menus also share indexes.
    if (ownerMenu) {
        const std::int32_t at = ownerMenu->subMenus.Find(this);
        if (at >= 0) {
            ownerMenu->subMenus.EraseAt(at);
            ownerMenu->subMenus.Insert(at, nullptr, "menu sub-menus");
        }
    }
}

void SubMenu::Fit() {
    std::int32_t w = 16, h = 12;
    for (std::int32_t i = 0; i < entries.Count(); ++i) {
        const Text* e = GetEntry(i);
        // Separators are left out of the width, as they are stretched to it afterwards; counting
        // them would keep the menu from shrinking. A label at x 12 with width 50 gives 66, and
        // separators then get 62.
        if (e->id >= -1) w = std::max(w, e->x + e->width + 2 * kMargin);
        h = std::max(h, e->y + e->height + kMargin);
    }
    for (std::int32_t i = 0; i < entries.Count(); ++i) {
        Text* e = GetEntry(i);
        if (e->id < -1) e->SetSize(w - 2 * kMargin, e->height);
    }
    // The sub-menu's own sizing: the window follows its client.
    Window::SetSize(w, h);
    autoSize = true;
}

// The id sets the kind: 0 and up can be chosen, -1 is a plain label, and below -1 is a separator,
// which ignores the label, tick and child. Null means failure, but is also the result for an entry
// made without a child, so callers cannot tell the two apart.
SubMenu* SubMenu::AddEntry(const char* label, std::int32_t id, bool withTick, bool withChild) {
    std::int32_t top = kMargin;
    if (entries.Count()) {
        const Text* last = GetEntry(entries.Count() - 1);
        top = last->y + last->height;
    }
    Text* entry = id < -1 ? new SeparatorLine(&body) : new Text();
    if (!entry) return nullptr;
    if (id < -1) {
        entry->x = kMargin;
        entry->SetSize(1, kSeparatorHeight);
    } else if (!entry->SetText(label)) {
        delete entry;
        return nullptr;
    }
    entry->id = id;
    entry->focusable = id >= 0;  // the pad chooses through the entry's decide
    entry->y = top;
    if (id >= -1) entry->x = kLabelX;
    Text* tick = nullptr;
    SubMenu* child = nullptr;
    bool ok = true;
    if (withTick && id >= -1) {
        tick = new Text();
        // Starts as a blank, so the mark exists and SetTicked only has to change its text.
        ok = tick && tick->SetText(" ");
        if (ok) {
            tick->x = kTickX;
            tick->y = top;
        }
    }
    if (ok && withChild && id >= -1) {
        child = new SubMenu();
        // A child is a window of its own on the desktop, so this fails when there is no desktop.
        ok = child && desktop && desktop->AddOwned(child);
    }
    const std::int32_t before = entries.Count();
    // Stops at the first failure, so some lists may have grown and others not; the counts below
    // show which to cut back.
    ok = ok && entry->AddClickListener(this) && entries.Append(entry, "sub-menu entries") &&
         children.Append(child, "sub-menu children") && tickMarks.Append(tick, "sub-menu ticks") &&
         client.AddOwned(entry) && (!tick || client.AddOwned(tick));
    if (!ok) {
        // Back to the lists as they were; what was made is deleted.
        if (entries.Count() > before) entries.EraseAt(before);
        if (children.Count() > before) children.EraseAt(before);
        if (tickMarks.Count() > before) tickMarks.EraseAt(before);
        delete tick;
        delete entry;
        delete child;
        return nullptr;
    }
    if (child) {
        // Set only after success, so deleting the child on the failure path does not reach into
        // this menu's lists.
        child->parentMenu = this;
        // Passes on the listeners known so far. Those added later are passed down by the Add
        // functions, so the order of adding entries and listeners does not matter.
        for (std::int32_t i = 0; i < itemListeners.Count(); ++i) child->AddItemListener(itemListeners.At(i));
        for (std::int32_t i = 0; i < openListeners.Count(); ++i) child->AddOpenListener(openListeners.At(i));
    }
    Fit();
    return child;
}

Component* SubMenu::Opener() const {
    // The entry at the child's own index is the one that opens it, which is why the lists must
    // stay in step.
    if (parentMenu) return parentMenu->GetEntry(parentMenu->children.Find(this));
    if (ownerMenu) return ownerMenu->GetItem(ownerMenu->subMenus.Find(this));
    return nullptr;
}

void SubMenu::SetOpen(bool open) {
    if (!open) {
        // Closes from the innermost outwards. Focus in a grandchild first moves to its opener in
        // the child, then to the child's opener here, and so climbs one level at a time.
        for (std::int32_t i = 0; i < children.Count(); ++i)
            if (SubMenu* child = GetChild(i); child && child->visible) child->SetOpen(false);
    }
    visible = open;
    if (open) return;
    // The pad's focus would stay on an entry no longer shown: it goes back to the entry that
    // opened this sub-menu.
    bool inside = false;
    // Finds focus in this window only. A nested sub-menu hangs under the desktop, not under this
    // one, and has been dealt with by the loop above.
    for (const Component* c = focus; c && !inside; c = c->parent) inside = c == this;
    if (!inside) return;
    if (Component* opener = Opener())
        opener->RequestFocus();
    else
        focus = nullptr;
}

void SubMenu::SetTicked(std::int32_t index, bool ticked) {
    Text* tick = GetTickMark(index);
    if (!tick) return;
    // The mark's id holds the state and its text only shows it; IsTicked reads the id.
    tick->id = ticked ? 1 : 0;
    tick->SetText(ticked ? "X" : " ");
}

bool SubMenu::IsTicked(std::int32_t index) const {
    const Text* tick = GetTickMark(index);
    return tick && tick->id == 1;
}

void SubMenu::Flip(std::int32_t index) {
    if (GetTickMark(index)) SetTicked(index, !IsTicked(index));
}

void SubMenu::Select(std::int32_t id) {
    // Listeners are called while the menus are still open, and this object is used afterwards, so
    // a listener must not delete it. An id of -1 tells them that nothing was chosen.
    for (std::int32_t i = 0; i < itemListeners.Count(); ++i) itemListeners.At(i)->OnAction(this, id);
    // Closes this menu and its ancestors up to the top sub-menu. The bar's own capture is not
    // touched here.
    for (SubMenu* s = this; s; s = s->parentMenu) {
        if (capture == s) capture = nullptr;
        s->SetOpen(false);
    }
}

void SubMenu::RemoveAllItems() {
    while (entries.Count()) {
        Text* entry = GetEntry(0);
        Text* tick = GetTickMark(0);
        SubMenu* child = GetChild(0);
        // One slot leaves all three lists together, so the indexes still match while the
        // components are being removed.
        entries.EraseAt(0);
        tickMarks.EraseAt(0);
        children.EraseAt(0);
        client.Remove(entry);
        if (tick) client.Remove(tick);
        if (child) {
            child->parentMenu = nullptr;
            delete child;  // its own children go first
        }
    }
    highlight.visible = false;
    Window::SetSize(1, 1);
    autoSize = true;
}

void SubMenu::AddItemListener(ActionEvent* listener) {
    itemListeners.Add(listener);
    // Each child passes the listener on in turn, so it reaches sub-menus at any depth.
    for (std::int32_t i = 0; i < children.Count(); ++i)
        if (SubMenu* child = GetChild(i)) child->AddItemListener(listener);
}

void SubMenu::AddOpenListener(SubMenuListener* listener) {
    openListeners.Add(listener);
    for (std::int32_t i = 0; i < children.Count(); ++i)
        if (SubMenu* child = GetChild(i)) child->AddOpenListener(listener);
}

bool SubMenu::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (!visible) {
        Window::OnLeftButtonUp(x, y);
        return false;
    }
    const std::int32_t ax = GetAbsoluteX(), ay = GetAbsoluteY();
    for (std::int32_t i = 0; i < children.Count(); ++i) {
        SubMenu* child = GetChild(i);
        if (!child || !child->visible) continue;
        // Converts to screen coordinates and back into the child's. With this menu at 100 and the
        // child at 220, x 130 is 230 on screen and 10 in the child. Open children are asked first,
        // so the innermost menu under the pointer decides.
        if (child->OnLeftButtonUp(x + ax - child->GetAbsoluteX(), y + ay - child->GetAbsoluteY())) return true;
    }
    std::int32_t chosen = -1;
    bool found = false;
    // Entries are placed inside the client, below the window's top. Across, the full width counts,
    // so a release in the tick column also chooses the entry.
    const std::int32_t cy = y - client.y;
    for (std::int32_t i = 0; i < entries.Count() && !found; ++i) {
        const Text* e = GetEntry(i);
        if (e->id < 0 || x < 0 || x >= width || cy < e->y || cy >= e->y + e->height) continue;
        // Flipped before Select, so the listeners already read the new tick.
        Flip(i);
        chosen = e->id;
        found = true;
    }
    // A release off the entries is ordinary window input, unless this menu holds the capture; then
    // it goes on to Select with -1 and closes the chain.
    if (!found && capture != this) {
        Window::OnLeftButtonUp(x, y);
        return false;
    }
    Select(chosen);
    return true;
}

bool SubMenu::OnRightButtonDown(std::int32_t x, std::int32_t y) {
    if (visible) Select(-1);
    return Window::OnRightButtonDown(x, y);
}

void SubMenu::OnCancelRepeat() {
    // Never the window's Close: the desktop would delete a sub-menu its menu still lists.
    if (visible) Select(-1);
}

void SubMenu::OnClick(Component* source) {
    if (visible) {
        // The path for an entry's own click, such as the pad's decide: the same flip and then
        // select as for a mouse release. Clicks from other sources go to the window.
        const std::int32_t at = entries.Find(source);
        if (at >= 0 && GetEntry(at)->id >= 0) {
            Flip(at);
            Select(GetEntry(at)->id);
            return;
        }
    }
    Window::OnClick(source);
}

void SubMenu::Hover() {
    highlight.visible = false;
    const std::int32_t px = pointerX - GetAbsoluteX(), py = pointerY - GetAbsoluteY() - client.y;
    std::int32_t hovered = -1;
    for (std::int32_t i = 0; i < entries.Count() && hovered < 0; ++i) {
        const Text* e = GetEntry(i);
        // Only separators are passed over. A label with id -1 is highlighted and can open its
        // child, though it cannot be chosen.
        if (e->id < -1 || px < 0 || px >= width || py < e->y || py >= e->y + e->height) continue;
        hovered = i;
        highlight.x = 0;
        highlight.y = e->y;
        highlight.SetSize(width, e->height);
        highlight.visible = true;
        SubMenu* child = GetChild(i);
        if (child && !child->visible) {
            const std::int32_t ax = GetAbsoluteX();
            // Opens towards the roomier side. On a screen 1280 wide, a menu at 700 puts a child of
            // width 120 at 580; one at 600 with width 100 puts it at 700.
            const std::int32_t cx = ax > screenWidth / 2 ? ax - child->width : ax + width;
            std::int32_t cy = e->GetAbsoluteY();
            // Moves a child that would run off the bottom up by the difference in heights, and
            // OpenAt then limits it. On a screen 720 high, entry y 650, child 200 and menu 150
            // give 600, which OpenAt lowers to 520.
            if (cy + child->height > screenHeight) cy -= child->height - height;
            OpenAt(child, cx, cy);
        }
    }
    // With the pointer off the entries an open child stays open; otherwise it would close as the
    // pointer moved across into it.
    if (hovered < 0) return;
    for (std::int32_t i = 0; i < children.Count(); ++i) {
        SubMenu* child = GetChild(i);
        if (i != hovered && child && child->visible) child->SetOpen(false);
    }
}

void SubMenu::Update() {
    // Comes before the window's update, so that update already sees the new highlight and the
    // menus just opened.
    if (visible) Hover();
    Window::Update();
}

// ---- Menu ----

Menu::Menu() {
    highlight.visible = false;
    highlight.colour = kHighlight;
    Add(&highlight);
    SetSize(1, 1);
}

// The sub-menus sit on the desktop, so destroying the bar's own components would not reach them.
// One that the desktop deleted earlier has left a null slot and is skipped.
Menu::~Menu() { RemoveAllItems(); }

SubMenu* Menu::AddItem(const char* label, std::int32_t id, bool withSubMenu) {
    Button* button = new Button();
    if (!button) return nullptr;
    if (!button->SetLabel(label)) {
        delete button;
        return nullptr;
    }
    button->id = id;
    // With no entries the index is -1, and GetItem must answer null for it.
    if (const Button* last = GetItem(items.Count() - 1)) {
        button->x = vertical ? 1 : last->x + last->width + 2;
        button->y = vertical ? last->y + last->height + 2 : 1;
    } else {
        button->x = button->y = 1;
    }
    SubMenu* sub = nullptr;
    bool ok = button->AddClickListener(this);
    if (ok && withSubMenu) {
        sub = new SubMenu();
        ok = sub && desktop && desktop->AddOwned(sub);
    }
    const std::int32_t before = items.Count();
    // The position in both lists ties a button to its sub-menu, so an entry without one still
    // appends a null.
    ok = ok && items.Append(button, "menu entries") && subMenus.Append(sub, "menu sub-menus") && AddOwned(button);
    if (!ok) {
        if (items.Count() > before) items.EraseAt(before);
        if (subMenus.Count() > before) subMenus.EraseAt(before);
        delete button;
        delete sub;
        return nullptr;
    }
    if (sub) {
        sub->ownerMenu = this;
        for (std::int32_t i = 0; i < itemListeners.Count(); ++i) sub->AddItemListener(itemListeners.At(i));
        for (std::int32_t i = 0; i < openListeners.Count(); ++i) sub->AddOpenListener(openListeners.At(i));
    }
    const std::int32_t w = std::max(width, button->x + button->width - 1);
    const std::int32_t h = std::max(height, button->y + button->height - 1);
    if (w != width || h != height) SetSize(w, h);
    // Replaces the provisional position and size above with the final ones for the whole bar.
    Layout();
    return sub;
}

void Menu::SetVertical(std::int32_t value) {
    vertical = value;
    Layout();
}

void Menu::Layout() {
    if (vertical) {
        // Two passes, because the common width is known only after every label has been fitted.
        // Buttons of 40 and 60 by 14 go to y 5 and 21, both become 62 wide, and the menu is 70 by
        // 42.
        std::int32_t y = 5, widest = 1;
        for (std::int32_t i = 0; i < items.Count(); ++i) {
            Button* b = GetItem(i);
            b->x = 4;
            b->y = y;
            b->FitToLabel();
            y += b->height + 2;
            widest = std::max(widest, b->width + 2);
        }
        for (std::int32_t i = 0; i < items.Count(); ++i) GetItem(i)->SetSize(widest, GetItem(i)->height);
        SetSize(widest + 8, y + 5);
    } else {
        // The same two buttons in a row go to x 1 and 43 and keep their own widths; the bar is 104
        // by 16.
        std::int32_t x = 1, tallest = 1;
        for (std::int32_t i = 0; i < items.Count(); ++i) {
            Button* b = GetItem(i);
            b->FitToLabel();
            b->x = x;
            b->y = 1;
            x += b->width + 2;
            tallest = std::max(tallest, b->height + 2);
        }
        SetSize(x - 1, tallest);
    }
}

void Menu::RemoveAllItems() {
    // Released first, so the bar does not go on tracking entries that are being removed.
    if (capture == this) capture = nullptr;
    while (items.Count()) {
        Button* button = GetItem(0);
        SubMenu* sub = GetSubMenu(0);
        items.EraseAt(0);
        subMenus.EraseAt(0);
        Remove(button);
        if (sub) {
            sub->ownerMenu = nullptr;
            delete sub;  // leaves the desktop, its children first
        }
    }
    highlight.visible = false;
    SetSize(1, 1);
}

void Menu::AddItemListener(ActionEvent* listener) {
    itemListeners.Add(listener);
    for (std::int32_t i = 0; i < subMenus.Count(); ++i)
        if (SubMenu* sub = GetSubMenu(i)) sub->AddItemListener(listener);
}

void Menu::AddOpenListener(SubMenuListener* listener) {
    openListeners.Add(listener);
    for (std::int32_t i = 0; i < subMenus.Count(); ++i)
        if (SubMenu* sub = GetSubMenu(i)) sub->AddOpenListener(listener);
}

void Menu::OnClick(Component* source) {
    if (parent) parent->BringToFront(this);
    const std::int32_t at = items.Find(source);
    if (at < 0) return;
    const std::int32_t id = GetItem(at)->id;
    // An entry may both report an action and open a sub-menu; a negative id only opens.
    if (id >= 0)
        for (std::int32_t i = 0; i < itemListeners.Count(); ++i) itemListeners.At(i)->OnAction(this, id);
    // Nothing opens here: holding the capture makes the next Update run Track, which opens the
    // sub-menu.
    if (GetSubMenu(at)) capture = this;
}

// Ends tracking without a choice. The open sub-menus go through Select with -1, so their item
// listeners hear of the cancel.
void Menu::Dismiss() {
    if (capture == this) capture = nullptr;
    for (std::int32_t i = 0; i < subMenus.Count(); ++i)
        if (SubMenu* sub = GetSubMenu(i); sub && sub->visible) sub->Select(-1);
}

void Menu::OnCancel(Component*) {
    if (capture == this) Dismiss();
}

bool Menu::OnRightButtonDown(std::int32_t x, std::int32_t y) {
    if (capture == this) Dismiss();
    return Container::OnRightButtonDown(x, y);
}

bool Menu::OnLeftButtonUp(std::int32_t x, std::int32_t y) {
    if (capture != this) return Container::OnLeftButtonUp(x, y);
    // Let go before the sub-menus are asked, because Select does not release the bar's capture.
    capture = nullptr;
    const std::int32_t ax = GetAbsoluteX(), ay = GetAbsoluteY();
    for (std::int32_t i = 0; i < subMenus.Count(); ++i) {
        SubMenu* sub = GetSubMenu(i);
        if (!sub || !sub->visible) continue;
        if (sub->OnLeftButtonUp(x + ax - sub->GetAbsoluteX(), y + ay - sub->GetAbsoluteY())) return true;
    }
    // No sub-menu took the release, so the open ones close and it is handled as ordinary input; a
    // button clicked by it can take the capture again through OnClick.
    Dismiss();
    return Container::OnLeftButtonUp(x, y);
}

void Menu::Track() {
    const std::int32_t px = pointerX - GetAbsoluteX(), py = pointerY - GetAbsoluteY();
    std::int32_t tracked = -1;
    // A resting pointer is ignored once an entry is highlighted; otherwise it would pull the focus
    // back each frame and the pad could not move along the bar.
    if (!highlight.visible || pointerDeltaX != 0 || pointerDeltaY != 0) {
        for (std::int32_t i = 0; i < items.Count() && tracked < 0; ++i) {
            Button* b = GetItem(i);
            if (px >= b->x && px < b->x + b->width && py >= b->y && py < b->y + b->height) {
                // Only a new entry takes the focus: the focus raises the menu's window, which
                // would otherwise cover the open sub-menu at every move along the entry.
                if (focus != b) b->RequestFocus();
                tracked = i;
            }
        }
    }
    // Falls back to the focused entry, which is how the pad selects. Focus inside a sub-menu is
    // not in the list, so the open menu stays as it is.
    if (tracked < 0) tracked = items.Find(focus);
    if (tracked < 0) return;
    Button* entry = GetItem(tracked);
    SubMenu* sub = GetSubMenu(tracked);
    if (sub && !sub->visible) {
        const std::int32_t mx = GetAbsoluteX(), my = GetAbsoluteY();
        std::int32_t sx, sy;
        if (!vertical) {
            sx = entry->GetAbsoluteX();
            // Opens away from the nearer screen edge. On a screen 720 high, a bar at 0 with height
            // 16 opens at 16; one at 700 opens a sub-menu of height 100 at 600. A vertical menu
            // does the same sideways.
            sy = my < screenHeight / 2 ? my + height : my - sub->height;
        } else {
            sx = mx < screenWidth / 2 ? mx + width : mx - sub->width;
            sy = entry->GetAbsoluteY();
        }
        OpenAt(sub, sx, sy);
    }
    highlight.x = entry->x + 2;
    highlight.y = entry->y + 2;
    highlight.SetSize(entry->width - 4, entry->height - 4);
    highlight.visible = true;
    BringToFront(&highlight);
    for (std::int32_t i = 0; i < subMenus.Count(); ++i) {
        SubMenu* other = GetSubMenu(i);
        // Leaves at most the tracked entry's sub-menu open.
        if (i != tracked && other && other->visible) other->SetOpen(false);
    }
}

void Menu::Update() {
    // Hiding the highlight when not tracking also makes the next Track test the pointer at once,
    // even if it has not moved.
    if (capture == this)
        Track();
    else
        highlight.visible = false;
    Container::Update();
}

}  // namespace Varn::Kiva::Util::Chervil
