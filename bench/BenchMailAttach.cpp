// Saving received attachments through the mail window's code (the reader decodes, the window
// writes the file) beside a plain GMime decode of the same parts to files: one attachment of
// 20 MB, and 1,000 of 10 kB, each in a message of its own. The peak memory of each, in a fresh
// process, shows that the bytes are streamed, not gathered.

#include "BenchCommon.h"
#include "BenchMailBaseline.h"
#include "platform/mail/MailSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace bench {
namespace {

// A message of one base64 attachment of `bytes` random bytes.
QByteArray messageWithAttachment(QRandomGenerator& random, int k, int bytes)
{
    QByteArray content(bytes, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(content.data()), bytes / 4);
    QByteArray m = "From: =?UTF-8?B?" + QByteArray("山田").toBase64() + "?= <yamada@example.jp>\nSubject: part "
                   + QByteArray::number(k) + "\nDate: Thu, 03 Dec 2026 09:00:00 +0900\nMIME-Version: 1.0\n"
                   "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; charset=utf-8\n\n本文\n"
                   "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"part"
                   + QByteArray::number(k) + ".bin\"\nContent-Transfer-Encoding: base64\n\n";
    const QByteArray encoded = content.toBase64();
    m.reserve(m.size() + encoded.size() * 77 / 76 + 16);
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        m += encoded.mid(at, 76) + '\n';
    return m + "--b--\n";
}

// A Maildir of `count` messages of one attachment of `bytes` each; made once.
QString attachmentMaildir(const Options& o, int count, int bytes)
{
    const QString folder = QDir(o.work).filePath(QStringLiteral("attachments-%1x%2").arg(count).arg(bytes));
    if (!QFileInfo::exists(folder + QStringLiteral("/done"))) {
        QDir(folder).removeRecursively();
        for (const char* sub : {"cur", "new", "tmp"})
            QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub));
        QRandomGenerator random(20261213);
        for (int k = 0; k < count; ++k) {
            QFile f(folder + QStringLiteral("/cur/%1.part%2.host:2,S").arg(1000000 + k).arg(k));
            f.open(QIODevice::WriteOnly);
            f.write(messageWithAttachment(random, k, bytes));
        }
        QFile(folder + QStringLiteral("/done")).open(QIODevice::WriteOnly);
    }
    return folder;
}

// Every attachment of the Maildir saved through the window's messages control (fetched before),
// all of them as one batch: the saves are dealt across the readers, several in flight on each,
// every file written as its pieces come. A save that fails stops the run.
void saveEvery(mailclient::MailMessages& m)
{
    QList<std::pair<qint32, qint32>> wanted;
    for (int i = 0; i < m.MsgCount(); ++i) {
        m.setMsgIndex(i);
        for (int j = 0; j < m.AttachmentCount(); ++j)
            wanted.append({i, j});
    }
    for (const auto& saved : m.SaveAttachments(wanted))
        if (saved.error)
            throw *saved.error;
}

double probePeakMB(const Options& o, const QString& box, const QString& out)
{
    QProcess p;
    p.start(o.self, {QStringLiteral("--mail-attach-probe"), box + QLatin1Char('|') + out});
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble() / 1024.0;
}

Result saveAttachments(const Options& o, int count, int bytes)
{
    const QString box = attachmentMaildir(o, count, bytes);
    const QString out = QDir(o.work).filePath(QStringLiteral("attachments-saved"));
    const QString plainOut = QDir(o.work).filePath(QStringLiteral("attachments-plain"));
    QDir(out).removeRecursively();
    QDir(plainOut).removeRecursively();
    QDir().mkpath(plainOut);
    qputenv("MAILDIR", QFile::encodeName(box));
    mailclient::setAttachmentRoot(out);
    mailclient::MailSession session;
    session.SignOn();
    mailclient::MailMessages m;
    m.setSessionID(session.SessionID());
    m.Fetch();
    std::vector<std::string> files;
    for (const QString& name : QDir(box + QStringLiteral("/cur")).entryList(QDir::Files, QDir::Name))
        files.push_back(QFile::encodeName(box + QStringLiteral("/cur/") + name).toStdString());
    Result r;
    r.name = QStringLiteral("mail-attach-save");
    r.records = count;
    saveEvery(m);  // the page cache warm for both, the readers started
    // Both write new files each run (what was saved before removed untimed): replacing or
    // truncating a file whose pages are still being written out waits for the disk.
    r.median = programSeconds(o, [&] { saveEvery(m); }, [&] { QDir(out).removeRecursively(); });
    r.baseline = baselineSeconds(
        o, [&] { plainGMimeSaveAttachments(files, QFile::encodeName(plainOut).toStdString()); },
        [&] {
            QDir(plainOut).removeRecursively();
            QDir().mkpath(plainOut);
        });
    mailclient::setAttachmentRoot(QString());
    if (o.side != QStringLiteral("baseline"))
        r.peakMB = probePeakMB(o, box, out);
    return r;
}

} // namespace

int mailAttachMemoryProbe(const QString& maildirAndOut)
{
    qputenv("MAILDIR", QFile::encodeName(maildirAndOut.section(QLatin1Char('|'), 0, 0)));
    mailclient::setAttachmentRoot(maildirAndOut.section(QLatin1Char('|'), 1));
    mailclient::MailSession session;
    session.SignOn();
    mailclient::MailMessages m;
    m.setSessionID(session.SessionID());
    m.Fetch();
    saveEvery(m);
    const qint64 peak = peakResidentKB();
    if (peak <= 0)
        return 1;
    std::printf("%lld\n", static_cast<long long>(peak));
    return 0;
}

// The same sizes at every size of the run.
static RegisterGroup g(QStringLiteral("mailattach"), [](const Options& o) {
    QList<Result> out;
    if (wanted(o, QStringLiteral("mail-attach-save"))) {
        out << saveAttachments(o, 1, 20 << 20);
        out << saveAttachments(o, 1000, 10 << 10);
    }
    return out;
});

} // namespace bench
