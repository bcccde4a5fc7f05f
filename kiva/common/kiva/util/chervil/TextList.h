// A column of selectable text entries with ids, a scroll box holding one, and a combo box:
// a button showing the chosen entry that opens a borderless pop-up list of the choices.
#pragma once
#include <kiva/util/chervil/Component.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/ScrollBar.h>
#include <kiva/util/chervil/Window.h>

namespace Varn::Kiva::Util::Chervil {

class TextList : public Container {
public:
    TextList();

    // The new entry below the others (null, nothing changed, without memory).
    Text* AddItem(const char* text, std::int32_t id);
    // Deletes every entry and bar; the list becomes 1 x 1.
    void Clear();
    std::int32_t GetSelectedIndex() const;
    void ClearSelection();
    // The first entry with the id; nothing without one. Tells the listeners unless only
    // reselections are wanted and this was none.
    void SelectById(std::int32_t id);
    void SelectByText(const char* text);
    bool AddActionListener(ActionEvent* listener) { return listeners.Add(listener); }
    void RemoveActionListener(ActionEvent* listener) { listeners.Remove(listener); }
    std::int32_t GetItemCount() const { return items.Count(); }
    Text* GetItem(std::int32_t index) const {
        return index >= 0 && index < items.Count() ? static_cast<Text*>(items.At(index)) : nullptr;
    }

    bool OnLeftButtonDown(std::int32_t x, std::int32_t y) override;
    void Update() override;
    void OnDirectionRepeat(std::int32_t direction) override;
    void OnDecideRepeat() override;
    void DrawFocus() override {}

    Detail::ListenerList<ActionEvent> listeners;
    Detail::PointerArray items;       // Text, owned children
    Detail::PointerArray highlights;  // Frame, owned children, one per entry
    bool singleSelection = true;
    bool reselected = false;
    bool notifyOnReselectOnly = false;
    std::int32_t savedColour[4] = {0, 0, 0, 0};  // R, G, B, A of the last selected entry

private:
    Frame* Bar(std::int32_t index) const { return static_cast<Frame*>(highlights.At(index)); }
    void Unhighlight(std::int32_t index);
};

class ScrollTextListBox : public ScrollBox, public ActionEvent {
public:
    ScrollTextListBox();
    Text* AddItem(const char* text, std::int32_t id) { return list.AddItem(text, id); }
    bool AddActionListener(ActionEvent* listener) { return listeners.Add(listener); }
    // From the inner list: told on as (box, value).
    void OnAction(Component* source, std::int32_t value) override;

    TextList list;
    Detail::ListenerList<ActionEvent> listeners;
};

class ComboBox : public Button, public ActionEvent, public WindowEvent {
public:
    ComboBox();

    // Selects quietly and shows the entry's text as the label.
    void SetSelectedId(std::int32_t id);
    bool AddSelectionListener(ActionEvent* listener) { return selectionListeners.Add(listener); }
    bool AddOpenListener(ClickEvent* listener) { return openListeners.Add(listener); }
    bool IsOpen() const { return open; }

    // From its own button: opens. From the list while open: the choice.
    void OnAction(Component* source, std::int32_t value) override;
    // A right press in the open pop-up, or the pop-up closed by a pad cancel: dismissed.
    void OnWindowEvent(Window* window, std::int32_t code, std::int32_t id) override;

    Window popup;  // never owned by the desktop
    ScrollBox popupBox;
    TextList list;
    Component* savedCapture = nullptr;  // not owned
    bool open = false;
    Detail::ListenerList<ActionEvent> selectionListeners;
    Detail::ListenerList<ClickEvent> openListeners;

private:
    // Capture back, pop-up off the desktop; `open` is the caller's.
    void Dismiss();
};

}  // namespace Varn::Kiva::Util::Chervil
