/*
 * Draws a stretchable image as nine cells whose borders keep their pixel size, and can use the
 * same cells as a mask over its children. Drawing starts in draw, which calls drawBeforeChildren;
 * that looks up the texture, computes the 4 x 4 grid points and stores two corners per cell in
 * cellCorners. The source record's mode then decides whether the grid itself is drawn and whether
 * its children go through the mask. The masked draws read cellCorners, so they depend on
 * drawBeforeChildren having run earlier in the same draw.
 */
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1, kProgramGrey = 2;
constexpr float kGreySaturation = 0.25f, kGreyBrightness = 0.75f;
// The modes with special handling here: 7 and 9 keep the grid itself from being drawn, 8 and 10
// draw it with blend mode 1, and 9 and 10 draw the children through it.
constexpr std::int32_t kStencilWrite = 7, kStencilAlphaBlend = 8, kMaskOnly = 9, kDrawAndMask = 10;
// The render interface's address kinds, and the border kind the GUI's quads pass.
constexpr std::uint32_t kAddressWrap = 0, kAddressMirror = 1, kAddressClamp = 2, kAddressBorder = 3;
constexpr std::uint32_t kBorderKind = 4;
// Bits of the nine-grid record's flag word at offset 40; the rectangle bits below are read from
// the same offset of a child's own record.
constexpr std::uint32_t kFlipV = 1, kFlipH = 2, kMirrored = 8;
// A rectangle's image flags: drawn grey, and transparent outside its region when masked.
constexpr std::uint32_t kRectGrey = 0x4, kRectBorder = 0x100;

std::int32_t readI32(const std::uint8_t* at) { return std::int32_t(ds::readLe32(at)); }

GuiTextureManager::TextureInfo* textureOf(const std::uint8_t* record) {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    if (!textures || !record) return nullptr;
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, record, GuiTextureManager::kNameLength);  // a name of 16 bytes has no NUL
    return name[0] ? textures->getTexture(name) : nullptr;
}

// Vertex colours are stored A, R, G, B; channels 0..255 as floats, R, G, B, A.
void storeColour(std::uint8_t out[4], const float rgba[4]) {
    // NaN is tested apart because clamp would pass it on, and converting it to an integer is
    // undefined. Other values are clamped and truncated: 300 gives 255, and 127.9 gives 127.
    auto channel = [](float v) { return std::isnan(v) ? std::uint8_t(0) : std::uint8_t(std::clamp(v, 0.0f, 255.0f)); };
    out[0] = channel(rgba[3]);
    out[1] = channel(rgba[0]);
    out[2] = channel(rgba[1]);
    out[3] = channel(rgba[2]);
}

// The channels stay in 0..255, the range storeColour expects: 0x80FF0000 gives 255, 0, 0, 128.
void argbChannels(std::uint32_t argb, float out[4]) {
    out[0] = float(argb >> 16 & 0xFF);
    out[1] = float(argb >> 8 & 0xFF);
    out[2] = float(argb & 0xFF);
    out[3] = float(argb >> 24);
}

void writeVertex(GuiVertex& vertex, float x, float y, float u, float v, float u2, float v2, const float rgba[4]) {
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    vertex.u2 = u2;
    vertex.v2 = v2;
    storeColour(vertex.color, rgba);
    std::memset(vertex.unused, 0, sizeof vertex.unused);
}

}  // namespace

void GuiPrimitiveNineGrid::setImage(const std::uint8_t* record) {
    data = record;
    textureInfo = nullptr;
    if (!record) return;
    textureInfo = textureOf(record);
    // Only the low 16 bits count, read as signed, so 0x0000FFFF gives -1.
    width = std::int16_t(ds::readLe32(record + 32));
    height = std::int16_t(ds::readLe32(record + 36));
    flags |= kObjectDirty;
}

bool GuiPrimitiveNineGrid::resolveTexture() {
    // Looked up again at every draw, as the rectangle does: an unloaded package deletes its
    // texture records, and a record kept from an earlier frame would be gone.
    textureInfo = textureOf(data);
    return textureInfo != nullptr;
}

