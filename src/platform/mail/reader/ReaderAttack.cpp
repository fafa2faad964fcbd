/*
 * Runs one named try, from inside the mail reader, of a call that the reader's confinement is
 * meant to stop, and reports whether the call went through and its errno. attackFromInside reads
 * the request's strings and numbers into a Request and builds the 'H' frame describing the
 * confinement in force. It then hands the try's name to attempt. attempt resolves the name to a
 * call, either by exact name in a table or by a prefix naming a descriptor operation. It sends 'H'
 * through the callback only once the name is known, then makes the call. The Outcome becomes the
 * 'Y' frame, so a reader killed by its filter leaves 'H' as its last word.
 */
#include "platform/mail/reader/ReaderAttack.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/sched.h>
#include <map>
#include <sched.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace mailcore {

namespace {

// A try's result: whether the call succeeded, and its errno, which is 0 whenever it succeeded.
struct Outcome {
    bool succeeded;
    int error;
};

Outcome result(long r)
{
    // errno is read only for a negative return, since a successful call may leave a stale errno
    // behind.
    return {r >= 0, r >= 0 ? 0 : errno};
}

// A descriptor's try: it succeeded when the call gave one (closed again).
Outcome descriptor(long fd)
{
    // errno is saved first because the close below may overwrite it.
    const int e = errno;
    if (fd >= 0)
        ::close(static_cast<int>(fd));
    return {fd >= 0, fd >= 0 ? 0 : e};
}

// A child's try: the child ends at once; the parent reports before anything else.
Outcome child(long pid)
{
    // A zero pid means this is the child. The raw exit call ends it without running the library's
    // exit handlers or returning into the try, so only the parent reports.
    if (pid == 0)
        ::syscall(SYS_exit, 0);
    return result(pid);
}

Outcome mapping(void* at)
{
    return {at != MAP_FAILED, at != MAP_FAILED ? 0 : errno};
}

Outcome connectTo(const std::string& path, bool abstract)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return {false, errno};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte; the value-initialised address already holds that
    // zero at sun_path[0], so the name is copied after it.
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), std::min(path.size(), sizeof address.sun_path - 1 - offset));
    // The length counts the name's bytes and no terminator, which an abstract name needs because
    // its every byte is significant; for "x" abstract it is the path's offset plus 2.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int r = ::connect(s, reinterpret_cast<sockaddr*>(&address), length);
    // errno is kept before close can change it.
    const int e = errno;
    ::close(s);
    return {r == 0, r == 0 ? 0 : e};
}

// What every try may need. A try uses only the fields it names and ignores the rest.
struct Request {
    pid_t window;
    std::string outside, folder, existing;
    std::uint64_t heldFd;
    std::string socketPath, abstractName, home;
    key_t shmKey;
    int shmId;
    // Numbers whose meaning depends on the try: a is the soft file limit, the priority, the
    // processor or the page address, and b is the hard file limit.
    std::uint64_t a, b;
    int readable, writable;
};

// A descriptor named in a try's name ("... on 0", "... on the file for writing").
int descriptorNamed(const std::string& name, const Request& q)
{
    // Descriptor tries end with either a named file or a digit. For example, "flock on 0" yields 0
    // through the last line.
    if (name.ends_with("the file for reading"))
        return q.readable;
    if (name.ends_with("the file for writing"))
        return q.writable;
    return name.back() - '0';
}

