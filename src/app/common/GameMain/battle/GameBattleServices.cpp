/*
 * Answers the battle's requests for outside services by passing them on to the application, zone,
 * database, pads, GUI, scene and effects. A method typically looks its neighbour up on each call
 * and, when there is none, does nothing or gives a neutral answer. The target window, the enemy
 * information and the arts names differ: their screen ids live in file-level objects between
 * calls, because the GUI can let a window go by itself. Party data flows in through
 * prepareSceneEntry and castEntries, and writeBackCharaStates carries the hit points back to the
 * party's records.
 */
#include <app/common/GameMain/battle/GameBattleServices.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/gui/GameGuiBattlePort.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/script/BattleApiQueue.h>
#include <app/common/cinema/CinemaApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/IGuiProductDeleteListener.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/osdep/win/trophy/TrophyCore.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace vireo {

// Without a game object (tests, tools) no start option is set.
std::uint32_t GameBattleServices::applicationFlags() { return game_ != nullptr ? game_->GetFlags() : 0u; }

void GameBattleServices::startSnapshot() { gui::api::captureCrossFade(); }

bool GameBattleServices::snapshotReady() { return guiSnapshotReady(); }

void GameBattleServices::endSnapshot() { gui::api::startCrossFadeDefault(); }

void GameBattleServices::hideSnapshot() { gui::api::startCrossFadeTimed(0.0f); }

void GameBattleServices::requestScreenSnapshot(std::int32_t sortId) { gui::api::requestSnap(sortId, 0, 0, -1); }

void GameBattleServices::restoreFieldMusic() { restartFieldMusic(); }

void GameBattleServices::fadeWhite(bool toWhite, std::int32_t ms) {
    // The screen fade's first argument fades in from the colour; to white is a fade out to it.
    gui::api::startScreenFade(!toWhite, 255, 255, 255, float(ms));
}

bool GameBattleServices::applicationPaused() { return game_->IsPaused(); }

bool GameBattleServices::systemEnding() {
    main::MainStateMachine* machine = game_->GetMainStateMachine();
    // Without a state machine the system counts as still running.
    return machine != nullptr && machine->getStateValue() == main::STATE_SYSTEM_END;
}

bool GameBattleServices::loaderIdle() {
    loader::AsyncLoaderManager* loaders = game_->GetAsyncLoaderManager();
    // No loader manager counts as idle, so waiting for the loaders ends at once without one.
    return loaders == nullptr || loaders->isIdle(~std::uint64_t{0});
}

bool GameBattleServices::battleSceneExists(std::int32_t scene) {
    if (scene < 0) return false;
    // Scene 12 becomes "btsc00012". The width is a minimum, so larger numbers print in full: four
    // letters, at most ten digits and the terminator make 15 bytes, which fit.
    char row[16];
    std::snprintf(row, sizeof row, "btsc%05d", int(scene));
    return db::findResidentRow(db::kSheetBattleScene, FixedName::fromText(row)) != nullptr;
}

void GameBattleServices::sendZoneTrigger(std::int32_t trigger) {
    if (zone::ZoneInterface* zone = game_->GetZoneInterface())
        zone->stateMachine().sendTrigger(zone::ZoneTrigger(trigger));
}

std::int32_t GameBattleServices::zoneBattleState() {
    zone::ZoneInterface* zone = game_->GetZoneInterface();
    // Without a zone the answer is 0.
    return zone != nullptr ? zone->stateMachine().getStateLocked() : 0;
}

bool GameBattleServices::zoneAllowsBattleCamera() { return !zoneBattleStartRaised(); }

bool GameBattleServices::zoneScriptTaskIdle() {
    zone::ZoneInterface* zone = game_ != nullptr ? game_->GetZoneInterface() : nullptr;
    return zone == nullptr || zone->isScriptTaskDone();
}

void GameBattleServices::tellZoneReady() { reportBattleReadyToZone(); }

void GameBattleServices::clearZoneBattleFlag() { clearBattleReadyOfZone(); }

void GameBattleServices::raiseDenyCounter() {
    if (main::MainStateMachine* machine = game_ != nullptr ? game_->GetMainStateMachine() : nullptr) machine->deny(false);
}

void GameBattleServices::lowerDenyCounter() {
    if (main::MainStateMachine* machine = game_ != nullptr ? game_->GetMainStateMachine() : nullptr) machine->deny(true);
}

