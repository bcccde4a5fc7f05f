/*
 * Builds archive images with their file lists from manifests, reads such lists back, and does the
 * file reading and writing around them. A manifest becomes entries with their data loaded; these
 * are checked, sorted by id and laid out in sectors, and the list records where each one went.
 * Files read as inputs are remembered by identity for the whole process, and the writer refuses to
 * replace any of them. Outputs are first written in full beside their targets and then moved into
 * place, which keeps a list and its image together. Failures return false with a message, and the
 * reason for a failed read is held per thread until the next read.
 */
#include "PackWriter.h"

#include <util/lib_gf/FileIdProbe.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include <app/common/io/FileList.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Path.h>

namespace vireo::pack {
namespace {

constexpr std::size_t kMaxPathLength = 255;  // the readers' path buffers hold 256 bytes

// Stores the value with its low byte first, whatever the host's byte order: 0x12345678 becomes 78
// 56 34 12. It overwrites bytes in place, so out must already reach at + 4.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
    out[at + 2] = std::uint8_t(v >> 16);
    out[at + 3] = std::uint8_t(v >> 24);
}

// Two digits for the bits above 32 and eight for the rest, so a 40-bit id prints at a fixed width:
// 0x0100000002.
std::string hexId(std::uint64_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%02x%08x", unsigned(id >> 32), unsigned(id));
    return text;
}

// Always returns false, so callers can set the message and leave in one statement. A null error is
// allowed and drops the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    return writeFilesWhole({{path, &bytes}}, error);
}

}  // namespace

namespace {

// The files this process read as inputs, by device and inode: a second name, a link or a
// relative path of an input is still that input.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    // Compares the inode only when the devices are equal, since inode numbers are unique only
    // within one device. std::set needs this strict ordering.
    bool operator<(const FileIdentity& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};
// Guards gInputs; it is held only around the set operation and not during file access.
std::mutex gInputsLock;
std::set<FileIdentity> gInputs;
// Describes the last readBytes call on this thread, so readFailure must be called on the same
// thread and before another read.
thread_local std::string tReadFailure;

// stat follows links, so a link and its target give the same identity. A path that does not exist
// has none.
bool identityOf(const std::string& path, FileIdentity* out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    *out = FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

std::string megabytes(std::uint64_t limit) { return std::to_string(limit >> 20) + " MiB"; }

bool readBytes(const std::string& path, std::vector<std::uint8_t>* out, std::uint64_t limit, bool remember) {
    // Cleared first, so that an older reason is not attached to this failure.
    tReadFailure.clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    const char* limitOf = limit <= kTextInputLimit ? "an input text" : "an input file";
    // A pipe or a socket would hold the read until something writes to it.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return tReadFailure = "a pipe or socket, not a file", false;
    // Fails without a reason, and readFailure then gives only "cannot read" and the path.
    if (S_ISDIR(st.st_mode)) return false;
    // Refuses an oversized file before it is opened and before any memory is taken for it.
    if (S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > limit)
        return tReadFailure = "larger than the " + megabytes(limit) + " " + limitOf + " may hold", false;
    bool ok = true;
    if (S_ISREG(st.st_mode)) {
        plat::fs::Handle h = plat::fs::open(path.c_str(), plat::fs::kOpenRead);
        if (h == plat::fs::kInvalidHandle) return false;
        // The size is asked again on the open handle, because the file may have changed since the
        // stat; this value sets both the limit test and the buffer.
        const std::int64_t size = plat::fs::size(h);
        ok = size >= 0 && std::uint64_t(size) <= limit;
        if (!ok && size >= 0) tReadFailure = "larger than the " + megabytes(limit) + " " + limitOf + " may hold";
        if (ok) {
            out->resize(std::size_t(size));
            // An empty file needs no read. Otherwise a short read counts as a failure and not as a
            // smaller file.
            ok = size == 0 || plat::fs::read(h, out->data(), size) == size;
        }
        plat::fs::close(h);
    } else {
        // A device (/dev/null as an empty manifest) says no size: it is read in pieces up to
        // the limit, and a byte past it refuses it (an endless one such as /dev/zero too).
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        out->clear();
        constexpr std::size_t kPiece = 1 << 20;
        for (;;) {
            const std::size_t at = out->size();
            out->resize(at + kPiece);
            const std::size_t got = std::fread(out->data() + at, 1, kPiece, f);
            // Cuts the buffer back to what really arrived, so the next piece joins without a gap.
            out->resize(at + got);
            // Zero bytes can mean the end or an error, and ferror tells them apart.
            if (got == 0) {
                ok = std::ferror(f) == 0;
                break;
            }
            // Tested after each piece, so at most one piece beyond the limit is ever held.
            if (out->size() > limit) {
                tReadFailure = "it gives more than the " + megabytes(limit) + " " + limitOf + " may hold";
                ok = false;
                break;
            }
        }
        std::fclose(f);
        // Swapping with an empty vector releases the memory, which clear() would keep.
        if (!ok) std::vector<std::uint8_t>().swap(*out);
    }
    // Only a read that succeeded marks the file as an input, and peekFileBytes asks for no mark at
    // all.
    if (ok && remember) {
        std::lock_guard<std::mutex> guard(gInputsLock);
        gInputs.insert(FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)});
    }
    return ok;
}

