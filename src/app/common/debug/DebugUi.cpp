#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/DebugUi.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <kiva/util/inputdevice/Mouse.h>

namespace vireo {

io::HidCallback* makeDebugMenuHidInterface() { return new DebugMenuHidInterface(); }

namespace debug {
namespace {
bool gDebugUiReady = false;
}

bool initDebugUi() {
    if (gDebugUiReady) return true;
    auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    if (!configuration) return false;
    ::Varn::Kiva::Util::InputDevice::Mouse::Initialize(std::int64_t(reinterpret_cast<std::intptr_t>(configuration->window)));
    ::Varn::Kiva::Util::Chervil::SetDisplaySize(configuration->screenWidth, configuration->screenHeight);
    auto* background = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Util.Chervil")) BackgroundScreenWindow();
    ::Varn::Kiva::Util::Chervil::GetRootContainer().Add(background);
    gDebugUiReady = true;
    return true;
}

void updateDebugUi(std::uint32_t ticks) {
    if (!gDebugUiReady) return;
    ::Varn::Kiva::Util::Chervil::Update(float(ticks) * 60.0f / 300000.0f);
    ::Varn::Kiva::Util::InputDevice::Mouse::updateMouse();
}

namespace testing {
void resetDebugUi() {
    gDebugUiReady = false;
    ::Varn::Kiva::Util::Chervil::Shutdown();
    ::Varn::Kiva::Util::InputDevice::Mouse::testing::reset();
}
}  // namespace testing

}  // namespace debug
}  // namespace vireo
