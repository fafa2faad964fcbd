#pragma once
// What the tests of child processes share: an environment variable set for a scope, and this
// process's memory as the kernel counts it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// Sets an environment variable for the scope, restoring what it was after (its value, or its
// absence).
struct ScopedEnv {
    QByteArray name;
    bool wasSet;
    QByteArray previous;
    ScopedEnv(const char* n, const QByteArray& value) : name(n), wasSet(qEnvironmentVariableIsSet(n)), previous(qgetenv(n))
    {
        qputenv(n, value);
    }
    ~ScopedEnv()
    {
        if (wasSet)
            qputenv(name.constData(), previous);
        else
            qunsetenv(name.constData());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when it cannot be read.
inline qint64 statusKB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts the peak resident size over from the size now.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