std::int32_t GameBattleServices::prepareSceneEntry(const battle::BattleSceneRequest& request, std::int32_t useMap,
                                                  std::int32_t skipMap) {
    db::FieldBattleApi* api = db::FieldBattleApi::instance();
    // Answers as finished, so a caller that repeats the step until it is nonzero does not wait for
    // a state that is not there.
    if (api == nullptr) return 1;  // no database battle state: nothing to prepare
    return api->setupFieldBattle(request.scene, useMap != 0, skipMap != 0) ? 1 : 0;
}

void GameBattleServices::endFieldBattle() {
    if (db::FieldBattleApi* api = db::FieldBattleApi::instance()) api->endFieldBattle();
}

void GameBattleServices::resetBattleEntrySlots() {
    if (db::FieldBattleApi* api = db::FieldBattleApi::instance()) api->clearBattleList();
}

// A fresh BattleConstants is built for the reload and for each lookup, so no instance has to be
// kept alive between them.
std::int32_t GameBattleServices::reloadBattleConstants() { return db::BattleConstants().initialize(); }

std::int32_t GameBattleServices::battleConstant(const char* name, std::int32_t fallback) {
    return db::BattleConstants().getInt(FixedName::fromText(name), fallback);
}

bool GameBattleServices::sceneHasEnding(std::int32_t scene) {
    db::BattleSceneInfo info;
    // The order of the tests matters: load returns 0 on success, and the record is asked only
    // after that. A negative scene or a failed load answers false.
    return scene >= 0 && info.load(scene, 0) == 0 && info.hasEnding();
}

bool GameBattleServices::sceneWantsOpeningCamera(std::int32_t scene) {
    db::BattleSceneInfo info;
    return scene >= 0 && info.load(scene, 0) == 0 && info.hasOpening();
}

std::int32_t GameBattleServices::sceneEndingKind(std::int32_t scene) {
    db::BattleSceneInfo info;
    // A negative scene or a failed load gives 0, the same answer as a record whose finish type is
    // 0.
    return scene >= 0 && info.load(scene, 0) == 0 ? info.getFinishType() : 0;
}

bool GameBattleServices::sceneFinishCondition(std::int32_t scene, std::int32_t* kind, std::int32_t* argument,
                                              FixedName* entry) {
    db::BattleSceneInfo info;
    db::BattleFinishCondition condition{};
    // Only the scene's first condition, index 0, is read. On false none of the three outputs has
    // been written.
    if (scene < 0 || info.load(scene, 0) != 0 || !info.getFinishCondition(&condition, 0)) return false;
    *kind = condition.condition;
    *argument = condition.argument;
    *entry = condition.entry;
    return true;
}

// Two counters run here: i walks the database's list and n the output, so a skipped entry leaves
// no gap. Entries of kind 0, 5 and 1 with a capacity of 4 fill out[0] in group 0 and out[1] in
// group 1, and the result is 2. A full output ends the walk early.
std::int32_t GameBattleServices::castEntries(battle::BattleCastEntry* out, std::int32_t capacity) {
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr || out == nullptr || capacity <= 0) return 0;
    // Has room for the whole battle list whatever the caller's capacity; the capacity limits only
    // what is copied out.
    db::BattleCharaEntry list[db::kBattleEntryMax];
    const std::int32_t count = api->getBattleList(list);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < capacity; ++i) {
        const db::BattleCharaEntry& e = list[i];
        if (e.kind != 0 && e.kind != 1) {
            // Static, so the message comes once in the program's run and not once a battle. The
            // skip stands outside the test and applies to every such entry.
            static Varn::Kiva::Engine::SaidOnce unplaced;
            if (unplaced.First())
                debugPrintf("battle entry kind %d has no battle group: such entries join no cast\n", int(e.kind));
            continue;
        }
        battle::BattleCastEntry& c = out[n++];
        // Clears what a reused array may still hold, so fields not set below have their defaults.
        c = battle::BattleCastEntry{};
        c.member.group = e.kind == 0 ? 0 : 1;
        c.member.standingPosition = e.memberSlot;  // 255 (bit 7) for every non-member
        c.member.databaseChara = db::DatabaseCharaHandle(e.charaId);
        // Read through the handle set just above, so these two lines must keep their order.
        c.member.specName = c.member.databaseChara.getBattleCharaSpec();
        c.member.flags = e.flags;
        c.entryFlags = e.flags;
    }
    return n;
}

