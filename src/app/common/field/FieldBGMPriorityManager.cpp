/*
 * Decides which music sounds when several sources ask at once: each request names a layer, and the
 * lower layer number wins. requestPlay, requestStop and the cut calls change the layers' states
 * and the shared m_playBgm, m_stopBgm, m_playBgmLayer and m_step. update() then moves these on
 * when a bank has loaded or a fade has run out. A layer that loses its turn stays paused or parked
 * as a request, and searchNext hands the music back to it when the layer above ends. Sound calls
 * go through the pointer given to setFieldBgmSound; while it is null nothing loads or plays.
 */
#include "FieldBGMPriorityManager.h"

#include "FieldApiFrame.h"

#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::field {
namespace {

constexpr std::uint32_t kRoleRequest = 23;
constexpr std::uint32_t kRoleSoundData = 36;
// A flag bit that is combined with a role: kHighlight | kRoleRequest gives 0x8000 | 23 = 0x8017.
constexpr std::uint32_t kHighlight = 0x8000;
// update() gets its time in ticks: 5,000 ticks are 5,000 / 300,000 = 1/60 of a second.
constexpr float kTicksPerSecond = 300000.0f;

// Borrowed, nothing here deletes it. The manager's destructor still calls through it, so the sound
// has to live longer than the manager or be replaced by null first.
FieldBgmSound* gSound = nullptr;

// Built on the first call, so it does not depend on the order of static initialisation. Loads,
// unloads and the bank listing use this one group, which is how releaseResourceNotPlayLayer finds
// the banks requested here.
const FixedName& group() {
    static const FixedName kGroup = FixedName::fromText("_bgm_script");
    return kGroup;
}

// A name as text: names of 16 characters carry no terminator of their own.
struct Text {
    // One byte longer than a name and filled with zeros, so the copied characters end with a
    // terminator even when the name fills its whole field.
    char s[FixedName::kSize + 1] = {};
    // Used as a temporary in print calls: the buffer lives until the end of that full expression,
    // so .s must not be kept beyond it.
    explicit Text(const FixedName& name) { std::memcpy(s, name.chars, FixedName::kSize); }
};

// Callers must test the result for null. The helpers below then fall back to "not loaded", an
// empty name or 0.
FieldBgmSound* sound() {
    if (!gSound) api::sayAbsentOnce("the music sound (music is neither played nor loaded)");
    return gSound;
}

// Also false while there is no sound: a requested load then never completes and ends in timeOut().
bool loaded(const FixedName& name) {
    FieldBgmSound* s = sound();
    return s && s->isLoaded(name);
}
void play(const FixedName& name, float fade) {
    if (FieldBgmSound* s = sound()) s->play(name, fade, 0.0f);
}
void stop(const FixedName& name, float fade) {
    if (FieldBgmSound* s = sound()) s->stop(name, fade);
}
// For names that may be empty, such as m_stopBgm when nothing is waiting to stop.
void stopIfNamed(const FixedName& name, float fade) {
    if (!name.isEmpty()) stop(name, fade);
}
void pause(const FixedName& name, float fade) {
    if (FieldBgmSound* s = sound()) s->pause(name, fade);
}
void resume(const FixedName& name, float fade) {
    if (FieldBgmSound* s = sound()) s->resume(name, fade);
}
FixedName current() {
    FieldBgmSound* s = sound();
    return s ? s->currentBgm() : FixedName{};
}
// The third argument of requestBank is 1 to load and 0 to unload, as in unloadRequest below. The
// call only starts the load; the end of it is seen by polling loaded().
std::int32_t loadRequest(const FixedName& name, bool flag) {
    FieldBgmSound* s = sound();
    return s ? s->requestBank(group(), name, 1, flag) : 0;
}
std::int32_t unloadRequest(const FixedName& name) {
    FieldBgmSound* s = sound();
    return s ? s->requestBank(group(), name, 0, false) : 0;
}

}  // namespace

void setFieldBgmSound(FieldBgmSound* s) { gSound = s; }
FieldBgmSound* getFieldBgmSound() { return gSound; }

// ---- FieldBGMLayer ----

std::uint32_t FieldBGMLayer::getState() const {
    // A held layer without music does not count as free: it answers HANDLING instead of STOP. The
    // test comes before the cancel test, so it wins over a pending cancel too.
    if (m_held && m_state == STOP) return HANDLING;
    // Hides m_state until the cancelled load is dealt with. m_state may meanwhile already be
    // LOAD_WAIT for the next music.
    if (m_cancelPending) return LOAD_CANCEL;
    return m_state;
}

// During a cancel this is the music being dropped, not the one that follows it in m_bgmName.
const FixedName& FieldBGMLayer::getActiveRequest() const {
    return getState() == LOAD_CANCEL ? m_cancelBgmName : m_bgmName;
}

// Changes state together with what belongs to it: STOP forgets the music, a load wait restarts the
// time-out, PAUSE gives up the hold. m_cancelPending survives a change to STOP, so a cancelled
// load is still unloaded by update().
void FieldBGMLayer::setState(std::uint32_t state) {
    m_state = state;
    switch (state) {
        case STOP:
            m_bgmName = FixedName{};
            break;
        case LOAD_WAIT:
        case LOAD_WAIT_AND_PLAY:
            m_timer = 0.0f;
            break;
        case LOAD_CANCEL:
            // The name moves to m_cancelBgmName and m_state becomes STOP, which leaves m_bgmName
            // and m_state free for a new request. From here getState() reports the cancel through
            // m_cancelPending.
            m_cancelBgmName = m_bgmName;
            m_bgmName = FixedName{};
            m_state = STOP;
            m_cancelPending = 1;
            break;
        case PAUSE:
            m_held = 0;
            break;
        default:
            break;
    }
}

// Replaces the music of a layer that goes on playing: the old name is kept so that update() can
// stop it when the new one has loaded, and unload it after the fade.
void FieldBGMLayer::requestChange(const FixedName& name, float fade) {
    m_cancelBgmName = m_bgmName;
    m_bgmName = name;
    setState(LOAD_WAIT_AND_PLAY);
    m_fadeTime = fade;
}

void FieldBGMLayer::reset() {
    m_state = STOP;
    m_bgmName = FixedName{};
    m_cancelBgmName = FixedName{};
    m_volume = 1.0f;
    m_timer = 0.0f;
    m_fadeTime = 1.0f;
    m_held = 0;
    m_cancelPending = 0;
}

