#!/usr/bin/env python3
"""Includes follow the link graph: a library includes headers only of itself and of the
libraries it links, directly or through them. A header included without that link points
up (or sideways) past the module order, even where the static link happens to resolve.

  check_includes.py SOURCE_DIR LIBRARIES_FILE

LIBRARIES_FILE is written by the configure step (vireo_check_library_cycles): one library a
line, `name|folder|source,source...|dep,dep...`. A header belongs to the library that
compiles the source of the same name beside it, otherwise to the library with most sources in
its folder or the nearest folder above. Prints each offending include and exits 1.
"""
import collections
import os
import re
import sys


def main():
    root, listing = sys.argv[1], sys.argv[2]
    libs = {}
    owner = {}
    for line in open(listing, encoding='utf-8'):
        line = line.rstrip('\n')
        if not line:
            continue
        name, folder, sources, deps = line.split('|')
        libs[name] = [d for d in deps.split(',') if d]
        for s in sources.split(','):
            if not s:
                continue
            path = s if os.path.isabs(s) else os.path.join(folder, s)
            rel = os.path.relpath(os.path.realpath(path), root)
            if not rel.startswith('..'):
                owner.setdefault(rel, name)

    folder_libs = collections.defaultdict(collections.Counter)
    for f, lib in owner.items():
        folder_libs[os.path.dirname(f)][lib] += 1

    def header_owner(h):
        stem = os.path.splitext(h)[0]
        if stem + '.cpp' in owner:
            return owner[stem + '.cpp']
        d = os.path.dirname(h)
        while d:
            if d in folder_libs:
                return folder_libs[d].most_common(1)[0][0]
            d = os.path.dirname(d)
        return None

    files = []
    for top in ('src', 'kiva', 'platform', 'tools'):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith(('.h', '.hpp', '.inl', '.cpp', '.c')):
                    files.append(os.path.relpath(os.path.join(dirpath, n), root))
    by_suffix = collections.defaultdict(list)
    for f in files:
        parts = f.split('/')
        for i in range(len(parts)):
            by_suffix['/'.join(parts[i:])].append(f)

    file_owner = dict(owner)
    for f in files:
        if f not in file_owner and f.endswith(('.h', '.hpp', '.inl')):
            o = header_owner(f)
            if o:
                file_owner[f] = o

    closure = {}

    def reach(lib):
        if lib not in closure:
            closure[lib] = set()
            seen = {lib}
            for d in libs.get(lib, ()):
                if d in libs:
                    seen |= reach(d)
            closure[lib] = seen
        return closure[lib]

    include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
    bad = collections.defaultdict(list)
    for f, lib in sorted(file_owner.items()):
        if f.startswith('tests/'):
            continue
        try:
            text = open(os.path.join(root, f), encoding='utf-8', errors='replace').read()
        except OSError:
            continue
        for inc in include.findall(text):
            rel = os.path.normpath(os.path.join(os.path.dirname(f), inc))
            cands = [rel] if rel in file_owner else by_suffix.get(inc, [])
            if len(cands) != 1:
                continue
            target = file_owner.get(cands[0])
            if target is None or target == lib or target not in libs:
                continue
            if target not in reach(lib):
                bad[(lib, target)].append(f'{f} -> {cands[0]}')
    for (lib, target), where in sorted(bad.items()):
        print(f'{lib} includes {target} without linking it ({len(where)}):')
        for w in where[:5]:
            print(f'    {w}')
    if bad:
        print('Each include must point to a library the includer links: link it where it is '
              'below, or hand the service in through an interface the lower library declares.')
        return 1
    print(f'{len(file_owner)} files of {len(libs)} libraries: every include follows the link graph')
    return 0


if __name__ == '__main__':
    sys.exit(main())
