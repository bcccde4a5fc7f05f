// What the game database answers about its configuration, its downloadable content and
// the current zone. The database is not part of this build yet: the configuration object
// does not exist, no content is available and no zone has been created (-1).
#pragma once
#include <cstdint>

namespace vireo::db {

// False while the configuration object does not exist; test before getConfigFlag.
bool hasDatabaseConfig();
// A flag bit of the configuration; false (with one report line) without the object.
bool getConfigFlag(std::int32_t bit);
// True when the content number is in the available list; false while the list is empty.
bool isDlcAvailable(std::int32_t number);
// Raises the empty-package flag of the content list (package 0 is installed); false, with
// one log line, while the database does not exist.
bool raiseDlcEmptyPackageFlag();
// The current zone number; -1 before any zone exists.
std::int32_t getCurrentZoneId();
// The configured difficulty (0 easy, 1 normal, 2 hard); the configuration's default, 1,
// until the configuration object exists.
std::int32_t getDifficulty();

namespace testing {
// Sets the difficulty getDifficulty answers (1 restores the default).
void setDifficulty(std::int32_t difficulty);
}  // namespace testing

}  // namespace vireo::db
