// A parts set draws a group of image pieces of one texture as one batch of quads before its
// children (a bar of a left cap, a stretchable middle and a right cap); growWidth and
// growHeight stretch it along one axis keeping the caps. The piece array lives on the GUI
// object heap and belongs to the set; the image records are the resource block's. GUI thread.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui {

struct PartsSetPiece {
    static constexpr std::uint32_t kUpward = 0x1;    // far edge y - height
    static constexpr std::uint32_t kLeftward = 0x2;  // far edge x - width
    const std::uint8_t* image = nullptr;  // a 64-byte image record, not owned
    std::uint32_t pieceFlags = 0;
    float x = 0.0f, y = 0.0f;
    float width = 0.0f, height = 0.0f;  // 0 in setEntry: the image's display size
};

// The 16-byte head of a kind-4 part's payload, as read.
struct PartsSetHeader {
    std::uint16_t pieceCount = 0;
    std::int16_t blendMode = 0;
};

class GuiPartsSet : public GuiFrame {
public:
    static constexpr std::uint16_t kFilterSwitch = 0x1;
    static constexpr std::uint16_t kMirrorAddress = 0x2;
    static constexpr std::uint16_t kNaviCircleClip = 0x4;

    GuiPartsSet() = default;
    ~GuiPartsSet() override;
    GuiPartsSet* asPartsSet() override { return this; }

    // Replaces the pieces by the header's count of zeroed ones; without memory the set has
    // none. The texture found so far is kept.
    void allocatePieces(const PartsSetHeader& header);
    void setEntry(std::uint32_t index, const PartsSetPiece& piece);
    void setPieceImage(std::uint32_t index, const std::uint8_t* image);
    void setPieceY(std::uint32_t index, float y);
    void setPieceWidth(std::uint32_t index, std::int32_t width);
    void setPieceHeight(std::uint32_t index, std::int32_t height);
    const PartsSetPiece* piece(std::uint32_t index) const { return index < pieceCount ? &pieces[index] : nullptr; }

    // Whole pixels along the pieces' axis by how many pieces there are (1, 2, 3, 4 or 6; any
    // other count keeps its size); a hidden set ignores the call.
    void growWidth(std::int32_t dx) override;
    void growHeight(std::int32_t dy) override;
    void drawBeforeChildren(int layer) override;

    std::uint16_t pieceCount = 0;
    std::int16_t blendMode = 0;
    PartsSetPiece* pieces = nullptr;
    GuiTextureManager::TextureInfo* textureInfo = nullptr;  // the first piece's, once found
    std::uint16_t setFlags = 0;
};

}  // namespace vireo::gui
