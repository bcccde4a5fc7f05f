// The navigation map's pictures and tiles of the loaded scene, read from the scene pack's
// "navimap" entry (NavimapFormat.txt beside this file). The reader checks every value and
// refuses a faulty document whole; reading posts the loads of the pictures through the
// requester the game hands in and the releases of the pictures read before. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

class SceneNavimap {
public:
    static constexpr std::int32_t kMaxPictures = 16;
    static constexpr std::int32_t kMaxTiles = 1024;
    static constexpr std::int32_t kMaxTextureSize = 4096;

    struct Picture {
        std::uint32_t id = 0;  // (group << 16) | layer
        float x = 0.0f, z = 0.0f;  // the low corner of its square
    };
    // One tile: a rectangle of the world showing (part of) its picture.
    struct Tile {
        std::int32_t group = 0, layer = 0;
        float x = 0.0f, z = 0.0f;  // centre
        float w = 0.0f, d = 0.0f;  // half width and depth
        float ry = 0.0f;
        std::int32_t value = 0;  // 1: overlay
        std::int32_t u = 0, v = 0, uw = 0, vh = 0;  // texels; all 0: the whole picture
        FixedName box;  // empty: always shown
    };

    // Replaces the contents with the document's; false (and one report line) for a document
    // that the format refuses, which leaves the object empty.
    bool read(const std::uint8_t* data, std::uint32_t size);
    void clear();

    std::int32_t mapNumber() const { return map_; }
    std::int32_t blockSize() const { return blockSize_; }
    std::int32_t textureSize() const { return textureSize_; }
    std::int32_t pictureCount() const { return pictureCount_; }
    const Picture* picture(std::int32_t i) const { return i >= 0 && i < pictureCount_ ? &pictures_[i] : nullptr; }
    std::int32_t tileCount() const { return tileCount_; }
    const Tile* tile(std::int32_t i) const { return i >= 0 && i < tileCount_ ? &tiles_[i] : nullptr; }

    // Posts the loads (load true) or releases of the pictures: (map number, ids, square corners x and
    // z, count, block size, texture size, load) -> the number queued. Null: nothing is posted.
    using Requester = std::int32_t (*)(std::int32_t map, const std::uint32_t* ids, const float* x, const float* z,
                                       std::int32_t count, std::int32_t blockSize, std::int32_t textureSize,
                                       bool load);
    static void setRequester(Requester requester);
    // Reads the document, releasing the pictures of the one read before and requesting the new
    // ones; a refused document only releases.
    bool readAndRequest(const std::uint8_t* data, std::uint32_t size);
    // Releases the pictures read (when any) and empties the object.
    void release();

private:
    void post(bool load) const;
    std::int32_t map_ = -1, blockSize_ = 0, textureSize_ = 0;
    std::int32_t pictureCount_ = 0, tileCount_ = 0;
    Picture pictures_[kMaxPictures];
    Tile tiles_[kMaxTiles];
};

// The navigation map data of the scene loaded now (empty before any), the scene data
// sheet's. Main thread.
SceneNavimap& currentNavimap();

}  // namespace vireo::scene
