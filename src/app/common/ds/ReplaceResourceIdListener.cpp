/*
 * Keeps one unowned, unlocked listener pointer, so a listener must be removed here before it is
 * destroyed.
 */
#include <app/common/ds/ReplaceResourceIdListener.h>

namespace vireo::ds {
namespace {
IReplaceResourceIdListener* gListener = nullptr;
}  // namespace

void setCharaSpecReplaceListener(IReplaceResourceIdListener* listener) {
    gListener = listener;
}

IReplaceResourceIdListener* getCharaSpecReplaceListener() {
    return gListener;
}

bool replaceCharaSpecId(FixedName* id) {
    // Without a listener or an id, nothing is called.
    return gListener != nullptr && id != nullptr && gListener->replaceResourceId(id);
}

}  // namespace vireo::ds
