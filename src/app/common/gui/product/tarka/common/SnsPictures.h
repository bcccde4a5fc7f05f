// The rectangles that show the social network's pictures: the snapshot manager's live capture
// (the photograph being posted, or "#backup" once it is kept) and the downloaded pictures
// "fb_preview" (a read post's) and "fb_prof" (a poster's profile). Each draws through an
// image record of its own. GUI thread.
#pragma once
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

// The fields of a rectangle's image record.
struct SnsImageRecord {
    static constexpr std::size_t kSize = 64;
    static constexpr std::size_t kSourceX = 16, kSourceY = 20, kSourceWidth = 24, kSourceHeight = 28,
                                 kDrawWidth = 32, kDrawHeight = 36, kKind = 40, kCorners = 48;
    // A texture whose size the record took from it.
    static constexpr std::int32_t kKindLoaded = 4;
    static constexpr std::uint32_t kCorner = 0xff808080u;
};

class SnsSnapPictureBase : public GuiPrimitiveRectangle {
public:
    // The capture texture, not owned: cleared before the record's own destructor runs, which
    // would delete it.
    class SnapshotTextureInfo : public GuiTextureManager::TextureInfo {
    public:
        SnapshotTextureInfo();
        ~SnapshotTextureInfo() override;
    };

    SnsSnapPictureBase(std::int32_t width, std::int32_t height);
    ~SnsSnapPictureBase() override;

    // Shows the named GUI texture in place of the capture (its texture and size); a missing
    // name leaves the picture as it was and answers false.
    bool useTexture(const char* name);

    std::int32_t drawWidth() const;
    std::int32_t drawHeight() const;
    void setDrawWidth(std::int32_t width);
    void setDrawHeight(std::int32_t height);
    std::int32_t sourceWidth() const;
    std::int32_t sourceHeight() const;
    std::int32_t imageKind() const;
    const SnapshotTextureInfo& snapshotTexture() const { return texture_; }
    const std::uint8_t* imageRecord() const { return image_; }

protected:
    std::uint8_t image_[SnsImageRecord::kSize] = {};
    SnapshotTextureInfo texture_;
};

// The post window's photograph: drawn at the given size, fading in (1) and out (3).
class SnsSnapPicture final : public SnsSnapPictureBase {
public:
    SnsSnapPicture(std::int32_t width, std::int32_t height);
};

// The profile background's photograph: the whole screen, with the fades 1/3 and -1/-2.
class SnsProfileSnapPicture final : public SnsSnapPictureBase {
public:
    SnsProfileSnapPicture();
};

// A downloaded picture by its GUI texture name: the given source size until the texture is
// there, then the texture's (kind 4); the draw size stays as constructed.
class SnsDownloadedPicture : public GuiPrimitiveRectangle {
public:
    std::int32_t drawWidth() const;
    std::int32_t drawHeight() const;
    void setDrawWidth(std::int32_t width);
    void setDrawHeight(std::int32_t height);
    std::int32_t sourceWidth() const;
    std::int32_t sourceHeight() const;
    std::int32_t imageKind() const;
    const std::uint8_t* imageRecord() const { return image_; }

protected:
    SnsDownloadedPicture(const char* textureName, std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t drawWidth, std::int32_t drawHeight);
    std::uint8_t image_[SnsImageRecord::kSize] = {};
};

// A read post's picture "fb_preview" at the given size, fading in (1) and out (3).
class SnsPicture final : public SnsDownloadedPicture {
public:
    SnsPicture(std::int32_t width, std::int32_t height);
};

// A poster's profile picture "fb_prof": 640 x 360 of source shown at 512 x 288, with the fades
// 1/3 and -1/-2.
class SnsProfilePicture final : public SnsDownloadedPicture {
public:
    static constexpr std::int32_t kSourceWidth = 640, kSourceHeight = 360;
    static constexpr std::int32_t kDrawWidth = 512, kDrawHeight = 288;
    SnsProfilePicture();
};

}  // namespace vireo::gui::tarka::common
