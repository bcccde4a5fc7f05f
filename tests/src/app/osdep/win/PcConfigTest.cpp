/*
 * Checks the keyboard and environment settings from built-in defaults to file and back, and the
 * configuration pictures from their raw bytes to drawn textures. The settings tests run on a store
 * client started over a temporary folder: they save a config or write a file by hand, wait for the
 * write, then load into a fresh object and compare. The picture tests need no store; they hand the
 * bytes to ImageMagick or to a test graphics device. The last part runs the keyboard language
 * watcher against a started GUI and counts the refreshes that reach a screen. Several settings are
 * process-wide, such as the confirm layout flag, the keyboard layout name and the GUI manager, so
 * tests set them before use or put them back.
 */
#include <app/osdep/win/config/ConfigPictures.h>
#include <app/osdep/win/config/PcConfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Fw/Storage/StorageManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Solution/StoreClient.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <app/common/main/GameFlags.h>
#include <gtest/gtest.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Process.h>
#include <sys/stat.h>
#include <unistd.h>
#include <plat/input/Testing.h>
#include <plat/store/Store.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <Kiva/Engine/Dw/RenderInterface/PictureHandle.h>
#include <cmath>

#include "../../common/gui/GuiScreenFixture.h"

namespace St = Varn::Kiva::Engine::Fw::Framework::Storage;

namespace {

// Layout 0 as save writes it: 24 lines in control order, "%-20s = %s".
const char* const kGoldenLayout0 =
    "[Keyboard]\r\n"
    "LeftStickUp          = DIK_W\r\n"
    "LeftStickDown        = DIK_S\r\n"
    "LeftStickLeft        = DIK_A\r\n"
    "LeftStickRight       = DIK_D\r\n"
    "LeftButtonUp         = DIK_UP\r\n"
    "LeftButtonDown       = DIK_DOWN\r\n"
    "LeftButtonLeft       = DIK_LEFT\r\n"
    "LeftButtonRight      = DIK_RIGHT\r\n"
    "RightStickUp         = DIK_I\r\n"
    "RightStickDown       = DIK_K\r\n"
    "RightStickLeft       = DIK_J\r\n"
    "RightStickRight      = DIK_L\r\n"
    "RightButtonRight     = DIK_BACK\r\n"
    "RightButtonDown      = DIK_RETURN\r\n"
    "RightButtonUp        = DIK_PERIOD\r\n"
    "RightButtonLeft      = DIK_M\r\n"
    "LeftButton1          = DIK_E\r\n"
    "RightButton1         = DIK_U\r\n"
    "LeftButton2          = DIK_Q\r\n"
    "RightButton2         = DIK_O\r\n"
    "CenterButtonRight    = DIK_ESCAPE\r\n"
    "CenterButtonLeft     = DIK_F1\r\n"
    "LeftButton3          = DIK_X\r\n"
    "RightButton3         = DIK_COMMA\r\n";

// Stands in for the GUI and only counts the two notifications, so a watcher that fires twice for
// one change shows as a count one too high.
class CountingGui : public vireo::gui::GuiManager {
public:
    void onButtonLayoutChanged() override { ++layoutChanges; }
    void onKeyGlyphsChanged() override { ++glyphChanges; }
    int layoutChanges = 0;
    int glyphChanges = 0;
};

// Gives each test its own store client and storage manager over an empty temporary folder, so no
// settings file is left over from another test.
class PcConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset here and again in TearDown, because FailedWriteIsReported plants write failures
        // that must not reach another test.
        plat::store::testing::reset();
        // The client starts before the storage manager. A failed assertion here skips the test
        // body, but gtest still runs TearDown.
        ASSERT_TRUE(holder.getClient()->start(1049, folder.Path()));
        ASSERT_TRUE(storage.start());
    }
    void TearDown() override {
        // Stopped in the reverse of the start order, so the client is still up while the storage
        // manager stops.
        storage.stop();
        holder.getClient()->shutdown();
        plat::store::testing::reset();
        // A test's GUI is a local of its body and is already destroyed by now, so the global
        // pointer is cleared before another test can follow it.
        vireo::gui::setGuiManager(nullptr);
    }
    // Returns a stored file's bytes as text. A negative size means there is no such file; an empty
    // file gives an empty string instead, so the two cases stay apart.
    std::string cloud(const char* name) {
        std::int32_t size = plat::store::fileSize(name);
        if (size < 0) return "<missing>";
        std::string s(std::size_t(size), '\0');
        plat::store::fileRead(name, s.data(), size);
        return s;
    }
    // The assertion sits in a void helper: on failure it returns from put alone, and the calling
    // test goes on with the failure recorded.
    void put(const char* name, const std::string& text) { ASSERT_TRUE(plat::store::fileWrite(name, text.data(), std::int32_t(text.size()))); }

    // Declared first, so destroyed last: the folder outlives the client and the storage manager
    // that work in it.
    plat::fs::testing::TempFolder folder;
    Varn::Kiva::Engine::Solution::SolutionHolder holder;
    St::StorageManager storage;
};

