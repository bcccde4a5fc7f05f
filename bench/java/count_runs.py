#!/usr/bin/env python3
"""Counts runs of prepared operations over compiled class files, to choose fusions.

usage: count_runs.py CLASSDIR...   (FUSIONS=before: the list the counts replaced;
                                   FUSIONS=previous: the list before the array forms;
                                   FUSIONS=last: the list before the returns, static tests and
                                   float pairs)

Reads every .class file under the folders with `javap -c -p`, maps each instruction to the
operation kind the preparer makes of it, and counts, within straight runs (a branch target
starts a new run, as the preparer requires), every pair and triple of kinds, and how often
each fusion of the preparer's list would fire when applied in its order. Prints the
fusions' counts, then the most common pairs and triples.
"""
import collections
import os
import re
import signal
import subprocess
import sys

KINDS = {
    'aconst_null': 'PushNull', 'bipush': 'PushConst', 'sipush': 'PushConst',
    'iload': 'Load', 'fload': 'Load', 'aload': 'LoadRef',
    'istore': 'Store', 'fstore': 'Store', 'astore': 'StoreRef',
    'iaload': 'IntArrayLoad', 'faload': 'IntArrayLoad', 'aaload': 'RefArrayLoad',
    'baload': 'ByteArrayLoad', 'caload': 'CharArrayLoad', 'saload': 'ShortArrayLoad',
    'iastore': 'IntArrayStore', 'fastore': 'IntArrayStore', 'aastore': 'IntArrayStore',
    'bastore': 'ByteArrayStore', 'castore': 'ShortArrayStore', 'sastore': 'ShortArrayStore',
    'pop': 'Pop', 'pop2': 'Pop2', 'dup': 'Dup', 'dup_x1': 'DupX1', 'dup_x2': 'DupX2',
    'dup2': 'Dup2', 'dup2_x1': 'Dup2X1', 'dup2_x2': 'Dup2X2', 'swap': 'Swap',
    'iadd': 'IAdd', 'isub': 'ISub', 'imul': 'IMul', 'idiv': 'IDiv', 'irem': 'IRem',
    'ishl': 'IShl', 'ishr': 'IShr', 'iushr': 'IUshr', 'iand': 'IAnd', 'ior': 'IOr',
    'ixor': 'IXor', 'fadd': 'FAdd', 'fsub': 'FSub', 'fmul': 'FMul', 'fdiv': 'FDiv',
    'frem': 'FRem', 'ineg': 'INeg', 'fneg': 'FNeg', 'iinc': 'IInc', 'i2f': 'I2F',
    'f2i': 'F2I', 'i2b': 'I2B', 'i2c': 'I2C', 'i2s': 'I2S', 'fcmpl': 'FCmpL', 'fcmpg': 'FCmpG',
    'ifeq': 'IfEq', 'ifne': 'IfNe', 'iflt': 'IfLt', 'ifge': 'IfGe', 'ifgt': 'IfGt',
    'ifle': 'IfLe', 'if_icmpeq': 'IfICmpEq', 'if_icmpne': 'IfICmpNe', 'if_icmplt': 'IfICmpLt',
    'if_icmpge': 'IfICmpGe', 'if_icmpgt': 'IfICmpGt', 'if_icmple': 'IfICmpLe',
    'if_acmpeq': 'IfACmpEq', 'if_acmpne': 'IfACmpNe', 'ifnull': 'IfNull',
    'ifnonnull': 'IfNonNull', 'goto': 'Goto', 'goto_w': 'Goto',
    'tableswitch': 'TableSwitch', 'lookupswitch': 'LookupSwitch',
    'ireturn': 'IReturn', 'freturn': 'IReturn', 'areturn': 'AReturn', 'return': 'Return',
    'getstatic': 'GetStatic', 'putstatic': 'PutStatic', 'getfield': 'GetField',
    'putfield': 'PutField', 'invokevirtual': 'Invoke', 'invokestatic': 'Invoke',
    'invokespecial': 'Invoke', 'new': 'New', 'newarray': 'NewArray', 'anewarray': 'NewArray',
    'arraylength': 'ArrayLength', 'checkcast': 'Nop', 'instanceof': 'InstanceOf',
    'monitorenter': 'MonitorEnter', 'monitorexit': 'MonitorExit', 'nop': 'Nop',
}
# The preparer's fusions, in the order it tries them; a position may take several kinds.
INT_COMPARE = {'IfICmpEq', 'IfICmpNe', 'IfICmpLt', 'IfICmpGe', 'IfICmpGt', 'IfICmpLe'}
ZERO_COMPARE = {'IfEq', 'IfNe', 'IfLt', 'IfGe', 'IfGt', 'IfLe'}
FLOAT_BINARY = {'FAdd', 'FSub', 'FMul', 'FDiv'}
STORING_BINARY = {'IAdd', 'ISub', 'IMul'} | FLOAT_BINARY
# The list before reference loads of any local fused and the array and loop forms were
# added (FUSIONS=previous).
PREVIOUS = [
    ('LoadLoadGetField', ['LoadRefStrict', 'LoadRefStrict', 'GetField']),
    ('LoadConstFBranch', ['Load', 'PushConst', {'FCmpL', 'FCmpG'}, ZERO_COMPARE]),
    ('Load2FBranch', ['Load', 'Load', {'FCmpL', 'FCmpG'}, ZERO_COMPARE]),
    ('Load2Branch', ['Load', 'Load', INT_COMPARE]),
    ('LoadConstElement', ['LoadRefStrict', 'PushConst', 'IntArrayLoad']),
    ('LoadConstBranch', ['Load', 'PushConst', INT_COMPARE]),
    ('LoadFloatOp', ['Load', FLOAT_BINARY]),
    ('ConstFloatOp', ['PushConst', FLOAT_BINARY]),
    ('OpStore', [STORING_BINARY, 'Store']),
    ('LoadIntElement', ['LoadRefStrict', 'Load', 'IntArrayLoad']),
    ('LoadDupGetField', ['LoadRefStrict', 'Dup', 'GetField']),
    ('LoadArrayLength', ['LoadRefStrict', 'ArrayLength']),
    ('LoadRefLoad', ['LoadRefStrict', 'Load']),
    ('ConstAdd', ['PushConst', 'IAdd']),
    ('ConstAnd', ['PushConst', 'IAnd']),
    ('LoadAdd', ['Load', 'IAdd']),
    ('LoadGetField2', ['LoadRefStrict', 'GetField', 'GetField']),
    ('LoadGetField', ['LoadRefStrict', 'GetField']),
    ('Load2', ['Load', 'Load']),
    ('LoadConst', ['Load', 'PushConst']),
    ('IIncGoto', ['IInc', 'Goto']),
]
REF = {'LoadRef', 'LoadRefStrict'}
ADD_SUB = {'IAdd', 'ISub'}
BITS = {'IAnd', 'IOr', 'IXor', 'IShl', 'IShr', 'IUshr'}
ARITHMETIC = {'IAdd', 'ISub', 'IMul', 'IAnd', 'IOr', 'IXor', 'FAdd', 'FSub', 'FMul'}
# (A loop's back edge to a fused comparison at its head, which the preparer then decides in
# the back edge's operation, a goto to a return, which then returns itself, a store before a
# back edge, which jumps to the back edge's handler, and a masked test choosing one of two
# constants for a local, whose arms are branch targets, are not fusions of one straight run
# and are not counted here.)
FUSIONS = [
    ('LoadProductAdd', ['Load', REF, 'Load', 'IntArrayLoad', REF, 'Load', 'IntArrayLoad', {'IMul', 'FMul'},
                        {'IAdd', 'FAdd'}, 'Store']),
    ('StaticConstBranch', ['GetStatic', 'PushConst', INT_COMPARE]),
    ('LoadLoadGetField', ['LoadRefStrict', 'LoadRefStrict', 'GetField']),
    ('LoadConstFBranch', ['Load', 'PushConst', {'FCmpL', 'FCmpG'}, ZERO_COMPARE]),
    ('Load2FBranch', ['Load', 'Load', {'FCmpL', 'FCmpG'}, ZERO_COMPARE]),
    ('Load2OpStore', ['Load', 'Load', {'IAdd', 'ISub', 'IMul'}, 'Store']),
    ('LoadBranch', ['Load', ZERO_COMPARE]),
    ('Load2Branch', ['Load', 'Load', INT_COMPARE]),
    ('LoadConstElement', [REF, 'PushConst', 'IntArrayLoad']),
    ('LoadConstAdd', ['Load', 'PushConst', ADD_SUB]),
    ('LoadConstOp', ['Load', 'PushConst', BITS | {'IMul'}]),
    ('LoadLengthBranch', ['Load', REF, 'ArrayLength', INT_COMPARE]),
    ('LoadConstBranch', ['Load', 'PushConst', INT_COMPARE]),
    ('LoadFloatOp2', ['Load', FLOAT_BINARY, 'Load', FLOAT_BINARY]),
    ('LoadFloatOp', ['Load', FLOAT_BINARY]),
    ('ConstFloatOp', ['PushConst', FLOAT_BINARY]),
    ('OpStore', [STORING_BINARY, 'Store']),
    ('OpToElement', [ARITHMETIC, 'IntArrayStore']),
    ('DupIntElement', ['Dup2', 'IntArrayLoad']),
    ('DupByteElement', ['Dup2', 'ByteArrayLoad']),
    ('BitsStore', [BITS, 'Store']),
    ('LoadGridAt2', [REF, 'Load', 'PushConst', ADD_SUB, 'RefArrayLoad', 'Load', 'PushConst', ADD_SUB,
                     'IntArrayLoad']),
    ('LoadGridAtRow', [REF, 'Load', 'PushConst', ADD_SUB, 'RefArrayLoad', 'Load', 'IntArrayLoad']),
    ('LoadGridAtColumn', [REF, 'Load', 'RefArrayLoad', 'Load', 'PushConst', ADD_SUB, 'IntArrayLoad']),
    ('LoadOffsetElement', [REF, 'Load', 'PushConst', ADD_SUB, {'IntArrayLoad', 'RefArrayLoad', 'ByteArrayLoad'}]),
    ('LoadMaskedElement', [REF, 'Load', 'PushConst', 'IAnd', 'IntArrayLoad']),
    ('LoadByteElementAnd', [REF, 'Load', 'ByteArrayLoad', 'PushConst', 'IAnd']),
    ('LoadByteBranch', [REF, 'Load', 'ByteArrayLoad', {'IfEq', 'IfNe'}]),
    ('LoadRefBranch', [REF, {'IfNull', 'IfNonNull'}]),
    ('LoadGetFieldBranch', [REF, 'GetField', ZERO_COMPARE | {'IfNull', 'IfNonNull'}]),
    ('LoadGridElement', [REF, 'Load', 'RefArrayLoad', 'Load', 'IntArrayLoad']),
    ('LoadRowIndex', [REF, 'Load', 'RefArrayLoad', 'Load']),
    ('LoadRow', [REF, 'Load', 'RefArrayLoad']),
    ('RowElement', ['RefArrayLoad', 'Load', 'IntArrayLoad']),
    ('RowLoad', ['RefArrayLoad', 'Load']),
    ('ElementOp', [REF, 'Load', 'IntArrayLoad', ARITHMETIC]),
    ('LoadIntElement', [REF, 'Load', 'IntArrayLoad']),
    ('LoadDupIntElement', [REF, 'Load', 'Dup2', 'IntArrayLoad']),
    ('LoadByteElement', [REF, 'Load', 'ByteArrayLoad']),
    ('LoadCharElementAdd', [REF, 'Load', 'CharArrayLoad', 'PushConst', ADD_SUB]),
    ('LoadCharElement', [REF, 'Load', 'CharArrayLoad']),
    ('StoreConstByte', [REF, 'Load', 'PushConst', 'ByteArrayStore']),
    ('StoreConstInt', [REF, 'Load', 'PushConst', 'IntArrayStore']),
    ('LoadDupGetField', [REF, 'Dup', 'GetField']),
    ('LoadArrayLength', [REF, 'ArrayLength']),
    ('LoadRefLoad', [REF, 'Load']),
    ('BitOfLocal', ['PushConst', 'Load', 'PushConst', 'IAnd', 'IShl']),
    ('StoreConst', ['PushConst', 'Store']),
    ('ConstAdd', ['PushConst', ADD_SUB]),
    ('ConstAnd', ['PushConst', 'IAnd']),
    ('ConstOp', ['PushConst', {'IOr', 'IXor', 'IShl', 'IShr', 'IUshr', 'IMul', 'IDiv', 'IRem'}]),
    ('LoadAdd', ['Load', 'IAdd']),
    ('LoadGetField2', [REF, 'GetField', 'GetField']),
    ('LoadGetField', [REF, 'GetField']),
    ('Load2', ['Load', 'Load']),
    ('LoadConst', ['Load', 'PushConst']),
    ('LoadI2FOp', ['Load', 'I2F', FLOAT_BINARY]),
    ('LoadF2I', ['Load', 'F2I']),
    ('IIncGoto', ['IInc', 'Goto']),
    ('LoadReturn', ['Load', 'IReturn']),
    ('ConstReturn', ['PushConst', 'IReturn']),
]
LATEST = {'LoadProductAdd', 'LoadI2FOp'}
# The list before the counts were taken, for comparison (FUSIONS=before): in its own order,
# with the four fusions the counts dropped.
DROPPED = {
    'LoadAddPutField': ['Load', 'IAdd', 'PutField'],
    'ConstAndPutField': ['PushConst', 'IAnd', 'PutField'],
    'XorPutField': ['IXor', 'PutField'],
    'GetField2': ['GetField', 'GetField'],
}
PATTERNS = dict(PREVIOUS) | DROPPED
BEFORE = [(name, PATTERNS[name]) for name in [
    'LoadLoadGetField', 'LoadAddPutField', 'ConstAndPutField', 'XorPutField', 'LoadIntElement',
    'LoadDupGetField', 'LoadArrayLength', 'LoadRefLoad', 'GetField2', 'ConstAdd', 'ConstAnd',
    'LoadAdd', 'LoadGetField2', 'LoadGetField', 'Load2', 'LoadConst', 'IIncGoto']]
