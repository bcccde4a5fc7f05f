/*
 * Turns a folder tree of package lists into a queue of effects and runs it as a state machine,
 * with Update as its clock. The cursor names the current Pkl, which parses its list once and takes
 * uses of entries shared through the resource set; the entry of its last file supplies the effect.
 * While an effect plays, the player waits for OnEffectReleased, which clears effect_ and lets the
 * next Update unload. Uses taken in CreateResources go back in ReleaseResources, and an entry is
 * deleted when its count reaches 0.
 */
#include <Kiva/Engine/KivaVfx/Kax/Debug/VeffbinPlayer.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Vfx/Common/EffectFile.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <plat/fs/Folder.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Debug {

namespace {

namespace Vfx = ::Varn::Kiva::Engine::Vfx;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;

Io::Printer* Out() { return Io::Printer::GetInstance(); }

constexpr char kEntryMark[] = "#file,";
// Offsets from the '#' of an entry such as #file,"0123456789abcdef","veff","a.*.veff": the id
// fills 7 to 22, the type 26 to 29, and the path starts at 33. The characters between the fields
// are not checked. The search goes on at 23, just past the id, so an id that contains the mark
// does not start an entry.
constexpr std::size_t kIdAt = 7, kTypeAt = 26, kPathAt = 33, kResumeAfter = 23;
constexpr std::size_t kMaxPathLength = 511;

std::uint32_t PackType(const char* t) {
    // The casts to uint8_t keep a char above 0x7F from being sign-extended over the other bytes.
    // "veff" gives 0x76656666.
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}

bool KnownType(std::uint32_t type) {
    return type == IV::kResourceTypeVeff || type == IV::kResourceTypeVmdl || type == IV::kResourceTypeVtex;
}

// Keeps all 16 bytes, zeros included, so ids that differ only after a zero stay different keys.
std::string IdKey(const std::uint8_t* id) { return std::string(reinterpret_cast<const char*>(id), 16); }

// For messages only: cuts the id at its first zero. An id without one keeps all 16 characters, as
// the string adds its own terminator.
std::string IdText(const std::uint8_t* id) {
    std::string s(reinterpret_cast<const char*>(id), 16);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Reads a whole file; false when it cannot be opened or read.
bool ReadFile(const char* path, std::vector<char>& out, std::uint32_t* size) {
    Io::EffectFile file;
    if (!file.Open(path, "rb")) return false;
    *size = file.GetSize();
    // The extra zero byte keeps the buffer non-empty even for a file of size 0, which skips the
    // read and counts as success; a caller that needs content must check the size itself.
    out.assign(std::size_t(*size) + 1, '\0');
    const std::int32_t read = *size ? file.Read(out.data(), *size) : 0;
    file.Close();
    return read == std::int32_t(*size);
}

}  // namespace

// ---- Package lists ----

std::vector<PklFile> ParsePackageList(const char* text, std::size_t length, const char* listPath, const char* root,
                                      const char* subFolder, const std::vector<std::string>& prefixes) {
    std::vector<PklFile> files;
    const std::string_view all(text ? text : "", text ? length : 0);
    const char* list = listPath ? listPath : "";
    for (std::size_t hit = all.find(kEntryMark); hit != std::string_view::npos;
         hit = all.find(kEntryMark, hit + kResumeAfter)) {
        // With 33 characters left, the fixed copies of id and type below stay inside the text,
        // which need not end in a zero.
        if (all.size() - hit < kPathAt) {
            Out()->Print(2, "[Pkl] %s: entry at %zu is cut short; skipped", list, hit);
            continue;
        }
        PklFile f;
        std::memcpy(f.id, all.data() + hit + kIdAt, 16);
        f.type = PackType(all.data() + hit + kTypeAt);
        const std::size_t quote = all.find('"', hit + kPathAt);
        if (quote == std::string_view::npos) {
            Out()->Print(2, "[Pkl] %s: entry at %zu has no closing quote; skipped", list, hit);
            continue;
        }
        std::string path(all.substr(hit + kPathAt, quote - (hit + kPathAt)));
        const std::size_t star = path.find(".*.");
        if (star == std::string::npos) {
            Out()->Print(2, "[Pkl] %s: entry at %zu has no \".*.\"; skipped", list, hit);
            continue;
        }
        if (!KnownType(f.type)) {
            Out()->Print(2, "[Pkl] %s: entry at %zu has an unknown type; skipped", list, hit);
            continue;
        }
        path.replace(star, 3, ".ps3.");
        // Runs before the prefix search, so a prefix must be written with forward slashes to
        // match. With the prefix "data/", "c:\data\fx\a.*.veff" ends up as "fx/a.ps3.veff".
        std::replace(path.begin(), path.end(), '\\', '/');
        for (const std::string& prefix : prefixes) {
            if (prefix.empty()) continue;
            const std::size_t at = path.rfind(prefix);
            if (at == std::string::npos) continue;
            path.erase(0, at + prefix.size());
            break;
        }
        if (root && *root) {
            char joined[kMaxPathLength + 1];
            // No slash is put between subFolder and path, so a non-empty subFolder has to bring
            // its own. Root "vfx", no subFolder and "a/b.ps3.veff" give "vfx/a/b.ps3.veff". A
            // longer result is cut to fit; without a root the path keeps its full length.
            std::snprintf(joined, sizeof joined, "%s/%s%s", root, subFolder ? subFolder : "", path.c_str());
            path = joined;
            std::replace(path.begin(), path.end(), '\\', '/');
        }
        f.path = std::move(path);
        files.push_back(std::move(f));
    }
    return files;
}

bool Pkl::Parse_() {
    if (parsed_) return true;
    Io::EffectFile file;
    if (!file.Open(path_.c_str(), "rb")) return false;
    const std::uint32_t size = file.GetSize();
    // The sum is made in 64 bits, so a size of 0xFFFFFFFF cannot wrap to 0 and pass. With the
    // default capacity of 65536 the largest list taken is 65534 bytes.
    if (std::uint64_t(size) + 1 >= set_->textCapacity) {
        Out()->Print(2, "[Pkl] %s: list of %u bytes is larger than the text buffer", path_.c_str(), size);
        return false;
    }
    std::vector<char> text(std::size_t(size) + 1, '\0');
    const std::int32_t read = size ? file.Read(text.data(), size) : 0;
    file.Close();
    if (read != std::int32_t(size)) return false;
    files_ = ParsePackageList(text.data(), size, path_.c_str(), set_->root.c_str(), set_->subFolder.c_str(),
                              set_->prefixes);
    // Set only on success, so a list that could not be read is tried again at the next
    // CreateResources.
    parsed_ = true;
    return true;
}

// Entries are taken in list order, so the files listed before the effect are already in the set
// when the effect's node is loaded with the set as its finder. The hasEntries_ check keeps a
// second call from taking the uses twice.
bool Pkl::CreateResources() {
    Out()->Print(4, "[Pkl] create resource.");
    if (hasEntries_) return true;
    if (!Parse_()) return false;
    if (files_.empty()) return true;
    entries_.clear();
    for (const PklFile& f : files_) {
        PackageEntry* entry = set_->FindEntry(f.type, f.id);
        if (!entry) entry = set_->GetOrCreateEntry(f.path, f.type, f.id, false);
        // One use per listed file: a file listed twice appears twice in entries_ and holds two
        // uses, which ReleaseResources gives back one by one.
        entry->AddUse();
        entries_.push_back(entry);
    }
    hasEntries_ = true;
    return true;
}

bool Pkl::ReleaseResources() {
    if (!hasEntries_) return true;
    // Backwards, so the effect, listed last, goes before the files it was loaded with. files_
    // stays, so the package can be loaded again without reading its list.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        (*it)->ReleaseUse();
        if ((*it)->GetUseCount() == 0) set_->FreeEntry(*it);
    }
    entries_.clear();
    hasEntries_ = false;
    return true;
}