TEST_F(PcConfigTest, WithoutFilesTheDefaultsStand) {
    vireo::EnvironmentConfig env;
    env.load();
    EXPECT_EQ(env.voiceLanguage, 0u);
    EXPECT_FALSE(env.isDownloadContentEnabled());
    EXPECT_FALSE(env.isDownloadContentActive());
    vireo::KeyboardConfig keys;
    keys.loadBuiltInLayout(0);
    keys.load();
    EXPECT_EQ(keys.keyCodes[4], 0xC8u);  // LeftButtonUp = DIK_UP
    // Loading must not create the files: both are still missing after the two loads.
    EXPECT_EQ(cloud(vireo::EnvironmentConfig::kPath), "<missing>");
    EXPECT_EQ(cloud(vireo::KeyboardConfig::kPath), "<missing>");
}

TEST_F(PcConfigTest, EnvironmentWritesItsLayoutAndReadsBack) {
    {
        // The inner scope ends this object before the read back, so the values checked below can
        // only have come from the file.
        vireo::EnvironmentConfig env;
        env.voiceLanguage = 1;
        env.downloadContent = true;
        ASSERT_TRUE(env.save());
        // save only queues the write, so the test waits for it before it reads the file.
        EXPECT_TRUE(env.waitForWrite());
        EXPECT_EQ(vireo::getEnvironmentConfig(), &env);
    }
    // Keys are padded to 20 characters before the equals sign, values are written as words, and
    // lines end in CR LF.
    EXPECT_EQ(cloud(vireo::EnvironmentConfig::kPath),
              "[Environment]\r\nVoiceLanguage        = English\r\nDownloadContent      = Enabled\r\n");
    vireo::EnvironmentConfig env;
    env.load();
    EXPECT_EQ(env.voiceLanguage, 1u);
    EXPECT_TRUE(env.isDownloadContentActive());
    env.downloadContent = false;  // later edits do not change this run
    EXPECT_TRUE(env.isDownloadContentActive());
    // The getter follows the second object now; the first one, which it returned above, is gone.
    EXPECT_EQ(vireo::getEnvironmentConfig(), &env);
}

TEST_F(PcConfigTest, EnvironmentValueWordsIgnoreCaseAndUnknownWordsKeepValues) {
    put(vireo::EnvironmentConfig::kPath, "[Environment]\r\nvoicelanguage = english\r\nDownloadContent = maybe\r\n");
    vireo::EnvironmentConfig env;
    // The default is off, so switching it on before the load tells a kept value from one that was
    // reset by the unknown word.
    env.downloadContent = true;
    env.load();
    EXPECT_EQ(env.voiceLanguage, 1u);
    EXPECT_TRUE(env.downloadContent);
}

