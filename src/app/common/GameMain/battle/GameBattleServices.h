// The battle's neighbours as the game has them: the application's flags, pause and main state,
// the asynchronous loaders, the battle scene sheet, the zone's state machine, the trophy
// queue, the effect manager, the menu sounds and the scene actors. Everything else keeps the
// battle's own absent answers until its subsystem exists.
#pragma once
#include <app/common/battle/main/BattleServices.h>

namespace vireo {

class AppGame;

class GameBattleServices final : public battle::BattleServices {
public:
    explicit GameBattleServices(AppGame* game) : game_(game) {}
    std::uint32_t applicationFlags() override;
    // The cut's cover is the GUI's cross-fade filter over a looping capture: started, ended
    // (the last capture shown at full opacity) and hidden (faded to 0 at once).
    void startSnapshot() override;
    bool snapshotReady() override;
    void endSnapshot() override;
    void hideSnapshot() override;
    void requestScreenSnapshot(std::int32_t sortId) override;
    // The screen fade to the opaque white or back from it.
    void fadeWhite(bool toWhite, std::int32_t ms) override;
    // The field's music back at the end of a battle left normally.
    void restoreFieldMusic() override;
    bool applicationPaused() override;
    bool systemEnding() override;
    bool loaderIdle() override;
    // The first pad of the input layer (nothing without one).
    void padLeftStick(float* x, float* y) override;
    std::uint32_t padButtons() override;
    void commandButtonEdges(std::uint32_t* pressed, std::uint32_t* released) override;
    // The shoulder buttons, as the command menu's style box shows them.
    std::uint32_t styleButtonPresses() override;
    // The battle pause menu through the GUI's facade; the pad's start button opens it and its
    // answers come from the game's GUI battle port.
    void openBattlePauseMenu() override;
    void closeBattlePauseMenu() override;
    bool pauseButtonPressed() override;
    // The third left button (the keyboard's X) opens the enemy information.
    bool augurButtonPressed() override;
    std::int32_t takePauseMenuRequest() override;
    // The battle's 0..256 strengths as the first pad's heavy and light motor requests (0..1).
    void requestPadVibration(float first, float second) override;
    void clearPadVibration() override;
    // The effect manager's two groups: the others first, so field effects follow the marked one.
    void setEffectGroupSpeeds(float marked, float others) override;
    // The scene's time rate in thousandths (clamped by the scene) and the cutscene player's
    // speed; nothing without a scene or a player.
    void setSceneTimeRate(std::int32_t rate) override;
    void setSchedulerRate(float rate) override;
    // The draw context's time scale and time-phase speed; nothing without a context.
    void setRendererTimeRates(float rate) override;
    // Whether the battle scene table holds the scene's row "btsc%05d".
    bool battleSceneExists(std::int32_t scene) override;
    // Triggers 6 (battle started) and 7 (battle returned) go to the zone's state machine.
    void sendZoneTrigger(std::int32_t trigger) override;
    std::int32_t zoneBattleState() override;
    // The battle camera may start once the zone has lowered its start flag; the battle's ready
    // report is what the zone's battle begin waits for.
    bool zoneAllowsBattleCamera() override;
    // No script task while the zone's pending task is done or there is no zone.
    bool zoneScriptTaskIdle() override;
    void tellZoneReady() override;
    // The zone's battle flag, which tellZoneReady raises, lowered again.
    void clearZoneBattleFlag() override;
    // The main state machine's deny counter (logged), raised and lowered; nothing without one.
    void raiseDenyCounter() override;
    void lowerDenyCounter() override;
    // The database's field battle: its set-up, one step a call (nonzero once finished), and its end.
    std::int32_t prepareSceneEntry(const battle::BattleSceneRequest& request, std::int32_t useMap,
                                   std::int32_t skipMap) override;
    void endFieldBattle() override;
    // The field battle's list of battle characters, emptied.
    void resetBattleEntrySlots() override;
    // The battle constants sheet: reloaded into the database's cache, and read by name.
    std::int32_t reloadBattleConstants() override;
    std::int32_t battleConstant(const char* name, std::int32_t fallback) override;
    // The battle scene record's options: its ending, its opening camera, its end kind.
    bool sceneHasEnding(std::int32_t scene) override;
    bool sceneWantsOpeningCamera(std::int32_t scene) override;
    std::int32_t sceneEndingKind(std::int32_t scene) override;
    bool sceneFinishCondition(std::int32_t scene, std::int32_t* kind, std::int32_t* argument, FixedName* entry) override;
    // The database's battle list as the cast: party members (kind 0) in group 0 at their
    // member slot, enemies (kind 1) in group 1, each with its database character, that
    // character's battle chara spec and the entry's flags byte. Other kinds have no group
    // to go to yet and are left out, said once.
    std::int32_t castEntries(battle::BattleCastEntry* out, std::int32_t capacity) override;
    // The other way: each party member's battle character (its standing position is its place
    // in the party's battle list) hands its HP back to the member's record, at least 1, and 1
    // once it fell.
    void writeBackCharaStates() override;
    // The settlement's trophies go to the trophy queue.
    void unlockTrophy(std::int32_t index) override;
    // A field drop goes to the field's item drops, laid on the ground below where it fell
    // (nothing, said once, without a field).
    void sendFieldDrop(const FixedName& item, std::int32_t count, const float position[4]) override;
    // The GUI's damage numbers at the scene object's place: a hit's popup, and a message popup
    // over a battle character (a stale handle is reported and shows nothing).
    void hudDamagePopup(const battle::BattleDamagePopup& popup) override;
    void hudMessagePopup(std::int32_t chara, std::int32_t kind) override;
    void hudLeaderRow(std::int32_t kind, std::int32_t hp, std::int32_t maxHp) override;
    void hudLeaderGauges(const std::int32_t (&values)[3], const std::int32_t (&maxima)[3]) override;
    void hudMemberStatusIcons(std::int32_t slot, const FixedName* effects, const std::int32_t* positive,
                              std::int32_t count, std::int32_t handle) override;
    // The GUI's target information window "#TargetInfo": made and opened for the first target
    // (again once the GUI has let it go), hidden without one, placed at the target's screen
    // point, destroyed when the battle's UI goes.
    void hudTargetInfo(std::int32_t target, std::int32_t hp, std::int32_t maxHp) override;
    void hudTargetInfoPlace(std::int32_t target) override;
    void hudTargetInfoEnds() override;
    // The GUI's enemy information "#Augur": made for the character with every entry of hers
    // and opened, filled again for another one, closed (and let go) when the battle's menu
    // closes. Its cancel closes the battle's menu, its page buttons step the menu's target.
    void hudEnemyInfo(std::int32_t chara, bool switching) override;
    void hudEnemyInfoEnds() override;
    // The special-ability items are the HP window's role-change box: shown with its text, or
    // hidden with its text held back.
    void setSpecialAbilityItems(bool on) override;
    // The GUI's chain info "#BtlChain" and character information numbers "#BtlCharaInfo" by
    // screen id: made, told the target or a character's number at her screen point (kept
    // where it was while she gives no point), opened, closed and destroyed.
    std::int32_t hudMakeChainInfo() override;
    void hudChainInfo(std::int32_t screen, const std::int32_t (&values)[9]) override;
    std::int32_t hudMakeCharaInfo() override;
    void hudCharaInfo(std::int32_t screen, std::int32_t chara, std::int32_t value) override;
    void hudScreenOpen(std::int32_t screen, bool open) override;
    void hudScreenDestroy(std::int32_t screen) override;
    // The GUI's arts names over the characters, at most four at once: a character's new one
    // replaces hers (the oldest goes for a fifth), her early close plays its out action, the
    // battle's end destroys them all. Each window tells its owner when it is destroyed.
    void hudArtsName(std::int32_t chara, const FixedName& textId, std::int32_t ms) override;
    void hudArtsNameEnds(std::int32_t chara) override;
    void hudArtsNamesEnd() override;
    void hudLowHpEnds() override;
    // The GUI's command menu "#BattleMenu": made and opened without input, destroyed, and
    // driven through the GUI facade (nothing while there is no menu).
    void createBattleCommandMenu() override;
    void destroyBattleCommandMenu() override;
    void setCommandMenuStyle(std::int32_t style) override;
    void updateCommandMenuSlot(std::int32_t slot, const FixedName& name, std::int32_t state,
                               bool fullEffectAllowed) override;
    void startCommandMenuHold(std::int32_t slot) override;
    void endCommandMenuHold(std::int32_t slot) override;
    void setCommandMenuPanelHidden(bool hidden) override;
    // A GP ability's cost taken from GP through the GUI's spending (its use counts and
    // trophy); nothing for a cost of 0 or less.
    void spendGpThroughGui(std::int32_t cost) override;
    void refreshMenuGp() override;
    // Effects through the effect manager (GameBattleServicesEffects.cpp): a damage source's
    // effect request played at a matrix (bound to the object and its element id when one is
    // given; the last creation word 1 for an enemy's), asked to finish, placed, moved and
    // tinted; the enemy mark is the slowed-effect flag of its record. The objects' effects go
    // with the object, a pause pauses the manager, and the rate is the manager's time scale.
    std::int32_t startEffect(const db::BattleDamageSourceEffectRequest& request, const Matrix44& at,
                             std::int32_t object, bool lastFlag) override;
    void stopEffect(std::int32_t effect) override;
    void setEffectMatrix(std::int32_t effect, const Matrix44& matrix) override;
    void moveEffect(std::int32_t effect, const Matrix44& matrix) override;
    void setEffectTarget(std::int32_t effect, const Vector& colour) override;
    void setEffectEnemyMark(std::int32_t effect, bool on) override;
    void releaseSceneObjectEffects(std::int32_t object, bool callerHoldsLock) override;
    void pauseBattleEffects(bool paused) override;
    void setEffectTimeRate(float rate) override;
    // The character's own item-drop effect (nothing for a stale handle).
    void playRareDropEffect(std::int32_t chara) override;
    // The GUI manager's menu sounds by type and its cursor sound; the menu pause's looping
    // sound of the resident set by name.
    void playGuiSe(std::int32_t id) override;
    void playCursorSound() override;
    void setPauseSound(const char* name, bool playing) override;
    // A character's scene actor (GameBattleServicesActors.cpp): its ground answer, a named
    // motion with flags and value, whether it holds a motion, a motion asked at once, and its
    // radius and half height (the half extents of its size).
    bool actorOnGround(std::int32_t object) override;
    void playActorMotionFlags(std::int32_t object, const FixedName& motion, std::uint32_t flags,
                              std::int32_t value) override;
    bool actorHasMotion(std::int32_t object, const char* motion) override;
    bool requestActorMotion(std::int32_t object, const char* motion) override;
    float actorRadius(std::int32_t object) override;
    float actorHalfHeight(std::int32_t object) override;
    float actorMoveSpeed(std::int32_t object, bool run) override;
    // The actor's mode field (its attribute word's signed bits 2-7) and a named motion asked
    // of its action controller with the priority as the request's flag word (command 93).
    std::int32_t actorModeField(std::int32_t object) override;
    void playSceneMotion(std::int32_t object, const FixedName& motion, std::int32_t priority) override;
    // The program's random source: an index 0..count-1 (0 below 1) and a float in [0, 1).
    std::int32_t randomIndex(std::int32_t count) override;
    float randomUnit() override;
    // The step machine's debug text on the screen's message rows.
    void showDebugText(const char* text, std::uint32_t colour, std::int32_t ms) override;
    // The debug step's motion viewer: opened in the given state, stepped by dt milliseconds,
    // ready once it has closed itself, then deleted.
    void createMotionViewer(std::int32_t mode) override;
    bool motionViewerReady() override;
    void requestMotionViewer(std::int32_t dt) override;
    void destroyMotionViewer() override;

private:
    AppGame* game_;
};

}  // namespace vireo
