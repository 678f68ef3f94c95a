#pragma once
#include <string>

class PXMLDocument;

// A texts source: one text a line, its key path below the root ("/global/area/key"), a tab,
// then the text (UTF-8). Empty lines and lines starting with '#' are skipped. Builds the texts
// document: root "texts", one element per path segment, each leaf holding its text, in the
// order the keys first appear. False, with the line and the reason in error, for a line
// without tab, a path outside "/global/", an empty segment or a key given twice.
bool BuildTextsDocument(const std::string& source, PXMLDocument& document, std::string& error);
