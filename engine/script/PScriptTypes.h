#pragma once
// The interpreter's object type, declared only, so the script host's headers stay free of the
// interpreter's own: every target but the script host compiles without them.
typedef struct _object PyObject;