// Fills the points row by row, point 4 * j + i being column i of row j, each with its local
// position, screen position and texture coordinates. On false all sixteen are zero, never partly
// filled, so callers may still copy them. Texture coordinates come from textureInfo as it stands,
// so the texture must be resolved before.
bool GuiPrimitiveNineGrid::gridPoints(GridPoint points[16]) const {
    std::memset(points, 0, sizeof(GridPoint) * 16);
    if (!data) return false;
    const Matrix44& m = worldMatrix;
    // The borders are screen pixels: taken back into local units through the inverse of the
    // matrix's 2 x 2 part, so the corners keep their texel size however the grid is scaled.
    const float a = m[0].x, b = m[0].y, c = m[1].x, d = m[1].y;
    // At a scale of 2 without rotation a = d = 2 and det = 4, so a border of 16 pixels becomes 16
    // * 2 / 4 = 8 local units, which the matrix turns back into 16 pixels. A zero determinant has
    // no inverse, and the grid then has no points.
    const float det = a * d - b * c;
    if (det == 0.0f) return false;
    auto local = [&](float sx, float sy, float* lx, float* ly) {
        *lx = (sx * d - sy * c) / det;
        *ly = (sy * a - sx * b) / det;
    };
    const float bl = float(readI32(data + 64)), bt = float(readI32(data + 68));
    const float br = float(readI32(data + 72)), bb = float(readI32(data + 76));
    float lx, ty, rx, by;
    local(bl, bt, &lx, &ty);
    local(br, bb, &rx, &by);
    // A scale so small that the borders overflow is drawn as one of 0.
    if (!std::isfinite(lx) || !std::isfinite(ty) || !std::isfinite(rx) || !std::isfinite(by)) return false;
    const float w = float(width), h = float(height);
    // The outer lines are the grid's edges and the inner ones stand in by the borders: a width of
    // 100 with local borders of 8 gives 0, 8, 92, 100.
    const float xs[4] = {0.0f, lx, w - rx, w}, ys[4] = {0.0f, ty, h - by, h};

    const std::uint32_t recordFlags = ds::readLe32(data + 40);
    const float u = float(readI32(data + 16)), v = float(readI32(data + 20));
    const float rw = float(readI32(data + 24)), rh = float(readI32(data + 28));
    // The second line of each table is the flipped image, with each screen border still taking as
    // many texels as it has pixels. With u = 10, rw = 64, bl = 8 and br = 12 the columns are 10,
    // 18, 62, 74, or flipped 74, 66, 22, 10.
    const float columns[2][4] = {{u, u + bl, u + rw - br, u + rw}, {u + rw, u + rw - bl, u + br, u}};
    const float rows[2][4] = {{v, v + bt, v + rh - bb, v + rh}, {v + rh, v + rh - bt, v + bb, v}};
    const GuiTextureManager::Texture* texture = textureInfo ? textureInfo->drawTexture() : nullptr;
    // A texture of no size (outside data) leaves the coordinates at 0.
    const float tw = texture && texture->width ? float(texture->width) : 0.0f;
    const float th = texture && texture->height ? float(texture->height) : 0.0f;
    const float* us = columns[(recordFlags & kFlipH) ? 1 : 0];
    const float* vs = rows[(recordFlags & kFlipV) ? 1 : 0];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            GridPoint& p = points[4 * j + i];
            p.localX = xs[i];
            p.localY = ys[j];
            // The local point goes through the matrix and its translation, and texels are divided
            // by the texture size: texel 18 of 128 gives 0.140625.
            p.screen = CellPoint{xs[i] * m[0].x + ys[j] * m[1].x + m[3].x, xs[i] * m[0].y + ys[j] * m[1].y + m[3].y,
                                 tw > 0.0f ? us[i] / tw : 0.0f, th > 0.0f ? vs[j] / th : 0.0f};
            // A matrix with huge or invalid entries can still overflow here; the points already
            // written are wiped, so the result is all or nothing.
            if (!std::isfinite(p.screen.x) || !std::isfinite(p.screen.y)) {
                std::memset(points, 0, sizeof(GridPoint) * 16);
                return false;
            }
        }
    return true;
}

// Writes 18 points, the top-left and bottom-right of each cell in row order. The middle cell, j =
// i = 1, takes grid points 5 and 10 into out[8] and out[9]. When the result is false all of them
// are zero.
bool GuiPrimitiveNineGrid::computeCellCorners(CellPoint* out) const {
    GridPoint points[16];
    const bool invertible = gridPoints(points);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            out[2 * (3 * j + i)] = points[4 * j + i].screen;
            out[2 * (3 * j + i) + 1] = points[4 * (j + 1) + i + 1].screen;
        }
    return invertible;
}

