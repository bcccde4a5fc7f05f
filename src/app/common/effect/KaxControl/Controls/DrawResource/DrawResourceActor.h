// Re-drawing a bound actor's meshes with the effect's materials: which mesh gets which effect
// material is chosen by node and material names (one binding for every mesh, one material
// list for every node, or node filters each with its own list); the actor's own model can be
// hidden while the control runs. Here: the name filter, the construction check, the model
// visibility step, the draw plan over the actor's mesh nodes, the mesh matrix, the bound and
// the material-value callback.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::DrawResource {

enum BindingFlag : std::uint8_t {
    kBindOwnMeshGroups = 0x01,
    kBindCentreMeshes = 0x02,
    kBindSecondValueSlot = 0x04,
    kBindAllMeshGroups = 0x08,
    kBindBaseMatrix = 0x10,
    kBindStyleMask = 0x20,
};
inline constexpr std::uint8_t kFilterInvert = 0x10;

struct NamePattern {
    const char* text;
    std::uint32_t flags;  // bit 0: exact match, else the text anywhere in the name
};

// A material binding and the patterns choosing what it applies to.
struct ListEntry {
    const void* binding;
    std::uint8_t filterFlags;  // bit 0x10 inverts the outcome
    const NamePattern* patterns;
    std::int32_t patternCount;
};

// A filter on node names with its own material list.
struct NodeFilter {
    ListEntry filter;
    const ListEntry* list;
    std::int32_t count;
};

struct ActorBinding {
    std::uint8_t mode = 0;  // 1 primary for every mesh, 2 one list for every node, 3 node filters
    std::uint8_t flags = 0;
    const void* primary = nullptr;
    const ListEntry* list = nullptr;      // mode 2
    const NodeFilter* filters = nullptr;  // mode 3
    std::int32_t count = 0;
};

// The patterns in order, the first match ending the walk; no patterns match nothing; then the
// invert bit.
bool nameMatches(const char* name, const NamePattern* patterns, std::int32_t count, std::uint8_t filterFlags);

// Whether a binding's model is found and not missing.
class BindingResolver {
public:
    virtual ~BindingResolver() = default;
    virtual bool resolves(const void* binding) = 0;
};

// The bindings a construction needs, each failure reported ("can't get resource!"); work names
// the control in reports (null allowed).
bool constructionCheck(const ActorBinding& binding, BindingResolver& resolver, const void* work);

// The actor's own model follows modelVisible (truncated: 0 hides); answers the new shown bit.
// show is called only on a change and only with an actor.
class ModelSwitch {
public:
    virtual ~ModelSwitch() = default;
    virtual void showModel(bool shown) = 0;
};
bool applyModelVisible(float value, bool shown, ModelSwitch* actor);

struct MeshView {
    const char* materialName;
    Vector boxMinimum, boxMaximum;
    const Matrix44* pose;  // null: the node is not posed for this mesh
};
struct NodeView {
    const char* name;
    std::uint8_t meshGroup;  // 0-31
    Matrix44 world;
    const MeshView* meshes;
    std::int32_t meshCount;
};

// base, the move to the box centre (flag 0x02), the mesh's pose, the node's world matrix.
Matrix44 meshMatrix(const Matrix44& base, const NodeView& node, const MeshView& mesh, std::uint8_t flags);

class MeshDrawer {
public:
    virtual ~MeshDrawer() = default;
    virtual void drawMesh(const NodeView& node, std::int32_t meshIndex, const void* binding,
                          const Matrix44& matrix) = 0;
};

// One actor draw: every mesh of every node (nodes outside the style mask skipped under flag
// 0x20) with the binding the mode picks; a broken list binding falls back to the primary.
// Answers the number of meshes drawn.
std::int32_t drawActorMeshes(const ActorBinding& binding, const NodeView* nodes, std::int32_t nodeCount,
                             std::uint32_t styleMask, const Matrix44& base, BindingResolver& resolver,
                             MeshDrawer& drawer);

// The box the culling gets: the drawable's box through its world matrix, else the fixed box.
ControlBounds actorBounds(const ControlBounds* drawableBox, const Matrix44* drawableWorld);

// The debug line of one mesh node: "Node Name (%d) : %s, Material Name : %s", the material
// names each appended as ", " and the name (at most 511 characters of list). out holds
// capacity bytes; answers the line's length.
std::size_t nodeDebugLine(std::int32_t index, const NodeView& node, char* out, std::size_t capacity);

// What the material-value callback reads for one mesh.
struct ValueSource {
    Vector boxMinimum, boxMaximum;          // the current mesh's box
    const std::uint8_t* materialRecord;     // null: none
    const std::uint32_t* extraData;         // the material record's extra data (null: none)
    bool actorHasColour;
    Vector actorColour;
    // The current value of a value reference at offset of the value record (null: none).
    const float* (*value)(const std::uint8_t* record, std::size_t offset, void* user);
    void* user;
};
// Ids 10 (texture matrix: out holds 16 floats), 17, 26, 27 and 28; 1 when supplied, else 0.
std::int32_t materialValue(std::uint32_t id, const std::uint8_t* valueRecord, float* out, const ValueSource& source);

}  // namespace vireo::effect::KaxControl::Controls::DrawResource
