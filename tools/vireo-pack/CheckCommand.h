// vireo-pack check DATADIR: loads every file of a data folder through the game's own
// readers. The file lists of the base, second and script pairs are read as the game reads
// them, each of their entries is loaded by id through the file controller and handed to the
// reader of its kind (sheets and sheet packages mapped, class packs split and their classes
// read, resource packages, text tables, skeletons and nested zone lists parsed); files outside the
// lists are read whole. One line per file on standard output: "<path> <kind> ok" or
// "<path> <kind> FAILED: <why>"; a failing entry of an archive whose reason does not name its
// place is followed by an indented line "  <path>: id <id> in <list> (archive <archive>)".
// Besides each entry's reader, an archive is held to its list (the entries in key order,
// back to back, nothing after them, zeros after each), an entry to its id's category and to
// its list's package area, and a save slot to the length and cipher of this build's saves.
// Returns the exit code: 0 when every file reads, 1 (with the failing files named on
// standard error) otherwise.
#pragma once

namespace vireo::pack {

int checkCommand(const char* dataDir);

}  // namespace vireo::pack
