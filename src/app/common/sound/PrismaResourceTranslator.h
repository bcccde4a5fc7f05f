// Prisma names stand for a family of sounds: 'R' names take a random digit, 'M' names (battle
// voices) a three-character code of leader, emotion and alternative. The translator turns
// them into the name of one resource, by two replaceable strategies, and tells one listener
// of each mode translation.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::sound {

bool isPrismaName(const FixedName& name);
bool isPrismaRandomName(const FixedName& name);
bool isPrismaModeName(const FixedName& name);

class IPrismaRandomStrategy {
public:
    virtual ~IPrismaRandomStrategy() = default;
    virtual std::int16_t pick(const FixedName& name) = 0;
    virtual std::int16_t pickVoice(const FixedName& name, const FixedName& code, bool leader, std::int32_t emotion) = 0;
};

class IPrismaEmotionStrategy {
public:
    virtual ~IPrismaEmotionStrategy() = default;
    virtual std::int32_t getEmotion(const FixedName& code) = 0;
};

class IPrismaResourceListener {
public:
    virtual ~IPrismaResourceListener() = default;
    virtual void onTranslated(const FixedName& source, const FixedName& translated) = 0;
};

class PrismaResourceTranslator {
public:
    // Owns both strategies (deleted with it).
    PrismaResourceTranslator(IPrismaRandomStrategy* random, IPrismaEmotionStrategy* emotion);
    virtual ~PrismaResourceTranslator();
    PrismaResourceTranslator(const PrismaResourceTranslator&) = delete;
    PrismaResourceTranslator& operator=(const PrismaResourceTranslator&) = delete;

    // Created on first use with the default strategies.
    static PrismaResourceTranslator* getInstance();
    // Deletes the current translator and installs translator (or none).
    static void setInstance(PrismaResourceTranslator* translator);

    FixedName translate(const FixedName& name);

    // At most one listener; a second, or removing one that is not set, is reported.
    void addListener(IPrismaResourceListener* listener);
    void removeListener(IPrismaResourceListener* listener);

    virtual bool isPartyLeaderCode(const FixedName& code);
    static bool isMbvName(const FixedName& name);
    // The characters between the leading 'M' and the first '_' (the whole name, reported,
    // without a '_').
    static FixedName getModeCode(const FixedName& name);
    // name with insert placed after its first '_'; name unchanged (reported) when it has no
    // '_' or the result would not fit 15 characters.
    static FixedName composeName(const FixedName& name, const char* insert);

private:
    IPrismaRandomStrategy* random_;
    IPrismaEmotionStrategy* emotion_;
    IPrismaResourceListener* listener_ = nullptr;
};

}  // namespace vireo::sound
