#!/usr/bin/env python3
"""The path-join walk on small sources: hand joins of values are found, joins of constants
and calls of the resolver are not."""
import importlib.machinery
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
pathjoins = importlib.machinery.SourceFileLoader(
    "pathjoins", os.path.join(HERE, "..", "..", "..", "tools", "pathjoins", "pathjoins")).load_module()


class PathJoinsTest(unittest.TestCase):
    def test_joins_of_values_are_found_and_constants_pass(self):
        cases = [
            ('PString p = GetDataRootPath();\np += "sounds/";\np += name;\n', ["name"]),
            ('std::string p = std::string(GetDataRootPath()) + "levels/" + level + ".xml";\n',
             ["level"]),
            ('path.AppendFormat("%s%s", g_SaveFolderPath, fileName);\n', ["fileName"]),
            ('snprintf(b, n, "%simages/%s", GetDataRootPath(), kTextureFolder);\n', []),
            ('std::string p = std::string(GetDataRootPath()) + kFontFolder + "textures/";\n', []),
            ('ResolveContentPath(GetDataRootPath(), folder, name, trusted, path);\n', []),
            # The render data folder in a format call inside a condition.
            ('if (snprintf(p, n, "%sData/Video/%s.avi", g_RenderApp.dataFolder, name) >= n) {\n',
             ["name"]),
            ('const std::string path = g_mediaFolder + relative;\n', ["relative"]),
            # A folder given by a call, then appended to.
            ('PString path = GetReplayShell().GetSaveFolder();\npath += name;\n', ["name"]),
            ('PString root(g_SaveFolderPath);\nroot.Append(file.c_str());\n', ["file.c_str()"]),
            ('PString root(g_SaveFolderPath);\nroot.Append(kOptionsFile);\n', []),
            # A folder kept in a variable, then joined to a value in a later expression.
            ('PString f = PString(GetDataRootPath()) + "characters/";\nLoad((f + base.GetFileName() + ".pan").c_str());\n',
             ["base.GetFileName()"]),
            ('const std::string root = GetDataRootPath();\nAdd((root + "Res/Fnt/ipag").c_str());\n', []),
            ('char folder[sizeof g_RenderApp.dataFolder + 16];\n', []),
            # A name checked by a rule of its own rather than resolved.
            ('if (!IsRelativePathInside(name)) {\n  return 0;\n}\n', ["IsRelativePathInside"]),
        ]
        for source, values in cases:
            with self.subTest(source=source):
                found = [value for _, value in pathjoins.joins("x.cpp", source)]
                self.assertEqual(found, values)


if __name__ == "__main__":
    sys.exit(unittest.main())
