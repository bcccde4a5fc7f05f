// Writers that fill one renderer vertex or index buffer a frame: Begin locks the whole
// buffer and starts at its beginning, Write appends one element through the owner's
// conversion function and quietly refuses once the buffer is full, End unlocks.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// Converts and stores one element at destination.
using ElementWriteFunction = void (*)(void* destination, const void* element);

class VertexBufferWriter {
public:
    using EngineObject = Varn::Kiva::Engine::Vfx::RenderInterface::EngineObject;
    virtual ~VertexBufferWriter() = default;
    // Locks the whole buffer and resets the counts; false (printed) when the renderer has no
    // buffer interface or the lock fails, and then nothing is written until the next Begin.
    virtual bool Begin();
    virtual void End();

    // Stores the buffer, stride and size; answers the capacity, size / stride elements.
    std::uint32_t Setup(EngineObject buffer, std::uint16_t stride, std::uint32_t size);
    // Setup with the size the renderer reports for the vertex buffer (0 without a renderer).
    std::uint32_t SetupVertex(EngineObject buffer, std::uint16_t stride);
    void SetWriteFunction(ElementWriteFunction write) { write_ = write; }

    // Appends one element; ignored when it would not fit or the buffer is not locked.
    void Write(const void* element);
    // Stores one element at index (counted as Write counts); an index at or past the
    // capacity is refused like an element past the end.
    void WriteAt(const void* element, std::uint32_t index);

    void* LockedAddress() const { return locked_; }
    std::uint32_t BytesWritten() const { return bytesWritten_; }
    std::uint16_t ElementsWritten() const { return elementsWritten_; }
    std::uint16_t Stride() const { return stride_; }
    std::uint32_t Size() const { return size_; }
    std::uint32_t Capacity() const { return capacity_; }
    EngineObject Buffer() const { return buffer_; }

protected:
    void store(const void* element, std::uint32_t offset);

    ElementWriteFunction write_ = nullptr;
    void* locked_ = nullptr;
    std::uint32_t bytesWritten_ = 0;
    std::uint16_t stride_ = 0;
    std::uint16_t elementsWritten_ = 0;
    EngineObject buffer_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

// The same over a 16-bit index buffer.
class IndexBufferWriter : public VertexBufferWriter {
public:
    bool Begin() override;
    void End() override;
    // Setup with stride 2 and the size the renderer reports for the index buffer.
    std::uint32_t SetupIndex(EngineObject buffer);
};

}  // namespace vireo::effect::KaxControl::Controls
