/*
 * Answers the path front end's questions from the current scene. A request enters the scene's
 * request list under a key, is polled by that key, and once finished its nodes are walked one by
 * one through the search slot that solved it. Ground casts turn positions into blocks and nodes,
 * and mover queries fall back to the player when no mover is given. Three thread-local values
 * carry results from one call to a later one, so calls that belong together must stay on one
 * thread and in order. The last part wraps the front end in plain functions and installs them into
 * the scene.
 */
#include "FieldScenePathNetwork.h"

#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>

#include <cmath>
#include <cstring>

#include "FieldApiFrame.h"
#include "PathNodeSearch.h"
#include "PlayerController.h"

namespace vireo::field {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kNoNode = PathSearchNetwork::kNoNode;
// The ground under a position: from 2 m above, 20 m down; a mover stands on what lies within
// half a metre below its feet.
constexpr float kProbeRaise = 2.0f, kProbeLength = 20.0f;
constexpr float kStandRaise = 0.5f, kStandLength = 1.0f;
// The node nearest a goal on the ground, as the other goal look-ups find it.
constexpr std::uint32_t kGoalFlags = 2;

// Per thread: the search slot of the request last fetched (its chain lives in that slot's
// node info) and the ground mesh of the node last looked up (the scene's cache keeps it).
thread_local std::int32_t tChainSlot = 0;
// Both values are written together by findNearestNode and read by writeNodeCache; the mesh means
// something only for exactly this node.
thread_local std::uint32_t tLookedUpNode = kNoNode;
thread_local std::int32_t tLookedUpMesh = -1;

// A search whose load state is 0 counts as absent, so callers need just one null test. Slot 0
// serves node and ground queries; other slots matter only for following the chain of a finished
// request.
scene::SceneIndexPathSearch* search(std::int32_t slot = 0) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    scene::SceneIndexPathSearch* s = sheet != nullptr ? sheet->getPathSearch(slot) : nullptr;
    return s != nullptr && s->loadState() != 0 ? s : nullptr;
}

// The list is withheld until the search in slot 0 is loaded, so no request can be added or polled
// before the map's nodes are there to answer it.
scene::PathSearchRequestList* requests() {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet != nullptr && search() != nullptr ? sheet->getPathRequests() : nullptr;
}

// The pointer comes back from void unchecked, so a caller must pass the address of the SceneObject
// itself; the address of another base of the same object would be misread. Null selects the
// current player's object, which may also be missing (handle -1 or no scene).
scene::SceneObject* moverObject(const void* mover) {
    if (mover != nullptr)
        return const_cast<scene::SceneObject*>(static_cast<const scene::SceneObject*>(mover));
    scene::Scene* s = scene::Scene::getInstance();
    const std::int32_t handle = PlayerController::currentPlayerHandle();
    return s != nullptr && handle != -1 ? s->findObject(handle) : nullptr;
}

scene::SceneActor* moverActor(const void* mover) {
    scene::SceneObject* object = moverObject(mover);
    return object != nullptr ? object->asActor() : nullptr;
}

// The length counts from the raised start, so the reach below the position is length minus raise:
// 20 - 2 = 18 for a probe and 1 - 0.5 = 0.5 for standing. A position at height 10 is probed from
// 12 down to -8.
bool castDown(const float position[3], float raise, float length, std::int32_t* mesh, std::int32_t* block,
              scene::PathRayHit* hit) {
    scene::SceneIndexPathSearch* s = search();
    if (s == nullptr) return false;
    return s->castForGroundMesh(Vector(position[0], position[1] + raise, position[2], 1.0f),
                                Vector(0.0f, -1.0f, 0.0f, 0.0f), length, mesh, block, hit) != nullptr;
}

}  // namespace

// True from the moment the request is listed, finished or not; request tells the two apart.
bool FieldScenePathNetwork::knowsKey(const FixedName& key) {
    scene::PathSearchRequestList* list = requests();
    return list != nullptr && list->contains(key);
}

// False means the key is unknown and leaves the view untouched. True with a freshly reset view
// means the search still runs, so a caller must look at the status before using the nodes.
bool FieldScenePathNetwork::request(const FixedName& key, PathSearchRequestView* out) {
    scene::PathSearchRequestList* list = requests();
    if (list == nullptr || !list->contains(key)) return false;
    *out = PathSearchRequestView{};
    const scene::PathSearchItem* item = list->findFinished(key);
    if (item == nullptr) return true;  // still running: status 3
    out->status = item->result;
    out->startNode = item->start;
    out->endNode = item->goal;
    // The search links each node of a found path to the next toward its end; an away search
    // that keeps its own order leaves them running back from the end.
    out->reversed = item->kind == 1 && item->keepResultChain != 0;
    // Remembers where this request's chain lives for the nextOnChain calls that follow. Fetching
    // another finished request on the same thread redirects them, so one chain should be walked to
    // its end before the next is fetched. A slot outside the table falls back to 0.
    tChainSlot = item->slot >= 0 && item->slot < scene::PathSearchRequestList::kSlots ? item->slot : 0;
    return true;
}

