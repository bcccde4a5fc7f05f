/*
 * Supplies emission positions and normals from vertices that named or unnamed lists pick out of a
 * model. createVertexOrder allocates the index arrays, resetVertexOrder fills them, and
 * nextVertexPosition then returns one vertex per call and moves the caller's cursor on through
 * advanceVertex. The cursor counts places in the order arrays, not vertex numbers, so it is
 * meaningful only together with its VertexOrder. collectVertexPositions is the one-shot
 * alternative, which needs neither and writes all positions at once.
 */
#include "VertexGenerate.h"

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

bool named(const VertexSettings& s) { return s.listName && s.listName[0]; }

// The stream is checked before it is passed to vertexCount, so the order of the tests matters.
bool entryInModel(const VertexEntry& e, const VertexModel& model) {
    return e.node < model.nodeCount() && e.stream < model.streamCount() && e.index < model.vertexCount(e.stream);
}

// w scales the translation row: 1 moves a position with its node, 0 leaves a normal unmoved. The
// result isn't normalized, so a scaling node matrix also changes a normal's length.
Vector transformPoint(const Vector& p, const Matrix44& m, float w) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + w * m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + w * m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + w * m.row[3].z, w);
}

// The index of the named list in the set, -1 when absent.
std::int32_t namedIndex(const VertexListSet& set, const VertexSettings& s) {
    // Works by pointer difference, which is valid because findVertexList returns an element of
    // set.lists.
    const VertexList* list = findVertexList(&set, s.listName);
    return list ? static_cast<std::int32_t>(list - set.lists) : -1;
}

void buildVertexOrder(VertexOrder& order, const VertexListSet& set, const VertexSettings& s, EffectRandom& random) {
    const VertexList& list = set.lists[order.currentList];
    // Capped at the room createVertexOrder reserved, so a longer list can't write past the block.
    // currentList must already be a valid index.
    order.vertexCount = std::min(list.count, order.largest);
    makeIndexOrder(order.vertexOrder, order.vertexCount, s.vertexOrder == 0, random);
}

}  // namespace

bool vertexListKey(const char* name, std::uint32_t key[2]) {
    if (name && std::strcmp(name, "Default") == 0) {
        key[0] = key[1] = 0;
        return true;
    }
    static std::atomic<bool> said{false};
    // exchange returns false to a single caller, so the message appears once even when several
    // threads get here. key is left unwritten on this path.
    if (!said.exchange(true)) debugPrintf("effect vertex lists: no key builder for named lists yet\n");
    return false;
}

// Linear search in which the first matching key wins. Null when the set, its lists or the key is
// missing; otherwise the pointer belongs to the set.
const VertexList* findVertexList(const VertexListSet* set, const char* name) {
    std::uint32_t key[2];
    if (!set || !set->lists || !vertexListKey(name, key)) return nullptr;
    for (std::int32_t i = 0; i < set->count; ++i)
        if (set->lists[i].key[0] == key[0] && set->lists[i].key[1] == key[1]) return &set->lists[i];
    return nullptr;
}

// Makes one block: the struct, then listOrder, then vertexOrder. Room for the largest list is
// enough because only one list's order is held at a time: lists of 4, 10 and 6 need 3 + 10
// indices. The index arrays are not filled, so resetVertexOrder must run before the first read.
VertexOrder* createVertexOrder(ControlMemory& memory, const VertexModel& model, const VertexListSet* set,
                               const VertexSettings& settings) {
    if (model.isDummy()) {
        VIREO_CONTROL_REPORT(memory.work(), kReportNotice, "vertex model is dummy 頂点発生モデルがダミーです");
        return nullptr;
    }
    if (!set || !set->lists) return nullptr;
    std::int32_t lists = set->count, largest = 0;
    if (named(settings)) {
        const VertexList* list = findVertexList(set, settings.listName);
        if (!list) {
            VIREO_CONTROL_REPORT(memory.work(), kReportNotice, "vertex list is null 頂点リストがNULLでした");
            return nullptr;
        }
        // A named list is the only one visited, so a single list slot will do.
        lists = 1;
        largest = std::max(0, list->count);
    } else {
        if (set->count <= 0) return nullptr;
        for (std::int32_t i = 0; i < set->count; ++i) largest = std::max(largest, set->lists[i].count);
    }
    const std::size_t bytes = sizeof(VertexOrder) + static_cast<std::size_t>(lists + largest) * sizeof(std::int32_t);
    auto* order = static_cast<VertexOrder*>(memory.allocate((bytes + 15) / 16 * 16));
    if (!order) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return nullptr;
    }
    order->currentList = 0;
    order->listCount = lists;
    order->vertexCount = 0;
    order->largest = largest;
    order->listOrder = reinterpret_cast<std::int32_t*>(order + 1);
    order->vertexOrder = order->listOrder + lists;
    return order;
}

