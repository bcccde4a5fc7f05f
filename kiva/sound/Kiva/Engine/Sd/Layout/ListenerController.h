// A value handle on one listener of the listener manager, for the game's sound layer. Each
// operation takes the global sound lock and then the manager's lock; an id that is not
// present (or an empty controller) changes nothing and answers false.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class ListenerManager;

class ListenerController : public SdMemoryAllocator {
public:
    ListenerController() = default;
    ListenerController(std::int32_t id, ListenerManager* manager) : id_(id), manager_(manager) {}
    ListenerController(const ListenerController&) = default;
    ListenerController& operator=(const ListenerController&) = default;
    ~ListenerController() override = default;

    void SetActive(bool active) const;
    bool GetPosition(Math::Vector& out) const;  // false for id 0
    // Without the manager's NaN guard.
    bool SetMatrix(const Math::Matrix44& view) const;
    bool MoveMatrix(const Math::Matrix44& view) const;
    void SetPanningMatrix(const Math::Matrix44& m) const;
    bool SetPriority(std::uint32_t priority) const;

    std::int32_t GetId() const { return id_; }
    ListenerManager* GetManager() const { return manager_; }

private:
    std::int32_t id_ = 0;
    ListenerManager* manager_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
