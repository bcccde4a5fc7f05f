// What the battle needs of its neighbours (application, loader, database, zone, scene, GUI,
// cinema, effects, motion viewer): one interface whose defaults answer "absent" (nothing
// loaded is ever missing, no zone, no scene record). The game installs its own with
// setBattleServices; tests install doubles. Called from the battle's update thread and from the
// facade's callers, under the battle's `lock` where the battle holds it.
#pragma once
#include <app/common/battle/main/BattleDamagePopup.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::db {
struct BattleDamageSourceEffectRequest;
struct BattleSceneDrop;
}

namespace vireo::battle {

struct BattleCastEntry;

struct BattleSceneRequest;
class BattleCinemaPlayer;

// One entry of an obstacle's physics overlap list: group 0 a touched object, 1..7 a
// character's body standing for its body-part character of that number.
struct BattleOverlapEntry {
    std::int32_t group = 0;
    std::int32_t object = -1;
    Varn::Kiva::Engine::Math::Vector point{};
    Varn::Kiva::Engine::Math::Vector normal{};
};

// What a physics ray of the damage sources met: the contact, the scene object of the body
// (-1 not known) and whether the body's part or shape is marked hittable.
struct BattleRayHit {
    Varn::Kiva::Engine::Math::Vector point{};
    std::int32_t object = -1;
    bool hittable = false;
};

// What a swept sphere met: the contact, the surface normal, the physics body and the game
// object behind it (null when the body belongs to none).
struct BattleSweepHit {
    Varn::Kiva::Engine::Math::Vector point{};
    Varn::Kiva::Engine::Math::Vector normal{};
    const void* body = nullptr;
    void* owner = nullptr;
};

// One contact a sweep gives an obstacle: where, the normal pointing into the body, the swept
// segment's end, the body and its game object.
struct BattleSweepContact {
    Varn::Kiva::Engine::Math::Vector point{};
    Varn::Kiva::Engine::Math::Vector normal{};
    Varn::Kiva::Engine::Math::Vector end{};
    const void* body = nullptr;
    void* owner = nullptr;
};

// One shape entry of an engine actor's physics instance, in body order: the body's and the
// entry's kinds, the matrix of the model node it hangs from (identity when the model lacks
// it), its local position and radius, and the two part names of the "bdca" entry at the same
// position (hasBdca false when the model carries no such block or it was not asked for).
struct BattleWeaponShape {
    std::int32_t bodyKind = 0;
    std::int32_t entryKind = 0;
    Varn::Kiva::Engine::Math::Matrix44 node{};
    Varn::Kiva::Engine::Math::Vector local{};
    float radius = 0.0f;
    bool hasBdca = false;
    FixedName bdca[2]{};
};

class BattleServices {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    virtual ~BattleServices() = default;

    // Application: its flag word (0x200 the no-debug start), its second option word (bit 29
    // debug input, bit 0x4000000 the kill shortcut), whether it is paused and whether the main
    // state machine is in its system-end state.
    virtual std::uint32_t applicationFlags() { return 0; }
    // The application's game flags, a record of its own apart from the flag word: bits 2, 3
    // and 4 of its first word become battle flags 21 (no result bookkeeping), 22 (a run of
    // battles goes on) and 23 at stage placement. Without the record, none is set.
    virtual std::uint32_t applicationGameFlags() { return 0; }
    virtual std::uint32_t applicationOptions2() { return 0; }
    virtual void setApplicationOptions2Bits(std::uint32_t /*bits*/) {}
    virtual bool applicationPaused() { return false; }
    virtual bool systemEnding() { return false; }
    virtual void raiseDenyCounter() {}
    virtual void lowerDenyCounter() {}
    // What a battle pause holds (absent until their owners take them): the scene actors'
    // motion updates, the GUI's battle screens, the battle's effects, the pad's hold flag and
    // the menu pause's looping sound by name.
    virtual void setActorMotionUpdates(bool /*running*/) {}
    virtual void holdGuiBattleScreens(bool /*held*/) {}
    virtual void pauseBattleEffects(bool /*paused*/) {}
    virtual void setPadInputHold(bool /*held*/) {}
    virtual void setPauseSound(const char* /*name*/, bool /*playing*/) {}
    // The battle's pause menu window and the screen fade of a quit (absent until the battle
    // windows and the GUI's fades take them).
    virtual void openBattlePauseMenu() {}
    virtual void closeBattlePauseMenu() {}
    // The pause button pressed this frame, and the pause menu's answer waiting for the battle
    // (0 none, 1 resume, 2 leave the battle), taken once.
    virtual bool pauseButtonPressed() { return false; }
    // The enemy-information button pressed this frame.
    virtual bool augurButtonPressed() { return false; }
    virtual std::int32_t takePauseMenuRequest() { return 0; }
    virtual void fadeScreenOut(std::int32_t /*ms*/) {}

    // The debug pad: the two button words pressed this frame and the two configured button
    // masks of the battle shortcuts (0 when unset).
    virtual void debugPadWords(std::uint32_t* w1, std::uint32_t* w2) { *w1 = *w2 = 0; }
    virtual std::uint32_t debugButtonMask(std::int32_t /*which*/) { return 0; }
    // The player's pad: its left stick (the steered character's move input; zeros without a
    // pad) and the buttons held this frame.
    virtual void padLeftStick(float* x, float* y) { *x = *y = 0.0f; }
    virtual std::uint32_t padButtons() { return 0; }
    // The battle menu's command buttons pressed and released this frame: bit i is slot 0..3
    // (none without a pad).
    virtual void commandButtonEdges(std::uint32_t* pressed, std::uint32_t* released) { *pressed = *released = 0; }
    // The style change buttons pressed this frame: bit 0 the previous style's, bit 1 the
    // next's (none without a pad).
    virtual std::uint32_t styleButtonPresses() { return 0; }
    // The first pad's vibration: each motor keeps the larger of its strength and the request
    // (0..256) until cleared; the hold word is 1 while a pause holds the pad.
    virtual void requestPadVibration(float /*first*/, float /*second*/) {}
    virtual void clearPadVibration() {}
    virtual void setPadVibrationHold(std::int32_t /*hold*/) {}

    // Loader: whether the asynchronous loader has nothing queued.
    virtual bool loaderIdle() { return true; }

