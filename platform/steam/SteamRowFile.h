#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The service's record files: one row a line, fields separated by tabs, with "\\", "\t", "\n"
// and "\r" escaped inside a field. Every reader bounds the file, the row and the field sizes.
namespace steamsvc {

using Row = std::vector<std::string>;

constexpr size_t kMaxRowFileBytes = size_t(64) << 20;
constexpr size_t kMaxRowFields = 32;
constexpr size_t kMaxFieldBytes = 16384;

// False when the file is missing (quietly), unreadable or larger than kMaxRowFileBytes (logged).
// A damaged line (bad escape, too many or too long fields) is logged with the file name and
// its line number, and skipped. lines receives each row's line number.
bool ReadRows(const std::string& path, std::vector<Row>& rows, std::vector<size_t>& lines);
// Creates the folder when missing and writes the rows through a temporary name; false (logged)
// when that fails.
bool WriteRows(const std::string& path, const std::vector<Row>& rows);

// Whole decimal numbers and floats with nothing around them.
bool ParseU64(const std::string& text, uint64_t* value);
bool ParseU32(const std::string& text, uint32_t* value);
bool ParseI32(const std::string& text, int32_t* value);
bool ParseFloat(const std::string& text, float* value);
std::string FloatText(float value);  // shortest text that reads back the same float

// A row is refused: logged with the file name, the line and the reason.
void LogBadRow(const std::string& path, size_t line, const char* reason);
// The service's errors, in the application log.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace steamsvc
