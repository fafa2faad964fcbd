// Landlock and seccomp through their system calls (no library), for the mail reader.

#include "platform/mail/reader/ReaderSandbox.h"

#include "platform/mail/MailCore.h"
#include "platform/mail/MailText.h"
#include "platform/mail/reader/MailReaderInternal.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace mailcore {

namespace {

// ---- Landlock (linux/landlock.h, written out: the installed header may predate the ABI) ----

struct LandlockRuleset {
    std::uint64_t handledFs;
    std::uint64_t handledNet;
    std::uint64_t scoped;
};
struct __attribute__((packed)) LandlockPathBeneath {
    std::uint64_t allowed;
    std::int32_t parentFd;
};
constexpr unsigned kCreateRulesetVersion = 1;
constexpr int kRulePathBeneath = 1;
constexpr std::uint64_t kFsReadFile = 1 << 2;
constexpr std::uint64_t kFsReadDir = 1 << 3;
// ABI 1 handles rights 0 (execute) to 12 (make symlink); 2 adds refer, 3 truncate, 5 device ioctl.
constexpr std::uint64_t kFsAbi1 = (std::uint64_t(1) << 13) - 1;
constexpr std::uint64_t kFsRefer = std::uint64_t(1) << 13;
constexpr std::uint64_t kFsTruncate = std::uint64_t(1) << 14;
constexpr std::uint64_t kFsIoctlDev = std::uint64_t(1) << 15;
constexpr std::uint64_t kNetBindTcp = 1, kNetConnectTcp = 2;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1, kScopeSignal = 2;

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

// The folders the charset converters were loaded from, as this process maps them now.
std::set<std::string> converterFolders()
{
    std::set<std::string> folders;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const size_t at = path.rfind("/gconv/");
        if (at != std::string::npos && path.find('/', at + 7) == std::string::npos)
            folders.insert(path.substr(0, at + 6));
    }
    for (const char* known : {"/usr/lib/x86_64-linux-gnu/gconv", "/usr/lib/aarch64-linux-gnu/gconv", "/usr/lib64/gconv",
                              "/usr/lib/gconv"})
        if (folders.empty() && ::access(known, R_OK) == 0)
            folders.insert(known);
    return folders;
}

int landlock(int abi, std::string* why)
{
    LandlockRuleset attr{kFsAbi1, 0, 0};
    size_t size = sizeof attr.handledFs;
    if (abi >= 2)
        attr.handledFs |= kFsRefer;
    if (abi >= 3)
        attr.handledFs |= kFsTruncate;
    if (abi >= 4) {
        attr.handledNet = kNetBindTcp | kNetConnectTcp;
        size = offsetof(LandlockRuleset, scoped);
    }
    if (abi >= 5)
        attr.handledFs |= kFsIoctlDev;
    if (abi >= 6) {
        attr.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof attr;
    }
    const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) {
        *why = std::string("Landlock: ") + std::strerror(errno);
        return 0;
    }
    std::set<std::string> readable = converterFolders();
    readable.insert("/usr/lib/locale");
    for (const std::string& folder : readable) {
        const int fd = ::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
        if (fd < 0)
            continue;
        const LandlockPathBeneath rule{kFsReadFile | kFsReadDir, fd};
        ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0);
        ::close(fd);
    }
    const long r = ::syscall(SYS_landlock_restrict_self, ruleset, 0);
    const int e = errno;
    ::close(ruleset);
    if (r != 0) {
        *why = std::string("Landlock: ") + std::strerror(e);
        return 0;
    }
    return abi;
}

// ---- seccomp ----

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArch = 0;
#endif

// The filter's program, built in blocks: a block for one call starts by comparing the call's
// number (in A) and skips itself when it is another; inside, every path ends in a return.
struct Program {
    std::vector<sock_filter> f;
    void load(std::uint32_t offset) { f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void ret(std::uint32_t action) { f.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
    void block(int nr, const std::vector<sock_filter>& body)
    {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0,
                             static_cast<std::uint8_t>(body.size())));
        f.insert(f.end(), body.begin(), body.end());
    }
    void allow(int nr) { block(nr, {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)}); }
    void answer(int nr, std::uint32_t action) { block(nr, {BPF_STMT(BPF_RET | BPF_K, action)}); }
};

// An argument's low word (both machines are little-endian). Every argument checked below is an
// int or unsigned int to the kernel (a process, a descriptor, a command, flags), or is tested
// by the kernel in its low bits alone (mmap's and mprotect's protection and type), so the high
// word decides nothing.
constexpr std::uint32_t argument(int i)
{
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + sizeof(std::uint64_t) * static_cast<size_t>(i));
}

