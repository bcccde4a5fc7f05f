/*
 * Makes and frees the ribbon buffers and holds the one strip writer the ribbon controls share.
 * Both buffers exist after a successful create and neither does after a failed one, so a caller
 * never has to handle half a pair. The writer sits in an atomic pointer, set and read
 * independently of the buffers.
 */
#include "ContinualCommon.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::effect::KaxControl::Controls {

namespace {
// Not owned: nothing here deletes the writer, so whoever installs it keeps it alive until it is
// replaced.
std::atomic<ContinualStripWriter*> gWriter{nullptr};
}

bool createContinualBuffers(ParticleRenderer& renderer, std::int64_t vertexCount, std::int64_t indexCount,
                            void** vertexBuffer, void** indexBuffer, const void* work) {
    *vertexBuffer = *indexBuffer = nullptr;
    const std::int64_t vertexBytes = vertexCount * kPointVertexStride;
    const std::int64_t indexBytes = indexCount * 2;
    // These bounds come before the casts to 32 bits below, where a larger size would wrap to a
    // small buffer.
    if (vertexCount <= 0 || indexCount <= 0 || vertexCount > static_cast<std::int64_t>(kMaxIndexedVertices) ||
        vertexBytes > static_cast<std::int64_t>(kMaxParticleBufferBytes) ||
        indexBytes > static_cast<std::int64_t>(kMaxParticleBufferBytes)) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    *vertexBuffer = renderer.createVertexBuffer(static_cast<std::uint32_t>(vertexBytes));
    *indexBuffer = *vertexBuffer ? renderer.createIndexBuffer(static_cast<std::uint32_t>(indexBytes)) : nullptr;
    if (!*vertexBuffer || !*indexBuffer) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        // Frees the vertex buffer when only the index buffer failed, and leaves both pointers
        // null.
        releaseContinualBuffers(renderer, vertexBuffer, indexBuffer);
        return false;
    }
    return true;
}

void releaseContinualBuffers(ParticleRenderer& renderer, void** vertexBuffer, void** indexBuffer) {
    if (*vertexBuffer) renderer.deleteVertexBuffer(*vertexBuffer);
    if (*indexBuffer) renderer.deleteIndexBuffer(*indexBuffer);
    *vertexBuffer = *indexBuffer = nullptr;
}

void setContinualStripWriter(ContinualStripWriter* writer) { gWriter.store(writer); }

ContinualStripWriter* continualStripWriter() {
    ContinualStripWriter* writer = gWriter.load();
    static std::atomic<bool> said{false};
    if (!writer && !said.exchange(true)) debugPrintf("effect ribbons: no strip writer installed\n");
    return writer;
}

}  // namespace vireo::effect::KaxControl::Controls
