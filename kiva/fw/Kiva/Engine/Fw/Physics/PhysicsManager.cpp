/*
 * Draws the physics engine's debug view through the render interface and forwards its messages to
 * the engine log. PhysicsManager starts the engine, hands it a shared message filter and a
 * renderer of its own, and unhooks and frees the renderer before shutting the engine down. In
 * between the engine calls the renderer: SetColor and SetShapeFlag leave state that later Draw
 * calls read. Shapes whose debug primitive takes no transform have their points moved by it first.
 */
#include <Kiva/Engine/Fw/Physics/PhysicsManager.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Fw::Framework::Physics {

namespace Kinet = ::Varn::Kiva::Engine::Kinet;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

::Varn::Kiva::Engine::SaidOnce gNoted;

// Built at first use and kept until the program exits, so the address given to the engine stays
// valid after the manager that set it is gone.
PhysicsManager::PhysicsMessageFilter& Filter() {
    static PhysicsManager::PhysicsMessageFilter filter;
    return filter;
}

// p transformed by the row-major transform (row vector times matrix).
void Transform(const float m[16], const float p[3], float out[3]) {
    // The translation is in m[12] to m[14] and p counts as having w = 1; the fourth column is not
    // read, so the matrix must be affine.
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
}

// Packs red into the top byte and alpha into the lowest. Each channel is clamped first, because a
// larger value would spill into its neighbour, and the fraction is cut off: (1, 0.5, 0, 1) gives
// 0xFF7F00FF.
std::uint32_t Rgba(const float c[4]) {
    auto unit = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return unit(c[0]) << 24 | unit(c[1]) << 16 | unit(c[2]) << 8 | unit(c[3]);
}

}  // namespace

PhysicsManager::PhysicsRenderer::PhysicsRenderer() {
    const std::uint32_t v = Kinet::GetVersion();
    char line[64];
    // The two low groups of four bits are the last two numbers: 0x512 prints as 5.1.2.
    std::snprintf(line, sizeof line, "KINET-ENGINE : Version %u.%u.%u\n", v >> 8, (v >> 4) & 0xF, v & 0xF);
    ::Varn::Kiva::Engine::EngineLog(line, 5);
}

void PhysicsManager::PhysicsRenderer::SetColor(float r, float g, float b, float a) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void PhysicsManager::PhysicsRenderer::SetDepthTest(bool on) { RI::SetDebugDepthTest(on); }

