/*
 * Builds the ground grid on the CPU and sends it to the device in small batches. Draw sets the
 * render states, then fills a Grid on its stack with the checker, the lines and the axis arrows as
 * its flags ask, and Flush hands over what has gathered and empties the buffers. The buffers are
 * fixed and overrunning them stops the program, so the places where Draw flushes are tied to how
 * much it adds. The constructor puts the object in a file-level pointer that GetMayaGrid returns,
 * null while no grid is published.
 */
#include <Kiva/Engine/Fw/Graphics/MayaGrid.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

MayaGrid* gGrid = nullptr;

// Position, a normal and a uv set left zero, and the colour between them.
constexpr std::uint32_t kVertexFormat = RI::kVertexPosition | RI::kVertexNormal | RI::kVertexColor | RI::VertexTexCoords(1);
constexpr std::uint32_t kZEnable = 7, kZWriteEnable = 14, kAlphaBlendEnable = 27, kCullMode = 22;

MayaGrid::Vertex MakeVertex(const float p[3], std::uint32_t color) {
    MayaGrid::Vertex v{};
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    v.color = color;
    return v;
}

// Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 144 /
// 255 comes back as 144.
std::uint32_t Unit(float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::uint32_t PackColor(float r, float g, float b, float a) {
    // Opaque red, PackColor(1, 0, 0, 1), gives 0xFFFF0000.
    return Unit(a) << 24 | Unit(r) << 16 | Unit(g) << 8 | Unit(b);
}

void MayaGrid::Grid::AddLine(const float a[3], const float b[3], std::uint32_t color) {
    // A line needs two free slots: a count of 126 still passes and fills slots 126 and 127.
    if (lineCount > 126) plat::os::fatal("[MayaGrid] line buffer full (%u vertices)", lineCount);
    lines[lineCount++] = MakeVertex(a, color);
    lines[lineCount++] = MakeVertex(b, color);
}

void MayaGrid::Grid::AddTriangle(const float a[3], const float b[3], const float c[3], std::uint32_t color) {
    // The count grows by threes, so ten triangles fit in slots 0 to 29 and the last two slots stay
    // unused.
    if (triangleCount >= 30) plat::os::fatal("[MayaGrid] triangle buffer full (%u vertices)", triangleCount);
    triangles[triangleCount++] = MakeVertex(a, color);
    triangles[triangleCount++] = MakeVertex(b, color);
    triangles[triangleCount++] = MakeVertex(c, color);
}

void MayaGrid::Grid::AddArrow(const float from[3], const float to[3], std::uint32_t color, float headSize) {
    AddLine(from, to, color);
    // The head: four lines back from the tip, spread across the two axes normal to the shaft.
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // The floor keeps the division defined when from equals to; the direction is then zero and the
    // head lines collapse onto the tip.
    const float length = std::max(1e-6f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    for (float& c : d) c /= length;
    // The helper axis is Y, or X when the shaft runs nearly along Y, because the cross product
    // below would otherwise shrink towards zero. For a shaft of (0, 1, 0) it is X, giving n1 = (0,
    // 0, -1) and n2 = (-1, 0, 0).
    const float up[3] = {std::fabs(d[1]) > 0.9f ? 1.0f : 0.0f, std::fabs(d[1]) > 0.9f ? 0.0f : 1.0f, 0.0f};
    float n1[3] = {d[1] * up[2] - d[2] * up[1], d[2] * up[0] - d[0] * up[2], d[0] * up[1] - d[1] * up[0]};
    const float l1 = std::max(1e-6f, std::sqrt(n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2]));
    for (float& c : n1) c /= l1;
    // No normalising is needed here: d and n1 are perpendicular unit vectors, so their cross
    // product has length 1.
    const float n2[3] = {d[1] * n1[2] - d[2] * n1[1], d[2] * n1[0] - d[0] * n1[2], d[0] * n1[1] - d[1] * n1[0]};
    const float* normals[2] = {n1, n2};
    for (const float* n : normals) {
        for (float sign : {1.0f, -1.0f}) {
            const float p[3] = {to[0] - d[0] * headSize + n[0] * headSize * 0.5f * sign,
                                to[1] - d[1] * headSize + n[1] * headSize * 0.5f * sign,
                                to[2] - d[2] * headSize + n[2] * headSize * 0.5f * sign};
            AddLine(to, p, color);
        }
    }
}

void MayaGrid::Grid::Flush() {
    Varn::Kiva::Engine::Math::Matrix44 identity;
    identity.setIdentity();
    RI::renderSetTransform(0, identity);
    // The counts are of vertices, not of lines or triangles, and are passed on as such; an empty
    // batch makes no draw call.
    if (lineCount) RI::DrawPrimitiveUP(RI::kPrimitiveLines, lineCount, kVertexFormat, sizeof(Vertex), lines);
    if (triangleCount)
        RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, triangleCount, kVertexFormat, sizeof(Vertex), triangles);
    lineCount = triangleCount = 0;
}

