// What a listener asks of the manager that holds it: the other listeners (a line listener's
// ends), how many there are (the bound on a walk along the ends) and the tool link.
// ListenerManager implements it; a listener reaches its manager only through it, so the
// listeners need nothing of the manager's header.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class IListener;
class IToolLink;

class IListenerHost {
public:
    virtual IListener* FindListener(std::int32_t id) = 0;  // null for an unknown id
    virtual std::int32_t GetCount() const = 0;
    virtual IToolLink* GetToolLink() const = 0;  // null: nothing is sent

protected:
    ~IListenerHost() = default;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