// Walks the battle's chain of objects and matches each character to a party record by its standing
// position. A character at 50 of 200 hit points hands over 50 and 200, a quarter of the record's
// own maximum. A fallen one leaves 1 instead. Both numbers of the ratio are at least 1, so the
// share is never zero and never divided by zero. Without a battle or a current party nothing is
// written.
void GameBattleServices::writeBackCharaStates() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const db::DatabaseParty* current = party != nullptr ? party->currentParty() : nullptr;
    if (battle == nullptr || current == nullptr) return;
    // The cast placed the battle members by their place in the party's battle list.
    std::int32_t members[db::kPartyBattleMax] = {-1, -1, -1};
    const std::int32_t count = current->getBattleMembers(members);
    for (battle::BattleObject* o = battle->charas.first; o != nullptr; o = o->chainNext) {
        const battle::BattleChara* c = o->asBattleChara();
        const std::int32_t place = c != nullptr ? c->getStandingPosition() : -1;
        // Only places inside the battle list pass. With two members, 0 and 1 are taken, while the
        // 255 that castEntries gives non-members is refused, whether it reads back as 255 or as
        // -1. The cast is tested first because objects that are no battle characters share the
        // chain.
        if (c == nullptr || c->databaseChara.isEmpty() || place < 0 || place >= count) continue;
        // The standing position is an index into the battle list, not a member id, so it is
        // translated here.
        db::DatabasePartyMember* member = party->getMember(members[place]);
        if (member == nullptr) continue;
        // The battle's hit points over its own maximum: the record keeps the share of its
        // maximum (the style's), which the next battle reads back the same way.
        if (c->isDead())
            member->setHp(1);
        else
            member->setHpRatio(std::max(1, c->getHp()), std::max(1, c->getMaxHp()));
    }
}

namespace {

// The pad in slot 0. The pause and enemy-information buttons read it directly, while the stick,
// the held buttons and the command edges go through io::playerPad().
const io::PadState* firstPad() {
    const io::Hid* hid = io::getHid();
    return hid != nullptr ? hid->pads[0] : nullptr;
}

}  // namespace

void GameBattleServices::padLeftStick(float* x, float* y) {
    const io::PadState* pad = io::playerPad();
    *x = pad != nullptr ? pad->leftStick.x : 0.0f;
    *y = pad != nullptr ? pad->leftStick.y : 0.0f;
}

std::uint32_t GameBattleServices::padButtons() {
    const io::PadState* pad = io::playerPad();
    return pad != nullptr ? pad->buttons : 0;
}

// The four face buttons as command slots, fixed whatever the confirm-button option chose: the
// bottom, right, left and top button, as the command menu's fixed button glyphs show them.
void GameBattleServices::commandButtonEdges(std::uint32_t* pressed, std::uint32_t* released) {
    *pressed = *released = 0;
    const io::PadState* pad = io::playerPad();
    // Both outputs are already 0 here, so a missing pad reads as no button pressed or released.
    if (pad == nullptr) return;
    const std::uint32_t buttons[4] = {io::pad::kRightButtonDown, io::pad::kRightButtonRight, io::pad::kRightButtonLeft,
                                      io::pad::kRightButtonUp};
    // Slot n owns bit n in both outputs: the bottom and left buttons pressed together give 1 | 4 =
    // 5. Reordering the array above would change which command each button gives.
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        if ((pad->pressed & buttons[slot]) != 0) *pressed |= 1u << slot;
        if ((pad->released & buttons[slot]) != 0) *released |= 1u << slot;
    }
}

std::uint32_t GameBattleServices::styleButtonPresses() {
    const io::PadState* pad = io::playerPad();
    if (pad == nullptr) return 0;
    // Bit 0 is the left shoulder button and bit 1 the right one, so pressing both together gives
    // 3.
    return ((pad->pressed & io::pad::kLeftButton1) != 0 ? 1u : 0u) | ((pad->pressed & io::pad::kRightButton1) != 0 ? 2u : 0u);
}

void GameBattleServices::openBattlePauseMenu() { gui::api::openBattlePauseMenu(); }

void GameBattleServices::closeBattlePauseMenu() { gui::api::closeBattlePauseMenu(); }

bool GameBattleServices::pauseButtonPressed() {
    const io::PadState* pad = firstPad();
    return pad != nullptr && (pad->pressed & io::pad::kCenterButtonRight) != 0;
}

std::int32_t GameBattleServices::takePauseMenuRequest() { return gameGuiBattlePort().takeRequest(); }

