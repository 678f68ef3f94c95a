#pragma once

class PNode;

// A new node of the class named className ("P" + type name), as
// PNodeFactory::CreateNodeByTypeName, for the readers of records and XML node files: they
// name the same few classes again and again, so the last ids found are remembered (each is
// checked against the registry before it is used). Null for an unknown or unbuilt class.
PNode* CreateNodeByClassName(const char* className);
