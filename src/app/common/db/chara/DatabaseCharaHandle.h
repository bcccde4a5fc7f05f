// The handle through which every subsystem refers to a game character: one 32-bit id,
// generation << 16 | slot (-1 the empty handle), naming a slot of the character manager and
// the generation it had when the character was made, so a handle to a released character
// (or to one whose slot was reused) resolves to nothing. A handle owns nothing; copying copies
// the id, which is all that travels (script objects, battle entries, saved data).
//
// Three views forward to the character: IDatabaseChara (the record's own operations),
// ISceneObject (scene API calls on the character's scene object) and IBattleChara (queries of
// its battle object). Each call takes the manager lock only to resolve the id and calls the
// record after releasing it, so another thread could release that record in between: callers
// never act on one character from two threads (the game's update threads do not overlap on
// one character). No handle operation may be called while the thread holds the manager lock
// (the program stops). Stale or empty handles answer the values in brackets in DatabaseChara.h
// and change nothing.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/db/chara/DatabaseChara.h>

#include <cstdint>

namespace vireo::db {

// The scene-object view: each operation asks the handle for its scene object (-1 when none)
// and calls the scene API with it, which ignores -1. Numbers are the scene commands posted.
class ISceneObject {
public:
    virtual void getPosition(Vector* out) = 0;
    virtual void getTranslation(Vector* out) = 0;
    virtual void setPosition(const Vector& position, std::int32_t flag) = 0;
    virtual void getMatrix(Matrix44* out) = 0;
    virtual void getGlobalMatrix(Matrix44* out) = 0;
    virtual void setMatrix(const Matrix44& matrix, std::int32_t flag) = 0;
    virtual void setMatrixRelative(const Matrix44& matrix, std::int32_t flag) = 0;
    virtual void getSize(Vector* out) = 0;
    virtual void setSceneVector(const Vector& vector) = 0;
    virtual void setRole(std::int32_t role) = 0;
    virtual void getYaw(float* out) = 0;
    virtual void setSceneValues(std::int32_t value, std::int32_t flag) = 0;
    virtual void attachTo(std::int32_t other, std::int32_t a, std::int32_t b) = 0;
    virtual void detach() = 0;
    virtual bool testObjectFlag(std::uint32_t bit) = 0;
    virtual void setObjectFlag(std::uint32_t bit) = 0;
    virtual void clearObjectFlag(std::uint32_t bit) = 0;
    virtual void resume(std::uint32_t mask) = 0;  // 40
    virtual void pause(std::uint32_t mask) = 0;   // 41
    virtual bool isHiddenFlagClear() = 0;
    virtual void setObjectActive(bool active) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setSceneState(std::int32_t state) = 0;
    virtual void postCommand99(std::int32_t a, std::int32_t b) = 0;
    virtual void postCommand93(const FixedName& name, std::int32_t value) = 0;
    virtual void postCommand38(std::int32_t value, const Vector& a, const Vector& b) = 0;
    virtual void postCommand49(std::int32_t value) = 0;
    virtual void postCommand50(std::int32_t value) = 0;
    virtual void postCommand53(std::int32_t value) = 0;
    virtual void postCommand71(std::int32_t value) = 0;
    virtual void postCommand72(std::int32_t value) = 0;
    virtual void stopMove() = 0;                                 // 57
    virtual void setMoveDirection(const Vector& direction) = 0;  // 62
    virtual void postCommand68(float real, std::int32_t a, std::int32_t b, std::int32_t c) = 0;
    virtual void postCommand66(const Vector& vector, std::int32_t a, std::int32_t b) = 0;
    virtual void postCommand65(float a, const Vector& vector, float b) = 0;
    virtual void postCommand64(const Vector& a, const Vector& b) = 0;
    virtual void postCommand69(std::int32_t a, std::int32_t b) = 0;
    virtual void postCommand70(const Vector& vector, std::int32_t value) = 0;
    virtual void postCommand79(std::int32_t value) = 0;
    virtual void postCommand80(std::int32_t value) = 0;
    virtual void postCommand81(std::int32_t a, std::int32_t b) = 0;
    virtual void stopTurn() = 0;                                                    // 82
    virtual void turnToDirection(const Vector& direction, std::int32_t value) = 0;  // 83
    virtual void postCommand84(const Vector& vector, std::int32_t value) = 0;
    virtual void postCommand85(const Vector& vector, std::int32_t value) = 0;
    virtual void postCommand86(const Vector& vector, std::int32_t value) = 0;
    virtual void turnToTarget(const Vector& a, const Vector& b, std::int32_t v0, std::int32_t v1) = 0;  // 87
    virtual void postCommand88(const Vector& record, std::int32_t a, std::int32_t b) = 0;
    virtual void turnMode7(std::int32_t value) = 0;  // 89
    virtual void postCommand90(std::int32_t value) = 0;
    virtual void postCommand91(std::int32_t value) = 0;
    virtual void postCommand92(std::int32_t value) = 0;
    virtual void postCommand127(const Vector& vector, std::int32_t value) = 0;
    virtual void postCommand130(std::int32_t value) = 0;
    virtual ~ISceneObject() = default;
};

// The battle view: queries of the character's battle object; 0 when there is no battle, no
// battle handle or no such object.
class IBattleChara {
public:
    virtual std::int32_t getBattleHp() = 0;
    virtual std::int32_t getBattleValueA() = 0;
    virtual std::int32_t getBattleStyleValue() = 0;
    virtual std::int32_t getBattleValueB() = 0;
    virtual ~IBattleChara() = default;
};

class DatabaseCharaHandle : public IDatabaseChara, public ISceneObject, public IBattleChara {
public:
    static constexpr std::int32_t kNoneId = -1;

