/*
 * Draws a panel put together from several rectangles that share one texture, blend mode and
 * sampler setup. allocatePieces has to come first, since setEntry and the piece setters ignore an
 * index beyond the allocated count. growWidth and growHeight resize the set by stretching some
 * pieces and shifting others, with a fixed rule for each supported count. drawBeforeChildren sends
 * all pieces in one go. Image records are pointed to, not copied, and are read again at each draw,
 * so they must stay in memory that long.
 */
#include <app/common/gui/component/GuiPartsSet.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>

#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo::gui {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

namespace {
constexpr std::int32_t kTriangles = 4;
constexpr std::int32_t kProgramTextured = 1;
constexpr std::int32_t kProgramNaviCircle = 7;
// The render interface's address and filter table indices.
constexpr std::uint32_t kAddressWrap = 0, kAddressMirror = 1, kAddressClamp = 2, kBorderKind = 4;
constexpr std::uint32_t kFilterPoint = 1, kFilterLinear = 2;

// Reads a little-endian word at a byte offset of the image record. Callers cast sizes and
// positions through a signed integer, so negative values survive.
std::uint32_t imageWord(const std::uint8_t* image, std::size_t at) { return ds::readLe32(image + at); }
}  // namespace

// Frees the array as plain memory without running piece destructors, so a piece must not own
// anything.
GuiPartsSet::~GuiPartsSet() { GuiMemoryAllocator::free(pieces); }

// Drops the old pieces first. pieceCount is raised only after the new array exists, so the count
// never promises pieces that are not there.
void GuiPartsSet::allocatePieces(const PartsSetHeader& header) {
    GuiMemoryAllocator::free(pieces);
    pieces = nullptr;
    pieceCount = 0;
    blendMode = header.blendMode;
    if (header.pieceCount == 0) return;
    void* memory = GuiMemoryAllocator::allocate(sizeof(PartsSetPiece) * header.pieceCount);
    if (memory == nullptr) return;  // the set has no pieces and draws nothing
    pieces = static_cast<PartsSetPiece*>(memory);
    // The allocator gives raw memory, so each piece is constructed in place before setEntry
    // assigns to it.
    for (std::uint16_t i = 0; i < header.pieceCount; ++i) new (&pieces[i]) PartsSetPiece();
    pieceCount = header.pieceCount;
}

void GuiPartsSet::setEntry(std::uint32_t index, const PartsSetPiece& piece) {
    if (index >= pieceCount) return;
    PartsSetPiece& p = pieces[index];
    p = piece;
    if (piece.image == nullptr) return;  // an image index past the table: the sizes as given
    // A size of exactly 0 means the image's own size; any other value is kept and stretches the
    // image.
    if (p.width == 0.0f) p.width = float(std::int32_t(imageWord(piece.image, 0x20)));
    if (p.height == 0.0f) p.height = float(std::int32_t(imageWord(piece.image, 0x24)));
    const std::uint32_t imageFlags = imageWord(piece.image, 0x28);
    // The flags belong to the whole set, as it is drawn with one sampler setup: a single image
    // with the bit switches it for every piece.
    if (imageFlags & 4) setFlags |= kFilterSwitch;
    if (imageFlags & 8) setFlags |= kMirrorAddress;
}

// Changes only the pointer; unlike setEntry it takes no size or flags from the new image. A null
// image stops the whole set from drawing.
void GuiPartsSet::setPieceImage(std::uint32_t index, const std::uint8_t* image) {
    if (index < pieceCount) pieces[index].image = image;
}
void GuiPartsSet::setPieceY(std::uint32_t index, float y) {
    if (index < pieceCount) pieces[index].y = y;
}
void GuiPartsSet::setPieceWidth(std::uint32_t index, std::int32_t width) {
    if (index < pieceCount) pieces[index].width = float(width);
}
void GuiPartsSet::setPieceHeight(std::uint32_t index, std::int32_t height) {
    if (index < pieceCount) pieces[index].height = float(height);
}

