/*
 * Gathers coloured vertices in one fixed array and submits them together, to spare a draw call per
 * shape. A shape is appended after any pending vertices of the other kind, or a full array, have
 * been flushed; draw() then sets the render states, submits and empties the array. Whoever fills
 * the batch must call flush() at the end of the pass, since the destructor drops pending vertices
 * without drawing them.
 */
#include <app/common/debug/LoadViewer/DrawManager.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <algorithm>

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace vireo::debug::LoadViewer {
namespace {

DrawManager* gDrawManager = nullptr;
constexpr std::uint32_t kSourceAlpha = 6, kInverseSourceAlpha = 7;

}  // namespace

DrawManager::DrawManager(std::uint32_t vertexBytes) {
    gDrawManager = this;
    // Rounded down to whole vertices. capacity_ is set only once the memory is there, so a
    // capacity of 0 is the one test the append methods need.
    const std::uint32_t vertices = vertexBytes / sizeof(DebugVertex);
    if (Mem::Space* space = viewerSpace(); space != nullptr && vertices > 0) {
        vertices_ = static_cast<DebugVertex*>(
            space->Allocate(std::size_t(vertices) * sizeof(DebugVertex), Mem::MakeTag("Vireo.Debug.LoadViewer")));
        if (vertices_ != nullptr) capacity_ = vertices;
    }
    // Without the utility these members stay null or zero, and draw() uses the default shaders.
    if (RI::Util::Utility* utility = RI::Util::Utility::Get()) {
        declaration_ = utility->GetScreenPixelDeclaration();
        vertexShader_ = utility->GetScreenPixelVertexShader();
        pixelShader_ = utility->GetScreenPixelPixelShader();
        scaleConstant_ = utility->GetScreenScaleConstant();
    }
}

DrawManager::~DrawManager() {
    if (vertices_ != nullptr) Mem::FreeBlock(vertices_);
    vertices_ = nullptr;
    capacity_ = count_ = 0;
    declaration_ = nullptr;
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    scaleConstant_ = 0;
    // Another batch may have registered itself since; its pointer must stay.
    if (gDrawManager == this) gDrawManager = nullptr;
}

DrawManager* DrawManager::get() { return gDrawManager; }

void DrawManager::fillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint32_t color) {
    // With fewer than six places even a flush could not make room.
    if (capacity_ < 6) return;
    if (kind_ == Kind::Points) flushPoints();
    // The six vertices must go into one draw, or a triangle would be split. With capacity 8 and 6
    // pending, the batch is flushed first.
    if (count_ + 6 > capacity_) flushTriangles();
    const std::int32_t corners[6][2] = {{x, y},          {x + width, y}, {x + width, y + height},
                                        {x + width, y + height}, {x, y + height}, {x, y}};
    for (const auto& c : corners) {
        DebugVertex& v = vertices_[count_++];
        // Coordinates are stored in 16 bits, so they should lie within -32768 to 32767.
        v.x = std::int16_t(c[0]);
        v.y = std::int16_t(c[1]);
        // Lowest byte first: 0x11223344 is stored as 44, 33, 22, 11.
        for (int i = 0; i < 4; ++i) v.color[i] = std::uint8_t(color >> (8 * i));
    }
    // Set after the appends because a flush above resets it to None.
    kind_ = Kind::Triangles;
}

void DrawManager::plotPoint(std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (capacity_ < 1) return;
    if (kind_ == Kind::Triangles) flushTriangles();
    if (count_ + 1 > capacity_) flushPoints();
    DebugVertex& v = vertices_[count_++];
    v.x = std::int16_t(x);
    v.y = std::int16_t(y);
    for (int i = 0; i < 4; ++i) v.color[i] = std::uint8_t(color >> (8 * i));
    kind_ = Kind::Points;
}

void DrawManager::flushTriangles() { draw(RI::kPrimitiveTriangles); }
void DrawManager::flushPoints() { draw(RI::kPrimitivePoints); }

void DrawManager::flush() {
    if (kind_ == Kind::Points)
        flushPoints();
    else
        flushTriangles();
}

void DrawManager::draw(std::uint32_t primitive) {
    // An empty flush returns before any render state is touched.
    if (count_ == 0) return;
    // The states of the screen-pixel shapes: blended, no depth, no culling, the utility's
    // shader pair with the screen scale of the current viewport.
    RI::setScissorTestEnable(false);
    RI::SetDepthEnable(false);
    RI::SetAlphaBlendEnable(true);
    RI::SetCullMode(0);
    RI::SetBlendFactors(kSourceAlpha, kInverseSourceAlpha, kSourceAlpha, kInverseSourceAlpha);
    // The stored constant is the register number plus one, with zero for none. The viewport is
    // read at flush time, so it applies to all pending vertices; max() keeps an empty one from
    // dividing by zero.
    if (scaleConstant_ != 0 && RI::GetDevice()) {
        const RI::Viewport& viewport = RI::CurrentViewport();
        const float scale[4] = {1.0f / float(std::max(1u, viewport.width)), 1.0f / float(std::max(1u, viewport.height)),
                                0.0f, 0.0f};
        RI::GetDevice()->SetVertexShaderConstantF(scaleConstant_ - 1, scale, 1);
    }
    if (vertexShader_ != nullptr)
        RI::renderSetVertexShader(vertexShader_);
    else
        RI::ApplyDefaultVertexShader();
    if (pixelShader_ != nullptr)
        RI::renderSetPixelShader(pixelShader_);
    else
        RI::ApplyDefaultPixelShader();
    RI::DrawPrimitiveUP(primitive, count_, declaration_, sizeof(DebugVertex), vertices_);
    count_ = 0;
    kind_ = Kind::None;
}

}  // namespace vireo::debug::LoadViewer
