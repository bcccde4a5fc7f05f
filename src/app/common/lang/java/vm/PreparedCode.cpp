// The preparer and the prepared-code loop. Each operation's handler is a label of the loop,
// reached by an indirect jump from the end of the previous handler. The loop keeps every
// run-time check of the byte loop that depends on values (stack room, types, nulls, array
// bounds, division by zero); what the code alone decides (local indices, branch targets,
// instruction lengths, constant kinds) is checked once by the preparer.
#include "PreparedCode.h"

#include <plat/os/Process.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "InterpreterLocal.h"

namespace vireo::lang::java {

using namespace interp;

// clang-format off
#define PREPARED_OPS(X)                                                                           \
    X(Nop) X(PushNull) X(PushConst) X(PushText) X(Load) X(LoadRef) X(LoadRefStrict) X(Store)      \
    X(StoreRef) X(IntArrayLoad) X(RefArrayLoad) X(ByteArrayLoad) X(CharArrayLoad)                 \
    X(ShortArrayLoad) X(IntArrayStore) X(ByteArrayStore) X(ShortArrayStore) X(Pop) X(Pop2) X(Dup) \
    X(DupX1) X(DupX2) X(Dup2) X(Dup2X1) X(Dup2X2) X(Swap) X(IAdd) X(ISub) X(IMul) X(IDiv) X(IRem) \
    X(IShl) X(IShr) X(IUshr) X(IAnd) X(IOr) X(IXor) X(FAdd) X(FSub) X(FMul) X(FDiv) X(FRem)       \
    X(INeg) X(FNeg) X(IInc) X(I2F) X(F2I) X(I2B) X(I2C) X(I2S) X(FCmpL) X(FCmpG) X(IfEq) X(IfNe)  \
    X(IfLt) X(IfGe) X(IfGt) X(IfLe) X(IfICmpEq) X(IfICmpNe) X(IfICmpLt) X(IfICmpGe) X(IfICmpGt)   \
    X(IfICmpLe) X(IfACmpEq) X(IfACmpNe) X(IfNull) X(IfNonNull) X(Goto) X(TableSwitch)             \
    X(LookupSwitch) X(IReturn) X(AReturn) X(Return) X(GetStatic) X(PutStatic) X(GetField)         \
    X(PutField) X(Invoke) X(InvokeRoot) X(New) X(NewArray) X(ArrayLength) X(InstanceOf)           \
    X(MonitorEnter) X(MonitorExit) X(PastEnd) X(LoadGetField) X(IIncGoto)                        \
    X(Load2) X(LoadConst) X(LoadIntElement) X(LoadDupGetField) X(LoadAdd) X(LoadRefLoad)          \
    X(LoadArrayLength) X(ConstAdd) X(ConstAnd) X(LoadLoadGetField) X(LoadConstBranch)             \
    X(LoadFAdd) X(LoadFSub) X(LoadFMul) X(LoadFDiv) X(ConstFAdd) X(ConstFSub) X(ConstFMul)        \
    X(ConstFDiv) X(IAddStore) X(ISubStore) X(IMulStore) X(FAddStore) X(FSubStore) X(FMulStore)   \
    X(FDivStore) X(Load2Branch) X(LoadConstFBranch) X(Load2FBranch) X(LoadConstElement)          \
    X(LoadGetField2) X(LoadGridElement) X(LoadRow) X(RowElement) X(RowLoad) X(LoadByteElement)     \
    X(LoadCharElement) X(StoreConstByte) X(StoreConstInt) X(LoadConstAdd) X(LoadConstAnd)         \
    X(LoadConstOr) X(LoadConstXor) X(LoadConstShl) X(LoadConstShr) X(LoadConstUshr) X(LoadConstMul) \
    X(ConstOr) X(ConstXor) X(ConstShl) X(ConstShr) X(ConstUshr) X(ConstMul) X(ConstDiv) X(ConstRem) \
    X(LoadDupIntElement) X(LoadLengthBranch) X(IIncLoopConst) X(IIncLoop2) X(IIncLoopLength)        \
    X(GotoLoopConst) X(GotoLoop2) X(Load2AddStore) X(Load2SubStore) X(Load2MulStore)               \
    X(LoadOffsetInt) X(LoadOffsetRow) X(LoadOffsetByte) X(IAndStore) X(IOrStore) X(IXorStore)        \
    X(IShlStore) X(IShrStore) X(IUshrStore) X(LoadBranch) X(LoadRefBranch) X(LoadGetFieldBranch)     \
    X(LoadByteBranch) X(ElementIAdd) X(ElementISub) X(ElementIMul) X(ElementIAnd) X(ElementIOr)     \
    X(ElementIXor) X(ElementFAdd) X(ElementFSub) X(ElementFMul) X(IAddToElement) X(ISubToElement)   \
    X(IMulToElement) X(IAndToElement) X(IOrToElement) X(IXorToElement) X(FAddToElement)            \
    X(FSubToElement) X(FMulToElement) X(DupIntElement) X(DupByteElement) X(StoreConst)              \
    X(LoadCharElementAdd) X(BitOfLocal) X(LoadGridAt) X(LoadRowIndex) X(LoadMaskedElement)          \
    X(LoadByteElementAnd) X(TopLoadSub) X(TopLoadMul) X(TopLoadAnd) X(TopLoadOr) X(TopLoadXor)         \
    X(TopLoadShl) X(TopLoadShr) X(TopLoadUshr) X(TopLoadDiv) X(TopLoadRem) X(LoadCompare) X(LoadI2F)   \
    X(LoadStore) X(LocalsAdd) X(LocalsSub) X(LocalsMul) X(LocalsAnd) X(LocalsOr) X(LocalsXor)          \
    X(LocalsShl) X(LocalsShr) X(LocalsUshr) X(LocalsFAdd) X(LocalsFSub) X(LocalsFMul) X(LocalsFDiv)    \
    X(Load2AndStore) X(Load2OrStore) X(Load2XorStore) X(Load2FAddStore) X(Load2FSubStore)              \
    X(Load2FMulStore) X(Load2FDivStore) X(LoadConstAddStore) X(LoadConstMulStore) X(LoadConstAndStore) \
    X(LoadConstOrStore) X(LoadConstXorStore) X(LoadConstShlStore) X(LoadConstShrStore)                 \
    X(LoadConstUshrStore) X(ConstAddStore) X(ConstMulStore) X(ConstAndStore) X(ConstOrStore)           \
    X(ConstXorStore) X(ConstShlStore) X(ConstShrStore) X(ConstUshrStore) X(LoadFAddStore)              \
    X(LoadFSubStore) X(LoadFMulStore) X(LoadFDivStore) X(ConstLoadFAdd) X(ConstLoadFSub)               \
    X(ConstLoadFMul) X(ConstLoadFDiv) X(StoreConstJump) X(ConstFBranch) X(FBranch) X(StaticElement)         \
    X(StaticRow) X(StaticGridElement) X(LoadIntElementStore) X(IntArrayLoadStore) X(LoadRefLoadInc)     \
    X(LoadConstAndBranch) X(ConstAndBranch) X(LoadOffsetChar) X(NarrowByteStore) X(NarrowShortStore)     \
    X(IntElementCompare) X(CharElementCompare) X(LoadElementIAdd) X(LoadIntElementCompare)               \
    X(LoadCharElementCompare) X(IIncLoopConstSelf) X(IIncLoop2Self) X(IIncLoopLengthSelf) \
    X(LoadReturn) X(ConstReturn) X(StaticConstBranch) X(LoadF2I) X(LoadProductAdd) X(LoadI2FAdd) X(LoadI2FSub) X(LoadI2FMul) X(LoadI2FDiv) X(LoadConstAndChoice) X(ConstAndChoice) X(ElementOfElement) \
    X(StoreLoopConstSelf) X(StoreLoop2Self) X(StoreLoopLengthSelf) X(IntArrayStoreLoopConstSelf) X(IntArrayStoreLoop2Self) X(IntArrayStoreLoopLengthSelf) X(IAddStoreLoopConstSelf) X(IAddStoreLoop2Self) X(IAddStoreLoopLengthSelf) X(LoadStoreLoopConstSelf) X(LoadStoreLoop2Self) X(LoadStoreLoopLengthSelf) \
    X(LoadFAddLoadFAdd) X(LoadFAddLoadFSub) X(LoadFAddLoadFMul) X(LoadFAddLoadFDiv) X(LoadFSubLoadFAdd) X(LoadFSubLoadFSub) X(LoadFSubLoadFMul) X(LoadFSubLoadFDiv) \
    X(LoadFMulLoadFAdd) X(LoadFMulLoadFSub) X(LoadFMulLoadFMul) X(LoadFMulLoadFDiv) X(LoadFDivLoadFAdd) X(LoadFDivLoadFSub) X(LoadFDivLoadFMul) X(LoadFDivLoadFDiv) \
    X(IIncLoopConstSelfGe) X(IIncLoop2SelfGe) X(IIncLoopLengthSelfGe) X(StoreLoopConstSelfGe) X(StoreLoop2SelfGe) X(StoreLoopLengthSelfGe) \
    X(IntArrayStoreLoopConstSelfGe) X(IntArrayStoreLoop2SelfGe) X(IntArrayStoreLoopLengthSelfGe) X(IAddStoreLoopConstSelfGe) X(IAddStoreLoop2SelfGe) \
    X(IAddStoreLoopLengthSelfGe) X(LoadStoreLoopConstSelfGe) X(LoadStoreLoop2SelfGe) X(LoadStoreLoopLengthSelfGe) X(IIncLoopConstGe) X(IIncLoop2Ge) \
    X(IIncLoopLengthGe) X(GotoLoopConstGe) X(GotoLoop2Ge) X(LoadLengthBranchGe) \
    X(IIncLoopConstSelfGt) X(IIncLoop2SelfGt) X(IIncLoopLengthSelfGt) X(StoreLoopConstSelfGt) X(StoreLoop2SelfGt) X(StoreLoopLengthSelfGt) X(IntArrayStoreLoopConstSelfGt) X(IntArrayStoreLoop2SelfGt) X(IntArrayStoreLoopLengthSelfGt) X(IAddStoreLoopConstSelfGt) X(IAddStoreLoop2SelfGt) X(IAddStoreLoopLengthSelfGt) \
    X(LoadStoreLoopConstSelfGt) X(LoadStoreLoop2SelfGt) X(LoadStoreLoopLengthSelfGt) X(IIncLoopConstGt) X(IIncLoop2Gt) X(IIncLoopLengthGt) X(GotoLoopConstGt) X(GotoLoop2Gt) X(LoadLengthBranchGt) \
    X(LoadBranchEq) X(LoadBranchNe) X(LoadBranchLt) X(LoadBranchGe) X(LoadBranchGt) X(LoadBranchLe) \
    X(LoadConstBranchEq) X(LoadConstBranchNe) X(LoadConstBranchLt) X(LoadConstBranchGe) X(LoadConstBranchGt) X(LoadConstBranchLe) \
    X(Load2BranchEq) X(Load2BranchNe) X(Load2BranchLt) X(Load2BranchGe) X(Load2BranchGt) X(Load2BranchLe) \
    X(LoadConstFBranchEq) X(LoadConstFBranchNe) X(LoadConstFBranchLt) X(LoadConstFBranchLtNan) X(LoadConstFBranchGe) X(LoadConstFBranchGeNan) X(LoadConstFBranchGt) X(LoadConstFBranchGtNan) X(LoadConstFBranchLe) X(LoadConstFBranchLeNan) \
    X(Load2FBranchEq) X(Load2FBranchNe) X(Load2FBranchLt) X(Load2FBranchLtNan) X(Load2FBranchGe) X(Load2FBranchGeNan) X(Load2FBranchGt) X(Load2FBranchGtNan) X(Load2FBranchLe) X(Load2FBranchLeNan) \
    X(ConstFBranchEq) X(ConstFBranchNe) X(ConstFBranchLt) X(ConstFBranchLtNan) X(ConstFBranchGe) X(ConstFBranchGeNan) X(ConstFBranchGt) X(ConstFBranchGtNan) X(ConstFBranchLe) X(ConstFBranchLeNan) \
    X(FBranchEq) X(FBranchNe) X(FBranchLt) X(FBranchLtNan) X(FBranchGe) X(FBranchGeNan) X(FBranchGt) X(FBranchGtNan) X(FBranchLe) X(FBranchLeNan) \
    X(LoadConstAndBranchEq) X(LoadConstAndBranchNe) X(ConstAndBranchEq) X(ConstAndBranchNe) \
    X(LoadConstAndChoiceEq) X(LoadConstAndChoiceNe) X(ConstAndChoiceEq) X(ConstAndChoiceNe) \
    X(IntElementCompareEq) X(IntElementCompareNe) X(IntElementCompareLt) X(IntElementCompareGe) X(IntElementCompareGt) X(IntElementCompareLe) \
    X(CharElementCompareEq) X(CharElementCompareNe) X(CharElementCompareLt) X(CharElementCompareGe) X(CharElementCompareGt) X(CharElementCompareLe) \
    X(LoadIntElementCompareEq) X(LoadIntElementCompareNe) X(LoadIntElementCompareLt) X(LoadIntElementCompareGe) X(LoadIntElementCompareGt) X(LoadIntElementCompareLe) \
    X(LoadCharElementCompareEq) X(LoadCharElementCompareNe) X(LoadCharElementCompareLt) X(LoadCharElementCompareGe) X(LoadCharElementCompareGt) X(LoadCharElementCompareLe) \
    X(LoadCompareEq) X(LoadCompareNe) X(LoadCompareLt) X(LoadCompareGe) X(LoadCompareGt) X(LoadCompareLe)
// clang-format on

namespace {

enum OpKind : std::uint16_t {
#define KIND(name) k##name,
    PREPARED_OPS(KIND)
#undef KIND
        kOpKinds
};

// Operand stack slots each kind pops and pushes (invokes take theirs from the descriptor).
struct StackEffect {
    std::int8_t pops;
    std::int8_t pushes;
};
constexpr StackEffect effectOf(OpKind k) {
    switch (k) {
        case kPushNull:
        case kPushConst:
        case kPushText:
        case kLoad:
        case kLoadRef:
        case kLoadRefStrict:
        case kGetStatic:
        case kNew:
            return {0, 1};
        case kStore:
        case kStoreRef:
        case kPop:
        case kPutStatic:
        case kMonitorEnter:
        case kMonitorExit:
        case kIfEq:
        case kIfNe:
        case kIfLt:
        case kIfGe:
        case kIfGt:
        case kIfLe:
        case kIfNull:
        case kIfNonNull:
        case kTableSwitch:
        case kLookupSwitch:
        case kIReturn:
        case kAReturn:
            return {1, 0};
        case kIntArrayLoad:
        case kRefArrayLoad:
        case kByteArrayLoad:
        case kCharArrayLoad:
        case kShortArrayLoad:
        case kIAdd:
        case kISub:
        case kIMul:
        case kIDiv:
        case kIRem:
        case kIShl:
        case kIShr:
        case kIUshr:
        case kIAnd:
        case kIOr:
        case kIXor:
        case kFAdd:
        case kFSub:
        case kFMul:
        case kFDiv:
        case kFRem:
        case kFCmpL:
        case kFCmpG:
            return {2, 1};
        case kIntArrayStore:
        case kByteArrayStore:
        case kShortArrayStore:
            return {3, 0};
        case kPop2:
        case kIfICmpEq:
        case kIfICmpNe:
        case kIfICmpLt:
        case kIfICmpGe:
        case kIfICmpGt:
        case kIfICmpLe:
        case kIfACmpEq:
        case kIfACmpNe:
        case kPutField:
            return {2, 0};
        case kDup:
            return {1, 2};
        case kDupX1:
            return {2, 3};
        case kDupX2:
            return {3, 4};
        case kDup2:
            return {2, 4};
        case kDup2X1:
            return {3, 5};
        case kDup2X2:
            return {4, 6};
        case kSwap:
            return {2, 2};
        case kINeg:
        case kFNeg:
        case kI2F:
        case kF2I:
        case kI2B:
        case kI2C:
        case kI2S:
        case kGetField:
        case kNewArray:
        case kArrayLength:
        case kInstanceOf:
            return {1, 1};
        default:  // nop, iinc, goto, return, the root constructor, the end
            return {0, 0};
    }
}

// a and b: the operands the kind needs (a value, a local index, a constant index, the
// index of a branch target's operation, a place in the side table).
struct Op {
    const void* handler;
    std::int32_t a;
    std::int32_t b;
};

// An invoke's method reference and, once a call has found it, the prepared code it runs:
// later calls enter that code's frame in the running loop, without looking anything up.
// Cleared with the class table's caches on every load and unload.
struct CallSite {
    std::uint32_t constant = 0;
    std::atomic<const PreparedCode*> callee{nullptr};
    std::atomic<MethodRecord*> native{nullptr};  // a bound native's method, whose row is read at each call
};

}  // namespace

struct PreparedCode {
    const CodeRecord* record = nullptr;
    const char* name = "";
    // The method this is the code of, and what its frames need.
    ClassRecord* owner = nullptr;
    MethodRecord* method = nullptr;
    const char* className = "";
    std::uint16_t argSlots = 0;  // without the receiver
    std::uint16_t maxLocals = 0;
    std::uint16_t maxStack = 0;
    std::vector<Op> ops;
    std::vector<std::uint32_t> offsets;  // each operation's position in the bytecode
    std::vector<std::int32_t> side;      // switch tables: targets as operation indices
    // getfield and putfield operations: their b caches the field's slot index + 1 (0: not
    // cached), cleared with the class table's own caches on every load and unload.
    std::vector<std::uint32_t> fieldOps;
    // Invoke operations: their a indexes these.
    std::unique_ptr<CallSite[]> calls;
    std::size_t callCount = 0;
    const std::uint8_t* bytecode = nullptr;
};

namespace {

const void* const* g_handlers = nullptr;
std::once_flag g_handlersOnce;

std::atomic<bool> g_enabled{true};

// Marks a method that keeps the byte loop.
const PreparedCode kKeepsByteLoop{};

ThreadUtil::MutexEx g_prepareLock;
std::once_flag g_prepareLockOnce;

// What a class's methods have been prepared into; methods and methodCount identify the
// class's memory it was made for.
struct ClassCode {
    VmAddr methods = 0;
    std::uint32_t methodCount = 0;
    std::unique_ptr<std::atomic<const PreparedCode*>[]> prepared;
    std::vector<std::unique_ptr<PreparedCode>> owned;
};
std::atomic<ClassCode*> g_classCode[kMaxClasses];
// The class table's first record: slots become records without a call.
std::atomic<ClassRecord*> g_slotBase{nullptr};

// The prepared code of a method already prepared, without taking the lock; null when it
// is not prepared yet or keeps the byte loop.
inline const PreparedCode* quickPrepared(int slot, const ClassRecord* c, const MethodRecord* m) {
    if (!g_enabled.load(std::memory_order_relaxed)) return nullptr;
    const ClassCode* cc = g_classCode[slot].load(std::memory_order_acquire);
    if (!cc || cc->methods != c->methods || cc->methodCount != c->methodCount) return nullptr;
    const std::ptrdiff_t index = m - methodsOf(c);
    if (index < 0 || index >= c->methodCount) return nullptr;
    const PreparedCode* p = cc->prepared[index].load(std::memory_order_acquire);
    return p == &kKeepsByteLoop ? nullptr : p;
}

class Preparer {
public:
    Preparer(ClassRecord* c, const CodeRecord* code)
        : c_(c),
          record_(code),
          maxStack_(code->maxStack),
          bytes_(static_cast<const std::uint8_t*>(vmPtr(code->code))),
          length_(code->codeLength),
          maxLocals_(code->maxLocals),
          opAt_(code->codeLength, -1) {}

    std::unique_ptr<PreparedCode> run() {
        out_ = std::make_unique<PreparedCode>();
        out_->record = record_;
        out_->bytecode = bytes_;
        for (std::uint32_t pos = 0; pos < length_;) {
            opAt_[pos] = static_cast<std::int32_t>(out_->ops.size());
            const std::uint32_t size = decode(pos);
            if (size == 0 || size > length_ - pos) return nullptr;
            pos += size;
        }
        emit(kPastEnd, 0, 0, length_);
        for (const Fixup& f : fixups_) {
            const std::int32_t index = opAt(f.target);
            if (index < 0) return nullptr;
            if (f.inSide) {
                out_->side[f.at] = index;
            } else {
                out_->ops[f.at].a = index;
            }
        }
        if (!checkStackDepths()) return nullptr;
        fuse();
        // Branch targets become byte offsets into the row, so a taken branch adds without
        // scaling; the passes above read them as indices.
        for (const Fixup& f : fixups_)
            if (!f.inSide) out_->ops[f.at].a *= static_cast<std::int32_t>(sizeof(Op));
        out_->callCount = callConstants_.size();
        // None for a method without invokes: an empty array would still be a block, whose
        // address the leak check finds nowhere.
        if (out_->callCount) out_->calls = std::make_unique<CallSite[]>(out_->callCount);
        for (std::size_t i = 0; i < out_->callCount; ++i) out_->calls[i].constant = callConstants_[i];
        return std::move(out_);
    }

private:
    struct Fixup {
        std::size_t at;
        bool inSide;
        std::int64_t target;  // a position in the bytecode
    };

    std::int32_t opAt(std::int64_t target) const {
        return target < 0 || target >= length_ ? -1 : opAt_[static_cast<std::size_t>(target)];
    }
    void emit(OpKind kind, std::int32_t a, std::int32_t b, std::uint32_t pos) {
        out_->ops.push_back(Op{g_handlers[kind], a, b});
        out_->offsets.push_back(pos);
        kinds_.push_back(kind);
        effects_.push_back(effectOf(kind));
    }
    void branch(OpKind kind, std::uint32_t pos, std::int64_t offset) {
        fixups_.push_back(Fixup{out_->ops.size(), false, pos + offset});
        emit(kind, 0, 0, pos);
    }
    bool local(std::uint32_t index) const { return index < maxLocals_; }
    const ConstantEntry* constant(std::uint32_t index) const {
        return index && index < c_->constantCount ? constantAt(c_, index) : nullptr;
    }
    bool hasTag(std::uint32_t index, std::uint8_t tag) const {
        const ConstantEntry* e = constant(index);
        return e && e->tag == tag;
    }

