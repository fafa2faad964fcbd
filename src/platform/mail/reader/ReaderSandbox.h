#pragma once
// The mail reader's confinement of itself, before its first request: what it reads from disk
// loaded first, then no new privileges, Landlock (file-system rights: reading the charset
// converters and locale data alone; abstract sockets and signals kept inside) and a seccomp
// filter that allows only the calls the reader makes (reading and writing the descriptors it
// holds, private memory, signals to itself; no file opened). Linux only; plain C++.

#include <string>

namespace mailcore {

struct Confinement {
    int landlockAbi = 0;   // the Landlock ABI in force; 0: none
    bool seccomp = false;  // the seccomp filter in force
    std::string failure;   // why neither is, when neither is
    bool confined() const { return landlockAbi > 0 || seccomp; }
};

// The Landlock ABI the kernel offers; 0 when it has none (or it is turned off).
int landlockAbiOffered();
// Whether the kernel offers seccomp filters that end the process.
bool seccompOffered();

// Loads what reading mail asks of the disk, for a reader that opens no file afterwards: GMime,
// the charset converters mail arrives in (kept open, so their modules stay loaded) and the
// system's names for them, the time zone.
void loadBeforeConfinement();

// Confines the calling process with what the kernel offers, leaving out what `useLandlock` or
// `useSeccomp` turn off (tests). Sets no-new-privileges first.
Confinement confineReader(bool useLandlock, bool useSeccomp);

} // namespace mailcore
