#pragma once

// The quit question, asked when the player closes the window: the localised texts
// "/global/quitDialog/title" and "/global/quitDialog/text" as yes/no. Where the level has the
// menus' dialog it is the one the menus' "Quit" asks, in the game's own window; else a yes/no
// box. Yes sets the quit flag; no changes nothing.
void ShowQuitDialog();

// Where the question is asked: a yes/no box with caption and text, 1 for yes. Null restores
// the system's question box.
using QuitQuestionFn = int (*)(const char* caption, const char* text);
void SetQuitQuestion(QuitQuestionFn ask);
