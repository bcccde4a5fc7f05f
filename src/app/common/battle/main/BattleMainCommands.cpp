// The three command queues: posting, moving the inbox into the timed queue, removing by kind
// and freeing. Each queue is touched only under its own lock; the battle lock, when held, is
// always taken first.
#include <app/common/battle/main/BattleMain.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {

// Fills commands for three queues that differ in what the time word means: a delay still to be
// counted in the immediate inbox, 0 in the deferred queue, and an absolute battle time in the
// timed queue. A queue owns its commands until they are unlinked and freed. The timed queue stays
// sorted by due time, and the inbox is emptied into it.
BattleCommand* buildCommand(std::int32_t kind, std::int32_t timeWord, const BattleCommandOperands& ops) {
    BattleCommand* command = allocateBattleCommand();
    command->kind = kind;
    command->dueTimeMs = timeWord;
    for (int i = 0; i < 4; ++i) command->operands[i] = ops.op[i];
    return command;
}

}  // namespace

std::int32_t BattleMain::postImmediateCommand(std::int32_t kind, std::int32_t delayMs, const BattleCommandOperands& ops) {
    ThreadUtil::MutexExLock guard(&immediateCommandLock);
    immediateCommands.append(buildCommand(kind, delayMs, ops));
    return 1;
}

std::int32_t BattleMain::postDeferredCommand(std::int32_t kind, const BattleCommandOperands& ops) {
    ThreadUtil::MutexExLock guard(&deferredCommandLock);
    // Time word 0 counts as already due once the battle clock is at 0 or later, so the next pass
    // takes the command.
    deferredCommands.append(buildCommand(kind, 0, ops));
    return 1;
}

std::int32_t BattleMain::postTimedCommand(std::int32_t kind, std::int32_t delayMs, const BattleCommandOperands& ops,
                                          bool delayed) {
    // With flag 5 off the command is refused and 0 returned; nothing has been allocated yet.
    if (!flag(5)) return 0;
    ThreadUtil::MutexExLock guard(&timedCommandLock);
    const std::int32_t due = battleTimeMs + delayMs;
    BattleCommand* command = buildCommand(kind, due, ops);
    if (delayed) {
        command->isDelayed = 1;
        command->delayMs = delayMs;
    }
    // After the last command due no later than this one: equal due times keep posting order.
    BattleCommand* anchor = timedCommands.last;
    while (anchor != nullptr && anchor->dueTimeMs - due > 0) anchor = anchor->prev;
    // A null anchor means that no queued command is due this early, so the new one goes to the
    // front. With 100, 200, 200, 300 queued, a new 200 lands behind the second 200.
    timedCommands.insertAfter(anchor, command);
    return 1;
}

bool BattleMain::moveImmediateCommands() {
    // Posting below takes the timed lock while this one is held, so nothing may take the two in
    // the opposite order.
    ThreadUtil::MutexExLock guard(&immediateCommandLock);
    bool moved = false;
    while (BattleCommand* command = immediateCommands.first) {
        BattleCommandOperands ops;
        for (int i = 0; i < 4; ++i) ops.op[i] = command->operands[i];
        // The inbox's time word is a delay and starts counting here, not at posting: 500 moved at
        // battle time 2000 is due at 2500. Going from front to back keeps posting order for equal
        // due times.
        postTimedCommand(command->kind, command->dueTimeMs, ops, false);
        immediateCommands.unlink(command);
        freeBattleCommand(command);
        moved = true;
    }
    return moved;
}

void BattleMain::runTimedCommands() { executeCommands(timedCommands, timedCommandLock); }

void BattleMain::runDeferredCommands() { executeCommands(deferredCommands, deferredCommandLock); }

// The lock passed in must be the one that belongs to the queue. A first operand of -1 matches any
// command of the kind; any other value requires an integer operand, and a different tag is fatal.
std::int32_t BattleMain::removeCommandsOfKind(BattleCommandList& queue, ThreadUtil::MutexEx& queueLock,
                                              std::int32_t kind, std::int32_t firstOperand) {
    ThreadUtil::MutexExLock guard(&queueLock);
    std::int32_t removed = 0;
    BattleCommand* command = queue.first;
    while (command != nullptr) {
        // Read before the command may be freed.
        BattleCommand* next = command->next;
        if (command->kind == kind) {
            bool match = true;
            if (firstOperand != -1) {
                const BattleCommandValue& op0 = command->operands[0];
                if (op0.tag() != BattleCommandValue::kInteger)
                    plat::os::fatal("BattleMain::removeCommandsOfKind: kind %d has a first operand of tag %u, not an integer",
                                    kind, unsigned(op0.tag()));
                match = op0.asInt() == firstOperand;
            }
            if (match) {
                queue.unlink(command);
                freeBattleCommand(command);
                ++removed;
            }
        }
        command = next;
    }
    return removed;
}

// Discards without executing. The caller holds the queue's lock.
void BattleMain::freeCommandList(BattleCommandList& queue) {
    while (BattleCommand* command = queue.first) {
        queue.unlink(command);
        freeBattleCommand(command);
    }
}

void BattleMain::clearCommandQueues(bool lockIt) {
    // The battle lock comes before the queue locks, which are then taken one at a time and never
    // nested. With lockIt false the battle lock is not touched here.
    if (lockIt) ThreadUtil::MutexEx::lock(&lock);
    {
        ThreadUtil::MutexExLock guard(&timedCommandLock);
        freeCommandList(timedCommands);
    }
    {
        ThreadUtil::MutexExLock guard(&immediateCommandLock);
        freeCommandList(immediateCommands);
    }
    {
        ThreadUtil::MutexExLock guard(&deferredCommandLock);
        freeCommandList(deferredCommands);
    }
    if (lockIt) ThreadUtil::MutexEx::unlock(&lock);
}

}  // namespace vireo::battle