void GuiPrimitiveNineGrid::drawBeforeChildren(int) {
    if (!data || !tail || !resolveTexture()) return;
    GuiTextureManager::Texture* texture = textureInfo->drawTexture();
    if (!texture) return;  // not created yet
    GridPoint points[16];
    const bool invertible = gridPoints(points);
    // The corners are stored before the mode is tested, because a mask-only grid draws nothing
    // itself but its children still need them.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            cellCorners[2 * (3 * j + i)] = points[4 * j + i].screen;
            cellCorners[2 * (3 * j + i) + 1] = points[4 * (j + 1) + i + 1].screen;
        }
    const std::int32_t mode = std::int32_t(ds::readLe32(tail + 4));
    // A grid without an inverse stops here with its corners at zero, so children masked by it get
    // cells without area.
    if (!invertible || mode == kStencilWrite || mode == kMaskOnly) return;

    GuiRenderContext& context = getGuiManager()->getRenderContext();
    const std::uint32_t address = (ds::readLe32(data + 40) & kMirrored) ? kAddressMirror : kAddressClamp;
    // The sampler address bypasses the context's batching, so pending vertices are sent out before
    // it changes.
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, address, address, kAddressWrap, kBorderKind);
    context.setBlendMode(mode == kStencilAlphaBlend || mode == kDrawAndMask ? 1 : mode);
    context.setTexture(0, texture);
    const std::int32_t program = greyed ? kProgramGrey : kProgramTextured;
    context.setVertexShaderMode(program);
    context.setPixelShaderMode(program);
    if (greyed) {
        context.setSaturation(kGreySaturation);
        context.setBrightness(kGreyBrightness);
    }
    // Nine cells of two triangles each fill 54 vertices. Without vertex memory the grid is skipped
    // for this draw.
    GuiVertex* out = context.beginVertices(kTriangles, kVertexCount);
    if (!out) return;

    // Each corner colour times the draw colour, interpolated at the point's local position;
    // a grid of no width or height takes the top-left colour everywhere.
    float corner[4][4];  // top-left, bottom-left, top-right, bottom-right
    // The colours are four words from offset 48 on, in the order named above. Scaling by the
    // result colour first means each point needs only the interpolation: a channel of 200 under a
    // result of 128 becomes about 100.4.
    for (int k = 0; k < 4; ++k) {
        argbChannels(ds::readLe32(data + 48 + 4 * k), corner[k]);
        for (int ch = 0; ch < 4; ++ch) corner[k][ch] *= float(computedColor[ch]) / 255.0f;
    }
    const float w = float(width), h = float(height);
    float colours[16][4];
    for (int p = 0; p < 16; ++p) {
        // The weights add up to w * h, hence the division. On a 100 x 100 grid the point 25, 0
        // takes three quarters of the top-left colour and one quarter of the top-right, and the
        // centre takes the mean of all four.
        const float x = points[p].localX, y = points[p].localY;
        for (int ch = 0; ch < 4; ++ch)
            colours[p][ch] = w == 0.0f || h == 0.0f
                                 ? corner[0][ch]
                                 : (corner[0][ch] * (w - x) * (h - y) + corner[2][ch] * x * (h - y) +
                                    corner[1][ch] * (w - x) * y + corner[3][ch] * x * y) /
                                       (w * h);
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Top-left, bottom-left, top-right, top-right, bottom-left, bottom-right.
            const int tl = 4 * j + i, bl = tl + 4, tr = tl + 1, br = tl + 5;
            for (const int p : {tl, bl, tr, tr, bl, br}) {
                const CellPoint& at = points[p].screen;
                writeVertex(*out++, at.x, at.y, at.u, at.v, kGuiNoMask, kGuiNoMask, colours[p]);
            }
        }
    context.endVertices();
}

// A wrong layer, the hidden flag or a result alpha of 0 stops the whole subtree, as the children
// are reached only from here.
void GuiPrimitiveNineGrid::draw(int layer) {
    if (drawLayer != layer || (flags & kObjectHidden) || computedColor[3] == 0) return;
    drawBeforeChildren(0);
    // Without a source record the mode counts as 0, which leads to the ordinary drawing of the
    // children.
    const std::int32_t mode = tail ? std::int32_t(ds::readLe32(tail + 4)) : 0;
    if (data && tail && textureInfo && (mode == kMaskOnly || mode == kDrawAndMask)) {
        // Only the direct rectangle children show, through the grid; nothing while the
        // grid's texture is not created.
        GuiTextureManager::Texture* texture = textureInfo->drawTexture();
        if (!texture) return;
        GuiRenderContext& context = getGuiManager()->getRenderContext();
        const std::uint32_t address = (ds::readLe32(data + 40) & kMirrored) ? kAddressMirror : kAddressClamp;
        // Texture slot 1 holds the mask for all the children in the loop, so the earlier batch
        // must go out before the slot changes.
        context.flush();
        Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(1, address, address, kAddressWrap, kBorderKind);
        context.setTexture(1, texture);
        // The children are drawn by the masked functions and not by their own draw, so their layer
        // is not compared and their own children are not visited. Other kinds of primitive and
        // components are passed over.
        for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            if (child->flags & kObjectHidden) continue;
            GuiPrimitive* primitive = child->asPrimitive();
            if (auto* rectangle = util::asRectangle(primitive))
                drawMaskedRectangle(rectangle);
            else if (auto* scroll = util::asScroll(primitive))
                drawMaskedScroll(scroll);
        }
        // Later batches sample no mask.
        context.setTexture(1, nullptr);
        // Returning here keeps the children from being drawn a second time without the mask.
        return;
    }
    // Reached in every unmasked mode, even when the grid itself drew nothing, for example because
    // its texture was not found.
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->draw(layer);
}

