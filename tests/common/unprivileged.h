// Runs a check in a child process without root's rights, so that permission checks bind
// also when the tests run as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/errors.h"

namespace frondel::testing_util {

// Runs f in a child process (as the unprivileged user 65534 when the tests run as root)
// and gives the AppError number it threw (its low byte), 0 when it did not throw, 254 for
// another exception, 255 when the rights could not be dropped.
inline int asUnprivileged(const std::function<void()>& f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
        int code = 0;
        try {
            f();
        } catch (const AppError& e) {
            code = e.number() & 0xFF;
        } catch (...) {
            code = 254;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace frondel::testing_util
