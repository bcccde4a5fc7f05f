#include <app/common/gui/util/GuiMenuUtil.h>

#include <app/common/db/DatabaseApi.h>
#include <app/common/gui/GuiApi.h>

#include <cstring>

namespace vireo::gui::util {

std::int32_t findNonEmptyCategory(std::int32_t kind) {
    static constexpr std::int32_t kBags[] = {1, 9, 5};
    std::int32_t first = 0;
    if (kind != -1) {
        while (first < 3 && kBags[first] != kind) ++first;
    }
    for (std::int32_t i = first; i < 3; ++i)
        if (db::hasOverflowItems(kBags[i])) return kBags[i];
    return -1;
}

const char* resolveLockedMapText(const char* textId) {
    if (!textId || std::strcmp(textId, "$fl_map_cs_mn") != 0) return textId;
    static const FixedName kStory = FixedName::fromText("h_ac_AD0400_a");
    return api::testResidentRecordFlag(kStory, 0) ? textId : "$amhc_lock_c";
}

}  // namespace vireo::gui::util
