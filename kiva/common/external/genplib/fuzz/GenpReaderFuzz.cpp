// libFuzzer entry: every input must parse to a value or an empty handle, inside a bounded heap,
// and free every block it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <genplib/GpHeap.h>
#include <genplib/GpLayoutOverlay.h>
#include <genplib/GpReader.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static unsigned char block[1 << 20];
    GpLinearHeap heap(block, sizeof block);
    {
        GpLocalHeap scope(&heap);
        GpVar doc = gpParse(data, static_cast<std::ptrdiff_t>(size));
        if (doc.isok() && doc.count() > 0) {
            GpVar first = doc.at(0);
            if (first.isDict()) (void)first.get("layers");
        }
    }
    if (heap.blocks() != 0) std::abort();
    if (GpLayoutOverlay::load(data, size)) GpLayoutOverlay::release();
    return 0;
}
