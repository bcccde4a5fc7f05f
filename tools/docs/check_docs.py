#!/usr/bin/env python3
"""The README and docs/ name only what exists, and the README's switch table names every
switch the program and the scripts read.

  check_docs.py SOURCE_DIR [BUILD_DIR]
  check_docs.py --self-test

What a text names is what it writes in backticks:
- a path (`tools/vireo-pack/demo/`): from the tree's top, or, written from inside a module
  (`mainmenu/IGuiMainMonsterListHost.h`), the end of some path in the tree; `build/...` and
  `tarka_data/...` in BUILD_DIR (skipped without one); a file name (`GuiTour.java`) somewhere
  in the tree, a pattern (`*Format.txt`) matching one;
- a command (`scripts/run --log`, `hollinfall --gpu`, `vireo-pack check DATADIR`): the script
  or program, each of its options one it reads, a vireo-pack command one it has;
- an option alone (`--headless`): one the program or a script reads;
- a switch (`VIREO_TITLE=viewer`, `SANITIZE=thread scripts/test`): a variable the program or a
  script reads, with a value the program's own table holds where it has one;
- a setting (`menu_full_open=yes`): a name the program's sources spell;
- a CMake option (`-DVIREO_DEBUG_INFO=none`): one the build's files define.
What the program reads: its option and switch tables (RunOptions.cpp) and each getenv("...")
of the program's sources; the scripts: each ${NAME:-...} and each option they compare.
Prints each fault and exits 1.
"""
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED_FOLDERS = {'.git'}
# Folders below the user's data folder, not in the tree.
USER_FOLDERS = ('VireoStore/', 'Brisklane/')
# Words that stand for a value in a command's line.
PLACEHOLDER = re.compile(r'^[A-Z][A-Z0-9_]*(\.\.\.)?$|\||^\[|\]$|\.\.\.$')
SOURCE_FILE = re.compile(r'\.(txt|cpp|h|java|py|cmake|md|sh|in)$')
PROGRAM_SOURCES = ('src', 'platform', 'kiva')


def tree_listing(root):
    files, folders = set(), set()
    for top, dirs, names in os.walk(root):
        rel = os.path.relpath(top, root)
        dirs[:] = [d for d in dirs if d not in SKIPPED_FOLDERS and not (rel == '.' and d.startswith('build'))]
        if rel != '.':
            folders.add(rel.replace(os.sep, '/'))
        for n in names:
            files.add((n if rel == '.' else rel + '/' + n).replace(os.sep, '/'))
    return files, folders


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def program_reads(root):
    """The program's options, its switches with their values, and the variables it reads."""
    options, switches, variables = set(), {}, set()
    table = read(os.path.join(root, 'src/app/common/GameMain/startup/RunOptions.cpp'))
    options.update(re.findall(r'\{"(--[a-z-]+)",', table))
    options.add('-h')
    for name, value in re.findall(r'\{"([A-Z][A-Z0-9_]*)", "([^"]*)", k', table):
        switches.setdefault(name, set()).add(value)
    variables.update(re.findall(r'\{"([A-Z][A-Z0-9_]*)=', table))
    variables.update(switches)
    for top in PROGRAM_SOURCES:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith(('.cpp', '.h')):
                    variables.update(re.findall(r'getenv\("([A-Z_][A-Z0-9_]*)"\)', read(os.path.join(folder, n))))
    return options, switches, variables


def scripts_read(root):
    """Per script, the options it reads; and every variable the scripts take from outside."""
    options, variables = {}, set()
    folder = os.path.join(root, 'scripts')
    for n in sorted(os.listdir(folder)):
        path = os.path.join(folder, n)
        if not os.path.isfile(path) or n.endswith('.txt'):
            continue
        text = read(path)
        variables.update(re.findall(r'\$\{([A-Z][A-Z0-9_]*):?[-+=]', text))
        read_options = set(re.findall(r'=\s*"(--?[a-z][a-z0-9-]*)"', text))
        read_options.update(re.findall(r'^\s*(--[a-z][a-z0-9-]*)\)', text, re.M))
        options['scripts/' + n] = read_options
    return options, variables