// Returns 1 so that the manager's update() can go back to the earlier music. The name is printed
// before it is cleared.
std::int32_t FieldBGMLayer::timeOut() {
    m_timer = 0.0f;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundData,
                     "リクエストされた曲（%s）の読み込みがタイムアウトしました。曲の指定（大文字小文字に注意!）が間違ってるか、"
                     "データのアップし忘れとか確認してください。",
                     Text(m_bgmName).s);
    m_state = STOP;
    m_bgmName = FixedName{};
    return 1;
}

// Advances this layer's own waiting; returns 1 when a load or a cancel ran past
// kLoadTimeOutSeconds, else 0. The switch uses getState(), so a pending cancel is handled before
// the state stored in m_state.
std::int32_t FieldBGMLayer::update(float seconds) {
    switch (getState()) {
        case LOAD_WAIT:
            m_timer += seconds;
            if (m_timer > kLoadTimeOutSeconds) return timeOut();
            return 0;
        case LOAD_WAIT_AND_PLAY:
            m_timer += seconds;
            if (m_timer > kLoadTimeOutSeconds) return timeOut();
            if (loaded(m_bgmName)) {
                // The old music stops only now, with its successor loaded, so there is no silence
                // during the load.
                stopIfNamed(m_cancelBgmName, m_fadeTime);
                play(m_bgmName, m_fadeTime);
                debugPrintf("[BGMLayer]  stop request:%s(FieldBGMLayer::update::LOAD_WAIT_AND_PLAY)\n",
                            Text(m_cancelBgmName).s);
                setState(CANCEL_WAIT);
                m_timer = 0.0f;
            }
            return 0;
        case CANCEL_WAIT:
            // Counts the fade-out. Unloading the old bank earlier would take it away while it is
            // still fading.
            m_timer += seconds;
            if (m_timer > m_fadeTime) {
                setState(PLAYING);
                const std::int32_t r = unloadRequest(m_cancelBgmName);
                debugPrintf("[BGMLayer]  unload request:%s(%d)(FieldBGMLayer::update::CANCEL_WAIT)\n",
                            Text(m_cancelBgmName).s, r);
                m_cancelBgmName = FixedName{};
            }
            return 0;
        // A cancelled load is first allowed to finish: its bank is unloaded when loaded() reports
        // it. Only then, or after the time-out, is the load of a music requested meanwhile
        // started.
        case LOAD_CANCEL: {
            std::int32_t result = 0;
            m_timer += seconds;
            if (m_timer > kLoadTimeOutSeconds) {
                m_timer = 0.0f;
                m_cancelBgmName = FixedName{};
                m_cancelPending = 0;
                result = 1;
                // LOAD_WAIT here means that a new request arrived during the cancel. requestPlay
                // left its load to this place.
                if (m_state == LOAD_WAIT) {
                    if (loaded(m_bgmName)) {
                        debugPrintf("[BGMLayer] already load :%s(FieldBGMLayer::update::LOAD_CANCEL::1)\n", Text(m_bgmName).s);
                    } else {
                        loadRequest(m_bgmName, m_bankFlag != 0);
                        debugPrintf("[BGMLayer]  load request:%s(FieldBGMLayer::update::LOAD_CANCEL::1)\n", Text(m_bgmName).s);
                    }
                }
            }
            if (!m_cancelBgmName.isEmpty() && loaded(m_cancelBgmName)) {
                const std::int32_t r = unloadRequest(m_cancelBgmName);
                debugPrintf("[BGMLayer]  unload request:%s(%d)(FieldBGMLayer::update::LOAD_CANCEL::2)\n",
                            Text(m_cancelBgmName).s, r);
                m_cancelBgmName = FixedName{};
                m_cancelPending = 0;
                if (m_state == LOAD_WAIT) {
                    if (loaded(m_bgmName)) {
                        debugPrintf("[BGMLayer] already load :%s(FieldBGMLayer::update::LOAD_CANCEL::2)\n", Text(m_bgmName).s);
                        m_state = PAUSE;
                    } else {
                        loadRequest(m_bgmName, m_bankFlag != 0);
                        debugPrintf("[BGMLayer]  load request:%s(FieldBGMLayer::update::LOAD_CANCEL::2)\n", Text(m_bgmName).s);
                    }
                }
            }
            return result;
        }
        case LOAD_MONITOR:
            m_timer += seconds;
            if (m_timer > kLoadTimeOutSeconds) return timeOut();
            // Loaded, but not played: the layer stays in WAIT_PLAY until searchNext chooses it.
            if (loaded(m_bgmName)) setState(WAIT_PLAY);
            return 0;
        default:
            return 0;
    }
}

const char* FieldBGMLayer::stateName(std::uint32_t state) {
    // Indexed by the state value, so the order must match the state constants, with HANDLING as
    // the last one. A larger value gives an empty text.
    static const char* const kNames[] = {"stop",         "load wait", "load wait & play", "cancel wait",
                                         "load cancel",  "load monitor", "wait play",     "playing",
                                         "pause",        "request",   "Handling"};
    return state <= HANDLING ? kNames[state] : "";
}

// ---- FieldBGMPriorityManager ----

FieldBGMPriorityManager::FieldBGMPriorityManager() { reset(); }

// Stops and unloads what the layers play or have paused, so the music does not outlive its
// manager.
FieldBGMPriorityManager::~FieldBGMPriorityManager() { releaseAll(); }

// Clears the bookkeeping only and makes no sound call; music that is sounding goes on.
void FieldBGMPriorityManager::reset() {
    m_playBgm = FixedName{};
    m_stopBgm = FixedName{};
    m_playBgmLayer = kNoLayer;
    m_stopBgmLayer = kNoLayer;
    m_step = STEP_IDLE;
    m_fadeOutTime = m_fadeInTime = m_stopTimer = 0.0f;
    m_skipNextStop = 0;
    for (std::int32_t i = 0; i < kLayerCount; ++i) {
        m_layers[i].reset();
        // FieldBGMLayer::reset does not touch m_bankFlag, so it is set here. The value for layer 2
        // matches the L == 2 flag that requestPlay passes for its loads.
        m_layers[i].m_bankFlag = i == 2 ? 1 : 0;
    }
}

// Reports a layer outside 0 to kLayerCount - 1 together with the name of the calling operation;
// the callers then return without changes.
bool FieldBGMPriorityManager::validLayer(std::int32_t layer, const char* operation) const {
    if (layer >= 0 && layer < kLayerCount) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleRequest, "指定されたレイヤー(%d)はありません。(%s)", layer,
                     operation);
    return false;
}

