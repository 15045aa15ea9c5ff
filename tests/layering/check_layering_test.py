#!/usr/bin/env python3
# Tests of the layering check: each fault it exists for, planted in a small
# tree of its own, must fail the check with a line that names it, and a sound
# tree must pass.

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layering.py"

LISTS = """\
# Modules, from the bottom layer up.
set(ORVEL_MODULES
  base domain  # the design model
  geometry authoring compatibility/asc
  renderer/api shell/semantics)
"""


def run_checker(files: dict[str, str], lists: str = LISTS, *extra: str):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "CMakeLists.txt").write_text(lists)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return subprocess.run([sys.executable, str(CHECKER), "--root", str(root), *extra],
                              capture_output=True, text=True)


SOUND = {
    "src/base/text.hpp": "#pragma once\n#include <string>\n",
    "src/base/detail/digits.hpp": "#pragma once\n",
    "src/base/text.cpp": '#include "base/text.hpp"\n#include "base/detail/digits.hpp"\n',
    "src/domain/model.hpp": '#pragma once\n#include "base/text.hpp"\n',
    "src/geometry/solid.hpp": '#pragma once\n#include "domain/model.hpp"\n#include "base/text.hpp"\n',
    "src/compatibility/asc/reader.cpp": '#include "geometry/solid.hpp"\n#include "zlib.h"\n',
    "src/renderer/api/frame.hpp": '#pragma once\n#include "compatibility/asc/reader.hpp"\n',
    "src/shell/semantics/menu.cpp": '#include "renderer/api/frame.hpp"\n',
    "apps/desktop/main.cpp": '#include "shell/semantics/menu.hpp"\n#include "base/text.hpp"\n',
    # A public header in a folder of its own, listed as the module's face.
    "src/authoring/kernel/kernel.hpp": "#pragma once\n",
    "src/renderer/api/solve.cpp": '#include "authoring/kernel/kernel.hpp"\n',
    # A module built of parts: its parts.txt orders them from the bottom up.
    "src/shell/semantics/parts.txt": "# the parts\nwords\ntree sessions  # one level\nmodel\n",
    "src/shell/semantics/semantics.hpp": '#pragma once\n#include "shell/semantics/model/front.hpp"\n',
    "src/shell/semantics/words/terms.hpp": "#pragma once\n",
    "src/shell/semantics/words/terms.cpp": '#include "shell/semantics/words/terms.hpp"\n',
    "src/shell/semantics/tree/tree.hpp": '#pragma once\n#include "shell/semantics/words/terms.hpp"\n',
    "src/shell/semantics/sessions/live.hpp": '#pragma once\n#include "shell/semantics/words/terms.hpp"\n',
    "src/shell/semantics/model/front.hpp":
        '#pragma once\n#include "shell/semantics/tree/tree.hpp"\n#include "shell/semantics/sessions/live.hpp"\n',
    "src/shell/semantics/model/front.cpp": '#include "shell/semantics/model/front.hpp"\n',
}


