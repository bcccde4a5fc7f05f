// Decides, frame by frame, which placed sounds near the listener get their sound data loaded
// and started, and stops and releases those that fall out of range; placed sounds a field
// schedule governs are handed to it instead of being started here. Works through the layout
// proxy (owned), the resource storage and the asynchronous loader's sound commands. The one
// controller is installed process-wide; the scene data sheet drives its attribute and the
// re-application of the layout for a scene key.
#pragma once
#include <app/common/sound/layout/ILayoutProxy.h>

#include <Kiva/Engine/Sd/Driver/Sound/ISound.h>
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstdint>

namespace vireo::sound {
class ResourceStorage;
class ISoundLoadQueue;
class Listener;
namespace thread {
class LoadTicket;
}
}  // namespace vireo::sound

namespace vireo::sound::layout {

class LayoutController final : public Varn::Kiva::Engine::Sd::Driver::ISoundCallback,
                               public Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback {
public:
    static constexpr std::int32_t kRequestCapacity = 128;
    static constexpr std::int32_t kPlayingCapacity = 1024;

    // Without a proxy (the scene's own record, tools) nothing is loaded or played. None of
    // the four is required; the proxy is owned, the others must outlive the controller.
    LayoutController() : LayoutController(nullptr, nullptr, nullptr, nullptr) {}
    LayoutController(ILayoutProxy* proxy, ResourceStorage* storage, ISoundLoadQueue* loader, Listener* listener);
    ~LayoutController() override;
    LayoutController(const LayoutController&) = delete;
    LayoutController& operator=(const LayoutController&) = delete;

    void start(const FixedName& group);
    void setAreaName(const FixedName& name) { areaName_ = name; }
    void enable();
    void disable();
    void allowStarts();
    void suppressStarts();
    void setStopAll(bool flag) { stopAll_.store(flag ? 1 : 0); }
    // The asynchronous loader's sound command with its flush flag lets the controller work
    // while the main menu is open.
    void setRunUnderMenu() { runUnderMenu_.store(1); }
    std::int32_t getMask();
    void setMask(std::int32_t mask);
    void setExternalValue(float value);
    float getExternalValue();
    bool isPlaying(const FixedName& name);
    bool isRequested(const FixedName& name);
    bool playWithElapsed(const FixedName& name, std::int32_t elapsedMs, std::int32_t playCount, std::int32_t value);
    bool stopIfPlaying(const FixedName& name, std::int32_t fade);
    void update();
    // True when no request is left.
    bool stopEverything();
    void queryPlaying(const FixedName& name);

    void activateObstructionA(const FixedName& name);
    void activateObstructionB(const FixedName& name);
    void onBlockLoaded(std::int32_t map, std::int32_t block);
    void onBlockUnloaded(std::int32_t map, std::int32_t block);
    void setScheduleTag(const FixedName& name, std::int32_t tag);
    void clearScheduleTag(std::int32_t tag);

    // Raised by the loaders around a map set's load: no placed sound starts meanwhile.
    void setLoading(bool loading);
    // The loader's hook: sets the installed controller's loading flag (none: nothing).
    static void loadFlagHook(bool loading);

    // The driver's end of a sound the proxy accepted the controller for.
    void OnSoundEnd(std::int32_t id) override;
    void onSoundCallback();
    void Callback(std::int32_t objectId, std::int32_t functionNo, float* value) override;

    // For the sound root and tests.
    std::int32_t requestCount();
    std::int32_t playingCount();
    std::int32_t callbackCount() const { return callbackCount_.load(); }
    bool isEnabled();
    bool areStartsSuppressed();
    const FixedName& group() const { return group_; }
    const FixedName& areaName() const { return areaName_; }

    // The scene data sheet's view: the scene attribute the placed sounds follow is the area
    // name; re-applying the layout for a scene key asks the proxy which playing sounds wait
    // for the driver, and the controller is busy until the game (or a test) marks it idle.
    void setAttribute(const FixedName& attribute) { setAreaName(attribute); }
    const FixedName& getAttribute() const { return areaName_; }
    void applyLayout(const char* sceneKey);
    const FixedName& getAppliedKey() const { return appliedKey_; }
    int getApplyCount() const { return applyCount_; }
    bool isIdle() const { return idle_; }
    void setIdle(bool idle) { idle_ = idle; }

private:
    struct Request {
        thread::LoadTicket* ticket;
        std::uint32_t taskId;
        FixedName instance;
        FixedName group;
        FixedName resource;
        std::uint8_t done;
    };
    class Operator;

    void play_(const FixedName& name);
    void appendPlaying_(const FixedName& name, const char* function);
    void stopPlaced_(const FixedName& name);
    void release_(const FixedName& name);
    void requestLoad_(const FixedName& instance, const FixedName& group, const FixedName& resource);
    void processingLoadRequest_();
    void removeDoneRequests_();
    bool mustGo_(const FixedName& name, const Varn::Kiva::Engine::Math::Vector& position);
    void cull_();
    void startPending_();
    bool isNew_(const FixedName& name);
    bool isPlaying_(const FixedName& name) const;
    bool isRequested_(const FixedName& name) const;
    void listenerPosition_(Varn::Kiva::Engine::Math::Vector& out);

    plat::os::CriticalSection lock_;
    ILayoutProxy* proxy_;
    ResourceStorage* storage_;
    ISoundLoadQueue* loader_;
    Listener* listener_;
    Request requests_[kRequestCapacity];
    std::int32_t requestCount_ = 0;
    FixedName playing_[kPlayingCapacity];
    std::int32_t playingCount_ = 0;
    FixedName group_{};
    std::int32_t mask_ = 0;
    std::uint8_t enabled_ = 0;
    std::uint8_t startsSuppressed_ = 0;
    std::atomic<std::int32_t> callbackCount_{0};
    FixedName areaName_{};
    float externalValue_ = -1.0f;
    std::atomic<std::int32_t> stopAll_{0};
    std::atomic<std::int32_t> runUnderMenu_{0};

    FixedName appliedKey_{};
    int applyCount_ = 0;
    bool idle_ = true;
};

// The process-wide controller installed by the game; null while there is none.
LayoutController* getLayoutController();
void setLayoutController(LayoutController* controller);

}  // namespace vireo::sound::layout
