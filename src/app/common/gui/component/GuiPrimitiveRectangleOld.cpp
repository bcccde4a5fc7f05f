/*
 * Draws a map picture from the map image record, or hands over to the ordinary rectangle when
 * there is a source record. drawMapImage first checks the layer switches, then picks the colour
 * channel, and places the quad by turning it, shifting it and applying the world matrix. The
 * switches are file-level values shared by all map rectangles, so a change shows at the next draw
 * of each one. getVisibleRect works apart from drawing and reads the record's revealed rows and
 * the shared reveal-all switch.
 */
#include <app/common/gui/component/GuiPrimitiveRectangleOld.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/product/map/GuiMapImage.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cmath>

namespace vireo::gui {
namespace {
namespace Ri = Varn::Kiva::Engine::Dw::RenderInterface;
constexpr std::int32_t kTriangles = 4;
constexpr std::uint32_t kRevealMask = GuiPrimitiveRectangle::kMapImage;  // flag 0x20

// The low bits hide by channel, bit 0 for channel 0; the two picture switches tested in
// drawMapImage share the same word.
std::uint32_t gHiddenLayers = 0;
bool gRevealAll = false;

struct Point {
    float x, y;
};

// Turned by r (row-vector rotation about z) about centre.
Point turn(Point p, float r, Point centre) {
    const float c = std::cos(r), s = std::sin(r);
    const float x = p.x - centre.x, y = p.y - centre.y;
    return Point{x * c - y * s + centre.x, x * s + y * c + centre.y};
}
}  // namespace

namespace mapimage {
std::uint32_t hiddenLayerMask() {
    return gHiddenLayers;
}
void setHiddenLayerMask(std::uint32_t mask) {
    gHiddenLayers = mask;
}
bool isRevealAll() {
    return gRevealAll;
}
void setRevealAll(bool on) {
    gRevealAll = on;
}
}  // namespace mapimage

// Layers 1 and 2 give channels 0 and 1; layer 5 gives 0, as does layer 0.
std::int32_t GuiPrimitiveRectangleOld::channelOfLayer(std::int32_t layer) {
    // A layer of 0 or below has no channel of its own: it draws as the layers of 3 and above.
    return layer >= 1 && layer < 3 ? layer - 1 : 0;
}

int GuiPrimitiveRectangleOld::getWidth() {
    return mapImage ? int(mapImage->width) : GuiPrimitiveRectangle::getWidth();
}

int GuiPrimitiveRectangleOld::getHeight() {
    return mapImage ? int(mapImage->height) : GuiPrimitiveRectangle::getHeight();
}

void GuiPrimitiveRectangleOld::drawBeforeChildren(int layer) {
    if (tail) {
        GuiPrimitiveRectangle::drawBeforeChildren(layer);
        return;
    }
    drawMapImage(nullptr);
}

// A map picture sets neither stencil nor mask, so without a source record there is nothing to
// undo.
void GuiPrimitiveRectangleOld::drawAfterChildren(int layer) {
    if (tail) GuiPrimitiveRectangle::drawAfterChildren(layer);
}

void GuiPrimitiveRectangleOld::drawMapImage(const GuiDrawOverride* override) {
    if (!hasMapImage()) return;
    const GuiMapImage& image = *mapImage;
    std::int32_t channel = channelOfLayer(image.layer);
    // The layer switches.
    const std::uint32_t hidden = mapimage::hiddenLayerMask();
    // A red of exactly 255 puts a picture under one switch, any other red under the other.
    if (image.red == 255 ? (hidden & mapimage::kHideRedPictures) : (hidden & mapimage::kHideOtherPictures)) return;
    // Layers of 0 and below draw from channel 0 yet ignore its hide bit. The test uses the channel
    // from before the swap below, so a greyed picture is still hidden by its own layer's switch.
    if (image.layer >= 1 && (hidden & (1u << channel))) return;
    // The swap: a picture of the second or third channel may be drawn grey from the other one.
    bool grey = false;
    // Channel 1 becomes 3 - 1 = 2. The picture's colour is then replaced by 128 grey further down,
    // while its alpha is kept.
    if ((drawFlags & kGreyed) && channel != 0 && image.alpha > 0 && image.red > 128) {
        channel = 3 - channel;
        grey = true;
    }
    const Matrix44& m = override ? override->matrix : worldMatrix;
    const float r = -placement[2];
    const float w = image.width, h = image.height;
    const Point centre{w / 2.0f, h / 2.0f};
    float colour[4];
    for (int k = 0; k < 4; ++k) colour[k] = override ? override->color[k] : float(computedColor[k]) / 255.0f;

    GuiManager* manager = getGuiManager();
    GuiRenderContext& context = manager->getRenderContext();
    if (context.getAddressMode(0) != GuiRenderContext::kAddressClamp) context.setAddressMode(0, GuiRenderContext::kAddressClamp);
    context.setBlendMode(image.blendMode);
    context.setMapColorChannel(channel);
    context.setNaviCircleClip(manager->getNaviCircleSwitch() ? 1.0f : -1.0f);
    context.setVertexShaderMode(kMapProgram);
    context.setPixelShaderMode(kMapProgram);
    Ri::Texture* texture = mapTextureInfo ? mapTextureInfo->drawTexture() : nullptr;
    context.setTexture(0, texture);

    // Texture coordinates by corner: top-left, bottom-left, top-right, bottom-right.
    Point uv[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    if (texture && texture->width && texture->height) {
        const float tw = float(texture->width), th = float(texture->height);
        const float x = image.texel[0], y = image.texel[1], rw = image.texel[2], rh = image.texel[3];
        // The left and top edges start half a texel inside the region, the right and bottom ones
        // lie on its end: x = 10 with a width of 20 runs from 10.5 to 30.
        Point texels[4] = {{x + 0.5f, y + 0.5f}, {x + 0.5f, y + rh}, {x + rw, y + 0.5f}, {x + rw, y + rh}};
        // The texels turn by the same angle as the corners below. At a quarter turn the top-left
        // corner of a 10 x 10 picture moves to (10, 0) and takes the texel near the region's
        // top-right, so with equal sizes the frame turns while the image inside stays upright. The
        // turn is done in texels, because after dividing by the size of a texture that isn't
        // square it would skew.
        if (r != 0.0f) {
            const Point region{x + rw / 2.0f, y + rh / 2.0f};
            for (Point& p : texels) p = turn(p, r, region);
        }
        for (int k = 0; k < 4; ++k) uv[k] = Point{texels[k].x / tw, texels[k].y / th};
    }
    const float picture[4] = {float(grey ? 128 : image.red), float(grey ? 128 : image.green),
                              float(grey ? 128 : image.blue), float(image.alpha)};
    float scaled[4];
    for (int k = 0; k < 4; ++k) scaled[k] = picture[k] * colour[k];
    std::uint8_t packed[4];
    util::packVertexColorBytes(packed, scaled);

    Point corners[4] = {{0, 0}, {0, h}, {w, 0}, {w, h}};
    // The order matters: the turn is about the picture's own centre, and the placement is added
    // after it, so the offset itself isn't turned.
    for (Point& p : corners) {
        if (r != 0.0f) p = turn(p, r, centre);
        p = Point{p.x + placement[0], p.y + placement[1]};
        p = Point{p.x * m[0].x + p.y * m[1].x + m[3].x, p.x * m[0].y + p.y * m[1].y + m[3].y};
    }
    static const int kOrder[6] = {0, 1, 2, 2, 1, 3};
    if (GuiVertex* out = context.beginVertices(kTriangles, 6)) {
        for (int i = 0; i < 6; ++i) {
            GuiVertex& v = out[i];
            v.x = corners[kOrder[i]].x;
            v.y = corners[kOrder[i]].y;
            v.u = uv[kOrder[i]].x;
            v.v = uv[kOrder[i]].y;
            v.u2 = v.v2 = 0.0f;
            for (int c = 0; c < 4; ++c) v.color[c] = packed[c];
            for (int c = 0; c < 4; ++c) v.unused[c] = 0;
        }
        context.endVertices();
    }
}

bool GuiPrimitiveRectangleOld::getVisibleRect(float outPlacement[4], std::int32_t* outWidth,
                                              std::int32_t* outHeight) const {
    // Written before the early returns, so the outputs hold the whole picture whenever the result
    // is false.
    for (int k = 0; k < 4; ++k) outPlacement[k] = placement[k];
    *outWidth = mapImage ? std::int32_t(mapImage->width) : 0;
    *outHeight = mapImage ? std::int32_t(mapImage->height) : 0;
    if (!(drawFlags & kRevealMask)) return true;
    if (!mapImage) return false;
    const bool all = mapimage::isRevealAll();
    std::int32_t first = -1, last = -1;
    std::uint32_t any = 0;
    // Nine rows bound eight strips, which is why a step is an eighth of the height. Rows 2 to 5 of
    // a picture 80 high move y by 20 and leave a height of 30; a single row leaves 0.
    for (std::int32_t row = 0; row < 9; ++row) {
        const std::uint32_t word = all ? 0xFFFFFFFFu : mapImage->revealedRows[row];
        if (word == 0) continue;
        if (first < 0) first = row;
        last = row;
        any |= word;
    }
    if (any == 0) return false;
    const float rowStep = float(*outHeight) * 0.125f;
    outPlacement[1] += float(first) * rowStep;
    *outHeight = std::int32_t(float(last) * rowStep - float(first) * rowStep);
    std::int32_t firstColumn = -1, lastColumn = -1;
    for (std::int32_t column = 0; column < 9; ++column) {
        // Each column has two bits in a row's word and either one counts: 0x30 has bits 4 and 5
        // set, which is column 2.
        if (((any >> (2 * column)) & 3u) == 0) continue;
        if (firstColumn < 0) firstColumn = column;
        lastColumn = column;
    }
    const float columnStep = float(*outWidth) * 0.125f;
    outPlacement[0] += float(firstColumn) * columnStep;
    *outWidth = std::int32_t(float(lastColumn) * columnStep - float(firstColumn) * columnStep);
    return true;
}

}  // namespace vireo::gui