    // Database: readiness for a battle, the entry state, the scene record "btsc%05d", the
    // party's battle records, the scene entry, the field battle, the result screen.
    virtual bool databaseReady() { return true; }
    virtual void clearEntryState() {}
    virtual void resetBattleEntry() {}
    virtual bool battleSceneExists(std::int32_t /*scene*/) { return false; }
    virtual void resetPartyBattleRecords(std::int32_t /*scene*/) {}
    // The database's battle list: every entry slot back to no character.
    virtual void resetBattleEntrySlots() {}
    // Nonzero once the database has prepared the battle's entries for the scene.
    virtual std::int32_t prepareSceneEntry(const BattleSceneRequest& /*request*/, std::int32_t /*a*/,
                                           std::int32_t /*b*/) { return 1; }
    virtual void endFieldBattle() {}
    // The retry's reload: the entry's preparation, its characters' battle chara spec names (up
    // to capacity; empty names are kept), a spec's type and model (false when the spec is not
    // defined), and the loader's requests.
    virtual void prepareEntry() {}
    virtual std::int32_t entryCharaSpecs(FixedName* /*specs*/, std::int32_t /*capacity*/) { return 0; }
    virtual bool charaSpec(const FixedName& /*spec*/, std::int32_t* /*type*/, FixedName* /*model*/) { return false; }
    virtual void requestResource(const FixedName& /*name*/, std::int32_t /*kind*/, std::int32_t /*value*/) {}
    virtual void unloadPacks(const char* /*group*/, bool /*force*/) {}
    virtual void reloadTestMapSets(std::int32_t /*choice*/) {}
    virtual void recordBattleStart() {}
    virtual void recordBattleEnd() {}
    // The members' battle states written back to the party records at the end (absent).
    virtual void writeBackCharaStates() {}
    // The database's result screen: whether one opened (its close sets flag 19 through command
    // 60). The database keeps no result screen of its own yet: none opens (said once), and the
    // battle takes its result as closed at once.
    virtual bool openResultScreen();
    // Fetches the battle constants sheet and, when it exists, re-reads every battle constant;
    // nonzero when the sheet was there.
    virtual std::int32_t reloadBattleConstants() { return 0; }
    // A battle constant by name ("iEndWait", "iEndWaitShort", "iWinVoiceProb"); fallback when absent.
    virtual std::int32_t battleConstant(const char* /*name*/, std::int32_t fallback) { return fallback; }
    // The damage-source label's start delay in frames at 60 per second (its row's "i16Delay",
    // a negative one as 0); -1 for a label without a row.
    virtual std::int32_t damageSourceStartDelay(const FixedName& label);
    // Whether the ability table has a row of that label.
    virtual bool abilityExists(const FixedName& label);
    // The factor by which delayed commands count while time is slowed (flag bit 78).
    virtual float slowedEffectFactor() { return 1.0f; }
    // The speed scale of the effects marked slowed and of all the others.
    virtual void setEffectGroupSpeeds(float /*marked*/, float /*others*/) {}
    // The effect speeds of full slow motion and of slowed effects; 1.0 until the battle
    // constants that hold them are named.
    virtual float slowMotionEffectSpeed() { return 1.0f; }
    virtual float slowedEffectSpeed() { return 1.0f; }
    // The battle scene's options: quick result, has an ending, wants an opening camera.
    virtual bool sceneQuickResult(std::int32_t /*scene*/) { return false; }
    virtual bool sceneHasEnding(std::int32_t /*scene*/) { return false; }
    virtual bool sceneWantsOpeningCamera(std::int32_t /*scene*/) { return false; }
    // The scene's end kind (2, 4, 5 game over, 10); 0 without the record.
    virtual std::int32_t sceneEndingKind(std::int32_t /*scene*/) { return 0; }
    // The scene's finish condition: its kind (2 a protected character, named by its entry, with
    // a threshold percent as argument; 10 the end by condition), argument and entry name;
    // false without one.
    virtual bool sceneFinishCondition(std::int32_t /*scene*/, std::int32_t* /*kind*/, std::int32_t* /*argument*/,
                                      FixedName* /*entry*/) {
        return false;
    }
    // The battle's entries (at most capacity) for its cast; none until the database hands
    // them over.
    virtual std::int32_t castEntries(BattleCastEntry* /*out*/, std::int32_t /*capacity*/) { return 0; }
    // Whether a character model's resources are loaded.
    virtual bool modelLoaded(const FixedName& /*model*/) { return true; }

    // Zone: its triggers (6 battle started, 7 battle returned), its battle state, whether it
    // lets the battle camera start, its battle flag and the results it is told.
    virtual void sendZoneTrigger(std::int32_t /*trigger*/) {}
    virtual std::int32_t zoneBattleState() { return 0; }
    virtual bool zoneAllowsBattleCamera() { return false; }
    virtual void clearZoneBattleFlag() {}
    virtual void tellZoneReady() {}
    virtual void tellZoneResult(std::int32_t /*result*/) {}

    // Scene: its time factor and rate, the battle overlay flag, battle flags, the battle's
    // scene resources, camera sequences, the update request.
    virtual float sceneTimeFactor() { return 1.0f; }
    virtual std::int32_t sceneFrameTimeMs() { return 0; }
    virtual void setSceneTimeRate(std::int32_t /*rate*/) {}
    virtual void setBattleOverlay(bool /*on*/) {}
    virtual void raiseSceneBattleFlags(std::uint32_t /*flags*/) {}
    virtual void releaseBattleResources() {}
    virtual bool cameraSequenceExists(const char* /*name*/) { return false; }
    virtual bool takeSceneUpdateRequest() { return false; }
    virtual void updateSceneOnce() {}

    // The result: the win written to the file controller, the battle music's state, and the
    // GUI's screen snapshot (sort id) while a loss is shown.
    virtual void writeBattleResult() {}
    virtual void setBattleMusicState(std::int32_t /*state*/) {}
    virtual void requestScreenSnapshot(std::int32_t /*sortId*/) {}

