/*
 * Splits a stream's text into lines, taking bytes from a block that is refilled through the
 * reader's own read function. LineFileNew allocates the reader and its block,
 * IniLineFileInputFunction is then called repeatedly, and LineFileFree releases both. Unused
 * bytes, the line count and the last line end stay in the LineFile between calls, so a line or a
 * two-byte line end may straddle two blocks or two calls.
 */
#include "zu/vor/osdep/LineFile.h"

#include "zu/vor/osdep/IniMemory.h"

#include <new>

namespace zu {
namespace vor {
namespace osdep {

LineFile* LineFileNew(std::FILE* source) noexcept {
    void* storage = IniMemAlloc(sizeof(LineFile));
    if (storage == nullptr) {
        return nullptr;
    }
    char* block = static_cast<char*>(IniMemAlloc(kLineFileBlockSize));
    if (block == nullptr) {
        IniMemFree(storage);
        return nullptr;
    }
    return new (storage) LineFile{source, LineFileReadFromFile, block, 0, 0, 0, '\0', false};
}

void LineFileFree(LineFile* file) noexcept {
    if (file == nullptr) {
        return;
    }
    IniMemFree(file->block);
    IniMemFree(file);
}

std::int32_t LineFileReadFromFile(std::FILE* source, std::int32_t size, std::int32_t* got,
                                  char* block) noexcept {
    std::size_t n = size > 0 ? std::fread(block, 1, std::size_t(size), source) : 0;
    *got = static_cast<std::int32_t>(n);
    // Reaching the end of the file is no error: it gives 0 with a short or zero count.
    return std::ferror(source) != 0 ? -5002 : 0;
}

std::int32_t IniLineFileInputFunction(LineFile* file, char* out, std::int32_t capacity,
                                      std::int32_t* endOfFile, std::int32_t* endOfLine,
                                      std::int32_t* lineNumber) noexcept {
    *endOfFile = 0;
    *endOfLine = 0;
    std::int32_t taken = 0;
    while (*endOfFile == 0 && *endOfLine == 0 && taken < capacity) {
        if (file->position >= file->count) {
            std::int32_t got = 0;
            std::int32_t status = file->read(file->source, kLineFileBlockSize, &got, file->block);
            if (status < 0) {
                out[taken] = '\0';
                return status;
            }
            file->count = got;
            file->position = 0;
            if (got <= 0) {
                file->count = 0;
                // Text without a final line end still counts as a line: for "ab" one call gives ab
                // with *endOfLine, and the next, finding nothing, sets *endOfFile.
                if (taken == 0) {
                    *endOfFile = 1;
                } else {
                    *endOfLine = 1;
                }
                break;
            }
        }
        char c = file->block[file->position++];
        bool pairPossible = file->atLineEnd;
        file->atLineEnd = false;
        if (c == '\r' || c == '\n' || c == '\0') {
            // The flag was cleared above, so a line end swallows at most one further byte: in CR
            // LF LF the first LF is skipped and the second ends an empty line.
            if (pairPossible && c != file->lineEnd) {
                continue; // the second half of CR LF or LF CR
            }
            file->lineEnd = c;
            file->atLineEnd = true;
            *endOfLine = 1;
        } else {
            out[taken++] = c;
        }
    }
    out[taken] = '\0';
    if (*endOfLine != 0) {
        ++file->lines;
        if (lineNumber != nullptr) {
            *lineNumber = file->lines;
        }
    }
    return 0;
}

} // namespace osdep
} // namespace vor
} // namespace zu
