// The nine-grid: a frame or panel of any size from one texture region cut by four border
// widths into nine pieces; the corners keep their size on screen however the grid is scaled,
// the edges and the centre stretch (nothing tiles). In draw modes 9 and 10 it also masks its
// direct rectangle and scroll children: they are drawn through its nine pieces with its
// texture on stage 1, continuing their own image mapping beyond their own rectangles.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveNineGrid : public GuiPrimitiveResizable {
public:
    GuiPrimitiveNineGrid* asNineGrid() override { return this; }
    static constexpr std::uint32_t kRecordBytes = 80;
    static constexpr std::int32_t kVertexCount = 54;
    // A point of a cell: screen x, y and the grid's texture coordinate.
    struct CellPoint {
        float x, y, u, v;
    };

    int getWidth() override { return width; }
    int getHeight() override { return height; }
    // The 80-byte record (not owned, it must outlive the grid): its texture is looked up by
    // name (never loaded), its display size copied as 16-bit values.
    void setImage(const std::uint8_t* record);
    // The nine pieces, or in modes 7 and 9 only the cell corners. Nothing without a record, a
    // source record or a created texture; nothing (corners at the origin) when the world
    // matrix cannot be inverted (a scale of 0 on the first frame of a scale-in) or the borders
    // taken through it overflow.
    void drawBeforeChildren(int layer) override;
    void draw(int layer) override;
    // The cells' screen and texture corners for the last world matrix, without drawing; false
    // (corners at the origin) when the matrix cannot be inverted.
    bool computeCellCorners(CellPoint* points) const;

    bool greyed = false;  // drawn with the desaturating program
    const GuiTextureManager::TextureInfo* textureInfo = nullptr;  // of the last draw (or setImage)
    // Top-left then bottom-right of each cell, row by row; every draw refreshes them.
    CellPoint cellCorners[18] = {};

private:
    struct GridPoint {
        float localX, localY;
        CellPoint screen;
    };
    // The 4 x 4 grid points, row by row; false (all at the origin) without an inverse.
    bool gridPoints(GridPoint points[16]) const;
    bool resolveTexture();
    void drawMaskedRectangle(GuiPrimitiveRectangle* child);
    void drawMaskedScroll(GuiPrimitiveScroll* child);
};

}  // namespace vireo::gui
