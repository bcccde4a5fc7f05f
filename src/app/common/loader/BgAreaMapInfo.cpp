/*
 * Turns a list of area box instances into lookup tables and answers queries by name, index or
 * point. The arrays that build fills run in parallel, so one index names a box in each of them
 * until the next build or clear. Point queries have two stages: collectAt walks a tree of world
 * bounds for candidates, then the instance's own containsPoint decides. Nothing here locks, so
 * callers must keep queries apart from a rebuild.
 */
#include <app/common/loader/BgAreaMapInfo.h>

#include <algorithm>
#include <cmath>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::bg {

namespace {

AreaMapSources gSources;

constexpr std::uint32_t kRoleLayout = 23;
constexpr std::uint32_t kRoleOverlap = 18;

float diagonal2(const float min[3], const float max[3]) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) sum += (max[k] - min[k]) * (max[k] - min[k]);
    return sum;
}

}  // namespace

void setAreaMapSources(const AreaMapSources& sources) { gSources = sources; }
const AreaMapSources& areaMapSources() { return gSources; }

bool AreaMapInfo::isAreaMapInfoBox(const IAreaMapInstance* instance) {
    return instance && instance->baseObjectType() == 8 && instance->baseObjectParamKind() == 24 &&
           instance->idEntry() != nullptr;
}

// Digits are read unchecked: '1', '2', '3' give 1 * 100 + 2 * 10 + 3 = 123. Other characters yield
// some other number, even a negative one, which the callers' mask still brings into 0 to 511.
std::int32_t AreaMapInfo::nameNumber(const FixedName& name) {
    const int at = name.chars[6] == '_' ? 8 : 11;
    return (name.chars[at] - '0') * 100 + (name.chars[at + 1] - '0') * 10 + (name.chars[at + 2] - '0');
}

void AreaMapInfo::clear() {
    instances_.clear();
    names_.clear();
    buckets_.clear();
    inverse_.clear();
    square_.clear();
    nodes_.clear();
    usedNodes_ = 0;
    roots_.clear();
}

// Hands out the next pool slot by index and never grows the pool. build sizes it for the worst
// case beforehand, so a change to the grouping there must keep that size in step.
std::int32_t AreaMapInfo::takeNode_() {
    if (usedNodes_ >= std::int32_t(nodes_.size())) {
        debugPrintf("MapAreaInfoAABB over\n");
        plat::os::fatal("AreaMapInfo: the box tree outgrew its node pool");
    }
    nodes_[std::size_t(usedNodes_)] = Node{};
    return usedNodes_++;
}

