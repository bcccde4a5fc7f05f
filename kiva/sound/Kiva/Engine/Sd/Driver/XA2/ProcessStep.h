// The shared start of an effect processor's step that works on whole frames in place or
// into a separate buffer: the frame count and flag are carried over; false when there is
// nothing to work on (the input is silent, or the effect is off, in which case the input
// has been copied through, blockAlign bytes a frame).
#pragma once
#include <plat/audio/Processor.h>

#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

inline bool BeginProcessStep(const plat::audio::ProcessBuffer& in, plat::audio::ProcessBuffer& out, bool enabled,
                             std::uint32_t blockAlign) {
    out.validFrames = in.validFrames;
    out.flag = in.flag;
    if (in.flag != plat::audio::BufferFlag::Valid) return false;
    if (enabled) return true;
    if (out.data != in.data) std::memcpy(out.data, in.data, std::size_t(blockAlign) * in.validFrames);
    return false;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
