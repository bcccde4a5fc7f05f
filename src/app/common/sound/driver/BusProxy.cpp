/*
 * Passes the game's bus and listener requests on to the sound system's controllers. A bus call
 * turns its fade into ticks, looks the controller up by bus number and makes one call on it, so
 * BusProxy keeps no state. ListenerProxy keeps just the id its constructor got from the listener
 * manager; later calls look the controller up by that id, and the destructor gives the listener
 * back. Both proxies are allocated from the sound object pool.
 */
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Layout/ListenerController.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/driver/BusProxy.h>
#include <app/common/sound/driver/SoundControllerProxy.h>

namespace vireo::sound::driver {

namespace Sd = Varn::Kiva::Engine::Sd;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {

Sd::Driver::BusController busOf(std::int32_t bus) {
    Sd::Driver::BusController controller;
    Sd::SoundSystem::GetBusController(controller, bus);
    return controller;
}

constexpr std::uint32_t kListenerKind = 2;
constexpr std::uint32_t kListenerPriority = 10;

// Without a manager the controller goes back default-constructed, so callers use the result
// without a null check.
Sd::Layout::ListenerController listenerOf(std::int32_t id) {
    Sd::Layout::ListenerController controller;
    if (Sd::Layout::ListenerManager* manager = Sd::SoundSystem::GetListenerManager())
        manager->GetListenerController(controller, id);
    return controller;
}

}  // namespace

void* BusProxy::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void BusProxy::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

void BusProxy::setVolume(std::int32_t bus, float volume, float fadeSeconds) {
    // The driver call takes the ticks by address, hence the named local. A fade of 0.5 seconds
    // gives 150,000 ticks; zero or a negative one gives 0.
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    busOf(bus).SetVolumeTicks(volume, &ticks);
}
void BusProxy::pause(std::int32_t bus, float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    busOf(bus).PauseTicks(&ticks, false);
}
void BusProxy::pauseHard(std::int32_t bus, float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    // The flag is the sole difference from pause().
    busOf(bus).PauseTicks(&ticks, true);
}
void BusProxy::resume(std::int32_t bus, float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    busOf(bus).ResumeTicks(&ticks);
}
void BusProxy::stopSounds(std::int32_t bus, float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    busOf(bus).StopAllSoundsTicks(&ticks);
}

IBusProxy* createBusProxy() { return new BusProxy; }

void* ListenerProxy::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void ListenerProxy::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

ListenerProxy::ListenerProxy() {
    Sd::Layout::ListenerManager* manager = Sd::SoundSystem::GetListenerManager();
    // The id stays 0, which the destructor and getPosition take as no listener.
    if (!manager) return;
    listenerId_ = manager->CreateListener(kListenerKind, -1);
    const Sd::Layout::ListenerController controller = listenerOf(listenerId_);
    controller.SetPriority(kListenerPriority);
    controller.SetActive(true);
}

ListenerProxy::~ListenerProxy() {
    if (listenerId_ == 0) return;
    // Deactivation goes first because it finds the controller through the id that DestroyListener
    // gives up.
    listenerOf(listenerId_).SetActive(false);
    if (Sd::Layout::ListenerManager* manager = Sd::SoundSystem::GetListenerManager())
        manager->DestroyListener(listenerId_);
}

bool ListenerProxy::setMatrix(const Matrix44& view) { return listenerOf(listenerId_).SetMatrix(view); }
void ListenerProxy::setViewMatrix(const Matrix44& view) { listenerOf(listenerId_).SetPanningMatrix(view); }
bool ListenerProxy::moveMatrix(const Matrix44& view) { return listenerOf(listenerId_).MoveMatrix(view); }
void ListenerProxy::getPosition(Vector& out) {
    if (listenerId_ == 0) return;
    // The query works on a copy, so a failed one leaves the caller's vector as it was.
    Vector position = out;
    if (listenerOf(listenerId_).GetPosition(position)) out = position;
}

IListenerProxy* createListenerProxy() { return new ListenerProxy; }

}  // namespace vireo::sound::driver