void AreaMapInfo::build(const std::vector<IAreaMapInstance*>& instances) {
    clear();
    buckets_.assign(kBuckets, {});
    for (IAreaMapInstance* instance : instances) {
        if (std::int32_t(instances_.size()) >= kMaxBoxes) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "マップ情報のインスタンスが多すぎます<最大%d>",
                             kMaxBoxes);
            continue;
        }
        const FixedName name = instance->instanceName();
        // The index is taken before the instance is appended, so it is the slot the next two lines
        // fill. The mask folds numbers together: 600 & 511 is 88, so boxes 88 and 600 share a
        // bucket and lookups must still compare whole names.
        buckets_[std::size_t(nameNumber(name) & (kBuckets - 1))].push_back(std::int32_t(instances_.size()));
        instances_.push_back(instance);
        names_.push_back(name);
    }
    const std::int32_t n = count();
    if (n == 0) return;
    // Leaves and at most one group per element on each of the five levels.
    nodes_.resize(std::size_t(std::max(32, n * (kLevels + 1))));
    inverse_.resize(std::size_t(n));
    square_.resize(std::size_t(n) * 4);

    std::vector<std::int32_t> work;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t leaf = takeNode_();
        Node& node = nodes_[std::size_t(leaf)];
        node.instance = instances_[std::size_t(i)];
        node.index = i;
        const Matrix44 world = node.instance->boxWorldMatrix();
        world.inverseAffine(inverse_[std::size_t(i)]);
        const Vector position = node.instance->position();
        const Vector scale = node.instance->scale();
        // The square reaches the full largest scale to each side, not half of it: scale (10, 4, 6)
        // at x = 100 gives 90 to 110.
        const float s = std::max({scale.x, scale.y, scale.z});
        float* square = &square_[std::size_t(i) * 4];
        square[0] = position.x - s;
        square[1] = position.z - s;
        square[2] = position.x + s;
        square[3] = position.z + s;
        // The bits of c pick the sign on each axis, so c = 5 is the corner (0.5, -0.5, 0.5). The
        // first corner seeds the bounds, since the node's zeros would otherwise pull the box out
        // to the origin.
        for (int c = 0; c < 8; ++c) {
            const Vector corner{c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f, 1.0f};
            Vector p;
            world.transformPoint(p, corner);
            const float v[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                node.min[k] = c == 0 ? v[k] : std::min(node.min[k], v[k]);
                node.max[k] = c == 0 ? v[k] : std::max(node.max[k], v[k]);
            }
        }
        work.push_back(leaf);
    }

    // Each level regroups the nodes of the one before under a doubled size limit: 100, 200, 400,
    // 800, then 1600. An element joins a group or founds one, so a level never has more groups
    // than elements.
    float limit = 100.0f;
    for (int level = 0; level < kLevels; ++level, limit *= 2.0f) {
        std::vector<std::int32_t> groups;
        for (std::int32_t e : work) {
            const Node element = nodes_[std::size_t(e)];
            bool taken = false;
            for (std::int32_t g : groups) {
                Node& group = nodes_[std::size_t(g)];
                float min[3], max[3];
                for (int k = 0; k < 3; ++k) {
                    min[k] = std::min(group.min[k], element.min[k]);
                    max[k] = std::max(group.max[k], element.max[k]);
                }
                const float joined = diagonal2(min, max);
                // First fit wins, so the tree depends on list order. An element joins when the
                // group barely grows, which lets a big group take in what already lies inside it,
                // or when the joined diagonal stays under the limit. On the first level a joined
                // box of 60 by 10 by 70 passes, with 8600 against 10000; one of 60 by 0 by 80
                // reaches 10000 and fails.
                if (diagonal2(group.min, group.max) + 0.1f >= joined || joined < limit * limit) {
                    std::copy(min, min + 3, group.min);
                    std::copy(max, max + 3, group.max);
                    group.children.push_back(e);
                    taken = true;
                    break;
                }
            }
            if (taken) continue;
            const std::int32_t g = takeNode_();
            Node& group = nodes_[std::size_t(g)];
            std::copy(element.min, element.min + 3, group.min);
            std::copy(element.max, element.max + 3, group.max);
            group.children.push_back(e);
            groups.push_back(g);
        }
        work.swap(groups);
    }
    roots_ = work;
}

// Goes through the whole bucket rather than stopping at a hit, so that a duplicate name is
// noticed; the lowest index is returned even then. With no tables built the name counts as missing
// and is reported.
std::int32_t AreaMapInfo::findBox(const FixedName& name) const {
    std::int32_t matches = 0;
    std::int32_t first = -1;
    if (!buckets_.empty()) {
        for (std::int32_t index : buckets_[std::size_t(nameNumber(name) & (kBuckets - 1))]) {
            if (!(names_[std::size_t(index)] == name)) continue;
            if (matches++ == 0) first = index;
        }
    }
    if (matches > 1)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "AreaMapInfoBoxの名前が重複しています<%s>！！！",
                         name.c_str());
    if (matches == 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                         "Hashテーブルに登録されていないAreaMapInfoBox<%s>。本当に正しく配置されているかご確認ください！！！",
                         name.c_str());
    return first;
}

bool AreaMapInfo::contains_(const Node& node, const Vector& point) const {
    return node.min[0] <= point.x && point.x <= node.max[0] && node.min[1] <= point.y && point.y <= node.max[1] &&
           node.min[2] <= point.z && point.z <= node.max[2];
}

std::int32_t AreaMapInfo::lookupBox(const FixedName& name) const {
    if (buckets_.empty()) return -1;
    for (std::int32_t index : buckets_[std::size_t(nameNumber(name) & (kBuckets - 1))])
        if (names_[std::size_t(index)] == name) return index;
    return -1;
}

FixedName AreaMapInfo::boxName(std::int32_t index) const {
    return index >= 0 && index < count() ? names_[std::size_t(index)] : FixedName{};
}

bool AreaMapInfo::containsAt(std::int32_t index, const Vector& point) const {
    if (index < 0 || index >= count()) return false;
    const std::size_t c = std::size_t(index);
    return instances_[c]->containsPoint(point, &square_[c * 4], inverse_[c]);
}

