/*
 * Holds one character's spec, name, transform, parameters, flags and handles, and ties them to at
 * most one scene actor, with -1 meaning no actor. Creating an actor looks up the model, makes the
 * object, binds it to the record and then runs the entry steps of the current owner. Changing
 * owner runs the old owner's exit steps, stores the new one and runs its entry steps. Handles and
 * owner can be set without an actor; they are stored and reach the actor when createSceneObject
 * makes one.
 */
#include "DatabaseChara.h"

#include <app/common/field/FieldInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::db {
namespace {

constexpr const char* kSource = "src/app/common/db/DatabaseChara";
constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kRoleProgrammer = 22;
// Fixed numbers given to two reports in place of __LINE__, so those reports keep their number when
// code moves.
constexpr int kLineNoModel = 158;
constexpr int kLineCreateFailed = 231;

// Values of owner_. The two cinema values share their steps in both switches, yet count as
// different owners in setOwner.
constexpr std::int32_t kOwnerNone = 0;
constexpr std::int32_t kOwnerField = 1;
constexpr std::int32_t kOwnerBattle = 2;
constexpr std::int32_t kOwnerCinema = 3;
constexpr std::int32_t kOwnerCinemaAlt = 4;

// Tests the whole buffer, not just the first character.
bool isZero(const FixedName& name) {
    for (char c : name.chars)
        if (c != 0) return false;
    return true;
}

}  // namespace

DatabaseChara::DatabaseChara(const FixedName& charaSpec) : charaSpec_(charaSpec) {}

// The id starts zeroed, so a lookup that fills in nothing reads as missing. The zero id is still
// returned after the report, and both create methods test for it.
FixedName DatabaseChara::getModelResourceId() {
    FixedName id{};
    scene::SceneDataSheet::getModelResourceId(&id, charaSpec_);
    if (isZero(id))
        reportDebugError(nullptr, kSource, kLineNoModel, kRolePlanner,
                         "モデルリそースID<%s>がキャラスペックに存在しません。", charaSpec_.c_str());
    return id;
}

// Gives the actor what the record gathered before it existed: setBattleHandle and setFieldHandle
// only store their value while there is no actor. A handle of -1 is refused and changes nothing.
bool DatabaseChara::bindSceneObject_(std::int32_t object) {
    if (object == -1) return false;
    sceneObject_ = object;
    scene::api::BindDatabaseChara(object, selfId_);
    scene::api::SetActorFieldIndex(object, fieldHandle_);
    scene::api::SetActorBattleHandle(object, battleHandle_);
    scene::api::SetObjectName(object, name_);
    return true;
}

std::int32_t DatabaseChara::createSceneObject(std::uint32_t flags, std::int32_t value) {
    // An existing actor is returned as it is; flags and value are then ignored.
    if (sceneObject_ != -1) return sceneObject_;
    const FixedName model = getModelResourceId();
    // A chara spec that names no model cannot be shown: the report above is all it gets.
    if (isZero(model) || charaSpec_.isEmpty()) return -1;
    std::int32_t object = -1;
    scene::api::CreateCharaActor(&object, model, flags, charaSpec_, value);
    if (object == -1) {
        reportDebugError(nullptr, kSource, kLineCreateFailed, kRolePlanner,
                         "DatabaseChara シーンオブジェクトの生成に失敗しました。<%s>", charaSpec_.c_str());
        return -1;
    }
    bindSceneObject_(object);
    // Must follow the binding, since applyOwner returns at once while sceneObject_ is -1. Previous
    // owner 0 selects the first-entry path for a field owner, the one path that reads flags.
    applyOwner(0, flags);
    return sceneObject_;
}

// Unlike createSceneObject, runs no owner entry steps and does not report a failed creation. In
// that case bindSceneObject_ refuses the -1, so sceneObject_ is still -1 when returned.
std::int32_t DatabaseChara::createSceneObjectAlt(std::uint32_t flags, std::int32_t value) {
    if (sceneObject_ != -1) return sceneObject_;
    const FixedName model = getModelResourceId();
    if (isZero(model) || charaSpec_.isEmpty()) return -1;
    std::int32_t object = -1;
    scene::api::CreateCharaActorNoLoad(&object, model, flags, charaSpec_, value);
    bindSceneObject_(object);
    return sceneObject_;
}

// Owner and handles are kept, so a later createSceneObject binds them again and repeats the
// owner's entry steps. Returns 1 even when there was nothing to delete.
std::int32_t DatabaseChara::destroySceneObject() {
    if (sceneObject_ != -1) {
        scene::api::DeleteObject(sceneObject_);
        sceneObject_ = -1;
    }
    return 1;
}

