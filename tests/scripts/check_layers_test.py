#!/usr/bin/env python3
"""The layer check on a small made-up source tree: it must name each upward include and stay
quiet about includes that go down or stay in a layer."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check_layers.py")


def run(files):
    # The tree is checked from LapTimer/, so share/WebAPI lies beside it as in the sources.
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, "LapTimer")
        os.makedirs(root)
        for rel, text in files.items():
            path = os.path.normpath(os.path.join(root, rel))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_names_each_upward_include_and_passes_the_rest(self):
        code, out = run({
            "common/Shared.h": "#pragma once\n",
            "stores/TrackStore.h": '#include "Shared.h"\n',
            "stores/TrackStore.cpp": '#include "TrackStore.h"\n#include "SportThing.h"\n',
            "sport/SportThing.h": '#include "TrackStore.h"\n#include "Shared.h"\n',
            "sessions/Import.cpp": '#include "SportThing.h"\n  #  include "Panel.h"\n',
            "sessions/ui/Panel.h": '#include "Import.h"\n#include "SportThing.h"\n',
            "app/AppMain.h": '#include "Panel.h"\n',
        })
        self.assertEqual(code, 1)
        lines = out.splitlines()
        self.assertEqual(lines[:3], [
            "app/AppMain.h:1: includes Panel.h (sessions/ui/Panel.h), a header of the higher layer sessions/ui",
            "sessions/Import.cpp:2: includes Panel.h (sessions/ui/Panel.h), "
            "a header of the higher layer sessions/ui",
            "stores/TrackStore.cpp:2: includes SportThing.h (sport/SportThing.h), "
            "a header of the higher layer sport",
        ])
        self.assertTrue(lines[3].startswith("3 layer violation(s)"), out)

    def test_a_ui_file_reaches_its_own_layer_and_below_never_up(self):
        # Each ui/ file ranks just above its own folder's core: the windows of the session layer
        # may use the device windows and the session core, not the view layer's core or windows,
        # nor the frame's.
        code, out = run({
            "device/DeviceThing.h": "",
            "device/ui/Progress.h": '#include "DeviceThing.h"\n',
            "sessions/SessThing.h": "",
            "sessions/ui/Browser.h": '#include "Progress.h"\n#include "SessThing.h"\n#include "Tree.h"\n',
            "sessions/ui/Browser.cpp": '#include "Browser.h"\n#include "Chart.h"\n#include "ViewThing.h"\n'
                                       '#include "MainFrame.h"\n',
            "views/ViewThing.h": "",
            "views/ui/Chart.h": '#include "Browser.h"\n#include "SessThing.h"\n',
            "app/ui/MainFrame.h": '#include "Chart.h"\n',
            "app/ui/Tree.h": "",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines()[:4], [
            "sessions/ui/Browser.cpp:2: includes Chart.h (views/ui/Chart.h), a header of the higher layer views/ui",
            "sessions/ui/Browser.cpp:3: includes ViewThing.h (views/ViewThing.h), a header of the higher layer views",
            "sessions/ui/Browser.cpp:4: includes MainFrame.h (app/ui/MainFrame.h), "
            "a header of the higher layer app/ui",
            "sessions/ui/Browser.h:3: includes Tree.h (app/ui/Tree.h), a header of the higher layer app/ui",
        ])
        self.assertTrue(out.splitlines()[4].startswith("4 layer violation(s)"), out)

    def test_the_source_tree_passes(self):
        done = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_the_web_client_folder_beside_the_root_has_its_own_layer(self):
        code, out = run({
            "stores/UserStore.h": "#pragma once\n",
            "stores/UserStore.cpp": '#include "WebThing.h"\n',
            "../share/WebAPI/WebThing.h": '#include "UserStore.h"\n',
            "../share/WebAPI/WebThing.cpp": '#include "WebThing.h"\n#include "ProjectThing.h"\n',
            "../share/WebAPI/ui/WebPanel.h": '#include "UserStore.h"\n#include "WebThing.h"\n',
            "project/ProjectThing.h": '#include "WebThing.h"\n',
            "app/AppMain.h": "",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines()[:2], [
            os.path.join("..", "share", "WebAPI", "WebThing.cpp")
            + ":2: includes ProjectThing.h (project/ProjectThing.h), a header of the higher layer project",
            "stores/UserStore.cpp:1: includes WebThing.h ("
            + os.path.join("..", "share", "WebAPI", "WebThing.h") + "), a header of the higher layer webapi",
        ])
        self.assertTrue(out.splitlines()[2].startswith("2 layer violation(s)"), out)

    def test_a_clean_tree_passes(self):
        code, out = run({
            "common/Shared.h": "#pragma once\n",
            "app/AppMain.cpp": '#include "Shared.h"\n#include "Platform/Utf.h"\n#include <vector>\n',
        })
        self.assertEqual(code, 0, out)

    def test_a_header_name_in_two_folders_and_an_unknown_folder_fail(self):
        code, out = run({"common/Same.h": "", "views/Same.h": ""})
        self.assertEqual(code, 1)
        self.assertIn("Same.h: one header name in several folders", out)
        code, out = run({"common/Shared.h": "", "maps/Map.h": ""})
        self.assertEqual(code, 1)
        self.assertIn("folders with no place in the layer order: maps", out)


if __name__ == "__main__":
    unittest.main()