void FieldScenePathNetwork::release(const FixedName& key) {
    if (scene::PathSearchRequestList* list = requests()) list->remove(key);
}

// Depends on a preceding request call on this thread for the slot. The link is read from the
// search's live node info, not from a copy, and kNoNode ends the walk, also when the search or the
// node's info is missing.
std::uint32_t FieldScenePathNetwork::nextOnChain(std::uint32_t node) {
    scene::SceneIndexPathSearch* s = search(tChainSlot);
    const scene::IndexPathSearchNodeDynamicInfo* info = s != nullptr ? s->getDynamicInfo(node) : nullptr;
    return info != nullptr ? info->parent : kNoNode;
}

bool FieldScenePathNetwork::isValidNode(std::uint32_t node) {
    scene::SceneIndexPathSearch* s = search();
    return s != nullptr && s->queryValidNode(node);
}

// With no search loaded the answer is the origin, which cannot be told from a real node there;
// isValidNode gives the distinction.
void FieldScenePathNetwork::nodePosition(std::uint32_t node, float out[3]) {
    Vector p(0.0f, 0.0f, 0.0f, 1.0f);
    if (scene::SceneIndexPathSearch* s = search()) s->getNodePosition(node, &p);
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
}

std::uint32_t FieldScenePathNetwork::nodeFlags(std::uint32_t node) {
    scene::SceneIndexPathSearch* s = search();
    return s != nullptr ? s->queryNodeAttributes(node) : 0;
}

// The map's nodes carry no facing of their own.
bool FieldScenePathNetwork::nodeFacing(std::uint32_t, float[3]) {
    return false;
}

std::uint32_t FieldScenePathNetwork::nodeCount() {
    scene::SceneIndexPathSearch* s = search();
    return s != nullptr ? s->totalNodeCount() : 0;
}

// The fallback to the controller's matrix is reached only for a null mover whose player object
// cannot be found; a given mover uses its own matrix. The copy takes the matrix as 16 consecutive
// floats, and standingBody relies on elements 12 to 14 being the position.
void FieldScenePathNetwork::moverMatrix(const void* mover, float out[16]) {
    if (scene::SceneObject* object = moverObject(mover)) {
        Matrix44 m;
        object->getMatrix(&m);
        std::memcpy(out, &m, 16 * sizeof(float));
        return;
    }
    PlayerController::currentMatrix(out);
}

// The index counts among objects of the actor type. On false neither output is written, and the
// radius is the x part of the actor's size.
bool FieldScenePathNetwork::sceneActor(std::int32_t index, float position[3], float* radius) {
    scene::Scene* s = scene::Scene::getInstance();
    scene::SceneObject* object = s != nullptr ? s->getTypeObject(scene::kSceneObjectActor, index) : nullptr;
    scene::SceneActor* actor = object != nullptr ? object->asActor() : nullptr;
    if (actor == nullptr) return false;
    const Vector p = actor->getWorldPosition();
    position[0] = p.x, position[1] = p.y, position[2] = p.z;
    *radius = actor->objectSize.x;
    return true;
}

bool FieldScenePathNetwork::moverHasActor(const void* mover) {
    return moverActor(mover) != nullptr;
}

// The record is reset first, so each early return leaves it invalid: no actor, nothing cached, or
// a cached node of -1.
void FieldScenePathNetwork::readNodeCache(const void* mover, PathNodeCacheRecord* out) {
    *out = PathNodeCacheRecord{};
    scene::SceneActor* actor = moverActor(mover);
    if (actor == nullptr) return;
    const scene::SceneActor::PathNodeCache c = actor->cachedPathNode();
    if (!c.set || c.node == -1) return;
    out->valid = true;
    out->position[0] = c.position.x, out->position[1] = c.position.y, out->position[2] = c.position.z;
    out->node = std::uint32_t(c.node);
    out->block = c.block;
    out->attributes = c.attributes;
}

// An invalid record is an order to clear the actor's cache, not a write to be skipped.
void FieldScenePathNetwork::writeNodeCache(const void* mover, const PathNodeCacheRecord& cache) {
    scene::SceneActor* actor = moverActor(mover);
    if (actor == nullptr) return;
    if (!cache.valid) {
        actor->clearCachedPathNode();
        return;
    }
    // The record has no field for the ground mesh, so it is taken from this thread's last look-up
    // if that found the same node. For example, after a look-up gave node 40 on mesh 7, writing
    // node 40 stores mesh 7, while writing node 41 stores -1.
    const std::int32_t mesh = cache.node == tLookedUpNode ? tLookedUpMesh : -1;
    actor->setCachedPathNode(Vector(cache.position[0], cache.position[1], cache.position[2], 1.0f),
                             std::int32_t(cache.node), mesh, cache.block, cache.attributes);
}