Vfx::Kax::ExResource::ExEffectResource* Pkl::GetEffectResource() const {
    if (files_.empty()) return nullptr;
    // entries_ runs parallel to files_, so both back() calls mean the same file. Without entries,
    // or with another type last, node stays null and the check below answers for it.
    ResourceNode* node = hasEntries_ && files_.back().type == IV::kResourceTypeVeff ? entries_.back()->GetNode() : nullptr;
    auto* effects = SG::DownCast<Sgnode::EffectResourceSgnode>(node);
    if (!effects || !effects->GetRuntimeResource()) {
        Out()->Print(1, "[Pkl] non sgnode.");
        return nullptr;
    }
    return static_cast<Vfx::Kax::ExResource::ExEffectResource*>(effects->GetRuntimeResource());
}

// ---- Entries and the set ----

PackageEntry::PackageEntry(PackageResourceSet* set, std::string path, std::uint32_t type, const std::uint8_t* id)
    : set_(set), path_(std::move(path)), type_(type) {
    std::memcpy(id_, id, 16);
    Out()->Print(4, "[Resource] construct. %s. file(%s).", IdText(id_).c_str(), path_.c_str());
}

// The header only forward-declares ResourceNode; the reference in node_ is dropped here, where the
// node headers are included.
PackageEntry::~PackageEntry() = default;