    // Emits the operation of the instruction at pos; its length, or 0 when the method keeps
    // the byte loop. Operand bytes may lie past the end: run() checks the length.
    std::uint32_t decode(std::uint32_t pos) {
        const std::uint8_t* p = bytes_ + pos;
        const std::uint8_t op = *p;
        auto load = [&](std::uint32_t index, OpKind kind, std::uint32_t size) -> std::uint32_t {
            if (!local(index)) return 0;
            emit(kind, static_cast<std::int32_t>(index), 0, pos);
            return size;
        };
        auto simple = [&](OpKind kind) -> std::uint32_t {
            emit(kind, 0, 0, pos);
            return 1;
        };
        switch (op) {
            case 0x00:
            case 0xCA:
                return simple(kNop);
            case 0x01:
                return simple(kPushNull);
            case 0x02:
            case 0x03:
            case 0x04:
            case 0x05:
            case 0x06:
            case 0x07:
            case 0x08:
                emit(kPushConst, op - 3, 0, pos);
                return 1;
            case 0x0B:
            case 0x0C:
            case 0x0D:
                emit(kPushConst, static_cast<std::int32_t>(floatBits(static_cast<float>(op - 0x0B))), 0, pos);
                return 1;
            case 0x10:
                emit(kPushConst, static_cast<std::int8_t>(p[1]), 0, pos);
                return 2;
            case 0x11:
                emit(kPushConst, s16(p + 1), 0, pos);
                return 3;
            case 0x12:
            case 0x13: {
                const std::uint32_t index = op == 0x12 ? p[1] : u16(p + 1);
                const ConstantEntry* e = constant(index);
                if (!e) return 0;
                if (e->tag == kConstInteger || e->tag == kConstFloat) {
                    emit(kPushConst, static_cast<std::int32_t>(e->a.word), 0, pos);
                } else if (e->tag == kConstString) {
                    const ConstantEntry* text = constantAt(c_, e->a.index.first);
                    emit(kPushText, static_cast<std::uint16_t>(text->a.word),
                         static_cast<std::int32_t>(text->b), pos);
                } else {
                    return 0;
                }
                return op == 0x12 ? 2 : 3;
            }
            case 0x15:
            case 0x17:
                return load(p[1], kLoad, 2);
            case 0x19:
                return load(p[1], kLoadRef, 2);
            case 0x1A:
            case 0x1B:
            case 0x1C:
            case 0x1D:
                return load(op - 0x1Au, kLoad, 1);
            case 0x22:
            case 0x23:
            case 0x24:
            case 0x25:
                return load(op - 0x22u, kLoad, 1);
            case 0x2A:
            case 0x2B:
            case 0x2C:
            case 0x2D:
                return load(op - 0x2Au, kLoadRefStrict, 1);
            case 0x2E:
            case 0x30:
                return simple(kIntArrayLoad);
            case 0x32:
                return simple(kRefArrayLoad);
            case 0x33:
                return simple(kByteArrayLoad);
            case 0x34:
                return simple(kCharArrayLoad);
            case 0x35:
                return simple(kShortArrayLoad);
            case 0x36:
            case 0x38:
                return load(p[1], kStore, 2);
            case 0x3A:
                return load(p[1], kStoreRef, 2);
            case 0x3B:
            case 0x3C:
            case 0x3D:
            case 0x3E:
                return load(op - 0x3Bu, kStore, 1);
            case 0x43:
            case 0x44:
            case 0x45:
            case 0x46:
                return load(op - 0x43u, kStore, 1);
            case 0x4B:
            case 0x4C:
            case 0x4D:
            case 0x4E:
                return load(op - 0x4Bu, kStoreRef, 1);
            case 0x4F:
            case 0x51:
            case 0x53:
                return simple(kIntArrayStore);
            case 0x54:
                return simple(kByteArrayStore);
            case 0x55:
            case 0x56:
                return simple(kShortArrayStore);
            case 0x57:
                return simple(kPop);
            case 0x58:
                return simple(kPop2);
            case 0x59:
                return simple(kDup);
            case 0x5A:
                return simple(kDupX1);
            case 0x5B:
                return simple(kDupX2);
            case 0x5C:
                return simple(kDup2);
            case 0x5D:
                return simple(kDup2X1);
            case 0x5E:
                return simple(kDup2X2);
            case 0x5F:
                return simple(kSwap);
            case 0x60:
                return simple(kIAdd);
            case 0x64:
                return simple(kISub);
            case 0x68:
                return simple(kIMul);
            case 0x6C:
                return simple(kIDiv);
            case 0x70:
                return simple(kIRem);
            case 0x78:
                return simple(kIShl);
            case 0x7A:
                return simple(kIShr);
            case 0x7C:
                return simple(kIUshr);
            case 0x7E:
                return simple(kIAnd);
            case 0x80:
                return simple(kIOr);
            case 0x82:
                return simple(kIXor);
            case 0x62:
                return simple(kFAdd);
            case 0x66:
                return simple(kFSub);
            case 0x6A:
                return simple(kFMul);
            case 0x6E:
                return simple(kFDiv);
            case 0x72:
                return simple(kFRem);
            case 0x74:
                return simple(kINeg);
            case 0x76:
                return simple(kFNeg);
            case 0x84:
                if (!local(p[1])) return 0;
                emit(kIInc, p[1], static_cast<std::int8_t>(p[2]), pos);
                return 3;
            case 0x86:
                return simple(kI2F);
            case 0x8B:
                return simple(kF2I);
            case 0x91:
                return simple(kI2B);
            case 0x92:
                return simple(kI2C);
            case 0x93:
                return simple(kI2S);
            case 0x95:
                return simple(kFCmpL);
            case 0x96:
                return simple(kFCmpG);
            case 0x99:
            case 0x9A:
            case 0x9B:
            case 0x9C:
            case 0x9D:
            case 0x9E:
                branch(static_cast<OpKind>(kIfEq + (op - 0x99)), pos, s16(p + 1));
                return 3;
            case 0x9F:
            case 0xA0:
            case 0xA1:
            case 0xA2:
            case 0xA3:
            case 0xA4:
                branch(static_cast<OpKind>(kIfICmpEq + (op - 0x9F)), pos, s16(p + 1));
                return 3;
            case 0xA5:
                branch(kIfACmpEq, pos, s16(p + 1));
                return 3;
            case 0xA6:
                branch(kIfACmpNe, pos, s16(p + 1));
                return 3;
            case 0xC6:
                branch(kIfNull, pos, s16(p + 1));
                return 3;
            case 0xC7:
                branch(kIfNonNull, pos, s16(p + 1));
                return 3;
            case 0xA7:
                branch(kGoto, pos, s16(p + 1));
                return 3;
            case 0xC8:
                branch(kGoto, pos, s32(p + 1));
                return 5;
            case 0xAA:
                return tableSwitch(pos);
            case 0xAB:
                return lookupSwitch(pos);
            case 0xAC:
            case 0xAE:
                return simple(kIReturn);
            case 0xB0:
                return simple(kAReturn);
            case 0xB1:
                return simple(kReturn);
            case 0xB2:
            case 0xB3:
            case 0xB4:
            case 0xB5: {
                const std::uint32_t index = u16(p + 1);
                if (!hasTag(index, kConstFieldref)) return 0;
                if (op >= 0xB4) out_->fieldOps.push_back(static_cast<std::uint32_t>(out_->ops.size()));
                emit(static_cast<OpKind>(kGetStatic + (op - 0xB2)), static_cast<std::int32_t>(index), 0, pos);
                return 3;
            }
            case 0xB6:
            case 0xB7:
            case 0xB8: {
                const std::uint32_t index = u16(p + 1);
                if (op == 0xB7 && namesFixedClass(c_, index)) {
                    emit(kInvokeRoot, 0, 0, pos);
                    return 3;
                }
                if (!hasTag(index, kConstMethodref)) return 0;
                const ConstantEntry* nameAndType = constant(constantAt(c_, index)->a.index.second);
                if (!nameAndType || nameAndType->tag != kConstNameAndType) return 0;
                StackEffect effect;
                if (!invokeEffect(utf8At(c_, nameAndType->a.index.second), effect)) return 0;
                if (op != 0xB8) ++effect.pops;  // the receiver
                emit(kInvoke, static_cast<std::int32_t>(callConstants_.size()), op == 0xB8, pos);
                callConstants_.push_back(index);
                effects_.back() = effect;
                return 3;
            }
            case 0xBB: {
                const std::uint32_t index = u16(p + 1);
                if (!hasTag(index, kConstClass)) return 0;
                emit(kNew, static_cast<std::int32_t>(index), 0, pos);
                return 3;
            }
            case 0xBC:
                if (p[1] < kSlotBoolArray || p[1] > kSlotLongArray) return 0;
                emit(kNewArray, p[1], kElementShift[p[1]], pos);
                return 2;
            case 0xBD:
                emit(kNewArray, kSlotRefArray, 2, pos);
                return 3;
            case 0xBE:
                return simple(kArrayLength);
            case 0xC0:  // checkcast
                emit(kNop, 0, 0, pos);
                return 3;
            case 0xC1:
                emit(kInstanceOf, 0, 0, pos);
                return 3;
            case 0xC2:
                return simple(kMonitorEnter);
            case 0xC3:
                return simple(kMonitorExit);
            case 0xC4: {  // wide
                const std::uint32_t index = u16(p + 2);
                switch (p[1]) {
                    case 0x15:
                    case 0x17:
                        return load(index, kLoad, 4);
                    case 0x19:
                        return load(index, kLoadRef, 4);
                    case 0x36:
                    case 0x38:
                        return load(index, kStore, 4);
                    case 0x3A:
                        return load(index, kStoreRef, 4);
                    case 0x84:
                        if (!local(index)) return 0;
                        emit(kIInc, static_cast<std::int32_t>(index), s16(p + 4), pos);
                        return 6;
                    default:
                        return 0;  // wide ret and the unsupported forms
                }
            }
            default:
                return 0;  // jsr, ret, refused and unknown opcodes
        }
    }

    // The table starts at the next multiple of 4 after the opcode.
    std::uint32_t tableSwitch(std::uint32_t pos) {
        const std::uint32_t at = (pos + 4) & ~3u;
        if (at > length_ || length_ - at < 12) return 0;
        const std::uint8_t* t = bytes_ + at;
        const std::int32_t low = s32(t + 4), high = s32(t + 8);
        const std::int64_t count = std::int64_t{high} - low + 1;
        if (low > high || count * 4 > std::int64_t{length_} - at - 12) return 0;
        const auto base = static_cast<std::int32_t>(out_->side.size());
        out_->side.push_back(low);
        out_->side.push_back(high);
        addSideTarget(pos, s32(t));
        for (std::int64_t i = 0; i < count; ++i) addSideTarget(pos, s32(t + 12 + 4 * i));
        emit(kTableSwitch, base, 0, pos);
        return static_cast<std::uint32_t>(at + 12 + count * 4 - pos);
    }

    std::uint32_t lookupSwitch(std::uint32_t pos) {
        const std::uint32_t at = (pos + 4) & ~3u;
        if (at > length_ || length_ - at < 8) return 0;
        const std::uint8_t* t = bytes_ + at;
        const std::int32_t pairs = s32(t + 4);
        if (pairs < 0 || std::int64_t{pairs} * 8 > std::int64_t{length_} - at - 8) return 0;
        const auto base = static_cast<std::int32_t>(out_->side.size());
        out_->side.push_back(pairs);
        addSideTarget(pos, s32(t));
        for (std::int32_t i = 0; i < pairs; ++i) {
            out_->side.push_back(s32(t + 8 + 8 * i));
            addSideTarget(pos, s32(t + 12 + 8 * i));
        }
        emit(kLookupSwitch, base, 0, pos);
        return at + 8 + static_cast<std::uint32_t>(pairs) * 8 - pos;
    }

    void addSideTarget(std::uint32_t pos, std::int32_t offset) {
        fixups_.push_back(Fixup{out_->side.size(), true, std::int64_t{pos} + offset});
        out_->side.push_back(-1);
    }

    // Every operation's successors, by kind.
    template <typename F>
    void forEachSuccessor(std::size_t i, F&& f) const {
        const Op& o = out_->ops[i];
        switch (kinds_[i]) {
            case kIReturn:
            case kAReturn:
            case kReturn:
            case kPastEnd:
                return;
            case kGoto:
                f(o.a);
                return;
            case kIfEq:
            case kIfNe:
            case kIfLt:
            case kIfGe:
            case kIfGt:
            case kIfLe:
            case kIfICmpEq:
            case kIfICmpNe:
            case kIfICmpLt:
            case kIfICmpGe:
            case kIfICmpGt:
            case kIfICmpLe:
            case kIfACmpEq:
            case kIfACmpNe:
            case kIfNull:
            case kIfNonNull:
                f(o.a);
                f(static_cast<std::int32_t>(i + 1));
                return;
            case kTableSwitch: {
                const std::int32_t* t = out_->side.data() + o.a;
                const std::int64_t count = std::int64_t{t[1]} - t[0] + 1;
                for (std::int64_t k = 0; k <= count; ++k) f(t[2 + k]);
                return;
            }
            case kLookupSwitch: {
                const std::int32_t* t = out_->side.data() + o.a;
                f(t[1]);
                for (std::int32_t k = 0; k < t[0]; ++k) f(t[3 + 2 * k]);
                return;
            }
            default:
                f(static_cast<std::int32_t>(i + 1));
        }
    }

    // The operand stack depth before each operation must be the same on every path, never
    // below what an operation pops and never above the method's declared maximum; then the
    // loop needs no stack checks (the frame was given room for the maximum). Invokes record
    // the depth they leave, checked after each call since a native may leave another.
    bool checkStackDepths() {
        const std::size_t n = out_->ops.size();
        std::vector<std::int32_t> depth(n, -1);
        std::vector<std::size_t> work{0};
        depth[0] = 0;
        while (!work.empty()) {
            const std::size_t i = work.back();
            work.pop_back();
            const std::int32_t before = depth[i];
            std::int32_t after;
            if (kinds_[i] == kInvokeRoot) {
                after = 0;
            } else {
                if (before < effects_[i].pops) return false;
                after = before - effects_[i].pops + effects_[i].pushes;
            }
            if (after > static_cast<std::int32_t>(maxStack_)) return false;
            if (kinds_[i] == kInvoke) out_->ops[i].b = after << 1 | (out_->ops[i].b & 1);
            bool ok = true;
            forEachSuccessor(i, [&](std::int32_t s) {
                if (s < 0 || static_cast<std::size_t>(s) >= n) {
                    ok = false;
                } else if (depth[s] < 0) {
                    depth[s] = after;
                    work.push_back(static_cast<std::size_t>(s));
                } else if (depth[s] != after) {
                    ok = false;
                }
            });
            if (!ok) return false;
        }
        return true;
    }

