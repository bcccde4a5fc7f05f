// The photo camera's settings window ("SNSカメラ設定"): a debug-drawing box and the choice of
// where the photo camera first looks. It reads the two settings when built and writes them
// when a control changes; several may be open, each showing the values of its opening.
#pragma once
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

namespace vireo::debug {

class SnsCameraWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    SnsCameraWindow();
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;

    ::Varn::Kiva::Util::Chervil::CheckBox debugDraw;
    ::Varn::Kiva::Util::Chervil::ComboBox target;
};

}  // namespace vireo::debug
