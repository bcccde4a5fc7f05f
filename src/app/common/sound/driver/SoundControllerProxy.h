// The counted object a sound handle holds: one playing sound's door to the driver, or the null
// proxy that stands for no sound and answers everything harmlessly, so a handle never holds
// null. Times are seconds here and ticks (300,000 a second) at the driver. Counts change
// atomically; the thread that drops the last reference destroys the proxy.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo::sound::driver {

constexpr std::uint32_t kTicksPerSecond = 300000;
inline std::uint32_t secondsToTicks(float seconds) {
    return seconds <= 0.0f ? 0u : std::uint32_t(seconds * float(kTicksPerSecond));
}

class ISoundControllerProxy {
public:
    ISoundControllerProxy() = default;
    virtual ~ISoundControllerProxy() = default;
    ISoundControllerProxy(const ISoundControllerProxy&) = delete;
    ISoundControllerProxy& operator=(const ISoundControllerProxy&) = delete;

    virtual void setPos(const float position[4]) = 0;
    virtual void movePos(const float position[4]) = 0;
    virtual void getPos(float out[4]) = 0;
    virtual void setVolume(float volume, float fadeSeconds) = 0;
    virtual void pause(float fadeSeconds) = 0;
    virtual void resume(float fadeSeconds) = 0;
    virtual void stop(float fadeSeconds) = 0;
    virtual void setControlValue(float value) = 0;
    virtual void setPitch(float pitch, float fadeSeconds) = 0;
    virtual float getPlayTime() = 0;
    virtual void getBankId(std::uint32_t* out) = 0;
    virtual std::int32_t getSoundIndex() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isValid() = 0;
    virtual std::int32_t getSoundId() = 0;
    virtual void setLayoutFlagA(bool on) = 0;
    virtual void setLayoutFlagB(bool on) = 0;

    void addRef() { count_->fetch_add(1, std::memory_order_relaxed); }
    // Destroys the proxy when the count reaches 0.
    void release();
    std::int32_t refCount() const { return count_->load(); }

protected:
    std::atomic<std::int32_t>* count_ = &references_;
    std::atomic<std::int32_t> references_{0};
};

class NullSoundControllerProxy : public ISoundControllerProxy {
public:
    void setPos(const float[4]) override {}
    void movePos(const float[4]) override {}
    void getPos(float[4]) override {}
    void setVolume(float, float) override {}
    void pause(float) override {}
    void resume(float) override {}
    void stop(float) override {}
    void setControlValue(float) override {}
    void setPitch(float, float) override {}
    float getPlayTime() override { return 0.0f; }
    void getBankId(std::uint32_t* out) override { *out = 0; }
    std::int32_t getSoundIndex() override { return -1; }
    bool isPlaying() override { return false; }
    bool isValid() override { return false; }
    std::int32_t getSoundId() override { return 0; }
    void setLayoutFlagA(bool) override {}
    void setLayoutFlagB(bool) override {}

    // The one null proxy every empty handle shares: it is never destroyed, so handles made
    // before the sound heaps exist (or after they went) stay harmless.
    static NullSoundControllerProxy* shared();
};

class SoundControllerProxy final : public ISoundControllerProxy {
public:
    explicit SoundControllerProxy(std::int32_t soundId) : soundId_(soundId) {}

    void setPos(const float position[4]) override;
    void movePos(const float position[4]) override;
    void getPos(float out[4]) override;
    void setVolume(float volume, float fadeSeconds) override;
    void pause(float fadeSeconds) override;
    void resume(float fadeSeconds) override;
    void stop(float fadeSeconds) override;
    void setControlValue(float value) override;
    void setPitch(float pitch, float fadeSeconds) override;
    float getPlayTime() override;
    void getBankId(std::uint32_t* out) override;
    std::int32_t getSoundIndex() override;
    bool isPlaying() override;
    bool isValid() override;
    std::int32_t getSoundId() override { return soundId_; }
    void setLayoutFlagA(bool on) override;
    void setLayoutFlagB(bool on) override;

    // From the sound object pool (its smallest class).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    std::int32_t soundId_;
};

// A proxy for a driver sound id, holding one reference.
SoundControllerProxy* createSoundControllerProxy(std::int32_t soundId);

}  // namespace vireo::sound::driver

namespace vireo::sound {

// What every play returns: a counted proxy (never null), whether a play started it, and the
// name played.
class SoundHandle {
public:
    static constexpr std::size_t kNameSize = 16;

    SoundHandle();
    // Adopts the reference the caller holds on proxy (null: the null proxy); started.
    SoundHandle(driver::ISoundControllerProxy* proxy, const FixedName& name);
    // Takes a reference of its own on proxy (null: the null proxy).
    SoundHandle(driver::ISoundControllerProxy* proxy, bool started, const char* name);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    bool isStarted() const { return started_; }
    bool isValid() const { return proxy_->isValid(); }
    bool isPlaying() const { return proxy_->isPlaying(); }
    void stop(float fadeSeconds) const;
    void setPosition(const float position[4]) const;
    // Far moves (100 units or more) jump, near ones glide.
    void updatePosition(const float position[4]) const;
    void setVolume(float volume, float fadeSeconds) const;
    void pause(float fadeSeconds) const;
    void silencePitch() const;
    void restorePitch() const;
    void setControlValue(float value) const { proxy_->setControlValue(value); }
    void setLayoutFlagA(bool on) const { proxy_->setLayoutFlagA(on); }
    std::int32_t getSoundIndex() const { return started_ ? proxy_->getSoundIndex() : -1; }
    std::uint32_t getBankId() const;
    bool isFromBank(std::uint32_t bankId) const;
    std::int32_t getSoundId() const { return proxy_->getSoundId(); }

    // The state a state sound's handle names (-1 none).
    std::int32_t stateIndex() const;
    const char* name() const { return name_; }
    driver::ISoundControllerProxy* proxy() const { return proxy_; }
    // Back to an empty handle.
    void reset();

private:
    driver::ISoundControllerProxy* proxy_;
    bool started_ = false;
    char name_[kNameSize] = {};
};

}  // namespace vireo::sound
