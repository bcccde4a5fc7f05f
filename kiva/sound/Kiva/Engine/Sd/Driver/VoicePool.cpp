/*
 * Hands out a fixed set of voices and takes them back, letting sounding ones fade out first.
 * Acquire takes a voice from the free stack, and Release either returns it there or puts it on a
 * list of fading voices. UpdateReleasing must be called regularly, since it advances those fades
 * and moves finished voices back to the stack. When the stack is empty, Acquire cuts off the voice
 * that has been fading longest. All of this shares gPool under its recursive lock.
 */
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/TextBuilder.h>
#include <Kiva/Engine/Sd/Driver/VoicePool.h>
#include <Kiva/Engine/Sd/Driver/XA2/VoiceXA2.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <mutex>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver::VoicePool {
namespace {

// List entry for one fading voice, taken from a fixed array with as many nodes as voices, so
// releasing a voice allocates nothing.
struct Node {
    XA2::VoiceXA2* voice = nullptr;
    DynamicValue fade;
    Node* prev = nullptr;  // older
    Node* next = nullptr;  // newer
    bool used = false;
};

struct State {
    std::recursive_mutex lock;
    // Guards the used flags of the nodes. It is taken while lock is held, so keep that order.
    std::mutex nodeLock;
    std::int32_t capacity = 0;
    XA2::VoiceXA2* voices = nullptr;
    XA2::VoiceXA2** stack = nullptr;
    // Index of the first free voice: stack[top] up to stack[capacity - 1] are free, and top ==
    // capacity means none is left.
    std::int32_t top = 0;
    Node* nodes = nullptr;
    Node* oldest = nullptr;
    Node* newest = nullptr;
};
State gPool;

Node* NewNode() {
    std::lock_guard<std::mutex> lock(gPool.nodeLock);
    for (std::int32_t i = 0; i < gPool.capacity; ++i) {
        if (!gPool.nodes[i].used) {
            gPool.nodes[i].used = true;
            return &gPool.nodes[i];
        }
    }
    return nullptr;
}

// The caller must hold gPool.lock, which protects the links, and must read voice and prev
// beforehand because both are cleared here.
void Unlink(Node* n) {
    (n->prev ? n->prev->next : gPool.oldest) = n->next;
    (n->next ? n->next->prev : gPool.newest) = n->prev;
    std::lock_guard<std::mutex> lock(gPool.nodeLock);
    n->prev = n->next = nullptr;
    n->voice = nullptr;
    n->used = false;
}

// Needs gPool.lock and top > 0. With capacity 2 and both voices out, top goes from 2 to 1 and the
// voice lands in stack[1].
void Push(XA2::VoiceXA2* v) {
    gPool.stack[--gPool.top] = v;
}

}  // namespace

// Discards any existing pool first, so voices handed out earlier become invalid. On failure the
// capacity stays 0 and Acquire returns null.
std::int32_t Initialize(std::int32_t capacity) {
    Shutdown();
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    if (capacity <= 0) {
        SdLog(2, "ボイス数が0以下になってます");
        return -1;
    }
    const std::size_t n = std::size_t(capacity);
    void* voices = SdMemoryAllocator::Allocate(sizeof(XA2::VoiceXA2) * n, kLabelSoundDriver);
    gPool.stack = static_cast<XA2::VoiceXA2**>(SdMemoryAllocator::Allocate(sizeof(XA2::VoiceXA2*) * n, kLabelSoundDriver));
    void* nodes = SdMemoryAllocator::Allocate(sizeof(Node) * n, kLabelSoundDriver);
    if (!voices || !gPool.stack || !nodes) {
        SdLog(2, "ボイス確保失敗");
        SdMemoryAllocator::Free(voices);
        SdMemoryAllocator::Free(gPool.stack);
        SdMemoryAllocator::Free(nodes);
        gPool.stack = nullptr;
        return -1;
    }
    // Stored only once all three allocations have succeeded. The memory is raw, so the objects are
    // constructed in place here and destroyed explicitly in Shutdown.
    gPool.voices = static_cast<XA2::VoiceXA2*>(voices);
    gPool.nodes = static_cast<Node*>(nodes);
    for (std::size_t i = 0; i < n; ++i) {
        new (&gPool.voices[i]) XA2::VoiceXA2();
        new (&gPool.nodes[i]) Node();
        gPool.stack[i] = &gPool.voices[i];
    }
    gPool.capacity = capacity;
    gPool.top = 0;
    gPool.oldest = gPool.newest = nullptr;
    return 0;
}

void Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    for (std::int32_t i = 0; i < gPool.capacity; ++i) {
        gPool.voices[i].~VoiceXA2();
        gPool.nodes[i].~Node();
    }
    SdMemoryAllocator::Free(gPool.voices);
    SdMemoryAllocator::Free(gPool.stack);
    SdMemoryAllocator::Free(gPool.nodes);
    gPool.voices = nullptr;
    gPool.stack = nullptr;
    gPool.nodes = nullptr;
    gPool.capacity = 0;
    gPool.top = 0;
    gPool.oldest = gPool.newest = nullptr;
}

IVoice* Acquire() {
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    if (gPool.top < gPool.capacity) {
        XA2::VoiceXA2* v = gPool.stack[gPool.top];
        gPool.stack[gPool.top++] = nullptr;
        v->Release();
        return v;
    }
    // The oldest entry is furthest into its release. Its voice goes straight to the new user
    // without passing through the stack, so top stays at capacity.
    Node* n = gPool.oldest;
    if (!n) {
        SdLog(2, "[sd][driver][voice] No Voice !!!!");
        return nullptr;
    }
    XA2::VoiceXA2* v = n->voice;
    v->Stop();
    v->Release();
    Unlink(n);
    return v;
}

// The voice must come from this pool and be handed back once per Acquire. Idle voices return to
// the stack at once.
void Release(IVoice* voice) {
    if (!voice) return;
    auto* v = static_cast<XA2::VoiceXA2*>(voice);
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    if (v->IsStopped() || v->IsPrepared()) {
        v->Stop();
        v->Release();
        Push(v);
        return;
    }
    Node* n = NewNode();
    if (!n) {  // cannot happen: a node per voice
        v->Stop();
        v->Release();
        Push(v);
        return;
    }
    n->voice = v;
    n->fade.Set(1.0f);
    // The scale runs from 1 to 0 over the voice's own release time, driven by UpdateReleasing.
    n->fade.MoveTo(0.0f, DynamicValue::MakeTimeWord(0, v->GetReleaseTime()));
    n->prev = gPool.newest;
    n->next = nullptr;
    (gPool.newest ? gPool.newest->next : gPool.oldest) = n;
    gPool.newest = n;
}

// True while a voice of this owner is on the fading list, including one whose fade has ended but
// which has not yet been returned.
bool IsReleasing(const IVoiceOwner* owner) {
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    for (Node* n = gPool.oldest; n; n = n->next) {
        if (n->voice->GetOwner() == owner) return true;
    }
    return false;
}

// Each voice takes one step per call: advance the fade, or stop it once the fade has ended, or
// return it once stopped. A voice told to stop here therefore returns to the stack in a later call
// at the earliest.
void UpdateReleasing(std::int32_t elapsedMs) {
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    for (Node* n = gPool.newest; n;) {
        // Read first, because Unlink clears the links of n.
        Node* older = n->prev;
        XA2::VoiceXA2* v = n->voice;
        if (n->fade.IsActive()) {
            n->fade.Update(elapsedMs);
            v->SetFadeScale(n->fade.GetValue());
            v->Update(elapsedMs);
        } else if (v->IsStopped()) {
            Unlink(n);
            v->Release();
            Push(v);
        } else {
            v->Stop();
            v->Update(elapsedMs);
        }
        n = older;
    }
}

void WriteReport(TextBuilder& text) {
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    text.Append("[Voice]\n");
    text.Append("UseVoice = ");
    std::int32_t used = 0;
    for (std::int32_t i = 0; i < gPool.capacity; ++i) {
        // Counts voices that are not stopped, so fading ones are included. Voices 0 and 2 active
        // out of 8 give 2/8.
        if (!gPool.voices[i].IsStopped()) {
            text.AppendFormat("%d ", i);
            ++used;
        }
    }
    text.AppendFormat("\nVoiceCount = %d/%d\n", used, gPool.capacity);
}

std::int32_t GetCapacity() {
    std::lock_guard<std::recursive_mutex> lock(gPool.lock);
    return gPool.capacity;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::VoicePool
