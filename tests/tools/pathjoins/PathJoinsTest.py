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
        ]
        for source, values in cases:
            with self.subTest(source=source):
                found = [value for _, value in pathjoins.joins("x.cpp", source)]
                self.assertEqual(found, values)


if __name__ == "__main__":
    sys.exit(unittest.main())
