// The line reader of the INI parser: hands out a stream's text line by line.
//
// CR, LF and NUL end a line; CR LF and LF CR (and any two different ones of the three)
// count as one line end. A line longer than the caller's capacity is handed out in parts.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zu {
namespace vor {
namespace osdep {

// Bytes that one refill of the read block asks for.
constexpr std::int32_t kLineFileBlockSize = 2084;

// Reads up to size bytes of source into block, the count in *got. 0, or negative to stop.
using LineFileReadFunction = std::int32_t (*)(std::FILE* source, std::int32_t size, std::int32_t* got,
                                              char* block);

struct LineFile {
    std::FILE* source;         // not owned
    LineFileReadFunction read; // LineFileReadFromFile, unless a caller puts its own
    char* block;               // kLineFileBlockSize bytes
    std::int32_t count;        // bytes in block
    std::int32_t position;     // next byte of block not yet used
    std::int32_t lines;        // lines ended so far
    char lineEnd;              // the byte that ended the last line; 0 before the first
    bool atLineEnd;            // that byte was the last one taken
};

// A reader of source with an empty block, or null when memory runs out.
LineFile* LineFileNew(std::FILE* source) noexcept;

// Releases the reader (not its source); nothing for null.
void LineFileFree(LineFile* file) noexcept;

// fread of up to size bytes into block, the count in *got; -5002 when the stream is in its
// error state afterwards, else 0.
std::int32_t LineFileReadFromFile(std::FILE* source, std::int32_t size, std::int32_t* got,
                                  char* block) noexcept;

// Reads the next line, or what fits of it, into out (capacity + 1 bytes), zero-terminated.
// *endOfLine: a line end, or the end of the source after some text, ended the line; the
// line is counted and *lineNumber (when not null) gets the count. *endOfFile: the source
// was exhausted before any byte of a line. Neither: out is full and the line goes on in
// the next call. Answers 0, or the read function's negative status.
std::int32_t IniLineFileInputFunction(LineFile* file, char* out, std::int32_t capacity,
                                      std::int32_t* endOfFile, std::int32_t* endOfLine,
                                      std::int32_t* lineNumber) noexcept;

} // namespace osdep
} // namespace vor
} // namespace zu
