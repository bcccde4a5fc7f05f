/*
 * Stores pointer-sized values as raw bytes in the value slots of links that the base pool creates,
 * finds and prints. A caller starts from a root key, gets a link key from AddValue or FindValue,
 * and passes that key to the get and set methods. Key 0 means no link.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>

#include <cinttypes>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Common::Pool {

std::uint32_t UsIntPool::AddValue(std::uint32_t root, Value value) {
    const std::uint32_t link = CreateLinkKeyTolerant(root);
    // A link of 0 has no value slot, so nothing is written and the 0 goes back to the caller.
    if (link) SetLinkValue(link, value);
    return link;
}

std::uint32_t UsIntPool::FindValue(std::uint32_t root, Value value) const {
    return root ? FindLinkKey(root, &value) : 0;
}

// Value slots follow the 32-bit cells, so they need not be 8-byte aligned.
UsIntPool::Value UsIntPool::GetLinkValue(std::uint32_t link) const {
    Value value = 0;
    std::memcpy(&value, GetValue(link), sizeof value);
    return value;
}

void UsIntPool::SetLinkValue(std::uint32_t link, Value value) { std::memcpy(GetValue(link), &value, sizeof value); }

void UsIntPool::DebugPrint() const { DebugPrint_("[UsIntPool] debug print. -----------"); }

void UsIntPool::PrintLinkLine_(std::uint32_t n, std::uint32_t link) const {
    // Values may be addresses: printed whole.
    Io::Printer::GetInstance()->PrintDebug("%d.\t\tlinkkey(x%08x), value(x%08" PRIxPTR ")", n, link,
                                           GetLinkValue(link));
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Pool
