/*
 * Draws an image record as one textured quad and sets up the stencil, mask and scissor that clip
 * its subtree. drawBeforeChildren goes through drawImage, which sets the render context's state,
 * lets buildQuad write the vertices and, in draw modes 7 to 10, leaves a stencil test or a mask in
 * force for the children. drawAfterChildren switches that off again, so the two calls belong in a
 * pair around the children, with the source record, the image and the draw flags unchanged between
 * them. The texture is worked out afresh at each draw. The transform loader at the top serves the
 * base primitive and takes no part in drawing.
 */
#include <app/common/gui/component/GuiPrimitiveRectangle.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui {
namespace {

namespace Ri = Varn::Kiva::Engine::Dw::RenderInterface;

constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1, kProgramGreyed = 2, kProgramNaviCircle = 7;
// Draw modes as the source record stores them; drawMode returns them and drawImage and
// drawAfterChildren compare against them.
constexpr std::int32_t kStencilOnly = 7, kStencilBlend = 8, kMaskOnly = 9, kDrawAndMask = 10;
// The render context's stencil modes (not the draw flags of the same names).
constexpr std::int32_t kStencilModeOff = 1, kStencilModeWrite = 2, kStencilModeTest = 3;
// The mask's box is cut to this before its edges become integers: converting a float beyond the
// int32 range is undefined.
constexpr float kMaskScissorLimit = 2048.0f;

float readF32(const std::uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);  // the block is little-endian, as the machine
    return value;
}

// The render context records what it sets, but other drawing code sets the samplers straight
// through the render interface: the interface's cache says what the device has.
void useAddress(GuiRenderContext& context, std::uint32_t stage, std::int32_t mode) {
    const Ri::SamplerRecord& now = Ri::SamplerCache()[stage];
    if (context.getAddressMode(stage) == mode && now.addressU == std::uint32_t(mode) && now.addressV == std::uint32_t(mode))
        return;
    context.setAddressMode(stage, mode);
}

}  // namespace

// Copies scale, rotation, position and both pivots out of the entry, so a later change to the
// entry shows only after another call. The entry's address is kept as well. A null entry leaves
// the present transform alone.
void GuiPrimitive::applyPartsTransform(const std::uint8_t* entry) {
    if (entry == nullptr) return;
    record = entry;
    scaleX = readF32(entry + 0x10);
    scaleY = readF32(entry + 0x14);
    scalePivotX = readF32(entry + 0x40);
    scalePivotY = readF32(entry + 0x44);
    rotation = Vector(readF32(entry + 0x20), readF32(entry + 0x24), readF32(entry + 0x28), readF32(entry + 0x2C));
    rotationPivotX = readF32(entry + 0x50);
    rotationPivotY = readF32(entry + 0x54);
    position = Vector(readF32(entry + 0x30), readF32(entry + 0x34), readF32(entry + 0x38), readF32(entry + 0x3C));
    flags |= kObjectDirty;
}

// Null only detaches the record: the stored size and colours stay, but getWidth and getHeight then
// report 0 and drawImage draws nothing. Size and colours are copied here, while name, region and
// flags are read from the record at each draw.
void GuiPrimitiveRectangle::setImage(const std::uint8_t* image) {
    data = image;
    if (!image) return;
    width = std::int32_t(ds::readLe32(image + 0x20));
    height = std::int32_t(ds::readLe32(image + 0x24));
    for (int c = 0; c < 4; ++c) argbToRgba(ds::readLe32(image + 0x30 + 4 * c), corners[c]);
    flags |= kObjectDirty;
}

