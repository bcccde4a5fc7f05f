/*
 * Keeps the image record inside the icon and rewrites its name and region when the face changes.
 * setFace exchanges the load manager's reference and either shows the face at once or marks it
 * pending. While it is pending, each update polls for the loaded face and its texture, and unhides
 * the icon once both are there.
 */
#include <app/common/gui/component/GuiBattleFaceIcon.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

// Part index -1, alpha blend, two words 0: every face icon draws from this one record.
const std::uint8_t kSourceRecord[16] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Byte offsets into the record, behind the texture name at 0; the four corner words fill bytes 48
// to 63, its end.
constexpr std::size_t kU = 16, kV = 20, kRegionW = 24, kRegionH = 28, kDisplayW = 32, kDisplayH = 36,
                      kFlags = 40, kCorners = 48;

}  // namespace

GuiBattleFaceIcon::GuiBattleFaceIcon(std::int32_t width, std::int32_t height) {
    // A 48 x 48 region starts at u 104 and v 8.
    putWord(kU, std::uint32_t((256 - width) / 2));
    putWord(kV, std::uint32_t((64 - height) / 2));
    putWord(kRegionW, std::uint32_t(width));
    putWord(kDisplayW, std::uint32_t(width));
    putWord(kRegionH, std::uint32_t(height));
    putWord(kDisplayH, std::uint32_t(height));
    putWord(kFlags, 0);
    for (std::size_t c = 0; c < 4; ++c) putWord(kCorners + 4 * c, 0xFF808080u);
    setSource(kSourceRecord);
    setImage(faceImage_);
    // Hidden from the start without the hide's own work.
    flags |= kObjectHidden;
}

GuiBattleFaceIcon::~GuiBattleFaceIcon() {
    if (faceId_ != -1)
        if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseFace(faceId_);
    faceId_ = -1;
    pending_ = 0;
    setHidden(true);
}

void GuiBattleFaceIcon::putWord(std::size_t at, std::uint32_t value) {
    ds::writeLe32(faceImage_ + at, value);
}

std::int32_t GuiBattleFaceIcon::regionU() const {
    return std::int32_t(ds::readLe32(faceImage_ + kU));
}
std::int32_t GuiBattleFaceIcon::regionV() const {
    return std::int32_t(ds::readLe32(faceImage_ + kV));
}

void GuiBattleFaceIcon::setFace(std::int32_t id, std::int32_t u) {
    if (id == faceId_) {
        // A face still loading stays hidden here; onUpdate will show it.
        if (pending_ == 0) setHidden(faceId_ == -1);
        return;
    }
    GuiLoadManager* loads = GuiLoadManager::instance();
    // The old reference goes back before the new one is requested, so the icon never holds two.
    if (loads && faceId_ != -1) loads->releaseFace(faceId_);
    if (loads) loads->requestFace(id);
    faceId_ = id;
    pending_ = loads && loads->isFaceLoaded(id) ? 0 : 1;
    putWord(kU, std::uint32_t(u));
    char name[32];
    std::snprintf(name, sizeof name, "face%03d", faceId_);
    // Only the name field is cleared, which removes any tail of the former name and keeps the
    // region words behind it. Face 7 gives face007.
    std::memset(faceImage_, 0, GuiTextureManager::kNameLength);
    std::memcpy(faceImage_, name, std::min<std::size_t>(std::strlen(name), GuiTextureManager::kNameLength));
    setImage(faceImage_);
    setHidden(pending_ != 0);
}

void GuiBattleFaceIcon::onUpdate() {
    if (pending_ == 0) return;
    GuiLoadManager* loads = GuiLoadManager::instance();
    if (!loads || !loads->isFaceLoaded(faceId_)) return;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(textureName()) : nullptr;
    // pending_ stays set on each early return, so the next update tries again.
    if (!info || !info->drawTexture()) return;
    pending_ = 0;
    setImage(faceImage_);
    setHidden(false);
}

void GuiBattleFaceIcon::update(float ms) {
    // Polling comes first so that a face that has just arrived is already visible for the base
    // update.
    onUpdate();
    GuiPrimitiveRectangle::update(ms);
}

}  // namespace vireo::gui