// Widens the set by dx, or narrows it when dx is negative, so that neighbouring pieces still meet.
// Which piece stretches is decided by its index, so the pieces must be stored in the order the
// rules expect. A hidden set is left unchanged.
void GuiPartsSet::growWidth(std::int32_t dx) {
    if ((flags & kObjectHidden) || pieces == nullptr) return;
    const float d = float(dx), h = d * 0.5f;
    PartsSetPiece* p = pieces;
    switch (pieceCount) {
    case 1:
        p[0].width += d;
        break;
    case 2:
        // Equal x means one piece above the other, and both take the full change. Side by side
        // they share it: two 50 wide pieces at 0 and 50 with dx 20 become 60 wide, the right one
        // at 60.
        if (p[0].x == p[1].x) {
            p[0].width += d;
            p[1].width += d;
        } else {
            p[0].width += h;
            p[1].width += h;
            (p[0].x > p[1].x ? p[0] : p[1]).x += h;
        }
        break;
    case 3:
        // The end pieces keep their width: with widths 10, 80, 10 and dx 20 the middle becomes 100
        // and the last piece moves from 90 to 110.
        p[1].width += d;
        p[2].x += d;
        break;
    case 4:
        // The two inner pieces take half each. The second moves by the half its neighbour gained,
        // the last by the full dx.
        p[1].width += h;
        p[2].width += h;
        p[2].x += h;
        p[3].x += d;
        break;
    case 6:
        // The pieces are handled in pairs: the first pair stays, the second stretches, the third
        // moves.
        p[2].width += d;
        p[3].width += d;
        p[4].x += d;
        p[5].x += d;
        break;
    default:  // no rule for other counts: the set keeps its size
        break;
    }
}

// The rules of growWidth applied to y and height, except that two pieces are always taken as
// stacked, with the second one below.
void GuiPartsSet::growHeight(std::int32_t dy) {
    if ((flags & kObjectHidden) || pieces == nullptr) return;
    const float d = float(dy), h = d * 0.5f;
    PartsSetPiece* p = pieces;
    switch (pieceCount) {
    case 1:
        p[0].height += d;
        break;
    case 2:
        p[0].height += h;
        p[1].height += h;
        p[1].y += h;
        break;
    case 3:
        p[1].height += d;
        p[2].y += d;
        break;
    case 4:
        p[1].height += h;
        p[2].height += h;
        p[2].y += h;
        p[3].y += d;
        break;
    case 6:
        p[2].height += d;
        p[3].height += d;
        p[4].y += d;
        p[5].y += d;
        break;
    default:
        break;
    }
}

