// The setting files' marker protocol over a real storage manager in a scratch folder.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/ConfigurationOption.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Process.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A settings file the game cannot use (a folder or a FIFO in its place, too large for its
// buffer, empty, or text the game finds nothing of its own in) is named in one line saying
// what the game does instead; then the defaults apply. An absent file, or the game's own
// "Invalidated", says nothing.
TEST_F(UserSettingFilesTest, ASettingsFileTheGameCannotUseIsNamedInOneLine) {
    enum Kind { kFolder, kFifo, kBytes, kAbsent };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        bool optionsRead;    // what read() answers (the marker cases: a good options file stands by)
        const char* line;    // after "[Settings] <path> "; null: nothing said
    };
    const std::string options = configurationOfSize(100);
    const Case cases[] = {
        {vireo::kValidationFileName, kFolder, "", true, "is not a file the game can read: it is taken as no marker\n"},
        {vireo::kValidationFileName, kFifo, "", true, "is not a file the game can read: it is taken as no marker\n"},
        {vireo::kValidationFileName, kBytes, std::string(1024, 'V'), true,
         "is 1024 bytes, more than the 1023 it may hold: it is taken as no marker\n"},
        {vireo::kValidationFileName, kBytes, "", true, "is empty: it is taken as no marker\n"},
        {vireo::kValidationFileName, kBytes, "\x01garbage", false, "holds neither \"Validated\" nor \"Invalidated\": "},
        {vireo::kValidationFileName, kBytes, "Invalidated", false, nullptr},
        {vireo::kValidationFileName, kAbsent, "", true, nullptr},
        {vireo::kConfigurationFileName, kFolder, "", false, "is not a file the game can read: the options stay the defaults\n"},
        {vireo::kConfigurationFileName, kFifo, "", false, "is not a file the game can read: the options stay the defaults\n"},
        {vireo::kConfigurationFileName, kBytes, configurationOfSize(2048), false,
         "is 2048 bytes, more than the 2047 it may hold: the options stay the defaults\n"},
        {vireo::kConfigurationFileName, kBytes, "", false, "is empty: the options stay the defaults\n"},
        {vireo::kConfigurationFileName, kAbsent, "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.kind)) + " " + std::to_string(c.bytes.size()));
        for (const char* name : {vireo::kValidationFileName, vireo::kConfigurationFileName}) {
            plat::fs::remove(path(name).c_str());
            ::rmdir(path(name).c_str());
        }
        if (std::string(c.name) == vireo::kValidationFileName) put(vireo::kConfigurationFileName, options);
        if (c.kind == kFolder) {
            ASSERT_TRUE(plat::fs::createFolders(path(c.name).c_str()));
        }
        if (c.kind == kFifo) {
            ASSERT_EQ(0, mkfifo(path(c.name).c_str(), 0600));
        }
        if (c.kind == kBytes) put(c.name, c.bytes);
        plat::os::testing::DebugOutputCapture said;
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        EXPECT_EQ(c.optionsRead, files.read());
        const std::string text = said.Text();
        if (!c.line) {
            EXPECT_EQ("", text);
            continue;
        }
        EXPECT_EQ(0u, text.find("[Settings] " + path(c.name) + " " + c.line)) << text;
        EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
        plat::fs::remove(path(c.name).c_str());
        ::rmdir(path(c.name).c_str());
    }
}

// The controllers' file: a folder or a FIFO in its place, or a text without one binding, is
// named in one line; the default binding stays.
TEST_F(UserSettingFilesTest, AKeyboardFileTheGameCannotUseIsNamedInOneLine) {
    const std::string instead = ": controllers use the default binding\n";
    vireo::io::loadDirectInputMappings("");
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        if (kind == 0) {
            ASSERT_TRUE(plat::fs::createFolders(path("DirectInput.ini").c_str()));
        }
        if (kind == 1) {
            ASSERT_EQ(0, mkfifo(path("DirectInput.ini").c_str(), 0600));
        }
        if (kind == 2) put("DirectInput.ini", "[Keyboard]\nRightButtonUp = 1\n\x7f\x01garbage\n");
        plat::os::testing::DebugOutputCapture said;
        EXPECT_EQ(kind == 2, vireo::readKeyboardFile(&manager_, temp_.Path()));
        EXPECT_EQ(0u, vireo::io::directInputMappingCount());
        EXPECT_EQ("[Settings] " + path("DirectInput.ini") +
                      (kind < 2 ? " is not a file the game can read" : " holds no controller binding the game reads") +
                      instead,
                  said.Text());
        plat::fs::remove(path("DirectInput.ini").c_str());
        ::rmdir(path("DirectInput.ini").c_str());
    }
}

