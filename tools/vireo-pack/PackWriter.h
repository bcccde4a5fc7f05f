// Writes file lists and image archives in the form FileListFormat.txt describes (plain
// lists only), for vireo-pack and for tests that need archives. Host-side tool code:
// failures return false with a message for the user.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

enum class Storage { Plain, Zlib };

struct PackEntry {
    std::uint64_t id = 0;
    Storage storage = Storage::Plain;
    std::vector<std::uint8_t> data;
    std::string path;  // stored path text, relative to the data folder
};

struct PackImage {
    std::vector<std::uint8_t> list;
    std::vector<std::uint8_t> image;
};

// One zlib stream of the bytes, as the tool stores a zlib entry.
std::vector<std::uint8_t> compressEntry(const std::uint8_t* bytes, std::size_t size);

// Sorts the entries by key and lays out the archive and its list. Refuses ids of 0 or at or
// above 2^40, repeated ids, unsafe or over-long paths, paths with ':' and a list that the
// readers would take for an enciphered one. A zlib entry whose stream is exactly as long as
// its data is stored plainly (the readers tell the two apart by the sizes).
bool buildPack(std::vector<PackEntry> entries, PackImage* out, std::string* error);

// The game's file id of "kind:NAME[:number[:suffix]]" (the file-id composer's own rule);
// false with a message when the text has another shape or names no id.
bool composeManifestId(const std::string& text, std::uint64_t* id, std::string* error);

// Reads "<id> <source path> <plain|zlib> [stored path text]" lines, the id in hexadecimal
// or as kind:NAME[:number[:suffix]] ('#' comments and
// blank lines skipped). Source paths are relative to the manifest's folder; without a
// stored path the source path is used when it is a safe data name, else its file name.
bool readManifest(const std::string& manifestPath, std::vector<PackEntry>* entries, std::string* error);

// One output of a command: its path and its bytes (borrowed).
struct OutputFile {
    std::string path;
    const std::vector<std::uint8_t>* bytes;
};
// Writes each file beside its path and moves them all into place only once every one is
// whole: a failed write leaves neither a partial output nor a changed old file. false with
// "cannot write PATH" in error.
bool writeFilesWhole(const std::vector<OutputFile>& files, std::string* error);

// The whole file; false for a folder, a missing file or one that cannot be read.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>* out);

// The list and image of a pair: "sys/filelist<area>.<platform>.bin" and
// "sys/vireo_img<area>.<platform>.bin" for pair "", "sys/filelist2..." and
// "sys/vireo_img2..." for pair "2", "sys/filelist_scr..." and "sys/vireo_scr..." for "scr".
std::string listFileName(const std::string& area, const std::string& platform, const std::string& pair = "");
std::string imageFileName(const std::string& area, const std::string& platform, const std::string& pair = "");
// False for a pair name other than "", "2" and "scr".
bool isPairName(const std::string& pair);

// Writes both files of the pair under dataFolder (sys/ is created).
bool writePack(const std::string& dataFolder, const std::string& area, const std::string& platform,
               const PackImage& pack, std::string* error, const std::string& pair = "");
// Writes only the list, to path (a list without image, placed in an archive by id).
bool writeListOnly(const std::string& path, const PackImage& pack, std::string* error);
// Writes the list and the image under any names (the image's folders are created): for
// packages whose list travels inside another archive by id.
bool writeNamedPack(const std::string& listPath, const std::string& imagePath, const PackImage& pack,
                    std::string* error);

}  // namespace vireo::pack
