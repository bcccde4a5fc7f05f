// The base of every on-screen viewer page: position, size and the per-frame slots the viewer
// manager calls, plus the panel every page stands on. Pages are allocated from the debug
// space and freed through it (Memory::Object). Main thread only; no locks.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo::debug::LoadViewer {

// One vertex of the viewers' 2-D batch: pixels (truncated to 16 bits), then R, G, B, A.
struct DebugVertex {
    std::int16_t x, y;
    std::uint8_t color[4];
};
static_assert(sizeof(DebugVertex) == 8);

// The text grid every page prints on.
constexpr std::int32_t kCharWidth = 6;    // single-byte character
constexpr std::int32_t kWideCharWidth = 12;  // Shift_JIS pair
constexpr std::int32_t kLineHeight = 12;

class Component : public ::Varn::Kiva::Engine::Memory::Object {
public:
    Component() = default;
    ~Component() override = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void setPosition(std::uint32_t x, std::uint32_t y) {
        x_ = x;
        y_ = y;
    }
    virtual void setSize(std::uint32_t width, std::uint32_t height) {
        width_ = width;
        height_ = height;
    }
    virtual std::uint32_t getX() const { return x_; }
    virtual std::uint32_t getY() const { return y_; }
    virtual std::uint32_t getWidth() const { return width_; }
    virtual std::uint32_t getHeight() const { return height_; }
    // Gathers the data and sets the size; the base only ends the pending state.
    virtual void update() { pending_ = 0; }
    virtual void drawFrame() {}
    virtual void drawOverlay() {}
    virtual void draw() {}
    // 1 from construction until the first update.
    virtual std::uint32_t isPending() const { return pending_; }

private:
    std::uint32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    std::uint32_t pending_ = 1;
};

// Every viewer page derives from this: the client rectangle inside a 2-pixel margin and the
// standard translucent panel.
class Pane : public Component {
public:
    // A grey fill inside black right and bottom edges and lighter left and top edges;
    // nothing below 2 pixels either way.
    void drawFrame() override;
    virtual std::uint32_t getClientX() const { return getX() + 2; }
    virtual std::uint32_t getClientY() const { return getY() + 2; }
    virtual std::uint32_t getClientWidth() const { return getWidth() < 4 ? 0 : getWidth() - 4; }
    virtual std::uint32_t getClientHeight() const { return getHeight() < 4 ? 0 : getHeight() - 4; }
};

// The space viewer objects come from: the debug space, else the default space, else the
// current one.
::Varn::Kiva::Engine::Memory::Space* viewerSpace();

// Colour bytes (red low) from float components 0..1.
std::uint32_t colorBytes(float r, float g, float b, float a);
// A stable colour for a name (its debug hash's low three bytes, opaque).
std::uint32_t nameColor(const char* name);
// Prints one line through the current debug text printer; nothing without one.
void printText(const char* text, std::int32_t x, std::int32_t y, std::uint32_t color);

// The one-instance rule of the page classes: claim stops the program when an instance is
// already registered, release when none is.
void claimInstance(void*& slot, void* self, const char* className);
void releaseInstance(void*& slot, void* self, const char* className);

}  // namespace vireo::debug::LoadViewer
