#include "JavaNativeInterfaceVireo.h"
#include "JavaNativeInterfaceVireoLocal.h"

#include "JavaNativeInterfaceBattleTestMap.h"
#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/script/BattleApi.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaTalkLines.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/natives/NativeSupport.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/main/TimerEventGenerator.h>
#include <app/common/main/TimerScriptEvent.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/io/FileController.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_gf/Geometry.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstring>
#include <limits>

namespace vireo::lang::java::natives {
namespace {

using window::isFastForward;
using window::popBool;
using window::popInt;
using window::popName;
using window::pushBool;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
using Vector = ::Varn::Kiva::Engine::Math::Vector;

void sayAbsent(const char* native, const char* what) { sayAbsentOnce("Game", native, what); }

cinema::CinemaController* cinemas(const char* native) {
    cinema::CinemaController* c = cinema::getCinemaController();
    if (!c) sayAbsent(native, "the cinema controller");
    return c;
}

constexpr const char kDefaultSuccession[] = "suc_default";
// The main state in which the actors' action states are cleared before a cinema starts.
constexpr std::int32_t kMainStateClearsActions = 13;
constexpr std::int32_t kCinemaAutomatic = 3;
constexpr std::int32_t kCinemaScript = 0;
// An automatic cinema's one entry: a talk step (type 0) of the cinema's name with names 7
// and 8 as its two override names.
constexpr std::int32_t kTalkStep = 0;

void playCinema(VmContext* c) {
    const FixedName name8 = popName(c);
    const FixedName name7 = popName(c);
    const VmSlot direction = popSlot(c);
    const VmSlot position = popSlot(c);
    const FixedName exitMethod = popName(c);
    const VmSlot successSlot = popSlot(c);
    const FixedName name = popName(c);
    const std::int32_t kind = popInt(c);
    const FixedName succession =
        FixedName::fromText(successSlot.value != 0 ? vmText(successSlot.value) : kDefaultSuccession);
    if (std::int32_t (*state)() = game::application().mainState; state && state() == kMainStateClearsActions)
        scene::api::SetActorActionStates(0);

    float origin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (position.value != 0 && direction.value != 0) {
        float p[4], d[4];
        readVector3(p, position);
        readVector3(d, direction);
        const Vector from(p[0], p[1], p[2], 1.0f);
        const Vector target(p[0] + d[0], p[1] + d[1], p[2] + d[2], 1.0f);
        Matrix44 frame;
        Gf::buildLookAtFrame(frame, from, target, Vector(0.0f, 1.0f, 0.0f, 1.0f));
        std::memcpy(origin, &frame, sizeof origin);
    }
    cinema::CinemaController* controller = cinemas("playCinema");
    if (!controller) {
        pushInt(c, 0);
        return;
    }
    // A script that a script cinema runs names that cinema as the new one's owner.
    const auto* running = static_cast<const cinema::CinemaContext*>(c->cinemaOwner);
    const FixedName owner = running && running->getKind() == kCinemaScript ? running->name : FixedName{};
    cinema::LiveEventDescription entries;
    cinema::CinemaController::AutomaticRequest automatic{};
    if (kind == kCinemaAutomatic) {
        entries.stepTypes[0] = kTalkStep;
        entries.steps[0].setSlot(0, name);
        entries.steps[0].setSlot(1, name7);
        entries.steps[0].setSlot(2, name8);
        entries.stepCount = 1;
        automatic.description = &entries;
    }
    const std::uint32_t id =
        controller->createCinema(kind, &name, &succession, nullptr, origin, &exitMethod, &owner, nullptr,
                                 kind == kCinemaAutomatic ? &automatic : nullptr);
    if (id != 0 && isFastForward(c)) controller->skipCinema(name);
    pushInt(c, std::int32_t(id));
}

void endCinema(VmContext* c) {
    const FixedName name = popName(c);
    if (cinema::CinemaController* controller = cinemas("endCinema")) controller->quitCinema(name);
}

void skipCinema(VmContext* c) {
    const FixedName name = popName(c);
    if (cinema::CinemaController* controller = cinemas("skipCinema")) controller->skipCinema(name);
}

bool cinemaExists(const FixedName& name, const char* native) {
    cinema::CinemaController* controller = cinemas(native);
    return controller && controller->findContext(name) != nullptr;
}

void isCinemaPlaying(VmContext* c) { pushBool(c, cinemaExists(popName(c), "isCinemaPlaying")); }

// A cinema is idle from its construction until it runs, and again once quit or skipped.
void isCinemaStopped(VmContext* c) {
    const FixedName name = popName(c);
    cinema::CinemaController* controller = cinemas("isCinemaStopped");
    pushBool(c, controller && controller->isCinemaIdle(name));
}

field::FieldObjectManager* fieldObjects(const char* native) {
    field::FieldObjectManager* m = field::FieldObjectManager::getInstance();
    if (!m) sayAbsent(native, "the field object manager");
    return m;
}

void queueSafeActionCinemaScript(VmContext* c) {
    const FixedName third = popName(c);
    const FixedName second = popName(c);
    const FixedName first = popName(c);
    if (field::FieldObjectManager* m = fieldObjects("queueSafeActionCinemaScript"))
        m->pushSafeActionCinemaScript(first, second, third);
}

void isCinemaScriptActive(VmContext* c) {
    const FixedName name = popName(c);
    field::FieldObjectManager* m = fieldObjects("isCinemaScriptActive");
    const bool queued = m && m->isSafeActionCinemaScriptQueued(name);
    pushBool(c, queued || cinemaExists(name, "isCinemaScriptActive"));
}

// While the cinema controller skips, no battle starts.
bool cinemasBusy() { return cinema::CinemaController::isSkipping(); }

constexpr std::int32_t kRequestDirect = 1 << 0;
// The game's own asynchronous loader.
constexpr std::int32_t kGameLoader = 0;
// The loader that reads cutscene data.
constexpr std::int32_t kCutsceneLoader = 5;

// A battle from the field: the request record goes to the field battle API, then the zone's
// encounter runs it. The record is the field's encounter record: the battle scene's name in
// its object name, the extra name in its override name, the map set in its background name,
// the battle environment in its linked name and the battle id as its scene (flags bit 0: the
// scene is given, no enemy is chosen).
void startBattleFromField(const FixedName& scene, const FixedName& extra, std::int32_t id, std::int32_t bits) {
    db::FieldEncounterInfo record;
    record.flags |= 1u << 0;
    if (bits & (1 << 4)) record.flags |= 1u << 6;
    if (bits & (1 << 5)) record.flags |= 1u << 9;
    const ZoneNativeSources& sources = zoneNativeSources();
    loader::BgLoader* bg = sources.bgLoader ? sources.bgLoader() : nullptr;
    const FixedName currentSet = bg ? bg->currentMapSet() : FixedName{};
    if (record.flags & (1u << 6)) record.backgroundName = currentSet;
    field::api::GetPlayerMatrix(&record.playerMatrix);
    record.playerMatrix2.setIdentity();
    record.objectName = scene;
    record.sceneId = id;
    if (!extra.isEmpty()) record.overrideName = extra;
    if (bits & (1 << 5)) {
        const bool last = id == 9900 || id == 9901;
        record.backgroundName = FixedName::fromText(last ? "mset_ptaa_pt005" : "mset_ptaa_pt001");
        record.linkedName = FixedName::fromText(last ? "bte_pt_last" : "bte_pt_comm01");
        loader::AsyncLoaderManager* loaders = sources.loaders ? sources.loaders() : nullptr;
        if (loader::AsyncLoader* l = loaders ? loaders->loader(kGameLoader) : nullptr)
            l->requestBgSet(record.backgroundName, nullptr);
        else
            sayAbsent("startBattle", "the game's loader");
    } else {
        record.backgroundName = currentSet;
    }
    if (bits & (1 << 3)) record.flags |= 1u << 5;
    if (bits & (1 << 2)) record.flags |= 1u << 2;
    debugPrintf("[Encount] startBattle_l\n");
    field::api::ClearTouchedObject();
    if (db::FieldBattleApi* api = db::FieldBattleApi::instance())
        api->setEncounter(record);
    else
        sayAbsent("startBattle", "the field battle API");
    zone::ZoneInterface* z = sources.zone ? sources.zone() : nullptr;
    if (z)
        z->requestEncount();
    else
        sayAbsent("startBattle", "the zone's encounter");
}

// Arguments: battle id, request bits, extra name (null allowed), battle scene name.
struct BattleArguments {
    FixedName scene, extra;
    std::int32_t bits, id;
};
BattleArguments popBattleArguments(VmContext* c) {
    BattleArguments a;
    a.scene = popName(c);
    a.extra = popName(c);
    a.bits = popInt(c);
    a.id = popInt(c);
    return a;
}

void startBattle(VmContext* c) {
    const BattleArguments a = popBattleArguments(c);
    if (cinemasBusy() || (a.bits & kRequestDirect)) return;
    startBattleFromField(a.scene, a.extra, a.id, a.bits);
}

void startBattleChecked(VmContext* c) {
    const BattleArguments a = popBattleArguments(c);
    if (cinemasBusy()) {
        pushInt(c, 0);
        return;
    }
    if (a.bits & kRequestDirect) {
        // Straight into the battle (-1 without one), then the field's screen comes back from
        // a battle-start fade.
        const std::int32_t started = battle::BattleApi::startBattleWithRepeat(a.id, a.bits);
        const ZoneNativeSources& sources = zoneNativeSources();
        if (zone::ZoneInterface* z = sources.zone ? sources.zone() : nullptr)
            z->restoreScreenVolume();
        else
            sayAbsent("startBattleChecked", "the zone's screen fade");
        pushInt(c, started);
        return;
    }
    startBattleFromField(a.scene, a.extra, a.id, a.bits);
    pushInt(c, 1);
}

void finishBattleAndWait(VmContext*) { battle::FinishBattleAndWait(); }
void requestFinishBattle(VmContext* c) { pushInt(c, battle::FinishBattle()); }
void isBattleIdle(VmContext* c) { pushInt(c, battle::IsBattleFinished()); }
void isBattleEnding(VmContext* c) { pushBool(c, battle::IsBattleEndReached() != 0); }

// (destination, entry, b, a, event, fade colour switch): the field's load of the destination
// at the entry, marker index a, keep flag b, after its pause for a field change; the switch
// is kept as the load's argument.
void changeFieldLocation(VmContext* c) {
    const std::int32_t fadeSwitch = popInt(c);
    const FixedName event = popName(c);
    const std::int32_t a = popInt(c);
    const std::int32_t b = popInt(c);
    const FixedName entry = popName(c);
    const FixedName destination = popName(c);
    field::api::RequestFieldLoad(destination, entry, a, b, event, fadeSwitch);
}

void addTimerEvent(VmContext* c) {
    const std::int32_t delay = popInt(c);
    const FixedName scriptId = popName(c);
    time::TimerEventGenerator* timers = time::TimerEventGenerator::get();
    if (!timers) {
        sayAbsent("addTimerEvent", "the timer event generator");
        pushInt(c, 0);
        return;
    }
    auto* event = new time::TimerScriptEvent(scriptId);
    // A full pool or a full generator schedules nothing; the script gets no task to wait for.
    if (!event) {
        debugPrintf("[Game] addTimerEvent <%s>: no free timer event\n", scriptId.c_str());
        pushInt(c, 0);
        return;
    }
    const std::uint32_t id = event->getTaskId();
    if (!timers->addEvent(delay, event, nullptr)) {
        debugPrintf("[Game] addTimerEvent <%s>: the timer is full\n", scriptId.c_str());
        delete event;
        pushInt(c, 0);
        return;
    }
    pushInt(c, std::int32_t(id));
}

void queueScriptWaitFieldIdle(VmContext* c) {
    const FixedName second = popName(c);
    const FixedName first = popName(c);
    if (field::FieldObjectManager* m = fieldObjects("queueScriptWaitFieldIdle")) m->pushScriptWaitFieldIdle(first, second);
}

// One step of the zone's save sequence per call; 1 on the call that completes it. Without a
// zone nothing is saved and the script's loop ends at once.
void saveStep(VmContext* c, const char* native, bool main) {
    const FixedName entry = popName(c);
    const std::int32_t a = popInt(c);
    const FixedName name = popName(c);
    if (a >= 0) db::setPartySaveStepFlag(1);
    const ZoneNativeSources& sources = zoneNativeSources();
    zone::ZoneInterface* z = sources.zone ? sources.zone() : nullptr;
    if (!z) {
        sayAbsent(native, "the zone's save sequence");
        pushInt(c, 1);
        return;
    }
    const FixedName none = FixedName::fromText("");
    char selected[17] = {};
    std::memcpy(selected, name.chars, 16);
    const FixedName& place = main ? none : entry;
    const bool done = z->stateMachine().saveBeforeJump(selected, -1, place.chars, main ? 1 : 0, main ? 1 : 0);
    pushInt(c, done ? 1 : 0);
}
void stepAutoSave(VmContext* c) { saveStep(c, "stepAutoSave", false); }
void stepMainSave(VmContext* c) { saveStep(c, "stepMainSave", true); }

void fieldCommand(VmContext* c) {
    const std::int32_t command = popInt(c);
    if (field::FieldInterface* root = field::FieldInterface::getInstance())
        root->command(command);
    else
        sayAbsent("fieldCommand", "the field");
}
void refreshAppMode1(VmContext* c) {
    popSlot(c);
    field::FieldInterface::refreshAppMode();
}
void refreshAppMode2(VmContext* c) {
    popSlot(c);
    popSlot(c);
    field::FieldInterface::refreshAppMode();
}

// The script's own pause: flags 2, with the deny counter raised while it holds.
constexpr std::uint32_t kScriptPauseFlags = 2;

void setGamePause(VmContext* c) {
    const bool pause = popBool(c);
    const ZoneNativeSources& sources = zoneNativeSources();
    zone::ZoneInterface* z = sources.zone ? sources.zone() : nullptr;
    if (!z) {
        sayAbsent("setGamePause", "the zone's game pause");
        return;
    }
    if (pause)
        z->requestGamePause(kScriptPauseFlags);
    else
        z->releaseGamePause(1, kScriptPauseFlags);
}

void getBattleResultRate(VmContext* c) {
    db::DatabaseBattleResultManager* results = db::DatabaseBattleResultManager::instance();
    if (!results) {
        sayAbsent("getBattleResultRate", "the battle result table");
        pushInt(c, 0);
        return;
    }
    ThreadUtil::MutexEx::lock(results->lock());
    const std::int32_t rate = results->getScoreCompletion();
    ThreadUtil::MutexEx::unlock(results->lock());
    pushInt(c, rate);
}
// A battle without a record at the game's difficulty gets one that every later result beats.
void ensureBattleResult(VmContext* c) {
    const std::int32_t id = popInt(c);
    db::DatabaseBattleResultManager* results = db::DatabaseBattleResultManager::instance();
    if (!results) {
        sayAbsent("ensureBattleResult", "the battle result table");
        return;
    }
    const std::int32_t difficulty = db::getDifficulty();
    ThreadUtil::MutexEx::lock(results->lock());
    if (!results->findScore(id, difficulty))
        results->setScore(id, 0, std::numeric_limits<std::int32_t>::max(), 0, difficulty);
    ThreadUtil::MutexEx::unlock(results->lock());
}

constexpr std::uint32_t kCommand45Form = 5;

// (point, value): the teleport point's unlock bit the teleport list reads.
void setTeleportUnlocked(VmContext* c) {
    const std::int32_t value = popInt(c);
    db::setTeleportUnlocked(popInt(c), value != 0);
}

// (name, value): a story flag by name; an unknown name is the database's to report.
void setEventFlag(VmContext* c) {
    const std::int32_t value = popInt(c);
    const FixedName name = popName(c);
    db::setEventFlag(&name, value != 0 ? 1 : 0);
}

// (name): whether the story flag is set.
void getEventFlag(VmContext* c) {
    const FixedName name = popName(c);
    pushBool(c, db::getEventFlag(&name));
}

// (name): asks the cutscene loader for the cutscene's schedule data with its sounds'
// information: 1 when the load was queued, 0 when the data folder holds no schedule of that
// name (one line; a cutscene played without its data would wait for it for ever).
void loadCutscene(VmContext* c) {
    const FixedName name = popName(c);
    // Schedule files are named "ev_<zone code>_<number>": another name names no file.
    const bool scheduleForm = std::strlen(name.c_str()) == 11 && name.c_str()[2] == '_' && name.c_str()[7] == '_';
    const std::uint64_t id =
        scheduleForm ? FileIdProbe::makeFileId(name.c_str()[0] == 'e' ? 11 : 12, name, 0, nullptr) : kNoFileId;
    const ZoneNativeSources& sources = zoneNativeSources();
    loader::AsyncLoaderManager* loaders = sources.loaders ? sources.loaders() : nullptr;
    loader::AsyncLoader* l = loaders ? loaders->loader(kCutsceneLoader) : nullptr;
    if (!l) {
        sayAbsent("loadCutscene", "the cutscene loader");
        pushInt(c, 0);
        return;
    }
    if (id == kNoFileId || !io::FileController::existsById(id, -1)) {
        debugPrintf("[Game] loadCutscene: no schedule data of the cutscene <%s>\n", name.c_str());
        pushInt(c, 0);
        return;
    }
    l->requestCutsceneData(name, nullptr, nullptr, true, 0);
    pushInt(c, 1);
}

// (name): releases the caller's hold on the cutscene's schedule data; the loader waits while
// a cinema of that name is left, so a script may let go right after it asked for the play.
void unloadCutscene(VmContext* c) {
    const FixedName name = popName(c);
    const ZoneNativeSources& sources = zoneNativeSources();
    loader::AsyncLoaderManager* loaders = sources.loaders ? sources.loaders() : nullptr;
    loader::AsyncLoader* l = loaders ? loaders->loader(kCutsceneLoader) : nullptr;
    if (!l) {
        sayAbsent("unloadCutscene", "the cutscene loader");
        return;
    }
    l->requestCutsceneData(name, nullptr, nullptr, false, 0);
}

void requestLoaderCommand45(VmContext* c) {
    const ZoneNativeSources& sources = zoneNativeSources();
    loader::AsyncLoaderManager* loaders = sources.loaders ? sources.loaders() : nullptr;
    loader::AsyncLoader* l = loaders ? loaders->loader(kGameLoader) : nullptr;
    if (!l) {
        sayAbsent("requestLoaderCommand45", "the game's loader");
        pushInt(c, 0);
        return;
    }
    pushInt(c, std::int32_t(l->requestCommand45(kCommand45Form)));
}

// A screen effect of a loaded effect package by name, at the world's origin: its handle, -1
// when nothing plays.
void playScreenEffect(VmContext* c) {
    const char* name = window::popText(c);
    Varn::Kiva::Engine::Math::Matrix44 identity;
    identity.setIdentity();
    pushInt(c, name != nullptr ? effect::playEffectByName(name, identity, 0, nullptr, 0) : -1);
}

// In class row order.
const NativeRow kRows[] = {
    {"Game", "playCinema", &playCinema},
    {"Game", "endCinema", &endCinema},
    {"Game", "skipCinema", &skipCinema},
    {"Game", "isCinemaPlaying", &isCinemaPlaying},
    {"Game", "queueSafeActionCinemaScript", &queueSafeActionCinemaScript},
    {"Game", "isCinemaScriptActive", &isCinemaScriptActive},
    {"Game", "startBattle", &startBattle},
    {"Game", "startBattleChecked", &startBattleChecked},
    {"Game", "finishBattleAndWait", &finishBattleAndWait},
    {"Game", "requestFinishBattle", &requestFinishBattle},
    {"Game", "isBattleIdle", &isBattleIdle},
    {"Game", "isBattleEnding", &isBattleEnding},
    {"Game", "changeFieldLocation", &changeFieldLocation},
    {"Game", "addTimerEvent", &addTimerEvent},
    {"Game", "queueScriptWaitFieldIdle", &queueScriptWaitFieldIdle},
    {"Game", "stepAutoSave", &stepAutoSave},
    {"Game", "stepMainSave", &stepMainSave},
    {"Game", "fieldCommand", &fieldCommand},
    {"Game", "refreshAppMode1", &refreshAppMode1},
    {"Game", "refreshAppMode2", &refreshAppMode2},
    {"Game", "setGamePause", &setGamePause},
    {"Game", "isCinemaStopped", &isCinemaStopped},
    {"Game", "getBattleResultRate", &getBattleResultRate},
    {"Game", "ensureBattleResult", &ensureBattleResult},
    {"Game", "requestLoaderCommand45", &requestLoaderCommand45},
    {"Game", "setTeleportUnlocked", &setTeleportUnlocked},
    {"Game", "setEventFlag", &setEventFlag},
    {"Game", "getEventFlag", &getEventFlag},
    {"Game", "loadCutscene", &loadCutscene},
    {"Game", "unloadCutscene", &unloadCutscene},
    {"Game", "playScreenEffect", &playScreenEffect},
};

}  // namespace

const NativeRow* gameRequestRows() { return kRows; }
std::size_t gameRequestRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
