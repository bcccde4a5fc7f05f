// The layout sound controller's only view of the world: the placed sound instances by name,
// the placed sounds of the loaded map blocks that wait to be started, their audibility, and
// the sound objects of the sound layout that play them. Called under the controller's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class LayoutInstanceObject;
}
namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundCallback;
}
namespace Varn::Kiva::Engine::Sd::Layout {
class ISoundExtCtrlCallback;
}

namespace vireo::sound::layout {

using PlacedInstance = Varn::Kiva::Engine::Lay::Calyra::Layout::LayoutInstanceObject;

class ILayoutProxy {
public:
    // What processPending offers a waiting placed sound to.
    class IOperator {
    public:
        virtual ~IOperator() = default;
        virtual bool isNew(const FixedName& name) = 0;
        virtual void request(const FixedName& name) = 0;
    };

    virtual ~ILayoutProxy() = default;
    // The sound resource the instance names; empty without an instance.
    virtual FixedName getResourceName(const FixedName& name) = 0;
    virtual void activateObstructionA(const FixedName& name) = 0;
    virtual void activateObstructionB(const FixedName& name) = 0;
    virtual bool playPlaced(const FixedName& name, std::int32_t elapsedMs, std::int32_t playCount,
                            std::int32_t value) = 0;
    virtual void stopPlaced(const FixedName& name, std::int32_t fade) = 0;
    virtual bool isInArea(const FixedName& name, const FixedName& area,
                          Varn::Kiva::Engine::Sd::Driver::ISoundCallback* owner) = 0;
    virtual bool isAreaAllowed(const FixedName& name, const FixedName& area, bool flag) = 0;
    virtual bool isAudibleByName(const FixedName& name, const Varn::Kiva::Engine::Math::Vector& position,
                                 std::int32_t mask) = 0;
    virtual void processPending(IOperator& op, const Varn::Kiva::Engine::Math::Vector& position, std::int32_t mask,
                                const FixedName& area, bool flag) = 0;
    virtual void setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback) = 0;
    virtual void setExternalValue(float value) = 0;
    virtual PlacedInstance* findInstance(const FixedName& name) = 0;
    virtual void onBlockLoaded(std::int32_t map, std::int32_t block) = 0;
    virtual void onBlockUnloaded(std::int32_t map, std::int32_t block) = 0;
    virtual void clearPending() = 0;
    virtual void setTag(const FixedName& name, std::int32_t tag) = 0;
    virtual void clearTag(std::int32_t tag) = 0;
};

}  // namespace vireo::sound::layout
