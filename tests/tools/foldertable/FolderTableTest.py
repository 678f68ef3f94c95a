#!/usr/bin/python3
"""Tests of tools/foldertable on a small tree: a layer table and a README made for each case."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "foldertable",
                     "foldertable")

LAYERS = """set(KORVANTA_LAYER_RANKS
  core
  game.world
  game.master
)
# library  rank
set(KORVANTA_LAYER_TABLE
  # The core
  core             core
  game_world       game.world
  game_master      game.master
)
set(KORVANTA_LAYER_FOLDERS
  core                core
  game/world          game.world
  game/master         game.master
  tools/packbuild     core
)
"""

ROWS = [
    "| core | `core`, `core/MemMgr` | `core` | strings |",
    "| core | `tools/packbuild` | (tool `packbuild`) | the pack builder |",
    "| game.world | `game/world` | `game_world` | walkers |",
    "| game.master | `game/master` | `game_master` | the master |",
]


class FolderTableTest(unittest.TestCase):
    def run_check(self, rows, layers=LAYERS):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "cmake"))
            with open(os.path.join(root, "cmake", "Layers.cmake"), "w") as f:
                f.write(layers)
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write("# Title\n\n| rank | folder | library | what it is |\n|---|---|---|---|\n")
                f.write("\n".join(rows) + "\n\nAfter the table.\n")
            done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stderr.splitlines()

    def test_matching_table_passes(self):
        self.assertEqual(self.run_check(ROWS), (0, []))

    def test_drift_is_named_by_row_folder_and_library(self):
        cases = [
            # A library moved to another rank in the layer table.
            (ROWS[:2] + ["| core | `game/world` | `game_world` | walkers |"] + ROWS[3:],
             ["README.md:7: folder game/world has the rank game.world in cmake/Layers.cmake, "
              "not core",
              "README.md:7: library game_world has the rank game.world in cmake/Layers.cmake, "
              "not core"]),
            # A row for a library and folder the layer tables gained.
            (ROWS[:3],
             ["README.md: no row for the library game_master (rank game.master)",
              "README.md: no row for the folder game/master (rank game.master)"]),
            # A rank the layer tables do not have.
            (ROWS[:3] + ["| game | `game/master` | `game_master` | the master |"],
             ["README.md:8: unknown rank 'game'",
              "README.md:8: folder game/master has the rank game.master in cmake/Layers.cmake, "
              "not game",
              "README.md:8: library game_master has the rank game.master in cmake/Layers.cmake, "
              "not game"]),
        ]
        for rows, findings in cases:
            with self.subTest(findings[0]):
                rc, lines = self.run_check(rows)
                self.assertEqual(rc, 1)
                self.assertEqual(lines, ["foldertable: " + f for f in findings])

    def test_missing_table(self):
        rc, lines = self.run_check([])
        self.assertEqual((rc, lines), (1, ["foldertable: README.md: no folder table"]))


if __name__ == "__main__":
    unittest.main()
