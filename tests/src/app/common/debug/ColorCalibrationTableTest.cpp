// The colour-calibration table over a real data folder, with DDS files that ImageMagick
// made: the listing keeps the ".dds" names in any case, select makes a texture only of a
// 32-bit RGB file that still fits its listed size, and every block goes back.
#include <gtest/gtest.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/debug/ColorCalibrationTable.h>
#include <app/common/io/FileController.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace Mem = Varn::Kiva::Engine::Memory;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using vireo::debug::ColorCalibrationTable;

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    plat::fs::Handle h = plat::fs::open(path.c_str(), plat::fs::kOpenRead);
    if (h == plat::fs::kInvalidHandle) return bytes;
    bytes.resize(std::size_t(plat::fs::size(h)));
    if (!bytes.empty()) plat::fs::read(h, bytes.data(), std::int64_t(bytes.size()));
    plat::fs::close(h);
    return bytes;
}

// Used blocks of a movable space.
int usedBlocks(Mem::Alternative::ISpace* space) {
    int used = 0;
    space->Lock();
    Mem::Alternative::IDebugSpace* walk = space->GetDebugSpace();
    for (Mem::Alternative::IDebugBlock* b = walk->First(); b; b = walk->Next()) used += b->IsUsed();
    space->Unlock();
    return used;
}

// The memory spaces, the thread registry and the debug log are set up once for the whole
// program, as program entry does, and stay until exit: statics take blocks while a space
// exists and give them back at exit, so a space must never be made a second time over the
// same region (gtest runs an environment's SetUp again for each --gtest_repeat round).
class ProgramSetUp : public ::testing::Environment {
public:
    static constexpr std::size_t kRegion = 1 << 20;
    static constexpr std::size_t kDefaultRegion = 16 << 20;  // global new lands here

    void SetUp() override {
        if (Mem::GetDefaultSpace()) return;
        Mem::SetDefaultSpaceRegion(kDefaultRegion, defaultMemory_);
        Mem::SetDebugSpaceRegion(kRegion, debugMemory_);
        Mem::SetManagedSpaceRegion(kRegion, managedMemory_);
        Mem::SetFixedPoolSizes(Mem::kBlockRecordSize * 64, Mem::kListenerRecordSize * 64);
        Mem::InitializeSpaces();
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
    }

private:
    // Static: blocks of the program's own statics may still be freed at exit, after the
    // spaces are gone, and their owner words must stay readable.
    alignas(16) static inline unsigned char defaultMemory_[kDefaultRegion];
    alignas(16) static inline unsigned char debugMemory_[kRegion];
    alignas(16) static inline unsigned char managedMemory_[kRegion];
};
::testing::Environment* const gProgramSetUp = ::testing::AddGlobalTestEnvironment(new ProgramSetUp);

class ColorCalibration : public ::testing::Test {
protected:
    void SetUp() override {
        controller_ = new vireo::io::FileController(streamMemory_, 1 << 20, streamMemory_ + (1 << 20), 2 << 20);
        controller_->setDataFolders(folder_.Path(), 0);
        ASSERT_TRUE(plat::fs::createFolders(path("").c_str()));
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        orange32_ = readFile(std::string(CALIBRATION_FILES) + "/orange32.dds");
        orange24_ = readFile(std::string(CALIBRATION_FILES) + "/orange24.dds");
        ASSERT_GT(orange32_.size(), 128u);
        ASSERT_GT(orange24_.size(), 128u);
    }
    void TearDown() override {
        RI::Finalize();
        plat::gpu::testing::reset();
        delete controller_;
        EXPECT_EQ(usedBlocks(Mem::GetManagedSpace()), 0);
    }

