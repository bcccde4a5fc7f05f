// The layout collision cast behind the map services' hook. The attribute face of a hit is the
// hit instance's attribute table and the hit triangle as its row; names resolve to columns.
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneLayoutSegmentCast.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cmath>
#include <cstring>

namespace vireo::scene {
namespace {
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace Math = ::Varn::Kiva::Engine::Math;

// One hit's attribute table, held as a borrowed pointer, with the hit triangle as its row. A null
// table means the hit has no attributes, and faceAttribute then answers false for every name.
struct AttributeFace {
    Lay::Layout::IAttributeBaseObject* table = nullptr;
    std::uint32_t row = 0;
};
// The face of the last hit: the hook's callers read it before they cast again.
thread_local AttributeFace gFace;

// Reached through the hit's attribute pointer, with the hit's face as the opaque first argument.
// The name is resolved to a column on each call. value is written only when true is returned, so a
// caller's default survives an unknown name.
bool faceAttribute(const void* face, const char* name, std::int32_t* value) {
    const auto* f = static_cast<const AttributeFace*>(face);
    if (f == nullptr || f->table == nullptr || name == nullptr || value == nullptr) return false;
    const std::int32_t column = f->table->FindColumn(name);
    if (column < 0) return false;
    *value = std::int32_t(f->table->GetValue(column, f->row));
    return true;
}

// Tests x, y and z only; the fourth component may hold anything, since the casts build their
// points with w = 1.
bool finite(const float v[4]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The current sheet's layout for a cast between two finite points; null when there is none.
Lay::Layout::ILayoutManager* castLayout(const float from[4], const float to[4], const void* out) {
    // The pointers are tested before finite reads through them. out is passed in only for this
    // test, so both callers may write to it once they have a layout.
    if (from == nullptr || to == nullptr || out == nullptr || !finite(from) || !finite(to)) return nullptr;
    const SceneDataSheet* sheet = getCurrentDataSheet();
    return sheet != nullptr ? sheet->getLayoutManager() : nullptr;
}
}  // namespace

// Casts repeatedly until the layout itself is hit or nothing is left to hit. On false, out is left
// as the caller had it.
bool castLayoutCollisionSegment(const float from[4], const float to[4], std::uint32_t options,
                                LayoutCollisionHit* out) {
    Lay::Layout::ILayoutManager* layout = castLayout(from, to, out);
    if (layout == nullptr) return false;
    Lay::LayoutRaycastHit hit;
    const Math::Vector start(from[0], from[1], from[2], 1.0f), end(to[0], to[1], to[2], 1.0f);
    // The layout's physics world also holds the characters' bodies, and a ground probe starts
    // inside its own character: a body no layout placed is cast through, by casting again
    // without its collision group.
    std::uint32_t filter = kLayoutSegmentFilter;
    bool onAttribute = false;
    Lay::External::Kinet::ILayRigidBodyManipulator* body = nullptr;
    // The count bounds the loop even when a retry clears no new filter bit.
    for (int cast = 0; cast < 32; ++cast) {
        // hit is reused by every pass, so the fields tested below are cleared first; a miss could
        // otherwise be read as the previous pass's body.
        hit.SetCollisionObject(nullptr);
        hit.hitShape = nullptr;
        hit.hitInstance = nullptr;
        onAttribute = Lay::RaycastCollision(start, end, filter, layout->GetLayoutId(), hit, options);
        body = hit.GetCollisionObject();
        // Stops on an attribute hit, on no body, on a body the layout owns, or on a body without a
        // shape, which has no collision group to remove.
        if (onAttribute || body == nullptr || body->GetLayoutOwner() != nullptr || hit.hitShape == nullptr) break;
        // The group number modulo 32 picks the bit: group 9 clears 0x200. The group stays excluded
        // for the remaining passes; the next call starts again from the full filter.
        filter &= ~(1u << (hit.hitShape->GetCollisionGroup() & 31u));
        // Forgets the skipped body, so running out of groups or passes counts as a miss.
        body = nullptr;
        if (filter == 0) break;
    }
    if (!onAttribute && body == nullptr) return false;  // nothing of the layout hit

    *out = LayoutCollisionHit{};
    out->position[0] = hit.position.x;
    out->position[1] = hit.position.y;
    out->position[2] = hit.position.z;
    out->position[3] = hit.position.w;
    out->faceIndex = std::int32_t(hit.attributeIndex);
    // An attribute hit may come without a body, hence the null test.
    out->rigidBody = body != nullptr ? body->GetBody() : nullptr;
    out->shape = const_cast<void*>(static_cast<const void*>(hit.hitShape));
    Lay::Layout::IAttributeBaseObject* table =
        onAttribute && hit.hitInstance != nullptr ? Lay::Layout::AsAttributeBaseObject(hit.hitInstance->GetBaseObject())
                                                  : nullptr;
    // Stored even when table is null, so the table of an earlier hit does not linger. out->face
    // points at this per-thread object, not at a copy: the next successful cast on the thread
    // changes what it reads.
    gFace = AttributeFace{table, hit.attributeIndex};
    if (table != nullptr) {
        out->hasAttributes = true;
        out->attribute = &faceAttribute;
        out->face = &gFace;
    }
    return true;
}

// A single cast with the caller's mask: unlike castLayoutCollisionSegment it does not pass through
// bodies without a layout owner, and it leaves gFace alone.
bool castLayoutRaySegment(const float from[4], const float to[4], std::uint32_t mask, LayoutRayHit* out) {
    Lay::Layout::ILayoutManager* layout = castLayout(from, to, out);
    if (layout == nullptr) return false;
    Lay::LayoutRaycastHit hit;
    const Math::Vector start(from[0], from[1], from[2], 1.0f), end(to[0], to[1], to[2], 1.0f);
    Lay::RaycastCollision(start, end, mask, layout->GetLayoutId(), hit, 0);
    auto* body = hit.GetCollisionObject();
    // Either a body or a shape is enough for a hit, so each is tested again before use below.
    if (body == nullptr && hit.hitShape == nullptr) return false;  // nothing hit

    *out = LayoutRayHit{};
    const float p[4] = {hit.position.x, hit.position.y, hit.position.z, hit.position.w};
    const float n[4] = {hit.normal.x, hit.normal.y, hit.normal.z, 0.0f};
    for (int i = 0; i < 4; ++i) {
        out->position[i] = p[i];
        out->normal[i] = n[i];
    }
    // Measured from the start point to the hit: from (0, 0, 0) to a hit at (3, 0, 4) gives 5.
    const float dx = p[0] - from[0], dy = p[1] - from[1], dz = p[2] - from[2];
    out->distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Index 0xFFFF becomes -1, the value PathRayHit also uses for no triangle; index 7 stays 7.
    out->triangle = hit.attributeIndex == 0xFFFFu ? -1 : std::int32_t(hit.attributeIndex);
    out->rigidBody = body != nullptr ? body->GetBody() : nullptr;
    out->shape = hit.hitShape;
    out->collisionGroup = hit.hitShape != nullptr ? std::int32_t(hit.hitShape->GetCollisionGroup()) : -1;
    out->instance = body != nullptr ? body->GetLayoutOwner() : nullptr;
    return true;
}

namespace {
constexpr std::int32_t kAttributeInstanceType = 11;

// The game's attribute instance over the engine instance; null for any other.
Layout::VireoLayoutInstanceObject* attributeInstance(const SceneDataSheet& sheet, const void* engine) {
    // Without this test, a hit with no owner could match a sheet entry whose engine instance is
    // null.
    if (engine == nullptr) return nullptr;
    // Instances are matched by address, in a linear scan on each call; one with the right address
    // but another type is passed over.
    for (const auto& instance : sheet.layoutInstances)
        if (instance && instance->getLayoutInstance() == engine &&
            instance->getBaseObjectType() == kAttributeInstanceType)
            return instance.get();
    return nullptr;
}
}  // namespace

// Has the signature of PathRaycastFn. Unlike the segment casts it resets hit before anything can
// fail, so after false a non-null hit holds the defaults: shape null, triangle and pathBlock -1.
bool castPathLayoutRay(const Math::Vector& origin, const Math::Vector& direction, float length, std::uint32_t mask,
                       PathRayHit* hit) {
    if (hit == nullptr) return false;
    *hit = PathRayHit{};
    const SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr) return false;
    const float start[4] = {origin.x, origin.y, origin.z, 1.0f};
    const float along[4] = {direction.x, direction.y, direction.z, 0.0f};
    LayoutRayHit h;
    // A hit without a shape is refused, because PathRayHit uses a null shape for no hit and the
    // shape's type is read below.
    if (!sheet->raycastLayout(start, along, length, &h, mask) || h.shape == nullptr) return false;
    hit->position = Math::Vector(h.position[0], h.position[1], h.position[2], 1.0f);
    hit->normal = Math::Vector(h.normal[0], h.normal[1], h.normal[2], 0.0f);
    hit->shape = h.shape;
    hit->shapeType = static_cast<const ::Varn::Kiva::Engine::Kinet::RigidDynamics::Shape*>(h.shape)->GetType();
    hit->triangle = h.triangle;
    // pathBlock keeps its -1 unless the hit's owner is an attribute instance of the current sheet.
    if (const Layout::VireoLayoutInstanceObject* attribute = attributeInstance(*sheet, h.instance))
        hit->pathBlock = attribute->getAttributeValue();
    return true;
}

// Has the signature of PathBlockNameFn. With no current sheet the call is dropped; nothing is kept
// here for a sheet that becomes current later.
void tellAttributeInstancePathBlock(const FixedName& name, std::int32_t block) {
    if (const SceneDataSheet* sheet = getCurrentDataSheet()) sheet->setAttributePathBlock(name, block);
}

}  // namespace vireo::scene
