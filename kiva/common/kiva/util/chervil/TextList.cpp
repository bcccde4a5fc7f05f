/*
 * Keeps a column of text entries with a highlight bar each, and builds a scrolling list and a
 * drop-down box on it. Mouse, pad and outside calls all select through TextList::SelectById, which
 * moves the highlight and tells the listeners. The scrolling list passes such a report on under
 * its own name; the combo box takes it as the choice that closes its pop-up. The combo box lends
 * the capture to the pop-up while it is open, and `open` decides which reports it acts on.
 */
#include <kiva/util/chervil/TextList.h>

#include <kiva/util/chervil/Desktop.h>

#include <algorithm>

namespace Varn::Kiva::Util::Chervil {

namespace {
constexpr Colour kWhite{0xFF, 0xFF, 0xFF, 0xFF};
constexpr Colour kHighlight{0x00, 0x00, 0xC0, 0xA0};
constexpr std::int32_t kFlatStyle = 2;

// The component itself counts as inside, and a null `inner` gives false.
bool Within(const Component* inner, const Component* outer) {
    for (const Component* c = inner; c; c = c->parent)
        if (c == outer) return true;
    return false;
}
}  // namespace

// ---- TextList ----

TextList::TextList() { focusable = true; }

// Entry i in `items` belongs to bar i in `highlights`, and both are children of the list. A first
// entry 60 x 20 goes to (2, 2) and makes the list 64 x 24; a second one 40 x 20 goes to y = 24 and
// the list becomes 64 x 46.
Text* TextList::AddItem(const char* text, std::int32_t id) {
    Text* entry = new Text();
    if (!entry) return nullptr;
    Frame* bar = new Frame();
    if (!bar || !entry->SetText(text)) {
        delete bar;
        delete entry;
        return nullptr;
    }
    entry->id = id;
    std::int32_t right = 2, bottom = 2;
    for (std::int32_t i = 0; i < items.Count(); ++i) {
        const Text* e = GetItem(i);
        right = std::max(right, e->x + 2 + e->width);
        bottom = std::max(bottom, e->y + 2 + e->height);
    }
    entry->x = 2;
    entry->y = bottom;
    const std::int32_t w = std::max(right, entry->width + 4);
    const std::int32_t h = bottom + 2 + entry->height;
    bar->visible = false;
    bar->x = entry->x;
    bar->y = entry->y;
    bar->SetSize(w - 2 - 2, entry->height);
    bar->colour = kHighlight;
    bar->style = kFlatStyle;
    // All four appends or none: a half-added entry would break the index pairing.
    if (!items.Append(entry, "list entries")) {
        delete bar;
        delete entry;
        return nullptr;
    }
    if (!highlights.Append(bar, "list bars")) {
        items.EraseAt(items.Count() - 1);
        delete bar;
        delete entry;
        return nullptr;
    }
    if (!AddOwned(bar)) {
        items.EraseAt(items.Count() - 1);
        highlights.EraseAt(highlights.Count() - 1);
        delete bar;
        delete entry;
        return nullptr;
    }
    if (!AddOwned(entry)) {
        items.EraseAt(items.Count() - 1);
        highlights.EraseAt(highlights.Count() - 1);
        // The list already owns the bar here, so it leaves through Remove; the entry was not taken
        // and is deleted directly.
        Remove(bar);
        delete entry;
        return nullptr;
    }
    for (std::int32_t i = 0; i < highlights.Count(); ++i) {
        Frame* b = Bar(i);
        b->SetSize(w - b->x - 2, b->height);
    }
    SetSize(w, h);
    return entry;
}

void TextList::Clear() {
    while (items.Count()) {
        Text* entry = GetItem(0);
        Frame* bar = Bar(0);
        // The arrays let go first, so they never hold a pointer to a removed component.
        items.EraseAt(0);
        highlights.EraseAt(0);
        Remove(bar);
        Remove(entry);
    }
    SetSize(1, 1);
}

// A visible bar is the only record of a selection; with several visible the first one counts.
std::int32_t TextList::GetSelectedIndex() const {
    for (std::int32_t i = 0; i < highlights.Count(); ++i)
        if (Bar(i)->visible) return i;
    return -1;
}

void TextList::Unhighlight(std::int32_t index) {
    Bar(index)->visible = false;
    GetItem(index)->colour = {std::uint8_t(savedColour[0]), std::uint8_t(savedColour[1]),
                              std::uint8_t(savedColour[2]), std::uint8_t(savedColour[3])};
}

void TextList::ClearSelection() {
    for (std::int32_t i = 0; i < highlights.Count(); ++i)
        if (Bar(i)->visible) Unhighlight(i);
}

// The first entry with the id is taken, so a later one sharing it cannot be reached. An unknown id
// leaves the selection as it is and reports nothing.
void TextList::SelectById(std::int32_t id) {
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < items.Count() && index < 0; ++i)
        if (GetItem(i)->id == id) index = i;
    if (index < 0) return;
    reselected = false;
    if (singleSelection) {
        std::int32_t lastHidden = -1;
        for (std::int32_t i = 0; i < highlights.Count(); ++i) {
            if (!Bar(i)->visible) continue;
            // The old highlight goes before the new colour is saved below. When the same entry is
            // chosen again, savedColour would otherwise take the highlight's white as the entry's
            // own colour.
            Unhighlight(i);
            lastHidden = i;
        }
        reselected = lastHidden == index;
    }
    Frame* bar = Bar(index);
    bar->visible = !bar->visible;
    Text* entry = GetItem(index);
    savedColour[0] = entry->colour.r;
    savedColour[1] = entry->colour.g;
    savedColour[2] = entry->colour.b;
    savedColour[3] = entry->colour.a;
    entry->colour = kWhite;
    // With singleSelection and this flag, the first choice of an entry only highlights it and the
    // second reports it.
    if (notifyOnReselectOnly && !reselected) return;
    for (std::int32_t i = 0; i < listeners.Count(); ++i) listeners.At(i)->OnAction(this, id);
}

