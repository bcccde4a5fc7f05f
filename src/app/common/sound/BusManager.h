// The game's 23 buses over the driver's 19: each game bus keeps nine volume layers and nine
// pause layers, so that scripts, menus, battle, cutscenes, zone changes and debug can each
// lower or pause a bus without undoing one another. A driver bus receives the product of its
// owner's layers and, for a child bus, of its parent's; it resumes only when no layer of its
// owner or the owner's parent still pauses it.
#pragma once
#include <app/common/sound/thread/SoundThread.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sound {

namespace driver {
class IBusProxy;
}

class BusManager {
public:
    static constexpr std::int32_t kGameBusCount = 23;
    static constexpr std::int32_t kLayerCount = 9;
    static constexpr std::int32_t kDriverBusCount = 19;

    // Made on first use over a new bus proxy.
    static BusManager* getInstance();
    // Destroys the current manager and installs manager (null: none).
    static void setInstance(BusManager* manager);

    // Takes the proxy.
    explicit BusManager(driver::IBusProxy* proxy);
    // Driver bus 0 back to full volume and resumed, at once.
    virtual ~BusManager();
    BusManager(const BusManager&) = delete;
    BusManager& operator=(const BusManager&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Layers 0-8, buses 0-22, volumes up to 1.0: anything else stops the program.
    void setVolume(std::int32_t layer, std::int32_t bus, float volume, float fadeSeconds);
    float getLayerVolume(std::int32_t layer, std::int32_t bus);
    float getEffectiveVolume(std::int32_t bus);
    void pauseBus(std::int32_t layer, std::int32_t bus, float fadeSeconds, bool hard);
    void resumeBus(std::int32_t layer, std::int32_t bus, float fadeSeconds);
    void stopBusSounds(std::int32_t bus, float fadeSeconds);

    // The game bus whose effective volume a driver bus receives; its parent (-1 for 0-7).
    static std::int32_t ownerOf(std::int32_t driverBus);
    static std::int32_t parentOf(std::int32_t bus);

private:
    float product(std::int32_t bus) const;
    float effective(std::int32_t bus) const;
    std::int32_t pauseCount(std::int32_t bus) const;

    thread::ReadWriteLock lock_;
    driver::IBusProxy* proxy_;
    float volumes_[kGameBusCount][kLayerCount];
    std::int8_t paused_[kGameBusCount][kLayerCount];
};

void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float fadeSeconds);
float getBusLayerVolume(std::int32_t layer, std::int32_t bus);
float getBusEffectiveVolume(std::int32_t bus);
void pauseBusSoft(std::int32_t layer, std::int32_t bus, float fadeSeconds);
void pauseBusHard(std::int32_t layer, std::int32_t bus, float fadeSeconds);
void resumeBusLayer(std::int32_t layer, std::int32_t bus, float fadeSeconds);
void stopBusSounds(std::int32_t bus, float fadeSeconds);
// Layer 2 of buses 1, 2, 3, 5 and 6 to 0.0 (on) or 1.0 (off), each over one second.
void setLayer2Silence(bool on);

}  // namespace vireo::sound
