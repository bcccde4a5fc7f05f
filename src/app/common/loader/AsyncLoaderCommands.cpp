// What each command number does on its loader thread. A command whose typed loader or
// service does not exist in this build logs one line naming what is missing and completes
// as a failed load.
#include <app/common/loader/AsyncLoader.h>

#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/SoundLoader.h>
#include <app/common/loader/TextResourceLoader.h>
#include <app/common/sound/caption/CaptionStorage.h>
#include <plat/os/Clock.h>
#include <cstring>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

// Read by runGuiCommand, and only when command 32 carries a negative number. With a number of 0 or
// more this bank stays as it is.
const FixedName AsyncLoader::systemStreamPrefix = FixedName::fromText("sys2_");

namespace {

// The sound set of the growth menu's sounds, whose bank goes with the common obsidia pack.
const FixedName kObsidiaSoundSet = FixedName::fromText("_obsidiaium");

// Log wording only. missingServiceOf and the direct sayMissing calls share these strings, so one
// missing service reads the same whichever path reports it.
constexpr const char* kBgLoader = "background loader";
constexpr const char* kCharaSets = "character sets";
constexpr const char* kChrLoader = "character loader";
constexpr const char* kCutsceneLoader = "cutscene data loader";
constexpr const char* kFieldDataLoader = "field data loader";
constexpr const char* kGuiLoader = "GUI resource loader";
constexpr const char* kEffectLoader = "effect loader";
constexpr const char* kBattleLoader = "battle data loader";
constexpr const char* kSceneLoader = "scene data loader";

// The command cannot run: its listener learns that the load failed.
bool sayMissing(std::uint8_t number, const char* what) {
    // The constant false lets execute write return sayMissing(...), so the log line and the failed
    // result always go together. runGuiCommand ignores the result, because there only a side step
    // is missing.
    debugPrintf("[AsyncLoader] command %d: no %s in this build\n", number, what);
    return false;
}

// Does not return, so the switch in execute only ever sees numbers that isUnknownCommand let
// through.
[[noreturn]] void unknownCommand(std::uint8_t number) {
    debugPrintf("unknown command\n");
    plat::os::fatal("unknown command %d", number);
}

// execute has already checked the GUI loader, hence the reference. text and sound may be null: the
// step that needs them is then left out, and execute still reports the command as done, because
// this function returns nothing.
void runGuiCommand(GuiResourceLoader& gui, TextResourceLoader* text, SoundLoader* sound,
                   const AsyncLoadCommand& command) {
    const FixedName review = FixedName::fromText("review");
    switch (command.number()) {
    case 25:
        // Word 40 is the value command 26 later passes to unloadNavimap, so both commands must
        // carry the same one there to address the same map.
        gui.loadNavimap(command.word(20), command.word(40), std::int32_t(command.word(24)),
                        std::int32_t(command.word(28)), command.floatAt(32), command.floatAt(36), command.word(44) != 0);
        return;
    case 26: gui.unloadNavimap(command.word(40)); return;
    case 30:
        // The 64-bit file id travels as two words, low half at 16 and high half at 20. Words 2 and
        // 1 give 0x100000002. The cast has to come before the shift, since a 32-bit value cannot
        // be shifted by 32. Unloading needs only the index in word 24.
        gui.loadSaveIcon(std::uint64_t(command.word(20)) << 32 | command.word(16), command.word(24));
        return;
    case 31: gui.unloadSaveIcon(command.word(24)); return;
    case 33: gui.loadNumberedScreen(command.name(kCommandOffsetName)); return;
    case 34: gui.unload(command.name(kCommandOffsetName), 0); return;
    case 27:
        if (command.word(32) != 0)
            gui.loadEffectPack(command.name(kCommandOffsetName));
        else
            gui.unloadEffectPack(command.name(kCommandOffsetName));
        return;
    case 29: gui.loadObsidia(std::int32_t(command.word(16))); return;
    case 32: {
        const std::int32_t n = std::int32_t(command.word(16));
        // The number is signed and goes to the GUI loader first. With 0xFFFFFFFF, n is -1 and the
        // code goes on to release the sound bank; with 2 it returns after this call.
        gui.unloadObsidia(n);
        // Everything goes (n < 0): the system stream bank with it.
        if (n >= 0) return;
        if (sound)
            sound->releaseBank(kObsidiaSoundSet, AsyncLoader::systemStreamPrefix);
        else
            sayMissing(32, "sound loader");
        return;
    }
    case 37:
        gui.loadReview(std::int32_t(command.word(16)));
        // The text pack named review goes along with the screens. Without a text loader only the
        // screens load, nothing is logged and the command still counts as done.
        if (text) text->load(review);
        return;
    case 38:
        gui.unloadReview();
        if (text) text->unload(review);
        return;
    case 51: {
        const std::int32_t group = std::int32_t(command.word(16));
        // Group 0 has its own pair of calls that take neither a value nor a name, so it is dealt
        // with before words 20 and the name pointer are looked at.
        if (group == 0) {
            if (command.word(24) != 0)
                gui.loadTitle();
            else
                gui.unloadTitle();
            return;
        }
        // Only group 5 carries a name pointer, so it is read for no other group. The command holds
        // the address and not the text, so the caller's string must stay valid until the command
        // has run.
        const char* face = group == 5 ? static_cast<const char*>(command.pointer(kCommandOffsetGuiGroupName)) : nullptr;
        if (command.word(24) != 0)
            gui.loadGroup(group, std::int32_t(command.word(20)), face);
        else
            gui.unloadGroup(group, std::int32_t(command.word(20)), face);
        return;
    }
    default: return;
    }
}

// One layout serves two forms: a non-empty three-character pack at byte 32 selects the pack calls,
// an empty one the schedule calls. An unload must therefore carry the same pack as its load, or it
// goes to the other form.
void runCutsceneCommand(CutSceneDataLoader& cut, const AsyncLoadCommand& command) {
    const FixedName name = command.name(kCommandOffsetName);
    const FixedName pack = FixedName::fromText(reinterpret_cast<const char*>(command.bytes + 32), 3);
    switch (command.number()) {
    case 9:
        if (!pack.isEmpty()) {
            cut.requestPack(name, pack);
        } else {
            // Word 36 matters only in this form. Neither the pack calls nor unloadSchedule receive
            // it.
            cut.requestSchedule(name, std::int32_t(command.word(36)));
        }
        return;
    case 10:
        if (!pack.isEmpty()) {
            cut.unloadPack(name, pack);
        } else {
            cut.unloadSchedule(name);
        }
        return;
    // Reached by 18 and 19 only: 18 passes true and 19 passes false. Name and pack are not used
    // here.
    default: cut.setPopulationBudget(command.number() == 18); return;
    }
}

}  // namespace