    // Common runs of operations execute as one where none but the first is a branch target:
    // the first's handler is replaced, and it reads the others' operands in place.
    void fuse() {
        const std::size_t n = out_->ops.size();
        std::vector<bool> target(n, false);
        for (std::size_t i = 0; i < n; ++i)
            forEachSuccessor(i, [&](std::int32_t s) {
                if (static_cast<std::size_t>(s) != i + 1) target[static_cast<std::size_t>(s)] = true;
            });
        // A run that starts with either reference load: the fused handler reads b (1 for
        // aload_0 to aload_3, which stop on a primitive, as the strict load does).
        auto refRun = [&](std::size_t i, std::initializer_list<OpKind> rest) {
            if (kinds_[i] != kLoadRef && kinds_[i] != kLoadRefStrict) return false;
            if (i + 1 + rest.size() > n) return false;
            std::size_t k = i + 1;
            for (OpKind kind : rest) {
                if (kinds_[k] != kind || target[k]) return false;
                ++k;
            }
            return true;
        };
        auto runOf = [&](std::size_t i, std::initializer_list<OpKind> kinds) {
            if (i + kinds.size() > n) return false;
            std::size_t k = i;
            for (OpKind kind : kinds) {
                if (kinds_[k] != kind || (k > i && target[k])) return false;
                ++k;
            }
            return true;
        };
        // A test at b choosing one of two constants for a local: if<cond> to the second arm,
        // a constant, a goto to the store, the second arm's constant, the store.
        auto choiceArms = [&](std::size_t b) {
            return b + 4 < n && isZeroCompare(kinds_[b]) && kinds_[b + 1] == kPushConst && kinds_[b + 2] == kGoto &&
                   kinds_[b + 3] == kPushConst && kinds_[b + 4] == kStore && !target[b] && !target[b + 1] &&
                   !target[b + 2] && out_->ops[b].a == static_cast<std::int32_t>(b + 3) &&
                   out_->ops[b + 2].a == static_cast<std::int32_t>(b + 4);
        };
        for (std::size_t i = 0; i < n; ++i) {
            Op& o = out_->ops[i];
            const std::int32_t strict = kinds_[i] == kLoadRefStrict;
            auto fuseRef = [&](OpKind kind, std::size_t length) {
                o.handler = g_handlers[kind];
                o.b = strict;
                i += length - 1;
            };
            auto isRefLoad = [&](std::size_t k) { return kinds_[k] == kLoadRef || kinds_[k] == kLoadRefStrict; };
            if (i + 9 < n && kinds_[i] == kLoad && isRefLoad(i + 1) && kinds_[i + 2] == kLoad &&
                kinds_[i + 3] == kIntArrayLoad && isRefLoad(i + 4) && kinds_[i + 5] == kLoad &&
                kinds_[i + 6] == kIntArrayLoad &&
                ((kinds_[i + 7] == kIMul && kinds_[i + 8] == kIAdd) ||
                 (kinds_[i + 7] == kFMul && kinds_[i + 8] == kFAdd)) &&
                kinds_[i + 9] == kStore && std::none_of(target.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                                        target.begin() + static_cast<std::ptrdiff_t>(i + 10),
                                                        [](bool t) { return t; })) {
                // s += a[i] * b[j], ints or floats: b holds each array load's strictness and
                // the kind.
                o.handler = g_handlers[kLoadProductAdd];
                o.b = (kinds_[i + 1] == kLoadRefStrict) | (kinds_[i + 4] == kLoadRefStrict) << 1 |
                      (kinds_[i + 7] == kFMul) << 2;
                i += 9;
            } else if (i + 2 < n && kinds_[i] == kGetStatic && kinds_[i + 1] == kPushConst &&
                isIntCompare(kinds_[i + 2]) && !target[i + 1] && !target[i + 2]) {
                // A static against a constant: the state tests of scripts. b holds the mask.
                o.handler = g_handlers[kStaticConstBranch];
                o.b = compareMask(kinds_[i + 2] - kIfICmpEq);
                i += 2;
            } else if (runOf(i, {kGetStatic, kLoad, kRefArrayLoad, kLoad, kIntArrayLoad})) {
                o.handler = g_handlers[kStaticGridElement];  // T[i][j] of a static table
                i += 4;
            } else if (runOf(i, {kGetStatic, kLoad, kRefArrayLoad})) {
                o.handler = g_handlers[kStaticRow];
                i += 2;
            } else if (runOf(i, {kGetStatic, kLoad, kIntArrayLoad})) {
                o.handler = g_handlers[kStaticElement];
                i += 2;
            } else if (i + 3 < n && isIntCompare(kinds_[i + 3]) && !target[i + 3] &&
                       (refRun(i, {kLoad, kIntArrayLoad}) || refRun(i, {kLoad, kCharArrayLoad}))) {
                // The value below against a[i]: the branch's mask in its own b.
                out_->ops[i + 3].b = compareMask(kinds_[i + 3] - kIfICmpEq);
                fuseRef(kinds_[i + 2] == kIntArrayLoad ? kLoadIntElementCompare : kLoadCharElementCompare, 4);
            } else if (refRun(i, {kLoad, kIntArrayLoad, kStore})) {
                fuseRef(kLoadIntElementStore, 4);  // x = a[i]
            } else if (runOf(i, {kI2B, kByteArrayStore})) {
                o.handler = g_handlers[kNarrowByteStore];  // the store keeps the low bits alone
                ++i;
            } else if (runOf(i, {kI2C, kShortArrayStore}) || runOf(i, {kI2S, kShortArrayStore})) {
                o.handler = g_handlers[kNarrowShortStore];
                ++i;
            } else if (i + 1 < n && (kinds_[i] == kIntArrayLoad || kinds_[i] == kCharArrayLoad) &&
                       isIntCompare(kinds_[i + 1]) && !target[i + 1]) {
                // The value below compared with an element: a[i] > max, s[i] != s[k].
                o.handler = g_handlers[kinds_[i] == kIntArrayLoad ? kIntElementCompare : kCharElementCompare];
                o.b = compareMask(kinds_[i + 1] - kIfICmpEq);
                ++i;
            } else if (i + 4 < n && kinds_[i] == kLoad &&
                       (kinds_[i + 1] == kLoadRef || kinds_[i + 1] == kLoadRefStrict) &&
                       kinds_[i + 2] == kLoad && kinds_[i + 3] == kIntArrayLoad && kinds_[i + 4] == kIAdd &&
                       !target[i + 1] && !target[i + 2] && !target[i + 3] && !target[i + 4]) {
                o.handler = g_handlers[kLoadElementIAdd];  // i + z[i]; b: the array's load is strict
                o.b = kinds_[i + 1] == kLoadRefStrict;
                i += 4;
            } else if (runOf(i, {kIntArrayLoad, kIntArrayLoad})) {
                o.handler = g_handlers[kElementOfElement];  // t[p[i]]: a table indexed by a table
                ++i;
            } else if (runOf(i, {kIntArrayLoad, kStore})) {
                o.handler = g_handlers[kIntArrayLoadStore];
                ++i;
            } else if (runOf(i, {kLoadRefStrict, kLoadRefStrict, kGetField})) {
                o.handler = g_handlers[kLoadLoadGetField];
                i += 2;
            } else if (i + 3 < n && kinds_[i] == kLoad &&
                       (kinds_[i + 1] == kLoad || kinds_[i + 1] == kPushConst) &&
                       (kinds_[i + 2] == kFCmpL || kinds_[i + 2] == kFCmpG) && isZeroCompare(kinds_[i + 3]) &&
                       !target[i + 1] && !target[i + 2] && !target[i + 3]) {
                // A float local compared with a local or a constant, then the branch; the
                // unordered result (NaN) is less for fcmpl, greater for fcmpg.
                o.handler = g_handlers[kinds_[i + 1] == kLoad ? kLoad2FBranch : kLoadConstFBranch];
                o.b = compareMask(kinds_[i + 3] - kIfEq) | (kinds_[i + 2] == kFCmpL ? 0 : 2) << 3;
                i += 3;
            } else if (i + 3 < n && kinds_[i] == kLoad && kinds_[i + 1] == kLoad &&
                       localsStoring(kinds_[i + 2]) != kOpKinds && kinds_[i + 3] == kStore &&
                       !target[i + 1] && !target[i + 2] && !target[i + 3]) {
                // Two locals combined into a third (or one of them): s += x, j += p, y = x * x.
                o.handler = g_handlers[localsStoring(kinds_[i + 2])];
                i += 3;
            } else if (i + 2 < n && kinds_[i] == kLoad && kinds_[i + 1] == kLoad &&
                       localsPushing(kinds_[i + 2]) != kOpKinds && !target[i + 1] && !target[i + 2]) {
                o.handler = g_handlers[localsPushing(kinds_[i + 2])];
                i += 2;
            } else if (i + 3 < n && kinds_[i] == kLoad && kinds_[i + 1] == kPushConst &&
                       kinds_[i + 2] == kIAnd && !target[i + 1] && !target[i + 2] && choiceArms(i + 3)) {
                // b = (x & mask) != 0: the branch, both arms and the store at the join. The
                // arms keep their operations for other jumps to them.
                o.handler = g_handlers[kLoadConstAndChoice];
                o.b = compareMask(kinds_[i + 3] - kIfEq);
                i += 7;
            } else if (i + 3 < n && kinds_[i] == kLoad && kinds_[i + 1] == kPushConst &&
                       kinds_[i + 2] == kIAnd && isZeroCompare(kinds_[i + 3]) && !target[i + 1] &&
                       !target[i + 2] && !target[i + 3]) {
                o.handler = g_handlers[kLoadConstAndBranch];  // (x & mask) != 0
                o.b = compareMask(kinds_[i + 3] - kIfEq);
                i += 3;
            } else if (i + 3 < n && kinds_[i] == kLoad && kinds_[i + 1] == kPushConst &&
                       constStoring(kinds_[i + 2]) != kOpKinds && kinds_[i + 3] == kStore && !target[i + 1] &&
                       !target[i + 2] && !target[i + 3]) {
                // A local and a constant into a local: j = i + 1, h = h * 31, m = x >>> 4. b holds
                // the constant (negated for isub).
                const auto k = static_cast<std::uint32_t>(out_->ops[i + 1].a);
                o.handler = g_handlers[constStoring(kinds_[i + 2]) - kConstAddStore + kLoadConstAddStore];
                o.b = static_cast<std::int32_t>(kinds_[i + 2] == kISub ? 0u - k : k);
                i += 3;
            } else if (i + 2 < n && kinds_[i] == kLoad && floatBinary(kinds_[i + 1]) >= 0 &&
                       kinds_[i + 2] == kStore && !target[i + 1] && !target[i + 2]) {
                o.handler = g_handlers[kLoadFAddStore + floatBinary(kinds_[i + 1])];
                i += 2;
            } else if (i + 1 < n && kinds_[i] == kLoad && isZeroCompare(kinds_[i + 1]) && !target[i + 1]) {
                o.handler = g_handlers[kLoadBranch];
                o.b = compareMask(kinds_[i + 1] - kIfEq);
                ++i;
            } else if (i + 2 < n && kinds_[i] == kLoad && kinds_[i + 1] == kLoad &&
                       isIntCompare(kinds_[i + 2]) && !target[i + 1] && !target[i + 2]) {
                o.handler = g_handlers[kLoad2Branch];
                o.b = compareMask(kinds_[i + 2] - kIfICmpEq);
                i += 2;
            } else if (refRun(i, {kPushConst, kIntArrayLoad})) {
                fuseRef(kLoadConstElement, 3);
            } else if (i + 2 < n && kinds_[i] == kLoad && kinds_[i + 1] == kPushConst &&
                       (kinds_[i + 2] == kIAdd || kinds_[i + 2] == kISub) && !target[i + 1] &&
                       !target[i + 2]) {
                // An index or bound a constant away from a local: b holds the constant to add.
                const auto k = static_cast<std::uint32_t>(out_->ops[i + 1].a);
                o.handler = g_handlers[kLoadConstAdd];
                o.b = static_cast<std::int32_t>(kinds_[i + 2] == kIAdd ? k : 0u - k);
                i += 2;
            } else if (i + 2 < n && kinds_[i] == kLoad && kinds_[i + 1] == kPushConst &&
                       withLocal(kinds_[i + 2]) != kOpKinds && !target[i + 1] && !target[i + 2]) {
                // A local and a constant in a bit operation or product: b holds the constant.
                o.handler = g_handlers[withLocal(kinds_[i + 2])];
                o.b = out_->ops[i + 1].a;
                i += 2;
            } else if (i + 3 < n && kinds_[i] == kLoad &&
                       (kinds_[i + 1] == kLoadRef || kinds_[i + 1] == kLoadRefStrict) &&
                       kinds_[i + 2] == kArrayLength && isIntCompare(kinds_[i + 3]) && !target[i + 1] &&
                       !target[i + 2] && !target[i + 3]) {
                // A local against an array's length; bit 3 of b: the array's load is strict.
                o.handler = g_handlers[kLoadLengthBranch];
                o.b = compareMask(kinds_[i + 3] - kIfICmpEq) | (kinds_[i + 1] == kLoadRefStrict) << 3;
                i += 3;
            } else if (i + 2 < n && kinds_[i] == kLoad && kinds_[i + 1] == kPushConst &&
                       isIntCompare(kinds_[i + 2]) && !target[i + 1] && !target[i + 2]) {
                o.handler = g_handlers[kLoadConstBranch];
                o.b = compareMask(kinds_[i + 2] - kIfICmpEq);
                i += 2;
            } else if (i + 1 < n && kinds_[i] == kLoad && floatBinary(kinds_[i + 1]) >= 0 && !target[i + 1]) {
                o.handler = g_handlers[kLoadFAdd + floatBinary(kinds_[i + 1])];
                ++i;
            } else if (i + 1 < n && kinds_[i] == kPushConst && floatBinary(kinds_[i + 1]) >= 0 &&
                       !target[i + 1]) {
                o.handler = g_handlers[kConstFAdd + floatBinary(kinds_[i + 1])];
                ++i;
            } else if (i + 1 < n && storingBinary(kinds_[i]) >= 0 && kinds_[i + 1] == kStore &&
                       !target[i + 1]) {
                o.handler = g_handlers[kIAddStore + storingBinary(kinds_[i])];
                ++i;
            } else if (i + 1 < n && arithmetic(kinds_[i]) >= 0 && kinds_[i + 1] == kIntArrayStore &&
                       !target[i + 1]) {
                // The last step of a[i] op= v, or of a[i] = x op y.
                o.handler = g_handlers[kIAddToElement + arithmetic(kinds_[i])];
                ++i;
            } else if (runOf(i, {kDup2, kIntArrayLoad})) {
                o.handler = g_handlers[kDupIntElement];
                ++i;
            } else if (runOf(i, {kDup2, kByteArrayLoad})) {
                o.handler = g_handlers[kDupByteElement];
                ++i;
            } else if (i + 1 < n && bitsStoring(kinds_[i]) != kOpKinds && kinds_[i + 1] == kStore &&
                       !target[i + 1]) {
                o.handler = g_handlers[bitsStoring(kinds_[i])];
                ++i;
            } else if (const std::size_t length = gridRun(i, target); length > 5) {
                // t[i + r][j + c] with a constant r or c: i's load keeps r in b, the third
                // operation j's local and c, the fourth the run's length.
                const GridRun g = grid_;
                out_->ops[i + 1].b = g.rowAdd;
                out_->ops[i + 2].a = g.columnLocal;
                out_->ops[i + 2].b = g.columnAdd;
                out_->ops[i + 3].a = static_cast<std::int32_t>(length);
                fuseRef(kLoadGridAt, length);
            } else if (i + 4 < n && (kinds_[i] == kLoadRef || kinds_[i] == kLoadRefStrict) &&
                       kinds_[i + 1] == kLoad && kinds_[i + 2] == kPushConst &&
                       (kinds_[i + 3] == kIAdd || kinds_[i + 3] == kISub) &&
                       (kinds_[i + 4] == kIntArrayLoad || kinds_[i + 4] == kRefArrayLoad ||
                        kinds_[i + 4] == kByteArrayLoad || kinds_[i + 4] == kCharArrayLoad) &&
                       !target[i + 1] && !target[i + 2] && !target[i + 3] && !target[i + 4]) {
                // a[i + k], a[i - k]: the constant's operation keeps the amount to add.
                Op& k = out_->ops[i + 2];
                if (kinds_[i + 3] == kISub)
                    k.a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(k.a));
                fuseRef(kinds_[i + 4] == kIntArrayLoad    ? kLoadOffsetInt
                        : kinds_[i + 4] == kRefArrayLoad  ? kLoadOffsetRow
                        : kinds_[i + 4] == kCharArrayLoad ? kLoadOffsetChar
                                                          : kLoadOffsetByte,
                        5);
            } else if (refRun(i, {kLoad, kPushConst, kIAnd, kIntArrayLoad})) {
                fuseRef(kLoadMaskedElement, 5);  // table[c & 15]: a table look-up by low bits
            } else if (refRun(i, {kLoad, kByteArrayLoad, kPushConst, kIAnd})) {
                fuseRef(kLoadByteElementAnd, 5);  // data[i] & 0xFF: a byte read unsigned
            } else if (refRun(i, {kLoad, kByteArrayLoad}) && i + 3 < n && !target[i + 3] &&
                       (kinds_[i + 3] == kIfEq || kinds_[i + 3] == kIfNe)) {
                out_->ops[i + 3].b = compareMask(kinds_[i + 3] - kIfEq);  // the branch's mask
                fuseRef(kLoadByteBranch, 4);
            } else if (i + 1 < n && (kinds_[i] == kLoadRef || kinds_[i] == kLoadRefStrict) &&
                       (kinds_[i + 1] == kIfNull || kinds_[i + 1] == kIfNonNull) && !target[i + 1]) {
                out_->ops[i + 1].b = compareMask(kinds_[i + 1] == kIfNull ? 0 : 1);
                fuseRef(kLoadRefBranch, 2);
            } else if (i + 2 < n && refRun(i, {kGetField}) && !target[i + 2] &&
                       (isZeroCompare(kinds_[i + 2]) || kinds_[i + 2] == kIfNull ||
                        kinds_[i + 2] == kIfNonNull)) {
                // A field tested against zero or null: the value word's order against 0.
                out_->ops[i + 2].b = compareMask(kinds_[i + 2] == kIfNull      ? 0
                                                 : kinds_[i + 2] == kIfNonNull ? 1
                                                                               : kinds_[i + 2] - kIfEq);
                fuseRef(kLoadGetFieldBranch, 3);
            } else if (refRun(i, {kLoad, kRefArrayLoad, kLoad, kIntArrayLoad})) {
                fuseRef(kLoadGridElement, 5);
            } else if (refRun(i, {kLoad, kRefArrayLoad, kLoad})) {
                fuseRef(kLoadRowIndex, 4);
            } else if (refRun(i, {kLoad, kRefArrayLoad})) {
                fuseRef(kLoadRow, 3);
            } else if (runOf(i, {kRefArrayLoad, kLoad, kIntArrayLoad})) {
                o.handler = g_handlers[kRowElement];
                i += 2;
            } else if (runOf(i, {kRefArrayLoad, kLoad})) {
                o.handler = g_handlers[kRowLoad];
                ++i;
            } else if (i + 3 < n && arithmetic(kinds_[i + 3]) >= 0 && !target[i + 3] &&
                       refRun(i, {kLoad, kIntArrayLoad})) {
                // An element as the second operand: s * a[i], x ^ t[j].
                fuseRef(static_cast<OpKind>(kElementIAdd + arithmetic(kinds_[i + 3])), 4);
            } else if (refRun(i, {kLoad, kIntArrayLoad})) {
                fuseRef(kLoadIntElement, 3);
            } else if (refRun(i, {kLoad, kDup2, kIntArrayLoad})) {
                fuseRef(kLoadDupIntElement, 4);
            } else if (refRun(i, {kLoad, kByteArrayLoad})) {
                fuseRef(kLoadByteElement, 3);
            } else if (i + 4 < n && (kinds_[i + 4] == kIAdd || kinds_[i + 4] == kISub) && !target[i + 4] &&
                       refRun(i, {kLoad, kCharArrayLoad, kPushConst})) {
                // text[i] - '0': the constant's operation keeps the amount to add.
                Op& k = out_->ops[i + 3];
                if (kinds_[i + 4] == kISub)
                    k.a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(k.a));
                fuseRef(kLoadCharElementAdd, 5);
            } else if (refRun(i, {kLoad, kCharArrayLoad})) {
                fuseRef(kLoadCharElement, 3);
            } else if (refRun(i, {kLoad, kPushConst, kByteArrayStore})) {
                fuseRef(kStoreConstByte, 4);
            } else if (refRun(i, {kLoad, kPushConst, kIntArrayStore})) {
                fuseRef(kStoreConstInt, 4);
            } else if (refRun(i, {kDup, kGetField})) {
                fuseRef(kLoadDupGetField, 3);
            } else if (refRun(i, {kArrayLength})) {
                fuseRef(kLoadArrayLength, 2);
            } else if (refRun(i, {kLoad, kIInc})) {
                fuseRef(kLoadRefLoadInc, 3);  // a[n++] = ...: the array, the index, then its increment
            } else if (refRun(i, {kLoad})) {
                fuseRef(kLoadRefLoad, 2);
            } else if (runOf(i, {kPushConst, kLoad, kPushConst, kIAnd, kIShl})) {
                o.handler = g_handlers[kBitOfLocal];  // 1 << (i & 31): a bit set's mask
                i += 4;
            } else if (i + 2 < n && kinds_[i] == kPushConst && kinds_[i + 1] == kIAnd && !target[i + 1] &&
                       choiceArms(i + 2)) {
                o.handler = g_handlers[kConstAndChoice];  // b = (top & mask) != 0, as above
                o.b = compareMask(kinds_[i + 2] - kIfEq);
                i += 6;
            } else if (i + 2 < n && kinds_[i] == kPushConst && kinds_[i + 1] == kIAnd &&
                       isZeroCompare(kinds_[i + 2]) && !target[i + 1] && !target[i + 2]) {
                o.handler = g_handlers[kConstAndBranch];  // the top's bits tested: b the condition's mask
                o.b = compareMask(kinds_[i + 2] - kIfEq);
                i += 2;
            } else if (i + 2 < n && kinds_[i] == kPushConst && constStoring(kinds_[i + 1]) != kOpKinds &&
                       kinds_[i + 2] == kStore && !target[i + 1] && !target[i + 2]) {
                // The top and a constant into a local: the constant negated for isub.
                if (kinds_[i + 1] == kISub) o.a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(o.a));
                o.handler = g_handlers[constStoring(kinds_[i + 1])];
                i += 2;
            } else if (i + 1 < n && kinds_[i] == kPushConst && kinds_[i + 1] == kGoto && !target[i + 1] &&
                       kinds_[static_cast<std::size_t>(out_->ops[i + 1].a)] == kStore) {
                // One arm of b = cond ? x : y: the store at the join done here. No run starts
                // with a store, so the operation after it is whole.
                o.handler = g_handlers[kStoreConstJump];
                ++i;
            } else if (i + 2 < n && kinds_[i] == kPushConst &&
                       (kinds_[i + 1] == kFCmpL || kinds_[i + 1] == kFCmpG) && isZeroCompare(kinds_[i + 2]) &&
                       !target[i + 1] && !target[i + 2]) {
                // The top compared with a float constant, then the branch.
                o.b = compareMask(kinds_[i + 2] - kIfEq) | (kinds_[i + 1] == kFCmpL ? 0 : 2) << 3;
                o.handler = g_handlers[kConstFBranch];
                i += 2;
            } else if (i + 2 < n && kinds_[i] == kPushConst && kinds_[i + 1] == kLoad &&
                       floatBinary(kinds_[i + 2]) >= 0 && !target[i + 1] && !target[i + 2]) {
                o.handler = g_handlers[kConstLoadFAdd + floatBinary(kinds_[i + 2])];  // 2f * x
                i += 2;
            } else if (i + 1 < n && kinds_[i] == kPushConst && kinds_[i + 1] == kStore) {
                // Also where the store is a target (the last arm of b = cond ? x : y falling into
                // the join): a jump there runs the store's own operation, which is unchanged.
                o.handler = g_handlers[kStoreConst];
                ++i;
            } else if (runOf(i, {kPushConst, kIAdd})) {
                o.handler = g_handlers[kConstAdd];
                ++i;
            } else if (runOf(i, {kPushConst, kISub})) {
                o.handler = g_handlers[kConstAdd];  // adds the negated constant
                o.a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(o.a));
                ++i;
            } else if (runOf(i, {kPushConst, kIAnd})) {
                o.handler = g_handlers[kConstAnd];
                ++i;
            } else if (i + 1 < n && kinds_[i] == kPushConst && withTop(kinds_[i + 1], o.a) != kOpKinds &&
                       !target[i + 1]) {
                o.handler = g_handlers[withTop(kinds_[i + 1], o.a)];
                ++i;
            } else if (runOf(i, {kLoad, kIAdd})) {
                o.handler = g_handlers[kLoadAdd];
                ++i;
            } else if (i + 1 < n && kinds_[i] == kLoad && withLocalTop(kinds_[i + 1]) != kOpKinds &&
                       !target[i + 1]) {
                o.handler = g_handlers[withLocalTop(kinds_[i + 1])];  // the top <op> a local
                ++i;
            } else if (i + 1 < n && kinds_[i] == kLoad && isIntCompare(kinds_[i + 1]) && !target[i + 1]) {
                o.handler = g_handlers[kLoadCompare];  // the top against a local
                o.b = compareMask(kinds_[i + 1] - kIfICmpEq);
                ++i;
            } else if (runOf(i, {kLoad, kI2F}) && i + 2 < n && floatBinary(kinds_[i + 2]) >= 0 && !target[i + 2]) {
                o.handler = g_handlers[kLoadI2FAdd + floatBinary(kinds_[i + 2])];  // x * k, 1f / k
                i += 2;
            } else if (runOf(i, {kLoad, kI2F})) {
                o.handler = g_handlers[kLoadI2F];
                ++i;
            } else if (runOf(i, {kLoad, kStore})) {
                o.handler = g_handlers[kLoadStore];
                ++i;
            } else if (i + 1 < n && (kinds_[i] == kFCmpL || kinds_[i] == kFCmpG) &&
                       isZeroCompare(kinds_[i + 1]) && !target[i + 1]) {
                o.handler = g_handlers[kFBranch];
                o.b = compareMask(kinds_[i + 1] - kIfEq) | (kinds_[i] == kFCmpL ? 0 : 2) << 3;
                ++i;
            } else if (refRun(i, {kGetField, kGetField})) {
                fuseRef(kLoadGetField2, 3);
            } else if (refRun(i, {kGetField})) {
                fuseRef(kLoadGetField, 2);
            } else if (runOf(i, {kLoad, kLoad})) {
                o.handler = g_handlers[kLoad2];
                ++i;
            } else if (runOf(i, {kLoad, kPushConst})) {
                o.handler = g_handlers[kLoadConst];
                ++i;
            } else if (runOf(i, {kLoad, kF2I})) {
                o.handler = g_handlers[kLoadF2I];
                ++i;
            } else if (runOf(i, {kIInc, kGoto})) {
                o.handler = g_handlers[kIIncGoto];
                ++i;
            }
        }
        // A loop's back edge to a fused comparison at its head decides that comparison
        // itself, saving the head's dispatch.
        for (std::size_t i = 0; i < n; ++i) {
            Op& o = out_->ops[i];
            const bool increment = o.handler == g_handlers[kIIncGoto];
            if (!increment && o.handler != g_handlers[kGoto]) continue;
            const void* head =
                out_->ops[static_cast<std::size_t>(increment ? out_->ops[i + 1].a : o.a)].handler;
            // The usual loop compares the local it has just incremented: that value goes to
            // the comparison as it is, not read back from the local.
            const bool self = increment && out_->ops[static_cast<std::size_t>(out_->ops[i + 1].a)].a == o.a;
            if (head == g_handlers[kLoadConstBranch]) {
                o.handler = g_handlers[self        ? kIIncLoopConstSelf
                                       : increment ? kIIncLoopConst
                                                   : kGotoLoopConst];
            } else if (head == g_handlers[kLoad2Branch]) {
                o.handler = g_handlers[self ? kIIncLoop2Self : increment ? kIIncLoop2 : kGotoLoop2];
            } else if (head == g_handlers[kLoadLengthBranch] && increment) {
                o.handler = g_handlers[self ? kIIncLoopLengthSelf : kIIncLoopLength];
            }
        }
        // Two float operations with locals in a row (x * x * x, a * b - c) run as one, the
        // first's result kept for the second.
        auto localFloat = [&](const void* handler) {
            for (int k = 0; k < 4; ++k)
                if (handler == g_handlers[kLoadFAdd + k]) return k;
            return -1;
        };
        for (std::size_t i = 0; i + 3 < n; ++i) {
            const int first = localFloat(out_->ops[i].handler);
            if (first < 0 || target[i + 1] || target[i + 2] || target[i + 3]) continue;
            const int second = localFloat(out_->ops[i + 2].handler);
            if (second < 0) continue;
            out_->ops[i].handler = g_handlers[kLoadFAddLoadFAdd + 4 * first + second];
            i += 3;
        }
        // A goto to a return returns itself (the arms of return cond ? x : y), and a helper's
        // return of a local or a constant is one operation.
        std::vector<bool> returning(n, false);  // gotos that now return
        for (std::size_t i = 0; i < n; ++i) {
            Op& o = out_->ops[i];
            if (o.handler != g_handlers[kGoto] || (i > 0 && endsWithGoto(out_->ops[i - 1].handler))) continue;
            const OpKind at = kinds_[static_cast<std::size_t>(o.a)];
            if (at != kIReturn && at != kAReturn && at != kReturn) continue;
            o.handler = g_handlers[at];
            returning[i] = true;
        }
        // What the other operations still jump to.
        std::vector<bool> jumpedTo(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            if (returning[i]) continue;
            forEachSuccessor(i, [&](std::int32_t s) {
                if (static_cast<std::size_t>(s) != i + 1) jumpedTo[static_cast<std::size_t>(s)] = true;
            });
        }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            Op& o = out_->ops[i];
            if (jumpedTo[i + 1] || out_->ops[i + 1].handler != g_handlers[kIReturn]) continue;
            if (o.handler == g_handlers[kLoad]) {
                o.handler = g_handlers[kLoadReturn];
            } else if (o.handler == g_handlers[kPushConst]) {
                o.handler = g_handlers[kConstReturn];
            }
        }
        // A store just before a loop's back edge goes on to the back edge's handler by a
        // direct jump instead of a dispatch. The back edge keeps its own operation, so a jump
        // to it (a continue) runs it as before.
        static constexpr OpKind kBeforeLoop[] = {kStore, kIntArrayStore, kIAddStore, kLoadStore};
        static constexpr std::size_t kLengthOf[] = {1, 1, 2, 2};
        static constexpr OpKind kBackEdges[] = {kIIncLoopConstSelf, kIIncLoop2Self, kIIncLoopLengthSelf};
        for (std::size_t i = 0; i < n; ++i) {
            Op& o = out_->ops[i];
            for (std::size_t x = 0; x < std::size(kBeforeLoop); ++x) {
                if (o.handler != g_handlers[kBeforeLoop[x]] || i + kLengthOf[x] >= n) continue;
                const void* next = out_->ops[i + kLengthOf[x]].handler;
                for (std::size_t e = 0; e < std::size(kBackEdges); ++e)
                    if (next == g_handlers[kBackEdges[e]])
                        o.handler = g_handlers[kStoreLoopConstSelf + 3 * x + e];
                break;
            }
        }
        // The usual loop's test, leave once the local is not below its bound (if_icmpge), is
        // one compare: the heads that make it and the back edges that decide it take handlers
        // that compare without the mask; so is the test of i <= n (if_icmpgt). Last, since the
        // passes above know only the others.
        // Tests of a local against zero, a constant or a local have a handler for each
        // condition.
        static constexpr OpKind kTests[][2] = {
            {kLoadBranch, kLoadBranchEq}, {kLoadConstBranch, kLoadConstBranchEq}, {kLoad2Branch, kLoad2BranchEq}};
        // Float tests have one for each condition and, but for == and !=, for whether NaN takes
        // the branch (which fcmpl and fcmpg decide apart): one compare.
        static constexpr OpKind kFloatTests[][2] = {{kLoadConstFBranch, kLoadConstFBranchEq},
                                                    {kLoad2FBranch, kLoad2FBranchEq},
                                                    {kConstFBranch, kConstFBranchEq},
                                                    {kFBranch, kFBranchEq}};
        // The value below against an element or a local; a[i] read and compared with the top
        // (whose mask is in the branch's own b).
        static constexpr OpKind kElementTests[][2] = {{kIntElementCompare, kIntElementCompareEq},
                                                      {kCharElementCompare, kCharElementCompareEq},
                                                      {kLoadCompare, kLoadCompareEq}};
        static constexpr OpKind kLoadElementTests[][2] = {{kLoadIntElementCompare, kLoadIntElementCompareEq},
                                                          {kLoadCharElementCompare, kLoadCharElementCompareEq}};
        // Masked bits tested against zero, (x & m) != 0 or == 0, whether branching or choosing.
        static constexpr OpKind kBitTests[][2] = {{kLoadConstAndBranch, kLoadConstAndBranchEq},
                                                  {kConstAndBranch, kConstAndBranchEq},
                                                  {kLoadConstAndChoice, kLoadConstAndChoiceEq},
                                                  {kConstAndChoice, kConstAndChoiceEq}};
        // Each back edge with the distance from it to its goto, which names the head.
        struct Edge {
            OpKind kind;
            OpKind ge;
            std::size_t toGoto;
        };
        std::vector<Edge> edges = {{kIIncLoopConst, kIIncLoopConstGe, 1},   {kIIncLoop2, kIIncLoop2Ge, 1},
                                   {kIIncLoopLength, kIIncLoopLengthGe, 1}, {kGotoLoopConst, kGotoLoopConstGe, 0},
                                   {kGotoLoop2, kGotoLoop2Ge, 0}};
        for (std::size_t e = 0; e < 3; ++e)
            edges.push_back({static_cast<OpKind>(kIIncLoopConstSelf + e), static_cast<OpKind>(kIIncLoopConstSelfGe + e), 1});
        for (std::size_t x = 0; x < std::size(kBeforeLoop); ++x)
            for (std::size_t e = 0; e < std::size(kBackEdges); ++e)
                edges.push_back({static_cast<OpKind>(kStoreLoopConstSelf + 3 * x + e),
                                 static_cast<OpKind>(kStoreLoopConstSelfGe + 3 * x + e), kLengthOf[x] + 1});
        const std::int32_t ge = compareMask(kIfICmpGe - kIfICmpEq);
        // The same for the loop that leaves once the local is above its bound (i <= n).
        const std::int32_t gt = compareMask(kIfICmpGt - kIfICmpEq);
        constexpr int kToGt = kIIncLoopConstSelfGt - kIIncLoopConstSelfGe;
        std::vector<const void*> chosen(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Op& o = out_->ops[i];
            chosen[i] = o.handler;
            for (const auto& t : kTests)
                if (o.handler == g_handlers[t[0]]) chosen[i] = g_handlers[t[1] + conditionOfMask(o.b)];
            for (const auto& t : kFloatTests) {
                if (o.handler != g_handlers[t[0]]) continue;
                const std::int32_t mask = o.b & 7;
                const int nanTakes = (mask >> (o.b >> 3)) & 1;  // never for ==, always for !=
                const int condition = conditionOfMask(mask);
                chosen[i] = g_handlers[t[1] + (condition <= 1 ? condition : 2 * condition - 2 + nanTakes)];
            }
            for (const auto& t : kElementTests)
                if (o.handler == g_handlers[t[0]]) chosen[i] = g_handlers[t[1] + conditionOfMask(o.b)];
            for (const auto& t : kLoadElementTests)
                if (o.handler == g_handlers[t[0]])
                    chosen[i] = g_handlers[t[1] + conditionOfMask(out_->ops[i + 3].b)];
            for (const auto& t : kBitTests)
                if (o.handler == g_handlers[t[0]] && conditionOfMask(o.b) <= 1)
                    chosen[i] = g_handlers[t[1] + conditionOfMask(o.b)];
            if (o.handler == g_handlers[kLoadLengthBranch] && (o.b & 7) == ge) chosen[i] = g_handlers[kLoadLengthBranchGe];
            if (o.handler == g_handlers[kLoadLengthBranch] && (o.b & 7) == gt)
                chosen[i] = g_handlers[kLoadLengthBranchGe + kToGt];
            for (const Edge& edge : edges) {
                if (o.handler != g_handlers[edge.kind]) continue;
                const Op& jump = out_->ops[i + edge.toGoto];
                const std::int32_t mask = out_->ops[static_cast<std::size_t>(jump.a)].b & 7;
                if (mask == ge) chosen[i] = g_handlers[edge.ge];
                if (mask == gt) chosen[i] = g_handlers[edge.ge + kToGt];
            }
        }
        for (std::size_t i = 0; i < n; ++i) out_->ops[i].handler = chosen[i];
    }

    // A two-dimensional element read from the run at i: aload, iload, [a constant, iadd or
    // isub,] aaload, iload, [a constant, iadd or isub,] iaload or faload. Its length, 0 when
    // the run is not one; the local and constants in grid_.
    struct GridRun {
        std::int32_t rowAdd = 0;
        std::int32_t columnLocal = 0;
        std::int32_t columnAdd = 0;
    };
    std::size_t gridRun(std::size_t i, const std::vector<bool>& target) {
        const std::size_t n = kinds_.size();
        if (kinds_[i] != kLoadRef && kinds_[i] != kLoadRefStrict) return 0;
        std::size_t k = i + 1;
        auto next = [&](OpKind kind) {
            if (k >= n || kinds_[k] != kind || target[k]) return false;
            ++k;
            return true;
        };
        // An optional constant added or taken away; the amount to add.
        auto offset = [&](std::int32_t& add) {
            add = 0;
            if (k + 1 >= n || kinds_[k] != kPushConst || target[k] || target[k + 1] ||
                (kinds_[k + 1] != kIAdd && kinds_[k + 1] != kISub))
                return;
            const auto c = static_cast<std::uint32_t>(out_->ops[k].a);
            add = static_cast<std::int32_t>(kinds_[k + 1] == kIAdd ? c : 0u - c);
            k += 2;
        };
        GridRun g;
        if (!next(kLoad)) return 0;
        offset(g.rowAdd);
        if (!next(kRefArrayLoad)) return 0;
        g.columnLocal = out_->ops[k].a;
        if (!next(kLoad)) return 0;
        offset(g.columnAdd);
        if (!next(kIntArrayLoad)) return 0;
        grid_ = g;
        return k - i;
    }
    GridRun grid_;

    // The place of an operation among int add, sub, mul, and, or, xor, float add, sub, mul,
    // or -1.
    static int arithmetic(OpKind k) {
        switch (k) {
            case kIAdd:
                return 0;
            case kISub:
                return 1;
            case kIMul:
                return 2;
            case kIAnd:
                return 3;
            case kIOr:
                return 4;
            case kIXor:
                return 5;
            case kFAdd:
                return 6;
            case kFSub:
                return 7;
            case kFMul:
                return 8;
            default:
                return -1;
        }
    }
    // The fused kind of the bit operation k followed by a store, or kOpKinds.
    static OpKind bitsStoring(OpKind k) {
        switch (k) {
            case kIAnd:
                return kIAndStore;
            case kIOr:
                return kIOrStore;
            case kIXor:
                return kIXorStore;
            case kIShl:
                return kIShlStore;
            case kIShr:
                return kIShrStore;
            case kIUshr:
                return kIUshrStore;
            default:
                return kOpKinds;
        }
    }
    // The fused kind of iload, a constant and the int operation k, or kOpKinds.
    static OpKind withLocal(OpKind k) {
        switch (k) {
            case kIAnd:
                return kLoadConstAnd;
            case kIOr:
                return kLoadConstOr;
            case kIXor:
                return kLoadConstXor;
            case kIShl:
                return kLoadConstShl;
            case kIShr:
                return kLoadConstShr;
            case kIUshr:
                return kLoadConstUshr;
            case kIMul:
                return kLoadConstMul;
            default:
                return kOpKinds;
        }
    }
    // The fused kind of the constant c and the int operation k on the value below it, or
    // kOpKinds (division only by constants that can neither fail nor overflow).
    static OpKind withTop(OpKind k, std::int32_t c) {
        switch (k) {
            case kIOr:
                return kConstOr;
            case kIXor:
                return kConstXor;
            case kIShl:
                return kConstShl;
            case kIShr:
                return kConstShr;
            case kIUshr:
                return kConstUshr;
            case kIMul:
                return kConstMul;
            case kIDiv:
                return c == 0 || c == -1 ? kOpKinds : kConstDiv;
            case kIRem:
                return c == 0 || c == -1 ? kOpKinds : kConstRem;
            default:
                return kOpKinds;
        }
    }

    // The fused kind of iload, iload and the operation k, pushing the result, or kOpKinds.
    static OpKind localsPushing(OpKind k) {
        switch (k) {
            case kIAdd: return kLocalsAdd;
            case kISub: return kLocalsSub;
            case kIMul: return kLocalsMul;
            case kIAnd: return kLocalsAnd;
            case kIOr: return kLocalsOr;
            case kIXor: return kLocalsXor;
            case kIShl: return kLocalsShl;
            case kIShr: return kLocalsShr;
            case kIUshr: return kLocalsUshr;
            case kFAdd: return kLocalsFAdd;
            case kFSub: return kLocalsFSub;
            case kFMul: return kLocalsFMul;
            case kFDiv: return kLocalsFDiv;
            default: return kOpKinds;
        }
    }
    // The same, storing the result into a local.
    static OpKind localsStoring(OpKind k) {
        switch (k) {
            case kIAdd: return kLoad2AddStore;
            case kISub: return kLoad2SubStore;
            case kIMul: return kLoad2MulStore;
            case kIAnd: return kLoad2AndStore;
            case kIOr: return kLoad2OrStore;
            case kIXor: return kLoad2XorStore;
            case kFAdd: return kLoad2FAddStore;
            case kFSub: return kLoad2FSubStore;
            case kFMul: return kLoad2FMulStore;
            case kFDiv: return kLoad2FDivStore;
            default: return kOpKinds;
        }
    }
    // The fused kind of a constant, the int operation k on the top and a store, or kOpKinds
    // (the LoadConst...Store kinds lie in the same order).
    static OpKind constStoring(OpKind k) {
        switch (k) {
            case kIAdd:
            case kISub: return kConstAddStore;
            case kIMul: return kConstMulStore;
            case kIAnd: return kConstAndStore;
            case kIOr: return kConstOrStore;
            case kIXor: return kConstXorStore;
            case kIShl: return kConstShlStore;
            case kIShr: return kConstShrStore;
            case kIUshr: return kConstUshrStore;
            default: return kOpKinds;
        }
    }
    // The fused kind of iload and the int operation k with the top as its first operand.
    static OpKind withLocalTop(OpKind k) {
        switch (k) {
            case kISub: return kTopLoadSub;
            case kIMul: return kTopLoadMul;
            case kIAnd: return kTopLoadAnd;
            case kIOr: return kTopLoadOr;
            case kIXor: return kTopLoadXor;
            case kIShl: return kTopLoadShl;
            case kIShr: return kTopLoadShr;
            case kIUshr: return kTopLoadUshr;
            case kIDiv: return kTopLoadDiv;
            case kIRem: return kTopLoadRem;
            default: return kOpKinds;
        }
    }

    static_assert(kLoadConstUshrStore - kLoadConstAddStore == kConstUshrStore - kConstAddStore);
    // The back edges for the usual loop's test lie in the order of the others.
    static_assert(kIIncLoopLengthSelfGe - kIIncLoopConstSelfGe == kIIncLoopLengthSelf - kIIncLoopConstSelf);
    static_assert(kLoadStoreLoopLengthSelfGe - kStoreLoopConstSelfGe == kLoadStoreLoopLengthSelf - kStoreLoopConstSelf);
    // Those of the loop that leaves above its bound lie in the order of the usual loop's.
    static_assert(kLoadLengthBranchGt - kIIncLoopConstSelfGt == kLoadLengthBranchGe - kIIncLoopConstSelfGe);
    static bool isIntCompare(OpKind k) { return k >= kIfICmpEq && k <= kIfICmpLe; }
    // A fused run whose second operation is a goto it takes itself.
    static bool endsWithGoto(const void* handler) {
        for (OpKind k : {kIIncGoto, kIIncLoopConst, kIIncLoop2, kIIncLoopLength, kIIncLoopConstSelf,
                         kIIncLoop2Self, kIIncLoopLengthSelf, kStoreConstJump})
            if (handler == g_handlers[k]) return true;
        return false;
    }
    static bool isZeroCompare(OpKind k) { return k >= kIfEq && k <= kIfLe; }
    // The branches a fused comparison takes, by the order of its operands: bit 0 when the
    // first is less, bit 1 equal, bit 2 greater; conditions in the order eq, ne, lt, ge,
    // gt, le.
    static std::int32_t compareMask(int condition) {
        static constexpr std::int32_t kMasks[] = {0b010, 0b101, 0b001, 0b110, 0b100, 0b011};
        return kMasks[condition];
    }
    // The condition a comparison's mask was made from.
    static int conditionOfMask(std::int32_t mask) {
        int condition = 0;
        while (compareMask(condition) != mask) ++condition;
        return condition;
    }
    static_assert(kLoadBranchLe - kLoadBranchEq == 5 && kLoadConstBranchLe - kLoadConstBranchEq == 5 &&
                  kLoad2BranchLe - kLoad2BranchEq == 5);
    // The place of a float operation among add, sub, mul, div, or -1.
    static int floatBinary(OpKind k) {
        switch (k) {
            case kFAdd:
                return 0;
            case kFSub:
                return 1;
            case kFMul:
                return 2;
            case kFDiv:
                return 3;
            default:
                return -1;
        }
    }
    // The place of an operation among those fused with a following store (int add, sub,
    // mul, float add, sub, mul, div), or -1.
    static int storingBinary(OpKind k) {
        switch (k) {
            case kIAdd:
                return 0;
            case kISub:
                return 1;
            case kIMul:
                return 2;
            default:
                return floatBinary(k) < 0 ? -1 : 3 + floatBinary(k);
        }
    }

    // Slots of an invoke's arguments and result, from its descriptor; false for a
    // descriptor this check does not take (the method then keeps the byte loop).
    static bool invokeEffect(const char* d, StackEffect& e) {
        if (*d++ != '(') return false;
        int args = 0;
        while (*d && *d != ')') {
            while (*d == '[') ++d;
            if (*d == 'L') {
                while (*d && *d != ';') ++d;
                if (!*d) return false;
            } else if (!std::strchr("BCFISZ", *d) || !*d) {
                return false;
            }
            ++d;
            ++args;
        }
        if (*d++ != ')' || args > 100) return false;
        if (*d == 'V') {
            e = {static_cast<std::int8_t>(args), 0};
        } else if (*d == 'L' || *d == '[' || (*d && std::strchr("BCFISZ", *d))) {
            e = {static_cast<std::int8_t>(args), 1};
        } else {
            return false;
        }
        return true;
    }

    ClassRecord* c_;
    const CodeRecord* record_;
    std::uint32_t maxStack_;
    std::vector<OpKind> kinds_;
    std::vector<StackEffect> effects_;
    const std::uint8_t* bytes_;
    std::uint32_t length_;
    std::uint32_t maxLocals_;
    std::vector<std::int32_t> opAt_;
    std::vector<Fixup> fixups_;
    std::vector<std::uint32_t> callConstants_;  // each invoke's method reference
    std::unique_ptr<PreparedCode> out_;
};

