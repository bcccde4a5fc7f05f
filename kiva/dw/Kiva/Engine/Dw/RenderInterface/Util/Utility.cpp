#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util {
namespace {

using Math::Matrix44;
using Math::Vector;

constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kFlat = kVertexPosition | kVertexColor;                  // 0x22, 16 bytes
constexpr std::uint32_t kLit = kVertexPosition | kVertexNormal | kVertexColor;   // 0x32, 28 bytes
constexpr std::uint32_t kTextured = kVertexPosition | VertexTexCoords(1);      // 0x102, 20 bytes
constexpr std::uint32_t kRingPoints = 16;

Utility* g_utility = nullptr;
DebugLight g_light{};

struct FlatVertex {
    float x, y, z;
    std::uint32_t color;
};
struct LitVertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t color;
};
static_assert(sizeof(FlatVertex) == 16 && sizeof(LitVertex) == 28);

std::uint32_t Pack(const float color[4]) { return Math::toColorBytes(color); }

Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vector Scale(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
float Length(const Vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Vector Unit(const Vector& a, const Vector& fallback) {
    const float l = Length(a);
    return l > 1e-12f ? Scale(a, 1.0f / l) : fallback;
}
Vector Cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Rows turning the y axis onto axis (unit), scaled per axis, then moved to origin.
Matrix44 Frame(const Vector& axis, float sx, float sy, float sz, const Vector& origin) {
    Matrix44 r;
    Math::shortestArcRotation(r, Vector(0.0f, 1.0f, 0.0f, 0.0f), axis);
    if (!r.isFinite()) r.makeRotationX(kPi);  // axis straight down
    Matrix44 m;
    m.row[0] = Scale(r.row[0], sx);
    m.row[1] = Scale(r.row[1], sy);
    m.row[2] = Scale(r.row[2], sz);
    m.row[3] = Vector(origin.x, origin.y, origin.z, 1.0f);
    return m;
}

ShapeVertex At(float x, float y, float z, float nx, float ny, float nz) { return {{x, y, z}, {nx, ny, nz}}; }

float Angle(std::uint32_t k) { return float(k) * 2.0f * kPi / 15.0f; }  // the 16th point meets the first

void Strip(std::vector<std::uint16_t>& out, std::uint32_t first, std::uint32_t second) {
    for (std::uint32_t k = 0; k < kRingPoints; ++k) {
        out.push_back(std::uint16_t(first + k));
        out.push_back(std::uint16_t(second + k));
    }
}
void Fan(std::vector<std::uint16_t>& out, std::uint32_t centre, std::uint32_t ring) {
    out.push_back(std::uint16_t(centre));
    for (std::uint32_t k = 0; k < kRingPoints; ++k) out.push_back(std::uint16_t(ring + k));
}
// A ring of 16 points at latitude phi (radians above the x-z plane) with outward normals.
void Ring(UnitMesh& m, float phi, float sign, float side) {
    for (std::uint32_t k = 0; k < kRingPoints; ++k) {
        const float c = std::cos(phi), s = std::sin(phi) * sign;
        const float x = c * std::cos(Angle(k)), z = c * std::sin(Angle(k));
        m.vertices.push_back(At(x, s, z, x, s, z));
        if (side != 0.0f || !m.side.empty()) m.side.push_back(side);
    }
}

void LightFromCamera(const float color[4], bool on) {
    Matrix44 inverse;
    GetTransform(1).inverseAffine(inverse);
    g_light.direction = Unit(inverse.row[2], Vector(0.0f, 0.0f, 1.0f, 0.0f));
    for (int i = 0; i < 4; ++i) {
        g_light.ambient[i] = 0.4f * color[i];
        g_light.diffuse[i] = 0.6f * color[i];
    }
    g_light.lighting = on;
}

// Clip w of a point over the stored view and projection.
float ClipW(const Vector& p) {
    Matrix44 viewProjection;
    GetTransform(2).multiply(viewProjection, GetTransform(1));
    Vector clip;
    viewProjection.transformPoint(clip, p);
    return clip.w;
}

float TargetWidth() {
    Surface* s = GetColorTarget(0);
    return s ? float(s->desc.width) : float(CurrentViewport().width);
}
float TargetHeight() {
    Surface* s = GetColorTarget(0);
    return s ? float(s->desc.height) : float(CurrentViewport().height);
}

}  // namespace

// ---- Unit meshes ----

const UnitMesh& UnitCircle() {
    static const UnitMesh mesh = [] {
        UnitMesh m;
        for (std::uint32_t k = 0; k <= 24; ++k) {
            const float a = float(k % 24) * 2.0f * kPi / 24.0f;
            m.vertices.push_back(At(std::cos(a), 0.0f, std::sin(a), 0.0f, 1.0f, 0.0f));
        }
        m.vertices.push_back(At(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f));
        m.indices.push_back(25);  // fan: centre and the 25 rim points
        for (std::uint16_t k = 0; k <= 24; ++k) m.indices.push_back(k);
        for (std::uint16_t k = 0; k <= 24; ++k) m.indices.push_back(k);  // outline
        return m;
    }();
    return mesh;
}

const UnitMesh& UnitSphere() {
    static const UnitMesh mesh = [] {
        UnitMesh m;
        for (std::uint32_t j = 0; j < 8; ++j) {
            const float latitude = float(j) * kPi / 7.0f;  // from the top pole down
            for (std::uint32_t k = 0; k < kRingPoints; ++k) {
                const float s = std::sin(latitude), y = std::cos(latitude);
                const float x = s * std::cos(Angle(k)), z = s * std::sin(Angle(k));
                m.vertices.push_back(At(x, y, z, x, y, z));
            }
        }
        for (std::uint32_t j = 0; j < 7; ++j) Strip(m.indices, (j + 1) * kRingPoints, j * kRingPoints);
        return m;
    }();
    return mesh;
}

const UnitMesh& UnitCylinder() {
    static const UnitMesh mesh = [] {
        UnitMesh m;
        for (float y : {-0.5f, 0.5f})
            for (std::uint32_t k = 0; k < kRingPoints; ++k)
                m.vertices.push_back(At(std::cos(Angle(k)), y, std::sin(Angle(k)), std::cos(Angle(k)), 0.0f,
                                        std::sin(Angle(k))));
        for (float y : {-0.5f, 0.5f})
            for (std::uint32_t k = 0; k < kRingPoints; ++k)
                m.vertices.push_back(At(std::cos(Angle(k)), y, std::sin(Angle(k)), 0.0f, y * 2.0f, 0.0f));
        m.vertices.push_back(At(0.0f, -0.5f, 0.0f, 0.0f, -1.0f, 0.0f));
        m.vertices.push_back(At(0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f));
        Strip(m.indices, 16, 0);  // side: 32
        Fan(m.indices, 64, 32);   // bottom cap: 17
        Fan(m.indices, 65, 48);   // top cap: 17
        return m;
    }();
    return mesh;
}

const UnitMesh& UnitCone() {
    static const UnitMesh mesh = [] {
        // Apex at the origin, base of radius 1 at y = 1.
        UnitMesh m;
        const float n = std::sqrt(0.5f);
        for (std::uint32_t k = 0; k < kRingPoints; ++k)
            m.vertices.push_back(At(0.0f, 0.0f, 0.0f, std::cos(Angle(k)) * n, -n, std::sin(Angle(k)) * n));
        for (std::uint32_t k = 0; k < kRingPoints; ++k)
            m.vertices.push_back(
                At(std::cos(Angle(k)), 1.0f, std::sin(Angle(k)), std::cos(Angle(k)) * n, -n, std::sin(Angle(k)) * n));
        for (std::uint32_t k = 0; k < kRingPoints; ++k)
            m.vertices.push_back(At(std::cos(Angle(k)), 1.0f, std::sin(Angle(k)), 0.0f, 1.0f, 0.0f));
        m.vertices.push_back(At(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f));
        Strip(m.indices, 0, 16);  // side: 32
        Fan(m.indices, 48, 32);   // base: 17
        for (std::uint32_t k = 0; k < kRingPoints; k += 2) {  // wireframe side: 16, apex and rim in turn
            m.indices.push_back(std::uint16_t(k));
            m.indices.push_back(std::uint16_t(16 + k));
        }
        return m;
    }();
    return mesh;
}

const UnitMesh& UnitCapsule() {
    static const UnitMesh mesh = [] {
        // Radius 1; side -1 rings sit at the lower end, +1 at the upper end.
        UnitMesh m;
        for (std::uint32_t j = 0; j < 4; ++j) Ring(m, float(j) * (kPi / 2.0f) / 3.0f, -1.0f, -1.0f);
        for (std::uint32_t j = 0; j < 4; ++j) Ring(m, float(j) * (kPi / 2.0f) / 3.0f, 1.0f, 1.0f);
        Ring(m, 0.0f, 1.0f, -1.0f);
        Ring(m, 0.0f, 1.0f, 1.0f);
        Strip(m.indices, 144, 128);                                                  // side: 32
        for (std::uint32_t j = 0; j < 3; ++j) Strip(m.indices, j * 16, (j + 1) * 16);  // lower: 96
        for (std::uint32_t j = 0; j < 3; ++j) Strip(m.indices, 64 + (j + 1) * 16, 64 + j * 16);  // upper: 96
        return m;
    }();
    return mesh;
}

const UnitMesh& UnitHemisphere() {
    static const UnitMesh mesh = [] {
        // Dome over +y, base ring in the x-z plane.
        UnitMesh m;
        for (std::uint32_t j = 0; j < 4; ++j) Ring(m, float(j) * (kPi / 2.0f) / 3.0f, 1.0f, 0.0f);
        for (std::uint32_t k = 0; k < kRingPoints; ++k)
            m.vertices.push_back(At(std::cos(Angle(k)), 0.0f, std::sin(Angle(k)), 0.0f, -1.0f, 0.0f));
        m.vertices.push_back(At(0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f));
        // Dome: 102, each band's strip opened and closed by repeating its end indices, so the
        // joins between bands are degenerate triangles instead of slivers across the dome.
        for (std::uint32_t j = 0; j < 3; ++j) {
            m.indices.push_back(std::uint16_t((j + 1) * 16));
            Strip(m.indices, (j + 1) * 16, j * 16);
            m.indices.push_back(m.indices.back());
        }
        Fan(m.indices, 80, 64);  // base: 18, closed on its first rim point
        m.indices.push_back(64);
        return m;
    }();
    return mesh;
}

const DebugLight& CurrentDebugLight() { return g_light; }

// ---- Utility ----

Utility::Utility() {
    using CodeHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    auto make = [](ShaderSet& set, CodeHandle& vs, CodeHandle& ps) {
        OwnedPtr<VertexShader> vertex;
        set.vertex = CreateVertexShader(vertex, HandleSource(vs));
        vertex.release();
        OwnedPtr<PixelShader> pixel;
        set.pixel = CreatePixelShader(pixel, HandleSource(ps));
        pixel.release();
        set.locate = ConstantRegister(set.vertex, "s_locate");
    };
    using namespace BuiltinCode;
    make(flat_, FlatVS(), FlatPS());
    make(channels_, PreviewVS(), ChannelsPS());
    make(color_, PreviewVS(), ColorPS());
    make(screen_, ScreenPixelVS(), ScreenPixelPS());
    const std::int32_t scale = ConstantRegister(screen_.vertex, "s_screenScale");
    screenScaleIndex_ = scale >= 0 ? std::uint32_t(scale) + 1 : 0;
    const VertexElement elements[] = {
        {0, 0, 4, 2, 0, {}},  // x, y: signed 16-bit, POSITION
        {0, 4, 3, 4, 3, {}},  // colour: unsigned normalised bytes, COLOR 0
        {254, 0, 0, 0, 0, {}},
    };
    OwnedPtr<VertexDeclaration> declaration;
    screenDeclaration_ = CreateVertexDeclaration(declaration, elements);
    declaration.release();
    componentRegister_ = ConstantRegister(channels_.pixel, "s_component");
    contextRegister_ = ConstantRegister(channels_.pixel, "s_context");
    g_utility = this;
}

Utility::~Utility() {
    if (g_utility == this) g_utility = nullptr;
    delete screenDeclaration_;
    for (ShaderSet* set : {&flat_, &channels_, &color_, &screen_}) {
        if (GetCurrentVertexShader() == set->vertex) renderSetVertexShader(nullptr);
        if (GetCurrentPixelShader() == set->pixel) renderSetPixelShader(nullptr);
        delete set->vertex;
        delete set->pixel;
    }
}

Utility* Utility::Get() { return g_utility; }

void Utility::BeginText() {
    if (primitives_) ::plat::os::fatal("[Utility] the text mode opened inside the primitive mode");
    if (text_++ == 0 && DebugText::DebugTextManager::Get()) DebugText::DebugTextManager::Get()->Begin();
}

void Utility::EndText() {
    if (!text_) return;
    if (--text_ == 0 && DebugText::DebugTextManager::Get()) DebugText::DebugTextManager::Get()->End();
}

void Utility::BeginPrimitives() {
    if (text_) ::plat::os::fatal("[Utility] the primitive mode opened inside the text mode");
    if (primitives_++ != 0) return;
    renderSetTexture(0, nullptr);
    renderSetVertexShader(nullptr);
    renderSetPixelShader(nullptr);
}

void Utility::EndPrimitives() {
    if (primitives_) --primitives_;
}

void Utility::Begin2D() {
    if (depth2D_++ != 0) return;
    savedDepth_ = RenderStateCache().zEnable != 0;
    Matrix44 identity;
    identity.setIdentity();
    for (std::uint32_t i = 0; i < 3; ++i) {
        savedTransforms_[i] = GetTransform(i);
        renderSetTransform(i, identity);
    }
    SetDepthEnable(false);
}

void Utility::End2D() {
    if (!depth2D_ || --depth2D_ != 0) return;
    SetDepthEnable(savedDepth_);
    for (std::uint32_t i = 0; i < 3; ++i) renderSetTransform(i, savedTransforms_[i]);
}

void Utility::SetDepthTestLessEqual() {
    SetDepthEnable(true);
    SetDepthFunc(3);
}

void Utility::SetDepthTestAlways() { SetDepthFunc(7); }

void Utility::DrawText(float x, float y, const char* text, const float color[4], std::uint32_t flags) {
    BeginText();
    if (DebugText::DebugTextManager::Get())
        DebugText::DebugTextManager::Get()->PrintAligned(text, x, y, Pack(color), flags);
    EndText();
}

void Utility::DrawText3D(const Vector& position, const char* text, const float color[4], std::uint32_t flags) {
    BeginText();
    if (DebugText::DebugTextManager::Get())
        DebugText::DebugTextManager::Get()->DrawText3D(text, position, Pack(color), flags);
    EndText();
}

void Utility::DrawLine2D(float x0, float y0, float x1, float y1, const float color[4]) {
    Begin2D();
    const Viewport& v = CurrentViewport();
    const float hw = float(v.width) / 2.0f, hh = float(v.height) / 2.0f;
    const std::uint32_t c = Pack(color);
    const FlatVertex line[2] = {{x0 / hw - 1.0f, 1.0f - y0 / hh, 0.0f, c}, {x1 / hw - 1.0f, 1.0f - y1 / hh, 0.0f, c}};
    DrawPrimitiveUP(kPrimitiveLines, 2, kFlat, sizeof(FlatVertex), line);
    End2D();
}

void Utility::DrawRectangle(float x0, float y0, float x1, float y1, const float color[4], std::int32_t filled) {
    Begin2D();
    const Viewport& v = CurrentViewport();
    const float hw = float(v.width) / 2.0f, hh = float(v.height) / 2.0f;
    const float l = x0 / hw - 1.0f, r = x1 / hw - 1.0f, t = 1.0f - y0 / hh, b = 1.0f - y1 / hh;
    const std::uint32_t c = Pack(color);
    const FlatVertex corners[5] = {{l, t, 0.0f, c}, {r, t, 0.0f, c}, {r, b, 0.0f, c}, {l, b, 0.0f, c}, {l, t, 0.0f, c}};
    if (filled == 1)
        DrawPrimitiveUP(kPrimitiveTriangleFan, 4, kFlat, sizeof(FlatVertex), corners);
    else
        DrawPrimitiveUP(kPrimitiveLineStrip, 5, kFlat, sizeof(FlatVertex), corners);
    End2D();
}

void Utility::DrawQuad2D(const float corners[8], const float color[4], bool filled) {
    Begin2D();
    const Viewport& v = CurrentViewport();
    const float hw = float(v.width) / 2.0f, hh = float(v.height) / 2.0f;
    const std::uint32_t c = Pack(color);
    FlatVertex quad[5];
    for (int i = 0; i < 5; ++i) quad[i] = {corners[(i % 4) * 2] / hw - 1.0f, 1.0f - corners[(i % 4) * 2 + 1] / hh, 0.0f, c};
    if (filled)
        DrawPrimitiveUP(kPrimitiveTriangleFan, 4, kFlat, sizeof(FlatVertex), quad);
    else
        DrawPrimitiveUP(kPrimitiveLineStrip, 5, kFlat, sizeof(FlatVertex), quad);
    End2D();
}

void Utility::DrawLine(const Vector& p0, const Vector& p1, const float color[4]) {
    const std::uint32_t c = Pack(color);
    const FlatVertex line[2] = {{p0.x, p0.y, p0.z, c}, {p1.x, p1.y, p1.z, c}};
    DrawPrimitiveUP(kPrimitiveLines, 2, kFlat, sizeof(FlatVertex), line);
}

void Utility::DrawAxes(const Matrix44& matrix, float length) {
    static const float kColors[3][4] = {{1, 0, 0, 1}, {0, 0.6f, 0.32941177f, 1}, {0, 0, 1, 1}};
    const Vector& origin = matrix.row[3];
    for (int i = 0; i < 3; ++i) DrawLine(origin, Add(origin, Scale(matrix.row[i], length)), kColors[i]);
}

void Utility::DrawBox(const Vector& minimum, const Vector& maximum, const Matrix44* world, const float color[4],
                      bool solid) {
    Vector corner[8];
    for (std::uint32_t i = 0; i < 8; ++i)
        corner[i] = Vector(i & 1 ? maximum.x : minimum.x, i & 2 ? maximum.y : minimum.y, i & 4 ? maximum.z : minimum.z,
                           1.0f);
    const Matrix44 saved = GetTransform(0);
    Matrix44 identity;
    identity.setIdentity();
    renderSetTransform(0, world ? *world : identity);
    const std::uint32_t c = Pack(color);
    if (!solid) {
        FlatVertex v[8];
        for (std::uint32_t i = 0; i < 8; ++i) v[i] = {corner[i].x, corner[i].y, corner[i].z, c};
        // The twelve edges as four strips; each strip is a draw of its own, so no strip
        // break reaches the device.
        static const std::uint16_t kStrips[] = {0, 1, 3, 2, 0, 4, 6, 2, 5, 1, 3, 7, 5, 4, 6, 7};
        static const std::uint32_t kStripStart[] = {0, 8, 10, 14, 16};
        for (std::uint32_t s = 0; s < 4; ++s)
            DrawIndexedPrimitiveUP(kPrimitiveLineStrip, 0, 7, 0, kStrips + kStripStart[s],
                                   kStripStart[s + 1] - kStripStart[s], kFlat, sizeof(FlatVertex), v);
    } else {
        static const std::uint8_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        static const float kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        LitVertex v[36];
        std::uint32_t n = 0;
        for (std::uint32_t f = 0; f < 6; ++f)
            for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) {
                const Vector& p = corner[kFaces[f][k]];
                v[n++] = {p.x, p.y, p.z, kNormals[f][0], kNormals[f][1], kNormals[f][2], c};
            }
        LightFromCamera(color, true);
        DrawPrimitiveUP(kPrimitiveTriangles, 36, kLit, sizeof(LitVertex), v);
        g_light.lighting = false;
    }
    renderSetTransform(0, saved);
}

