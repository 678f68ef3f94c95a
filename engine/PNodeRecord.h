#pragma once

class PNode;
class PStream;

// Node records (header, name, attribute blocks, class data) read from a stream. A record
// whose class is unknown or not built is skipped whole and gives no node; an id that is not
// registered is logged.
PNode* ReadNewNode(PStream* stream);
// Reads a record into target (the record's class is not checked against it); 1 on success.
int ReadNodeInto(PStream* stream, PNode* target);
