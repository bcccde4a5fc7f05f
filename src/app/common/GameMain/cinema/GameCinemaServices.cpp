/*
 * Carries the requests of a running cutscene to the scene, zone, script machine, loaders, sound,
 * GUI and renderer, and brings their answers back as plain values. Most calls look up their
 * manager afresh and fall back to a neutral result such as false, 0, -1 or an empty name when it
 * does not exist. Script contexts are taken, linked to a cinema, run again over frames until they
 * finish, and then released. Loads only queue work and hand back an id to poll. The object itself
 * keeps little: the quiz name and the light coefficients, whose addresses it gives away.
 */
#include <app/common/GameMain/cinema/GameCinemaServices.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <cstdlib>

#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/camera/CameraMath.h>
#include <app/common/field/camera/CameraProbes.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/cut/CutResourceManager.h>

#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <app/common/cinema/CinemaMovie.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo {
namespace {
// These numbers are handed to db::getResidentDatasheet to pick a sheet, so a wrong one reads
// records of another sheet without any error here.
constexpr std::int32_t kResidentSuccessions = 22;
constexpr std::int32_t kResidentCinemas = 35;
constexpr std::int32_t kResidentCharaSpecs = 18;  // "r_charaspec"
}

// Uses the scene's scaled time while a scene exists and the system's milliseconds otherwise. The
// two clocks need not share a starting point, so a difference taken across the scene's creation or
// end means nothing. As 32 bits the count wraps after 4294967296 ms, about 49.7 days.
std::uint32_t GameCinemaServices::elapsedMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s ? static_cast<std::uint32_t>(s->totalMsScaled()) : plat::os::milliseconds();
}

// Copies the record's first three words into the row. When the sheet or the name is missing the
// row is left untouched, so the caller must check the result first.
bool GameCinemaServices::findSuccession(const FixedName& name, cinema::SuccessionRow* row) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentSuccessions);
    const std::uint8_t* record = sheet != nullptr ? sheet->findRecord(name) : nullptr;
    if (record == nullptr) return false;
    for (std::uint32_t i = 0; i < 3; ++i) row->words[i] = ds::readRecordWord(record, i);
    return true;
}

// Reads the word at index 4, the fifth of the record, and writes nothing when it returns false.
bool GameCinemaServices::movieRecordWord(const FixedName& movie, std::uint32_t* word) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentCinemas);
    const std::uint8_t* record = sheet != nullptr ? sheet->findRecord(movie) : nullptr;
    if (record == nullptr) return false;
    *word = ds::readRecordWord(record, 4);
    return true;
}

// The answer is -1 when no zone is up, which keeps that case apart from a state of 0.
std::int32_t GameCinemaServices::zoneState() {
    zone::ZoneInterface* zone = game_->GetZoneInterface();
    return zone != nullptr ? zone->stateMachine().getStateLocked() : -1;
}

// False means that no zone is up or that the guarded send refused the trigger. The succession's
// name goes along as the trigger's text.
bool GameCinemaServices::sendZoneTrigger(std::int32_t trigger, const FixedName& succession) {
    zone::ZoneInterface* zone = game_->GetZoneInterface();
    if (zone == nullptr) return false;
    return zone->stateMachine().sendTriggerGuarded(zone::ZoneTrigger(trigger), 0, succession.c_str());
}

// Without a zone the flags stay as the caller set them, here and in zoneCinemaEnd.
void GameCinemaServices::zoneCinemaBegin(std::uint32_t* flags) {
    if (zone::ZoneInterface* zone = game_->GetZoneInterface()) zone->stateMachine().onCinemaBegin(flags);
}

void GameCinemaServices::zoneCinemaEnd(std::uint32_t* flags) {
    if (zone::ZoneInterface* zone = game_->GetZoneInterface()) zone->stateMachine().onCinemaEnd(flags);
}

// The context is passed around as void pointer so that callers need not know the script machine's
// types. Each method below casts it back, so it must come from here and go back through
// releaseScriptContext.
void* GameCinemaServices::takeScriptContext(std::int32_t pool) {
    return lang::java::JavaVm::acquireContext(pool);
}

void GameCinemaServices::releaseScriptContext(void* script) {
    // The owner is cleared before the context goes back, or its next user could find a pointer to
    // a cinema that has ended.
    if (script != nullptr) static_cast<lang::java::VmContext*>(script)->cinemaOwner = nullptr;
    lang::java::JavaVm::releaseContext(static_cast<lang::java::VmContext*>(script));
}

// Only the pointer is stored, so the cinema must live until the context is released or linked to
// another owner.
void GameCinemaServices::linkScriptContext(void* script, const cinema::CinemaContext* owner) {
    static_cast<lang::java::VmContext*>(script)->cinemaOwner = owner;
}

