// A character's face picture: a rectangle over a texture of its own, "face%03d" by the face
// number, loaded on demand into one of the GUI's four shared face slots. The icon holds one
// slot reference from setFace to the next setFace with another face or its destruction,
// stays hidden while the face loads and shows itself on the first update after the texture
// is there. GUI thread only.
#pragma once
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiBattleFaceIcon : public GuiPrimitiveRectangle {
public:
    static constexpr std::size_t kImageSize = 64;

    // The face region is centred on a 256 x 64 face texture; hidden, no face.
    GuiBattleFaceIcon(std::int32_t width, std::int32_t height);
    ~GuiBattleFaceIcon() override;

    // Face faceId with its region from texel x u. The current face again only shows the icon
    // again (unless it still loads); -1 is no face.
    void setFace(std::int32_t faceId, std::int32_t u);
    void update(float ms) override;

    std::int32_t getFaceId() const { return faceId_; }
    bool isPending() const { return pending_ != 0; }
    // The texture name in the image record.
    const char* textureName() const { return reinterpret_cast<const char*>(faceImage_); }
    std::int32_t regionU() const;
    std::int32_t regionV() const;

private:
    void onUpdate();
    void putWord(std::size_t at, std::uint32_t value);
    std::uint8_t faceImage_[kImageSize + 1] = {};  // a NUL behind the 16-byte name
    std::int32_t faceId_ = -1;
    std::int32_t pending_ = 0;
};

}  // namespace vireo::gui