if os.environ.get('FUSIONS') == 'before':
    FUSIONS = BEFORE
elif os.environ.get('FUSIONS') == 'previous':
    FUSIONS = PREVIOUS
elif os.environ.get('FUSIONS') == 'last':  # the list before the sums of products and the int-to-float operations
    FUSIONS = [f for f in FUSIONS if f[0] not in LATEST]

LINE = re.compile(r'^\s*(\d+): (\w+)(.*)$')
CASE = re.compile(r'^\s*(?:-?\d+|default): (\d+)$')


def kind(op, rest):
    if re.match(r'[if]const_', op):
        return 'PushConst'
    if re.match(r'[if](load|store)_\d', op):
        return 'Load' if 'load' in op else 'Store'
    if re.match(r'aload_\d', op):
        return 'LoadRefStrict'
    if re.match(r'astore_\d', op):
        return 'StoreRef'
    if op in ('ldc', 'ldc_w'):
        return 'PushText' if '// String' in rest else 'PushConst'
    if op == 'invokespecial' and 'java/lang/Object."<init>"' in rest:
        return 'InvokeRoot'
    if op == 'wide':
        inner = rest.split()[0]
        return KINDS.get(inner, 'Other')
    return KINDS.get(op, 'Other:' + op)


def methods(path):
    out = subprocess.run(['javap', '-c', '-p', path], capture_output=True, text=True).stdout
    code = None
    for line in out.splitlines():
        if line.strip() == 'Code:':
            code = []
            continue
        if code is None:
            continue
        m = LINE.match(line)
        if m:
            code.append((int(m.group(1)), m.group(2), m.group(3)))
            continue
        c = CASE.match(line)
        if c:
            code.append((None, 'case', c.group(1)))
            continue
        if line.strip() in ('}', '') or not line.startswith('      '):
            if line.strip() == '}' or (line.strip() and not line.startswith('       ')):
                if code:
                    yield code
                code = None if line.strip() == '}' or not line.startswith(' ') else None