// Drops every cached field slot and callee; the caller holds the prepare lock.
void forgetCachesLocked() {
    for (auto& slot : g_classCode) {
        ClassCode* cc = slot.load(std::memory_order_relaxed);
        if (!cc) continue;
        for (auto& code : cc->owned) {
            for (std::uint32_t i : code->fieldOps)
                std::atomic_ref<std::int32_t>(code->ops[i].b).store(0, std::memory_order_relaxed);
            for (std::size_t i = 0; i < code->callCount; ++i) {
                code->calls[i].callee.store(nullptr, std::memory_order_relaxed);
                code->calls[i].native.store(nullptr, std::memory_order_relaxed);
            }
        }
    }
}

void initPreparer() {
    std::call_once(g_handlersOnce, [] { runPreparedFrame(nullptr, nullptr, nullptr, nullptr); });
    std::call_once(g_prepareLockOnce, [] {
        ThreadUtil::MutexEx::prepare(&g_prepareLock);
        ThreadUtil::MutexEx::create(&g_prepareLock);
    });
}

}  // namespace

const PreparedCode* preparedCodeOf(ClassRecord* c, MethodRecord* m) {
    if (!g_enabled.load(std::memory_order_relaxed)) return nullptr;
    const int slot = slotOfClass(c);
    if (slot < 0 || slot >= kMaxClasses) return nullptr;
    const std::ptrdiff_t index = m - methodsOf(c);
    if (index < 0 || index >= c->methodCount) return nullptr;
    ClassCode* cc = g_classCode[slot].load(std::memory_order_acquire);
    if (cc && cc->methods == c->methods && cc->methodCount == c->methodCount) {
        const PreparedCode* p = cc->prepared[index].load(std::memory_order_acquire);
        if (p) return p == &kKeepsByteLoop ? nullptr : p;
    }

    initPreparer();
    ThreadUtil::MutexEx::lock(&g_prepareLock);
    g_slotBase.store(c - slot, std::memory_order_relaxed);
    cc = g_classCode[slot].load(std::memory_order_relaxed);
    if (!cc || cc->methods != c->methods || cc->methodCount != c->methodCount) {
        // First method of this class, or a class that replaced one without being forgotten
        // (whose code calls may still name).
        if (cc) forgetCachesLocked();
        delete cc;
        cc = new ClassCode;
        cc->methods = c->methods;
        cc->methodCount = c->methodCount;
        cc->prepared = std::make_unique<std::atomic<const PreparedCode*>[]>(c->methodCount);
        g_classCode[slot].store(cc, std::memory_order_release);
    }
    const PreparedCode* p = cc->prepared[index].load(std::memory_order_relaxed);
    if (!p) {
        const CodeRecord* record = codeOf(m);
        std::unique_ptr<PreparedCode> made = Preparer(c, record).run();
        if (made) {
            made->name = utf8At(c, m->nameIndex);
            made->owner = c;
            made->method = m;
            made->className = classNameOf(c);
            made->argSlots = m->argSlots;
            made->maxLocals = record->maxLocals;
            made->maxStack = record->maxStack;
        }
        p = made ? made.get() : &kKeepsByteLoop;
        if (made) cc->owned.push_back(std::move(made));
        cc->prepared[index].store(p, std::memory_order_release);
    }
    ThreadUtil::MutexEx::unlock(&g_prepareLock);
    return p == &kKeepsByteLoop ? nullptr : p;
}