// Looks only at smaller layer numbers, not at the layer itself, so layer 0 is never blocked by a
// hold.
bool FieldBGMPriorityManager::heldAbove(std::int32_t layer) const {
    for (std::int32_t i = 0; i < layer && i < kLayerCount; ++i)
        if (m_layers[i].m_held) return true;
    return false;
}

// Includes the layer from itself, unlike isPausedLower, which begins one below. Returns -1 when
// none is paused.
std::int32_t FieldBGMPriorityManager::firstPausedFrom(std::int32_t from) const {
    for (std::int32_t i = from < 0 ? 0 : from; i < kLayerCount; ++i)
        if (m_layers[i].getState() == FieldBGMLayer::PAUSE) return i;
    return -1;
}

// Tells whether a lower layer has the same music paused. Such music must not be stopped or
// unloaded, because that layer will resume it.
bool FieldBGMPriorityManager::isPausedLower(const FixedName& name, std::int32_t layer) const {
    for (std::int32_t i = layer + 1; i < kLayerCount; ++i)
        if (i >= 0 && m_layers[i].getState() == FieldBGMLayer::PAUSE && m_layers[i].getActiveRequest() == name)
            return true;
    return false;
}

// Brings the sound to the volume of the current layer. It does nothing without a current layer and
// makes no call when the volume already agrees, so no needless fade starts.
void FieldBGMPriorityManager::volumeCheck(float fade) {
    FieldBgmSound* s = sound();
    if (!s || m_playBgmLayer < 0 || m_playBgmLayer >= kLayerCount) return;
    const float volume = m_layers[m_playBgmLayer].m_volume;
    if (s->currentVolume() != volume) s->setCurrentVolume(volume, fade);
}

// The volume is stored in the layer as well, so later volumeCheck calls keep it.
void FieldBGMPriorityManager::restoreVolume(float volume, float fade) {
    if (m_playBgmLayer < 0 || m_playBgmLayer >= kLayerCount) return;
    m_layers[m_playBgmLayer].m_volume = volume;
    volumeCheck(fade);
}

// A load timed out: the music before it plays on (it was never stopped or paused).
void FieldBGMPriorityManager::keepOldMusicAfterTimeOut() {
    // Nothing was to be stopped, so the failed music came in above another layer. Example: A plays
    // on layer 2, B is requested on layer 1 and times out. Layer 2 was only marked PAUSE, so it
    // goes back to PLAYING and A is m_playBgm again.
    if (m_stopBgm.isEmpty()) {
        const std::int32_t j = m_playBgmLayer < kLayerCount ? firstPausedFrom(m_playBgmLayer) : -1;
        if (j >= 0) {
            m_layers[j].setState(FieldBGMLayer::PLAYING);
            m_playBgm = m_layers[j].getActiveRequest();
            m_playBgmLayer = j;
            m_step = STEP_PLAY;
        }
        m_stopBgmLayer = kNoLayer;
        return;
    }
    m_playBgm = m_stopBgm;
    m_stopBgm = FixedName{};
    // A failed change on the same layer: timeOut() left the layer in STOP with an empty name, so
    // both the state and the old name are put back.
    if (m_playBgmLayer < kLayerCount) {
        m_layers[m_playBgmLayer].setState(FieldBGMLayer::PLAYING);
        m_layers[m_playBgmLayer].m_bgmName = m_playBgm;
    }
    m_step = STEP_PLAY;
    m_stopBgmLayer = kNoLayer;
}

// Runs the layers first and then the step of the manager, so a time-out found by a layer is
// handled in the same call.
void FieldBGMPriorityManager::update(std::uint32_t ticks) {
    const float seconds = float(ticks) / kTicksPerSecond;
    bool timedOut = false;
    // layer.update() stands to the left of ||, so it runs for every layer even after one has timed
    // out.
    for (FieldBGMLayer& layer : m_layers) timedOut = layer.update(seconds) != 0 || timedOut;
    const bool hasLayer = m_playBgmLayer >= 0 && m_playBgmLayer < kLayerCount;

    switch (m_step) {
        case STEP_LOAD_WAIT:
            if (loaded(m_playBgm)) {
                // With nothing to stop, the new music covers a lower layer. requestPlay already
                // marked that layer PAUSE but left its music sounding during the load; its sound
                // is paused here.
                if (m_stopBgm.isEmpty()) {
                    if (m_playBgmLayer == 1 || m_playBgmLayer == 2) {
                        const std::int32_t j = firstPausedFrom(m_playBgmLayer);
                        if (j >= 0) pause(m_layers[j].getActiveRequest(), m_fadeOutTime);
                    }
                    m_stopBgmLayer = kNoLayer;
                    m_step = STEP_PLAY;
                } else {
                    // When m_skipNextStop is set, neither the stop nor the restart of the timer
                    // happens, so m_stopTimer goes on from its present value. The flag serves once
                    // and is then cleared.
                    if (!m_skipNextStop) {
                        stop(m_stopBgm, m_fadeOutTime);
                        debugPrintf("[BGMLayer]  stop request:%s(update::STEP_LOAD_WAIT)\n", Text(m_stopBgm).s);
                        m_stopTimer = 0.0f;
                    }
                    m_skipNextStop = 0;
                    m_step = STEP_UNLOAD_REQ;
                }
                // Music that already sounds is not started again from its beginning.
                if (current() != m_playBgm) play(m_playBgm, m_fadeInTime);
                if (hasLayer) m_layers[m_playBgmLayer].setState(FieldBGMLayer::PLAYING);
                debugPrintf("[BGMLayer]  play request:%s(%d)(update::STEP_LOAD_WAIT)\n", Text(m_playBgm).s, m_playBgmLayer);
                volumeCheck(m_fadeInTime);
            } else if (timedOut) {
                keepOldMusicAfterTimeOut();
            }
            break;
        case STEP_CHANGE_LOAD_WAIT:
            if (loaded(m_playBgm)) {
                if (m_stopBgm.isEmpty())
                    reportDebugError(nullptr, __FILE__, __LINE__, kRoleRequest, "STOP待ちしてるのにSTOPするBGM名が空です。");
                if (hasLayer) m_layers[m_playBgmLayer].setState(FieldBGMLayer::PLAYING);
                if (!m_skipNextStop) {
                    stopIfNamed(m_stopBgm, m_fadeOutTime);
                    debugPrintf("[BGMLayer]  stop request:%s- play change\n", Text(m_stopBgm).s);
                    m_stopTimer = 0.0f;
                }
                m_step = STEP_UNLOAD_REQ;
                play(m_playBgm, m_fadeInTime);
                debugPrintf("[BGMLayer]  play request:%s(%d)- play change\n", Text(m_playBgm).s, m_playBgmLayer);
                volumeCheck(m_fadeInTime);
                if (hasLayer && !m_layers[m_playBgmLayer].m_cancelBgmName.isEmpty()) {
                    stop(m_stopBgm, m_fadeOutTime);
                    debugPrintf("[BGMLayer]  stop request:%s- play change(playLayer)\n", Text(m_stopBgm).s);
                }
            } else if (timedOut) {
                keepOldMusicAfterTimeOut();
            }
            break;
        // Waits for the fade-out before unloading. With m_fadeOutTime 1.0 and 5,000 ticks per call
        // that is about 60 calls. The two steps differ only in the end: go on playing, or become
        // idle with no m_playBgm.
        case STEP_UNLOAD_REQ:
        case STEP_UNLOAD_REQ_AND_IDLE:
            m_stopTimer += seconds;
            if (m_stopTimer >= m_fadeOutTime) {
                // Looks at layers 2 and below. If one of them has this music paused, its bank must
                // stay for the later resume.
                if (!isPausedLower(m_stopBgm, 1)) {
                    const std::int32_t r = unloadRequest(m_stopBgm);
                    debugPrintf("[BGMLayer]  unload request:%s(%d)(update::STEP_UNLOAD_REQ)\n", Text(m_stopBgm).s, r);
                }
                m_stopBgm = FixedName{};
                m_skipNextStop = 0;
                if (m_step == STEP_UNLOAD_REQ) {
                    m_step = STEP_PLAY;
                } else {
                    m_step = STEP_IDLE;
                    m_playBgm = FixedName{};
                }
                m_stopBgmLayer = kNoLayer;
            }
            break;
        default:
            break;
    }
}

