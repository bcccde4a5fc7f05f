#include <app/common/gui/component/GuiComponent.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiRenderContext.h>
#include <app/common/gui/GuiTextureManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1;
constexpr float kNoMask = 16777215.0f;  // a mask coordinate that masks nothing
constexpr std::int32_t kMaskOnly = 9, kDrawAndMask = 10, kStencilWrite = 7, kStencilAlphaBlend = 8;
// The render interface's address kinds, and the border kind the GUI's quads pass.
constexpr std::uint32_t kAddressWrap = 0, kAddressMirror = 1, kAddressClamp = 2, kBorderKind = 4;

std::uint32_t readU32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// Vertex colours are stored A, R, G, B (the programs rotate them into R, G, B, A): the
// corner's R, G, B, A bytes times the draw colour.
void storeColour(std::uint8_t out[4], const std::uint8_t rgba[4], const float scale[4]) {
    auto channel = [](std::uint8_t v, float s) { return std::uint8_t(std::clamp(float(v) * s, 0.0f, 255.0f)); };
    out[0] = channel(rgba[3], scale[3]);
    out[1] = channel(rgba[0], scale[0]);
    out[2] = channel(rgba[1], scale[1]);
    out[3] = channel(rgba[2], scale[2]);
}

std::atomic<bool> gMasksNoted{false};

}  // namespace

void GuiPrimitiveRectangle::drawBeforeChildren(int) {
    // Without a source record a rectangle draws nothing.
    if (!tail || !data) return;
    std::int32_t mode = std::int32_t(readU32(tail + 4));
    if (mode == kMaskOnly || mode == kDrawAndMask || mode == kStencilWrite || mode == kStencilAlphaBlend) {
        if (!gMasksNoted.exchange(true))
            debugPrintf("[GUI] rectangle masks and stencils are not drawn yet: mode %d draws as a plain image\n", mode);
        if (mode == kMaskOnly) return;
        if (mode == kDrawAndMask) mode = 1;
    }
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, data, GuiTextureManager::kNameLength);  // a name of 16 bytes has no NUL
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    const GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(name) : nullptr;
    GuiTextureManager::Texture* texture = info ? info->drawTexture() : nullptr;

    // Stage 0 addressing from the record: mirrored (bit 3), else wrapped (bit 4, or an offset
    // that scrolls the image), else clamped. The batch so far keeps the addressing it had.
    const std::uint32_t recordFlags = readU32(data + 40);
    const std::uint32_t address = (recordFlags & 8)                                             ? kAddressMirror
                                  : (recordFlags & 16) || textureOffsetU != 0 || textureOffsetV != 0 ? kAddressWrap
                                                                                                  : kAddressClamp;
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, address, address, kAddressWrap, kBorderKind);
    context.setBlendMode(mode);
    context.setTexture(0, texture);
    context.setVertexShaderMode(kProgramTextured);
    context.setPixelShaderMode(kProgramTextured);
    GuiVertex* out = context.beginVertices(kTriangles, 6);
    if (!out) return;

    const Matrix44& m = worldMatrix;
    const float w = float(width), h = float(height);
    struct Corner {
        float x, y, u, v;
    } c[4];  // top-left, bottom-left, top-right, bottom-right
    for (int k = 0; k < 4; ++k) {
        const float fx = k >= 2 ? w : 0.0f, fy = (k & 1) ? h : 0.0f;
        c[k].x = m[3].x + fx * m[0].x + fy * m[1].x;
        c[k].y = m[3].y + fx * m[0].y + fy * m[1].y;
        c[k].u = c[k].v = 0.0f;
    }
    if (texture && texture->width && texture->height) {
        const float tw = float(texture->width), th = float(texture->height);
        const float u = float(std::int32_t(readU32(data + 16))), v = float(std::int32_t(readU32(data + 20)));
        const float rw = float(std::int32_t(readU32(data + 24))), rh = float(std::int32_t(readU32(data + 28)));
        float uL = u / tw, vT = v / th, uR = (u + rw) / tw, vB = (v + rh) / th;
        const std::uint32_t flip = recordFlags & 3;
        if (flip & 1) std::swap(vT, vB);
        if (flip & 2) std::swap(uL, uR);
        const float us[4] = {uL, uL, uR, uR}, vs[4] = {vT, vB, vT, vB};
        for (int k = 0; k < 4; ++k) {
            c[k].u = us[k] + textureOffsetU;
            c[k].v = vs[k] + textureOffsetV;
        }
    }
    const float scale[4] = {computedColor[0] / 255.0f, computedColor[1] / 255.0f, computedColor[2] / 255.0f,
                            computedColor[3] / 255.0f};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int k : kOrder) {
        GuiVertex& vertex = *out++;
        vertex.x = c[k].x;
        vertex.y = c[k].y;
        vertex.u = c[k].u;
        vertex.v = c[k].v;
        vertex.u2 = kNoMask;
        vertex.v2 = 0.0f;
        storeColour(vertex.color, corners[k], scale);
        std::memset(vertex.unused, 0, sizeof vertex.unused);
    }
}

void argbToRgba(std::uint32_t argb, std::uint8_t out[4]) {
    out[0] = std::uint8_t(argb >> 16);
    out[1] = std::uint8_t(argb >> 8);
    out[2] = std::uint8_t(argb);
    out[3] = std::uint8_t(argb >> 24);
}

GuiPartsSet::~GuiPartsSet() { free(entries); }

bool GuiPartsSet::setEntryCount(std::uint32_t count, std::uint32_t second) {
    free(entries);
    entries = nullptr;
    entryCount = 0;
    secondValue = std::uint16_t(second);
    std::uint16_t n = std::uint16_t(count);
    if (n == 0) return true;
    void* memory = allocate(sizeof(Entry) * n);
    if (memory == nullptr) return false;
    entries = static_cast<Entry*>(memory);
    for (std::uint16_t i = 0; i < n; ++i) new (&entries[i]) Entry();
    entryCount = n;
    return true;
}

void GuiPartsSet::setEntry(std::uint32_t index, const std::uint8_t* image, const std::int32_t values[3]) {
    if (index >= entryCount) return;
    Entry& e = entries[index];
    e.image = image;
    std::memcpy(e.values, values, sizeof e.values);
    if (image != nullptr) {
        auto read = [image](int at) {
            return std::uint32_t(image[at]) | std::uint32_t(image[at + 1]) << 8 | std::uint32_t(image[at + 2]) << 16 |
                   std::uint32_t(image[at + 3]) << 24;
        };
        if (e.width == 0) e.width = std::int32_t(read(0x20));
        if (e.height == 0) e.height = std::int32_t(read(0x24));
        std::uint32_t imageFlags = read(0x28);
        if (imageFlags & 4) e.flags |= 1;
        if (imageFlags & 8) e.flags |= 2;
    }
}

}  // namespace vireo::gui
