// Writes IK data blocks for tests from a short plain-text description, one record a line:
//   version N
//   joints NAME...              elements NAME...
//   layer                       solver TYPE MAIN [CHAIN...]     (MAIN "-": no name)
//   twist PERCENT               (the last solver's twist ratio byte)
//   constraint KIND FLAGS JOINT [REFERENCE]  (FLAGS in hex; KIND goes to flags bits 24-26;
//                               kinds 3 and 5 write REFERENCE at +16)
// Payload lines add to the last constraint; descriptor sizes are 3: 20, 4: 28, 5: 60, 6: 80,
// 7: 76 bytes, others 16:
//   probe JOINT START LENGTH SOLE X Y Z       kind 7: 28-byte records at +16 and +48 (name
//                                             offset at record +0)
//   footprobe JOINT X Y Z START LENGTH        kind 6: 32-byte records at +16 and +48 (name
//                                             offset at record +8, bytes +0..+7 zero)
//   rootadjust VERSION SPEED                  kind 4: version word at +0 (3 unless given),
//                                             speed at +16, entry array offset at +20
//                                             (from +24 for version 1), count at +24
//   entry FOOT1 FOOT2 [AX AY AZ THRESHOLD TILT]  kind 4: 32-byte entries (16 for version 1,
//                                             names only)
//   lookat V40 V42 V44 V46 V48 V50 V52 V54 TURN ACCEL DECEL   kind 5: the eight s16 limit
//                                             values as stored, then the three time bytes
//   follower FLAGS JOINT REFERENCE MX MY MZ WEIGHT   kind 5: 48-byte records (array offset
//                                             at +32 from its field, count at +36)
//   item JOINT X Y Z            fat JOINT X Y Z
//   preset NAME FIRST COUNT     angles NAME A B C D             point NAME JOINT X Y Z
// "-" as a name writes offset 0. Every offset is counted from its own field; names go last.
// The byte positions of interesting fields are kept so tests can damage them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iktest {

struct IKBlock {
    std::vector<std::uint8_t> bytes;
    // "constraint.N" (descriptor), "entries.N", "followers.N" (its arrays), "preset.N",
    // "layer.N", "name.N" (start of the N-th written name)...
    std::map<std::string, std::uint32_t> at;

    void PutS32(std::uint32_t position, std::int32_t value);
    std::int32_t GetS32(std::uint32_t position) const;
};

IKBlock WriteIKData(const std::string& description);

}  // namespace iktest