namespace {
io::PadVibration* firstPadVibration() {
    io::Hid* hid = io::getHid();
    return hid != nullptr ? hid->vibrations[0] : nullptr;
}
}  // namespace

void GameBattleServices::requestPadVibration(float first, float second) {
    // Dividing by 256 brings the battle's strengths into the motors' range: 128 becomes 0.5 and
    // 256 becomes 1.0.
    if (io::PadVibration* v = firstPadVibration()) v->raiseMotors(first / 256.0f, second / 256.0f);
}

void GameBattleServices::clearPadVibration() {
    if (io::PadVibration* v = firstPadVibration()) v->clear();
}

void GameBattleServices::setEffectGroupSpeeds(float marked, float others) {
    effect::EffectManager* effects = effect::EffectManager::getInstance();
    if (effects == nullptr) return;
    // The marked group is written second, so its speed is what remains where both calls reach the
    // same effect.
    effects->applySpeedScale(others, false);
    effects->applySpeedScale(marked, true);
}

void GameBattleServices::setSceneTimeRate(std::int32_t rate) {
    if (scene::Scene* scene = scene::Scene::getInstance()) scene->setTimeScale(rate);
}

void GameBattleServices::setSchedulerRate(float rate) { cinema::setSchedulerRate(rate); }

void GameBattleServices::setRendererTimeRates(float rate) {
    if (auto* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext()) {
        // Both fields take the same rate, so slowing the battle slows the renderer's time and its
        // phase together.
        context->timeScale = rate;
        context->timePhaseSpeed = rate;
    }
}

// The generator is asked only for a count of at least 1; 0 and negative counts answer index 0, so
// a caller with an empty list must test that itself.
std::int32_t GameBattleServices::randomIndex(std::int32_t count) { return count < 1 ? 0 : Gf::randomIndex(count); }

// The generator's float may reach 1.0; the battle's rolls take [0, 1).
float GameBattleServices::randomUnit() {
    // The division is done in double, but narrowing to float can round up: a draw of 4294967295
    // becomes exactly 1.0. The next line then returns 0.99999994, the largest float below 1.
    const float unit = float(double(Gf::randomUint()) / 4294967296.0);
    return unit < 1.0f ? unit : 0.99999994f;
}

void GameBattleServices::showDebugText(const char* text, std::uint32_t colour, std::int32_t ms) {
    // A negative time is raised to 0 before the cast, since -1 as an unsigned number would be over
    // four billion milliseconds.
    if (text != nullptr) addScreenMessage(text, colour, std::uint32_t(ms < 0 ? 0 : ms), nullptr);
}

// The same queue the scripts' trophy requests take; the settlement never waits for it.
void GameBattleServices::unlockTrophy(std::int32_t index) { trophy::requestUnlock(index); }

void GameBattleServices::sendFieldDrop(const FixedName& item, std::int32_t, const float position[4]) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[battle] no field: the drop <%s> is not laid\n", item.c_str());
        return;
    }
    // A field battle's stage stands at the world's origin (the database gives it no battle space
    // of its own), while the party comes back at the touched enemy's place: the drop lies there,
    // as far off that place as it fell off the stage's centre.
    float at[4] = {position[0], position[1], position[2], 1.0f};
    // The encounter is read only when it is valid; otherwise the position is used as given. A drop
    // that fell at (2, 0, -1) with the enemy touched at (100, 5, 40) lies at (102, 5, 39).
    if (const db::FieldBattleApi* api = db::FieldBattleApi::instance(); api != nullptr && api->isEncounterValid()) {
        // Row 3 of the matrix holds the translation.
        const auto& place = api->getEncounter().objectMatrix.row[3];
        at[0] += place.x;
        at[1] += place.y;
        at[2] += place.z;
    }
    // The field's drop count is the item's presence: one lies on the ground.
    objects->itemDrops().dropRareItem(at, item, 0, 0);
    debugPrintf("[battle] <%s> dropped at (%.2f, %.2f, %.2f)\n", item.c_str(), double(at[0]), double(at[1]),
                double(at[2]));
}

