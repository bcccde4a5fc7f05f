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

// One record of a file list: an id and its entry text ("<sector>:<size>:<stored>:<path>" of an
// image list, or a path alone).
struct ListRecord {
    std::uint64_t id = 0;
    std::string text;
};
// A file list of the records in the order given, their texts packed into chunks of at most
// 10,368 bytes in that order. The readers search a list by key, so records meant to be found
// come in key order; the check's tests also write lists whose records point at places no
// writer would give them. false with a message for too many records or an id past 40 bits.
bool buildFileList(const std::vector<ListRecord>& records, std::vector<std::uint8_t>* list, std::string* error);
// The records of a list as the file-list reader takes it, in its order; false for a list
// the reader refuses.
bool readFileListRecords(const std::vector<std::uint8_t>& list, std::vector<ListRecord>* records);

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
// Writes each file beside its path ("PATH.part~") and moves them all into place only once
// every one is whole: a failed write or close leaves neither a partial output nor a changed
// old file. An output that is a file this process read as an input (the same device and
// inode, whatever its name) is never written. false with the reason ("cannot write PATH",
// "PATH is an input ...") in error.
bool writeFilesWhole(const std::vector<OutputFile>& files, std::string* error);

// The most one input may hold: a text (manifest, description, list of names) and any other
// file (entry sources, pictures, fonts, audio, frames). Inputs stay in memory whole.
constexpr std::uint64_t kTextInputLimit = std::uint64_t(64) << 20;
constexpr std::uint64_t kDataInputLimit = std::uint64_t(1) << 30;

// The whole file, at most limit bytes; false for a folder, a missing file, a pipe or socket
// (a read would wait for a writer), a file larger than the limit (a device is read up to it)
// or one that cannot be read. A file read is remembered as an input of this process, which
// no output may replace. readFailure names why the last read on this thread failed.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::uint64_t limit = kDataInputLimit);
// The same without remembering the file: a look at a file that may be the command's output.
bool peekFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::uint64_t limit = kDataInputLimit);
// "cannot read PATH", with the limit when the file passed it ("PATH: larger than the 64 MiB
// an input text may hold"), or the kind of file it is.
std::string readFailure(const std::string& path);
// Remembers a file that is read by other means (a font opened by its path) as an input.
void noteInputFile(const std::string& path);
// Whether the path names a file this process read as an input.
bool isInputFile(const std::string& path);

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
