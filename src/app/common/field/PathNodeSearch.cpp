/*
 * Turns a named search into an away request on the scene's request list and reads its result back
 * by that name. Both entry points first get the list and the node search through requests. The
 * list holds all state between start and the polls, so the name is the sole link between them.
 */
#include "PathNodeSearch.h"

#include "FieldApiFrame.h"

#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>

namespace vireo::field {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
// The ground under the centre is looked for as the other ground look-ups do: from 2 m above, 20 m down.
constexpr float kProbeRaise = 2.0f, kProbeLength = 20.0f;

// Returns the list only when the node search is there too and its load state isn't 0. Callers
// therefore test the list alone before using *search.
scene::PathSearchRequestList* requests(scene::SceneIndexPathSearch** search) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    *search = sheet != nullptr ? sheet->getPathSearch(0) : nullptr;
    scene::PathSearchRequestList* list = sheet != nullptr ? sheet->getPathRequests() : nullptr;
    if (list == nullptr || *search == nullptr || (*search)->loadState() == 0) {
        api::sayAbsentOnce("the path-node search");
        return nullptr;
    }
    return list;
}

}  // namespace

void PathNodeSearch::start(const FixedName& search, const float centre[4], float range, const float direction[4]) {
    scene::SceneIndexPathSearch* nodes = nullptr;
    scene::PathSearchRequestList* list = requests(&nodes);
    if (list == nullptr) return;
    // A search started again under its name replaces the request it had.
    list->remove(search);
    const Vector at(centre[0], centre[1], centre[2], 1.0f);
    std::int32_t mesh = -1, block = -1;
    scene::PathRayHit hit;
    std::uint32_t start = kNoNode;
    // A centre at y 10 is cast from 12 down to -8. The mesh, block and hit it fills in are what
    // findStartNode needs, so a miss leaves start at kNoNode.
    if (nodes->castForGroundMesh(Vector(at.x, at.y + kProbeRaise, at.z, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f),
                                 kProbeLength, &mesh, &block, &hit) != nullptr)
        start = nodes->findStartNode(mesh, block, at, &hit, false, 0, false);
    // Without a start node the request ends at once without a point.
    list->addAway(start, direction, 0, range, search, 0, 0, 0, 0, 0);
}

PathNodeSearch::Status PathNodeSearch::queryPathSearch(const FixedName& search, float point[4]) {
    scene::SceneIndexPathSearch* nodes = nullptr;
    scene::PathSearchRequestList* list = requests(&nodes);
    if (list == nullptr || !list->contains(search)) return kFailed;
    const scene::PathSearchItem* item = list->findFinished(search);
    if (item == nullptr) return kRunning;
    // Result and goal are copied out before remove, since the item belongs to the list.
    const bool found = item->result == 2 || item->result == 4;
    const std::uint32_t goal = item->goal;
    // An ended search is handed out once: the next poll under this name finds no request and
    // answers kFailed.
    list->remove(search);
    Vector p;
    // point is written only on success, so the caller's values survive a failure.
    if (!found || goal == kNoNode || !nodes->getNodePosition(goal, &p)) return kFailed;
    point[0] = p.x;
    point[1] = p.y;
    point[2] = p.z;
    point[3] = 1.0f;
    return kFound;
}

}  // namespace vireo::field