// Removes the part files of a failed or unwound write.
struct PartFiles {
    std::vector<std::string> paths;
    bool kept = false;
    // Runs on each early return of writeFilesWhole. Paths already moved into place have been
    // cleared and are skipped, so a finished output is not removed.
    ~PartFiles() {
        if (kept) return;
        for (const std::string& p : paths)
            if (!p.empty()) plat::fs::remove(p.c_str());
    }
};

}  // namespace

// Works in two passes: first each file is written in full to its own part file, then the part
// files are moved over their targets. A write that fails, for instance on a full disk, therefore
// leaves all the targets as they were.
bool writeFilesWhole(const std::vector<OutputFile>& files, std::string* error) {
    constexpr const char* kPartSuffix = ".part~";
    // All the targets are tested before the first part file is created, so a refusal has nothing
    // to undo.
    for (const OutputFile& f : files)
        if (isInputFile(f.path))
            return fail(error, f.path + " is an input of this command: it is not written over");
    PartFiles parts;
    for (const OutputFile& f : files) {
        const std::string& path = f.path;
        // Borrowed through a pointer: the caller keeps the bytes alive and unchanged until the
        // call returns.
        const std::vector<std::uint8_t>& bytes = *f.bytes;
        // A folder is never replaced, and its name would only fail the rename after the writes.
        if (plat::fs::isFolder(path.c_str())) return fail(error, "cannot write " + path);
        const std::string part = path + kPartSuffix;
        // A part file left by an earlier run, or a link standing in its place, goes first: the
        // bytes go to a file of our own.
        plat::fs::remove(part.c_str());
        plat::fs::Handle h =
            plat::fs::open(part.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
        if (h == plat::fs::kInvalidHandle) return fail(error, "cannot write " + path);
        // Recorded as soon as the file exists, so a failed write below still gets it removed. Each
        // file adds exactly one path, which keeps parts.paths[i] in step with files[i] in the
        // second pass.
        parts.paths.push_back(part);
        const std::int64_t written = bytes.empty() ? 0 : plat::fs::write(h, bytes.data(), std::int64_t(bytes.size()));
        // Closed before either result is judged, so the handle is released on failure too; a
        // failed close counts as a failed write.
        const bool closed = plat::fs::close(h);
        if (!closed || written != std::int64_t(bytes.size())) return fail(error, "cannot write " + path);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!plat::fs::replaceFile(parts.paths[i].c_str(), files[i].path.c_str()))
            return fail(error, "cannot write " + files[i].path);
        parts.paths[i].clear();  // moved into place: nothing of it to remove
    }
    parts.kept = true;
    return true;
}

// Also marks the file as an input, after which writeFilesWhole refuses to write over it.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::uint64_t limit) {
    return readBytes(path, out, limit, true);
}

// Reads without marking, so the same command may still replace the file afterwards.
bool peekFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::uint64_t limit) {
    return readBytes(path, out, limit, false);
}

std::string readFailure(const std::string& path) {
    return tReadFailure.empty() ? "cannot read " + path : "cannot read " + path + ": " + tReadFailure;
}

// Marks a file that is read by other means than readFileBytes. It must exist at this point, as a
// path without an identity is not noted.
void noteInputFile(const std::string& path) {
    FileIdentity id;
    if (!identityOf(path, &id)) return;
    std::lock_guard<std::mutex> guard(gInputsLock);
    gInputs.insert(id);
}