// The owner of each row that has none in this build yet; null for rows that do nothing or
// run here.
static const char* missingServiceOf(std::uint8_t number) {
    // Consulted after the switch in execute. Each case there that breaks on a null service needs
    // an entry here, because a null result makes execute return true and the listener would take
    // the load as successful.
    switch (number) {
    case 3: case 4: case 20: return kSceneLoader;
    case 5: case 6: case 44: case 60: case 62: return kBgLoader;
    case 7: case 8: case 53: return kCharaSets;
    case 9: case 10: return kCutsceneLoader;
    case 11: case 21: case 22: case 23: case 41: case 52: return kChrLoader;
    case 12: case 43: return kFieldDataLoader;
    case 15: return "caption storage";
    // 16 and 17 have no case in execute, so they always end here and fail. 18 and 19 get here only
    // when the cutscene loader is null.
    case 16: case 17: case 18: case 19: return "field character population";
    case 25: case 26: case 27: case 29: case 30: case 31: case 32: case 33: case 34: case 37: case 38: case 51:
        return kGuiLoader;
    case 50: return kEffectLoader;
    case 42: case 58: return kBattleLoader;
    case 57: return "lip-sync loader";
    case 61: return "action loader";
    default: return nullptr;
    }
}

// The highest accepted number is 62, which keeps each command's bit inside the 64-bit masks of
// isIdle and isExecuting. Numbers from 64 up could not be shifted into such a mask.
static bool isUnknownCommand(std::uint8_t number) {
    return number == 0 || number == 46 || number == 48 || number >= 63;
}

