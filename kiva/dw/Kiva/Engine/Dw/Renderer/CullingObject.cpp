/*
 * Gives drawables their world-space bounds and their place in a doubly linked draw list. The links
 * live in the objects themselves, so inserting allocates nothing and an object can be in just one
 * list at a time. No list head is kept here.
 */
#include <Kiva/Engine/Dw/Renderer/CullingObject.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;

VIREO_REGISTER_NODE_TYPE(CullingObject, &SceneGraph::AttributedNode::typeInfo);

CullingObject::CullingObject() { matrix.setIdentity(); }

CullingObject::~CullingObject() { Unlink(); }

Math::Vector CullingObject::GetCenter() const {
    return Math::Vector((localBox.min.x + localBox.max.x) * 0.5f, (localBox.min.y + localBox.max.y) * 0.5f,
                        (localBox.min.z + localBox.max.z) * 0.5f, 1.0f);
}

Math::Vector CullingObject::WorldCenter() const {
    Math::Vector out;
    matrix.transformPoint(out, GetCenter());
    return out;
}

Math::Aabb CullingObject::WorldBox() const {
    Math::Aabb box;
    localBox.transform(box, matrix);
    box.extend(box, WorldCenter());
    return box;
}

// When the first object leaves, its successor gets a null previous and becomes the first. Calling
// it on an unlinked object changes nothing.
void CullingObject::Unlink() {
    if (previous) {
        previous->next = next;
        if (next) next->previous = previous;
    } else if (next) {
        next->previous = nullptr;
    }
    previous = next = nullptr;
}

void CullingObject::InsertAfter(CullingObject* other) {
    if (!other || other == this) return;
    // Must come before next is read: if other already follows this object, unlinking it changes
    // next.
    other->Unlink();
    other->previous = this;
    other->next = next;
    if (next) next->previous = other;
    next = other;
}

void CullingObject::InsertBefore(CullingObject* other) {
    if (!other || other == this) return;
    other->Unlink();
    other->next = this;
    other->previous = previous;
    if (previous) previous->next = other;
    previous = other;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
