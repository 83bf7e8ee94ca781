// One run of zu-rt-host as a user runs it: a child process (under the emulator on the cross build)
// in a working folder and with a temporary folder of its own, whose console the test reads.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace hostprocess {

namespace fs = std::filesystem;

// Generous: the emulator runs several times slower, and the machine is shared.
constexpr int k_WaitMs = 120000;

inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// One run of the host (ZU_RT_HOST_COMMAND and the arguments), in this process's environment.
class HostProcess {
public:
    HostProcess(const fs::path& work, const fs::path& tmp, const std::vector<std::string>& args) {
        std::vector<std::string> argv = Words(ZU_RT_HOST_COMMAND);
        argv.insert(argv.end(), args.begin(), args.end());
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            if (::chdir(work.c_str()) != 0) {
                ::_exit(126);
            }
            ::setenv("TMPDIR", tmp.c_str(), 1);
            std::vector<char*> raw;
            for (std::string& a : argv) {
                raw.push_back(a.data());
            }
            raw.push_back(nullptr);
            ::execvp(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~HostProcess() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    // Reads until the output holds the text (true) or ends or the wait runs out (false).
    bool readUntil(const std::string& text) {
        while (output.find(text) == std::string::npos) {
            if (!readSome()) {
                return false;
            }
        }
        return true;
    }

    // Reads until the output holds a whole line that begins with the prefix: the rest of that
    // line in rest (true), or false when the output ends or the wait runs out first.
    bool readLine(const std::string& prefix, std::string& rest) {
        if (!readUntil(prefix)) {
            return false;
        }
        const std::size_t begin = output.find(prefix) + prefix.size();
        while (output.find('\n', begin) == std::string::npos) {
            if (!readSome()) {
                return false;
            }
        }
        rest = output.substr(begin, output.find('\n', begin) - begin);
        return true;
    }

    void signal(int number) { ::kill(m_pid, number); }

    // Reads the rest and waits for the exit: the exit code, or -1 when killed or hung.
    int finish() {
        while (readSome()) {
        }
        if (m_pid <= 0) {
            return -1;
        }
        int status = 0;
        for (int waited = 0; ::waitpid(m_pid, &status, WNOHANG) == 0; waited += 10) {
            if (waited > k_WaitMs) {
                return -1;
            }
            ::usleep(10000);
        }
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output;

private:
    bool readSome() {
        if (m_fd < 0) {
            return false;
        }
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, k_WaitMs) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        output.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
};

// Where each of the texts first appears after the one before; a failure names the text not found.
inline ::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const std::string& t : texts) {
        const std::size_t found = output.find(t, at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "\"" << t << "\" not found in order in:\n" << output;
        }
        at = found + t.size();
    }
    return ::testing::AssertionSuccess();
}

} // namespace hostprocess
