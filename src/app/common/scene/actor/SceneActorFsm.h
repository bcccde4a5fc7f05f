// The actor's behaviour state machine: its context record (state blocks, history, register
// banks), the event and state-change protocol, the bridge to the script state class the
// character's row names, and the native machines that handle some (state, event) pairs.
// Every call into the script machine and every native dispatch of sendEvent runs under one
// process-wide lock (fsmScriptLock), because all actors share one script context.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::scene {

class ActorFsmContext;

// One script argument or result: a tag (0: integer) and a 32-bit value.
struct FsmScriptValue {
    std::int32_t tag = 0;
    std::int32_t value = 0;
};

// Calls the static script method className.methodName with the arguments and stores its
// result; installed by the game over the script machine (null: no script runs, result {0, 0},
// said once).
using FsmScriptInvoker = void (*)(const char* className, const char* methodName, const FsmScriptValue* args,
                                  std::int32_t count, FsmScriptValue* result);
void setFsmScriptInvoker(FsmScriptInvoker invoker);

// The character's class text from its "r_charaspec" row (string column 22); false when the
// row is missing. Installed by tests and tools (null: the current scene data sheet is read).
using FsmClassTextSource = bool (*)(const FixedName& charaName, const char** text);
void setFsmClassTextSource(FsmClassTextSource source);

ThreadUtil::MutexEx* fsmScriptLock();

// What a state-machine script asks of its own actor, the actor whose context carries the
// script id (its index among the scene's actors). Both post scene commands, as the native
// handlers do, so they take effect when the scene runs its commands; false when no live
// actor has the id.
// Plays the named action on the actor's main part, looping or once; true when the actor's
// motion resources hold it.
bool fsmScriptPlayAction(std::int32_t scriptId, const FixedName& name, bool loop);
// Requests the actor's change to state with argument.
bool fsmScriptRequestState(std::int32_t scriptId, std::int32_t state, std::int32_t argument);

class INativeFsm {
public:
    static constexpr std::int32_t kHandlers = 33;
    using Handler = std::int32_t (*)(ActorFsmContext& context, std::int32_t event, std::int32_t value);

    virtual ~INativeFsm() = default;
    // args: script id, state, event, event value; result {0, handler value}. Fewer than four
    // arguments: {0, 0}.
    virtual void invoke(ActorFsmContext& context, const FsmScriptValue* args, std::int32_t count,
                        FsmScriptValue* result);
    virtual std::int32_t queryActor(const ActorFsmContext& context) const { return 0; }
    virtual const char* name() const = 0;
    // The handler of a state; null: the state answers 0. The handlers come with the actors'
    // behaviour in the world; until then every table is empty.
    virtual Handler handlerFor(std::int32_t /*state*/) const { return nullptr; }
};

// The machines' tables and handlers: SceneActorNativeFsm.cpp.
class PcDefaultNativeFsm : public INativeFsm {
public:
    const char* name() const override { return "fsm_pc_default"; }
    Handler handlerFor(std::int32_t state) const override;
};
class EmDefaultNativeFsm : public INativeFsm {
public:
    std::int32_t queryActor(const ActorFsmContext& context) const override;
    const char* name() const override { return "fsm_em_default"; }
    Handler handlerFor(std::int32_t state) const override;
};
class EmFlyNativeFsm : public EmDefaultNativeFsm {
public:
    const char* name() const override { return "fsm_em_fly"; }
};
class TreasureDefaultNativeFsm : public INativeFsm {
public:
    const char* name() const override { return "fsm_treasure_box"; }
    Handler handlerFor(std::int32_t state) const override;
};

// The native handlers' stumble check: with flag 31 set, a player or party member whose B.int[4]
// reached 32 in size requests state 52 (B.int[4] cleared).
bool nativeStumbleCheck(ActorFsmContext& context);

class ActorFsmContext {
public:
    static constexpr std::int32_t kHistory = 32;
    static constexpr std::uint32_t kFlagMotionEnd = 0x1;
    static constexpr std::uint32_t kFlagEvent10003 = 0x2;
    static constexpr std::uint32_t kFlagSuspended = 0x10;

    struct StateBlock {
        std::int32_t state = -1;
        std::int32_t argument = 0;
        std::int32_t moveKind = 0;
        std::int32_t moveKindTime = 0;
        std::int32_t stance = -1;
        float directionAngle = 0.0f;
        std::int32_t directionHalf = 0;
        std::int32_t directionQuadrant = 0;
        std::int32_t directionQuadrantTime = 0;
        std::int32_t value10 = 0;
        std::int32_t marker = -1;
        std::int32_t directionOctant = 0;
        float value13 = 0.0f;
        float turnAngle = 0.0f;
        std::int32_t turnSector = -1;
        std::int32_t turnSectorTime = 0;
        std::int32_t value17 = -1;
        std::int32_t generalTimer = 0;
        std::int32_t value19 = 0;
        std::int32_t value20 = -1;
        float floats21[2] = {0.0f, 0.0f};
        float floats22[2] = {1.0f, 1.0f};
        std::int32_t values23[2] = {0, 0};  // the second: the state's entry time
        std::int64_t entryTime() const { return values23[1]; }
    };

    struct RegisterBank {
        std::int32_t ints[8] = {};
        float floats[8] = {};
        Varn::Kiva::Engine::Math::Vector vectors[4] = {};
    };

    ActorFsmContext();