TEST_F(PcConfigTest, KeyboardMatchesItsGoldenBytesAndRoundTripsAllCodes) {
    vireo::KeyboardConfig keys;
    ASSERT_TRUE(keys.loadBuiltInLayout(0));
    ASSERT_TRUE(keys.save());
    ASSERT_TRUE(keys.waitForWrite());
    EXPECT_EQ(cloud(vireo::KeyboardConfig::kPath), kGoldenLayout0);

    // Every control with a different named key, then back through the file.
    const vireo::io::keyboard::DikName* table = vireo::io::keyboard::dikNameTable();
    // Different keys make a swapped pair of controls visible. With the 24 controls of the layout
    // above, i runs from 0 to 23 and the entries used are 10, 15 and so on up to 125.
    for (std::uint32_t i = 0; i < vireo::KeyboardConfig::kControls; ++i) keys.keyCodes[i] = table[10 + 5 * i].code;
    ASSERT_TRUE(keys.save());
    ASSERT_TRUE(keys.waitForWrite());
    // No built-in layout is loaded into this one, so matching codes must come from the file.
    vireo::KeyboardConfig other;
    other.load();
    for (std::uint32_t i = 0; i < vireo::KeyboardConfig::kControls; ++i) EXPECT_EQ(other.keyCodes[i], keys.keyCodes[i]) << i;
    // The hub's key table follows the saved text.
    EXPECT_NE(vireo::io::keyboardEmulationKey(0), 0u);
}

TEST_F(PcConfigTest, KeyboardNamesAreExactKeysIgnoreCase) {
    std::string text = "[Keyboard]\r\n"
                       "leftstickup = DIK_BACKSPACE\r\n"     // key in lower case still matches
                       "LeftStickDown = dik_s\r\n"           // name in lower case is ignored
                       "LeftStickLeft = Missing\r\n"         // no change
                       "LeftStickRight = " + std::string(300, 'A') + "\r\n"  // too long: empty
                       "LeftButtonUp = DIK_BACK\r\n";
    put(vireo::KeyboardConfig::kPath, text);
    vireo::KeyboardConfig keys;
    // Layout 1 goes in first, so a line that is ignored leaves a known code behind: 0x1F, 0x1E and
    // 0x20 for controls 1 to 3.
    keys.loadBuiltInLayout(1);
    keys.load();
    // DIK_BACKSPACE and DIK_BACK are two names for code 14, and both are read. The other way round
    // keyName gives only DIK_BACK.
    EXPECT_EQ(keys.keyCodes[0], 14u);
    EXPECT_EQ(keys.keyCodes[1], 0x1Fu);  // layout's DIK_S kept
    EXPECT_EQ(keys.keyCodes[2], 0x1Eu);
    EXPECT_EQ(keys.keyCodes[3], 0x20u);
    EXPECT_EQ(keys.keyCodes[4], 14u);
    EXPECT_STREQ(vireo::KeyboardConfig::keyName(14), "DIK_BACK");
    // Code 0 and codes outside the table share the word Missing, which a load treats as no change.
    EXPECT_STREQ(vireo::KeyboardConfig::keyName(0), "Missing");
    EXPECT_STREQ(vireo::KeyboardConfig::keyName(0x1000), "Missing");
}

TEST_F(PcConfigTest, CodesWithoutANameReadBackAsNoChange) {
    vireo::KeyboardConfig keys;
    keys.loadBuiltInLayout(0);
    keys.keyCodes[5] = 0;
    ASSERT_TRUE(keys.save());
    ASSERT_TRUE(keys.waitForWrite());
    EXPECT_NE(cloud(vireo::KeyboardConfig::kPath).find("LeftButtonDown       = Missing\r\n"), std::string::npos);
    vireo::KeyboardConfig other;
    // A marker value: if the load took Missing for code 0, the 77 would be overwritten.
    other.keyCodes[5] = 77;
    other.load();
    EXPECT_EQ(other.keyCodes[5], 77u);
}

TEST_F(PcConfigTest, FilesOf2048BytesOrMoreAreIgnoredWhole) {
    // The two sizes sit on either side of the limit: 2047 bytes are read, while 2048 drop the
    // whole file, even though its valid lines come first.
    for (std::size_t size : {std::size_t(2047), std::size_t(2048)}) {
        std::string text = "[Environment]\r\nVoiceLanguage = English\r\n";
        // The text so far is 40 bytes, so 2007 or 2008 semicolons follow. They start on a line of
        // their own and leave the language line intact.
        text += std::string(size - text.size(), ';');
        put(vireo::EnvironmentConfig::kPath, text);
        vireo::EnvironmentConfig env;
        env.load();
        EXPECT_EQ(env.voiceLanguage, size == 2047 ? 1u : 0u) << size;
    }
}

