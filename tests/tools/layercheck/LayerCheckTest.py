#!/usr/bin/python3
"""Tests of tools/layercheck on a small tree made for each case.

The tree has one library per rank, each linking the one below it:
  os (os) <- plat (platform) ; os <- core (core) <- eng (engine) <- scn (scene) <- app (app)
and sources that include only what their library reaches, each in a folder of its rank.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "layercheck", "layercheck")

RANKS = ["os", "platform", "core", "render", "engine", "scene", "app"]

# library: (rank, folder, {file: text}, deps)
GOOD = {
    "os": ("os", "os", {"Os.h": "#pragma once\n", "Os.cpp": '#include "os/Os.h"\n'}, []),
    "plat": ("platform", "plat", {"Plat.cpp": '#include "os/Os.h"\n#include <vector>\n'}, ["os"]),
    "core": ("core", "core", {"Core.h": '#pragma once\n#include "os/Os.h"\n',
                              "Core.cpp": '#include "core/Core.h"\n'}, ["os"]),
    "eng": ("engine", "eng", {"Eng.h": '#pragma once\n#include "core/Core.h"\n',
                              "Eng.cpp": '#include "eng/Eng.h"\n#include "eng/Only.h"\n',
                              "Only.h": "#pragma once\n",
                              "sub/Deep.h": "#pragma once\n"}, ["core"]),
    # A second library in the engine's folder: its own source's header is its own.
    "eng_more": ("engine", "eng", {"More.h": '#pragma once\n#include "eng/Eng.h"\n',
                                   "More.cpp": '#include "eng/More.h"\n#include "Only.h"\n'},
                 ["eng"]),
    "scn": ("scene", "scn", {"Scn.h": '#pragma once\n#include "eng/sub/Deep.h"\n',
                             "Scn.cpp": '#include "scn/Scn.h"\n#include "eng/More.h"\n'},
            ["eng_more"]),
    "app": ("app", "app", {"App.cpp": '#include "scn/Scn.h"\n#include "missing/Gen.h"\n'},
            ["scn"]),
}


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.dir.name, "src")
        self.libs = {name: [rank, folder, dict(files), list(deps)]
                     for name, (rank, folder, files, deps) in GOOD.items()}
        self.table = {name: lib[0] for name, lib in self.libs.items()}
        self.headers = {}
        self.ranks = list(RANKS)
        self.folders = {"os": "os", "plat": "platform", "core": "core", "eng": "engine",
                        "scn": "scene", "app": "app"}

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self):
        libraries = {}
        for name, (rank, folder, files, deps) in self.libs.items():
            sources = []
            for rel, text in files.items():
                path = os.path.join(self.root, folder, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
                if rel.endswith(".cpp"):
                    sources.append(path)
            headers = [os.path.join(self.root, h) for h in self.headers.get(name, [])]
            libraries[name] = {"rank": rank, "dir": os.path.join(self.root, folder),
                               "sources": sources, "headers": headers,
                               "deps": deps, "private_deps": ["pthread"]}
        data = {"root": self.root, "ranks": self.ranks, "isolated": ["platform"],
                "table": self.table, "folders": self.folders, "libraries": libraries}
        layers = os.path.join(self.dir.name, "layers.json")
        with open(layers, "w") as f:
            json.dump(data, f)
        done = subprocess.run([sys.executable, CHECK, layers], capture_output=True, text=True)
        self.stdout = done.stdout
        return done.returncode, done.stderr.splitlines()

    def assertFails(self, *parts):
        rc, lines = self.run_check()
        self.assertEqual(rc, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        for part in parts:
            self.assertIn(part, lines[0])
        return lines[0]

    def assertFindings(self, *parts):
        """Each part is in its own finding, and there are no others."""
        rc, lines = self.run_check()
        self.assertEqual(rc, 1, lines)
        self.assertEqual(len(lines), len(parts), lines)
        for part in parts:
            self.assertTrue(any(part in line for line in lines), (part, lines))

    def test_good_tree_passes(self):
        self.assertEqual(self.run_check(), (0, []))
        self.assertEqual(self.stdout, "folder upward includes: 0\n")

    def test_source_in_a_folder_of_another_rank_is_named(self):
        # A scene-rank source misplaced in the engine's folder.
        self.libs["scn"][2]["../eng/Misplaced.cpp"] = '#include "scn/Scn.h"\n'
        self.assertFindings("eng/Misplaced.cpp: of scn (rank scene), in a folder of the rank engine",
                            'eng/Misplaced.cpp: #include "scn/Scn.h": a folder of the rank engine '
                            "includes scn/Scn.h of the higher rank scene")
        self.assertEqual(self.stdout, "folder upward includes: 1\n")

    def test_sub_folder_takes_the_nearest_listed_rank(self):
        # eng/sub is listed at the scene rank: scn may include its header, the engine may not.
        self.folders["eng/sub"] = "scene"
        self.libs["eng"][2]["Only.h"] = '#pragma once\n#include "eng/sub/Deep.h"\n'
        self.assertFails('eng/Only.h: #include "eng/sub/Deep.h": a folder of the rank engine '
                         "includes eng/sub/Deep.h of the higher rank scene")

    def test_game_world_including_a_campaign_header_is_named(self):
        # The game's sub-ranks above the scene, each folder at its own: a world source that
        # includes a campaign header reaches up, though the campaign links the world.
        self.ranks[self.ranks.index("app"):self.ranks.index("app")] = ["game.world",
                                                                     "game.campaign"]
        self.libs["world"] = ["game.world", "game/world",
                              {"Walk.h": "#pragma once\n",
                               "Walk.cpp": '#include "game/world/Walk.h"\n'
                                           '#include "game/campaign/Mission.h"\n'}, ["scn"]]
        self.libs["campaign"] = ["game.campaign", "game/campaign",
                                 {"Mission.h": '#pragma once\n#include "game/world/Walk.h"\n',
                                  "Mission.cpp": '#include "game/campaign/Mission.h"\n'},
                                 ["world"]]
        self.table.update(world="game.world", campaign="game.campaign")
        self.folders.update({"game/world": "game.world", "game/campaign": "game.campaign"})
        self.assertFindings('game/world/Walk.cpp: #include "game/campaign/Mission.h": world does '
                            "not link campaign",
                            'game/world/Walk.cpp: #include "game/campaign/Mission.h": a folder of '
                            "the rank game.world includes game/campaign/Mission.h of the higher "
                            "rank game.campaign")
        self.assertEqual(self.stdout, "folder upward includes: 1\n")

    def test_source_in_no_listed_folder(self):
        del self.folders["app"]
        self.assertFails("app/App.cpp: of app (rank app), in no folder of the folder table")

    def test_folder_of_an_unknown_rank(self):
        self.folders["eng"] = "middle"
        self.assertFails("folder eng: unknown rank 'middle'")

    def test_include_of_a_higher_library_names_file_include_and_both_libraries(self):
        self.libs["core"][2]["Core.cpp"] += '#include "scn/Scn.h"\n'
        self.assertFindings('core/Core.cpp: #include "scn/Scn.h": core does not link scn, the '
                            "library of scn/Scn.h",
                            'core/Core.cpp: #include "scn/Scn.h": a folder of the rank core '
                            "includes scn/Scn.h of the higher rank scene")

    def test_include_in_a_header_counts_for_the_header_library(self):
        self.libs["eng"][2]["Only.h"] += '#include "app/App.h"\n'
        self.libs["app"][2]["App.h"] = "#pragma once\n"
        self.assertFindings('eng/Only.h: #include "app/App.h": eng does not link app',
                            'eng/Only.h: #include "app/App.h": a folder of the rank engine')

    def test_include_of_a_sibling_library_it_does_not_link(self):
        # eng_more's own header, included by its neighbour in the same folder.
        self.libs["eng"][2]["Eng.cpp"] += '#include "eng/More.h"\n'
        self.assertFails('eng/Eng.cpp: #include "eng/More.h": eng does not link eng_more')

    def test_include_reached_through_what_it_links_passes(self):
        self.libs["app"][2]["App.cpp"] += '#include "core/Core.h"\n#include "os/Os.h"\n'
        self.assertEqual(self.run_check(), (0, []))

    def test_listed_header_belongs_to_its_library(self):
        # A core header in a core-rank folder inside the engine's folder.
        self.folders["eng/low"] = "core"
        self.libs["eng"][2]["low/Only.h"] = "#pragma once\n"
        self.headers["core"] = ["eng/low/Only.h"]
        self.libs["core"][2]["Core.cpp"] += '#include "eng/low/Only.h"\n'
        self.assertEqual(self.run_check(), (0, []))

    def test_listed_header_must_exist(self):
        self.headers["core"] = ["eng/Gone.h"]
        self.assertFails("core: the header eng/Gone.h it lists (HEADERS) is missing")

    def test_cycle(self):
        self.libs["eng"][3].append("eng_more")
        line = self.assertFails("library cycle:")
        self.assertTrue("eng -> eng_more -> eng" in line or "eng_more -> eng -> eng_more" in line,
                        line)

    def test_link_upward(self):
        self.libs["tool"] = ["app", "tool", {"Tool.cpp": "\n"}, []]
        self.table["tool"] = "app"
        self.folders["tool"] = "app"
        self.libs["scn"][3].append("tool")
        self.assertFails("scn (rank scene) links tool of the higher rank app")

    def test_stand_in_links_only_lower_ranks(self):
        self.libs["plat2"] = ["platform", "plat2", {"P2.cpp": "\n"}, ["plat"]]
        self.table["plat2"] = "platform"
        self.folders["plat2"] = "platform"
        self.assertFails("plat2 (rank platform) links plat of its own rank")

    def test_library_missing_from_the_table(self):
        del self.table["app"]
        self.assertFails("app: not in the layer table")

    def test_unreadable_input(self):
        done = subprocess.run([sys.executable, CHECK, os.path.join(self.dir.name, "none.json")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("cannot read", done.stderr)


if __name__ == "__main__":
    unittest.main()