void forgetPreparedCaches() {
    initPreparer();
    ThreadUtil::MutexEx::lock(&g_prepareLock);
    forgetCachesLocked();
    ThreadUtil::MutexEx::unlock(&g_prepareLock);
}

void forgetPreparedCode(const ClassRecord* c) {
    const int slot = slotOfClass(c);
    if (slot < 0 || slot >= kMaxClasses) return;
    initPreparer();
    ThreadUtil::MutexEx::lock(&g_prepareLock);
    delete g_classCode[slot].exchange(nullptr);
    ThreadUtil::MutexEx::unlock(&g_prepareLock);
}

const char* preparedMethodName(const PreparedCode* code) {
    return code->name;
}

void testing::setPreparedCodeEnabled(bool enabled) {
    g_enabled = enabled;
}

void runPreparedFrame(VmContext* ctx, ClassRecord* c, const PreparedCode* code, const std::uint8_t* pc) {
    static const void* const kHandlers[] = {
#define ADDRESS(name) &&L_##name,
        PREPARED_OPS(ADDRESS)
#undef ADDRESS
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kOpKinds);
    if (!ctx) {
        g_handlers = kHandlers;
        return;
    }

    // The running frame. A call to prepared code runs here too: the caller's frame waits in
    // callers, and its return or unwinding goes back to it.
    int depth = ctx->depth;
    const Op* ops = code->ops.data();
    const std::int32_t* side = code->side.data();
    ConstantEntry* constants = constantAt(c, 0);
    VmSlot* stackBase = ctx->frameStackBase[depth];
    VmSlot* sp = ctx->stackTop;
    VmSlot* lv = ctx->localsAt;
    struct Caller {
        ClassRecord* c;
        const PreparedCode* code;
        const Op* invoke;
        int depth;
    };
    Caller callers[kMaxFrames];
    int callerCount = 0;
    // The last array slot a loop test read the length of, whole (kind, byte length and
    // address), and that length: the length is the slot's alone, so a test reading the same
    // slot again skips the checks it passed. 0 matches no array.
    struct {
        std::uint64_t word = 0;
        std::int32_t length = 0;
    } lengthSlot;

    // A call starts at the first operation; a continued frame is looked up.
    auto opAtPc = [&](const std::uint8_t* at) -> const Op* {
        if (at == code->bytecode) return ops;
        const auto offset = static_cast<std::uint32_t>(at - code->bytecode);
        const auto found = std::lower_bound(code->offsets.begin(), code->offsets.end(), offset);
        if (found == code->offsets.end() || *found != offset)
            stop(ctx, "continued frame without saved state");
        return ops + (found - code->offsets.begin());
    };
    const Op* op = opAtPc(pc);

#define NEXT() goto * op->handler
// The operation a branch target names (its byte offset in the row).
#define AT(offset) reinterpret_cast<const Op*>(reinterpret_cast<const char*>(ops) + (offset))
#define STEP()  \
    do {        \
        ++op;   \
        NEXT(); \
    } while (0)
// The preparer proved every depth: no stack checks between invokes.
#define PUSH(s)             \
    do {                    \
        --sp;               \
        storeSlot(sp, (s)); \
    } while (0)
// A field's value: an int or float as storeInt writes it, a reference whole.
#define PUSH_VALUE(s)               \
    do {                            \
        const VmSlot value_ = (s);  \
        --sp;                       \
        if (value_.type == kSlotPrimitive) { \
            storeByWords(sp, value_); \
        } else {                    \
            storeSlot(sp, value_);  \
        }                           \
    } while (0)
#define PUSH_INT(v)                                   \
    do {                                              \
        --sp;                                         \
        storeInt(sp, static_cast<std::uint32_t>(v));  \
    } while (0)
#define POP() (*sp++)
// A whole slot popped that may be an int or float result (written word by word).
#define POP_WHOLE() readByWords(sp++)
#define POP_INT() static_cast<std::int32_t>(POP().value)
#define BRANCH_IF(cond)       \
    do {                      \
        if (cond) {           \
            op = AT(op->a); \
        } else {              \
            ++op;             \
        }                     \
        NEXT();               \
    } while (0)
#define INT_BINARY(expr)                     \
    do {                                     \
        const std::uint32_t b = POP().value; \
        const std::uint32_t a = sp[0].value; \
        storeInt(sp, expr);  \
        STEP();                              \
    } while (0)
// A pop and a push of the result: the top slot rewritten in place.
#define UNARY(expr)                         \
    do {                                    \
        const std::uint32_t v = sp->value;  \
        storeInt(sp, expr); \
        STEP();                             \
    } while (0)
#define FLOAT_BINARY(expr)                             \
    do {                                               \
        const float b = asFloat(POP().value);          \
        const float a = asFloat(sp[0].value);          \
        storeFloat(sp, (expr)); \
        STEP();                                        \
    } while (0)

    std::uint8_t* const region = vmBase();  // fixed once the machine runs
    // Made once, at the first class load; null here only sends look-ups the long way.
    const VmContext* const statics = staticInitContext();
    auto arrayAt = [&](std::uint32_t width, std::int32_t index, VmSlot array) -> std::uint8_t* {
        if (!array.value) stop(ctx, "null array");
        if (array.type < kSlotRefArray || array.type > kSlotLongArray) stop(ctx, "not an array");
        // The same test as index < 0 || (index + 1) * width > aux, in one unsigned compare.
        if (static_cast<std::uint32_t>(index) >= array.aux / width) stop(ctx, "array index out of bounds");
        return region + array.value + static_cast<std::uint32_t>(index) * width;
    };
    // The slot aaload pushes for an element: its own kind and length from its object entry.
    auto elementSlot = [&](VmAddr element) -> VmSlot {
        if (!element) return makeSlot(kSlotObject, 0, 0);
        // Rows of the running context's tables, then of static tables, by their hints.
        int hinted = hintedEntry(ctx, element);
        const VmContext* owner = ctx;
        if (hinted < 0 && statics) {
            hinted = hintedEntry(statics, element);
            owner = statics;
        }
        if (const VmObjectEntry* e =
                hinted >= 0 ? &owner->objects[hinted] : findObjectEntryAnyHeap(ctx, element)) {
            const std::int16_t type = e->slotType == kSlotEmpty ? std::int16_t{kSlotObject} : e->slotType;
            return makeSlot(type, e->aux, element);
        }
        // In no heap: a constant text stored by aastore.
        return makeSlot(kSlotCharArray, static_cast<std::uint16_t>(std::strlen(vmText(element))), element);
    };
    auto rowAt = [&](std::int32_t index, VmSlot array) -> VmSlot {
        VmAddr element;
        std::memcpy(&element, arrayAt(4, index, array), 4);
        return elementSlot(element);
    };
    auto fieldSlot = [&](VmSlot ref, std::uint32_t slotIndex) -> VmSlot* {
        if (ref.type != kSlotObject || !ref.value) stop(ctx, "field access on null or non-object");
        if ((slotIndex + 1) * sizeof(VmSlot) > ref.aux) stop(ctx, "field outside its object");
        return reinterpret_cast<VmSlot*>(region + ref.value) + slotIndex;
    };
    // The slot of a getfield or putfield operation's field: cached in the operation.
    auto slotOf = [&](const Op& fieldOp) -> std::uint32_t {
        auto& cache = const_cast<std::int32_t&>(fieldOp.b);
        const std::int32_t cached = std::atomic_ref<std::int32_t>(cache).load(std::memory_order_relaxed);
        if (cached) return static_cast<std::uint32_t>(cached - 1);
        const std::uint32_t slot =
            resolveFieldCached(ctx, c, static_cast<std::uint32_t>(fieldOp.a)).slotIndex;
        std::atomic_ref<std::int32_t>(cache).store(static_cast<std::int32_t>(slot + 1),
                                                   std::memory_order_relaxed);
        return slot;
    };
    auto field = [&](std::int32_t index) -> CachedField {
        const ConstantEntry& e = constants[index];
        if (e.b) {
            std::uint16_t slot;
            std::memcpy(&slot, e.pad + 1, 2);
            return {static_cast<FieldRecord*>(vmPtr(e.b)), slot};
        }
        return resolveFieldCached(ctx, c, static_cast<std::uint32_t>(index));
    };
    auto leave = [&](bool hasValue, bool primitive) {
        VmSlot v{};
        if (hasValue) v = primitive ? POP_WHOLE() : asReference(POP());
        sp = leaveFrame(ctx, depth, hasValue ? &v : nullptr, primitive);
    };

// The reference a fused run's first load reads (b: 1 for aload_0 to aload_3).
#define FIRST_REF() (op->b ? strictReference(ctx, lv[op->a]) : asReference(lv[op->a]))
    NEXT();

L_Nop:
    STEP();
L_PushNull:
    PUSH(makeSlot(kSlotObject, 0, 0));
    STEP();
L_PushConst:
    PUSH_INT(op->a);
    STEP();
L_PushText:
    PUSH(makeSlot(kSlotCharArray, static_cast<std::uint16_t>(op->a), static_cast<std::uint32_t>(op->b)));
    STEP();
L_Load:
    PUSH_INT(lv[op->a].value);
    STEP();
L_LoadRef:
    PUSH(asReference(lv[op->a]));
    STEP();
L_LoadRefStrict:
    PUSH(strictReference(ctx, lv[op->a]));
    STEP();
L_Store:
    storeInt(lv + op->a, POP().value);
    STEP();
L_StoreRef:
    storeSlot(lv + op->a, asReference(POP()));
    STEP();
L_IntArrayLoad : {
    const std::int32_t index = POP_INT();
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, index, POP()), 4);
    PUSH_INT(v);
    STEP();
}
L_RefArrayLoad : {
    const std::int32_t index = POP_INT();
    const VmSlot row = rowAt(index, POP());
    PUSH(row);
    STEP();
}
L_ByteArrayLoad : {
    const std::int32_t index = POP_INT();
    const VmSlot array = POP();
    const std::uint8_t b = *arrayAt(1, index, array);
    PUSH_INT(array.type == kSlotBoolArray ? (b & 1) : static_cast<std::int8_t>(b));
    STEP();
}
L_CharArrayLoad : {
    const std::int32_t index = POP_INT();
    std::uint16_t v;
    std::memcpy(&v, arrayAt(2, index, POP()), 2);
    PUSH_INT(static_cast<std::int32_t>(v));
    STEP();
}
L_ShortArrayLoad : {
    const std::int32_t index = POP_INT();
    std::uint16_t v;
    std::memcpy(&v, arrayAt(2, index, POP()), 2);
    PUSH_INT(static_cast<std::int16_t>(v));
    STEP();
}
L_IntArrayStore : {
    const std::uint32_t v = POP().value;
    const std::int32_t index = POP_INT();
    std::memcpy(arrayAt(4, index, POP()), &v, 4);
    STEP();
}
L_ByteArrayStore : {
    const std::uint32_t v = POP().value;
    const std::int32_t index = POP_INT();
    const VmSlot array = POP();
    *arrayAt(1, index, array) = static_cast<std::uint8_t>(array.type == kSlotBoolArray ? v & 1 : v);
    STEP();
}
L_ShortArrayStore : {
    const auto v = static_cast<std::uint16_t>(POP().value);
    const std::int32_t index = POP_INT();
    std::memcpy(arrayAt(2, index, POP()), &v, 2);
    STEP();
}
L_Pop:
    ++sp;
    STEP();
L_Pop2:
    sp += 2;
    STEP();
L_Dup : {
    const VmSlot a = POP_WHOLE();
    PUSH(a);
    PUSH(a);
    STEP();
}
L_DupX1 : {
    const VmSlot a = POP_WHOLE(), b = POP_WHOLE();
    PUSH(a);
    PUSH(b);
    PUSH(a);
    STEP();
}
L_DupX2 : {
    const VmSlot a = POP_WHOLE(), b = POP_WHOLE(), d = POP_WHOLE();
    PUSH(a);
    PUSH(d);
    PUSH(b);
    PUSH(a);
    STEP();
}
L_Dup2 : {
    const VmSlot a = POP_WHOLE(), b = POP_WHOLE();
    PUSH(b);
    PUSH(a);
    PUSH(b);
    PUSH(a);
    STEP();
}
L_Dup2X1 : {
    const VmSlot a = POP_WHOLE(), b = POP_WHOLE(), d = POP_WHOLE();
    PUSH(b);
    PUSH(a);
    PUSH(d);
    PUSH(b);
    PUSH(a);
    STEP();
}
L_Dup2X2 : {
    const VmSlot a = POP_WHOLE(), b = POP_WHOLE(), d = POP_WHOLE(), e = POP_WHOLE();
    PUSH(b);
    PUSH(a);
    PUSH(e);
    PUSH(d);
    PUSH(b);
    PUSH(a);
    STEP();
}
L_Swap : {
    const VmSlot a = POP_WHOLE(), b = POP_WHOLE();
    PUSH(a);
    PUSH(b);
    STEP();
}
L_IAdd:
    INT_BINARY(a + b);
L_ISub:
    INT_BINARY(a - b);
L_IMul:
    INT_BINARY(a * b);
#define DIVIDE(divide)                                                                             \
    do {                                                                                           \
        const auto sb = static_cast<std::int32_t>(POP().value);                                    \
        const auto sa = static_cast<std::int32_t>(POP().value);                                    \
        if (sb == 0) stop(ctx, "integer division by zero");                                        \
        std::uint32_t r;                                                                           \
        if (sb == -1) {                                                                            \
            r = (divide) ? 0u - static_cast<std::uint32_t>(sa) : 0u; /* the most negative stays */ \
        } else {                                                                                   \
            r = static_cast<std::uint32_t>((divide) ? sa / sb : sa % sb);                          \
        }                                                                                          \
        PUSH_INT(r);                                                                               \
        STEP();                                                                                    \
    } while (0)
L_IDiv:
    DIVIDE(true);
L_IRem:
    DIVIDE(false);
#undef DIVIDE
L_IShl:
    INT_BINARY(a << (b & 31));
