// The cinemas' neighbours as the game has them: successions from "r_succession" (resident
// sheet 22), the zone state machine's state, triggers and cinema bookkeeping, the scene clock
// the script machine's pools and the scene's objects. Fades, the camera override command and
// the scene's preparation command keep the absent answers until their subsystems take them.
#pragma once
#include "AbsentOnce.h"

#include <app/common/cinema/CinemaServices.h>

namespace vireo {

class AppGame;

class GameCinemaServices final : public cinema::CinemaServices {
public:
    explicit GameCinemaServices(AppGame* game) : game_(game) {}

    std::uint32_t elapsedMs() override;
    bool findSuccession(const FixedName& name, cinema::SuccessionRow* row) override;
    std::int32_t zoneState() override;
    bool sendZoneTrigger(std::int32_t trigger, const FixedName& succession) override;
    void zoneCinemaBegin(std::uint32_t* flags) override;
    void zoneCinemaEnd(std::uint32_t* flags) override;
    void* takeScriptContext(std::int32_t pool) override;
    void releaseScriptContext(void* script) override;
    // Script methods run to their end inside the call, so a call that returns has finished.
    bool runScript(void* script, const FixedName& cls, const FixedName& method, const FixedName* argument) override;
    void callStatic(const FixedName& cls, const FixedName& method) override;
    // The fifth word of the movie's row of "r_ch_cinema" (resident sheet 35).
    bool movieRecordWord(const FixedName& movie, std::uint32_t* word) override;
    // Scene objects made and named through the scene's API (-1 without a scene or budget).
    std::int32_t createSceneObject(std::int32_t type, const char* name) override;
    void deleteSceneObject(std::int32_t handle) override;
    // The GUI's named fades, through its facade.
    void screenFade(std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::int32_t time) override;
    void layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::int32_t time, std::int32_t parameter) override;
    void layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t parameter) override;
    // Not built yet by their subsystems: one log line each, the first time.
    void postCameraOverride(bool on) override;
    void setMovieRequestHold(std::int32_t hold) override;
    void setLoaderRunWord(std::int32_t run) override;
    void setAllBackgroundVisible(bool visible) override;
    bool setBackgroundObjectVisible(const FixedName& name, bool visible) override;
    bool setLayoutInstanceVisible(const FixedName& name, bool visible) override;
    bool hasCharaSpec(const FixedName& spec) override;

private:
    AppGame* game_;
    AbsentOnce absent_{"[Cinema]"};
};

}  // namespace vireo
