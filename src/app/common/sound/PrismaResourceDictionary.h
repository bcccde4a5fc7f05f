// The mode-voice translations made so far, so that a cutscene clip asking later for the same
// mode voice gets the same alternative. Fed by the translator's listener; at most 16 keys.
#pragma once
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/thread/SoundThread.h>

#include <cstddef>
#include <cstdint>

namespace vireo::sound {

class PrismaResourceDictionary {
public:
    static constexpr std::int32_t kCapacity = 16;

    // From the sound heap. Registers its listener with translator (null: listens to none).
    explicit PrismaResourceDictionary(PrismaResourceTranslator* translator);
    virtual ~PrismaResourceDictionary();
    PrismaResourceDictionary(const PrismaResourceDictionary&) = delete;
    PrismaResourceDictionary& operator=(const PrismaResourceDictionary&) = delete;
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Created on first use without a translator.
    static PrismaResourceDictionary* getInstance();
    static void setInstance(PrismaResourceDictionary* dictionary);

    // key: the name up to and including its first '_'. A stored key takes the new name; a
    // new key once 16 are stored is reported (once) and not kept.
    void record(const FixedName& key, const FixedName& translated);
    // The name recorded for name's key followed by name's suffix; "Mbv" names unchanged. The
    // empty name when name has no '_', the key was never recorded or the result would pass
    // 15 characters; name as given when its key could not be kept (the dictionary full).
    FixedName lookup(const FixedName& name);

    std::int32_t count();

private:
    struct Entry {
        FixedName key;
        FixedName translated;
    };
    class Listener : public IPrismaResourceListener {
    public:
        explicit Listener(PrismaResourceDictionary* owner) : owner_(owner) {}
        void onTranslated(const FixedName& source, const FixedName& translated) override;

    private:
        PrismaResourceDictionary* owner_;
    };

    PrismaResourceTranslator* translator_;
    Entry* entries_;
    std::int32_t count_ = 0;
    bool fullReported_ = false;
    thread::ReadWriteLock lock_;
    Listener listener_{this};
};

}  // namespace vireo::sound
