/*
 * Ties the overlap bodies of a physics instance to named entries of a collision resource and turns
 * the instance's overlap callbacks into contact records. Construction registers the callback and
 * releases the bodies that bindAdditionalData later makes again; binding gives each matched body
 * user data and a record. Switching by name, scaling and the shape queries walk those records, so
 * they find no bound bodies before binding or after unbind. A contact runs from onOverlap through
 * onContact, which tests the shapes, fills both sides and passes the result on.
 */
#include <app/common/scene/action/SceneActorOverlapController.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorOverlapResult.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/action/ShapeContact.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr std::uint32_t kRoleBattlePlanner = 19;
// Entry flag: binding gives such a body's shape the user value -1, and refreshActivity keeps a
// body inactive when its second entry carries it.
constexpr std::uint32_t kStaysInactive = 0x80;
// Both hooks are shared by all controllers and atomic, so they can be replaced while contacts are
// being reported. A null query falls back to sceneOwnerFacts; a null viewer leaves the answer to
// onContact.
std::atomic<SceneActorOverlapController::OwnerQuery> gOwnerQuery{nullptr};
std::atomic<SceneActorOverlapController::OverlapViewer> gOverlapViewer{nullptr};

// The scene's object of the handle: its world position, name and (for actors) push weight.
void sceneOwnerFacts(std::int32_t handle, OverlapSide* side) {
    Scene* scene = Scene::getInstance();
    SceneObject* object = scene ? scene->findObject(handle) : nullptr;
    if (!object) return;
    side->ownerPosition = object->getWorldPosition();
    side->ownerName = object->name().c_str();
    if (SceneActor* actor = object->asActor()) side->weight = actor->pushWeight;
}

// The slot's kind and the object's own kind must both say overlap before the cast. Null stands for
// any other slot, and the loops over slots skip it.
KC::OverlapInstance* overlapObject(KC::PhysicsInstance* instance, std::int32_t i) {
    if (!instance || instance->GetObjectKind(i) != KC::kOverlapKind) return nullptr;
    KC::BaseInstance* object = instance->GetObjectInstance(i);
    return object && object->GetKind() == KC::kOverlapKind ? static_cast<KC::OverlapInstance*>(object) : nullptr;
}

// The stored pointer is an IRigidBodyData pointer, as binding passes it, so it has to be cast back
// to that type first and only then down to the concrete one.
RigidBodyUserData* userDataOf(const RD::RigidBody* body) {
    // Only this controller gives overlap bodies user data, and always this type.
    return body ? static_cast<RigidBodyUserData*>(static_cast<IRigidBodyData*>(body->GetUserData())) : nullptr;
}

// Row 3 of the result is the shape's centre in the world, which findNearestShape reads. Body and
// shape must not be null.
Matrix44 shapeWorld(const RD::RigidBody* body, const RD::Shape* shape) {
    Matrix44 out;
    body->GetMatrix().multiply(out, shape->GetShapeData()->local);
    return out;
}

// With an entry only the part above its base size grows: 0.5 with a base of 0.1 and s = 2 becomes
// 0.4 * 2 + 0.1 = 0.9. Without one the whole value is scaled, giving 1.0.
float scaled(float current, float s, const AdditionalCollisionEntry& entry) {
    if (!entry) return current * s;
    const float m = entry.baseSize();
    return (current - m) * s + m;
}

// Names count for 16 characters at most, the 17th byte of the buffer being left for the
// terminator; a longer name matches when its first 16 agree. An empty entry or a null name matches
// nothing.
bool nameIs(const AdditionalCollisionEntry& entry, const char* name, bool partner) {
    if (!entry || !name) return false;
    char text[17];
    if (partner)
        entry.partnerName(text);
    else
        entry.name(text);
    return std::strncmp(text, name, 16) == 0;
}

}  // namespace

void SceneActorOverlapController::setOwnerQuery(OwnerQuery query) { gOwnerQuery.store(query); }
void SceneActorOverlapController::setOverlapViewer(OverlapViewer viewer) { gOverlapViewer.store(viewer); }

// ---- records ----

void OverlapBodyRecord::getEntries(AdditionalCollisionEntry* first, AdditionalCollisionEntry* second) const {
    if (controller)
        controller->getEntries(body, first, second);
    else
        *first = *second = AdditionalCollisionEntry{};
}

