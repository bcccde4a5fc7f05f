// The listener holders clips find by their type name: a holder registered for the name, else
// the default holder, else none. Holders are not owned and must outlive the container's
// users. Filled at start-up, read while schedules play; main thread.
#pragma once
#include <map>
#include <string>

namespace Varn::Kiva::Engine::Cut::Plugins {
class IClipListenerHolder;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ClipListenerHolderContainer {
public:
    using IClipListenerHolder = ::Varn::Kiva::Engine::Cut::Plugins::IClipListenerHolder;
    explicit ClipListenerHolderContainer(IClipListenerHolder* defaultHolder = nullptr) : default_(defaultHolder) {}
    void SetDefault(IClipListenerHolder* holder) { default_ = holder; }
    // Replaces the holder of a clip type name (null removes it).
    void Set(const char* clipType, IClipListenerHolder* holder);
    IClipListenerHolder* Find(const char* clipType) const;

private:
    IClipListenerHolder* default_;
    std::map<std::string, IClipListenerHolder*> holders_;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
