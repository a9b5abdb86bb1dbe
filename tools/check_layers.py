#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

Layers, lowest first: port < core < platform < services < game/model
< game/flow = game/objects < game/windows < the program's own files in game/.
tests/, bench/ and tools/ may include anything and are not read.

Usage: check_layers.py [source root]   (default: the folder above this script)
Prints one line per offending include and exits 1; exits 0 when every include keeps to the
layers.
"""

import os
import re
import sys

# Folder prefix -> rank; the longest matching prefix decides.
RANKS = {
    "port/": 0,
    "core/": 1,
    "platform/": 2,
    "services/": 3,
    "game/model/": 4,
    "game/flow/": 5,
    "game/objects/": 5,
    "game/windows/": 6,
    "game/": 7,
}
SOURCE_FOLDERS = ("port", "core", "platform", "services", "game")
SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def rank_of(path):
    best = None
    for prefix, rank in RANKS.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, rank)
    return best


def layer_name(prefix):
    return prefix.rstrip("/") if prefix != "game/" else "game (program)"


def check(root):
    problems = []
    for folder in SOURCE_FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SUFFIXES):
                    continue
                full = os.path.join(directory, name)
                source = os.path.relpath(full, root).replace(os.sep, "/")
                own = rank_of(source)
                if source.count("/") > 1 and own[0] == "game/":
                    problems.append(f"{source}: in a game folder that has no layer")
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    # A path relative to the including file counts where it lands.
                    relative = os.path.normpath(os.path.join(directory, included))
                    if os.path.isfile(relative) and not os.path.isfile(os.path.join(root, included)):
                        included = os.path.relpath(relative, root).replace(os.sep, "/")
                    theirs = rank_of(included)
                    if theirs is not None and theirs[1] > own[1]:
                        problems.append(f'{source}: #include "{included}" reaches up from '
                                        f"{layer_name(own[0])} to {layer_name(theirs[0])}")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} layer problem(s) (the layers are listed at the top of tools/check_layers.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