// An output that does not exist yet is no input, so new files pass.
bool isInputFile(const std::string& path) {
    FileIdentity id;
    if (!identityOf(path, &id)) return false;
    std::lock_guard<std::mutex> guard(gInputsLock);
    return gInputs.count(id) != 0;
}

// Returns an empty vector only on failure: even empty input gives a zlib stream with a header and
// a checksum, so callers can test empty().
std::vector<std::uint8_t> compressEntry(const std::uint8_t* bytes, std::size_t size) {
    uLongf length = compressBound(uLong(size));
    std::vector<std::uint8_t> out(length);
    // data() of an empty vector may be null, so zlib is given the address of a real byte with
    // length 0.
    static const std::uint8_t empty = 0;
    if (compress2(out.data(), &length, size ? bytes : &empty, uLong(size), Z_DEFAULT_COMPRESSION) != Z_OK) return {};
    out.resize(length);
    return out;
}

// Takes the entries by value because it sorts them. All the ids, paths and sizes are checked
// before the image is touched, but a later failure can leave *out partly filled, so it should be
// used only after true.
bool buildPack(std::vector<PackEntry> entries, PackImage* out, std::string* error) {
    for (const PackEntry& e : entries) {
        if (e.id == 0) return fail(error, "file id 0 names no file");
        if (e.id >= io::kFileIdKeyLimit) return fail(error, "file id " + hexId(e.id) + " needs more than 40 bits");
        if (e.path.size() > kMaxPathLength) return fail(error, "path of " + hexId(e.id) + " is longer than 255 characters");
        // The list text separates its fields with ':', so a path holding one would blur where the
        // fields end.
        if (e.path.find(':') != std::string::npos) return fail(error, "path of " + hexId(e.id) + " holds ':'");
        if (!plat::fs::isSafeDataName(e.path.c_str()))
            return fail(error, "path \"" + e.path + "\" of " + hexId(e.id) + " may leave the data folder");
        // Sizes are written through 32-bit values below, and a larger one would be cut off
        // silently.
        if (e.data.size() > 0xFFFFFFFFu) return fail(error, "file " + hexId(e.id) + " is larger than 4 GiB");
    }
    std::sort(entries.begin(), entries.end(), [](const PackEntry& a, const PackEntry& b) { return a.id < b.id; });
    // Sorting has put equal ids side by side, so comparing neighbours finds each duplicate.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].id == entries[i - 1].id) return fail(error, "file id " + hexId(entries[i].id) + " is listed twice");
    }

    // The archive: every entry on a sector boundary, zero padding behind it.
    std::vector<std::string> texts;
    std::vector<std::uint8_t>& image = out->image;
    image.clear();
    for (const PackEntry& e : entries) {
        std::vector<std::uint8_t> stored;
        const std::vector<std::uint8_t>* bytes = &e.data;
        if (e.storage == Storage::Zlib) {
            stored = compressEntry(e.data.data(), e.data.size());
            if (stored.empty()) return fail(error, "zlib refused " + hexId(e.id));
            // The list text holds the plain and the stored size and no other mark of compression.
            // A stream exactly as long as its input would look like plain data, so in that case
            // the plain bytes are stored.
            if (stored.size() != e.data.size()) bytes = &stored;
        }
        // The image is padded after each entry, so its size is always a whole number of sectors
        // and the division is exact.
        std::uint64_t sector = image.size() / io::kImageSectorSize;
        if (sector > 0xFFFFFFFFu) return fail(error, "the archive passes 2^32 sectors");
        image.insert(image.end(), bytes->begin(), bytes->end());
        // Rounds up to the next boundary: one byte past a boundary fills a whole sector, while a
        // size already on a boundary is unchanged. A plain entry without data takes no sector, so
        // the next entry gets the same sector number.
        image.resize((image.size() + io::kImageSectorSize - 1) / io::kImageSectorSize * io::kImageSectorSize, 0);
        char numbers[64];
        // Hexadecimal sector, plain size and stored size: 500 plain bytes at sector 10 give
        // "a:1f4:1f4:" and then the path. Three numbers of up to eight digits with their colons
        // fit the buffer easily.
        std::snprintf(numbers, sizeof numbers, "%x:%x:%x:", unsigned(sector), unsigned(e.data.size()),
                      unsigned(bytes->size()));
        texts.push_back(numbers + e.path);
    }

    std::vector<ListRecord> records;
    for (std::size_t i = 0; i < entries.size(); ++i) records.push_back({entries[i].id, texts[i]});
    if (!buildFileList(records, &out->list, error)) return false;
    // Can only be judged on the finished list, because it tests the bytes as a reader would meet
    // them.
    if (io::isEncipheredFileList(out->list.data(), out->list.size()))
        return fail(error, "the second id (" + hexId(entries[1].id) + ") reads as the enciphered-list marker; renumber it");
    return true;
}