void TextList::SelectByText(const char* text) {
    if (!text || !*text) return;
    for (std::int32_t i = 0; i < items.Count(); ++i) {
        if (GetItem(i)->text.Equals(text)) {
            // Goes by id, so listeners hear of it as of a click, and with repeated ids the first
            // entry having that id is highlighted.
            SelectById(GetItem(i)->id);
            return;
        }
    }
}

bool TextList::OnLeftButtonDown(std::int32_t x, std::int32_t y) {
    if (x >= 0 && x < width) {
        for (std::int32_t i = 0; i < items.Count(); ++i) {
            const Text* e = GetItem(i);
            // A row takes the whole list width and the gap of 2 below it: a 20 high entry at y = 2
            // answers for 2 to 23, and the next begins at 24.
            if (e->y <= y && y < e->y + e->height + 2) {
                SelectById(e->id);
                return true;
            }
        }
    }
    return Container::OnLeftButtonDown(x, y);
}

void TextList::Update() {
    // Focus without a selection picks an end of the list: the first entry when the pointer is
    // above the middle one or within its top 4 units, else the last. The selection then stops this
    // from repeating at each Update.
    if (focus == this && items.Count() && GetSelectedIndex() < 0) {
        const Text* middle = GetItem(items.Count() / 2);
        Text* pick = pointerY < middle->GetAbsoluteY() + 4 ? GetItem(0) : GetItem(items.Count() - 1);
        SelectById(pick->id);
        WarpPointerTo(pick);
    }
    if (highlights.Count()) {
        const Frame* first = Bar(0);
        // The width may have been set from outside. Checking the first bar is enough, since all
        // bars share the same x and are resized together.
        if (first->width != width - first->x - 2) {
            for (std::int32_t i = 0; i < highlights.Count(); ++i) {
                Frame* b = Bar(i);
                b->SetSize(width - b->x - 2, b->height);
            }
        }
    }
    Container::Update();
}

void TextList::OnDirectionRepeat(std::int32_t direction) {
    const std::int32_t i = GetSelectedIndex();
    if (i >= 0 && (direction == 1 || direction == 3)) {
        // Entries run downwards, so 1 goes to the entry above and 3 to the one below.
        const std::int32_t next = direction == 1 ? i - 1 : i + 1;
        if (next >= 0 && next < items.Count()) {
            Text* entry = GetItem(next);
            SelectById(entry->id);
            WarpPointerTo(entry);
            return;
        }
        // Past either end the selection is dropped and the direction goes to the base class; with
        // no selection left, Update can pick an end afresh when the focus is here.
        ClearSelection();
    }
    Component::OnDirectionRepeat(direction);
}

void TextList::OnDecideRepeat() {
    const std::int32_t i = GetSelectedIndex();
    if (i < 0) {
        // This reaches only an entry whose id is -1; without one nothing happens.
        SelectById(-1);
        return;
    }
    // An entry with id 0 is not confirmed by the decide button.
    const std::int32_t id = GetItem(i)->id;
    // Choosing the selected entry again counts as a reselection under singleSelection, so it is
    // reported even with notifyOnReselectOnly.
    if (id != 0) SelectById(id);
}

