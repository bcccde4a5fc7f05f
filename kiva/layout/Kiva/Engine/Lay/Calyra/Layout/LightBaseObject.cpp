/*
 * Turns a light record into a renderer light node and keeps that node placed with its layout
 * instance. Set-up runs from InitializeTypeSpec to the base object's SetupInstance, which calls
 * back into the property: EnableLight fills the node through BuildLight, then UpdateLightTransform
 * places it. Later moves arrive through UpdateWorldMatrix, which stores the parent matrix, or
 * through OnChanged, which reuses the stored one. The node's enabled byte marks whether set-up has
 * run, and TerminateTypeSpec clears it so that set-up can run again.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>

#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cmath>
#include <new>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;

namespace {

// Byte offsets from the start of the light record. The colour is three consecutive floats at 32,
// 36 and 40; the header reads the remaining floats from 44 on by literal offset.
constexpr std::uint32_t kHeaderFlag = 20;
constexpr std::uint32_t kColour = 32;
constexpr std::uint32_t kLightWord = 64;
constexpr std::uint32_t kLightTypeField = 68;
constexpr std::uint32_t kFloat72 = 72;

// The node is a renderer object, so it is allocated under its own tag and not under the one used
// for layout objects.
const Memory::AllocTag kRendererTag = Memory::MakeTag("Kiva.Lay.Extrn.Dw");

// The renderer's kind names as the dump prints them.
const char* KindName(std::int32_t kind) {
    switch (kind) {
    case R::LightNode::kDirectional: return "DIRECTIONAL";
    case R::LightNode::kSpot: return "SPOT";
    case R::LightNode::kPoint: return "POINT";
    case R::LightNode::kAmbient: return "AMBIENT";
    default: return "NONE";
    }
}

// The low byte of truncate(c x 255). A value too large for a 64-bit integer is a multiple
// of 256 in double, so its low byte is 0; a non-finite one would make the conversion undefined.
std::uint8_t ChannelByte(float c) {
    const double v = std::trunc(double(c) * 255.0);
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18) return 0;
    return std::uint8_t(std::int64_t(v) & 0xFF);
}

}  // namespace

// An object without a record reads 0 for every float, so callers need no check of their own.
float LightBaseObject::Float(std::uint32_t field) {
    float v = 0.0f;
    if (core_.record) core_.chunk.F32(core_.record + field, &v);
    return v;
}

std::uint8_t LightBaseObject::GetLightType() {
    std::uint8_t v = 0;
    if (core_.record) core_.chunk.U8(core_.record + kLightTypeField, &v);
    return v;
}

// Channels are quantised to 8 bits and wrap instead of clamping. 0.5 gives 127.5, truncated to
// 127, and returns about 0.498; 1.0 returns 1.0; 2.0 gives 510, whose low byte 254 returns about
// 0.996.
Math::Vector LightBaseObject::GetColor() {
    Math::Vector c(0, 0, 0, 1.0f);
    float* lanes[3] = {&c.x, &c.y, &c.z};
    for (std::uint32_t i = 0; i < 3; ++i) *lanes[i] = float(ChannelByte(Float(kColour + 4 * i))) * (1.0f / 255.0f);
    return c;
}

// The field counts only while the header byte is non-zero; a missing record, a failed read or a
// zero byte all give 0.
float LightBaseObject::GetDataFloat72() {
    std::uint8_t flag = 0;
    if (!core_.record || !core_.chunk.U8(core_.record + kHeaderFlag, &flag) || flag == 0) return 0.0f;
    return Float(kFloat72);
}

std::uint32_t LightBaseObject::GetLightWord() {
    std::uint32_t v = 0;
    if (core_.record) core_.chunk.U32(core_.record + kLightWord, &v);
    return v;
}

bool LightBaseObject::SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) {
    ILayoutInstanceObjectProperty* property = instance ? instance->GetProperty() : nullptr;
    // The type test is what makes the cast below valid, so it must come first.
    if (!property || property->GetType() != kLightBaseType) return false;
    auto* light = static_cast<ILightInstanceObjectProperty*>(property);
    // Build before placing: BuildLight writes a fixed direction for point lights and sets no
    // position, while the transform step supplies the position and direction that depend on the
    // instance.
    light->EnableLight();
    Math::Matrix44 identity;
    identity.setIdentity();
    light->UpdateLightTransform(world ? *world : identity);
    return true;
}

// Only the parameters a kind uses are written; directional and ambient lights leave range, decay
// and cone values as they were in the node.
bool LightBaseObject::BuildLight(ILayoutInstanceObject* instance, R::LightNode* node) {
    if (!node) return false;
    if (instance) node->SetName(instance->GetId());
    const std::uint8_t type = GetLightType();
    const Math::Vector colour = GetColor();
    // Record types and renderer kinds are separate enumerations, so each type is mapped by name
    // and must not be cast. A new record type needs a case here and in UpdateLightTransform, or
    // both return false for it.
    switch (type) {
    case kLightDirectional: node->kind = R::LightNode::kDirectional; break;
    case kLightPoint:
        node->kind = R::LightNode::kPoint;
        node->drValue = GetDecayRate();
        // A point light has no direction of its own and gets a constant one; UpdateLightTransform
        // moves only its position.
        node->direction = Math::Vector(1, 0, 0, 0);
        node->range = GetRadius();
        break;
    case kLightSpot:
        node->kind = R::LightNode::kSpot;
        node->drValue = GetDecayRate();
        node->coneAngle = GetConeAngle();
        node->penumbraAngle = GetPenumbraAngle();
        node->range = GetRadius();
        break;
    case kLightAmbient: node->kind = R::LightNode::kAmbient; break;
    default: return false;
    }
    node->colour[0] = colour.x;
    node->colour[1] = colour.y;
    node->colour[2] = colour.z;
    node->colour[3] = colour.w;
    node->intensity = GetIntensity();
    node->tag = GetLightWord();
    node->marker = 0;
    return true;
}

// The property holds one reference to its node from here until ReleaseLightNode. The node starts
// disabled because InitializeTypeSpec refuses one that is already enabled.
LightInstanceObjectProperty::LightInstanceObjectProperty() {
    node_ = new (kRendererTag) R::LightNode();
    if (node_) {
        node_->AddRef();
        node_->enabled = 0;
    }
}

LightInstanceObjectProperty::~LightInstanceObjectProperty() { ReleaseLightNode(); }

// Clearing the pointer makes a second call harmless, which matters because the destructor also
// calls this. Afterwards the property behaves as if it had no light.
void LightInstanceObjectProperty::ReleaseLightNode() {
    if (node_) node_->Release();
    node_ = nullptr;
}

// Looked up on each call instead of being cached, with the type checked before the cast. Null
// means no instance, no base object or a base object of another type.
ILightBaseObject* LightInstanceObjectProperty::Base() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    return base && base->GetType() == kLightBaseType ? static_cast<ILightBaseObject*>(base) : nullptr;
}

// Rebuilt from the stored 4x3 rows. They start as the identity, so a light set up before any
// UpdateWorldMatrix call is placed by its local matrix alone.
Math::Matrix44 LightInstanceObjectProperty::GetParentMatrix() const {
    Math::Matrix44 m;
    ParentRowsToMatrix(parent_, &m);
    return m;
}

bool LightInstanceObjectProperty::EnableLight() {
    if (!node_) return false;
    node_->enabled = 1;
    ILightBaseObject* base = Base();
    return base && base->BuildLight(GetInstanceObject(), node_);
}

bool LightInstanceObjectProperty::UpdateLightTransform(const Math::Matrix44& matrix) {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILightBaseObject* base = Base();
    if (!node_ || !instance || !base) return false;
    Math::Matrix44 local, world;
    instance->GetLocalMatrix(&local);
    matrix.multiply(world, local);
    // Row 3 holds the translation, and a light shines along its local negative Z axis. With an
    // identity world matrix it sits at the origin and points to (0, 0, -1).
    Math::Vector position = world[3];
    Math::Vector direction;
    world.transformVector(direction, Math::Vector(0, 0, -1, 0));
    switch (base->GetLightType()) {
    case kLightDirectional: node_->SetDirection(direction); return true;
    case kLightPoint: node_->SetPosition(position); return true;
    case kLightSpot:
        node_->SetPosition(position);
        node_->SetDirection(direction);
        return true;
    // Ambient light has neither position nor direction, so there is nothing to write and the call
    // still succeeds.
    case kLightAmbient: return true;
    default: return false;
    }
}

void LightInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject*) {
    // Kept so that OnChanged can place the light again when only the instance's local matrix has
    // changed.
    MatrixToParentRows(parent, parent_);
    UpdateLightTransform(parent);
}

void LightInstanceObjectProperty::OnChanged(ILayoutInstanceObject* instance) {
    UpdateLightTransform(GetParentMatrix());
    // Cleared after the node has been moved, since the change is then taken over.
    if (instance) instance->SetChanged(false);
}

void LightInstanceObjectProperty::OnBaseObjectNotify0(ILayoutBaseObject* object) {
    if (!object) return;
    const Math::Matrix44 parent = GetParentMatrix();
    object->OnInstanceSetup(GetInstanceObject(), &parent);
}

// The shared handling runs first, then the light is set up again from the given object with the
// stored parent matrix.
void LightInstanceObjectProperty::OnBaseObjectNotify1(ILayoutBaseObject* object) {
    base_.OnBaseObjectNotify1(object);
    OnBaseObjectNotify0(object);
}

// The node is kept and only switched off, so anyone holding its pointer still sees a valid,
// disabled light.
void LightInstanceObjectProperty::TerminateTypeSpec() {
    if (node_) node_->enabled = 0;
}

// False without a node or when the light is already enabled, so set-up does not run twice. Without
// a base object it returns true but the node stays disabled, which lets a later call do the
// set-up.
bool LightInstanceObjectProperty::InitializeTypeSpec() {
    if (!node_ || node_->enabled) return false;
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (base) {
        const Math::Matrix44 parent = GetParentMatrix();
        base->SetupInstance(instance, &parent);
    }
    return true;
}

void LightInstanceObjectProperty::Dump(Common::ILayoutStringList* lines) {
    Common::AppendLine(lines, "LightNode: 0x%8p", static_cast<void*>(node_));
    Common::AppendLine(lines, "Parent Transform:");
    const Math::Matrix44 parent = GetParentMatrix();
    for (int r = 0; r < 4; ++r)
        Common::AppendLine(lines, "  %.2f, %.2f, %.2f, %.2f", double(parent[r].x), double(parent[r].y),
                           double(parent[r].z), double(parent[r].w));
    // The pointer and parent matrix are printed for every light; a disabled node may not have been
    // built, so its parameters are left out.
    if (!node_ || !node_->enabled) return;
    Common::AppendLine(lines, "LightType : %s", KindName(node_->kind));
    Common::AppendLine(lines, "Color : %.2f, %.2f, %.2f", double(node_->colour[0]), double(node_->colour[1]),
                       double(node_->colour[2]));
    Common::AppendLine(lines, "Intensity : %f", double(node_->intensity));
    ILightBaseObject* base = Base();
    if (!base) return;
    const Math::Vector p = node_->position, d = node_->direction;
    // The kind printed above comes from the node, but the record's type chooses which parameters
    // follow. Their values are the node's current ones, not the record's.
    switch (base->GetLightType()) {
    case kLightDirectional:
        Common::AppendLine(lines, "Direction : %.2f, %.2f, %.2f", double(d.x), double(d.y), double(d.z));
        break;
    case kLightPoint:
        Common::AppendLine(lines, "Position : %.2f, %.2f, %.2f", double(p.x), double(p.y), double(p.z));
        Common::AppendLine(lines, "DecayRate : %f", double(node_->drValue));
        Common::AppendLine(lines, "Radius : %f", double(node_->range));
        break;
    case kLightSpot:
        Common::AppendLine(lines, "Position : %.2f, %.2f, %.2f", double(p.x), double(p.y), double(p.z));
        Common::AppendLine(lines, "Direction : %.2f, %.2f, %.2f", double(d.x), double(d.y), double(d.z));
        Common::AppendLine(lines, "DecayRate : %f", double(node_->drValue));
        Common::AppendLine(lines, "Radius : %f", double(node_->range));
        Common::AppendLine(lines, "ConeAngle : %f", double(node_->coneAngle));
        Common::AppendLine(lines, "PenumbraAngle : %f", double(node_->penumbraAngle));
        break;
    default: break;
    }
}

ILayoutBaseObject* LightBaseObjectCreator::CreateBaseObject() {
    return new (LayTag("Kiva.Lay.Layout.BaseObj")) LightBaseObject;
}

// Gives the instance the property type that LightBaseObject::SetupInstance tests for; another type
// would be refused there.
ILayoutInstanceObjectProperty* LightBaseObjectCreator::CreateInstanceObjectProperty() {
    return new (LayTag("Kiva.Lay.Layout.InstProp")) LightInstanceObjectProperty;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
