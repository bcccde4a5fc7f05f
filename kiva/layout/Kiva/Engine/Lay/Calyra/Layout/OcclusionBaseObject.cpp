/*
 * Turns placed occlusion volumes into occluders of the layout draw manager and keeps their
 * matrices current. The base object reads the record and makes an occluder at the instance's
 * transform under a parent matrix; the instance's property then owns the id and releases it. The
 * property also keeps the last parent as rows, so that set-up and rebuild can place an occluder
 * without being handed a parent again. An id of -1 stands for no occluder.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/OcclusionBaseObject.h>

#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

void ReleaseOccluder(std::int32_t id) {
    if (id == -1) return;
    if (External::ILayDrawManager* draw = GetLayoutDrawManager()) draw->ReleaseOcclusionObject(id);
}

}  // namespace

bool OcclusionBaseObject::IsTwoSided() {
    std::uint8_t v = 0;
    if (core_.record) core_.chunk.U8(core_.record + 17, &v);
    return v != 0;
}

std::int32_t OcclusionBaseObject::CreateOccluder(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) {
    if (!instance) return 0;
    Math::Matrix44 identity;
    identity.setIdentity();
    if (!matrix) matrix = &identity;
    External::ILayDrawManager* draw = GetLayoutDrawManager();
    // The manager gets the opposite of the record flag: a byte 17 of 0 passes true. Without a
    // manager the id is -1, so the return below also keeps a null draw from being used further
    // down.
    const std::int32_t id = draw ? draw->CreateOcclusionObject(!IsTwoSided()) : -1;
    if (id == -1) return -1;
    Math::Vector scale, angles, translation;
    instance->GetLocalScale(&scale);
    instance->GetLocalRotation(&angles);
    instance->GetLocalTranslation(&translation);
    Math::Matrix44 s, r, t, sr, srt, world;
    s.makeScaling(scale);
    r.makeRotationEuler(angles.x, angles.y, angles.z);
    Math::Matrix44::makeTranslation(t, translation);
    // a.multiply(out, b) gives b x a, so these three products build scale x rotation x translation
    // x matrix. In another order the scale would, for example, stretch the translation as well.
    r.multiply(sr, s);
    t.multiply(srt, sr);
    matrix->multiply(world, srt);
    draw->SetObjectMatrix(id, world);
    return id;
}

bool OcclusionBaseObject::SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) {
    const std::int32_t id = CreateOccluder(instance, matrix);
    if (id == -1) {
        char line[1024];
        // snprintf may fill 1023 bytes, that is 1022 characters and the terminator, which leaves
        // room in the 1024 for the newline appended next.
        std::snprintf(line, sizeof line - 1, "[ERROR] OcclusionBaseObject<%s>エラー：Occluder生成失敗！Layoutデータ設定を見直して下さい！",
                      instance ? instance->GetId() : "");
        std::strcat(line, "\n");
        EngineLog(line, 1);
        return false;
    }
    ILayoutInstanceObjectProperty* property = instance ? instance->GetProperty() : nullptr;
    // The cast holds only for a property of this type, hence the check. From here on the property
    // owns the id.
    if (property && property->GetType() == kOcclusionBaseType)
        static_cast<IOcclusionInstanceObjectProperty*>(property)->SetOccluderId(id);
    return true;
}

void OcclusionBaseObject::OnInstanceSetup(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) {
    if (instance && instance->IsInitTypeSpecOnResBound()) SetupInstance(instance, matrix);
}

OcclusionInstanceObjectProperty::~OcclusionInstanceObjectProperty() {
    ReleaseOccluder(occluderId_);
    occluderId_ = -1;
}

void OcclusionInstanceObjectProperty::SetOccluderId(std::int32_t id) {
    ReleaseOccluder(occluderId_);
    occluderId_ = id;
}

bool OcclusionInstanceObjectProperty::RebuildOccluder() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base || base->GetType() != kOcclusionBaseType) return false;
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    const std::int32_t id = static_cast<IOcclusionBaseObject*>(base)->CreateOccluder(instance, &parent);
    // A failed creation passes -1 on, which still releases the old occluder: the property then
    // holds none.
    SetOccluderId(id);
    return id != -1;
}

void OcclusionInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) {
    // Kept ahead of the early returns, so a parent that arrives while there is no occluder still
    // places the one made later by InitializeTypeSpec or RebuildOccluder.
    MatrixToParentRows(parent, parent_);
    if (!instance || occluderId_ == -1) return;
    External::ILayDrawManager* draw = GetLayoutDrawManager();
    if (!draw) return;
    Math::Matrix44 local, world;
    instance->GetLocalMatrix(&local);
    parent.multiply(world, local);
    draw->SetObjectMatrix(occluderId_, world);
}

void OcclusionInstanceObjectProperty::TerminateTypeSpec() {
    ReleaseOccluder(occluderId_);
    occluderId_ = -1;
}

bool OcclusionInstanceObjectProperty::InitializeTypeSpec() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base) return false;
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    return base->SetupInstance(instance, &parent);
}

ILayoutBaseObject* OcclusionBaseObjectCreator::CreateBaseObject() {
    return new (LayTag("Kiva.Lay.Layout.BaseObj")) OcclusionBaseObject;
}

ILayoutInstanceObjectProperty* OcclusionBaseObjectCreator::CreateInstanceObjectProperty() {
    return new (LayTag("Kiva.Lay.Layout.InstProp")) OcclusionInstanceObjectProperty;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