L_IShr:
    INT_BINARY(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_IUshr:
    INT_BINARY(a >> (b & 31));
L_IAnd:
    INT_BINARY(a & b);
L_IOr:
    INT_BINARY(a | b);
L_IXor:
    INT_BINARY(a ^ b);
L_FAdd:
    FLOAT_BINARY(a + b);
L_FSub:
    FLOAT_BINARY(a - b);
L_FMul:
    FLOAT_BINARY(a * b);
L_FDiv:
    FLOAT_BINARY(a / b);
L_FRem:
    FLOAT_BINARY(std::fmod(a, b));
L_INeg:
    UNARY(0u - v);
L_FNeg:
    UNARY(v ^ 0x80000000u);
L_IInc : {
    VmSlot& local = lv[op->a];
    storeInt(&local, local.value + static_cast<std::uint32_t>(op->b));
    STEP();
}
L_I2F:
    storeFloat(sp, static_cast<float>(static_cast<std::int32_t>(sp->value)));
    STEP();
L_F2I:
    UNARY(static_cast<std::uint32_t>(floatToInt(asFloat(v))));
L_I2B:
    UNARY(static_cast<std::uint32_t>(static_cast<std::int8_t>(v)));
L_I2C:
    UNARY(v & 0xFFFF);
L_I2S:
    UNARY(static_cast<std::uint32_t>(static_cast<std::int16_t>(v)));
#define FLOAT_COMPARE(nanResult)              \
    do {                                      \
        const float b = asFloat(POP().value); \
        const float a = asFloat(POP().value); \
        std::int32_t r;                       \
        if (std::isnan(a) || std::isnan(b)) { \
            r = (nanResult);                  \
        } else {                              \
            r = a > b ? 1 : (a < b ? -1 : 0); \
        }                                     \
        PUSH_INT(r);                          \
        STEP();                               \
    } while (0)
L_FCmpL:
    FLOAT_COMPARE(-1);
L_FCmpG:
    FLOAT_COMPARE(1);
#undef FLOAT_COMPARE
L_IfEq:
    BRANCH_IF(POP_INT() == 0);
L_IfNe:
    BRANCH_IF(POP_INT() != 0);
L_IfLt:
    BRANCH_IF(POP_INT() < 0);
L_IfGe:
    BRANCH_IF(POP_INT() >= 0);
L_IfGt:
    BRANCH_IF(POP_INT() > 0);
L_IfLe:
    BRANCH_IF(POP_INT() <= 0);
#define INT_COMPARE(cmp)                  \
    do {                                  \
        const std::int32_t b = POP_INT(); \
        const std::int32_t a = POP_INT(); \
        BRANCH_IF(a cmp b);               \
    } while (0)
L_IfICmpEq:
    INT_COMPARE(==);
L_IfICmpNe:
    INT_COMPARE(!=);
L_IfICmpLt:
    INT_COMPARE(<);
L_IfICmpGe:
    INT_COMPARE(>=);
L_IfICmpGt:
    INT_COMPARE(>);
L_IfICmpLe:
    INT_COMPARE(<=);
#undef INT_COMPARE
L_IfACmpEq : {  // value words only
    const std::uint32_t b = POP().value;
    const std::uint32_t a = POP().value;
    BRANCH_IF(a == b);
}
L_IfACmpNe : {
    const std::uint32_t b = POP().value;
    const std::uint32_t a = POP().value;
    BRANCH_IF(a != b);
}
L_IfNull:
    BRANCH_IF(POP().value == 0);
L_IfNonNull:
    BRANCH_IF(POP().value != 0);
L_Goto:
    op = AT(op->a);
    NEXT();
L_TableSwitch : {
    const std::int32_t key = POP_INT();
    const std::int32_t* t = side + op->a;  // low, high, default, targets
    op = ops + (key < t[0] || key > t[1] ? t[2] : t[3 + (static_cast<std::int64_t>(key) - t[0])]);
    NEXT();
}
L_LookupSwitch : {  // pairs searched in order
    const std::int32_t key = POP_INT();
    const std::int32_t* t = side + op->a;  // pairs, default, (key, target)...
    std::int32_t target = t[1];
    for (std::int32_t i = 0; i < t[0]; ++i) {
        if (t[2 + 2 * i] == key) {
            target = t[3 + 2 * i];
            break;
        }
    }
    op = ops + target;
    NEXT();
}
L_IReturn:
    leave(true, true);
    goto frameDone;
L_LoadReturn : {  // iload or fload, then ireturn or freturn (or a goto to one)
    const VmSlot value = primitiveSlot(lv[op->a].value);
    sp = leaveFrame(ctx, depth, &value, true);
    goto frameDone;
}
L_ConstReturn : {  // a constant, then ireturn or freturn (or a goto to one)
    const VmSlot value = primitiveSlot(static_cast<std::uint32_t>(op->a));
    sp = leaveFrame(ctx, depth, &value, true);
    goto frameDone;
}
L_AReturn:
    leave(true, false);
    goto frameDone;
L_Return:
    leave(false, false);
    goto frameDone;
L_GetStatic:
    PUSH_VALUE(field(op->a).field->staticValue);
    STEP();
L_PutStatic : {
    FieldRecord* f = field(op->a).field;
    storeSlot(&f->staticValue, POP_WHOLE());
    STEP();
}
L_GetField : {
    const std::uint32_t slot = slotOf(*op);
    const VmSlot ref = POP();
    const VmSlot v = *fieldSlot(ref, slot);
    PUSH_VALUE(v);
    STEP();
}
L_PutField : {
    const std::uint32_t slot = slotOf(*op);
    const VmSlot v = POP_WHOLE();
    const VmSlot ref = POP();
    storeSlot(fieldSlot(ref, slot), v);
    STEP();
}
L_InvokeRoot:
    sp = stackBase;  // the root constructor: skipped, dropping the frame's operands
    STEP();
L_Invoke : {
    const bool isStatic = (op->b & 1) != 0;
    CallSite& site = code->calls[op->a];
    const PreparedCode* callee = site.callee.load(std::memory_order_acquire);
    ctx->stackTop = sp;
    if (!callee) {
        if (MethodRecord* known = site.native.load(std::memory_order_acquire)) {
            if (NativeFunction native = nativeFunctionOf(known)) {
                native(ctx);
                goto afterCall;
            }
        }
        const ResolvedMethod r = methodAt(c, site.constant);
        if (!r.method) {
            ctx->abandoned = true;
            goto afterCall;
        }
        const std::ptrdiff_t ownerSlot = r.owner - g_slotBase.load(std::memory_order_relaxed);
        if (NativeFunction native = r.method->native ? nativeFunctionOf(r.method) : nullptr) {
            site.native.store(r.method, std::memory_order_release);
            native(ctx);
            goto afterCall;
        }
        if (!r.method->attrCount || !r.method->code || ownerSlot < 0 || ownerSlot >= kMaxClasses ||
            !(callee = quickPrepared(static_cast<int>(ownerSlot), r.owner, r.method))) {
            invokeMethod(ctx, r.owner, r.method, isStatic);
            goto afterCall;
        }
        site.callee.store(callee, std::memory_order_release);
    }
    {
        // Prepared code: its frame is entered and run here.
        const std::uint8_t* calleePc = callee->bytecode;
        if (ctx->suspendCode) {
            calleePc = enterFrame(ctx, callee->owner, callee->method, isStatic, callee->name);
        } else {
            const int calleeDepth = beginFrame(ctx, callee->owner, callee->method, callee->maxLocals,
                                               callee->name, callee->className);
            fillFrame(ctx, calleeDepth, callee->argSlots + (isStatic ? 0 : 1), callee->maxLocals,
                      callee->name);
            checkStackRoom(ctx, callee->maxStack);
        }
        callers[callerCount++] = Caller{c, code, op, depth};
        c = callee->owner;
        code = callee;
        ops = code->ops.data();
        side = code->side.data();
        constants = constantAt(c, 0);
        depth = ctx->depth;
        stackBase = ctx->frameStackBase[depth];
        sp = ctx->stackTop;
        lv = ctx->localsAt;
        op = opAtPc(calleePc);
        NEXT();
    }
}
// A called frame has returned, paused or been abandoned; op is the caller's invoke.
afterCall:
    sp = ctx->stackTop;
    lv = ctx->localsAt;
    if (ctx->suspendCode || ctx->abandoned) {
        // Unwind: this frame is rebuilt at this invoke when the host calls again.
        ctx->resumePc[depth] = code->bytecode + code->offsets[static_cast<std::size_t>(op - ops)];
        ctx->resumeStack[depth] = sp;
        ctx->resumeLocals[depth] = lv;
        ctx->stackTop = sp;
        ctx->depth = static_cast<std::int16_t>(depth - 1);
        goto frameDone;
    }
    if (sp != stackBase - (op->b >> 1)) {
        // A native left another depth than its descriptor says: the rest of this frame
        // runs in the checked byte loop.
        ctx->stackTop = sp;
        ctx->localsAt = lv;
        runByteFrame(ctx, c, code->record,
                     code->bytecode + code->offsets[static_cast<std::size_t>(op + 1 - ops)]);
        goto frameDone;
    }
    STEP();
// The running frame is over: back to the frame that called it here, if any.
frameDone:
    if (callerCount == 0) return;
    {
        const Caller& back = callers[--callerCount];
        c = back.c;
        code = back.code;
        op = back.invoke;
        depth = back.depth;
    }
    ops = code->ops.data();
    side = code->side.data();
    constants = constantAt(c, 0);
    stackBase = ctx->frameStackBase[depth];
    goto afterCall;
L_New : {
    ClassRecord* cls = resolveClass(c, static_cast<std::uint32_t>(op->a));
    if (!cls) stop(ctx, "new of a class that is not loaded");
    ctx->stackTop = sp;
    VmSlot s;
    newInstance(ctx, cls, &s);
    PUSH(s);
    STEP();
}
L_NewArray : {  // a: the slot type, b: the element shift
    const std::int32_t count = POP_INT();
    const auto type = static_cast<std::int16_t>(op->a);
    if (count < 0 || (static_cast<std::uint64_t>(count) << op->b) > 0xFFFF) stop(ctx, "bad array length");
    const std::uint32_t bytes = static_cast<std::uint32_t>(count) << op->b;
    ctx->stackTop = sp;
    void* block = allocateObject(ctx, bytes, type, static_cast<std::uint16_t>(bytes));
    PUSH((makeSlot(type, static_cast<std::uint16_t>(bytes), vmOffset(block))));
    STEP();
}
L_ArrayLength : {
    const VmSlot a = POP();
    if (!a.value) stop(ctx, "null array");
    PUSH_INT(a.aux >> kElementShift[a.type & 15]);
    STEP();
}
L_InstanceOf:
    UNARY(v != 0 ? 1u : 0u);
L_MonitorEnter:
    if (POP().value) {
        ctx->flags |= kFlagHoldsMonitor;
        lockMonitor();
    }
    ctx->flags |= kFlagInMonitor;
    STEP();
L_MonitorExit : {
    const std::uint32_t ref = POP().value;
    ctx->flags &= ~kFlagInMonitor;
    if (ref) {
        unlockMonitor();
        ctx->flags &= ~kFlagHoldsMonitor;
    }
    STEP();
}
L_PastEnd:
    stop(ctx, "ran past the end of the code");
L_LoadGetField : {  // aload_n then getfield
    const VmSlot ref = FIRST_REF();
    const std::uint32_t slot = slotOf(op[1]);
    PUSH_VALUE(*fieldSlot(ref, slot));
    op += 2;
    NEXT();
}
L_LoadGetField2 : {  // aload_n, getfield, getfield: a field of the object in a field
    const VmSlot ref = FIRST_REF();
    const std::uint32_t first = slotOf(op[1]);
    const VmSlot inner = *fieldSlot(ref, first);
    const std::uint32_t second = slotOf(op[2]);
    PUSH_VALUE(*fieldSlot(inner, second));
    op += 3;
    NEXT();
}
L_LoadDupGetField : {  // aload_n, dup, getfield
    const VmSlot ref = FIRST_REF();
    const std::uint32_t slot = slotOf(op[2]);
    PUSH(ref);
    PUSH_VALUE(*fieldSlot(ref, slot));
    op += 3;
    NEXT();
}
L_LoadAdd:  // iload, iadd
    storeInt(sp, sp->value + lv[op->a].value);
    op += 2;
    NEXT();
L_LoadRefLoad : {  // aload_n, iload
    const VmSlot ref = FIRST_REF();
    PUSH(ref);
    PUSH_INT(lv[op[1].a].value);
    op += 2;
    NEXT();
}
L_LoadArrayLength : {  // aload_n, arraylength
    const VmSlot a = FIRST_REF();
    if (!a.value) stop(ctx, "null array");
    PUSH_INT(a.aux >> kElementShift[a.type & 15]);
    op += 2;
    NEXT();
}
L_ConstAdd:  // a constant, iadd
    storeInt(sp, sp->value + static_cast<std::uint32_t>(op->a));
    op += 2;
    NEXT();
L_LoadLoadGetField : {  // aload_n, aload_m, getfield
    const VmSlot first = strictReference(ctx, lv[op->a]);
    const VmSlot ref = strictReference(ctx, lv[op[1].a]);
    const std::uint32_t slot = slotOf(op[2]);
    PUSH(first);
    PUSH_VALUE(*fieldSlot(ref, slot));
    op += 3;
    NEXT();
}
L_ConstAnd:  // a constant, iand
    storeInt(sp, sp->value & static_cast<std::uint32_t>(op->a));
    op += 2;
    NEXT();
L_IIncGoto : {  // iinc then goto
    VmSlot& local = lv[op->a];
    storeInt(&local, local.value + static_cast<std::uint32_t>(op->b));
    op = AT(op[1].a);
    NEXT();
}
L_Load2:  // iload, iload
    PUSH_INT(lv[op->a].value);
    PUSH_INT(lv[op[1].a].value);
    op += 2;
    NEXT();
L_LoadConst:  // iload, then a constant
    PUSH_INT(lv[op->a].value);
    PUSH_INT(op[1].a);
    op += 2;
    NEXT();
L_LoadIntElement : {  // aload_n, iload, iaload
    const VmSlot ref = FIRST_REF();
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[1].a].value), ref), 4);
    PUSH_INT(v);
    op += 3;
    NEXT();
}
L_LoadProductAdd : {  // iload/fload, two array elements, the product, the sum, the store
    const std::uint32_t sum = lv[op->a].value;
    const VmSlot first = op->b & 1 ? strictReference(ctx, lv[op[1].a]) : asReference(lv[op[1].a]);
    std::uint32_t x, y;
    std::memcpy(&x, arrayAt(4, static_cast<std::int32_t>(lv[op[2].a].value), first), 4);
    const VmSlot second = op->b & 2 ? strictReference(ctx, lv[op[4].a]) : asReference(lv[op[4].a]);
    std::memcpy(&y, arrayAt(4, static_cast<std::int32_t>(lv[op[5].a].value), second), 4);
    if (op->b & 4) {
        const float product = asFloat(x) * asFloat(y);
        storeFloat(lv + op[9].a, asFloat(sum) + product);
    } else {
        storeInt(lv + op[9].a, sum + x * y);
    }
    op += 10;
    NEXT();
}
L_StaticConstBranch : {  // getstatic, a constant, if_icmp<cond>: b holds the condition's mask
    const auto a = static_cast<std::int32_t>(field(op->a).field->staticValue.value);
    const std::int32_t k = op[1].a;
    const int order = (a >= k) + (a > k);
    op = (op->b >> order) & 1 ? AT(op[2].a) : op + 3;
    NEXT();
}
L_LoadF2I:  // fload, f2i
    PUSH_INT(static_cast<std::uint32_t>(floatToInt(asFloat(lv[op->a].value))));
    op += 2;
    NEXT();
L_LoadConstBranch : {  // iload, a constant, if_icmp<cond>: b holds the condition's mask
    const auto a = static_cast<std::int32_t>(lv[op->a].value);
    const std::int32_t k = op[1].a;
    const int order = (a >= k) + (a > k);
    op = (op->b >> order) & 1 ? AT(op[2].a) : op + 3;
    NEXT();
}
// The order of two floats for a fused comparison's mask: NaN's from bits 3-4 of b.
#define FLOAT_ORDER(a, b) ((a) == (a) && (b) == (b) ? ((a) >= (b)) + ((a) > (b)) : op->b >> 3)
// fload, then a second float (the bits given), fcmpl or fcmpg, if<cond>: b holds the mask and,
// at bit 3, NaN's order.
#define FLOAT_BRANCH(second)                                \
    do {                                                    \
        const float a = asFloat(lv[op->a].value);           \
        const float b = asFloat(second);                    \
        const int order = FLOAT_ORDER(a, b);                \
        op = (op->b >> order) & 1 ? AT(op[3].a) : op + 4; \
        NEXT();                                             \
    } while (0)
L_LoadConstFBranch:  // fload, a constant, ...
    FLOAT_BRANCH(static_cast<std::uint32_t>(op[1].a));
L_Load2FBranch:  // fload, fload, ...
    FLOAT_BRANCH(lv[op[1].a].value);
#undef FLOAT_BRANCH
// The same four float tests with the condition in the handler, and whether NaN takes the
// branch: one compare of a and b, ordered where NaN does not take it, else the negated
// compare of the other outcomes.
#define FLOAT_TEST(operands, taken, target, length)              \
    do {                                                         \
        operands;                                                \
        op = (taken) ? AT(op[target].a) : op + (length);       \
        NEXT();                                                  \
    } while (0)
#define FLOAT_TESTS(form, operands, target, length)                                 \
    L_##form##Eq : FLOAT_TEST(operands, a == b, target, length);                    \
    L_##form##Ne : FLOAT_TEST(operands, a != b, target, length);                    \
    L_##form##Lt : FLOAT_TEST(operands, a < b, target, length);                     \
    L_##form##LtNan : FLOAT_TEST(operands, !(a >= b), target, length);              \
    L_##form##Ge : FLOAT_TEST(operands, a >= b, target, length);                    \
    L_##form##GeNan : FLOAT_TEST(operands, !(a < b), target, length);               \
    L_##form##Gt : FLOAT_TEST(operands, a > b, target, length);                     \
    L_##form##GtNan : FLOAT_TEST(operands, !(a <= b), target, length);              \
    L_##form##Le : FLOAT_TEST(operands, a <= b, target, length);                    \
    L_##form##LeNan : FLOAT_TEST(operands, !(a > b), target, length)
    FLOAT_TESTS(LoadConstFBranch,
                const float a = asFloat(lv[op->a].value);
                const float b = asFloat(static_cast<std::uint32_t>(op[1].a)), 3, 4);
    FLOAT_TESTS(Load2FBranch, const float a = asFloat(lv[op->a].value); const float b = asFloat(lv[op[1].a].value),
                3, 4);
    FLOAT_TESTS(ConstFBranch, const float a = asFloat(POP().value);
                const float b = asFloat(static_cast<std::uint32_t>(op->a)), 2, 3);
    FLOAT_TESTS(FBranch, const float b = asFloat(POP().value); const float a = asFloat(POP().value), 1, 2);
#undef FLOAT_TESTS
#undef FLOAT_TEST
#undef FLOAT_ORDER
L_Load2Branch : {  // iload, iload, if_icmp<cond>
    const auto a = static_cast<std::int32_t>(lv[op->a].value);
    const auto b = static_cast<std::int32_t>(lv[op[1].a].value);
    const int order = (a >= b) + (a > b);
    op = (op->b >> order) & 1 ? AT(op[2].a) : op + 3;
    NEXT();
}
// The same three tests with the condition in the handler: one compare.
#define CONDITION_TESTS(name, cmp)                                                                \
    L_LoadBranch##name : op = static_cast<std::int32_t>(lv[op->a].value) cmp 0 ? AT(op[1].a) : op + 2; \
    NEXT();                                                                                       \
    L_LoadConstBranch##name                                                                       \
        : op = static_cast<std::int32_t>(lv[op->a].value) cmp op[1].a ? AT(op[2].a) : op + 3;   \
    NEXT();                                                                                       \
    L_Load2Branch##name : op = static_cast<std::int32_t>(lv[op->a].value)                         \
                                   cmp static_cast<std::int32_t>(lv[op[1].a].value)               \
                               ? AT(op[2].a)                                                    \
                               : op + 3;                                                          \
    NEXT();
    CONDITION_TESTS(Eq, ==)
    CONDITION_TESTS(Ne, !=)
    CONDITION_TESTS(Lt, <)
    CONDITION_TESTS(Ge, >=)
    CONDITION_TESTS(Gt, >)
    CONDITION_TESTS(Le, <=)
#undef CONDITION_TESTS
// iload, iload, an int operation, istore.
#define LOCALS_STORE(expr)                            \
    do {                                              \
        const std::uint32_t a = lv[op->a].value;      \
        const std::uint32_t b = lv[op[1].a].value;    \
        storeInt(lv + op[3].a, expr); \
        op += 4;                                      \
        NEXT();                                       \
    } while (0)
L_Load2AddStore:
    LOCALS_STORE(a + b);
L_Load2SubStore:
    LOCALS_STORE(a - b);
L_Load2MulStore:
    LOCALS_STORE(a * b);
#undef LOCALS_STORE
// The order of a value word against zero, signed, for a fused test's mask.
#define ZERO_ORDER(v) ((static_cast<std::int32_t>(v) >= 0) + (static_cast<std::int32_t>(v) > 0))
L_LoadBranch : {  // iload, if<cond>
    const std::uint32_t v = lv[op->a].value;
    op = (op->b >> ZERO_ORDER(v)) & 1 ? AT(op[1].a) : op + 2;
    NEXT();
}
L_LoadRefBranch : {  // aload, ifnull or ifnonnull: the mask in the branch's b
    const VmSlot ref = FIRST_REF();
    op = (op[1].b >> ZERO_ORDER(ref.value == 0 ? 0 : 1)) & 1 ? AT(op[1].a) : op + 2;
    NEXT();
}
L_LoadGetFieldBranch : {  // aload, getfield, if<cond>, ifnull or ifnonnull
    const VmSlot ref = FIRST_REF();
    const std::uint32_t slot = slotOf(op[1]);
    const std::uint32_t v = fieldSlot(ref, slot)->value;
    op = (op[2].b >> ZERO_ORDER(v)) & 1 ? AT(op[2].a) : op + 3;
    NEXT();
}
L_LoadByteBranch : {  // aload, iload, baload, ifeq or ifne
    const VmSlot array = FIRST_REF();
    const std::uint8_t b = *arrayAt(1, static_cast<std::int32_t>(lv[op[1].a].value), array);
    const std::uint32_t v =
        array.type == kSlotBoolArray ? (b & 1u) : static_cast<std::uint32_t>(static_cast<std::int8_t>(b));
    op = (op[3].b >> ZERO_ORDER(v)) & 1 ? AT(op[3].a) : op + 4;
    NEXT();
}
#undef ZERO_ORDER
// aload, iload, a constant, iadd or isub, then an element load: the constant's operation
// holds the amount to add.
L_LoadOffsetInt : {
    const VmSlot array = FIRST_REF();
    const auto index = static_cast<std::int32_t>(lv[op[1].a].value + static_cast<std::uint32_t>(op[2].a));
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, index, array), 4);
    PUSH_INT(v);
    op += 5;
    NEXT();
}
L_LoadOffsetRow : {
    const VmSlot table = FIRST_REF();
    const auto index = static_cast<std::int32_t>(lv[op[1].a].value + static_cast<std::uint32_t>(op[2].a));
    PUSH(rowAt(index, table));
    op += 5;
    NEXT();
}
L_LoadOffsetByte : {
    const VmSlot array = FIRST_REF();
    const auto index = static_cast<std::int32_t>(lv[op[1].a].value + static_cast<std::uint32_t>(op[2].a));
    const std::uint8_t b = *arrayAt(1, index, array);
    PUSH_INT(array.type == kSlotBoolArray ? (b & 1) : static_cast<std::int8_t>(b));
    op += 5;
    NEXT();
}
// aload, iload, iaload or faload, then an operation: the top slot becomes top <op> element.
#define ELEMENT_WITH(expr)                                                                   \
    do {                                                                                     \
        const VmSlot array = FIRST_REF();                                                    \
        std::uint32_t b;                                                                     \
        std::memcpy(&b, arrayAt(4, static_cast<std::int32_t>(lv[op[1].a].value), array), 4); \
        const std::uint32_t a = sp->value;                                                   \
        storeInt(sp, expr);                                                  \
        op += 4;                                                                             \
        NEXT();                                                                              \
    } while (0)
#define FLOATS(expr) floatBits(asFloat(a) expr asFloat(b))
L_ElementIAdd:
    ELEMENT_WITH(a + b);
L_ElementISub:
    ELEMENT_WITH(a - b);
L_ElementIMul:
    ELEMENT_WITH(a * b);
L_ElementIAnd:
    ELEMENT_WITH(a & b);
L_ElementIOr:
    ELEMENT_WITH(a | b);
L_ElementIXor:
    ELEMENT_WITH(a ^ b);
L_ElementFAdd:
    ELEMENT_WITH(FLOATS(+));
L_ElementFSub:
    ELEMENT_WITH(FLOATS(-));
L_ElementFMul:
    ELEMENT_WITH(FLOATS(*));
#undef ELEMENT_WITH
// An operation, then iastore or fastore of its result.
#define TO_ELEMENT(expr)                                           \
    do {                                                           \
        const std::uint32_t b = sp[0].value;                       \
        const std::uint32_t a = sp[1].value;                       \
        const std::uint32_t v = (expr);                            \
        const auto index = static_cast<std::int32_t>(sp[2].value); \
        const VmSlot array = sp[3];                                \
        sp += 4;                                                   \
        std::memcpy(arrayAt(4, index, array), &v, 4);              \
        op += 2;                                                   \
        NEXT();                                                    \
    } while (0)
L_IAddToElement:
    TO_ELEMENT(a + b);
L_ISubToElement:
    TO_ELEMENT(a - b);
L_IMulToElement:
    TO_ELEMENT(a * b);
L_IAndToElement:
    TO_ELEMENT(a & b);
L_IOrToElement:
    TO_ELEMENT(a | b);
L_IXorToElement:
    TO_ELEMENT(a ^ b);
L_FAddToElement:
    TO_ELEMENT(FLOATS(+));
L_FSubToElement:
    TO_ELEMENT(FLOATS(-));
L_FMulToElement:
    TO_ELEMENT(FLOATS(*));
#undef TO_ELEMENT
#undef FLOATS
L_StoreConst:  // a constant, istore or fstore
    storeInt(lv + op[1].a, static_cast<std::uint32_t>(op->a));
    op += 2;
    NEXT();
L_LoadCharElementAdd : {  // aload, iload, caload, a constant, iadd or isub
    const VmSlot array = FIRST_REF();
    std::uint16_t v;
    std::memcpy(&v, arrayAt(2, static_cast<std::int32_t>(lv[op[1].a].value), array), 2);
    PUSH_INT(v + static_cast<std::uint32_t>(op[3].a));
    op += 5;
    NEXT();
}
L_BitOfLocal:  // a constant, iload, a constant, iand, ishl
    PUSH_INT(static_cast<std::uint32_t>(op->a)
             << ((lv[op[1].a].value & static_cast<std::uint32_t>(op[2].a)) & 31));
    op += 5;
    NEXT();
L_DupIntElement : {  // dup2, iaload or faload: the array and index stay for the store
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(sp[0].value), sp[1]), 4);
    PUSH_INT(v);
    op += 2;
    NEXT();
}
L_DupByteElement : {  // dup2, baload
    const VmSlot array = sp[1];
    const std::uint8_t b = *arrayAt(1, static_cast<std::int32_t>(sp[0].value), array);
    PUSH_INT(array.type == kSlotBoolArray ? (b & 1) : static_cast<std::int8_t>(b));
    op += 2;
    NEXT();
}
L_LoadConstAdd:  // iload, a constant, iadd or isub
    PUSH_INT(lv[op->a].value + static_cast<std::uint32_t>(op->b));
    op += 3;
    NEXT();
// iload, a constant (in b), then an int operation.
#define LOCAL_WITH(expr)                                  \
    do {                                                  \
        const std::uint32_t a = lv[op->a].value;          \
        const auto b = static_cast<std::uint32_t>(op->b); \
        PUSH_INT(expr);                                   \
        op += 3;                                          \
        NEXT();                                           \
    } while (0)
L_LoadConstAnd:
    LOCAL_WITH(a & b);
L_LoadConstOr:
    LOCAL_WITH(a | b);
L_LoadConstXor:
    LOCAL_WITH(a ^ b);
L_LoadConstShl:
    LOCAL_WITH(a << (b & 31));
