/*
 * Defines the one global g_RenderHooks instance, with no other logic.
 */
#include "render/device/RenderHooks.h"

RenderDeviceHooks g_RenderHooks;