std::int32_t DatabaseChara::setActive(bool active) {
    if (active != isActive()) {
        if (active)
            flags_ = static_cast<std::uint8_t>(flags_ | (1u << kCharaFlagActive));
        else
            flags_ = static_cast<std::uint8_t>(flags_ & ~(1u << kCharaFlagActive));
    }
    return 1;
}

bool DatabaseChara::testFlag(std::uint32_t bit) {
    // Checked before the shift, because shifting by 32 or more is undefined. A bad bit reads as
    // false.
    if (bit >= kCharaFlagBits) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseChara<%s> flag bit %u is outside 0..7", name_.c_str(), bit);
        return false;
    }
    return (flags_ & (1u << bit)) != 0;
}

void DatabaseChara::setFlag(std::uint32_t bit) {
    if (bit >= kCharaFlagBits) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseChara<%s> flag bit %u is outside 0..7", name_.c_str(), bit);
        return;
    }
    flags_ = static_cast<std::uint8_t>(flags_ | (1u << bit));
}

void DatabaseChara::clearFlag(std::uint32_t bit) {
    if (bit >= kCharaFlagBits) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseChara<%s> flag bit %u is outside 0..7", name_.c_str(), bit);
        return;
    }
    // Clearing bit 1 of 0x0B gives 0x0B & ~0x02 = 0x09; the other flags stay.
    flags_ = static_cast<std::uint8_t>(flags_ & ~(1u << bit));
}

// Builds the matrix from the stored rotation and position on each call. Returns 0 for a null out,
// otherwise 1.
std::int32_t DatabaseChara::getTransform(Matrix44* out) {
    if (out == nullptr) return 0;
    Matrix44::makeFromQuaternionTranslation(*out, rotation_, position_);
    return 1;
}

bool DatabaseChara::paramInRange_(std::int32_t index) {
    return index >= 0 && index < kCharaParamCount;
}

// A bad index is reported and gives 0, which a stored parameter can also hold, so the result alone
// does not show failure.
std::int32_t DatabaseChara::getParam(std::int32_t index) {
    if (!paramInRange_(index)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseChara<%s> parameter index %d is outside 0..31", name_.c_str(), index);
        return 0;
    }
    return params_[index];
}

// Here the result does tell: 1 when stored, 0 when the index was refused.
std::int32_t DatabaseChara::setParam(std::int32_t index, std::int32_t value) {
    if (!paramInRange_(index)) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseChara<%s> parameter index %d is outside 0..31", name_.c_str(), index);
        return 0;
    }
    params_[index] = value;
    return 1;
}

// Stored first, so the value survives without an actor and bindSceneObject_ can pass it on later.
void DatabaseChara::setBattleHandle(std::int32_t handle) {
    battleHandle_ = handle;
    if (sceneObject_ != -1) scene::api::SetActorBattleHandle(sceneObject_, handle);
}

void DatabaseChara::setFieldHandle(std::int32_t index) {
    fieldHandle_ = index;
    if (sceneObject_ != -1) scene::api::SetActorFieldIndex(sceneObject_, index);
}

// Hands the actor to the caller without deleting it. The record forgets the handle, so
// destroySceneObject no longer touches that actor. Returns -1 when there was none.
std::int32_t DatabaseChara::takeSceneObject() {
    const std::int32_t object = sceneObject_;
    sceneObject_ = -1;
    return object;
}

bool DatabaseChara::attachSceneObject(std::int32_t handle) {
    if (sceneObject_ != -1) {
        // Overwriting would leak the held actor: it stays, and the caller keeps the new one.
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseChara<%s> already holds scene object %d; %d is not attached", name_.c_str(),
                         sceneObject_, handle);
        return false;
    }
    // Stores the handle only: unlike bindSceneObject_, it sends the actor no id, handles or name,
    // and no owner steps run.
    sceneObject_ = handle;
    return true;
}

// Returns the previous owner. Asking for the current owner does nothing, so its entry steps are
// not repeated. Without an actor only owner_ changes, and createSceneObject applies it later.
std::int32_t DatabaseChara::setOwner(std::int32_t newOwner) {
    const std::int32_t old = owner_;
    if (newOwner == old) return old;
    if (sceneObject_ != -1) {
        switch (old) {
            case kOwnerField:
                scene::api::SetActionPartValue(sceneObject_, 0);
                // Going from field to battle notifies once, here. Going from battle to field
                // notifies once, in applyOwner.
                field::FieldInterface::notifyOwnerChange(fieldHandle_, newOwner, old);
                field::api::SetFieldCharaEnabled(fieldHandle_, false);
                scene::api::PostCommand145(sceneObject_, 0x90001, 0);
                break;
            case kOwnerBattle:
                scene::api::PostCommand145(sceneObject_, 0x80001, 0);
                break;
            // Moving from 3 to 4 is still a change: this command is posted and the cinema entry
            // steps run again.
            case kOwnerCinema:
            case kOwnerCinemaAlt:
                scene::api::PostCommand145(sceneObject_, 0xB0001, 0);
                break;
            default:
                break;
        }
    }
    // Must come before applyOwner, which picks its steps from owner_.
    owner_ = newOwner;
    applyOwner(old, 0);
    return old;
}