bool PackageEntry::Load() {
    if (loaded_) return true;
    std::vector<char> data;
    std::uint32_t size = 0;
    // An empty file is no resource: the nodes take no empty data.
    if (!ReadFile(path_.c_str(), data, &size) || size == 0) {
        Out()->Print(2, "load file error.");
        return false;
    }
    Sgnode::BaseResourceSgnode* node = nullptr;
    const auto tag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Vfx.Kax");
    switch (type_) {
    case IV::kResourceTypeVeff: node = new (tag) Sgnode::EffectResourceSgnode(); break;
    case IV::kResourceTypeVmdl: node = new (tag) Sgnode::ModelResourceSgnode(); break;
    case IV::kResourceTypeVtex: node = new (tag) Sgnode::TextureResourceSgnode(); break;
    // Not reached from a parsed list, since ParsePackageList leaves out other types.
    default: Io::StopProgram("[Resource] unknown resource type");
    }
    if (!node) return false;
    // The entry takes its reference before the node is filled. The file's bytes live in the local
    // vector and are gone once Load returns.
    node_ = SG::ReferencePtr<ResourceNode>(node);
    node->InitializeFromData(data.data(), size, set_);
    if (node->GetRuntimeResource()) node->GetRuntimeResource()->Build();
    loaded_ = true;
    return true;
}

void PackageEntry::AddUse() {
    // Tested before the increment: a wrap to 0 would make an entry in use look free to
    // ReleaseResources.
    if (uses_ == 0xFFFFFFFFu) Io::StopProgram("[Resource] use count over.");
    ++uses_;
}

// Only counts down; the caller must look at the count and call FreeEntry at 0.
void PackageEntry::ReleaseUse() {
    if (uses_ == 0) Io::StopProgram("[Resource] use count under.");
    --uses_;
}

PackageEntry* PackageResourceSet::FindEntry(std::uint32_t type, const std::uint8_t* id) const {
    auto it = entries_.find({IdKey(id), type});
    return it == entries_.end() ? nullptr : it->second.get();
}

// The path matters only when the entry is made: a later package with the same {id, type} but
// another path shares the file loaded first. The result is not null even when loading fails; the
// entry then stays without a node and is not loaded again while it remains in the set.
PackageEntry* PackageResourceSet::GetOrCreateEntry(const std::string& path, std::uint32_t type,
                                                   const std::uint8_t* id, bool addUse) {
    if (PackageEntry* found = FindEntry(type, id)) {
        if (addUse) found->AddUse();
        return found;
    }
    auto entry = std::make_unique<PackageEntry>(this, path, type, id);
    Out()->Print(4, "[VeffbinPlayer] create resource. x%08" PRIxPTR, reinterpret_cast<std::uintptr_t>(entry.get()));
    entry->Load();
    if (addUse) entry->AddUse();
    PackageEntry* made = entry.get();
    // Added after Load, so a node that searches the set while loading does not meet its own entry.
    entries_[{IdKey(id), type}] = std::move(entry);
    return made;
}

