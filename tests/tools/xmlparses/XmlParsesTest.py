#!/usr/bin/env python3
"""The TinyXML parse walk on small sources: parses of TinyXML documents are found, the XML
document's own calls and writes of TinyXML trees are not."""
import importlib.machinery
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
xmlparses = importlib.machinery.SourceFileLoader(
    "xmlparses", os.path.join(HERE, "..", "..", "..", "tools", "xmlparses", "xmlparses")).load_module()


class XmlParsesTest(unittest.TestCase):
    def test_parses_of_tinyxml_documents_are_found(self):
        cases = [
            ("TiXmlDocument document;\ndocument.LoadFile(path.c_str());\n", [2]),
            ("TiXmlDocument* d = new TiXmlDocument();\nd->Parse(text);\n", [2]),
            ("if (m_doc.Parse(text, nullptr, TIXML_ENCODING_UTF8)) {\n}\nTiXmlDocument m_doc;\n",
             [1]),
            ("xml.GetTiXmlDocument()->Parse(text);\n", [1]),
            # The engine's document and writing a tree are fine.
            ("PXMLDocument document;\ndocument.Parse(text, n, path);\n", []),
            ("TiXmlDocument document;\ndocument.Accept(&printer);\n// document.Parse(x)\n", []),
            # The nearest declaration decides: a writer's TinyXML tree, then a reader's document.
            ("void W() {\n  TiXmlDocument document;\n}\nbool R() {\n  PXMLDocument document;\n"
             "  return document.Parse(t, n, p);\n}\n", []),
        ]
        for source, lines in cases:
            with self.subTest(source=source):
                found = [number for _, number, _ in xmlparses.parses("x.cpp", source)]
                self.assertEqual(found, lines)

    def test_a_member_is_typed_by_the_header(self):
        source = "bool C::Read() {\n  return m_doc->LoadFile(m_path);\n}\n"
        for header, lines in (("  TiXmlDocument* m_doc;\n", [2]), ("  PXMLDocument* m_doc;\n", [])):
            with self.subTest(header=header):
                found = [number for _, number, _ in xmlparses.parses("c.cpp", source, header)]
                self.assertEqual(found, lines)


if __name__ == "__main__":
    sys.exit(unittest.main())
