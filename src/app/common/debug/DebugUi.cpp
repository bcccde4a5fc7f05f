/*
 * Joins the debug UI toolkit to the program: it starts the toolkit and the mouse together, turns
 * elapsed ticks into toolkit steps, and rewrites the input hub's pads and keyboard into the
 * toolkit's own state table. A successful initDebugUi sets gDebugUiReady; the step, draw,
 * tool-window and shutdown calls test it first and do nothing without it. The input feed does not
 * test it and runs from both hooks of the menu's HID callback. gBackground points at a window the
 * desktop owns, so it is valid only between start and shutdown.
 */
#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <kiva/util/chervil/DebugPadState.h>
#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>
#include <kiva/util/inputdevice/Mouse.h>
#include <plat/window/Window.h>

namespace vireo {

namespace Chervil = ::Varn::Kiva::Util::Chervil;

// Gives a new object on each call and keeps no pointer to it, so the receiver has to manage its
// lifetime.
io::HidCallback* makeDebugMenuHidInterface() { return new DebugMenuHidInterface(); }

namespace {
// Null until a query is installed; isAnyViewerOpen answers false for that time.
bool (*gViewerOpenQuery)() = nullptr;
}  // namespace

void setViewerOpenQuery(bool (*query)()) { gViewerOpenQuery = query; }
bool isAnyViewerOpen() { return gViewerOpenQuery != nullptr && gViewerOpenQuery(); }

void DebugMenuHidInterface::onInput() {
    renewDebugMenuPadTime();
    debug::feedDebugUiInput();
    // The page switcher reads the debug pad, the hub's second pad.
    if (!isReleaseMode())
        if (io::Hid* hub = io::getHid(); hub != nullptr && hub->pads[1] != nullptr) switchDebugPage(hub->pads[1]->pressed);
    // The prototype menus' input pass, once the pads are read; only a developer's run has their manager.
    if (PrototypeMenu::getPrototypeMenuManager()) PrototypeMenu::runInputPass();
}
void DebugMenuHidInterface::onUpdate() { debug::feedDebugUiInput(); }

namespace debug {
namespace {
bool gDebugUiReady = false;
BackgroundScreenWindow* gBackground = nullptr;  // the desktop owns it
std::int32_t gShapeShown = 0;  // the toolkit's cursor shape the pointer was last given

// The toolkit's button numbering: the d-pad on bits 12-15 (up, right, down, left), confirm on
// bit 5, cancel on bit 6.
std::uint32_t ToolkitButtons(std::uint32_t hub) {
    // Hub buttons outside these six are dropped, so they do not count towards anyInput either. Up
    // with confirm gives 0x1020.
    std::uint32_t bits = 0;
    if (hub & io::pad::kLeftButtonUp) bits |= 1u << 12;
    if (hub & io::pad::kLeftButtonRight) bits |= 1u << 13;
    if (hub & io::pad::kLeftButtonDown) bits |= 1u << 14;
    if (hub & io::pad::kLeftButtonLeft) bits |= 1u << 15;
    if (hub & io::confirmButtonMask) bits |= 1u << 5;
    if (hub & io::cancelButtonMask) bits |= 1u << 6;
    return bits;
}
}  // namespace

bool initDebugUi() {
    if (gDebugUiReady) return true;
    auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    // The ready flag is still false on this and the next failure, so a later call tries the whole
    // start again.
    if (!configuration) return false;
    ::Varn::Kiva::Util::InputDevice::Mouse::Initialize(std::int64_t(reinterpret_cast<std::intptr_t>(configuration->window)));
    if (!Chervil::Initialize(std::int32_t(configuration->screenWidth), std::int32_t(configuration->screenHeight)))
        return false;
    auto* background = new BackgroundScreenWindow();
    // The desktop owns the window only once it has accepted it, so a refused one is deleted here.
    // The start still succeeds then, but openDebugToolWindow answers false because gBackground is
    // null.
    if (background && !Chervil::desktop->AddOwned(background)) {
        delete background;
        background = nullptr;
    }
    gBackground = background;
    gDebugUiReady = true;
    return true;
}

bool openDebugToolWindow(std::int32_t item) {
    if (!gDebugUiReady || gBackground == nullptr || gBackground->menu == nullptr) return false;
    if (item < BackgroundScreenWindow::ContextMenu::kOutliner || item > BackgroundScreenWindow::ContextMenu::kSnsCamera)
        return false;
    // As the context menu's row at the top left of the picture.
    gBackground->menu->Show(40, 40);
    // The row's handler is called directly while the menu stands at 40, 40; the menu is then
    // hidden so that it does not stay open.
    gBackground->menu->OnAction(nullptr, item);
    gBackground->menu->Hide();
    return true;
}

bool isDebugUiReady() { return gDebugUiReady; }

void updateDebugUi(std::uint32_t ticks) {
    if (!gDebugUiReady) return;
    // Widened to 64 bits because ticks * 60 passes 32 bits from 71,582,789 ticks, about 239
    // seconds. 5,000 ticks make one step and so do 9,999.
    Chervil::Update(std::int32_t(std::uint64_t(ticks) * 60 / io::kTicksPerSecond));
    ::Varn::Kiva::Util::InputDevice::Mouse::updateMouse();
    // The windows ask for a resize shape over their edges; the pointer shows it.
    if (Chervil::cursorShape != gShapeShown) {
        // Reached only on a change, so an unchanged shape is not sent again. The cast needs the
        // toolkit's shape numbers to match PointerShape's values.
        gShapeShown = Chervil::cursorShape;
        plat::window::setPointerShape(static_cast<plat::window::PointerShape>(gShapeShown));
    }
}

void drawDebugUi() {
    if (!gDebugUiReady || !Chervil::desktop || !Chervil::desktop->visible) return;
    Chervil::desktop->Draw(0, 0, 0, 0, Chervil::screenWidth, Chervil::screenHeight);
    Chervil::SetDrawMode(Chervil::kDrawNone);
}

void feedDebugUiInput() {
    // The table's pad and keyboard entries are rewritten on each call, with zeros for an absent
    // device, so nothing stays held after a disconnect.
    Chervil::DebugPadStateTable& table = Chervil::debugPadStateTable();
    io::Hid* hid = io::getHid();
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        const io::PadState* pad = hid ? hid->pads[i] : nullptr;
        // A pad without a slot still counts as connected when keyboard emulation drives it.
        // Buttons and sticks are copied whatever this flag says.
        table.connected[i] = pad && (pad->slot >= 0 || pad->keyboardEmulation == 1) ? 1 : 0;
        table.buttons[i] = pad ? ToolkitButtons(pad->buttons) : 0;
        // Two stick entries per pad: left and right of pad 0 at 0 and 1, of pad 1 at 2 and 3.
        // Stick movement does not set anyInput.
        table.sticks[i * 2] = {pad ? pad->leftStick.x : 0.0f, pad ? pad->leftStick.y : 0.0f};
        table.sticks[i * 2 + 1] = {pad ? pad->rightStick.x : 0.0f, pad ? pad->rightStick.y : 0.0f};
        any = any || table.buttons[i] != 0;
    }
    io::keyboard::IKeyboardDevice* device = io::keyboard::currentKeyboardDevice();
    io::keyboard::IKeyboard* keyboard = device ? device->getKeyboard(0) : nullptr;
    table.keyboardPresent = keyboard && keyboard->isConnected() ? 1 : 0;
    for (std::uint8_t& key : table.keyboard) key = 0;
    if (table.keyboardPresent) {
        io::keyboard::KeyState state;
        keyboard->getState(&state);
        // The count is capped because it indexes codes, and codes from 256 up are dropped because
        // they index the table. Such a key still sets anyInput, which looks at the count alone.
        for (std::uint32_t k = 0; k < state.keys.count && k < io::keyboard::kMaxKeys; ++k)
            if (state.keys.codes[k] < 256) table.keyboard[state.keys.codes[k]] = 1;
        any = any || state.keys.count != 0;
    }
    table.anyInput = any ? 1 : 0;
}

void shutdownDebugUi() {
    if (!gDebugUiReady) return;
    gDebugUiReady = false;
    // Dropped before the toolkit deletes its windows, so no pointer to a deleted window is left.
    gBackground = nullptr;
    Chervil::Shutdown();
    ::Varn::Kiva::Util::InputDevice::Mouse::Finalize();
    // Shape 0 is taken as the arrow, so the window is called only when another shape was set.
    if (gShapeShown != 0) plat::window::setPointerShape(plat::window::PointerShape::Arrow);
    gShapeShown = 0;
}

namespace testing {
void resetDebugUi() {
    // After a normal start the toolkit's Shutdown runs twice in a row here, so it has to accept a
    // repeated call.
    shutdownDebugUi();
    // A test may have started the toolkit or the mouse without initDebugUi.
    Chervil::Shutdown();
    ::Varn::Kiva::Util::InputDevice::Mouse::testing::reset();
}
}  // namespace testing

}  // namespace debug
}  // namespace vireo