void PackageResourceSet::FreeEntry(PackageEntry* entry) {
    if (!entry) return;
    if (entry->GetUseCount() != 0) Io::StopProgram("[VeffbinPlayer] delete resource in use.");
    Out()->Print(4, "[VeffbinPlayer] delete resource. x%08" PRIxPTR, reinterpret_cast<std::uintptr_t>(entry));
    // The key is built from copies of id and type, because erase deletes the entry that holds
    // them.
    entries_.erase({IdKey(entry->GetId()), entry->GetType()});
}

ResourceNode* PackageResourceSet::FindResource(std::uint32_t kind, const ::FixedName& name) {
    for (const auto& [key, entry] : entries_) {
        if (key.second != kind || !entry->GetNode()) continue;
        // Compares as text of at most 16 characters, so bytes after a zero do not count here,
        // whereas FindEntry compares all 16. If several ids match, the first in key order wins;
        // entries whose load failed are passed over.
        if (std::strncmp(key.first.data(), name.chars, 16) == 0) return entry->GetNode();
    }
    return nullptr;
}

// ---- The cursor ----

bool PackageCursor::Reset() {
    node_ = root_;
    ended_ = noPackage_ = false;
    depth_ = 0;
    visited_ = 1;
    index_ = 0;
    number_ = 0;
    if (!root_) {
        ended_ = noPackage_ = true;
        return false;
    }
    if (!root_->packages.empty()) return true;
    return NextPackage();
}

// Goes down to the first child, else climbs until some ancestor has a next sibling. For a root
// with children A and C, where A holds B, the order is root, A, B, C, with depth_ 0, 1, 2, 1.
// After the last node the climb leaves node_ at the root with ended_ set.
bool PackageCursor::NextNode() {
    if (!node_ || ended_) return false;
    if (!node_->children.empty()) {
        node_ = node_->children.front().get();
        ++depth_, ++visited_;
        return true;
    }
    for (;;) {
        PackageNode* parent = node_->parent;
        if (!parent) {
            ended_ = true;
            return false;
        }
        // A node does not store its place among its siblings, so it is searched for by address.
        std::size_t at = 0;
        while (at < parent->children.size() && parent->children[at].get() != node_) ++at;
        if (at == parent->children.size()) Io::StopProgram("[VeffbinPlayer] node missing from its parent");
        if (at + 1 < parent->children.size()) {
            node_ = parent->children[at + 1].get();
            ++visited_;
            return true;
        }
        --depth_;
        node_ = parent;
    }
}

bool PackageCursor::NextPackage() {
    if (!node_ || noPackage_) return false;
    ++index_;
    if (index_ < std::int32_t(node_->packages.size())) {
        ++number_;
        return true;
    }
    index_ = 0;
    // Nodes without packages are stepped over. A root with two packages and a child with one give
    // the numbers 0, 1 and 2.
    while (NextNode()) {
        if (!node_->packages.empty()) {
            ++number_;
            return true;
        }
    }
    noPackage_ = true;
    return false;
}

// Moves forward only: a number at or below the current one leaves the cursor where it is, which is
// why the player calls Reset first.
bool PackageCursor::SeekPackage(std::int32_t number) {
    while (number_ < number)
        if (!NextPackage()) return false;
    return !noPackage_;
}

Pkl* PackageCursor::CurrentPackage() const {
    // The noPackage_ test is needed at the end of the walk: node_ is then back at the root with
    // index_ 0, and the root's first package would be returned again.
    if (noPackage_ || !node_ || index_ >= std::int32_t(node_->packages.size())) return nullptr;
    return node_->packages[std::size_t(index_)].get();
}

// ---- The player ----