def vireo_pack_commands(root):
    return set(re.findall(r'command == "([a-z0-9-]+)"', read(os.path.join(root, 'tools/vireo-pack/VireoPack.cpp'))))


def cmake_options(root, files):
    names = set()
    for f in files:
        if f.endswith(('CMakeLists.txt', '.cmake')):
            names.update(re.findall(r'\b(?:option|set)\(\s*(VIREO_[A-Z0-9_]+)', read(os.path.join(root, f))))
    return names


def switch_table(readme):
    """The first cells of the rows of the README's Switches table."""
    part = re.search(r'^## Switches\n(.*?)(?=^## |\Z)', readme, re.M | re.S)
    if not part:
        return None
    cells = []
    for line in part.group(1).splitlines():
        if line.startswith('|') and not line.startswith('|---'):
            fields = line.strip('|').split('|')
            cells.append((fields[0], fields[1] if len(fields) > 1 else ''))
    return cells[1:]  # the header row


class Checker:
    def __init__(self, root, build):
        self.root, self.build = root, build
        self.files, self.folders = tree_listing(root)
        self.names = {f.rsplit('/', 1)[-1] for f in self.files}
        self.options, self.switches, self.variables = program_reads(root)
        self.script_options, self.script_variables = scripts_read(root)
        self.pack_commands = vireo_pack_commands(root)
        self.cmake = cmake_options(root, self.files)
        self.spelled = None
        self.faults = []

    def fault(self, where, text):
        self.faults.append(f'{where}: {text}')

    def path_exists(self, path):
        path = path.rstrip('/')
        if path.startswith(('build/', 'tarka_data/')) or path in ('build', 'tarka_data'):
            if not self.build:
                return True
            inside = path[len('build/'):] if path.startswith('build') else path
            return os.path.exists(os.path.join(self.build, inside)) if inside not in ('', 'build') else True
        if path in self.files or path in self.folders:
            return True
        ends = '/' + path
        return any(f.endswith(ends) for f in self.files) or any(d.endswith(ends) for d in self.folders)

    def setting_spelled(self, name):
        if self.spelled is None:
            self.spelled = set()
            for top in PROGRAM_SOURCES:
                for folder, _, names in os.walk(os.path.join(self.root, top)):
                    for n in names:
                        if n.endswith(('.cpp', '.h')):
                            self.spelled.update(re.findall(r'"([a-z][a-z0-9_]*)"', read(os.path.join(folder, n))))
        return name in self.spelled

    def check_option(self, where, option, program):
        option = option.split('=', 1)[0]
        if option.startswith('--gtest_'):
            return
        if option.startswith('-D'):
            if option[2:] not in self.cmake:
                self.fault(where, f'names the CMake option {option[2:]}, which no build file defines')
            return
        known = set(self.options) if program in ('hollinfall', None) else set()
        if program in self.script_options:
            known |= self.script_options[program]
            if program == 'scripts/run':
                known |= self.options  # the game's own options go through
        if program is None:
            for opts in self.script_options.values():
                known |= opts
        if option not in known:
            self.fault(where, f'names the option {option}, which {program or "nothing"} reads')

    def check_variable(self, where, name, value):
        if name in ('VAR', 'NAME'):
            return
        if name not in self.variables and name not in self.script_variables:
            if name in self.cmake:
                return
            self.fault(where, f'names the variable {name}, which neither the program nor a script reads')
            return
        if value is None or value == '...' or name not in self.switches:
            return
        for v in value.split('|'):
            if v not in self.switches[name]:
                self.fault(where, f'names {name}={v}, a value the program does not take')

    def check_token(self, where, token):
        token = token.strip()
        if not token or '<' in token or '...' in token and '/' in token:
            return
        words = token.split()
        # Switches first: NAME=value, maybe before a command.
        while words and re.match(r'^[A-Z][A-Z0-9_]*=\S*$', words[0]):
            name, value = words[0].split('=', 1)
            self.check_variable(where, name, value)
            words = words[1:]
        if not words:
            return
        head = words[0]
        if re.match(r'^[A-Z][A-Z0-9_]*$', head) and len(words) == 1:
            if head.startswith('VIREO_'):
                self.check_variable(where, head, None)
            return
        if re.match(r'^[a-z][a-z0-9_]*=\S+$', head) and len(words) == 1:
            if not self.setting_spelled(head.split('=', 1)[0]):
                self.fault(where, f'names the setting {head}, which the program never spells')
            return
        if head.startswith('-') and len(head) > 1:
            self.check_option(where, head, None)
            return
        program = None
        if head in ('hollinfall', 'build/bin/hollinfall'):
            program = 'hollinfall'
        elif head in ('vireo-pack', 'build/bin/vireo-pack'):
            if len(words) > 1 and not PLACEHOLDER.search(words[1]) and words[1] not in self.pack_commands:
                self.fault(where, f'names the vireo-pack command {words[1]}, which it does not have')
            return
        elif head.startswith('scripts/'):
            program = head
        if program:
            if program != 'hollinfall' and not self.path_exists(head):
                self.fault(where, f'names {head}, which does not exist')
                return
            for w in words[1:]:
                if w.startswith('-'):
                    self.check_option(where, w, program)
            return
        if len(words) > 1 or head.startswith(('~', '$')) or head.startswith(USER_FOLDERS):
            return
        if '/' in head:
            if not self.path_exists(head):
                self.fault(where, f'names the path {head}, which does not exist')
        elif SOURCE_FILE.search(head) and re.match(r'^[\w.*-]+$', head):
            if not any(fnmatch.fnmatchcase(n, head) for n in self.names):
                self.fault(where, f'names the file {head}, which the tree does not hold')

    def check_texts(self):
        texts = ['README.md'] + sorted('docs/' + n for n in os.listdir(os.path.join(self.root, 'docs')) if n.endswith('.md'))
        for t in texts:
            text = read(os.path.join(self.root, t))
            # Code blocks hold commands too: each indented line's first words.
            for number, line in enumerate(text.splitlines(), 1):
                where = f'{t}:{number}'
                if line.startswith('    ') and line.strip():
                    self.check_token(where, line.split('#', 1)[0])
                    continue
                for token in re.findall(r'`([^`]+)`', line):
                    self.check_token(where, token)
                for target in re.findall(r'\]\(([^)#]+)\)', line):
                    if not re.match(r'^[a-z]+:', target):
                        path = os.path.normpath(os.path.join(os.path.dirname(t), target)).replace(os.sep, '/')
                        if not self.path_exists(path):
                            self.fault(where, f'links to {target}, which does not exist')
                for picture in re.findall(r'!\[[^\]]*\]\(([^)]+)\)', line):
                    path = os.path.normpath(os.path.join(os.path.dirname(t), picture)).replace(os.sep, '/')
                    if path not in self.files:
                        self.fault(where, f'shows {picture}, which does not exist')

    def check_table(self):
        cells = switch_table(read(os.path.join(self.root, 'README.md')))
        if cells is None:
            self.fault('README.md', 'has no "## Switches" table')
            return
        named = set()
        for first, values in cells:
            named.update(re.findall(r'[A-Za-z][A-Za-z0-9_-]*|--?[a-z][a-z0-9-]*', first))
            named.update(re.findall(r'`([^`]+)`', values))
            # The table's own variables: each one read.
            for v in re.findall(r'`([A-Z][A-Z0-9_]*)`', first):
                if v not in self.variables and v not in self.script_variables:
                    self.fault('README.md', f'the Switches table names {v}, which neither the program nor a script reads')
        for o in sorted(self.options):
            if o not in named:
                self.fault('README.md', f'the Switches table does not name the program\'s option {o}')
        for v in sorted(self.variables | self.script_variables):
            if v not in named:
                self.fault('README.md', f'the Switches table does not name the variable {v}')
        for name, values in sorted(self.switches.items()):
            for value in sorted(values):
                if value not in named:
                    self.fault('README.md', f'the Switches table does not give {name}={value}')
        for script, options in sorted(self.script_options.items()):
            for o in sorted(options - self.options - {'-h'}):
                if o not in named:
                    self.fault('README.md', f'the Switches table does not name {script}\'s option {o}')


