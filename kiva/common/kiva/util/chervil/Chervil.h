// The debug UI toolkit's entry points as the framework uses them: the display size, the
// per-frame step and the root container that debug windows are added to. The toolkit's
// widgets and drawing are not part of this build: windows added to the root are kept (and
// freed by Shutdown) and the step only counts time. Main thread only.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>

namespace Varn::Kiva::Util::Chervil {

// Base of the toolkit's windows.
class Window : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~Window() override = default;
};

class Container {
public:
    static constexpr std::uint32_t kMaxChildren = 64;
    // Takes ownership; false (and the window is deleted) when the container is full or
    // window is null.
    bool Add(Window* window);
    std::uint32_t GetChildCount() const { return count_; }
    Window* GetChild(std::uint32_t index) const { return index < count_ ? children_[index] : nullptr; }
    void DeleteChildren();

private:
    Window* children_[kMaxChildren] = {};
    std::uint32_t count_ = 0;
};

void SetDisplaySize(std::uint32_t width, std::uint32_t height);
void GetDisplaySize(std::uint32_t* width, std::uint32_t* height);
// frames: time since the last step in 60ths of a second.
void Update(float frames);
float GetElapsedFrames();  // the sum of every step
Container& GetRootContainer();
// Deletes the root's windows and forgets the size and time.
void Shutdown();

}  // namespace Varn::Kiva::Util::Chervil