VeffbinPlayer::VeffbinPlayer() { cursor_.SetRoot(&root); }

// Tells the cursor where the tree is, but it has no current package until Play calls Reset.
VeffbinPlayer::~VeffbinPlayer() {
    // The effect may outlive the player: it must not call back.
    if (effect_) {
        effect_->RemoveListener(this);
        effect_->Release(true);
        effect_ = nullptr;
    }
}

bool VeffbinPlayer::Play(std::int32_t start) {
    if (!(flags & kFlagReady)) return false;
    start_ = start;
    if (IsPlaying() && effect_) {
        Out()->Print(4, "[VeffbinPlayer] play retry.");
        effect_->Release(false);
        // Set after Release, so it also overrides the kUnload that OnEffectReleased would set if
        // it ran inside that call. The cursor stays on the old package, whose resources Update
        // must still release.
        state_ = kRestart;
        return true;
    }
    Out()->Print(4, "[VeffbinPlayer] play.");
    flags |= kFlagPlaying;
    cursor_.Reset();
    // A start past the last package leaves no current package, and the next Update then clears the
    // playing flag.
    cursor_.SeekPackage(start);
    state_ = kLoad;
    return true;
}

void VeffbinPlayer::Update(std::int32_t frameTime) {
    if (!IsPlaying()) return;
    Pkl* package = cursor_.CurrentPackage();
    switch (state_) {
    case kLoad:
        if (!package) {
            flags &= ~kFlagPlaying;
            return;
        }
        Out()->Print(4, "%s", "");
        Out()->Print(4, "[VeffbinPlayer] load. (%d/%d) %s", cursor_.GetNumber() - 1, GetTotal(),
                     package->GetPath().c_str());
        package->CreateResources();
        state_ = kStart;
        [[fallthrough]];
    case kStart: {
        // Each package gets the full time limit for itself.
        elapsed_ = 0;
        flags &= ~kFlagTimeLimit;
        Vfx::Kax::ExResource::ExEffectResource* resource = package ? package->GetEffectResource() : nullptr;
        if (!resource) {
            Out()->Print(1, "[VeffbinPlayer] non exresource.");
            state_ = kUnload;
            return;
        }
        Out()->Print(4, "[VeffbinPlayer] play.");
        BaseUpdatableEffect* effect = resource->CreateDefaultEffect(this);
        if (!effect) {
            Out()->Print(1, "  [VeffbinPlayer] construct IEffect error.");
            state_ = kUnload;
            return;
        }
        // Stored before the listener is added and the effect starts, since both callbacks ignore
        // an effect other than effect_.
        effect_ = effect;
        effect->AddListener(this);
        effect->SetCullingMode(8);
        effect->AddUpdateFlags(1);
        effect->Play();
        state_ = kPlaying;
        return;
    }
    case kPlaying:
        if (!effect_) return;
        elapsed_ += frameTime;
        // Strictly over the limit: with the default 3000000 and a frameTime of 5000, update 600
        // still passes and update 601 releases the effect. The flag keeps later updates from
        // releasing it again while the state waits for OnEffectReleased.
        if (elapsed_ > timeLimit && !(flags & kFlagTimeLimit)) {
            effect_->Release(false);
            flags |= kFlagTimeLimit;
            Out()->Print(2, "[VeffbinPlayer] timeout.");
        }
        return;
    case kUnload:
        Out()->Print(4, "[VeffbinPlayer] unload.");
        // Unloading comes before the next load, so a file shared only with the next package is
        // freed here and read again.
        if (package) package->ReleaseResources();
        if (cursor_.NextPackage()) {
            state_ = kLoad;
            return;
        }
        flags &= ~kFlagPlaying;
        Out()->Print(4, "[VeffbinPlayer] play end.");
        state_ = kLoad;
        return;
    case kRestart:
        // The released effect still uses its resources until the engine deletes it.
        if (effect_) return;
        if (package) package->ReleaseResources();
        cursor_.Reset();
        cursor_.SeekPackage(start_);
        state_ = kLoad;
        return;
    default: return;
    }
}

