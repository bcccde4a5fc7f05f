// A whole save slot file ("qorvex-NN.dat": the 528-byte header, then the enciphered save
// image) from a plain text, for the demo data, the tests and "vireo-pack saveslot". The
// layouts are src/app/common/main/SaveFileFormat.txt and src/util/lib_gf/SaveImageFormat.txt;
// the key is the save digest the game builds at start-up: the MD5 of each section's name,
// version and size (big-endian) in order, then the bytes of the resident data file, whose
// first 8 bytes (big-endian) are the key's two words. One item a line ('#' starts a comment,
// blank lines are skipped):
//   format <0..255>                    the header's format byte (13 unless given)
//   icon <index>                       the header's icon id 0x4008002320 + 16 x index (0 unless given)
//   description <text>                 the header's description (the play time "HHH:MM:SS")
//   section <name> <version> <revision> <size> zero|file <path>
//                                      one section, in the game's registration order: its
//                                      area of size bytes, zeros or the file's bytes (a file
//                                      longer than size is refused; a shorter one is padded)
//   partyman <field> <value...>        a field of the "db_partyman" section (listed before):
//                                      zone <id>, money <n>, playtime <seconds>,
//                                      worldtime <ticks>, position <x y z w>, direction <x y z w>
//   menu <field> <values...>           a field of the "Menu" section (listed before):
//                                      clip <category> <sort id> [read] (obtained, and read),
//                                      monster <index> <64-bit record>, viewed <index>,
//                                      unlocked <menu bit 0..255>,
//                                      archive <shown word> <seen word>, tutorials <seen word>
//   battlescore <situation> <difficulty> <points> <seconds> <rank>
//                                      a stored best score of "db_bt_result" (listed before),
//                                      kept in key order; a key given twice is refused
// Names are at most 15 characters; numbers are decimal or 0x hex. Refused with the line in
// the message: an unknown item, a missing or extra column, a value out of range, a name
// given twice, a partyman field before its section.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

// residentFile: the bytes the digest ends with (the resident data sheet package as stored).
bool buildSaveSlot(const std::string& text, const std::vector<std::uint8_t>& residentFile,
                   std::vector<std::uint8_t>* out, std::string* error);

}  // namespace vireo::pack
