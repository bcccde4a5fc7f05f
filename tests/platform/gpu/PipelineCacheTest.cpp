// The pipeline cache file: a run's pipelines reach the next run through it, and a file that is
// damaged or another device's is said once, never handed to the driver, and made anew.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>
#include <plat/os/Process.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace gpu = plat::gpu;
namespace vk = plat::gpu::vulkan;
using gpu::Format;
using gpu::Result;

namespace {

// Checks the pipeline cache file at two levels. The first test works on byte vectors alone: device
// data is built here, wrapped by pipelineCacheFile, and offered to pipelineCacheData whole or
// spoilt. The fixture's tests then run Vulkan devices against a real file in a temporary folder.
// There run() creates, draws with and releases a device, noting in startBytes what it began with,
// and cacheFileServes() puts the file left behind through the same check. SetUp names the file
// before a run creates its device.
void putCacheWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    // Lowest byte first, so 0x10005 is stored as 05 00 01 00. The vector is not grown: at + 3 must
    // already be inside it.
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
}

// Device cache data as Vulkan lays out its version-one header, then a body.
std::vector<std::uint8_t> deviceCacheData(const vk::PipelineCacheOwner& owner, std::uint32_t headerBytes = 32,
                                          std::uint32_t version = 1) {
    // The header is 16 bytes of words and a 16-byte UUID, and the body is five bytes, so the data
    // is 37 bytes long whatever headerBytes says. A caller can thus claim 16 or 4096 bytes of
    // header without changing the real layout.
    std::vector<std::uint8_t> d(32 + 5, 0);
    putCacheWord(d, 0, headerBytes);
    putCacheWord(d, 4, version);
    putCacheWord(d, 8, owner.vendor);
    putCacheWord(d, 12, owner.device);
    std::memcpy(d.data() + 16, owner.uuid, VK_UUID_SIZE);
    std::memcpy(d.data() + 32, "body!", 5);
    return d;
}

// An owner made up for the byte tests. Its UUID runs from A0 to AF with no byte repeated, so a
// shifted copy would not compare equal.
vk::PipelineCacheOwner fixtureOwner() {
    vk::PipelineCacheOwner o;
    o.vendor = 0x10005;
    o.device = 0x2a;
    for (std::uint8_t i = 0; i < VK_UUID_SIZE; ++i) o.uuid[i] = std::uint8_t(0xA0 + i);
    return o;
}

TEST(PipelineCacheFile, OnlyAWholeFileOfTheOwnersDataPasses) {
    const vk::PipelineCacheOwner owner = fixtureOwner();
    const std::vector<std::uint8_t> data = deviceCacheData(owner);
    const std::vector<std::uint8_t> good = vk::pipelineCacheFile(data.data(), data.size());
    // The wrapper is 16 bytes ahead of the data: 37 bytes of data make a file of 53.
    ASSERT_EQ(good.size(), 16 + data.size());
    std::size_t offset = 0, bytes = 0;
    std::string why;
    ASSERT_TRUE(vk::pipelineCacheData(good.data(), good.size(), owner, &offset, &bytes, &why)) << why;
    ASSERT_EQ(bytes, data.size());
    EXPECT_EQ(std::vector<std::uint8_t>(good.begin() + std::ptrdiff_t(offset), good.end()), data);

    auto wrapped = [](std::vector<std::uint8_t> d) { return vk::pipelineCacheFile(d.data(), d.size()); };
    vk::PipelineCacheOwner otherVendor = owner, otherDevice = owner, otherDriver = owner;
    otherVendor.vendor = 0x1002;
    otherDevice.device = 0x2b;
    // Only the lowest bit of the last UUID byte differs, AF to AE, which a comparison that stopped
    // short of 16 bytes would miss.
    otherDriver.uuid[15] ^= 1;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* why;
    };
    std::vector<Case> cases = {
        {"empty", {}, "not a pipeline cache file"},
        {"another mark", good, "not a pipeline cache file"},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "cut short"},
        {"a byte after its data", good, "cut short"},
        {"a data byte changed", good, "damaged"},
        {"the checksum changed", good, "damaged"},
        {"data shorter than a device header", wrapped({1, 2, 3, 4}), "device header is damaged"},
        {"a device header's length too small", wrapped(deviceCacheData(owner, 16)), "device header is damaged"},
        {"a device header's length past the data", wrapped(deviceCacheData(owner, 4096)), "device header is damaged"},
        {"another header version", wrapped(deviceCacheData(owner, 32, 2)), "another version"},
        {"another vendor", wrapped(deviceCacheData(otherVendor)), "another device or driver"},
        {"another device", wrapped(deviceCacheData(otherDevice)), "another device or driver"},
        {"another driver", wrapped(deviceCacheData(otherDriver)), "another device or driver"},
    };
    // These edits go by position in the list, so a case inserted above them moves them onto the
    // wrong file. Each starts from a copy of good and makes one change.
    cases[1].file[0] = 'X';
    cases[3].file.push_back(0);
    cases[4].file.back() ^= 0x40;
    // Byte 12 lies inside the 16-byte wrapper, so here the data is whole and the stored checksum
    // is what disagrees.
    cases[5].file[12] ^= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_FALSE(vk::pipelineCacheData(c.file.data(), c.file.size(), owner, &offset, &bytes, &reason));
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    }
    // With no bytes and null for each output, the answer must still be a plain refusal.
    EXPECT_FALSE(vk::pipelineCacheData(nullptr, 0, owner, nullptr, nullptr, nullptr));
}

// A device on Vulkan with its cache in a folder of its own; copy() makes a copy pipeline.
class PipelineCacheRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vk::context().ready()) << vk::context().error;
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("plat-gpu-cache-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = (folder / "PipelineCache.bin").string();
        gpu::testing::reset();
        gpu::setBackend(gpu::Backend::Vulkan);
        gpu::setPipelineCacheFile(file.c_str());
    }
    void TearDown() override {
        gpu::setPipelineCacheFile(nullptr);
        gpu::setBackend(gpu::Backend::Automatic);
        std::filesystem::remove_all(folder);
    }
    // A device's run: a copy between two targets, presents, then the device ends.
    void run(int presents = 1, const std::function<void()>& beforeEnd = {}) {
        gpu::PresentParameters p;
        p.backBufferWidth = 8;
        p.backBufferHeight = 4;
        p.presentationInterval = 0;
        gpu::Device* device = nullptr;
        ASSERT_EQ(gpu::createDevice(false, p, &device), Result::Ok);
        ASSERT_EQ(gpu::deviceBackend(), gpu::Backend::Vulkan);
        // Read straight after creation, before this run makes pipelines of its own.
        startBytes = vk::pipelineCacheStartBytes();
        gpu::Surface *from = nullptr, *to = nullptr;
        ASSERT_EQ(device->CreateRenderTarget(8, 8, Format::A8R8G8B8, 0, &from), Result::Ok);
        ASSERT_EQ(device->CreateRenderTarget(4, 4, Format::A8R8G8B8, 0, &to), Result::Ok);
        const gpu::Rect corner{0, 0, 1, 1};
        device->SetRenderTarget(0, to);
        device->Clear(1, &corner, gpu::kClearTarget, {0.5f, 0.25f, 1.0f, 0.0f}, 1.0f, 0);
        const std::uint32_t made = vk::pipelinesCreated();
        EXPECT_EQ(device->StretchRect(from, nullptr, to, nullptr, gpu::TextureFilter::Linear), Result::Ok);
        EXPECT_GT(vk::pipelinesCreated(), made);
        device->SetRenderTarget(0, nullptr);
        for (int i = 0; i < presents; ++i) device->Present();
        // Called while the device is alive, so a file seen here was not written by its release.
        if (beforeEnd) beforeEnd();
        from->Release();
        to->Release();
        device->Release();
    }
    std::vector<std::uint8_t> cacheFileBytes() const {
        // A file that cannot be opened gives an empty vector, which the check then refuses.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Whether the file holds this device's cache, and how many bytes of data.
    bool cacheFileServes(std::size_t* bytes) const {
        const std::vector<std::uint8_t> f = cacheFileBytes();
        std::string why;
        const bool ok = vk::pipelineCacheData(f.data(), f.size(), vk::pipelineCacheOwner(vk::context().properties),
                                              nullptr, bytes, &why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }
    std::filesystem::path folder;
    std::string file;
    std::size_t startBytes = 0;
};

TEST_F(PipelineCacheRuns, ARunsPipelinesReachTheNextRun) {
    plat::os::testing::DebugOutputCapture capture;
    run();
    EXPECT_EQ(startBytes, 0u);  // no file yet
    std::size_t kept = 0;
    ASSERT_TRUE(cacheFileServes(&kept));
    EXPECT_GE(kept, 32u);  // lavapipe of Mesa 22 keeps its header only
    run();
    // Equal counts show that the second device began with the data the first run left.
    EXPECT_EQ(startBytes, kept);
    EXPECT_EQ(capture.Text().find("pipeline cache"), std::string::npos) << capture.Text();
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

TEST_F(PipelineCacheRuns, TheFileIsWrittenOnceTheFramesMakeNoNewPipelines) {
    // Within the first quiet frames nothing is written; after two seconds of them it is.
    run(10, [&] { EXPECT_FALSE(std::filesystem::exists(file)); });
    // The run above wrote the file when its device ended; left in place, it would make the next
    // existence check pass at once.
    std::filesystem::remove(file);
    run(130, [&] {
        std::size_t kept = 0;
        EXPECT_TRUE(std::filesystem::exists(file) && cacheFileServes(&kept));
    });
    // A program that ends without ending its device keeps its pipelines when it asks.
    std::filesystem::remove(file);
    run(1, [&] {
        // One present is too few for a write, so the file found below comes from
        // keepPipelineCache().
        EXPECT_FALSE(std::filesystem::exists(file));
        gpu::keepPipelineCache();
        std::size_t kept = 0;
        EXPECT_TRUE(std::filesystem::exists(file) && cacheFileServes(&kept));
    });
}

TEST_F(PipelineCacheRuns, ADamagedOrForeignFileIsSaidOnceAndMadeAnew) {
    run();
    const std::vector<std::uint8_t> whole = cacheFileBytes();
    // The edits below need 48 bytes, the 16-byte wrapper and a 32-byte device header: the cut at
    // 40 stays inside the file, and the middle byte, 24 or later, falls in the data rather than
    // the wrapper.
    ASSERT_GE(whole.size(), 48u);
    vk::PipelineCacheOwner other = vk::pipelineCacheOwner(vk::context().properties);
    // Flipping bits of the real device id gives one sure to differ from it, whatever device the
    // test runs on.
    other.device ^= 0x5a5a;
    const std::vector<std::uint8_t> otherData = deviceCacheData(other);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    std::vector<Case> cases = {
        {"a byte of its data changed", whole, "damaged"},
        {"cut short", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40), "cut short"},
        {"not a cache file", {'P', 'K', 3, 4}, "not a pipeline cache file"},
        {"another device's", vk::pipelineCacheFile(otherData.data(), otherData.size()), "another device"},
    };
    cases[0].bytes[whole.size() / 2] ^= 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope closes the stream, which flushes it, before run() opens the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        // A new capture for each case, so the search for a second line covers this run alone.
        plat::os::testing::DebugOutputCapture capture;
        run();
        EXPECT_EQ(startBytes, 0u);
        const std::string text = capture.Text();
        const std::string line = "[Gpu] the pipeline cache " + file + " is ignored and made anew: ";
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
        EXPECT_NE(text.find(c.why, at), std::string::npos) << text;
        std::size_t kept = 0;
        // The run has replaced the bad file with one that this device accepts.
        EXPECT_TRUE(cacheFileServes(&kept));
    }
}

}  // namespace