// Lays out a header of three words, one record per entry, one record per chunk, and then the
// compressed chunks. Records keep the order given, so the caller decides the sorting; buildPack
// passes them by ascending id.
bool buildFileList(const std::vector<ListRecord>& records, std::vector<std::uint8_t>* out, std::string* error) {
    // Texts packed into chunks of at most 10,368 bytes, in record order.
    std::vector<std::string> chunks;
    std::vector<std::uint32_t> infos;
    for (const ListRecord& r : records) {
        if (r.id >= io::kFileIdKeyLimit) return fail(error, "file id " + hexId(r.id) + " needs more than 40 bits");
        // The closing zero byte counts towards the chunk, since readers find the end of a text by
        // it.
        const std::size_t need = r.text.size() + 1;
        if (need > io::kFileListMaxChunkSize) return fail(error, "the text of " + hexId(r.id) + " passes a chunk");
        // A text that does not fit opens a new chunk, so no text is ever split between two.
        if (chunks.empty() || chunks.back().size() + need > io::kFileListMaxChunkSize) chunks.emplace_back();
        if (chunks.size() - 1 > io::kFileListMaxChunkIndex) return fail(error, "too many entries for one list (512 chunks)");
        // Taken before the text is appended, so it points at the text's first character.
        const std::uint32_t offset = std::uint32_t(chunks.back().size());
        chunks.back() += r.text;
        chunks.back().push_back('\0');
        // Bits 0-14 hold the offset, bits 15-23 the chunk and bits 24-31 the id's top byte. Id
        // 0x0100000002 at offset 16 of chunk 1 gives 0x01008010. The limits on chunk size, chunk
        // count and id above keep the three fields from overlapping.
        infos.push_back(offset | std::uint32_t(chunks.size() - 1) << 15 | std::uint32_t(r.id >> 32) << 24);
    }
    std::vector<std::uint8_t>& list = *out;
    const std::size_t chunkTable = io::kFileListHeaderSize + records.size() * io::kFileListEntrySize;
    const std::size_t textData = chunkTable + chunks.size() * io::kFileListChunkRecordSize;
    // Sizes the header and both tables at once, so put32 can fill them in place while the chunks
    // are appended behind.
    list.assign(textData, 0);
    put32(list, 0, std::uint32_t(chunkTable));
    put32(list, 4, std::uint32_t(textData));
    put32(list, 8, std::uint32_t(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Only the low 32 bits of the id go here; its top byte is already in the info word that
        // follows.
        put32(list, io::kFileListHeaderSize + i * 8, std::uint32_t(records[i].id));
        put32(list, io::kFileListHeaderSize + i * 8 + 4, infos[i]);
    }
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const std::string& plain = chunks[c];
        std::vector<std::uint8_t> z = compressEntry(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
        const std::size_t record = chunkTable + c * io::kFileListChunkRecordSize;
        put32(list, record, std::uint32_t(plain.size()));
        put32(list, record + 4, std::uint32_t(z.size()));
        // The offset counts from the start of the text data and must be taken before the insert:
        // the first chunk is at 0, the second at the first one's compressed size.
        put32(list, record + 8, std::uint32_t(list.size() - textData));
        list.insert(list.end(), z.begin(), z.end());
    }
    if (list.size() > 0xFFFFFFFFu) return fail(error, "the list passes 4 GiB");
    return true;
}

// The reverse of buildFileList: gives back ids and texts in list order. It appends to *records
// without clearing it, so the caller passes an empty vector to get just this list.
bool readFileListRecords(const std::vector<std::uint8_t>& list, std::vector<ListRecord>* records) {
    io::FileListView view;
    // The view is filled by this check, and the loop below uses it only when the check passed.
    if (!io::checkFileList(list.data(), list.size(), true, &view)) return false;
    std::vector<char> text(io::kFileListMaxChunkSize);
    // Matches no chunk number, so the first entry always inflates its chunk. After that a run of
    // entries from the same chunk reuses the buffer.
    std::uint32_t inflated = ~0u;
    for (std::uint32_t i = 0; i < view.entryCount; ++i) {
        const io::FileListEntry e = io::fileListEntry(view, i);
        const io::FileListChunk chunk = io::fileListChunk(view, e.chunk);
        if (e.chunk != inflated) {
            // zlib reads this as the room available and writes back the length produced, which
            // must then equal the recorded size exactly.
            uLongf size = chunk.size;
            if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, io::fileListChunkBytes(view, chunk),
                           chunk.storedSize) != Z_OK || size != chunk.size)
                return false;
            inflated = e.chunk;
        }
        const char* at = text.data() + e.textOffset;
        // The high part returns to bits 32 and up. strnlen stops at the chunk's end, so a text
        // without its zero byte does not run into leftovers of an earlier chunk.
        records->push_back({std::uint64_t(e.idHigh) << 32 | e.idLow, std::string(at, strnlen(at, chunk.size - e.textOffset))});
    }
    return true;
}

