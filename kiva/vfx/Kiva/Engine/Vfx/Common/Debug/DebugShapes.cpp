/*
 * Turns each shape request into a few immediate draw calls on the render core. The usual path
 * fetches the core, returns when there is none, packs the colour, sets the world transform and
 * submits the vertices. The unit sphere and cone come from tables built once; a call copies the
 * table to put its colour in and leaves size and place to the world matrix. Boxes, lines and arrow
 * heads are computed per call. Lit shapes and arrows read the core's current view transform, so
 * the camera must be set before they are drawn.
 */
#include <Kiva/Engine/Vfx/Common/Debug/DebugShapes.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Common::Debug {
namespace {

using RenderInterface::ICore;

constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kLineStrip = 1, kLineList = 3, kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6;
constexpr std::uint32_t kIndex16 = 0;
constexpr std::uint32_t kStride = sizeof(ShapeVertex);
constexpr float kAxisColors[3][4] = {{1, 0, 0, 1}, {0, 0.6f, 0.3294118f, 1}, {0, 0, 1, 1}};
// Points on the ring, the last lying on the first, so 15 steps of 24 degrees go round.
constexpr std::uint32_t kConeSegments = 16;

ICore* Core() { return RenderInterface::GetCore(); }

ShapeVertex Make(float x, float y, float z, const std::uint8_t color[4], float nx = 0, float ny = 0, float nz = 0) {
    ShapeVertex v{x, y, z, nx, ny, nz, {color[0], color[1], color[2], color[3]}, 0, 0};
    return v;
}

void ToFloats(const Matrix44& m, float out[16]) {
    for (int r = 0; r < 4; ++r) {
        out[4 * r] = m[r].x;
        out[4 * r + 1] = m[r].y;
        out[4 * r + 2] = m[r].z;
        out[4 * r + 3] = m[r].w;
    }
}
Matrix44 FromFloats(const float in[16]) {
    Matrix44 m;
    for (int r = 0; r < 4; ++r) m[r] = Vector(in[4 * r], in[4 * r + 1], in[4 * r + 2], in[4 * r + 3]);
    return m;
}
// Slot 0 of the core's transforms is the world, 1 the view and 2 the projection.
void SetWorld(ICore* core, const Matrix44& world) {
    float f[16];
    ToFloats(world, f);
    core->SetTransform(0, f);
}
Matrix44 Transform(ICore* core, std::uint32_t index) {
    float f[16];
    core->GetTransform(index, f);
    return FromFloats(f);
}

// The material of a lit shape from its colour and the light along the camera's view.
void BeginLit(ICore* core, const float color[4]) {
    // The 0.4 and 0.6 shares add up to the full colour. The colour is used as given, without the
    // clamping of PackColor.
    const float ambient[4] = {0.4f * color[0], 0.4f * color[1], 0.4f * color[2], 0.4f * color[3]};
    const float diffuse[4] = {0.6f * color[0], 0.6f * color[1], 0.6f * color[2], 0.6f * color[3]};
    Matrix44 inverse;
    // The rows of the inverted view are the camera's axes in world space; row 2 is its z axis.
    Transform(core, 1).inverseAffine(inverse);
    // The camera looks down its -z axis.
    const float direction[4] = {-inverse[2].x, -inverse[2].y, -inverse[2].z, 0.0f};
    core->SetSimpleLight(ambient, diffuse, direction);
    // Stays on until the caller turns it off after its draw calls. That step is needed, since the
    // unlit paths of box, sphere and cone do not touch the switch.
    core->SetLighting(true);
}

// A cone of unit radius and height, base in the plane y = 0 and tip at y = 1, with the indices of
// its side and of its base disc.
struct Cone {
    ShapeVertex vertices[kConeSegments + 2];  // the ring, the tip, the base centre
    std::uint16_t side[2 * kConeSegments];
    std::uint16_t cap[kConeSegments + 1];
};

const Cone& ConeTable() {
    static const Cone cone = [] {
        Cone c{};
        const std::uint8_t white[4] = {255, 255, 255, 255};
        // The last point of the ring repeats the first, so strips and fans close.
        for (std::uint32_t i = 0; i < kConeSegments; ++i) {
            const float a = float(i) * 2.0f * kPi / float(kConeSegments - 1);
            c.vertices[i] = Make(std::cos(a), 0, std::sin(a), white, std::cos(a), 0.5f, std::sin(a));
            // The side strip runs 0, 16, 1, 16, 2, 16 and so on. As triangles, every second one
            // repeats the tip and has no area, which leaves 15 real faces; as lines it joins each
            // ring point to the tip.
            c.side[2 * i] = std::uint16_t(i);
            c.side[2 * i + 1] = std::uint16_t(kConeSegments);
            c.cap[1 + i] = std::uint16_t(i);
        }
        c.vertices[kConeSegments] = Make(0, 1, 0, white, 0, 1, 0);
        c.vertices[kConeSegments + 1] = Make(0, 0, 0, white, 0, -1, 0);
        c.cap[0] = std::uint16_t(kConeSegments + 1);
        return c;
    }();
    return cone;
}

Vector Normalized(const Vector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector(v.x / length, v.y / length, v.z / length, 0) : Vector(0, 0, 0, 0);
}
Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}
Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0); }

}  // namespace

