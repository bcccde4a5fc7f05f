/*
 * Looks up scene-graph resources by kind and name for the effects engine, and keeps the lists that
 * the search uses. Chained references and listeners are raw, borrowed pointers, while held nodes
 * and the root node are counted references. Release notices keep the chain valid: this object
 * listens to each reference it chains, and tells its own listeners when it is destroyed itself.
 * The effects-side find converts its arguments, runs the same search and returns the node's
 * runtime resource.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;

KivaResourceReference::KivaResourceReference(bool fixed) : fixed_(fixed) {}

KivaResourceReference::~KivaResourceReference() {
    // Set before any listener runs, so a release notice arriving during teardown leaves chained_
    // alone.
    destroying_ = true;
    // Iterates over a copy, because a listener may call RemoveListener from its callback and so
    // change listeners_ during the loop.
    const std::vector<CS::IReferenceResourceListener*> told = listeners_;
    for (CS::IReferenceResourceListener* listener : told) listener->OnReferenceResourceReleased(this);
    root_.Reset();
    chained_.clear();
    listeners_.clear();
    nodes_.clear();
}

bool KivaResourceReference::CreateRootNode() {
    ResourceNode* parent = graph_ ? graph_->GetRoot() : nullptr;
    if (!parent) return false;
    auto* node = new (Mem::GetGlobalSpace(), Mem::MakeTag("Kiva.Vfx.Kax")) Sgnode::RootResourceSgnode();
    if (!node) return false;
    // root_ takes its reference before the temporary one for AddChild exists, so the node does not
    // depend on that temporary for its life.
    root_ = node;
    parent->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    return true;
}

void KivaResourceReference::AddChainedReference(CS::IReferenceResource* reference) {
    if (!reference) return;
    chained_.push_back(reference);
    // Listening is what removes the raw pointer from chained_ when the other reference goes;
    // without it the next search would use a dead object.
    reference->AddListener(this);
}

KivaResourceReference::ResourceNode* KivaResourceReference::GetReference(std::int32_t index) {
    // A negative index or one past the end gives null. The sign is tested first, since -1
    // converted to size_t would be a huge number.
    return index >= 0 && std::size_t(index) < nodes_.size() ? nodes_[std::size_t(index)].Get() : nullptr;
}

// The first match wins, so a chained reference hides a node of the same kind and name held here or
// in the graph. Chained references search their own chains in turn, so chains must not form a
// loop: a name that is not found would recurse without end.
KivaResourceReference::ResourceNode* KivaResourceReference::FindResource(std::uint32_t kind, const ::FixedName& name) {
    for (CS::IReferenceResource* reference : chained_)
        if (ResourceNode* found = reference->FindResource(kind, name)) return found;
    for (const auto& node : nodes_)
        if (ResourceNode* found = node->FindResource(&kind, name, false)) return found;
    if (!graph_) return nullptr;
    if (ResourceNode* found = graph_->FindNode(name, kind)) return found;
    ResourceNode* root = graph_->GetRoot();
    // Last resort, when the graph's own lookup has missed: a search starting from the root node.
    return root ? root->FindResource(&kind, name, true) : nullptr;
}

void KivaResourceReference::AddReference(ResourceNode* node, std::int32_t position) {
    if (fixed_ || !node) return;
    // Out-of-range positions are clamped: with three nodes held, -5 inserts at the front and 99
    // appends. The same node may be inserted more than once.
    const std::size_t at = std::clamp<std::int64_t>(position, 0, std::int64_t(nodes_.size()));
    nodes_.insert(nodes_.begin() + std::ptrdiff_t(at), SG::ReferencePtr<ResourceNode>(node));
}

void KivaResourceReference::RemoveReference(ResourceNode* node) {
    if (fixed_ || !node) return;
    // Drops every entry for the node, including repeated ones, and the references they held.
    std::erase_if(nodes_, [node](const SG::ReferencePtr<ResourceNode>& held) { return held.Get() == node; });
}

bool KivaResourceReference::AddListener(CS::IReferenceResourceListener* listener) {
    // A listener is kept once however often it is added, so a single RemoveListener is enough. The
    // result is true either way.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
    return true;
}

bool KivaResourceReference::RemoveListener(CS::IReferenceResourceListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
    // True also when the listener was not registered, so the result does not tell whether anything
    // was removed.
    return true;
}

void KivaResourceReference::OnReferenceResourceReleased(CS::IReferenceResource* resource) {
    if (destroying_) return;
    // Removes all entries for the released reference, which covers one that was chained twice.
    std::erase(chained_, resource);
}

IV::IResource* KivaResourceReference::FindResource(std::uint32_t type, const void* id) {
    if (!id) return nullptr;
    ::FixedName name{};
    // Always reads kSize bytes, wherever the name ends, so id must point to a full fixed-size name
    // and not to a shorter string.
    std::memcpy(name.chars, id, ::FixedName::kSize);
    // The FixedName argument selects the node search above rather than this overload. A node of
    // another class fails the cast and counts as not found.
    auto* node = SG::DownCast<Sgnode::BaseResourceSgnode>(FindResource(type, name));
    return node ? node->GetRuntimeResource() : nullptr;
}

// The effects engine never asks these of the bridge's reference.
void KivaResourceReference::AddReferenceObserver(IV::IResourceReferenceObserver*) { Io::StopProgram(nullptr, false); }
void KivaResourceReference::RemoveReferenceObserver(IV::IResourceReferenceObserver*) {
    Io::StopProgram(nullptr, false);
}
void KivaResourceReference::ReservedOperation4(void*, void*, void*, void*) { Io::StopProgram(nullptr, false); }
void KivaResourceReference::ReservedOperation5(void*) { Io::StopProgram(nullptr, false); }
void KivaResourceReference::ReservedOperation6(void*) { Io::StopProgram(nullptr, false); }
void* KivaResourceReference::ReservedOperation7(void*) { Io::StopProgram(nullptr, false); }
void KivaResourceReference::ReservedOperation8(void*, void*) { Io::StopProgram(nullptr, false); }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource
