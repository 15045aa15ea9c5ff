#!/usr/bin/env python3
"""Extracts the workstation's long word tables and regenerates their headers.

    python3 scripts/gen_terms.py WORDING.md   # extract, then render
    python3 scripts/gen_terms.py              # render from the data files

Given the reviewed wording document, the sentences of the worded codes, the names
of the internal codes, the menus of both workspaces and the command labels
are copied mechanically from its tables into the data files under
src/shell/semantics/data/ (tab-separated, one row a line), so no sentence is
ever retyped. Without an argument only the generated headers are rebuilt from
those committed data files. The codes this system raises beyond the listed
register live in data/appended_terms.txt, written by hand.
Every run checks that the wording table names exactly the register of
src/base/codes.txt, in its order.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "src" / "shell" / "semantics" / "data"
WORDS = ROOT / "src" / "shell" / "semantics" / "words"
COMMANDS = ROOT / "src" / "shell" / "semantics" / "commands"
CODES = ROOT / "src" / "base" / "codes.txt"

TERMS = DATA / "terms.txt"
APPENDED = DATA / "appended_terms.txt"
FILE_REFUSALS = DATA / "file_refusals.txt"
MENUS = DATA / "menus.txt"
WORKSPACES = DATA / "workspaces.txt"
LABELS = DATA / "labels.txt"
MENU_DUMP = ROOT / "tests" / "shell" / "semantics" / "data" / "menus_dump.txt"

# A words cell that the table gives as assembled from parameters is marked so;
# the C++ side builds that phrase.
RULE = "@rule"
QUOTE_TOKEN = re.compile(r'"[^"]*"|a double-quote character')
FIXED_CELL = re.compile(r'^(?:"[^"]*"|a double-quote character)(?:, (?:"[^"]*"|a double-quote character))*$')


def fail(message):
    sys.exit(f"gen_terms: {message}")


def section(lines, title):
    """The lines of one numbered section, heading excluded."""
    start = next((i for i, line in enumerate(lines) if line.startswith("# ") and title in line), None)
    if start is None:
        fail(f"no section titled '{title}'")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start + 1:end]


def cells(line):
    return [cell.strip() for cell in line.strip()[1:-1].split("|")]


def unquote(cell):
    if len(cell) >= 2 and cell[0] == '"' and cell[-1] == '"':
        return cell[1:-1]
    return cell


def fixed_words(cell):
    """The phrase of a cell made only of quoted pieces, else None."""
    if not FIXED_CELL.match(cell):
        return None
    return "".join('"' if token.startswith("a double") else token[1:-1] for token in QUOTE_TOKEN.findall(cell))


def extract_terms(lines):
    rows = []
    for line in section(lines, "Sentences of the worded codes"):
        match = re.match(r'^\| (\d+) \| "([^"]+)" \| (\w+) \| (.*) \|$', line)
        if not match:
            continue
        position, name, kind, words = int(match[1]), match[2], match[3], match[4]
        if position != len(rows):
            fail(f"worded row {position} out of order")
        if kind in ("status", "warning", "notice") or words == "the empty text":
            phrase = ""
        else:
            phrase = fixed_words(words)
            if phrase is None:
                phrase = RULE
        rows.append((name, kind, phrase))
    registry = section(lines, "Wording registry of diagnostic codes")
    listing = next((line for line in registry if line.startswith('"accessibility_backend"')), None)
    if listing is None:
        fail("no list of internal codes")
    rows += [(name, "internal", "") for name in re.findall(r'"([^"]+)"', listing)]
    if len(rows) != 681:
        fail(f"{len(rows)} worded codes, expected 681")
    return rows


def table_rows(block):
    """Each row of the first pipe table of the block as a dict by header."""
    header, found = None, []
    for line in block:
        if not line.startswith("|"):
            if header is not None:
                break
            continue
        row = cells(line)
        if header is None:
            header = [cell.strip("`") for cell in row]
        elif set(line) <= set("|-: "):
            continue
        else:
            found.append(dict(zip(header, row)))
    return found


def extract_menus(lines):
    part = section(lines, "Layouts, workspaces and menus")
    menus, order = {}, []
    heading = re.compile(r'^(menu\.\w+) "(\w+)"')
    prose_item = re.compile(r'"([^"]+)", command "([^"]+)", label "([^"]+)", description "([^"]*)"')
    for i, line in enumerate(part):
        match = heading.match(line)
        if not match:
            continue
        menu, label = match[1], match[2]
        items = []
        rest = line[match.end():]
        if prose_item.search(rest):
            for found in prose_item.finditer(rest):
                items.append([found[1], found[2], "", found[3], found[4], ""])
        elif "in this order:" in rest or "built the same way:" in rest:
            listed = rest.split(":", 1)[1]
            items = [[name, name, "", "", "", ""] for name in re.findall(r'"([^"]+)"', listed)]
        else:
            previous = ""
            for row in table_rows(part[i + 1:]):
                description = row.get("description", "")
                if description == "(the same)":
                    description = previous
                elif description == "(empty)":
                    description = ""
                else:
                    description = unquote(description)
                previous = description
                items.append([unquote(row["id"]), unquote(row["command"]), unquote(row.get("argument", "")),
                              unquote(row["label"]), description, unquote(row.get("parent", ""))])
        if not items:
            fail(f"menu {menu} has no items")
        menus[menu] = (label, items)
        order.append(menu)
    workspaces = []
    for row in table_rows(next(part[i:] for i, line in enumerate(part) if line.startswith("| `workspace` | `label`"))):
        names = [name.strip() for name in row["menus"].split(",")]
        missing = [name for name in names if name not in menus]
        if missing:
            fail(f"workspace menus without a table: {missing}")
        workspaces.append((row["workspace"].strip("`"), unquote(row["label"]), row["offered"], names))
    unplaced = next(line for line in part if line.startswith("The commands that are on no menu"))
    not_on_a_menu = re.findall(r'"([^"]+)"', unplaced.split("in this order:", 1)[1])
    return menus, order, workspaces, not_on_a_menu


def quoted_pairs(line):
    return re.findall(r'"([^"]+)" "([^"]+)"', line)


def extract_labels(lines):
    part = section(lines, "Command labels, action names and notices")
    start = lambda text: next(i for i, line in enumerate(part) if line.startswith(text))
    out = []
    for row in table_rows(part[start("`labels`"):]):
        out.append(("label", unquote(row["command"]), unquote(row["label"])))
    for row in table_rows(part[start("`descriptions`"):]):
        out.append(("description", unquote(row["command"]), unquote(row["description"])))
    for table, marker in (("of_tier", "`of_tier`"), ("whole_design", "`whole_design`")):
        for key, words in quoted_pairs(part[start(marker)]):
            out.append((table, key, words))
    for row in table_rows(part[start("Named texts of the namespace") + 1:]):
        out.append(("named", row["name"].strip("`"), unquote(row["text"])))
    prompts = start("- `transform_prompt(")
    for row in table_rows(part[prompts:]):
        command = row["command"]
        out.append(("prompt", unquote(command) if command.startswith('"') else "", unquote(row["prompt"])))
    counts = {kind: sum(1 for row in out if row[0] == kind) for kind in
              ("label", "description", "of_tier", "whole_design", "named", "prompt")}
    if counts != {"label": 79, "description": 6, "of_tier": 7, "whole_design": 12, "named": 6, "prompt": 7}:
        fail(f"unexpected label table sizes {counts}")
    return out


def check_field(text):
    if "\t" in text or "\n" in text:
        fail(f"a tab or line feed in {text!r}")
    return text


def write_rows(path, rows):
    body = "".join("\t".join(check_field(field) for field in row) + "\n" for row in rows)
    path.write_text(body, encoding="utf-8")


def read_rows(path, width):
    rows = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != width:
            fail(f"{path}:{number}: {len(fields)} fields, expected {width}")
        rows.append(fields)
    return rows


def extract(spec_path):
    lines = pathlib.Path(spec_path).read_text(encoding="utf-8").splitlines()
    write_rows(TERMS, extract_terms(lines))
    menus, order, workspaces, not_on_a_menu = extract_menus(lines)
    write_rows(MENUS, [[menu, menus[menu][0], *item] for menu in order for item in menus[menu][1]])
    write_rows(WORKSPACES, [[name, label, offered, " ".join(names)] for name, label, offered, names in workspaces]
               + [["unplaced", "", "", " ".join(not_on_a_menu)]])
    write_rows(LABELS, extract_labels(lines))


def cpp(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


HEADER = "// Generated by scripts/gen_terms.py from src/shell/semantics/data; do not edit by hand.\n"


def render_terms():
    rows = read_rows(TERMS, 3) + read_rows(APPENDED, 3)
    register = [line.strip() for line in CODES.read_text(encoding="ascii").splitlines() if line.strip()]
    if [row[0] for row in rows] != register:
        fail("the wording table and src/base/codes.txt name different codes or a different order")
    rows = worded_file_refusals(rows)
    body = [HEADER, "// One row per registered code, in register order: name, kind, and the fixed",
            "// phrase (empty, or marked ruled when the phrase is built from parameters).",
            f"inline constexpr std::array<TermRow, {len(rows)}> term_rows{{{{"]
    for name, kind, words in rows:
        ruled = words == RULE
        body.append(f"    {{{cpp(name)}, {cpp(kind)}, {cpp('' if ruled else words)}, {'true' if ruled else 'false'}}},")
    body.append("}};\n")
    (WORDS / "terms_rows.inc").write_text("\n".join(body), encoding="utf-8")


def worded_file_refusals(rows):
    """The rows with each code of the file refusals worded as a refusal."""
    position = {row[0]: i for i, row in enumerate(rows)}
    seen = set()
    for name, words in read_rows(FILE_REFUSALS, 2):
        if name in seen:
            fail(f"{FILE_REFUSALS.name}: '{name}' is listed twice")
        seen.add(name)
        if name not in position:
            fail(f"{FILE_REFUSALS.name}: '{name}' is not in the register")
        row = rows[position[name]]
        if row[1] != "internal":
            fail(f"{FILE_REFUSALS.name}: '{name}' is already worded as a {row[1]}")
        if not words or words == RULE or words.endswith("."):
            fail(f"{FILE_REFUSALS.name}: '{name}' needs plain words without a final full stop")
        rows[position[name]] = [name, "refusal", words]
    return rows


def render_menus():
    rows = read_rows(MENUS, 8)
    body = [HEADER, "// Every menu item in menu order: menu id, menu label, item id, command,",
            "// argument, label, description, parent.",
            f"inline constexpr std::array<MenuRow, {len(rows)}> menu_rows{{{{"]
    body += ["    {" + ", ".join(cpp(field) for field in row) + "}," for row in rows]
    body.append("}};\n")
    spaces = read_rows(WORKSPACES, 4)
    body.append("// The workspaces: name, label, offered, menu ids separated by blanks; the")
    body.append("// row named unplaced lists the commands on no menu.")
    body.append(f"inline constexpr std::array<WorkspaceRow, {len(spaces)}> workspace_rows{{{{")
    body += ["    {" + ", ".join(cpp(field) for field in row) + "}," for row in spaces]
    body.append("}};\n")
    (COMMANDS / "menu_rows.inc").write_text("\n".join(body), encoding="utf-8")
    # The tests' golden: both workspaces walked menu by menu, each item under
    # the node id the tree gives it.
    dump = []
    for name, label, offered, menus in spaces:
        if name == "unplaced":
            continue
        for menu in menus.split():
            for row in (row for row in rows if row[0] == menu):
                item = row[2]
                node = item if "." not in item or item.startswith(("menu.", "command.")) else "command." + item
                dump.append("\t".join([name, menu, node, *row[3:]]) + "\n")
    MENU_DUMP.write_text("".join(dump), encoding="utf-8")


def render_labels():
    rows = read_rows(LABELS, 3)
    body = [HEADER, "// The command word tables: table, key, words.",
            f"inline constexpr std::array<LabelRow, {len(rows)}> label_rows{{{{"]
    body += ["    {" + ", ".join(cpp(field) for field in row) + "}," for row in rows]
    body.append("}};\n")
    (COMMANDS / "label_rows.inc").write_text("\n".join(body), encoding="utf-8")


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        sys.exit(__doc__)
    if len(sys.argv) == 2:
        extract(sys.argv[1])
    render_terms()
    render_menus()
    render_labels()
    print("wrote the wording, menu and label tables")


if __name__ == "__main__":
    main()
