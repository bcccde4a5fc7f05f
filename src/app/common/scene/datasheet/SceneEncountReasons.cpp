/*
 * Appends to a fixed-capacity code list that refuses pushes once full, and holds its one shared
 * instance.
 */
#include <app/common/scene/datasheet/SceneEncountReasons.h>

namespace vireo::scene {

bool EncountReasonList::push(std::int32_t code) {
    if (count_ >= kCapacity) return false;
    codes_[count_++] = code;
    return true;
}

EncountReasonList& encountReasons() {
    static EncountReasonList list;
    return list;
}

}  // namespace vireo::scene