// Goes by world bounds alone. Those of a rotated box can reach beyond the box, so a caller that
// needs the true shape must test each index, as findAt does.
std::int32_t AreaMapInfo::collectAt(std::int32_t* out, std::int32_t max, const Vector& point) const {
    if (max <= 0) return 0;
    std::int32_t found = 0;
    bool full = false;
    // Depth first in list order; the tree is six levels deep, so the recursion is bounded.
    auto visit = [&](auto&& self, std::int32_t at) -> void {
        const Node& node = nodes_[std::size_t(at)];
        if (full || !contains_(node, point)) return;
        if (node.instance) {
            out[found++] = node.index;
            if (found == max) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleOverlap, "マップ情報のが重なりすぎ<最大%d>", max);
                full = true;
            }
            return;
        }
        for (std::int32_t child : node.children) self(self, child);
    };
    for (std::int32_t root : roots_) visit(visit, root);
    return found;
}

// When several boxes hold the point, the first in tree order wins.
IAreaMapInstance* AreaMapInfo::findAt(const Vector& point, std::int32_t* index) const {
    if (index) *index = -1;
    if (instances_.empty()) return nullptr;
    std::int32_t candidates[kMaxCandidates];
    const std::int32_t n = collectAt(candidates, kMaxCandidates, point);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::size_t c = std::size_t(candidates[i]);
        if (instances_[c]->containsPoint(point, &square_[c * 4], inverse_[c])) {
            if (index) *index = candidates[i];
            return instances_[c];
        }
    }
    return nullptr;
}

std::int32_t AreaMapInfo::find(const Vector& point, std::int32_t hint, const void** data) const {
    if (data) *data = nullptr;
    std::int32_t index = -1;
    IAreaMapInstance* instance = nullptr;
    // The hint is tested first. This saves the tree walk and also decides overlaps: a hint box
    // that still holds the point wins over an earlier one in the tree.
    if (hint >= 0 && hint < count()) {
        const std::size_t h = std::size_t(hint);
        if (instances_[h]->containsPoint(point, &square_[h * 4], inverse_[h])) {
            index = hint;
            instance = instances_[h];
        }
    }
    if (!instance) instance = findAt(point, &index);
    if (instance && data) *data = instance->layoutData();
    return index;
}

// The record is reset before the lookup, so on -1 it holds empty names, number -1 and a null
// instance. Fields an older entry version lacks keep these defaults: version 2 fills value but not
// secondName.
std::int32_t AreaMapInfo::getInfo(std::int32_t index, AreaMapInfoRecord* out) const {
    *out = AreaMapInfoRecord{FixedName{}, FixedName{}, -1, 0, false, nullptr};
    const AreaMapIdEntry* entry = getEntry(index);
    if (!entry) return -1;
    out->name = entry->name;
    if (entry->version > 2) out->secondName = entry->secondName;
    out->number = entry->number;
    if (entry->version > 1) out->value = entry->value;
    out->flag = (entry->flags & 1u) != 0;
    out->instance = instances_[std::size_t(index)];
    return 0;
}

const AreaMapIdEntry* AreaMapInfo::getEntry(std::int32_t index) const {
    if (index < 0 || index >= count()) return nullptr;
    return instances_[std::size_t(index)]->idEntry();
}

std::int32_t AreaMapInfo::getNumber(std::int32_t index) const {
    const AreaMapIdEntry* entry = getEntry(index);
    return entry ? entry->number : -1;
}

// The lift is half the height along the box's own up axis, so it must come from the unscaled
// rotation. For an upright box at y = 10 with scale.y = 4 the centre lands at 12; for one lying on
// its side the lift turns horizontal.
void AreaMapInfo::transform(const IAreaMapInstance* instance, Matrix44* out, bool withScale) {
    const Vector angles = instance->rotation();
    const Vector scale = instance->scale();
    Matrix44 rotation;
    rotation.makeRotationEuler(angles.x, angles.y, angles.z);
    Vector lift;
    rotation.transformDirection(lift, Vector{0.0f, scale.y * 0.5f, 0.0f, 0.0f});
    const Vector position = instance->position();
    *out = rotation;
    out->setTranslation(Vector{position.x + lift.x, position.y + lift.y, position.z + lift.z, 1.0f});
    if (!withScale) return;
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r) {
        out->row[r].x *= factors[r];
        out->row[r].y *= factors[r];
        out->row[r].z *= factors[r];
    }
}

}  // namespace vireo::bg
