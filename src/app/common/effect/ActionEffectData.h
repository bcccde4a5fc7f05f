// Action effect tables: named sets of (key, resource, leaf) items that loaded action data
// registers and the cinema looks up by action-effect name. A table is named by the first
// four characters of its registered name; a lookup name is "TTTT_key" (table, a separator,
// then the item key). The tables live in the effect manager and every call takes its lock;
// without a manager nothing is registered or found. The byte layout of a source is in
// ActionEffectDataFormat.txt.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/GfList.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect {

constexpr std::size_t kActionEffectHeaderSize = 16;
constexpr std::size_t kActionEffectItemSize = 48;

struct ActionEffectItem {
    FixedName key{};
    FixedName resource{};
    std::uint32_t leaf = 0;
};

class ActionEffectData : public Gf::GfListNode {
public:
    ~ActionEffectData();
    FixedName name{};  // the first four characters, zero filled
    std::uint32_t headerWord0 = 0;
    std::uint32_t itemCount = 0;
    std::uint32_t headerWord2 = 0;
    ActionEffectItem* items = nullptr;  // itemCount items, owned
};

// Why a table's bytes are refused ("" when they are not): a null source, fewer bytes than
// the header, no items, or fewer bytes than the count's items.
const char* checkActionEffectTable(const void* source, std::size_t size);
// Registers a copy of the table. False, with nothing registered, when there is no manager,
// the source is null, its count is 0, it is shorter than its count needs (reported, naming
// the table) or memory is short.
bool addActionEffectData(const FixedName& name, const void* source, std::size_t size);
// Removes every table whose name shares the first four characters.
void removeActionEffectData(const FixedName& name);
// The resource and leaf of the item; false, outputs untouched, when no table or item has it.
bool findActionEffect(const FixedName& name, FixedName* resource, std::int32_t* leaf);
// The registered tables (for tests and tools).
std::int32_t countActionEffectData();

// Resolves an action-effect name through the "r_acteff" sheet into an effect resource, a leaf
// and a second name (a sound). Names beginning "p" name a playable character's attached
// object first: "p" + two letters of the character + "ma" (slot 0) or "w" + digit d (slot
// d + 1); the object's attach entry replaces the first four characters. False, outputs
// untouched, for any missing piece (sheet, code, slot letter, object, attach data, entry,
// record) and for resource ids ("v...").
bool resolveActionEffect(const FixedName& name, FixedName* resource, std::int32_t* leaf, FixedName* secondName);

// The manager's teardown: deletes every table of its list.
void destroyActionEffectList(Gf::GfList& list);

}  // namespace vireo::effect