// Returns true once the call has run to its end, and false while it waits or is held. The caller
// repeats it each frame with the same context, class and method until it gets true.
bool GameCinemaServices::runScript(void* script, const FixedName& cls, const FixedName& method,
                                   const FixedName* argument) {
    auto* context = static_cast<lang::java::VmContext*>(script);
    // A held script is not entered at all. It answers false like a waiting one, so the caller
    // simply tries again on the next frame.
    if ((context->flags & lang::java::kFlagHeld) != 0) return false;
    // A cinema's script may wait over frames: the same call on a later frame continues it.
    context->flags |= lang::java::kFlagMayPause;
    lang::java::JavaVm::callMethod(context, &cls, &method, argument != nullptr ? argument->c_str() : nullptr);
    // A suspend code other than 0 means the script stopped at a wait and has more to do.
    return context->suspendCode == 0;
}

void GameCinemaServices::stopScript(void* script) {
    // A script that quits its own cinema runs on to its next wait; the release drops it there.
    lang::java::JavaVm::dropCall(static_cast<lang::java::VmContext*>(script));
}

void GameCinemaServices::abortScript(void* script) {
    // Not dropped: a skipped script still does what follows its waits, which then end at once.
    static_cast<lang::java::VmContext*>(script)->flags |= lang::java::kFlagCutscene;
}

// Pausing only sets a flag that runScript tests, so a call that is waiting keeps its place and
// goes on after the flag is cleared.
void GameCinemaServices::pauseScript(void* script, bool on) {
    auto* context = static_cast<lang::java::VmContext*>(script);
    if (on)
        context->flags |= lang::java::kFlagHeld;
    else
        context->flags &= ~lang::java::kFlagHeld;
}

void GameCinemaServices::callStatic(const FixedName& cls, const FixedName& method) {
    lang::java::JavaVm::callStatic(&cls, &method, nullptr);
}

void GameCinemaServices::callScriptFunction(const FixedName& function) {
    lang::java::JavaVm::callDefault(&function, nullptr);
}

// Calls a method of the cutscene editor class without arguments and takes its integer result. The
// answer pointer may be null when only success matters, and it is not written when the method
// returns false.
bool GameCinemaServices::callScriptMethod(const FixedName& method, std::int32_t* answer) {
    // Without the class no context is taken (and no "can't find class" line printed per clip).
    if (method.isEmpty() || !lang::java::JavaVm::classExists(cinema::kCutsceneEditorClass)) return false;
    lang::java::VmSlot result{};
    // Any outcome other than a completed call counts as failure, so a half-finished result is
    // never read.
    if (lang::java::JavaVm::callClassMethod(cinema::kCutsceneEditorClass, method.c_str(), nullptr, 0, &result,
                                            lang::java::kHostInt) != lang::java::kCallDone)
        return false;
    if (answer) *answer = static_cast<std::int32_t>(result.value);
    return true;
}

// Both names go in as arguments and may come out replaced. The script answers in text: "abc,de"
// has its comma at 3, so character becomes abc and spec becomes de, while "abc" changes character
// alone and leaves spec as it was. On false neither name has changed.
bool GameCinemaServices::callScriptNamePair(const FixedName& method, FixedName* character, FixedName* spec) {
    if (method.isEmpty() || !lang::java::JavaVm::classExists(cinema::kCutsceneEditorClass)) return false;
    // The arguments point into the caller's two names, so those may be overwritten only after the
    // call has returned.
    const lang::java::VmHostArg args[2] = {
        {lang::java::kHostString, 0, character->c_str()},
        {lang::java::kHostString, 0, spec->c_str()},
    };
    char answer[64];
    if (!lang::java::JavaVm::callClassMethodForText(cinema::kCutsceneEditorClass, method.c_str(), args, 2, answer,
                                                    sizeof answer) ||
        answer[0] == 0)
        return false;
    const char* comma = std::strchr(answer, ',');
    const std::size_t length = comma ? static_cast<std::size_t>(comma - answer) : std::strlen(answer);
    // A name must leave room for its terminator: with 16 bytes, 15 characters pass and 16 are
    // refused. Both halves are checked before either is stored, so a bad second half cannot leave
    // a mixed pair.
    if (length == 0 || length >= FixedName::kSize || (comma && std::strlen(comma + 1) >= FixedName::kSize)) {
        // The answer comes from a script: a name the clip cannot hold binds nothing.
        debugPrintf("[Cinema] %s.%s answered <%s>, not a name pair\n", cinema::kCutsceneEditorClass, method.c_str(),
                    answer);
        return false;
    }
    *character = FixedName{};
    // The copy brings no terminator along; the bytes after it come from the fresh name assigned
    // just before.
    std::memcpy(character->chars, answer, length);
    if (comma) *spec = FixedName::fromText(comma + 1);
    return true;
}

