// Overlap bodies of obstacles: shape, modes, transform and the obstacle's use of them.
#include <app/common/scene/object/SceneOverlapObject.h>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorOverlapController.h>
#include <app/common/scene/action/SceneActorOverlapResult.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Process.h>

namespace vireo::scene {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Kind and physics type are separate numberings that agree only at 2, so one can't be passed for
// the other. The negative result doubles as the validity test of the constructor and of
// createOverlapObject.
std::int32_t SceneOverlapShape::physicsType() const {
    switch (kind) {
        case 0: return 1;
        case 2: return 2;
        case 1: return 3;
        default: return -1;
    }
}

// A failure at any step leaves body_ null. setCallback, setTransform and setMode test for that,
// which makes such an object inert, and createOverlapObject turns it into a null result.
SceneOverlapObject::SceneOverlapObject(RD::World* world, const SceneOverlapShape& shape) : shape_(shape) {
    if (!world) world = Scene::physicsWorld();
    if (!world || shape.physicsType() < 0) return;
    body_ = world->CreateRigidBody();
    if (!body_) return;
    RD::Shape* made = nullptr;
    switch (shape.kind) {
        case 0: made = body_->AddSphereShape(shape.dims[0]); break;
        case 1: made = body_->AddCapsuleShape(shape.dims[0], shape.dims[1]); break;
        case 2: made = body_->AddBoxShape(Vector(shape.dims[0], shape.dims[1], shape.dims[2], 0.0f)); break;
        default: break;
    }
    // A body without a shape is dropped. The pointer must be cleared too: the constructor still
    // completes, so the destructor will run and would delete the body a second time.
    if (!made) {
        delete body_;
        body_ = nullptr;
        return;
    }
    body_->SetOverlapOnly(true);
    // Told of its overlaps also when the other body is the one reporting them.
    body_->SetBothSidesReport(true);
}

SceneOverlapObject::~SceneOverlapObject() {
    delete body_;  // leaves its world
}

// The owner is kept as a bare pointer and has to stay valid while the body can report.
// SceneObstacle meets this by deleting the body in its own destructor.
void SceneOverlapObject::setCallback(void* owner, Callback function) {
    if (!body_) return;
    RD::OverlapCallback& c = body_->Callback();
    c.kind = 1;
    c.object = owner;
    c.member = function;
}

void SceneOverlapObject::setTransform(const Matrix44& m) {
    if (!body_) return;
    body_->SetPosition(Vector(m[3].x, m[3].y, m[3].z, 1.0f));
    body_->SetRotationMatrix(m);
}

// A result of 1 says that there is a body, not that the mode was taken: an unknown mode also
// returns 1, with the body and mode_ left as they were.
std::int32_t SceneOverlapObject::setMode(std::int32_t mode) {
    if (!body_) return 0;
    switch (mode) {
        // The second switch is the body's pair switch: on, it meets other bodies (the
        // physics body's pair flag is its inverse).
        case 1:
            body_->SetActive(true);
            body_->SetPairFlag(false);
            break;
        case 2:
            // The pair flag keeps its last value here; modes 1 and 3 each set it again on the way
            // back.
            body_->SetActive(false);
            break;
        case 3:
            body_->SetActive(true);
            body_->SetPairFlag(true);
            break;
        default:
            return 1;
    }
    mode_ = mode;
    return 1;
}

SceneOverlapObject* createOverlapObject(const SceneOverlapShape& shape, RD::World* world) {
    if (shape.physicsType() < 0) return nullptr;
    auto* object = new SceneOverlapObject(world, shape);
    if (!object->getBody()) {
        delete object;
        return nullptr;
    }
    // The object starts disabled, so the caller can set the callback and transform before the body
    // is switched on.
    object->setMode(2);
    return object;
}

// Types are not kinds: type 3 gives kind 1, and types 2 and 4 both give kind 2. Type 4 with a = 2
// is a thin box of half extents 2, 0.01, 0.01. On false, out is not written.
bool obstacleOverlapShape(std::int32_t type, float a, float b, float c, SceneOverlapShape* out) {
    switch (type) {
        case 0: *out = SceneOverlapShape{0, {0.01f, 0, 0}}; return true;
        case 1: *out = SceneOverlapShape{0, {a, 0, 0}}; return true;
        case 2: *out = SceneOverlapShape{2, {a, b, c}}; return true;
        case 3: *out = SceneOverlapShape{1, {a, b, 0}}; return true;
        case 4: *out = SceneOverlapShape{2, {a, 0.01f, 0.01f}}; return true;
        default: return false;
    }
}

// ---- Obstacles ----

SceneObstacle::~SceneObstacle() {
    delete overlapBody;
    delete overlapList_;
}

// Replaces an earlier body. The type is resolved first, so an unknown one ends in the fatal call
// while the old body is still in place.
void SceneObstacle::createOverlapBody(std::int32_t type, float a, float b, float c) {
    SceneOverlapShape shape;
    if (!obstacleOverlapShape(type, a, b, c, &shape))
        plat::os::fatal("[SceneObstacle] no overlap body of type %d for \"%s\"", type, name().c_str());
    delete overlapBody;
    overlapBody = createOverlapObject(shape, nullptr);
    if (!overlapBody) plat::os::fatal("[SceneObstacle] the overlap body of \"%s\" could not be made", name().c_str());
    // The callback goes in while the body is still in mode 2; enabling it first could let a
    // contact arrive with no receiver.
    overlapBody->setCallback(this, &SceneObstacle::onOverlap);
    overlapBody->setMode(1);
}

// Registered as a plain function pointer, so the obstacle comes in through owner, which must be
// the pointer given to setCallback.
void SceneObstacle::onOverlap(void* owner, const RD::ContactEvent* event) {
    auto* self = static_cast<SceneObstacle*>(owner);
    if (!self || !event) return;
    // The touches go to the obstacle's overlap controller, which the actor layer owns; until
    // it lands they are counted only.
    ++self->overlapReports;
    detail::logAbsentOnce("the overlap controller of obstacles (subsystem 22)");
}

// Side a is this obstacle and side b is filled from body, which must point to a RigidBody since
// the cast is unchecked. The list is made at the first contact and then kept until the destructor.
void SceneObstacle::addSweptContact(const Vector& point, const Vector& normal, const Vector& end, const void* body) {
    OverlapContact contact;
    contact.point = point;
    contact.normal = normal;
    contact.a.handle = handle();
    SceneActorOverlapController::fillSide(static_cast<const RD::RigidBody*>(body), &contact.b);
    contact.position = end;
    if (!overlapList_) {
        overlapList_ = new SceneActorOverlapResult;
        overlapList_->init();
        overlapList_->setMode(2);
        overlapList_->setOwner(this);
    }
    overlapList_->addContact(contact);
}

// The overlap body moves only at the next syncTransform, which combines this offset with the
// global matrix.
void SceneObstacle::setCollisionMatrix(const Matrix44& m) {
    overlapOffset = m;
}

void SceneObstacle::updateCollision() {
    // With an identity offset, syncTransform puts the body exactly at the obstacle's global
    // matrix.
    overlapOffset.setIdentity();
}

void SceneObstacle::getCollisionInverseMatrix(Matrix44* out) const {
    overlapOffset.inverseRigid(*out);
}

void SceneObstacle::syncTransform(std::int32_t flag) {
    SceneObject::syncTransform(flag);
    if (!overlapBody) return;
    Matrix44 global, m;
    getGlobalMatrix(&global);
    // The product is built afresh from the offset and the global matrix on each sync, so no error
    // builds up in the body's transform.
    overlapOffset.multiply(m, global);
    overlapBody->setTransform(m);
}

}  // namespace vireo::scene
