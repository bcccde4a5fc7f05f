// Effect processors of the program's own, run by the engine in a voice's effect chain. A
// Processor declares its registration (class id, name, version, flags, buffer counts); the
// engine checks formats against those flags, locks it with the formats it will use and then
// calls process on the mixing thread once per quantum. A ParamProcessor also keeps three
// parameter blocks: setParameters fills the next one, beginProcess hands the newest to the
// processing call. Processors are reference-counted; the last release calls destroy(), which
// deletes the object unless a class built in someone else's storage overrides it.
#pragma once
#include <plat/audio/Audio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat::audio {

// Registration flags: what must match between a processor's input and output.
enum : std::uint32_t {
    kProcessorChannelsMustMatch = 0x1,
    kProcessorRateMustMatch = 0x2,
    kProcessorBitsMustMatch = 0x4,
    kProcessorBufferCountMustMatch = 0x8,
    kProcessorInPlaceSupported = 0x10,
};
constexpr Result kFormatUnsupported = 0x88970001u;
constexpr Result kInvalidArgument = 0x80070057u;

struct ProcessorRegistration {
    std::uint8_t classId[16] = {};
    const char* name = "";       // ASCII, at most 255 characters are kept
    const char* copyright = "";  // ASCII
    std::uint32_t majorVersion = 1;
    std::uint32_t minorVersion = 0;
    std::uint32_t flags = 0;
    std::uint32_t minInputBuffers = 1;
    std::uint32_t maxInputBuffers = 1;
    std::uint32_t minOutputBuffers = 1;
    std::uint32_t maxOutputBuffers = 1;
};

// The engine hands processors 32-bit float frames, channels interleaved.
struct ProcessorFormat {
    std::uint16_t formatTag = kFormatFloat;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;  // bytes per frame
    std::uint16_t bitsPerSample = 32;
};

struct LockedBuffer {
    ProcessorFormat format;
    std::uint32_t maxFrames = 0;
};

enum class BufferFlag { Silent, Valid };

struct ProcessBuffer {
    void* data = nullptr;
    BufferFlag flag = BufferFlag::Silent;
    std::uint32_t validFrames = 0;
};

// What a processor answers to an interface query: every processor is an unknown and a
// processor; only one with parameters also answers the parameters interface.
enum class Interface { Unknown, Processor, Parameters, Other };

class Processor {
public:
    // registration must outlive the processor (classes keep it static). Count 1: the creator's.
    explicit Processor(const ProcessorRegistration& registration);
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // The handle for an EffectDescriptor; valid while the processor lives. A chain that holds
    // it adds its own reference and drops it when the voice goes.
    Effect* effect();
    std::int32_t addRef();
    std::int32_t release();  // the count left; at 0 the processor is destroyed
    std::int32_t referenceCount() const { return references_.load(); }
    bool queryInterface(Interface which) const;
    const ProcessorRegistration& registration() const { return registration_; }

    // Format checks: 32-bit float, 1..maxChannels() channels, a rate in 1,000..200,000, and
    // what the flags ask to match against the other side. kOk or kFormatUnsupported.
    Result isInputFormatSupported(const ProcessorFormat& output, const ProcessorFormat& requestedInput) const;
    Result isOutputFormatSupported(const ProcessorFormat& input, const ProcessorFormat& requestedOutput) const;
    // Buffer counts against the registration and the format checks, then onLockForProcess.
    Result lockForProcess(std::uint32_t inputCount, const LockedBuffer* inputs, std::uint32_t outputCount,
                          const LockedBuffer* outputs);
    void unlockForProcess();
    bool isLocked() const { return locked_; }
    virtual void reset() {}
    // Mixing thread, between lock and unlock; must not allocate or block.
    virtual void process(std::uint32_t inputCount, const ProcessBuffer* inputs, std::uint32_t outputCount,
                         ProcessBuffer* outputs, bool enabled) = 0;

    // The engine's view of the processor (the backend's processor record) and back.
    static constexpr std::size_t kBackendBytes = 384;

protected:
    virtual ~Processor();
    virtual std::uint32_t maxChannels() const { return 64; }
    // Called with the first input and output once the checks passed; kOk to accept.
    virtual Result onLockForProcess(const LockedBuffer& input, const LockedBuffer& output) {
        (void)input, (void)output;
        return kOk;
    }
    // The last reference is gone. Classes living in storage they do not own override this.
    virtual void destroy() { delete this; }
    virtual bool hasParameters() const { return false; }

private:
    friend struct ProcessorAccess;
    friend class ParamProcessor;
    const ProcessorRegistration& registration_;
    std::atomic<std::int32_t> references_{1};
    bool locked_ = false;
    Effect effect_;
    alignas(16) unsigned char backend_[kBackendBytes];
};

class ParamProcessor : public Processor {
public:
    // blocks: three blocks of blockSize bytes, kept by the derived class for its lifetime.
    ParamProcessor(const ProcessorRegistration& registration, void* blocks, std::uint32_t blockSize);

    // A block of another size is ignored. One thread at a time may set blocks while the mixing
    // thread processes; the voice's setEffectParameters hands them here directly.
    void setParameters(const void* block, std::uint32_t size);
    // The block current as of the last beginProcess (for checks; not synchronised with it).
    void getParameters(void* block, std::uint32_t size) const;
    std::uint32_t blockSize() const { return blockSize_; }

protected:
    // The newest block set so far; pair with endProcess in the same processing call.
    const void* beginProcess();
    void endProcess();
    virtual void onSetParameters(const void* block, std::uint32_t size) { (void)block, (void)size; }
    bool hasParameters() const override { return true; }

private:
    friend struct ProcessorAccess;
    static constexpr std::uint32_t kFresh = 4;  // the published block is newer than the read one
    static constexpr std::uint32_t kIndexMask = 3;
    std::uint8_t* blocks_;
    std::uint32_t blockSize_;
    std::uint32_t write_ = 0;             // the writer's block
    std::uint32_t read_ = 1;              // the processing call's block
    std::atomic<std::uint32_t> middle_{2};  // the published block, with kFresh
};

}  // namespace plat::audio
