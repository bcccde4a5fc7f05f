/*
 * Keeps a column of controls and one actor in step, in both directions. Update pulls the model's
 * fat scale and the adjuster's angles into the controls, and OnAction pushes a changed control
 * back, with degrees turned into radians. Both look up the model and the adjuster anew on each
 * call and skip whichever is absent. Control i stands for adjuster angle kAngleIndex[i] on both
 * paths, so the row table, the control array and the index table must keep the same order.
 */
#include <app/common/debug/window/FatAdjusterWindow.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/FatAdjuster.h>
#include <kiva/util/chervil/Layout.h>

#include <cmath>
#include <cstdio>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

namespace {
constexpr float kPi = 3.1415927f;
// Half a degree in radians (0.5 * pi / 180): Update leaves an angle control alone while it differs
// by less than this.
constexpr float kHalfDegree = 0.008726646f;

// A row: the label, then the control.
void AddRow(Chervil::Container& client, const char* label, Chervil::Component* control) {
    // The row and its label are made on the heap and handed to their containers, and deleted here
    // if a container refuses them. The control is a member of the window, so it goes in through
    // AddChild and not AddChildOwned.
    auto* row = new Chervil::Panel();
    if (!row) return;
    row->SetLayout(Chervil::BoxLayout(0, 1));
    if (auto* text = new Chervil::Text(label); text && !row->AddChildOwned(text)) delete text;
    row->AddChild(control);
    if (!client.AddOwned(row)) delete row;
}

void AddHeading(Chervil::Container& client, const char* label) {
    if (auto* text = new Chervil::Text(label); text && !client.AddOwned(text)) delete text;
}
}  // namespace

// The adjuster keeps both forearms last, while the rows put each forearm under its upper arm: row
// 3 (left forearm z) edits angle 6, and row 4 (right upper arm x) edits angle 3.
const std::int32_t FatAdjusterWindow::kAngleIndex[kAngles] = {0, 1, 2, 6, 3, 4, 5, 7};

FatAdjusterWindow::FatAdjusterWindow(EngineActor* actor) : actor(actor) {
    char title[160];
    std::snprintf(title, sizeof title, "FatControl [%s]", actor ? actor->GetName() : "");
    SetTitle(title);
    SetSize(160, 96);
    SetLayout(Chervil::BoxLayout(1, 1));

    // These two texts stand until an update finds an adjuster and writes its figures over them.
    weightText.SetText("Fat Weight");
    enableText.SetText("Fat Enable");
    client.Add(&weightText);
    client.Add(&enableText);
    fatScale.minimum = 0.0f;
    fatScale.maximum = 1.0f;
    fatScale.smallStep = 0.01f;
    fatScale.largeStep = 0.1f;
    fatScale.SetValue(0.0f);
    fatScale.AddActionListener(this);
    AddRow(client, "Fat Scale", &fatScale);
    forceAdjust.SetText("Force Adjust");
    client.Add(&forceAdjust);

    struct Row {
        const char* heading;  // null: under the last heading
        const char* label;
    };
    static const Row kRows[kAngles] = {{"Left Uparm", " RotX"},  {nullptr, " RotY"}, {nullptr, " RotZ"},
                                       {"Left Foarm", " RotZ"},  {"Right Uparm", " RotX"},
                                       {nullptr, " RotY"},       {nullptr, " RotZ"}, {"Right Foarm", " RotZ"}};
    // Here i picks the label, the control and, through kAngleIndex, the adjuster's angle, so
    // moving a row means changing that table too.
    for (std::int32_t i = 0; i < kAngles; ++i) {
        Chervil::NumericIntUpDown& control = angles[i];
        control.minimum = -180;
        control.maximum = 180;
        control.smallStep = 1;
        control.largeStep = 10;
        control.SetValue(0);
        control.AddActionListener(this);
        if (kRows[i].heading) AddHeading(client, kRows[i].heading);
        AddRow(client, kRows[i].label, &control);
    }
}

void FatAdjusterWindow::Update() {
    if (!isActorInWorld(actor)) {
        Close();
        return;
    }
    if (auto* model = actor->GetModelObject()) {
        if (model->GetFatScale() != fatScale.GetValue()) fatScale.SetValue(model->GetFatScale());
    }
    if (animation::FatAdjuster* adjuster = findFatAdjuster(actor)) {
        char text[64];
        std::snprintf(text, sizeof text, "Fat Weight %f", double(adjuster->getWeight()));
        weightText.SetText(text);
        std::snprintf(text, sizeof text, "Fat Enable %d,%d", adjuster->isChannelActive(0) ? 1 : 0,
                      adjuster->isChannelActive(1) ? 1 : 0);
        enableText.SetText(text);
        // Repeated in each update while the box is ticked; clearing the box only ends the calls
        // and puts no earlier weight back. The weight text above was read before this call.
        if (forceAdjust.IsTicked()) adjuster->setWeight(0, 1.0f, 0.0f);
        for (std::int32_t i = 0; i < kAngles; ++i) {
            const float angle = adjuster->maximumAngles()[kAngleIndex[i]];
            const float shown = float(angles[i].GetValue()) * kPi / 180.0f;
            // The control holds whole degrees, so smaller differences must not count as a change.
            // The cast cuts toward zero: 0.6 rad is 34.38 degrees, so a control at 0 takes 34, is
            // then 0.38 degrees off, and is left alone from there on.
            if (std::fabs(angle - shown) >= kHalfDegree) angles[i].SetValue(std::int32_t(angle * 180.0f / kPi));
        }
    }
    Window::Update();
}

void FatAdjusterWindow::OnAction(Chervil::Component* source, std::int32_t) {
    // A press handled earlier in this toolkit update may come after the actor left the world.
    if (!isActorInWorld(actor)) return;
    if (source == &fatScale) {
        if (auto* model = actor->GetModelObject()) model->SetFatScale(fatScale.GetValue());
        return;
    }
    for (std::int32_t i = 0; i < kAngles; ++i) {
        if (source != &angles[i]) continue;
        // Whole degrees become radians, 90 giving about 1.5708. The next update reads this back
        // within half a degree, so the control keeps the number entered.
        if (animation::FatAdjuster* adjuster = findFatAdjuster(actor))
            adjuster->setMaximumAngle(kAngleIndex[i], float(angles[i].GetValue()) * kPi / 180.0f);
        return;
    }
}

}  // namespace vireo::debug
