// Debug aids and service hooks: the command and object dump, the debug-draw requests, pause
// and movement pause, actor-wide switches, object links, script calls, reload and
// path-search hooks, and two maths helpers of the camera code.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::scene {

using namespace detail;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {
// Written by applyMovementPause alone, as 0 or 1, and read through speedFactor; one value serves
// the whole process.
std::atomic<float> gSpeedFactor{1.0f};
// While this is null, callScript logs once and returns 0.
std::atomic<SceneScriptCaller> gScriptCaller{nullptr};
}  // namespace

void setSceneScriptCaller(SceneScriptCaller caller) {
    gScriptCaller.store(caller);
}

float Scene::speedFactor() {
    return gSpeedFactor.load();
}

// ---- Dump ----

void Scene::dumpCommandsAndObjects(bool takeLock) {
    // With takeLock false the command lists are walked unlocked, so the caller must keep them from
    // changing meanwhile. The lock covers the lists only: it is released before the object table
    // is read.
    debugPrintf("dump scene command\n");
    if (takeLock) lock(kCommandLock);
    // The bound is inclusive, because kDeferredList is itself the index of the last list dumped.
    for (std::int32_t list = 0; list <= kDeferredList; ++list) {
        debugPrintf("--- command_list[%d] -----\n", list);
        std::int32_t position = 0;
        for (SceneCommand* record = commandLists_[list].head; record; record = record->next, ++position)
            debugPrintf("[%04d] com = %d arg0 = %d(%08x)\n", position, record->id, record->arg(0),
                        static_cast<std::uint32_t>(record->arg(0)));
    }
    if (takeLock) unlock(kCommandLock);
    debugPrintf("--- dummp_object -----\n");
    for (std::int32_t slot = 0; slot < kObjectSlots; ++slot) {
        const SceneObject* object = objects_[slot];
        if (!object) continue;
        char name[FixedName::kSize + 1];
        std::memcpy(name, object->name().chars, FixedName::kSize);
        name[FixedName::kSize] = '\0';
        debugPrintf("[%04d] oh = %08x type = %d name = %s\n", slot,
                    static_cast<std::uint32_t>(object->handle()), object->signedTypeCode(), name);
    }
}

// ---- Debug-draw requests ----

std::int32_t Scene::addDebugDraw(std::int32_t slot, std::uint32_t kind, const Matrix44& data,
                                 std::int32_t owner) {
    // A negative slot takes the first free entry for a single drawing; a slot in range is
    // overwritten whatever it held and stays until it is cleared or replaced. With entries 0 and 1
    // in use, slot -1 gives index 2.
    std::int32_t index = -1;
    bool oneShot = false;
    if (slot < 0) {
        for (std::int32_t i = 0; i < kDebugDrawRequests && index < 0; ++i)
            if (debugDraws_[i].kind == 0) index = i;
        oneShot = true;
    } else if (slot < kDebugDrawRequests) {
        index = slot;
    }
    if (index < 0) return -1;  // a full table, or a slot above 31 (nothing changes)
    SceneDebugDrawRequest& r = debugDraws_[index];
    // Kind 0 marks an entry as free, so a request stored with kind 0 is skipped by the drawing and
    // can be taken by the next search.
    r.kind = kind;
    r.data = data;
    r.owner = owner;
    r.oneShot = oneShot ? 1 : 0;
    return index;
}

std::int32_t Scene::addDebugLine(const Vector& from, const Vector& to, std::int32_t owner,
                                 std::int32_t slot) {
    // Kind 2 uses the matrix only as storage: row 0 holds the start point and row 1 the end point.
    Matrix44 data;
    data.setIdentity();
    data.row[0] = from;
    data.row[1] = to;
    return addDebugDraw(slot, 2, data, owner);
}

std::int32_t Scene::addDebugMarker(const Matrix44& matrix, float size, std::int32_t owner,
                                   std::int32_t slot) {
    // The size travels in the w of the position row. Nothing is lost by that, since
    // drawDebugRequests builds the drawn position with a w of 1 and reads the size from the stored
    // row.
    Matrix44 data = matrix;
    data.row[3].w = size;
    return addDebugDraw(slot, 3, data, owner);
}

