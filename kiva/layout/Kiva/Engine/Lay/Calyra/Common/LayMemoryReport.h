// The layout memory report and the release of the layout's memory binding at shutdown.
// Run them while nobody else allocates from the space (the walk does not lock).
#pragma once

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Lay::Calyra {

// Lists every block of the space still in use at level 2, after the line
// "===Lay Memory Remain Check...": "InUse <start>H-<end>H <size> bytes : Tag <label>" with the
// start behind the block's 16-byte layout header, whole addresses on every build. A space of
// free blocks only prints the first line alone; without a space the second line is
// "[Lay] No Memory Block Exists.".
void ReportLayoutMemory(Memory::Space* space);

// Frees the layout memory space's pools and unbinds its backing space, destroying it when it
// was bound as owned. Nothing is bound afterwards, also when nothing was.
void ReleaseLayoutSpaceObject();

}  // namespace Varn::Kiva::Engine::Lay::Calyra
