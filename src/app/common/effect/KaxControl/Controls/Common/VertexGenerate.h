// The model form's vertex walk: the order in which a generating control visits the vertices
// of a model's vertex lists, the positions read through it, and the collection of every
// position of the chosen lists. Vertex entries come from model data and are checked against
// the model before anything is read.
#pragma once
#include "ControlCommon.h"
#include "LinkArray.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

struct VertexEntry {
    std::uint16_t node;
    std::uint16_t stream;
    std::uint16_t index;
};

struct VertexList {
    std::uint32_t key[2];
    const VertexEntry* entries;
    std::int32_t count;
};

struct VertexListSet {
    const VertexList* lists;
    std::int32_t count;
};

// What the walk reads of a posed model.
class VertexModel {
public:
    virtual ~VertexModel() = default;
    virtual bool isDummy() const = 0;
    virtual std::int32_t nodeCount() const = 0;
    virtual std::int32_t streamCount() const = 0;
    virtual std::int32_t vertexCount(std::int32_t stream) const = 0;
    virtual Vector position(std::int32_t stream, std::int32_t index) const = 0;
    virtual Vector normal(std::int32_t stream, std::int32_t index) const = 0;
    virtual Matrix44 nodeMatrix(std::int32_t node) const = 0;
};

// The key of a list name. Only "Default" (0, 0) is known until the engine's key builder
// exists; other names answer false (said once).
bool vertexListKey(const char* name, std::uint32_t key[2]);
// The list with that name's key; null when none.
const VertexList* findVertexList(const VertexListSet* set, const char* name);

struct VertexSettings {
    const char* listName = nullptr;  // null or empty: all lists
    std::uint8_t listOrder = 0;      // 0 random
    std::uint8_t vertexOrder = 0;    // 0 random
    bool reshuffle = false;
};

// One block: the current list, the list count, the current list's vertex count and the two
// order tables (sized for the largest list).
struct VertexOrder {
    std::int32_t currentList;
    std::int32_t listCount;
    std::int32_t vertexCount;
    std::int32_t largest;
    std::int32_t* listOrder;
    std::int32_t* vertexOrder;
};

struct VertexCursor {
    std::int16_t list = 0;
    std::int16_t vertex = 0;
};

// Null on failure: a dummy model or a named list not found (level 3), no set or no lists
// (silently), no memory (level 2 "null ptr").
VertexOrder* createVertexOrder(ControlMemory& memory, const VertexModel& model, const VertexListSet* set,
                               const VertexSettings& settings);
void destroyVertexOrder(ControlMemory& memory, VertexOrder* order);
void resetVertexOrder(VertexOrder& order, const VertexListSet& set, const VertexSettings& settings,
                      EffectRandom& random);
void advanceVertex(VertexCursor& cursor, VertexOrder& order, const VertexListSet& set,
                   const VertexSettings& settings, EffectRandom& random);
// The vertex at the cursor in world space, then advances; false (nothing read) when its
// node, stream or index is outside the model.
bool nextVertexPosition(Vector& position, Vector& normal, VertexCursor& cursor, VertexOrder& order,
                        const VertexModel& model, const VertexListSet& set, const VertexSettings& settings,
                        EffectRandom& random);

inline constexpr std::int32_t kMaxCollectedLists = 16;
inline constexpr std::int32_t kMaxCollectedVertices = 256;
// Every position of the chosen lists in order into out (capacity values); the number
// written, or -1 past 16 lists, a list past 256 vertices, a vertex outside the model or too
// little room.
std::int32_t collectVertexPositions(Vector* out, std::int32_t capacity, const VertexModel& model,
                                    const VertexListSet& set, const VertexSettings& settings, EffectRandom& random);

}  // namespace vireo::effect::KaxControl::Controls
