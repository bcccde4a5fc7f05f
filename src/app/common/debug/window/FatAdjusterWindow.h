// An engine actor's fat adjustment ("FatControl [<name>]"): the model's fat scale, the fat
// adjuster's weight and channel flags, a box that forces channel 0 to full weight every
// update, and the eight arm angles the adjuster bends by, in whole degrees. The window does
// not own the actor: it closes itself in the first update that finds the actor gone, and
// every action first checks that the actor is still in the world.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/NumericUpDown.h>
#include <kiva/util/chervil/Window.h>

namespace vireo::debug {

class FatAdjusterWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    static constexpr std::int32_t kAngles = 8;
    // Control i (rows top to bottom: left upper arm x, y, z, left forearm z, right upper arm
    // x, y, z, right forearm z) edits this index of FatAdjuster::maximumAngles.
    static const std::int32_t kAngleIndex[kAngles];

    explicit FatAdjusterWindow(EngineActor* actor);
    void Update() override;
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;

    EngineActor* actor;  // not owned
    ::Varn::Kiva::Util::Chervil::Text weightText;
    ::Varn::Kiva::Util::Chervil::Text enableText;
    ::Varn::Kiva::Util::Chervil::NumericFloatUpDown fatScale;
    ::Varn::Kiva::Util::Chervil::CheckBox forceAdjust;
    ::Varn::Kiva::Util::Chervil::NumericIntUpDown angles[kAngles];
};

}  // namespace vireo::debug
