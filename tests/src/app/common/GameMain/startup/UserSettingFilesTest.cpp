// The setting files' marker protocol over a real storage manager in a scratch folder.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>

#include <string>

#include "app/common/GameMain/startup/UserSettingFiles.h"
#include "app/common/io/PadDevice.h"

namespace {

namespace St = Varn::Kiva::Engine::Fw::Framework::Storage;

class UserSettingFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(manager_.start());
        ASSERT_TRUE(plat::fs::createFolders((std::string(temp_.Path()) + "/Brisklane/Hollinfall").c_str()));
    }
    void TearDown() override { manager_.stop(); }
    std::string path(const char* name) const { return std::string(temp_.Path()) + "/" + name; }
    void put(const char* name, const std::string& bytes) { ASSERT_TRUE(manager_.write(path(name).c_str(), bytes.data(), std::uint32_t(bytes.size()))); }
    std::string get(const char* name) {
        const std::int32_t size = manager_.getSize(path(name).c_str());
        if (size < 0) return "<missing>";
        std::string s(std::size_t(size), '\0');
        if (size > 0) manager_.read(path(name).c_str(), s.data(), std::uint32_t(size));
        return s;
    }
    // A configuration text of exactly size bytes: the section, then padding comment lines.
    static std::string configurationOfSize(std::size_t size) {
        if (size == 0) return "";
        std::string text = "[Configuration]\r\n";
        while (text.size() < size) text += ';';
        return text;
    }

    plat::fs::testing::TempFolder temp_;
    St::StorageManager manager_;
};

}  // namespace

TEST_F(UserSettingFilesTest, TheMarkerDecidesWhetherTheOptionsAreRead) {
    struct Case {
        const char* marker;  // null: no marker file
        std::size_t configurationSize;
        bool read;
    };
    const Case cases[] = {
        {"Validated", 100, true},     {nullptr, 100, true},        {"", 100, true},  // an empty marker is unusable
        {"Invalidated", 100, false},  {"Validated\n", 100, false}, {"Validated", 2047, true},
        {"Validated", 2048, false},   {"Validated", 0, false},
    };
    for (const Case& c : cases) {
        plat::fs::remove(path(vireo::kValidationFileName).c_str());
        if (c.marker) put(vireo::kValidationFileName, c.marker);
        put(vireo::kConfigurationFileName, configurationOfSize(c.configurationSize));
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        EXPECT_EQ(c.read, files.read()) << (c.marker ? c.marker : "(none)") << " " << c.configurationSize;
    }
}

TEST_F(UserSettingFilesTest, AChangeInvalidatesAndAnOrderlyExitValidates) {
    {
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        files.write();
        files.finish();  // waits for both writes
        EXPECT_EQ("Validated", get(vireo::kValidationFileName));
        const std::string written = get(vireo::kConfigurationFileName);
        EXPECT_EQ(0u, written.find("[Configuration]\r\n"));
    }
    {
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        files.write();
        files.write();  // the second waits for the first
    }  // destroyed without finish: as after a crash
    EXPECT_EQ("Invalidated", get(vireo::kValidationFileName));
    vireo::UserSettingFiles next(&manager_, temp_.Path());
    EXPECT_FALSE(next.read());
}

TEST_F(UserSettingFilesTest, TheKeyboardFileComesFromTheStartFolder) {
    vireo::io::loadDirectInputMappings("");
    // Absent or empty: nothing is read and the table stays empty.
    EXPECT_FALSE(vireo::readKeyboardFile(&manager_, temp_.Path()));
    put("DirectInput.ini", "");
    EXPECT_FALSE(vireo::readKeyboardFile(&manager_, temp_.Path()));
    EXPECT_FALSE(vireo::readKeyboardFile(nullptr, temp_.Path()));
    EXPECT_EQ(0u, vireo::io::directInputMappingCount());

    // The file carries no terminator of its own; the reader adds one after the read size.
    put("DirectInput.ini",
        "[DirectInput_6D04C216-0000-0000-0000504944564944]\nRightButtonDown = 2\n"
        "[DirectInput_00000001-0000-0000-0000000000000000]\nRightButtonUp = 1");
    EXPECT_TRUE(vireo::readKeyboardFile(&manager_, temp_.Path()));
    EXPECT_EQ(2u, vireo::io::directInputMappingCount());
    vireo::io::loadDirectInputMappings("");
}

// A kill during a settings write leaves "<file>.tmp" behind. Reading the settings removes
// both files' stale temporaries; so does the next write of a file. The write also flushes the
// folder after its rename.
TEST_F(UserSettingFilesTest, StaleTemporaryFilesAreRemovedOnReadAndBeforeTheNextWrite) {
    const std::string markerTemp = path(vireo::kValidationFileName) + ".tmp";
    const std::string optionsTemp = path(vireo::kConfigurationFileName) + ".tmp";
    const std::string unrelated = path("Brisklane/Hollinfall/Notes.txt.tmp");
    auto stale = [](const std::string& file) {
        plat::fs::Handle h = plat::fs::open(file.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate);
        ASSERT_NE(h, plat::fs::kInvalidHandle) << file;
        EXPECT_EQ(plat::fs::write(h, "half", 4), 4);
        plat::fs::close(h);
    };
    put(vireo::kValidationFileName, "Validated");
    put(vireo::kConfigurationFileName, configurationOfSize(100));
    stale(markerTemp);
    stale(optionsTemp);
    stale(unrelated);
    {
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        EXPECT_TRUE(files.read());
    }
    EXPECT_FALSE(plat::fs::isFile(markerTemp.c_str()));
    EXPECT_FALSE(plat::fs::isFile(optionsTemp.c_str()));
    EXPECT_TRUE(plat::fs::isFile(unrelated.c_str()));

    // A write removes its file's stale temporary first, even when it then fails to make its own.
    stale(optionsTemp);
    {
        plat::fs::testing::FailureInjection inject;
        inject.Fail(plat::fs::testing::Operation::Open, -1, 0, "Configuration.ini.tmp");
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        files.write();
        files.finish();
    }
    EXPECT_FALSE(plat::fs::isFile(optionsTemp.c_str()));
    plat::fs::testing::FailureInjection inject;
    {
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        files.write();
        files.finish();
    }
    EXPECT_EQ(0u, get(vireo::kConfigurationFileName).find("[Configuration]\r\n"));
    EXPECT_EQ(inject.Calls(plat::fs::testing::Operation::FlushFolder), 3);  // marker twice, options once
}