// Returns 0 when the request was started or a change begun, 1 when it was parked or the layer is
// invalid, and 2 when that music is already the one in play. Note the order of the fades: fadeIn
// comes first here, but fadeOut comes first in requestStop and searchNext.
std::int32_t FieldBGMPriorityManager::requestPlay(const FixedName& name, float fadeIn, float fadeOut, std::int32_t L) {
    if (!validLayer(L, "requestPlay")) return 1;
    const std::int32_t P = m_playBgmLayer;
    FieldBGMLayer& layer = m_layers[L];

    // 1. A layer above is held: park the request.
    if (heldAbove(L)) {
        const std::uint32_t state = layer.getState();
        if (state == FieldBGMLayer::PLAYING && L != P)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleRequest, "指定されたレイヤーが管理中じゃないのに処理しようとしています。");
        const FixedName active = layer.getActiveRequest();
        const bool playing = state == FieldBGMLayer::PLAYING;
        // The layer's former music gives way to the parked one, so it is stopped and unloaded at
        // once. It is spared when it is the paused current music or when a lower layer has it
        // paused.
        if ((playing || (state == FieldBGMLayer::PAUSE && active != m_playBgm)) && !isPausedLower(active, L)) {
            stopIfNamed(active, 0.0f);
            debugPrintf(playing ? "[BGMLayer]  stop request:%s- upper layer handling(PLAYING)\n"
                                : "[BGMLayer]  stop request:%s- upper layer handling(PAUSE)\n",
                        Text(active).s);
            const std::int32_t r = unloadRequest(active);
            debugPrintf(playing ? "[BGMLayer]  unload request:%s(%d)- upper layer handling(PLAYING)\n"
                                : "[BGMLayer]  unload request:%s(%d)- upper layer handling(PAUSE)\n",
                        Text(active).s, r);
        }
        layer.m_bgmName = name;
        // A REQUEST has no load running. searchNext loads and plays it when the turn comes to this
        // layer.
        layer.setState(FieldBGMLayer::REQUEST);
        m_fadeInTime = fadeIn;
        if (!m_skipNextStop) m_fadeOutTime = fadeOut;
        return 1;
    }

    // 2. An unload is pending.
    if (m_step == STEP_UNLOAD_REQ || m_step == STEP_UNLOAD_REQ_AND_IDLE) {
        if (name == m_stopBgm && m_step == STEP_UNLOAD_REQ_AND_IDLE) {
            // The music just stopped is wanted again: it is still loaded.
            const FixedName previous = m_playBgm;
            // No load is needed: the music is started again with its fade-in and the pending
            // unload is dropped by clearing m_stopBgm.
            m_fadeInTime = fadeIn;
            m_playBgmLayer = L;
            m_fadeOutTime = fadeOut;
            layer.m_bgmName = name;
            layer.setState(FieldBGMLayer::PLAYING);
            play(name, m_fadeInTime);
            debugPrintf("[BGMLayer]  play request:%s(%d)- for cancel\n", Text(previous).s, L);
            m_step = STEP_PLAY;
            m_stopBgm = FixedName{};
            m_playBgm = name;
            m_stopBgmLayer = kNoLayer;
            return 0;
        }
        // m_stopBgm can hold only one name. A music still waiting there must be unloaded now, or
        // the new request would overwrite it and its bank would stay loaded.
        if (name != m_stopBgm && !isPausedLower(m_stopBgm, 1)) {
            if (L == P && m_step == STEP_UNLOAD_REQ && layer.getState() == FieldBGMLayer::PLAYING &&
                layer.getActiveRequest() != m_stopBgm) {
                // Three musics meet: A fades out, B plays, C is requested on the same layer. B is
                // stopped and unloaded at once and A becomes m_playBgm; the same-layer change
                // below then moves A to m_stopBgm, to be stopped when C sounds.
                stopIfNamed(m_playBgm, 0.0f);
                const std::int32_t r = unloadRequest(m_playBgm);
                debugPrintf("[BGMLayer]  unload request:%s(%d)(即時停止 now playing）\n", Text(m_stopBgm).s, r);
                m_playBgm = m_stopBgm;
                reportDebugError(nullptr, __FILE__, __LINE__, kHighlight | kRoleRequest,
                                 "シネマ明けにFieldから複数Playが来た感じ。ヴェルナかガルーン騎乗バトル明け、宿屋とか。"
                                 "通常時にこの文を見たら、状況を教えてください。");
            } else {
                stopIfNamed(m_stopBgm, 0.0f);
                const std::int32_t r = unloadRequest(m_stopBgm);
                debugPrintf("[BGMLayer]  unload request:%s(%d)(そくじ停止）\n", Text(m_stopBgm).s, r);
                m_skipNextStop = 0;
                m_stopBgmLayer = kNoLayer;
            }
        }
        // Also reached when name is the music that is fading out, or when a lower layer has it
        // paused. Clearing m_stopBgm then drops the unload and keeps the bank.
        m_stopBgm = FixedName{};
    }

    // 3.
    const std::uint32_t saved = m_step;
    // The default result. The branches below set another step or put saved back when an earlier
    // load must still be waited for.
    m_step = STEP_PLAY;

    // 4. Above the current layer, or nothing plays.
    if (L < P) {
        if (P != kNoLayer) {
            FieldBGMLayer& top = m_layers[P];
            switch (top.getState()) {
                case FieldBGMLayer::LOAD_WAIT:
                    // The load of the covered layer goes on but will not start the music by
                    // itself. The timer is not restarted, so the time-out still counts from the
                    // first request.
                    top.setState(FieldBGMLayer::LOAD_MONITOR);
                    break;
                case FieldBGMLayer::LOAD_CANCEL:
                case FieldBGMLayer::REQUEST:
                    break;
                case FieldBGMLayer::PAUSE:
                    // The wanted music is the paused current one: it is resumed and merely changes
                    // its layer, with no load.
                    if (name == m_playBgm) {
                        resume(name, fadeIn);
                        layer.setState(FieldBGMLayer::PLAYING);
                        m_playBgmLayer = L;
                        return 2;
                    }
                    break;
                default:
                    // Only the state changes here; the sound is paused when the new music starts.
                    // Layer 0 leaves the layer below it in PLAYING.
                    if (L != 0) top.setState(FieldBGMLayer::PAUSE);
                    break;
            }
        }
        m_fadeInTime = fadeIn;
        m_fadeOutTime = fadeOut;
        if (L != 0) m_stopBgmLayer = P;
        m_playBgmLayer = L;
        layer.m_bgmName = name;
        m_playBgm = name;
        if (loaded(name)) {
            layer.setState(FieldBGMLayer::PLAYING);
            debugPrintf("[BGMLayer] already load :%s(playLayer < m_playBgmLayer)\n", Text(name).s);
            if (current() != m_playBgm) play(m_playBgm, m_fadeInTime);
            // An earlier change had not yet stopped its old music. Example: A plays on layer 2, B
            // is loading there, and C, already loaded, is requested on layer 1. A is stopped now
            // and unloaded after its fade.
            if (saved == STEP_LOAD_WAIT && !m_stopBgm.isEmpty()) {
                stop(m_stopBgm, m_fadeOutTime);
                debugPrintf("[BGMLayer]  stop request:%s(playLayer < m_playBgmLayer)\n", Text(m_stopBgm).s);
                m_step = STEP_UNLOAD_REQ;
                m_stopTimer = 0.0f;
            }
            if (m_stopBgm.isEmpty() && L != 0) {
                // Pauses the sound of the layer marked PAUSE above, unless it has the very music
                // that was just started.
                const std::int32_t j = firstPausedFrom(L);
                if (j >= 0 && m_layers[j].getActiveRequest() != m_playBgm)
                    pause(m_layers[j].getActiveRequest(), m_fadeOutTime);
            }
            return 0;
        }
        loadRequest(name, L == 2 || (L == 1 && m_layers[1].m_held));
        debugPrintf("[BGMLayer]  load request:%s(%d)(playLayer < m_playBgmLayer)\n", Text(name).s, L);
        // On layer 0 the layer's own update() also starts the music when it has loaded; on other
        // layers that is left to the manager's STEP_LOAD_WAIT.
        layer.setState(L == 0 ? FieldBGMLayer::LOAD_WAIT_AND_PLAY : FieldBGMLayer::LOAD_WAIT);
        m_step = STEP_LOAD_WAIT;
        return 0;
    }

    // 5. A change on the current layer.
    if (L == P) {
        // The same music again changes nothing; if it is still loading, the wait goes on.
        if (name == m_playBgm) {
            if (saved == STEP_LOAD_WAIT) m_step = saved;
            return 2;
        }
        const std::uint32_t state = layer.getState();
        // A music that is still loading has never sounded, so it is cancelled and m_stopBgm keeps
        // the one that is heard. Example: A plays, B is loading, C is requested: B is cancelled
        // and A is stopped once C has loaded.
        if (state == FieldBGMLayer::LOAD_WAIT) {
            layer.setState(FieldBGMLayer::LOAD_CANCEL);
        } else if (state != FieldBGMLayer::LOAD_CANCEL) {
            m_stopBgm = m_playBgm;
        }
        m_stopBgmLayer = P;
        m_playBgm = name;
        m_fadeInTime = fadeIn;
        m_fadeOutTime = fadeOut;
        layer.m_bgmName = name;
        // A lower layer has this music paused, so it is loaded already and continues from there
        // instead of being started anew.
        if (isPausedLower(name, L)) {
            resume(name, fadeIn);
            stopIfNamed(m_stopBgm, m_fadeOutTime);
            debugPrintf("[BGMLayer]  stop request:%s- same layer change(playLayer == m_playBgmLayer\n", Text(m_stopBgm).s);
            m_step = STEP_UNLOAD_REQ;
            m_stopTimer = 0.0f;
            layer.setState(FieldBGMLayer::PLAYING);
            return 0;
        }
        // With m_stopBgm empty, update() takes its pausing branch for the old music.
        if (!m_stopBgm.isEmpty() && isPausedLower(m_stopBgm, L)) {
            // The old music stays paused there instead of being stopped.
            m_stopBgm = FixedName{};
            m_stopBgmLayer = kNoLayer;
        }
        // During a cancel no load is requested here; the layer's update() does so after dropping
        // the cancelled one.
        if (layer.getState() != FieldBGMLayer::LOAD_CANCEL) {
            if (loaded(name)) {
                debugPrintf("[BGMLayer] already load :%s(playLayer == m_playBgmLayer)\n", Text(name).s);
            } else {
                loadRequest(name, L == 2);
                debugPrintf("[BGMLayer]  load request:%s(%d)(playLayer == m_playBgmLayer)\n", Text(name).s, L);
            }
        }
        // If a cancel is pending, this sets only m_state. getState() goes on answering LOAD_CANCEL
        // until the old load is done with.
        layer.setState(FieldBGMLayer::LOAD_WAIT);
        m_step = STEP_LOAD_WAIT;
        return 0;
    }

    // 6. Below the current layer: a higher layer plays. A load the current layer waits for
    // goes on waiting (the request here concerns only the lower layer).
    const bool pendingLoad = saved == STEP_LOAD_WAIT || saved == STEP_CHANGE_LOAD_WAIT;
    const std::uint32_t state = layer.getState();
    // A lower layer can be PLAYING because layer 0 does not pause what is below it. The layer then
    // makes the change itself, and m_playBgm stays with the upper layer.
    if (state == FieldBGMLayer::PLAYING) {
        if (layer.getActiveRequest() == name) {
            if (pendingLoad) m_step = saved;
            return 2;
        }
        m_fadeInTime = fadeIn;
        m_fadeOutTime = fadeOut;
        layer.requestChange(name, fadeIn);
        loadRequest(name, L == 2);
        debugPrintf("[BGMLayer]  load request:%s(%d)(playLayer > m_playBgmLayer)\n", Text(name).s, L);
        if (pendingLoad) m_step = saved;
        return 0;
    }
    if (state == FieldBGMLayer::PAUSE && !isPausedLower(layer.getActiveRequest(), L)) {
        const FixedName active = layer.getActiveRequest();
        // Before the paused music is dropped, the layers above are searched for it: stopping it by
        // name would silence it there as well.
        bool playedAbove = false;
        for (std::int32_t k = 0; k < L; ++k)
            playedAbove = playedAbove || (m_layers[k].getState() == FieldBGMLayer::PLAYING &&
                                          m_layers[k].getActiveRequest() == active);
        if (!playedAbove) {
            stopIfNamed(active, 0.0f);
            debugPrintf("[BGMLayer]  stop request:%s- upper layer playing\n", Text(active).s);
            const std::int32_t r = unloadRequest(active);
            debugPrintf("[BGMLayer]  unload request:%s(%d)(playLayer > m_playBgmLayer)\n", Text(active).s, r);
        }
    }
    if (pendingLoad) m_step = saved;
    layer.m_bgmName = name;
    // Parked until the layers above end and searchNext reaches this one.
    layer.setState(FieldBGMLayer::REQUEST);
    m_fadeInTime = fadeIn;
    m_fadeOutTime = fadeOut;
    return 1;
}