def check(root, build):
    c = Checker(root, build)
    c.check_texts()
    c.check_table()
    return c.faults


def self_test():
    """A small tree with one fault of each kind: each is found, and nothing else."""
    work = tempfile.mkdtemp(prefix='check-docs-')
    try:
        def put(path, text):
            full = os.path.join(work, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        put('src/app/common/GameMain/startup/RunOptions.cpp',
            '{"--help", nullptr, "x"},\n{"--frames", "DIR", "x"},\n'
            '{"VIREO_TOUR", "1", kWord, kBit,\n{"VIREO_GPU=stand-in", "x"},\n')
        put('platform/Display.cpp', 'std::getenv("DISPLAY"); std::getenv("SECRET_SWITCH");\n')
        put('src/Settings.cpp', 'option("menu_full_open");\n')
        put('scripts/run', 'R="${RUN_SECONDS:-25}"\nif [ "$a" = "--log" ]; then :; fi\n')
        put('tools/vireo-pack/VireoPack.cpp', 'if (command == "check") {}\n')
        put('CMakeLists.txt', 'option(VIREO_BUILD_TESTS "t" ON)\n')
        put('docs/data.md', '# Data\n\nSee `tools/vireo-pack/VireoPack.cpp` and `vireo-pack check DIR`.\n'
            '`vireo-pack unpack DIR` and `tools/missing.txt`.\n')
        put('README.md', '# X\n\n    scripts/run --log\n    scripts/run --loud\n\n'
            '`VIREO_TOUR=2`, `menu_full_open=yes`, `no_such_setting=1`, `-DVIREO_BUILD_TESTS=ON`, [d](docs/none.md)\n\n'
            '## Switches\n\n| variable or option | values | what |\n|---|---|---|\n'
            '| `--help`, `-h` | | help |\n| `--frames DIR` | | frames |\n| `VIREO_TOUR` | `1` | tour |\n'
            '| `VIREO_GPU` | | gpu |\n| `DISPLAY` | | display |\n| `RUN_SECONDS` | | run |\n| `scripts/run --log` | | log |\n'
            '| `OLD_SWITCH` | | gone |\n')
        found = check(work, None)
        expected = [
            "README.md:4: names the option --loud, which scripts/run reads",
            "README.md:6: names VIREO_TOUR=2, a value the program does not take",
            "README.md:6: names the setting no_such_setting=1, which the program never spells",
            "README.md:6: links to docs/none.md, which does not exist",
            "docs/data.md:4: names the vireo-pack command unpack, which it does not have",
            "docs/data.md:4: names the path tools/missing.txt, which does not exist",
            "README.md: the Switches table does not name the variable SECRET_SWITCH",
            "README.md: the Switches table names OLD_SWITCH, which neither the program nor a script reads",
        ]
        if sorted(found) != sorted(expected):
            print('self-test: expected\n  ' + '\n  '.join(expected) + '\nfound\n  ' + '\n  '.join(found))
            return 1
        print(f'self-test: the {len(expected)} faults of the small tree are found, and nothing else')
        return 0
    finally:
        shutil.rmtree(work)


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    root = sys.argv[1]
    build = sys.argv[2] if len(sys.argv) == 3 else None
    faults = check(root, build)
    for f in faults:
        print(f)
    if faults:
        print(f'{len(faults)} faults')
        return 1
    print('the README and docs name only what exists; the Switches table names every switch')
    return 0


if __name__ == '__main__':
    sys.exit(main())