// Bytes that are no settings text, and a controllers' file past its 256 KiB, are named in one
// line and not read (a file of hundreds of megabytes is never read whole); the defaults stand.
TEST_F(UserSettingFilesTest, SettingsFilesThatAreNoTextOrTooLargeAreNamedAndNotRead) {
    vireo::io::loadDirectInputMappings("");
    const std::string binding = "[DirectInput_0000_0000]\r\nButton0 = 1\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t sparseSize;  // > 0: the file is made that large, sparse
        const char* line;         // after "[Settings] <path> "
    };
    const Case cases[] = {
        {"DirectInput.ini", binding, 200ll << 20,
         "is 209715200 bytes, more than the 262144 it may hold: controllers use the default binding\n"},
        {"DirectInput.ini", binding, 3ll << 30,
         "is 2 GB or more, more than the 262144 bytes it may hold: controllers use the default binding\n"},
        {"DirectInput.ini", binding + std::string(1, '\0') + binding, 0,
         "holds a NUL byte at offset 38: controllers use the default binding\n"},
        {"DirectInput.ini", binding + "; \x82\xA0\r\n", 0,
         "is not UTF-8 text (byte 0x82 at offset 40): controllers use the default binding\n"},
        {vireo::kConfigurationFileName, configurationOfSize(100) + std::string(1, '\0'), 0,
         "holds a NUL byte at offset 100: the options stay the defaults\n"},
        {vireo::kValidationFileName, "Valid\xC0\xAF" "ated", 0, "is not UTF-8 text (byte 0xc0 at offset 5): it is taken as no marker\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.line);
        put(c.name, c.bytes);
        if (c.sparseSize > 0) {
            ASSERT_EQ(0, truncate(path(c.name).c_str(), c.sparseSize));
        }
        plat::os::testing::DebugOutputCapture said;
        const bool keyboard = std::string(c.name) == "DirectInput.ini";
        if (keyboard) {
            EXPECT_FALSE(vireo::readKeyboardFile(&manager_, temp_.Path()));
            EXPECT_EQ(0u, vireo::io::directInputMappingCount());
        } else {
            vireo::UserSettingFiles files(&manager_, temp_.Path());
            EXPECT_FALSE(files.read());
        }
        EXPECT_EQ("[Settings] " + path(c.name) + " " + c.line, said.Text());
        plat::fs::remove(path(c.name).c_str());
    }
}

// A settings folder that refuses writes (here a folder stands where the marker's temporary file
// goes): the marker's failed write at the orderly exit is named once, however often it fails;
// the options file, written well, says nothing.
TEST_F(UserSettingFilesTest, AMarkerWriteThatFailsAtExitIsNamedOnce) {
    ASSERT_TRUE(plat::fs::createFolders((path(vireo::kValidationFileName) + ".tmp").c_str()));
    plat::os::testing::DebugOutputCapture said;
    {
        vireo::UserSettingFiles files(&manager_, temp_.Path());
        files.write();  // "Invalidated": refused
        files.write();
        files.finish();  // "Validated": refused again
    }
    EXPECT_EQ("[Settings] " + path(vireo::kValidationFileName) +
                  " could not be written: the settings stay as they were on disk\n",
              said.Text());
    EXPECT_EQ(0u, get(vireo::kConfigurationFileName).find("[Configuration]\r\n"));
    EXPECT_EQ("<missing>", get(vireo::kValidationFileName));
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