// Releases the index arrays too, as they sit in the same block.
void destroyVertexOrder(ControlMemory& memory, VertexOrder* order) { memory.release(order); }

// Leaves the cursor alone, so a caller starting over must set it to zero itself, as advanceVertex
// does before calling here.
void resetVertexOrder(VertexOrder& order, const VertexListSet& set, const VertexSettings& settings,
                      EffectRandom& random) {
    if (named(settings)) {
        const std::int32_t index = namedIndex(set, settings);
        // A name that isn't found falls back to the first list.
        order.currentList = index < 0 ? 0 : index;
        order.listOrder[0] = order.currentList;
    } else {
        makeIndexOrder(order.listOrder, order.listCount, settings.listOrder == 0, random);
        order.currentList = order.listOrder[0];
    }
    buildVertexOrder(order, set, settings, random);
}

// Steps through a list, then to the next one in listOrder, then round again. For lists of 2 and 3
// vertices the (list, vertex) pairs run (0,0), (0,1), (1,0), (1,1), (1,2) and back to (0,0). The
// vertex order is rebuilt at each list change; the list order only on wrapping with reshuffle set.
void advanceVertex(VertexCursor& cursor, VertexOrder& order, const VertexListSet& set,
                   const VertexSettings& settings, EffectRandom& random) {
    ++cursor.vertex;
    if (cursor.vertex < order.vertexCount) return;
    cursor.vertex = 0;
    ++cursor.list;
    if (cursor.list >= order.listCount) {
        cursor.list = 0;
        if (settings.reshuffle) {
            resetVertexOrder(order, set, settings, random);
            return;
        }
    }
    order.currentList = order.listOrder[cursor.list];
    buildVertexOrder(order, set, settings, random);
}

// Writes position and normal and moves the cursor only on success; on false all three are
// unchanged.
bool nextVertexPosition(Vector& position, Vector& normal, VertexCursor& cursor, VertexOrder& order,
                        const VertexModel& model, const VertexListSet& set, const VertexSettings& settings,
                        EffectRandom& random) {
    if (order.currentList < 0 || order.currentList >= set.count || cursor.vertex >= order.vertexCount) return false;
    const VertexList& list = set.lists[order.currentList];
    const std::int32_t slot = order.vertexOrder[cursor.vertex];
    // The order may have been built from a different state of the set, so the slot is checked
    // against the list as it is now.
    if (slot < 0 || slot >= list.count || !list.entries) return false;
    const VertexEntry& e = list.entries[slot];
    if (!entryInModel(e, model)) return false;  // model data naming what the model lacks
    const Matrix44 node = model.nodeMatrix(e.node);
    position = transformPoint(model.position(e.stream, e.index), node, 1.0f);
    normal = transformPoint(model.normal(e.stream, e.index), node, 0.0f);
    advanceVertex(cursor, order, set, settings, random);
    return true;
}

// Returns the number of positions written, or -1 on failure, when out may already be partly
// filled: lists of 3 and 5 with a capacity of 7 write seven positions and then fail on the eighth.
std::int32_t collectVertexPositions(Vector* out, std::int32_t capacity, const VertexModel& model,
                                    const VertexListSet& set, const VertexSettings& settings, EffectRandom& random) {
    if (!set.lists) return -1;
    std::int32_t listOrder[kMaxCollectedLists];
    std::int32_t lists = 1;
    if (named(settings)) {
        listOrder[0] = namedIndex(set, settings);
        if (listOrder[0] < 0) return -1;
    } else {
        // The index arrays are fixed-size locals, so counts are checked before makeIndexOrder
        // fills them. The vertex limit below holds per list; the total is bounded by capacity
        // alone.
        if (set.count > kMaxCollectedLists || set.count <= 0) return -1;
        lists = set.count;
        makeIndexOrder(listOrder, lists, settings.listOrder == 0, random);
    }
    std::int32_t written = 0;
    std::int32_t vertexOrder[kMaxCollectedVertices];
    for (std::int32_t l = 0; l < lists; ++l) {
        const VertexList& list = set.lists[listOrder[l]];
        if (list.count > kMaxCollectedVertices) return -1;
        // An empty list adds nothing and isn't an error, so its entries pointer may be null.
        if (list.count <= 0) continue;
        if (!list.entries) return -1;
        makeIndexOrder(vertexOrder, list.count, settings.vertexOrder == 0, random);
        for (std::int32_t v = 0; v < list.count; ++v) {
            const VertexEntry& e = list.entries[vertexOrder[v]];
            if (!entryInModel(e, model) || written >= capacity) return -1;
            out[written++] = transformPoint(model.position(e.stream, e.index), model.nodeMatrix(e.node), 1.0f);
        }
    }
    return written;
}

}  // namespace vireo::effect::KaxControl::Controls
