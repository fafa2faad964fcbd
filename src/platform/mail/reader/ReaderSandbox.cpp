// Landlock and seccomp through their system calls (no library), for the mail reader.

#include "platform/mail/reader/ReaderSandbox.h"

#include "platform/mail/MailCore.h"
#include "platform/mail/reader/MailReaderInternal.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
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

// Calls the reader never makes, refused: what would reach other processes, the network, the
// user's files (by name, or through the descriptors it is handed) or other programs.
const std::vector<int>& refusedCalls()
{
    static const std::vector<int> calls{
        SYS_socket, SYS_socketpair, SYS_connect, SYS_bind, SYS_listen, SYS_accept, SYS_accept4,
        SYS_ptrace, SYS_process_vm_readv, SYS_process_vm_writev, SYS_kcmp,
        SYS_execve, SYS_execveat, SYS_pidfd_open, SYS_pidfd_getfd, SYS_pidfd_send_signal,
        SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register,
        SYS_bpf, SYS_perf_event_open, SYS_userfaultfd, SYS_keyctl, SYS_add_key, SYS_request_key,
        SYS_mount, SYS_umount2, SYS_pivot_root, SYS_chroot, SYS_unshare, SYS_setns,
        SYS_open_by_handle_at, SYS_name_to_handle_at, SYS_process_madvise,
        SYS_unlinkat, SYS_renameat, SYS_renameat2, SYS_mkdirat, SYS_linkat, SYS_symlinkat, SYS_fchmodat,
        SYS_fchownat, SYS_truncate, SYS_mknodat, SYS_utimensat, SYS_setxattr, SYS_lsetxattr, SYS_removexattr,
        SYS_lremovexattr, SYS_fchmod, SYS_fchown, SYS_fsetxattr, SYS_fremovexattr,
        SYS_inotify_add_watch, SYS_fanotify_init, SYS_fanotify_mark, SYS_acct, SYS_quotactl, SYS_mq_open,
#ifdef SYS_unlink
        SYS_unlink, SYS_rename, SYS_mkdir, SYS_rmdir, SYS_link, SYS_symlink, SYS_chmod, SYS_chown, SYS_lchown,
        SYS_mknod, SYS_utime, SYS_utimes, SYS_futimesat, SYS_uselib,
#endif
#ifdef SYS_fchmodat2
        SYS_fchmodat2,
#endif
    };
    return calls;
}

// Opening files, refused where Landlock cannot hold them to the readable folders.
const std::vector<int>& openingCalls()
{
    static const std::vector<int> calls{
        SYS_openat,
#ifdef SYS_open
        SYS_open, SYS_creat,
#endif
#ifdef SYS_openat2
        SYS_openat2,
#endif
    };
    return calls;
}

// Signals that name a process (or group) first: allowed only to this process itself.
const std::vector<int>& signallingCalls()
{
    static const std::vector<int> calls{SYS_kill, SYS_tkill, SYS_tgkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo};
    return calls;
}

bool seccompFilter(bool refuseOpening, std::string* why)
{
    if (kArch == 0) {
        *why = "seccomp: unknown machine";
        return false;
    }
    constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
    std::vector<sock_filter> f;
    const auto load = [&](std::uint32_t offset) { f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); };
    const auto ret = [&](std::uint32_t value) { f.push_back(BPF_STMT(BPF_RET | BPF_K, value)); };
    load(offsetof(seccomp_data, arch));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    ret(SECCOMP_RET_KILL_PROCESS);
    load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    // The x32 calls, numbered from bit 30 up, never.
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
    ret(kRefuse);
#endif
    const auto refuse = [&](int nr) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1));
        ret(kRefuse);
    };
    for (int nr : refusedCalls())
        refuse(nr);
    if (refuseOpening)
        for (int nr : openingCalls())
            refuse(nr);
    // The first argument's low word (little-endian) is the process: this one's own, else refused.
    const auto self = static_cast<std::uint32_t>(::getpid());
    for (int nr : signallingCalls()) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 4));
        load(offsetof(seccomp_data, args));
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, self, 0, 1));
        ret(SECCOMP_RET_ALLOW);
        ret(kRefuse);
    }
    ret(SECCOMP_RET_ALLOW);
    sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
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

void loadBeforeConfinement(bool allConverters)
{
    ensureGMime();
    // Kept open for the life of the process, so that the modules stay loaded.
    static std::vector<iconv_t> kept;
    if (allConverters) {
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
    }
    // The time zone, for the C library and for GLib's dates (read once, then kept).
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
    // Offered but refused: no file opens after the filter, so every converter is loaded now,
    // as where Landlock is missing.
    if (useLandlock && landlockAbiOffered() > 0 && c.landlockAbi == 0)
        loadBeforeConfinement(true);
    if (useSeccomp)
        c.seccomp = seccompFilter(c.landlockAbi == 0, &seccompWhy);
    if (!c.confined())
        c.failure = landlockWhy + ", " + seccompWhy;
    return c;
}

} // namespace mailcore