    // Cinema and effects: the cutscene scheduler's and the effect manager's speeds.
    virtual void setSchedulerRate(float /*rate*/) {}
    virtual void setEffectTimeRate(float /*rate*/) {}
    // The renderer's two time rates and the game sound's time effect (its end fades over
    // seconds). The renderer and the sound front end are not reachable yet: absent.
    virtual void setRendererTimeRates(float /*rate*/) {}
    // The battle constant of the renderer's rate in the slow-time state (1.0 without the sheet).
    virtual float slowTimeRendererRate() { return 1.0f; }
    // The slow-time gauge: its rate in percent per unit (the battle constant; 100 without the
    // sheet), the debug switch that freezes it, the HUD's display of its value, and the clocks
    // the slow-time state slows besides the battle's own: the effect manager's two group rates,
    // the sound driver's rate, the characters' actor speeds and the field music state (absent).
    virtual float slowTimeGaugeRate() { return 100.0f; }
    virtual bool slowTimeGaugeFrozen() { return false; }
    virtual void showSlowTimeGauge(std::int32_t /*value*/) {}
    virtual void restoreSlowedClocks() {}
    virtual void setActorSpeed(std::int32_t /*object*/, float /*speed*/) {}
    // GP and the second special ability (defaults: the database, BattleServicesScene.cpp): an
    // ability's cost (0 without its row), the party's GP and a refund into it. The GUI's GP
    // spending, the ability's status on the player, the slow-time GUI product and the HUD's
    // special-ability items and notices are absent.
    virtual std::int32_t abilityCost(const char* ability);
    virtual std::int32_t currentGp();
    virtual void refundGp(std::int32_t amount);
    virtual void spendGpThroughGui(std::int32_t /*cost*/) {}
    virtual void applyGpAbilityStatus(std::int32_t /*player*/) {}
    virtual void closeSlowTimeGui() {}
    virtual void setSpecialAbilityItems(bool /*on*/) {}
    virtual void notifyGpAbilityState(bool /*starting*/) {}
    virtual void startSoundTimeEffect(float /*fadeSeconds*/) {}
    virtual void endSoundTimeEffect(float /*fadeSeconds*/) {}

    // Battle cameras' scene side (defaults: the scene API, BattleServicesScene.cpp): a camera made
    // current with a blend in ms (scene command 10), the controls of a scene object held and
    // released, a camera's clip planes, the scene's camera-changed mark (absent until the scene
    // keeps one), the background's far distance (2,000 until the background is reachable) and
    // its switch once the battle cameras are set, and the GUI's battle layout refresh.
    virtual void activateCamera(std::int32_t object, std::int32_t blendMs);
    virtual void holdObjectControls(std::int32_t object);
    virtual void releaseObjectControls(std::int32_t object);
    virtual void setCameraClip(std::int32_t object, float nearPlane, float farPlane);
    virtual void markCameraChanged() {}
    virtual float backgroundFarDistance() { return 2000.0f; }
    virtual void backgroundCamerasSet() {}
    virtual void refreshGuiBattleLayout() {}
    // A camera sequence's row: its flag word (low byte the sub-priority, bit 13 no restart while
    // it plays) and alternate id; false without a row. The default has rows for the names
    // cameraSequenceExists knows, with sub-priority 255, no flags and no alternate.
    virtual bool cameraSequence(const char* name, std::uint32_t* flagWord, FixedName* alternate) {
        if (!cameraSequenceExists(name)) return false;
        *flagWord = 0xff;
        *alternate = FixedName{};
        return true;
    }
    // A float battle constant by name ("fCamArtsTghBdr0".."2"); fallback without the sheet.
    virtual float battleConstantFloat(const char* /*name*/, float fallback) { return fallback; }
    // The debug switches of ability cameras in any fight and of break cameras (both off).
    virtual bool debugDefaultCamArtsAlways() { return false; }
    virtual bool debugBreakCamArts() { return false; }
    // The main battle camera's heading angle in radians (0 until the camera control exists).
    virtual float mainCameraHeading() { return 0.0f; }
    // Whether the character carries the alternate-camera mark (absent: none does).
    virtual bool charaWantsAlternateCamera(std::int32_t /*chara*/) { return false; }

    // The cinematics layer (absent: no cinema starts, none is ever busy): a cinema started with
    // its set name and placement and the player as its listener (its handle, -1 none), released,
    // skipped, its time, whether it still works, and the battle's cinema record (0 none,
    // 1 loading, 2 ready).
    virtual std::int32_t startCinema(const FixedName& /*id*/, const char* /*set*/, const Matrix44& /*placement*/,
                                     BattleCinemaPlayer* /*listener*/) {
        return -1;
    }
    virtual void releaseCinema(std::int32_t /*handle*/) {}
    virtual void skipCinema() {}
    virtual std::int64_t cinemaTime(std::int32_t /*handle*/) { return 0; }
    virtual bool cinemaBusy(std::int32_t /*handle*/) { return false; }
    virtual std::int32_t cinemaRecordState() { return 0; }
    // The battle's special event cinema (kind 4): its start or main id and whether it asks for
    // the screen filter (false: none); told when requested and released; whether it is valid.
    virtual bool specialCinema(bool /*forStart*/, FixedName* /*id*/, bool* /*wantsFilter*/) { return false; }
    virtual void specialCinemaRequested() {}
    virtual void specialCinemaReleased() {}
    virtual bool specialCinemaValid() { return false; }
    // The skill-cinema camera control's cinema id and placement (false: no control), and the
    // player character's scene id.
    virtual bool skillCinema(FixedName* /*id*/, Matrix44* /*placement*/) { return false; }
    virtual FixedName playerSceneId() { return FixedName{}; }
    // The GUI's cover of a cut: a screen snapshot (ready at once while absent), its hiding, a
    // fade to or from the opaque white, the result screen filter; the effect manager's cinema
    // begin and end of a kind; the sound buses of a group stopped with a fade.
    virtual void startSnapshot() {}
    virtual bool snapshotReady() { return true; }
    virtual void endSnapshot() {}
    virtual void hideSnapshot() {}
    virtual void fadeWhite(bool toWhite, std::int32_t /*ms*/) { (void)toWhite; }
    virtual void screenFilter(bool on, std::int32_t /*ms*/) { (void)on; }
    virtual void effectCinema(bool begins, std::int32_t /*kind*/) { (void)begins; }
    virtual void stopSoundBusGroup(std::int32_t /*group*/, float /*fadeSeconds*/) {}
    // The scene's sound layer faded to a volume, and the field's music back after a battle.
    virtual void fadeSoundLayer(std::int32_t /*layer*/, float /*volume*/) {}
    virtual void restoreFieldMusic() {}
    // The battle's scene script bridge event (7 fight end, 9 event start, 10 event end) and the GUI's battle
    // windows shown or hidden (absent until the GUI takes them).
    // By default the battle main object's own bridge: 7 its battle end, 9 and 10 its event start and end.
    virtual void sceneBridgeEvent(std::int32_t event);
    virtual void showGuiBattleWindows(bool /*shown*/) {}
    // The game sound: a voice without position from a sound set (its handle let go at once) and a
    // bus layer's volume over seconds (defaults: the game sound, BattleServicesScene.cpp); a
    // voice's bank released by the loader and the GUI's numbered sound effect (absent).
    virtual void play2d(const char* set, const char* name, float volume, std::uint32_t flags);
    virtual void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float seconds);
    // Scripts' sounds: at a point of the world, or without position attached to a scene object
    // (-1 none) (defaults: the game sound); and whether the zone runs no script task (without a
    // zone: true).
    virtual void play3d(const char* set, const char* name, const Varn::Kiva::Engine::Math::Vector& point);
    virtual void play2dAttached(const char* set, const char* name, std::int32_t sceneObject);
    virtual bool zoneScriptTaskIdle() { return true; }
    virtual void releaseVoiceBank(const FixedName& /*resource*/) {}
    // Long voices: the loader's load of a voice by name (its request id, 0 none) and whether it
    // is loaded; a call run on the game-update thread (false when it cannot be posted); the
    // creation of the voice's sound of kind "KivaDefault" with a parameter (its handle and three
    // words; false when none is made); whether a sound has ended. Absent until the sound loader
    // and the game-update queue are reachable from the battle.
    virtual std::int32_t loadLongVoice(const FixedName& resource);
    virtual bool isLongVoiceLoaded(std::int32_t /*request*/, const FixedName& /*resource*/) { return false; }
    virtual bool postGameUpdate(void (*work)(void*), void* argument);
    virtual bool createLongVoiceSound(const FixedName& /*resource*/, std::uint8_t /*parameter*/,
                                      std::int32_t* /*sound*/, std::uint32_t (&/*words*/)[3]) {
        return false;
    }
    virtual bool isSoundEnded(std::int32_t /*sound*/) { return true; }
    virtual void playGuiSe(std::int32_t /*id*/) {}

