/*
 * Builds the list of selectable environment locations from comma-separated text and keeps the
 * index of the chosen one. create loads the file and hands its bytes to createFromBytes, which
 * parses the names, keeps those whose texture file passes the exists_ check, and selects the
 * first. A replacement check must therefore be set before either call. Parsing and the text check
 * share firstField, so both split lines the same way.
 */
#include <app/common/io/FileController.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/motion_viewer/MotionViewerEnvMapSelector.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::motionviewer {

namespace {

// A size of zero counts as absent, as does a missing file controller.
bool fileInDataFolder(const char* path) {
    return io::FileController::instance() && io::FileController::sizeByName(path) > 0;
}

// The first field of the line at start: its length (up to a comma, carriage return or
// newline, or the end) and where the next line starts.
std::int32_t firstField(const char* bytes, std::int32_t size, std::int32_t start, std::int32_t* next) {
    std::int32_t end = start;
    while (end < size && bytes[end] != ',' && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    // The rest of the line is skipped up to the newline: for "ab,1\r\ncd" from 0 the length is 2
    // and next is 6.
    std::int32_t after = end;
    while (after < size && bytes[after] != '\n') ++after;
    *next = after < size ? after + 1 : size;
    return end - start;
}

void sayOnce(bool& said, const char* line) {
    if (!said) debugPrintf("%s", line);
    said = true;
}

}  // namespace

MotionViewerEnvMapSelector::MotionViewerEnvMapSelector() : exists_(fileInDataFolder) {}

std::int32_t MotionViewerEnvMapSelector::parseLocations(const char* bytes, std::int32_t size,
                                                        FixedName (&out)[kMaxLocations]) {
    std::int32_t n = 0;
    std::int32_t at = 0;
    // Blank lines use up one of the eight lines too, so n never passes line and out cannot
    // overflow.
    for (std::int32_t line = 0; bytes && line < kMaxLocations && at < size; ++line) {
        std::int32_t next = at;
        const std::int32_t length = firstField(bytes, size, at, &next);
        if (length > 0) {
            if (length > kMaxNameLength)
                debugPrintf("MotionViewer: location <%.*s> is longer than %d characters; <%.*s> is used\n", length,
                            bytes + at, kMaxNameLength, kMaxNameLength, bytes + at);
            // Clearing the entry first keeps characters of an earlier name from trailing a shorter
            // one.
            out[n] = FixedName{};
            for (std::int32_t i = 0; i < length && i < kMaxNameLength; ++i) out[n].chars[i] = bytes[at + i];
            ++n;
        }
        at = next;
    }
    return n;
}

const char* MotionViewerEnvMapSelector::checkText(const char* bytes, std::int32_t size) {
    std::int32_t at = 0, line = 0, named = 0;
    for (; at < size; ++line) {
        std::int32_t next = at;
        const std::int32_t length = firstField(bytes, size, at, &next);
        // line counts from 0, so 8 is the ninth line; empty first fields there are tolerated.
        if (line >= kMaxLocations && length > 0) return "a location after the eighth line is never read";
        if (length > kMaxNameLength) return "a location name is longer than 8 characters";
        named += length > 0;
        at = next;
    }
    return named == 0 ? "no location" : nullptr;
}

void MotionViewerEnvMapSelector::create() {
    std::int32_t size = 0;
    void* file = io::FileController::instance() ? io::FileController::loadByName(kLocationsPath, &size, nullptr, 0, -1)
                                                : nullptr;
    if (!file) {
        debugPrintf("MotionViewer: no environment locations <%s>\n", kLocationsPath);
        // Parsing nothing empties a list left from an earlier call.
        createFromBytes(nullptr, 0);
        return;
    }
    createFromBytes(static_cast<const char*>(file), size);
    // The names were copied out by value, so the buffer can go.
    io::FileMemoryAllocatorDefault::instance()->release(file);
}

void MotionViewerEnvMapSelector::createFromBytes(const char* bytes, std::int32_t size) {
    FixedName listed[kMaxLocations];
    const std::int32_t n = parseLocations(bytes, size < 0 ? 0 : size, listed);
    count = 0;
    char path[192];
    for (std::int32_t i = 0; i < n; ++i) {
        std::snprintf(path, sizeof path, kTexturePattern, listed[i].chars);
        // Names are packed as they pass: if the second of three has no texture, the third becomes
        // index 1.
        if (exists_ && exists_(path)) names[count++] = listed[i];
    }
    // With an empty list select(0) is refused, and this reset is what leaves -1.
    selected = -1;
    select(0);
}

bool MotionViewerEnvMapSelector::select(std::int32_t index) {
    if (index != -1 && (index < 0 || index >= count)) return false;
    selected = index;
    // The environment textures and the harmonics override have no owner in this build.
    static bool said = false;
    sayOnce(said, "MotionViewer: no environment texture binding nor harmonics override; the location is kept only\n");
    return true;
}

}  // namespace vireo::motionviewer
