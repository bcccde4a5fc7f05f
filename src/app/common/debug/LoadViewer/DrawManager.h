// The viewers' batch of coloured 2-D rectangles and points, drawn through the render
// interface's user-pointer draws with the debug utility's screen-pixel declaration, and the
// debug text printer the pages print with (made current while the batch exists). One
// instance, a member of the viewer manager. Main thread, inside the debug draw pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class VertexDeclaration;
class VertexShader;
class PixelShader;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::debug::LoadViewer {

class DrawManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kTextBytes = 65536;

    // vertexBytes / 8 vertices from the debug space ("Vireo.Debug.LoadViewer"); without that
    // memory the batch holds nothing and every call draws nothing.
    explicit DrawManager(std::uint32_t vertexBytes);
    ~DrawManager() override;
    DrawManager(const DrawManager&) = delete;
    DrawManager& operator=(const DrawManager&) = delete;
    static DrawManager* get();  // the one instance, or null

    void fillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t color);
    void plotPoint(std::int32_t x, std::int32_t y, std::uint32_t color);
    // Draw every pending vertex as a triangle list or a point list, then empty the batch.
    void flushTriangles();
    void flushPoints();
    // Whichever kind is pending.
    void flush();

    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t pending() const { return count_; }
    const DebugVertex* vertices() const { return vertices_; }
    ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager& text() { return text_; }

private:
    enum class Kind : std::uint8_t { None, Triangles, Points };
    void draw(std::uint32_t primitive);
    ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager text_{kTextBytes};
    DebugVertex* vertices_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    // Rectangles and points share the array; a flush draws all pending with one primitive
    // type, so the pending kind is flushed before the other kind is appended.
    Kind kind_ = Kind::None;
    ::Varn::Kiva::Engine::Dw::RenderInterface::VertexDeclaration* declaration_ = nullptr;
    ::Varn::Kiva::Engine::Dw::RenderInterface::VertexShader* vertexShader_ = nullptr;
    ::Varn::Kiva::Engine::Dw::RenderInterface::PixelShader* pixelShader_ = nullptr;
    std::uint32_t scaleConstant_ = 0;
};

}  // namespace vireo::debug::LoadViewer
