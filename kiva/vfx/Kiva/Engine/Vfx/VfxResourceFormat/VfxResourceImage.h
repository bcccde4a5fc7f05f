// In-place use of loaded effect model, animation and instance images of version 3 and later.
// A view's Fix checks the image's table of contents and every record against the image, then
// makes the image native (swapping it when its byte-order code is not 1); afterwards records
// and their parts are read straight out of the image. Nothing is written into an image beyond
// the swap: a record's parts of varying length are computed from the record when asked.
//
// The caller owns the image and keeps it alive and unmoved while the view is used; a view is
// used on one thread at a time, and the image must not be read while it is being fixed.
#pragma once
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

// A native copy of an image's header (the three words swapped unless the code is 1). False
// for an image shorter than a header.
bool readNativeFileInfo(FileInfo* output, const std::uint8_t* image, std::uint32_t size);
// Swaps the header's three words in the image unless its code is 1 (the code byte stays).
void swapFileInfoInPlace(std::uint8_t* image);
// Swaps the size word of an 8-byte data-table descriptor in place when asked.
void swapDataTableSize(std::uint8_t* descriptor, bool swap);

class ImageView {
public:
    // Checks the image and makes it native. False (nothing changed) for an image it refuses:
    // a table of contents, chunk or record that does not fit the image, counts beyond the
    // offset table, records that overlap, a vertex element past its stride. Chunk sizes and
    // list counts are made native too. Fixing the same image
    // again changes nothing.
    bool Fix(std::uint8_t* image, std::uint32_t size);
    bool IsFixed() const { return fixed_; }
    std::uint8_t* GetImage() const { return image_; }
    std::uint32_t GetKindCount() const { return kinds_; }
    std::uint32_t GetCount(std::uint32_t kind) const;  // 0 before Fix or for an unknown kind
    // Record i of a kind, or null: not fixed, i not below the count, or an offset of 0.
    std::uint8_t* GetRecord(std::uint32_t kind, std::uint32_t i) const;

protected:
    explicit ImageView(std::uint32_t kinds) : kinds_(kinds) {}
    ~ImageView() = default;
    // Bytes the record at rec takes (its fields read under swap), at most available; 0 when it
    // does not fit or cannot be used.
    virtual std::uint64_t Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                                   bool swap) const = 0;
    // Swaps the record's multi-byte fields; its layout was checked by Measure_.
    virtual void Swap_(std::uint32_t kind, std::uint8_t* rec) const = 0;
    // The kinds in the order their records are fixed.
    virtual const std::uint8_t* Order_() const = 0;

private:
    bool Check_(const std::uint8_t* image, std::uint32_t size, bool swap) const;

    std::uint8_t* image_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t kinds_;
    bool fixed_ = false;
};

// Model images: the 18 chunk types of the model file.
class ModelImage final : public ImageView {
public:
    ModelImage() : ImageView(18) {}
    // The parts of material i (chunk type 10): descriptors at +36, values at +36 + 8P, the
    // index array at the signed offset at +18.
    const std::uint8_t* GetMaterialDescriptors(std::uint32_t i) const;
    const std::uint8_t* GetMaterialValues(std::uint32_t i) const;
    const std::uint8_t* GetMaterialIndices(std::uint32_t i) const;
    // Vertex buffer i (type 11): descriptors at +28, element offsets at +28 + 8E, the data at
    // +28 + 10E + the pad count at +15.
    const std::uint8_t* GetVertexDescriptors(std::uint32_t i) const;
    const std::uint8_t* GetVertexOffsets(std::uint32_t i) const;
    const std::uint8_t* GetVertexData(std::uint32_t i) const;
    // Index buffer i (type 12): the indices at +12 + the pad count at +11.
    const std::uint8_t* GetIndices(std::uint32_t i) const;

protected:
    std::uint64_t Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                           bool swap) const override;
    void Swap_(std::uint32_t kind, std::uint8_t* rec) const override;
    const std::uint8_t* Order_() const override;
};

// Animation images: kind 0 names, 1 key lists, 2 tracks.
class AnimationImage final : public ImageView {
public:
    AnimationImage() : ImageView(3) {}

protected:
    std::uint64_t Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                           bool swap) const override;
    void Swap_(std::uint32_t kind, std::uint8_t* rec) const override;
    const std::uint8_t* Order_() const override;
};

// Instance images: kinds 0-6 names, 7 transforms, 8-10 array sets, 11-13 index lists.
class InstanceImage final : public ImageView {
public:
    InstanceImage() : ImageView(14) {}
    // Array j (0-5) of record i of kind 8-10: record + 32 + 4nj; null otherwise.
    const std::uint8_t* GetArray(std::uint32_t kind, std::uint32_t i, std::uint32_t j) const;

protected:
    std::uint64_t Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                           bool swap) const override;
    void Swap_(std::uint32_t kind, std::uint8_t* rec) const override;
    const std::uint8_t* Order_() const override;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
