/*
 * Keeps one view pointer that is never null: installing null restores the default object.
 */
#include "engine/game/IMainGroupView.h"

namespace {
IMainGroupView g_default;
IMainGroupView* g_view = &g_default;
}  // namespace

IMainGroupView& GetMainGroupView() { return *g_view; }

void InstallMainGroupView(IMainGroupView* view) { g_view = view != nullptr ? view : &g_default; }
