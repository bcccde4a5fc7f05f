// Debug shapes and texture previews drawn straight through the render interface: 2-D lines
// and rectangles, 3-D lines, boxes, quads, triangle meshes, circles, spheres, cylinders,
// cones, capsules, hemispheres, arrows and markers (the round shapes from unit meshes built
// once), text through the debug text manager, and two texture previews. Text and primitives
// are two modes that never nest in each other. Main thread, inside a scene.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util {

// tan(72.5 degrees) (tan(1.2653636932373047) in double precision, rounded): the length
// factor of arrow heads and markers here and in the effects' debug shapes.
constexpr float kMarkerScale = 3.1715946f;

// Vertex of the lit shapes (format flags 0x32) and of the flat ones (0x22: no normal).
struct ShapeVertex {
    float position[3];
    float normal[3];
};

// A unit mesh: positions with normals and the index list its drawing walks.
struct UnitMesh {
    std::vector<ShapeVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<float> side;  // capsule only: -1 lower end, +1 upper end, 0 neither
};
// The cached unit meshes, built on first use and kept for the process.
const UnitMesh& UnitCircle();      // 25 rim points in the x-z plane (the last meets the first)
const UnitMesh& UnitSphere();      // 8 x 16 points, 224 strip indices
const UnitMesh& UnitCylinder();    // 66: side rings, cap rings, two cap centres
const UnitMesh& UnitCone();        // 49: apex per side point, side ring, base ring, base centre
const UnitMesh& UnitCapsule();     // 160: four rings per end and the two side rings
const UnitMesh& UnitHemisphere();  // 81: four rings, the base ring and its centre

// A screen-pixel vertex: x and y in pixels, colour bytes R, G, B, A.
struct ScreenPixelVertex {
    std::int16_t x, y;
    std::uint8_t color[4];
};
static_assert(sizeof(ScreenPixelVertex) == 8);

// The light lit shapes take from the camera while they draw.
struct DebugLight {
    Math::Vector direction;
    float ambient[4];
    float diffuse[4];
    bool lighting;
};
const DebugLight& CurrentDebugLight();

class Utility : public ::Varn::Kiva::Engine::Memory::Object {
public:
    Utility();
    ~Utility() override;
    static Utility* Get();  // the one instance, or null

    // Nesting counters; opening one while the other is open stops the program.
    void BeginText();
    void EndText();
    void BeginPrimitives();
    void EndPrimitives();
    // Depth off and identity transforms in between; the previous ones come back.
    void Begin2D();
    void End2D();
    static void SetDepthTestLessEqual();
    static void SetDepthTestAlways();

    // Colours are four floats.
    void DrawText(float x, float y, const char* text, const float color[4], std::uint32_t flags);
    void DrawText3D(const Math::Vector& position, const char* text, const float color[4], std::uint32_t flags);
    void DrawLine2D(float x0, float y0, float x1, float y1, const float color[4]);
    // filled 1: two triangles; anything else: the outline.
    void DrawRectangle(float x0, float y0, float x1, float y1, const float color[4], std::int32_t filled);
    // Four screen corners in order around the quad (x, y pairs): filled, or its outline.
    void DrawQuad2D(const float corners[8], const float color[4], bool filled);
    void DrawLine(const Math::Vector& p0, const Math::Vector& p1, const float color[4]);
    void DrawAxes(const Math::Matrix44& matrix, float length);
    // world null: identity. Solid boxes are drawn as six lit faces of two triangles each.
    void DrawBox(const Math::Vector& minimum, const Math::Vector& maximum, const Math::Matrix44* world,
                 const float color[4], bool solid);
    // The parallelogram corner, corner1, corner1 + corner2 - corner, corner2.
    void DrawQuad(const Math::Vector& corner, const Math::Vector& corner1, const Math::Vector& corner2,
                  const float color[4], bool solid, bool lit);
    void DrawTriangles(const Math::Vector* positions, const std::uint16_t* indices, std::uint32_t indexCount,
                       const float color[4], bool solid, bool lit);
    void DrawCircle(const Math::Vector& centre, const Math::Vector& normal, float radius, const float color[4],
                    bool filled);
    void DrawSphere(const Math::Vector& centre, float radius, const float color[4], bool solid);
    void DrawCylinder(const Math::Vector& p0, const Math::Vector& p1, float radius, const float color[4], bool solid);
    void DrawCone(const Math::Vector& apex, const Math::Vector& direction, float radius, const float color[4],
                  bool solid);
    void DrawCapsule(const Math::Vector& p0, const Math::Vector& p1, float radius, const float color[4], bool solid);
    void DrawHemisphere(const Math::Vector& position, const Math::Vector& direction, float radius,
                        const float color[4], bool solid);
    void DrawArrow(const Math::Vector& start, const Math::Vector& end, const float color[4], float headSize);
    void DrawMarker(const Math::Vector& position, const float color[4]);
    // Channel mask bits 0-3: red, green, blue, alpha.
    void DrawTextureChannels(float x, float y, float width, float height, Texture* texture, std::uint32_t mask,
                             float scale, float exponent);
    void DrawTextureFit(Texture* texture, float referenceHeight);

    // The flat shapes' shader pair, for callers that set up their own 2-D states first.
    VertexShader* GetFlatVertexShader() const { return flat_.vertex; }
    PixelShader* GetFlatPixelShader() const { return flat_.pixel; }

    // Screen-pixel shapes: 8-byte vertices (ScreenPixelVertex) through their own declaration
    // and shader pair; the 1-based register index of the pair's screen scale (0: none).
    VertexDeclaration* GetScreenPixelDeclaration() const { return screenDeclaration_; }
    VertexShader* GetScreenPixelVertexShader() const { return screen_.vertex; }
    PixelShader* GetScreenPixelPixelShader() const { return screen_.pixel; }
    std::uint32_t GetScreenScaleConstant() const { return screenScaleIndex_; }

    std::uint32_t TextDepth() const { return text_; }
    std::uint32_t PrimitiveDepth() const { return primitives_; }

private:
    struct ShaderSet {
        VertexShader* vertex = nullptr;
        PixelShader* pixel = nullptr;
        std::int32_t locate = -1;
    };
    // Draws a unit mesh moved by the matrix (normals turned by its rotation).
    void DrawMesh(const UnitMesh& mesh, const Math::Matrix44& transform, std::uint32_t first, std::uint32_t count,
                  std::uint32_t type, const float color[4], bool lit);
    void Light(const float color[4], bool on);
    void PreviewStates(Texture* texture, bool linear);
    void UploadLocate(const ShaderSet& set);
    ShaderSet flat_, channels_, color_, screen_;
    VertexDeclaration* screenDeclaration_ = nullptr;
    std::uint32_t screenScaleIndex_ = 0;
    std::int32_t componentRegister_ = -1, contextRegister_ = -1;
    std::uint32_t text_ = 0, primitives_ = 0;
    std::uint32_t depth2D_ = 0;
    bool savedDepth_ = false;
    Math::Matrix44 savedTransforms_[3];
    float markerAngle_ = 0.0f;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util
