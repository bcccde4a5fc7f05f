// The sound layer's door to the driver's banks: resources and groups add and remove their data
// through it and ask whether a bank is still in use; streams become driver stream banks bound
// to one of the service's stream readers.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::sound {
class StreamReader;
}

namespace vireo::sound::driver {

class IBankService {
public:
    virtual ~IBankService() = default;
    // The driver's bank id of the data (a loaded sound file's block), also into *outId; 0 on failure.
    virtual std::uint32_t addData(std::uint32_t* outId, Varn::Kiva::Engine::Memory::Alternative::IHandle* data) = 0;
    // "success" or "fail", also into *outcome.
    virtual FixedName removeData(FixedName* outcome, std::uint32_t dataId) = 0;
    // The stream bank id, also into *outId; 0 on failure.
    virtual std::uint32_t createStreamBank(std::uint32_t* outId, const FixedName& name, bool bigBuffer) = 0;
    virtual bool isInUse(std::uint32_t dataId) = 0;
    // The stream reader bound to that bank, or null.
    virtual StreamReader* findReader(std::uint32_t dataId) = 0;
};

}  // namespace vireo::sound::driver