void Utility::DrawQuad(const Vector& corner, const Vector& corner1, const Vector& corner2, const float color[4],
                       bool solid, bool lit) {
    const Vector fourth = Sub(Add(corner1, corner2), corner);
    const Vector normal = Unit(Cross(Sub(corner1, corner), Sub(corner2, corner)), Vector(0.0f, 1.0f, 0.0f, 0.0f));
    const std::uint32_t c = Pack(color);
    const Vector* order[5] = {&corner, &corner1, &corner2, &fourth, &corner};
    if (solid) {
        LitVertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {order[i]->x, order[i]->y, order[i]->z, normal.x, normal.y, normal.z, c};
        if (lit) LightFromCamera(color, true);
        DrawPrimitiveUP(kPrimitiveTriangleStrip, 4, kLit, sizeof(LitVertex), v);
        g_light.lighting = false;
    } else {
        const Vector* loop[5] = {&corner, &corner1, &fourth, &corner2, &corner};
        FlatVertex v[5];
        for (int i = 0; i < 5; ++i) v[i] = {loop[i]->x, loop[i]->y, loop[i]->z, c};
        DrawPrimitiveUP(kPrimitiveLineStrip, 5, kFlat, sizeof(FlatVertex), v);
    }
}

void Utility::DrawTriangles(const Vector* positions, const std::uint16_t* indices, std::uint32_t indexCount,
                            const float color[4], bool solid, bool lit) {
    if (!positions || !indices) return;
    SetAlphaBlendEnable(true);
    const std::uint32_t triangles = indexCount / 3;
    const std::uint32_t c = Pack(color);
    if (solid) {
        constexpr std::uint32_t kBatch = 16384 / 3;  // triangles of one draw
        std::vector<LitVertex> v;
        v.reserve(std::min(triangles, kBatch) * 3);
        if (lit) LightFromCamera(color, true);
        for (std::uint32_t t = 0; t < triangles; ++t) {
            const Vector& a = positions[indices[3 * t]];
            const Vector& b = positions[indices[3 * t + 1]];
            const Vector& d = positions[indices[3 * t + 2]];
            const Vector n = Unit(Cross(Sub(b, a), Sub(d, a)), Vector(0.0f, 1.0f, 0.0f, 0.0f));
            for (const Vector* p : {&a, &b, &d}) v.push_back({p->x, p->y, p->z, n.x, n.y, n.z, c});
            if (v.size() == kBatch * 3 || t + 1 == triangles) {
                DrawPrimitiveUP(kPrimitiveTriangles, std::uint32_t(v.size()), kLit, sizeof(LitVertex), v.data());
                v.clear();
            }
        }
        g_light.lighting = false;
    } else {
        constexpr std::uint32_t kBatch = 8192 / 6;  // triangles of one draw, three lines each
        std::vector<FlatVertex> v;
        v.reserve(std::min(triangles, kBatch) * 6);
        for (std::uint32_t t = 0; t < triangles; ++t) {
            for (std::uint32_t e = 0; e < 3; ++e) {
                const Vector& a = positions[indices[3 * t + e]];
                const Vector& b = positions[indices[3 * t + (e + 1) % 3]];
                v.push_back({a.x, a.y, a.z, c});
                v.push_back({b.x, b.y, b.z, c});
            }
            if (v.size() == kBatch * 6 || t + 1 == triangles) {
                DrawPrimitiveUP(kPrimitiveLines, std::uint32_t(v.size()), kFlat, sizeof(FlatVertex), v.data());
                v.clear();
            }
        }
    }
}