// The radius findNearestShape subtracts to get from centre to surface. A box counts by its x and z
// extents only, so 3 and 4 give 5 whatever its height. No body, no shape or another shape type
// gives 0.
float OverlapBodyRecord::getRadius() const {
    const RD::Shape* shape = body ? body->GetFirstShape() : nullptr;
    if (!shape) return 0.0f;
    switch (shape->GetType()) {
        case RD::kBox: {
            const Vector e = shape->GetExtents();
            return std::sqrt(e.x * e.x + e.z * e.z);
        }
        case RD::kSphere:
        case RD::kCapsule:
            return shape->GetBoundingRadius();
        default:
            return 0.0f;
    }
}

// ---- life ----

SceneActorOverlapController::SceneActorOverlapController(OverlapCollisionRules* rules,
                                                         ::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor,
                                                         std::int32_t ownerHandle)
    : rules_(rules), ownerHandle_(ownerHandle) {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    auto* physics = model ? model->GetPhysicsController() : nullptr;
    instance_ = physics ? physics->GetPhysicsInstance() : nullptr;
    if (!instance_) return;
    // The resource has to be known before setUp, which releases bodies for binding only when there
    // is one.
    resource_ = findResource(actor);
    setUp();
}

SceneActorOverlapController::SceneActorOverlapController(OverlapCollisionRules* rules, KC::PhysicsInstance* instance,
                                                         const AdditionalCollisionDataResourceNode* resource,
                                                         std::int32_t ownerHandle)
    : rules_(rules), instance_(instance), resource_(resource), ownerHandle_(ownerHandle) {
    if (instance_) setUp();
}

void SceneActorOverlapController::setUp() {
    instance_->SetOverlapCallback(this, &SceneActorOverlapController::onOverlap);
    for (std::int32_t i = 0; i < instance_->GetSlotCount(); ++i) {
        KC::OverlapInstance* object = overlapObject(instance_, i);
        if (!object) continue;
        // Objects the rules register keep their bodies and get fixed records, which applyScale
        // uses. The others give up their bodies here if a resource can describe them; without a
        // resource they stay as they are.
        if (rules_ && rules_->registerOverlapBodies(i)) {
            const KC::BodyList& bodies = object->GetBodies();
            // Sixteen records: the bodies past them are not rescaled.
            fixedCount_ = 0;
            for (std::size_t g = 0; g < bodies.Size() && fixedCount_ < kFixedBodies; ++g) {
                OverlapBodyRecord& r = fixed_[fixedCount_++];
                r = OverlapBodyRecord{};
                r.body = bodies[g];
                // The centre and sphere radius are noted at their unscaled size, as the base that
                // applyScale multiplies.
                if (const RD::Shape* shape = r.body ? r.body->GetFirstShape() : nullptr) {
                    const Vector& t = shape->GetShapeData()->local.row[3];
                    r.centre[0] = t.x, r.centre[1] = t.y, r.centre[2] = t.z;
                    if (shape->GetType() == RD::kSphere) r.radius = shape->GetShapeData()->params.x;
                }
            }
        } else if (resource_) {
            object->SetBodiesReleased(true);  // made again by binding
        }
    }
}

SceneActorOverlapController::~SceneActorOverlapController() {
    if (!instance_) return;
    // Another user may have taken over the callback since, so it is cleared only while it still
    // points here.
    if (instance_->GetOverlapUser() == this) instance_->SetOverlapCallback(nullptr, nullptr);
    unbind(true);
}

// The references are searched in order and the first node of the type wins; null when the actor is
// null or none has one.
const AdditionalCollisionDataResourceNode* SceneActorOverlapController::findResource(
    ::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) {
    if (!actor) return nullptr;
    const std::uint32_t type = AdditionalCollisionDataResourceNode::kTypeCode;
    for (std::int32_t i = 0; i < actor->GetReferenceCount(); ++i)
        if (auto* root = actor->GetReference(i))
            if (auto* node = SG::DownCast<AdditionalCollisionDataResourceNode>(root->FindNode(&type, false)))
                return node;
    return nullptr;
}

// ---- binding ----

