/*
 * Forwards reads and writes of the 150 and 512 tables and their bits to the DatabasePartyManager
 * singleton. Without a manager a write does nothing, a value reads as 0 and a bit test gives
 * false, so callers cannot tell that case from a stored zero. Index ranges are not checked here;
 * entry, slot and kind are passed on as given.
 */
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabasePartyManager.h>

namespace vireo::db {
namespace {
// Sits in an unnamed namespace, so it does not clash with the helper of the same name in
// DatabaseApiMembers.cpp.
DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}
}  // namespace

void setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setTable150Value(entry, slot, value);
}
std::int32_t getTable150Value(std::int32_t entry, std::int32_t slot) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getTable150Value(entry, slot) : 0;
}
// on is reduced to true or false before it is passed on: 1, 2 and -1 all count as set.
void setKindBit150(std::int32_t kind, std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setKindBit150(kind, entry, on != 0);
}
bool testKindBit150(std::int32_t kind, std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testKindBit150(kind, entry);
}
void setProgressBit150(std::int32_t flag, std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setProgressBit150(flag, entry, on != 0);
}
// Takes the entry alone, though setProgressBit150 also takes a flag number.
bool testProgressBit150(std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testProgressBit150(entry);
}
void setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setTable512Value(entry, slot, value);
}
std::int32_t getTable512Value(std::int32_t entry, std::int32_t slot) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getTable512Value(entry, slot) : 0;
}
void setKindBit512(std::int32_t kind, std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setKindBit512(kind, entry, on != 0);
}
bool testKindBit512(std::int32_t kind, std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testKindBit512(kind, entry);
}
void setBit512(std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setBit512(entry, on != 0);
}
bool testBit512(std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testBit512(entry);
}

}  // namespace vireo::db