std::int32_t Scene::addDebugMarkerAt(const Vector& position, float value, std::int32_t owner,
                                     std::int32_t slot) {
    // The w of 1 set here does not last: addDebugMarker replaces it with the value.
    Matrix44 data;
    data.setIdentity();
    data.row[3] = {position.x, position.y, position.z, 1.0f};
    return addDebugMarker(data, value, owner, slot);
}

std::int32_t Scene::clearDebugDraw(std::int32_t index) {
    // Returns the index on success and -1 out of range, so the -1 of a failed add can be passed in
    // without harm.
    if (index < 0 || index >= kDebugDrawRequests) return -1;
    debugDraws_[index] = SceneDebugDrawRequest{};
    debugDraws_[index].data.setIdentity();
    return index;
}

void Scene::drawDebugRequests() {
    static const float kColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    for (std::int32_t i = 0; i < kDebugDrawRequests; ++i) {
        SceneDebugDrawRequest& r = debugDraws_[i];
        if (r.kind == 0) continue;
        // Owner coordinates are offsets from the owner's world position, by translation only; its
        // rotation is not applied. An owner at (10, 0, 5) puts a marker stored at (1, 2, 0) at
        // (11, 2, 5). With owner -1, or a handle that no longer finds an object, the origin stays
        // zero and the stored values are drawn as world coordinates.
        Vector origin{0.0f, 0.0f, 0.0f, 0.0f};
        if (r.owner != -1)
            if (SceneObject* owner = findObject(r.owner)) origin = owner->getWorldPosition();
        auto offset = [&](const Vector& v) {
            return Vector{v.x + origin.x, v.y + origin.y, v.z + origin.z, 1.0f};
        };
        switch (r.kind) {
            case 1: {
                // Works on a copy: adding the origin to the stored matrix would move a lasting
                // request further at each pass.
                Matrix44 m = r.data;
                m.row[3] = offset(m.row[3]);
                debug::DebugDraw::drawSphere(m, 0.1f, kColour, true);
                break;
            }
            case 2:
                debug::DebugDraw::drawLine(offset(r.data.row[0]), offset(r.data.row[1]), kColour);
                break;
            case 3:
                debug::DebugDraw::drawMarkerAt(offset(r.data.row[3]), r.data.row[3].w, kColour, true);
                break;
            case 4: {
                Matrix44 m = r.data;
                m.row[3] = offset(m.row[3]);
                debug::DebugDraw::drawBox(m, {0.1f, 0.1f, 0.1f, 0.0f}, kColour, true);
                break;
            }
            default:
                break;
        }
        // Runs for unknown kinds too, so a one-shot request gives its entry back even when nothing
        // was drawn for it.
        if (r.oneShot) clearDebugDraw(i);
    }
}

namespace {
// Depth first from the root, children in order.
template <class Visit>
void walkTree(SceneObject* object, Visit visit) {
    // The parent is visited before its children, and a child's next sibling is read only after
    // that child's whole subtree is done. A visit must therefore not unlink or delete the object
    // it is given. The recursion is as deep as the tree.
    visit(object);
    for (SceneObject* child = object->firstChild(); child; child = child->nextSibling())
        walkTree(child, visit);
}
}  // namespace

void Scene::drawObjectTreeDebug() {
    if (!root_) return;
    walkTree(root_, [](SceneObject* o) { o->debugView3(); });
    // Of the three tree views only this one draws the requests, so it is also the one that uses up
    // the one-shot entries. Without a root they stay queued.
    drawDebugRequests();
}

void Scene::drawObjectTreeDebug1() {
    if (!root_) return;
    walkTree(root_, [](SceneObject* o) { o->debugView1(); });
}

void Scene::drawObjectTreeDebug2() {
    if (!root_) return;
    walkTree(root_, [](SceneObject* o) { o->debugView2(); });
    // The callback runs after all objects have drawn, and belongs to this view alone.
    if (debugCallback_) debugCallback_(*this);
}