    // The GUI's battle command menu (absent until a GUI takes it): made and opened when the
    // battle HUD comes up, destroyed with the battle; its style, a slot set by the battle (the
    // full effect allowed or not), a slot's hold started or ended, its panel hidden or shown.
    virtual void createBattleCommandMenu() {}
    virtual void destroyBattleCommandMenu() {}
    virtual void setCommandMenuStyle(std::int32_t /*style*/) {}
    virtual void updateCommandMenuSlot(std::int32_t /*slot*/, const FixedName& /*name*/, std::int32_t /*state*/,
                                       bool /*fullEffectAllowed*/) {}
    virtual void startCommandMenuHold(std::int32_t /*slot*/) {}
    virtual void endCommandMenuHold(std::int32_t /*slot*/) {}
    virtual void setCommandMenuPanelHidden(bool /*hidden*/) {}

    // GUI: the battle's start, its battle-object reference, open screens.
    virtual void guiBattleStarts() {}
    virtual void clearGuiBattleObject() {}
    virtual bool guiScreenOpen(std::int32_t /*screen*/) { return false; }
    // The HUD's message popup of a kind over a character (3: a part broke).
    virtual void hudMessagePopup(std::int32_t /*chara*/, std::int32_t /*kind*/) {}
    // The HUD's damage display of one popup.
    virtual void hudDamagePopup(const BattleDamagePopup& /*popup*/) {}
    // The ability name window over a character: its text id for a time (ms), her early close,
    // and the battle's end, which takes every one down.
    virtual void hudArtsName(std::int32_t /*chara*/, const FixedName& /*textId*/, std::int32_t /*ms*/) {}
    virtual void hudArtsNameEnds(std::int32_t /*chara*/) {}
    virtual void hudArtsNamesEnd() {}
    // The HUD's low-HP danger screen and warning sound end with the battle's HUD.
    virtual void hudLowHpEnds() {}
    // The HP and gauge window's row of the leader: kind (0 none), HP and its maximum, sent when
    // they change (absent until the GUI takes them).
    virtual void hudLeaderRow(std::int32_t /*kind*/, std::int32_t /*hp*/, std::int32_t /*maxHp*/) {}
    // Her three style gauges (values and maxima, hundredths of a shown unit), sent when they
    // change (absent until the GUI takes them).
    virtual void hudLeaderGauges(const std::int32_t (&/*values*/)[3], const std::int32_t (&/*maxima*/)[3]) {}
    // A party member's current status effects by standing slot (names, whether each is an
    // enhancement), shown at once in her HP window row; handle is her battle handle.
    virtual void hudMemberStatusIcons(std::int32_t /*slot*/, const FixedName* /*effects*/,
                                      const std::int32_t* /*positive*/, std::int32_t /*count*/,
                                      std::int32_t /*handle*/) {}
    // The target information window: the target (-1 none) with her HP and maximum when they
    // change, her place every frame while there is one, and the battle's end (absent until the
    // GUI takes them).
    virtual void hudTargetInfo(std::int32_t /*target*/, std::int32_t /*hp*/, std::int32_t /*maxHp*/) {}
    virtual void hudTargetInfoPlace(std::int32_t /*target*/) {}
    virtual void hudTargetInfoEnds() {}
    // The enemy information of a character, opened over the held battle (switching: its page
    // buttons may ask for another enemy) or shown again for another one, and put away (absent
    // until the GUI takes them).
    virtual void hudEnemyInfo(std::int32_t /*chara*/, bool /*switching*/) {}
    virtual void hudEnemyInfoEnds() {}
    // The chain info (the target's name at the top right) and the character information
    // numbers over the characters, driven by screen id: made closed (-1 when the GUI makes
    // none), given the target (values 0..7 and her handle last), a character's number at her
    // place, opened or closed, destroyed. Absent until the GUI takes them.
    virtual std::int32_t hudMakeChainInfo() { return -1; }
    virtual void hudChainInfo(std::int32_t /*screen*/, const std::int32_t (&/*values*/)[9]) {}
    virtual std::int32_t hudMakeCharaInfo() { return -1; }
    virtual void hudCharaInfo(std::int32_t /*screen*/, std::int32_t /*chara*/, std::int32_t /*value*/) {}
    virtual void hudScreenOpen(std::int32_t /*screen*/, bool /*open*/) {}
    virtual void hudScreenDestroy(std::int32_t /*screen*/) {}
    virtual bool showAfterBattleMessage() { return false; }

