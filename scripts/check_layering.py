#!/usr/bin/env python3
# The layering check: reads every quoted #include of the product code and
# fails when a module reaches into another module's internals, includes a
# module listed after it, or when modules include each other in a loop. The
# modules and their order are the ORVEL_MODULES list of the top-level
# CMakeLists.txt, read afresh each run, so modules added later are checked as
# soon as they are listed.
#
# A module's face is the headers at its root; every header in a folder below
# it (detail/ or a part's folder) is its own, unless FACES lists it. A module
# whose folder holds a parts.txt is built of parts: that file names its part
# folders from the bottom up, one level a line, and a file may include only
# its own part and the parts on lines above it; the files at the module's
# root stand above every part, and the files of such a module never include
# each other in a loop.
#
#   check_layering.py [--root DIR] [--map]
#
# --map prints, for each module present, the modules it includes.

import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".hpp", ".cpp", ".h", ".cc", ".ipp", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Folders outside src/ that hold product code; each sits above every module.
TOP_FOLDERS = ("apps",)
# Public headers that lie in a folder below their module's root: each of the
# authoring module's tools has a face of its own.
FACES = {
    "authoring": {
        "generators/generators.hpp", "kernel/kernel.hpp", "library/library.hpp",
        "live_facet/live_facet.hpp", "meets/meets.hpp", "optimizer/optimizer.hpp",
        "rough_fit/rough_fit.hpp", "transform/transform.hpp",
    },
}
# The file in a module's folder that names its parts, from the bottom up.
PARTS_FILE = "parts.txt"


def read_modules(cmake_lists: pathlib.Path) -> list[str]:
    text = cmake_lists.read_text(encoding="utf-8")
    # Comments end at the line's end; drop them before looking for the list.
    text = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
    match = re.search(r"set\s*\(\s*ORVEL_MODULES\b([^)]*)\)", text)
    if match is None:
        raise ValueError(f"{cmake_lists}: no set(ORVEL_MODULES ...) list")
    modules = match.group(1).split()
    if not modules:
        raise ValueError(f"{cmake_lists}: the ORVEL_MODULES list is empty")
    if len(set(modules)) != len(modules):
        raise ValueError(f"{cmake_lists}: a module is listed twice in ORVEL_MODULES")
    return modules


def module_of(relative: str, modules: list[str]) -> str | None:
    """The longest listed module whose folder holds `relative` (a path below src/)."""
    best = None
    for module in modules:
        if relative == module or relative.startswith(module + "/"):
            if best is None or len(module) > len(best):
                best = module
    return best


def is_internal(module: str, path_in_module: str) -> bool:
    """A header below the module's root is the module's own, unless FACES lists it."""
    return "/" in path_in_module and path_in_module not in FACES.get(module, ())


def read_parts(parts_file: pathlib.Path) -> dict[str, int]:
    """Part folder -> its level, counted from the bottom; parts on one line share a level."""
    level: dict[str, int] = {}
    lines = [line.split("#", 1)[0].split() for line in parts_file.read_text(encoding="utf-8").splitlines()]
    for number, names in enumerate(line for line in lines if line):
        for name in names:
            if name in level:
                raise ValueError(f"{parts_file}: the part {name} is listed twice")
            level[name] = number
    if not level:
        raise ValueError(f"{parts_file}: names no part")
    return level


def part_of(path_in_module: str) -> str | None:
    """The part folder a file of a module lies in, or None at the module's root."""
    folders = path_in_module.split("/")[:-1]
    return folders[0] if folders else None


def find_cycles(edges: dict[str, set[str]]) -> list[list[str]]:
    """Strongly connected components of more than one module (Tarjan)."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    cycles: list[list[str]] = []
    counter = [0]

    def visit(node: str) -> None:
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return cycles


def source_files(root: pathlib.Path):
    for folder in ("src",) + TOP_FOLDERS:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.is_file() and path.suffix in SOURCE_SUFFIXES:
                yield folder, path


def check_part_include(module: str, levels: dict[str, int], own_path: str, included_path: str,
                       where: str) -> str | None:
    """The fault of one include between two files of a module built of parts, if any."""
    own, target = part_of(own_path), part_of(included_path)
    if own is None or target == own:
        return None  # the module's root stands above every part
    if own not in levels:
        return None  # the file itself is reported as lying in no part
    if target is None:
        return f"{where}: part {own} of {module} includes the module's root, which stands above every part"
    if target not in levels:
        return f"{where}: part {own} of {module} includes {target}/, which is no part of {PARTS_FILE}"
    if levels[target] >= levels[own]:
        return f"{where}: part {own} of {module} includes part {target}, which is not below it"
    return None


def check(root: pathlib.Path):
    """(faults, map): the fault lines, and module -> modules it includes."""
    modules = read_modules(root / "CMakeLists.txt")
    rank = {module: position for position, module in enumerate(modules)}
    parts = {module: read_parts(root / "src" / module / PARTS_FILE)
             for module in modules if (root / "src" / module / PARTS_FILE).is_file()}
    faults: list[str] = []
    uses: dict[str, set[str]] = {}
    # Within each module built of parts, file -> the files of it it includes.
    file_uses: dict[str, dict[str, set[str]]] = {module: {} for module in parts}

    for folder, path in source_files(root):
        relative_to_root = path.relative_to(root).as_posix()
        own_path = ""
        if folder == "src":
            own = module_of(path.relative_to(root / "src").as_posix(), modules)
            if own is None:
                faults.append(f"{relative_to_root}: lies in no module of ORVEL_MODULES")
                continue
            own_path = path.relative_to(root / "src" / own).as_posix()
            if own in parts and part_of(own_path) not in (None, *parts[own]):
                faults.append(f"{relative_to_root}: lies in no part of {own}'s {PARTS_FILE}")
        else:
            own = folder
        uses.setdefault(own, set())
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match is None:
                continue
            included = match.group(1)
            target = module_of(included, modules)
            if target is None:
                continue  # a third-party or generated header, not a module's
            where = f"{relative_to_root}:{number}"
            if target == own:
                if own in parts:
                    included_path = included[len(target) + 1:]
                    file_uses[own].setdefault(own_path, set()).add(included_path)
                    fault = check_part_include(own, parts[own], own_path, included_path, where)
                    if fault is not None:
                        faults.append(fault)
                continue
            uses[own].add(target)
            if is_internal(target, included[len(target) + 1:]):
                faults.append(f"{where}: {own} includes internals of {target}: \"{included}\"")
            if own in rank and rank[target] > rank[own]:
                faults.append(f"{where}: {own} includes {target}, which is listed after it: \"{included}\"")

    for module in parts:
        for cycle in find_cycles(file_uses[module]):
            faults.append(f"files of {module} include each other in a loop: " + " -> ".join(cycle))
    for cycle in find_cycles(uses):
        faults.append("modules include each other in a loop: " + " -> ".join(cycle))
    return faults, uses


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="Check the include layering of the modules.")
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--map", action="store_true", help="print what each module includes")
    arguments = parser.parse_args(argv)
    try:
        faults, uses = check(arguments.root)
    except (OSError, ValueError) as error:
        print(f"layering check: {error}", file=sys.stderr)
        return 2
    if arguments.map:
        modules = read_modules(arguments.root / "CMakeLists.txt")
        order = {module: position for position, module in enumerate(modules)}
        for module in sorted(uses, key=lambda m: order.get(m, len(order))):
            used = sorted(uses[module], key=lambda m: order.get(m, len(order)))
            print(f"{module}: {', '.join(used) if used else '(nothing)'}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"layering check: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
