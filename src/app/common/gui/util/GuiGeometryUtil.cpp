/*
 * Converts between GUI pixels, centred, clip and world coordinates, and draws full-viewport quads
 * straight through the render interface. The conversions and the GUI view read one shared screen
 * size at the time of the call, so setScreenSize changes their results from then on. World points
 * go through the current scene's projection, which may refuse them. makeGuiViewProjection joins
 * makeGuiView and makeScreenTransform, which must use the same field of view.
 */
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjectHandle.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cmath>

namespace vireo::gui::util {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {
int gScreenWidth = kGuiScreenWidth;
int gScreenHeight = kGuiScreenHeight;
float gDisplayBrightness = 1.0f;
Vector at(float x, float y) { return Vector(x, y, 0.0f, 1.0f); }
}  // namespace

int getScreenWidth() { return gScreenWidth; }
int getScreenHeight() { return gScreenHeight; }

// Both values must be above 0: getScreenAspect and toClipCoords divide by them.
void setScreenSize(int width, int height) {
    gScreenWidth = width;
    gScreenHeight = height;
}

float getDisplayBrightness() { return gDisplayBrightness; }
void setDisplayBrightness(float factor) { gDisplayBrightness = factor; }

float getScreenAspect() { return float(gScreenHeight) / float(gScreenWidth); }

// Scales without moving the origin: at 1280 x 720 the point (640, 360) becomes (1, -1), while (0,
// 0) stays at 0.
Vector toClipCoords(float x, float y) {
    return Vector(2.0f * x / float(gScreenWidth), -2.0f * y / float(gScreenHeight), 0.0f, 1.0f);
}

// The shift drops the half pixel of an odd size: a width of 1281 is halved to 640 here and to
// 640.5 in toCenteredCoordsF.
Vector toCenteredCoords(float x, float y) {
    return Vector(x - float(gScreenWidth >> 1), float(gScreenHeight >> 1) - y, 0.0f, 1.0f);
}

Vector toCenteredCoordsF(float x, float y) {
    return Vector(x - float(gScreenWidth) * 0.5f, float(gScreenHeight) * 0.5f - y, 0.0f, 1.0f);
}

void makeScreenTransform(Matrix44* out, float fovY, float aspect, float nearZ, float farZ) {
    Varn::Kiva::Engine::Math::makePerspectiveDepth01(*out, fovY, aspect, nearZ, farZ);
}

void makePerspective(Matrix44* out, float fovY, float aspect, float nearZ, float farZ) {
    Matrix44 depth01;
    Varn::Kiva::Engine::Math::makePerspectiveDepth01(depth01, fovY, aspect, nearZ, farZ);
    // The remap was z' = z/2 + w/2; its inverse is z = 2z' - w.
    Matrix44 undo;
    // In row-vector order, row 2 scales z and row 3 adds a share of w, which gives 2z' - w. At w =
    // 1, depth 0 goes to -1 and depth 1 stays 1.
    undo.setIdentity();
    undo[2].z = 2.0f;
    undo[3].z = -1.0f;
    undo.multiply(*out, depth01);
}

namespace {

// Writes out only once both the handle and the projection have passed, so a caller may keep its
// last position on a 0.
std::int32_t projectForObject(Vector* out, std::int32_t handle, const Vector& point) {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s || scene::SceneObjectHandle::resolve(handle) == scene::SceneObjectHandle::sharedNullObject()) return 0;
    float pixels[2];
    if (!s->projectToScreen(pixels, point, 0.0f, 0.0f)) return 0;
    *out = at(pixels[0], pixels[1]);
    return 1;
}

}  // namespace

std::int32_t getObjectNodeScreenPos(Vector* out, std::int32_t handle, std::int32_t node) {
    scene::SceneObject* object = scene::SceneObjectHandle::resolve(handle);
    Matrix44 m;
    // The handle is not tested until projectForObject. One that resolves to the shared null object
    // has its matrix read from that object, and the result is then dropped.
    object->getAttachMatrix(m, scene::SceneObject::AttachPoint{scene::SceneObject::kAttachNode, node});
    return projectForObject(out, handle, Vector(m[3].x, m[3].y, m[3].z, 1.0f));
}

std::int32_t getWorldPointScreenPos(Vector* out, const Vector& point) {
    scene::Scene* s = scene::Scene::getInstance();
    float pixels[2];
    if (!s || !s->projectToScreen(pixels, point, 0.0f, 0.0f)) return 0;
    *out = at(pixels[0], pixels[1]);
    return 1;
}

std::int32_t getObjectPointScreenPos(Vector* out, std::int32_t handle, const Vector& point) {
    return projectForObject(out, handle, point);
}

void makeGuiView(Matrix44* out, float aspect, float fovY) {
    const float halfWidth = float(gScreenWidth >> 1), halfHeight = float(gScreenHeight >> 1);
    // With aspect as height over width, halfWidth * aspect is half the height: 640 * 0.5625 = 360.
    // For 35 degrees the eye then stands about 1142 units before the z = 0 plane. The up vector
    // (0, -1, 0) makes y grow downwards, as pixels do.
    const float distance = -(1.0f / std::tan(fovY * 0.5f)) * halfWidth * aspect;
    Varn::Kiva::Engine::Math::makeLookAtRH(*out, Vector(halfWidth, halfHeight, distance, 1.0f),
                                           Vector(halfWidth, halfHeight, 0.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f));
}