L_LoadConstShr:
    LOCAL_WITH(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_LoadConstUshr:
    LOCAL_WITH(a >> (b & 31));
L_LoadConstMul:
    LOCAL_WITH(a * b);
#undef LOCAL_WITH
// A constant, then an int operation on the value below it: the top slot rewritten.
#define TOP_WITH(expr)                                    \
    do {                                                  \
        const std::uint32_t a = sp->value;                \
        const auto b = static_cast<std::uint32_t>(op->a); \
        storeInt(sp, expr);               \
        op += 2;                                          \
        NEXT();                                           \
    } while (0)
L_ConstOr:
    TOP_WITH(a | b);
L_ConstXor:
    TOP_WITH(a ^ b);
L_ConstShl:
    TOP_WITH(a << (b & 31));
L_ConstShr:
    TOP_WITH(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_ConstUshr:
    TOP_WITH(a >> (b & 31));
L_ConstMul:
    TOP_WITH(a * b);
L_ConstDiv:  // the constant is neither 0 nor -1
    TOP_WITH(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) / static_cast<std::int32_t>(b)));
L_ConstRem:
    TOP_WITH(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) % static_cast<std::int32_t>(b)));
#undef TOP_WITH
L_LoadDupIntElement : {  // aload, iload, dup2, iaload: the array and index stay for the store
    const VmSlot array = FIRST_REF();
    const std::uint32_t index = lv[op[1].a].value;
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(index), array), 4);
    PUSH(array);
    PUSH_INT(index);
    PUSH_INT(v);
    op += 4;
    NEXT();
}
// The fused comparisons at a loop's head, from the head's operation h: the next operation.
// The head's first local is read by firstOf: from the local, or the value the caller holds.
// test decides the branch: by the head's mask, or, for the usual loop's test (leave once the
// local is not below its bound: the mask of if_icmpge) and for i <= n (if_icmpgt), by that
// one compare.
#define MASK_TEST [](const Op* head, std::int32_t a, std::int32_t b) { return ((head->b >> ((a >= b) + (a > b))) & 1) != 0; }
#define GE_TEST [](const Op*, std::int32_t a, std::int32_t b) { return a >= b; }
#define GT_TEST [](const Op*, std::int32_t a, std::int32_t b) { return a > b; }
#define CONST_HEAD_OF(h, firstOf, test)                             \
    [&](const Op* head, auto first, auto taken) {                   \
        const auto a = static_cast<std::int32_t>(first(head));      \
        const std::int32_t k = head[1].a;                           \
        return taken(head, a, k) ? AT(head[2].a) : head + 3;      \
    }(h, firstOf, test)
#define LOCALS_HEAD_OF(h, firstOf, test)                               \
    [&](const Op* head, auto first, auto taken) {                      \
        const auto a = static_cast<std::int32_t>(first(head));         \
        const auto b = static_cast<std::int32_t>(lv[head[1].a].value); \
        return taken(head, a, b) ? AT(head[2].a) : head + 3;         \
    }(h, firstOf, test)
#define LENGTH_HEAD_OF(h, firstOf, test)                                                      \
    [&](const Op* head, auto first, auto taken) {                                             \
        std::uint64_t word;                                                                   \
        std::memcpy(&word, lv + head[1].a, sizeof word);                                      \
        if (word != lengthSlot.word) {                                                        \
            VmSlot s;                                                                         \
            std::memcpy(&s, &word, sizeof s);                                                 \
            if ((head->b & 8) && s.type == kSlotPrimitive) stop(ctx, "aload of a primitive"); \
            /* an empty slot reads as null */                                                 \
            if (s.type == kSlotEmpty || !s.value) stop(ctx, "null array");                    \
            lengthSlot.length = static_cast<std::int32_t>(s.aux >> kElementShift[s.type & 15]); \
            /* only an array passes both checks whatever the flag */                          \
            lengthSlot.word = s.type >= kSlotRefArray && s.type <= kSlotLongArray ? word : 0; \
        }                                                                                     \
        const auto a = static_cast<std::int32_t>(first(head));                                \
        return taken(head, a, lengthSlot.length) ? AT(head[3].a) : head + 4;                  \
    }(h, firstOf, test)
#define READ_FIRST [&](const Op* head) { return lv[head->a].value; }
#define CONST_HEAD(h, test) CONST_HEAD_OF(h, READ_FIRST, test)
#define LOCALS_HEAD(h, test) LOCALS_HEAD_OF(h, READ_FIRST, test)
#define LENGTH_HEAD(h, test) LENGTH_HEAD_OF(h, READ_FIRST, test)
L_LoadLengthBranch:  // iload, aload, arraylength, if_icmp<cond>
    op = LENGTH_HEAD(op, MASK_TEST);
    NEXT();
L_LoadLengthBranchGe:
    op = LENGTH_HEAD(op, GE_TEST);
    NEXT();
L_LoadLengthBranchGt:
    op = LENGTH_HEAD(op, GT_TEST);
    NEXT();
#define LOOP_INCREMENT()                                                                   \
    do {                                                                                   \
        VmSlot& local = lv[op->a];                                                         \
        storeInt(&local, local.value + static_cast<std::uint32_t>(op->b)); \
    } while (0)
// iinc, goto a head of iload, a constant, if_icmp<cond>; of iload, iload, if_icmp<cond>;
// of iload, aload, arraylength, if_icmp<cond>.
#define INCREMENT_LOOP(HEAD, test)     \
    do {                               \
        LOOP_INCREMENT();              \
        op = HEAD(AT(op[1].a), test); \
        NEXT();                        \
    } while (0)
L_IIncLoopConst:
    INCREMENT_LOOP(CONST_HEAD, MASK_TEST);
L_IIncLoop2:
    INCREMENT_LOOP(LOCALS_HEAD, MASK_TEST);
L_IIncLoopLength:
    INCREMENT_LOOP(LENGTH_HEAD, MASK_TEST);
L_IIncLoopConstGe:
    INCREMENT_LOOP(CONST_HEAD, GE_TEST);
L_IIncLoop2Ge:
    INCREMENT_LOOP(LOCALS_HEAD, GE_TEST);
L_IIncLoopLengthGe:
    INCREMENT_LOOP(LENGTH_HEAD, GE_TEST);
L_IIncLoopConstGt:
    INCREMENT_LOOP(CONST_HEAD, GT_TEST);
L_IIncLoop2Gt:
    INCREMENT_LOOP(LOCALS_HEAD, GT_TEST);
L_IIncLoopLengthGt:
    INCREMENT_LOOP(LENGTH_HEAD, GT_TEST);
#undef INCREMENT_LOOP
// The same where the head compares the incremented local.
#define SELF_INCREMENT(HEAD, test)                                                       \
    do {                                                                                 \
        const std::uint32_t value = lv[op->a].value + static_cast<std::uint32_t>(op->b); \
        storeInt(lv + op->a, value);                                                     \
        op = HEAD(AT(op[1].a), [value](const Op*) { return value; }, test);            \
        NEXT();                                                                          \
    } while (0)
// A store, then the back edge's own handler (the operation after the store).
#define THEN_BACK_EDGE(store, length, edge) \
    do {                                    \
        store;                              \
        op += (length);                     \
        goto edge;                          \
    } while (0)
#define STORE_LOCAL storeInt(lv + op->a, POP().value)
#define STORE_INT_ELEMENT                                     \
    do {                                                      \
        const std::uint32_t v = POP().value;                  \
        const std::int32_t index = POP_INT();                 \
        std::memcpy(arrayAt(4, index, POP()), &v, 4);         \
    } while (0)
#define ADD_STORE                                  \
    do {                                           \
        const std::uint32_t b = sp[0].value;       \
        const std::uint32_t a = sp[1].value;       \
        sp += 2;                                   \
        storeInt(lv + op[1].a, a + b);             \
    } while (0)
#define COPY_LOCAL storeInt(lv + op[1].a, lv[op->a].value)
#define BACK_EDGES(suffix)                                                                           \
    L_StoreLoopConstSelf##suffix : THEN_BACK_EDGE(STORE_LOCAL, 1, L_IIncLoopConstSelf##suffix);        \
    L_StoreLoop2Self##suffix : THEN_BACK_EDGE(STORE_LOCAL, 1, L_IIncLoop2Self##suffix);                \
    L_StoreLoopLengthSelf##suffix : THEN_BACK_EDGE(STORE_LOCAL, 1, L_IIncLoopLengthSelf##suffix);      \
    L_IntArrayStoreLoopConstSelf##suffix : THEN_BACK_EDGE(STORE_INT_ELEMENT, 1, L_IIncLoopConstSelf##suffix);   \
    L_IntArrayStoreLoop2Self##suffix : THEN_BACK_EDGE(STORE_INT_ELEMENT, 1, L_IIncLoop2Self##suffix);           \
    L_IntArrayStoreLoopLengthSelf##suffix : THEN_BACK_EDGE(STORE_INT_ELEMENT, 1, L_IIncLoopLengthSelf##suffix); \
    L_IAddStoreLoopConstSelf##suffix : THEN_BACK_EDGE(ADD_STORE, 2, L_IIncLoopConstSelf##suffix);      \
    L_IAddStoreLoop2Self##suffix : THEN_BACK_EDGE(ADD_STORE, 2, L_IIncLoop2Self##suffix);              \
    L_IAddStoreLoopLengthSelf##suffix : THEN_BACK_EDGE(ADD_STORE, 2, L_IIncLoopLengthSelf##suffix);    \
    L_LoadStoreLoopConstSelf##suffix : THEN_BACK_EDGE(COPY_LOCAL, 2, L_IIncLoopConstSelf##suffix);     \
    L_LoadStoreLoop2Self##suffix : THEN_BACK_EDGE(COPY_LOCAL, 2, L_IIncLoop2Self##suffix);             \
    L_LoadStoreLoopLengthSelf##suffix : THEN_BACK_EDGE(COPY_LOCAL, 2, L_IIncLoopLengthSelf##suffix)
    BACK_EDGES();
    BACK_EDGES(Ge);
    BACK_EDGES(Gt);
#undef BACK_EDGES
#undef THEN_BACK_EDGE
#undef STORE_LOCAL
#undef STORE_INT_ELEMENT
#undef ADD_STORE
#undef COPY_LOCAL
L_IIncLoopConstSelf:
    SELF_INCREMENT(CONST_HEAD_OF, MASK_TEST);
L_IIncLoop2Self:
    SELF_INCREMENT(LOCALS_HEAD_OF, MASK_TEST);
L_IIncLoopLengthSelf:
    SELF_INCREMENT(LENGTH_HEAD_OF, MASK_TEST);
L_IIncLoopConstSelfGe:
    SELF_INCREMENT(CONST_HEAD_OF, GE_TEST);
L_IIncLoop2SelfGe:
    SELF_INCREMENT(LOCALS_HEAD_OF, GE_TEST);
L_IIncLoopLengthSelfGe:
    SELF_INCREMENT(LENGTH_HEAD_OF, GE_TEST);
L_IIncLoopConstSelfGt:
    SELF_INCREMENT(CONST_HEAD_OF, GT_TEST);
L_IIncLoop2SelfGt:
    SELF_INCREMENT(LOCALS_HEAD_OF, GT_TEST);
L_IIncLoopLengthSelfGt:
    SELF_INCREMENT(LENGTH_HEAD_OF, GT_TEST);
#undef SELF_INCREMENT
L_GotoLoopConst:
    op = CONST_HEAD(AT(op->a), MASK_TEST);
    NEXT();
L_GotoLoop2:
    op = LOCALS_HEAD(AT(op->a), MASK_TEST);
    NEXT();
L_GotoLoopConstGe:
    op = CONST_HEAD(AT(op->a), GE_TEST);
    NEXT();
L_GotoLoop2Ge:
    op = LOCALS_HEAD(AT(op->a), GE_TEST);
    NEXT();
L_GotoLoopConstGt:
    op = CONST_HEAD(AT(op->a), GT_TEST);
    NEXT();
L_GotoLoop2Gt:
    op = LOCALS_HEAD(AT(op->a), GT_TEST);
    NEXT();
#undef LOOP_INCREMENT
#undef CONST_HEAD
#undef LOCALS_HEAD
#undef LENGTH_HEAD
#undef CONST_HEAD_OF
#undef LOCALS_HEAD_OF
#undef LENGTH_HEAD_OF
#undef READ_FIRST
#undef MASK_TEST
#undef GE_TEST
#undef GT_TEST
L_LoadGridElement : {  // aload, iload, aaload, iload, iaload or faload: t[i][j]
    const VmSlot table = FIRST_REF();
    const VmSlot row = rowAt(static_cast<std::int32_t>(lv[op[1].a].value), table);
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[3].a].value), row), 4);
    PUSH_INT(v);
    op += 5;
    NEXT();
}
L_LoadGridAt : {  // t[i + r][j + c]
    const VmSlot table = FIRST_REF();
    const VmSlot row =
        rowAt(static_cast<std::int32_t>(lv[op[1].a].value + static_cast<std::uint32_t>(op[1].b)), table);
    std::uint32_t v;
    std::memcpy(
        &v,
        arrayAt(4, static_cast<std::int32_t>(lv[op[2].a].value + static_cast<std::uint32_t>(op[2].b)), row),
        4);
    PUSH_INT(v);
    op += op[3].a;
    NEXT();
}
L_LoadMaskedElement : {  // aload, iload, a constant, iand, iaload or faload
    const VmSlot array = FIRST_REF();
    const auto index = static_cast<std::int32_t>(lv[op[1].a].value & static_cast<std::uint32_t>(op[2].a));
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, index, array), 4);
    PUSH_INT(v);
    op += 5;
    NEXT();
}
L_LoadByteElementAnd : {  // aload, iload, baload, a constant, iand
    const VmSlot array = FIRST_REF();
    const std::uint8_t b = *arrayAt(1, static_cast<std::int32_t>(lv[op[1].a].value), array);
    const std::uint32_t v =
        array.type == kSlotBoolArray ? (b & 1u) : static_cast<std::uint32_t>(static_cast<std::int8_t>(b));
    PUSH_INT(v & static_cast<std::uint32_t>(op[3].a));
    op += 5;
    NEXT();
}
L_LoadRowIndex : {  // aload, iload, aaload, iload: a row and an index into it, for a store
    const VmSlot table = FIRST_REF();
    PUSH(rowAt(static_cast<std::int32_t>(lv[op[1].a].value), table));
    PUSH_INT(lv[op[3].a].value);
    op += 4;
    NEXT();
}
L_LoadRow : {  // aload, iload, aaload
    const VmSlot table = FIRST_REF();
    PUSH(rowAt(static_cast<std::int32_t>(lv[op[1].a].value), table));
    op += 3;
    NEXT();
}
L_RowElement : {  // aaload, iload, iaload or faload
    const std::int32_t index = POP_INT();
    const VmSlot row = rowAt(index, POP());
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[1].a].value), row), 4);
    PUSH_INT(v);
    op += 3;
    NEXT();
}
L_RowLoad : {  // aaload, iload
    const std::int32_t index = POP_INT();
    const VmSlot row = rowAt(index, POP());
    PUSH(row);
    PUSH_INT(lv[op[1].a].value);
    op += 2;
    NEXT();
}
L_LoadByteElement : {  // aload, iload, baload
    const VmSlot array = FIRST_REF();
    const std::uint8_t b = *arrayAt(1, static_cast<std::int32_t>(lv[op[1].a].value), array);
    PUSH_INT(array.type == kSlotBoolArray ? (b & 1) : static_cast<std::int8_t>(b));
    op += 3;
    NEXT();
}
L_LoadCharElement : {  // aload, iload, caload
    const VmSlot array = FIRST_REF();
    std::uint16_t v;
    std::memcpy(&v, arrayAt(2, static_cast<std::int32_t>(lv[op[1].a].value), array), 2);
    PUSH_INT(static_cast<std::int32_t>(v));
    op += 3;
    NEXT();
}
L_StoreConstByte : {  // aload, iload, a constant, bastore
    const VmSlot array = FIRST_REF();
    const auto v = static_cast<std::uint32_t>(op[2].a);
    *arrayAt(1, static_cast<std::int32_t>(lv[op[1].a].value), array) =
        static_cast<std::uint8_t>(array.type == kSlotBoolArray ? v & 1 : v);
    op += 4;
    NEXT();
}
L_StoreConstInt : {  // aload, iload, a constant, iastore or fastore
    const VmSlot array = FIRST_REF();
    const auto v = static_cast<std::uint32_t>(op[2].a);
    std::memcpy(arrayAt(4, static_cast<std::int32_t>(lv[op[1].a].value), array), &v, 4);
    op += 4;
    NEXT();
}
L_LoadConstElement : {  // aload_n, a constant index, iaload or faload
    const VmSlot array = FIRST_REF();
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, op[1].a, array), 4);
    PUSH_INT(v);
    op += 3;
    NEXT();
}
// fload or a float constant, then a float operation: the top slot becomes top <op> second,
// second being the bits of the local or of the constant.
#define FLOAT_WITH(second, expr)                       \
    do {                                               \
        const float a = asFloat(sp->value);            \
        const float b = asFloat(second);               \
        storeFloat(sp, (expr)); \
        op += 2;                                       \
        NEXT();                                        \
    } while (0)
// fload and a float operation twice: (top <op> first local) <op> second local.
#define FLOAT_PAIR(expr1, expr2)                         \
    do {                                                 \
        const float top = asFloat(sp->value);            \
        const float first = asFloat(lv[op->a].value);    \
        const float second = asFloat(lv[op[2].a].value); \
        const float between = (expr1);                   \
        storeFloat(sp, (expr2));                         \
        op += 4;                                         \
        NEXT();                                          \
    } while (0)
L_LoadFAddLoadFAdd:
    FLOAT_PAIR(top + first, between + second);
L_LoadFAddLoadFSub:
    FLOAT_PAIR(top + first, between - second);
L_LoadFAddLoadFMul:
    FLOAT_PAIR(top + first, between * second);
L_LoadFAddLoadFDiv:
    FLOAT_PAIR(top + first, between / second);
L_LoadFSubLoadFAdd:
    FLOAT_PAIR(top - first, between + second);
L_LoadFSubLoadFSub:
    FLOAT_PAIR(top - first, between - second);
L_LoadFSubLoadFMul:
    FLOAT_PAIR(top - first, between * second);
L_LoadFSubLoadFDiv:
    FLOAT_PAIR(top - first, between / second);
L_LoadFMulLoadFAdd:
    FLOAT_PAIR(top * first, between + second);
L_LoadFMulLoadFSub:
    FLOAT_PAIR(top * first, between - second);
L_LoadFMulLoadFMul:
    FLOAT_PAIR(top * first, between * second);
L_LoadFMulLoadFDiv:
    FLOAT_PAIR(top * first, between / second);
L_LoadFDivLoadFAdd:
    FLOAT_PAIR(top / first, between + second);
L_LoadFDivLoadFSub:
    FLOAT_PAIR(top / first, between - second);
L_LoadFDivLoadFMul:
    FLOAT_PAIR(top / first, between * second);
L_LoadFDivLoadFDiv:
    FLOAT_PAIR(top / first, between / second);
#undef FLOAT_PAIR
#define LOCAL_BITS lv[op->a].value
#define CONST_BITS static_cast<std::uint32_t>(op->a)
L_LoadFAdd:
    FLOAT_WITH(LOCAL_BITS, a + b);
L_LoadFSub:
    FLOAT_WITH(LOCAL_BITS, a - b);
L_LoadFMul:
    FLOAT_WITH(LOCAL_BITS, a * b);
L_LoadFDiv:
    FLOAT_WITH(LOCAL_BITS, a / b);
// iload, i2f, a float operation: the top <op> the int local as a float.
#define FLOAT_WITH_INT(expr)                           \
    do {                                               \
        const float a = asFloat(sp->value);            \
        const float b = static_cast<float>(static_cast<std::int32_t>(lv[op->a].value)); \
        storeFloat(sp, (expr));                        \
        op += 3;                                       \
        NEXT();                                        \
    } while (0)
L_LoadI2FAdd:
    FLOAT_WITH_INT(a + b);
L_LoadI2FSub:
    FLOAT_WITH_INT(a - b);
L_LoadI2FMul:
    FLOAT_WITH_INT(a * b);
L_LoadI2FDiv:
    FLOAT_WITH_INT(a / b);
#undef FLOAT_WITH_INT
L_ConstFAdd:
    FLOAT_WITH(CONST_BITS, a + b);
L_ConstFSub:
    FLOAT_WITH(CONST_BITS, a - b);
L_ConstFMul:
    FLOAT_WITH(CONST_BITS, a * b);
L_ConstFDiv:
    FLOAT_WITH(CONST_BITS, a / b);
#undef LOCAL_BITS
#undef CONST_BITS
#undef FLOAT_WITH
// An operation whose result goes straight into a local (istore or fstore).
#define INT_STORE(expr)                               \
    do {                                              \
        const std::uint32_t b = sp[0].value;          \
        const std::uint32_t a = sp[1].value;          \
        sp += 2;                                      \
        storeInt(lv + op[1].a, expr); \
        op += 2;                                      \
        NEXT();                                       \
    } while (0)
#define FLOAT_STORE(expr)                                        \
    do {                                                         \
        const float b = asFloat(sp[0].value);                    \
        const float a = asFloat(sp[1].value);                    \
        sp += 2;                                                 \
        storeFloat(lv + op[1].a, (expr)); \
        op += 2;                                                 \
        NEXT();                                                  \
    } while (0)
L_IAddStore:
    INT_STORE(a + b);
L_IAndStore:
    INT_STORE(a & b);
L_IOrStore:
    INT_STORE(a | b);
L_IXorStore:
    INT_STORE(a ^ b);
L_IShlStore:
    INT_STORE(a << (b & 31));