// Turns "3:abc:0x10" into the id for kind 3, name "abc" and number 16, without a suffix. *id is
// only meaningful when this returns true.
bool composeManifestId(const std::string& text, std::uint64_t* id, std::string* error) {
    std::vector<std::string> parts;
    // Splits at each colon and keeps empty parts, so "3:abc:" has an empty third part and is
    // refused below as a missing number.
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 4) return fail(error, "\"" + text + "\": expected kind:NAME[:number[:suffix]]");
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure here.
    errno = 0;
    const unsigned long kind = std::strtoul(parts[0].c_str(), &end, 10);
    if (errno || !end || *end || parts[0].empty() || kind > 15) return fail(error, "\"" + text + "\": the kind must be 0 to 15");
    if (parts[1].size() > FixedName::kMaxLength) return fail(error, "\"" + text + "\": the name is longer than 15 characters");
    unsigned long number = 0;
    if (parts.size() >= 3) {
        errno = 0;
        // Base 0 takes the notation from the prefix, unlike the decimal kind: "0x10" is 16 and
        // "010" is 8.
        number = std::strtoul(parts[2].c_str(), &end, 0);
        if (errno || !end || *end || parts[2].empty()) return fail(error, "\"" + text + "\": the number is not a number");
    }
    // A suffix that is left out is passed as null, while a closing colon, as in "3:abc:1:", passes
    // an empty string.
    const char* suffix = parts.size() == 4 ? parts[3].c_str() : nullptr;
    *id = FileIdProbe::makeFileId(std::int32_t(kind), FixedName::fromText(parts[1].c_str()), std::uint32_t(number), suffix);
    if (*id == kNoFileId) return fail(error, "\"" + text + "\" names no file id");
    return true;
}

