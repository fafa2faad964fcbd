// The received-mail list as a CSV file.

#include "mail/ReceivedMailCsv.h"

#include "platform/mail/MailSession.h"
#include "platform/ui/Dialogs.h"
#include "shell/ListOutput.h"
#include "shell/Module1.h"

#include <QEventLoop>

#include <exception>
#include <memory>
#include <functional>
#include <optional>

namespace mail {

namespace {

// Runs one reader and turns any std::exception into nullopt, so an unreadable value gives an empty
// cell instead of ending the export.
template <typename F>
auto readOrNothing(F&& read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString cell(const std::optional<QString>& v) { return v ? *v : QString(); }

} // namespace

bool IsListed(const ReceivedMailRow& row, const ReceivedMailFilter& filter)
{
    switch (filter.kind) {
    case MailFilterKind::Sender:
        // A row whose address could not be read is kept. Otherwise the raw address, including any
        // "SMTP:" prefix, must equal the filter's sender exactly.
        return !row.address || *row.address == filter.sender;
    case MailFilterKind::Subject:
        // The subject filter matches anywhere in the subject, ignoring case; an unreadable subject
        // is kept.
        return !row.subject || row.subject->contains(filter.subject, Qt::CaseInsensitive);
    case MailFilterKind::All:
    case MailFilterKind::Registered:
        break;
    }
    return true;
}

namespace {

// The listed messages one at a time: each call reads the next of them, nullopt after the last.
using RowSource = std::function<std::optional<ReceivedMailRow>()>;

// The body of message m, read by its reader in the background while the event loop turns, so
// that the window goes on answering however long the reader takes.
QString bodyOf(mailclient::MailMessages& messages, qint32 m)
{
    // When the body is not ready, the read is started and a local event loop runs until its
    // callback quits the loop. The callback holds the shared Wait, which keeps it alive even if
    // the callback comes after this call has returned.
    if (!messages.MsgNoteTextReady(m)) {
        struct Wait {
            QEventLoop loop;
            bool done = false;
            std::optional<mailclient::MailError> failure;
        };
        auto wait = std::make_shared<Wait>();
        messages.ReadMsgNoteText(m, [wait](const mailclient::MailError* e) {
            if (e)
                wait->failure = *e;
            wait->done = true;
            wait->loop.quit();
        });
        // The callback may already have run inside ReadMsgNoteText; then the loop is not entered
        // at all.
        if (!wait->done)
            wait->loop.exec();
        if (wait->failure)
            throw *wait->failure;
        // If the loop ended before the callback ran, the body counts as unreadable.
        if (!wait->done)
            throw mailclient::MailError(mailcore::Failure, QStringLiteral("メールの本文を読めません"));
    }
    messages.setMsgIndex(m);
    return messages.MsgNoteText();
}

RowSource messageRows(mailclient::MailMessages& messages, const ReceivedMailFilter& filter, bool withBodies,
                      const ui::ProgressStep& step, bool* cancelled)
{
    // An unreadable count gives 0 messages, so only the header is written.
    const qint32 count = readOrNothing([&] { return messages.MsgCount(); }).value_or(0);
    // The lambda keeps `m` between calls, so each call goes on from the message after the last one
    // returned.
    return [&messages, filter, withBodies, count, step, cancelled, m = qint32(0)]() mutable -> std::optional<ReceivedMailRow> {
        for (; m < count; ++m) {
            // Before each message the progress step may stop the run; the source then sets
            // `cancelled` and ends.
            if (step && !step(m)) {
                *cancelled = true;
                return std::nullopt;
            }
            messages.setMsgIndex(m);
            ReceivedMailRow r;
            r.date = readOrNothing([&] { return messages.MsgDateReceived(); });
            r.displayName = readOrNothing([&] { return messages.MsgOrigDisplayName(); });
            r.address = readOrNothing([&] { return messages.MsgOrigAddress(); });
            r.subject = readOrNothing([&] { return messages.MsgSubject(); });
            if (!IsListed(r, filter))
                continue;
            // The body and the attachments are read only for rows the filter lists.
            if (withBodies)
                r.body = readOrNothing([&] { return bodyOf(messages, m); });
            r.attachmentCount = readOrNothing([&] { return messages.AttachmentCount(); });
            // An unreadable count reads no paths. A path that fails leaves an empty entry in
            // place, so the comma-joined cell keeps one slot per attachment.
            for (qint32 a = 0; r.attachmentCount && a < *r.attachmentCount; ++a) {
                r.attachmentPaths.append(readOrNothing([&] {
                    messages.setAttachmentIndex(a);
                    return messages.AttachmentPathName();
                }));
            }
            // The for loop's increment is skipped by the return, so `m` is advanced here before
            // returning.
            ++m;
            return r;
        }
        return std::nullopt;
    };
}

// The header, then each row as the source gives it.
ReceivedMailCsvResult writeList(const RowSource& next, bool withBodies, const QString& pathWithoutExtension,
                               const bool* cancelled = nullptr)
{
    ReceivedMailCsvResult result;
    bool ok = Module1::BeginListOutput(pathWithoutExtension, 9, 4, 2, QStringLiteral("ＭＳ ゴシック"), 9);
    ok = ok && Module1::WriteListLine(ReceivedMailHeaderCells(withBodies));
    // Output stops at the first failed write, and no further rows are read from the source.
    while (ok) {
        const std::optional<ReceivedMailRow> row = next();
        if (!row)
            break;
        // Rows are numbered from 1 among the rows written, not by message index.
        ok = Module1::WriteListLine(ReceivedMailCells(*row, result.lines + 1, withBodies));
        if (ok)
            ++result.lines;
    }
    // On cancellation the output is abandoned instead of ended, and no error is reported.
    if (cancelled && *cancelled) {
        // Stopped by the user: the file there before stays as it was.
        Module1::CancelListOutput();
        result.cancelled = true;
        return result;
    }
    // The output is ended even after a failed write; ok requires both the writes and the ending to
    // succeed.
    const bool ended = Module1::EndListOutput();
    result.ok = ok && ended;
    if (!result.ok)
        result.error = Module1::ListOutputError();
    result.substitutedCells = Module1::ListOutputSubstitutedCells();
    return result;
}

} // namespace

// Right-justified to 4 columns: 7 gives "   7"; 12345 keeps all five digits.
QString FormatLineNumber(qint64 number) { return QString::number(number).rightJustified(4, QLatin1Char(' ')); }

QString ReceivedMailCsvPath(const Module1::DbFile& book)
{
    // Drive, folder, separator and a fixed name, with no extension.
    return book.Drive + book.Folder + Module1::PathSeparator(book) + QStringLiteral("受信メール一覧表");
}

QStringList ReceivedMailHeaderCells(bool withBodies)
{
    QStringList h{QStringLiteral("NO"), QStringLiteral("日付"), QStringLiteral("差出人氏名"),
                  QStringLiteral("メールアドレス"), QStringLiteral("件名")};
    if (withBodies)
        h << QStringLiteral("テキスト本文");
    h << QStringLiteral("添付ファイル数") << QStringLiteral("添付ファイル名");
    return h;
}

QStringList ReceivedMailCells(const ReceivedMailRow& row, qint64 number, bool withBodies)
{
    QString address = cell(row.address);
    if (address.startsWith(QLatin1String("SMTP:")))
        address = address.mid(5);
    QStringList c{FormatLineNumber(number), cell(row.date), cell(row.displayName), address, cell(row.subject)};
    if (withBodies)
        c << cell(row.body);
    // An unreadable attachment count leaves the cell empty instead of showing 0.
    c << (row.attachmentCount ? QString::number(*row.attachmentCount) : QString());
    QStringList paths;
    for (const std::optional<QString>& p : row.attachmentPaths)
        paths << cell(p);
    c << paths.join(QLatin1Char(','));
    return c;
}

ReceivedMailCsvResult ExportReceivedMailCsv(mailclient::MailMessages& messages, const ReceivedMailFilter& filter,
                                            bool withBodies, const QString& pathWithoutExtension,
                                            const ui::ProgressStep& step)
{
    bool cancelled = false;
    return writeList(messageRows(messages, filter, withBodies, step, &cancelled), withBodies, pathWithoutExtension,
                     &cancelled);
}

ReceivedMailCsvResult ExportReceivedMailCsv(const QList<ReceivedMailRow>& rows, const ReceivedMailFilter& filter,
                                            bool withBodies, const QString& pathWithoutExtension)
{
    qsizetype i = 0;
    // Only the in-memory rows are read, so there is no progress step and no cancellation, and the
    // filter is applied again here.
    const auto next = [&]() -> std::optional<ReceivedMailRow> {
        while (i < rows.size()) {
            const ReceivedMailRow& row = rows[i++];
            if (IsListed(row, filter))
                return row;
        }
        return std::nullopt;
    };
    return writeList(next, withBodies, pathWithoutExtension);
}

void ReportReceivedMailCsv(const ReceivedMailCsvResult& r, const QString& pathWithoutExtension)
{
    // A cancelled export shows no box.
    if (r.cancelled)
        return;
    if (!r.ok) {
        ui::dialogs().message(QStringLiteral("ＣＳＶファイルを作成できません。\n") + pathWithoutExtension +
                                  QStringLiteral(".csv\n") + r.error,
                              {}, ui::Icon::Exclamation);
    } else if (r.substitutedCells > 0) {
        // The substitution warning appears only when the file was written; its count is the number
        // of cells containing characters that Shift-JIS cannot hold.
        ui::dialogs().message(
            QStringLiteral("シフトJISで書けない文字を含む項目が %1 件ありました。\nこれらの文字は「?」で書き出しました。")
                .arg(r.substitutedCells),
            {}, ui::Icon::Exclamation);
    }
}

bool RunReceivedMailCsv(mailclient::MailMessages& messages, const ReceivedMailFilter& filter, const Module1::DbFile& book,
                        const ui::ProgressStep& step)
{
    Module1::ToPrinter = false;
    const ui::Answer a = ui::dialogs().question(
        QStringLiteral("本文を含め【受信メール一覧表】ファイルをＣＳＶ形式で作成しますか？"),
        QStringLiteral("ＣＳＶファイル形式出力"), ui::Icon::None, ui::Buttons::YesNoCancel);
    // Cancel ends the command with false; Yes includes the bodies, No leaves them out.
    if (a == ui::Answer::Cancel)
        return false;
    const bool withBodies = a == ui::Answer::Yes;
    const QString path = ReceivedMailCsvPath(book);
    ReportReceivedMailCsv(ExportReceivedMailCsv(messages, filter, withBodies, path, step), path);
    return true;
}

} // namespace mail
