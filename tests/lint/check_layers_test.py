#!/usr/bin/env python3
"""Feeds scripts/check_layers.py synthetic include lines: which pairs pass, which are caught."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, str(ROOT / "scripts"))
import check_layers  # noqa: E402

# A small tree: "streams" is a subsystem only because it has a CMakeLists.txt; "notes" has none.
FILES = frozenset(
    {
        "CMakeLists.txt",
        "engine/CMakeLists.txt",
        "engine/ui/CMakeLists.txt",
        "engine/core/node.h",
        "engine/ui/label.cpp",
        "engine/ui/page.h",
        "core/CMakeLists.txt",
        "core/server.h",
        "core/protocol/json.h",
        "ui/CMakeLists.txt",
        "ui/page.h",
        "media/CMakeLists.txt",
        "media/image.h",
        "services/CMakeLists.txt",
        "services/l10n.h",
        "account/CMakeLists.txt",
        "account/login.h",
        "plays/CMakeLists.txt",
        "plays/a.cpp",
        "plays/b.h",
        "coins/CMakeLists.txt",
        "coins/ads.h",
        "community/CMakeLists.txt",
        "community/comments.h",
        "streams/CMakeLists.txt",
        "streams/live.h",
        "notes/todo.h",
        "app/CMakeLists.txt",
        "app/scene.cpp",
        "devserver/CMakeLists.txt",
        "devserver/ops.h",
        "tests/CMakeLists.txt",
        "tests/core/fixture.h",
        "tests/support/devserver_process.h",
        "bench/CMakeLists.txt",
        "fuzz/CMakeLists.txt",
    }
)
SUBSYSTEMS = check_layers.find_subsystems(FILES)

# (including file, include text, rule fragment or None when allowed)
CASES = [
    # engine: only itself; "ui/" from engine is the shell, a bare "page.h" is the file beside it
    ("engine/ui/label.cpp", "engine/core/node.h", None),
    ("engine/ui/label.cpp", "page.h", None),
    ("engine/ui/label.cpp", "ui/page.h", "engine/ includes only engine/"),
    ("engine/ui/label.cpp", "core/server.h", "engine/ includes only engine/"),
    ("engine/ui/label.cpp", "SDL.h", None),  # not ours
    # core: core and engine
    ("core/server.cpp", "engine/core/node.h", None),
    ("core/server.cpp", "core/protocol/json.h", None),
    ("core/server.cpp", "ui/page.h", "core/ includes only core/ and engine/"),
    ("core/server.cpp", "plays/b.h", "core/ includes only core/ and engine/"),
    # shell: each other, core, engine
    ("ui/menus.cpp", "media/image.h", None),
    ("media/roller.cpp", "services/l10n.h", None),
    ("services/l10n.cpp", "core/server.h", None),
    ("ui/menus.cpp", "plays/b.h", "ui/, media/ and services/ include only"),
    ("services/l10n.cpp", "account/login.h", "ui/, media/ and services/ include only"),
    # subsystems: own folder, shell, core, engine; never another subsystem
    ("plays/a.cpp", "plays/b.h", None),
    ("plays/a.cpp", "b.h", None),
    ("plays/a.cpp", "ui/page.h", None),
    ("plays/a.cpp", "media/image.h", None),
    ("plays/a.cpp", "engine/core/node.h", None),
    ("plays/a.cpp", "coins/ads.h", "includes another subsystem (coins/)"),
    ("plays/a.cpp", "community/comments.h", "includes another subsystem (community/)"),
    ("plays/a.cpp", "../coins/ads.h", "includes another subsystem (coins/)"),
    ("plays/a.cpp", "streams/live.h", "includes another subsystem (streams/)"),
    ("streams/live.cpp", "plays/b.h", "includes another subsystem (plays/)"),
    ("streams/live.cpp", "streams/live.h", None),
    ("account/login.cpp", "app/scene.h", "subsystem account/ includes only"),
    ("account/login.cpp", "devserver/ops.h", "subsystem account/ includes only"),
    ("account/login.cpp", "notes/todo.h", "subsystem account/ includes only"),
    # a folder without a CMakeLists.txt is no subsystem and is not checked
    ("notes/todo.cpp", "plays/b.h", None),
    # app: anything but the dev server and tests
    ("app/scene.cpp", "plays/b.h", None),
    ("app/scene.cpp", "coins/ads.h", None),
    ("app/scene.cpp", "devserver/ops.h", "app/ never includes devserver/ or tests/"),
    ("app/scene.cpp", "tests/support/devserver_process.h", "app/ never includes devserver/ or tests/"),
    # devserver: itself and the shared protocol
    ("devserver/ops.cpp", "core/protocol/json.h", None),
    ("devserver/ops.cpp", "devserver/ops.h", None),
    ("devserver/ops.cpp", "core/server.h", "devserver/ includes only devserver/ and core/protocol/"),
    ("devserver/ops.cpp", "engine/core/node.h", "devserver/ includes only devserver/ and core/protocol/"),
    # tests, bench, fuzz: anything but the dev server, outside its own tests and the support folder
    ("tests/plays/a_test.cpp", "coins/ads.h", None),
    ("tests/core/x_test.cpp", "fixture.h", None),
    ("tests/devserver/ops_test.cpp", "devserver/ops.h", None),
    ("tests/support/devserver_process.cpp", "devserver/ops.h", None),
    ("tests/plays/a_test.cpp", "devserver/ops.h", "only tests/devserver/ and tests/support/"),
    ("bench/home_bench.cpp", "devserver/ops.h", "only tests/devserver/ and tests/support/"),
    ("fuzz/reply_fuzz.cpp", "devserver/ops.h", "only tests/devserver/ and tests/support/"),
]


def problems(source, text):
    return check_layers.check_text(source, text, FILES, SUBSYSTEMS)


class IncludeRules(unittest.TestCase):
    def test_table(self):
        for source, include, rule in CASES:
            with self.subTest(source=source, include=include):
                found = problems(source, f'#include "{include}"\n')
                if rule is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertEqual(found[0][:2], (1, include))
                    self.assertIn(rule, found[0][2])

    def test_subsystems_are_found_by_their_cmake_file(self):
        self.assertEqual(SUBSYSTEMS, {"account", "plays", "coins", "community", "streams"})

    def test_include_forms(self):
        forbidden = "core/server.h"
        for line, caught in [
            (f'#include "{forbidden}"', True),
            (f'  #  include   "{forbidden}"  // why', True),
            (f'// #include "{forbidden}"', False),
            (f"#include <{forbidden}>", False),
            (f'const char* s = "#include \\"{forbidden}\\"";', False),
        ]:
            with self.subTest(line=line):
                self.assertEqual(bool(problems("engine/ui/label.cpp", line + "\n")), caught)

    def test_reports_the_line_of_each_include(self):
        text = '#include "plays/b.h"\n\n#include "coins/ads.h"\n#include "ui/page.h"\n#include "community/comments.h"\n'
        self.assertEqual([p[0] for p in problems("plays/a.cpp", text)], [3, 5])


class ProductName(unittest.TestCase):
    def test_only_engine_files_are_held_to_it(self):
        for source, line, caught in [
            ("engine/render/window.h", 'std::string title = "Lumora";', True),
            ("engine/ui/layout.cpp", "#define LUMORA_SETTER(C, N, f)", True),
            ("engine/platform/credentials.cpp", 's.name = "org.lumora.Credentials";', True),
            ("engine/platform/credentials.cpp", 's.name = schemaName.c_str();', False),
            ("core/storage.h", 'constexpr const char* kSchema = "org.lumora.Credentials";', False),
            ("app/app_loop.cpp", 'options.title = "Lumora";', False),
        ]:
            with self.subTest(source=source, line=line):
                found = problems(source, line + "\n")
                self.assertEqual(bool(found), caught, found)
                if caught:
                    self.assertIn("names the product", found[0][2])


class WholeRun(unittest.TestCase):
    """The script over a real git tree: only tracked files count, and the exit code says it."""

    def run_on(self, tree):
        with tempfile.TemporaryDirectory() as d:
            root = pathlib.Path(d)
            for path, text in tree.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text)
            subprocess.run(["git", "init", "-q", d], check=True)
            subprocess.run(["git", "-C", d, "add", "--", *tree], check=True)
            (root / "plays" / "stray.cpp").write_text('#include "coins/ads.h"\n')  # never added
            return subprocess.run([sys.executable, str(ROOT / "scripts" / "check_layers.py"), d],
                                  capture_output=True, text=True)

    BASE = {
        "plays/CMakeLists.txt": "",
        "coins/CMakeLists.txt": "",
        "coins/ads.h": "#pragma once\n",
        "core/server.h": "#pragma once\n",
        "plays/a.cpp": '#include "core/server.h"\n',
    }

    def test_clean_tree_passes(self):
        result = self.run_on(self.BASE)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_forbidden_include_fails_with_file_and_line(self):
        tree = dict(self.BASE, **{"plays/a.cpp": '#include "core/server.h"\n#include "coins/ads.h"\n'})
        result = self.run_on(tree)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn('plays/a.cpp:2: #include "coins/ads.h": subsystem plays/ includes another subsystem', result.stdout)
        self.assertNotIn("stray.cpp", result.stdout)


if __name__ == "__main__":
    unittest.main()