std::int32_t Scene::getLinkedObjectHandle(const ISceneObjectLinkProvider* engineObject) {
    const SceneObjectLink* link = engineObject ? engineObject->sceneLink() : nullptr;
    return link ? link->handle : -1;
}

// ---- Pause ----

void Scene::setPaused(bool on) {
    // A repeated request ends here, so the objects hear only of real changes.
    if (isPaused() == on) return;
    setFlagBits(kFlagTimeStopped, on);
    // Clearing this flag on pause re-arms firstStepAfterPause, which sets it again and returns
    // true once after the scene resumes.
    if (on) setFlagBits(kFlagFirstCalcDone, false);
    for (const SceneObjectList& list : typeLists_)
        for (SceneObject* object = list.first; object; object = object->listNext()) object->setPaused(on);
}

void Scene::applyMovementPause() {
    // Refreshed before the early return below, so a change of the zero-speed flag takes effect
    // even when the movement pause itself stays as it was.
    gSpeedFactor.store((flags_.load() & kFlagSpeedFactorZero) ? 0.0f : 1.0f);
    // Either flag is enough. If a freeze ends while the move pause still holds, wanted stays true
    // and nothing is switched.
    const bool wanted = (flags_.load() & (kFlagFreeze | kFlagMovePause)) != 0;
    const bool applied = (flags_.load() & kFlagMovePauseApplied) != 0;
    if (wanted == applied) return;
    // Remembers what was last applied. transformSteps calls this method repeatedly, and the flag
    // limits the switch and its log line to the calls where the state changes.
    setFlagBits(kFlagMovePauseApplied, wanted);
    logAbsentOnce("the engine actor container (movement pause of engine actors)");
    debugPrintf("[MoveObjectPause] <%s>\n", wanted ? "pause" : "run");
}

// ---- Actors, flags, links ----

void Scene::setActorDisableBitAll(std::int32_t bit, std::int32_t value) {
    // Only 1 counts as on; 0, 2 and -1 all count as off.
    const bool on = value == 1;
    for (SceneObject* object = typeLists_[kSceneObjectActor].first; object; object = object->listNext()) {
        SceneActor* actor = object->asActor();
        actor->setDisableBit(bit, !on);
        actor->setEnableBit(bit, !on);
    }
}

void Scene::linkObject(std::int32_t child, std::int32_t parent, std::int32_t linkData, std::int32_t mode) {
    SceneObject* c = findObject(child);
    SceneObject* p = findObject(parent);
    if (!c || !p) return;
    // Held over both the loop check and the relinking, so that the parent chain just checked is
    // still the one being changed.
    lock(kObjectTableLock);
    // A parent that is the child or lies below it would close the parent chain into a loop
    // that every global-matrix walk would follow for ever.
    for (const SceneObject* q = p; q; q = q->parent()) {
        // The walk starts at the parent itself, so linking an object to itself is refused as well.
        if (q != c) continue;
        unlock(kObjectTableLock);
        debugPrintf("[Scene] link refused: object %08x cannot go under %08x, its own descendant\n",
                    static_cast<std::uint32_t>(child), static_cast<std::uint32_t>(parent));
        return;
    }
    // Kept because the tree link is gone by the time the old attach point is cleared, after the
    // lock is released.
    SceneObject* old = c->parent();
    if (old) unlinkFromTree(c);
    prependChild(p, c);
    unlock(kObjectTableLock);
    // The old attachment is cleared before the new one is set; in the other order the clearing
    // would come last and could undo the new one.
    if (old) c->clearAttachPoint(old);
    c->setAttachPoint(p, SceneObject::AttachPoint{static_cast<std::uint32_t>(mode), linkData});
}

