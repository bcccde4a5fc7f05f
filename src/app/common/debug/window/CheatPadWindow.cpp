/*
 * Builds the debug pad window: a selector for two pads above a row of columns of check boxes. The
 * constructor does all the work, preparing every box first and then dealing them in index order
 * into column panels. The boxes are members, while the panels are created here and handed to their
 * parents.
 */
#include <app/common/debug/window/CheatPadWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <kiva/util/chervil/Layout.h>

#include <cstdio>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

// The order matters: a name's index is its box's index, and the constructor cuts the columns by
// that index.
const char* const CheatPadWindow::kButtonNames[kButtons] = {
    "LeftUp", "LeftDown",  "LeftLeft", "LeftRight", "RightUp", "RightDown", "RightLeft",
    "RightRight", "L1",    "L2",       "L3",        "R1",      "R2",        "R3",
    "Select",  "Start",    "LeftTriggerShallow",    "LeftTriggerDeep",      "RightTriggerShallow",
    "RightTriggerDeep"};

CheatPadWindow::CheatPadWindow() {
    SetTitle(shiftJis("デバッグパッド"));
    SetLayout(Chervil::BoxLayout(1, 5));
    SetSize(200, 150);
    for (std::int32_t i = 0; i < 2; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "Pad%d", i + 1);
        pad.list.AddItem(text, i);
    }
    pad.SetSelectedId(0);
    client.Add(&pad);

    for (std::int32_t i = 0; i < kButtons; ++i) {
        buttons[i].SetText(kButtonNames[i]);
        buttons[i].SetTicked(false);
        buttons[i].AddActionListener(this);
    }
    auto* outer = new Chervil::Panel();
    if (!outer) return;
    outer->SetLayout(Chervil::BoxLayout(0, 5));
    // Columns of 4, 4, 3, 3 and 2 boxes; indices 16-19 stay out of the window.
    static const std::int32_t kColumnEnds[5] = {4, 8, 11, 14, 16};
    std::int32_t next = 0;
    for (std::int32_t end : kColumnEnds) {
        auto* column = new Chervil::Panel();
        if (!column) break;
        column->SetLayout(Chervil::BoxLayout(1, 5));
        // next is not reset between columns, so each goes on where the last one ended: the first
        // takes boxes 0-3, the second 4-7, the third 8-10.
        for (; next < end; ++next) column->AddChild(&buttons[next]);
        // A refused column is deleted, which leaves its boxes unplaced but still members of the
        // window.
        if (!outer->AddChildOwned(column)) delete column;
    }
    if (!client.AddOwned(outer)) delete outer;
}

}  // namespace vireo::debug