    // Motion viewer: created in mode 2, asked for readiness (request 33 until ready), destroyed.
    virtual void createMotionViewer(std::int32_t /*mode*/) {}
    virtual bool motionViewerReady() { return true; }
    virtual void requestMotionViewer(std::int32_t /*request*/) {}
    virtual void destroyMotionViewer() {}

    // The debug switch that shows the battle's event log.
    virtual bool eventLogShown() { return false; }

    // The program random index 0..count-1.
    virtual std::int32_t randomIndex(std::int32_t /*count*/) { return 0; }
    // The battle condition of the database: kind (1 hit points reduced at start, 3 and 4 enemy
    // hit points reduced), percentage and the two reduced-start bits; false without one.
    virtual bool battleCondition(std::int32_t* kind, std::int32_t* percent, std::uint32_t* reducedStartBits) {
        *kind = 0, *percent = 100, *reducedStartBits = 0;
        return false;
    }
    // Field population: whether this battle is a death-zone battle.
    virtual bool isDeathZoneBattle() { return false; }
    // Settlement: the field-battle state's flags (bit 15: a battle without rewards), the
    // scene's drop item (the battle scene record), the database's count of battles fought (-1
    // without a result manager) and its write, trophy unlocks, the field's item drops and the inventory.
    virtual std::uint32_t fieldBattleFlags() { return 0; }
    virtual bool sceneDropItem(std::int32_t scene, db::BattleSceneDrop* out);
    virtual std::int32_t battleCount();
    virtual void setBattleCount(std::int32_t count);
    virtual void unlockTrophy(std::int32_t index);
    // A field drop lies at the position (the place the character that dropped it fell).
    virtual void sendFieldDrop(const FixedName& item, std::int32_t count, const float position[4]);
    virtual void addInventoryItem(const FixedName& item, std::int32_t count);
    // Battle flow: the current item-drop rank 0..5.
    virtual std::int32_t dropRank() { return 0; }
    // The debug switch that makes drop entry index (0..4) drop without a draw.
    virtual bool dropEntryForced(std::int32_t /*index*/) { return false; }
    // The character's rare-drop effect (the first rare item of a defeat).
    virtual void playRareDropEffect(std::int32_t /*chara*/) {}
    // The effect manager releases the effects bound to a scene object (taking its own lock
    // unless the caller holds it) and the actor's effect attachments are cleared. The default
    // releases nothing (said once); the game's services release through the manager.
    virtual void releaseSceneObjectEffects(std::int32_t object, bool callerHoldsLock);
    // The character's enemy information: item revealed.
    virtual void revealEnemyInfoItem(std::int32_t /*chara*/, std::int32_t /*item*/) {}
    // The battle's hit-point factor of enemies whose spec asks for the daily adjustment.
    virtual float bossHpFactor() { return 1.0f; }
    // Scripts: whether the script class of a resource path is loaded, and a spec script's
    // numbered event for a character.
    virtual bool scriptClassLoaded(const char* /*path*/) { return false; }
    virtual void callSpecScriptEvent(const char* /*path*/, std::int32_t /*event*/, std::int32_t /*handle*/) {}
    // The same with a name as its one argument (an ability that starts executing).
    virtual void callSpecScriptEventName(const char* /*path*/, std::int32_t /*event*/,
                                         std::int32_t /*handle*/, const FixedName& /*name*/) {}
    // The same with count (up to four) integer values; the script's answer as an integer (a
    // float truncated), 0 without the script.
    virtual std::int32_t callSpecScriptEventValues(const char* /*path*/, std::int32_t /*event*/,
                                                   std::int32_t /*handle*/, const std::int32_t* /*values*/,
                                                   std::int32_t /*count*/) {
        return 0;
    }
    // The battle script bridge: event 39 when the leader's style changed.
    virtual void onStyleChanged() {}
    // The battle script bridge: event 40 when a character's gauge was spent (it did not rise).
    virtual void onGaugeSpent() {}
    // The battle script bridge: event 41 with an ability pushed into a character's queue.
    virtual void onAbilityRequested(const FixedName& /*ability*/) {}
    // A character's scene actor: damage reaction 1 or 2, whether it has a motion, a launch
    // (false when it cannot be launched), a forced action clip at a motion slot with request
    // flags, and whether it is in a mode (269 the no-reaction mode).
    virtual void actorDamageReaction(std::int32_t /*object*/, std::int32_t /*reaction*/) {}
    virtual bool actorHasMotion(std::int32_t /*object*/, const char* /*motion*/) { return false; }
    virtual bool launchActor(std::int32_t /*object*/, float /*height*/, float /*time*/) { return false; }
    virtual void playActorClip(std::int32_t /*object*/, const FixedName& /*clip*/, std::int32_t /*slot*/,
                               std::uint32_t /*flags*/) {}
    virtual bool actorInMode(std::int32_t /*object*/, std::int32_t /*mode*/) { return false; }
    // Whether the actor stands on the ground (true without an actor); a motion by name with
    // play flags and value; a temporary motion speed for ms milliseconds.
    virtual bool actorOnGround(std::int32_t /*object*/) { return true; }
    virtual void playActorMotionFlags(std::int32_t /*object*/, const FixedName& /*motion*/, std::uint32_t /*flags*/,
                                      std::int32_t /*value*/) {}
    virtual void setActorTempMotionSpeed(std::int32_t /*object*/, float /*rate*/, std::int32_t /*ms*/) {}
    // One motion layer of a character's actor on or off. The actor's motion layers are not
    // reached from the battle yet: nothing changes.
    virtual void setActorMotionLayer(std::int32_t /*object*/, std::int32_t /*layer*/, bool /*on*/) {}
    // Every action player of the actor's action controller to a state (default: the scene
    // actor's, BattleServicesScene.cpp; nothing without an actor or controller).
    virtual void setActorPlayersState(std::int32_t object, std::int32_t state);
    // An ability's action on a character's actor: the action id with its request flags at the
    // action motion slot, the reaction motion slot, a value (-1 none) and whether it replaces
    // the running action (a chained ability). Default: the scene API plays the named action
    // with the flags, the actor's action code 512 while it plays; the slots are the short
    // cut-ins the action starts at (-1: its start), the value their offset.
    virtual void requestActorAbilityAction(std::int32_t object, const FixedName& action, std::uint32_t flags,
                                           std::int32_t slot, std::int32_t reactionSlot, std::int32_t value,
                                           bool replace);
    // The actor's side of a hit reaction: whether it already repeats its guard recoil, the
    // reaction motion request (kind, caller code, direction), a reaction motion by id, the
    // in-place reaction with a value, the knock-back push (speed along a direction) and the
    // time scale of the hit stop. The actor's reaction physics are not built yet, so all but
    // the motion by id do nothing.
    virtual bool actorRepeatsGuardRecoil(std::int32_t /*object*/) { return false; }
    virtual void actorReactionMotion(std::int32_t /*object*/, std::int32_t /*kind*/, std::int32_t /*callerCode*/,
                                     const Varn::Kiva::Engine::Math::Vector& /*direction*/) {}
    virtual void playActorMotionId(std::int32_t object, std::int32_t motion);
    virtual void actorInPlaceReaction(std::int32_t /*object*/, float /*value*/) {}
    virtual void actorKnockBack(std::int32_t /*object*/, float /*speed*/,
                                const Varn::Kiva::Engine::Math::Vector& /*direction*/) {}
    virtual void setActorHitTimeScale(std::int32_t /*object*/, float /*scale*/) {}
    // The battle's reaction of a name run from one character at another; none is defined yet.
    virtual void runBattleReaction(const char* /*name*/, std::int32_t /*from*/, std::int32_t /*at*/) {}
    // A random float in [0, 1).
    virtual float randomUnit() { return 0.0f; }
    // The actor's state as the frame update reads it (defaults: the scene API,
    // BattleServicesScene.cpp): its action code, cancel bit, whether its current action and
    // its motion have ended, whether its action is done, a motion slot (-1 none) and its
    // placement value.
    virtual std::int32_t actorActionCode(std::int32_t object);
    virtual bool actorCancelBit(std::int32_t object);
    // Whether the scene still holds the id among its live ids (false without a scene).
    virtual bool sceneKnowsId(std::uint32_t id);
    virtual bool actorActionEnded(std::int32_t object);
    virtual bool actorMotionEnded(std::int32_t object);
    // The depth of the actor's technique-action stack (6 bits) and its clearing. The scene
    // actor keeps no such stack yet: it reads empty and a clear does nothing.
    virtual std::int32_t actorTechniqueStackDepth(std::int32_t /*object*/) { return 0; }
    virtual void clearActorTechniqueStack(std::int32_t /*object*/) {}
    virtual bool actorActionDone(std::int32_t object);
    virtual std::int32_t actorMotionSlot(std::int32_t object, std::int32_t index);
    virtual float actorPlacementValue(std::int32_t /*object*/) { return 0.0f; }
    // The kind word of the actor's placement record (0 without an actor).
    virtual std::int32_t actorPlacementKind(std::int32_t object);
    // The actor's mode field (signed 6 bits; 0 without an actor) and the name of its current
    // action (false, empty, without one).
    virtual std::int32_t actorModeField(std::int32_t /*object*/) { return 0; }
    virtual bool actorActionName(std::int32_t /*object*/, FixedName* out) {
        *out = FixedName{};
        return false;
    }
    // The scene object's radius (0 without one).
    virtual float actorRadius(std::int32_t /*object*/) { return 0.0f; }
    // Half the scene object's height (0 without one).
    virtual float actorHalfHeight(std::int32_t /*object*/) { return 0.0f; }
    // The actor's walk or run speed in metres per second (0 without one).
    virtual float actorMoveSpeed(std::int32_t /*object*/, bool /*run*/) { return 0.0f; }
    // A motion by name on the actor; false when the actor refuses it (or there is none).
    virtual bool requestActorMotion(std::int32_t /*object*/, const char* /*motion*/) { return false; }
    // Debug screen text ("Battle Ready?", "Go!", ...), colour and duration.
    virtual void showDebugText(const char* /*text*/, std::uint32_t /*colour*/, std::int32_t /*ms*/) {}

