// Control-module descriptors: the record every control module (the engine's and the game's)
// declares and the context registers. It gives the layout of a control's work (header, own
// data, parameter table, static and expression links), the module flag bits ORed into unit
// data, the 27-entry handler table (null entries: no handler), the event mask and sub-works.
// The context borrows the records for its life and writes only index and base. Its map finds
// a module by the hash of its name.
#pragma once
#include <Kiva/Engine/Vfx/Common/Map.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Data {
class BaseLeaf;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

struct ControlModule;

// What a leaf merge function gets: both leaves and descriptors, where to write the merged
// work and how much room it may take (size: in, the declared size; out, what it used).
struct LeafMergeContext {
    const Data::BaseLeaf* parentLeaf = nullptr;
    const ControlModule* parentModule = nullptr;
    const Data::BaseLeaf* leaf = nullptr;
    const ControlModule* module = nullptr;
    void* cursor = nullptr;
    std::uint32_t size = 0;
    std::uint32_t limit = 2048;  // the merge functions' own
    bool sameModule = false;
};
using LeafMergeFunction = bool (*)(LeafMergeContext* context, const char* parentName, const void* parentValue,
                                   const char* ownName, const void* ownValue);

struct ControlVersion {
    std::uint8_t bytes[4] = {};
    std::uint16_t version = 0;
    bool operator==(const ControlVersion& other) const {
        for (int i = 0; i < 4; ++i)
            if (bytes[i] != other.bytes[i]) return false;
        return version == other.version;
    }
};

// The argument of the ByKax handler: a command and up to three argument or result words.
struct ControlCommand {
    std::uint32_t command = 0;
    std::uintptr_t words[3] = {};
};

// Module flag bits the engine reads.
inline constexpr std::uint32_t kModuleFlagSecondKindGraphs = 1u << 13;  // unit joins process list 4
inline constexpr std::uint32_t kModuleFlagDrawConstruct = 1u << 25;     // unit joins process list 7

// Handler entries, each called with the control's work first. Entries the engine never calls
// (2, 7, 14, 15, 17, 23, 24) are the module's own.
struct ControlHandlers {
    using Opaque = void (*)();
    bool (*construct)(void* work) = nullptr;                                      // 0
    void (*destruct)(void* work) = nullptr;                                       // 1
    Opaque entry2 = nullptr;                                                      // 2
    std::intptr_t (*message)(void* work, std::uint32_t message, void* argument) = nullptr;  // 3
    bool (*calc)(void* work, std::int32_t step) = nullptr;                        // 4
    void (*draw)(void* work, void* drawArgument) = nullptr;                       // 5
    void (*repeat)(void* work, std::int32_t repeatLength) = nullptr;              // 6
    Opaque entry7 = nullptr;                                                      // 7
    void (*event)(void* work, const void* eventRecord) = nullptr;                 // 8
    bool (*bounds)(void* work, void* boundsReport) = nullptr;  // 9: a Unit::BoundsReport; true when filled
    void (*debugDraw)(void* work) = nullptr;                                      // 10
    void (*components)(void* work, void* out) = nullptr;                          // 11
    bool (*leafConstruct)(void* work, const void* leafParameter) = nullptr;       // 12
    bool (*generation)(void* work, std::int32_t time, void* sourceGraph) = nullptr;  // 13
    Opaque entry14 = nullptr;                                                     // 14
    Opaque entry15 = nullptr;                                                     // 15
    void (*byKax)(void* work, ControlCommand* command) = nullptr;                 // 16
    Opaque entry17 = nullptr;                                                     // 17
    void (*secondPass)(void* work) = nullptr;                                     // 18
    void (*debugPrint)(void* work, Common::Io::Printer* printer) = nullptr;       // 19
    void (*blend)(void* work, void* argument) = nullptr;                          // 20
    void* (*linkResolver)(void* work, std::uint32_t linkCode) = nullptr;          // 21
    void (*parameter)(void* work, std::uintptr_t first, std::uintptr_t second) = nullptr;  // 22
    Opaque entry23 = nullptr;                                                     // 23
    Opaque entry24 = nullptr;                                                     // 24
    bool (*drawConstruct)(void* work) = nullptr;                                  // 25
    void (*drawDestruct)(void* work) = nullptr;                                   // 26
};
inline constexpr std::uint32_t kHandlerCount = 27;
static_assert(sizeof(ControlHandlers) == kHandlerCount * sizeof(void*), "one pointer per handler entry");