void Utility::DrawMesh(const UnitMesh& mesh, const Matrix44& transform, std::uint32_t first, std::uint32_t count,
                       std::uint32_t type, const float color[4], bool lit) {
    const std::uint32_t c = Pack(color);
    const std::uint32_t n = std::uint32_t(mesh.vertices.size());
    const std::uint32_t stride = lit ? sizeof(LitVertex) : sizeof(FlatVertex);
    scratch_.resize(std::size_t(n) * stride);
    for (std::uint32_t i = 0; i < n; ++i) {
        const ShapeVertex& s = mesh.vertices[i];
        Vector p;
        transform.transformPoint(p, Vector(s.position[0], s.position[1], s.position[2], 1.0f));
        if (lit) {
            Vector normal;
            transform.transformDirection(normal, Vector(s.normal[0], s.normal[1], s.normal[2], 0.0f));
            normal = Unit(normal, Vector(0.0f, 1.0f, 0.0f, 0.0f));
            const LitVertex v{p.x, p.y, p.z, normal.x, normal.y, normal.z, c};
            std::memcpy(&scratch_[i * stride], &v, stride);
        } else {
            const FlatVertex v{p.x, p.y, p.z, c};
            std::memcpy(&scratch_[i * stride], &v, stride);
        }
    }
    if (lit) LightFromCamera(color, true);
    DrawIndexedPrimitiveUP(type, 0, n - 1, 0, mesh.indices.data() + first, count, lit ? kLit : kFlat, stride,
                           scratch_.data());
    g_light.lighting = false;
}

