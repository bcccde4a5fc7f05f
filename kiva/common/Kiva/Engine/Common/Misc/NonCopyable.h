// Base of engine classes whose objects must not be copied or assigned (they own a thread,
// a lock or a registration that a copy would share).
#pragma once

namespace Varn::Kiva::Engine::Common::Misc {

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace Varn::Kiva::Engine::Common::Misc