void makeGuiViewProjection(Matrix44* out) {
    const float a = getScreenAspect();
    Matrix44 view, projection;
    makeGuiView(&view, a, kGuiFieldOfView);
    // The view takes height over width, but the projection takes width over height, hence the
    // inverse: 0.5625 there and about 1.778 here.
    makeScreenTransform(&projection, kGuiFieldOfView, 1.0f / a, 1.0f, 65536.0f);
    projection.multiply(*out, view);  // view first, then the projection
}

std::uint32_t packColor(float r, float g, float b, float a) {
    // The product is truncated, not rounded: 0.5 gives 127. The clamp keeps a channel from
    // spilling into its neighbour's bits.
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    // R in the lowest byte: little-endian memory reads R, G, B, A.
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// The render states set here are not restored at the end, so later draws must set what they need
// themselves.
void drawScreenQuad(const ScreenQuad& quad) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    // All three transforms leave points as they are, so the corners below can be given directly as
    // -1 and 1.
    Matrix44 world, identity;
    world.makeScaling(Vector(1.0f, 1.0f, 1.0f, 1.0f));
    identity.setIdentity();
    RI::renderSetTransform(0, world);
    RI::renderSetTransform(1, identity);
    RI::renderSetTransform(2, identity);

    RI::SetCullMode(std::uint32_t(quad.cull));
    RI::SetDepthFunc(3);  // less or equal
    RI::SetDepthEnable(quad.depthTest != 0);
    RI::SetAlphaBlendEnable(quad.alphaBlend != 0);
    RI::SetBlendOp(0);  // add
    const auto source = std::uint32_t(quad.sourceBlend), destination = std::uint32_t(quad.destinationBlend);
    RI::SetBlendFactors(source, destination, source, destination);

    RI::renderSetTexture(0, quad.texture);  // null binds the default texture
    RI::setSamplerLimits(0, 0, 0, 1);
    RI::setSamplerFilter(0, 1, 1, 1, 0);
    RI::setSamplerAddress(0, 2, 2, 0, 4);

    struct Vertex {
        float x, y, z;
        std::uint32_t color;
        float u, v;
    };
    // Three floats, a packed colour and two floats make 24 bytes. This is the stride handed to the
    // draw call, so padding or a new member would shift what the vertex format reads.
    static_assert(sizeof(Vertex) == 24);
    const std::uint32_t c = packColor(quad.color.x, quad.color.y, quad.color.z, quad.color.w);
    const Vector& t = quad.texRect;
    // The fan forms the triangles 0-1-2 and 0-2-3, so the corners must go round the edge in order.
    // y = 1 is the top and takes the top v.
    const Vertex vertices[4] = {
        {-1.0f, 1.0f, 0.0f, c, t.x, t.y},
        {-1.0f, -1.0f, 0.0f, c, t.x, t.w},
        {1.0f, -1.0f, 0.0f, c, t.z, t.w},
        {1.0f, 1.0f, 0.0f, c, t.z, t.y},
    };
    RI::renderSetVertexShader(quad.vertexShader);  // null: the built-in default
    RI::renderSetPixelShader(quad.pixelShader);
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangleFan, 4, RI::kVertexPosition | RI::kVertexColor | RI::VertexTexCoords(1),
                        sizeof(Vertex), vertices);
}

void drawScreenQuadRecord(const ScreenQuad& quad) { drawScreenQuad(quad); }

void fillScreen(const Vector& color) {
    ScreenQuad quad;
    quad.color = color;
    drawScreenQuad(quad);
}

// Takes edges and hands on a size: left 100 and right 300 give a width of 200. Scissor testing
// stays on until someone switches it off.
void setScissorRect(float left, float top, float right, float bottom) {
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    context.setScissor(left, top, right - left, bottom - top);
    context.setScissorTest(true);
}

Vector hpWindowMemberOrigin() { return at(188.0f, 600.0f); }

// Any kind but 1 and 2 takes the last position.
Vector hpWindowRowOrigin(std::int32_t kind) {
    if (kind == 1) return at(193.0f, 580.0f);
    if (kind == 2) return at(188.0f, 564.0f);
    return at(179.0f, 548.0f);
}

Vector talkLogOrigin() { return at(250.0f, 512.0f); }
Vector lifeDurationOrigin() { return at(136.0f, 590.0f); }
Vector lifeDurationOrigin2() { return at(140.0f, 592.0f); }
Vector battleMenuOrigin() { return at(946.0f, 620.0f); }
Vector battleMenuOrigin2() { return at(786.0f, 530.0f); }

}  // namespace vireo::gui::util

namespace vireo::gui {

// A delay of 0.5 and a length of 1 start time at -0.5, so the move ends after 1.5 in all.
void GuiMoveTween::start(const Varn::Kiva::Engine::Math::Vector& fromPoint,
                         const Varn::Kiva::Engine::Math::Vector& toPoint, float delay, float length) {
    from = fromPoint;
    to = toPoint;
    time = -delay;
    duration = length;
}

// The clamp waits until time reaches 0, so the delay runs out untouched. A step past the end is
// cut back: time 0.9 plus 0.3 with duration 1 stops at 1.
void GuiMoveTween::advance(float dt) {
    if (duration > time) time += dt;
    if (time >= 0.0f) time = std::min(time, duration);
}

}  // namespace vireo::gui