namespace {

constexpr std::uint32_t kRoleBattle = 14;

// A damage number at the object's place; the GUI's record has no slot for the element mask.
void showDamagePop(std::int32_t object, std::int32_t value, std::int32_t value2, std::int32_t reserved,
                   std::int32_t kind, std::uint16_t flags) {
    gui::DamagePopInfo info;
    info.object = object;
    info.value = value;
    info.value2 = value2;
    info.reserved = reserved;
    // Only the low eight bits of the kind reach the style word: 0x105 arrives as 5.
    info.styleWord = std::uint32_t(kind) & 0xffu;
    info.flagWord = flags;
    ::Varn::Kiva::Engine::Math::Matrix44 m;
    // Gives the matrix a defined place, the origin, before the object's own is asked for.
    m.setIdentity();
    scene::api::GetObjectGlobalMatrix(object, &m);
    gui::api::createDamagePop(gui::GuiProduct::Vector{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f}, info);
}

}  // namespace

// The pop is sized by its first value and counts up to its second: both are the amount shown.
void GameBattleServices::hudDamagePopup(const battle::BattleDamagePopup& popup) {
    showDamagePop(popup.sceneObject, popup.value, popup.value, popup.thirdValue, popup.kind, popup.flags);
}

void GameBattleServices::hudLeaderRow(std::int32_t kind, std::int32_t hp, std::int32_t maxHp) {
    gui::api::setBattleHpQvtLeader(kind, hp, maxHp);
}

void GameBattleServices::hudLeaderGauges(const std::int32_t (&values)[3], const std::int32_t (&maxima)[3]) {
    gui::api::setBattleHpQvtLeaderGauges(values, maxima);
}

void GameBattleServices::hudMemberStatusIcons(std::int32_t slot, const FixedName* effects, const std::int32_t* positive,
                                              std::int32_t count, std::int32_t handle) {
    gui::api::setBattleHpQvtMemberStatusEffects(slot, effects, positive, count, handle);
}

namespace {
// What the window was last told. The id is -1 while there is no window; target and maximum are
// remembered so that hudTargetInfo can tell a new target from a change of hit points.
struct TargetInfoWindow {
    std::int32_t id = -1;
    std::int32_t target = -1;
    std::int32_t maxHp = 0;
};
TargetInfoWindow gTargetInfo;

// The stored id counts only while the GUI still has the same product under this name; after the
// GUI has dropped or replaced the window, the id is stale. Testing the sign first keeps an unset
// -1 from passing whatever the lookup answers.
bool targetInfoPresent() {
    return gTargetInfo.id >= 0 && gui::api::getProductIdByName(FixedName::fromText("#TargetInfo")) == gTargetInfo.id;
}
}  // namespace

void GameBattleServices::hudTargetInfo(std::int32_t target, std::int32_t hp, std::int32_t maxHp) {
    if (target == -1) {
        // The window is hidden and kept for the next target. Forgetting the target below makes the
        // next one count as new, even if it is the same character, so its gauges are set at once.
        if (targetInfoPresent()) gui::api::setTargetInfoVisible(gTargetInfo.id, false, 0);
        gTargetInfo.target = -1;
        return;
    }
    if (!targetInfoPresent()) {
        // Target -1 and maximum 0 make the comparison further down see a change, so a fresh window
        // is told its target and gauges in this same call.
        gTargetInfo = {gui::api::createTargetInfoWindow(0), -1, 0};
        // The negative id stays stored, so the next call tries to make the window again.
        if (gTargetInfo.id < 0) return;
        gui::api::openProduct(gTargetInfo.id, false, false);
    }
    gui::api::setTargetInfoVisible(gTargetInfo.id, true, 0);
    // A new target or maximum sets the gauges at once; a change of HP lets the trailing one follow.
    if (target != gTargetInfo.target || maxHp != gTargetInfo.maxHp) {
        // A changed maximum alone does not set the target again: going from 300 to 500 on the same
        // character resets only the gauges.
        if (target != gTargetInfo.target) gui::api::setTargetInfoTarget(gTargetInfo.id, target);
        gTargetInfo.target = target;
        gTargetInfo.maxHp = maxHp;
        gui::api::setTargetInfoGauges(gTargetInfo.id, hp, maxHp);
    } else {
        // Reached with the same target and maximum, for example when the hit points go from 300 to
        // 250.
        gui::api::updateTargetInfoGauges(gTargetInfo.id, 0, hp, 0);
    }
}