// The owner's own texture record comes first, and when it has no texture the image's name is not
// tried instead. The snapshot, when there is one, replaces either; otherwise the earlier choice
// stands.
Ri::Texture* GuiPrimitiveRectangle::currentTexture() const {
    Ri::Texture* texture = nullptr;
    if (textureRecord) {
        texture = textureRecord->drawTexture();
    } else if (data) {
        // Looked up at every draw: an unloaded package deletes its texture records.
        char name[GuiTextureManager::kNameLength + 1] = {};
        std::memcpy(name, data, GuiTextureManager::kNameLength);  // a name of 16 bytes has no NUL
        GuiTextureManager* textures = GuiTextureManager::getInstance();
        const GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(name) : nullptr;
        texture = info ? info->drawTexture() : nullptr;
    }
    if (drawFlags & kSnapshot) {
        GuiManager* manager = getGuiManager();
        filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
        if (manager && manager->getMainMenu() && snaps)
            if (Ri::Texture* snapshot = snaps->getSnapTexture()) texture = snapshot;
    }
    return texture;
}

// Since the snapshot flag forces 0, such a rectangle neither masks nor writes the stencil through
// its mode, whatever its source record says.
std::int32_t GuiPrimitiveRectangle::drawMode() const {
    if (!tail) return -1;
    return (drawFlags & kSnapshot) ? 0 : std::int32_t(ds::readLe32(tail + 4));
}

// The first match wins: mirror, wrap, border, clamp. A texture offset needs wrapping because it
// pushes coordinates past the edge: u = 1 with an offset of 0.25 gives 1.25, which wraps to 0.25,
// where clamping would smear the last texel.
std::int32_t GuiPrimitiveRectangle::stageAddress(Ri::Texture*) const {
    const std::uint32_t recordFlags = data ? ds::readLe32(data + 40) : 0;
    if (recordFlags & 8) return GuiRenderContext::kAddressMirror;
    if ((recordFlags & 16) || textureOffsetU != 0.0f || textureOffsetV != 0.0f) return GuiRenderContext::kAddressWrap;
    if (drawFlags & kBorder) return GuiRenderContext::kAddressBorder;
    return GuiRenderContext::kAddressClamp;
}