// A mover counts as standing only if it is an actor and the short cast meets ground; someone more
// than half a metre above the ground gets false.
bool FieldScenePathNetwork::standingBody(const void* mover, std::int32_t* block, std::uint32_t* pathFlags) {
    if (moverActor(mover) == nullptr) return false;
    float m[16];
    moverMatrix(mover, m);
    std::int32_t mesh = -1;
    scene::PathRayHit hit;
    // Element 12 starts the translation, so m + 12 serves as the position's three floats.
    if (!castDown(m + 12, kStandRaise, kStandLength, &mesh, block, &hit)) return false;
    // The scene's node look-up takes no flags of its own: the ground searches' 2 goes along.
    *pathFlags = 2;
    return true;
}

bool FieldScenePathNetwork::groundBlockUnder(const float position[3], std::int32_t* block) {
    std::int32_t mesh = -1;
    scene::PathRayHit hit;
    return castDown(position, kProbeRaise, kProbeLength, &mesh, block, &hit);
}

// Casts along the segment from one point to the other, in whatever direction it runs, and reports
// the block of the ground met.
bool FieldScenePathNetwork::layoutSegment(const float from[3], const float to[3], std::int32_t* block) {
    scene::SceneIndexPathSearch* s = search();
    if (s == nullptr) return false;
    const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // The cast takes direction and length apart, so the direction is brought to unit length: from
    // (0, 0, 0) to (3, 0, 4) gives length 5 and direction (0.6, 0, 0.8).
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length is refused along with zero, before the
    // divisions below.
    if (!(length > 0.0f)) return false;
    std::int32_t mesh = -1;
    scene::PathRayHit hit;
    return s->castForGroundMesh(Vector(from[0], from[1], from[2], 1.0f),
                                Vector(d[0] / length, d[1] / length, d[2] / length, 0.0f), length, &mesh,
                                block, &hit) != nullptr;
}

// The unnamed last parameter, the flags, has no effect here. No ground within the probe's reach
// means no node, even if the caller's block is valid.
std::uint32_t FieldScenePathNetwork::findNearestNode(std::int32_t block, const float position[3],
                                                     std::uint32_t) {
    scene::SceneIndexPathSearch* s = search();
    if (s == nullptr) return kNoNode;
    // The look-up starts from the ground triangle under the position, found again here.
    std::int32_t mesh = -1, hitBlock = -1;
    scene::PathRayHit hit;
    if (!castDown(position, kProbeRaise, kProbeLength, &mesh, &hitBlock, &hit)) return kNoNode;
    // The mesh and hit come from the cast just made, but the block is the caller's; hitBlock only
    // receives the cast's own answer.
    const std::uint32_t node = s->findStartNode(
        mesh, block, Vector(position[0], position[1], position[2], 1.0f), &hit, false, 0, false);
    // Kept for writeNodeCache, which is expected to follow on the same thread. A failed start-node
    // look-up is remembered too and replaces the earlier pair.
    tLookedUpNode = node;
    tLookedUpMesh = mesh;
    return node;
}

std::uint32_t FieldScenePathNetwork::nodeAttributes(std::uint32_t node) {
    return nodeFlags(node);
}

// A node's entry is the alternate node its record names; without a valid one, the node itself.
std::uint32_t FieldScenePathNetwork::areaEntryNode(std::uint32_t node) {
    scene::SceneIndexPathSearch* s = search();
    if (s == nullptr) return node;
    const std::uint32_t alternate = s->getAlternateNode(node);
    return alternate != kNoNode && s->queryValidNode(alternate) ? alternate : node;
}

// The map's nodes carry no area: every node lies in the default one.
std::int32_t FieldScenePathNetwork::nodeArea(std::uint32_t) {
    api::sayAbsentOnce("the path network's areas");
    return FieldPathSearch::kDefaultArea;
}

// Returns what the list says about accepting the request; the result itself is fetched later by
// key. The cast of valueA keeps its bits, so -1 arrives as 0xFFFFFFFF and a mask can travel in a
// signed parameter.
bool FieldScenePathNetwork::requestNodePath(std::uint32_t start, std::uint32_t goal, std::int32_t value,
                                            const FixedName& key, std::uint32_t mask, std::int32_t valueA,
                                            std::int32_t valueB) {
    scene::PathSearchRequestList* list = requests();
    if (list == nullptr) {
        api::sayAbsentOnce("the scene's path search");
        return false;
    }
    return list->addBetween(start, goal, value, key, mask, std::uint32_t(valueA), valueB);
}