void SceneActorOverlapController::bindAdditionalData() {
    if (!instance_) return;
    if (resource_) debugPrintf("<%s>\n", resource_->GetName());
    const std::int32_t objects = instance_->GetSlotCount();
    const std::int32_t entries = resource_ ? std::int32_t(resource_->getEntryCount()) : 0;
    for (std::int32_t j = 0; j < objects; ++j) {
        KC::OverlapInstance* object = overlapObject(instance_, j);
        // An object that already has bodies is passed over, so calling this again does not bind
        // the same bodies twice.
        if (!object || !resource_ || !rules_ || !rules_->isOverlapObject(j, 0) || object->GetBodies().Size() != 0)
            continue;
        // Ending the release is what fills the body list again, so the bodies are walked only
        // after it.
        object->SetBodiesReleased(false);
        const KC::BodyList& bodies = object->GetBodies();
        for (std::size_t g = 0; g < bodies.Size(); ++g) {
            RD::RigidBody* body = bodies[g];
            if (!body) continue;
            // Body and entry are matched by name. A body without a matching entry stays in the
            // object but gets no user data and no record, so the queries and applyScale pass it
            // by.
            const std::int32_t k = resource_->findEntry(object->GetEntryName(std::uint32_t(g)));
            if (k < 0) continue;
            if (count_ >= kBoundBodies) {
                // The bodies come from the model's physics resource: the rest stay unbound.
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                                 "<%s> has more than %d overlap bodies: body %d of object %d is left unbound",
                                 resource_->GetName(), int(kBoundBodies), int(g), int(j));
                continue;
            }
            const AdditionalCollisionEntry entry = resource_->getEntry(k);
            auto* data = new RigidBodyUserData;
            data->entry = k;
            char partner[17];
            entry.partnerName(partner);
            // The partner's name is turned into an index once, here: if entry 2 names a partner
            // and entry 5 is the first other entry of that name, partner becomes 5, and getEntries
            // then returns entries 2 and 5 for the body. An entry cannot be its own partner.
            if (partner[0])
                for (std::int32_t l = 0; l < entries; ++l)
                    if (l != k && nameIs(resource_->getEntry(l), partner, false)) {
                        data->partner = l;
                        break;
                    }
            if (ownerHandle_ >= 0) data->owner = ownerHandle_;
            body->SetUserData(static_cast<IRigidBodyData*>(data));
            // The instance's own overlap value stands for the controller (a 32-bit field).
            body->SetShapeUserValue((entry.flags() & kStaysInactive) ? -1 : instance_->GetOverlapUserValue());
            // The record and the user data are both allocated here and belong to this controller;
            // unbind deletes them.
            auto* record = new OverlapBodyRecord;
            record->controller = this;
            record->body = body;
            if (const RD::Shape* shape = body->GetFirstShape()) {
                const Vector& t = shape->GetShapeData()->local.row[3];
                record->centre[0] = t.x, record->centre[1] = t.y, record->centre[2] = t.z;
                if (shape->GetType() == RD::kSphere) record->radius = shape->GetShapeData()->params.x;
            }
            records_[count_++] = record;
            debugPrintf("Rigid%s(%d/%d)(%d/%d):SetUserData%s\n", DebugAddress(body, "<", ">").c_str(), int(j),
                        int(objects), int(g), int(bodies.Size()), DebugAddress(data, "<", ">").c_str());
        }
    }
}

// Takes back what binding gave: user data first, then the bodies, then the records. The argument
// only selects whose bodies are released, since the records all go in either case.
void SceneActorOverlapController::unbind(bool all) {
    if (instance_) {
        for (std::int32_t i = 0; i < instance_->GetSlotCount(); ++i) {
            KC::OverlapInstance* object = overlapObject(instance_, i);
            if (!object || !rules_) continue;
            // With all set, every overlap object is taken except those of class 1; otherwise only
            // those of class 0.
            if (all ? rules_->isOverlapObject(i, 1) : !rules_->isOverlapObject(i, 0)) continue;
            for (std::size_t g = 0; g < object->GetBodies().Size(); ++g)
                if (RD::RigidBody* body = object->GetBodies()[g]) {
                    for (std::int32_t r = 0; r < count_; ++r)
                        if (records_[r] && records_[r]->body == body) {
                            // The user data goes before the bodies are released below, and the
                            // record forgets its body so that the last loop does not touch it
                            // again.
                            delete userDataOf(body);
                            body->SetUserData(nullptr);
                            records_[r]->body = nullptr;
                        }
                }
            object->SetBodiesReleased(true);
        }
    }
    for (std::int32_t r = 0; r < count_; ++r) {
        // A body whose object was not unbound keeps its bodies; its user data goes with the record.
        if (records_[r] && records_[r]->body) {
            delete userDataOf(records_[r]->body);
            records_[r]->body->SetUserData(nullptr);
        }
        delete records_[r];
        records_[r] = nullptr;
    }
    count_ = 0;
}

