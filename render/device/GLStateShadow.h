#pragma once

struct PGLTable;

// A shadow of the GL state set through the device's entry-point table. Once installed, the
// table's state rows (capabilities, client arrays and their pointers, texture units and
// bindings, buffer bindings, blend, depth, alpha, culling, polygon, viewport, scissor, clear
// values, matrices, the current colour, hints, fog and pixel storage) go through it, and a call
// that sets what GL already holds is not issued. Rows the shadow does not know forget the whole
// shadow before they run, so a row added to the table can never leave it stale; queries,
// uploads, lights, materials, framebuffers and the shader runtime's programs, pipelines,
// uniforms and generic attributes pass straight through and are not shadowed.
//
// Whatever reaches GL past the table (a new or lost context, code with entry points of its own)
// must call InvalidateGLState afterwards: the next set of every state is then issued.

// Puts the shadow in front of the fetched rows of the table (null rows stay null) and forgets
// every state.
void WrapGLStateShadow(PGLTable& table);
// Forgets every shadowed state.
void InvalidateGLState();
