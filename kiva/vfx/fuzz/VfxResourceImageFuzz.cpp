// Fuzz entry: an arbitrary block fixed in place as a model, an animation and an instance
// image (each on its own copy), then every record and every part the views answer read whole;
// a fixed animation image also builds the animation, which is played over a few frames, and
// a fixed instance image the model's instance placements, which are searched.
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace F = Varn::Kiva::Engine::Vfx::VfxResourceFormat;

namespace {

// Collects the result of every read. The volatile write keeps the compiler from dropping reads
// whose values are otherwise unused.
volatile std::uint32_t sink;

// The length is 64 bits wide, so the sizes computed by the walkers arrive uncut. A length of 0
// reads nothing, whatever the pointer.
void Touch(const std::uint8_t* p, std::uint64_t n) {
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) sum += p[i];
    sink = sink + sum;
}

// Copying through memcpy allows any alignment, which a cast to a wider pointer would not. The
// value is taken in the byte order of the host.
std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint16_t U16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void TouchName(const std::uint8_t* rec) {
    Touch(rec, std::strlen(reinterpret_cast<const char*>(rec)) + 1);
}

// Visits each record of the 18 kinds and recomputes its full size from its own count fields, so a
// count that Fix let through but that does not fit the image leads to a read outside it. A null
// record is skipped.
void WalkModel(const F::ModelImage& view) {
    for (std::uint32_t kind = 0; kind < 18; ++kind)
        for (std::uint32_t i = 0; i < view.GetCount(kind); ++i) {
            const std::uint8_t* rec = view.GetRecord(kind, i);
            if (!rec) continue;
            switch (kind) {
                case 2:
                    Touch(rec, 24);
                    break;
                case 9:
                    // A 12-byte head, then as many 2-byte values as the word at offset 4 says: a
                    // count of 5 gives 22 bytes. The ull suffix makes the product 64 bits wide; in
                    // 32 bits a count of 0x80000000 would wrap to 0 and hide the overrun.
                    Touch(rec, 12 + 2ull * U32(rec + 4));
                    break;
                case 10: {
                    const std::uint64_t pairs = U32(rec + 4), parameters = U32(rec + 8);
                    Touch(view.GetMaterialDescriptors(i), 8 * parameters);
                    std::uint64_t values = 0;
                    // The descriptors start at offset 36 and take 8 bytes each; the second word of
                    // each is the size of its values. With two parameters the words at 40 and 48
                    // are added, and the sum is the length of the whole value block.
                    for (std::uint64_t p = 0; p < parameters; ++p) values += U32(rec + 36 + 8 * p + 4);
                    Touch(view.GetMaterialValues(i), values);
                    // Two indices per pair and one per parameter, 2 bytes each: 3 pairs and 2
                    // parameters make 16 bytes.
                    Touch(view.GetMaterialIndices(i), 2 * (2 * pairs + parameters));
                    break;
                }
                case 11: {
                    const std::uint64_t elements = U16(rec + 6);
                    Touch(view.GetVertexDescriptors(i), 8 * elements);
                    Touch(view.GetVertexOffsets(i), 2 * elements);
                    // One factor is widened first, because two 16-bit values multiply as int and
                    // 65535 * 65535 does not fit there.
                    Touch(view.GetVertexData(i), std::uint64_t(U16(rec + 2)) * U16(rec + 4));
                    break;
                }
                case 12:
                    Touch(view.GetIndices(i), 2ull * U32(rec));
                    break;
                case 13:
                    Touch(rec, 8 + 2ull * U32(rec + 4));
                    break;
                case 14:
                    Touch(rec, 60 + 4ull * U32(rec + 4));
                    break;
                case 15:
                    Touch(rec, 88);
                    break;
                case 16:
                    Touch(rec, 16 + 2ull * U32(rec + 4));
                    break;
                case 17:
                    Touch(rec, 2);
                    break;
                // The remaining kinds, 0, 1 and 3 to 8, are read as zero-terminated names.
                default:
                    TouchName(rec);
                    break;
            }
        }
}

// Kind 0 holds names; the other two are a fixed head plus a counted tail. Kind 1 takes its count
// from a 32-bit word and kind 2 from a 16-bit one, both at offset 4.
void WalkAnimation(const F::AnimationImage& view) {
    for (std::uint32_t kind = 0; kind < 3; ++kind)
        for (std::uint32_t i = 0; i < view.GetCount(kind); ++i) {
            const std::uint8_t* rec = view.GetRecord(kind, i);
            if (!rec) continue;
            if (kind == 0)
                TouchName(rec);
            else if (kind == 1)
                Touch(rec, 8 + 8ull * U32(rec + 4));
            else
                Touch(rec, 32 + 2ull * U16(rec + 4));
        }
}

void WalkInstance(const F::InstanceImage& view) {
    for (std::uint32_t kind = 0; kind < 14; ++kind)
        for (std::uint32_t i = 0; i < view.GetCount(kind); ++i) {
            const std::uint8_t* rec = view.GetRecord(kind, i);
            if (!rec) continue;
            if (kind <= 6)
                TouchName(rec);
            else if (kind == 7)
                Touch(rec, 86);
            else if (kind <= 10)
                for (std::uint32_t j = 0; j < 6; ++j) Touch(view.GetArray(kind, i, j), 4ull * U32(rec));
            else
                Touch(rec, 8 + 2ull * U32(rec));
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    {
        std::vector<std::uint8_t> image(data, data + size);
        F::ModelImage view;
        // The walk runs only after Fix has accepted the image, since the views answer records and
        // parts from the fixed data.
        if (view.Fix(image.data(), std::uint32_t(size))) WalkModel(view);
    }
    {
        std::vector<std::uint8_t> image(data, data + size);
        F::AnimationImage view;
        if (view.Fix(image.data(), std::uint32_t(size))) {
            WalkAnimation(view);
            Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxAnimationResource animation(17);
            if (animation.BuildFromImage(view)) {
                // The frames cover a negative one, the start, ordinary ones and the largest 32-bit
                // value, where adding even 1 would overflow.
                for (std::int32_t frame : {-3, 0, 7, 100, 2147483647}) sink = sink + animation.Update(frame);
                animation.SetSpeed(-1.0f);
                // A float far beyond the range of a 32-bit integer, set while the speed is
                // negative, tries the conversion and limiting of the frame.
                animation.SetFrame(1e30f);
                sink = sink + std::uint32_t(animation.GetEndFrame() > 0);
            }
        }
    }
    {
        std::vector<std::uint8_t> image(data, data + size);
        F::InstanceImage view;
        if (view.Fix(image.data(), std::uint32_t(size))) {
            WalkInstance(view);
            Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelInstanceResource placements(17);
            if (placements.BuildFromImage(view)) {
                sink = sink + (placements.FindNode("Default") ? 1u : 0u);
                sink = sink + (placements.FindListEntry(0, "00000001") ? 1u : 0u);
                for (std::uint32_t i = 0; i < placements.GetNodeCount(); ++i)
                    sink = sink + placements.GetNode(i)->identifier[0];
            }
        }
    }
    return 0;
}
