// Assembles track command streams for tests from text, one command per line:
//   Version version=11
//   SelectAudio bank=1 index=0        (or table=3,4,5 for a random reference)
//   top:                              (a label: @top is its position)
//   Wait ms=500                       (ms=2.5 writes an f32, for the float-wait mode)
//   SkipIf condition=1 distance=@end  (a distance to a label counts from after the operands)
//   VolumeCurve points=0:0,65535:65535
//   SpeakerCurves curve=0:0,65535:65535 curve=0:65535
//   Id id=11                          (an id alone)     Raw bytes=01,ff   (raw bytes)
// Operands are named as in the command table of the .cpp; missing ones are 0. A mistake in
// the text throws std::invalid_argument naming the line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tracktest {

std::vector<std::uint8_t> Assemble(const std::string& text);

// Every command name with its id, in id order (ids 11 has none).
struct CommandName {
    const char* name;
    std::uint16_t id;
};
std::vector<CommandName> CommandNames();

}  // namespace tracktest
