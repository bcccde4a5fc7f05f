/*
 * Answers the cinema code's requests by passing each one to the subsystem behind it: the resident
 * datasheets, the zone's state machine, the script machine, the scene API, the background manager
 * or the GUI facade. Apart from absent_, no state is kept between calls: the scene, the sheets,
 * the zone interface and the background manager are looked up afresh, so they may come and go
 * while this object lives. Where such a lookup gives null, the method does nothing or returns a
 * fallback value. Requests with no subsystem to go to end in absent_, and those with a result
 * answer false.
 */
#include "GameCinemaServices.h"

#include "AppGame.h"

#include <app/common/db/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Clock.h>

namespace vireo {
namespace {
constexpr std::int32_t kResidentSuccessions = 22;
constexpr std::int32_t kResidentCinemas = 35;
constexpr std::int32_t kResidentCharaSpecs = 18;  // "r_charaspec"
}

// Two clocks can answer: the scene's scaled total while a scene exists, the platform's
// milliseconds otherwise. A start time taken from one must not be subtracted from a value of the
// other, so a measurement should not span the making or the end of the scene.
std::uint32_t GameCinemaServices::elapsedMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s ? static_cast<std::uint32_t>(s->totalMsScaled()) : plat::os::milliseconds();
}

// Words 0 to 2 of the record are copied in order. On false the row is left untouched, so the
// caller must not read it unless it filled it beforehand.
bool GameCinemaServices::findSuccession(const FixedName& name, cinema::SuccessionRow* row) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentSuccessions);
    const std::uint8_t* record = sheet != nullptr ? sheet->findRecord(name) : nullptr;
    if (record == nullptr) return false;
    for (std::uint32_t i = 0; i < 3; ++i) row->words[i] = ds::readRecordWord(record, i);
    return true;
}

// The word is written on success alone; a missing sheet and a missing row give the same false and
// leave the caller's value standing.
bool GameCinemaServices::movieRecordWord(const FixedName& movie, std::uint32_t* word) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentCinemas);
    const std::uint8_t* record = sheet != nullptr ? sheet->findRecord(movie) : nullptr;
    if (record == nullptr) return false;
    *word = ds::readRecordWord(record, 4);
    return true;
}

// -1 means that there is no zone interface; with one, the number is the state machine's own.
std::int32_t GameCinemaServices::zoneState() {
    zone::ZoneInterface* zone = game_->GetZoneInterface();
    return zone != nullptr ? zone->stateMachine().getStateLocked() : -1;
}

// False has two sources, no zone interface or a guarded send that answered false, and the caller
// cannot tell them apart. The number is cast to ZoneTrigger unchecked, so it must already be one
// of that enum's values.
bool GameCinemaServices::sendZoneTrigger(std::int32_t trigger, const FixedName& succession) {
    zone::ZoneInterface* zone = game_->GetZoneInterface();
    if (zone == nullptr) return false;
    return zone->stateMachine().sendTriggerGuarded(zone::ZoneTrigger(trigger), 0, succession.c_str());
}

void GameCinemaServices::zoneCinemaBegin(std::uint32_t* flags) {
    if (zone::ZoneInterface* zone = game_->GetZoneInterface()) zone->stateMachine().onCinemaBegin(flags);
}

void GameCinemaServices::zoneCinemaEnd(std::uint32_t* flags) {
    if (zone::ZoneInterface* zone = game_->GetZoneInterface()) zone->stateMachine().onCinemaEnd(flags);
}

// The context crosses the interface as a bare pointer. runScript and releaseScriptContext cast it
// back without a check, so they may be given only what this method returned.
void* GameCinemaServices::takeScriptContext(std::int32_t pool) {
    return lang::java::JavaVm::acquireContext(pool);
}

void GameCinemaServices::releaseScriptContext(void* script) {
    lang::java::JavaVm::releaseContext(static_cast<lang::java::VmContext*>(script));
}

// The constant true says that the call has returned, not that the method was found or did its
// work. A null argument reaches the machine as a null text.
bool GameCinemaServices::runScript(void* script, const FixedName& cls, const FixedName& method,
                                   const FixedName* argument) {
    lang::java::JavaVm::callMethod(static_cast<lang::java::VmContext*>(script), &cls, &method,
                                   argument != nullptr ? argument->c_str() : nullptr);
    return true;
}

void GameCinemaServices::callStatic(const FixedName& cls, const FixedName& method) {
    lang::java::JavaVm::callStatic(&cls, &method, nullptr);
}

// A negative handle means that creation failed: it is returned unnamed, and deleteSceneObject
// ignores it, so callers can clean up without testing first.
std::int32_t GameCinemaServices::createSceneObject(std::int32_t type, const char* name) {
    const std::int32_t handle = scene::api::CreateObject(type);
    if (handle >= 0) scene::api::SetObjectName(handle, FixedName::fromText(name));
    return handle;
}

void GameCinemaServices::deleteSceneObject(std::int32_t handle) {
    if (handle >= 0) scene::api::DeleteObject(handle);
}

void GameCinemaServices::postCameraOverride(bool) { absent_.say("the camera override command"); }

void GameCinemaServices::setAllBackgroundVisible(bool visible) {
    bg::BgManager* maps = bg::getBgManager();
    if (maps == nullptr) return;
    if (visible)
        maps->showAllBlocks();
    else
        maps->hideAllBlocks();
}

bool GameCinemaServices::setBackgroundObjectVisible(const FixedName&, bool) {
    absent_.say("the schedule's background objects");
    return false;
}

bool GameCinemaServices::setLayoutInstanceVisible(const FixedName&, bool) {
    absent_.say("the layout sets' instance visibility");
    return false;
}

bool GameCinemaServices::hasCharaSpec(const FixedName& spec) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentCharaSpecs);
    return sheet != nullptr && sheet->findRecord(spec) != nullptr;
}

// Any nonzero direction becomes true, so 1 and -1 ask for the same fade and 0 for the other. The
// time only changes type: 30 is passed on as 30.0.
void GameCinemaServices::screenFade(std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::int32_t time) {
    gui::api::startScreenFade(direction != 0, r, g, b, float(time));
}

void GameCinemaServices::layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t g,
                                   std::uint8_t b, std::int32_t time, std::int32_t parameter) {
    gui::api::startLayerFade(target, direction != 0, r, g, b, float(time), parameter);
}

void GameCinemaServices::layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t parameter) {
    gui::api::startLayerFadeFromCurrent(target, true, float(time), parameter);
}

void GameCinemaServices::setMovieRequestHold(std::int32_t) {
    absent_.say("the file controller's movie request hold");
}

void GameCinemaServices::setLoaderRunWord(std::int32_t) { absent_.say("the asynchronous loader manager's run word"); }

}  // namespace vireo