void Utility::DrawCircle(const Vector& centre, const Vector& normal, float radius, const float color[4],
                         bool filled) {
    // The unit circle scaled by each call's own radius.
    const Matrix44 m = Frame(Unit(normal, Vector(0.0f, 1.0f, 0.0f, 0.0f)), radius, radius, radius, centre);
    if (filled)
        DrawMesh(UnitCircle(), m, 0, 26, kPrimitiveTriangleFan, color, false);
    else
        DrawMesh(UnitCircle(), m, 26, 25, kPrimitiveLineStrip, color, false);
}

void Utility::DrawSphere(const Vector& centre, float radius, const float color[4], bool solid) {
    const Matrix44 m = Frame(Vector(0.0f, 1.0f, 0.0f, 0.0f), radius, radius, radius, centre);
    DrawMesh(UnitSphere(), m, 0, 224, solid ? kPrimitiveTriangleStrip : kPrimitiveLineStrip, color, solid);
}

void Utility::DrawCylinder(const Vector& p0, const Vector& p1, float radius, const float color[4], bool solid) {
    const Vector axis = Sub(p1, p0);
    const Matrix44 m = Frame(Unit(axis, Vector(0.0f, 1.0f, 0.0f, 0.0f)), radius, Length(axis), radius,
                             Scale(Add(p0, p1), 0.5f));
    const UnitMesh& mesh = UnitCylinder();
    DrawMesh(mesh, m, 0, 32, solid ? kPrimitiveTriangleStrip : kPrimitiveLineStrip, color, solid);
    DrawMesh(mesh, m, 32, 17, solid ? kPrimitiveTriangleFan : kPrimitiveLineStrip, color, solid);
    DrawMesh(mesh, m, 49, 17, solid ? kPrimitiveTriangleFan : kPrimitiveLineStrip, color, solid);
}

