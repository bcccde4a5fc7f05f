// The layout tool link as the listeners see it. The sound layout manager owns the link and
// implements this; without one nothing is sent.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

class IToolLink {
public:
    virtual ~IToolLink() = default;
    virtual bool IsLinkActive() const = 0;
    // False: every multi-byte field of a record goes big-endian, both ways.
    virtual bool IsLinkLittleEndian() const = 0;
    // The bytes are copied before the call returns.
    virtual void SendLinkMessage(const std::uint8_t* data, std::uint32_t size) = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
