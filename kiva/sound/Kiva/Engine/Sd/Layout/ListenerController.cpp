/*
 * Forwards the calls made on a handle to the listener manager. A handle holds an id and a manager
 * pointer, not a listener, so a call on a listener looks the id up afresh under both locks and
 * finds nothing once that listener is destroyed. The manager itself must outlive its handles.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Layout/Listener.h>
#include <Kiva/Engine/Sd/Layout/ListenerController.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Sd::Layout {
namespace {

// The global sound lock first, then the manager's: the library's lock order.
class Locks {
public:
    explicit Locks(ListenerManager* m) : m_(m) {
        // One fixed order keeps two threads from each holding one lock while waiting for the
        // other; the destructor releases in reverse. Without a manager only the global lock is
        // taken.
        Driver::GetGlobalLock().Enter();
        if (m_) m_->Lock();
    }
    ~Locks() {
        if (m_) m_->Unlock();
        Driver::GetGlobalLock().Leave();
    }
    Locks(const Locks&) = delete;
    Locks& operator=(const Locks&) = delete;

private:
    ListenerManager* m_;
};

}  // namespace

// The manager's maker of handles lives with the handle, so that the manager needs nothing of it.
ListenerController& ListenerManager::GetListenerController(ListenerController& out, std::int32_t id) {
    // The id is stored unchecked; an unknown one only shows when a later call fails to find it.
    out = ListenerController(id, this);
    return out;
}

void ListenerController::SetActive(bool active) const {
    Locks locks(manager_);
    if (IListener* l = manager_ ? manager_->FindListener(id_) : nullptr) l->SetActive(active);
}

bool ListenerController::GetPosition(Math::Vector& out) const {
    Locks locks(manager_);
    return id_ != 0 && manager_ && manager_->GetPosition(id_, out);
}

bool ListenerController::SetMatrix(const Math::Matrix44& view) const {
    Locks locks(manager_);
    // The pointer is good only while the locks are held, since another thread may destroy the
    // listener afterwards.
    IListener* l = manager_ ? manager_->FindListener(id_) : nullptr;
    return l && l->SetMatrix(view);
}

bool ListenerController::MoveMatrix(const Math::Matrix44& view) const {
    Locks locks(manager_);
    IListener* l = manager_ ? manager_->FindListener(id_) : nullptr;
    return l && l->MoveMatrix(view);
}

void ListenerController::SetPanningMatrix(const Math::Matrix44& m) const {
    Locks locks(manager_);
    // The panning matrix belongs to the manager, so id_ plays no part.
    if (manager_) manager_->SetPanningMatrix(m);
}

bool ListenerController::SetPriority(std::uint32_t priority) const {
    Locks locks(manager_);
    IListener* l = manager_ ? manager_->FindListener(id_) : nullptr;
    return l && l->SetPriority(priority);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
