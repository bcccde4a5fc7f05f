// Writer of effects resource binaries (ResourceBinaryFormat.txt beside the runtime resource
// base): a 20-byte header (type code at 4, first character first; image offset at 14; size
// of the whole binary at 16) followed by a relocatable image (RelocationTableWriter) whose
// root 0 is the main record, holding the 16-byte resource id at the type's offset ("vmdl",
// "vtex" 0; "veff" 4; "leaf", "vins" 32). Little-endian.
#pragma once
#include <writers/RelocationTableWriter.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fixtures {

class ResourceBinaryWriter {
public:
    static constexpr std::uint32_t kHeaderSize = 20;
    static constexpr std::uint32_t kImageOffset = 32;  // header, then padding to 32

    static std::uint32_t IdOffset(const char* type) {
        if (!std::memcmp(type, "veff", 4)) return 4;
        if (!std::memcmp(type, "leaf", 4) || !std::memcmp(type, "vins", 4)) return 32;
        return 0;
    }

    // type: four characters; id: up to 16 bytes of text; recordSize at least the id's end.
    ResourceBinaryWriter(const char* type, const char* id, std::uint32_t recordSize = 48) {
        std::memcpy(type_, type, 4);
        record_ = image_.Alloc(recordSize);
        const std::uint32_t at = IdOffset(type);
        for (std::uint32_t i = 0; i < 16 && id[i]; ++i) image_.U8(record_ + at + i, std::uint8_t(id[i]));
        image_.Element(record_, recordSize);
    }

    RelocationTableWriter& Image() { return image_; }
    const RelocationTableWriter& Image() const { return image_; }
    std::uint32_t MainRecord() const { return record_; }

    // The binary: header, padding, the image with root 0 = the main record, extra roots after.
    std::vector<std::uint8_t> Build(std::uint8_t form = 0, const std::vector<std::uint32_t>& extraRoots = {}) {
        image_.Root(record_);
        for (std::uint32_t r : extraRoots) image_.Root(r);
        image_.Finish(form);
        const std::vector<std::uint8_t>& image = image_.Image();
        std::vector<std::uint8_t> binary(kImageOffset + image.size(), 0);
        std::memcpy(binary.data() + 4, type_, 4);
        binary[14] = std::uint8_t(kImageOffset);
        binary[15] = 0;
        std::memcpy(binary.data() + kImageOffset, image.data(), image.size());
        const auto size = std::uint32_t(binary.size());
        for (int i = 0; i < 4; ++i) binary[16 + std::size_t(i)] = std::uint8_t(size >> (8 * i));
        return binary;
    }

private:
    char type_[4] = {};
    RelocationTableWriter image_;
    std::uint32_t record_ = 0;
};

}  // namespace fixtures
