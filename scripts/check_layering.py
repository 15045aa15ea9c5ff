#!/usr/bin/env python3
# The layering check: reads every quoted #include of the product code and
# fails when a module reaches into another module's detail/ internals,
# includes a module listed after it, or when modules include each other in a
# loop. The modules and their order are the ORVEL_MODULES list of the
# top-level CMakeLists.txt, read afresh each run, so modules added later are
# checked as soon as they are listed.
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


def is_internal(path_in_module: str) -> bool:
    return "detail" in path_in_module.split("/")[:-1]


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


def check(root: pathlib.Path):
    """(faults, map): the fault lines, and module -> modules it includes."""
    modules = read_modules(root / "CMakeLists.txt")
    rank = {module: position for position, module in enumerate(modules)}
    faults: list[str] = []
    uses: dict[str, set[str]] = {}

    for folder, path in source_files(root):
        relative_to_root = path.relative_to(root).as_posix()
        if folder == "src":
            own = module_of(path.relative_to(root / "src").as_posix(), modules)
            if own is None:
                faults.append(f"{relative_to_root}: lies in no module of ORVEL_MODULES")
                continue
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
                continue
            uses[own].add(target)
            if is_internal(included[len(target) + 1:]):
                faults.append(f"{where}: {own} includes internals of {target}: \"{included}\"")
            if own in rank and rank[target] > rank[own]:
                faults.append(f"{where}: {own} includes {target}, which is listed after it: \"{included}\"")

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