    // ---- Damage sources' scene side (defaults: the scene API, BattleServicesScene.cpp). ----
    using Vector = Varn::Kiva::Engine::Math::Vector;
    // A new obstacle object; -1 when none is left (or no scene runs).
    virtual std::int32_t createObstacle();
    virtual void deleteSceneObject(std::int32_t object);
    // The obstacle's user id, shape kind (0 point, 1 sphere, 2 box, 3 column, 4 segment) and
    // size; with physics, the physics shape of that kind and physicsSize too.
    virtual void setObstacleShape(std::int32_t object, std::int32_t userId, std::int32_t shapeKind,
                                  const Vector& size, bool physics, const Vector& physicsSize);
    virtual void clearSceneObjectFlag(std::int32_t object, std::int32_t flag);
    // False (out identity) for a stale object; node -1 is the object's own global matrix.
    virtual bool sceneMatrix(std::int32_t object, std::int32_t node, Matrix44* out);
    virtual void setSceneMatrix(std::int32_t object, const Matrix44& matrix);
    // The scene object's attachment parent (-1 under the root) and its motion velocity; the
    // scene keeps no motion velocity yet, so it reads 0 (said once).
    virtual std::int32_t sceneParent(std::int32_t object);
    virtual void sceneMotionVelocity(std::int32_t object, Vector* out);
    // The scene object's second joint query (by node), false (out identity) for a stale object.
    virtual bool sceneNodeMatrix(std::int32_t object, std::int32_t node, Matrix44* out);
    // The motion programs' side of an object: the matrix it will have after the pending
    // requests (local and global), a request (with the scene's two request arguments) and
    // the detachment from the object it follows. The scene keeps no pending matrices yet,
    // so the defaults read and set the current one.
    virtual bool pendingSceneMatrix(std::int32_t object, Matrix44* out) { return sceneMatrix(object, -1, out); }
    virtual bool pendingGlobalSceneMatrix(std::int32_t object, Matrix44* out) { return sceneMatrix(object, -1, out); }
    virtual void requestSceneMatrix(std::int32_t object, const Matrix44& matrix, std::int32_t /*a*/, std::int32_t /*b*/) {
        setSceneMatrix(object, matrix);
    }
    virtual void detachSceneObject(std::int32_t object);
    // Scene command 202 with a value on an object.
    virtual void postSceneCommand202(std::int32_t object, std::int32_t value);
    // The scene's segment element of a beam: made at a point (-1 when none could be made),
    // stretched from one point to another, released.
    virtual std::int32_t createSegmentElement(const Vector& at);
    virtual void updateSegmentElement(std::int32_t /*element*/, const Vector& /*from*/, const Vector& /*to*/) {}
    virtual void releaseSegmentElement(std::int32_t /*element*/) {}
    // The actors' collision ray from one point to another (the scene's collision, not the
    // physics bodies); false when it meets nothing.
    virtual bool collisionRay(const Vector& from, const Vector& to, Vector* hit);
    // A ray of the level's background collision under a filter mask: the hit's point and
    // normal; false when it meets nothing (always, until the background answers rays).
    virtual bool backgroundRay(const Vector& /*from*/, const Vector& /*to*/, std::uint32_t /*filter*/,
                               Vector* /*point*/, Vector* /*normal*/) {
        return false;
    }
    // A ray of the scene's physics world from one point to another through the bodies of the
    // filter's groups; false when it meets nothing.
    virtual bool physicsRay(const Vector& from, const Vector& to, std::uint32_t filter, BattleRayHit* hit);
    // Attaches object under parent at node (-1 the default node); false when it cannot.
    virtual bool attachSceneObject(std::int32_t object, std::int32_t parent, std::int32_t node);
    // The scene's world object (-1 none).
    virtual std::int32_t worldObject() { return -1; }
    // The object's frame step in milliseconds (0 paused).
    virtual float sceneTimeStepMs(std::int32_t object);
    // The scene actor's speed factor and held state of a character's scene object.
    virtual float actorSpeedFactor(std::int32_t object);
    virtual bool actorHeld(std::int32_t /*object*/, std::int32_t* heldMs) { *heldMs = 0; return false; }
    virtual void postStopCommand(std::int32_t object);
    // The late phase's follow-up of an obstacle and the effect and sound bound to it (-1 none):
    // scene commands 181 and 180.
    virtual void postFollowCommands(std::int32_t obstacle, std::int32_t effect, std::int32_t sound);
    // Effects: started at a matrix (on a scene object, -1 none); the effect id or -1.
    virtual std::int32_t startEffect(const db::BattleDamageSourceEffectRequest& /*request*/,
                                     const Matrix44& /*at*/, std::int32_t /*object*/, bool /*lastFlag*/) {
        return -1;
    }
    virtual void setEffectEnemyMark(std::int32_t /*effect*/, bool /*on*/) {}
    // A running effect placed by a matrix, moved with one, and its colour target (r, g, b, a).
    virtual void setEffectMatrix(std::int32_t /*effect*/, const Matrix44& /*matrix*/) {}
    virtual void moveEffect(std::int32_t /*effect*/, const Matrix44& /*matrix*/) {}
    virtual void setEffectTarget(std::int32_t /*effect*/, const Vector& /*colour*/) {}
    // An effect stretched between two scene objects (the two-anchor form); its id or -1.
    virtual std::int32_t startEffectBetween(const db::BattleDamageSourceEffectRequest& /*request*/,
                                            std::int32_t /*from*/, std::int32_t /*to*/) {
        return -1;
    }
    virtual void stopEffect(std::int32_t /*effect*/) {}
    // A sound attached to a scene object (3-D unless told otherwise); its id or -1.
    virtual std::int32_t startSoundOn(const FixedName& /*sound*/, std::int32_t /*object*/, bool /*threeD*/) { return -1; }
    virtual void stopSound(std::int32_t /*sound*/) {}
    virtual void tieEffectToActor(std::int32_t /*effect*/, std::int32_t /*actorObject*/) {}
    // Clip sweeps (defaults: the scene API and the physics world, BattleServicesScene.cpp).
    // The main engine actor of a scene object: its uniform model scale and the matrix of its
    // joint "trans" (identity without one); false when the object is no scene actor.
    virtual bool sweepActorPose(std::int32_t object, float* scale, Matrix44* trans);
    // The position of a model node of the main engine actor; false when the model lacks it.
    virtual bool actorNodePosition(std::int32_t object, const FixedName& node, Vector* out);
    // The sphere entries (kind 1) of the overlap bodies (kind 2) of engine actor number
    // engineActor's physics instance (the actor's part of that number), at most capacity, in
    // order; each node matrix is in the frame of the owner's unscaled "trans" joint, so the
    // sweep's pose carries the point. No "bdca" block is read (its layout is not fixed):
    // hasBdca stays false. -1 without that engine actor.
    virtual std::int32_t weaponShapes(std::int32_t object, std::int32_t engineActor, bool wantBdca,
                                      BattleWeaponShape* out, std::int32_t capacity);
    // A sphere of radius moved from one point to the other through the physics world: what it
    // met (at most capacity, 32 at most), the count.
    virtual std::int32_t sweepSphere(const Vector& from, const Vector& to, float radius, BattleSweepHit* out,
                                     std::int32_t capacity);
    // Appends a contact to an obstacle's contact list; false when the object is no obstacle.
    virtual bool addObstacleContact(std::int32_t obstacle, const BattleSweepContact& contact);

