// Downloadable packages: each package number found by the database's content scan has a
// file list "dlc/<folder>/filelist_p<number><kind>_<area>.win32.bin" and an archive
// "dlc/<folder>/vireo_p<number><kind>_<area>.win32.bin" in the data folder. Mounting keeps
// the list in one of 96 slots and registers the archive with the file controller (group 4
// below package 19, group 2, the voice group, from 19 on). The voice packages 19 and 20 load
// their lists into the effect space. Any thread; the slot table has its own lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/io/FileStreamListener.h>

namespace vireo {

constexpr std::int32_t kDlcSlotCount = 96;
constexpr std::int32_t kDlcImageGroup = 4;
constexpr std::int32_t kDlcVoiceGroup = 2;

// The folder of a package: 20 for numbers 30-39, 19 above 39, otherwise the number itself.
std::int32_t dlcFolderOf(std::int32_t number);
// Packages 19 and 20 carry the voices.
inline bool isVoiceDlcNumber(std::int32_t number) { return number == 19 || number == 20; }
// "dlc/%07d/filelist_p%07d%s_%s.win32.bin" and "dlc/%07d/vireo_p%07d%s_%s.win32.bin" with
// the folder, the number, "scr" or "img" and the area letter. The length, -1 when out is
// too small.
int formatDlcFileListName(char* out, std::uint32_t capacity, std::int32_t number, bool script, const char* areaLetter);
int formatDlcImageName(char* out, std::uint32_t capacity, std::int32_t number, bool script, const char* areaLetter);

// File memory from the effect space ("Vireo.Space.Vfx", or the global space without it),
// untagged: voice lists are large and live as long as the run.
class VoiceDlcAllocator : public io::IFileMemoryAllocator {
public:
    void* allocate(std::size_t size) override;
    void release(void* pointer) override;
};

enum class DlcMount {
    Mounted,       // archive registered, list kept in a slot
    EmptyPackage,  // package 0: marked mounted in the content list, nothing kept
    Disabled,      // "DownloadContent" is off (or no environment settings exist)
    NoList,        // the file list cannot be read
    NoImage,       // the archive does not exist; the list is freed
    Refused,       // the list is damaged, or the number is negative; nothing kept
};

// Mounts package `number` (script: a package of script classes, else of images), with the
// area letter of the region settings (which must be ready). No free slot stops the program.
DlcMount mountDlcPackage(std::int32_t number, bool script);
// The same with the area letter given (for tools and tests).
DlcMount mountDlcPackageForArea(std::int32_t number, bool script, const char* areaLetter);

// Hands the database's content scan its loader thread, folder listing, settings and this
// mounting (once, at start-up); the database's content check then answers from the scan.
void installDlcScanServices();

// Slots in use; the slot of the last mounted voice package, -1 when none.
std::int32_t mountedDlcCount();
std::int32_t getVoiceDlcSlot();
// Unregisters every mounted archive and frees the lists (shutdown, and between tests).
void releaseDlcPackages();

}  // namespace vireo
