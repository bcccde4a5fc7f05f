// Script sound sessions: a script loads sounds into the resource group named after its
// session and records their names here; destroying the session stops those sounds with a
// fade and releases them from that group. Every misuse from scripts (names too long, a
// duplicate, missing or full session) is reported and refused, never a stop.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/sound/thread/SoundThread.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sound::java {

// How a session stops and releases its sounds (the script natives make it).
class ISoundProxy {
public:
    virtual ~ISoundProxy() = default;
    virtual void stop(const FixedName& group, const FixedName& name, float fadeSeconds) = 0;
    virtual void release(const FixedName& group, const FixedName& name) = 0;
};

class Session {
public:
    static constexpr std::int32_t kMaxCapacity = 256;

    // Takes the proxy; a capacity above 256 is reported and made 256.
    Session(const FixedName& name, std::int32_t capacity, ISoundProxy* proxy);
    // Stops and releases what is left, then deletes the proxy.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // False, reported, when the session is full.
    bool addResourceName(const FixedName& name);
    void stopAndRelease(float fadeSeconds);

    const FixedName& name() const { return name_; }
    std::int32_t count() const { return count_; }
    std::int32_t capacity() const { return capacity_; }

private:
    FixedName name_;
    FixedName group_;
    ISoundProxy* proxy_;
    FixedName* names_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
};

class SessionRecord {
public:
    static constexpr std::int32_t kCapacity = 16;
    static constexpr std::int32_t kWarnCount = kCapacity * 8 / 10;

    SessionRecord();
    ~SessionRecord();
    SessionRecord(const SessionRecord&) = delete;
    SessionRecord& operator=(const SessionRecord&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Takes the proxy (deleted when refused).
    bool createSession(const FixedName& name, std::int32_t capacity, ISoundProxy* proxy);
    bool hasSession(const FixedName& name);
    bool addResourceName(const FixedName& session, const FixedName& name);
    void destroySession(const FixedName& name, float fadeSeconds);
    void stopAll(float fadeSeconds);
    std::int32_t count();

private:
    std::int32_t find(const FixedName& name) const;

    thread::ReadWriteLock lock_;
    Session** sessions_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace vireo::sound::java