// Draws the grid's nine cells, not the child's own quad: each cell corner gets the child's texture
// coordinates by projection and the grid's as mask coordinates. The child's position thus only
// decides which part of its image falls on each cell.
void GuiPrimitiveNineGrid::drawMaskedRectangle(GuiPrimitiveRectangle* child) {
    if (!child->data) return;
    const GuiTextureManager::TextureInfo* info = textureOf(child->data);
    GuiTextureManager::Texture* texture = info ? info->drawTexture() : nullptr;
    if (!texture) return;
    const Matrix44& m = child->worldMatrix;
    const float ox = m[3].x, oy = m[3].y;
    const float px = float(child->width) * m[0].x, py = float(child->width) * m[0].y;    // P - O
    const float qx = float(child->height) * m[1].x, qy = float(child->height) * m[1].y;  // Q - O
    // These are squared edge lengths and the divisors of the projection below.
    const float pp = px * px + py * py, qq = qx * qx + qy * qy;
    // A child of no width or height has no projection: it is not drawn.
    if (pp == 0.0f || qq == 0.0f || texture->width == 0 || texture->height == 0) return;
    const float tw = float(texture->width), th = float(texture->height);
    const std::uint8_t* image = child->data;
    const float u = float(readI32(image + 16)), v = float(readI32(image + 20));
    const float rw = float(readI32(image + 24)), rh = float(readI32(image + 28));
    const float uL = u / tw, vT = v / th, uR = (u + rw) / tw, vB = (v + rh) / th;
    // Each coordinate is the share of the way along one edge, 0 at the child's origin and 1 at the
    // edge's end. For an unrotated child at x = 100 and 200 wide, a corner at x = 150 gives 50 *
    // 200 / 40000 = 0.25; with uL = 0 and uR = 0.5 that is u = 0.125. Corners outside the child
    // give shares below 0 or above 1.
    auto project = [&](float x, float y, float* tu, float* tv) {
        const float dx = x - ox, dy = y - oy;
        *tu = uL + (uR - uL) * (dx * px + dy * py) / pp;
        *tv = vT + (vB - vT) * (dx * qx + dy * qy) / qq;
    };

    GuiRenderContext& context = getGuiManager()->getRenderContext();
    const std::uint32_t imageFlags = ds::readLe32(image + 40);
    // The projection can leave the 0..1 range of the texture where a cell reaches beyond the
    // child. Clamping then repeats the texture's edge texels, and the border kind samples the
    // border colour instead.
    const std::uint32_t address = (imageFlags & kRectBorder) ? kAddressBorder : kAddressClamp;
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, address, address, kAddressWrap, kBorderKind);
    context.setBlendMode(child->tail ? std::int32_t(ds::readLe32(child->tail + 4)) : 1);
    context.setTexture(0, texture);
    // Grey follows the child's own record here; the grid's greyed field has no part in it.
    const bool grey = (imageFlags & kRectGrey) != 0;
    context.setVertexShaderMode(grey ? kProgramGrey : kProgramTextured);
    context.setPixelShaderMode(grey ? kProgramGrey : kProgramTextured);
    if (grey) {
        context.setSaturation(kGreySaturation);
        context.setBrightness(kGreyBrightness);
    }
    float colour[4];
    // The vertices lie at the grid's corners, not the child's, so a single colour serves all of
    // them: the child's first corner times its result colour. 128 and 128 give 64.25, stored as
    // 64.
    for (int ch = 0; ch < 4; ++ch) colour[ch] = float(child->corners[0][ch]) * float(child->computedColor[ch]) / 255.0f;
    GuiVertex* out = context.beginVertices(kTriangles, kVertexCount);
    if (!out) return;
    for (int cell = 0; cell < 9; ++cell) {
        // Even entries are a cell's top-left and odd ones its bottom-right; the other two corners
        // are put together from their coordinates.
        const CellPoint& a = cellCorners[2 * cell];
        const CellPoint& d = cellCorners[2 * cell + 1];
        // A, C' (bottom-left), B (top-right), B, C', D; the grid's texture is the mask.
        const CellPoint b{d.x, a.y, d.u, a.v}, c{a.x, d.y, a.u, d.v};
        for (const CellPoint* p : {&a, &c, &b, &b, &c, &d}) {
            float tu, tv;
            project(p->x, p->y, &tu, &tv);
            // The first pair of coordinates samples the child's image and the second the mask in
            // slot 1, where the unmasked grid writes kGuiNoMask.
            writeVertex(*out++, p->x, p->y, tu, tv, p->u, p->v, colour);
        }
    }
    context.endVertices();
}

