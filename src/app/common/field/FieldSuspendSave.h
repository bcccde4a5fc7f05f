// Field managers whose state goes into the suspend save register here (32 places) while they
// live. The container tells them of a new game and of a new cycle (the database's progress
// reset) and walks them to write and read their sections; each section's bytes are the
// manager's own. Main thread.
#pragma once
#include <cstdint>

namespace Gf {
class SaveDataSerializer;
}

namespace vireo::field {

class ISuspendSaveListener {
public:
    virtual ~ISuspendSaveListener() = default;
    virtual std::int32_t getSuspendDataSize() = 0;
    virtual void readSuspendData(Gf::SaveDataSerializer& serializer) = 0;
    virtual void writeSuspendData(Gf::SaveDataSerializer& serializer) = 0;
    virtual void onNewGame() = 0;
    // A next playthrough begins.
    virtual void onNewCycle() = 0;
};

// A section of a fixed size read whole into bytes: answers size, or, when the section holds
// fewer bytes, what is left (nothing is read then) for the record's own report.
std::int32_t readFixedSuspendSection(Gf::SaveDataSerializer& serializer, std::uint8_t* bytes, std::int32_t size);

class FieldSuspendSaveContainer {
public:
    static constexpr std::int32_t kCapacity = 32;

    // false (reported) when all places are taken or the listener is null; registering twice
    // keeps one place.
    static bool registerListener(ISuspendSaveListener* listener);
    static void unregisterListener(ISuspendSaveListener* listener);
    static std::int32_t getCount();
    // The bytes the registered listeners' suspend data takes (the sum of their sizes; a
    // negative size counts 0), reserved inside the scene data sheet's save section.
    static std::int32_t getSizeEstimate();
    // onNewCycle of every registered listener, in table order.
    static void notifyNewCycle();
    // onNewGame of every registered listener, in table order.
    static void notifyNewGame();
    // Every registered listener's suspend data, in table order (the scene data sheet's save
    // section holds them).
    static void writeSuspendData(Gf::SaveDataSerializer& writer);
    static void readSuspendData(Gf::SaveDataSerializer& reader);
};

}  // namespace vireo::field
