// Fuzz entry: arbitrary bytes as the motion test list. The first byte picks the last loaded
// id's length (taken from the list's own tail) and the step pattern; the rest is the file,
// compacted, positioned and stepped through in every direction. Positions must stay inside
// the compacted text and the current id must stay a terminated name; the data check reads the
// same bytes, and so does the viewer's other development list, the environment locations.
#include <app/common/motion_viewer/MotionViewerAdditionalFuncs.h>
#include <app/common/motion_viewer/MotionViewerEnvMapSelector.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using vireo::motionviewer::MotionViewerAdditionalFuncs;

bool anySpec(const FixedName& spec) {
    return spec.chars[0] != 'z';
}

void check(const MotionViewerAdditionalFuncs& list) {
    const std::int32_t n = list.textLength;
    if (list.currentLine < 0 || list.currentLine > n || list.previousLine < 0 || list.previousLine > n ||
        list.nextLine < 0 || list.nextLine > n || list.currentId.chars[FixedName::kMaxLength] != '\0')
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    vireo::initDebugLog();
    const std::uint8_t control = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::int32_t length = std::int32_t(size - 1);

    MotionViewerAdditionalFuncs::checkText(bytes, length);
    using vireo::motionviewer::MotionViewerEnvMapSelector;
    MotionViewerEnvMapSelector::checkText(bytes, length);
    FixedName locations[MotionViewerEnvMapSelector::kMaxLocations];
    const std::int32_t found = MotionViewerEnvMapSelector::parseLocations(bytes, length, locations);
    if (found < 0 || found > MotionViewerEnvMapSelector::kMaxLocations) std::abort();
    for (std::int32_t i = 0; i < found; ++i)
        if (locations[i].chars[MotionViewerEnvMapSelector::kMaxNameLength] != '\0') std::abort();
    MotionViewerAdditionalFuncs list;
    list.setSpecLookup(anySpec);
    const std::int32_t idLength = std::int32_t(control & 0x0f) < length ? std::int32_t(control & 0x0f) : length;
    list.lastLoadedId = FixedName::fromText(bytes + length - idLength, std::size_t(idLength));
    if (!list.startFromBytes(bytes, length)) return 0;
    check(list);
    std::uint32_t pattern = control >> 4 | std::uint32_t(control) << 4;
    for (int i = 0; i < 64; ++i) {
        list.stepList(std::int32_t(pattern % 3));
        pattern = pattern * 1103515245u + 12345u;
        check(list);
    }
    return 0;
}