void GuiPartsSet::drawBeforeChildren(int) {
    if (pieceCount == 0 || pieces == nullptr) return;
    // Every piece must have its image, not only the last: a piece set to null later, or one
    // whose image index was past the table, would be read otherwise.
    for (std::uint16_t i = 0; i < pieceCount; ++i)
        if (pieces[i].image == nullptr) return;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    // Looked up by the first piece's image name and then kept; while the lookup finds nothing it
    // is tried again at each draw.
    if (textureInfo == nullptr && textures != nullptr) {
        char name[GuiTextureManager::kNameLength + 1] = {};
        std::memcpy(name, pieces[0].image, GuiTextureManager::kNameLength);  // 16 bytes keep no NUL
        textureInfo = textures->getTexture(name);
    }
    GuiTextureManager::Texture* texture = textureInfo ? textureInfo->drawTexture() : nullptr;
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    GuiRenderContext& context = manager->getRenderContext();

    // Sampler states change only where they differ, so sets of one look stay in one batch.
    RI::SamplerRecord& stage = RI::SamplerCache()[0];
    const std::uint32_t filter = (setFlags & kFilterSwitch) ? kFilterPoint : kFilterLinear;
    if (stage.magFilter != filter || stage.minFilter != filter) {
        // Vertices already queued belong to the old sampler state, so they are drawn before it
        // changes.
        context.flush();
        RI::setSamplerFilterCached(0, filter, filter, stage.mipFilter, stage.lodBias);
    }
    const std::uint32_t address = (setFlags & kMirrorAddress) ? kAddressMirror : kAddressClamp;
    if (stage.addressU != address || stage.addressV != address) {
        context.flush();
        RI::setSamplerAddress(0, address, address, kAddressWrap, kBorderKind);
    }
    context.setBlendMode(blendMode);
    context.setTexture(0, texture);
    std::int32_t program = kProgramTextured;
    if (setFlags & kNaviCircleClip) {
        GuiManager* manager = getGuiManager();
        // The clip program takes 1 when the manager's switch is on, otherwise -1.
        context.setNaviCircleClip2(manager && manager->getNaviCircleSwitch() ? 1.0f : -1.0f);
        program = kProgramNaviCircle;
    }
    context.setVertexShaderMode(program);
    context.setPixelShaderMode(program);

    // Six vertices per piece are requested up front, so the loop below must write every piece and
    // may not skip one.
    GuiVertex* out = context.beginVertices(kTriangles, 6 * std::int32_t(pieceCount));
    if (out == nullptr) return;
    const Matrix44& m = worldMatrix;
    const float scale[4] = {computedColor[0] / 255.0f, computedColor[1] / 255.0f, computedColor[2] / 255.0f,
                            computedColor[3] / 255.0f};
    // Also keeps the divisions below from dividing by 0; without a usable texture all coordinates
    // stay 0.
    const bool textured = texture != nullptr && texture->width != 0 && texture->height != 0;
    for (std::uint16_t i = 0; i < pieceCount; ++i) {
        const PartsSetPiece& p = pieces[i];
        // A leftward piece runs from x towards smaller values: x 100 and width 40 span 100 to 60.
        // The image's left edge stays at x, so the picture appears mirrored.
        const float x2 = (p.pieceFlags & PartsSetPiece::kLeftward) ? p.x - p.width : p.x + p.width;
        const float y2 = (p.pieceFlags & PartsSetPiece::kUpward) ? p.y - p.height : p.y + p.height;
        struct Corner {
            float x, y, u, v;
        } c[4];  // (x, y), (x, y2), (x2, y), (x2, y2)
        const float px[4] = {p.x, p.x, x2, x2}, py[4] = {p.y, y2, p.y, y2};
        for (int k = 0; k < 4; ++k) {
            c[k].x = m[3].x + px[k] * m[0].x + py[k] * m[1].x;
            c[k].y = m[3].y + px[k] * m[0].y + py[k] * m[1].y;
            c[k].u = c[k].v = 0.0f;
        }
        if (textured) {
            const float tw = float(texture->width), th = float(texture->height);
            const float u = float(std::int32_t(imageWord(p.image, 16))), v = float(std::int32_t(imageWord(p.image, 20)));
            const float rw = float(std::int32_t(imageWord(p.image, 24))), rh = float(std::int32_t(imageWord(p.image, 28)));
            // The rectangle in the texture is given in texels: u 64 and width 32 in a 256 wide
            // texture give 0.25 to 0.375. It is separate from the size at 0x20 and 0x24, so an
            // image can be drawn larger than its texels.
            float uA = u / tw, vA = v / th, uB = (u + rw) / tw, vB = (v + rh) / th;
            const std::uint32_t imageFlags = imageWord(p.image, 0x28);
            // Bit 2 mirrors the image left to right, bit 1 top to bottom; only the texture
            // coordinates swap, the corners stay.
            if (imageFlags & 2) std::swap(uA, uB);
            if (imageFlags & 1) std::swap(vA, vB);
            const float us[4] = {uA, uA, uB, uB}, vs[4] = {vA, vB, vA, vB};
            for (int k = 0; k < 4; ++k) {
                c[k].u = us[k];
                c[k].v = vs[k];
            }
        }
        // The image's corners in its record order: top-left, bottom-left, top-right, bottom-right.
        std::uint8_t corners[4][4];
        for (int k = 0; k < 4; ++k) argbToRgba(imageWord(p.image, 0x30 + 4 * std::size_t(k)), corners[k]);
        // Two triangles that share the diagonal between corners 1 and 2.
        static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
        for (int k : kOrder) {
            GuiVertex& vertex = *out++;
            vertex.x = c[k].x;
            vertex.y = c[k].y;
            vertex.u = c[k].u;
            vertex.v = c[k].v;
            vertex.u2 = kGuiNoMask;
            vertex.v2 = 0.0f;
            // Stored A, R, G, B as every GUI vertex.
            auto channel = [](std::uint8_t value, float s) {
                return std::uint8_t(std::clamp(float(value) * s, 0.0f, 255.0f));
            };
            // Each corner colour is scaled by the component's colour: 200 with a component value
            // of 128 gives 100.
            vertex.color[0] = channel(corners[k][3], scale[3]);
            vertex.color[1] = channel(corners[k][0], scale[0]);
            vertex.color[2] = channel(corners[k][1], scale[1]);
            vertex.color[3] = channel(corners[k][2], scale[2]);
            std::memset(vertex.unused, 0, sizeof vertex.unused);
        }
    }
    context.endVertices();
}

}  // namespace vireo::gui
