#include "platform/mail/ReaderLaunch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace mailcore {

namespace {

bool kept(const char* entry)
{
    static const char* const prefixes[] = {"LANG=", "LANGUAGE=", "LC_", "TZ=", "KV_MAIL_READER_", "ASAN_OPTIONS=",
                                           "UBSAN_OPTIONS=", "LSAN_OPTIONS="};
    for (const char* p : prefixes)
        if (std::strncmp(entry, p, std::strlen(p)) == 0)
            return std::strchr(entry, '=') != nullptr;
    return false;
}

} // namespace

std::vector<std::string> readerEnvironment()
{
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e)
        if (kept(*e))
            out.emplace_back(*e);
    return out;
}

pid_t launchBare(const std::string& program, const std::vector<std::string>& args, int in, int out,
                 const std::vector<std::string>& environment, int* error)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    // Its error output goes nowhere: a reader ending on a message is expected, not news for the
    // terminal the program runs in.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Whatever this process holds without close-on-exec (a library's, an inherited one) stays here.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The leader of a process group of its own: whatever it starts can be ended with it, at once.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int e = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) {
        *error = e;
        return -1;
    }
    return child;
}

} // namespace mailcore