    // The obstacle's overlap list (up to capacity entries; the count) and its reset.
    virtual std::int32_t obstacleOverlaps(std::int32_t obstacle, BattleOverlapEntry* out, std::int32_t capacity);
    virtual void clearObstacleOverlaps(std::int32_t obstacle);
    // The scene's shape-against-object test of an obstacle: true with the contact.
    virtual bool shapeContact(std::int32_t /*obstacle*/, std::int32_t /*other*/, Vector* /*contact*/) { return false; }
    // Bound characters and weapon props of damage sources. The owner's weapon model for index
    // 0 or 1 and the model table's model of a name (false: none); whether an action is loaded,
    // and the request of one through a character's scene object.
    virtual bool weaponModelName(std::int32_t /*ownerObject*/, std::int32_t /*index*/, FixedName* /*model*/) {
        return false;
    }
    virtual bool modelNameOf(const FixedName& /*name*/, FixedName* /*model*/) { return false; }
    virtual bool actionLoaded(const FixedName& /*action*/) { return false; }
    virtual void requestActionOn(std::int32_t /*object*/, const FixedName& /*action*/) {}
    // A weapon prop: a scene actor of that name (creation flags 0x101) with object flags 11,
    // 65, 70, 10 and 9 cleared, command 43 (0, 0) posted, inactive, its main model flag
    // cleared; -1 when none could be made.
    virtual std::int32_t createWeaponProp(const FixedName& name);
    // A bound character made by the scene from a name and an action at an object; -1 none.
    virtual std::int32_t createBoundChara(const FixedName& name, const FixedName& action, std::int32_t at);
    // A motion on a scene actor with its priority.
    virtual void playSceneMotion(std::int32_t /*object*/, const FixedName& /*motion*/, std::int32_t /*priority*/) {}
    // A character effect (request kind, the owner's character type and element + 2) on an
    // object, and an effect's time in ticks; -1 when none started.
    virtual std::int32_t startCharaEffect(std::int32_t /*object*/, std::int32_t /*kind*/, std::int32_t /*charaType*/,
                                          std::int32_t /*element*/) {
        return -1;
    }
    virtual void setEffectTime(std::int32_t /*effect*/, std::int32_t /*ticks*/) {}
    // The battle camera's control events (3 follow a damage source, 5 a state value).
    virtual void cameraControlEvent(std::int32_t /*event*/, std::int32_t /*value*/, std::int32_t /*object*/) {}
    // The screen point of a world position; false when it is off screen (or nothing draws).
    virtual bool projectToScreen(const Vector& /*position*/, float* /*x*/, float* /*y*/) { return false; }
    // The battle camera's right and forward axes on the ground; false (world x and z) without one.
    virtual bool cameraAxes(Vector* /*right*/, Vector* /*forward*/) { return false; }
    // The battle UI's numbered sounds (5 list open, 6 control taken, 7 target list, 8 list
    // closed) and the target cursor's move sound.
    virtual void playUiSound(std::int32_t /*sound*/) {}
    virtual void playCursorSound() {}
    // Damage-source scripts (defaults: the script machine, BattleServicesScript.cpp): whether
    // the class of a path is loaded, and an event (2 "OnInit", 3 "OnRelease", 4 "OnActivate",
    // 5 "OnDeactivate", 8 "OnMain") run as the class's static method of that name with the
    // source's handle and the script's two arguments.
    virtual bool damageSourceScriptExists(const char* path);
    virtual void callDamageSourceScript(const char* path, std::int32_t event, std::int32_t handle,
                                        const std::int32_t* args);
    // A damage-source row's label script ("btl/damsrc/%s") over its two arguments, the source and
    // the target: true with the label it answers. No script machine answers yet: false.
    virtual bool damageSourceLabelScript(const char* /*path*/, const std::int32_t* /*args*/, std::int32_t /*source*/,
                                         std::int32_t /*target*/, FixedName* /*label*/) {
        return false;
    }
    // Character effects' scene side (defaults: the scene API, BattleServicesScene.cpp): whether
    // the object's actor has a model part (0..29), and a highlight layer of a kind faded in
    // over ms (or out at once) on every part (-1) or on one.
    virtual bool actorHasPart(std::int32_t object, std::int32_t part);
    // Whether the object has an engine actor; the effects of a resource and leaf bound to the
    // actor of part 1..4 (else the object's own actor) finished, false without that actor.
    virtual bool objectHasActor(std::int32_t object);
    virtual bool finishActorBoundEffects(std::int32_t object, std::int32_t part, const FixedName& resource,
                                         std::int32_t leaf);
    // The database's game mode and the battle scene's kind (0 while neither is kept).
    // The stage volume's scene side (defaults: the scene API, BattleServicesScene.cpp): one
    // invisible background run-time object made with its form code and size, placed centred
    // (flag 6) by the matrix, given its collision kind (command 176) and its three collision
    // switches (command 175): its handle, -1 when none could be made. Containment and the
    // clamp of a sphere of margin by the object's form.
    virtual std::int32_t createStageVolumeObject(std::int32_t formCode, const Vector& size, const Matrix44& placement,
                                                 std::int32_t collisionKind, const std::int32_t switches[3]);
    // The scene's current camera matrix and half field of view (defaults: the scene API).
    virtual void currentCamera(Matrix44* matrix, float* halfFov);
    virtual bool stageVolumeContains(std::int32_t object, const Vector& point);
    virtual Vector clampToStageVolume(std::int32_t object, const Vector& point, float margin);
    // The styles of the database's current party (defaults: the database): a style's name and
    // the ability of one of its four command slots (empty when undefined), its equipment names
    // (part 0 the weapon model, 1 and 2 its element names).
    virtual FixedName styleName(std::int32_t style);
    virtual FixedName styleAbilityName(std::int32_t style, std::int32_t slot);
    virtual FixedName styleEquipmentName(std::int32_t style, std::int32_t part);
    // The player's model (defaults: the scene API's weapon sets; the model attachment and its
    // element lookup are absent: false and -1, said once): a weapon set shown, a model attached
    // at a slot with an element id, the element id of a name in a model.
    virtual void showWeaponSet(std::int32_t object, std::int32_t set);
    virtual bool attachModel(std::int32_t object, const FixedName& model, std::int32_t slot, std::int32_t elementId);
    virtual std::int32_t modelElementId(const FixedName& model, const FixedName& element);
    // Slow time's other clocks: the effects (which follow it), the sound driver, the field's
    // time-scaled objects and the debug actor take the rate (absent: said once). Its screen
    // filter opened (its id, -1 none) and its gauge's maximum and the second special ability's
    // availability shown (absent).
    virtual void applySlowTimeRate(float rate);
    virtual std::int32_t openSlowTimeGui() { return -1; }
    virtual void setSlowTimeGaugeMaximum(std::int32_t /*value*/) {}
    virtual void setSecondSpecialAvailable(bool /*available*/) {}
    // A GP ability's use recorded in the database and the statistics (absent), and the menu's
    // GP figure refreshed.
    virtual void recordGpAbilityUse(const FixedName& /*ability*/, std::int32_t /*cost*/) {}
    virtual void refreshMenuGp() {}
    // A god ability's effect on the player at a scale (absent: said once).
    virtual void applyGodAbilityEffect(std::int32_t player, const FixedName& ability, float scale);
    virtual std::int32_t gameMode() { return 0; }
    virtual std::int32_t battleSceneKind() { return 0; }
    virtual void fadeActorHighlight(std::int32_t /*object*/, std::int32_t /*kind*/, std::int32_t /*part*/,
                                    std::int32_t /*ms*/, bool /*on*/) {}
};

// The neighbours the battle calls; null restores the absent answers. Not owned; stays valid
// until replaced. Set before the battle main object is created and cleared after it is gone.
void setBattleServices(BattleServices* services);
BattleServices& battleServices();

}  // namespace vireo::battle
