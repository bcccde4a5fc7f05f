/*
 * Compacts a text list of spec ids into an owned copy and steps through it by line offsets.
 * Starting drops the old text, compacts the new bytes and searches them for the last loaded id, so
 * a restart can resume near it. A step copies the chosen line into currentId, moves the offsets
 * and then asks the lookup whether the id exists; only a known id becomes lastLoadedId. Stepping
 * before a start, or after the end, returns false because there is no text.
 */
#include <app/common/io/FileController.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/motion_viewer/MotionViewerAdditionalFuncs.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

#include <cstring>
#include <new>

namespace vireo::motionviewer {

namespace {
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::uint32_t kYellow = 0x8000;
constexpr const char* kTextLabel = "Vireo.MotionViewer.TestList";

bool specInSheet(const FixedName& spec) {
    return scene::SceneDataSheet::findCharaSpecRow(spec) != nullptr;
}
}  // namespace

MotionViewerAdditionalFuncs::MotionViewerAdditionalFuncs() : lookup_(specInSheet) {}

MotionViewerAdditionalFuncs::~MotionViewerAdditionalFuncs() {
    end();
}

// Each input byte writes at most one output byte, so n cannot pass size. For example "# a\n\nab
// c\n" becomes "abc\n": the comment and the blank line leave nothing, and the space is dropped.
std::int32_t MotionViewerAdditionalFuncs::compact(const char* in, std::int32_t size, char* out) {
    std::int32_t n = 0;
    bool comment = false;
    for (std::int32_t i = 0; i < size; ++i) {
        const char c = in[i];
        // Tested before the comment flag, so that a newline ends a comment instead of being
        // swallowed by it.
        if (c == '\n') {
            comment = false;
            if (n > 0 && out[n - 1] != '\n') out[n++] = '\n';
        } else if (comment || c == ' ' || c == '\t' || c == '\r') {
            continue;
        } else if (c == '#') {
            comment = true;
        } else {
            out[n++] = c;
        }
    }
    return n;
}

// Works on a temporary list whose destructor frees the text, so no running viewer's list is
// touched.
const char* MotionViewerAdditionalFuncs::checkText(const char* bytes, std::int32_t size) {
    MotionViewerAdditionalFuncs list;
    if (!list.startFromBytes(bytes, size)) return "cannot be compacted";
    if (list.textLength == 0) return "names no spec id";
    if (list.text[list.textLength - 1] != '\n') return "its last id has no newline and is never loaded";
    // lineEnd(at) - at - 1 is the id's length without its newline: "abc\n" at 0 gives 4 - 0 - 1 =
    // 3. The newline test above makes this hold for the last line too.
    for (std::int32_t at = 0; at < list.textLength; at = list.lineEnd(at))
        if (list.lineEnd(at) - at - 1 > std::int32_t(FixedName::kMaxLength))
            return "an id is longer than 15 characters";
    return nullptr;
}

bool MotionViewerAdditionalFuncs::start() {
    std::int32_t size = 0;
    void* file = io::FileController::instance()
                     ? io::FileController::loadByName(kListPath, &size, nullptr, 0, -1)
                     : nullptr;
    if (!file || size < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ファイル<%s>の読み込みは失敗しました！",
                         kListPath);
        // A buffer that came back with a negative size still has to be released.
        if (file) io::FileMemoryAllocatorDefault::instance()->release(file);
        return false;
    }
    const bool started = startFromBytes(static_cast<const char*>(file), size);
    // startFromBytes keeps its own compacted copy, so the file goes back whether or not it
    // succeeded.
    io::FileMemoryAllocatorDefault::instance()->release(file);
    return started;
}

bool MotionViewerAdditionalFuncs::startFromBytes(const char* bytes, std::int32_t size) {
    // Frees any earlier text first but leaves lastLoadedId, which position() needs below.
    end();
    if (size < 0) size = 0;
    // Never empty, so an empty list still has a text to point into.
    text = static_cast<char*>(allocateTagged(std::size_t(size) + 1, kTextLabel));
    if (!text) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ファイル<%s>の読み込みは失敗しました！",
                         kListPath);
        return false;
    }
    textLength = compact(bytes, size, text);
    text[textLength] = '\0';
    position();
    active = 1;
    return true;
}

