// "vireo-pack check" over copies of the demo data folder, each damaged in one way with the
// archive writer: records of two entries swapped in a list or between two lists, archives and
// lists of two pairs swapped, 16 bytes flipped inside a plain GUI or sound entry, a save slot
// cut or flipped. Each copy fails with a line naming the damaged entry and its archive; the
// demo folder itself passes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "PackWriter.h"

namespace fs = std::filesystem;
using vireo::pack::ListRecord;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr const char* kMainList = "sys/filelist.win32.bin";
constexpr const char* kMainImage = "sys/vireo_img.win32.bin";
constexpr const char* kSecondList = "sys/filelist2.win32.bin";
constexpr const char* kSecondImage = "sys/vireo_img2.win32.bin";
constexpr const char* kScriptList = "sys/filelist_scr.win32.bin";
constexpr const char* kScriptImage = "sys/vireo_scr.win32.bin";
constexpr const char* kDlc1List = "dlc/0000001/filelist_p0000001img_j.win32.bin";
constexpr const char* kDlc2List = "dlc/0000002/filelist_p0000002img_j.win32.bin";
constexpr const char* kSlot = "save/qorvex-00.dat";

Bytes readBytes(const fs::path& path) {
    Bytes bytes;
    EXPECT_TRUE(vireo::pack::peekFileBytes(path.string(), &bytes)) << path;
    return bytes;
}

// Through the writer's part file and rename: a file of the copy that is a hard link of the
// demo's is replaced, never written into.
void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::string error;
    ASSERT_TRUE(vireo::pack::writeFilesWhole({{path.string(), &bytes}}, &error)) << error;
}