class LayeringCheck(unittest.TestCase):
    def test_a_sound_tree_passes_and_maps_what_each_module_uses(self):
        result = run_checker(SOUND, LISTS, "--map")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("geometry: base, domain\n", result.stdout)
        self.assertIn("compatibility/asc: geometry\n", result.stdout)
        self.assertIn("shell/semantics: renderer/api\n", result.stdout)
        self.assertIn("apps: base, shell/semantics\n", result.stdout)

    def test_each_fault_fails_the_check_and_is_named(self):
        cases = [
            # (what, planted files, expected words in the report)
            ("another module's internals",
             {"src/domain/rules.cpp": '#include "base/detail/digits.hpp"\n'},
             'src/domain/rules.cpp:1: domain includes internals of base: "base/detail/digits.hpp"'),
            ("internals of a two-level module",
             {"src/renderer/api/draw.cpp": '\n#include "compatibility/asc/detail/rows.hpp"\n'},
             "src/renderer/api/draw.cpp:2: renderer/api includes internals of compatibility/asc"),
            ("internals reached from the application",
             {"apps/desktop/panel.cpp": '#include "geometry/detail/cache.hpp"\n'},
             "apps/desktop/panel.cpp:1: apps includes internals of geometry"),
            ("a module listed after it",
             {"src/domain/view.hpp": '#pragma once\n#include "geometry/solid.hpp"\n'},
             'src/domain/view.hpp:2: domain includes geometry, which is listed after it'),
            ("a later two-level module",
             {"src/compatibility/asc/menu.cpp": '#include "shell/semantics/menu.hpp"\n'},
             "compatibility/asc includes shell/semantics, which is listed after it"),
            ("a loop between modules",
             {"src/base/model_text.cpp": '#include "domain/model.hpp"\n'},
             "modules include each other in a loop: base -> domain"),
            ("a folder that is no module",
             {"src/stray/thing.cpp": '#include "base/text.hpp"\n'},
             "src/stray/thing.cpp: lies in no module of ORVEL_MODULES"),
            ("a header of a folder that FACES does not list",
             {"src/renderer/api/draw.cpp": '#include "authoring/kernel/solver.hpp"\n'},
             'renderer/api includes internals of authoring: "authoring/kernel/solver.hpp"'),
            ("a part's header reached from outside its module",
             {"apps/desktop/panel.cpp": '#include "shell/semantics/model/front.hpp"\n'},
             'apps/desktop/panel.cpp:1: apps includes internals of shell/semantics'),
            ("a part that includes a part above it",
             {"src/shell/semantics/words/plural.cpp": '#include "shell/semantics/tree/tree.hpp"\n'},
             "src/shell/semantics/words/plural.cpp:1: part words of shell/semantics includes part tree, "
             "which is not below it"),
            ("a part that includes a part on its own level",
             {"src/shell/semantics/tree/walk.cpp": '\n#include "shell/semantics/sessions/live.hpp"\n'},
             "src/shell/semantics/tree/walk.cpp:2: part tree of shell/semantics includes part sessions, "
             "which is not below it"),
            ("a part that includes the module's root",
             {"src/shell/semantics/model/rows.cpp": '#include "shell/semantics/semantics.hpp"\n'},
             "part model of shell/semantics includes the module's root, which stands above every part"),
            ("a part that includes a folder no part names",
             {"src/shell/semantics/model/old.cpp": '#include "shell/semantics/detail/old.hpp"\n'},
             "part model of shell/semantics includes detail/, which is no part of parts.txt"),
            ("a file in a folder no part names",
             {"src/shell/semantics/stray/thing.cpp": '#include "shell/semantics/words/terms.hpp"\n'},
             "src/shell/semantics/stray/thing.cpp: lies in no part of shell/semantics's parts.txt"),
            ("files of one part that include each other",
             {"src/shell/semantics/words/terms.hpp":
                  '#pragma once\n#include "shell/semantics/words/plural.hpp"\n',
              "src/shell/semantics/words/plural.hpp":
                  '#pragma once\n#include "shell/semantics/words/terms.hpp"\n'},
             "files of shell/semantics include each other in a loop: words/plural.hpp -> words/terms.hpp"),
        ]
        for what, planted, expected in cases:
            with self.subTest(what):
                result = run_checker({**SOUND, **planted})
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(expected, result.stderr)

    def test_a_module_added_to_the_list_is_checked_at_once(self):
        lists = LISTS.replace("shell/semantics)", "shell/semantics report)")
        files = {**SOUND, "src/report/sheet.cpp": '#include "base/detail/digits.hpp"\n'}
        result = run_checker(files, lists)
        self.assertEqual(result.returncode, 1)
        self.assertIn("report includes internals of base", result.stderr)

    def test_a_list_that_cannot_be_read_is_an_error_not_a_pass(self):
        for lists in ["project(x)\n", "set(ORVEL_MODULES)\n", "set(ORVEL_MODULES base base)\n"]:
            with self.subTest(lists):
                result = run_checker(SOUND, lists)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("ORVEL_MODULES", result.stderr)

    def test_a_parts_list_that_cannot_be_read_is_an_error_not_a_pass(self):
        for parts in ["# nothing yet\n", "words\ntree words\n"]:
            with self.subTest(parts):
                result = run_checker({**SOUND, "src/shell/semantics/parts.txt": parts})
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("parts.txt", result.stderr)


if __name__ == "__main__":
    unittest.main()
