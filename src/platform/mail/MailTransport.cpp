// Handing a built message to sendmail: started directly with posix_spawn (no shell, no address on
// its command line), the message on its standard input, waited for within a time limit.

#include "platform/mail/MailCore.h"
#include "platform/mail/MailText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, handed unchanged to the spawned program.
extern char** environ;

namespace mailcore {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on reset or destruction; reset leaves -1, so a second reset or
// the destructor closes nothing.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Maps a waitpid status to one number: the exit code on a normal exit, 128 plus the signal number
// when a signal ended it (SIGKILL, 9, gives 137), -1 otherwise.
int exitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The first lines of an error output, cleaned, for an error description.
std::string firstLines(const std::string& text, int lines)
{
    // The error output is turned into UTF-8 with LF line ends first, so the split below only has
    // to look for '\n'.
    std::string cleaned = cleanBodyText(toUtf8(text, ""));
    std::string out;
    int n = 0;
    size_t start = 0;
    while (start < cleaned.size() && n < lines) {
        size_t end = cleaned.find('\n', start);
        if (end == std::string::npos)
            end = cleaned.size();
        const std::string line = cleaned.substr(start, end - start);
        if (!line.empty()) {
            if (!out.empty())
                out += '\n';
            out += line;
            ++n;
        }
        start = end + 1;
    }
    return out;
}

} // namespace