MayaGrid::MayaGrid() { gGrid = this; }

MayaGrid::~MayaGrid() {
    // With two grids alive the later one is published, so destroying the earlier must leave the
    // pointer alone.
    if (gGrid == this) gGrid = nullptr;
}

MayaGrid* GetMayaGrid() { return gGrid; }

// The flags start at 0, so a new grid draws nothing until this runs or enabled and visible are
// set.
void MayaGrid::ResetFlags() {
    enabled = visible = lines = 1;
    checker = 0;
    axes = spare = 1;
}

void MayaGrid::Draw() {
    if (!enabled || !visible) return;
    ::plat::gpu::Device* device = RI::GetDevice();
    if (device) {
        device->SetRenderState(kAlphaBlendEnable, 0);
        device->SetRenderState(kZEnable, 1);
        device->SetRenderState(kCullMode, 1);
        // Lines and arrows are tested against depth but do not write it; the checker turns writing
        // on for itself and off again afterwards.
        device->SetRenderState(kZWriteEnable, 0);
    }
    Grid grid;
    const float s = spacing, extent = 12.0f * spacing;
    if (checker) {
        if (device) device->SetRenderState(kZWriteEnable, 1);
        const std::uint32_t odd = PackColor(144 / 255.0f, 144 / 255.0f, 144 / 255.0f, 1);
        const std::uint32_t even = PackColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 24; ++column) {
                const float x0 = -extent + column * s, z0 = -extent + row * s;
                const float a[3] = {x0, 0, z0}, b[3] = {x0 + s, 0, z0}, c[3] = {x0 + s, 0, z0 + s},
                            d[3] = {x0, 0, z0 + s};
                // Cells whose column and row add up to an odd number get the lighter gray, so
                // neighbours sharing an edge differ.
                const std::uint32_t color = ((column + row) & 1) ? odd : even;
                grid.AddTriangle(a, b, c, color);
                grid.AddTriangle(a, c, d, color);
                // The flush has to be inside the loops: 576 cells make 1152 triangles and the
                // buffer takes ten.
                grid.Flush();
            }
        }
        if (device) device->SetRenderState(kZWriteEnable, 0);
    }
    if (lines) {
        const std::uint32_t gray = PackColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
        for (int i = -12; i <= 12; ++i) {
            // The two centre lines are left out here and drawn in black below, so gray and black
            // do not overlap at the same depth.
            if (i == 0) continue;
            const float a[3] = {i * s, 0, -extent}, b[3] = {i * s, 0, extent};
            const float c[3] = {-extent, 0, i * s}, d[3] = {extent, 0, i * s};
            grid.AddLine(a, b, gray);
            grid.AddLine(c, d, gray);
        }
        const std::uint32_t black = PackColor(0, 0, 0, 1);
        const float a[3] = {0, 0, -extent}, b[3] = {0, 0, extent}, c[3] = {-extent, 0, 0}, d[3] = {extent, 0, 0};
        grid.AddLine(a, b, black);
        grid.AddLine(c, d, black);
        // The 48 gray and 2 black lines come to 100 vertices, which fit in one batch of 128.
        grid.Flush();
    }
    if (axes) {
        // Without the renderer's camera the heads keep a fixed share of the arrow.
        const float origin[3] = {0, 0, 0};
        // With a spacing of 1 an arrow is 0.25 long and its head 0.05.
        const float length = 0.25f * s, head = length * 0.2f;
        const float x[3] = {length, 0, 0}, y[3] = {0, length, 0}, z[3] = {0, 0, length};
        grid.AddArrow(origin, x, PackColor(1, 0, 0, 1), head);
        grid.AddArrow(origin, y, PackColor(0, 1, 0, 1), head);
        grid.AddArrow(origin, z, PackColor(0, 0, 1, 1), head);
        // Three arrows of five lines take 30 vertices.
        grid.Flush();
    }
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