// A settings file that is there but cannot be read is named in one line with what the game
// does instead, and the defaults stand: never a wait on a FIFO, never a huge file read whole.
TEST_F(PcConfigTest, UnreadableFilesAreNamedOnceAndTheDefaultsStand) {
    // Stored files lie under this folder on disk. The cases below are built there directly, since
    // a folder, a FIFO or a link cannot be made by writing a file through the store.
    const std::string cloudFolder = std::string(folder.Path()) + "/cloud/";
    // One kind of bad file: a label for the trace, a function that makes it at a path, and the
    // words the report must give as the reason.
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* why;
    } cases[] = {
        {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         "is not a file the game can read"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is not a file the game can read"},
        {"a link loop", [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); },
         "is not a file the game can read"},
        {"3 GB",
         [](const std::string& p) {
             // The temporary stream closes at the end of this statement, so the header is on disk
             // before truncate stretches the file.
             std::ofstream(p, std::ios::binary) << "[Keyboard]\r\n";
             // The long long keeps the shift from overflowing: 3 << 30 is 3221225472, more than a
             // 32-bit int holds.
             ASSERT_EQ(truncate(p.c_str(), 3ll << 30), 0);  // sparse
         },
         "is 2 GB or more, more than the 2047 bytes it may hold"},
        {"empty", [](const std::string& p) { std::ofstream(p, std::ios::binary).flush(); }, "is empty"},
        {"NUL bytes",
         [](const std::string& p) {
             // The length is given by hand because the NUL would end a plain C string after 12
             // bytes. Both sections follow it, so a load that read on would change the key and the
             // language and fail the checks below.
             std::ofstream(p, std::ios::binary)
                 << std::string("[Keyboard]\r\n\0LeftStickUp = DIK_Q\r\n[Environment]\r\nVoiceLanguage = English\r\n",
                                74);
         },
         "holds a NUL byte at offset 12"},
        {"bad UTF-8",
         [](const std::string& p) {
             // The byte 0xFF cannot occur in UTF-8. It follows the 12 bytes of the header line,
             // hence offset 12 in the report.
             std::ofstream(p, std::ios::binary)
                 << "[Keyboard]\r\n\xFF\r\nLeftStickUp = DIK_Q\r\n[Environment]\r\nVoiceLanguage = English\r\n";
         },
         "is not UTF-8 text (byte 0xff at offset 12)"},
    };
    for (const Case& c : cases) {
        // Each bad file is tried under both names while the other file is missing, so the single
        // line expected below also shows that a missing file is not reported.
        for (const char* name : {vireo::KeyboardConfig::kPath, vireo::EnvironmentConfig::kPath}) {
            SCOPED_TRACE(std::string(c.what) + " as " + name);
            const std::string path = cloudFolder + name;
            // Only the parent folders are made here; the last part of the path is left for the
            // case to create.
            ASSERT_TRUE(plat::fs::createFolders(path.substr(0, path.rfind('/')).c_str()));
            c.make(path);
            // Capturing starts after the file is made and just before the loads, so the text holds
            // only what they say.
            plat::os::testing::DebugOutputCapture capture;
            vireo::KeyboardConfig keys;
            keys.loadBuiltInLayout(0);
            keys.load();
            vireo::EnvironmentConfig env;
            env.load();
            EXPECT_EQ(keys.keyCodes[0], 0x11u);  // LeftStickUp = DIK_W, the built-in layout's
            EXPECT_EQ(env.voiceLanguage, 0u);
            const std::string said = capture.Text();
            const std::string line = std::string("[Settings] ") + name + " " + c.why + ": ";
            const std::size_t at = said.find(line);
            EXPECT_NE(at, std::string::npos) << said;
            // One newline in the whole output means one report, with nothing said for the other
            // file.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            // Clears the path for the next case, whose mkdir, mkfifo or symlink would fail on an
            // existing name. It removes a folder as well, and a link without following it.
            std::filesystem::remove_all(path);
        }
    }
}

