// Battle events handed to script classes. A bridge names the script class of the battle scene
// or of one battle object; firing an event calls that class's static method of the event's
// name with the receiving object's handle first. While a call runs, the program-wide script
// context says which object it is for, so natives called from the script can find their self.
#pragma once
#include <app/common/battle/script/BattleScriptValue.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstddef>
#include <cstdint>

namespace vireo::battle {

class BattleObject;

constexpr std::int32_t kBattleScriptEventCount = 43;
constexpr std::size_t kBattleScriptClassNameSize = 48;

enum class BattleScriptResult : std::uint8_t { Number, Name };

struct BattleScriptEvent {
    const char* method;
    BattleScriptResult result;
};

// The event of an id, or null outside 0..42.
const BattleScriptEvent* battleScriptEvent(std::int32_t eventId);

// Writes the first existing class of "btl/<kind>/<name>" and
// "btldlc/<dlcFolder>/<kind>/<name>" to out. A path that does not fit in size is not tried.
// Neither existing: out is emptied and the answer is false.
bool resolveBattleScriptClass(char* out, std::size_t size, const char* kind, const char* dlcFolder,
                              const char* name);

class BattleScriptBridge {
public:
    static constexpr std::uint32_t kBound = 1u << 0;
    static constexpr std::uint32_t kInitialised = 1u << 1;

    // "btl/scene/btsc%05d" when the script machine has it (kept with bit 0); else the bridge
    // is cleared. The scene id also leads every call of the common scene class.
    bool bindScene(std::int32_t sceneId);
    // Binds an already resolved class path (empty or missing: cleared, false).
    bool bindClass(const char* path);
    void clear();
    bool isBound() const { return (bridgeFlags & kBound) != 0; }

    // Index outside 0..1 stops the program.
    std::int32_t value(std::int32_t index) const;
    void setValue(std::int32_t index, std::int32_t v);

    // Calls the event's method with self's handle (-1 without self) followed by the arguments
    // that are not empty, packed in order. Unbound: {1, 0}. Name events answer kind 18 with
    // an owned copy of the name; the caller frees it with resetScriptValue. The arguments stay
    // the caller's.
    BattleScriptValue fire(std::int32_t eventId, BattleObject* self, const BattleScriptValue& a1 = {},
                           const BattleScriptValue& a2 = {}, const BattleScriptValue& a3 = {},
                           const BattleScriptValue& a4 = {});
    // The event on the bound class as an integer (a float truncates; 0 when unbound); with
    // broadcast, also handed to every live character of the battle.
    std::int32_t fireAll(std::int32_t eventId, bool broadcast, const BattleScriptValue& a1 = {},
                         const BattleScriptValue& a2 = {}, const BattleScriptValue& a3 = {},
                         const BattleScriptValue& a4 = {});
    // methodName of "btl/scene/btsc_common" with the scene id first, then the arguments that
    // are not empty; the integer result (0 when the class or the method is missing).
    std::int32_t callSceneCommon(const char* methodName, const BattleScriptValue& a1 = {},
                                 const BattleScriptValue& a2 = {}, const BattleScriptValue& a3 = {},
                                 const BattleScriptValue& a4 = {});

    // The battle scene's events; each does nothing and answers 0 while no class is bound,
    // except those that call the common or battle-wide classes first.
    std::int32_t onInitFirst();
    std::int32_t onInit();
    std::int32_t onBattleReady();
    std::int32_t onBattleStart();
    std::int32_t onMain();
    std::int32_t onHeldMain();
    std::int32_t onBattleEnd();
    std::int32_t onEventStart();
    std::int32_t onEventEnd();
    std::int32_t onScriptMessage(std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3);
    std::int32_t onDead(BattleObject* object);
    std::int32_t onAlive(BattleObject* object);
    std::int32_t onDamageSourceHit(BattleObject* object, std::int32_t a0, std::int32_t a1, std::int32_t a2);
    std::int32_t onBreakStart(BattleObject* object, std::int32_t a0);
    std::int32_t onBreakEnd(BattleObject* object, std::int32_t a0);
    std::int32_t onBreakValAdd(BattleObject* object, std::int32_t a0, std::int32_t a1);
    std::int32_t onDeadFirst(BattleObject* object);
    std::int32_t onCinematicBattleClip(std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3);
    std::int32_t onGuardSuccess(std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3);
    std::int32_t onDurask();
    std::int32_t onStyleChange();
    std::int32_t onQvtEmpty();
    std::int32_t onShortageQvt();
    std::int32_t onUseAbility(std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3);
    // A notice of the battle (3 a landed hit, 4, 5 and 10 the damage, heal and miss pop-ups, and
    // the break notices) for the battle-wide script: its method "OnNotice" with the kind, the
    // character, the value and the ability label. The event table is not used, since its ids
    // name other events. The integer result; 0 without the class or the method.
    std::int32_t onNotice(std::int32_t kind, std::int32_t chara, std::int32_t value, const char* ability);

    char className[kBattleScriptClassNameSize] = {};
    std::int32_t values[2] = {};
    std::uint32_t bridgeFlags = 0;
    std::int32_t sceneId = 0;
};

// The program-wide context of the running event. callLock is held for a whole event call and
// is recursive, so an event fired from inside a script nests; the fields are saved and put
// back around each call.
struct BattleScriptContext {
    Varn::Kiva::Engine::Math::Matrix44 selfMatrix{};
    BattleObject* selfObject = nullptr;
    BattleScriptBridge* selfBridge = nullptr;
    std::int32_t selfHandle = -1;
    ThreadUtil::MutexEx contextLock{};
    ThreadUtil::MutexEx callLock{};
};

// Made with the battle main object (a second creation does nothing) and destroyed with it;
// destroying it while either lock is held stops the program.
void createBattleScriptContext();
void destroyBattleScriptContext();
bool battleScriptContextExists();

// Readers for natives, each under contextLock; without a context: null, -1, identity.
BattleObject* battleScriptSelfObject();
BattleScriptBridge* battleScriptSelfBridge();
std::int32_t battleScriptSelfHandle();
void battleScriptSelfMatrix(Varn::Kiva::Engine::Math::Matrix44& out);

}  // namespace vireo::battle