// A negative handle means the creation failed. It is returned as it is and no name is set on it.
std::int32_t GameCinemaServices::createSceneObject(std::int32_t type, const char* name) {
    const std::int32_t handle = scene::api::CreateObject(type);
    if (handle >= 0) scene::api::SetObjectName(handle, FixedName::fromText(name));
    return handle;
}

// Negative handles are ignored, so the result of a failed createSceneObject may be passed here.
void GameCinemaServices::deleteSceneObject(std::int32_t handle) {
    if (handle >= 0) scene::api::DeleteObject(handle);
}

// Scene command 17: while it is on the scene's camera, the active cinema camera, drives the view.
void GameCinemaServices::postCameraOverride(bool on) { scene::api::SetDriverCameraDebug(on ? 1 : 0); }

// The argument is a change to the count and not a new total, so each cinema that adds itself has
// to take the same amount off again.
void GameCinemaServices::fieldCameraCinemaUsers(std::int32_t delta) {
    if (field::FieldCameraController* camera = field::FieldCameraController::getInstance())
        camera->addEventCamera(delta);
}

void GameCinemaServices::cinemaCameraActivates() { absent_.say("the zone manager's cinema camera notice"); }

void GameCinemaServices::setCameraEffect(std::int32_t, bool) { absent_.say("the scene camera's effect parameters"); }

void GameCinemaServices::setCameraMode(std::int32_t, std::int32_t) { absent_.say("the scene camera's mode value"); }

void GameCinemaServices::movieStarts() { absent_.say("the zone manager's movie start"); }

void GameCinemaServices::setAllBackgroundVisible(bool visible) {
    bg::BgManager* maps = bg::getBgManager();
    // Without a background manager there is nothing to show or hide. The switch covers all blocks,
    // and no earlier state of single blocks is remembered here.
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

// A missing sheet answers the same as an unknown spec.
bool GameCinemaServices::hasCharaSpec(const FixedName& spec) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentCharaSpecs);
    return sheet != nullptr && sheet->findRecord(spec) != nullptr;
}

// The GUI takes the direction as a bool, so every value other than 0 means the same; the time is
// only converted to float and keeps its unit.
void GameCinemaServices::screenFade(std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::int32_t time) {
    gui::api::startScreenFade(direction != 0, r, g, b, float(time));
}

void GameCinemaServices::layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t g,
                                   std::uint8_t b, std::int32_t time, std::int32_t parameter) {
    gui::api::startLayerFade(target, direction != 0, r, g, b, float(time), parameter);
}

// No colour is passed because this fade starts from what the layer has now; the direction is fixed
// to true.
void GameCinemaServices::layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t parameter) {
    gui::api::startLayerFadeFromCurrent(target, true, float(time), parameter);
}

bool GameCinemaServices::fadeActive(std::int32_t target) { return gui::api::isLayerFading(target); }

void GameCinemaServices::resetScreenFades() { gui::api::clearFades(); }

// The answer is -1 as long as the main state machine does not exist.
std::int32_t GameCinemaServices::mainState() {
    main::MainStateMachine* machine = game_->GetMainStateMachine();
    return machine != nullptr ? machine->getStateValue() : -1;
}

// True only when the setting is present and its text is exactly "yes". The comparison minds the
// case, so "Yes" leaves the option off.
bool GameCinemaServices::skipCancelEnabled() {
    std::uintptr_t value = 0;
    // The list call fills an integer wide enough for a pointer, and for this key it is read as the
    // address of the text. A count other than 1 or a zero address must be turned away before the
    // cast.
    if (io::getExeConfig().getIntList("skip_cancel_enable", &value, 1) != 1 || value == 0) return false;
    return std::strcmp(reinterpret_cast<const char*>(value), "yes") == 0;
}

bool GameCinemaServices::anyInput() {
    io::Hid* hid = io::getHid();
    return hid != nullptr && hid->isAnyButtonHeld();
}

void GameCinemaServices::playResidentSound2d(const FixedName& name) {
    sound::SoundHandle handle;  // dropped at once: the sound plays on by itself
    sound::playResidentSe2d(&handle, name, 0.0f, 0);
}

void GameCinemaServices::setMovieRequestHold(std::int32_t) {
    absent_.say("the file controller's movie request hold");
}

void GameCinemaServices::setLoaderRunWord(std::int32_t) { absent_.say("the asynchronous loader manager's run word"); }