TEST_F(PcConfigTest, BuiltInLayoutsAre950BytesAndDiffer) {
    for (int i = 0; i < 2; ++i) {
        const char* text = vireo::KeyboardConfig::builtInLayoutText(i);
        ASSERT_NE(text, nullptr);
        // 950 is 25 times 38, which fits a header and 24 control lines at the padded width of the
        // header checked next: 36 characters and CR LF.
        EXPECT_EQ(std::strlen(text), 950u);
        EXPECT_EQ(std::string(text, 38), "[Keyboard]                          \r\n");
    }
    EXPECT_EQ(vireo::KeyboardConfig::builtInLayoutText(2), nullptr);
    vireo::KeyboardConfig keys;
    EXPECT_FALSE(keys.loadBuiltInLayout(2));
    keys.loadBuiltInLayout(1);
    // These two controls differ from layout 0, which has DIK_BACK and DIK_I there, while control 4
    // below is the same in both.
    EXPECT_EQ(keys.keyCodes[12], 0x9Cu);  // RightButtonRight = DIK_NUMPADENTER
    EXPECT_EQ(keys.keyCodes[8], 0x48u);   // RightStickUp = DIK_NUMPAD8
    EXPECT_EQ(keys.keyCodes[4], 0xC8u);
}

TEST_F(PcConfigTest, FailedWriteIsReported) {
    // Trace: the first write fails and waitForWrite reports it; the second fails and the third
    // save call reports it. That call still queues its own write, which succeeds, so the last wait
    // is true and the file exists.
    plat::store::testing::fail(plat::store::testing::Call::FileWrite, 2);
    vireo::EnvironmentConfig env;
    EXPECT_TRUE(env.save());  // queued
    EXPECT_FALSE(env.waitForWrite());
    EXPECT_TRUE(env.save());
    EXPECT_FALSE(env.save());  // reports the failure of the previous write
    EXPECT_TRUE(env.waitForWrite());
    EXPECT_NE(cloud(vireo::EnvironmentConfig::kPath), "<missing>");
}

TEST_F(PcConfigTest, WatchersNotifyTheGuiOnFirstCallAndOnChange) {
    CountingGui gui;
    vireo::gui::setGuiManager(&gui);
    plat::input::testing::reset();
    // Called after each change of the layout name too, so that the next check looks at the
    // language afresh.
    vireo::io::resetKeyboardLayoutLanguage();
    vireo::KeyboardConfig keys;
    keys.checkKeyboardLanguage();
    // Nothing has changed since the first look, so the count must stay at 1.
    keys.checkKeyboardLanguage();
    EXPECT_EQ(gui.glyphChanges, 1);
    EXPECT_STREQ(keys.getKeyGlyphTextureName(), "button_En");
    plat::input::testing::setKeyboardLayoutName("00000407");  // German
    vireo::io::resetKeyboardLayoutLanguage();
    keys.checkKeyboardLanguage();
    EXPECT_EQ(gui.glyphChanges, 2);
    EXPECT_STREQ(keys.getKeyGlyphTextureName(), "button_Gr");

    vireo::confirmLayoutOppositeFlag = true;
    keys.checkConfirmButtonLayout();
    keys.checkConfirmButtonLayout();
    EXPECT_EQ(gui.layoutChanges, 1);
    vireo::confirmLayoutOppositeFlag = false;
    keys.checkConfirmButtonLayout();
    EXPECT_EQ(gui.layoutChanges, 2);
    // TearDown touches neither this flag nor the input state, so the test puts them back itself.
    vireo::confirmLayoutOppositeFlag = true;
    plat::input::testing::reset();
    vireo::io::resetKeyboardLayoutLanguage();
}

