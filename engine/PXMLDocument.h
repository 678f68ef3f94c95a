#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNode.h"

class PStringArray;
class TiXmlDocument;
class TiXmlElement;

// An XML document held as a TinyXML tree, whose root element's children are "node"
// elements (PXmlNodes.h). At most one tree at a time: Create, Parse and Load replace it.
// Main thread only.
class PXMLDocument : public PNode {
  PNODE_CLASS(PXMLDocument, PNode)

  // Deeper element nesting than this is refused by Parse (TinyXML parses, prints and frees
  // recursively).
  static constexpr int kMaxDepth = 512;

  PXMLDocument();
  ~PXMLDocument() override;

  // A new tree named rootName holding one element rootName; the file name is emptied.
  void Create(const char* rootName);
  // True when the text parses without error to a tree with a root element. The text (up to
  // length bytes, a last zero byte not counted) is parsed from a terminated copy. Text with a
  // parse error or without a root element is logged (naming the file) and leaves no tree.
  // A source given (the file the caller read the text from) becomes the file name first.
  bool Parse(const char* text, int length, const char* source = nullptr);
  // Reads path (below the folder above the data root unless asGiven) through the file
  // functions and parses it; this node is named nodeName. False, unlogged, when the file
  // cannot be read.
  bool Load(const char* path, const char* nodeName, bool asGiven);
  // Reads the disk file at path (not through the pack, at most maxBytes) and parses it with
  // path as the file name. False, unlogged, when the file is missing; a file that is not a
  // regular file, is larger than maxBytes or cannot be read whole is logged.
  bool LoadDisk(const char* path, long maxBytes);
  // Writes the tree (a declaration version "1.0", encoding, standalone "yes" put first when
  // there is none), creating the file's folder when missing. The file is written under a
  // temporary name and renamed into place.
  bool Save(const char* path, const char* encoding);

  // This document takes other's tree with fileName as its file name (a tree written there);
  // other gets this one's tree and file name.
  void SwapTree(PXMLDocument& other, const char* fileName);

  TiXmlDocument* GetTiXmlDocument() const { return m_document; }
  TiXmlElement* GetRootElement() const;
  const PString& GetFileName() const { return m_fileName; }

  // The whole tree as TinyXML prints it (four-space indent, "\n"), or "No document!".
  const char* DumpInto(PString& text) override;

  // Accessors of the root's first child element with the tag child.
  int GetInt(const char* child, const char* attribute, int fallback) const;
  const char* GetString(const char* child, const char* attribute, const char* fallback) const;
  // "yes", "ja", "true", "1": 1; "no", "nein", "false", "0": 0; else the fallback.
  int GetBool(const char* child, const char* attribute, int fallback) const;
  // Appends the child's comma-separated items.
  void GetStringArray(const char* child, PStringArray& array) const;
  // Appends a new child element holding the items joined by ",".
  void SetStringArray(const char* child, const PStringArray& array);

  // The root's child elements as nodes, appended in order; elements whose class cannot be
  // created are skipped.
  void ReadNodeList(PBaseArray<PNode>& array);
  // The node of the root's first child element, or null.
  PNode* CreateRootNode();
  TiXmlElement* FindNodeElementByType(const char* typeName) const;
  PNode* CreateNodeByType(const char* typeName);
  TiXmlElement* FindNodeElementByNameAndType(const char* name, const char* typeName) const;
  // Appends the node's element to the root (nothing for an entity).
  void AddNodeElement(PNode* node);
  // Each node's element in order, a layer's "layerEntities" element right after its own.
  void AddNodeList(const PBaseArray<PNode>& array);

 private:
  void DeleteDocument();
  TiXmlElement* FindChild(const char* child) const;

  TiXmlDocument* m_document = nullptr;
  PString m_fileName;
};
