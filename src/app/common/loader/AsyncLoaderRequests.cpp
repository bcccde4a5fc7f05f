// The request operations: each builds a zeroed command block, fills its bytes and queues it.
#include <app/common/loader/AsyncLoader.h>

#include <app/common/loader/BgLoader.h>
#include <app/common/loader/ChrLoader.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

// Requests that take no listener leave it null here. Words a request never sets stay 0, and
// several commands below rely on that to mark the unload or plain form.
AsyncLoadCommand make(std::uint8_t number, AsyncLoadListener* listener = nullptr) {
    AsyncLoadCommand c;
    c.setNumber(number);
    c.setListener(listener);
    return c;
}

}  // namespace

// Carries no payload: number 1 and the listener are the whole command, so its place in the queue
// is what matters.
std::uint32_t AsyncLoader::requestNotify(AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(1, listener);
    return pushNew(c);
}

// Takes no listener, so the value from pushNew is all the caller gets back. The sheet's own name
// goes in the first name slot and the parent's in the second.
std::uint32_t AsyncLoader::requestDatasheetLoad(const FixedName& name, const FixedName& parentName) {
    AsyncLoadCommand c = make(2);
    c.setName(kCommandOffsetName, name);
    c.setName(kCommandOffsetName2, parentName);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestSceneDataLoad(std::int16_t id, AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(3, listener);
    // The cast through uint16_t stops sign extension: id -1 is stored as 0x0000FFFF, not
    // 0xFFFFFFFF. Code that reads the word has to narrow it to 16 bits again to get the sign back.
    c.setWord(16, static_cast<std::uint16_t>(id));
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestSceneDataUnload(std::int16_t id, AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(4, listener);
    // Same encoding as in requestSceneDataLoad, so an id gives the same word in both commands;
    // only the number, 4 instead of 3, tells them apart.
    c.setWord(16, static_cast<std::uint16_t>(id));
    return pushNew(c);
}

// An empty name skips the update of the background loader but still drops pending requests and
// queues command 5.
std::uint32_t AsyncLoader::requestBgSet(const FixedName& setName, AsyncLoadListener* listener) {
    // The background loader keeps the name as its requested set when the zone knows it.
    if (!setName.isEmpty() && manager_->services().bgLoader) manager_->services().bgLoader->setRequestedMapSet(setName);
    // Has to run before pushNew, while the new command is not in the queue yet and cannot be taken
    // out together with the older ones.
    removePendingBgSet();
    AsyncLoadCommand c = make(5, listener);
    c.setName(kCommandOffsetName, setName);
    return pushNew(c);
}

// Unlike requestBgSet, this passes an empty name on to the hook as well and leaves earlier
// requests in the queue. Without a character loader or a hook the command is still queued.
std::uint32_t AsyncLoader::requestCharasetLoad(const FixedName& setName, AsyncLoadListener* listener) {
    // The set becomes the current one at once: a reload queued after this request reloads it.
    if (ChrLoader* chr = manager_->services().chrLoader; chr && chr->hooks().setCurrentCharaSetName)
        chr->hooks().setCurrentCharaSetName(setName);
    AsyncLoadCommand c = make(7, listener);
    c.setName(kCommandOffsetName, setName);
    return pushNew(c);
}

// No set name travels with the command. Word 16 stays 0, which separates this form from
// requestCharasetReloadFull under the same number 8.
std::uint32_t AsyncLoader::requestCharasetReload(AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(8, listener);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestCharasetReloadFull(AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(8, listener);
    // This word is the only difference from requestCharasetReload.
    c.setWord(16, 1);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestCutsceneData(const FixedName& name, const char* packName,
                                               AsyncLoadListener* listener, bool load,
                                               std::uint32_t scheduleArgument) {
    // The log shows the whole pack name, while the command keeps three characters of it at most. A
    // null name is printed as an empty string because %s must not get null.
    debugPrintf("[AsyncLoader] %s cutscene data request <%s/%s>\n", load ? "load" : "unload", name.c_str(),
                packName ? packName : "");
    AsyncLoadCommand c = make(load ? 9 : 10, listener);
    c.setName(kCommandOffsetName, name);
    if (packName) {
        // Copies at most three characters to bytes 32 to 34, so byte 35 stays 0 and ends the text.
        // "ab" fills bytes 32 and 33; "abcd" is cut to "abc". With a null packName the bytes all
        // stay 0.
        for (std::uint32_t i = 0; i < 3 && packName[i]; ++i) c.bytes[32 + i] = static_cast<std::uint8_t>(packName[i]);
    }
    c.setWord(36, scheduleArgument);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestChrLoad(const FixedName& specName, AsyncLoadListener* listener,
                                          std::uint32_t userType) {
    AsyncLoadCommand c = make(11, listener);
    c.setName(kCommandOffsetName, specName);
    c.setWord(32, userType);
    return pushNew(c);
}

// Command 12 serves both directions: word 16 is 1 for a load and 0 for an unload, and the id sits
// in word 20 either way.
std::uint32_t AsyncLoader::requestQuestPackLoad(std::uint32_t id) {
    AsyncLoadCommand c = make(12);
    c.setWord(16, 1);
    c.setWord(20, id);
    return pushNew(c);
}

// Word 16 is left at 0 on purpose: that is what makes command 12 an unload.
std::uint32_t AsyncLoader::requestQuestPackUnload(std::uint32_t id) {
    AsyncLoadCommand c = make(12);
    c.setWord(20, id);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestSoundBank(const FixedName& group, const FixedName& bankFile, std::uint32_t load,
                                            std::uint32_t flag, std::uint32_t rebuild) {
    AsyncLoadCommand c = make(13);
    c.setName(kCommandOffsetName, group);
    c.setName(kCommandOffsetName2, bankFile);
    // With two names in the command the words start at 48, not at 32 as in the requests with one
    // name. The three values are stored as given, without being reduced to 0 or 1.
    c.setWord(48, load);
    c.setWord(52, flag);
    c.setWord(56, rebuild);
    return pushNew(c);
}

// Fills three name slots and no words, so this command has no load or unload switch.
std::uint32_t AsyncLoader::requestSoundBankPair(const FixedName& group, const FixedName& first,
                                                const FixedName& second) {
    AsyncLoadCommand c = make(14);
    c.setName(kCommandOffsetName, group);
    c.setName(kCommandOffsetName2, first);
    c.setName(kCommandOffsetName3, second);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestCaptionLoad(const FixedName& name) {
    AsyncLoadCommand c = make(15);
    c.setName(kCommandOffsetName, name);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestPopulationBudgetDefault() {
    AsyncLoadCommand c = make(16);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestPopulationBudgetReduced(std::uint32_t value) {
    AsyncLoadCommand c = make(17);
    c.setWord(16, value);
    return pushNew(c);
}

// Of the four population budget requests this is the one that takes a listener.
std::uint32_t AsyncLoader::requestPopulationBudgetExtended(AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(18, listener);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestPopulationBudgetNormal() {
    AsyncLoadCommand c = make(19);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestUnloadNonResident(std::uint32_t flags) {
    AsyncLoadCommand c = make(20);
    c.setWord(16, flags);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestChrSpecLoad(const FixedName& name, std::uint32_t dispatchType) {
    AsyncLoadCommand c = make(21);
    c.setName(kCommandOffsetName, name);
    c.setWord(32, dispatchType);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestChrSpecUnload(const FixedName& name, std::uint32_t dispatchType) {
    // Same layout as command 21 from requestChrSpecLoad; the direction lies in the number alone,
    // so a change to one layout belongs in both.
    AsyncLoadCommand c = make(22);
    c.setName(kCommandOffsetName, name);
    c.setWord(32, dispatchType);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestGuiNotify(const FixedName& name, AsyncLoadListener* listener) {
    AsyncLoadCommand c = make(24, listener);
    c.setName(kCommandOffsetName, name);
    return pushNew(c);
}

// Queues one command per id, so three ids give three commands. The result is the number of
// commands pushed, not a value from pushNew as in the other requests; a count of 0 or less queues
// nothing and returns 0. The arrays are read only during the call, and ids must hold at least
// count entries.
std::int32_t AsyncLoader::requestNavimaps(std::uint32_t mapNumber, const std::uint32_t* ids, const float* x,
                                          const float* z, std::int32_t count, std::uint32_t blockSize,
                                          std::uint32_t textureSize, bool load, std::uint32_t categoryFlag) {
    std::int32_t queued = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        AsyncLoadCommand c = make(load ? 25 : 26);
        c.setWord(20, mapNumber);
        c.setWord(24, blockSize);
        c.setWord(28, textureSize);
        // The coordinates matter for a load only. An unload never reads x and z, so they may be
        // null there, and words 32 and 36 stay 0.
        if (load) {
            c.setFloat(32, x[i]);
            c.setFloat(36, z[i]);
        }
        c.setWord(40, ids[i]);
        c.setWord(44, categoryFlag);
        pushNew(c);
        ++queued;
    }
    return queued;
}

std::uint32_t AsyncLoader::requestGuiEffectPack(const FixedName& name, std::uint32_t load) {
    AsyncLoadCommand c = make(27);
    c.setName(kCommandOffsetName, name);
    c.setWord(32, load);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestCommand28(std::uint32_t a, std::uint32_t b) {
    AsyncLoadCommand c = make(28);
    c.setWord(16, a);
    c.setWord(20, b);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestObsidiaEffectPack(bool load, std::uint32_t value) {
    // The two numbers are not neighbours: 30 and 31 belong to requestSaveIcon.
    AsyncLoadCommand c = make(load ? 29 : 32);
    c.setWord(16, value);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestSaveIcon(std::uint64_t fileId, std::uint32_t dataIndex, bool load) {
    AsyncLoadCommand c = make(load ? 30 : 31);
    // The 64-bit id is split with the low half first: 0x0000000500000007 puts 7 in word 16 and 5
    // in word 20. The reader has to join the halves in the same order.
    c.setWord(16, static_cast<std::uint32_t>(fileId));
    c.setWord(20, static_cast<std::uint32_t>(fileId >> 32));
    c.setWord(24, dataIndex);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestNumberedScreen(const FixedName& name, bool load) {
    AsyncLoadCommand c = make(load ? 33 : 34);
    c.setName(kCommandOffsetName, name);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestJob(AsyncLoadJob* job) {
    AsyncLoadCommand c = make(35);
    // The command holds the address and not a copy, so the job must stay alive until the command
    // has been carried out.
    c.setPointer(kCommandOffsetJob, job);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestCommand36(std::uint32_t a, std::uint32_t b, std::uint32_t cc, std::uint32_t d) {
    AsyncLoadCommand c = make(36);
    c.setWord(16, a);
    c.setWord(20, b);
    c.setWord(24, cc);
    // The fourth value goes to word 32; word 28 is skipped and stays 0.
    c.setWord(32, d);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestReviewPack(bool load, std::uint32_t value) {
    AsyncLoadCommand c = make(load ? 37 : 38);
    c.setWord(16, value);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestText(const FixedName& packName, bool load) {
    AsyncLoadCommand c = make(load ? 39 : 40);
    c.setName(kCommandOffsetName, packName);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestChrSpareSlot(const FixedName& name, std::uint32_t word) {
    AsyncLoadCommand c = make(41);
    c.setName(kCommandOffsetName, name);
    c.setWord(32, word);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestFieldData(std::uint32_t load) {
    AsyncLoadCommand c = make(43);
    // One number covers both directions here, and the caller's value is stored unchanged.
    c.setWord(16, load);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestBgBlocks(std::uint32_t a, std::uint32_t b, std::uint32_t cc) {
    AsyncLoadCommand c = make(44);
    c.setWord(16, a);
    c.setWord(20, b);
    c.setWord(24, cc);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestCommand45(std::uint32_t form) {
    AsyncLoadCommand c = make(45);
    c.setWord(16, form);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestLocationTitleLoad(std::int16_t id) {
    AsyncLoadCommand c = make(50);
    // Word 16 marks the load, as in command 12. The id is again kept to 16 bits: -2 becomes
    // 0x0000FFFE.
    c.setWord(16, 1);
    c.setWord(20, static_cast<std::uint16_t>(id));
    return pushNew(c);
}

// Word 16 stays 0, which makes command 50 an unload.
std::uint32_t AsyncLoader::requestLocationTitleUnload(std::int16_t id) {
    AsyncLoadCommand c = make(50);
    c.setWord(20, static_cast<std::uint16_t>(id));
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestGuiGroup(std::uint32_t group, std::uint32_t value, const char* faceName,
                                           bool load) {
    AsyncLoadCommand c = make(51);
    c.setWord(16, group);
    // Group 5 is picked by name and ignores value; the other groups use value and ignore faceName.
    // Only the pointer to the name is stored, so the string must outlive the queued command.
    if (group == 5) {
        c.setPointer(kCommandOffsetGuiGroupName, faceName);
    } else {
        c.setWord(20, value);
    }
    c.setWord(24, load ? 1 : 0);
    return pushNew(c);
}

// Uses the same name slot and word 32 as requestChrLoad, but takes no listener.
std::uint32_t AsyncLoader::requestChrRelease(const FixedName& specName, std::uint32_t userType) {
    AsyncLoadCommand c = make(52);
    c.setName(kCommandOffsetName, specName);
    c.setWord(32, userType);
    return pushNew(c);
}

// Leaves the current set name alone, unlike requestCharasetLoad, which changes it through the
// hook.
std::uint32_t AsyncLoader::requestCharasetUnload(const FixedName& setName) {
    AsyncLoadCommand c = make(53);
    c.setName(kCommandOffsetName, setName);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestDatasheetUnload(const FixedName& name) {
    AsyncLoadCommand c = make(56);
    c.setName(kCommandOffsetName, name);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestLipSync(const FixedName& name, std::uint32_t queryOnly, std::uint32_t value,
                                          std::uint32_t load) {
    AsyncLoadCommand c = make(57);
    c.setName(kCommandOffsetName, name);
    c.setWord(32, queryOnly);
    c.setWord(36, value);
    c.setWord(40, load);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestBattleDataReset(std::uint32_t a, std::uint32_t b) {
    AsyncLoadCommand c = make(58);
    c.setWord(16, a);
    c.setWord(20, b);
    // Word 24 is the extra-handle count: 0 for the zone's load and unload of the battle data
    // (with a count the load does nothing and the unload only releases the extra scripts, so
    // the zone's battle data would never load).
    c.setWord(24, 0);
    return pushNew(c);
}

std::uint32_t AsyncLoader::requestJavaCode(std::uint32_t group) {
    AsyncLoadCommand c = make(59);
    c.setWord(16, group);
    return pushNew(c);
}

}  // namespace vireo::loader
