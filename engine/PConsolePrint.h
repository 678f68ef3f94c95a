#pragma once

// Plain text for the script console's output. The script host installs its print; until
// then (and with null) the texts are dropped.
void SetConsolePrint(void (*print)(const char* text));
void PConsolePrint(const char* text);