// Picks the service by command number, unpacks the arguments from the command's words and calls it
// on this loader's thread. A null service either returns sayMissing at once or breaks out to the
// lookup at the end. True means the command was handled, which includes having nothing to do; it
// says nothing about whether the called loader found its data, since no result of those calls is
// looked at.
bool AsyncLoader::execute(const AsyncLoadCommand& command) {
    const std::uint8_t number = command.number();
    if (isUnknownCommand(number)) unknownCommand(number);
    const AsyncLoadServices& services = manager_->services();
    switch (number) {
    case 2:
    case 56:
    case 59:
        if (!services.datasheetLoader) {
            return sayMissing(number, "data-sheet loader");
        } else if (number == 2) {
            services.datasheetLoader->loadUnderParent(command.name(kCommandOffsetName), command.name(kCommandOffsetName2));
        } else if (number == 56) {
            services.datasheetLoader->unload(command.name(kCommandOffsetName));
        } else {
            services.datasheetLoader->loadScriptClassGroup(command.word(16));
        }
        return true;
    case 13:
    case 14:
        if (!services.soundLoader) {
            return sayMissing(number, "sound loader");
        } else if (number == 13) {
            // The sound loader gets the whole command and unpacks it itself, so a change to the
            // layout of 13 or 14 has to be made there too.
            services.soundLoader->runBankCommand(command);
        } else {
            services.soundLoader->runBankPairCommand(command);
        }
        return true;
    case 39:
    case 40:
        if (!services.textLoader) {
            return sayMissing(number, "text loader");
        } else if (number == 39) {
            services.textLoader->load(command.name(kCommandOffsetName));
        } else {
            services.textLoader->unload(command.name(kCommandOffsetName));
        }
        return true;
    case 25: case 26: case 27: case 29: case 30: case 31: case 32: case 33: case 34: case 37: case 38: case 51:
        if (!services.guiLoader) break;
        runGuiCommand(*services.guiLoader, services.textLoader, services.soundLoader, command);
        return true;
    case 3:
    case 4:
    case 20:
        if (!services.sceneDataLoader) break;
        if (number == 3)
            services.sceneDataLoader->loadScene(std::int16_t(command.word(16)));
        else if (number == 4)
            services.sceneDataLoader->unloadScene(std::int16_t(command.word(16)) < 0 ? -1 : std::int16_t(command.word(16)));
        else
            services.sceneDataLoader->_unloadAllOfNonResidentResources(command.word(16));
        return true;
    case 9:
    case 10:
    case 18:
    case 19:
        if (!services.cutsceneLoader) break;
        runCutsceneCommand(*services.cutsceneLoader, command);
        return true;
    case 50:
        if (!services.effectLoader) break;
        // Word 16 chooses between load and unload, and the id sits in word 20, narrowed to 16 bits
        // with its sign.
        if (command.word(16) != 0)
            services.effectLoader->loadLocationTitle(std::int16_t(command.word(20)));
        else
            services.effectLoader->unloadLocationTitle(std::int16_t(command.word(20)));
        return true;
    case 35: {
        // The command carries a bare pointer, so the job must live until run has returned; nothing
        // here deletes it. A null job counts as done.
        auto* job = static_cast<AsyncLoadJob*>(command.pointer(kCommandOffsetJob));
        if (job) job->run();
        return true;
    }
    case 12:
        // The id goes to the field data loader unchanged: it maps quest ids to slots itself.
        if (!services.fieldLoader) {
            return sayMissing(number, kFieldDataLoader);
        } else if (command.word(16) != 0) {
            services.fieldLoader->loadQuestPack(std::int32_t(command.word(20)), true);
        } else {
            services.fieldLoader->unloadQuestPack(std::int32_t(command.word(20)));
        }
        return true;
    // The range check comes before the service check, so form 5 succeeds even without a field data
    // loader, while forms 0 to 3 fail then.
    case 45:
        // Sub-codes 0-3 are the install commands; others (the script's form 5) do nothing.
        if (command.word(16) > 3) return true;
        if (!services.fieldLoader) return sayMissing(number, kFieldDataLoader);
        services.fieldLoader->install().run(command.word(16));
        return true;
    case 43:
        if (!services.fieldLoader) break;
        // Loading brings in the field data first and the area talk pack second, and unloading goes
        // in reverse, so the pack is never asked for or dropped while the field data is gone. The
        // pack passes false where command 12 passes true.
        if (command.word(16) != 0) {
            services.fieldLoader->loadFieldData();
            services.fieldLoader->loadQuestPack(kAreaTalkPackNumber, false);
        } else {
            services.fieldLoader->unloadQuestPack(kAreaTalkPackNumber);
            services.fieldLoader->unloadFieldData();
        }
        return true;
    case 42:
        if (!services.battleLoader) break;
        services.battleLoader->requestStaticPack(command.name(kCommandOffsetName), command.word(32) != 0, false, 0,
                                                 false);
        return true;
    case 44:
        if (!services.bgLoader) break;
        services.bgLoader->switchExtLayouts(std::int32_t(command.word(16)), std::int32_t(command.word(20)),
                                            std::int32_t(command.word(24)));
        return true;
    case 5:
    case 6:
    case 60:
    case 62:
        if (!services.bgLoader) break;
        if (number == 5) {
            // Only command 5 is timed. The difference is narrowed to 32 bits for the log, which
            // holds up to about 35 minutes in microseconds.
            const std::uint64_t start = plat::os::microseconds();
            // A nonzero word 32 runs the map set that was deferred earlier, and the name in the
            // command is then ignored.
            if (command.word(32) == 0)
                services.bgLoader->requestMapSet(command.name(kCommandOffsetName));
            else
                services.bgLoader->runDeferredMapSet();
            debugPrintf("[AsyncLoadCommand::exec] command=%d / \u03b4=%9d us\n", number,
                        std::int32_t(plat::os::microseconds() - start));
        } else if (number == 6) {
            services.bgLoader->unloadAll();
        } else if (number == 60) {
            // Four single bytes, each widened with its sign, so 0xFF arrives as -1 and 0x05 as 5.
            services.bgLoader->loadBlocksDirect(std::int8_t(command.bytes[16]), std::int8_t(command.bytes[17]),
                                                std::int8_t(command.bytes[18]), std::int8_t(command.bytes[19]));
        } else {
            services.bgLoader->loadSingleBlock(std::int32_t(command.word(16)), std::int32_t(command.word(20)));
        }
        return true;
    case 7:
    case 8:
    case 53: {
        ChrLoader* chr = services.chrLoader;
        if (!chr) break;
        if (number == 7) {
            chr->requestCharaSet(command.name(kCommandOffsetName), true, 0);
        } else if (number == 53) {
            chr->requestCharaSet(command.name(kCommandOffsetName), false, 0);
        } else {
            // Command 8 carries no name: it asks the hook for the current set when it runs, not
            // when it was queued, so a set changed by earlier commands is the one reloaded.
            // Without the hook the name is empty and is still passed on.
            const FixedName current =
                chr->hooks().currentCharaSetName ? chr->hooks().currentCharaSetName() : FixedName{};
            // A nonzero word 16 adds a request with last argument 1 ahead of the usual one with 0.
            // Both name the same set, so the order of the two calls is what distinguishes the full
            // form.
            if (command.word(16) != 0) chr->requestCharaSet(current, true, 1);
            chr->requestCharaSet(current, true, 0);
        }
        return true;
    }
    case 11:
    case 21:
    case 22:
    case 23:
    case 41:
    case 52: {
        ChrLoader* chr = services.chrLoader;
        if (!chr) break;
        if (number == 23) {
            // Two parallel arrays, read by the same index up to count. The command holds only
            // their addresses, so both must stay valid and unchanged until it has run. If either
            // is null nothing is done and the command succeeds; a count of 0 or less skips the
            // loop.
            const auto* names = static_cast<const FixedName*>(command.pointer(kCommandOffsetCharaPartNames));
            const auto* types = static_cast<const std::int32_t*>(command.pointer(kCommandOffsetCharaPartTypes));
            const std::int32_t count = std::int32_t(command.word(kCommandOffsetCharaPartCount));
            if (!names || !types) return true;
            for (std::int32_t i = 0; i < count; ++i) chr->runSpecPart(names[i], types[i], true);
            return true;
        }
        const FixedName name = command.name(kCommandOffsetName);
        if (number == 11) {
            chr->requestSpec(name, command.word(32));
        } else if (number == 52) {
            // The wait keeps this loader's thread here until waitSpecParts returns, so the
            // command's listener and the next command in the ring come only after that.
            chr->releaseSpec(name, false, command.word(32));
            chr->waitSpecParts();
        } else if (number == 41) {
            if (command.word(32) != 0)
                chr->loadSpareModel(name);
            else
                chr->unloadSpareModel();
        } else {
            // Commands 21 and 22 differ only in the last argument, true for 21 and false for 22.
            // Command 23 above makes the same call with true for a whole list.
            chr->runSpecPart(name, std::int32_t(command.word(32)), number == 21);
        }
        return true;
    }
    case 15:
        if (!services.captionStorage) break;
        services.captionStorage->loadCaptionFile(command.name(kCommandOffsetName));
        return true;
    case 57:
        if (!services.lipSyncLoader) break;
        // Word 40 selects load or release. Words 32 and 36 count only for a load, since release
        // takes just the name.
        if (command.word(40) != 0)
            services.lipSyncLoader->load(command.name(kCommandOffsetName), command.word(32) != 0,
                                         std::int32_t(command.word(36)), 1);
        else
            services.lipSyncLoader->release(command.name(kCommandOffsetName));
        return true;
    case 61: {
        ActionLoader* actions = services.actionLoader;
        if (!actions) break;
        const FixedName pack = command.name(kCommandOffsetName);
        const FixedName second = command.name(kCommandOffsetName2);
        // Both names are needed. With either one empty the command logs a line and returns true,
        // so its listener does not see a failure.
        if (pack.isEmpty() || second.isEmpty()) {
            debugPrintf("[AsyncLoader] command %d: no action pack named\n", number);
            return true;
        }
        // Copies at most 15 characters and sets the last byte to zero, so loadPack gets a
        // terminated string even if the name fills its whole field.
        char type[16];
        std::memcpy(type, second.chars, 15);
        type[15] = 0;
        // Action pack reads are serialised with the other registrations across loader threads.
        ThreadUtil::MutexEx* registration = manager_->registrationLock();
        // Taken before loadPack because this lock must come before a typed loader's table lock;
        // the opposite order could deadlock two loader threads. It is released by hand, so a
        // return added between the two calls would leave it held.
        ThreadUtil::MutexEx::lock(registration);
        actions->loadPack(pack, type, 1);
        ThreadUtil::MutexEx::unlock(registration);
        return true;
    }
    // Words 20 and 24 form the choice: 1 and 0 load the battle data, 0 and 1 release the extra
    // scripts, 0 and 0 unload the battle data. The pair 1 and 1 returns before the service check,
    // so it succeeds even without a battle loader.
    case 58:
        // Both words set: nothing to do.
        if (command.word(20) != 0 && command.word(24) != 0) return true;
        if (!services.battleLoader) {
            return sayMissing(number, kBattleLoader);
        } else if (command.word(20) != 0) {
            services.battleLoader->loadBattleData();
        } else if (command.word(24) != 0) {
            services.battleLoader->releaseExtraScripts();
        } else {
            services.battleLoader->unloadBattleData();
        }
        return true;
    default:
        break;
    }
    // Reached by cases whose service was null and by accepted numbers that have no case. The
    // lookup tells them apart: 50 without an effect loader fails, while 24 has no entry and
    // completes as done.
    if (const char* missing = missingServiceOf(number)) return sayMissing(number, missing);
    return true;
}

}  // namespace vireo::loader