// "width height channels" of a picture file as ImageMagick's identify reads it. The tool is
// installed with the build, so its failure, or no answer, fails the test: it is also what a
// damaged file of ours gets.
std::string magickInfo(const std::string& path) {
    // The error output goes to a side file, which keeps it out of the parsed answer but lets a
    // failure message quote it.
    const std::string errors = path + ".err";
    // Single quotes protect the path from the shell, which holds as long as the path has no single
    // quote in it.
    std::string command = "identify -format '%w %h %[channels]' '" + path + "' 2>'" + errors + "'";
    // popen succeeds once a shell starts; if the tool itself is missing, that shows only in the
    // exit status from pclose.
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "identify did not run";
        return "";
    }
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    const int status = pclose(p);
    std::ifstream errorFile(errors);
    const std::string said((std::istreambuf_iterator<char>(errorFile)), std::istreambuf_iterator<char>());
    std::remove(errors.c_str());
    if (status != 0) ADD_FAILURE() << "identify failed on " << path << " (status " << status << "): " << said;
    else if (text.empty()) ADD_FAILURE() << "identify said nothing about " << path;
    // Every failure gives an empty string, on which the callers' substr(0, 9) is still valid, so
    // their comparisons fail without an exception.
    return status == 0 ? text : "";
}

TEST(ConfigPictures, PadPicturesArePngsOfTheStatedSize) {
    // Languages 1, 2 and 7 share the English pictures, and 9 and 10 the Traditional Chinese ones.
    // Language 11 is the first without a group.
    struct Case {
        std::int32_t language;
        vireo::PadPictureGroup group;
    } cases[] = {
        {0, vireo::PadPictureGroup::Japanese}, {1, vireo::PadPictureGroup::English}, {2, vireo::PadPictureGroup::English},
        {7, vireo::PadPictureGroup::English},  {3, vireo::PadPictureGroup::Italian}, {4, vireo::PadPictureGroup::German},
        {5, vireo::PadPictureGroup::French},   {6, vireo::PadPictureGroup::Spanish}, {8, vireo::PadPictureGroup::Korean},
        {9, vireo::PadPictureGroup::TraditionalChinese}, {10, vireo::PadPictureGroup::TraditionalChinese},
    };
    for (const Case& c : cases) {
        vireo::PadPictureGroup g;
        ASSERT_TRUE(vireo::padPictureGroup(c.language, &g));
        EXPECT_EQ(g, c.group) << c.language;
    }
    EXPECT_FALSE(vireo::padPictureGroup(11, nullptr));
    EXPECT_EQ(vireo::padPictureForLanguage(11, nullptr), nullptr);

    std::uint32_t sizeA = 0, sizeB = 0;
    const std::uint8_t* a = vireo::padPictureBytes(vireo::PadPictureGroup::German, false, &sizeA);
    const std::uint8_t* b = vireo::padPictureBytes(vireo::PadPictureGroup::German, true, &sizeB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The eight bytes are the PNG signature.
    EXPECT_EQ(0, std::memcmp(a, "\x89PNG\r\n\x1a\n", 8));
    // The sizes are compared first, so memcmp runs only when they are equal and never reads past
    // the shorter picture.
    EXPECT_FALSE(sizeA == sizeB && std::memcmp(a, b, sizeA) == 0);  // one per layout
    vireo::confirmLayoutOppositeFlag = true;
    EXPECT_EQ(vireo::padPictureForLanguage(4, nullptr), b);

    plat::fs::testing::TempFolder temp;
    std::string path = std::string(temp.Path()) + "/pad.png";
    // The temporary stream is closed at the end of the statement, so identify finds the complete
    // file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(a), sizeA);
    const std::string info = magickInfo(path);
    // The ninth character is the space after the height, so a height such as 4800 would not pass.
    EXPECT_EQ(info.substr(0, 9), "1024 480 ");
    EXPECT_NE(info.find("rgba"), std::string::npos) << info;
}

TEST(ConfigPictures, KeyboardPictureIsAnUncompressedDds) {
    const std::uint8_t* dds = vireo::keyboardPictureBytes();
    ASSERT_NE(dds, nullptr);
    EXPECT_EQ(0, std::memcmp(dds, "DDS ", 4));
    // Builds a 32-bit value from four bytes, lowest first, whatever the host's byte order. The top
    // byte is made unsigned before the shift, as a value of 0x80 or more would overflow a signed
    // int.
    auto le = [&](std::size_t at) { return std::uint32_t(dds[at]) | dds[at + 1] << 8 | dds[at + 2] << 16 | std::uint32_t(dds[at + 3]) << 24; };
    EXPECT_EQ(le(4), 124u);
    // A DDS header puts the height, at offset 12, before the width, at 16.
    EXPECT_EQ(le(12), 480u);
    EXPECT_EQ(le(16), 1024u);
    EXPECT_EQ(le(88), 32u);           // bits per pixel
    EXPECT_EQ(le(92), 0x00FF0000u);   // red mask
    EXPECT_EQ(le(104), 0xFF000000u);  // alpha mask
    plat::fs::testing::TempFolder temp;
    std::string path = std::string(temp.Path()) + "/keys.dds";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(dds), vireo::kKeyboardPictureSize);
    EXPECT_EQ(magickInfo(path).substr(0, 9), "1024 480 ");
}

