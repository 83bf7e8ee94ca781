/*
 * Turns INI text into a list of sections, each holding a list of entries, and answers lookups from
 * those lists. A file passes from the opened stream through the byte-order check to IniParse,
 * which gathers whole lines in a growing buffer and gives them to ParseLine; that opens sections
 * and stores entries, and numbered pieces are joined once the last line is in. Lookups go through
 * FindEntry or FindSection, and the getters then copy, decode or convert the stored text. The
 * handle owns the records and also holds the last section found and the decoding buffer, so
 * lookups write to it too.
 */
#include "zu/vor/osdep/IniParser.h"

#include "zu/vor/osdep/IniMemory.h"
#include "zu/vor/osdep/LineFile.h"

#include "zuRtFs.h"

#include <cstring>
#include <new>
#include <string>

namespace zu {
namespace vor {
namespace osdep {

namespace {

// Character classes of the C locale, independent of the process locale and of whether
// char is signed: blanks are white space and control characters.
bool IsBlank(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed. Zero is not a
    // blank, so loops that skip blanks stop at the terminator.
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 0x01 && u <= 0x20) || u == 0x7F;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Answers -1 for a character that is no hexadecimal digit, the terminator included, so callers
// test for >= 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Answers the byte as 0 to 255, so the difference of two results orders the texts the same way
// whether or not char is signed. Bytes outside a to z come back unchanged.
int Upper(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? u - ('a' - 'A') : u;
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

bool IsBlankText(const char* p) {
    return *SkipBlanks(p) == '\0';
}

// Equal when the texts match without regard to case after their leading blanks, and the
// longer one goes on with blanks only.
std::int32_t CompareNoCase(const char* a, const char* b) {
    a = SkipBlanks(a);
    b = SkipBlanks(b);
    while (*a != '\0' && *b != '\0') {
        int d = Upper(*a) - Upper(*b);
        if (d != 0) {
            return d;
        }
        ++a;
        ++b;
    }
    // At least one text has ended here. "Port" equals "port  " because only blanks are left over;
    // "a" against "a b" leaves " b" and gives -1.
    if (IsBlankText(a) && IsBlankText(b)) {
        return 0;
    }
    return *a != '\0' ? 1 : -1;
}

// The lists hold pointers, so what is copied out is a T*, not a record. Positions count from 1;
// ListMemFind's 0 means not found and must not be passed on.
template <typename T>
T* ElementAt(const ListMem* list, std::int32_t position) {
    T* record = nullptr;
    ListMemGet(list, &record, position);
    return record;
}

// The comparison functions get the address of a list slot. Copying the pointer out of it assumes
// nothing about how the slot is aligned.
template <typename T>
T* ElementOf(const void* element) {
    T* record = nullptr;
    std::memcpy(&record, element, sizeof record);
    return record;
}

// Key and value may be null: StoreEntry passes an entry whose key could not be copied.
void FreeEntry(IniEntry* entry) {
    if (entry != nullptr) {
        IniMemFree(entry->key);
        IniMemFree(entry->value);
        IniMemFree(entry);
    }
}

// Also takes back a half-built section from OpenSection, whose name or list may be null. The
// entries must go before the list, which holds the only pointers to them.
void FreeSection(IniSection* section) {
    if (section == nullptr) {
        return;
    }
    for (std::int32_t i = ListMemCount(section->entries); i >= 1; --i) {
        FreeEntry(ElementAt<IniEntry>(section->entries, i));
    }
    ListMemFree(section->entries);
    IniMemFree(section->name);
    IniMemFree(section);
}

// Takes sections off the end until ListMemRemove refuses, which it has to do for position 0 of an
// empty list. The list itself stays for the next parse.
void ClearSections(IniHandle* handle) {
    IniSection* section = nullptr;
    while (ListMemRemove(handle->sections, &section, ListMemCount(handle->sections)) == 0) {
        FreeSection(section);
    }
    // The remembered section has just been freed; keeping the pointer would make the next
    // FindSection read released memory.
    handle->lastSection = nullptr;
}

// Tries the section of the previous lookup before searching the list. Both ways use the same
// comparison, and OpenSection keeps names distinct under it, so they lead to the same section. A
// failed search leaves the remembered section as it was.
IniSection* FindSection(IniHandle* handle, const char* name) {
    if (handle->lastSection != nullptr && CompareNoCase(name, handle->lastSection->name) == 0) {
        return handle->lastSection;
    }
    std::int32_t position = ListMemFind(handle->sections, name, kListMemFromFirst, IniCompareISectionToName);
    if (position == 0) {
        return nullptr;
    }
    handle->lastSection = ElementAt<IniSection>(handle->sections, position);
    return handle->lastSection;
}

// Null arguments count as not found. Callers rely on this: they touch the handle only after an
// entry has come back.
IniEntry* FindEntry(IniHandle* handle, const char* section, const char* key) {
    if (handle == nullptr || section == nullptr || key == nullptr) {
        return nullptr;
    }
    IniSection* found = FindSection(handle, section);
    if (found == nullptr) {
        return nullptr;
    }
    std::int32_t position = ListMemFind(found->entries, key, kListMemFromFirst, IniCompareIEntryToName);
    return position == 0 ? nullptr : ElementAt<IniEntry>(found->entries, position);
}

// Makes the section of that name current, creating it at the end when it is new.
std::int32_t OpenSection(IniHandle* handle, const char* name, IniSection** current) {
    // "[Net]" followed later by "[NET]" finds the first section again, so the later keys are added
    // to it.
    std::int32_t position = ListMemFind(handle->sections, name, kListMemFromFirst, IniCompareISectionToName);
    if (position != 0) {
        *current = ElementAt<IniSection>(handle->sections, position);
        return kIniOk;
    }
    void* storage = IniMemAlloc(sizeof(IniSection));
    if (storage == nullptr) {
        return kIniNoMemory;
    }
    // Both members start as null so that FreeSection can take the record back at whichever step
    // fails.
    IniSection* section = new (storage) IniSection{nullptr, nullptr};
    section->name = IniMemCopyText(name, std::strlen(name));
    section->entries = ListMemCreate(sizeof(IniEntry*));
    // The tests run from left to right, so an incomplete section never gets into the list. Once
    // inserted, the section belongs to the handle.
    if (section->name == nullptr || section->entries == nullptr ||
        ListMemInsert(handle->sections, &section, kListMemAppend) != 0) {
        FreeSection(section);
        return kIniNoMemory;
    }
    *current = section;
    return kIniOk;
}

// Adds the entry to the section, or replaces the value of the entry with that key in place.
std::int32_t StoreEntry(IniSection* section, const char* key, const char* value, std::size_t valueLength) {
    // The copy is made before anything is changed: if memory runs out, an entry that already has
    // this key keeps its old value.
    char* copy = IniMemCopyText(value, valueLength);
    if (copy == nullptr) {
        return kIniNoMemory;
    }
    std::int32_t position = ListMemFind(section->entries, key, kListMemFromFirst, IniCompareIEntryToName);
    if (position != 0) {
        // The entry keeps its place in the list, and JoinContinuations depends on that order.
        IniEntry* entry = ElementAt<IniEntry>(section->entries, position);
        IniMemFree(entry->value);
        entry->value = copy;
        return kIniOk;
    }
    void* storage = IniMemAlloc(sizeof(IniEntry));
    if (storage == nullptr) {
        // No entry owns the copy yet, so it is released on its own. After the next step FreeEntry
        // releases it along with the entry.
        IniMemFree(copy);
        return kIniNoMemory;
    }
    IniEntry* entry = new (storage) IniEntry{IniMemCopyText(key, std::strlen(key)), copy};
    if (entry->key == nullptr || ListMemInsert(section->entries, &entry, kListMemAppend) != 0) {
        FreeEntry(entry);
        return kIniNoMemory;
    }
    return kIniOk;
}

// Answers the position behind the last character that is not blank, or begin when there is none.
// It writes nothing; callers put the terminator there themselves.
char* TrimEnd(char* begin, char* end) {
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    return end;
}

// One line of the file, which may be changed in place. Comments and bad lines are skipped.
std::int32_t ParseLine(IniHandle* handle, char* line, IniSection** current) {
    char* p = line;
    while (IsBlank(*p)) {
        ++p;
    }
    // A semicolon starts a comment only as the first character after blanks. In "a=b ; c" it is
    // part of the value "b ; c".
    if (*p == ';') {
        return kIniOk;
    }
    if (*p == '[') {
        // The first "]" ends the name and the rest of the line is ignored. A line that starts with
        // "[" but has no "]" is dropped, even if it contains "=".
        char* close = std::strchr(p + 1, ']');
        if (close == nullptr) {
            return kIniOk;
        }
        char* name = p + 1;
        // This stops at the closing bracket at the latest, since that is no blank, so name never
        // passes close.
        while (IsBlank(*name)) {
            ++name;
        }
        char* end = TrimEnd(name, close);
        // "[ ]" names nothing. The section before it stays current and receives the keys that
        // follow.
        if (end == name) {
            return kIniOk;
        }
        *end = '\0';
        return OpenSection(handle, name, current);
    }
    // The first "=" separates key and value: "a=b=c" gives key "a" and value "b=c".
    char* equals = std::strchr(p, '=');
    if (equals == nullptr) {
        return kIniOk;
    }
    char* keyEnd = TrimEnd(p, equals);
    char* value = equals + 1;
    while (IsBlank(*value)) {
        ++value;
    }
    char* valueEnd = TrimEnd(value, value + std::strlen(value));
    // Tested before the quotes come off: "k=" is dropped and leaves an earlier k untouched, while
    // k="" is stored with a text of length zero.
    if (keyEnd == p || valueEnd == value) {
        return kIniOk;
    }
    // The length test keeps a single quote character from serving as both ends. Blanks inside the
    // quotes are kept, as the trimming is already done.
    if (valueEnd - value >= 2 && value[0] == '"' && valueEnd[-1] == '"') {
        ++value;
        --valueEnd;
    }
    if (*current == nullptr) {
        return kIniOk; // before the first section header
    }
    *keyEnd = '\0';
    // The length is passed because the value need not end at a terminator: a closing quote or
    // trailing blanks may follow it. The terminator written for the key lies before the value, at
    // the "=" at the latest.
    return StoreEntry(*current, p, value, std::size_t(valueEnd - value));
}

// A key "<base> Line<digits>" whose digits fit a signed 32-bit integer.
bool ContinuationPiece(const char* key, std::size_t* baseLength, std::int32_t* number) {
    // Only the first " Line" counts, and its case matters: "A Line B Line1" is no piece because a
    // blank follows the first marker.
    const char* marker = std::strstr(key, " Line");
    if (marker == nullptr) {
        return false;
    }
    const char* digits = marker + 5;
    if (*digits == '\0') {
        return false;
    }
    std::int64_t value = 0;
    for (const char* d = digits; *d != '\0'; ++d) {
        if (!IsDigit(*d)) {
            return false;
        }
        value = value * 10 + (*d - '0');
        // Checking after each digit keeps the value far below the 64-bit limit. 2147483647 passes;
        // 2147483648 is refused at its last digit. Leading zeros are accepted, so "Line01" is
        // number 1.
        if (value > 0x7FFFFFFF) {
            return false;
        }
    }
    *baseLength = std::size_t(marker - key);
    *number = static_cast<std::int32_t>(value);
    return true;
}

// Replaces each run "<base> Line1", then pieces with other numbers, by one entry <base>
// whose value is the pieces' values joined in order.
std::int32_t JoinContinuations(IniSection* section) {
    // The count is read anew on each pass because joining shortens the list. Pieces are joined in
    // list order, not sorted by number: "Msg Line1" with "ab" and then "Msg Line2" with "cd"
    // become "Msg" with "abcd".
    for (std::int32_t first = 1; first <= ListMemCount(section->entries); ++first) {
        IniEntry* head = ElementAt<IniEntry>(section->entries, first);
        std::size_t baseLength = 0;
        std::size_t ignored = 0;
        std::int32_t number = 0;
        if (!ContinuationPiece(head->key, &baseLength, &number) || number != 1) {
            continue;
        }
        std::int32_t end = first + 1;
        std::size_t total = std::strlen(head->value);
        while (end <= ListMemCount(section->entries)) {
            IniEntry* piece = ElementAt<IniEntry>(section->entries, end);
            // A second number 1 starts a run of its own, which a later pass of the outer loop
            // handles.
            if (!ContinuationPiece(piece->key, &ignored, &number) || number == 1) {
                break;
            }
            total += std::strlen(piece->value);
            ++end;
        }
        char* key = IniMemCopyText(head->key, baseLength);
        char* value = static_cast<char*>(IniMemAlloc(total + 1));
        // The head is still untouched here, so a failure leaves the run in the section as separate
        // pieces. One of the two pointers may be valid, hence both are released.
        if (key == nullptr || value == nullptr) {
            IniMemFree(key);
            IniMemFree(value);
            return kIniNoMemory;
        }
        char* out = value;
        for (std::int32_t i = first; i < end; ++i) {
            const char* piece = ElementAt<IniEntry>(section->entries, i)->value;
            std::size_t length = std::strlen(piece);
            std::memcpy(out, piece, length);
            out += length;
        }
        *out = '\0';
        // The old texts may go only now: the key was copied from one, and the loop above has just
        // read the other.
        IniMemFree(head->key);
        IniMemFree(head->value);
        head->key = key;
        head->value = value;
        // Removing from the back keeps the positions of the pieces still to be removed unchanged.
        // The head stays at first, so the outer loop goes on with the entry behind the run.
        for (std::int32_t i = end - 1; i > first; --i) {
            IniEntry* piece = nullptr;
            ListMemRemove(section->entries, &piece, i);
            FreeEntry(piece);
        }
    }
    return kIniOk;
}

// Beyond this a doubled line buffer would no longer have a capacity that fits the reader's.
constexpr std::size_t kMaxLineBuffer = std::size_t(1) << 30;
constexpr std::size_t kFirstLineBuffer = 256;
// The value buffer never shrinks below this.
constexpr std::size_t kValueBufferMinimum = 256;

// Lines of the line reader, for IniParse.
std::int32_t ReadLineOfFile(void* source, char* out, std::int32_t capacity, std::int32_t* endOfFile,
                            std::int32_t* endOfLine, std::int32_t* lineNumber) {
    // source must be the LineFile that IniReadStream hands to IniParse.
    return IniLineFileInputFunction(static_cast<LineFile*>(source), out, capacity, endOfFile, endOfLine,
                                    lineNumber);
}

// The decoded form of value; writes to out unless it is null. Answers its length.
std::size_t DecodeEscapes(const char* value, char* out) {
    // Called twice for each text, first with a null out to measure and then to write. Both passes
    // take the same path, so the measured length is exactly what gets written. A lone backslash at
    // the end produces nothing.
    std::size_t length = std::strlen(value);
    std::size_t produced = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = value[i];
        if (!escaped && c == '\\') {
            escaped = true;
            continue;
        }
        if (escaped) {
            escaped = false;
            if (c == 'n') {
                c = '\n';
            } else if (c == 't') {
                c = '\t';
            } else if (c == 'x' && length - i > 2 && HexDigit(value[i + 1]) >= 0 &&
                       HexDigit(value[i + 2]) >= 0) {
                // "\x41" becomes "A": 4 * 16 + 1 = 65. Both digits are used up here, and the
                // loop's own step then moves past the second one.
                c = static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
                i += 2;
            }
            // Anything else, an "x" without two hexadecimal digits after it included, stands
            // for itself: the backslash is dropped.
        }
        // Only "\x00" can lead here, since strlen already ended the input at a real zero byte.
        if (c == '\0') {
            break;
        }
        if (out != nullptr) {
            out[produced] = c;
        }
        ++produced;
    }
    return produced;
}

// A decimal with at most one sign before its digits and blanks only around it.
bool IniParseDecimal(const char* text, std::uint32_t* magnitude, bool* negative) {
    const char* p = SkipBlanks(text);
    bool sign = false;
    bool digits = false;
    bool minus = false;
    std::uint32_t value = 0;
    for (; *p != '\0' && !IsBlank(*p); ++p) {
        if (IsDigit(*p)) {
            std::uint32_t digit = std::uint32_t(*p - '0');
            // Tests for overflow before it happens. With value 429496729, digit 5 gives a limit of
            // 429496729 and passes as 4294967295; digit 6 gives 429496728 and is refused.
            if (value > (0xFFFFFFFFu - digit) / 10) {
                return false;
            }
            value = value * 10 + digit;
            digits = true;
        } else if ((*p == '+' || *p == '-') && !sign && !digits) {
            sign = true;
            minus = *p == '-';
        } else {
            return false;
        }
    }
    // Refuses a sign without digits, and text after a blank, as in "12 3". The outputs are written
    // only on success.
    if (!digits || !IsBlankText(p)) {
        return false;
    }
    *magnitude = value;
    *negative = minus;
    return true;
}

// The value of the entry for a typed read: null when missing or blank.
const char* TypedValue(IniHandle* handle, const char* section, const char* key) {
    IniEntry* entry = FindEntry(handle, section, key);
    // Quoted blanks can be stored as a value; the typed getters then answer kIniNotFound, not a
    // format error.
    if (entry == nullptr || IsBlankText(entry->value)) {
        return nullptr;
    }
    return entry->value;
}

} // namespace

IniHandle* IniNew() noexcept {
    void* storage = IniMemAlloc(sizeof(IniHandle));
    if (storage == nullptr) {
        return nullptr;
    }
    IniHandle* handle =
        new (storage) IniHandle{ListMemCreate(sizeof(IniSection*)), nullptr, MemBlock{nullptr, 0}};
    // The list is tested first, so the value buffer is set up only when the list exists.
    if (handle->sections == nullptr || MemBlockInit(&handle->valueBuffer, kValueBufferMinimum) != 0) {
        ListMemFree(handle->sections);
        IniMemFree(handle);
        return nullptr;
    }
    return handle;
}

void IniFree(IniHandle* handle) noexcept {
    if (handle == nullptr) {
        return;
    }
    // The sections must go while the list that leads to them still exists. Texts handed out by
    // IniGetValue and IniGetString end with the handle.
    ClearSections(handle);
    ListMemFree(handle->sections);
    MemBlockFree(&handle->valueBuffer);
    IniMemFree(handle);
}

std::int32_t IniReadFile(IniHandle* handle, const char* path) noexcept {
    // IniNew answers null when memory runs out, so its result can be passed on unchecked and gives
    // the matching status.
    if (handle == nullptr) {
        return kIniNoMemory;
    }
    if (path == nullptr) {
        return kIniCannotOpen;
    }
    std::FILE* stream = nullptr;
    // An exception leaving this noexcept function would end the program, so the path mapping is
    // caught here. The mapped text is a temporary that lives until fopen returns.
    try {
        stream = std::fopen(zuRtHostPath(path).c_str(), "rb");
    } catch (...) {
        return kIniNoMemory; // only the mapped path's text can fail, by running out of memory
    }
    // The handle has not been touched yet: a failed open leaves the sections of an earlier parse
    // in place.
    if (stream == nullptr) {
        return kIniCannotOpen;
    }
    std::int32_t status = IniReadStream(handle, stream);
    std::fclose(stream);
    return status;
}

std::int32_t IniReadStream(IniHandle* handle, std::FILE* stream) noexcept {
    if (handle == nullptr) {
        return kIniNoMemory;
    }
    unsigned char mark[4] = {0, 0, 0, 0};
    std::size_t got = std::fread(mark, 1, sizeof mark, stream);
    // FF FE 00 00 would also be caught by the two-byte test below; 00 00 FE FF is recognised only
    // here. The count keeps a shorter file from matching through the zeros the array starts with.
    if (got == 4 && ((mark[0] == 0xFF && mark[1] == 0xFE && mark[2] == 0x00 && mark[3] == 0x00) ||
                     (mark[0] == 0x00 && mark[1] == 0x00 && mark[2] == 0xFE && mark[3] == 0xFF))) {
        return kIniWideText;
    }
    long start = (got >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) ? 3 : 0;
    if (got >= 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) {
        return kIniWideText;
    }
    // The bytes read for the check must be read again unless they were the UTF-8 mark. The offset
    // counts from the start of the stream, so the stream has to be seekable. A successful seek
    // also clears the end-of-file state that a file under four bytes has set.
    int seek = std::fseek(stream, start, SEEK_SET);
    if (seek != 0) {
        // Callers recognise failure by a negative status, so a positive seek result is turned into
        // -1.
        return seek < 0 ? seek : -1;
    }
    LineFile* file = LineFileNew(stream);
    if (file == nullptr) {
        return kIniNoMemory;
    }
    std::int32_t status = IniParse(handle, ReadLineOfFile, file);
    LineFileFree(file);
    return status;
}

std::int32_t IniParse(IniHandle* handle, IniLineInputFunction input, void* source) noexcept {
    if (handle == nullptr) {
        return kIniNoMemory;
    }
    // Comes before the first allocation, so even a parse that fails at once leaves the handle
    // empty. Pointers from IniGetValue become invalid here.
    ClearSections(handle);
    std::size_t size = kFirstLineBuffer;
    char* line = static_cast<char*>(IniMemAlloc(size));
    if (line == nullptr) {
        return kIniNoMemory;
    }
    IniSection* current = nullptr;
    std::int32_t status = kIniOk;
    for (;;) {
        std::int32_t endOfFile = 0;
        std::int32_t endOfLine = 0;
        std::int32_t lineNumber = 0;
        std::size_t used = 0;
        status =
            input(source, line, static_cast<std::int32_t>(size - 1), &endOfFile, &endOfLine, &lineNumber);
        // Neither flag set means that the line goes on beyond what fitted.
        while (status >= 0 && endOfFile == 0 && endOfLine == 0) {
            // The line fills the buffer: double it and read the rest behind what was read.
            used += std::strlen(line + used);
            // A buffer of 2^30 bytes may still double to 2^31: the next line then reads with
            // capacity 2^31 - 1, the largest signed 32-bit value.
            if (size > kMaxLineBuffer) {
                status = kIniNoMemory;
                break;
            }
            // The result is kept apart from line, because on failure the old block is still valid
            // and is released after the loop.
            char* larger = static_cast<char*>(IniMemRealloc(line, size * 2));
            if (larger == nullptr) {
                status = kIniNoMemory;
                break;
            }
            line = larger;
            std::size_t capacity = size;
            size *= 2;
            // The old size is exactly the room left. With 256 bytes, 255 characters are read;
            // after doubling to 512, 256 more fit behind them, and one byte remains for the
            // terminator.
            status = input(source, line + used, static_cast<std::int32_t>(capacity), &endOfFile, &endOfLine,
                           &lineNumber);
        }
        if (status < 0) {
            break;
        }
        // The end of the source right after a full buffer still ends a line of text.
        if (endOfFile != 0 && used == 0) {
            break;
        }
        // current lives outside the loop, so a header applies to the lines after it until another
        // one opens.
        status = ParseLine(handle, line, &current);
        if (status < 0 || endOfFile != 0) {
            break;
        }
    }
    IniMemFree(line);
    // After a failure the joining is left out, and the entries read so far keep their numbered
    // keys.
    if (status < 0) {
        return status;
    }
    // Joining waits for the last line because a repeated section may still add pieces or replace
    // the value of one.
    for (std::int32_t i = 1; i <= ListMemCount(handle->sections); ++i) {
        status = JoinContinuations(ElementAt<IniSection>(handle->sections, i));
        if (status < 0) {
            return status;
        }
    }
    return kIniOk;
}

std::int32_t IniSectionExists(IniHandle* handle, const char* section) noexcept {
    if (handle == nullptr || section == nullptr) {
        return kIniNotFound;
    }
    return FindSection(handle, section) != nullptr ? kIniFound : kIniNotFound;
}

std::int32_t IniEntryExists(IniHandle* handle, const char* section, const char* key) noexcept {
    return FindEntry(handle, section, key) != nullptr ? kIniFound : kIniNotFound;
}

std::int32_t IniGetValue(IniHandle* handle, const char* section, const char* key,
                         const char** value) noexcept {
    // The caller gets the stored text itself, with its backslashes undecoded.
    IniEntry* entry = FindEntry(handle, section, key);
    *value = entry != nullptr ? entry->value : nullptr;
    return entry != nullptr ? kIniFound : kIniNotFound;
}

std::int32_t IniGetString(IniHandle* handle, const char* section, const char* key,
                          const char** value) noexcept {
    *value = nullptr;
    IniEntry* entry = FindEntry(handle, section, key);
    if (entry == nullptr) {
        return kIniNotFound;
    }
    // The first pass only measures; one more byte is for the terminator.
    std::size_t needed = DecodeEscapes(entry->value, nullptr) + 1;
    MemBlock* buffer = &handle->valueBuffer;
    // Grow when the text does not fit; give back a buffer far larger than it.
    if (needed > buffer->size || buffer->size - needed > 1024) {
        // The subtraction is reached only when the text fits, so it cannot wrap. A 2000-byte
        // buffer for 300 needed bytes has 1700 to spare and is cut to 300; 256 bytes for 10 needed
        // stay as they are.
        if (MemBlockResize(buffer, needed > kValueBufferMinimum ? needed : kValueBufferMinimum) != 0) {
            return kIniNoMemory;
        }
    }
    // The data pointer is read only after the resize, which may have moved the block.
    std::size_t length = DecodeEscapes(entry->value, buffer->data);
    buffer->data[length] = '\0';
    *value = buffer->data;
    return kIniFound;
}

std::int32_t IniGetInt(IniHandle* handle, const char* section, const char* key,
                       std::int32_t* value) noexcept {
    const char* text = TypedValue(handle, section, key);
    if (text == nullptr) {
        return kIniNotFound;
    }
    std::uint32_t magnitude = 0;
    bool negative = false;
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (!IniParseDecimal(text, &magnitude, &negative) || magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
        return kIniNotInt;
    }
    // Negating in 64 bits avoids overflow for the magnitude 2147483648, which has no positive
    // 32-bit counterpart.
    std::int64_t signedValue = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    *value = static_cast<std::int32_t>(signedValue);
    return kIniFound;
}

std::int32_t IniGetUnsigned(IniHandle* handle, const char* section, const char* key,
                            std::uint32_t* value) noexcept {
    const char* text = TypedValue(handle, section, key);
    if (text == nullptr) {
        return kIniNotFound;
    }
    std::uint32_t magnitude = 0;
    bool negative = false;
    // The minus sign itself is refused, so "-0" fails while "+5" gives 5.
    if (!IniParseDecimal(text, &magnitude, &negative) || negative) {
        return kIniNotUnsigned;
    }
    *value = magnitude;
    return kIniFound;
}

std::int32_t IniGetBool(IniHandle* handle, const char* section, const char* key,
                        std::int32_t* value) noexcept {
    const char* text = TypedValue(handle, section, key);
    if (text == nullptr) {
        return kIniNotFound;
    }
    // The comparison skips blanks that quotes have preserved, so " true " counts as True. Numbers
    // such as "1" are not accepted.
    if (CompareNoCase(text, "True") == 0) {
        *value = 1;
    } else if (CompareNoCase(text, "False") == 0) {
        *value = 0;
    } else {
        return kIniNotBool;
    }
    return kIniFound;
}

// Nothing is trimmed here: a name with blanks around it does not match the trimmed name in the
// record.
std::int32_t IniCompareSectionToName(const void* name, const void* element) noexcept {
    return std::strcmp(static_cast<const char*>(name), ElementOf<IniSection>(element)->name);
}

std::int32_t IniCompareISectionToName(const void* name, const void* element) noexcept {
    return CompareNoCase(static_cast<const char*>(name), ElementOf<IniSection>(element)->name);
}

std::int32_t IniCompareEntryToName(const void* name, const void* element) noexcept {
    return std::strcmp(static_cast<const char*>(name), ElementOf<IniEntry>(element)->key);
}

// StoreEntry and FindEntry both search with this, so keys treated as one while parsing are also
// one in a lookup.
std::int32_t IniCompareIEntryToName(const void* name, const void* element) noexcept {
    return CompareNoCase(static_cast<const char*>(name), ElementOf<IniEntry>(element)->key);
}

} // namespace osdep
} // namespace vor
} // namespace zu
