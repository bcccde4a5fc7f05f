// Arbitrary bytes as a sound bank: once the bank layout's check takes them, every Ogg Vorbis
// audio entry is decoded whole as the data-folder check does it.
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>

#include <cstring>

#include "AudioCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Qzb = ::Varn::Kiva::Engine::Sd::Driver::Qzb;
    if (size < Qzb::kFileHeaderSize || std::memcmp(data, "VRKTHXQF", 8) != 0) return 0;
    const std::uint32_t version = Qzb::U32(data + Qzb::kVersionAt);
    if (version < 1 || version > 3 || Qzb::Check(data, size) != nullptr) return 0;
    vireo::pack::checkOggAudio(data, size);
    return 0;
}
