// The package player, a developer's tool: it plays every effect of a tree of effect packages
// one after another. A package is a list file ("*.pkl") naming the resource files it needs,
// the effect last; for each package the player loads the files as bridge resource nodes,
// plays the effect until it ends or a time limit passes, then unloads what no other loaded
// package still uses. The effects manager updates it in its ended-effects phase.
// Main thread (the manager's phases).
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Vfx/IVfxObject/IEffectListener.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {
class ExEffectResource;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax::Debug {

using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
using BaseUpdatableEffect = ::Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect;

// One file entry of a package list, as parsed.
struct PklFile {
    std::uint8_t id[16];
    std::uint32_t type;  // four characters, the first in the high byte
    std::string path;
};

// The entries of a package list text ("#file," lines). Every first ".*." of a path becomes
// ".ps3.", backslashes become slashes, the first prefix (in list order) that occurs cuts the
// path after its last occurrence, and with a root directory the path is "root/subFolder"
// + the cut path (at most 511 characters). Entries too short for their fields, whose path
// has no closing quote or no ".*.", or whose type is not "veff", "vmdl" or "vtex" are left
// out, each with one level-2 line naming the list.
std::vector<PklFile> ParsePackageList(const char* text, std::size_t length, const char* listPath,
                                      const char* root, const char* subFolder,
                                      const std::vector<std::string>& prefixes);

class PackageResourceSet;

// A loaded file: its node, shared by every package that lists the same {id, type}.
class PackageEntry {
public:
    PackageEntry(PackageResourceSet* set, std::string path, std::uint32_t type, const std::uint8_t* id);
    ~PackageEntry();
    PackageEntry(const PackageEntry&) = delete;
    PackageEntry& operator=(const PackageEntry&) = delete;

    // Reads the file and makes its node (built); false when the file cannot be read or no
    // node could be made.
    bool Load();
    void AddUse();      // past 0xFFFFFFFF stops
    void ReleaseUse();  // below 0 stops
    std::uint32_t GetUseCount() const { return uses_; }
    ResourceNode* GetNode() const { return node_.Get(); }
    std::uint32_t GetType() const { return type_; }
    const std::uint8_t* GetId() const { return id_; }
    const std::string& GetPath() const { return path_; }

private:
    PackageResourceSet* set_;
    std::string path_;
    std::uint32_t type_;
    std::uint8_t id_[16];
    std::uint32_t uses_ = 0;
    bool loaded_ = false;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> node_;
};

// The entries of every package of a tree by {id, type}, the paths' root and the text buffer
// lists are read into; its finder face answers the nodes' look-ups among its entries.
class PackageResourceSet : public ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource {
public:
    static constexpr std::uint32_t kTextCapacity = 64 * 1024;

    PackageEntry* FindEntry(std::uint32_t type, const std::uint8_t* id) const;
    PackageEntry* GetOrCreateEntry(const std::string& path, std::uint32_t type, const std::uint8_t* id, bool addUse);
    // A use count other than 0 stops.
    void FreeEntry(PackageEntry* entry);
    std::size_t GetEntryCount() const { return entries_.size(); }

    std::string root;  // empty: paths as read
    std::string subFolder;
    std::vector<std::string> prefixes;
    std::uint32_t textCapacity = kTextCapacity;

    // The finder face.
    std::int32_t GetResourceCount(std::uint32_t) override { return std::int32_t(entries_.size()); }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override { return true; }
    bool RemoveListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override {
        return true;
    }

private:
    std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<PackageEntry>> entries_;
};

// One package: its list file and, while loaded, its entries.
class Pkl {
public:
    Pkl(PackageResourceSet* set, std::string path) : set_(set), path_(std::move(path)) {}
    ~Pkl() { ReleaseResources(); }
    Pkl(const Pkl&) = delete;
    Pkl& operator=(const Pkl&) = delete;

    // Reads the list (once) and takes a use of an entry per file; false when the list cannot
    // be read or is larger than the set's text buffer.
    bool CreateResources();
    bool ReleaseResources();
    // The last file's effect resource; null without files, when the last file is not an effect
    // or has no node ("[Pkl] non sgnode.").
    ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExEffectResource* GetEffectResource() const;
    std::int32_t GetLastIndex() const { return std::int32_t(files_.size()) - 1; }
    const std::vector<PklFile>& GetFiles() const { return files_; }
    const std::vector<PackageEntry*>& GetEntries() const { return entries_; }
    const std::string& GetPath() const { return path_; }

private:
    bool Parse_();

    PackageResourceSet* set_;
    std::string path_;
    bool parsed_ = false;
    std::vector<PklFile> files_;
    std::vector<PackageEntry*> entries_;
    bool hasEntries_ = false;
};

struct PackageNode {
    PackageNode* parent = nullptr;
    std::string name;
    std::vector<std::unique_ptr<PackageNode>> children;
    std::vector<std::unique_ptr<Pkl>> packages;
    std::int32_t furtherCount = 0;  // packages below this node
};

// A pre-order walk over the tree, children in order, package by package.
class PackageCursor {
public:
    void SetRoot(PackageNode* root) { root_ = root; }
    bool Reset();
    bool NextNode();
    bool NextPackage();
    bool SeekPackage(std::int32_t number);
    Pkl* CurrentPackage() const;
    std::int32_t GetNumber() const { return number_; }
    PackageNode* GetNode() const { return node_; }

private:
    PackageNode* root_ = nullptr;
    PackageNode* node_ = nullptr;
    bool ended_ = false;
    bool noPackage_ = false;
    std::int32_t depth_ = 0;
    std::int32_t visited_ = 0;
    std::int32_t index_ = 0;
    std::int32_t number_ = 0;
};

class VeffbinPlayer final : public ::Varn::Kiva::Engine::Vfx::Kax::IPackagePlayer,
                            public ::Varn::Kiva::Engine::Vfx::Kax::Leaf,
                            private ::Varn::Kiva::Engine::Vfx::IVfxObject::IEffectListener {
public:
    enum State : std::uint8_t { kLoad = 0, kStart = 1, kPlaying = 2, kUnload = 3, kRestart = 4 };
    static constexpr std::uint8_t kFlagReady = 1, kFlagPlaying = 2, kFlagTimeLimit = 4;
    // Ten seconds of frame time.
    static constexpr std::int32_t kDefaultTimeLimit = 10 * 300000;

    VeffbinPlayer();
    ~VeffbinPlayer() override;

    // False while not ready.
    bool Play(std::int32_t start);
    bool PlayFromStart() override { return Play(start_); }
    void Update(std::int32_t frameTime) override;
    // Where a status line goes; null: the debug text manager, when there is one.
    std::int32_t DrawStatus(std::int32_t x, std::int32_t y, StatusPrinter print = nullptr) const override;

    std::uint32_t GetKind() const override { return 0; }

    // The set first: the packages of the tree release their entries into it when they go.
    PackageResourceSet resources;
    PackageNode root;
    std::int32_t timeLimit = kDefaultTimeLimit;
    std::uint8_t flags = 0;

    std::uint8_t GetState() const { return state_; }
    bool IsPlaying() const { return (flags & kFlagPlaying) != 0; }
    BaseUpdatableEffect* GetEffect() const { return effect_; }
    std::int32_t GetTotal() const { return std::int32_t(root.packages.size()) + root.furtherCount; }
    const PackageCursor& GetCursor() const { return cursor_; }

private:
    void OnEffectReleased(BaseUpdatableEffect* effect, std::uint32_t code) override;
    void OnEffectStarted(BaseUpdatableEffect*) override {}
    void OnEffectEnded(BaseUpdatableEffect* effect) override;

    PackageCursor cursor_;
    BaseUpdatableEffect* effect_ = nullptr;
    std::int32_t start_ = 0;
    std::int32_t elapsed_ = 0;
    std::uint8_t state_ = kLoad;
};

// A player over a folder: every folder a tree node (children in name order), every "*.pkl"
// file of a folder one package, the folder itself the paths' root (no sub-folder, no
// prefixes), the default time limit, ready. Null when the folder cannot be listed.
std::unique_ptr<VeffbinPlayer> CreateVeffbinPlayerFromFolder(const char* folder);

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Debug
