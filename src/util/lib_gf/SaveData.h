// Save sections and the creator that lays them out in one save image and runs the save,
// load, read-only and request step machines. A section (SaveDataSerializer) writes and reads
// its own bytes inside the area the creator gives it; a creator subclass supplies storage,
// enciphering, locking, logging and buffer memory through the hooks. The image layout is in
// SaveImageFormat.txt beside this header. Machines are polled (one step per call) by one
// thread at a time; each step runs between lock() and unlock().
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Gf {

class SaveDataCreator;

class SaveDataSerializer {
public:
    SaveDataSerializer() = default;
    virtual ~SaveDataSerializer() = default;
    SaveDataSerializer(const SaveDataSerializer&) = delete;
    SaveDataSerializer& operator=(const SaveDataSerializer&) = delete;

    // Non-zero for sections holding the loaded world rather than progress data.
    virtual std::int32_t isWorldState() { return 0; }
    virtual void serialize() = 0;
    // May read loadedVersion and loadedRevision to convert older layouts.
    virtual void deserialize() = 0;
    // A world-state section that a load leaves out (skipWorldState) is handed here instead of
    // deserialize, its stored bytes readable as there; nothing by default.
    virtual void keepSkippedWorldState() {}
    virtual std::uint32_t getVersion() = 0;
    virtual std::uint32_t getRevision() = 0;
    // Bytes reserved for the section; fixed for one layout (read once per machine run).
    virtual std::int32_t getSizeEstimate() = 0;
    virtual void getName(FixedName* out) = 0;

    // Copy into / out of the section's area. Passing the area's end stops the program: a
    // section that outgrows its estimate is our own broken invariant. length <= 0 copies nothing.
    void write(const void* bytes, std::int32_t length);
    void read(void* bytes, std::int32_t length);

    // Big-endian helpers for the sections' numbers.
    void writeU32(std::uint32_t value);
    std::uint32_t readU32();
    // A vector as four big-endian words (the IEEE-754 bits of x, y, z, w): 16 bytes.
    void writeWord4(const Varn::Kiva::Engine::Math::Vector& v);
    void readWord4(Varn::Kiva::Engine::Math::Vector& out);

    std::uint8_t* getData() const { return data; }
    std::int32_t getWritePos() const { return writePos; }
    std::int32_t getReadPos() const { return readPos; }
    std::int32_t getCapacity() const { return capacity; }
    std::uint32_t getLoadedVersion() const { return loadedVersion; }
    std::uint32_t getLoadedRevision() const { return loadedRevision; }
    // The bytes the image stored for the section being read; the area past them (up to the
    // capacity) reads as zeros. Sections that tell an older, shorter layout apart use it.
    std::int32_t getLoadedSize() const { return loadedSize; }

private:
    friend class SaveDataCreator;
    std::uint8_t* data = nullptr;  // valid only while a machine holds the buffer
    std::int32_t writePos = 0;
    std::int32_t readPos = 0;
    std::int32_t capacity = 0;
    std::uint32_t loadedVersion = 0;
    std::uint32_t loadedRevision = 0;
    std::int32_t loadedSize = 0;
};

class SaveDataCreator {
public:
    class IWalker {
    public:
        virtual void visit(SaveDataSerializer* serializer) = 0;
        virtual ~IWalker() = default;
    };

    // The program-wide pool of list nodes shared by every creator.
    static constexpr std::int32_t kNodePoolSize = 272;
    static constexpr std::int32_t kHeaderSize = 32;
    static constexpr std::int32_t kTailSize = 32;  // 24 spare bytes and the 8-byte cipher trailer

    SaveDataCreator() = default;
    virtual ~SaveDataCreator();
    SaveDataCreator(const SaveDataCreator&) = delete;
    SaveDataCreator& operator=(const SaveDataCreator&) = delete;

    // Appends the section once (a second registration does nothing; true). False with a log
    // line when the node pool is exhausted or serializer is null.
    bool registerSerializer(SaveDataSerializer* serializer);
    void unregisterSerializer(SaveDataSerializer* serializer);
    void walk(IWalker* walker);
    // ((32 x N + sum of estimates + 15) & ~15) + 32.
    std::int32_t getTotalSize();
    std::int32_t getSectionCount() const { return count_; }

    // One step each: 0 while running, then once 1 for success or the negative result.
    std::int32_t updateSave();
    std::int32_t updateLoad();
    // Reads and verifies the image and hands it to onDataRead without deserialising any
    // section; never together with updateLoad (they share the load step).
    std::int32_t updateReadOnly();
    std::int32_t updateRequest();   // takes no lock
    std::int32_t request();
    bool isIdle() const { return requestPending == 0; }

    // The owner sets these before starting a machine; the save machine clears skipWorldState
    // when it ends, the load machine clears both.
    std::uint8_t skipWorldState = 0;
    std::uint8_t worldStateOnly = 0;

    std::uint8_t* getBuffer() const { return buffer_; }
    std::int32_t getBufferSize() const { return bufferSize_; }

protected:
    // Storage: 0 while busy, otherwise the result (negative = failure).
    virtual std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) = 0;
    // Storage: 0 while busy, otherwise the bytes read (> 0) or a negative error.
    virtual std::int32_t readData(std::uint8_t* buffer, std::int32_t size) = 0;
    virtual std::int32_t onDataRead(std::uint8_t* buffer, std::int32_t size) { return 0; }
    virtual void beginWrite(std::uint8_t* buffer, std::int32_t size) {}
    virtual void onSerialized(std::uint8_t* buffer, std::int32_t size) {}
    // Negative rejects the image; a positive result is the length of the plain image in the
    // buffer (the game's creators return the decipher result), 0 keeps the bytes read.
    virtual std::int32_t verifyData(std::uint8_t* buffer, std::int32_t length) { return 0; }
    virtual void lock() {}
    virtual void unlock() {}
    virtual void log(const char* text) {}
    virtual void onBegin() {}
    virtual void onEnd() {}
    virtual void onBeforeLoad() {}
    virtual void onLoadFinished() {}
    // After a successful verifyData, on the load and the read-only machine alike (the
    // load machine's onDataRead comes before verifying, the read-only machine's after).
    virtual void onVerified(std::uint8_t* buffer, std::int32_t length) {}
    virtual void onBeforeSave() {}
    virtual void onSaveFinished() {}
    virtual std::int32_t pollRequest() { return 1; }
    // Null fails the machine's first step with -1.
    virtual void* allocateBuffer(std::int32_t size);
    virtual void freeBuffer(void* pointer);
    virtual std::int32_t acceptRequest() { return 1; }
    // Bytes the load and read-only machines offer readData for an image whose current size
    // is totalSize; room for images written while sections were larger. Default 2 x + 4 KiB.
    virtual std::int32_t getLoadCapacity(std::int32_t totalSize);

public:
    struct Node;  // a list node from the program-wide pool

private:
    bool layOutBuffer(bool forLoad);
    void releaseBuffer();
    std::int32_t finishLoad();
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::int32_t checkAndPlaceSections(std::int32_t imageLength);

    std::uint8_t* buffer_ = nullptr;
    std::uint8_t* dataStart_ = nullptr;
    std::int32_t bufferSize_ = 0;
    std::uint8_t* sectionBuffer_ = nullptr;  // the load's areas at their current sizes
    std::int32_t saveStep_ = 0;
    std::int32_t loadStep_ = 0;
    std::int32_t requestStep_ = 0;
    std::int32_t saveResult_ = 0;
    std::int32_t loadResult_ = 0;
    Node* loadNode_ = nullptr;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::int32_t count_ = 0;
    std::uint8_t requestPending = 0;
};

// List nodes in use across all creators (for leak checks in tests).
std::int32_t saveNodesInUse();

}  // namespace Gf