// Works like the masked rectangle, with the same cells and projection, but the image repeats and
// drifts: its coordinates come from the scroll's offsets and texel scale instead of a region in
// the record.
void GuiPrimitiveNineGrid::drawMaskedScroll(GuiPrimitiveScroll* child) {
    if (!child->data || !child->lookUpTexture()) return;
    GuiTextureManager::Texture* texture = child->textureInfo->drawTexture();
    if (!texture || texture->width == 0 || texture->height == 0) return;
    // Under a mask the drift restarts at 0, once.
    child->resetOffsetsOnce();
    const Matrix44& m = child->worldMatrix;
    const float ox = m[3].x, oy = m[3].y;
    const float w = float(child->width), h = float(child->height);
    const float px = w * m[0].x, py = w * m[0].y;  // P - O
    const float qx = h * m[1].x, qy = h * m[1].y;  // Q - O
    const float pp = px * px + py * py, qq = qx * qx + qy * qy;
    // The length of one repeat of the texture: 64 texels at a scale of 2 give 128. It divides the
    // offsets and extents below, so 0 and non-finite values are turned away first.
    const float du = float(texture->width) * child->texelScaleX(), dv = float(texture->height) * child->texelScaleY();
    // No projection for a scroll of no size, and no repeat for a texel scale of 0: not drawn.
    if (pp == 0.0f || qq == 0.0f || !(du != 0.0f) || !(dv != 0.0f) || !std::isfinite(du) || !std::isfinite(dv)) return;
    // The extents are those of the scroll's diagonal on the screen; unrotated at scale 1, a 300 x
    // 50 scroll gives 300 and 50.
    const float ex = std::fabs(px + qx), ey = std::fabs(py + qy);
    // Read after the reset above, so the first masked draw already uses the restarted offsets.
    // With a repeat of 128, an offset of 32 and an extent of 256, u runs from 0.25 to 2.25, which
    // is two repeats.
    const float uL = child->offsetU / du, uR = (child->offsetU + ex) / du;
    const float vT = child->offsetV / dv, vB = (child->offsetV + ey) / dv;
    auto project = [&](float x, float y, float* tu, float* tv) {
        const float dx = x - ox, dy = y - oy;
        *tu = uL + (uR - uL) * (dx * px + dy * py) / pp;
        *tv = vT + (vB - vT) * (dx * qx + dy * qy) / qq;
    };

    GuiRenderContext& context = getGuiManager()->getRenderContext();
    context.flush();
    // Coordinates beyond 1 are normal here, and wrapping is what makes the image repeat.
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, kAddressWrap, kAddressWrap, kAddressWrap, kBorderKind);
    context.setBlendMode(child->tail ? std::int32_t(ds::readLe32(child->tail + 4)) : 1);
    context.setTexture(0, texture);
    context.setVertexShaderMode(kProgramTextured);
    context.setPixelShaderMode(kProgramTextured);
    float colour[4];
    // One colour for all the vertices again: the scroll's first corner times its result colour,
    // kept in 0..255 for storeColour.
    argbChannels(child->cornerColour(0), colour);
    for (int ch = 0; ch < 4; ++ch) colour[ch] = colour[ch] * float(child->computedColor[ch]) / 255.0f;
    GuiVertex* out = context.beginVertices(kTriangles, kVertexCount);
    if (!out) return;
    for (int cell = 0; cell < 9; ++cell) {
        const CellPoint& a = cellCorners[2 * cell];
        const CellPoint& d = cellCorners[2 * cell + 1];
        const CellPoint b{d.x, a.y, d.u, a.v}, c{a.x, d.y, a.u, d.v};
        for (const CellPoint* p : {&a, &c, &b, &b, &c, &d}) {
            float tu, tv;
            project(p->x, p->y, &tu, &tv);
            writeVertex(*out++, p->x, p->y, tu, tv, p->u, p->v, colour);
        }
    }
    context.endVertices();
}

}  // namespace vireo::gui