    std::string path(const std::string& name) const {
        return std::string(folder_.Path()) + "/" + ColorCalibrationTable::kFolder + "/" + name;
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        plat::fs::Handle h =
            plat::fs::open(path(name).c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
        ASSERT_NE(h, plat::fs::kInvalidHandle);
        plat::fs::write(h, bytes.data(), std::int64_t(bytes.size()));
        plat::fs::close(h);
    }
    // The folder of the examples: more files than the first listing buffer holds.
    void writeExamples() {
        write("a.DDS", orange32_);
        write("b.dds.txt", orange32_);
        write("c.dds", orange24_);
        write("d.dds", std::vector<std::uint8_t>(orange32_.begin(), orange32_.begin() + 60));  // cut in the header
        write("e.Dds", orange32_);
        write("notes.txt", {'h', 'i'});
        write("dds", orange32_);  // no dot at all
    }
    std::map<std::string, std::int32_t> indexByName(const ColorCalibrationTable& table) {
        std::map<std::string, std::int32_t> names;
        for (std::int32_t i = 0; i < table.count(); ++i) names[table.entry(i)->name] = i;
        return names;
    }

    alignas(16) static inline unsigned char streamMemory_[3 << 20];
    plat::fs::testing::TempFolder folder_;
    vireo::io::FileController* controller_ = nullptr;
    std::vector<std::uint8_t> orange32_, orange24_;
};

TEST_F(ColorCalibration, ListsTheDdsFilesInAnyCaseWithTheirSizes) {
    writeExamples();
    const std::uint32_t debugFree = Mem::GetDebugSpace()->GetFreeBytes();
    {
        ColorCalibrationTable table;
        EXPECT_EQ(vireo::debug::colorCalibrationTable(), &table);
        const auto names = indexByName(table);
        EXPECT_EQ(names.size(), std::size_t(table.count()));
        std::set<std::string> listed;
        for (const auto& [name, index] : names) listed.insert(name);
        EXPECT_EQ(listed, (std::set<std::string>{"a.DDS", "c.dds", "d.dds", "e.Dds"}));
        EXPECT_EQ(table.entry(names.at("a.DDS"))->fileSize, orange32_.size());
        EXPECT_EQ(table.entry(names.at("d.dds"))->fileSize, 60u);
        EXPECT_EQ(table.entry(table.count()), nullptr);
        EXPECT_EQ(table.entry(-1), nullptr);
        EXPECT_EQ(table.selected(), -1);
        EXPECT_EQ(table.texture(), nullptr);
    }
    EXPECT_EQ(vireo::debug::colorCalibrationTable(), nullptr);
    EXPECT_EQ(Mem::GetDebugSpace()->GetFreeBytes(), debugFree);
}

TEST_F(ColorCalibration, SelectMakesTexturesOnlyOfWholeThirtyTwoBitFiles) {
    writeExamples();
    ColorCalibrationTable table;
    const auto names = indexByName(table);
    struct Case {
        const char* name;
        bool texture;
    };
    const Case cases[] = {
        {"a.DDS", true},
        {"c.dds", false},  // 24-bit
        {"d.dds", false},  // shorter than the header
        {"e.Dds", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.select(names.at(c.name));
        EXPECT_EQ(table.selected(), names.at(c.name));
        ASSERT_EQ(table.texture() != nullptr, c.texture);
        if (c.texture) {
            plat::gpu::Surface* level = table.texture()->texture->GetSurfaceLevel(0);
            const auto pixel = level->ReadPixel(3, 1);
            EXPECT_FLOAT_EQ(pixel.r, 1.0f);
            EXPECT_NEAR(pixel.g, 128.0f / 255.0f, 1e-6);
            EXPECT_FLOAT_EQ(pixel.b, 0.0f);
            level->Release();
        }
        EXPECT_EQ(usedBlocks(Mem::GetManagedSpace()), 0);  // the file's block goes at once
    }
    table.select(table.count());
    EXPECT_EQ(table.texture(), nullptr);
    EXPECT_EQ(table.selected(), table.count());
}

TEST_F(ColorCalibration, SelectingTheSelectedIndexAgainDoesNothing) {
    writeExamples();
    ColorCalibrationTable table;
    const std::int32_t c = indexByName(table).at("c.dds");
    table.select(c);
    ASSERT_EQ(table.texture(), nullptr);
    write("c.dds", orange32_);  // now it would load, but nothing is read again
    table.select(c);
    EXPECT_EQ(table.texture(), nullptr);
}

TEST_F(ColorCalibration, AFileThatGrewSinceTheListingIsNotRead) {
    write("grown.dds", orange32_);
    ColorCalibrationTable table;
    ASSERT_EQ(table.count(), 1);
    std::vector<std::uint8_t> bigger = orange32_;
    bigger.resize(orange32_.size() + 4096, 0x5A);
    write("grown.dds", bigger);
    table.select(0);
    EXPECT_EQ(table.texture(), nullptr);
    EXPECT_EQ(usedBlocks(Mem::GetManagedSpace()), 0);
}

TEST_F(ColorCalibration, AMissingFolderOrControllerGivesAnEmptyTable) {
    {
        ColorCalibrationTable table;  // the folder exists but is empty
        EXPECT_EQ(table.count(), 0);
        table.select(0);
        EXPECT_EQ(table.texture(), nullptr);
    }
    writeExamples();
    delete controller_;
    controller_ = nullptr;
    ColorCalibrationTable table;
    EXPECT_EQ(table.count(), 0);
}

}  // namespace