void Utility::DrawCone(const Vector& apex, const Vector& direction, float radius, const float color[4], bool solid) {
    const Matrix44 m =
        Frame(Unit(direction, Vector(0.0f, 1.0f, 0.0f, 0.0f)), radius, Length(direction), radius, apex);
    const UnitMesh& mesh = UnitCone();
    if (solid)
        DrawMesh(mesh, m, 0, 32, kPrimitiveTriangleStrip, color, true);
    else
        DrawMesh(mesh, m, 49, 16, kPrimitiveLineStrip, color, false);
    DrawMesh(mesh, m, 32, 17, solid ? kPrimitiveTriangleFan : kPrimitiveLineStrip, color, solid);
}

void Utility::DrawCapsule(const Vector& p0, const Vector& p1, float radius, const float color[4], bool solid) {
    const Vector axis = Sub(p1, p0);
    const float half = Length(axis) / 2.0f;
    const Matrix44 frame = Frame(Unit(axis, Vector(0.0f, 1.0f, 0.0f, 0.0f)), 1.0f, 1.0f, 1.0f, Scale(Add(p0, p1), 0.5f));
    // Each end keeps its round shape: the radius scales the rings, the ends move apart.
    const UnitMesh& unit = UnitCapsule();
    UnitMesh placed;
    placed.indices = unit.indices;
    placed.vertices.resize(unit.vertices.size());
    for (std::size_t i = 0; i < unit.vertices.size(); ++i) {
        placed.vertices[i] = unit.vertices[i];
        for (float& p : placed.vertices[i].position) p *= radius;
        placed.vertices[i].position[1] += unit.side[i] * half;
    }
    const std::uint32_t type = solid ? kPrimitiveTriangleStrip : kPrimitiveLineStrip;
    DrawMesh(placed, frame, 0, 32, type, color, solid);
    DrawMesh(placed, frame, 32, 96, type, color, solid);
    DrawMesh(placed, frame, 128, 96, type, color, solid);
}

