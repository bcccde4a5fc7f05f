/*
 * Draws a repeating texture that drifts with time. setImage takes the record and picks start
 * offsets, onActionsUpdated moves them by the elapsed time and keeps them within one repeat, and
 * drawBeforeChildren divides them by that repeat to get texture coordinates. Offsets are in the
 * units of the size on screen, not in texels. All three look the texture up by name again, so
 * textureInfo is good only right after a lookup.
 */
#include <app/common/gui/component/GuiPrimitiveScroll.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>

#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1, kProgramNaviCircle = 7;
constexpr std::uint32_t kAddressWrap = 0, kBorderKind = 4;
// One frame at 60 a second; the record's speeds are distances per such step.
constexpr float kFrameMs = 16.666666f;

// Start offsets differ from scroll to scroll; a counter keeps them repeatable run to run.
std::atomic<std::uint32_t> gStartCounter{0};
// The multiplication wraps at 32 bits and the top byte is taken, so offsets are whole numbers from
// 0 to 255: the first three are 0, 158 and 60. One longer than the repeat does no harm, since the
// texture wraps.
float startOffset() {
    const std::uint32_t n = gStartCounter.fetch_add(1, std::memory_order_relaxed);
    return float((n * 0x9E3779B1u) >> 24);
}

// Into [0, period) however long the frame was.
float wrapPeriod(float value, float period) {
    if (!std::isfinite(value)) return 0.0f;
    value = std::fmod(value, period);
    // fmod keeps the sign of the value, so -10 in a period of 64 is raised to 54.
    return value < 0.0f ? value + period : value;
}

}  // namespace

void GuiPrimitiveScroll::setImage(const std::uint8_t* record) {
    data = record;
    textureInfo = nullptr;
    offsetU = offsetV = 0.0f;
    if (!record) return;
    lookUpTexture();
    // Only the low 16 bits of each size count, read as signed.
    width = std::int16_t(ds::readLe32(record + 40));
    height = std::int16_t(ds::readLe32(record + 44));
    // An axis that doesn't move starts at 0, so its pattern stays lined up with the scroll's edge.
    if (speedU() != 0.0f) offsetU = startOffset();
    if (speedV() != 0.0f) offsetV = startOffset();
    flags |= kObjectDirty;
}

const GuiTextureManager::TextureInfo* GuiPrimitiveScroll::lookUpTexture() {
    // Looked up again at each use, as the rectangle does: an unloaded package deletes its
    // texture records, and one kept from an earlier frame would be gone.
    textureInfo = nullptr;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    if (!textures || !data) return nullptr;
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, data, GuiTextureManager::kNameLength);  // a name of 16 bytes has no NUL
    textureInfo = name[0] ? textures->getTexture(name) : nullptr;
    return textureInfo;
}

// A texture 64 wide at a texel scale of 2 repeats every 128 units. False means a period of 0 or
// one that isn't finite, which the draw must not divide by.
bool GuiPrimitiveScroll::repeatPeriod(const GuiTextureManager::Texture& texture, float* du, float* dv) const {
    *du = float(texture.width) * texelScaleX();
    *dv = float(texture.height) * texelScaleY();
    return *du != 0.0f && std::isfinite(*du) && *dv != 0.0f && std::isfinite(*dv);
}

float GuiPrimitiveScroll::texelScaleX() const { return data ? ds::readLeF32(data + 16) : 0.0f; }
float GuiPrimitiveScroll::texelScaleY() const { return data ? ds::readLeF32(data + 20) : 0.0f; }
float GuiPrimitiveScroll::speedU() const { return data ? ds::readLeF32(data + 24) : 0.0f; }
float GuiPrimitiveScroll::speedV() const { return data ? ds::readLeF32(data + 28) : 0.0f; }
// Opaque white stands in without a record or for a corner outside 0 to 3, which leaves the
// computed colour unchanged.
std::uint32_t GuiPrimitiveScroll::cornerColour(int corner) const {
    return data && corner >= 0 && corner < 4 ? ds::readLe32(data + 48 + 4 * corner) : 0xFFFFFFFFu;
}

// The flag makes this happen a single time; later masked draws keep the drift gathered since.
void GuiPrimitiveScroll::resetOffsetsOnce() {
    if (offsetsReset) return;
    offsetU = offsetV = 0.0f;
    offsetsReset = true;
}

