#pragma once
// The tests' attack from inside a confined reader (KV_MAIL_READER_TEST holding "attack", in the
// tests' copy of the reader alone): one try of what code run in the reader by a message would
// want, reported. Plain C++.

#include "platform/mail/MailWire.h"
#include "platform/mail/reader/ReaderSandbox.h"

#include <functional>
#include <string>

namespace mailcore {

// Serves an 'X' request, which carries two descriptors (a file open for reading, as a message
// is handed, then one open for writing) and the strings and numbers below: the try's name (see
// ReaderAttack.cpp), the window's pid, a file outside the readable folders, a folder to create
// a file in, a file there to write, the number of a descriptor the window holds open, a unix
// socket's path, an abstract socket's name, the home folder, a System V shared memory key and
// its segment's id, and two numbers some tries take (a limit, a priority, a processor).
// `send` gets the frame 'H' just before the call is made: the confinement in force (u8 Landlock
// ABI, u8 seccomp). The answer returned is the frame 'Y': a byte 1 when the try succeeded, and
// its errno. A try whose call the filter refuses by ending the reader answers nothing after 'H'.
std::string attackFromInside(wire::Reader& request, const Confinement& confinement, int readable, int writable,
                             const std::function<void(const std::string&)>& send);

} // namespace mailcore