DelegateQueue* GameCinemaServices::mainQueue() { return game_->GetMainQueue(); }

// Ready means that the loader has the schedule of that name; without a loader it is false, so a
// caller keeps waiting.
bool GameCinemaServices::cutsceneDataReady(const FixedName& name) {
    loader::CutSceneDataLoader* cut = game_->GetCutSceneDataLoader();
    return cut != nullptr && cut->hasSchedule(name);
}

// Returns the loader's count, or 0 without a loader. The loader expects the folder before the
// pack, the reverse of the order here, and both are FixedName, so a swap would compile unnoticed.
std::int32_t GameCinemaServices::cutPackResourceNames(const FixedName& pack, const FixedName& folder,
                                                     std::vector<FixedName>* names) {
    loader::CutSceneDataLoader* cut = game_->GetCutSceneDataLoader();
    return cut != nullptr ? cut->packResourceNames(folder, pack, names) : 0;
}

::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNode* GameCinemaServices::cutsceneData(const FixedName& name) {
    loader::CutSceneDataLoader* cut = game_->GetCutSceneDataLoader();
    // A missing loader and an unknown name both give null, and the cast below keeps it null.
    loader::ResourceNode* node = cut != nullptr ? cut->findScheduleNode(name) : nullptr;
    // The loader builds "sch" records through the schedule's node factory.
    return static_cast<::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNode*>(node);
}

std::int32_t GameCinemaServices::worldHour() {
    return static_cast<std::int32_t>(Gf::WorldTime::getHour(field::FieldWorldTimerManager::instance().currentTime()));
}

// Sets the clock to the full hour on day 0: 18 becomes day 0, 18:00:00. The hour is converted to
// unsigned, so a negative one would turn into a huge number and must not be passed.
void GameCinemaServices::setWorldClockOverride(std::int32_t hour) {
    field::FieldWorldTimerManager::instance().setOverride(
        true, Gf::WorldTime::fromDayHourMinuteSecond(0, static_cast<std::uint32_t>(hour), 0, 0));
}

void GameCinemaServices::clearWorldClockOverride() {
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    // The call needs a time even when it switches the override off, so the clock's own current
    // time is given.
    clock.setOverride(false, clock.currentTime());
}

// Without the cut resource manager this does nothing, and the same goes for cutSoundEventEnd, so a
// cutscene can run with no sound resources.
void GameCinemaServices::cutSoundSetup(const FixedName& name,
                                       ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* object) {
    if (sound::cut::CutResourceManager* cut = sound::SoundModule::getCutResourceManager()) cut->setup(name, object);
}

void GameCinemaServices::cutSoundEventEnd(const FixedName& name,
                                          ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* object) {
    if (sound::cut::CutResourceManager* cut = sound::SoundModule::getCutResourceManager())
        cut->onEventEnd(name, object);
}

// Gives 0 when there is no field. The handle belongs to the caller until it is given to
// releaseFieldHandle.
std::int32_t GameCinemaServices::takeFieldHandle() {
    field::FieldInterface* f = field::FieldInterface::getInstance();
    return f ? f->takeFieldHandle() : 0;
}

void GameCinemaServices::releaseFieldHandle(std::int32_t handle) {
    if (field::FieldInterface* f = field::FieldInterface::getInstance()) f->releaseFieldHandle(handle);
}

void GameCinemaServices::cutsceneEnded() {
    if (field::FieldObjectManager* m = field::FieldObjectManager::getInstance()) m->onCutsceneEnded(1);
}

void GameCinemaServices::markSceneSheetCutscene() {
    // This is bit 7, the value 128. It is added with OR so that the sheet's other flags survive,
    // and no method of this class takes it off again.
    constexpr std::uint32_t kSheetFlagCutscene = 1u << 7;
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->sheetFlags |= kSheetFlagCutscene;
}

// Sweeps a sphere from one point to the other and reports the contact point and the surface
// normal. Without a contact it returns false and writes neither, so the caller's arrays keep their
// old contents.
bool GameCinemaServices::cameraSweepSphere(const float from[3], const float to[3], float radius, float hit[3],
                                           float normal[3], std::int32_t mode) {
    using Varn::Kiva::Engine::Math::Vector;
    Vector point;
    Vector facing;
    // Both ends get a fourth component of 1 because they are positions. The mode counts only as
    // zero or not zero.
    if (!field::camera::castSpherePoint(Vector(from[0], from[1], from[2], 1.0f), Vector(to[0], to[1], to[2], 1.0f),
                                        radius, &point, &facing, mode != 0, false))
        return false;
    hit[0] = point.x;
    hit[1] = point.y;
    hit[2] = point.z;
    normal[0] = facing.x;
    normal[1] = facing.y;
    normal[2] = facing.z;
    return true;
}

