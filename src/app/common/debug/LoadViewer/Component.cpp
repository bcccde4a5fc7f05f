/*
 * Gives the viewer pages their common ground: the memory space they come from, colour packing,
 * one-line text output, one-instance registration and the framed panel. Text goes through the
 * debug text printer and rectangles through the DrawManager; both are looked up at each call, and
 * that output is skipped while its target is null.
 */
#include <app/common/debug/LoadViewer/Component.h>

#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug_terminal/Shell.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>

namespace vireo::debug::LoadViewer {

::Varn::Kiva::Engine::Memory::Space* viewerSpace() {
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    if (Mem::Space* space = Mem::GetDebugSpace()) return space;
    if (Mem::Space* space = Mem::GetDefaultSpace()) return space;
    return Mem::CurrentSpace();
}

std::uint32_t colorBytes(float r, float g, float b, float a) {
    const float rgba[4] = {r, g, b, a};
    return ::Varn::Kiva::Engine::Math::toColorBytes(rgba);
}

// A hash ending in 345678 gives 0xFFB4D6F8: setting the top bit keeps each channel at 128 or more.
std::uint32_t nameColor(const char* name) {
    // The hash's low bytes, each lifted into the upper half so every row reads on the panel.
    const std::uint32_t h = terminal::hashDebugName(name);
    return (h & 0x00FFFFFFu) | 0x00808080u | 0xFF000000u;
}

void printText(const char* text, std::int32_t x, std::int32_t y, std::uint32_t color) {
    using ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager;
    if (DebugTextManager* printer = DebugTextManager::Get()) printer->Print(text, float(x), float(y), color);
}

void claimInstance(void*& slot, void* self, const char* className) {
    if (slot != nullptr) plat::os::fatal("[LoadViewer] a second %s", className);
    slot = self;
}

void releaseInstance(void*& slot, void* self, const char* className) {
    // Compares with self, so it also stops when a different instance holds the slot.
    if (slot != self) plat::os::fatal("[LoadViewer] %s destroyed while not registered", className);
    slot = nullptr;
}

void Pane::drawFrame() {
    DrawManager* batch = DrawManager::get();
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    const auto w = std::int32_t(getWidth()), h = std::int32_t(getHeight());
    if (batch == nullptr || w < 2 || h < 2) return;
    const float alpha = 192.0f / 255.0f;
    const std::uint32_t fill = colorBytes(32.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f, alpha);
    const std::uint32_t dark = colorBytes(0.0f, 0.0f, 0.0f, alpha);
    const std::uint32_t light = colorBytes(64.0f / 255.0f, 64.0f / 255.0f, 64.0f / 255.0f, alpha);
    // The fill is inset by one pixel so the translucent edges do not blend over it. The light
    // edges come last and cover the dark ones at the top right and bottom left corners.
    batch->fillRect(x + 1, y + 1, w - 2, h - 2, fill);
    batch->fillRect(x + w - 1, y, 1, h, dark);
    batch->fillRect(x, y + h - 1, w, 1, dark);
    batch->fillRect(x, y, 1, h, light);
    batch->fillRect(x, y, w, 1, light);
}

}  // namespace vireo::debug::LoadViewer