// A positive speed lowers the offset, which moves the pattern right or down on screen: speed 1
// over 33.3 ms is two steps, so 10 becomes 8. Each axis is checked alone, so one without a usable
// period doesn't stop the other.
void GuiPrimitiveScroll::onActionsUpdated(float ms) {
    if (!data || !lookUpTexture()) return;
    const GuiTextureManager::Texture* texture = textureInfo->drawTexture();
    if (!texture) return;
    const float steps = ms / kFrameMs;
    const float periodU = texelScaleX() * float(texture->width);
    const float periodV = texelScaleY() * float(texture->height);
    // A scale or size of 0 (outside data) has no period: it does not drift.
    if (periodU > 0.0f && std::isfinite(periodU)) offsetU = wrapPeriod(offsetU - speedU() * steps, periodU);
    if (periodV > 0.0f && std::isfinite(periodV)) offsetV = wrapPeriod(offsetV - speedV() * steps, periodV);
}

void GuiPrimitiveScroll::drawBeforeChildren(int) {
    if (!data || !lookUpTexture()) return;
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiTextureManager::Texture* texture = textureInfo->drawTexture();
    float du = 0.0f, dv = 0.0f;
    // A record whose texture isn't created still draws its quad, with coordinates of 0; only a
    // texture without a usable period ends the draw.
    if (texture && !repeatPeriod(*texture, &du, &dv)) return;
    GuiRenderContext& context = manager->getRenderContext();
    const bool masked = context.isMaskActive();
    // First drawn inside a mask, the pattern starts at the mask's corner.
    if (masked) resetOffsetsOnce();
    // The sampler is set straight through the render interface, past the context, so vertices
    // already queued have to go out first or they would be drawn with wrapping.
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, kAddressWrap, kAddressWrap, kAddressWrap,
                                                               kBorderKind);
    context.setBlendMode(tail ? std::int32_t(ds::readLe32(tail + 4)) : 1);
    context.setTexture(0, texture);
    std::int32_t program = kProgramTextured;
    if (programFlags != 0) {
        program = kProgramNaviCircle;
        context.setNaviCircleClip2(manager->getNaviCircleSwitch() ? 1.0f : -1.0f);
    }
    context.setVertexShaderMode(program);
    context.setPixelShaderMode(program);

    const Matrix44& m = worldMatrix;
    const float w = float(width), h = float(height);
    // The extent is measured after the world matrix, so scaling a scroll up shows more repeats and
    // not bigger ones: width 100 at scale 2 over a period of 64 spans 3.125 repeats. The absolute
    // value keeps the span positive under a mirrored parent.
    const float ex = std::fabs(w * m[0].x + h * m[1].x), ey = std::fabs(w * m[0].y + h * m[1].y);
    float uL = 0.0f, uR = 0.0f, vT = 0.0f, vB = 0.0f;
    if (texture) {
        uL = offsetU / du;
        uR = (offsetU + ex) / du;
        vT = offsetV / dv;
        vB = (offsetV + ey) / dv;
    }
    GuiVertex* out = context.beginVertices(kTriangles, 6);
    if (!out) return;
    struct Corner {
        float x, y, u, v;
    } c[4];  // top-left, bottom-left, top-right, bottom-right
    for (int k = 0; k < 4; ++k) {
        const float fx = k >= 2 ? w : 0.0f, fy = (k & 1) ? h : 0.0f;
        c[k].x = m[3].x + fx * m[0].x + fy * m[1].x;
        c[k].y = m[3].y + fx * m[0].y + fy * m[1].y;
        c[k].u = k >= 2 ? uR : uL;
        c[k].v = (k & 1) ? vB : vT;
    }
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int k : kOrder) {
        GuiVertex& vertex = *out++;
        vertex.x = c[k].x;
        vertex.y = c[k].y;
        vertex.u = c[k].u;
        vertex.v = c[k].v;
        // Mapped by screen position, so a scroll inside a mask is cut by the mask's texture
        // wherever the two overlap.
        if (masked) {
            const float at[2] = {c[k].x, c[k].y};
            float mask[2];
            context.mapToMask(mask, at);
            vertex.u2 = mask[0];
            vertex.v2 = mask[1];
        } else {
            vertex.u2 = kGuiNoMask;
            vertex.v2 = 0.0f;
        }
        const std::uint32_t argb = cornerColour(k);
        const std::uint8_t channel[4] = {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
                                         std::uint8_t(argb >> 24)};  // R, G, B, A
        // Whole-number arithmetic that rounds down: 200 under 128 gives 100, and 255 leaves a
        // channel as it was.
        vertex.color[0] = std::uint8_t(channel[3] * computedColor[3] / 255);  // stored A, R, G, B
        vertex.color[1] = std::uint8_t(channel[0] * computedColor[0] / 255);
        vertex.color[2] = std::uint8_t(channel[1] * computedColor[1] / 255);
        vertex.color[3] = std::uint8_t(channel[2] * computedColor[2] / 255);
        std::memset(vertex.unused, 0, sizeof vertex.unused);
    }
    context.endVertices();
}

}  // namespace vireo::gui