inline constexpr std::uint32_t kMaxSubWorks = 7;
inline constexpr std::uint32_t kNoKind = 255;

struct ControlModule {
    std::uint32_t declaration[6] = {};  // the declaring table's summary; the engine reads the fields below
    ControlVersion version;
    std::uint32_t flags = 0;  // own bits ORed with the base module's
    std::uint32_t workSize = 0;
    std::uint32_t workAlignment = 16;    // 4 or 16
    std::uint32_t alignmentExponent = 4;  // 2 or 4
    std::uint32_t headerSize = 0;        // the control-node work header (set by the module)
    std::uint32_t parameterTableOffset = 0;  // = header + own data
    std::uint32_t parameterCount = 0;
    std::uint32_t staticLinkOffset = 0;
    std::uint32_t staticLinkCount = 0;
    std::uint32_t expressionLinkOffset = 0;
    std::uint32_t expressionLinkCount = 0;
    std::uint32_t reserved0 = 0;
    std::uint32_t leafParameterSize = 0;
    std::uint32_t leafParameterAlignment = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t kind = kNoKind;
    std::uint32_t coordinateId = kNoKind;  // 0 world, 1 normal, 2 local, 3 pure world
    const char* name = nullptr;
    std::uint32_t moduleNumber = 0;
    const char* baseName = nullptr;  // null: no base module
    ControlHandlers handlers;
    std::uint32_t eventMask = 0;            // bit t: wants effect events of type t
    const void* defaultStaticWork = nullptr;  // the abstract modules' zero record
    std::uint32_t zero[2] = {};
    std::uint16_t subWorkCount = 0;
    std::uint16_t subWorkOffsets[kMaxSubWorks] = {};
    const ControlModule* base = nullptr;  // resolved from baseName when registered
    std::int32_t index = -1;              // in the context's module array, set when registered
    // Combines a parent leaf's parameter with a child's (null: the child keeps its own);
    // leafMergeSize: the work it declares it needs.
    LeafMergeFunction leafMerge = nullptr;
    std::uint32_t leafMergeSize = 0;
};

struct FamilyControlInfo {
    ControlVersion version;
    std::uint16_t flags = 0;
    const char* formerName = nullptr;
    const char* moduleName = nullptr;
    const ControlModule* resolved = nullptr;  // set when installed
};

struct ControlModuleTable {
    ControlModule* modules = nullptr;  // written: each gets its index and base
    std::uint32_t moduleCount = 0;
    const FamilyControlInfo* family = nullptr;
    std::uint32_t familyCount = 0;
};

// What effect data names: versions and a module name.
struct ControlReference {
    ControlVersion version;
    const char* name = nullptr;
};

inline constexpr std::uint32_t kFnvPrime = 16777619u;

// 32-bit FNV-1, offset basis 0, prime 16777619; null and "" give 0.
std::uint32_t HashControlName(const char* name);

// Name hash to module descriptor. Hash mode 1: h = h * 71 + c, modulo 1,021; every other mode
// FNV-1. An empty name has key 0.
class ControlModuleMap : public Common::Map::UsIntMap {
public:
    ControlModuleMap(std::uint32_t category, std::uint32_t capacity, std::uint32_t hashMode = kFnvPrime);
    explicit ControlModuleMap(std::uint32_t capacity) : ControlModuleMap(1, capacity, kFnvPrime) {}

    std::uint32_t Hash(const char* name) const;
    // Common::Map::kAdded, kFull or kKeyPresent (the first module stays).
    std::int32_t Add(const char* name, const ControlModule* module);
    // The map entry (key, then the descriptor address), or null.
    void* Find(const char* name) const;
    // The descriptor, or null when the name is unknown or only its hash matches.
    const ControlModule* FindModule(const char* name) const;
    std::uint32_t GetCategory() const { return category_; }
    std::uint32_t GetHashMode() const { return hashMode_; }

    using UsIntMap::Add;
    using UsIntMap::Find;

private:
    std::uint32_t category_;
    std::uint32_t hashMode_;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