// The next layer's music sounds: the ending music fades out and is unloaded after the fade.
void FieldBGMPriorityManager::handOver(const FixedName& ending, const FixedName& next, float fadeIn, float fadeOut,
                                       const char* line) {
    // m_playBgmLayer must already be the new layer, since volumeCheck takes the volume from there.
    volumeCheck(fadeIn);
    stopIfNamed(ending, fadeOut);
    debugPrintf(line, Text(ending).s);
    m_stopBgm = ending;
    m_stopTimer = 0.0f;
    m_fadeInTime = fadeIn;
    m_fadeOutTime = fadeOut;
    m_step = STEP_UNLOAD_REQ;
    m_playBgm = next;
}

// Passes the music from layer L to the nearest lower layer that has something to play. Returns
// false, with nothing changed, when L is invalid, a layer above is held or no such layer exists;
// the caller then has to end the music itself. If both layers have the same music, it simply plays
// on under the new layer.
bool FieldBGMPriorityManager::searchNext(const FixedName& name, float fadeOut, float fadeIn, std::int32_t L) {
    if (L < 0 || L >= kLayerCount || heldAbove(L)) return false;
    // The search goes from L + 1 upward and takes the first match. Layers that are stopped, held
    // without music, in a load wait of their own or cancelling are passed over.
    std::int32_t J = -1;
    for (std::int32_t j = L + 1; j < kLayerCount && J < 0; ++j) {
        switch (m_layers[j].getState()) {
            case FieldBGMLayer::LOAD_MONITOR:
            case FieldBGMLayer::WAIT_PLAY:
            case FieldBGMLayer::PLAYING:
            case FieldBGMLayer::PAUSE:
            case FieldBGMLayer::REQUEST:
                J = j;
                break;
            default:
                break;
        }
    }
    if (J < 0) return false;
    m_stopBgmLayer = m_playBgmLayer;
    m_playBgmLayer = J;
    FieldBGMLayer& next = m_layers[J];
    const FixedName A = next.getActiveRequest();
    const std::uint32_t state = next.getState();
    switch (state) {
        case FieldBGMLayer::LOAD_MONITOR:
            // The load is still running, so the ending music plays on until update() finds A
            // loaded. With nothing to stop, the plain load wait is enough.
            if (A != name) {
                m_fadeInTime = fadeIn;
                m_fadeOutTime = fadeOut;
                m_stopBgm = name;
                m_playBgm = A;
                m_step = m_stopBgm.isEmpty() ? STEP_LOAD_WAIT : STEP_CHANGE_LOAD_WAIT;
            }
            next.setState(FieldBGMLayer::PLAYING);
            break;
        case FieldBGMLayer::WAIT_PLAY:
            next.setState(FieldBGMLayer::PLAYING);
            if (A != name) {
                play(A, fadeIn);
                handOver(name, A, fadeIn, fadeOut, "[BGMLayer]  stop request:%s- serch next(WAIT_PLAY)\n");
            }
            break;
        case FieldBGMLayer::PLAYING:
        case FieldBGMLayer::PAUSE:
            if (A != name) {
                // Only a paused music needs a resume; one in PLAYING, left running under layer 0,
                // just becomes the current one.
                if (state == FieldBGMLayer::PAUSE) resume(A, fadeIn);
                handOver(name, A, fadeIn, fadeOut, "[BGMLayer]  stop request:%s- serch next\n");
            }
            next.setState(FieldBGMLayer::PLAYING);
            break;
        case FieldBGMLayer::REQUEST:
            if (A == name) {
                next.setState(FieldBGMLayer::PLAYING);
                break;
            }
            m_fadeInTime = fadeIn;
            m_fadeOutTime = fadeOut;
            m_stopBgm = name;
            m_playBgm = A;
            // A parked request may find its bank still loaded and then starts at once. The ending
            // music is stopped in either case by the next update() that finds A loaded.
            if (loaded(A)) {
                debugPrintf("[BGMLayer] already load :%s- serch next\n", Text(A).s);
                next.setState(FieldBGMLayer::PLAYING);
                if (current() != A) play(A, m_fadeInTime);
            } else {
                loadRequest(A, J == 2);
                debugPrintf("[BGMLayer]  load request:%s(%d)- serch next\n", Text(A).s, J);
                next.setState(FieldBGMLayer::LOAD_WAIT);
            }
            m_step = m_stopBgm.isEmpty() ? STEP_LOAD_WAIT : STEP_CHANGE_LOAD_WAIT;
            break;
        default:
            break;
    }
    // Done last, because STOP also clears the layer's name.
    m_layers[L].setState(FieldBGMLayer::STOP);
    return true;
}

