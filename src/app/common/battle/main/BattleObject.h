// The base of every battle table entry (characters, damage sources, cameras, aggressive
// actions). Callers reach a derived class through the downcast slots and test for null, never
// by casting. Its handle is the one its table handed out, so a kept handle whose slot now holds
// another object no longer matches.
#pragma once
#include <app/common/battle/script/BattleScriptValue.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::battle {

class BattleChara;
class BattleDamageSource;
class BattleAggressiveAction;

constexpr std::int32_t kBattleUserValueCount = 8;

class BattleObject {
public:
    virtual ~BattleObject() = default;
    // Script access to the user values: kind 0 answers empty, 1 stores the value argument at
    // the index argument (both read as integers), 2 reads the entry back as an integer. An
    // index outside 0..7 or another kind comes from a battle script: it is reported and
    // answers empty, changing nothing.
    virtual void queryInfo(BattleScriptValue& out, std::int32_t kind, const BattleScriptValue& index,
                           const BattleScriptValue& value);
    virtual std::int32_t getHandle() const = 0;
    virtual BattleChara* asBattleChara() { return nullptr; }
    virtual BattleDamageSource* asBattleDamageSource() { return nullptr; }
    virtual void* asFourthKind() { return nullptr; }
    virtual BattleAggressiveAction* asBattleAggressiveAction() { return nullptr; }
    // The world matrix a script event sees as its self's; identity for objects not placed.
    virtual void getLayoutMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const { out.setIdentity(); }

    // Readings of the database's character view; 0 for objects that are not characters.
    virtual std::int32_t getHp() const { return 0; }
    virtual std::int32_t getParameterA() const { return 0; }
    virtual std::int32_t getStyleValue() const { return 0; }
    virtual std::int32_t getParameterB() const { return 0; }

    // The handle of the object's own table (the character table for characters).
    std::int32_t handle() const { return handle_; }
    void setHandle(std::int32_t handle) { handle_ = handle; }

    // The object's entry in the general object table (-1 none), the scene object that shows
    // it (-1 none), the values battle scripts keep on it, and its links while it sits in a
    // chain of live objects of its kind.
    std::int32_t objectHandle = -1;
    std::int32_t sceneObjectHandle = -1;
    std::int32_t userValue[kBattleUserValueCount] = {};
    BattleObject* chainNext = nullptr;
    BattleObject* chainPrev = nullptr;

private:
    std::int32_t handle_ = -1;
};

}  // namespace vireo::battle
