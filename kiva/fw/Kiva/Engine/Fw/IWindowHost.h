// The few window-system actions the framework's message handling needs. The window layer
// implements it and hands it over with Framework::SetWindowHost; until then the framework
// skips these actions (one log line each, the first time).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework {

class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    // Makes the window the active one.
    virtual void Activate(std::int64_t window) = 0;
    // Queues a message to the window; false when the window system refuses.
    virtual bool PostMessage(std::int64_t window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) = 0;
    // Moves the cursor to a screen position.
    virtual void SetCursorPosition(std::int32_t x, std::int32_t y) = 0;
    // Whether the secondary mouse button (the right one, or the left when the system swaps
    // them) is held now.
    virtual bool IsSecondaryButtonHeld() = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework
