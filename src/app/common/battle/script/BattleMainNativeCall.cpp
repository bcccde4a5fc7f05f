// The battle main object's end of the scripts' generic native call: one table of id -> entry,
// so an id without an entry and the ids that do nothing fall out of the table itself. Entries
// whose operations have not landed yet say so once per call and answer 0.
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaIterator.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/script/BattleApiQueue.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/script/BattleNativeCallTable.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
// The highest id, itself valid. The table has one slot more than this, so an id indexes it
// directly; slot 0 is never filled and stays Undefined.
constexpr std::int32_t kLastId = 115;

using nativecall::NativeArgs;

using NativeFn = std::int32_t (*)(BattleMain&, const NativeArgs&);

using nativecall::EntryKind;
// Calls the fixed-camera editor would fight with are skipped while its page is open.
enum class CameraGuard : std::uint8_t { None, FixedCamera, Camera };

// The defaults describe an id that does not exist, so nativeCall can use a fresh entry for an id
// outside the table. Only entries made by NativeTable::run have a function; the other kinds keep a
// null one and must be stopped before the call.
struct NativeEntry {
    EntryKind kind = EntryKind::Undefined;
    NativeFn run = nullptr;
    CameraGuard guard = CameraGuard::None;
};

// Thousandths to units, thousandths of a degree to radians, hundredths.
float m(std::int32_t x) { return float(x) * 0.001f; }
// For example, 90000 is 90 degrees and gives about 1.5708.
float rad(std::int32_t x) { return float(x) * 0.001f * 3.1415927f / 180.0f; }
// The script passes a whole angle and the camera keeps half of it: 60000 is 60 degrees and gives
// about 0.5236.
float halfRad(std::int32_t x) { return rad(x) * 0.5f; }
// For example, 150 gives 1.5.
float c(std::int32_t x) { return float(x) * 0.01f; }
float raw(std::int32_t x) { return float(x); }

// Hands back the index itself when it is 0 or 1, otherwise reports it and gives -1. Callers must
// test for a negative result before they index with it.
std::int32_t scriptArgument(std::int32_t index) {
    if (index < 0 || index > 1) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "スクリプト引数の添え字範囲オーバー(%d)(0...%d)", index, 1);
        return -1;
    }
    return index;
}
// Works like scriptArgument, for the eight work values 0 to 7 that a character keeps.
std::int32_t scriptWorkIndex(std::int32_t index) {
    if (index < 0 || index > 7) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "スクリプトワークの添え字範囲オーバー(%d)(0...%d)", index,
                         7);
        return -1;
    }
    return index;
}
// The running script's character, null when the running script is not a character's.
BattleChara* runningScriptChara() {
    BattleObject* self = battleScriptSelfObject();
    return self != nullptr ? self->asBattleChara() : nullptr;
}

// Before the battle cameras are made there is no main camera control: each call says so and
// answers 0.
std::int32_t noCameraControl(std::int32_t id) {
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "battle native call %d: no main camera control", id);
    return 0;
}

// Rows s2 x s1, s2, s1 and s0 with the last column (0, 0, 0, 1); false unless exactly three
// vectors wait. The vectors are cleared either way.
bool buildScriptCamera(BattleMain& b, std::int32_t id) {
    // Taken before the clear, because the test and the report below need the number of vectors the
    // script had pushed. The elements themselves are read after the clear, so clearScriptVectors
    // has to leave their contents in place.
    const std::int32_t count = b.scriptVectorCount;
    b.clearScriptVectors();
    if (count != 3) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "battle native call %d needs three script vectors, %d were pushed", id, count);
        return false;
    }
    using Varn::Kiva::Engine::Math::Vector;
    const Vector& s0 = b.scriptVectors[0];
    const Vector& s1 = b.scriptVectors[1];
    const Vector& s2 = b.scriptVectors[2];
    Vector x;
    // The result goes into x. With s2 = (0, 0, 1) and s1 = (0, 1, 0) it is (-1, 0, 0). Nothing is
    // normalised here, so the rows keep the lengths that the pushed vectors give them.
    s2.cross3(x, s1);
    b.scriptCameraMatrix.row[0] = Vector(x.x, x.y, x.z, 0.0f);
    b.scriptCameraMatrix.row[1] = Vector(s2.x, s2.y, s2.z, 0.0f);
    b.scriptCameraMatrix.row[2] = Vector(s1.x, s1.y, s1.z, 0.0f);
    // The pushed fourth components are dropped: the three directions get 0 and the position gets
    // 1, whatever the script passed.
    b.scriptCameraMatrix.row[3] = Vector(s0.x, s0.y, s0.z, 1.0f);
    return true;
}

void holdAll(BattleMain& b) { b.holdCharacters(true); }

// The script camera built from the vectors goes to the main camera's control.
std::int32_t setScriptCamera(BattleMain& b, std::int32_t id) {
    // This local hides the helper c() that scales hundredths, here and in the table entries that
    // use the same name for the camera control.
    BattleCameraControl* c = b.cameraControl.get();
    if (c == nullptr) return noCameraControl(id);
    c->script.matrix = b.scriptCameraMatrix;
    c->script.halfAngle = b.scriptCameraHalfAngle;
    c->script.extra = b.scriptCameraExtra;
    // Goes up on each set, so a second set with the same matrix and angle can still be told from
    // the first.
    ++c->script.cameraSets;
    return 0;
}

// The scripts' sound sets by index; another index plays from the empty set name.
const char* scriptSoundSet(std::int32_t index) {
    // Several indices share the name "general", so the position in the list is what counts: 3
    // gives "battle_", while 1, 2, 4 and 5 all give "general". The strings are static, so the
    // returned pointer stays valid.
    static const char* const kSets[9] = {"resident", "general", "general", "battle_", "general",
                                         "general",  "_bgm_script", "_script", "_obsidiaium"};
    return index >= 0 && index < 9 ? kSets[index] : "";
}
// Script sounds play only while the zone runs no script task, bits 61 and 62 are clear and the
// application is not paused.
bool scriptSoundAllowed(BattleMain& b) {
    BattleServices& s = battleServices();
    return s.zoneScriptTaskIdle() && !b.flag(61) && !b.flag(62) && !s.applicationPaused();
}
// strnlen stops at the field size, because a name that fills the whole field has no terminator.
// The result is a temporary, and its c_str() lasts only to the end of the calling expression.
std::string soundName(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }

// Scene command 24 on the battle's camera handle 5 with a sub-command and two values.
constexpr std::int32_t kScriptCameraHandle = 5;
void cameraEvent(BattleMain& b, std::int32_t sub, const scene::SceneValue16& x = {}, const scene::SceneValue16& y = {}) {
    scene::api::PostCommand24(b.cameraHandles[kScriptCameraHandle], sub, x, y);
}
scene::SceneValue16 radValue(std::int32_t x) { return scene::SceneValue16::ofFloat(rad(x)); }

void setPlayerInvulnerable(BattleMain& b, bool on) {
    // scriptChara gives null for a handle that does not lead to a character, and the call then
    // changes nothing.
    BattleChara* player = b.scriptChara(b.playerHandle);
    if (player == nullptr) return;
    if (on) player->setFlag(BattleChara::kInvulnerableFlag);
    else player->clearFlag(BattleChara::kInvulnerableFlag);
}

// The characters of an iterator kind that pass the filter flags: how many, or the n-th's handle.
std::int32_t countCharas(std::int32_t kind, std::int32_t filter) {
    std::int32_t count = 0;
    for (BattleCharaIterator it(kind, std::uint32_t(filter)); it.current != nullptr; it.next()) ++count;
    return count;
}
// n counts from 0 over the characters that pass the filter: with n = 2 two matches are passed over
// and the third one's handle is returned. A negative n, or one past the last match, gives -1. Each
// call walks from the start, so an index holds only while the set of characters stays the same.
std::int32_t nthCharaHandle(std::int32_t kind, std::int32_t n, std::int32_t filter) {
    if (n < 0) return -1;
    for (BattleCharaIterator it(kind, std::uint32_t(filter)); it.current != nullptr; it.next())
        if (n-- == 0) return it.current->getHandle();
    return -1;
}

// Changes one bit of debug option word 0; bit 24, for instance, is the mask 0x1000000.
void setFirstDebugWordBit(std::int32_t bit, bool on) { setDebugOptionBits(0, 1u << bit, on); }

struct NativeTable {
    NativeEntry entries[kLastId + 1];

    // Overwrites the whole entry, kind included, so this is what turns a pending id into one that
    // runs. If an id were registered twice, the later call would win.
    void run(std::int32_t id, NativeFn fn, CameraGuard guard = CameraGuard::None) {
        entries[id] = {EntryKind::Run, fn, guard};
    }

    NativeTable() {
        // Every id of 1..115 exists except these; ids built later are pending until then.
        for (std::int32_t id = 1; id <= kLastId; ++id) entries[id].kind = EntryKind::Pending;
        for (std::int32_t id : {3, 38, 40, 43, 60}) entries[id].kind = EntryKind::Undefined;
        for (std::int32_t id : {4, 5, 6, 32, 101}) entries[id].kind = EntryKind::Silent;

        // The entries are lambdas without captures, which is what lets them convert to the plain
        // function pointer NativeFn. All state has to come in through the BattleMain reference,
        // the arguments or the global services.
        run(9, [](BattleMain& b, const NativeArgs&) { return b.playerHandle; });
        run(10, [](BattleMain& b, const NativeArgs&) { return b.battleTimeMs; });
        // Only stores the limit and its parameter; the clock is started by 12 and stopped by 13.
        run(11, [](BattleMain& b, const NativeArgs& a) {
            b.timeLimit.parameter = a.a0;
            b.timeLimit.limitMs = a.a1;
            return 0;
        });
        run(12, [](BattleMain& b, const NativeArgs&) {
            b.timeLimit.begin();
            return 0;
        });
        run(13, [](BattleMain& b, const NativeArgs&) {
            b.timeLimit.stop();
            return 0;
        });
        run(14, [](BattleMain& b, const NativeArgs&) { return b.timeLimit.expired() ? 1 : 0; });
        run(16, [](BattleMain& b, const NativeArgs&) { return b.timeLimit.remaining(); });
        run(17, [](BattleMain&, const NativeArgs&) { return 0; });
        // The comma drops the setter's result and answers 0, a form many entries below use too.
        // Ids 22 to 27 are set and clear pairs for bits 24, 25 and 26.
        run(22, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(24, true), 0; });
        run(23, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(24, false), 0; });
        run(24, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(25, true), 0; });
        run(25, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(25, false), 0; });
        run(26, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(26, true), 0; });
        run(27, [](BattleMain&, const NativeArgs&) { return setFirstDebugWordBit(26, false), 0; });
        // Narrowing to eight signed bits first means that a stored 0xFF reaches the script as -1.
        run(28, [](BattleMain& b, const NativeArgs&) { return std::int32_t(std::int8_t(b.currentStyle)); });
        // The counting call takes its filter in a0, while the matching handle call takes the index
        // in a0 and the filter in a1. A script that loops over both must pass the same filter, or
        // the indices will not match the count.
        run(44, [](BattleMain&, const NativeArgs& a) { return countCharas(2, a.a0); });
        run(45, [](BattleMain&, const NativeArgs& a) { return nthCharaHandle(2, a.a0, a.a1); });
        run(46, [](BattleMain&, const NativeArgs& a) { return countCharas(4, a.a0); });
        run(47, [](BattleMain&, const NativeArgs& a) { return nthCharaHandle(4, a.a0, a.a1); });
        run(69, [](BattleMain&, const NativeArgs& a) { return countCharas(12, a.a0); });
        run(70, [](BattleMain&, const NativeArgs& a) { return nthCharaHandle(12, a.a0, a.a1); });
        run(63, [](BattleMain& b, const NativeArgs&) { return b.heldSceneTimeMs; });
        // Answers 1 when no character can be taken from the pool any more, not the number left.
        run(68, [](BattleMain&, const NativeArgs&) { return battleCharaPoolFree() == 0 ? 1 : 0; });
        run(29, [](BattleMain& b, const NativeArgs&) { return b.setFlag(29, true), 0; });
        run(30, [](BattleMain& b, const NativeArgs&) { return b.setFlag(29, false), 0; });
        run(31, [](BattleMain& b, const NativeArgs&) { return b.flag(78) ? 1 : 0; });
        // Here the lower id clears the flag and the higher one sets it, the reverse of 29 and 30.
        // Ids 65 and 66 follow this order as well.
        run(33, [](BattleMain& b, const NativeArgs&) { return b.setFlag(40, false), 0; });
        run(34, [](BattleMain& b, const NativeArgs&) { return b.setFlag(40, true), 0; });
        // Flag 72 follows the scale on each call: 0 sets it and any other value clears it. An
        // argument of 50 stores 0.5 and leaves the flag clear.
        run(35, [](BattleMain& b, const NativeArgs& a) {
            b.lightScale[0] = c(a.a0);
            b.setFlag(72, a.a0 == 0);
            return 0;
        });
        // Turns the scale back into hundredths, cutting off any fraction, so 0.5 reads as 50.
        run(36, [](BattleMain& b, const NativeArgs&) { return std::int32_t(b.lightScale[0] * 100.0f); });
        run(39, [](BattleMain& b, const NativeArgs&) { return b.setFlag(18, true), 0; });
        // Sets the second scale only; unlike 35 it leaves flag 72 alone, even for 0.
        run(41, [](BattleMain& b, const NativeArgs& a) { return b.lightScale[1] = c(a.a0), 0; });
        run(48, [](BattleMain& b, const NativeArgs&) { return b.setFlag(49, true), 0; });
        run(49, [](BattleMain& b, const NativeArgs&) { return b.setFlag(49, false), 0; });
        run(52, [](BattleMain& b, const NativeArgs&) { return b.setFlag(28, true), 0; });
        run(53, [](BattleMain& b, const NativeArgs&) { return b.setFlag(28, false), 0; });
        run(59, [](BattleMain& b, const NativeArgs&) { return b.sceneId; });
        run(65, [](BattleMain& b, const NativeArgs&) { return b.setFlag(84, false), 0; });
        run(66, [](BattleMain& b, const NativeArgs&) { return b.setFlag(84, true), 0; });
        run(67, [](BattleMain&, const NativeArgs&) { return 0; });
        // Feeds the list that 72 and 84 use up. A script pushes exactly three vectors, the
        // position first, and then makes the camera call.
        run(71, [](BattleMain& b, const NativeArgs& a) {
            b.pushScriptVector(Varn::Kiva::Engine::Math::Vector(m(a.a0), m(a.a1), m(a.a2), m(a.a3)));
            return 0;
        });
        run(74, [](BattleMain& b, const NativeArgs& a) { return b.setFlag(63, a.a0 != 0), 0; });
        run(75, [](BattleMain& b, const NativeArgs& a) { return b.setFlag(64, a.a0 != 0), 0; });
        run(80, [](BattleMain& b, const NativeArgs& a) {
            b.debugHandle = a.a0;
            b.debugWord = a.a1;
            return 0;
        });
        run(82, [](BattleMain& b, const NativeArgs&) { return b.setFlag(68, false), 0; });
        run(86, [](BattleMain& b, const NativeArgs&) { return b.battleResult; });
        run(50, [](BattleMain&, const NativeArgs&) { return battleServices().setEffectGroupSpeeds(0.0f, 0.0f), 0; });
        // Undoes the standstill of 50 by choosing the speeds that fit the present state. With
        // flags 78 and 83 both set, the two groups share the slow motion speed; with 78 alone only
        // the first is slowed and the second runs at 1. Flag 83 without 78 changes nothing, and
        // both run at 1.
        run(51, [](BattleMain& b, const NativeArgs&) {
            BattleServices& s = battleServices();
            if (b.flag(78) && b.flag(83)) {
                const float full = s.slowMotionEffectSpeed();
                s.setEffectGroupSpeeds(full, full);
            } else if (b.flag(78)) {
                s.setEffectGroupSpeeds(s.slowedEffectSpeed(), 1.0f);
            } else {
                s.setEffectGroupSpeeds(1.0f, 1.0f);
            }
            return 0;
        });
        // The battle menu is the menu pause; a0 asks it to hold the GUI as well.
        run(61, [](BattleMain& b, const NativeArgs& a) { return b.setMenuPause(1, a.a0 != 0, nullptr) ? 1 : 0; });
        run(62, [](BattleMain& b, const NativeArgs&) { return b.setMenuPause(0, false, nullptr) ? 1 : 0; });
        // A non-zero a0 only sets flag 74. Zero clears it and also ends a menu pause that may
        // still be on.
        run(95, [](BattleMain& b, const NativeArgs& a) {
            b.setFlag(74, a.a0 != 0);
            if (a.a0 == 0) b.setMenuPause(0, false, nullptr);
            return 0;
        });
        run(64, [](BattleMain&, const NativeArgs&) { return db::isMenuFlagSet(8) || db::isMenuFlagSet(9) ? 1 : 0; });

        run(2, [](BattleMain&, const NativeArgs&) { return SendBattleUiEvent12(), 0; });
        // The limit and its parameter stay; the time run so far goes.
        run(15, [](BattleMain& b, const NativeArgs&) {
            b.timeLimit.accumulated = 0;
            b.timeLimit.running = 0;
            return 0;
        });
        // Reads a value from the bridge of the script that is running, such as the two arguments
        // BattleCharaScript::bind stores. A bad index or no running script answers 0, which a
        // script cannot tell from a stored 0.
        run(18, [](BattleMain&, const NativeArgs& a) {
            const std::int32_t index = scriptArgument(a.a0);
            BattleScriptBridge* bridge = battleScriptSelfBridge();
            return index < 0 || bridge == nullptr ? 0 : bridge->value(index);
        });
        // The work values belong to the character and not to the bridge, so 20 reads back what any
        // script running for the same character wrote here. From a script that is not a
        // character's, the write is dropped.
        run(19, [](BattleMain&, const NativeArgs& a) {
            const std::int32_t index = scriptWorkIndex(a.a0);
            BattleChara* self = runningScriptChara();
            if (index >= 0 && self != nullptr) self->scriptWork[index] = a.a1;
            return 0;
        });
        run(20, [](BattleMain&, const NativeArgs& a) {
            const std::int32_t index = scriptWorkIndex(a.a0);
            BattleChara* self = runningScriptChara();
            return index < 0 || self == nullptr ? 0 : self->scriptWork[index];
        });
        run(72, [](BattleMain& b, const NativeArgs& a) {
            // A wrong vector count ends the call before the angle is touched, so the earlier
            // script camera stays as it was. The angle and the extra value must be stored before
            // setScriptCamera, which copies them together with the matrix.
            if (!buildScriptCamera(b, 72)) return 0;
            b.scriptCameraHalfAngle = halfRad(a.a0);
            // 72 has no extra value of its own and resets it, so one left by an earlier 84 does
            // not carry over.
            b.scriptCameraExtra = 0;
            return setScriptCamera(b, 72);
        });
        run(73, [](BattleMain& b, const NativeArgs&) {
            BattleCameraControl* c = b.cameraControl.get();
            // A release is a counter that goes up, not a flag. 99 does the same with the second
            // counter.
            return c != nullptr ? ++c->script.releases[0], 0 : noCameraControl(73);
        }, CameraGuard::FixedCamera);
        run(76, [](BattleMain& b, const NativeArgs& a) {
            b.setFlag(66, true);
            holdAll(b);
            // Written on each call: an a1 of exactly 1 sets flag 75 and any other value clears it.
            b.setFlag(75, a.a1 == 1);
            return 0;
        });
        run(77, [](BattleMain& b, const NativeArgs&) {
            holdAll(b);
            b.setFlag(67, true);
            return 0;
        });
        // Goes to the bridge of the battle itself, not to that of the running script, and its
        // answer is passed straight back.
        run(78, [](BattleMain& b, const NativeArgs& a) { return b.scriptBridge.onScriptMessage(a.a0, a.a1, a.a2, a.a3); });
        run(79, [](BattleMain& b, const NativeArgs& a) {
            // a0 is used up as the handle, so the event gets only the three arguments after it.
            BattleChara* chara = b.scriptChara(a.a0);
            return chara == nullptr ? 0 : chara->callScriptEvent12(a.a1, a.a2, a.a3);
        });
        run(81, [](BattleMain& b, const NativeArgs& a) {
            const std::int32_t v[4] = {a.a0, a.a1, a.a2, a.a3};
            // The four components are stored unscaled, as whole numbers in floats. 82 later clears
            // flag 68 only; flag 69 and the values stay.
            for (std::int32_t i = 0; i < 4; ++i) b.scriptTint[i] = raw(v[i]);
            b.setFlag(68, true);
            b.setFlag(69, true);
            return 0;
        });
        run(83, [](BattleMain& b, const NativeArgs& a) { return b.scriptName = a.name, 0; });
        run(84, [](BattleMain& b, const NativeArgs& a) {
            if (!buildScriptCamera(b, 84)) return 0;
            b.scriptCameraHalfAngle = halfRad(a.a0);
            b.scriptCameraExtra = a.a1;
            return setScriptCamera(b, 84);
        }, CameraGuard::FixedCamera);
        run(85, [](BattleMain& b, const NativeArgs& a) {
            const bool found = b.objectOfScript(a.a0) != nullptr;
            b.clearScriptVectors();
            return found ? noCameraControl(85) : 0;
        }, CameraGuard::FixedCamera);
        run(87, [](BattleMain& b, const NativeArgs& a) {
            // Pushes onto the same list as 71 but without the scaling: an argument of 1 is 1.0
            // here and 0.001 there. Vectors from both calls count towards the three a camera
            // needs.
            b.pushScriptVector(Varn::Kiva::Engine::Math::Vector(raw(a.a0), raw(a.a1), raw(a.a2), raw(a.a3)));
            return 0;
        }, CameraGuard::FixedCamera);
        run(88, [](BattleMain& b, const NativeArgs& a) {
            BattleCameraControl* c = b.cameraControl.get();
            if (c == nullptr) return noCameraControl(88);
            const float angles[4] = {rad(a.a0), rad(a.a1), rad(a.a2), rad(a.a3)};
            for (std::int32_t i = 0; i < 4; ++i) c->script.angles[i] = angles[i];
            return 0;
        }, CameraGuard::FixedCamera);
        run(90, [](BattleMain& b, const NativeArgs& a) {
            holdAll(b);
            b.setFlag(53, true);
            // Any other a0 leaves flag 56 as it was, so the call never clears it.
            if (a.a0 == 1) b.setFlag(56, true);
            return 0;
        });
        run(96, [](BattleMain& b, const NativeArgs& a) {
            // The length is taken from the destination, so cameraSequenceName must not be larger
            // than the chars of a FixedName. No terminator is added.
            std::memcpy(b.cameraSequenceName, a.name.chars, sizeof b.cameraSequenceName);
            return 0;
        });
        run(97, [](BattleMain& b, const NativeArgs& a) {
            CameraArtsRequest request;
            request.sequenceId = a.name;
            // Clamped to 0 to 6: -3 becomes 0 and 9 becomes 6.
            request.priority = a.a0 < 0 ? 0 : a.a0 > 6 ? 6 : a.a0;
            request.owner = a.a1;
            // When a1 is not a character's handle the request still goes out, just without an arts
            // name and a target.
            if (BattleChara* chara = b.scriptChara(a.a1)) {
                request.artsName = chara->currentAbilityName;
                request.target = chara->getActionTarget();
            }
            b.requestCamArts(request);
            return 0;
        });
        run(98, [](BattleMain& b, const NativeArgs& a) {
            BattleCameraControl* c = b.cameraControl.get();
            if (c == nullptr) return noCameraControl(98);
            // The units are mixed: the first two arguments are angles and the last two are
            // lengths.
            const float move[4] = {rad(a.a0), rad(a.a1), m(a.a2), m(a.a3)};
            for (std::int32_t i = 0; i < 4; ++i) c->script.move[i] = move[i];
            return 0;
        });
        run(99, [](BattleMain& b, const NativeArgs&) {
            BattleCameraControl* c = b.cameraControl.get();
            return c != nullptr ? ++c->script.releases[1], 0 : noCameraControl(99);
        }, CameraGuard::Camera);
        run(102, [](BattleMain& b, const NativeArgs& a) {
            BattleCameraControl* c = b.cameraControl.get();
            if (c == nullptr) return noCameraControl(102);
            const float values[4] = {rad(a.a0), m(a.a1), m(a.a2), m(a.a3)};
            // Fills slots 4 to 7, the first with an angle and the others with lengths. 107 can
            // write the same slots one at a time, always scaled as thousandths, so the later of
            // the two calls decides.
            for (std::int32_t i = 0; i < 4; ++i) c->script.parameters[4 + i] = values[i];
            return 0;
        });
        run(106, [](BattleMain& b, const NativeArgs& a) {
            // Tested before the camera control, so a stale handle answers 0 without a report. What
            // is stored is the handle and not a pointer, so whoever reads it has to look the
            // object up again.
            if (b.objectOfScript(a.a0) == nullptr) return 0;
            BattleCameraControl* c = b.cameraControl.get();
            if (c == nullptr) return noCameraControl(106);
            c->script.handedObject = a.a0;
            c->script.handedValue = a.a1;
            return 0;
        }, CameraGuard::FixedCamera);
        run(107, [](BattleMain& b, const NativeArgs& a) {
            // The limit must match the size of the parameters array: nine slots, 0 to 8.
            if (a.a0 < 0 || a.a0 > 8) return 0;
            BattleCameraControl* c = b.cameraControl.get();
            if (c == nullptr) return noCameraControl(107);
            c->script.parameters[a.a0] = m(a.a1);
            return 0;
        });
        run(42, [](BattleMain&, const NativeArgs& a) { return ReleaseDamageSource(a.a0, 0), 0; });
        run(93, [](BattleMain& b, const NativeArgs& a) {
            // Two commands go out in a fixed order, the first with the angles and the second with
            // none. 103 is built the same way, but its second command carries a0 as an integer.
            cameraEvent(b, 8, radValue(a.a0), radValue(a.a1));
            cameraEvent(b, 10);
            return 0;
        });
        run(94, [](BattleMain& b, const NativeArgs&) { return cameraEvent(b, 11), 0; });
        run(100, [](BattleMain& b, const NativeArgs& a) { return cameraEvent(b, 25, radValue(a.a0)), 0; });
        run(103, [](BattleMain& b, const NativeArgs& a) {
            cameraEvent(b, 9, radValue(a.a1), radValue(a.a2));
            cameraEvent(b, 12, scene::SceneValue16::ofInt(a.a0));
            return 0;
        });
        run(104, [](BattleMain& b, const NativeArgs&) { return cameraEvent(b, 13), 0; });
        run(91, [](BattleMain& b, const NativeArgs& a) {
            // The answer tells the script whether the sound was handed on: 0 when sounds are held
            // back, 1 otherwise.
            if (!scriptSoundAllowed(b)) return 0;
            battleServices().play2d(scriptSoundSet(a.a0), soundName(a.name).c_str(), 0.0f, 1);
            return 1;
        });
        run(92, [](BattleMain& b, const NativeArgs& a) {
            if (!scriptSoundAllowed(b)) return 0;
            Varn::Kiva::Engine::Math::Vector point;
            // The script gives the point in stage space. The fourth component of 1 makes the stage
            // matrix apply its translation as well as its rotation.
            b.stageMatrix.transformPoint(point, Varn::Kiva::Engine::Math::Vector(m(a.a1), m(a.a2), m(a.a3), 1.0f));
            battleServices().play3d(scriptSoundSet(a.a0), soundName(a.name).c_str(), point);
            return 1;
        });
        run(111, [](BattleMain& b, const NativeArgs& a) {
            if (!scriptSoundAllowed(b)) return 0;
            const BattleObject* object = b.objectOfScript(a.a1);
            battleServices().play2dAttached(scriptSoundSet(a.a0), soundName(a.name).c_str(),
                                            object != nullptr ? object->sceneObjectHandle : -1);
            return 1;
        });
        run(56, [](BattleMain& b, const NativeArgs& a) {
            // The control is made on first use and kept from then on, even when the target turns
            // out to be missing. 57 and 58 do nothing until it exists.
            if (b.attachedControl == nullptr) b.attachedControl = std::make_unique<BattleAngelControl>();
            const BattleObject* target = b.objectOfScript(a.a0);
            if (target == nullptr) return 0;
            b.attachedControl->start(target->sceneObjectHandle);
            return 0;
        });
        run(57, [](BattleMain& b, const NativeArgs&) {
            if (b.attachedControl != nullptr) b.attachedControl->switchToSecondFollow();
            return 0;
        });
        run(58, [](BattleMain& b, const NativeArgs&) {
            if (b.attachedControl != nullptr) b.attachedControl->requestEnd();
            return 0;
        });
        run(108, [](BattleMain& b, const NativeArgs&) { return b.clockMs; });
        // Remembers which kind set the mask, because 110 clears it only for the same kind. After
        // 109 with 2, a 110 with 3 is reported and changes nothing, while a 110 with 2 clears both
        // the flag and the kind. A second 109 replaces the kind.
        run(109, [](BattleMain& b, const NativeArgs& a) {
            b.setFlag(76, true);
            b.preUiMaskKind = a.a0;
            return 0;
        });
        run(110, [](BattleMain& b, const NativeArgs& a) {
            if (!b.flag(76)) return 0;
            if (a.a0 == b.preUiMaskKind) {
                b.setFlag(76, false);
                b.preUiMaskKind = 0;
            } else {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "クリアしようとした事前ＵＩマスク種別が違います");
            }
            return 0;
        });
        run(112, [](BattleMain& b, const NativeArgs& a) {
            b.setFlag(85, true);
            // Invulnerability is optional here, but 113 takes it away in any case, whether or not
            // this call gave it.
            if (a.a0 == 1) setPlayerInvulnerable(b, true);
            return 0;
        });
        run(113, [](BattleMain& b, const NativeArgs&) {
            b.setFlag(86, true);
            setPlayerInvulnerable(b, false);
            return 0;
        });
        run(114, [](BattleMain& b, const NativeArgs&) { return b.step == 5 ? 1 : 0; });
        // Answers 0 outside step 5 too, so a script needs 114 to tell that from a step that has
        // just begun.
        run(115, [](BattleMain& b, const NativeArgs&) { return b.step == 5 ? b.stepWatch.elapsed() : 0; });
    }
};

const NativeTable& nativeTable() {
    // Built on the first native call and shared by all later ones; it is const, so the entries
    // cannot change while the battle runs.
    static const NativeTable table;
    return table;
}

}  // namespace

std::int32_t BattleMain::nativeCall(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t a2,
                                    std::int32_t a3, const FixedName& name) {
    // The range test comes before the lookup, so a negative or too large id never indexes the
    // table and is handled as an undefined one.
    const NativeEntry entry = id >= 0 && id <= kLastId ? nativeTable().entries[id] : NativeEntry{};
    if (!nativecall::entryRuns(entry.kind, id, "battle", __FILE__, __LINE__)) return 0;
    // The page is looked up only for guarded entries. Both guards depend on the same page and
    // differ only in the message they report.
    if (entry.guard != CameraGuard::None && isDebugPageOpen("debug_fix_cam_edit")) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         entry.guard == CameraGuard::Camera ? "カメラエディット中のため一部のスクリプトコマンドを無視"
                                                            : "固定カメラエディット中のため一部のスクリプトコマンドを無視");
        return 0;
    }
    // Entries of any kind but Run have a null function here, so entryRuns must have turned them
    // away above.
    return entry.run(*this, NativeArgs{a0, a1, a2, a3, name});
}

BattleObject* BattleMain::objectOfScript(std::int32_t handle) const {
    // The low 16 bits of a handle are the slot: 0x00030005 means slot 5. They are checked here
    // because the number comes from a script and may be anything; the whole handle then goes on to
    // objectOf.
    if (handle == -1 || (std::uint32_t(handle) & 0xffffu) >= std::uint32_t(kBattleObjectCount)) return nullptr;
    return objectOf(handle);
}

