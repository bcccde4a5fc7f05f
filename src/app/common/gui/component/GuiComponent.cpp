/*
 * Plain frames grow in both directions through util::stretchFrame, and a packed colour is split
 * into bytes here.
 */
#include <app/common/gui/component/GuiComponent.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiTreeUtil.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo::gui {

// A plain frame widens its pieces whichever way it grows.
void GuiFrame::growWidth(std::int32_t dx) { util::stretchFrame(this, dx); }
void GuiFrame::growHeight(std::int32_t dy) { util::stretchFrame(this, dy); }

// Shifts rather than a memory copy give the same result on either byte order: 0x80FF4020 becomes
// 255, 64, 32, 128.
void argbToRgba(std::uint32_t argb, std::uint8_t out[4]) {
    out[0] = std::uint8_t(argb >> 16);
    out[1] = std::uint8_t(argb >> 8);
    out[2] = std::uint8_t(argb);
    out[3] = std::uint8_t(argb >> 24);
}

}  // namespace vireo::gui
