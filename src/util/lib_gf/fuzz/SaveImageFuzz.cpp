// Feeds arbitrary bytes to the load and read-only machines, once as a plain image and once
// through the cipher, over three registered sections.
#include <util/lib_gf/SaveCipher.h>
#include <util/lib_gf/SaveData.h>

#include <cstring>
#include <vector>

namespace {

// A section whose deserialize asks for all size_ bytes; since read stops the program at the area's
// end, an area laid out too small ends the run.
class Section : public Gf::SaveDataSerializer {
public:
    Section(const char* name, std::int32_t size) : name_(name), size_(size) {}
    void serialize() override {}
    void deserialize() override {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
        read(bytes.data(), size_);
    }
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return size_; }
    void getName(FixedName* out) override { *out = FixedName::fromText(name_); }

private:
    const char* name_;
    std::int32_t size_;
};

class Creator : public Gf::SaveDataCreator {
public:
    const std::uint8_t* data = nullptr;
    std::int32_t size = 0;
    bool enciphered = false;

protected:
    std::int32_t waitWrite(std::uint8_t*, std::int32_t) override { return 1; }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t capacity) override {
        // An empty input has to be an error: 0 would mean busy, and the polling loops below would
        // never end.
        if (size <= 0) return -1;
        std::int32_t n = size < capacity ? size : capacity;
        std::memcpy(buffer, data, std::size_t(n));
        return n;
    }
    std::int32_t verifyData(std::uint8_t* buffer, std::int32_t length) override {
        if (!enciphered) return 0;
        return Gf::decipherSaveData({{1, 2}}, buffer, buffer, length);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The sizes include an empty section and one that is no multiple of 16; together they give a
    // total of ((96 + 41 + 15) & ~15) + 32 = 176 bytes.
    Section a("A", 8), b("Beta", 0), c("Gamma", 33);
    for (bool enciphered : {false, true}) {
        Creator creator;
        creator.registerSerializer(&a);
        creator.registerSerializer(&b);
        creator.registerSerializer(&c);
        creator.data = data;
        // Capping at 1 MiB keeps the length within int32.
        creator.size = std::int32_t(size > 1 << 20 ? 1 << 20 : size);
        creator.enciphered = enciphered;
        while (creator.updateLoad() == 0) {
        }
        // Starts only after the load has ended, since the two machines share the load step.
        while (creator.updateReadOnly() == 0) {
        }
    }
    return 0;
}