BattleChara* BattleMain::scriptChara(std::int32_t handle) const {
    BattleObject* object = objectOfScript(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

std::int32_t BattleMain::charaNativeCall(std::int32_t id, std::int32_t handle, std::int32_t a0, std::int32_t a1,
                                         std::int32_t a2, std::int32_t a3, const FixedName& name) {
    BattleChara* chara = scriptChara(handle);
    // A handle that leads to no character answers 0 without a report, so a script may go on
    // calling after its character is gone.
    return chara != nullptr ? chara->nativeCall(id, a0, a1, a2, a3, name) : 0;
}

std::int32_t BattleMain::cameraNativeCall(std::int32_t id, std::int32_t camera, std::int32_t, std::int32_t,
                                          std::int32_t, std::int32_t, const FixedName&) {
    const std::uint32_t slot = std::uint32_t(camera) & 0xffffu;
    // Handles are split as in objectOfScript. Only a camera that exists gets as far as the report;
    // the rest answer 0 silently.
    if (camera == -1 || slot >= std::uint32_t(kBattleCameraCount) || getCamera(camera) == nullptr) return 0;
    // The battle cameras take no native calls yet.
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "camera native call %d: the camera takes none", id);
    return 0;
}

std::int32_t BattleMain::cinematicNativeCall(std::int32_t id, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             const FixedName&) {
    if (cinematicControl == nullptr) return 0;
    // The cinematic battle mode control takes no native calls yet.
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "cinematic native call %d: the control takes none", id);
    return 0;
}

}  // namespace vireo::battle
