// The ring of deferred render commands: work queued during the frame (by the render thread
// itself, before the device may be touched) and run in order once per frame, before the draw
// rows, by FlushDeferredCommands. The ring holds kDeferredCommands entries, one of which stays
// empty to tell a full ring from an empty one. Render thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

constexpr std::uint32_t kDeferredCommands = 128;

using DeferredCommand = void (*)(void* argument);

// Off by default: while off, queued commands wait in the ring and the flush runs none.
void SetDeferredCommandsEnabled(bool on);
bool DeferredCommandsEnabled();
// False (nothing queued) for a null command or a full ring.
bool QueueDeferredCommand(DeferredCommand command, void* argument);
std::uint32_t DeferredReadIndex();
std::uint32_t DeferredWriteIndex();
// Runs after every flush (null: none).
void SetPostFlushStep(void (*step)());

// Runs the queued commands from the read index to the write index (the index advancing as
// (index + 1) & 127), stamps the frame time, then, when at least one command ran and the
// device has a timestamp query, issues it and polls it until it answers (or the device is
// lost or refuses), and runs the post-flush step.
void FlushDeferredCommands();
// The performance-counter tick of the last flush; 0 before the first.
std::uint64_t GetDeferredFlushTime();
// Empties the ring, turns it off and forgets the post-flush step (Finalize).
void ResetDeferredCommands();

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