// ---- switching and scale ----

void SceneActorOverlapController::setBodiesActive(std::int32_t mode, std::int32_t cls) {
    if (!instance_ || !rules_) return;
    for (std::int32_t i = 0; i < instance_->GetSlotCount(); ++i) {
        KC::OverlapInstance* object = overlapObject(instance_, i);
        if (!object || !rules_->isOverlapObject(i, cls)) continue;
        const bool enabled = object->IsLive();
        for (std::size_t g = 0; g < object->GetBodies().Size(); ++g) {
            RD::RigidBody* body = object->GetBodies()[g];
            if (!body) continue;
            if (mode == 1 || mode == 3) {
                if (enabled) body->SetActive(true);
                body->SetBothSidesReport(mode == 1);
            } else if (mode == 2) {
                body->SetActive(false);
            }
        }
    }
}

void SceneActorOverlapController::refreshActivity() {
    if (!instance_ || !rules_) return;
    for (std::int32_t i = 0; i < instance_->GetSlotCount(); ++i) {
        KC::OverlapInstance* object = overlapObject(instance_, i);
        if (!object || !rules_->isOverlapObject(i, 0)) continue;
        const KC::BodyList& bodies = object->GetBodies();
        if (bodies.Size() == 0) return;
        // A body list that does not match the entry count is left alone.
        if (bodies.Size() != object->GetEntryCount()) continue;
        const bool enabled = object->IsLive();
        for (std::size_t g = 0; g < bodies.Size(); ++g) {
            AdditionalCollisionEntry first, second;
            getEntries(bodies[g], &first, &second);
            // The second entry decides, so a body with a partner follows the partner's flag rather
            // than its own. A body without entries keeps its present activity.
            if (second) bodies[g]->SetActive(enabled && (second.flags() & kStaysInactive) == 0);
        }
    }
}

void SceneActorOverlapController::applyScale(float s) {
    for (std::int32_t r = 0; r < count_; ++r) {
        OverlapBodyRecord* record = records_[r];
        RD::Shape* shape = record && record->body ? record->body->GetFirstShape() : nullptr;
        if (!shape) continue;
        Matrix44 local = shape->GetShapeData()->local;
        // Scaled from the centre noted at binding, not from the present one, so a second call
        // replaces the first scale instead of adding to it.
        local.row[3] = Vector(record->centre[0] * s, record->centre[1] * s, record->centre[2] * s, 1.0f);
        shape->SetLocalMatrix(local);
        AdditionalCollisionEntry first, second;
        getEntries(record->body, &first, &second);
        switch (shape->GetType()) {
            case RD::kBox: {
                const Vector e = shape->GetExtents();
                shape->SetExtents(Vector(scaled(e.x, s, second), scaled(e.y, s, second), scaled(e.z, s, second), 0.0f));
                break;
            }
            case RD::kSphere:
                // The recorded radius is the base: 0.5 at s = 2 with a base size of 0.1 gives 0.9,
                // however often it is called.
                shape->SetRadius(scaled(record->radius, s, second));
                break;
            case RD::kCapsule: {
                const Vector p = shape->GetShapeData()->params;
                shape->SetRadius(scaled(p.x, s, second));
                shape->SetHeight(scaled(p.y, s, second));
                break;
            }
            default:
                break;
        }
    }
    // Fixed bodies have no entry, so the plain factor applies. Shapes other than spheres are moved
    // but keep their size.
    for (std::int32_t r = 0; r < fixedCount_; ++r) {
        RD::Shape* shape = fixed_[r].body ? fixed_[r].body->GetFirstShape() : nullptr;
        if (!shape) continue;
        Matrix44 local = shape->GetShapeData()->local;
        local.row[3] = Vector(fixed_[r].centre[0] * s, fixed_[r].centre[1] * s, fixed_[r].centre[2] * s, 1.0f);
        shape->SetLocalMatrix(local);
        if (shape->GetType() == RD::kSphere) shape->SetRadius(fixed_[r].radius * s);
    }
}

