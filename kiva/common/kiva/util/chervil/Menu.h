// Menus: a strip of buttons in a row or a column whose entries may open sub-menus, borderless
// pop-up windows on the desktop listing further entries with optional tick marks and
// sub-menus of their own. While a sub-menu is open the menu holds the capture and follows the
// pointer. Choices are reported as ids to ActionEvent listeners; -1 tells a dismissal.
#pragma once
#include <kiva/util/chervil/Component.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/Window.h>

namespace Varn::Kiva::Util::Chervil {

class Menu;
class SubMenu;

// Called once per choosable entry before and after a sub-menu opens (to set its ticks).
class SubMenuListener {
public:
    virtual ~SubMenuListener() = default;
    virtual void OnBeforeOpen(SubMenu*, std::int32_t) {}
    virtual void OnAfterOpen(SubMenu*, std::int32_t) {}
};

class SubMenu : public Window {
public:
    // Borderless, fixed-size edges, 16 x 12, sizing itself to its entries, hidden.
    SubMenu();
    // Deletes its child sub-menus first, so none stays on the desktop pointing back here.
    ~SubMenu() override;

    // A label below the previous entry, optionally with a tick mark left of it and a child
    // sub-menu (closed, owned by the desktop, with this one's listeners). Ids: >= 0 can be
    // chosen, -1 is highlighted only, below -1 a separator line. The child, or null (also
    // when the entry was refused for want of memory, with one log line).
    SubMenu* AddEntry(const char* label, std::int32_t id, bool withTick, bool withChild);
    void SetOpen(bool open);
    bool IsOpen() const { return visible; }
    void SetTicked(std::int32_t index, bool ticked);
    bool IsTicked(std::int32_t index) const;
    // Tells the listeners, then closes this sub-menu and every one that led to it.
    void Select(std::int32_t id);
    void RemoveAllItems();
    // Here and in every child sub-menu, recursively.
    void AddItemListener(ActionEvent* listener);
    void AddOpenListener(SubMenuListener* listener);
    std::int32_t GetEntryCount() const { return entries.Count(); }
    Text* GetEntry(std::int32_t index) const { return static_cast<Text*>(At(entries, index)); }
    SubMenu* GetChild(std::int32_t index) const { return static_cast<SubMenu*>(At(children, index)); }
    Text* GetTickMark(std::int32_t index) const { return static_cast<Text*>(At(tickMarks, index)); }

    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    bool OnRightButtonDown(std::int32_t x, std::int32_t y) override;
    void OnCancelRepeat() override;
    void OnClick(Component* source) override;
    void Update() override;

    Frame highlight;
    Detail::ListenerList<ActionEvent> itemListeners;
    Detail::ListenerList<SubMenuListener> openListeners;
    Detail::PointerArray entries;    // Text, owned by the client area
    Detail::PointerArray children;   // SubMenu or null, owned by the desktop
    Detail::PointerArray tickMarks;  // Text or null, owned by the client area
    SubMenu* parentMenu = nullptr;
    Menu* ownerMenu = nullptr;  // the menu whose entry opens this one; null for a child

private:
    friend class Menu;
    static void* At(const Detail::PointerArray& list, std::int32_t index) {
        return index >= 0 && index < list.Count() ? list.At(index) : nullptr;
    }
    // The entry (of the parent sub-menu or of the menu) that opens this one; null for none.
    Component* Opener() const;
    void Flip(std::int32_t index);
    void Fit();
    void Hover();
};

class Menu : public Container, public ClickEvent {
public:
    Menu();
    // Takes its sub-menus off the desktop.
    ~Menu() override;

    // A button with the label and id after the last entry; with withSubMenu a sub-menu on the
    // desktop that the entry opens. The sub-menu, or null.
    SubMenu* AddItem(const char* label, std::int32_t id, bool withSubMenu);
    void SetVertical(std::int32_t value);
    void RemoveAllItems();
    void AddItemListener(ActionEvent* listener);
    void AddOpenListener(SubMenuListener* listener);
    std::int32_t GetItemCount() const { return items.Count(); }
    Button* GetItem(std::int32_t index) const {
        return index >= 0 && index < items.Count() ? static_cast<Button*>(items.At(index)) : nullptr;
    }
    SubMenu* GetSubMenu(std::int32_t index) const {
        return index >= 0 && index < subMenus.Count() ? static_cast<SubMenu*>(subMenus.At(index)) : nullptr;
    }

    void OnClick(Component* source) override;
    void OnCancel(Component* source) override;
    bool OnRightButtonDown(std::int32_t x, std::int32_t y) override;
    bool OnLeftButtonUp(std::int32_t x, std::int32_t y) override;
    void Update() override;

    Frame highlight;
    Detail::PointerArray items;     // Button, owned children
    Detail::PointerArray subMenus;  // SubMenu or null, owned by the desktop
    Detail::ListenerList<ActionEvent> itemListeners;
    Detail::ListenerList<SubMenuListener> openListeners;
    std::int32_t vertical = 0;

private:
    friend class SubMenu;
    void Layout();
    void Track();
    // Every open sub-menu is dismissed (it tells -1) and the tracking ends.
    void Dismiss();
};

}  // namespace Varn::Kiva::Util::Chervil