// Stops name on layer L and lets a lower layer take over, or fades to silence when there is none.
// It is ignored when nothing plays, and a name that is not the layer's active music is reported
// and changes nothing.
void FieldBGMPriorityManager::requestStop(const FixedName& name, float fadeOut, float fadeIn, std::int32_t L) {
    if (!validLayer(L, "requestStop")) return;
    if (m_playBgmLayer == kNoLayer) return;
    FieldBGMLayer& layer = m_layers[L];
    if (name != layer.getActiveRequest()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleRequest, "レイヤー(%d)で鳴らしているBGM(%s)と指定されたBGM(%s)が違います。",
                         L, Text(layer.getActiveRequest()).s, Text(name).s);
        return;
    }
    switch (layer.getState()) {
        case FieldBGMLayer::PAUSE:
            // Paused music is silent already, so it is stopped without a fade.
            stopIfNamed(name, 0.0f);
            debugPrintf("[BGMLayer]  stop request:%s- pause stop\n", Text(name).s);
            m_step = STEP_UNLOAD_REQ;
            m_stopTimer = 0.0f;
            m_fadeInTime = fadeIn;
            m_fadeOutTime = fadeOut;
            m_stopBgm = name;
            m_stopBgmLayer = m_playBgmLayer;
            if (!layer.m_held) {
                layer.setState(FieldBGMLayer::STOP);
                return;
            }
            break;
        case FieldBGMLayer::LOAD_WAIT:
        case FieldBGMLayer::LOAD_WAIT_AND_PLAY:
            // The load cannot be left alone: the layer must still unload the bank when it arrives.
            layer.setState(FieldBGMLayer::LOAD_CANCEL);
            break;
        case FieldBGMLayer::PLAYING:
            break;
        default:
            if (!layer.m_held) {
                // For example a parked REQUEST: nothing of it sounds, so forgetting it is enough.
                layer.setState(FieldBGMLayer::STOP);
                return;
            }
            break;
    }

    FieldBGMLayer& top = m_layers[m_playBgmLayer];
    if (top.m_held) {
        // The hold itself stays, so getState() answers HANDLING for this layer afterwards.
        top.setState(FieldBGMLayer::STOP);
        if (!name.isEmpty()) {
            for (std::int32_t j = L; j < kLayerCount; ++j) {
                if (m_layers[j].getState() != FieldBGMLayer::PAUSE || m_layers[j].getActiveRequest() != name) continue;
                m_stopTimer = 0.0f;
                m_fadeInTime = fadeIn;
                m_step = STEP_UNLOAD_REQ;
                m_fadeOutTime = fadeOut;
                m_stopBgm = name;
                m_stopBgmLayer = m_playBgmLayer;
                stop(name, fadeOut);
                m_layers[j].setState(FieldBGMLayer::STOP);
                return;
            }
        }
    } else {
        // Only the end of the current layer passes the music on.
        if (L != m_playBgmLayer) return;
        // When a load was cancelled, name has never sounded; the music to fade out is the earlier
        // one in m_stopBgm.
        const FixedName& ending = layer.getState() == FieldBGMLayer::LOAD_CANCEL ? m_stopBgm : name;
        // The name is passed as a copy, because ending may refer to m_stopBgm, which searchNext
        // writes.
        if (searchNext(FixedName(ending), fadeOut, fadeIn, L)) return;
    }

    stopIfNamed(name, fadeOut);
    debugPrintf("[BGMLayer]  stop request:%s(!isSetNextBgm)\n", Text(name).s);
    m_stopBgm = name;
    m_playBgm = FixedName{};
    m_stopTimer = 0.0f;
    m_fadeInTime = fadeIn;
    m_fadeOutTime = fadeOut;
    // No lower layer takes over: after the fade the bank is unloaded and the manager becomes idle.
    // Until then requestPlay can still bring the same music back without a load.
    m_step = STEP_UNLOAD_REQ_AND_IDLE;
    layer.setState(FieldBGMLayer::STOP);
    m_stopBgmLayer = m_playBgmLayer;
    m_playBgmLayer = kNoLayer;
}