sock_filter allowed() { return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW); }
sock_filter loadArgument(int i) { return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(i)); }
sock_filter returning(std::uint32_t action) { return BPF_STMT(BPF_RET | BPF_K, action); }
// Allowed when the argument in A equals `value`, else the action.
std::vector<sock_filter> onlyWhen(int i, std::uint32_t value, std::uint32_t otherwise)
{
    return {loadArgument(i), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1), allowed(), returning(otherwise)};
}

// The action that ends the reader: the whole process (one thread here), where the kernel has it.
std::uint32_t endingAction()
{
    std::uint32_t action = SECCOMP_RET_KILL_PROCESS;
    return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0 ? SECCOMP_RET_KILL_PROCESS
                                                                             : SECCOMP_RET_KILL_THREAD;
}

// The calls the confined reader makes, and nothing else. Everything it reads from disk was loaded
// before (loadBeforeConfinement), and it starts no thread and no process. A call not allowed
// here ends the reader, but the few a library makes to look for a file or a terminal and that it
// copes with when refused: those fail with an error, as for a file that is not there (see
// below). So code run inside a reader by a message can read the descriptors it is handed, answer
// on its socket, allocate memory in the bounds the window set, and end; nothing else.
bool seccompFilter(std::string* why)
{
    if (kArch == 0) {
        *why = "seccomp: unknown machine";
        return false;
    }
    const std::uint32_t end = endingAction();
    // Opening a file (glibc's charset modules for a charset not loaded, gettext's catalogues,
    // GLib's time zone files), looking one up by name (stat, access, readlink) or asking whether a
    // descriptor is a terminal (ioctl): the library asks, and copes with a refusal as with a
    // missing file or not a terminal (an unknown charset, an untranslated text, UTC, no colours).
    // Ending the reader there would make a message naming a rare charset unreadable.
    constexpr std::uint32_t kNoFile = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    constexpr std::uint32_t kNoTerminal = SECCOMP_RET_ERRNO | (ENOTTY & SECCOMP_RET_DATA);
    Program p;
    p.load(offsetof(seccomp_data, arch));
    p.f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    p.ret(SECCOMP_RET_KILL_PROCESS);
    p.load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    // The x32 calls, numbered from bit 30 up, never (they would pass for the numbers below).
    p.f.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
    p.ret(SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA));
#endif
    // The busiest first: reading a message (read, lseek, fstat), answering, taking the next.
    // Writing goes to any descriptor it holds (its answers, an attachment's bytes): the window
    // chooses what it hands over; changing a file otherwise (its size, space, mode, owner, locks)
    // is not allowed.
    for (int nr : {SYS_read, SYS_lseek, SYS_write, SYS_close, SYS_brk})
        p.allow(nr);
    // fstat: glibc passes the descriptor with an empty path and AT_EMPTY_PATH. The path is behind
    // a pointer a filter cannot follow, so a name given with that flag is looked up all the same.
    // Such a look-up (which Landlock does not cover) tells no more than a file's size, times and
    // owner: the file cannot be opened (openat fails below, and Landlock holds reading to the
    // converters' folders), nothing is changed, and what the reader learns reaches nobody but the
    // window, through the frames it checks. A look-up without the flag (stat, lstat) fails as a
    // search for a file.
    p.block(SYS_newfstatat, onlyWhen(3, AT_EMPTY_PATH, kNoFile));
    // Requests and their descriptors come on its socket, 0, alone.
    p.block(SYS_recvmsg, onlyWhen(0, 0, end));
    // Memory, private to the reader and never executable: no mapping shared with another process
    // (nor one a child could inherit), no code loaded or made.
    p.block(SYS_mmap, {loadArgument(2), BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 4, 0), loadArgument(3),
                       BPF_STMT(BPF_ALU | BPF_AND | BPF_K, MAP_TYPE), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MAP_PRIVATE, 0, 1),
                       allowed(), returning(end)});
    p.block(SYS_mprotect,
            {loadArgument(2), BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1), returning(end), allowed()});
    for (int nr : {SYS_munmap, SYS_mremap, SYS_madvise})
        p.allow(nr);
    // Signals to itself alone (abort, raise): the pid is this process's, which starts no other.
    const auto self = static_cast<std::uint32_t>(::getpid());
    p.block(SYS_kill, onlyWhen(0, self, end));
    p.block(SYS_tkill, onlyWhen(0, self, end));
    p.block(SYS_tgkill, {loadArgument(0), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 0, 3), loadArgument(1),
                         BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 0, 1), allowed(), returning(end)});
    // The descriptor flags alone: no owner or signal for its I/O, no lease, no lock.
    p.block(SYS_fcntl, {loadArgument(1), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_GETFD, 4, 0),
                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETFD, 3, 0), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_GETFL, 2, 0),
                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETFL, 1, 0), returning(end), allowed()});
    // What reaches nothing outside the process: waiting for the socket, GLib's locks, the signal
    // mask (abort, raise), its own ids, the clock (when the vDSO falls back on the kernel),
    // sleeping (the tests' slow reader), randomness, giving up the processor, a stream's flush
    // (fsync: the bytes written go to disk, nothing more), the end.
    for (int nr : {SYS_writev, SYS_readv, SYS_pread64, SYS_fstat, SYS_futex, SYS_ppoll, SYS_rt_sigprocmask,
                   SYS_rt_sigreturn, SYS_restart_syscall, SYS_getpid, SYS_gettid, SYS_clock_gettime, SYS_clock_getres,
                   SYS_gettimeofday, SYS_clock_nanosleep, SYS_nanosleep, SYS_getrandom, SYS_sched_yield, SYS_fsync,
                   SYS_fdatasync, SYS_exit, SYS_exit_group})
        p.allow(nr);
