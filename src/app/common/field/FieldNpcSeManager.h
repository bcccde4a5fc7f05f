// Looping 3-D sounds of placed field characters: fifteen kinds, each a row "fld_npc_se%02d"
// of resident sheet 16 (its range and its sound, also the name of its bank). A character's
// node plays while the listener is within the kind's range; a kind's bank stays loaded while
// a character uses it; a released node fades out over 2 seconds before it is dropped, and a
// character that comes back meanwhile takes it back. Sounds, banks, the listener and the
// GUI's pause go through FieldNpcSeSound, which the application installs. Field thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <list>

namespace vireo::field {

class FieldNpcSeSound {
public:
    using Handle = std::uint32_t;  // 0: no sound
    virtual ~FieldNpcSeSound() = default;
    virtual Handle play3d(const FixedName& name, const float position[3], float startTime, float distance) = 0;
    virtual bool isValid(Handle handle) = 0;
    virtual void stop(Handle handle, float fade) = 0;
    virtual void setVolume(Handle handle, float volume, float fade) = 0;
    virtual void moveTo(Handle handle, const float position[3]) = 0;
    virtual void pause(Handle handle) = 0;
    virtual void resume(Handle handle) = 0;
    // The sound listener's position; false without a listener.
    virtual bool listenerPosition(float out[3]) = 0;
    // The loader's sound-bank command: load 1 or 0; a load's request id.
    virtual std::uint32_t requestBank(const FixedName& name, std::int32_t load) = 0;
    // The loader still knows the request (its load is not done).
    virtual bool isRequestPending(std::uint32_t id) = 0;
    virtual bool guiPaused() = 0;
};

// Null (the default): no sound plays and no bank is asked for, said once.
void setFieldNpcSeSound(FieldNpcSeSound* sound);

class FieldNpcSeManager {
public:
    static constexpr std::int32_t kKindCount = 15;
    static constexpr std::int32_t kResidentSheet = 16;
    static constexpr float kFadeSeconds = 2.0f;
    static constexpr float kReturnSeconds = 1.0f;

    struct Node {
        std::int32_t kind = 0;
        float range = 0.0f;
        FixedName name{};
        FieldNpcSeSound::Handle sound = 0;
        const void* owner = nullptr;
        float fadeLeft = 0.0f;
        std::uint8_t fading = 0;
    };

    FieldNpcSeManager();
    ~FieldNpcSeManager();  // clear
    FieldNpcSeManager(const FieldNpcSeManager&) = delete;
    FieldNpcSeManager& operator=(const FieldNpcSeManager&) = delete;

    // A node for the owner, or null when the kind is outside 0-14 (nothing counted) or has no
    // row (the use is counted, the character stays silent).
    Node* acquire(std::int32_t kind, const void* owner);
    void release(Node* node);
    void updateNode(Node* node, const float ownerPosition[3]);
    void update(std::int64_t frameTicks);
    void init();
    void clear();
    void suspendBanks();
    void resumeBanks();
    void stopAllSounds();
    void reacquireBanks();

    std::int32_t useCount(std::int32_t kind) const { return kind >= 0 && kind < kKindCount ? kinds_[kind].uses : -1; }
    std::uint32_t activeCount() const { return std::uint32_t(active_.size()); }
    // Whether the node is one of the active ones (a clear drops them all).
    bool isActive(const Node* node) const;
    std::uint32_t fadingCount() const { return std::uint32_t(fading_.size()); }

private:
    struct Kind {
        std::int32_t uses = -1;
        std::uint32_t request = 0;
        bool hasRow = false;
        float range = 0.0f;
        FixedName name{};
    };
    void resolveRows();
    void countUse(std::int32_t kind, bool tookBack);
    void loadBank(std::int32_t kind);
    void unloadBank(std::int32_t kind);

    std::list<Node> active_;
    std::list<Node> fading_;
    Kind kinds_[kKindCount];
    std::uint8_t banksSuspended_ = 0;
    std::uint8_t lastPaused_ = 0;
};

}  // namespace vireo::field
