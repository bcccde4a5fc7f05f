// Map-block light streaming: up to 128 streamed blocks of the current map set, each keeping the
// light set of the current part of its day and the one that follows loaded (two resource sets)
// and blending the renderer's light-probe weight through the transition window on the world
// clock, or by a shutter's state. No lock of its own: the background loader's and the field's
// calls are serialised by their callers; resource lookups run under the services' resource lock.
#pragma once
#include "FieldShutterListener.h"
#include "FieldStreamSchedule.h"
#include "FieldWorldTimerManager.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::field {

class StreamResourceSet;

// What streaming needs of the loader, the data sheets and the renderer. Every answer of the
// default (absent) services is "none".
class IFieldStreamServices {
public:
    static constexpr std::int32_t kMapSetColumns = 40;
    virtual ~IFieldStreamServices() = default;
    // The 40 block columns of the map set's "r_mapset" row; false: no such row.
    virtual bool mapSetColumns(const FixedName& mapSet, std::int32_t columns[kMapSetColumns]);
    // The schedule name the map-block table gives a "loc%03d_m%03d" key; false: no row.
    virtual bool mapBlockSchedule(const FixedName& key, FixedName* schedule);
    // The first schedule-table row marked default (empty: none).
    virtual FixedName defaultScheduleName();
    // The packed record of a schedule and its length in words; null: no such schedule.
    virtual const std::uint32_t* scheduleRecord(const FixedName& schedule, std::int32_t* wordCount);
    // The two light sets the background loader loaded with the block (-1: none).
    virtual void loadedLightSets(std::int32_t location, std::int32_t block, std::int32_t* first,
                                 std::int32_t* second);
    // One load request for a block's two light sets; its id (0: refused).
    virtual std::uint64_t requestLightSets(std::int32_t block, std::int32_t lightSet0, std::int32_t lightSet1);
    virtual bool requestPending(std::uint64_t id);
    // The packed-resource lock the finds, attaches and releases take.
    virtual void lockResources() {}
    virtual void unlockResources() {}
    // A light-set node of kind bsb by name, with its data (null: not loaded).
    virtual void* findLightSet(const char* name, const std::uint8_t** data, std::int64_t* size);
    virtual void addReference(void* node);
    virtual void dropReference(void* node);
    // The set hears the node's moves; the registration (0: refused).
    virtual std::uint32_t registerHandleListener(void* node, StreamResourceSet* set);
    virtual void cancelHandleListener(void* node, std::uint32_t registration);
    // The renderer's light-probe store.
    virtual void probeAdd(std::int32_t block, void* node, const std::uint8_t* data, std::int64_t size);
    virtual void probeRemove(void* node);
    virtual void probeMoved(void* node, std::ptrdiff_t move);
    virtual void probeWeight(std::int32_t block, float weight);
    // The block's blend-weight object: resource (kind brt) and object (kind brw) by name.
    virtual void* loadBlendTarget(const char* resource, const char* object);
    virtual float blendTargetWeight(void* target);
    virtual void setBlendTargetWeight(void* target, float weight);
};

class IStreamResourceListener {
public:
    virtual ~IStreamResourceListener() = default;
    virtual void onSetLoaded(StreamResourceSet& set) = 0;
};

class StreamResourceSet {
public:
    enum State : std::int32_t { kUnloadWanted = 0, kUnloaded = 1, kFree = 2, kLoadWanted = 3, kLoading = 4, kLoaded = 5 };

    void reset();
    void bind(IFieldStreamServices* services, IStreamResourceListener* listener);
    // Finds the block's light-set node and hands its data to the light-probe store; not
    // resident: the set also holds a reference and hears the node's moves. A missing node is
    // reported and leaves the set unattached.
    void attach(bool resident);
    // Takes the data back from the store and drops what attach took; the set is free.
    void release();
    void step();
    void onHandleMoved(std::ptrdiff_t move);

    std::int32_t state = kFree;
    std::int32_t slot = -1;
    std::int32_t location = -1;
    std::int32_t block = -1;
    bool wanted = false;
    std::int32_t lightSet = -1;
    std::uint64_t requestId = 0;
    std::uint32_t registration = 0;
    float value8 = 0.0f;
    float value12 = 1.0f;
    void* node() const { return node_; }

private:
    void name(char out[16]) const;
    void detach();
    void* node_ = nullptr;
    bool referenced_ = false;
    IStreamResourceListener* listener_ = nullptr;
    IFieldStreamServices* services_ = nullptr;
};

class MapBlockStream : public IWorldAlarmCallback, public IStreamResourceListener, public IShutterOpenCloseListner {
public:
    enum Flag : std::uint32_t {
        kInUse = 0x001,
        kStale = 0x002,
        kListed = 0x004,
        kWaiting = 0x008,
        kSetsHeld = 0x010,
        kInvertTarget = 0x020,
        kBlending = 0x040,
        kInvertRenderer = 0x080,
        kRederive = 0x100,
        kShutter = 0x200,
        kScheduledStart = 0x400,
    };
    static constexpr std::int64_t kInstantElapsed = kStreamInstantElapsed;