    DatabaseCharaHandle() = default;
    explicit DatabaseCharaHandle(std::int32_t id) : id_(id) {}
    // The first character with that name; the empty handle when none.
    explicit DatabaseCharaHandle(const FixedName& name);
    DatabaseCharaHandle(const DatabaseCharaHandle& other)
        : IDatabaseChara(), ISceneObject(), IBattleChara(), id_(other.id_) {}
    DatabaseCharaHandle& operator=(const DatabaseCharaHandle& other) {
        id_ = other.id_;
        return *this;
    }
    // Takes the source's character; a null source is a caller's fault and stops the program.
    void assignFrom(const DatabaseCharaHandle* source);
    ~DatabaseCharaHandle() override = default;

    std::int32_t getId() const { return id_; }
    void setId(std::int32_t id) { id_ = id; }
    bool isEmpty() const { return id_ == kNoneId; }

    // IDatabaseChara. setName keeps the old name when another character has the new one.
    std::int32_t getSceneObjectHandle() override;
    void setName(const FixedName& name) override;
    FixedName getName() override;
    void setCharaSpec(const FixedName& name) override;
    FixedName getCharaSpec() override;
    void setBattleCharaSpec(const FixedName& name) override;
    FixedName getBattleCharaSpec() override;
    FixedName getModelResourceId() override;
    std::int32_t createSceneObject(std::uint32_t flags, std::int32_t value) override;
    std::int32_t destroySceneObject() override;
    void setState(std::int32_t state) override;
    std::int32_t getState() override;
    std::int32_t setActive(bool active) override;
    bool isActive() override;
    bool testFlag(std::uint32_t bit) override;
    void setFlag(std::uint32_t bit) override;
    void clearFlag(std::uint32_t bit) override;
    std::int32_t getTransform(Matrix44* out) override;
    std::int32_t getParam(std::int32_t index) override;
    std::int32_t setParam(std::int32_t index, std::int32_t value) override;