L_IShrStore:
    INT_STORE(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_IUshrStore:
    INT_STORE(a >> (b & 31));
L_ISubStore:
    INT_STORE(a - b);
L_IMulStore:
    INT_STORE(a * b);
L_FAddStore:
    FLOAT_STORE(a + b);
L_FSubStore:
    FLOAT_STORE(a - b);
L_FMulStore:
    FLOAT_STORE(a * b);
L_FDivStore:
    FLOAT_STORE(a / b);
#undef INT_STORE
#undef FLOAT_STORE

// iload, then an int operation with the top as its first operand: the top rewritten.
#define TOP_LOCAL(expr)                            \
    do {                                           \
        const std::uint32_t a = sp->value;         \
        const std::uint32_t b = lv[op->a].value;   \
        storeInt(sp, expr);        \
        op += 2;                                   \
        NEXT();                                    \
    } while (0)
L_TopLoadSub:
    TOP_LOCAL(a - b);
L_TopLoadMul:
    TOP_LOCAL(a * b);
L_TopLoadAnd:
    TOP_LOCAL(a & b);
L_TopLoadOr:
    TOP_LOCAL(a | b);
L_TopLoadXor:
    TOP_LOCAL(a ^ b);
L_TopLoadShl:
    TOP_LOCAL(a << (b & 31));
L_TopLoadShr:
    TOP_LOCAL(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_TopLoadUshr:
    TOP_LOCAL(a >> (b & 31));
#undef TOP_LOCAL
#define TOP_LOCAL_DIVIDE(divide)                                                                   \
    do {                                                                                           \
        const auto sa = static_cast<std::int32_t>(sp->value);                                      \
        const auto sb = static_cast<std::int32_t>(lv[op->a].value);                                \
        if (sb == 0) stop(ctx, "integer division by zero");                                        \
        std::uint32_t r;                                                                           \
        if (sb == -1) {                                                                            \
            r = (divide) ? 0u - static_cast<std::uint32_t>(sa) : 0u; /* the most negative stays */ \
        } else {                                                                                   \
            r = static_cast<std::uint32_t>((divide) ? sa / sb : sa % sb);                          \
        }                                                                                          \
        storeInt(sp, r);                                                           \
        op += 2;                                                                                   \
        NEXT();                                                                                    \
    } while (0)
L_TopLoadDiv:
    TOP_LOCAL_DIVIDE(true);
L_TopLoadRem:
    TOP_LOCAL_DIVIDE(false);
#undef TOP_LOCAL_DIVIDE
// iload, if_icmp<cond>: the top against the local, b the condition's mask; then the same
// with a handler for each condition.
#define LOAD_COMPARE(taken)                                        \
    do {                                                           \
        const auto a = static_cast<std::int32_t>(POP().value);     \
        const auto b = static_cast<std::int32_t>(lv[op->a].value); \
        op = (taken) ? AT(op[1].a) : op + 2;                       \
        NEXT();                                                    \
    } while (0)
L_LoadCompare:
    LOAD_COMPARE((op->b >> ((a >= b) + (a > b))) & 1);
#define LOAD_COMPARES(name, cmp) \
    L_LoadCompare##name : LOAD_COMPARE(a cmp b)
    LOAD_COMPARES(Eq, ==);
    LOAD_COMPARES(Ne, !=);
    LOAD_COMPARES(Lt, <);
    LOAD_COMPARES(Ge, >=);
    LOAD_COMPARES(Gt, >);
    LOAD_COMPARES(Le, <=);
#undef LOAD_COMPARES
#undef LOAD_COMPARE
L_LoadI2F:  // iload, i2f
    --sp;
    storeFloat(sp, static_cast<float>(static_cast<std::int32_t>(lv[op->a].value)));
    op += 2;
    NEXT();
L_LoadStore:  // iload or fload, istore or fstore
    storeInt(lv + op[1].a, lv[op->a].value);
    op += 2;
    NEXT();
// iload, iload (or floads), an operation: its result pushed.
#define LOCALS_PUSH(expr)                          \
    do {                                           \
        const std::uint32_t a = lv[op->a].value;   \
        const std::uint32_t b = lv[op[1].a].value; \
        PUSH_INT(expr);                            \
        op += 3;                                   \
        NEXT();                                    \
    } while (0)
#define FLOATS(expr) floatBits(asFloat(a) expr asFloat(b))
L_LocalsAdd:
    LOCALS_PUSH(a + b);
L_LocalsSub:
    LOCALS_PUSH(a - b);
L_LocalsMul:
    LOCALS_PUSH(a * b);
L_LocalsAnd:
    LOCALS_PUSH(a & b);
L_LocalsOr:
    LOCALS_PUSH(a | b);
L_LocalsXor:
    LOCALS_PUSH(a ^ b);
L_LocalsShl:
    LOCALS_PUSH(a << (b & 31));
L_LocalsShr:
    LOCALS_PUSH(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_LocalsUshr:
    LOCALS_PUSH(a >> (b & 31));
#undef LOCALS_PUSH
#define LOCALS_FLOAT_PUSH(expr)                         \
    do {                                                \
        const float a = asFloat(lv[op->a].value);       \
        const float b = asFloat(lv[op[1].a].value);     \
        --sp;                                           \
        storeFloat(sp, expr);                           \
        op += 3;                                        \
        NEXT();                                         \
    } while (0)
L_LocalsFAdd:
    LOCALS_FLOAT_PUSH(a + b);
L_LocalsFSub:
    LOCALS_FLOAT_PUSH(a - b);
L_LocalsFMul:
    LOCALS_FLOAT_PUSH(a * b);
L_LocalsFDiv:
    LOCALS_FLOAT_PUSH(a / b);
#undef LOCALS_FLOAT_PUSH
// iload, iload (or floads), an operation, istore or fstore.
#define LOCALS_STORE(expr)                            \
    do {                                              \
        const std::uint32_t a = lv[op->a].value;      \
        const std::uint32_t b = lv[op[1].a].value;    \
        storeInt(lv + op[3].a, expr); \
        op += 4;                                      \
        NEXT();                                       \
    } while (0)
L_Load2AndStore:
    LOCALS_STORE(a & b);
L_Load2OrStore:
    LOCALS_STORE(a | b);
L_Load2XorStore:
    LOCALS_STORE(a ^ b);
#undef LOCALS_STORE
#define LOCALS_FLOAT_STORE(expr)                        \
    do {                                                \
        const float a = asFloat(lv[op->a].value);       \
        const float b = asFloat(lv[op[1].a].value);     \
        storeFloat(lv + op[3].a, expr);                 \
        op += 4;                                        \
        NEXT();                                         \
    } while (0)
L_Load2FAddStore:
    LOCALS_FLOAT_STORE(a + b);
L_Load2FSubStore:
    LOCALS_FLOAT_STORE(a - b);
L_Load2FMulStore:
    LOCALS_FLOAT_STORE(a * b);
L_Load2FDivStore:
    LOCALS_FLOAT_STORE(a / b);
#undef LOCALS_FLOAT_STORE
// iload, a constant (in b), an int operation, istore.
#define LOCAL_CONST_STORE(expr)                       \
    do {                                              \
        const std::uint32_t a = lv[op->a].value;      \
        const auto b = static_cast<std::uint32_t>(op->b); \
        storeInt(lv + op[3].a, expr); \
        op += 4;                                      \
        NEXT();                                       \
    } while (0)
L_LoadConstAddStore:
    LOCAL_CONST_STORE(a + b);
L_LoadConstMulStore:
    LOCAL_CONST_STORE(a * b);
L_LoadConstAndStore:
    LOCAL_CONST_STORE(a & b);
L_LoadConstOrStore:
    LOCAL_CONST_STORE(a | b);
L_LoadConstXorStore:
    LOCAL_CONST_STORE(a ^ b);
L_LoadConstShlStore:
    LOCAL_CONST_STORE(a << (b & 31));
L_LoadConstShrStore:
    LOCAL_CONST_STORE(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_LoadConstUshrStore:
    LOCAL_CONST_STORE(a >> (b & 31));
#undef LOCAL_CONST_STORE
// A constant, an int operation on the top, istore: the top popped into the local.
#define TOP_CONST_STORE(expr)                         \
    do {                                              \
        const std::uint32_t a = POP().value;          \
        const auto b = static_cast<std::uint32_t>(op->a); \
        storeInt(lv + op[2].a, expr); \
        op += 3;                                      \
        NEXT();                                       \
    } while (0)
L_ConstAddStore:
    TOP_CONST_STORE(a + b);
L_ConstMulStore:
    TOP_CONST_STORE(a * b);
L_ConstAndStore:
    TOP_CONST_STORE(a & b);
L_ConstOrStore:
    TOP_CONST_STORE(a | b);
L_ConstXorStore:
    TOP_CONST_STORE(a ^ b);
L_ConstShlStore:
    TOP_CONST_STORE(a << (b & 31));
L_ConstShrStore:
    TOP_CONST_STORE(static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31)));
L_ConstUshrStore:
    TOP_CONST_STORE(a >> (b & 31));
#undef TOP_CONST_STORE
// fload, a float operation on the top, fstore: the top popped into the local.
#define TOP_FLOAT_STORE(expr)                         \
    do {                                              \
        const float a = asFloat(POP().value);         \
        const float b = asFloat(lv[op->a].value);     \
        storeFloat(lv + op[2].a, expr);               \
        op += 3;                                      \
        NEXT();                                       \
    } while (0)
L_LoadFAddStore:
    TOP_FLOAT_STORE(a + b);
L_LoadFSubStore:
    TOP_FLOAT_STORE(a - b);
L_LoadFMulStore:
    TOP_FLOAT_STORE(a * b);
L_LoadFDivStore:
    TOP_FLOAT_STORE(a / b);
#undef TOP_FLOAT_STORE
// A float constant, fload, a float operation: constant <op> local pushed.
#define CONST_LOCAL_FLOAT(expr)                       \
    do {                                              \
        const float a = asFloat(static_cast<std::uint32_t>(op->a)); \
        const float b = asFloat(lv[op[1].a].value);   \
        --sp;                                         \
        storeFloat(sp, expr);                         \
        op += 3;                                      \
        NEXT();                                       \
    } while (0)
L_ConstLoadFAdd:
    CONST_LOCAL_FLOAT(a + b);
L_ConstLoadFSub:
    CONST_LOCAL_FLOAT(a - b);
L_ConstLoadFMul:
    CONST_LOCAL_FLOAT(a * b);
L_ConstLoadFDiv:
    CONST_LOCAL_FLOAT(a / b);
#undef CONST_LOCAL_FLOAT
#undef FLOATS
L_StoreConstJump : {  // a constant, goto a store: the store done, then what follows it
    const Op* store = AT(op[1].a);
    storeInt(lv + store->a, static_cast<std::uint32_t>(op->a));
    op = store + 1;
    NEXT();
}
// The order of two floats for a fused comparison's mask: NaN's from bits 3-4 of b.
#define FLOAT_ORDER(a, b) ((a) == (a) && (b) == (b) ? ((a) >= (b)) + ((a) > (b)) : op->b >> 3)
L_ConstFBranch : {  // a float constant, fcmpl or fcmpg, if<cond>: the top against the constant
    const float a = asFloat(POP().value);
    const float b = asFloat(static_cast<std::uint32_t>(op->a));
    const int order = FLOAT_ORDER(a, b);
    op = (op->b >> order) & 1 ? AT(op[2].a) : op + 3;
    NEXT();
}
L_FBranch : {  // fcmpl or fcmpg, if<cond>
    const float b = asFloat(POP().value);
    const float a = asFloat(POP().value);
    const int order = FLOAT_ORDER(a, b);
    op = (op->b >> order) & 1 ? AT(op[1].a) : op + 2;
    NEXT();
}
#undef FLOAT_ORDER

L_StaticElement : {  // getstatic, iload, iaload or faload
    const VmSlot array = field(op->a).field->staticValue;
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[1].a].value), array), 4);
    PUSH_INT(v);
    op += 3;
    NEXT();
}
L_StaticRow : {  // getstatic, iload, aaload
    const VmSlot table = field(op->a).field->staticValue;
    PUSH(rowAt(static_cast<std::int32_t>(lv[op[1].a].value), table));
    op += 3;
    NEXT();
}
L_StaticGridElement : {  // getstatic, iload, aaload, iload, iaload or faload
    const VmSlot table = field(op->a).field->staticValue;
    const VmSlot row = rowAt(static_cast<std::int32_t>(lv[op[1].a].value), table);
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[3].a].value), row), 4);
    PUSH_INT(v);
    op += 5;
    NEXT();
}
L_LoadIntElementStore : {  // aload, iload, iaload or faload, istore or fstore
    const VmSlot array = FIRST_REF();
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[1].a].value), array), 4);
    storeInt(lv + op[3].a, v);
    op += 4;
    NEXT();
}
L_ElementOfElement : {  // iaload, iaload (or faload): the first element indexes the second array
    const std::int32_t index = POP_INT();
    std::uint32_t inner;
    std::memcpy(&inner, arrayAt(4, index, POP()), 4);
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(inner), sp[0]), 4);
    storeInt(sp, v);
    op += 2;
    NEXT();
}
L_IntArrayLoadStore : {  // iaload or faload, istore or fstore
    const std::int32_t index = POP_INT();
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, index, POP()), 4);
    storeInt(lv + op[1].a, v);
    op += 2;
    NEXT();
}

L_LoadRefLoadInc : {  // aload, iload, iinc
    const VmSlot ref = FIRST_REF();
    PUSH(ref);
    PUSH_INT(lv[op[1].a].value);
    VmSlot& local = lv[op[2].a];
    storeInt(&local, local.value + static_cast<std::uint32_t>(op[2].b));
    op += 3;
    NEXT();
}
L_LoadConstAndBranch : {  // iload, a constant, iand, if<cond>
    const std::uint32_t v = lv[op->a].value & static_cast<std::uint32_t>(op[1].a);
    const int order = (static_cast<std::int32_t>(v) >= 0) + (static_cast<std::int32_t>(v) > 0);
    op = (op->b >> order) & 1 ? AT(op[3].a) : op + 4;
    NEXT();
}
L_LoadConstAndChoice : {  // iload, a constant, iand, if<cond>, a constant, goto, a constant, the store
    const std::uint32_t v = lv[op->a].value & static_cast<std::uint32_t>(op[1].a);
    const int order = (static_cast<std::int32_t>(v) >= 0) + (static_cast<std::int32_t>(v) > 0);
    storeInt(lv + op[7].a, static_cast<std::uint32_t>((op->b >> order) & 1 ? op[6].a : op[4].a));
    op += 8;
    NEXT();
}
L_ConstAndChoice : {  // a constant, iand, if<cond>, a constant, goto, a constant, the store
    const std::uint32_t v = POP().value & static_cast<std::uint32_t>(op->a);
    const int order = (static_cast<std::int32_t>(v) >= 0) + (static_cast<std::int32_t>(v) > 0);
    storeInt(lv + op[6].a, static_cast<std::uint32_t>((op->b >> order) & 1 ? op[5].a : op[3].a));
    op += 7;
    NEXT();
}
// The four masked tests above where the condition is == 0 or != 0: the bits' test itself.
L_LoadConstAndBranchEq:
    op = (lv[op->a].value & static_cast<std::uint32_t>(op[1].a)) == 0 ? AT(op[3].a) : op + 4;
    NEXT();
L_LoadConstAndBranchNe:
    op = (lv[op->a].value & static_cast<std::uint32_t>(op[1].a)) != 0 ? AT(op[3].a) : op + 4;
    NEXT();
L_LoadConstAndChoiceEq : {
    const bool taken = (lv[op->a].value & static_cast<std::uint32_t>(op[1].a)) == 0;
    storeInt(lv + op[7].a, static_cast<std::uint32_t>(taken ? op[6].a : op[4].a));
    op += 8;
    NEXT();
}
L_LoadConstAndChoiceNe : {
    const bool taken = (lv[op->a].value & static_cast<std::uint32_t>(op[1].a)) != 0;
    storeInt(lv + op[7].a, static_cast<std::uint32_t>(taken ? op[6].a : op[4].a));
    op += 8;
    NEXT();
}
L_ConstAndChoiceEq : {
    const bool taken = (POP().value & static_cast<std::uint32_t>(op->a)) == 0;
    storeInt(lv + op[6].a, static_cast<std::uint32_t>(taken ? op[5].a : op[3].a));
    op += 7;
    NEXT();
}
L_ConstAndChoiceNe : {
    const bool taken = (POP().value & static_cast<std::uint32_t>(op->a)) != 0;
    storeInt(lv + op[6].a, static_cast<std::uint32_t>(taken ? op[5].a : op[3].a));
    op += 7;
    NEXT();
}
L_ConstAndBranchEq : {
    const bool taken = (POP().value & static_cast<std::uint32_t>(op->a)) == 0;
    op = taken ? AT(op[2].a) : op + 3;
    NEXT();
}
L_ConstAndBranchNe : {
    const bool taken = (POP().value & static_cast<std::uint32_t>(op->a)) != 0;
    op = taken ? AT(op[2].a) : op + 3;
    NEXT();
}
L_ConstAndBranch : {  // a constant, iand, if<cond>
    const std::uint32_t v = POP().value & static_cast<std::uint32_t>(op->a);
    const int order = (static_cast<std::int32_t>(v) >= 0) + (static_cast<std::int32_t>(v) > 0);
    op = (op->b >> order) & 1 ? AT(op[2].a) : op + 3;
    NEXT();
}
L_LoadOffsetChar : {  // aload, iload, a constant, iadd or isub, caload
    const VmSlot array = FIRST_REF();
    const auto index = static_cast<std::int32_t>(lv[op[1].a].value + static_cast<std::uint32_t>(op[2].a));
    std::uint16_t v;
    std::memcpy(&v, arrayAt(2, index, array), 2);
    PUSH_INT(static_cast<std::int32_t>(v));
    op += 5;
    NEXT();
}
L_NarrowByteStore : {  // i2b, bastore
    const std::uint32_t v = POP().value;
    const std::int32_t index = POP_INT();
    const VmSlot array = POP();
    *arrayAt(1, index, array) = static_cast<std::uint8_t>(array.type == kSlotBoolArray ? v & 1 : v);
    op += 2;
    NEXT();
}
L_NarrowShortStore : {  // i2c or i2s, castore or sastore
    const auto v = static_cast<std::uint16_t>(POP().value);
    const std::int32_t index = POP_INT();
    std::memcpy(arrayAt(2, index, POP()), &v, 2);
    op += 2;
    NEXT();
}

// A signed test of a and b by a comparison's mask (b the mask's operand), and the same form
// with a handler for each condition: one compare.
#define BY_MASK(mask) (((mask) >> ((a >= b) + (a > b))) & 1)
#define CONDITIONS(name, FORM, width, type)               \
    L_##name##Eq : FORM(width, type, a == b);             \
    L_##name##Ne : FORM(width, type, a != b);             \
    L_##name##Lt : FORM(width, type, a < b);              \
    L_##name##Ge : FORM(width, type, a >= b);             \
    L_##name##Gt : FORM(width, type, a > b);              \
    L_##name##Le : FORM(width, type, a <= b)
// iaload or caload, then if_icmp<cond>: the value below the array against the element.
#define ELEMENT_COMPARE(width, type, taken)                               \
    do {                                                                  \
        const std::int32_t index = POP_INT();                             \
        type element;                                                     \
        std::memcpy(&element, arrayAt(width, index, POP()), width);       \
        const auto a = static_cast<std::int32_t>(POP().value);            \
        const auto b = static_cast<std::int32_t>(element);                \
        op = (taken) ? AT(op[1].a) : op + 2;                              \
        NEXT();                                                           \
    } while (0)
L_IntElementCompare:
    ELEMENT_COMPARE(4, std::uint32_t, BY_MASK(op->b));
L_CharElementCompare:
    ELEMENT_COMPARE(2, std::uint16_t, BY_MASK(op->b));
    CONDITIONS(IntElementCompare, ELEMENT_COMPARE, 4, std::uint32_t);
    CONDITIONS(CharElementCompare, ELEMENT_COMPARE, 2, std::uint16_t);
#undef ELEMENT_COMPARE
L_LoadElementIAdd : {  // iload, aload, iload, iaload, iadd
    const VmSlot array = op->b ? strictReference(ctx, lv[op[1].a]) : asReference(lv[op[1].a]);
    std::uint32_t v;
    std::memcpy(&v, arrayAt(4, static_cast<std::int32_t>(lv[op[2].a].value), array), 4);
    PUSH_INT(lv[op->a].value + v);
    op += 5;
    NEXT();
}

// aload, iload, iaload or caload, if_icmp<cond>: the top against the element.
#define LOAD_ELEMENT_COMPARE(width, type, taken)                                                        \
    do {                                                                                             \
        const VmSlot array = FIRST_REF();                                                            \
        type element;                                                                                \
        std::memcpy(&element, arrayAt(width, static_cast<std::int32_t>(lv[op[1].a].value), array), width); \
        const auto a = static_cast<std::int32_t>(POP().value);                                       \
        const auto b = static_cast<std::int32_t>(element);                                           \
        op = (taken) ? AT(op[3].a) : op + 4;                                                         \
        NEXT();                                                                                      \
    } while (0)
L_LoadIntElementCompare:
    LOAD_ELEMENT_COMPARE(4, std::uint32_t, BY_MASK(op[3].b));
L_LoadCharElementCompare:
    LOAD_ELEMENT_COMPARE(2, std::uint16_t, BY_MASK(op[3].b));
    CONDITIONS(LoadIntElementCompare, LOAD_ELEMENT_COMPARE, 4, std::uint32_t);
    CONDITIONS(LoadCharElementCompare, LOAD_ELEMENT_COMPARE, 2, std::uint16_t);
#undef LOAD_ELEMENT_COMPARE
#undef CONDITIONS
#undef BY_MASK

#undef FIRST_REF
#undef NEXT
#undef AT
#undef STEP
#undef PUSH
#undef PUSH_INT
#undef PUSH_VALUE
#undef POP
#undef POP_INT
#undef POP_WHOLE
#undef BRANCH_IF
#undef INT_BINARY
#undef FLOAT_BINARY
#undef UNARY
}

}  // namespace vireo::lang::java