// Brings the bookkeeping in line with a music started by a cut. It neither loads nor plays
// anything itself; at most it pauses the layer that is covered.
void FieldBGMPriorityManager::playFromCut(const FixedName& name, std::int32_t L) {
    if (!validLayer(L, "playFromCut")) return;
    FieldBGMLayer& layer = m_layers[L];
    const std::int32_t P = m_playBgmLayer;
    switch (layer.getState()) {
        case FieldBGMLayer::STOP:
        case FieldBGMLayer::HANDLING:
            // A higher layer is current, so the music is only noted as a request for later.
            if (L > P) {
                layer.m_bgmName = name;
                layer.setState(FieldBGMLayer::REQUEST);
                return;
            }
            if (L < P) {
                // The former current layer is paused so that searchNext can resume it afterwards.
                if (P != kNoLayer && m_layers[P].getState() == FieldBGMLayer::PLAYING) {
                    m_layers[P].setState(FieldBGMLayer::PAUSE);
                    pause(m_layers[P].getActiveRequest(), m_fadeOutTime);
                }
                m_playBgmLayer = L;
            }
            break;
        case FieldBGMLayer::PLAYING:
            if (name != m_playBgm)
                reportDebugError(nullptr, __FILE__, __LINE__, kHighlight | kRoleRequest,
                                 "再生中(%s)なのに、違う曲(%s)のPLAYがカットから来ましたよ。大丈夫？", Text(m_playBgm).s,
                                 Text(name).s);
            // A different name is reported but still taken over, so later stops compare with the
            // new one.
            layer.m_bgmName = name;
            m_playBgm = name;
            return;
        case FieldBGMLayer::REQUEST:
            // A request on the current layer or below it stays parked.
            if (L >= P) return;
            m_playBgmLayer = L;
            break;
        default:
            return;
    }
    layer.m_bgmName = name;
    layer.setState(FieldBGMLayer::PLAYING);
    m_playBgm = name;
}

