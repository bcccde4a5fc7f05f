// vireo-pack lipsync TEXT OUT: one lip-sync stream (the layout of
// src/app/common/animation/LipSyncStreamFormat.txt) from a text description, written by the
// writers library's lip-sync writer and read back by the game's stream reader before it is
// written. One item a line ('#' starts a comment):
//   mouthflag <0..255>                     the header's mouth flag (0 without it)
//   record <time> <event>...               a record at time (10 ms units, 0..65535), in order;
//                                          events: "mouth <shape 0..127> <duration 0..255>"
//                                          (duration in 10 ms units) or
//                                          "gesture <code 0..127> <parameter 0..255>"
// Refused, with the file and line and no output file: no record, an unknown line, a number
// out of range, a time before the record ahead of it, and a record of too many events.
//
// A lip-sync pack is an XKQ package of such streams, one entry per voice line, read by the
// game as the lip-sync data of an action pack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo::pack {

int lipSyncCommand(const char* textPath, const char* outPath);
// Why the game's stream reader stops before the stream's last record ("" when it reads every
// record); records counts the records it read.
std::string checkLipSyncStream(const std::uint8_t* data, std::size_t size, std::size_t* records = nullptr);

}  // namespace vireo::pack
