// The information text (news entries) the game downloads in the background, and its size.
// Nothing downloads in this build: both answer absent (null and 0) unless a test hands a
// text in. The text stays its owner's; its readers may rewrite it in place (the information
// parser expands its markup there). Main thread.
#pragma once
#include <cstdint>

namespace vireo::db {

char* getDownloadedInformation();
std::int32_t getDownloadedInformationSize();

namespace testing {
// The text the two answer from now on; null (or size 0) is absent again.
void setDownloadedInformation(char* text, std::int32_t size);
}  // namespace testing

}  // namespace vireo::db