// An override replaces both the matrix and the result colour. The function also changes the render
// context when setMask is true, so drawImage calls it in mask-only mode just for that effect.
void GuiPrimitiveRectangle::buildQuad(GuiVertex* out, const GuiDrawOverride* override, Ri::Texture* texture,
                                      bool setMask, bool maskActive) {
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    const Matrix44& m = override ? override->matrix : worldMatrix;
    float colour[4];
    for (int k = 0; k < 4; ++k) colour[k] = override ? override->color[k] : float(computedColor[k]) / 255.0f;
    const float w = float(width), h = float(height);
    // The lean follows the horizontal scale: a height of 50 at scale 1 moves the top edge by about
    // 18.2.
    const float slant = (drawFlags & kSlanted) ? h * kSlant * m[0].x : 0.0f;
    struct Corner {
        float x, y, u, v;
    } c[4];  // top-left, bottom-left, top-right, bottom-right
    // Bit 1 of k picks the right side and bit 0 the bottom, so k = 2 is top-right. Rows 0 and 1 of
    // the matrix carry the local x and y axes, row 3 the translation.
    for (int k = 0; k < 4; ++k) {
        const float fx = k >= 2 ? w : 0.0f, fy = (k & 1) ? h : 0.0f;
        const float s = (k & 1) ? 0.0f : slant;  // only the top edge leans
        c[k].x = m[3].x + s + fx * m[0].x + fy * m[1].x;
        c[k].y = m[3].y + fx * m[0].y + fy * m[1].y;
        c[k].u = c[k].v = 0.0f;
    }
    // Without a texture of non-zero size the coordinates stay 0, which also avoids dividing by 0.
    // On a 256 x 128 texture, a 32 x 16 region at (64, 32) gives u from 0.25 to 0.375 and v from
    // 0.25 to 0.375. The image offsets are in texels and go in before the division; the texture
    // offsets are fractions of the texture and are added after it.
    if (texture && texture->width && texture->height && data) {
        const float tw = float(texture->width), th = float(texture->height);
        const float u = float(std::int32_t(ds::readLe32(data + 16)) + imageOffsetU);
        const float v = float(std::int32_t(ds::readLe32(data + 20)) + imageOffsetV);
        const bool whole = (drawFlags & kSnapshot) != 0;
        const float rw = whole ? tw : float(std::int32_t(ds::readLe32(data + 24)));
        const float rh = whole ? th : float(std::int32_t(ds::readLe32(data + 28)));
        float uL = u / tw, vT = v / th, uR = (u + rw) / tw, vB = (v + rh) / th;
        const std::uint32_t flip = ds::readLe32(data + 40) & 3;
        // Swapping the edges mirrors the same texels, with no shift of the region. Bit 1 turns it
        // upside down, bit 2 swaps left and right.
        if (flip & 1) std::swap(vT, vB);
        if (flip & 2) std::swap(uL, uR);
        const float us[4] = {uL, uL, uR, uR}, vs[4] = {vT, vB, vT, vB};
        for (int k = 0; k < 4; ++k) {
            c[k].u = us[k] + textureOffsetU;
            c[k].v = vs[k] + textureOffsetV;
        }
    }
    // Two triangles that share the diagonal from bottom-left to top-right.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int k : kOrder) {
        GuiVertex& vertex = *out++;
        vertex.x = c[k].x;
        vertex.y = c[k].y;
        vertex.u = c[k].u;
        vertex.v = c[k].v;
        if (maskActive) {
            const float at[2] = {c[k].x, c[k].y};
            float mask[2];
            context.mapToMask(mask, at);
            vertex.u2 = mask[0];
            vertex.v2 = mask[1];
        } else {
            vertex.u2 = kGuiNoMask;
            vertex.v2 = 0.0f;
        }
        // Corner bytes run from 0 to 255 and the colour from 0 to 1: a corner of 200 under a
        // computed colour of 128 gives about 100.4.
        const float scaled[4] = {float(corners[k][0]) * colour[0], float(corners[k][1]) * colour[1],
                                 float(corners[k][2]) * colour[2], float(corners[k][3]) * colour[3]};
        util::packVertexColorBytes(vertex.color, scaled);
        std::memset(vertex.unused, 0, sizeof vertex.unused);
    }
    // This has to follow the vertex loop: the vertices above were mapped through the mask already
    // in force, and setMaskMapping now puts this quad's own mapping in its place.
    if (setMask) {
        const float a[4] = {c[0].x, c[0].y, c[0].u, c[0].v}, b[4] = {c[3].x, c[3].y, c[3].u, c[3].v};
        context.setMaskMapping(a, b);
        // A mirrored or turned parent puts the bottom-right corner left of or above the
        // top-left one: the box is taken per axis.
        // A corner that is not a number (a damaged transform) counts as 0.
        auto bound = [](float v) { return v > 0.0f ? std::min(v, kMaskScissorLimit) : 0.0f; };
        const float left = bound(std::min(c[0].x, c[3].x)), right = bound(std::max(c[0].x, c[3].x));
        const float top = bound(std::min(c[0].y, c[3].y)), bottom = bound(std::max(c[0].y, c[3].y));
        // Both edges are cut to whole pixels before subtracting, so the box ends where the right
        // edge does: 10.7 to 50.2 gives x = 10 and width 40, where cutting the difference of 39.5
        // would give 39.
        const std::int32_t x = std::int32_t(left), y = std::int32_t(top);
        context.setScissor(float(x), float(y), float(std::int32_t(right) - x), float(std::int32_t(bottom) - y));
    }
}

void GuiPrimitiveRectangle::drawBeforeChildren(int) { drawImage(nullptr); }