// ---- queries ----

void SceneActorOverlapController::getEntries(const RD::RigidBody* body, AdditionalCollisionEntry* first,
                                             AdditionalCollisionEntry* second) const {
    *first = *second = AdditionalCollisionEntry{};
    // Only this controller's overlap bodies carry its user data: another body's (a proxy's
    // actor record, say) is never read as entries.
    if (!resource_ || !body || !body->GetUserData() || ofBody(body) != this) return;
    const RigidBodyUserData* data = userDataOf(body);
    if (data->kind() != 1) return;
    // Without a partner the second entry repeats the first, so callers can read flags and group
    // from the second alone. It is empty only when the body has no usable entry.
    if (data->entry >= 0) *first = resource_->getEntry(data->entry);
    *second = data->partner >= 0 ? resource_->getEntry(data->partner) : *first;
}

// Finds the shape whose surface is closest to the point, each shape taken as a sphere of getRadius
// about its centre. A group or mask of -1 means no filter; with no match the result is left empty
// and false is returned.
bool SceneActorOverlapController::findNearestShape(NearestShapeResult* out, const Vector& point, std::int32_t group,
                                                   std::int32_t mask, bool ignoreHeight) const {
    *out = NearestShapeResult{};
    float best = FLT_MAX;
    for (std::int32_t r = 0; r < count_; ++r) {
        const OverlapBodyRecord* record = records_[r];
        if (!record || !record->body) continue;
        // A negative mask, -1 included, also lets inactive bodies take part.
        if (!record->body->IsActive() && mask >= 0) continue;
        AdditionalCollisionEntry first, second;
        getEntries(record->body, &first, &second);
        if (group != -1 || mask != -1) {
            // As soon as one filter is set, a body without an entry cannot pass.
            if (!second) continue;
            if (mask != -1 && (second.flags() & std::uint32_t(mask)) == 0) continue;
            if (group != -1 && second.shapeGroup() != group) continue;
        }
        const RD::Shape* shape = record->body->GetFirstShape();
        if (!shape) continue;
        const Vector c = shapeWorld(record->body, shape).row[3];
        const float dy = ignoreHeight ? 0.0f : c.y - point.y;
        const float dx = c.x - point.x, dz = c.z - point.z;
        const float radius = record->getRadius();
        // Measured to the surface, so size counts: a radius of 2 at 4 away (2.0) beats a radius of
        // 0.5 at 3 away (2.5). Inside a shape the value is negative, and the deepest wins; on a
        // tie the earlier record stays.
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz) - radius;
        if (distance < best) {
            best = distance;
            out->centre = Vector(c.x, c.y, c.z, 1.0f);
            out->radius = radius;
            // Points into this controller's own records, so it is valid only until unbind.
            out->record = record;
            out->first = first;
            out->second = second;
        }
    }
    if (!out->record) return false;
    const Vector& c = out->centre;
    Vector d(point.x - c.x, ignoreHeight ? 0.0f : point.y - c.y, point.z - c.z, 0.0f);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A point exactly on the centre has no direction: d stays zero and the nearest point is the
    // centre itself. With ignoreHeight the nearest point lies at the centre's height.
    if (l > 0.0f) d = Vector(d.x / l, d.y / l, d.z / l, 0.0f);
    out->nearest = Vector(c.x + out->radius * d.x, c.y + out->radius * d.y, c.z + out->radius * d.z, 1.0f);
    return true;
}

// Fills only the record and the two entries of the first match. The centre, radius and nearest
// point stay as the caller left them, and without a match nothing is written.
bool SceneActorOverlapController::findShapeByName(NearestShapeResult* out, const char* name) const {
    for (std::int32_t r = 0; r < count_; ++r) {
        const OverlapBodyRecord* record = records_[r];
        if (!record || !record->body) continue;
        AdditionalCollisionEntry first, second;
        getEntries(record->body, &first, &second);
        if (!nameIs(first, name, false)) continue;
        out->record = record;
        out->first = first;
        out->second = second;
        return true;
    }
    return false;
}