void Utility::DrawHemisphere(const Vector& position, const Vector& direction, float radius, const float color[4],
                             bool solid) {
    const Matrix44 m = Frame(Unit(direction, Vector(0.0f, 1.0f, 0.0f, 0.0f)), radius, radius, radius, position);
    const UnitMesh& mesh = UnitHemisphere();
    DrawMesh(mesh, m, 0, 102, solid ? kPrimitiveTriangleStrip : kPrimitiveLineStrip, color, solid);
    DrawMesh(mesh, m, 102, 18, solid ? kPrimitiveTriangleFan : kPrimitiveLineStrip, color, solid);
}

void Utility::DrawArrow(const Vector& start, const Vector& end, const float color[4], float headSize) {
    DrawLine(start, end, color);
    const float scale = GetTransform(2).row[1].y;
    const float length = 0.0045f * kMarkerScale * (scale != 0.0f ? ClipW(end) / scale : 0.0f) * std::max(2.0f, headSize);
    const Vector shaft = Unit(Sub(end, start), Vector(0.0f, 1.0f, 0.0f, 0.0f));
    Matrix44 inverse;
    GetTransform(1).inverseAffine(inverse);
    Vector side = Cross(shaft, inverse.row[2]);
    if (Length(side) < 1e-6f) side = Cross(shaft, Vector(0.0f, 1.0f, 0.0f, 0.0f));
    if (Length(side) < 1e-6f) side = Vector(1.0f, 0.0f, 0.0f, 0.0f);
    side = Unit(side, Vector(1.0f, 0.0f, 0.0f, 0.0f));
    const float c = std::cos(0.34906584f), s = std::sin(0.34906584f);
    for (float sign : {1.0f, -1.0f}) {
        const Vector back = Add(Scale(shaft, -c * length), Scale(side, sign * s * length));
        DrawLine(end, Add(end, back), color);
    }
}

