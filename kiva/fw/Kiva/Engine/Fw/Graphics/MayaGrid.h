// The debug ground grid in the style of a modelling tool's viewport: a checker of 24 x 24
// cells, grid lines with black centre lines, and three axis arrows on the plane y = 0,
// drawn by the draw manager's main pass while enabled and visible. Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

class MayaGrid {
public:
    // One buffered vertex as the device draws it (36 bytes).
    struct Vertex {
        float x, y, z;
        std::uint32_t zero0[3];
        std::uint32_t color;  // packed A8R8G8B8
        std::uint32_t zero1[2];
    };
    static_assert(sizeof(Vertex) == 36);

    // The batch used while drawing: 128 line and 32 triangle vertices.
    class Grid {
    public:
        virtual ~Grid() = default;
        // Stops the program when the buffer already holds more than 126 vertices.
        void AddLine(const float a[3], const float b[3], std::uint32_t color);
        // Stops the program when the buffer already holds 30 or more vertices.
        void AddTriangle(const float a[3], const float b[3], const float c[3], std::uint32_t color);
        // A line with a head of four lines of headSize at its end.
        void AddArrow(const float from[3], const float to[3], std::uint32_t color, float headSize);
        // Draws the lines as a line list and the triangles as a triangle list with an identity
        // world transform, then empties both.
        void Flush();

        Vertex lines[128];
        Vertex triangles[32];
        std::uint32_t lineCount = 0, triangleCount = 0;
    };

    MayaGrid();  // published while it exists
    virtual ~MayaGrid();

    void ResetFlags();  // enabled, visible, lines, checker 0, axes, the last byte: 1 1 1 0 1 1
    void Draw();        // only while enabled and visible

    std::uint8_t enabled = 0, visible = 0, lines = 0, checker = 0, axes = 0, spare = 0;
    float spacing = 1.0f;
    ::Varn::Kiva::Engine::Common::TaskNode node;  // blank, never registered
};

MayaGrid* GetMayaGrid();

// Packs float RGBA (each clamped to 0..1) as A8R8G8B8.
std::uint32_t PackColor(float r, float g, float b, float a);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