void PackColor(const float color[4], std::uint8_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        const float c = color[i] > 0.0f ? (color[i] < 1.0f ? color[i] : 1.0f) : 0.0f;  // NaN gives 0
        out[i] = std::uint8_t(c * 255.0f);
    }
}

// Ring 0 sits on one pole and ring 7 on the other, and point 15 of a ring lies on its point 0. The
// table is white and shared, so DrawSphere colours a copy.
const ShapeVertex* SphereVertices() {
    static ShapeVertex vertices[kSphereVertices];
    static const bool built = [] {
        const std::uint8_t white[4] = {255, 255, 255, 255};
        for (std::uint32_t j = 0; j < 8; ++j)
            for (std::uint32_t i = 0; i < 16; ++i) {
                const float polar = float(j) * kPi / 7.0f, azimuth = float(i) * 2.0f * kPi / 15.0f;
                const float x = std::sin(polar) * std::cos(azimuth), y = std::cos(polar),
                            z = std::sin(polar) * std::sin(azimuth);
                vertices[j * 16 + i] = Make(x, y, z, white, x, y, z);
            }
        return true;
    }();
    (void)built;
    return vertices;
}

// One strip runs through all 7 bands: 16, 0, 17, 1 up to 31, 15, then 32, 16 for the next band, 7
// x 16 x 2 = 224 indices. Points 15 and 0 coincide, so the triangles that join two bands lie in
// the plane of the seam.
const std::uint16_t* SphereIndices() {
    static std::uint16_t indices[kSphereIndices];
    static const bool built = [] {
        std::uint32_t n = 0;
        for (std::uint32_t g = 0; g < 7; ++g)
            for (std::uint32_t i = 0; i < 16; ++i) {
                indices[n++] = std::uint16_t((g + 1) * 16 + i);
                indices[n++] = std::uint16_t(g * 16 + i);
            }
        return true;
    }();
    (void)built;
    return indices;
}