// cameraBlendFrame copies 64 bytes, 16 floats of 4, in and out of this type; a different size
// would make those copies fall short or run over.
static_assert(sizeof(Varn::Kiva::Engine::Math::Matrix44) == 16 * sizeof(float), "a camera frame is 16 floats");

// Both inputs are copied before the blend and out is written last, so out may be the same array as
// stored or target. The result is true in every case.
bool GameCinemaServices::cameraBlendFrame(const float stored[16], const float target[16], float rate, float out[16]) {
    using Varn::Kiva::Engine::Math::Matrix44;
    Matrix44 from;
    Matrix44 to;
    Matrix44 blended;
    std::memcpy(static_cast<void*>(&from), stored, sizeof(float) * 16);
    std::memcpy(static_cast<void*>(&to), target, sizeof(float) * 16);
    field::camera::blendCameraMatrix(&blended, from, to, rate, false, 1.0f);
    std::memcpy(out, static_cast<const void*>(&blended), sizeof(float) * 16);
    return true;
}

// Without a scene the step is 0, so whatever adds it up stands still.
std::uint32_t GameCinemaServices::lastStepMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s ? static_cast<std::uint32_t>(s->frameMs()) : 0;
}

// The size comes from the sheet's schema, since the record itself does not carry it here. It is
// written only when a record is found. The pointer is the one the loader gave, not a copy, so it
// must not be kept past the loader's data.
const std::uint8_t* GameCinemaServices::findTalkRecord(const FixedName& talkId, std::uint32_t* size) {
    loader::FieldDataLoader* loader = game_ ? game_->GetFieldDataLoader() : nullptr;
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_talk");
    if (!loader || !schema) return nullptr;
    const std::uint8_t* record = loader->findRecord(talkId);
    if (record) *size = schema->recordSize;
    return record;
}

std::uint32_t GameCinemaServices::talkNameCount(std::int32_t) {
    // Every index the record's fields can hold: the sheet checks its own arrays.
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    // The column is ignored and 0x2000, that is 8192, serves as an upper limit rather than a true
    // count. A caller going through the names must expect indices below it that hold nothing.
    return manager && manager->find(FixedName::fromText("r_talk")) ? 0x2000u : 0u;
}

// A missing sheet gives an empty text and not null, so the result can be compared at once.
const char* GameCinemaServices::talkNameAt(std::int32_t column, std::uint32_t index) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_talk")) : nullptr;
    return sheet ? sheet->getArrayString(column, std::int32_t(index)) : "";
}

// The name starts out empty, so that is what the caller gets if the database fills nothing in.
FixedName GameCinemaServices::partyLeader() {
    FixedName name{};
    db::getPartyLeaderName(&name);
    return name;
}

bool GameCinemaServices::isMusic(const FixedName& name) { return sound::isMusicName(name); }

// The music is named so that the manager knows which piece is meant; the fade is in seconds.
void GameCinemaServices::stopMusic(const FixedName& name, float fadeSeconds) {
    if (sound::BgmManager* music = sound::BgmManager::getInstance()) music->stop(name, fadeSeconds);
}

FixedName GameCinemaServices::currentMusic() {
    sound::BgmManager* music = sound::BgmManager::getInstance();
    return music ? music->getCurrentBgm() : FixedName{};
}

void GameCinemaServices::setMusicParameter(float value, float fadeSeconds) {
    if (sound::BgmManager* music = sound::BgmManager::getInstance()) music->setVolume(value, fadeSeconds);
}

// Reads a start offset from the configuration and leaves the argument alone when the key is
// absent.
bool GameCinemaServices::configuredMusicOffset(float* offset) {
    std::uintptr_t value = 0;
    // As in skipCancelEnabled, the integer holds the address of a text. "1.5" gives 1.5, while a
    // text that does not begin with a number gives 0 and still counts as configured.
    if (io::getExeConfig().getIntList("bgm_passtime", &value, 1) != 1 || value == 0) return false;
    *offset = std::strtof(reinterpret_cast<const char*>(value), nullptr);
    return true;
}

// The handle is a temporary that ends with this statement, so only whether the music started is
// reported. Use playMusicWithId to learn which sound it is.
bool GameCinemaServices::playMusic(const FixedName& name, float offset) {
    sound::BgmManager* music = sound::BgmManager::getInstance();
    return music != nullptr && music->play(name, 0.0f, offset, 0).isStarted();
}

