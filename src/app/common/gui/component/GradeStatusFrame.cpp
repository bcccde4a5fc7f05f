#include <app/common/gui/component/GradeStatusFrame.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

void MaterialList::clear() {
    count = 0;
    money = -1;
    shownRows = kCapacity;
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        counts[i] = 0;
        names[i] = FixedName{};
    }
    overflowSaid = false;
}

std::int32_t MaterialList::find(const FixedName& name) const {
    for (std::int32_t i = 0; i < kCapacity; ++i)
        if (!names[i].isEmpty() && names[i] == name) return i;
    return -1;
}

bool MaterialList::add(const FixedName& name, std::int32_t amount) {
    if (name.isEmpty()) return true;
    const std::int32_t at = find(name);
    if (at >= 0) {
        counts[at] += amount;
        return true;
    }
    for (std::int32_t i = 0; i < kCapacity; ++i) {
        if (!names[i].isEmpty()) continue;
        names[i] = name;
        counts[i] = amount;
        ++count;
        return true;
    }
    if (!overflowSaid) debugPrintf("[GUI] material list: no room for a sixteenth material <%.16s>\n", name.chars);
    overflowSaid = true;
    return false;
}

}  // namespace vireo::gui