// Runs the entry steps of the current owner_. Only the field case looks at previous and flags.
void DatabaseChara::applyOwner(std::int32_t previous, std::uint32_t flags) {
    if (sceneObject_ == -1) return;
    switch (owner_) {
        case kOwnerField: {
            // Coming from another owner, such as battle, the field gets 0x10. Coming from none, it
            // gets only bit 0x80000 of flags: 0x80001 gives 0x80000, and the 0 passed by setOwner
            // gives 0.
            std::uint32_t fieldFlags = 0x10;
            if (previous == 0) {
                scene::api::PlayActorMotionSimple(sceneObject_, 0, 0);
                fieldFlags = flags & 0x80000;
            }
            field::api::ActivateFieldChara(fieldHandle_, fieldFlags);
            field::FieldInterface::notifyOwnerChange(fieldHandle_, owner_, previous);
            scene::api::PostCommand217(sceneObject_, 1);
            break;
        }
        case kOwnerBattle:
            scene::api::SetActorStopAndDisableBit(sceneObject_, 1, 1);
            scene::api::PostCommand133(sceneObject_, 3);
            scene::api::PostCommand145(sceneObject_, 0x80000, 0);
            scene::api::PostCommand132(sceneObject_, 0);
            scene::api::PostCommand217(sceneObject_, 0);
            break;
        case kOwnerCinema:
        case kOwnerCinemaAlt:
            scene::api::SetActorStopAndDisableBit(sceneObject_, 1, 1);
            scene::api::SetActorStopAndDisableBit(sceneObject_, 3, 1);
            scene::api::ResumeObject(sceneObject_, 0xFFFFFFFFu);
            scene::api::PostCommand133(sceneObject_, 6);
            scene::api::PostCommand217(sceneObject_, 1);
            break;
        // No entry steps here, but the main part is still refreshed below.
        case kOwnerNone:
        default:
            break;
    }
    scene::api::RefreshActorMainPart(sceneObject_);
}

// A kind outside 0 to 3 gives a zeroed name, without a report.
FixedName DatabaseChara::getWeaponSpec(std::int32_t kind) {
    if (kind < 0 || kind > 3) return FixedName{};
    return scene::SceneDataSheet::getWeaponSpec(charaSpec_, kind);
}

// Splits the matrix into a rotation and the translation in row 3, with w set to 1. Scale has no
// field of its own, so getTransform cannot give it back.
void DatabaseChara::setTransform(const Matrix44& matrix) {
    matrix.toQuaternion(rotation_);
    position_ = Vector(matrix.row[3].x, matrix.row[3].y, matrix.row[3].z, 1.0f);
}

std::int32_t DatabaseChara::addRef() {
    ++refCount_;
    dump("inc");
    return refCount_;
}

// Only counts and logs: reaching zero deletes nothing here, and the caller gets the new count to
// act on.
std::int32_t DatabaseChara::releaseRef() {
    --refCount_;
    dump("dec");
    return refCount_;
}

void DatabaseChara::dump(const char* tag) {
    debugPrintf("DatabaseCharaDump::[%s] name <%s> spec <%s> cnt <%d> owner <%d>\n", tag, name_.c_str(),
                charaSpec_.c_str(), refCount_, owner_);
}

// Fills three lines of 128 bytes each; snprintf cuts longer text and still terminates it.
void DatabaseChara::formatDebugLines(char lines[3][128]) {
    std::snprintf(lines[0], 128, "%d:<%s>[%s/%s]", static_cast<std::int16_t>(selfId_ & 0xFFFF), name_.c_str(),
                  charaSpec_.c_str(), battleCharaSpec_.c_str());
    // The low 16 bits are shown as a signed number, so a missing actor prints as OH:-1, and a
    // handle of 0x12345 prints as 0x2345, which is 9029.
    std::snprintf(lines[1], 128, "OH:%d BH:%d FH:%d", static_cast<std::int16_t>(sceneObject_ & 0xFFFF),
                  battleHandle_, fieldHandle_);
    FixedName actionA{};
    FixedName actionB{};
    scene::api::GetActorActionValue(sceneObject_, &actionA, 0, 0);
    scene::api::GetActorActionValue(sceneObject_, &actionB, 0, 1);
    std::snprintf(lines[2], 128, "act<%s/%s>", actionA.c_str(), actionB.c_str());
}

}  // namespace vireo::db
