/*
 * Ties two controls to two global camera settings: the constructor copies the settings into the
 * controls, and OnAction tells the controls apart by source and writes the changed one back.
 */
#include <app/common/debug/window/SnsCameraWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <app/common/gui/product/tarka/common/SnsCameraSettings.h>
#include <kiva/util/chervil/Layout.h>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

SnsCameraWindow::SnsCameraWindow() {
    SetTitle(shiftJis("SNSカメラ設定"));
    SetLayout(Chervil::BoxLayout(1, 5));
    SetSize(200, 150);
    debugDraw.SetText(shiftJis("デバッグ描画"));
    // Set before the listener is added, so taking over the stored flag cannot come back through
    // OnAction.
    debugDraw.SetTicked(gui::snsCameraDebugDraw != 0);
    debugDraw.AddActionListener(this);
    client.Add(&debugDraw);

    auto* row = new Chervil::Panel();
    if (!row) return;
    row->SetLayout(Chervil::BoxLayout(0, 1));
    if (auto* label = new Chervil::Text(shiftJis("初期注視点")); label && !row->AddChildOwned(label)) delete label;
    row->AddChild(&target);
    // Each id equals the entry's position. The setting is stored as an id but looked up below as a
    // position, so 1 must find the entry with id 1.
    target.list.AddItem(shiftJis("フィールドのまま"), 0);
    target.list.AddItem(shiftJis("プレイヤーのhip骨"), 1);
    // The entry at the setting's index; none for -1.
    if (Chervil::Text* entry = target.list.GetItem(gui::snsCameraTargetSetting)) target.SetSelectedId(entry->id);
    target.AddSelectionListener(this);
    if (!client.AddOwned(row)) delete row;
}

void SnsCameraWindow::OnAction(Chervil::Component* source, std::int32_t value) {
    if (source == &target) {
        gui::snsCameraTargetSetting = value;  // the chosen entry's value, -1 for none
    } else if (source == &debugDraw) {
        // The tick is read from the box itself; value matters only for the choice list.
        gui::snsCameraDebugDraw = debugDraw.IsTicked() ? 1 : 0;
    }
}

}  // namespace vireo::debug
