/*
 * Turns a 64-byte record into the parameters of the arc program and draws them over a single
 * four-vertex quad. The shape is not built from geometry: the vertices carry coordinates of -1..1,
 * and angle, radius and edge softness go to the context as program settings. The action update
 * moves the texture offsets, which the draw adds to the texture rectangle, so the drift lives in
 * the offsets and the record's rectangle stays as read.
 */
#include <app/common/gui/component/GuiPrimitiveArc.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>

#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangleFan = 6;
constexpr std::int32_t kProgramArc = 8;
constexpr std::uint32_t kAddressWrap = 0, kBorderKind = 4;
constexpr float kFrameMs = 16.666666f;

void channels(std::uint32_t argb, float out[4]) {
    out[0] = float(argb >> 16 & 0xFF) / 128.0f;
    out[1] = float(argb >> 8 & 0xFF) / 128.0f;
    out[2] = float(argb & 0xFF) / 128.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Back into 0..1 however long the frame was (a load stall of seconds must not leave it
// outside and drifting further every frame).
float wrapUnit(float value) {
    // A NaN or infinity would stay in the offset for good, so it restarts at 0. Otherwise 2.25
    // becomes 0.25, and -0.25, whose remainder keeps its sign, becomes 0.75.
    if (!std::isfinite(value)) return 0.0f;
    value = std::fmod(value, 1.0f);
    return value < 0.0f ? value + 1.0f : value;
}

}  // namespace

void GuiPrimitiveArc::setImage(const std::uint8_t* record) {
    data = record;
    textureInfo = nullptr;
    if (!record) return;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, record, GuiTextureManager::kNameLength);  // a name of 16 bytes has no NUL
    textureInfo = textures && name[0] ? textures->getTexture(name) : nullptr;
    for (int i = 0; i < 4; ++i) texRect[i] = ds::readLeF32(record + 16 + 4 * i);
    width = ds::readLeF32(record + 32);
    height = ds::readLeF32(record + 36);
    channels(ds::readLe32(record + 40), beginColor);
    channels(ds::readLe32(record + 44), endColor);
    angle = ds::readLeF32(record + 48) * 6.2831854820251465f;
    radius = ds::readLeF32(record + 52);
    speedU = ds::readLeF32(record + 56);
    speedV = ds::readLeF32(record + 60);
    flags |= kObjectDirty;
}

void GuiPrimitiveArc::onActionsUpdated(float ms) {
    const GuiTextureManager::Texture* texture = textureInfo ? textureInfo->drawTexture() : nullptr;
    if (!texture || texture->width == 0 || texture->height == 0) return;
    // Speeds are texels per 60 Hz step, so the drift does not depend on the frame rate. A frame of
    // 33.3 ms is two steps; at speed 1 on a texture 64 texels wide the offset moves by 2 / 64 =
    // 0.03125.
    const float steps = ms / kFrameMs;
    offsetU = wrapUnit(offsetU - speedU * steps / float(texture->width));
    offsetV = wrapUnit(offsetV - speedV * steps / float(texture->height));
}

void GuiPrimitiveArc::drawBeforeChildren(int) {
    GuiTextureManager::Texture* texture = textureInfo ? textureInfo->drawTexture() : nullptr;
    if (textureInfo && !texture) return;
    if (!(width != 0.0f) || !std::isfinite(width)) return;
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiRenderContext& context = manager->getRenderContext();
    // The override wins over the source record's mode, and an arc with neither uses mode 1.
    const std::int32_t mode = blendOverride != kNoBlendOverride ? blendOverride
                              : tail                            ? std::int32_t(ds::readLe32(tail + 4))
                                                                : 1;
    context.setBlendMode(mode);
    context.setVertexShaderMode(kProgramArc);
    context.setPixelShaderMode(kProgramArc);
    context.setGradientBeginColor(beginColor);
    context.setGradientEndColor(endColor);
    const float rect[4] = {texRect[0] + offsetU, texRect[1] + offsetV, texRect[2] + offsetU, texRect[3] + offsetV};
    context.setGradientTexRect(rect);
    context.setGradientAngle(angle);
    context.setGradientRadius(radius);
    // The quad's coordinates span 2 units over the width, so this is the size of one local unit in
    // them: 0.02 for a width of 100.
    context.setGradientTpd(2.0f / width);
    // The sampler address is set on the render interface, not through the context, so what was
    // batched before goes out first under its own addressing.
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, kAddressWrap, kAddressWrap, kAddressWrap,
                                                               kBorderKind);
    context.setTexture(0, texture);

    GuiVertex* out = context.beginVertices(kTriangleFan, 4);
    if (!out) return;
    const Matrix44& m = worldMatrix;
    const float w = width, h = height;
    // Both tables run bottom-left, top-left, top-right, bottom-right. Mirroring reverses only the
    // positions: the vertex with coordinate -1, 1 then lands at w, h instead of 0, h, which swaps
    // left and right and leaves top and bottom alone.
    const float plain[4][2] = {{0.0f, h}, {0.0f, 0.0f}, {w, 0.0f}, {w, h}};
    const float quad[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    std::uint8_t colour[4];
    colour[0] = computedColor[3];  // stored A, R, G, B
    colour[1] = computedColor[0];
    colour[2] = computedColor[1];
    colour[3] = computedColor[2];
    for (int k = 0; k < 4; ++k) {
        const float* p = mirrored ? plain[3 - k] : plain[k];
        GuiVertex& vertex = out[k];
        vertex.x = m[3].x + p[0] * m[0].x + p[1] * m[1].x;
        vertex.y = m[3].y + p[0] * m[0].y + p[1] * m[1].y;
        vertex.u = quad[k][0];
        vertex.v = quad[k][1];
        vertex.u2 = kGuiNoMask;
        vertex.v2 = kGuiNoMask;
        std::memcpy(vertex.color, colour, sizeof colour);
        std::memset(vertex.unused, 0, sizeof vertex.unused);
    }
    context.endVertices();
}

}  // namespace vireo::gui