// ---- ScrollTextListBox ----

ScrollTextListBox::ScrollTextListBox() {
    content.Add(&list);
    list.AddActionListener(this);
}

void ScrollTextListBox::OnAction(Component* source, std::int32_t value) {
    // Outer listeners get this box as the source, not the inner list.
    if (source != &list) return;
    for (std::int32_t i = 0; i < listeners.Count(); ++i) listeners.At(i)->OnAction(this, value);
}

// ---- ComboBox ----

ComboBox::ComboBox() {
    popup.SetTitleBarVisible(false);
    popup.resizable = false;
    popup.SetSize(100, 100);
    popup.autoSize = true;
    popup.AddWindowListener(this);
    popupBox.x = popupBox.y = 2;
    popupBox.SetSize(96, 96);
    popup.client.Add(&popupBox);
    list.SetSize(96, 96);
    popupBox.content.Add(&list);
    list.AddActionListener(this);
    // The box listens to itself: its own press arrives in OnAction with `this` as the source and
    // opens the pop-up.
    AddActionListener(this);
    SetLabel(" ");
}

void ComboBox::SetSelectedId(std::int32_t id) {
    // While the pop-up is closed, OnAction ignores the list's report, so only the label changes
    // and selectionListeners hear nothing. While it is open, this acts as a choice and closes it.
    list.SelectById(id);
    const Text* entry = list.GetItem(list.GetSelectedIndex());
    if (entry && entry->GetText()) SetLabel(entry->GetText());
}

// Capture back, pop-up off the desktop, closed. A focus left inside the pop-up would keep
// the pad on a list no longer on screen, so it comes back to the combo box.
void ComboBox::Dismiss() {
    // Only a capture still held by the pop-up is handed back; one taken by another component
    // meanwhile stays. `open` is left to the callers.
    if (capture == &popup) capture = savedCapture;
    savedCapture = nullptr;
    if (desktop) desktop->Remove(&popup);
    if (Within(focus, &popup)) RequestFocus();
}

void ComboBox::OnAction(Component* source, std::int32_t value) {
    if (source == this && !open) {
        // Told first, so entries they add or change are there when the label is looked up.
        for (std::int32_t i = 0; i < openListeners.Count(); ++i) openListeners.At(i)->OnClick(this);
        // The label's entry is shown selected without reporting a choice.
        list.RemoveActionListener(this);
        list.SelectByText(label.GetText());
        list.AddActionListener(this);
        savedCapture = capture;
        const std::int32_t ax = GetAbsoluteX(), ay = GetAbsoluteY();
        // The pop-up hangs below the box. If it would pass the right edge it goes left of the box,
        // and if it would pass the bottom its lower edge lines up with the box's: on a 480 high
        // screen, a 20 high box at y = 450 puts a 100 high pop-up at 370.
        std::int32_t px = ax, py = ay + height;
        if (px + popup.width > screenWidth) px = ax - popup.width;
        if (py + popup.height > screenHeight) py = ay + height - popup.height;
        popup.x = px;
        popup.y = py;
        // A pad cancel closed it last time: it may open again.
        popup.closed = false;
        // The capture moves only once the desktop has taken the pop-up; after a refusal the box
        // stays closed and the capture is untouched.
        if (!desktop || !desktop->Add(&popup)) {
            savedCapture = nullptr;
            return;
        }
        capture = &popup;
        open = true;
        return;
    }
    if (source == &list && open) {
        const Text* entry = list.GetItem(list.GetSelectedIndex());
        SetLabel(entry && entry->GetText() ? entry->GetText() : "");
        const std::int32_t chosen = entry ? entry->id : -1;
        Dismiss();
        for (std::int32_t i = 0; i < selectionListeners.Count(); ++i) selectionListeners.At(i)->OnAction(this, chosen);
        // Cleared after the reports, so a press of this box raised by a listener does not open the
        // pop-up again in the middle of them.
        open = false;
    }
}

void ComboBox::OnWindowEvent(Window* window, std::int32_t code, std::int32_t) {
    if (window != &popup || !open) return;
    // Both events cancel: the label stays and selectionListeners are not told.
    if (code != kWindowRightDown && code != kWindowClosed) return;
    Dismiss();
    open = false;
}

}  // namespace Varn::Kiva::Util::Chervil