bool GameCinemaServices::playMusicWithId(const FixedName& name, float offset, std::int32_t* soundId) {
    *soundId = 0;
    // The id has been set to 0 above, so a missing manager leaves a defined value and not the
    // caller's old one.
    sound::BgmManager* music = sound::BgmManager::getInstance();
    if (music == nullptr) return false;
    // The handle is kept in a local because both the id and the started state are read from it; it
    // ends on return and only the number goes out.
    const sound::SoundHandle handle = music->play(name, 0.0f, offset, 0);
    *soundId = handle.getSoundId();
    return handle.isStarted();
}

// Starts no sound in this method: it tells the field's priority manager what the cut plays on a
// layer. recordMusicStop is its counterpart and takes the same name and layer.
void GameCinemaServices::recordMusicPlay(const FixedName& name, std::int32_t layer) {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) {
        objects->bgmPriority().playFromCut(name, layer);
    }
}

void GameCinemaServices::recordMusicStop(const FixedName& name, std::int32_t layer) {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) {
        objects->bgmPriority().setStopData(name, layer);
    }
}

// The cutscene clips' loads go to the first loader, as the zone's character loads do.
namespace {
// Gives null when the game or its loader manager is missing, which each caller below has to check.
loader::AsyncLoader* firstLoader(AppGame* game) {
    loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
    return loaders ? loaders->loader(0) : nullptr;
}
}  // namespace

// Only queues the load and returns no id, so a caller that must wait can ask loadersIdle.
void GameCinemaServices::requestCharaLoad(const FixedName& name) {
    if (loader::AsyncLoader* l = firstLoader(game_)) l->requestChrLoad(name, nullptr, 1);
}

void GameCinemaServices::requestCharaRelease(const FixedName& name) {
    if (loader::AsyncLoader* l = firstLoader(game_)) l->requestChrRelease(name, 1);
}

namespace {
// A sheet can be known to the manager before it has a body. Such a sheet counts as not loaded,
// which is what lets the record methods below use body() without a test of their own.
const ds::Datasheet* loadedQuizSheet() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_quiz")) : nullptr;
    return sheet && sheet->hasBody() ? sheet : nullptr;
}
}  // namespace

// The text goes first on the same loader, so the sheet's task ends after both.
std::uint32_t GameCinemaServices::loadQuizSheet() {
    loader::AsyncLoader* l = firstLoader(game_);
    // An id of 0 says that nothing was queued.
    if (!l) return 0;
    l->requestText(FixedName::fromText("game"), true);
    return l->requestDatasheetLoad(FixedName::fromText("r_quiz"), FixedName::fromText("r_select"));
}

// Queues the text's release and then the sheet's, in the same order as the load, and returns the
// id of the sheet's request.
std::uint32_t GameCinemaServices::unloadQuizSheet() {
    loader::AsyncLoader* l = firstLoader(game_);
    if (!l) return 0;
    l->requestText(FixedName::fromText("game"), false);
    return l->requestDatasheetUnload(FixedName::fromText("r_quiz"));
}

bool GameCinemaServices::quizSheetLoaded() { return loadedQuizSheet() != nullptr; }

// A sheet that is not loaded has 0 records, so a loop over them ends before it starts.
std::int32_t GameCinemaServices::quizRecordCount() {
    const ds::Datasheet* sheet = loadedQuizSheet();
    return sheet ? sheet->body().getRowCount() : 0;
}

FixedName GameCinemaServices::quizRecordName(std::int32_t index) {
    const ds::Datasheet* sheet = loadedQuizSheet();
    FixedName name{};
    // The row name call reports failure with a value other than 0. The name is then emptied again,
    // so a bad index never gives a partly filled one.
    if (sheet && sheet->body().getRowName(&name, index) != 0) name = FixedName{};
    return name;
}

void GameCinemaServices::openActionSelector(const FixedName& quiz, std::int32_t value) {
    // The selector is given an address, so the name is first copied into a member that outlives
    // the caller's argument. Opening another quiz overwrites it.
    selectorQuiz_ = quiz;
    gui::api::showLiveEventActionSelector(&selectorQuiz_, value);
}

bool GameCinemaServices::selectorBusy() { return gui::api::isLiveEventActionSelectorShown(); }

// False means keep waiting. With -1 and the selector shown the player has not chosen yet; with -1
// and the selector gone the result is true and choice is -1, closed without a choice; with 2 it is
// true at once.
bool GameCinemaServices::selectorChoice(std::int32_t* choice) {
    const std::int32_t chosen = gui::api::getLiveEventActionChoice();
    if (chosen < 0 && gui::api::isLiveEventActionSelectorShown()) return false;
    *choice = chosen;
    return true;
}

std::int32_t GameCinemaServices::openQuestion(const char* text, std::int32_t firstOption) {
    return gui::api::openQuestion(text, firstOption);
}