    // ISceneObject.
    void getPosition(Vector* out) override;
    void getTranslation(Vector* out) override;
    void setPosition(const Vector& position, std::int32_t flag) override;
    void getMatrix(Matrix44* out) override;
    void getGlobalMatrix(Matrix44* out) override;
    void setMatrix(const Matrix44& matrix, std::int32_t flag) override;
    void setMatrixRelative(const Matrix44& matrix, std::int32_t flag) override;
    void getSize(Vector* out) override;
    void setSceneVector(const Vector& vector) override;
    void setRole(std::int32_t role) override;
    void getYaw(float* out) override;
    void setSceneValues(std::int32_t value, std::int32_t flag) override;
    void attachTo(std::int32_t other, std::int32_t a, std::int32_t b) override;
    void detach() override;
    bool testObjectFlag(std::uint32_t bit) override;
    void setObjectFlag(std::uint32_t bit) override;
    void clearObjectFlag(std::uint32_t bit) override;
    void resume(std::uint32_t mask) override;
    void pause(std::uint32_t mask) override;
    bool isHiddenFlagClear() override;
    void setObjectActive(bool active) override;
    void setVisible(bool visible) override;
    void setSceneState(std::int32_t state) override;
    void postCommand99(std::int32_t a, std::int32_t b) override;
    void postCommand93(const FixedName& name, std::int32_t value) override;
    void postCommand38(std::int32_t value, const Vector& a, const Vector& b) override;
    void postCommand49(std::int32_t value) override;
    void postCommand50(std::int32_t value) override;
    void postCommand53(std::int32_t value) override;
    void postCommand71(std::int32_t value) override;
    void postCommand72(std::int32_t value) override;
    void stopMove() override;
    void setMoveDirection(const Vector& direction) override;
    void postCommand68(float real, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void postCommand66(const Vector& vector, std::int32_t a, std::int32_t b) override;
    void postCommand65(float a, const Vector& vector, float b) override;
    void postCommand64(const Vector& a, const Vector& b) override;
    void postCommand69(std::int32_t a, std::int32_t b) override;
    void postCommand70(const Vector& vector, std::int32_t value) override;
    void postCommand79(std::int32_t value) override;
    void postCommand80(std::int32_t value) override;
    void postCommand81(std::int32_t a, std::int32_t b) override;
    void stopTurn() override;
    void turnToDirection(const Vector& direction, std::int32_t value) override;
    void postCommand84(const Vector& vector, std::int32_t value) override;
    void postCommand85(const Vector& vector, std::int32_t value) override;
    void postCommand86(const Vector& vector, std::int32_t value) override;
    void turnToTarget(const Vector& a, const Vector& b, std::int32_t v0, std::int32_t v1) override;
    void postCommand88(const Vector& record, std::int32_t a, std::int32_t b) override;
    void turnMode7(std::int32_t value) override;
    void postCommand90(std::int32_t value) override;
    void postCommand91(std::int32_t value) override;
    void postCommand92(std::int32_t value) override;
    void postCommand127(const Vector& vector, std::int32_t value) override;
    void postCommand130(std::int32_t value) override;

    // IBattleChara.
    std::int32_t getBattleHp() override;
    std::int32_t getBattleValueA() override;
    std::int32_t getBattleStyleValue() override;
    std::int32_t getBattleValueB() override;

private:
    std::int32_t id_ = kNoneId;
};

// The record of a handle, or null for the empty handle, a stale one or no manager. Takes and
// releases the manager lock: the pointer is only safe while no other thread releases it.
DatabaseChara* resolveCharaHandle(const DatabaseCharaHandle& handle);

// Creates a character named name (reference count 1); the empty handle when the name is in
// use, no slot is free or there is no manager. out (when not null) receives the result too.
DatabaseCharaHandle createChara(DatabaseCharaHandle* out, const FixedName& name, const FixedName& charaSpec);
// The character named name with its reference count raised; empty for an empty or unknown name.
DatabaseCharaHandle acquireChara(DatabaseCharaHandle* out, const FixedName& name);
// Lowers the reference count and releases the character at 0. False for the empty handle
// and for a stale one.
bool releaseChara(const DatabaseCharaHandle& handle);

// The flat API's handle functions: each resolves under the lock and forwards to the record.
std::int32_t getCharaSceneObject(const DatabaseCharaHandle& handle);  // -1
bool isCharaSceneObjectCreated(const DatabaseCharaHandle& handle);
std::int32_t getCharaBattleHandle(const DatabaseCharaHandle& handle);  // -1
void setCharaBattleHandle(const DatabaseCharaHandle& handle, std::int32_t battleHandle);
std::int32_t getCharaFieldHandle(const DatabaseCharaHandle& handle);  // -1
void setCharaFieldHandle(const DatabaseCharaHandle& handle, std::int32_t fieldHandle);
void bindCharaToCinema(const DatabaseCharaHandle& handle);
std::int32_t getCharaOwner(const DatabaseCharaHandle& handle);                      // 0
std::int32_t setCharaOwner(const DatabaseCharaHandle& handle, std::int32_t owner);  // old owner, 0
std::int32_t getCharaOwnerDirect(const DatabaseCharaHandle& handle);                // 0
// False (nothing stored) when another character has that battle entry name.
bool setCharaBattleEntryName(const DatabaseCharaHandle& handle, const FixedName& name);
FixedName getCharaBattleEntryName(const DatabaseCharaHandle& handle);
FixedName getCharaSpecLinkedName(const DatabaseCharaHandle& handle, std::int32_t kind);
bool setCharaTransform(const DatabaseCharaHandle& handle, const Matrix44& matrix);
std::int32_t createCharaSceneObjectAlt(const DatabaseCharaHandle& handle, std::uint32_t flags,
                                       std::int32_t value);
void attachCharaSceneObject(const DatabaseCharaHandle& handle, std::int32_t object);
std::int32_t takeCharaSceneObject(const DatabaseCharaHandle& handle);
bool isCharaBusy(const FixedName& name);
// Whether the character's spec has its resources loaded, as the character loader answers.
// The loaders sit above the database, so the game hands the query in at start-up; with none
// (or an empty spec) nothing is loaded.
bool isCharaResourceLoaded(const FixedName& name);
using CharaResourceQuery = bool (*)(const FixedName& charaSpec);
void setCharaResourceQuery(CharaResourceQuery query);
// Dresses a scene model (model -1: the character's own scene object) in the party member's
// equipment and style decoration; nothing unless the character has a scene object.
void setMemberAppearance(const DatabaseCharaHandle& handle, std::int32_t model, bool costumeBase, bool force);
// Gives the appearance of this character's model to the field member of the same chara spec
// (another character); only for chara specs whose model row is of kind 1.
void copyMemberAppearance(const DatabaseCharaHandle& handle, bool costumeBase);

// Waits, one update per frame, until a character's scene actor is ready: steps 0 -> 4,
// true from step 4 on.
class CharaReadyWait {
public:
    explicit CharaReadyWait(const DatabaseCharaHandle& handle) : handle_(handle) {}
    bool update();
    std::int32_t getStep() const { return step_; }

private:
    DatabaseCharaHandle handle_;
    std::int32_t step_ = 0;
    std::uint32_t frame_ = 0;
};

}  // namespace vireo::db
