#include <app/common/gui/product/GuiNaviMap.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

GuiNaviMap::GuiNaviMap() : GuiProduct("#NaviMap") {}

std::int32_t GuiNaviMap::createIcon(std::int32_t type, std::int32_t, std::int32_t, const char* name) {
    std::int32_t id = 0;
    while (id < kIconCount && icons_[id].used) ++id;
    if (id == kIconCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "ナビマップアイコン上限に達しました。type %d (current %d / max %d)",
                         int(type), int(count_), int(kIconCount));
        return -1;
    }
    Icon& icon = icons_[id];
    icon = Icon{};
    icon.used = true;
    icon.type = type;
    if (name) icon.name = FixedName::fromText(name);
    ++count_;
    if (type == 0) playerIcon_ = id;
    debugPrintf("GuiNaviMap::createIcon() type: %d id: %d name: %s total: %d\n", int(type), int(id),
                name ? name : "", int(count_));
    return id;
}

void GuiNaviMap::destroyIcon(std::int32_t id) {
    Icon* i = icon(id);
    if (!i) return;
    *i = Icon{};
    --count_;
    if (playerIcon_ == id) playerIcon_ = -1;
    if (destinationIcon_ == id) destinationIcon_ = -1;
}

GuiNaviMap::Icon* GuiNaviMap::icon(std::int32_t id) {
    return id >= 0 && id < kIconCount && icons_[id].used ? &icons_[id] : nullptr;
}

}  // namespace vireo::gui
