// The field's arbiter of background music: three layers ranked by index (0 the Durask
// ability's music, 1 battle, cutscene and script music, 2 the time-scheduled area music), each
// following its piece through load, play and cancel. The manager decides which layer is
// heard, keeps a lower layer paused under a higher one, and loads and unloads the banks of
// the "_bgm_script" group. The outgoing music is never cut while the incoming one loads.
// Music and banks go through FieldBgmSound, which the application installs. No lock: the
// callers run on the thread that drives the field.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

// The game sound's BGM manager and the loader's bank requests as the music layers use them.
class FieldBgmSound {
public:
    virtual ~FieldBgmSound() = default;
    virtual bool isLoaded(const FixedName& name) = 0;
    virtual void play(const FixedName& name, float fadeIn, float start) = 0;
    virtual void stop(const FixedName& name, float fade) = 0;
    virtual void pause(const FixedName& name, float fade) = 0;
    virtual void resume(const FixedName& name, float fade) = 0;
    virtual FixedName currentBgm() = 0;
    virtual float currentVolume() = 0;
    virtual void setCurrentVolume(float volume, float fade) = 0;
    // The loader's bank request in the group: load 1 loads, 0 unloads; its result.
    virtual std::int32_t requestBank(const FixedName& group, const FixedName& name, std::int32_t load,
                                     bool flag) = 0;
    // The loaded banks of the group, at most max names; their count.
    virtual std::int32_t loadedBanks(const FixedName& group, FixedName* out, std::int32_t max) = 0;
};

// The program's music sound; null (the default) makes every music operation do nothing and
// every bank read as not loaded, said once in the debug print.
void setFieldBgmSound(FieldBgmSound* sound);
FieldBgmSound* getFieldBgmSound();

class FieldBGMLayer {
public:
    enum State : std::uint32_t {
        STOP = 0,
        LOAD_WAIT = 1,
        LOAD_WAIT_AND_PLAY = 2,
        CANCEL_WAIT = 3,
        LOAD_CANCEL = 4,
        LOAD_MONITOR = 5,
        WAIT_PLAY = 6,
        PLAYING = 7,
        PAUSE = 8,
        REQUEST = 9,
        HANDLING = 10,
    };
    static constexpr float kLoadTimeOutSeconds = 10.0f;

    FieldBGMLayer() = default;
    virtual ~FieldBGMLayer() = default;

    // HANDLING when held and stopped, LOAD_CANCEL while a cancel is pending, else the raw state.
    std::uint32_t getState() const;
    const FixedName& getActiveRequest() const;
    void setState(std::uint32_t state);
    void requestChange(const FixedName& name, float fade);
    void reset();
    // 1 when a load of this layer timed out or a cancel ended by time-out.
    std::int32_t update(float seconds);

    static const char* stateName(std::uint32_t state);

    std::uint32_t m_state = STOP;
    FixedName m_bgmName{};
    FixedName m_cancelBgmName{};
    float m_volume = 1.0f;
    float m_timer = 0.0f;
    float m_fadeTime = 1.0f;
    std::uint8_t m_held = 0;
    std::uint8_t m_cancelPending = 0;
    std::uint8_t m_bankFlag = 0;

private:
    std::int32_t timeOut();
};

class FieldBGMPriorityManager {
public:
    enum Step : std::uint32_t {
        STEP_IDLE = 0,
        STEP_LOAD_WAIT = 1,
        STEP_CHANGE_LOAD_WAIT = 2,
        STEP_PLAY = 3,
        STEP_UNLOAD_REQ = 4,
        STEP_UNLOAD_REQ_AND_IDLE = 5,
    };
    static constexpr std::int32_t kLayerCount = 3;
    static constexpr std::int32_t kNoLayer = 3;
    static constexpr std::int32_t kMaxReleasedBanks = 6;

    FieldBGMPriorityManager();
    virtual ~FieldBGMPriorityManager();  // releaseAll
    FieldBGMPriorityManager(const FieldBGMPriorityManager&) = delete;
    FieldBGMPriorityManager& operator=(const FieldBGMPriorityManager&) = delete;

    // 0 started or queued, 1 parked as REQUEST, 2 already current or resumed. A layer outside
    // 0-2 is reported and changes nothing (1).
    std::int32_t requestPlay(const FixedName& name, float fadeIn, float fadeOut, std::int32_t playLayer);
    void requestStop(const FixedName& name, float fadeOut, float fadeIn, std::int32_t layer);
    void playFromCut(const FixedName& name, std::int32_t layer);
    void setStopData(const FixedName& name, std::int32_t layer);
    void pauseLayer(float fade, std::int32_t layer);
    void releaseCinema();
    void releaseResourceNotPlayLayer();
    void releaseAll();
    void reset();
    // The playing layer's volume becomes volume over fade seconds (nothing while no layer
    // plays).
    void restoreVolume(float volume, float fade);
    void update(std::uint32_t ticks);
    bool searchNext(const FixedName& name, float fadeOut, float fadeIn, std::int32_t layer);
    bool isPausedLower(const FixedName& name, std::int32_t layer) const;

    FixedName m_playBgm{};
    FixedName m_stopBgm{};
    std::int32_t m_playBgmLayer = kNoLayer;
    std::int32_t m_stopBgmLayer = kNoLayer;
    FieldBGMLayer m_layers[kLayerCount];
    std::uint32_t m_step = STEP_IDLE;
    float m_fadeOutTime = 0.0f;
    float m_fadeInTime = 0.0f;
    float m_stopTimer = 0.0f;
    std::uint32_t m_skipNextStop = 0;

private:
    bool heldAbove(std::int32_t layer) const;
    // The first layer from `from` downwards in PAUSE; -1 when none.
    std::int32_t firstPausedFrom(std::int32_t from) const;
    void volumeCheck(float fade);
    bool validLayer(std::int32_t layer, const char* operation) const;
    void keepOldMusicAfterTimeOut();
    void handOver(const FixedName& ending, const FixedName& next, float fadeIn, float fadeOut, const char* line);
};

}  // namespace vireo::field
