// Runs the independent envelope reader/writer (Python's cryptography package) as a child
// process, handing it the secret on standard input so it never shows in a process list.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.hpp"

namespace quorvant::testing {

class EnvelopeOracle {
  public:
    // 0 done, 3 refused, 4 module missing, anything else a failure to run.
    static int run(const std::string& mode, const std::string& in, const std::string& out,
                   const std::string& secret) {
        int fds[2];
        if (::pipe(fds) != 0) return -1;
        pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execlp("python3", "python3", QUORVANT_ENVELOPE_ORACLE, mode.c_str(), in.c_str(),
                     out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        std::size_t off = 0;
        while (off < secret.size()) {
            ssize_t n = ::write(fds[1], secret.data() + off, secret.size() - off);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether python3 with the cryptography module can run here.
    static bool available() { return run("check", "", "", "") == 0; }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

}  // namespace quorvant::testing