// The scene searches between nodes only: the goal is the node on the ground under the target,
// and the two values ride where a position request puts them. The radius, flags and area have
// no place in the scene's request.
bool FieldScenePathNetwork::requestAreaPath(std::uint32_t start, const float target[3], bool, float,
                                            const FixedName& key, std::int32_t valueA, std::int32_t valueB,
                                            std::uint32_t, std::int32_t, std::int32_t) {
    if (start == kNoNode) return false;
    // The segment covers the same column that findNearestNode probes again: for a target at height
    // 10, from 12 down to -8. The first cast is needed for the block, which the node look-up
    // demands as input.
    const float from[3] = {target[0], target[1] + kProbeRaise, target[2]};
    const float to[3] = {target[0], target[1] + kProbeRaise - kProbeLength, target[2]};
    std::int32_t block = -1;
    if (!layoutSegment(from, to, &block)) return false;
    const std::uint32_t goal = findNearestNode(block, target, kGoalFlags);
    if (goal == kNoNode) return false;
    api::sayAbsentOnce("the radius and area of a path request within an area");
    // Value and mask are both 0 for this kind of request; only the two ride-along values and the
    // key are passed through.
    return requestNodePath(start, goal, 0, key, 0, valueA, valueB);
}

// Both objects are built on the first call, the network before the front end that keeps using it,
// and destroyed in the reverse order. Swapping the two lines would break that.
FieldPathSearch& fieldPathSearch() {
    static FieldScenePathNetwork network;
    static FieldPathSearch front(network);
    return front;
}

namespace {

// The forbidden mask travels in the signed valueA with its bits unchanged.
bool registerEntry(const FixedName& key, const Vector& point, std::uint32_t allowed, std::uint32_t forbidden,
                   scene::SceneObject* object) {
    PathToPositionRequest r;
    r.key = key;
    r.target[0] = point.x, r.target[1] = point.y, r.target[2] = point.z;
    r.mask = allowed;
    r.valueA = std::int32_t(forbidden);
    r.mover = object;
    return fieldPathSearch().requestPathToPosition(r);
}

// The fourth components mark the centre as a point (1) and the way as a direction (0). Success is
// judged by the key being listed afterwards, so a key that was already there also answers true.
bool requestEntry(const FixedName& key, const Vector& origin, const Vector& direction, float distance) {
    const float centre[4] = {origin.x, origin.y, origin.z, 1.0f};
    const float way[4] = {direction.x, direction.y, direction.z, 0.0f};
    PathNodeSearch::start(key, centre, distance, way);
    scene::PathSearchRequestList* list = requests();
    return list != nullptr && list->contains(key);
}

// True means the answer is final, false means ask again later. An unknown key is therefore final
// with nothing found, which keeps a caller from waiting on a request that no longer exists.
bool queryEntry(const FixedName& key, scene::SceneObject* object, bool release,
                scene::FieldPathEntryAnswer* out) {
    *out = scene::FieldPathEntryAnswer{};
    scene::PathSearchRequestList* list = requests();
    if (list == nullptr || !list->contains(key)) return true;
    const scene::PathSearchItem* item = list->findFinished(key);
    if (item == nullptr) return false;
    // Result and goal are copied out before queryPathSearch, which may be told to release the
    // entry; the item pointer must not be used after that call.
    const bool withPath = item->result == 2 || item->result == 4;
    const std::uint32_t goal = item->goal;
    float m[16];
    bool waypoint = false;
    float remaining = 0.0f;
    if (!fieldPathSearch().queryPathSearch(key, object, release, m, &waypoint, &remaining, nullptr))
        return false;
    scene::SceneIndexPathSearch* s = search();
    Vector destination;
    // The destination is filled by the last condition, so it is read only once all of them have
    // held. A finished search without a path or waypoint is still a final answer, with found left
    // false.
    out->found = withPath && waypoint && s != nullptr && s->getNodePosition(goal, &destination);
    if (!out->found) return true;
    out->destination = Vector(destination.x, destination.y, destination.z, 1.0f);
    out->remaining = remaining;
    out->waypoint = Vector(m[12], m[13], m[14], 1.0f);
    return true;
}

void releaseEntry(const FixedName& key) {
    fieldPathSearch().releasePathSearchEntry(key);
}

}  // namespace

void installFieldPathEntries() {
    scene::FieldPathEntryServices services;
    services.registerEntry = &registerEntry;
    services.requestEntry = &requestEntry;
    services.query = &queryEntry;
    services.release = &releaseEntry;
    scene::setFieldPathEntryServices(services);
}

}  // namespace vireo::field
