// A schedule's resources as its clips ask for them: local resource ids (name and type code
// from the binary's id table), lookups through the clip's resource listener and then the
// schedule's reference resource, and data packs loaded through the host's pack service.
// Invalid ids and missing packs are reported and answer nothing. Nothing here is owned;
// everything must outlive the reference. Scheduler thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IInquiryPackResource;
class IReferenceResource;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Cut::Plugins {
class ICutResourceListener;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ScheduleBinary;
class SchedulerParameter;

class ResourceReference {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using IReferenceResource = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
    using IInquiryPackResource = ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;
    using ICutResourceListener = ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener;

    ResourceReference(const ScheduleBinary* binary, ResourceNode* node, IReferenceResource* reference,
                      IInquiryPackResource* packs)
        : binary_(binary), node_(node), reference_(reference), packs_(packs) {}
    virtual ~ResourceReference() = default;

    virtual ResourceNode* FindResource(ICutResourceListener* listener, std::int32_t localId);
    virtual ResourceNode* FindResourceByName(ICutResourceListener* listener, const ::FixedName& name,
                                             std::uint32_t typeCode);
    // The 16-byte name of a local id, or null (reported).
    virtual const std::uint8_t* GetResourceName(std::int32_t localId);
    virtual void CopyResourceName(::FixedName& out, std::int32_t localId);  // all zero when invalid
    virtual std::uint32_t GetResourceType(std::int32_t localId);             // 0 when invalid
    // False without asking the pack service when the pack does not exist.
    virtual bool LoadDataPack(std::int32_t packId);
    virtual bool IsDataPackLoaded(std::int32_t packId);
    virtual bool UnloadDataPack(std::int32_t packId);
    virtual ResourceNode* GetResourceNode() { return node_; }
    // What a sub-schedule's factory takes over from its parent.
    IReferenceResource* GetReferenceResource() const { return reference_; }
    IInquiryPackResource* GetPackInquiry() const { return packs_; }
    // The player's shared parameter (world, graph, inquiry); null for schedules made elsewhere.
    void SetSchedulerParameter(SchedulerParameter* parameter) { parameter_ = parameter; }
    SchedulerParameter* GetSchedulerParameter() const { return parameter_; }

    // The pack record (step, name offset, name area, id), or null (reported).
    const std::uint8_t* FindDataPack(std::int32_t packId) const;
    // Copies the pack's name (truncated to size - 1); false without such a pack.
    bool GetDataPackName(std::int32_t packId, char* out, std::size_t size) const;

private:
    const char* PackName(std::int32_t packId) const;

    const ScheduleBinary* binary_;
    ResourceNode* node_;
    IReferenceResource* reference_;
    IInquiryPackResource* packs_;
    SchedulerParameter* parameter_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
