// libFuzzer entry over the destination points' readers: the bytes, cut or zero-filled to the
// section's size, go through a save and a load, and the load reads them as the suspend block
// and as the party section's pins. Every point read keeps its name terminated and its order.
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <util/lib_gf/SaveData.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Section final : public Gf::SaveDataSerializer {
public:
    // Input beyond the capacity is cut here: 250 bytes against a capacity of 100 leave size_ at
    // 100. The bytes are borrowed, not copied, so they must outlive the section.
    Section(const std::uint8_t* data, std::size_t size, std::int32_t capacity, bool pinsOnly)
        : data_(data), size_(size < std::size_t(capacity) ? size : std::size_t(capacity)), capacity_(capacity),
          pinsOnly_(pinsOnly) {}
    void serialize() override { write(data_, std::int32_t(size_)); }
    // The flag for the pins comes from the original input, not from the loaded stream: a first
    // byte of 3 passes 1, a 4 passes 0. This needs at least one input byte and an existing
    // manager, both of which the entry point ensures.
    void deserialize() override {
        vireo::gui::GuiDestPointManager* points = vireo::gui::GuiDestPointManager::instance();
        if (pinsOnly_)
            points->readUserPoints(*this, data_[0] & 1);
        else
            points->readData(*this);
    }
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return capacity_; }
    void getName(FixedName* out) override { *out = FixedName::fromText("DestPointFuzz"); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::int32_t capacity_;
    bool pinsOnly_;
};

class Creator final : public Gf::SaveDataCreator {
public:
    std::vector<std::uint8_t> disk;
    // Each loop polls until a nonzero result, success or failure, and gives up after 100 steps so
    // that no input can hang the run. The save goes first because the load reads what it left in
    // disk.
    void saveAndLoad() {
        for (int i = 0; i < 100 && updateSave() == 0; ++i) {
        }
        for (int i = 0; i < 100 && updateLoad() == 0; ++i) {
        }
    }

protected:
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override {
        disk.assign(buffer, buffer + size);
        return 1;
    }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        // Checked before the copy, which would otherwise run past the buffer: 300 stored bytes for
        // a buffer of 256 return -2.
        if (std::int32_t(disk.size()) > size) return -2;
        std::memcpy(buffer, disk.data(), disk.size());
        return std::int32_t(disk.size());
    }
};

// A new creator for each section starts with an empty disk, so nothing saved by one run reaches
// the next.
void run(Section& section) {
    Creator creator;
    creator.registerSerializer(&section);
    creator.saveAndLoad();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vireo::gui::GuiDestPointManager;
    if (size == 0) return 0;
    if (!GuiDestPointManager::instance()) GuiDestPointManager::createInstance();
    GuiDestPointManager* points = GuiDestPointManager::instance();
    Section block(data, size, GuiDestPointManager::kWrittenSize, false);
    run(block);
    // No reset comes between the two runs, so the pins are read over whatever the block left in
    // the manager.
    Section pins(data, size, GuiDestPointManager::kUserCount * vireo::gui::GuiDestPoint::kSaveSize, true);
    run(pins);
    // Points are numbered from 1 up to and including the count, user points from 0. The search is
    // bounded by the array, so an unterminated name traps instead of being read past its end.
    for (std::int32_t n = 1; n <= GuiDestPointManager::kPointCount; ++n)
        if (std::memchr(points->getPoint(n)->name, 0, sizeof points->getPoint(n)->name) == nullptr) __builtin_trap();
    for (std::int32_t i = 0; i < GuiDestPointManager::kUserCount; ++i)
        if (std::memchr(points->getUserPointAt(i)->name, 0, 64) == nullptr) __builtin_trap();
    // The manager persists between calls; without these resets a result could depend on earlier
    // inputs.
    points->resetPoints();
    points->resetUserPoints();
    return 0;
}