// Starts the program with its path as argv[0] and args after it, writes input to its standard
// input and keeps the start of its error output. It returns exitStatus of its end; past the
// timeout it kills the program and throws instead.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
               std::chrono::milliseconds timeout, std::string* errorOutput)
{
    const auto deadline = Clock::now() + timeout;
    int sv[2];
    // Standard input is a socket pair rather than a pipe, so that SIOCOUTQ on the parent's end can
    // later tell whether the program read every byte sent.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        throw MailError(Failure, std::string("プログラムを起動できません: ") + std::strerror(errno));
    // Each end is owned as soon as it exists, so every throw below closes it.
    Fd inParent{sv[0]}, inChild{sv[1]};
    int ep[2];
    if (::pipe2(ep, O_CLOEXEC) != 0)
        throw MailError(Failure, std::string("プログラムを起動できません: ") + std::strerror(errno));
    Fd errParent{ep[0]}, errChild{ep[1]};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's ends become its descriptors 0 and 2 and its standard output goes to /dev/null;
    // closefrom closes everything from 3 up in the child.
    posix_spawn_file_actions_adddup2(&fa, inChild.fd, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, errChild.fd, 2);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no signal blocked and the listed signals at their default action,
    // whatever this process blocks, ignores or handles.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A process group of its own, so that running out of time ends whatever it started too.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The strings are copied so that argv can point at writable data() buffers that live until the
    // spawn returns.
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw MailError(Failure, "プログラムを起動できません: " + program + " (" + std::strerror(rc) + ")");
    // The parent closes its copies of the child's ends; while this process still holds the pipe's
    // write end, reading the error pipe would never see end of file.
    inChild.reset();
    errChild.reset();

    // A pidfd becomes readable when the child ends, so poll wakes on the exit; when the syscall
    // fails the descriptor is -1 and the loop polls every 5 ms instead.
    Fd pidFd{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
    ::fcntl(inParent.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(errParent.fd, F_SETFL, O_NONBLOCK);
    std::string err;
    size_t written = 0;
    bool exited = false;
    bool inputDone = false;  // all written and its end told (the socket kept, to see it read)
    int status = 0;
    // With nothing to send, the socket is closed at once so the program reads end of file, and it
    // is never polled for writing.
    if (input.empty())
        inParent.reset();
    while (true) {
        // The exit is checked before the deadline in each round, so a program found ended is never
        // reported as out of time.
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        if (exited) {
            // What it wrote before ending is in the pipe; a child it left behind is not waited for.
            char buf[4096];
            ssize_t got = 0;
            while (errParent.fd >= 0 && (got = ::read(errParent.fd, buf, sizeof buf)) > 0)
                if (err.size() < 8192)
                    err.append(buf, static_cast<size_t>(got));
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // Taken: every byte given, and read by the program (none left in the socket), seen
            // before it is ended, which would drop what it left unread.
            int unread = -1;
            const bool taken = inputDone && ::ioctl(inParent.fd, SIOCOUTQ, &unread) == 0 && unread == 0;
            // kill(-pid) reaches the process group made at spawn and kill(pid) the program itself;
            // the wait then reaps it, retrying on EINTR.
            if (!exited) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
            const std::string description = "プログラムが時間内に終わりませんでした: " + program;
            // CutAfterTaken lets the caller tell a program that had all of the message when it was
            // ended from one that did not.
            if (taken)
                throw CutAfterTaken(Failure, description);
            throw MailError(Failure, description);
        }
        pollfd fds[3];
        int n = 0;
        // Each is the index in fds of the descriptor polled this round, or -1 when it is left out;
        // the pidfd is only there to wake the poll.
        int inIx = -1, errIx = -1, pidIx = -1;
        if (inParent.fd >= 0 && !inputDone) {
            inIx = n;
            fds[n++] = {inParent.fd, POLLOUT, 0};
        }
        if (errParent.fd >= 0) {
            errIx = n;
            fds[n++] = {errParent.fd, POLLIN, 0};
        }
        if (!exited && pidFd.fd >= 0) {
            pidIx = n;
            fds[n++] = {pidFd.fd, POLLIN, 0};
        }
        // Without a process descriptor the exit is looked for every few milliseconds.
        const int wait = (!exited && pidFd.fd < 0) ? 5 : static_cast<int>(std::min<long long>(left, 1000));
        const int r = ::poll(fds, static_cast<nfds_t>(n), wait);
        if (r < 0 && errno != EINTR)
            throw MailError(Failure, std::string("プログラムとの通信に失敗しました: ") + std::strerror(errno));
        // A timeout or an interrupted poll goes round again: the exit and the deadline are checked
        // at the top.
        if (r <= 0)
            continue;
        if (inIx >= 0 && fds[inIx].revents) {
            // MSG_NOSIGNAL turns a closed reading end into EPIPE instead of a SIGPIPE for this
            // process; each send takes what fits and written advances by it.
            const ssize_t w = ::send(inParent.fd, input.data() + written, input.size() - written, MSG_NOSIGNAL);
            if (w > 0)
                written += static_cast<size_t>(w);
            if (w < 0 && errno != EAGAIN && errno != EINTR) {
                inParent.reset();  // the program no longer reads
            } else if (written == input.size()) {
                ::shutdown(inParent.fd, SHUT_WR);
                inputDone = true;
            }
        }
        if (errIx >= 0 && fds[errIx].revents) {
            char buf[4096];
            const ssize_t got = ::read(errParent.fd, buf, sizeof buf);
            if (got > 0) {
                // A chunk is kept whole while err is under 8192 bytes, so err holds at most 8191 +
                // 4096 = 12287 bytes; later chunks are still read, keeping the pipe drained.
                if (err.size() < 8192)
                    err.append(buf, static_cast<size_t>(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file or a real error closes the error pipe, which leaves it out of later
                // polls.
                errParent.reset();
            }
        }
        (void)pidIx;
    }
    if (errorOutput)
        *errorOutput = err;
    return exitStatus(status);
}

// SENDMAIL when it is set and not empty, else /usr/sbin/sendmail; posix_spawn takes it as a path
// and does not search PATH.
std::string SendmailTransport::program()
{
    if (const char* s = std::getenv("SENDMAIL"); s && *s)
        return s;
    return "/usr/sbin/sendmail";
}

void SendmailTransport::send(const std::string& bytes)
{
    const std::string prog = program();
    std::string err;
    // -t takes the recipients from the message's headers, so no address goes on the command line;
    // -oi keeps a line of a single dot from ending the input.
    const int status = runProgram(prog, {"-t", "-oi"}, bytes, timeout_, &err);
    if (status != 0) {
        std::string description = "メールを送信できませんでした（" + prog + " の終了コード " + std::to_string(status) + "）";
        // At most five non-blank lines of the error output are added under the description.
        const std::string lines = firstLines(err, 5);
        if (!lines.empty())
            description += "\n" + lines;
        throw MailError(Failure, description);
    }
}

} // namespace mailcore
