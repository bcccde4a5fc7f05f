// Area map information boxes: layout instances marking areas of the map, each a box of its
// own orientation and size whose number is read from its name. The block manager collects
// them after a scene's layout is set up, hashes their names into 512 buckets and groups
// their world boxes into a five-level hierarchy, then answers which box has a name and which
// box holds a point.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace vireo::bg {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The id entry of an area box's layout record.
struct AreaMapIdEntry {
    FixedName name;
    FixedName secondName;  // read only when version is above 2
    std::uint8_t version;
    std::int32_t number;
    std::int32_t value;  // read only when version is above 1
    std::uint32_t flags;
};

// What the boxes need of a game layout instance.
class IAreaMapInstance {
public:
    virtual std::int32_t baseObjectType() const = 0;
    virtual std::int32_t baseObjectParamKind() const = 0;
    virtual const AreaMapIdEntry* idEntry() const = 0;  // null when it has none
    virtual FixedName instanceName() const = 0;
    // The world matrix of the instance's box object (the unit cube, centred).
    virtual Matrix44 boxWorldMatrix() const = 0;
    virtual Vector position() const = 0;
    virtual Vector scale() const = 0;
    virtual Vector rotation() const = 0;  // radians
    // The instance's own exact test, given its horizontal square and inverse world matrix.
    virtual bool containsPoint(const Vector& point, const float square[4], const Matrix44& inverse) const = 0;
    virtual const void* layoutData() const = 0;
    virtual ~IAreaMapInstance() = default;
};

// The scene data sheet's layout instances and the main state (each absent: none, state 0).
struct AreaMapSources {
    void (*walkInstances)(void (*visit)(IAreaMapInstance* instance, void* context), void* context) = nullptr;
    std::int32_t (*mainState)() = nullptr;
};
void setAreaMapSources(const AreaMapSources& sources);
const AreaMapSources& areaMapSources();

struct AreaMapInfoRecord {
    FixedName name;
    FixedName secondName;
    std::int32_t number;
    std::int32_t value;
    bool flag;
    IAreaMapInstance* instance;
};

// The tables; the block manager holds one and guards it with its lock.
class AreaMapInfo {
public:
    static constexpr std::int32_t kMaxBoxes = 1024;
    static constexpr std::int32_t kBuckets = 512;
    static constexpr std::int32_t kLevels = 5;
    static constexpr std::int32_t kMaxCandidates = 32;

    // A box: type 8, parameter kind 24, with an id entry.
    static bool isAreaMapInfoBox(const IAreaMapInstance* instance);
    // The three-digit number of a name: characters 8-10 when character 6 is '_', else 11-13.
    static std::int32_t nameNumber(const FixedName& name);

    // Rebuilds the tables from the given instances (the previous tables are freed first).
    void build(const std::vector<IAreaMapInstance*>& instances);
    void clear();

    std::int32_t count() const { return std::int32_t(instances_.size()); }
    std::int32_t findBox(const FixedName& name) const;
    // The box of an instance name, -1 when none; unlike findBox a missing name is no fault
    // (a name of another map's layout).
    std::int32_t lookupBox(const FixedName& name) const;
    // The instance name of a box and whether its own shape holds the point: empty and false
    // outside the boxes.
    FixedName boxName(std::int32_t index) const;
    bool containsAt(std::int32_t index, const Vector& point) const;
    std::int32_t collectAt(std::int32_t* out, std::int32_t max, const Vector& point) const;
    IAreaMapInstance* findAt(const Vector& point, std::int32_t* index) const;
    std::int32_t find(const Vector& point, std::int32_t hint, const void** data) const;
    std::int32_t getInfo(std::int32_t index, AreaMapInfoRecord* out) const;
    const AreaMapIdEntry* getEntry(std::int32_t index) const;
    std::int32_t getNumber(std::int32_t index) const;
    std::int32_t nodePoolSize() const { return std::int32_t(nodes_.size()); }
    std::int32_t rootCount() const { return std::int32_t(roots_.size()); }

    // The box's matrix for the field: centred half its height above its position, rotated by
    // the instance's angles, with the axis rows scaled when asked.
    static void transform(const IAreaMapInstance* instance, Matrix44* out, bool withScale);

private:
    struct Node {
        std::vector<std::int32_t> children;
        IAreaMapInstance* instance = nullptr;
        std::int32_t index = -1;
        float min[3] = {};
        float max[3] = {};
    };
    bool contains_(const Node& node, const Vector& point) const;
    std::int32_t takeNode_();

    std::vector<IAreaMapInstance*> instances_;
    std::vector<FixedName> names_;
    std::vector<std::vector<std::int32_t>> buckets_;  // newest first
    std::vector<Matrix44> inverse_;
    std::vector<float> square_;  // four per instance
    std::vector<Node> nodes_;
    std::int32_t usedNodes_ = 0;
    std::vector<std::int32_t> roots_;
};

}  // namespace vireo::bg