void Scene::unlinkObject(std::int32_t child) {
    SceneObject* c = findObject(child);
    // The root has no place to move to, and an unknown handle or a scene without a root leaves
    // everything unchanged.
    if (!c || !root_ || c == root_) return;
    Varn::Kiva::Engine::Math::Matrix44 world;
    // Must be read before the relinking: the global matrix depends on the parent chain, which is
    // about to change.
    c->getGlobalMatrix(&world);
    lock(kObjectTableLock);
    SceneObject* old = c->parent();
    if (old) unlinkFromTree(c);
    // An unlinked object is not left without a parent; under the root, the tree walks still reach
    // it.
    prependChild(root_, c);
    unlock(kObjectTableLock);
    if (old) c->clearAttachPoint(old);
    // Under the root the local matrix is the world one: the object keeps its place.
    c->setMatrix(world, 0, 1);
}

// Returns the installed caller's result. The pointer is loaded once, so a change by
// setSceneScriptCaller between the test and the call cannot turn it null.
std::int32_t Scene::callScript(const char* className, const char* methodName) {
    // The caller takes a script context for the call and gives it back: the script machine
    // may not be up when the scene is made.
    if (SceneScriptCaller caller = gScriptCaller.load()) return caller(className, methodName);
    logAbsentOnce("the scene's script caller (none is installed)");
    return 0;
}

void Scene::refreshAfterSheetReload() {
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->refreshActivatedFolders();
    logAbsentOnce("the data-sheet reload of scene actors and the environment");
}

void Scene::onResidentReady() {
    logAbsentOnce("the actor module globals");
    loadFieldCameraParams();
}

// The path rows: the request list's slot assignment and the three slot tasks; the actor
// interface calls them only while the frame has time.
void Scene::onPathSearchMain(std::int32_t step) {
    // updateActors passes 0, and that call ends here; slots are assigned only for a positive step.
    if (step <= 0) return;
    SceneDataSheet* sheet = getCurrentDataSheet();
    PathSearchRequestList* requests = sheet != nullptr ? sheet->getPathRequests() : nullptr;
    if (requests == nullptr) return logAbsentOnce("the data sheet's path requests");
    requests->assignSlots();
}

// The worker number is used directly as the slot to process. The result is 0 on every path, so it
// tells the caller nothing about success.
std::int32_t Scene::onPathSearchWorker(std::int32_t step, std::int32_t worker) {
    if (step <= 0) return 0;
    SceneDataSheet* sheet = getCurrentDataSheet();
    PathSearchRequestList* requests = sheet != nullptr ? sheet->getPathRequests() : nullptr;
    if (requests == nullptr) {
        logAbsentOnce("the data sheet's path requests");
        return 0;
    }
    requests->processSlot(worker);
    return 0;
}

// ---- Maths ----

float actionClipValue(std::uint32_t word) {
    // Takes bits 14 to 27 as a signed 14-bit number in sixteenths. A field of 24 gives 1.5; 0x3FFF
    // has its sign bit 0x2000 set, becomes -1 and gives -0.0625. The range is -512 to 511.9375.
    std::int32_t field = static_cast<std::int32_t>((word >> 14) & 0x3FFF);
    if (field & 0x2000) field -= 0x4000;
    return static_cast<float>(field) / 16.0f;
}

float quaternionAngle(const Vector& q) {
    // A quaternion and its negative are the same rotation, so the absolute w gives the shorter
    // angle, from 0 to pi radians. A w of 0.7071 gives about 1.571, a quarter turn.
    float w = std::fabs(q.w);
    // Rounding can push the w of a unit quaternion just past 1, where acos would return NaN.
    if (w > 1.0f) w = 1.0f;
    return 2.0f * std::acos(w);
}

void widenBox(Vector out[2], const Vector box[2], const Vector& margin) {
    // The absolute value makes a negative margin widen the box too: an x range of -1 to 2 with
    // margin -0.5 becomes -1.5 to 2.5.
    const Vector m{std::fabs(margin.x), std::fabs(margin.y), std::fabs(margin.z), 0.0f};
    // Both corners are computed before either is written, so out may be the same array as box.
    // Each corner keeps its own w.
    const Vector lo{box[0].x - m.x, box[0].y - m.y, box[0].z - m.z, box[0].w};
    const Vector hi{box[1].x + m.x, box[1].y + m.y, box[1].z + m.z, box[1].w};
    out[0] = lo;
    out[1] = hi;
}

}  // namespace vireo::scene