def runs(code):
    targets = set()
    for at, op, rest in code:
        if op == 'case':
            targets.add(int(rest))
        elif op.startswith('if') or op.startswith('goto'):
            targets.add(int(rest.split()[0]))
    run = []
    for at, op, rest in code:
        if op == 'case':
            continue
        if at in targets and run:
            yield run
            run = []
        run.append(kind(op, rest))
    if run:
        yield run


def matches(ops, kinds):
    return len(ops) == len(kinds) and all(o == k if isinstance(k, str) else o in k for o, k in zip(ops, kinds))


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
    files = []
    for folder in sys.argv[1:]:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in names if n.endswith('.class')]
    pairs = collections.Counter()
    triples = collections.Counter()
    fired = collections.Counter()
    total = 0
    for f in sorted(files):
        for code in methods(f):
            for run in runs(code):
                total += len(run)
                for i in range(len(run) - 1):
                    pairs[tuple(run[i:i + 2])] += 1
                for i in range(len(run) - 2):
                    triples[tuple(run[i:i + 3])] += 1
                i = 0
                while i < len(run):
                    for name, kinds in FUSIONS:
                        if matches(run[i:i + len(kinds)], kinds):
                            fired[name] += 1
                            i += len(kinds) - 1
                            break
                    i += 1
    print(f'{len(files)} class files, {total} operations, '
          f'{total - sum(fired[n] * (len(k) - 1) for n, k in FUSIONS)} dispatches after fusion')
    print('fusion firings (in the preparer\'s order):')
    for name, _ in FUSIONS:
        print(f'  {fired[name]:6d} {name}')
    print('most common pairs:')
    for k, n in pairs.most_common(30):
        print(f'  {n:6d} {" ".join(k)}')
    print('most common triples:')
    for k, n in triples.most_common(30):
        print(f'  {n:6d} {" ".join(k)}')


if __name__ == '__main__':
    main()