void GuiPrimitiveRectangle::drawImage(const GuiDrawOverride* override) {
    // Without a source record a rectangle draws nothing.
    if (!tail || !data) return;
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    Ri::Texture* texture = currentTexture();
    const std::int32_t address = stageAddress(texture);
    const std::int32_t mode = drawMode();
    const bool keepScissor = (drawFlags & kKeepScissor) != 0;

    // Nothing is drawn here: the scratch vertices are thrown away, and the call is made for the
    // mask mapping and scissor box it sets. Stage 0 and the blend mode stay untouched.
    if (mode == kMaskOnly) {
        GuiVertex scratch[6];
        buildQuad(scratch, override, texture, true, false);
        if (!keepScissor && !context.getScissorTest()) context.setScissorTest(true);
        useAddress(context, 1, address);
        context.setTexture(1, texture);
        context.setMaskActive(true);
        return;
    }
    // Mode 10 is no blend mode of its own and draws with 1; the other values go to the context as
    // they are.
    context.setBlendMode(mode == kDrawAndMask ? 1 : mode);
    useAddress(context, 0, address);
    if ((drawFlags & kBorder) && context.getBorderColor(0) != 0) context.setBorderColor(0, 0);
    const bool sampling = (drawFlags & kDrawSecondSampling) != 0;
    if (context.getFilter(0) != sampling) context.setFilter(0, sampling);
    // The mode outranks the flags, and testing outranks writing. With none of them the stencil
    // mode is left alone, so a rectangle below a mode 7 or 8 parent is still clipped by it.
    const bool stencil = context.isStencilCapable();
    if (stencil) {
        if (mode == kStencilOnly || mode == kStencilBlend)
            context.setStencilMode(kStencilModeWrite);
        else if (drawFlags & kStencilTest)
            context.setStencilMode(kStencilModeTest);
        else if (drawFlags & kStencilWrite)
            context.setStencilMode(kStencilModeWrite);
    }
    context.setTexture(0, texture);
    std::int32_t program = kProgramTextured;
    // Grey wins when both flags are set, and the circle's clip switch is then not updated.
    if (drawFlags & kGreyed) {
        program = kProgramGreyed;
        context.setSaturation(0.25f);
        context.setBrightness(0.75f);
    } else if (drawFlags & kNaviCircle) {
        program = kProgramNaviCircle;
        GuiManager* manager = getGuiManager();
        context.setNaviCircleClip2(manager && manager->getNaviCircleSwitch() ? 1.0f : -1.0f);
    }
    context.setVertexShaderMode(program);
    context.setPixelShaderMode(program);
    if (GuiVertex* out = context.beginVertices(kTriangles, 6)) {
        buildQuad(out, override, texture, mode == kDrawAndMask, context.isMaskActive());
        context.endVertices();
    }
    // The stencil flags cover only this quad and end here, while modes 7 and 8 last until
    // drawAfterChildren.
    if (stencil) {
        if (mode == kStencilOnly || mode == kStencilBlend)
            context.setStencilMode(kStencilModeTest);  // the children are clipped by what was written
        else if (drawFlags & (kStencilWrite | kStencilTest))
            context.setStencilMode(kStencilModeOff);
    }
    // The mask is switched on only after the rectangle's own quad, so it applies to the children
    // and not to the quad itself.
    if (mode == kDrawAndMask) {
        if (!keepScissor) context.setScissorTest(true);
        useAddress(context, 1, address);
        context.setTexture(1, texture);
        context.setMaskActive(true);
    }
}

// The guard is the same as in drawImage, so a rectangle that set nothing up undoes nothing. Only
// modes 7 to 10 have anything to undo.
void GuiPrimitiveRectangle::drawAfterChildren(int) {
    if (!tail || !data) return;
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    const std::int32_t mode = drawMode();
    if ((mode == kStencilOnly || mode == kStencilBlend) && context.isStencilCapable()) context.setStencilMode(kStencilModeOff);
    if (mode == kMaskOnly || mode == kDrawAndMask) {
        if (!(drawFlags & kKeepScissor) && context.getScissorTest()) {
            // Flushed while the scissor test is still on, so that what the children queued is
            // drawn inside the box.
            context.flush();
            context.setScissorTest(false);
        }
        context.setMaskActive(false);
    }
}

}  // namespace vireo::gui
