/*
 * Folds the volume layers and pause flags of the game buses into commands for the driver buses. A
 * setter checks its indexes, writes one cell under the exclusive lock, then walks the bus's
 * kDriven row and works out each driver bus afresh through kOwner and kParent. The three tables
 * must agree: a driver bus has to stand in the row of its owner and in that of the owner's parent,
 * or a change made there would not reach it.
 */
#include <app/common/sound/BusManager.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/driver/BusProxy.h>
#include <plat/os/Process.h>

#include <mutex>
#include <new>

namespace vireo::sound {

namespace {

// The driver buses each game bus drives, ending at -1.
constexpr std::int8_t kDriven[BusManager::kGameBusCount][8] = {
    {0, -1},  {1, -1},     {2, 8, 9, 10, 11, 12, 13, -1}, {3, 14, -1}, {4, -1}, {5, 15, 16, -1},
    {6, 17, -1}, {7, 18, -1}, {2, -1},  {8, -1},  {9, -1},  {10, -1}, {11, -1}, {12, -1},
    {13, -1}, {3, -1},     {14, -1}, {5, -1},    {15, -1}, {16, -1}, {6, -1},  {17, -1}, {18, -1},
};
// One level deep: buses 0-7 have no parent and each parent is one of them, so effective() and
// pauseCount() look up once instead of climbing.
constexpr std::int8_t kParent[BusManager::kGameBusCount] = {-1, -1, -1, -1, -1, -1, -1, -1, 2, 2, 2, 2,
                                                            2,  2,  2,  3,  3,  5,  5,  5,  6,  6,  7};
// Indexed by driver bus. Driver bus 2 belongs to game bus 8, not 2; bus 2 reaches it as the parent
// of 8, so its layers enter the product once.
constexpr std::int8_t kOwner[BusManager::kDriverBusCount] = {0, 1, 8, 15, 4, 17, 20, 7, 9, 10,
                                                             11, 12, 13, 14, 16, 18, 19, 21, 22};

std::mutex gInstanceLock;
BusManager* gInstance = nullptr;

void check(std::int32_t layer, std::int32_t bus) {
    if (layer < 0 || layer >= BusManager::kLayerCount || bus < 0 || bus >= BusManager::kGameBusCount)
        plat::os::fatal("vireo::sound::BusManager: layer %d of bus %d is out of range", layer, bus);
}

}  // namespace

BusManager* BusManager::getInstance() {
    // Held across the test and the creation, so that two first callers cannot each make a manager.
    std::lock_guard<std::mutex> g(gInstanceLock);
    if (!gInstance) gInstance = new BusManager(driver::createBusProxy());
    return gInstance;
}

void BusManager::setInstance(BusManager* manager) {
    std::lock_guard<std::mutex> g(gInstanceLock);
    // Installing the current manager again must end here, or the delete below would destroy the
    // one being kept.
    if (gInstance == manager) return;
    delete gInstance;
    gInstance = manager;
}

void* BusManager::operator new(std::size_t size) { return allocateSoundHeapBlock(size, "vireo::sound::BusManager"); }
void BusManager::operator delete(void* block, std::size_t size) { freeSoundHeapBlock(block, size); }

BusManager::BusManager(driver::IBusProxy* proxy) : proxy_(proxy) {
    for (auto& bus : volumes_)
        for (float& v : bus) v = 1.0f;
    for (auto& bus : paused_)
        for (std::int8_t& p : bus) p = 0;
}

BusManager::~BusManager() {
    proxy_->setVolume(0, 1.0f, 0.0f);
    proxy_->resume(0, 0.0f);
    delete proxy_;
}

std::int32_t BusManager::ownerOf(std::int32_t driverBus) {
    return driverBus >= 0 && driverBus < kDriverBusCount ? kOwner[driverBus] : -1;
}
std::int32_t BusManager::parentOf(std::int32_t bus) { return bus >= 0 && bus < kGameBusCount ? kParent[bus] : -1; }

// Layers multiply: 0.5 in two layers gives 0.25, and setting one back to 1.0 gives 0.5 again.
float BusManager::product(std::int32_t bus) const {
    float p = 1.0f;
    for (float v : volumes_[bus]) p *= v;
    return p;
}

float BusManager::effective(std::int32_t bus) const {
    const std::int32_t parent = kParent[bus];
    return parent < 0 ? product(bus) : product(parent) * product(bus);
}

// Sums the flags of the bus's own layers and its parent's, 0 to 18; zero means that nothing holds
// it paused.
std::int32_t BusManager::pauseCount(std::int32_t bus) const {
    std::int32_t n = 0;
    for (std::int8_t p : paused_[bus]) n += p;
    if (kParent[bus] >= 0)
        for (std::int8_t p : paused_[kParent[bus]]) n += p;
    return n;
}

void BusManager::setVolume(std::int32_t layer, std::int32_t bus, float volume, float fadeSeconds) {
    check(layer, bus);
    // Written as a negation so that NaN, which fails the comparison, is refused too.
    if (!(volume <= 1.0f)) plat::os::fatal("vireo::sound::BusManager: volume %f above 1.0", double(volume));
    // Held through the driver calls as well, so that the proxy receives changes in the order the
    // layers took them.
    thread::ExclusiveLock g(lock_);
    volumes_[bus][layer] = volume;
    // With bus 2 at 0.5 and bus 9 at 0.4, a change to either sends 0.2 to driver bus 8, whose
    // owner is 9.
    for (const std::int8_t* d = kDriven[bus]; *d >= 0; ++d) proxy_->setVolume(*d, effective(kOwner[*d]), fadeSeconds);
}

float BusManager::getLayerVolume(std::int32_t layer, std::int32_t bus) {
    check(layer, bus);
    thread::SharedLock g(lock_);
    return volumes_[bus][layer];
}

float BusManager::getEffectiveVolume(std::int32_t bus) {
    check(0, bus);
    thread::SharedLock g(lock_);
    return effective(bus);
}

void BusManager::pauseBus(std::int32_t layer, std::int32_t bus, float fadeSeconds, bool hard) {
    check(layer, bus);
    thread::ExclusiveLock g(lock_);
    // A flag, not a counter: pausing twice in one layer is undone by one resume.
    paused_[bus][layer] = 1;
    for (const std::int8_t* d = kDriven[bus]; *d >= 0; ++d) {
        if (hard)
            proxy_->pauseHard(*d, fadeSeconds);
        else
            proxy_->pause(*d, fadeSeconds);
    }
}

void BusManager::resumeBus(std::int32_t layer, std::int32_t bus, float fadeSeconds) {
    check(layer, bus);
    thread::ExclusiveLock g(lock_);
    // Cleared before the count below, which would otherwise still find this layer's own pause. If
    // bus 9 alone is still paused, resuming bus 2 restarts driver buses 2 and 9-13 and leaves 8
    // paused.
    paused_[bus][layer] = 0;
    for (const std::int8_t* d = kDriven[bus]; *d >= 0; ++d)
        if (pauseCount(kOwner[*d]) < 1) proxy_->resume(*d, fadeSeconds);
}

void BusManager::stopBusSounds(std::int32_t bus, float fadeSeconds) {
    check(0, bus);
    if (bus == 0 || bus == 5)
        VIREO_SOUND_REPORT(kRoleSoundSide, "サウンド: 環境音をバス単位で消しています。次のzoneまで環境音が鳴らなくなりますよ?");
    // No layer is read or changed here, so lock_ is not taken and the bus keeps its volumes and
    // pauses.
    for (const std::int8_t* d = kDriven[bus]; *d >= 0; ++d) proxy_->stopSounds(*d, fadeSeconds);
}

void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float fadeSeconds) {
    BusManager::getInstance()->setVolume(layer, bus, volume, fadeSeconds);
}
float getBusLayerVolume(std::int32_t layer, std::int32_t bus) { return BusManager::getInstance()->getLayerVolume(layer, bus); }
float getBusEffectiveVolume(std::int32_t bus) { return BusManager::getInstance()->getEffectiveVolume(bus); }
void pauseBusSoft(std::int32_t layer, std::int32_t bus, float fadeSeconds) {
    BusManager::getInstance()->pauseBus(layer, bus, fadeSeconds, false);
}
void pauseBusHard(std::int32_t layer, std::int32_t bus, float fadeSeconds) {
    BusManager::getInstance()->pauseBus(layer, bus, fadeSeconds, true);
}
void resumeBusLayer(std::int32_t layer, std::int32_t bus, float fadeSeconds) {
    BusManager::getInstance()->resumeBus(layer, bus, fadeSeconds);
}
void stopBusSounds(std::int32_t bus, float fadeSeconds) { BusManager::getInstance()->stopBusSounds(bus, fadeSeconds); }

void setLayer2Silence(bool on) {
    static constexpr std::int32_t kBuses[] = {1, 2, 3, 5, 6};
    // Off writes 1.0 rather than an earlier value, so whatever layer 2 held on these buses is not
    // restored; the other layers still apply.
    for (std::int32_t bus : kBuses) setBusVolume(2, bus, on ? 0.0f : 1.0f, 1.0f);
}

}  // namespace vireo::sound