void PhysicsManager::PhysicsRenderer::DrawBox(const float transform[16], const float halfExtents[3]) {
    const float min[3] = {-halfExtents[0], -halfExtents[1], -halfExtents[2]};
    RI::DebugBox(transform, min, halfExtents, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawPlane(const float normal[3], float distance) {
    static const float kPlaneColor[4] = {0.0f, 0.7f, 0.5f, 1.0f};
    // Rotate the vertical onto the normal (Rodrigues), then move by normal x distance.
    float n[3] = {normal[0], normal[1], normal[2]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The normal may have any length, and distance then counts along the unit normal. A zero
    // normal cannot be scaled, so it is replaced by straight up.
    if (length > 0.0f)
        for (float& c : n) c /= length;
    else
        n[1] = 1.0f;
    float r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float cosine = n[1];
    // The general formula divides by 1 + cos, which reaches 0 when the normal points straight
    // down.
    if (cosine < -0.999999f) {
        r[1][1] = r[2][2] = -1.0f;  // upside down: half a turn about x
    } else {
        // axis = up x n = (n.z, 0, -n.x); R = I + [k] + [k]^2 / (1 + cos)
        const float kx = n[2], kz = -n[0];
        const float k[3][3] = {{0, -kz, 0}, {kz, 0, -kx}, {0, kx, 0}};
        float k2[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int m = 0; m < 3; ++m) k2[i][j] += k[i][m] * k[m][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] += k[i][j] + k2[i][j] / (1.0f + cosine);
    }
    // Row-major with row vectors: row i of the matrix is the image of axis i.
    float m[16] = {};
    // Rows and columns are swapped because r is built for column vectors. For the normal (1, 0,
    // 0), column 1 of r is (1, 0, 0) and becomes row 1 of m, so up lands on the normal.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[j][i];
    m[12] = n[0] * distance;
    m[13] = n[1] * distance;
    m[14] = n[2] * distance;
    m[15] = 1.0f;
    const float min[3] = {-10000.0f, -10.0f, -10000.0f}, max[3] = {10000.0f, 0.0f, 10000.0f};
    RI::DebugBox(m, min, max, kPlaneColor, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawLine(const float transform[16], const float a[3], const float b[3]) {
    float ta[3], tb[3];
    Transform(transform, a, ta);
    Transform(transform, b, tb);
    RI::DebugLine(ta, tb, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawSphere(const float transform[16], float radius) {
    RI::DebugSphere(transform, radius, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawCapsuleBetween(const float a[3], const float b[3], float radius) {
    RI::DebugCapsule(a, b, radius, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawCapsule(const float transform[16], float radius, float height) {
    // The axis is local y, centred on the origin: a height of 2 puts the ends at y = -1 and y = 1.
    const float top[3] = {0, height * 0.5f, 0}, bottom[3] = {0, -height * 0.5f, 0};
    float a[3], b[3];
    Transform(transform, bottom, a);
    Transform(transform, top, b);
    RI::DebugCapsule(a, b, radius, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawCylinder(const float transform[16], float radius, float height) {
    const float top[3] = {0, height * 0.5f, 0}, bottom[3] = {0, -height * 0.5f, 0};
    float a[3], b[3];
    Transform(transform, bottom, a);
    Transform(transform, top, b);
    RI::DebugCylinder(a, b, radius, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawEllipsoid(const float transform[16], const float radii[3]) {
    RI::DebugEllipsoid(transform, radii, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawHemiSphere(const float transform[16], const float baseOffset[4]) {
    float moved[16];
    for (int i = 0; i < 12; ++i) moved[i] = transform[i];
    // The offset is a local point, so it goes through the whole transform and takes the place of
    // the translation.
    Transform(transform, baseOffset, moved + 12);
    moved[15] = 1.0f;
    RI::DebugSphere(moved, 1.0f, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawTriangles(const float transform[16], const float*, std::uint32_t,
                                                    const std::uint32_t*, std::uint32_t indexCount) {
    RI::DebugTriangles(transform, indexCount / 3, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawWorldLine(const float from[3], const float to[3]) {
    RI::DebugArrow(from, to, 1.0f, color, drawMode);
}

void PhysicsManager::PhysicsRenderer::DrawText(const float position[3], const char* text) {
    RI::DebugText3D(position, text, Rgba(color));
}

void PhysicsManager::PhysicsRenderer::DrawScreenText(float x, float y, const char* text) {
    RI::DebugText2D(x, y, text, Rgba(color));
}

void PhysicsManager::PhysicsRenderer::DrawLine2D(float x0, float y0, float x1, float y1) {
    RI::DebugLine2D(x0, y0, x1, y1, color);
}

void PhysicsManager::PhysicsRenderer::DrawRect2D(float x0, float y0, float x1, float y1, bool filled) {
    RI::DebugRect2D(x0, y0, x1, y1, filled, color);
}

int PhysicsManager::PhysicsMessageFilter::Output(const char* text, int type) {
    const int level = type == 1 ? 3 : type == 2 ? 4 : 0;
    return ::Varn::Kiva::Engine::EngineLog(text, level);
}

PhysicsManager::PhysicsManager() {
    Kinet::Initialize(Kinet::InitParams{});
    Kinet::SetMessageHandler(&Filter());
    // Must follow Initialize, since the memory comes from the engine's allocator. A null result is
    // handed on below, and the engine then has no debug renderer.
    renderer_ = new PhysicsRenderer();
    if (!renderer_)
        gNoted.Log("[PhysicsManager] the physics allocator is exhausted: no debug renderer\n", 5);
    Kinet::SetDebugRenderer(renderer_);
}

PhysicsManager::~PhysicsManager() {
    // The engine drops its pointer before the renderer is deleted, and the renderer is freed
    // before Finalize ends the engine whose allocator it came from.
    Kinet::SetDebugRenderer(nullptr);
    delete renderer_;
    renderer_ = nullptr;
    Kinet::Finalize();
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Physics