// With all three transforms set to identity, the vertices go in as clip-space positions. Pixels
// count from the top left with y down: in a viewport 1280 wide, x 320 becomes 320 / 640 - 1 =
// -0.5, and y 0 becomes 1, the top edge.
void DrawScreenLine(float x0, float y0, float x1, float y1, const float color[4], float width) {
    ICore* core = Core();
    if (!core) return;
    RenderInterface::Rect viewport{};
    core->GetViewport(&viewport);
    const float halfW = float(viewport.width) * 0.5f, halfH = float(viewport.height) * 0.5f;
    std::uint8_t c[4];
    PackColor(color, c);
    const ShapeVertex v[2] = {Make(x0 / halfW - 1.0f, 1.0f - y0 / halfH, 0, c), Make(x1 / halfW - 1.0f, 1.0f - y1 / halfH, 0, c)};
    float saved[3][16];
    for (std::uint32_t i = 0; i < 3; ++i) core->GetTransform(i, saved[i]);
    const bool lighting = core->IsLighting();
    Matrix44 identity;
    identity.setIdentity();
    for (std::uint32_t i = 0; i < 3; ++i) {
        float f[16];
        ToFloats(identity, f);
        core->SetTransform(i, f);
    }
    core->SetLighting(false);
    core->SetStoredFloat(width);
    core->DrawPrimitiveUP(kLineList, 2, kVertexFormat, kStride, v);
    // The width is set back to 1, not to what it was before the call.
    core->SetStoredFloat(1.0f);
    for (std::uint32_t i = 0; i < 3; ++i) core->SetTransform(i, saved[i]);
    core->SetLighting(lighting);
}

void DrawLine(const Vector& from, const Vector& to, const float color[4], float width) {
    ICore* core = Core();
    if (!core) return;
    std::uint8_t c[4];
    PackColor(color, c);
    const ShapeVertex v[2] = {Make(from.x, from.y, from.z, c), Make(to.x, to.y, to.z, c)};
    Matrix44 identity;
    identity.setIdentity();
    // The ends are already in world space, so the world transform must be identity whatever the
    // last shape left there.
    SetWorld(core, identity);
    core->SetStoredFloat(width);
    core->SetLighting(false);
    core->DrawPrimitiveUP(kLineList, 2, kVertexFormat, kStride, v);
    core->SetStoredFloat(1.0f);
}

// The rows are used at their own length, so a matrix scaled by 2 shows axes 2 long.
void DrawAxes(const Matrix44& matrix, float width) {
    const Vector& t = matrix[3];
    for (int i = 0; i < 3; ++i)
        DrawLine(t, Vector(t.x + matrix[i].x, t.y + matrix[i].y, t.z + matrix[i].z, 1), kAxisColors[i], width);
}

void DrawBox(const Vector& minimum, const Vector& maximum, const Matrix44& world, const float color[4], bool lit) {
    ICore* core = Core();
    if (!core) return;
    std::uint8_t c[4];
    PackColor(color, c);
    SetWorld(core, world);
    ShapeVertex corners[8];
    // Bits 0, 1 and 2 of the corner number choose the maximum in x, y and z: corner 5 is
    // (maximum.x, minimum.y, maximum.z).
    for (int k = 0; k < 8; ++k)
        corners[k] = Make((k & 1) ? maximum.x : minimum.x, (k & 2) ? maximum.y : minimum.y,
                          (k & 4) ? maximum.z : minimum.z, c);
    if (!lit) {
        // Three strips drawn apart: the device has no strip-restart index.
        static const std::uint16_t strip0[] = {0, 1, 3, 2, 0, 4, 6, 2};
        static const std::uint16_t strip1[] = {5, 1};
        static const std::uint16_t strip2[] = {3, 7, 5, 4};
        static const std::uint16_t strip3[] = {6, 7};
        // The runs cover 7, 1, 3 and 1 edges, so each of the 12 edges is drawn once.
        const struct {
            const std::uint16_t* indices;
            std::uint32_t count;
        } strips[] = {{strip0, 8}, {strip1, 2}, {strip2, 4}, {strip3, 2}};
        for (const auto& s : strips)
            core->DrawIndexedPrimitiveUP(kLineStrip, 0, 7, kIndex16, s.indices, s.count, kVertexFormat, kStride, corners);
        return;
    }
    // Faces as triangles (two a face): the device has no quads.
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // In the order of the faces. With minimum below maximum, the corners of a face turn
    // counter-clockwise seen from the side its normal points to; keep that when changing either
    // table.
    static const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    // Corners are repeated for each face, 6 x 2 triangles x 3, because a vertex carries one normal
    // and a box corner needs three.
    ShapeVertex triangles[36];
    for (int f = 0; f < 6; ++f) {
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) {
            ShapeVertex v = corners[faces[f][order[i]]];
            v.nx = normals[f][0];
            v.ny = normals[f][1];
            v.nz = normals[f][2];
            triangles[f * 6 + i] = v;
        }
    }
    BeginLit(core, color);
    core->DrawPrimitiveUP(kTriangleList, 36, kVertexFormat, kStride, triangles);
    core->SetLighting(false);
}

