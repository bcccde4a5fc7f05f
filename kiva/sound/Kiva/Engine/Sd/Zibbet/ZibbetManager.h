// Fly-by sounds: moving things (damage sources, placed point sounds with ZibbetFlag) report
// their position each frame under a small id; when one passes the listener fast enough a
// short sound starts on it, panned by its direction and pitched by how fast its distance to
// the listener changes. The sound system owns the one manager and runs Update each frame
// under the global lock; reports come from game threads under the manager's own lock.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Layout/IZibbetTracker.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundDriver;
}
namespace Varn::Kiva::Engine::Sd::Layout {
class IListenerManager;
}

namespace Varn::Kiva::Engine::Sd::Zibbet {

using Math::Vector;
class ZibbetObject;

class IZibbetManager : public SdMemoryAllocator, public Layout::IZibbetTracker {
public:
    ~IZibbetManager() override = default;
    virtual void SetSoundDriver(Driver::ISoundDriver* driver) = 0;
    virtual void SetListenerManager(Layout::IListenerManager* listeners) = 0;
    virtual std::int32_t NewId() = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual std::int32_t GetNextSlot() = 0;
    virtual bool Update(std::uint32_t nowMs) = 0;
    virtual void ReportPosition(const Vector& position, std::int32_t id, float value) = 0;
    // ReportPositionWithRange and Release: what the layout's point sounds call (IZibbetTracker).
};

class ZibbetManager : public IZibbetManager {
public:
    static constexpr std::int32_t kCapacity = 30;
    static constexpr std::int32_t kLabels[3] = {153, 154, 155};  // by speed class

    // Stops the program, naming the table, when its objects cannot be allocated.
    ZibbetManager();
    ~ZibbetManager() override;
    ZibbetManager(const ZibbetManager&) = delete;
    ZibbetManager& operator=(const ZibbetManager&) = delete;

    void SetSoundDriver(Driver::ISoundDriver* driver) override { driver_ = driver; }
    void SetListenerManager(Layout::IListenerManager* listeners) override { listeners_ = listeners; }
    // 0, 1 .. 30, then 0 again (releasing the object that held 0).
    std::int32_t NewId() override;
    std::int32_t GetCapacity() override { return kCapacity; }
    std::int32_t GetNextSlot() override { return nextSlot_; }
    // Always false.
    bool Update(std::uint32_t nowMs) override;
    void ReportPosition(const Vector& position, std::int32_t id, float value) override;
    // The first report of an id claims an object (by the speed class of the reach) and
    // records nothing; later ones record the position.
    void ReportPositionWithRange(const Vector& position, std::int32_t id, float range, float reach) override;
    // Frees the object of the id; its sound plays on.
    void Release(std::int32_t id) override;

    ZibbetObject* GetObject(std::int32_t slot) const;  // null outside 0..29
    ZibbetObject* FindObject(std::int32_t id) const;   // null when no object holds it

private:
    std::int32_t FindSlot(std::int32_t id) const;
    void Claim(std::int32_t id, float range, float reach);

    plat::os::CriticalSection lock_;
    Driver::ISoundDriver* driver_ = nullptr;
    Layout::IListenerManager* listeners_ = nullptr;
    ZibbetObject* objects_[kCapacity] = {};
    std::int32_t nextId_ = 0;
    std::int32_t nextSlot_ = 0;
    std::uint32_t lastUpdateMs_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Zibbet
