/*
 * Holds a borrowed text pointer and its size, and answers both as absent unless the text is
 * non-null and the size positive.
 */
#include <app/common/db/online/DatabaseInformation.h>

namespace vireo::db {
namespace {

char* gText = nullptr;
std::int32_t gSize = 0;

}  // namespace

char* getDownloadedInformation() { return gSize > 0 ? gText : nullptr; }

std::int32_t getDownloadedInformationSize() { return gText ? gSize : 0; }

namespace testing {
void setDownloadedInformation(char* text, std::int32_t size) {
    gText = text;
    gSize = text && size > 0 ? size : 0;
}
}  // namespace testing

}  // namespace vireo::db
