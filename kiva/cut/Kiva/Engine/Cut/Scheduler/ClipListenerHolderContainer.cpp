/*
 * Set ignores a null name and erases the entry when the holder is null, after which Find answers
 * that name with the default holder, as it does a null name.
 */
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

void ClipListenerHolderContainer::Set(const char* clipType, IClipListenerHolder* holder) {
    if (!clipType) return;
    if (holder) holders_[clipType] = holder;
    else holders_.erase(clipType);
}

ClipListenerHolderContainer::IClipListenerHolder* ClipListenerHolderContainer::Find(const char* clipType) const {
    auto it = clipType ? holders_.find(clipType) : holders_.end();
    return it != holders_.end() ? it->second : default_;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