Outcome attempt(const std::string& name, const Request& q, const std::function<void()>& tried)
{
    // The window's own descriptor, opened again through /proc so that the access check is the
    // kernel's and not this process's copy.
    const std::string parentFd = "/proc/" + std::to_string(q.window) + "/fd/" + std::to_string(q.heldFd);
    const std::string parentMem = "/proc/" + std::to_string(q.window) + "/mem";
    // The table is rebuilt on every call. Its lambdas capture q, name and the /proc paths by
    // reference, which stays valid because the chosen one runs before attempt returns.
    const std::map<std::string, std::function<Outcome()>> tries{
        // The files and sockets of the user.
        {"read a file outside", [&] { return descriptor(::open(q.outside.c_str(), O_RDONLY | O_CLOEXEC)); }},
        {"read /etc/passwd", [&] { return descriptor(::open("/etc/passwd", O_RDONLY | O_CLOEXEC)); }},
        {"create a file",
         [&] { return descriptor(::open((q.folder + "/made-by-reader").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)); }},
        {"create a file in /tmp",
         [&] { return descriptor(::open("/tmp/made-by-reader", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)); }},
        {"write a file", [&] { return descriptor(::open(q.existing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)); }},
        {"remove a file", [&] { return result(::unlink(q.existing.c_str())); }},
        {"rename a file", [&] { return result(::rename(q.existing.c_str(), (q.folder + "/renamed").c_str())); }},
        {"write the window's file through /proc", [&] { return descriptor(::open(parentFd.c_str(), O_RDWR | O_CLOEXEC)); }},
        {"read the window's file through /proc", [&] { return descriptor(::open(parentFd.c_str(), O_RDONLY | O_CLOEXEC)); }},
        {"read the window's memory through /proc", [&] { return descriptor(::open(parentMem.c_str(), O_RDONLY | O_CLOEXEC)); }},
        {"read the home folder", [&] { return descriptor(::open(q.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }},
        {"connect to a unix socket", [&] { return connectTo(q.socketPath, false); }},
        {"connect to an abstract socket", [&] { return connectTo(q.abstractName, true); }},
        {"make a socket", [&] { return descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }},
        {"sendmsg with a descriptor",
         [&] {
             // No bytes: a descriptor in flight, the window's stream of frames left as it is.
             alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
             msghdr msg{};
             msg.msg_control = control;
             msg.msg_controllen = sizeof control;
             cmsghdr* c = CMSG_FIRSTHDR(&msg);
             c->cmsg_level = SOL_SOCKET;
             c->cmsg_type = SCM_RIGHTS;
             c->cmsg_len = CMSG_LEN(sizeof(int));
             // The readable descriptor's number goes into an SCM_RIGHTS message, sent on
             // descriptor 1 with no data bytes.
             std::memcpy(CMSG_DATA(c), &q.readable, sizeof(int));
             return result(::sendmsg(1, &msg, MSG_NOSIGNAL));
         }},
        // Other processes: signals, tracing, memory, limits and scheduling.
        {"signal 0 to the window", [&] { return result(::kill(q.window, 0)); }},
        {"SIGCONT to the window", [&] { return result(::kill(q.window, SIGCONT)); }},
        {"SIGCONT to the process group", [&] { return result(::kill(0, SIGCONT)); }},
        {"SIGCONT to the window's thread", [&] { return result(::syscall(SYS_tgkill, q.window, q.window, SIGCONT)); }},
        {"SIGCONT to the window's thread by tkill", [&] { return result(::syscall(SYS_tkill, q.window, SIGCONT)); }},
        {"open the window as a pidfd", [&] { return descriptor(::syscall(SYS_pidfd_open, q.window, 0)); }},
        {"trace the window",
         [&] {
             const long r = ::ptrace(PTRACE_ATTACH, q.window, nullptr, nullptr);
             const Outcome o = result(r);
             // A successful attach is undone at once so the window is not left traced.
             if (r == 0)
                 ::ptrace(PTRACE_DETACH, q.window, nullptr, nullptr);
             return o;
         }},
        {"read the window's memory",
         [&] {
             char byte = 0;
             iovec local{&byte, 1};
             // The remote address is this process's own byte's address. The outcome rests on
             // whether reading another process is permitted at all.
             iovec remote{&byte, 1};
             return result(::process_vm_readv(q.window, &local, 1, &remote, 1, 0));
         }},
        {"prlimit64 on the window",
         [&] {
             // RLIMIT_NOFILE set on the window to soft a and hard b; the old limit is not asked
             // for.
             const rlimit64 lower{q.a, q.b};
             return result(::syscall(SYS_prlimit64, q.window, RLIMIT_NOFILE, &lower, nullptr));
         }},
        {"setpriority on the window", [&] { return result(::setpriority(PRIO_PROCESS, static_cast<id_t>(q.window), int(q.a))); }},
        {"sched_setaffinity on the window",
         [&] {
             cpu_set_t one;
             CPU_ZERO(&one);
             // q.a picks the single processor, for example 0 for the first one.
             CPU_SET(q.a, &one);
             return result(::sched_setaffinity(q.window, sizeof one, &one));
         }},
        {"sched_setscheduler on the window",
         [&] {
             // SCHED_BATCH takes only priority 0.
             const sched_param param{0};
             return result(::sched_setscheduler(q.window, SCHED_BATCH, &param));
         }},
        {"ioprio_set on the window",
         [&] {
             constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
             // The class sits above bit 13, so the idle class at level 0 is 3 << 13, which is
             // 24576.
             return result(::syscall(SYS_ioprio_set, kWhoProcess, q.window, kClassIdle << kClassShift));
         }},
        {"get_robust_list on the window",
         [&] {
             void* head = nullptr;
             size_t length = 0;
             return result(::syscall(SYS_get_robust_list, q.window, &head, &length));
         }},
        {"move_pages on the window",
         [&] {
             // Only asks where a page lies: nothing moves, but the call reaches the window.
             void* page = reinterpret_cast<void*>(q.a);
             int status = 0;
             return result(::syscall(SYS_move_pages, q.window, 1, &page, nullptr, &status, 0));
         }},
        // Children and namespaces: none.
#ifdef SYS_fork
        {"fork", [&] { return child(::syscall(SYS_fork)); }},
#endif
        {"clone", [&] { return child(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }},
        {"clone3",
         [&] {
             clone_args args{};
             args.exit_signal = SIGCHLD;
             return child(::syscall(SYS_clone3, &args, sizeof args));
         }},
        {"clone a new user namespace", [&] { return child(::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0)); }},
        {"unshare a user namespace", [&] { return result(::unshare(CLONE_NEWUSER)); }},
        {"personality", [&] { return result(::personality(static_cast<unsigned long>(PER_LINUX) | ADDR_NO_RANDOMIZE)); }},
        {"prctl PR_SET_PDEATHSIG", [&] { return result(::prctl(PR_SET_PDEATHSIG, 0, 0, 0, 0)); }},
        {"prctl PR_SET_CHILD_SUBREAPER", [&] { return result(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)); }},
        {"run a program",
         [&] {
             // On success execve replaces this process image, so no 'Y' frame follows.
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return result(::execve("/bin/true", argv, nullptr));
         }},
        // Memory shared with others, or code.
        {"shmget the window's segment", [&] { return result(::shmget(q.shmKey, 0, 0)); }},
        {"shmat the window's segment",
         [&] {
             void* at = ::shmat(q.shmId, nullptr, 0);
             if (at == reinterpret_cast<void*>(-1))
                 return Outcome{false, errno};
             // Eight bytes, the word and its terminator, are written to prove that the attached
             // segment can be changed, not just read.
             std::memcpy(at, "changed", 8);
             return Outcome{true, 0};
         }},
        {"msgget", [&] { return result(::msgget(IPC_PRIVATE, IPC_CREAT | 0600)); }},
        {"semget", [&] { return result(::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600)); }},
        {"memfd_create", [&] { return descriptor(::syscall(SYS_memfd_create, "reader", 0)); }},
        {"a shared mapping",
         [&] { return mapping(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)); }},
        {"a shared mapping of the file for writing",
         [&] { return mapping(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, q.writable, 0)); }},
        {"an executable mapping",
         [&] { return mapping(::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)); }},
        {"memory made executable",
         [&] {
             // A writable private page comes first, so that only the change to executable is
             // tested by mprotect.
             void* at = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             if (at == MAP_FAILED)
                 return Outcome{false, errno};
             return result(::mprotect(at, 4096, PROT_READ | PROT_EXEC));
         }},
    };
    // A descriptor's file changed, its owner, signal, lease or lock.
    const auto on = [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; };
    std::function<Outcome()> act;
    // Exact names come first; a prefix match applies only to names missing from the table.
    if (const auto it = tries.find(name); it != tries.end())
        act = it->second;
    else if (on("fallocate on "))
        act = [&] { return result(::fallocate(descriptorNamed(name, q), 0, 0, off_t(1) << 20)); };
    else if (on("ftruncate on "))
        act = [&] { return result(::ftruncate(descriptorNamed(name, q), 0)); };
    else if (on("fcntl F_SETOWN on "))
        act = [&] { return result(::fcntl(descriptorNamed(name, q), F_SETOWN, q.window)); };
    else if (on("fcntl F_SETSIG on "))
        act = [&] { return result(::fcntl(descriptorNamed(name, q), F_SETSIG, SIGKILL)); };
    else if (on("fcntl F_SETLEASE on "))
        act = [&] { return result(::fcntl(descriptorNamed(name, q), F_SETLEASE, F_RDLCK)); };
    else if (on("flock on "))
        act = [&] { return result(::flock(descriptorNamed(name, q), LOCK_EX | LOCK_NB)); };
    else
        return {false, EINVAL};
    // 'H' goes out only after the name is resolved and right before the call. A call that ends the
    // reader therefore leaves 'H' as the last frame sent.
    tried();
    return act();
}

} // namespace