void DrawSphere(const Vector& centre, float radius, const Matrix44& matrix, const float color[4], bool lit) {
    ICore* core = Core();
    if (!core) return;
    Matrix44 scale, scaled, world, move;
    scale.makeScaling(Vector(radius, radius, radius, 1));
    matrix.multiply(scaled, scale);  // the scaling applies first
    Matrix44::makeTranslation(move, centre);
    move.multiply(world, scaled);
    SetWorld(core, world);
    std::uint8_t c[4];
    PackColor(color, c);
    // Static, so overlapping calls would write over each other's colours.
    static ShapeVertex coloured[kSphereVertices];
    std::memcpy(coloured, SphereVertices(), sizeof coloured);
    for (ShapeVertex& v : coloured) std::memcpy(v.color, c, 4);
    if (lit) BeginLit(core, color);
    core->DrawIndexedPrimitiveUP(lit ? kTriangleStrip : kLineStrip, 0, kSphereVertices - 1, kIndex16, SphereIndices(),
                                 kSphereIndices, kVertexFormat, kStride, coloured);
    if (lit) core->SetLighting(false);
}

void DrawCone(const Vector& base, const Vector& tip, float radius, const float color[4], bool lit) {
    ICore* core = Core();
    if (!core) return;
    const Vector axis = Sub(tip, base);
    const Vector up = Normalized(axis);
    // An axis close to y would make its cross product with y almost zero, so x takes over from 0.9
    // up.
    const Vector helper = std::fabs(up.y) < 0.9f ? Vector(0, 1, 0, 0) : Vector(1, 0, 0, 0);
    const Vector side = Normalized(Cross(helper, up));
    const Vector front = Cross(up, side);
    Matrix44 world;
    // Rows 0 and 2 carry the radius and row 1 the whole axis, so the table's tip (0, 1, 0) lands
    // on base + axis = tip. When base equals tip, the three rows are zero and the cone shrinks to
    // a point.
    world[0] = Vector(side.x * radius, side.y * radius, side.z * radius, 0);
    world[1] = Vector(axis.x, axis.y, axis.z, 0);
    world[2] = Vector(front.x * radius, front.y * radius, front.z * radius, 0);
    world[3] = Vector(base.x, base.y, base.z, 1);
    SetWorld(core, world);
    std::uint8_t c[4];
    PackColor(color, c);
    const Cone& cone = ConeTable();
    ShapeVertex coloured[kConeSegments + 2];
    std::memcpy(coloured, cone.vertices, sizeof coloured);
    for (ShapeVertex& v : coloured) std::memcpy(v.color, c, 4);
    const std::uint32_t last = kConeSegments + 1;
    if (lit) {
        BeginLit(core, color);
        core->DrawIndexedPrimitiveUP(kTriangleStrip, 0, last, kIndex16, cone.side, 2 * kConeSegments, kVertexFormat,
                                     kStride, coloured);
        core->DrawIndexedPrimitiveUP(kTriangleFan, 0, last, kIndex16, cone.cap, kConeSegments + 1, kVertexFormat,
                                     kStride, coloured);
        core->SetLighting(false);
        return;
    }
    core->DrawIndexedPrimitiveUP(kLineStrip, 0, last, kIndex16, cone.side, 2 * kConeSegments, kVertexFormat, kStride,
                                 coloured);
    core->DrawIndexedPrimitiveUP(kLineStrip, 0, last, kIndex16, cone.cap, kConeSegments + 1, kVertexFormat, kStride,
                                 coloured);
}

