#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneIndexPathSearch.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdlib>
#include <new>

namespace vireo::scene {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Caller errors the route cannot recover from.
[[noreturn]] void stopRoute(const char* what) {
    debugPrintf("[PathSearchStorage] %s\n", what);
    std::abort();
}

}  // namespace

bool PathDataLocalStorageOnlyNodeId::getPosition(Vector* out) const {
    *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    SceneDataSheet* sheet = getCurrentDataSheet();
    SceneIndexPathSearch* search = sheet != nullptr ? sheet->getPathSearch(0) : nullptr;
    if (search == nullptr || search->loadState() == 0) return false;
    Vector p;
    if (!search->getNodePosition(std::uint32_t(nodeId_), &p)) return false;
    *out = Vector(p.x, p.y, p.z, 1.0f);
    return true;
}

bool PathDataLocalStorageOnlyNodeId::getWeight(float* out) const {
    *out = 1.0f;
    Vector unused;
    return getPosition(&unused);
}

PathSearchStorageManager::PathSearchStorageManager(std::int32_t capacity) { allocatePoints(capacity); }

PathSearchStorageManager::~PathSearchStorageManager() { releasePoints(); }

void PathSearchStorageManager::cancelBuild() {
    count_ = 0;
    resetCursor();
}

bool PathSearchStorageManager::movePrev() {
    --cursor_;
    const bool valid = isCursorValid();
    state = valid ? 2 : 4;
    return valid;
}

bool PathSearchStorageManager::moveNext() {
    ++cursor_;
    const bool valid = isCursorValid();
    state = valid ? 1 : 3;
    return valid;
}

void PathSearchStorageManager::moveFirst() {
    state = 5;
    cursor_ = 0;
}

void PathSearchStorageManager::moveLast() {
    state = 6;
    cursor_ = count_ - 1;
}

void PathSearchStorageManager::setGoalValue(const Vector& value) {
    goalSet_ = 1;
    goal_ = value;
}

bool PathSearchStorageManager::copyCurrentPoint(HiMoveTargetStorage* out) const {
    if (out == nullptr || out->getKind() != PathDataLocalStorageOnlyNodeId::kKind)
        stopRoute("a route point is copied into a storage of another kind");
    const PathDataLocalStorageOnlyNodeId& point = getPoint(cursor_);
    out->setNodeId(point.getNodeId());
    out->setLinkId(point.getLinkId());
    return true;
}

void PathSearchStorageManager::copyCurrent(Vector* out) const {
    PathDataLocalStorageOnlyNodeId point;
    copyCurrentPoint(&point);
    point.getPosition(out);
}

bool PathSearchStorageManager::peekAt(std::int32_t offset, Vector* out) {
    const std::int32_t savedState = state;
    const std::int32_t savedCursor = cursor_;
    bool valid = true;
    for (std::int32_t i = 0; i < offset; ++i) valid = moveNext() && valid;
    for (std::int32_t i = 0; i > offset; --i) valid = movePrev() && valid;
    if (valid) copyCurrent(out);
    cursor_ = savedCursor;
    state = savedState;
    return valid;
}

std::int32_t PathSearchStorageManager::exportPoints(Vector* out, std::int32_t n, std::int32_t* cursor) const {
    std::int32_t i = 0;
    for (; i < n && i < count_; ++i) {
        const PathDataLocalStorageOnlyNodeId& point = getPoint(i);
        point.getPosition(&out[i]);
        point.getWeight(&out[i].w);
    }
    if (cursor != nullptr) *cursor = cursor_;
    return i;
}

Vector PathSearchStorageManager::getCurrentPosition() const {
    Vector p(0.0f, 0.0f, 0.0f, 0.0f);
    if (count_ <= 0) return p;
    std::int32_t c = cursor_;
    if (c == 0 && count_ > 1) c = 1;
    else if (c >= count_) c = count_ - 1;
    // A negative cursor is the caller's fault: getPoint stops the program.
    getPoint(c).getPosition(&p);
    return p;
}

Vector PathSearchStorageManager::getLastPosition() const {
    Vector p(0.0f, 0.0f, 0.0f, 0.0f);
    if (count_ <= 0) return p;
    getPoint(count_ - 1).getPosition(&p);
    return p;
}

void PathSearchStorageManager::allocatePoints(std::int32_t n) {
    releasePoints();
    if (n <= 0) return;
    points_ = new (std::nothrow) PathDataLocalStorageOnlyNodeId[std::size_t(n)];
    capacity_ = points_ != nullptr ? n : 0;
}

void PathSearchStorageManager::releasePoints() {
    capacity_ = 0;
    delete[] points_;
    points_ = nullptr;
}

PathDataLocalStorageOnlyNodeId& PathSearchStorageManager::getPoint(std::int32_t i) const {
    if (i < 0 || i >= capacity_ || points_ == nullptr) stopRoute("a route point outside the array is asked for");
    return points_[i];
}

void PathSearchStorageManager::setPoint(std::int32_t i, std::int32_t nodeId, std::int32_t linkId) {
    PathDataLocalStorageOnlyNodeId& point = getPoint(i);
    point.setNodeId(nodeId);
    point.setLinkId(linkId);
    ++count_;
}

}  // namespace vireo::scene
