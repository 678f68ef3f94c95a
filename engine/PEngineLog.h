#pragma once

// Errors and warnings of the engine core through the log master: one formatted line with
// the master's type prefix and the source position. Texts are cut at 1024 characters.
void PEngineLogError(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void PEngineLogWarning(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define PENGINE_ERROR(...) PEngineLogError(__FILE__, __LINE__, __VA_ARGS__)
#define PENGINE_WARNING(...) PEngineLogWarning(__FILE__, __LINE__, __VA_ARGS__)