void Utility::DrawMarker(const Vector& position, const float color[4]) {
    const float scale = GetTransform(2).row[1].y;
    const float f = (scale != 0.0f ? ClipW(position) / scale : 0.0f) * 0.02f * kMarkerScale;
    const float radians = markerAngle_ * kPi / 180.0f;
    const float co = std::cos(radians), si = std::sin(radians);
    const float half[4] = {color[0] * 0.5f, color[1] * 0.5f, color[2] * 0.5f, color[3]};
    FlatVertex v[5];
    v[0] = {position.x, position.y, position.z, Pack(half)};
    const float points[4][2] = {{0.577f, 0.13f}, {-0.577f, 0.13f}, {-0.577f, -0.13f}, {0.577f, -0.13f}};
    for (int i = 0; i < 4; ++i) {
        const float x = points[i][0] * f, z = points[i][1] * f;
        v[i + 1] = {position.x + x * co + z * si, position.y + f, position.z - x * si + z * co, Pack(color)};
    }
    static const std::uint16_t kStrip[8] = {3, 0, 1, 2, 3, 4, 0, 2};
    DrawIndexedPrimitiveUP(kPrimitiveTriangleStrip, 0, 4, 0, kStrip, 8, kFlat, sizeof(FlatVertex), v);
    markerAngle_ = std::fmod(markerAngle_ + 3.0f, 360.0f);
}