TEST(ConfigPictures, HandlesHoldTheirPicturesAsTextures) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    using Varn::Kiva::Engine::Memory::Alternative::PictureHandle;
    plat::gpu::testing::reset();
    // Without a device the pad handle still comes, holding no texture.
    auto* bare = static_cast<PictureHandle*>(vireo::createPadPicture(1));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetTexture(), nullptr);
    // The caller owns a created handle, so the test deletes each one it gets.
    delete bare;

    RI::Initialize();
    RI::CreateDevice(0, 0);
    auto* keyboard = static_cast<PictureHandle*>(vireo::createKeyboardPicture());
    ASSERT_NE(keyboard, nullptr);
    // The handle points at the built-in bytes themselves, not at a copy.
    EXPECT_EQ(keyboard->GetAddress(), vireo::keyboardPictureBytes());
    EXPECT_EQ(keyboard->GetSize(), vireo::kKeyboardPictureSize);
    ASSERT_NE(keyboard->GetTexture(), nullptr);
    EXPECT_EQ(keyboard->GetTexture()->width, vireo::kPictureWidth);
    EXPECT_EQ(keyboard->GetTexture()->height, vireo::kPictureHeight);
    delete keyboard;

    // The German pad picture in the current layout: its background (0, 0) is the group's own.
    vireo::confirmLayoutOppositeFlag = false;
    auto* pad = static_cast<PictureHandle*>(vireo::createPadPicture(4));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->GetTexture(), nullptr);
    EXPECT_EQ(pad->GetSize(), 0u);  // no memory of its own
    plat::gpu::Surface* level = pad->GetTexture()->texture->GetSurfaceLevel(0);
    const plat::gpu::Color corner = level->ReadPixel(0, 0);
    // The corner colour encodes the group: 20 + 25 * 3 = 95 for red and 60 + 10 * 3 = 90 for blue,
    // so a picture of another group fails here.
    EXPECT_EQ(std::lround(corner.r * 255), 20 + 25 * 3);  // German is group 3
    EXPECT_EQ(std::lround(corner.b * 255), 60 + 10 * 3);
    EXPECT_EQ(corner.a, 1.0f);
    // Gives back the reference that GetSurfaceLevel returned, before the pad and its texture go.
    level->Release();
    // Pictures draw through the debug utility that the graphics manager makes: none, no draw.
    auto drawsOf = [] {
        int n = 0;
        for (const auto& e : plat::gpu::testing::journal()) n += e.op == plat::gpu::testing::Op::DrawUser;
        return n;
    };
    plat::gpu::testing::clearJournal();
    pad->draw();
    EXPECT_EQ(drawsOf(), 0);
    auto* utility = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) RI::Util::Utility();
    // Cleared again after the utility is made, so only the draw that follows is counted.
    plat::gpu::testing::clearJournal();
    pad->draw();
    EXPECT_EQ(drawsOf(), 1);
    // The utility and the pad go before Finalize, while the graphics layer they were made under
    // still stands.
    delete utility;
    delete pad;
    EXPECT_EQ(vireo::createPadPicture(11), nullptr);  // no picture for that language
    RI::Finalize();
    plat::gpu::testing::reset();
}

}  // namespace

