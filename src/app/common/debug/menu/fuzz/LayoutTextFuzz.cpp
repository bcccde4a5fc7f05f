// libFuzzer entry over the layout browser's text lines: instances whose names, types,
// sub-types, positions and cube-map records come from the input, and whose engine side (sound
// object, trigger shape, effect states, chip layers) is taken from their names' bytes, drawn
// with every request and the details on, in every category. Every line must stay within its
// 255 bytes.
#include <app/common/debug/menu/LayoutDebugPages.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>

#include <Kiva/Engine/Memory/Spaces.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Mem = Varn::Kiva::Engine::Memory;
using vireo::DebugMenu::LayDrawSink;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Instance = vireo::scene::Layout::VireoLayoutInstanceObject;

// Camera and projection always succeed, so no instance is dropped for want of a camera or for
// standing behind it. With the camera at the origin, an instance's x and z alone set its distance.
class CheckingSink : public LayDrawSink {
public:
    void cross(const Vector&, float, const float*) override {}
    void text(float, float, std::uint32_t, const char* t) override {
        // The limit leaves out the terminating zero. The abort is what makes libFuzzer keep the
        // input as a failing one.
        if (std::strlen(t) > 255) std::abort();
    }
    void line(const Vector&, const Vector&, const float*) override {}
    bool project(const Vector& p, float out[2]) override {
        out[0] = p.x;
        out[1] = p.z;
        return true;
    }
    bool camera(Vector* out) override {
        *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
};

// Each answer from the instance's name, byte by byte (0 past its end).
class NameDetails : public vireo::DebugMenu::LayInstanceDetails {
public:
    // The name ends at its first zero byte, so a zero inside the input's name bytes makes all
    // later answers 0 too.
    static std::uint8_t byte(const Instance& i, std::size_t n) {
        const char* name = i.getInstanceName();
        const std::size_t length = std::strlen(name);
        return n < length ? std::uint8_t(name[n]) : 0;
    }
    // The signed byte gives -128000 to 127000, wide numbers that lengthen the printed lines.
    static float value(const Instance& i, std::size_t n) { return float(std::int8_t(byte(i, n))) * 1e3f; }
    bool sound(const Instance& i, SoundObject* out) override {
        if (byte(i, 0) & 1) return false;
        out->recordType = byte(i, 1);
        // Bit 1 of the first byte takes the kind raw, -128 to 127, so it need not match the record
        // type; otherwise it is derived from that type.
        out->kind = (byte(i, 0) & 2) ? std::int32_t(std::int8_t(byte(i, 2))) : SoundObject::KindOfRecordType(out->recordType);
        out->group = byte(i, 3);
        out->hasDistances = (byte(i, 0) & 4) != 0;
        out->hasPlan = (byte(i, 0) & 8) != 0;
        out->inner = value(i, 4);
        out->outer = value(i, 5);
        out->heights[0] = value(i, 6);
        out->heights[1] = value(i, 7);
        for (int k = 0; k < 4; ++k) out->corners[k] = Vector(value(i, 8 + k), value(i, 12 + k), value(i, 16 + k), 1.0f);
        return true;
    }
    std::int32_t triggerShape(const Instance& i) override { return std::int32_t(std::int8_t(byte(i, 1))); }
    bool effect(const Instance& i, EffectState* out) override {
        // Bit 0 means no controller and bits 1 to 4 are the four states: 0x0A gives shown and
        // waiting.
        const std::uint8_t b = byte(i, 2);
        if (b & 1) return false;
        *out = {(b & 2) != 0, (b & 4) != 0, (b & 8) != 0, (b & 16) != 0};
        return true;
    }
    bool chip(const Instance& i, ChipState* out) override {
        if (byte(i, 0) & 1) return false;
        out->speed = value(i, 1);
        // The count may be negative or above kChipLayers, while only the 16 array entries are
        // filled.
        out->playing = std::int32_t(std::int8_t(byte(i, 2)));
        // Each layer's time comes from the byte that numbers the next layer. The name is left out
        // and so is empty, the case of a layer without a motion.
        for (std::int32_t k = 0; k < kChipLayers; ++k) out->layers[k] = {std::int32_t(byte(i, 3 + k)), value(i, 4 + k)};
        return true;
    }
};

// libFuzzer calls the entry many times in one process, so the spaces are set up once, with their
// regions and pool sizes given before InitializeSpaces.
void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    alignas(16) static unsigned char defaultMemory[8 << 20];
    alignas(16) static unsigned char debugMemory[2 << 20];
    Mem::SetDefaultSpaceRegion(sizeof defaultMemory, defaultMemory);
    Mem::SetDebugSpaceRegion(sizeof debugMemory, debugMemory);
    Mem::SetFixedPoolSizes(Mem::kBlockRecordSize * 64, Mem::kListenerRecordSize * 64);
    Mem::InitializeSpaces();
    vireo::ThreadUtil::initialize();
    vireo::initDebugLog();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    std::vector<std::unique_ptr<Instance>> instances;
    // Records of {type, sub-type, x, z, name length, name bytes}.
    std::size_t at = 0;
    // A record needs its whole five-byte header, which also keeps the subtraction for the name
    // length from wrapping below zero.
    while (at + 5 <= size && instances.size() < 64) {
        const std::int32_t type = data[at] % 20, kind = std::int8_t(data[at + 1]);
        const float x = float(std::int8_t(data[at + 2])), z = float(std::int8_t(data[at + 3]));
        // Doubling the length byte allows names of up to 510 bytes, well past the 255 of a line,
        // so cutting is exercised. A byte of 200 asks for 400 and gets fewer when the input ends
        // sooner.
        const std::size_t length = std::min<std::size_t>(data[at + 4] * 2u, size - at - 5);
        const std::string name(reinterpret_cast<const char*>(data + at + 5), length);
        at += 5 + length;
        instances.push_back(std::make_unique<Instance>(name.c_str(), type, kind));
        const float p[4] = {x, 0.0f, z, 1.0f};
        instances.back()->setPlacedPosition(p);
        instances.back()->cubeMapFade = float(length);
        instances.back()->cubeMapTextures[0] = length % 2 ? data : nullptr;
    }
    vireo::scene::Layout::VireoLayoutManager manager;
    manager.instances = &instances;
    CheckingSink sink;
    NameDetails details;
    // Declared last, the page is destroyed before the sink, the details and the manager it works
    // with.
    vireo::DebugMenu::DebugMenuPageLayMain page;
    page.sink = &sink;
    page.details = &details;
    for (std::int32_t row = 0; row < vireo::DebugMenu::kLayCategoryCount; ++row) {
        page.state.category = row;
        // Bits 1 to 4 ask for everything, but bit 0 stays clear: this page never joined a layout
        // world and must not try to leave one.
        page.state.requests = 0x1E;
        // The step runs through -1, 0 and 1 as the rows advance.
        page.state.pendingStep = row % 3 - 1;
        page.drawPass();
        // Without a selection, the second pass takes the path that draws every near instance of
        // the category.
        page.state.selection[row] = -1;
        page.drawPass();
    }
    return 0;
}
