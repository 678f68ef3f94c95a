#pragma once
// The interpreter's headers, for the script host's own sources only (never include this from
// a header that other targets see). Python.h must come before the standard headers.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