void GameBattleServices::hudTargetInfoPlace(std::int32_t target) {
    if (!targetInfoPresent()) return;
    const battle::BattleChara* c = battle::BattleMain::getBattleChara(target);
    scene::Scene* scene = scene::Scene::getInstance();
    ::Varn::Kiva::Engine::Math::Matrix44 m;
    // Used only when placed is true. The tests below run in order and stop at the first failure,
    // so the matrix is read only after sceneMatrix has filled it.
    float pixels[2] = {};
    // A target whose scene object gives no place (or stands behind the camera) is not shown
    // at some other place.
    const bool placed = c != nullptr && scene != nullptr && c->sceneObjectHandle != -1 &&
                        sceneMatrix(c->sceneObjectHandle, -1, &m) &&
                        scene->projectToScreen(pixels, m.row[3], 0.0f, 0.0f) != 0;
    // Set on every call, not only on a change, so the window comes back by itself once the target
    // has a screen point again.
    gui::api::setTargetInfoVisible(gTargetInfo.id, placed, 0);
    if (placed)
        gui::api::setBattleTargetPosition(gTargetInfo.id, gui::GuiProduct::Vector{pixels[0], pixels[1], 0.0f, 1.0f});
}

void GameBattleServices::hudTargetInfoEnds() {
    // Destroyed only while the GUI still has it under our id; the record is reset either way, so
    // the next target makes a new window.
    if (targetInfoPresent()) gui::api::destroyProduct(gTargetInfo.id, true);
    gTargetInfo = {};
}

namespace {
// The battle's enemy information: its screen id (-1 none) and the listener its commands reach
// the battle through.
class EnemyInfoListener : public gui::AugurCommandListener {
public:
    void onAugurCommand(gui::GuiAugur*, std::int32_t command, std::int32_t) override {
        // Cancel is the one command handled apart. Any other is passed on unchanged as the
        // argument of the target change.
        if (command == gui::GuiAugur::kCommandCancel)
            battle::CloseAugurMenu();
        else
            battle::CycleLockedTarget(command);
    }
};
// At file level because the window is given its address, which must stay valid after the call that
// made it.
EnemyInfoListener gEnemyInfoListener;
std::int32_t gEnemyInfo = -1;
}  // namespace

void GameBattleServices::hudEnemyInfo(std::int32_t chara, bool switching) {
    // No character leaves an existing window as it is; closing it is left to hudEnemyInfoEnds.
    if (chara == -1) return;
    // True for the first request, and again when the GUI no longer has our window under this name.
    const bool made = gEnemyInfo < 0 || gui::api::getProductIdByName(FixedName::fromText("#Augur")) != gEnemyInfo;
    if (made) {
        gEnemyInfo = gui::api::createAugurWindow(&gEnemyInfoListener, switching);
        if (gEnemyInfo < 0) return;
    }
    // Every entry is filled before a new window opens, so it does not open empty. A window already
    // there is only refilled. The switching argument counts at creation alone.
    for (std::int32_t code = 0; code < gui::GuiAugur::kCodeCount; ++code) gui::api::setAugurInfo(gEnemyInfo, code, chara);
    if (made) gui::api::openAugurWindow(gEnemyInfo);
}

void GameBattleServices::hudEnemyInfoEnds() {
    if (gEnemyInfo >= 0) gui::api::closeAugurWindow(gEnemyInfo);
    // Forgotten as soon as the close is asked for, so the next request makes a new window and does
    // not refill the closing one.
    gEnemyInfo = -1;
}

bool GameBattleServices::augurButtonPressed() {
    const io::PadState* pad = firstPad();
    return pad != nullptr && (pad->pressed & io::pad::kLeftButton3) != 0;
}

namespace {
// A character's place on the screen: her scene object's (false without one, or behind the
// camera).
bool charaScreenPoint(std::int32_t chara, float (&pixels)[2]) {
    const battle::BattleChara* c = battle::BattleMain::getBattleChara(chara);
    scene::Scene* scene = scene::Scene::getInstance();
    ::Varn::Kiva::Engine::Math::Matrix44 m;
    // The tests stop at the first failure, so the matrix is read only once it has been filled. The
    // pixels mean something only when the result is true.
    return c != nullptr && scene != nullptr && c->sceneObjectHandle != -1 &&
           battle::battleServices().sceneMatrix(c->sceneObjectHandle, -1, &m) &&
           scene->projectToScreen(pixels, m.row[3], 0.0f, 0.0f) != 0;
}
}  // namespace

void GameBattleServices::setSpecialAbilityItems(bool on) { gui::api::setBattleRoleChangeBox(on); }

std::int32_t GameBattleServices::hudMakeChainInfo() { return gui::api::createBattleChainInfo(); }

void GameBattleServices::hudChainInfo(std::int32_t screen, const std::int32_t (&values)[9]) {
    gui::api::setChainInfo(screen, values);
}

std::int32_t GameBattleServices::hudMakeCharaInfo() { return gui::api::createBattleCharaInfo(); }