void Utility::PreviewStates(Texture* texture, bool linear) {
    renderSetTexture(0, texture);
    const SamplerRecord& stage = SamplerCache()[0];
    setSamplerLimits(0, 0, stage.second, 1);
    setSamplerAddress(0, 2, 2, stage.addressW, stage.extra);
    const std::uint32_t filter = linear ? 2 : 1;
    setSamplerFilterCached(0, filter, filter, filter, 0);
}

void Utility::UploadLocate(const ShaderSet& set) {
    const float locate[4] = {1.0f / std::max(1.0f, TargetWidth()), 1.0f / std::max(1.0f, TargetHeight()), 0.0f, 0.0f};
    if (set.locate >= 0 && GetDevice()) GetDevice()->SetVertexShaderConstantF(std::uint32_t(set.locate), locate, 1);
}

void Utility::DrawTextureChannels(float x, float y, float width, float height, Texture* texture, std::uint32_t mask,
                                  float scale, float exponent) {
    PreviewStates(texture, false);
    UploadLocate(channels_);
    const float component[4] = {float(mask & 1), float(mask >> 1 & 1), float(mask >> 2 & 1), float(mask >> 3 & 1)};
    const float context[4] = {scale, exponent, 0.0f, 0.0f};
    if (GetDevice()) {
        if (componentRegister_ >= 0)
            GetDevice()->SetPixelShaderConstantF(std::uint32_t(componentRegister_), component, 1);
        if (contextRegister_ >= 0) GetDevice()->SetPixelShaderConstantF(std::uint32_t(contextRegister_), context, 1);
    }
    renderSetVertexShader(channels_.vertex);
    renderSetPixelShader(channels_.pixel);
    const float quad[4][5] = {{x, y, 0, 0, 0}, {x + width, y, 0, 1, 0}, {x, y + height, 0, 0, 1},
                              {x + width, y + height, 0, 1, 1}};
    DrawPrimitiveUP(kPrimitiveTriangleStrip, 4, kTextured, 20, quad);
    renderSetVertexShader(nullptr);
    renderSetPixelShader(nullptr);
}

void Utility::DrawTextureFit(Texture* texture, float referenceHeight) {
    if (!(referenceHeight > 0.0f)) return;
    SetAlphaBlendEnable(false);
    SetDepthEnable(false);
    SetAlphaTestEnable(false);
    setStencilEnable(false);
    setZWriteEnable(false);
    SetColorWriteMask(15);
    SetCullMode(0);
    PreviewStates(texture, true);
    UploadLocate(color_);
    renderSetVertexShader(color_.vertex);
    renderSetPixelShader(color_.pixel);
    Texture* shown = texture ? texture : GetDefaultTexture();
    const float tw = TargetWidth(), th = TargetHeight();
    const float scale = th / referenceHeight;
    const float w = float(shown ? shown->width : 1) * scale, h = float(shown ? shown->height : 1) * scale;
    const float left = (tw - w) / 2.0f, top = (th - h) / 2.0f;
    const float quad[4][5] = {{left, top, 0, 0, 0}, {left + w, top, 0, 1, 0}, {left, top + h, 0, 0, 1},
                              {left + w, top + h, 0, 1, 1}};
    DrawPrimitiveUP(kPrimitiveTriangleStrip, 4, kTextured, 20, quad);
    renderSetVertexShader(nullptr);
    renderSetPixelShader(nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util