// A negative value means no answer so far and leaves the argument untouched. 0 is a real answer
// and returns true.
bool GameCinemaServices::screenAnswer(std::int32_t screen, std::int32_t* answer) {
    const std::int32_t chosen = gui::api::getYesNoAnswer(screen);
    if (chosen < 0) return false;
    *answer = chosen;
    return true;
}

void GameCinemaServices::closeScreen(std::int32_t screen) { gui::api::closeProduct(screen, false); }

void GameCinemaServices::destroyScreen(std::int32_t screen) { gui::api::destroyProduct(screen, false); }

bool GameCinemaServices::screenKnown(const FixedName& name) { return gui::api::isTipsAvailable(name); }

bool GameCinemaServices::screenMenuBit(const FixedName& name) { return db::isClipUnlockedByName(&name); }

std::int32_t GameCinemaServices::createScreen(const FixedName& name) {
    // Sheet names fill all 16 bytes without a terminator.
    char text[FixedName::kSize + 1] = {};
    // Copies 16 bytes into a zeroed buffer of 17, so the last byte stays 0 and ends the text even
    // when the name fills its field.
    std::memcpy(text, name.chars, FixedName::kSize);
    return gui::api::createTipsWindow(text);
}

void GameCinemaServices::openScreen(std::int32_t screen) { gui::api::openProduct(screen, false, true); }

bool GameCinemaServices::screenClosed(std::int32_t screen) { return gui::api::isProductClosed(screen); }

void GameCinemaServices::giveRecordAnswer(const FixedName& name) { db::unlockClipByName(&name); }

std::int32_t GameCinemaServices::createYesNoScreen(const FixedName& name) {
    // Needs the extra byte for the same reason as createScreen.
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, name.chars, FixedName::kSize);
    return gui::api::createYesNoScreen(text);
}

bool GameCinemaServices::loadersIdle() {
    loader::AsyncLoaderManager* loaders = game_ ? game_->GetAsyncLoaderManager() : nullptr;
    // The mask has all 64 bits set, so no loader work is left out of the question. Without a
    // manager nothing can be pending, and the answer is true.
    return !loaders || loaders->isIdle(~std::uint64_t{0});
}

// Returns the request's id, or 0 when there is no loader to take it.
std::uint32_t GameCinemaServices::requestLocationTitle(std::int32_t title, bool load) {
    loader::AsyncLoader* l = firstLoader(game_);
    if (!l) return 0;
    // The loader takes a 16-bit number, so only -32768 to 32767 come through unchanged; 40000
    // would arrive as -25536.
    const auto id = static_cast<std::int16_t>(title);
    return load ? l->requestLocationTitleLoad(id) : l->requestLocationTitleUnload(id);
}

// A request counts as pending for as long as the id server still holds its id as valid.
bool GameCinemaServices::loaderRequestPending(std::uint32_t id) { return main::ScriptTaskIdServer::isValidId(id); }

// Knows two commands: 16 sets the default population budget and ignores the value, 17 sets a
// reduced one from it. Other commands, or no loader, give -1; otherwise the result is the
// request's id.
std::int32_t GameCinemaServices::postLoaderCommand(std::int32_t command, std::int32_t value) {
    loader::AsyncLoader* l = firstLoader(game_);
    if (!l) return -1;
    std::uint32_t id = 0;
    if (command == 16) {
        id = l->requestPopulationBudgetDefault();
    } else if (command == 17) {
        id = l->requestPopulationBudgetReduced(static_cast<std::uint32_t>(value));
    } else {
        return -1;
    }
    return static_cast<std::int32_t>(id);
}

// Command 53 is the loader's character-set release.
void GameCinemaServices::requestLoaderCommand53(const FixedName& name) {
    if (loader::AsyncLoader* l = firstLoader(game_)) l->requestCharasetUnload(name);
}

void GameCinemaServices::requestBgSetLoad(const FixedName& name) {
    zone::ZoneInterface* zone = game_ ? game_->GetZoneInterface() : nullptr;
    // Without a zone the request is lost and the caller is not told.
    if (zone) zone->requestBackgroundSet(name.c_str());
}

// Elapsed days from the field's world timer, remaining days from the heroine's life duration
// (false without the field's object manager that owns it).
bool GameCinemaServices::storyDays(std::int32_t* elapsed, std::int32_t* remaining) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    // The test comes before either output is written, so false leaves both numbers as they were.
    if (!objects) return false;
    *elapsed = static_cast<std::int32_t>(Gf::WorldTime::getDay(field::FieldWorldTimerManager::instance().currentTime()));
    *remaining = static_cast<std::int32_t>(objects->lifeDuration().getDayCount());
    return true;
}