// Appends one entry per line with its data already loaded, so the whole content of a pack is in
// memory at once. It stops at the first bad line, and entries from the lines before it stay in
// *entries.
bool readManifest(const std::string& manifestPath, std::vector<PackEntry>* entries, std::string* error) {
    if (plat::fs::isFolder(manifestPath.c_str())) return fail(error, manifestPath + " is a folder, not a manifest");
    std::vector<std::uint8_t> text;
    if (!readFileBytes(manifestPath, &text, kTextInputLimit)) return fail(error, readFailure(manifestPath));
    std::istringstream in(std::string(text.begin(), text.end()));
    // The stream has its own copy, so this one is released before the sources are loaded.
    std::vector<std::uint8_t>().swap(text);
    std::string folder = ".";
    // Relative sources are found beside the manifest and not in the working folder. For
    // "/list.txt" the folder is empty, and adding "/" below still gives the root.
    if (std::size_t slash = manifestPath.find_last_of('/'); slash != std::string::npos) folder = manifestPath.substr(0, slash);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string where = manifestPath + ":" + std::to_string(number) + ": ";
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        // These three fields end at white space, so a source cannot contain blanks.
        std::string idText, source, storage;
        if (!(fields >> idText >> source >> storage)) return fail(error, where + "expected <id> <source> <plain|zlib> [path]");
        std::string stored;
        // The rest of the line is the stored path, which may contain blanks inside it.
        std::getline(fields, stored);
        std::size_t a = stored.find_first_not_of(" \t"), b = stored.find_last_not_of(" \t\r");
        stored = a == std::string::npos ? std::string() : stored.substr(a, b - a + 1);

        PackEntry e;
        // A colon cannot occur in a hexadecimal id, so it marks the composed form.
        if (idText.find(':') != std::string::npos) {
            std::string why;
            if (!composeManifestId(idText, &e.id, &why)) return fail(error, where + why);
        } else {
            char* end = nullptr;
            errno = 0;
            unsigned long long id = std::strtoull(idText.c_str(), &end, 16);
            if (errno || !end || *end) return fail(error, where + "\"" + idText + "\" is not a hexadecimal id");
            // Only the notation is checked here; buildPack refuses id 0 and ids of more than 40
            // bits.
            e.id = id;
        }
        if (storage == "plain") {
            e.storage = Storage::Plain;
        } else if (storage == "zlib") {
            e.storage = Storage::Zlib;
        } else {
            return fail(error, where + "storage must be plain or zlib, not \"" + storage + "\"");
        }
        std::string sourcePath = source[0] == '/' ? source : folder + "/" + source;
        if (plat::fs::isFolder(sourcePath.c_str())) return fail(error, where + sourcePath + " is a folder, not a file");
        // Also marks the source as an input, so a pack written later in the same run cannot
        // replace it.
        if (!readFileBytes(sourcePath, &e.data)) return fail(error, where + readFailure(sourcePath));
        if (stored.empty()) {
            // Without a stored path the source's own name is used when it is acceptable as a data
            // name, and otherwise only its last part. With no slash in it, npos + 1 is 0 and the
            // whole name is kept.
            stored = plat::fs::isSafeDataName(source.c_str()) ? source : source.substr(source.find_last_of('/') + 1);
        }
        e.path = stored;
        entries->push_back(std::move(e));
    }
    return true;
}

// The empty name is the main pair. The two functions below take any string, so the caller has to
// test the pair first.
bool isPairName(const std::string& pair) { return pair.empty() || pair == "2" || pair == "scr"; }

// Area "u" and platform "p" give "sys/filelistu.p.bin" for the empty pair, "sys/filelist2u.p.bin"
// for "2" and "sys/filelist_scru.p.bin" for "scr".
std::string listFileName(const std::string& area, const std::string& platform, const std::string& pair) {
    return "sys/filelist" + (pair == "scr" ? std::string("_scr") : pair) + area + "." + platform + ".bin";
}

// Follows the same pattern, but "scr" replaces "img" here instead of being added:
// "sys/vireo_img2u.p.bin" and "sys/vireo_scru.p.bin".
std::string imageFileName(const std::string& area, const std::string& platform, const std::string& pair) {
    return (pair == "scr" ? std::string("sys/vireo_scr") : "sys/vireo_img" + pair) + area + "." + platform + ".bin";
}

bool writePack(const std::string& dataFolder, const std::string& area, const std::string& platform,
               const PackImage& pack, std::string* error, const std::string& pair) {
    if (!isPairName(pair)) return fail(error, "unknown list pair " + pair);
    if (!plat::fs::createFolders((dataFolder + "/sys").c_str())) return fail(error, "cannot create " + dataFolder + "/sys");
    // Both files go through one call, so neither old file is replaced until the new list and the
    // new image are completely written.
    return writeFilesWhole({{dataFolder + "/" + listFileName(area, platform, pair), &pack.list},
                            {dataFolder + "/" + imageFileName(area, platform, pair), &pack.image}},
                           error);
}

bool writeListOnly(const std::string& path, const PackImage& pack, std::string* error) {
    return writeWhole(path, pack.list, error);
}

bool writeNamedPack(const std::string& listPath, const std::string& imagePath, const PackImage& pack,
                    std::string* error) {
    const std::size_t slash = imagePath.find_last_of('/');
    // A slash at position 0 means the root folder, which needs no creating. Only the image's
    // folder is made here, so the list's folder must exist already unless it is the same one.
    if (slash != std::string::npos && slash > 0 && !plat::fs::createFolders(imagePath.substr(0, slash).c_str()))
        return fail(error, "cannot create the folder of " + imagePath);
    return writeFilesWhole({{listPath, &pack.list}, {imagePath, &pack.image}}, error);
}

}  // namespace vireo::pack
