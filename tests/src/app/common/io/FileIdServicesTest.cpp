/*
 * Exercises the lookup of 64-bit file ids in two ways: membership in registered packs, and
 * translation by a static probe into a loose-file path on disk. The fixture gives the probe a
 * services object built on the test's controller, and each test then creates the folders, files or
 * packs it needs under the data path. Because the probe's tables and services pointer are static,
 * teardown has to reset them between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <app/common/io/FileIdServices.h>

#include "IoFixture.h"

using namespace vireo::io;
using namespace vireo::io::test;
namespace pack = vireo::pack;

namespace {

class FileIdServicesTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        controller_->setDefaultMethodIndex(kMethodFileSystem);
        services_ = std::make_unique<FileControllerIdServices>(controller_);
        FileIdProbe::setServices(services_.get());
    }
    void TearDown() override {
        FileIdProbe::clearTables();
        // The probe holds only a raw pointer, so it is cleared before services_ is destroyed along
        // with the fixture object.
        FileIdProbe::setServices(nullptr);
        ControllerFixture::TearDown();
    }
    void makeFolder(const std::string& name) {
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_TRUE(plat::fs::createFolders(dataPath(name).c_str()));
    }

    std::unique_ptr<FileControllerIdServices> services_;
};

}  // namespace

TEST_F(FileIdServicesTest, AnIdNoListHoldsIsReadAsTheLooseFileTheProbeNames) {
    const std::uint64_t id = FileIdProbe::makeFileId(0, FixedName::fromText("c001"), 0, "d");
    makeFolder("chr/pc/c001/bin");
    const std::vector<std::uint8_t> bytes = patternBytes(5000, 21, false);
    writeData("chr/pc/c001/bin/c001.win32.imgb", bytes);

    std::int32_t size = 0;
    // The file already exists on disk, so the null result shows that the controller alone does not
    // map the id to it; the same call succeeds once the probe is installed.
    EXPECT_EQ(nullptr, FileController::loadById(id, &size, FileMemoryAllocatorDefault::instance(), 0, -1));

    installFileIdProbe(controller_);
    auto* loaded = static_cast<std::uint8_t*>(
        FileController::loadById(id, &size, FileMemoryAllocatorDefault::instance(), 0, -1));
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(std::vector<std::uint8_t>(loaded, loaded + size) == bytes);
    // The loaded buffer belongs to the caller and goes back to the allocator that was passed to
    // the load.
    FileMemoryAllocatorDefault::instance()->release(loaded);

    // An id with no loose-file form stays unresolved.
    const std::uint64_t sceneSort21 = 0x7000000000ull | (21u << 23) | 77u;
    EXPECT_EQ(nullptr, FileController::loadById(sceneSort21, &size, FileMemoryAllocatorDefault::instance(), 0, -1));
}

TEST_F(FileIdServicesTest, OnlyIdsOfRegisteredListsCount) {
    const std::uint64_t listed = 0xA008003039ull;
    pack::PackImage image;
    std::string error;
    ASSERT_TRUE(pack::buildPack({entry(listed, patternBytes(100, 3, true), false, "sound/x.qzb")}, &image, &error))
        << error;
    ASSERT_EQ(kAddListOk, registerPack(image, 0, "sys/sound.bin"));
    EXPECT_TRUE(services_->fileControllerHasId(listed));
    // The adjacent id, 0xA00800303A, must miss, so membership is an exact match.
    EXPECT_FALSE(services_->fileControllerHasId(listed + 1));
    EXPECT_FALSE(services_->fileControllerHasId(0));
}

TEST_F(FileIdServicesTest, SkeletonTableIsBuiltFromTheMotionFolders) {
    // Five folders yield three entries: pc_c001, pc_c012 and mo_m120 carry a letter and number to
    // key on, while .hidden and fa do not.
    for (const char* folder : {"mot/pc/pc_c001", "mot/pc/pc_c012", "mot/pc/.hidden", "mot/mon/mo_m120", "mot/fa/fa"}) {
        makeFolder(folder);
    }
    FileIdProbe::buildSkeletonTable();
    EXPECT_EQ(3u, FileIdProbe::skeletonCount());
    ASSERT_NE(nullptr, FileIdProbe::findSkeleton('c', 12));
    EXPECT_STREQ("pc_c012", FileIdProbe::findSkeleton('c', 12)->c_str());
    EXPECT_STREQ("mo_m120", FileIdProbe::findSkeleton('m', 120)->c_str());

    char out[128];
    // The id is made from xx_c012, yet the path uses pc_c012: the folder comes from the table
    // entry for 'c' and 12, so the table must be built first.
    const std::uint64_t motion = FileIdProbe::makeFileId(1, FixedName::fromText("xx_c012"), 0, "a1");
    EXPECT_EQ(0, FileIdProbe::fileIdToPath(motion, out, sizeof out));
    EXPECT_STREQ("mot/pc/pc_c012/a1.vireo.win32.bin", out);
}