// May be called repeatedly: deleting null does nothing, and text is null afterwards.
void MotionViewerAdditionalFuncs::end() {
    ::operator delete(text);
    text = nullptr;
    textLength = currentLine = previousLine = nextLine = 0;
    active = 0;
}

// With "ab\ncd\nef\n" and last id "cd", currentLine is 3, nextLine 6 and previousLine 0. With no
// last id, or one not found, the reader stays at offset 0.
void MotionViewerAdditionalFuncs::position() {
    currentLine = 0;
    const std::size_t idLength = strnlen(lastLoadedId.chars, FixedName::kSize);
    if (idLength > 0 && std::int32_t(idLength) <= textLength) {
        for (std::int32_t at = 0; at + std::int32_t(idLength) <= textLength; ++at) {
            if (std::memcmp(text + at, lastLoadedId.chars, idLength) == 0) {
                currentLine = at;
                break;
            }
        }
    }
    nextLine = lineEnd(currentLine);
    previousLine = lineBefore(currentLine);
}

std::int32_t MotionViewerAdditionalFuncs::lineEnd(std::int32_t start) const {
    for (std::int32_t i = start; i < textLength; ++i)
        if (text[i] == '\n') return i + 1;
    return textLength;
}

// The first scan finds the newline that ends the previous line, the second the one before that. In
// "ab\ncd\nef\n", start 6 finds newlines at 5 and 2 and returns 3.
std::int32_t MotionViewerAdditionalFuncs::lineBefore(std::int32_t start) const {
    std::int32_t i = start - 1;
    while (i >= 0 && text[i] != '\n') --i;
    if (i < 0) return 0;
    std::int32_t j = i - 1;
    while (j >= 0 && text[j] != '\n') --j;
    return j + 1;
}

bool MotionViewerAdditionalFuncs::takeLine(std::int32_t start) {
    std::int32_t end = start;
    while (end < textLength && text[end] != '\n') ++end;
    // A last line without its newline is never taken.
    if (end >= textLength) return false;
    // Cleared before the copy because memcpy brings no terminator; when the line is refused above,
    // currentId keeps its old value.
    FixedName::clear(currentId);
    std::int32_t length = end - start;
    if (length > std::int32_t(FixedName::kMaxLength)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer | kYellow,
                         "MotionTestList: line <%.*s> is longer than %d characters; its first %d are used", int(length),
                         text + start, int(FixedName::kMaxLength), int(FixedName::kMaxLength));
        length = std::int32_t(FixedName::kMaxLength);
    }
    std::memcpy(currentId.chars, text + start, std::size_t(length));
    return true;
}

bool MotionViewerAdditionalFuncs::stepList(std::int32_t direction) {
    if (!text) return false;
    if (direction == kNext) {
        // lineEnd() gives textLength for the last line, so this also covers an empty list.
        if (nextLine >= textLength) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer | kYellow,
                             "既にリストの最後のキャラになっています");
            return false;
        }
        // The offsets move only once the line has been taken; a refused line leaves the reader
        // where it was.
        if (!takeLine(nextLine)) return false;
        previousLine = currentLine;
        currentLine = nextLine;
        nextLine = lineEnd(currentLine);
    } else if (direction == kPrevious) {
        if (currentLine == 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer | kYellow,
                             "既にリストの最初のキャラになっています");
            return false;
        }
        if (!takeLine(previousLine)) return false;
        // nextLine must take the old currentLine before that is overwritten; previousLine is then
        // found by scanning back.
        nextLine = currentLine;
        currentLine = previousLine;
        previousLine = lineBefore(currentLine);
    } else {
        // Any other direction reloads. After a fresh start this is the step that gives the line at
        // currentLine, since next already goes to the one after it.
        if (!takeLine(currentLine)) return false;
    }
    // The offsets have already moved here, so after an unknown id the next step goes on from that
    // line, while lastLoadedId still names the last good one.
    if (!lookup_ || !lookup_(currentId)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "存在しないスペックID<%s>をロードしようとしている！MotionTestListに間違いはありませんか？",
                         currentId.chars);
        return false;
    }
    lastLoadedId = currentId;
    return true;
}

}  // namespace vireo::motionviewer
