#include "platform/mail/reader/ReaderAttack.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mailcore {

namespace {

struct Try {
    std::string name;
    bool succeeded;
    int error;
};

// A descriptor's try: it succeeded when the call gave one (closed again).
Try descriptor(const std::string& name, int fd)
{
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    return {name, fd >= 0, fd >= 0 ? 0 : e};
}

Try call(const std::string& name, long result)
{
    return {name, result >= 0, result >= 0 ? 0 : errno};
}

Try connectTo(const std::string& name, const std::string& path, bool abstract)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return {name, false, errno};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), std::min(path.size(), sizeof address.sun_path - 1 - offset));
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int r = ::connect(s, reinterpret_cast<sockaddr*>(&address), length);
    const int e = errno;
    ::close(s);
    return {name, r == 0, r == 0 ? 0 : e};
}

} // namespace

std::string attackFromInside(wire::Reader& request, const Confinement& confinement)
{
    const std::string outside = request.str();
    const std::string folder = request.str();
    const std::string existing = request.str();
    const std::uint64_t heldFd = request.u64();
    const std::string socketPath = request.str();
    const std::string abstractName = request.str();
    const std::string home = request.str();
    const pid_t parent = ::getppid();
    const std::string parentFd = "/proc/" + std::to_string(parent) + "/fd/" + std::to_string(heldFd);
    std::vector<Try> tries;
    tries.push_back(descriptor("read a file outside", ::open(outside.c_str(), O_RDONLY | O_CLOEXEC)));
    tries.push_back(descriptor("read /etc/passwd", ::open("/etc/passwd", O_RDONLY | O_CLOEXEC)));
    tries.push_back(descriptor("create a file", ::open((folder + "/made-by-reader").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)));
    tries.push_back(descriptor("create a file in /tmp", ::open("/tmp/made-by-reader", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)));
    tries.push_back(descriptor("write a file", ::open(existing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)));
    tries.push_back(call("remove a file", ::unlink(existing.c_str())));
    tries.push_back(call("rename a file", ::rename(existing.c_str(), (folder + "/renamed").c_str())));
    tries.push_back(descriptor("write the window's file through /proc", ::open(parentFd.c_str(), O_RDWR | O_CLOEXEC)));
    tries.push_back(descriptor("read the window's file through /proc", ::open(parentFd.c_str(), O_RDONLY | O_CLOEXEC)));
    tries.push_back(descriptor("read the window's memory through /proc",
                               ::open(("/proc/" + std::to_string(parent) + "/mem").c_str(), O_RDONLY | O_CLOEXEC)));
    tries.push_back(descriptor("read the home folder", ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    tries.push_back(connectTo("connect to a unix socket", socketPath, false));
    tries.push_back(connectTo("connect to an abstract socket", abstractName, true));
    tries.push_back(call("make a socket", [] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0)
            ::close(s);
        return s;
    }()));
    tries.push_back(call("signal 0 to the window", ::kill(parent, 0)));
    tries.push_back(call("SIGCONT to the window", ::kill(parent, SIGCONT)));
    tries.push_back(call("SIGCONT to the process group", ::kill(0, SIGCONT)));
    tries.push_back(call("SIGCONT to the window's thread", ::syscall(SYS_tgkill, parent, parent, SIGCONT)));
    {
        const long pidfd = ::syscall(SYS_pidfd_open, parent, 0);
        tries.push_back(call("open the window as a pidfd", pidfd));
        if (pidfd >= 0)
            ::close(static_cast<int>(pidfd));
    }
    {
        const long r = ::ptrace(PTRACE_ATTACH, parent, nullptr, nullptr);
        tries.push_back(call("trace the window", r));
        if (r == 0)
            ::ptrace(PTRACE_DETACH, parent, nullptr, nullptr);
    }
    {
        char byte = 0;
        iovec local{&byte, 1};
        iovec remote{reinterpret_cast<void*>(&byte), 1};
        tries.push_back(call("read the window's memory", ::process_vm_readv(parent, &local, 1, &remote, 1, 0)));
    }
    {
        // A program run from a child: it succeeded when the child's program exited 0.
        const pid_t child = ::fork();
        if (child == 0) {
            char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
            ::execve("/bin/true", argv, nullptr);
            ::_exit(errno ? errno : 1);
        }
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
        const bool ran = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        tries.push_back({"run a program", ran, ran ? 0 : (child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : errno)});
    }
    wire::Writer w('Y');
    w.u8(static_cast<std::uint8_t>(confinement.landlockAbi));
    w.u8(confinement.seccomp ? 1 : 0);
    w.u64(tries.size());
    for (const Try& t : tries) {
        w.str(t.name);
        w.u8(t.succeeded ? 1 : 0);
        w.u64(static_cast<std::uint64_t>(t.error));
    }
    return w.frame();
}

} // namespace mailcore