void GameBattleServices::hudCharaInfo(std::int32_t screen, std::int32_t chara, std::int32_t value) {
    float pixels[2] = {};
    // Without a screen point nothing is sent, so the number is not thrown to the screen's corner
    // at (0, 0).
    if (!charaScreenPoint(chara, pixels)) return;
    const gui::GuiProduct::Vector at{pixels[0], pixels[1], 0.0f, 1.0f};
    gui::api::showCharaInfoNumber(screen, at, at, value);
}

void GameBattleServices::hudScreenOpen(std::int32_t screen, bool open) {
    if (open) gui::api::openProduct(screen, false, false);
    else gui::api::closeProduct(screen, false);
}

void GameBattleServices::hudScreenDestroy(std::int32_t screen) { gui::api::destroyProduct(screen, true); }

namespace {
// The arts names' owner. The table is changed under its own lock, never held across a GUI call:
// a window's destruction tells it under the GUI lock.
class ArtsNameOwner : public gui::IGuiProductDeleteListener {
public:
    static constexpr std::int32_t kKept = 4;
    // One open name. An id of -1 marks the entry as free, and made is a running number, so the
    // smallest one belongs to the oldest name.
    struct Entry {
        std::int32_t id = -1;
        std::int32_t chara = -1;
        std::uint32_t made = 0;
    };
    // Frees the entry of a window that went by itself, so its id is not used again. An id that
    // takeSlotFor or take has already removed matches nothing.
    void onProductDeleted(std::int32_t id) override {
        std::lock_guard<std::mutex> guard(lock_);
        for (Entry& e : entries_)
            if (e.id == id) e = Entry{};
    }
    // The entry to give up for a new name of the character: hers, else a free one, else the
    // oldest. Taken out of the table.
    Entry takeSlotFor(std::int32_t chara) {
        // Covers the whole choice and the removal, so a delete notice cannot change the table
        // between them.
        std::lock_guard<std::mutex> guard(lock_);
        Entry* pick = nullptr;
        for (Entry& e : entries_)
            if (e.id >= 0 && e.chara == chara) pick = &e;
        for (Entry& e : entries_)
            if (pick == nullptr && e.id < 0) pick = &e;
        if (pick == nullptr) {
            // Reached only when all entries are in use and none is hers. Running numbers 7, 5, 6
            // and 8 give up the one with 5.
            pick = &entries_[0];
            for (Entry& e : entries_)
                if (e.made < pick->made) pick = &e;
        }
        // Copied before it is cleared, since the caller needs the id to destroy the window. The
        // copy of a free entry has id -1, which tells the caller there is nothing to destroy.
        const Entry old = *pick;
        *pick = Entry{};
        return old;
    }
    // Fills the first free entry, which takeSlotFor is expected to have left. The counter is
    // raised before use, so the first name gets 1.
    void keep(std::int32_t id, std::int32_t chara) {
        std::lock_guard<std::mutex> guard(lock_);
        for (Entry& e : entries_)
            if (e.id < 0) {
                e = Entry{id, chara, ++made_};
                return;
            }
    }
    // The character's entry (any entry for kAnyChara), taken out of the table; none when there is
    // none.
    static constexpr std::int32_t kAnyChara = -2;
    // Free entries are passed over by the id test, so with kAnyChara an id of -1 comes back only
    // when the table holds no name at all.
    Entry take(std::int32_t chara) {
        std::lock_guard<std::mutex> guard(lock_);
        for (Entry& e : entries_)
            if (e.id >= 0 && (chara == kAnyChara || e.chara == chara)) {
                const Entry old = e;
                e = Entry{};
                return old;
            }
        return Entry{};
    }

private:
    std::mutex lock_;
    Entry entries_[kKept];
    std::uint32_t made_ = 0;
};
ArtsNameOwner gArtsNames;
}  // namespace

// The old name leaves the table first, is destroyed next, and only then is the new one opened and
// recorded. Destroying a window can call onProductDeleted, which takes the table's lock; a
// std::mutex must not be locked twice by one thread, so the table's methods return before the GUI
// is called.
void GameBattleServices::hudArtsName(std::int32_t chara, const FixedName& textId, std::int32_t ms) {
    const ArtsNameOwner::Entry old = gArtsNames.takeSlotFor(chara);
    if (old.id >= 0) gui::api::destroyArtsNameWindow(old.id);
    // Followed from her place (joint 0).
    const std::int32_t id = gui::api::openBattleArtsName(chara, textId.c_str(), ms, 0, &gArtsNames);
    // A name that failed to open takes no entry, and the one freed above stays free.
    if (id >= 0) gArtsNames.keep(id, chara);
}

