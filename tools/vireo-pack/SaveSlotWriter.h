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
//                                      longer than size is refused; a shorter one is padded).
//                                      A text without section lines has this build's own
//                                      sections (gameSaveSections), each at zeros.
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

#include <util/lib_gf/SaveCipher.h>

namespace vireo::pack {

// residentFile: the bytes the digest ends with (the resident data sheet package as stored).
bool buildSaveSlot(const std::string& text, const std::vector<std::uint8_t>& residentFile,
                   std::vector<std::uint8_t>* out, std::string* error);

// One section of the save image as the game registers it.
struct SaveSectionLayout {
    const char* name;
    std::uint32_t version, revision, size;
};
// The sections this build's game registers, in its order (its log lists them as "[SaveData]
// digest section ..." at start-up): the layout of every slot it writes and reads. The demo's
// saved game is made of it, and the game's Continue of that slot holds it to the game's own.
const std::vector<SaveSectionLayout>& gameSaveSections();
// The bytes of a save image of that layout (its trailer included), and its key with the
// resident file ending the digest.
std::size_t gameSaveImageSize();
Gf::SaveCipherKey gameSaveKey(const std::vector<std::uint8_t>& residentFile);

// Why a slot file cannot be a save of this build, as the game reads one, or empty: the header
// (format 13 at most, the description terminated), the length of the header and the image of
// gameSaveSections, the image deciphered with the key of that layout and residentFile (the
// digest's last bytes; empty as the game has it when the file is missing), its trailer's
// length and checksum, and its section headers those of the layout in order.
std::string checkSaveSlot(const std::uint8_t* file, std::size_t size, const std::vector<std::uint8_t>& residentFile);

}  // namespace vireo::pack