    // Binding to the character's row.
    void bindScript(const FixedName& charaName, std::int32_t actorHandle);
    void setInitialized(std::int32_t flag);
    std::int32_t callOnInit();

    std::int32_t sendEvent(std::int32_t event, std::int32_t value);
    void changeState(std::int32_t state, std::int32_t argument, bool forgetPrevious);
    std::int32_t tick(std::int32_t step);
    std::int32_t runNativeHandler(std::int32_t state, std::int32_t event);

    void setMoveKind(std::int32_t kind);
    void setStance(std::int32_t stance, bool notify, std::int32_t value);
    void setDirectionHalf(std::int32_t sector, bool notify);
    void setDirectionQuadrant(std::int32_t sector, bool notify);
    void setDirectionOctant(std::int32_t sector, bool notify);
    void setTurnSector(std::int32_t sector, bool notify);
    // The five-way sector of a turn angle (radians, relative to the facing): the quadrant of
    // the angle, the back one 4 when the angle is negative; 0 for anything out of range.
    static std::int32_t turnSectorOf(float angle);
    void setMarker(std::int32_t value);
    // The turn angle (radians) as the native TURN handler stores it: no event.
    void setTurnAngle(float angle) { current_.turnAngle = angle; }
    // The movement direction's angle (radians) relative to the facing: no event.
    void setDirectionAngle(float angle) { current_.directionAngle = angle; }

    // Registers. An index outside its bank is ignored with one report; getters then answer 0
    // (a vector (0, 0, 0, 1), an empty name).
    void setIntA(std::int32_t i, std::int32_t v);
    void addIntA(std::int32_t i, std::int32_t v);
    std::int32_t getIntA(std::int32_t i) const;
    void setFloatA(std::int32_t i, float v);
    float getFloatA(std::int32_t i) const;
    void setVectorA(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v);
    void setVectorAName(std::int32_t i, const FixedName& name);
    Varn::Kiva::Engine::Math::Vector getVectorA(std::int32_t i) const;
    FixedName getVectorAName(std::int32_t i) const;
    void setIntB(std::int32_t i, std::int32_t v);
    std::int32_t getIntB(std::int32_t i) const;
    void setFloatB(std::int32_t i, float v);
    float getFloatB(std::int32_t i) const;
    void setVectorB(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v);
    Varn::Kiva::Engine::Math::Vector getVectorB(std::int32_t i) const;
    void setNameSlot(std::int32_t i, const FixedName& name);
    FixedName getNameSlot(std::int32_t i) const;
    void clearStateRegisters();
    void clearBankB();

    // Getters.
    std::int32_t currentState() const { return current_.state; }
    std::int32_t stateArgument() const { return current_.argument; }
    std::int32_t previousState() const { return previous_.state; }
    const StateBlock& current() const { return current_; }
    const StateBlock& previous() const { return previous_; }
    // Newest first; i in 0..31.
    std::int32_t historyAt(std::int32_t i) const { return newest_[i]; }
    std::int32_t historyWriteIndex() const { return historyIndex_; }
    const char* className() const { return className_; }
    std::int32_t nativeIndex() const { return nativeIndex_; }
    std::uint32_t flags() const { return flags_; }
    void setSuspended(bool on) { flags_ = on ? flags_ | kFlagSuspended : flags_ & ~kFlagSuspended; }
    void clearFrameBit2() { flags_ &= ~0x4u; }
    // The main action's end and loop marks, ahead of their posted events; the model update
    // clears both.
    void markMotionEnd() { flags_ |= kFlagMotionEnd; }
    void markLooped() { flags_ |= kFlagEvent10003; }
    void clearEventMarks() { flags_ &= ~(kFlagMotionEnd | kFlagEvent10003); }
    void setFrameBit2() { flags_ |= 0x4u; }
    bool noFrameUpdate() const { return noFrameUpdate_ != 0; }
    bool isGimmick() const { return gimmick_ != 0; }
    std::int32_t actorHandle() const { return actorHandle_; }
    std::int32_t scriptId = -1;
    std::uint32_t conditionWord = 0;
    std::uint32_t scriptFlagWord = 0;
    std::uint32_t scriptFlagWordHigh = 0;  // script bits 32-63
    std::int32_t idleStance = -1;
    std::int32_t appliedMoveKind = 0;
    std::int32_t moveValue = -1;
    std::int32_t walkStyle = 0;
    std::int32_t moveValue4 = 0;
    std::int32_t lastFrameStep = 0;

private:
    void pushHistory(std::int32_t state);
    void setSector(std::int32_t StateBlock::*field, std::int32_t sector, bool notify);
    bool bankIndexOk(std::int32_t i, std::int32_t size) const;
    std::int32_t callScript(const char* className, const char* method, const FsmScriptValue* args,
                            std::int32_t count);

    std::int32_t history_[2 * kHistory];
    std::int32_t historyIndex_ = kHistory - 1;
    const std::int32_t* newest_ = nullptr;
    std::int32_t initialized_ = 0;
    FixedName charaName_{};
    std::uint32_t flags_ = 0;
    char className_[20] = {};
    StateBlock current_, previous_;
    std::int32_t nativeIndex_ = -1;
    std::int32_t actorHandle_ = -1;
    RegisterBank bankA_, bankB_;
    FixedName nameSlots_[4] = {};
    std::uint8_t noFrameUpdate_ = 0;
    std::uint8_t gimmick_ = 0;
};

}  // namespace vireo::scene