// Only asks for the release; effect_ and the state change in OnEffectReleased.
void VeffbinPlayer::OnEffectEnded(BaseUpdatableEffect* effect) {
    if (effect == effect_) effect->Release(false);
}

void VeffbinPlayer::OnEffectReleased(BaseUpdatableEffect* effect, std::uint32_t) {
    if (effect != effect_) return;
    effect_ = nullptr;
    // During a restart the state must stay kRestart, so that Update goes back to start_ and not on
    // to the next package.
    if (state_ == kPlaying) state_ = kUnload;
}

// Draws the folder's line and, 16 lower and to the right, the play state with the id of the
// package's last file. At y 100 the two lines stand at 100 and 116, and 132 is returned.
std::int32_t VeffbinPlayer::DrawStatus(std::int32_t x, std::int32_t y, StatusPrinter print) const {
    auto out = [print](const char* text, std::int32_t px, std::int32_t py) {
        if (print) {
            print(text, px, py);
        } else if (auto* debug = ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager::Get()) {
            debug->Print(text, float(px), float(py), 0xFFFFFFFFu);
        }
    };
    char line[160];
    std::snprintf(line, sizeof line, "directory(%s)", root.name.c_str());
    out(line, x, y);
    Pkl* package = cursor_.CurrentPackage();
    if (IsPlaying() && package) {
        if (package->GetFiles().empty()) return y;
        std::snprintf(line, sizeof line, "play(%d/%d), rid(%s)", cursor_.GetNumber(), GetTotal(),
                      IdText(package->GetFiles().back().id).c_str());
    } else {
        std::snprintf(line, sizeof line, "stop(%d)", GetTotal());
    }
    out(line, x + 16, y + 16);
    return y + 32;
}

// ---- From a folder ----

namespace {

// What one folder holds, collected in full before Fill goes into the sub-folders, so listings do
// not nest.
struct Listing {
    std::vector<std::string> folders, lists;
};

bool Visit(const plat::fs::FolderEntry& entry, void* context) {
    auto* listing = static_cast<Listing*>(context);
    const std::string name = entry.name ? entry.name : "";
    if (entry.isFolder) {
        listing->folders.push_back(name);
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pkl") == 0) {
        listing->lists.push_back(name);
    }
    return true;
}

bool Fill(PackageNode& node, const std::string& folder, PackageResourceSet* set) {
    Listing listing;
    if (plat::fs::listFolder(folder.c_str(), &Visit, &listing) < 0) return false;
    // Only the path is stored here; the list itself is opened when the package is loaded.
    for (const std::string& list : listing.lists) node.packages.push_back(std::make_unique<Pkl>(set, folder + "/" + list));
    for (const std::string& name : listing.folders) {
        auto child = std::make_unique<PackageNode>();
        child->parent = &node;
        child->name = name;
        // A sub-folder that cannot be listed is left out with all below it, without failing the
        // rest; only the top folder's failure reaches the caller.
        if (!Fill(*child, folder + "/" + name, set)) continue;
        // Must follow the recursion, which completes the child's own count. One list here, two in
        // a child and three in a grandchild give the child 3 and this node 5, so GetTotal on this
        // node as root is 6.
        node.furtherCount += std::int32_t(child->packages.size()) + child->furtherCount;
        node.children.push_back(std::move(child));
    }
    return true;
}

}  // namespace

std::unique_ptr<VeffbinPlayer> CreateVeffbinPlayerFromFolder(const char* folder) {
    if (!folder) return nullptr;
    // The packages keep a pointer to the player's resources, and the top children one to its root,
    // so the player must stay at this address; handing on the unique_ptr does not move it.
    auto player = std::make_unique<VeffbinPlayer>();
    player->root.name = folder;
    player->resources.root = folder;
    if (!Fill(player->root, folder, &player->resources)) return nullptr;
    player->flags |= VeffbinPlayer::kFlagReady;
    return player;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Debug