// The counterpart of playFromCut for a stop: it updates the states and hands over without fades,
// but does not stop the named music itself when no lower layer follows.
void FieldBGMPriorityManager::setStopData(const FixedName& name, std::int32_t L) {
    if (!validLayer(L, "setStopData")) return;
    // A held current layer keeps its place in m_playBgmLayer even when its music ends.
    auto currentHeld = [this] {
        return m_playBgmLayer >= 0 && m_playBgmLayer < kLayerCount && m_layers[m_playBgmLayer].m_held;
    };
    // Lower layers with the same music are cleared first; otherwise searchNext would choose one of
    // them and carry on the music that has just ended.
    for (std::int32_t j = L + 1; j < kLayerCount; ++j) {
        if (m_layers[j].getActiveRequest() != name) continue;
        m_stopTimer = 0.0f;
        m_layers[j].setState(FieldBGMLayer::STOP);
        // The current music's bank is left alone here.
        if (name != m_playBgm) {
            const std::int32_t r = unloadRequest(name);
            debugPrintf("[BGMLayer] unload request setStopData:%s(%d)(setStopData)\n", Text(name).s, r);
        }
        if (!currentHeld()) m_playBgmLayer = kNoLayer;
    }
    FieldBGMLayer& layer = m_layers[L];
    switch (layer.getState()) {
        case FieldBGMLayer::PLAYING:
            if (name != m_playBgm) {
                reportDebugError(nullptr, __FILE__, __LINE__, kHighlight | kRoleRequest,
                                 "鳴らしているBGM(%s)ではない曲(%s)のSTOPがカットから来ましたよ？", Text(m_playBgm).s,
                                 Text(name).s);
                return;
            }
            if (L != m_playBgmLayer) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleRequest, "指定されたレイヤー(%d)と管理レイヤー(%d)が違います。",
                                 L, m_playBgmLayer);
                if (m_playBgmLayer != kNoLayer) return;
                m_playBgmLayer = L;
            }
            m_stopBgm = FixedName{};
            if (!currentHeld() && searchNext(name, 0.0f, 0.0f, L)) return;
            break;
        case FieldBGMLayer::REQUEST:
            m_stopBgm = FixedName{};
            if (searchNext(name, 0.0f, 0.0f, L)) return;
            break;
        default:
            return;
    }
    m_step = STEP_IDLE;
    layer.setState(FieldBGMLayer::STOP);
    m_playBgm = FixedName{};
    if (!currentHeld()) m_playBgmLayer = kNoLayer;
}

void FieldBGMPriorityManager::pauseLayer(float fade, std::int32_t L) {
    // kNoLayer is accepted silently, so a caller can pass the current layer even when nothing
    // plays; other invalid values are reported.
    if (L == kNoLayer || !validLayer(L, "pauseLayer")) return;
    FieldBGMLayer& layer = m_layers[L];
    if (layer.getState() != FieldBGMLayer::PLAYING) return;
    pause(layer.getActiveRequest(), fade);
    layer.setState(FieldBGMLayer::PAUSE);
}

// Ends the hold of layer 1 and decides who plays next: a layer 0 or 2 already playing, layer 1's
// own music, a lower layer, or nobody.
void FieldBGMPriorityManager::releaseCinema() {
    FieldBGMLayer& cinema = m_layers[1];
    if (!cinema.m_held) return;
    // Must come before the getState() test below: a held layer without music would answer HANDLING
    // there, and the search for a successor would be skipped.
    cinema.m_held = 0;
    const std::int32_t P = m_playBgmLayer;
    if ((P == 0 || P == 2) && m_layers[P].getState() == FieldBGMLayer::PLAYING) return;
    if (cinema.getState() != FieldBGMLayer::STOP) {
        // Layer 1 still has something of its own. If another layer is current but paused, it is
        // resumed.
        if (P != 1 && P != kNoLayer && m_layers[P].getState() == FieldBGMLayer::PAUSE) {
            resume(m_layers[P].getActiveRequest(), m_fadeInTime);
            m_layers[P].setState(FieldBGMLayer::PLAYING);
        }
        return;
    }
    if (searchNext(FixedName(m_stopBgm), m_fadeOutTime, m_fadeInTime, 1)) return;
    stopIfNamed(m_playBgm, 0.0f);
    debugPrintf("[BGMLayer]  stop request:%s- release cinema\n", Text(m_playBgm).s);
    // Copied before m_playBgm is cleared, so update() still knows which bank to unload.
    m_stopBgm = m_playBgm;
    m_playBgm = FixedName{};
    m_stopTimer = 0.0f;
    m_step = STEP_UNLOAD_REQ_AND_IDLE;
    m_stopBgmLayer = m_playBgmLayer;
    m_playBgmLayer = kNoLayer;
}

// Unloads the group's banks except the current music and the one waiting to be unloaded. Only
// those two names are spared: a bank of a paused layer goes too, while the layer's state stays as
// it is.
void FieldBGMPriorityManager::releaseResourceNotPlayLayer() {
    FieldBgmSound* s = sound();
    if (!s) return;
    FixedName banks[kMaxReleasedBanks];
    std::int32_t count = s->loadedBanks(group(), banks, kMaxReleasedBanks);
    // Keeps the loop inside banks if a larger count comes back.
    if (count > kMaxReleasedBanks) count = kMaxReleasedBanks;
    for (std::int32_t i = 0; i < count; ++i) {
        if (banks[i] == m_playBgm || banks[i] == m_stopBgm) continue;
        stop(banks[i], 0.0f);
        const std::int32_t r = unloadRequest(banks[i]);
        debugPrintf("[BGMLayer] unload request notPlayLayer:%s(%d)(releaseResourceNotPlayLayer)\n", Text(banks[i]).s, r);
    }
}

// Stops, without a fade, and unloads what the layers are playing or have paused, then resets the
// layers. m_playBgm, m_stopBgm and m_step are not touched here; reset() clears those.
void FieldBGMPriorityManager::releaseAll() {
    for (FieldBGMLayer& layer : m_layers) {
        const std::uint32_t state = layer.getState();
        if (state != FieldBGMLayer::PLAYING && state != FieldBGMLayer::PAUSE) continue;
        const FixedName active = layer.getActiveRequest();
        stopIfNamed(active, 0.0f);
        unloadRequest(active);
    }
    for (FieldBGMLayer& layer : m_layers) {
        const std::uint8_t flag = layer.m_bankFlag;
        layer.reset();
        layer.m_bankFlag = flag;
    }
}

}  // namespace vireo::field