    void reset(IFieldStreamServices* services);
    // Reads the block's schedule and takes the light sets the loader loaded with it; false: the
    // block has no usable schedule (reported) and is not streamed.
    bool setup(const FixedName& defaultSchedule);
    std::int32_t findScheduleIndex(WorldTime time) const;
    void computeWindow(std::int32_t hour, std::int32_t slot, WorldTime from);
    void onAlarm(WorldTime time) override;
    void onSetLoaded(StreamResourceSet& set) override;
    void applyShutterState(std::int32_t lightSet, bool instant);
    void activate();
    void release();
    void step(std::int64_t frameTicks);
    void onShutterOpen(bool instant) override { applyShutterState(12, instant); }
    void onShutterClose(bool instant) override { applyShutterState(0, instant); }
    void onShutterFinish() override { elapsed_ = kInstantElapsed; }
    void onShutterBind(std::int32_t state) override;

    FixedName key{};
    FixedName schedule{};
    std::uint32_t flags = 0;
    std::int32_t location = -1;
    std::int32_t block = -1;
    std::int32_t count = 0;
    StreamScheduleEntry entries[kStreamScheduleMaxEntries];
    std::int32_t current = -1;
    StreamResourceSet sets[2];
    float value = 0.0f;
    StreamWindow window;
    std::int32_t curve = 0;
    void* blendTarget = nullptr;
    std::int64_t elapsed() const { return elapsed_; }
    // The light-set ids of the current and the next entry (-1 without one).
    std::int32_t currentLightSet() const;
    std::int32_t nextLightSet() const;

private:
    void chooseSets();
    // Elapsed frame ticks are kept in 64 bits: a 32-bit count would wrap after two hours of play.
    std::int64_t elapsed_ = 0;
    IFieldStreamServices* services_ = nullptr;
};

// The list of streamed blocks the background loader gets.
struct StreamBlockListEntry {
    std::int16_t location;
    std::int16_t block;
    std::int32_t marker;  // -1
    std::uint8_t currentLightSet;
    std::uint8_t nextLightSet;  // 255: none
    std::uint8_t rest[6];
};
struct StreamBlockList {
    StreamBlockListEntry entries[128];
    std::uint32_t reserved;
    std::int32_t count;
};
static_assert(sizeof(StreamBlockListEntry) == 16, "a block list entry is 16 bytes");
static_assert(offsetof(StreamBlockList, count) == 2052, "the count follows the entries and a word");

class FieldStreamManager : public IWorldTimeListener {
public:
    static constexpr std::int32_t kStreams = 128;
    static constexpr std::uint32_t kGuard = 0x54494D45;

    // Null services: the installed ones (setInstalledServices), else the absent ones.
    explicit FieldStreamManager(IFieldStreamServices* services = nullptr);
    ~FieldStreamManager() override;
    FieldStreamManager(const FieldStreamManager&) = delete;
    FieldStreamManager& operator=(const FieldStreamManager&) = delete;

    void updateMapSet(StreamBlockList* list, std::int32_t location, const FixedName& mapSet, bool releaseNow);
    void activateAll();
    void activateStream(std::int32_t location, std::int32_t block);
    void reloadBlendTargets();
    void reloadBlendTarget(std::int32_t location, std::int32_t block);
    void update(std::int64_t frameTicks);
    void registerTimeListener();
    void releaseAll();
    void refreshDefaultSchedule();
    MapBlockStream* findStream(std::int32_t location, std::int32_t block);
    MapBlockStream* findStreamByKey(const FixedName& key);
    static std::int32_t findBlockInList(const StreamBlockList* list, std::int32_t location, std::int32_t block);
    bool isStreaming() const;
    void setScheduledStart(bool on);
    void onTimeJump() override;

    // The services of a field whose loader and renderer exist (null: the installed ones, else
    // the absent ones); the streams in use are released first.
    void setServices(IFieldStreamServices* services);
    // The running game's services, taken by every manager made or reset with null afterwards
    // (null: none installed). Main thread, before the field starts.
    static void setInstalledServices(IFieldStreamServices* services);
    static IFieldStreamServices* installedServices();
    MapBlockStream& stream(std::int32_t index) { return streams_[index]; }
    const FixedName& defaultSchedule() const { return defaultSchedule_; }
    bool guardsIntact() const { return guardFront_ == kGuard && guardBack_ == kGuard; }

private:
    std::uint32_t guardFront_ = kGuard;
    MapBlockStream streams_[kStreams];
    FixedName defaultSchedule_{};
    std::uint32_t guardBack_ = kGuard;
    IFieldStreamServices* services_;
    bool listening_ = false;
};

}  // namespace vireo::field