// The handle -1 stands for no effect and is never looked up. An effect that has ended is found no
// more, so this can be polled to wait for its end.
bool GameCinemaServices::effectAlive(std::int32_t handle) {
    return handle != -1 && effect::getEngineEffect(handle) != nullptr;
}

void GameCinemaServices::destroyEffect(std::int32_t handle) {
    if (handle != -1) effect::destroyEffect(handle);
}

// Background animations of the current scene data sheet's layout instances; an animation
// resource plays as the sheet's motion record.
bool GameCinemaServices::bgLayoutReady() {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet && sheet->getLayoutManager() != nullptr;
}

// False covers a missing sheet as well as an animation that the sheet could not start.
bool GameCinemaServices::playBgAnim(const FixedName& instance, const FixedName& animation, std::uint32_t flags) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet && sheet->playBgAnim(instance.c_str(), animation.c_str(), flags, 0);
}

bool GameCinemaServices::playBgAnimResource(const FixedName& instance, const void* resource, std::uint32_t flags) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet || !resource) return false;
    scene::SceneDataSheet::BgAnimArgument motion;
    motion.record = resource;
    // The added flag tells the sheet that the argument holds a record and not an index. The
    // caller's own flags are kept beside it. The resource is passed by address, so it must stay in
    // memory while it plays.
    return sheet->playBgAnimByIndex(instance.c_str(), motion, flags | scene::SceneDataSheet::kBgAnimByRecord);
}

bool GameCinemaServices::isBgAnimPlaying(const FixedName& instance, const FixedName& animation) {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet && sheet->isBgAnimPlaying(instance.c_str(), animation.c_str());
}

// Asks by the resource's address, so pass the same pointer that playBgAnimResource was given.
bool GameCinemaServices::isBgAnimResourcePlaying(const FixedName& instance, const void* resource) {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet && resource && sheet->isBgAnimRecordPlaying(instance.c_str(), resource);
}

// Writes straight into the draw context, and no earlier value is saved; whoever changes it has to
// set it back.
void GameCinemaServices::setTimeLightScale(float scale) {
    if (auto* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) context->lightScale = scale;
}

// One factor for each colour channel. They stay in the draw manager after the cutscene unless they
// are set again.
void GameCinemaServices::setBakedLightScale(float r, float g, float b) {
    if (auto* manager = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager()) {
        manager->bakedLightScale[0] = r;
        manager->bakedLightScale[1] = g;
        manager->bakedLightScale[2] = b;
    }
}

void GameCinemaServices::setEnvironmentLightScale(float r, float g, float b) {
    if (auto* manager = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager()) {
        manager->environmentLightScale[0] = r;
        manager->environmentLightScale[1] = g;
        manager->environmentLightScale[2] = b;
    }
}

// Adds the fraction to the full hour: hour 14 with a fraction of 0.5 gives 14.5, where worldHour
// would say 14.
bool GameCinemaServices::worldTimeOfDay(float* hours) {
    const Gf::WorldTime now = field::FieldWorldTimerManager::instance().currentTime();
    *hours = static_cast<float>(Gf::WorldTime::getHour(now)) + Gf::WorldTime::getHourFraction(now);
    return true;
}

// Without a draw context this reads 0, so a caller that saves the value and later restores it
// would write that 0 back.
float GameCinemaServices::lightDebugValue() {
    const auto* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext();
    return context ? context->lightDebugValue : 0.0f;
}

void GameCinemaServices::setLightDebugValue(float value) {
    if (auto* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) context->lightDebugValue = value;
}

// Replaces the renderer's light coefficients, or ends the replacement when given null. The array
// must hold four floats for each of the kVectors vectors.
void GameCinemaServices::setShOverride(const float* coefficients) {
    auto* manager = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager();
    if (!manager) return;
    if (!coefficients) {
        manager->shManager.SetOverrideCoefficients(nullptr);
        return;
    }
    // Each vector takes four floats in a row, so k = 2 reads entries 8 to 11.
    for (int k = 0; k < shOverride_.kVectors; ++k)
        shOverride_.v[k] = ::Varn::Kiva::Engine::Math::Vector(coefficients[4 * k], coefficients[4 * k + 1],
                                                             coefficients[4 * k + 2], coefficients[4 * k + 3]);
    // The manager is given the address of a member, so this object must not go away while the
    // override is on. The caller's array is copied and may be freed.
    manager->shManager.SetOverrideCoefficients(&shOverride_);
}

// Playback is possible exactly when a movie player exists.
bool GameCinemaServices::moviePlaybackEnabled() { return cinema::api::GetMoviePlayer() != nullptr; }

}  // namespace vireo
