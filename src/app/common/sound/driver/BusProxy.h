// Thin proxies between the game's sound code and the driver's controllers. The bus proxy
// turns a driver bus number and seconds into one bus-controller call; the listener proxy owns
// one listener of the sound layout's listener manager for its life. Times go on as ticks
// (seconds x 300,000); a bus or listener the driver does not know does nothing.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sound::driver {

class IBusProxy {
public:
    virtual ~IBusProxy() = default;
    virtual void setVolume(std::int32_t bus, float volume, float fadeSeconds) = 0;
    virtual void pause(std::int32_t bus, float fadeSeconds) = 0;
    virtual void pauseHard(std::int32_t bus, float fadeSeconds) = 0;
    virtual void resume(std::int32_t bus, float fadeSeconds) = 0;
    virtual void stopSounds(std::int32_t bus, float fadeSeconds) = 0;
};

class BusProxy final : public IBusProxy {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    void setVolume(std::int32_t bus, float volume, float fadeSeconds) override;
    void pause(std::int32_t bus, float fadeSeconds) override;
    void pauseHard(std::int32_t bus, float fadeSeconds) override;
    void resume(std::int32_t bus, float fadeSeconds) override;
    void stopSounds(std::int32_t bus, float fadeSeconds) override;
};

// An owning pointer to a new proxy of the sound pool.
IBusProxy* createBusProxy();

class IListenerProxy {
public:
    virtual ~IListenerProxy() = default;
    // Places the listener at once (it marks the jump); false when the driver refuses.
    virtual bool setMatrix(const Varn::Kiva::Engine::Math::Matrix44& view) = 0;
    virtual void setViewMatrix(const Varn::Kiva::Engine::Math::Matrix44& view) = 0;
    virtual bool moveMatrix(const Varn::Kiva::Engine::Math::Matrix44& view) = 0;
    // The listener's position as the manager has it; out untouched without a listener.
    virtual void getPosition(Varn::Kiva::Engine::Math::Vector& out) = 0;
};

class ListenerProxy final : public IListenerProxy {
public:
    // A listener of kind 2 with the next free id, priority 10, enabled (id 0 without a
    // listener manager).
    ListenerProxy();
    // Disables and removes the listener.
    ~ListenerProxy() override;
    ListenerProxy(const ListenerProxy&) = delete;
    ListenerProxy& operator=(const ListenerProxy&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    bool setMatrix(const Varn::Kiva::Engine::Math::Matrix44& view) override;
    void setViewMatrix(const Varn::Kiva::Engine::Math::Matrix44& view) override;
    bool moveMatrix(const Varn::Kiva::Engine::Math::Matrix44& view) override;
    void getPosition(Varn::Kiva::Engine::Math::Vector& out) override;

    std::int32_t listenerId() const { return listenerId_; }

private:
    std::int32_t listenerId_ = 0;
};

IListenerProxy* createListenerProxy();

}  // namespace vireo::sound::driver
