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

std::int32_t GuiFadeFilter::findNamedFade(const char* name) const {
    const FixedName wanted = FixedName::fromText(name ? name : "");
    for (std::int32_t i = 0; i < count_; ++i)
        if (fades_[i].name == wanted) return i;
    return -1;
}

}  // namespace vireo::gui
