// The host's answer to the engine's questions about resource packs (cutscene and layout
// packs): queue a pack load or unload by path, and ask whether a requested pack has arrived.
#pragma once

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IInquiryPackResource {
public:
    // Queues the load; false when it could not be queued.
    virtual bool RequestPack(const char* path) = 0;
    virtual void ReleasePack(const char* path) = 0;
    // True once no load requested for the path is still waiting.
    virtual bool IsPackLoaded(const char* path) = 0;
    virtual ~IInquiryPackResource() = default;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
