#pragma once
// Starting a helper program bare: without a shell, with no descriptor of this process but the
// ones handed to it, and with only the environment given. Plain C++ over POSIX calls.

#include <string>
#include <sys/types.h>
#include <vector>

namespace mailcore {

// Starts `program` with the arguments (argv[0] is the program), `in` and `out` as its standard
// input and output, standard error /dev/null, every other descriptor closed, and `environment`
// ("NAME=value") as its whole environment, as the leader of a new process group (its pid is the
// group's id). The child's pid, or -1 with *error set.
pid_t launchBare(const std::string& program, const std::vector<std::string>& args, int in, int out,
                 const std::vector<std::string>& environment, int* error);

// What the mail reader is given of this process's environment: the locale (LANG, LANGUAGE,
// LC_*), the time zone (TZ), its own variables (KV_MAIL_READER_*) and the sanitizers' options of
// a sanitized build. Nothing that leads to the user's session (display, bus, agents, home).
std::vector<std::string> readerEnvironment();

} // namespace mailcore
