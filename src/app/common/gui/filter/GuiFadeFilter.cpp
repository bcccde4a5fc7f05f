#include <app/common/gui/filter/GuiFadeFilter.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

GuiFadeFilter& GuiFadeFilter::instance() {
    static GuiFadeFilter filter;
    return filter;
}

bool GuiFadeFilter::addNamedFade(const char* name, std::int32_t layer, std::int32_t flag) {
    if (count_ >= kMaxNamedFades) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[guifilter] no room for the named fade %s", name ? name : "");
        return false;
    }
    NamedFade& fade = fades_[count_++];
    fade.name = FixedName::fromText(name ? name : "");
    fade.layer = layer;
    fade.flag = flag;
    return true;
}

std::int32_t GuiFadeFilter::registerFade(const char* name, std::int32_t layer, std::int32_t flag) {
    if (!name || !*name) return -1;
    std::int32_t index = findNamedFade(name);
    if (index < 0) {
        for (std::int32_t i = 0; i < count_ && index < 0; ++i)
            if (fades_[i].name.chars[0] == '\0') index = i;
        if (index < 0) {
            if (!addNamedFade(name, layer, flag)) return -1;
            return count_ - 1;
        }
        fades_[index].name = FixedName::fromText(name);
    }
    fades_[index].layer = layer;
    fades_[index].flag = flag;
    return index;
}

void GuiFadeFilter::removeNamedFade(const char* name) {
    const std::int32_t index = findNamedFade(name);
    if (index >= 0) fades_[index] = NamedFade();
}

std::int32_t GuiFadeFilter::findNamedFade(const char* name) const {
    if (!name || !*name) return -1;  // a freed slot has the empty name
    const FixedName wanted = FixedName::fromText(name);
    for (std::int32_t i = 0; i < count_; ++i)
        if (fades_[i].name == wanted) return i;
    return -1;
}

}  // namespace vireo::gui
