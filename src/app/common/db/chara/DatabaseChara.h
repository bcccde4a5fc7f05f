// A game character of the database: a small record that outlives its 3D body. It keeps the
// character's names, pose, owner (0 nobody, 1 field, 2 battle, 3 and 4 cutscene), flags,
// 32 script parameters and the handle of the scene actor that shows it while one exists.
// Records belong to the character manager (DatabaseCharaManager); everything else holds a
// DatabaseCharaHandle. Records have no lock: the game's update threads never act on one
// character from two threads at once.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <util/lib_gf/GfList.h>

#include <cstdint>

namespace vireo::db {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Quaternion;
using Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kCharaParamCount = 32;
constexpr std::uint32_t kCharaFlagBits = 8;
constexpr std::uint32_t kCharaFlagTemporary = 0;  // released by releaseTemporary
constexpr std::uint32_t kCharaFlagActive = 1;
constexpr std::uint32_t kCharaFlagReinforcement = 2;

// The database view of a character. The record implements every operation; a handle's view
// resolves the handle and forwards (a stale handle answers the value noted in brackets).
class IDatabaseChara {
public:
    virtual std::int32_t getSceneObjectHandle() = 0;  // (-1)
    virtual void setName(const FixedName& name) = 0;
    virtual FixedName getName() = 0;  // (empty)
    virtual void setCharaSpec(const FixedName& name) = 0;
    virtual FixedName getCharaSpec() = 0;  // (empty)
    virtual void setBattleCharaSpec(const FixedName& name) = 0;
    virtual FixedName getBattleCharaSpec() = 0;                                           // (empty)
    virtual FixedName getModelResourceId() = 0;                                           // (empty)
    virtual std::int32_t createSceneObject(std::uint32_t flags, std::int32_t value) = 0;  // (-1)
    virtual std::int32_t destroySceneObject() = 0;                                        // (0)
    virtual void setState(std::int32_t state) = 0;
    virtual std::int32_t getState() = 0;              // (-1)
    virtual std::int32_t setActive(bool active) = 0;  // (0)
    virtual bool isActive() = 0;                      // (false)
    virtual bool testFlag(std::uint32_t bit) = 0;     // (false)
    virtual void setFlag(std::uint32_t bit) = 0;
    virtual void clearFlag(std::uint32_t bit) = 0;
    virtual std::int32_t getTransform(Matrix44* out) = 0;                       // (0)
    virtual std::int32_t getParam(std::int32_t index) = 0;                      // (0)
    virtual std::int32_t setParam(std::int32_t index, std::int32_t value) = 0;  // (0)
    virtual ~IDatabaseChara() = default;
};

class DatabaseChara : public Gf::GfListNode, public IDatabaseChara {
public:
    explicit DatabaseChara(const FixedName& charaSpec);
    ~DatabaseChara() override = default;
    DatabaseChara(const DatabaseChara&) = delete;
    DatabaseChara& operator=(const DatabaseChara&) = delete;

    std::int32_t getSceneObjectHandle() override { return sceneObject_; }
    void setName(const FixedName& name) override { name_ = name; }
    FixedName getName() override { return name_; }
    void setCharaSpec(const FixedName& name) override { charaSpec_ = name; }
    FixedName getCharaSpec() override { return charaSpec_; }
    void setBattleCharaSpec(const FixedName& name) override { battleCharaSpec_ = name; }
    FixedName getBattleCharaSpec() override { return battleCharaSpec_; }
    // The chara spec's model resource id from the scene data sheet; reports an all-zero id.
    FixedName getModelResourceId() override;
    // Creates the scene actor once and binds it; -1 (after a report) when it cannot be made.
    std::int32_t createSceneObject(std::uint32_t flags, std::int32_t value) override;
    std::int32_t destroySceneObject() override;
    void setState(std::int32_t state) override { state_ = state; }
    std::int32_t getState() override { return state_; }
    std::int32_t setActive(bool active) override;
    bool isActive() override { return (flags_ & (1u << kCharaFlagActive)) != 0; }
    // Bits above 7 read false and change nothing, with a report.
    bool testFlag(std::uint32_t bit) override;
    void setFlag(std::uint32_t bit) override;
    void clearFlag(std::uint32_t bit) override;
    std::int32_t getTransform(Matrix44* out) override;
    // Indices outside 0..31 read 0 and change nothing, with a report.
    std::int32_t getParam(std::int32_t index) override;
    std::int32_t setParam(std::int32_t index, std::int32_t value) override;

    std::int32_t getId() const { return selfId_; }
    void setId(std::int32_t id) { selfId_ = id; }
    void setBattleEntryName(const FixedName& name) { battleEntryName_ = name; }
    FixedName getBattleEntryName() const { return battleEntryName_; }
    // Stores the handle and hands it to the scene actor when one exists.
    void setBattleHandle(std::int32_t handle);
    std::int32_t getBattleHandle() const { return battleHandle_; }
    void setFieldHandle(std::int32_t index);
    std::int32_t getFieldHandle() const { return fieldHandle_; }
    void setCinemaHandle(std::int32_t handle) { cinemaHandle_ = handle; }
    std::int32_t getCinemaHandle() const { return cinemaHandle_; }
    std::int32_t getOwner() const { return owner_; }
    std::uint8_t getFlags() const { return flags_; }

    // Returns the scene object and forgets it: the caller owns the actor from now on.
    std::int32_t takeSceneObject();
    // Stores a scene object. A record that already holds one keeps it (with a report): false.
    bool attachSceneObject(std::int32_t handle);
    // Undoes the old owner's actor settings, stores the new owner and applies it; returns the
    // old owner. Nothing happens (and nothing is sent) when the owner does not change.
    std::int32_t setOwner(std::int32_t newOwner);
    void applyOwner(std::int32_t previous, std::uint32_t flags);
    // s10WeaponSpec0..3 of the chara spec's row; empty for other kinds or a missing row.
    FixedName getWeaponSpec(std::int32_t kind);
    // rotation and position from a rotation-plus-translation matrix.
    void setTransform(const Matrix44& matrix);
    // createSceneObject through the scene's creation call that does not start loading,
    // without the failure report and without applying the owner.
    std::int32_t createSceneObjectAlt(std::uint32_t flags, std::int32_t value);

    std::int32_t addRef();
    std::int32_t releaseRef();
    std::int32_t getRefCount() const { return refCount_; }
    void dump(const char* tag);

    // The debug view's first three lines ("%d:<%s>[%s/%s]", "OH:%d BH:%d FH:%d", "act<%s/%s>").
    void formatDebugLines(char lines[3][128]);

private:
    bool bindSceneObject_(std::int32_t object);
    static bool paramInRange_(std::int32_t index);

    std::int32_t refCount_ = 0;
    Quaternion rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector position_{0.0f, 0.0f, 0.0f, 1.0f};
    FixedName name_{};
    FixedName charaSpec_{};
    FixedName battleCharaSpec_{};
    FixedName battleEntryName_{};
    std::int32_t selfId_ = -1;
    std::int32_t sceneObject_ = -1;
    std::int32_t battleHandle_ = -1;
    std::int32_t fieldHandle_ = -1;
    std::int32_t cinemaHandle_ = -1;
    std::int32_t state_ = -1;
    std::int32_t owner_ = 0;
    std::uint8_t flags_ = 0;
    std::int32_t params_[kCharaParamCount] = {};
};

}  // namespace vireo::db
