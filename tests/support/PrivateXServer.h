// An Xvfb of the test's own, on a display number it picks itself (-displayfd), so suites
// that need a real X server run side by side. Started without Qt: the environment starts it
// before the application object exists.
#pragma once

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class PrivateXServer {
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer() { Stop(); }

    // False when Xvfb is missing or did not come up within a minute (a loaded machine may take
    // that long; the suite's tests would skip themselves). Screen: width x height x depth.
    bool Start(const char* Screen = "1280x1024x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            prctl(PR_SET_PDEATHSIG, SIGTERM);   // a test that crashes leaves no server behind
            // No pointer drawn: it would sit in the middle of the screen, in the pictures taken.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", Screen, "-nolisten", "tcp",
                   "-nocursor", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, size_t(n));
        }
        close(fds[0]);
        if (number.empty() || number.find('\n') == std::string::npos) {
            Stop();
            return false;
        }
        display = ":" + QByteArray::fromStdString(number.substr(0, number.find('\n')));
        return true;
    }
    void Stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    bool Running() const { return pid > 0; }

    QByteArray display;   // ":N"

private:
    pid_t pid = -1;
};

}  // namespace testsupport