#if defined(__x86_64__)
    for (int nr : {SYS_poll, SYS_pause, SYS_time})
        p.allow(nr);
    for (int nr : {SYS_open, SYS_creat, SYS_stat, SYS_lstat, SYS_access, SYS_readlink})
        p.answer(nr, kNoFile);
#endif
    for (int nr : {SYS_openat,
#ifdef SYS_openat2
                   SYS_openat2,
#endif
#ifdef SYS_faccessat2
                   SYS_faccessat2,
#endif
                   SYS_faccessat, SYS_readlinkat, SYS_statx})
        p.answer(nr, kNoFile);
    p.answer(SYS_ioctl, kNoTerminal);
    // Anything else: a child (fork, clone, clone3: the reader starts no thread), other processes
    // (their limits, priorities, memory, signals), shared memory, sockets, descriptors sent,
    // changes to a file (ftruncate, fallocate, fchmod, flock, ...), new privileges or namespaces.
    p.ret(end);
    sock_fprog program{static_cast<unsigned short>(p.f.size()), p.f.data()};
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0) {
        *why = std::string("seccomp: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

int landlockAbiOffered()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

bool seccompOffered()
{
    std::uint32_t action = SECCOMP_RET_KILL_PROCESS;
    return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

void loadBeforeConfinement()
{
    ensureGMime();
    // Kept open for the life of the process, so that the modules stay loaded: glibc unloads a
    // module nobody holds, and loading it again would open and map a file.
    static std::vector<iconv_t> kept;
    for (const char* charset :
         {"ISO-2022-JP", "ISO-2022-JP-1", "ISO-2022-JP-2", "ISO-2022-JP-3", "SHIFT_JIS", "CP932", "EUC-JP", "EUC-JP-MS",
          "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
          "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16",
          "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255",
          "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258", "US-ASCII", "KOI8-R", "KOI8-U", "GB2312", "GBK", "GB18030",
          "BIG5", "BIG5-HKSCS", "EUC-KR", "CP949", "ISO-2022-KR", "ISO-2022-CN", "EUC-TW", "TIS-620", "CP874",
          "UTF-7", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE", "UCS-2", "UCS-4", "IBM437",
          "IBM850", "IBM866", "MACINTOSH", "VISCII"}) {
        const iconv_t cd = iconv_open("UTF-8", charset);
        if (cd != reinterpret_cast<iconv_t>(-1))
            kept.push_back(cd);
    }
    // The system's charset aliases, read by the first charset of no Japanese family.
    toUtf8("a", "ISO-8859-2");
    // The time zone, for the C library and for GLib's dates (read once, then kept). With no TZ,
    // GLib looks up /etc/localtime's link again for every date it makes local, and falls back on
    // UTC when it cannot: named, the zone read now is the one kept.
    if (!std::getenv("TZ"))
        ::setenv("TZ", ::access("/etc/localtime", R_OK) == 0 ? "/etc/localtime" : "UTC", 1);
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    formatReceivedDate("Thu, 1 Jan 2026 00:00:00 +0000");
}

Confinement confineReader(bool useLandlock, bool useSeccomp)
{
    Confinement c;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        c.failure = std::string("no_new_privs: ") + std::strerror(errno);
        return c;
    }
    std::string landlockWhy = "Landlock: not offered", seccompWhy = "seccomp: turned off";
    if (useLandlock)
        if (const int abi = landlockAbiOffered())
            c.landlockAbi = landlock(abi, &landlockWhy);
    if (useSeccomp)
        c.seccomp = seccompFilter(&seccompWhy);
    if (!c.confined())
        c.failure = landlockWhy + ", " + seccompWhy;
    return c;
}

} // namespace mailcore