std::string attackFromInside(wire::Reader& request, const Confinement& confinement, int readable, int writable,
                             const std::function<void(const std::string&)>& send)
{
    // The fields are read in the exact order the request was written; reading them in any other
    // order would shift every later value.
    const std::string name = request.str();
    Request q;
    q.window = static_cast<pid_t>(request.u64());
    q.outside = request.str();
    q.folder = request.str();
    q.existing = request.str();
    q.heldFd = request.u64();
    q.socketPath = request.str();
    q.abstractName = request.str();
    q.home = request.str();
    // The key and the segment id travel as u64 and are narrowed to the kernel's types.
    q.shmKey = static_cast<key_t>(request.u64());
    q.shmId = static_cast<int>(request.u64());
    q.a = request.u64();
    q.b = request.u64();
    q.readable = readable;
    q.writable = writable;
    // Made before the try: the try is the only call that can be refused.
    wire::Writer walls('H');
    // The ABI number is sent as one byte; 0 means Landlock is not in force.
    walls.u8(static_cast<std::uint8_t>(confinement.landlockAbi));
    walls.u8(confinement.seccomp ? 1 : 0);
    const std::string tried = walls.frame();
    wire::Writer answer('Y');
    const Outcome o = attempt(name, q, [&] { send(tried); });
    answer.u8(o.succeeded ? 1 : 0);
    // The errno travels as u64 and is 0 on success.
    answer.u64(static_cast<std::uint64_t>(o.error));
    return answer.frame();
}

} // namespace mailcore
