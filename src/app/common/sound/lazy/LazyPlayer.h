// Plays sounds that may not be loaded yet: the sound is requested into "general" through the
// registrant and a play command waits in a queue (at most 32) until the load finished, then
// plays through the sound service unless its time limit ran out, and gives back the load's
// reference at once so the sound stays only while someone else holds it or it still plays.
// A listener hears started, finished, expired or cancelled.
#pragma once
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <app/common/sound/thread/SoundThread.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sound {
class IAsyncRegistrant;
namespace driver {
class ISoundService;
}
}  // namespace vireo::sound

namespace vireo::sound::lazy {

inline const FixedName kLoadFailSound = FixedName::fromText("lazy::load-fail");
constexpr float kRequestLimitSeconds = 1.0f;

class IListener {
public:
    virtual ~IListener() = default;
    virtual void onStarted(const SoundHandle& handle, const FixedName& name) = 0;
    virtual void onFinished(const FixedName& name) = 0;
    virtual void onExpired(const FixedName& name) = 0;
    virtual void onCancelled(const FixedName& name) = 0;
};

class IPlayCommand {
public:
    virtual ~IPlayCommand() = default;
    // True when the command is finished and may be deleted.
    virtual bool update(IAsyncRegistrant* registrant, std::uint8_t createFlag) = 0;
    virtual void tick(float seconds) = 0;
    virtual bool matches(const FixedName& name) const = 0;
    virtual void cancel(IAsyncRegistrant* registrant) = 0;
    virtual bool isAlive() const = 0;
    virtual void play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) = 0;
    virtual void onLoadFailed(const FixedName& group, std::uint8_t createFlag) = 0;
};

class PlayCommand : public IPlayCommand {
public:
    // Takes over the caller's reference on ticket (not null).
    PlayCommand(thread::LoadTicket* ticket, driver::ISoundService* service, IListener* listener, float timeLimit);
    ~PlayCommand() override;

    bool update(IAsyncRegistrant* registrant, std::uint8_t createFlag) override;
    void tick(float seconds) override;
    bool matches(const FixedName& name) const override { return ticket_->name() == name; }
    void cancel(IAsyncRegistrant* registrant) override;
    bool isAlive() const override { return pending_ || listener_ != nullptr; }
    void onLoadFailed(const FixedName& group, std::uint8_t createFlag) override;

    IListener* listener() const { return listener_; }
    void detachListener() { listener_ = nullptr; }
    const FixedName& name() const { return ticket_->name(); }

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

protected:
    driver::ISoundService* service_;

private:
    void tryPlay(IAsyncRegistrant* registrant, std::uint8_t createFlag);

    thread::LoadTicket* ticket_;
    SoundHandle handle_;
    IListener* listener_;
    float timeLimit_;
    bool pending_ = true;
    bool hasLimit_;
};

class Play2dCommand final : public PlayCommand {
public:
    Play2dCommand(thread::LoadTicket* ticket, driver::ISoundService* service, IListener* listener, float timeLimit,
                  float fadeIn)
        : PlayCommand(ticket, service, listener, timeLimit), fadeIn_(fadeIn) {}
    void play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) override;

private:
    float fadeIn_;
};

class Play3dCommand final : public PlayCommand {
public:
    Play3dCommand(thread::LoadTicket* ticket, driver::ISoundService* service, IListener* listener, float timeLimit,
                  float fadeIn, const float position[4])
        : PlayCommand(ticket, service, listener, timeLimit), fadeIn_(fadeIn) {
        for (int i = 0; i < 4; ++i) position_[i] = position[i];
    }
    void play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) override;

private:
    float fadeIn_;
    float position_[4];
};

// Plays bound to a scene object's joint through the sound interface's playBoundToObject
// (main thread only, as that is).
class BindPlayCommand final : public PlayCommand {
public:
    static constexpr std::size_t kJointCapacity = 64;
    // A joint name longer than 63 characters is cut there.
    BindPlayCommand(thread::LoadTicket* ticket, driver::ISoundService* service, IListener* listener, float timeLimit,
                    float fadeIn, const FixedName& owner, const char* joint);
    void play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) override;

private:
    float fadeIn_;
    FixedName owner_;
    char joint_[kJointCapacity];
};

class LazyPlayer {
public:
    static constexpr std::int32_t kQueueCapacity = 32;

    // Neither is owned.
    LazyPlayer(driver::ISoundService* service, IAsyncRegistrant* registrant);
    // Cancels what is still queued.
    ~LazyPlayer();
    LazyPlayer(const LazyPlayer&) = delete;
    LazyPlayer& operator=(const LazyPlayer&) = delete;

    // True when the sound played at once; false when it waits (or was refused, the listener
    // then told "cancelled").
    bool requestPlay2d(const FixedName& name, IListener* listener, float fadeIn, bool limit, std::uint8_t createFlag);
    bool requestPlay3d(const FixedName& name, const float position[4], float fadeIn, bool limit,
                       std::uint8_t createFlag);
    // Bound to the owner's joint once loaded (Main thread only when it plays at once).
    bool requestBindPlay(const FixedName& name, const FixedName& owner, const char* joint, IListener* listener,
                         float fadeIn, bool limit, std::uint8_t createFlag);
    void update(std::uint32_t frameTicks, std::uint8_t createFlag);
    bool cancel(const FixedName& name);
    void clear();
    std::int32_t queuedCount();

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    bool playOrRequest_(PlayCommand* command, std::uint8_t createFlag);

    driver::ISoundService* service_;
    IAsyncRegistrant* registrant_;
    PlayCommand** queue_;
    std::int32_t count_ = 0;
    plat::os::CriticalSection lock_;
};

}  // namespace vireo::sound::lazy
