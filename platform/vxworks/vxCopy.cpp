// copy: a whole file onto another.
#include "usrFsLib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes without letting the close change the errno of an earlier failure.
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// A write may take only part of the data: if 5000 of 8192 bytes go out, the next turn writes the
// remaining 3192. An interrupted write is repeated from the same position. On false, errno is
// still that of the failed write.
bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

extern "C" STATUS copy(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) {
        errno = EINVAL;
        return ERROR;
    }
    const int in = ::open(source, O_RDONLY);
    if (in < 0) {
        return ERROR;
    }
    struct stat from;
    struct stat to;
    // Asking the open descriptor, not the path, identifies the very file that will be read.
    if (::fstat(in, &from) != 0) {
        CloseKeepingErrno(in);
        return ERROR;
    }
    // Opening the destination for writing would empty the source first.
    if (::stat(destination, &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
        ::close(in);
        return OK;
    }
    // The mode counts only for a newly created file and is narrowed by the umask; the source's own
    // mode is not carried over.
    const int out = ::open(destination, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        CloseKeepingErrno(in);
        return ERROR;
    }
    char buffer[8192];
    for (;;) {
        // A short read is no special case, since only the n bytes read are passed on; 0 marks the
        // end of the file.
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            CloseKeepingErrno(in);
            CloseKeepingErrno(out);
            return ERROR;
        }
        if (!WriteAll(out, buffer, n)) {
            CloseKeepingErrno(in);
            CloseKeepingErrno(out);
            return ERROR;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close, so this result decides the outcome
    // too.
    if (::close(out) != 0) {
        return ERROR;
    }
    return OK;
}
