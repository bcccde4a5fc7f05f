#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>

#include <climits>

namespace vireo::db {
namespace {
// Numbers above the int range name no flag or key; they stay out of range when narrowed.
std::int32_t narrow(std::uint32_t n) {
    return n > std::uint32_t(INT_MAX) ? INT_MAX : std::int32_t(n);
}
}  // namespace

void resetConfig() {
    if (DatabaseConfig* c = DatabaseConfig::instance()) c->resetToDefaults();
}

void setConfigFlag(std::uint32_t bit, std::int32_t on) {
    if (DatabaseConfig* c = DatabaseConfig::instance()) c->setFlag(narrow(bit), on != 0);
}

bool getConfigDefaultFlag(std::uint32_t bit) {
    const DatabaseConfig* c = DatabaseConfig::instance();
    return c != nullptr && c->testDefaultFlag(narrow(bit));
}

std::int32_t getConfigValue(std::uint32_t key) {
    const DatabaseConfig* c = DatabaseConfig::instance();
    return c != nullptr ? c->getValue(narrow(key)) : 0;
}

void setConfigValue(std::uint32_t key, std::int32_t value) {
    if (DatabaseConfig* c = DatabaseConfig::instance()) c->setValue(narrow(key), value);
}

}  // namespace vireo::db
