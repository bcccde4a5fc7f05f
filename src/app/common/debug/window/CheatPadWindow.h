// The debug pad window ("デバッグパッド"): a pad selector and one check box per pad button. The
// boxes are built and listened to but act on nothing yet; the four trigger boxes are made and
// not placed.
#pragma once
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

namespace vireo::debug {

class CheatPadWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    static constexpr std::int32_t kButtons = 20;
    static const char* const kButtonNames[kButtons];

    CheatPadWindow();
    void OnAction(::Varn::Kiva::Util::Chervil::Component*, std::int32_t) override {}

    ::Varn::Kiva::Util::Chervil::ComboBox pad;
    ::Varn::Kiva::Util::Chervil::CheckBox buttons[kButtons];
};

}  // namespace vireo::debug
