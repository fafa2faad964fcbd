#pragma once
// The mail reader's confinement of itself, before its first request: what it reads from disk
// loaded first, then no new privileges, Landlock (file-system rights: reading the charset
// converters and locale data alone; abstract sockets and signals kept inside) and a seccomp
// filter (no sockets, no tracing, no programs, no signals to other processes; no opening of
// files at all where Landlock is missing). Linux only; plain C++.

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

// Loads what reading mail asks of the disk: GMime, the charset converters mail arrives in (kept
// open, so their modules stay loaded), the time zone. `allConverters`: every charset of the
// list, for a reader that will open no file afterwards; else those GMime asks for most.
void loadBeforeConfinement(bool allConverters);

// Confines the calling process with what the kernel offers, leaving out what `useLandlock` or
// `useSeccomp` turn off (tests). Sets no-new-privileges first.
Confinement confineReader(bool useLandlock, bool useSeccomp);

} // namespace mailcore