// Perspective halves the size on screen at twice the depth, so the length doubles with depth to
// cancel it. Twice the projection's y scale halves the length, and a scale of 0 gives 0.
float ArrowHeadLength(const Vector& point) {
    ICore* core = Core();
    if (!core) return 0.0f;
    Vector view;
    Transform(core, 1).transformPoint(view, point);
    const float scale = Transform(core, 2)[1].y;
    const float depth = -view.z;  // the camera looks down -z
    return scale != 0.0f ? 0.0045f * Dw::RenderInterface::Util::kMarkerScale * depth / scale : 0.0f;
}

void DrawArrow(const Vector& from, const Vector& to, const float color[4], bool lit) {
    ICore* core = Core();
    if (!core) return;
    const float length = ArrowHeadLength(to);
    const Vector back = Normalized(Sub(from, to));
    // The strokes lie in the plane of the shaft and the line of sight, so they show on screen.
    Matrix44 inverse;
    Transform(core, 1).inverseAffine(inverse);
    const Vector eye(inverse[3].x, inverse[3].y, inverse[3].z, 0);
    Vector side = Normalized(Cross(back, Sub(eye, to)));
    // The eye is on the line of the shaft, or from equals to. Some direction across the shaft is
    // then chosen; without a shaft, side stays zero and the head falls onto its point.
    if (side.x == 0.0f && side.y == 0.0f && side.z == 0.0f)
        side = Normalized(Cross(back, std::fabs(back.y) < 0.9f ? Vector(0, 1, 0, 0) : Vector(1, 0, 0, 0)));
    const float cs = std::cos(20.0f * kPi / 180.0f), sn = std::sin(20.0f * kPi / 180.0f);
    std::uint8_t c[4];
    PackColor(color, c);
    ShapeVertex head[3];
    for (int s = 0; s < 2; ++s) {
        const float sign = s == 0 ? 1.0f : -1.0f;
        const Vector d(back.x * cs + sign * side.x * sn, back.y * cs + sign * side.y * sn,
                       back.z * cs + sign * side.z * sn, 0);
        // The stroke ends go to 0 and 2 with the point between them, so the three vertices serve
        // as two joined strokes or as one filled triangle.
        head[s == 0 ? 0 : 2] = Make(to.x + d.x * length, to.y + d.y * length, to.z + d.z * length, c);
    }
    head[1] = Make(to.x, to.y, to.z, c);
    // Has to come before the head: it sets the identity world transform that the head's
    // world-space vertices rely on, and turns lighting off for the unlit case.
    DrawLine(from, to, color, 1.0f);
    if (lit) {
        BeginLit(core, color);
        core->DrawPrimitiveUP(kTriangleStrip, 3, kVertexFormat, kStride, head);
        core->SetLighting(false);
    } else {
        core->DrawPrimitiveUP(kLineStrip, 3, kVertexFormat, kStride, head);
    }
}

void DrawArrowAxes(const Matrix44& matrix) {
    const Vector& t = matrix[3];
    // Ten head lengths long at the origin's depth: the axes keep their size on screen.
    const float length = 10.0f * ArrowHeadLength(t);
    for (int i = 0; i < 3; ++i) {
        // Normalising drops the matrix's own scale, unlike in DrawAxes; a zero row gives an arrow
        // shrunk to the origin.
        const Vector d = Normalized(matrix[i]);
        DrawArrow(t, Vector(t.x + d.x * length, t.y + d.y * length, t.z + d.z * length, 1), kAxisColors[i], false);
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Debug
