/*
 * Converts the flags word of an attribute instance's info and hands it out once converted.
 */
#include "app/common/scene/layout/AttributeInstanceObject.h"

namespace vireo::scene::Layout {

bool AttributeInstanceObjectBase::prepareInfo() {
    const std::uint32_t offset = kFlagsOffset;
    return convertInfoWords(info_, &offset, 1);
}

const std::uint32_t* AttributeInstanceObjectBase::getInfoFlags() const {
    // With the offset at 32, the record must hold at least 36 bytes.
    if (!info_.present() || info_.size < kFlagsOffset + 4 || recordState(info_.data) != RecordState::Converted)
        return nullptr;
    return reinterpret_cast<const std::uint32_t*>(info_.data + kFlagsOffset);
}

}  // namespace vireo::scene::Layout