// The keyboard table's language watcher over a started GUI and the configuration record: a
// change of key layout sets the GUI's button glyphs again, each screen refreshed once.
namespace pc_config_glyph_test {

// Counts the glyph refreshes, kind 1, that reach the screen, and passes each message on so that
// the base screen behaves as usual.
class GlyphScreen : public vireo::gui::test::TestScreen {
public:
    using TestScreen::TestScreen;
    std::int32_t forwardToRoot(std::int32_t kind) override {
        if (kind == 1) ++glyphRefreshes;
        return TestScreen::forwardToRoot(kind);
    }
    std::int32_t glyphRefreshes = 0;
};

// The platform takes a plain function pointer, which cannot carry an object, so keysSheet finds
// the test's config through this global.
vireo::KeyboardConfig* gKeys = nullptr;
const char* keysSheet() { return gKeys ? gKeys->getKeyGlyphTextureName() : nullptr; }

class PcConfigGlyphTest : public vireo::gui::test::GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        plat::input::testing::reset();
        vireo::io::resetKeyboardLayoutLanguage();
        vireo::db::DatabaseConfig::createInstance();
        ASSERT_NE(vireo::db::DatabaseConfig::instance(), nullptr);
    }
    void TearDown() override {
        // The test's config is already destroyed here, so the callback that would read it through
        // gKeys is taken out first.
        vireo::gui::util::setOptionPlatform({});
        // The sheet name is static in GuiManager and would otherwise stay on the German one for
        // later tests.
        vireo::gui::GuiManager::setKeyGlyphSheet("button_En");
        vireo::db::DatabaseConfig::destroyInstance();
        gKeys = nullptr;
        plat::input::testing::reset();
        vireo::io::resetKeyboardLayoutLanguage();
        GuiScreenTest::TearDown();
    }
};

TEST_F(PcConfigGlyphTest, AKeyLayoutChangeRefreshesTheGlyphsOnce) {
    vireo::KeyboardConfig keys;
    gKeys = &keys;
    vireo::gui::util::OptionPlatform platform;
    platform.keyGlyphTexture = &keysSheet;
    // Links the GUI to the config: when the glyphs are set again, the sheet name comes from
    // keysSheet.
    vireo::gui::util::setOptionPlatform(platform);
    vireo::db::DatabaseConfig::instance()->setFlag(26, true);  // keyboard glyphs
    // Handed to the manager and not deleted here; the test keeps the pointer just to read the
    // count.
    auto* screen = new GlyphScreen("#keys");
    manager->addProduct(screen);
    // The frame lets the manager take in the added screen, which the next line confirms before any
    // refresh is counted.
    frame();
    ASSERT_EQ(manager->firstProduct(), screen);

    keys.checkKeyboardLanguage();  // the first look is a change
    keys.checkKeyboardLanguage();
    EXPECT_EQ(screen->glyphRefreshes, 1);
    EXPECT_STREQ(vireo::gui::GuiManager::keyGlyphSheet(), "button_En");
    // Called for its effect: the reports so far are taken out, so the count at the end covers the
    // change to German alone.
    reports();
    plat::input::testing::setKeyboardLayoutName("00000407");  // German
    vireo::io::resetKeyboardLayoutLanguage();
    keys.checkKeyboardLanguage();
    // The repeated check must add neither a refresh nor a second report.
    keys.checkKeyboardLanguage();
    EXPECT_EQ(screen->glyphRefreshes, 2);
    EXPECT_STREQ(vireo::gui::GuiManager::keyGlyphSheet(), "button_Gr");
    EXPECT_EQ(count(reports(), "button glyph texture button_Gr"), 1);
}

}  // namespace pc_config_glyph_test