void SceneActorOverlapController::setShapesActiveByName(const char* name, bool on, bool alsoPartner) {
    for (std::int32_t r = 0; r < count_; ++r) {
        OverlapBodyRecord* record = records_[r];
        if (!record || !record->body) continue;
        AdditionalCollisionEntry first, second;
        getEntries(record->body, &first, &second);
        // Every matching body is switched, not just the first. With alsoPartner this includes
        // bodies whose entry names the given shape as its partner.
        if (!nameIs(first, name, false) && !(alsoPartner && nameIs(first, name, true))) continue;
        record->body->SetActive(on);
        record->body->SetBothSidesReport(on);
        record->body->SetShapeUserValue(on && instance_ ? instance_->GetOverlapUserValue() : -1);
    }
}

// ---- contacts ----

SceneActorOverlapController* SceneActorOverlapController::ofBody(const RD::RigidBody* body) {
    // The owner is an untyped pointer, so its kind has to be checked before the cast.
    if (!body || body->GetOwnerKind() != 2 || !body->GetOwner()) return nullptr;
    const auto* object = static_cast<const KC::BaseInstance*>(body->GetOwner());
    KC::PhysicsInstance* instance = object->GetOwner();
    // The callback's address tells whose user pointer this is: only with this class's own callback
    // can it be read as a controller.
    if (!instance || instance->GetOverlapCallback() != &SceneActorOverlapController::onOverlap) return nullptr;
    return static_cast<SceneActorOverlapController*>(instance->GetOverlapUser());
}

void SceneActorOverlapController::onOverlap(void* self, const KC::OverlapRecord* record) {
    if (self && record) static_cast<SceneActorOverlapController*>(self)->onContact(record->own, record->other);
}

void SceneActorOverlapController::fillSide(const RD::RigidBody* body, OverlapSide* side) {
    side->body = body;
    side->hasBody = body != nullptr;
    if (!body) return;
    side->bodyPosition = body->GetMatrix().row[3];
    const SceneActorOverlapController* owner = ofBody(body);
    side->hasController = owner != nullptr;
    // User data on a body that belongs to no such controller may be of another type, so it is
    // neither read nor reported as present.
    const bool ours = body->GetUserData() && owner;
    side->hasUserData = ours;
    if (ours) side->handle = userDataOf(body)->owner;
    if (!owner) return;
    AdditionalCollisionEntry first, second;
    owner->getEntries(body, &first, &second);
    if (second) {
        side->secondEntryFlags = std::int32_t(second.flags());
        side->shapeGroup = second.shapeGroup();
    }
    if (first) side->attribute = first.attribute();
    if (side->handle < 0) return;
    // Read once into a local, so a hook cleared by another thread between the test and the call
    // does no harm. The handle must be filled in by now, as it is what the query looks up.
    OwnerQuery query = gOwnerQuery.load();
    (query ? query : &sceneOwnerFacts)(side->handle, side);
}

bool SceneActorOverlapController::onContact(RD::RigidBody* own, RD::RigidBody* other) {
    if (!own || !other) return false;
    if (!rules_ || rules_->ignoresOverlapPair()) return false;
    const RD::Shape* a = own->GetFirstShape();
    const RD::Shape* b = other->GetFirstShape();
    if (!a || !b) return false;
    OverlapContact contact;
    // The callback alone does not make a contact: the two shapes are tested in world space, which
    // also yields point, normal and depth. The owner lookups follow only on a hit.
    if (!testShapeContact(&contact.point, &contact.normal, &contact.depth, a, b, shapeWorld(own, a),
                          shapeWorld(other, b)))
        return false;
    fillSide(own, &contact.a);
    fillSide(other, &contact.b);
    contact.position = contact.a.bodyPosition;
    if (result_) result_->addContact(contact);
    // The result list gets the contact whether or not a viewer is set. A viewer's answer is
    // returned as it is; without one, true means that a result list took the contact.
    if (OverlapViewer viewer = gOverlapViewer.load()) return viewer(contact);
    return result_ != nullptr;
}

}  // namespace vireo::scene
