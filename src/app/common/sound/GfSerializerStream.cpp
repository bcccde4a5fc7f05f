/*
 * Lays values end to end on the section without tags or lengths, so a reader must ask for the same
 * kinds in the order they were written.
 */
#include <app/common/sound/GfSerializerStream.h>
#include <util/lib_gf/SaveData.h>

namespace vireo::sound {

FixedName GfSerializerStream::readName() {
    std::uint8_t bytes[FixedName::kSaveSize];
    section_->read(bytes, sizeof bytes);
    return FixedName::decodeForSave(bytes);
}

std::int32_t GfSerializerStream::readInt32() { return std::int32_t(section_->readU32()); }

void GfSerializerStream::writeName(const FixedName& name) {
    std::uint8_t bytes[FixedName::kSaveSize];
    FixedName::encodeForSave(name, bytes);
    section_->write(bytes, sizeof bytes);
}

// The unsigned cast keeps the bits: -1 is stored as 0xFFFFFFFF and readInt32() turns it back.
void GfSerializerStream::writeInt32(std::int32_t value) { section_->writeU32(std::uint32_t(value)); }

}  // namespace vireo::sound