// A copy of the demo folder whose files are hard links of the demo's.
struct Folder {
    fs::path root;
    explicit Folder(const std::string& name) {
        // Beside the demo folder: hard links do not cross file systems.
        root = fs::path(VIREO_DEMO_DATA).parent_path() /
               ("check-damage-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::copy(VIREO_DEMO_DATA, root, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path operator/(const std::string& relative) const { return root / relative; }

    std::vector<ListRecord> records(const std::string& list) const {
        std::vector<ListRecord> out;
        EXPECT_TRUE(vireo::pack::readFileListRecords(readBytes(*this / list), &out)) << list;
        return out;
    }
    void writeList(const std::string& list, const std::vector<ListRecord>& records) const {
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(vireo::pack::buildFileList(records, &bytes, &error)) << error;
        writeBytes(*this / list, bytes);
    }
    // Renames a over b and b over a.
    void swapFiles(const std::string& a, const std::string& b) const {
        fs::rename(*this / a, *this / (a + ".swap"));
        fs::rename(*this / b, *this / a);
        fs::rename(*this / (a + ".swap"), *this / b);
    }
};

ListRecord& recordOf(std::vector<ListRecord>& records, std::uint64_t id) {
    for (ListRecord& r : records)
        if (r.id == id) return r;
    ADD_FAILURE() << "no record of id " << std::hex << id;
    return records.front();
}

// The texts of two ids' records swapped in place: each id now names the other's place, size
// and path.
void swapRecords(const Folder& f, const std::string& list, std::uint64_t a, std::uint64_t b) {
    std::vector<ListRecord> records = f.records(list);
    std::swap(recordOf(records, a).text, recordOf(records, b).text);
    f.writeList(list, records);
}

// The texts of one record of each of two lists exchanged.
void swapRecordsBetween(const Folder& f, const std::string& listA, std::uint64_t a, const std::string& listB,
                        std::uint64_t b) {
    std::vector<ListRecord> first = f.records(listA), second = f.records(listB);
    std::swap(recordOf(first, a).text, recordOf(second, b).text);
    f.writeList(listA, first);
    f.writeList(listB, second);
}

// A pair's entries (their data inflated) from its list and archive, to be packed again.
struct EntryText {
    std::uint64_t sector, size, stored;
    std::string path;
};
EntryText parseText(const std::string& text) {
    EntryText e{};
    std::istringstream in(text);
    std::string part;
    std::getline(in, part, ':');
    e.sector = std::stoull(part, nullptr, 16);
    std::getline(in, part, ':');
    e.size = std::stoull(part, nullptr, 16);
    std::getline(in, part, ':');
    e.stored = std::stoull(part, nullptr, 16);
    std::getline(in, e.path);
    return e;
}

std::vector<vireo::pack::PackEntry> readPack(const Folder& f, const std::string& list, const std::string& image) {
    const Bytes archive = readBytes(f / image);
    std::vector<vireo::pack::PackEntry> entries;
    for (const ListRecord& r : f.records(list)) {
        const EntryText t = parseText(r.text);
        vireo::pack::PackEntry e;
        e.id = r.id;
        e.path = t.path;
        const std::uint8_t* at = archive.data() + t.sector * 2048;
        if (t.stored == t.size) {
            e.data.assign(at, at + t.size);
        } else {
            e.storage = vireo::pack::Storage::Zlib;
            e.data.resize(t.size);
            uLongf size = uLongf(t.size);
            EXPECT_EQ(uncompress(e.data.data(), &size, at, uLong(t.stored)), Z_OK) << t.path;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

void writePack(const Folder& f, const std::string& list, const std::string& image,
               std::vector<vireo::pack::PackEntry> entries) {
    vireo::pack::PackImage pack;
    std::string error;
    ASSERT_TRUE(vireo::pack::buildPack(std::move(entries), &pack, &error)) << error;
    writeBytes(f / list, pack.list);
    writeBytes(f / image, pack.image);
}

vireo::pack::PackEntry& entryOf(std::vector<vireo::pack::PackEntry>& entries, std::uint64_t id) {
    for (vireo::pack::PackEntry& e : entries)
        if (e.id == id) return e;
    ADD_FAILURE() << "no entry of id " << std::hex << id;
    return entries.front();
}

// 16 bytes inverted inside the main archive's entry, at the offset the finder gives, and the
// archive packed again with the writer.
void flipInEntry(const Folder& f, std::uint64_t id, const std::function<std::size_t(const Bytes&)>& offsetOf) {
    std::vector<vireo::pack::PackEntry> entries = readPack(f, kMainList, kMainImage);
    Bytes& data = entryOf(entries, id).data;
    const std::size_t at = offsetOf(data);
    ASSERT_LE(at + 16, data.size());
    for (std::size_t i = at; i < at + 16; ++i) data[i] ^= 0xFF;
    writePack(f, kMainList, kMainImage, std::move(entries));
}

// Offsets of the byte sequence in the data, first to last.
std::vector<std::size_t> offsetsOf(const Bytes& data, const char* what) {
    std::vector<std::size_t> found;
    const std::size_t n = std::strlen(what);
    for (std::size_t i = 0; i + n <= data.size(); ++i)
        if (std::memcmp(data.data() + i, what, n) == 0) found.push_back(i);
    return found;
}
// Inside the first PNG picture's image data.
std::size_t insidePicture(const Bytes& data) {
    const std::vector<std::size_t> at = offsetsOf(data, "IDAT");
    EXPECT_FALSE(at.empty());
    return at.empty() ? 0 : at.front() + 64;
}
// Inside the last Ogg page, past its header.
std::size_t insideLastOggPage(const Bytes& data) {
    const std::vector<std::size_t> at = offsetsOf(data, "OggS");
    EXPECT_FALSE(at.empty());
    return at.empty() ? 0 : at.back() + 60;
}

// The zone packages' notes swapped between the two zones' lists, which the main archive holds
// as entries: the lists are packed again into the main archive.
void swapZoneRecords(const Folder& f) {
    std::vector<vireo::pack::PackEntry> entries = readPack(f, kMainList, kMainImage);
    Bytes& first = entryOf(entries, 0x5000006400).data;
    Bytes& second = entryOf(entries, 0x5000006e00).data;
    std::vector<ListRecord> a, b;
    ASSERT_TRUE(vireo::pack::readFileListRecords(first, &a));
    ASSERT_TRUE(vireo::pack::readFileListRecords(second, &b));
    ASSERT_FALSE(a.empty() || b.empty());
    std::swap(a.front().text, b.front().text);
    std::string error;
    ASSERT_TRUE(vireo::pack::buildFileList(a, &first, &error)) << error;
    ASSERT_TRUE(vireo::pack::buildFileList(b, &second, &error)) << error;
    writePack(f, kMainList, kMainImage, std::move(entries));
}

struct Damage {
    const char* name;
    std::function<void(const Folder&)> make;
    // A FAILED line (with the indented line of its place) names one of these and the archive.
    std::vector<std::string> entries;
    std::string archive;
};

const Damage kDamages[] = {
    {"map_blocks_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0x3000100001, 0x300011cc01); },
     {"map/loc001/b000.trb", "map/loc001/b460.trb"}, kMainImage},
    {"script_groups_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0x4001000001, 0x4001000004); },
     {"script/ScriptGroup00.pack", "script/ScriptGroup03.pack"}, kMainImage},
    {"gui_packages_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0x8000000200, 0x8000000100); },
     {"gui/system.dat", "gui/title.dat"}, kMainImage},
    {"sound_banks_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0xa008000018, 0xa008000010); },
     {"sound/se_demo.qzb", "sound/menu_.qzb"}, kMainImage},
    {"text_packs_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0xe001000000, 0xe006000000); },
     {"text/system.txb", "text/mission.txb"}, kMainImage},
    {"zone_lists_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0x5000006400, 0x5000006e00); },
     {"zone/z0100.lst", "zone/z0110.lst"}, kMainImage},
    {"sheets_swapped", [](const Folder& f) { swapRecords(f, kMainList, 0x4000f00002, 0x4000080000); },
     {"sys/resident.xkq", "db/battle/battle.xkq"}, kMainImage},
    {"map_block_and_second_record_swapped",
     [](const Folder& f) { swapRecordsBetween(f, kMainList, 0x3000100001, kSecondList, 0x0100000101); },
     {"text/second/readme.txt", "map/loc001/b000.trb"}, kMainImage},
    {"script_group_and_script_record_swapped",
     [](const Folder& f) { swapRecordsBetween(f, kMainList, 0x4001000002, kScriptList, 0x0100000201); },
     {"text/script/readme.txt", "script/ScriptGroup01.pack"}, kMainImage},
    {"zone_package_records_swapped", swapZoneRecords, {"zone/z0110/notes.txt", "zone/z0100/notes.txt"},
     "zone/vireo_z01"},
    {"dlc_records_swapped",
     [](const Folder& f) { swapRecordsBetween(f, kDlc1List, 0x0700000001, kDlc2List, 0x0700000002); },
     {"dlc/0000002/readme.txt", "dlc/0000001/readme.txt"}, "dlc/000000"},
    {"second_and_script_archives_swapped", [](const Folder& f) { f.swapFiles(kSecondImage, kScriptImage); },
     {"text/second/readme.txt", "text/script/readme.txt"}, "sys/vireo_"},
    {"second_and_script_lists_swapped", [](const Folder& f) { f.swapFiles(kSecondList, kScriptList); },
     {"text/second/readme.txt", "text/script/readme.txt"}, "sys/vireo_"},
    {"dlc_lists_swapped", [](const Folder& f) { f.swapFiles(kDlc1List, kDlc2List); },
     {"dlc/0000002/readme.txt", "dlc/0000001/readme.txt"}, "dlc/000000"},
    {"zone_archives_swapped",
     [](const Folder& f) { f.swapFiles("zone/vireo_z0100_img.win32.bin", "zone/vireo_z0110_img.win32.bin"); },
     {"zone/z0100/notes.txt", "zone/z0110/notes.txt"}, "zone/vireo_z01"},
    {"gui_system_picture_flipped", [](const Folder& f) { flipInEntry(f, 0x8000000200, insidePicture); },
     {"gui/system.dat"}, kMainImage},
    {"gui_title_picture_flipped", [](const Folder& f) { flipInEntry(f, 0x8000000100, insidePicture); },
     {"gui/title.dat"}, kMainImage},
    {"sound_bank_page_flipped", [](const Folder& f) { flipInEntry(f, 0xa008000018, insideLastOggPage); },
     {"sound/se_demo.qzb"}, kMainImage},
    {"sound_package_page_flipped", [](const Folder& f) { flipInEntry(f, 0xa008000011, insideLastOggPage); },
     {"sound/system_.qzb"}, kMainImage},
    {"sound_stream_page_flipped", [](const Folder& f) { flipInEntry(f, 0x0300000041, insideLastOggPage); },
     {"sound/stream/st_demo.qzb"}, kMainImage},
    {"save_slot_cut_in_half",
     [](const Folder& f) {
         Bytes slot = readBytes(f / kSlot);
         slot.resize(slot.size() / 2);
         writeBytes(f / kSlot, slot);
     },
     {kSlot}, ""},
    {"save_slot_flipped",
     [](const Folder& f) {
         Bytes slot = readBytes(f / kSlot);
         for (std::size_t i = 0; i < 16; ++i) slot[slot.size() / 2 + i] ^= 0xFF;
         writeBytes(f / kSlot, slot);
     },
     {kSlot}, ""},
};

struct CheckRun {
    int status = -1;
    std::vector<std::string> lines;  // standard output
    std::string text;
};

CheckRun runCheck(const fs::path& folder) {
    CheckRun run;
    const fs::path out = folder.string() + ".out";
    const std::string command = std::string("'") + VIREO_PACK + "' check '" + folder.string() + "' > '" +
                                out.string() + "' 2> /dev/null";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes bytes = readBytes(out);
    run.text.assign(bytes.begin(), bytes.end());
    std::istringstream in(run.text);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    fs::remove(out);
    return run;
}

// A FAILED line, together with the indented line of its place that may follow it, naming one
// of the entries and the archive.
bool namesDamage(const CheckRun& run, const Damage& d) {
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i].find(" FAILED: ") == std::string::npos) continue;
        std::string line = run.lines[i];
        if (i + 1 < run.lines.size() && run.lines[i + 1].rfind("  ", 0) == 0) line += run.lines[i + 1];
        if (line.find(d.archive) == std::string::npos) continue;
        for (const std::string& entry : d.entries)
            if (line.find(entry) != std::string::npos) return true;
    }
    return false;
}

class CheckDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CheckDamage, RefusesTheCopyNamingTheEntryAndItsArchive) {
    const Damage& d = GetParam();
    Folder folder(d.name);
    d.make(folder);
    if (HasFatalFailure()) return;
    const CheckRun run = runCheck(folder.root);
    EXPECT_EQ(run.status, 1) << run.text;
    EXPECT_TRUE(namesDamage(run, d)) << "no FAILED line names " << d.entries.front() << " and " << d.archive << ":\n"
                                     << run.text;
}

INSTANTIATE_TEST_SUITE_P(DemoData, CheckDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(CheckDamageDemo, TheUndamagedDemoDataPasses) {
    Folder folder("undamaged");
    const CheckRun run = runCheck(folder.root);
    EXPECT_EQ(run.status, 0) << run.text;
    EXPECT_EQ(run.text.find("FAILED"), std::string::npos) << run.text;
}

// The layout of a copy the writer rewrote whole passes too: the damages above are what fails.
TEST(CheckDamageDemo, TheMainArchivePackedAgainPasses) {
    Folder folder("repacked");
    writePack(folder, kMainList, kMainImage, readPack(folder, kMainList, kMainImage));
    const CheckRun run = runCheck(folder.root);
    EXPECT_EQ(run.status, 0) << run.text;
}

}  // namespace