void GameBattleServices::hudArtsNameEnds(std::int32_t chara) {
    // She loses her entry before the window has finished closing, so its later delete notice finds
    // nothing to clear. Without a name of hers the id is -1 and nothing happens.
    const ArtsNameOwner::Entry e = gArtsNames.take(chara);
    if (e.id >= 0) gui::api::closeArtsNameWindow(e.id);
}

void GameBattleServices::hudArtsNamesEnd() {
    // Each take removes one entry, so the loop ends by itself: with three names open it destroys
    // three windows, and the fourth take returns id -1.
    for (ArtsNameOwner::Entry e = gArtsNames.take(ArtsNameOwner::kAnyChara); e.id >= 0;
         e = gArtsNames.take(ArtsNameOwner::kAnyChara))
        gui::api::destroyArtsNameWindow(e.id);
}

void GameBattleServices::hudLowHpEnds() {
    // The warning and its sound are switched apart, so both must be ended here.
    gui::api::hideHpDanger();
    gui::api::setHpDangerSound(false);
}

void GameBattleServices::hudMessagePopup(std::int32_t chara, std::int32_t kind) {
    const battle::BattleChara* c = battle::BattleMain::getBattleChara(chara);
    if (c == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "createMsgPopup: battle chara handle error");
        return;
    }
    // A message uses the same pop as a damage number, with fixed values in place of the amounts;
    // only the place and the kind differ from call to call.
    showDamagePop(c->sceneObjectHandle, -1, 0, 0, kind, 0);
}

void GameBattleServices::createBattleCommandMenu() {
    // Opened only when the creation gave a menu.
    if (gui::api::createBattleMenu() != nullptr) gui::api::openBattleMenu();
}

void GameBattleServices::destroyBattleCommandMenu() { gui::api::destroyBattleMenu(); }

void GameBattleServices::setCommandMenuStyle(std::int32_t style) { gui::api::setBattleMenuStyle(style); }

void GameBattleServices::updateCommandMenuSlot(std::int32_t slot, const FixedName& name, std::int32_t state,
                                               bool fullEffectAllowed) {
    gui::api::updateBattleMenuSlot(slot, name, state, fullEffectAllowed);
}

void GameBattleServices::startCommandMenuHold(std::int32_t slot) { gui::api::startBattleMenuHold(slot); }

void GameBattleServices::endCommandMenuHold(std::int32_t slot) { gui::api::endBattleMenuHold(slot); }

void GameBattleServices::setCommandMenuPanelHidden(bool hidden) { gui::api::setBattleMenuPanelHidden(hidden); }

// The GUI takes a signed change, so a cost of 30 goes out as -30. The test also keeps a negative
// cost from turning into a gain.
void GameBattleServices::spendGpThroughGui(std::int32_t cost) {
    // The battle's spending counts as spent GP of kind 3.
    if (cost > 0) gui::api::spendGp(-cost, 3);
}

void GameBattleServices::refreshMenuGp() { gui::api::refreshBattlePauseMenuGp(); }

void GameBattleServices::createMotionViewer(std::int32_t mode) {
    motionviewer::MotionViewerZoneHooks zoneHooks;
    // Finds the game anew on each call and captures nothing, so the hook does not depend on this
    // object's lifetime. Without a zone the index is -1.
    zoneHooks.findBlockIndex = [](const char* name16) -> std::int32_t {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zone = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zone != nullptr ? zone->findBlockIndex(name16) : -1;
    };
    // Set before the viewer opens, so the hooks are in place from its first use of the zone.
    motionviewer::setMotionViewerZoneHooks(zoneHooks);
    motionviewer::openMotionViewer();
    // The state can be given only after opening, and is skipped when no viewer came of it.
    if (motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer()) viewer->changeState(mode, 0);
}

bool GameBattleServices::motionViewerReady() {
    const motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer();
    // No viewer counts as ready too, so a step waiting for it goes on when none was opened.
    return !viewer || viewer->closing != 0;
}

void GameBattleServices::requestMotionViewer(std::int32_t dt) {
    if (motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer()) viewer->update(dt);
}

void GameBattleServices::destroyMotionViewer() { motionviewer::closeMotionViewer(); }

}  // namespace vireo
