/*
 * Keeps a 64-byte image record inside each picture rectangle and hands it to the rectangle's base
 * for drawing. The constructors fill the record first and then pass it on with setSource and
 * setImage; the size setters later change the record, the rectangle's own size and the dirty flag
 * together. Snapshot pictures draw through a texture record they hold themselves, which useTexture
 * can point at another texture, while downloaded pictures look their texture up by name once,
 * during construction.
 */
#include <app/common/gui/product/tarka/common/SnsPictures.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/filter/GuiSnapManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cstring>

namespace vireo::gui::tarka::common {
namespace {

using R = SnsImageRecord;

// Part index -1, alpha blend: every picture draws from this one source record.
const std::uint8_t kSourceRecord[16] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The cast to unsigned keeps the bits of a negative value and get casts back, so -1 survives the
// trip through the record.
void put(std::uint8_t* image, std::size_t at, std::int32_t value) { ds::writeLe32(image + at, std::uint32_t(value)); }
std::int32_t get(const std::uint8_t* image, std::size_t at) { return std::int32_t(ds::readLe32(image + at)); }

// Zeroing comes first, so source x, source y and the kind stay 0 unless a caller sets them
// afterwards. The four corner words sit at 48, 52, 56 and 60 and so end exactly at the record's 64
// bytes.
void fillRecord(std::uint8_t* image, const char* name, std::int32_t sourceWidth, std::int32_t sourceHeight,
                std::int32_t drawWidth, std::int32_t drawHeight) {
    std::memset(image, 0, R::kSize);
    std::strncpy(reinterpret_cast<char*>(image), name, GuiTextureManager::kNameLength);
    put(image, R::kSourceWidth, sourceWidth);
    put(image, R::kSourceHeight, sourceHeight);
    put(image, R::kDrawWidth, drawWidth);
    put(image, R::kDrawHeight, drawHeight);
    for (std::size_t c = 0; c < 4; ++c) ds::writeLe32(image + R::kCorners + 4 * c, R::kCorner);
}

// A record's texture: the alternate one when flagged or of kind 4 (the manager's draw texture
// follows the same rule), else the main one.
GuiTextureManager::Texture* recordTexture(const GuiTextureManager::TextureInfo& info) {
    if (GuiTextureManager::Texture* texture = info.drawTexture()) return texture;
    // Without a draw texture from the record, whichever slot is filled is taken, the alternate one
    // first; null comes back only when both are empty.
    return info.textureB ? info.textureB : info.textureA;
}

void addFades(GuiActionObject* picture, bool profile) {
    picture->addAction(GuiAction::createDefaultIn(1));
    picture->addAction(GuiAction::createDefaultOut(3));
    if (!profile) return;
    picture->addAction(GuiAction::createDefaultIn(std::uint32_t(-1)));
    picture->addAction(GuiAction::createDefaultOut(std::uint32_t(-2)));
}

}  // namespace

SnsSnapPictureBase::SnapshotTextureInfo::SnapshotTextureInfo() {
    state = GuiTextureManager::kStateEmbedded;
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    textureB = snaps ? snaps->captureTexture() : nullptr;
}

SnsSnapPictureBase::SnapshotTextureInfo::~SnapshotTextureInfo() {
    textureA = nullptr;
    textureB = nullptr;
}

SnsSnapPictureBase::SnsSnapPictureBase(std::int32_t width, std::int32_t height) {
    fillRecord(image_, "fb_preview", 1280, 720, width, height);
    put(image_, R::kKind, R::kKindLoaded);
    setSource(kSourceRecord);
    setImage(image_);
    textureRecord = &texture_;
    this->width = width;
    this->height = height;
}

// Members are destroyed before the base class, so the base destructor would find a pointer to a
// dead texture_ if it were not dropped here.
SnsSnapPictureBase::~SnsSnapPictureBase() { textureRecord = nullptr; }

// Looks everything up before the first write, so a missing manager, name, record or texture
// changes nothing. The source size follows the new texture while the draw size stays, so the
// picture keeps its place on screen.
bool SnsSnapPictureBase::useTexture(const char* name) {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* info = textures && name ? textures->getTexture(name) : nullptr;
    GuiTextureManager::Texture* texture = info ? recordTexture(*info) : nullptr;
    if (!texture) return false;
    texture_.textureB = texture;
    texture_.setName(name);
    std::memset(image_, 0, GuiTextureManager::kNameLength);
    std::strncpy(reinterpret_cast<char*>(image_), name, GuiTextureManager::kNameLength);
    put(image_, R::kSourceWidth, std::int32_t(texture->width));
    put(image_, R::kSourceHeight, std::int32_t(texture->height));
    flags |= kObjectDirty;
    return true;
}

std::int32_t SnsSnapPictureBase::drawWidth() const { return get(image_, R::kDrawWidth); }
std::int32_t SnsSnapPictureBase::drawHeight() const { return get(image_, R::kDrawHeight); }
// The size lives twice, in the record and in the rectangle, and both must agree; change it through
// this setter rather than by writing either one.
void SnsSnapPictureBase::setDrawWidth(std::int32_t w) {
    put(image_, R::kDrawWidth, w);
    width = w;
    flags |= kObjectDirty;
}
void SnsSnapPictureBase::setDrawHeight(std::int32_t h) {
    put(image_, R::kDrawHeight, h);
    height = h;
    flags |= kObjectDirty;
}
std::int32_t SnsSnapPictureBase::sourceWidth() const { return get(image_, R::kSourceWidth); }
std::int32_t SnsSnapPictureBase::sourceHeight() const { return get(image_, R::kSourceHeight); }
std::int32_t SnsSnapPictureBase::imageKind() const { return get(image_, R::kKind); }

SnsSnapPicture::SnsSnapPicture(std::int32_t width, std::int32_t height) : SnsSnapPictureBase(width, height) {
    addFades(this, false);
}

SnsProfileSnapPicture::SnsProfileSnapPicture() : SnsSnapPictureBase(1280, 720) { addFades(this, true); }

// The lookup happens once, here. A texture that is not registered yet leaves the given source size
// and kind 0, and nothing in this class asks again, so the picture has to be built after its
// texture has arrived to take the real size.
SnsDownloadedPicture::SnsDownloadedPicture(const char* textureName, std::int32_t sourceWidth,
                                           std::int32_t sourceHeight, std::int32_t drawWidth,
                                           std::int32_t drawHeight) {
    fillRecord(image_, textureName, sourceWidth, sourceHeight, drawWidth, drawHeight);
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(textureName) : nullptr;
    if (GuiTextureManager::Texture* texture = info ? recordTexture(*info) : nullptr) {
        put(image_, R::kSourceWidth, std::int32_t(texture->width));
        put(image_, R::kSourceHeight, std::int32_t(texture->height));
        put(image_, R::kKind, R::kKindLoaded);
    }
    setSource(kSourceRecord);
    setImage(image_);
    width = drawWidth;
    height = drawHeight;
}

std::int32_t SnsDownloadedPicture::drawWidth() const { return get(image_, R::kDrawWidth); }
std::int32_t SnsDownloadedPicture::drawHeight() const { return get(image_, R::kDrawHeight); }
void SnsDownloadedPicture::setDrawWidth(std::int32_t w) {
    put(image_, R::kDrawWidth, w);
    width = w;
    flags |= kObjectDirty;
}
void SnsDownloadedPicture::setDrawHeight(std::int32_t h) {
    put(image_, R::kDrawHeight, h);
    height = h;
    flags |= kObjectDirty;
}
std::int32_t SnsDownloadedPicture::sourceWidth() const { return get(image_, R::kSourceWidth); }
std::int32_t SnsDownloadedPicture::sourceHeight() const { return get(image_, R::kSourceHeight); }
std::int32_t SnsDownloadedPicture::imageKind() const { return get(image_, R::kKind); }

SnsPicture::SnsPicture(std::int32_t width, std::int32_t height)
    : SnsDownloadedPicture("fb_preview", width, height, width, height) {
    addFades(this, false);
}

// These constants are the class's own pixel sizes, not the record offsets of the same names. 512 /
// 640 and 288 / 360 are both 0.8, so the picture shrinks without distortion.
SnsProfilePicture::SnsProfilePicture()
    : SnsDownloadedPicture("fb_prof", kSourceWidth, kSourceHeight, kDrawWidth, kDrawHeight) {
    addFades(this, true);
}

}  // namespace vireo::gui::tarka::common
