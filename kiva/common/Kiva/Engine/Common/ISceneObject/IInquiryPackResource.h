// The application's pack-resource loader as the layout engine sees it: requests, releases
// and readiness of named packs (at most 15 characters of the name count). The owner word is
// the requester's and may be ignored. Called from the frame thread; loading runs elsewhere.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IInquiryPackResource {
public:
    // Starts loading the named pack; false when the request was not accepted.
    virtual bool RequestResource(const char* name, std::uintptr_t owner) = 0;
    virtual void ReleaseResource(const char* name, std::uintptr_t owner) = 0;
    virtual bool IsResourceReady(const char* name, std::uintptr_t owner) = 0;
    virtual ~IInquiryPackResource() = default;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
