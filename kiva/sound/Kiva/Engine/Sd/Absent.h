// Parts of the sound library that this build does not have yet. Each is said once in the
// engine log, the first time an operation needs it; the operation then answers its default.
#pragma once

namespace Varn::Kiva::Engine::Sd {

enum class AbsentPart {
    kSoundContainer,
    kStreamBanks,
    kLayoutManager,
    kCount
};

void NoteAbsent(AbsentPart part);

}  // namespace Varn::Kiva::Engine::Sd
