#pragma once
// The tests' attack from inside a confined reader (KV_MAIL_READER_TEST holding "attack"): what
// code run in the reader by a message would try, each try reported. Plain C++.

#include "platform/mail/MailWire.h"
#include "platform/mail/reader/ReaderSandbox.h"

#include <string>

namespace mailcore {

// Serves an 'X' request: strings naming a file outside the readable folders, a folder to
// create a file in, a file there to write, the number of a descriptor the window holds open,
// a unix socket's path, an abstract socket's name and the home folder. Answers with the frame
// 'Y': the confinement (u8 landlock ABI, u8 seccomp), then for each try its name, a byte 1
// when it succeeded and its errno.
std::string attackFromInside(wire::Reader& request, const Confinement& confinement);

} // namespace mailcore
