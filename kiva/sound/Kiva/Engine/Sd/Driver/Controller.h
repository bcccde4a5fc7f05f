// The value handles the driver hands to clients. An empty handle (id or index 0 / -1, no
// object) answers fixed defaults and changes nothing. Only what the driver itself fills is
// here; the operations on sounds, banks, buses, reverbs and effects come with those objects.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class SoundPage;
class IEffect;

// A playing or placed sound: id 0 is empty; negative ids (top bit set) are placed sounds.
struct SoundController {
    std::int32_t id = 0;
    SoundPage* page = nullptr;
    bool IsEmpty() const { return id == 0; }
    std::int32_t GetId() const { return id; }
};

struct BankController {
    std::uint32_t bankId = 0;
    bool IsEmpty() const { return bankId == 0; }
};

// Bus number 0 is the master bus; -1 is empty.
struct BusController {
    std::int32_t bus = -1;
    bool IsEmpty() const { return bus < 0; }
};

struct ReverbController {
    std::int32_t index = -1;
    bool IsEmpty() const { return index < 0; }
};

struct EffectController {
    IEffect* effect = nullptr;
    bool IsEmpty() const { return effect == nullptr; }
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
