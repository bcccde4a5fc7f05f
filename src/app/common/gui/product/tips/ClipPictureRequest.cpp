/*
 * Turns a pack name into a load request, and afterwards looks up and shows the pictures that the
 * pack brought in. One request is held at a time; replacing it, dropping it and destroying the
 * holder all go through release(), which returns it to the GUI manager. The request and the
 * picture share no pointer: the picture names its texture through formatSnapTextureName(), the
 * same name countSnapTextures() looks up, so both depend on the pack being loaded by then.
 */
#include <app/common/gui/product/tips/ClipPictureRequest.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::gui {
namespace {

// A pack name's number starts at its ninth character.
constexpr std::size_t kNumberAt = 8;
constexpr std::int32_t kBtlPartsSlot = 19, kFrameParts = 1376;
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::uint32_t kPictureColour = 0xff808080u;
constexpr std::int32_t kDrawPlain = 1;

// Writes the low byte first whatever the platform's own byte order, so 0x11223344 is stored as 44
// 33 22 11, and the target needs no alignment.
void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

void ClipPictureRequest::request(const char* packName, bool deferred) {
    release();
    if (!packName) return;
    if (std::strlen(packName) <= kNumberAt) {
        debugPrintf("[GUI] picture pack name \"%s\" is too short to carry a number: no pictures\n", packName);
        return;
    }
    // The length check above guarantees at least one character here: eight letters followed by
    // "012" hand "012" to the parser.
    const std::int32_t number = parseDecimal(packName + kNumberAt);
    GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    request_ = packName[0] == 'a' ? manager->requestAutoClipPack(number, deferred)
                                  : manager->requestTutorialPack(number, deferred);
}

// A request the loader has dropped still counts as loading, since only kLoadLoaded ends the wait.
// A caller that polls this needs releaseIfDropped() as well.
bool ClipPictureRequest::isLoading() const { return request_ && request_->state != kLoadLoaded; }

void ClipPictureRequest::releaseIfDropped() {
    if (request_ && request_->state == kLoadHeld) release();
}

void ClipPictureRequest::release() {
    if (!request_) return;
    // Without a manager the pointer is simply forgotten. Clearing it in either case makes a second
    // call, such as the destructor's, do nothing.
    if (GuiManager* manager = api::getGuiManager()) manager->releasePackOrIcon(request_);
    request_ = nullptr;
}

void formatSnapTextureName(char* buffer, std::size_t size, std::int32_t pictureSet, std::int32_t pictureIndex) {
    formatString(buffer, std::uint32_t(size), "snap_p%02d_%d", pictureSet, pictureIndex);
}

std::int32_t countSnapTextures(std::int32_t pictureSet) {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    if (!textures) return 0;
    std::int32_t count = 0;
    for (; count < 2; ++count) {
        char name[24];
        formatSnapTextureName(name, sizeof name, pictureSet, count);
        if (!textures->getTexture(name)) break;
    }
    return count;
}

GuiAutoClipPicture::GuiAutoClipPicture() {
    // Until a picture is set the rectangle has a plain record of no texture and no size.
    putU32(source_ + 4, kDrawPlain);
    setSource(source_);
    addAction(GuiAction::createDelayedFadeIn(kActionIn));
    addAction(GuiAction::createSlowFadeOut(kActionOut));
    GuiManager* manager = api::getGuiManager();
    GuiResourceProvider* parts = manager ? manager->getProvider(kBtlPartsSlot) : nullptr;
    GuiActionObject* built = parts ? parts->createParts(kFrameParts) : nullptr;
    if (!built) return;
    GuiActionObject* component = built->getFirstChild();
    GuiActionObject* primitive = nullptr;
    // Searches the children of the first component for a primitive. If there is none, frame_ stays
    // null and the picture works without a frame.
    for (GuiActionObject* c = component ? component->getFirstChild() : nullptr; c && !primitive;
         c = c->getNextSibling())
        if (c->asPrimitive()) primitive = c;
    if (primitive) {
        // Must leave its tree before built is deleted below, because the tree owns its children.
        primitive->detach();
        primitive->position = Vector(-4.0f, -4.0f, 0.0f, 1.0f);
        primitive->flags |= kObjectDirty;
        appendChild(primitive);
        frame_ = primitive;
    }
    delete built;
}

void GuiAutoClipPicture::setPicture(std::int32_t pictureSet, std::int32_t pictureIndex, std::int32_t width,
                                    std::int32_t height) {
    // The name copy below writes no terminator, so the zeroing ends the name and also removes the
    // tail of a longer earlier one.
    std::memset(image_, 0, sizeof image_);
    char name[24];
    formatSnapTextureName(name, sizeof name, pictureSet, pictureIndex);
    std::memcpy(image_, name, std::strlen(name) < 16 ? std::strlen(name) : 16);
    putU32(image_ + 24, std::uint32_t(width));
    putU32(image_ + 28, std::uint32_t(height));
    putU32(image_ + 32, std::uint32_t(width));
    putU32(image_ + 36, std::uint32_t(height));
    for (int c = 0; c < 4; ++c) putU32(image_ + 48 + 4 * c, kPictureColour);
    setImage(image_);
    setHidden(false);
    if (frame_) {
        if (auto* rectangle = util::asRectangle(frame_)) {
            // With the frame's position of (-4, -4) this leaves 4 units on each side: a 100 x 60
            // picture gets a 108 x 68 frame.
            rectangle->width = width + 8;
            rectangle->height = height + 8;
        }
        frame_->flags |= kObjectDirty;
    }
}

void GuiAutoClipPicture::setFrameVisible(bool visible) {
    if (frame_) frame_->setHidden(!visible);
}

}  // namespace vireo::gui
