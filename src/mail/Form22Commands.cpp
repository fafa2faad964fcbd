// The commands of the mail window's receive tab: fetch again, reply, delete into the trash,
// register the senders, the received-mail CSV list, the stored download default, the
// attachments, and closing the window.

#include "mail/Form22.h"

#include "mail/AttachmentSafety.h"
#include "mail/ReceivedMailCsv.h"
#include "mail/SenderRegistration.h"
#include "platform/db/Error.h"
#include "platform/shell/Opener.h"
#include "platform/ui/Dialogs.h"
#include "shell/Module1.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPointer>
#include <QTimer>

using namespace Module1;

namespace {

void Report(const mailclient::MailError& e)
{
    ui::dialogs().message(e.text(), {}, ui::Icon::Exclamation);
}

QString WithoutSmtpPrefix(const QString& address)
{
    return address.startsWith(QLatin1String("SMTP:")) ? address.mid(5) : address;
}

} // namespace

void Form22::Command2_Click(int index)
{
    // A failure the commands do not report themselves is shown, and the window goes on.
    Guarded([this, index] { RunCommand2(index); });
}

void Form22::RunCommand2(int index)
{
    switch (index) {
    case 0:
        Refetch();
        break;
    case 1:
        ReplyToSelected();
        break;
    case 3:
        DeleteSelectedMail();
        break;
    case 4:
        RegisterSendersCommand();
        break;
    case 5:
        ExportReceivedMailCommand();
        break;
    case 6:
        StoreDownloadDefault();
        break;
    case 7:
        OpenAttachments();
        break;
    case 9:
        if (ExportingCsv) {
            // Closed once the list has stopped: the window is still inside it.
            CsvCancelled = true;
            CloseAfterCsv = true;
            break;
        }
        ClearSignOnFlag();
        ui::WindowRegistry::instance().unload(QStringLiteral("Form22"));
        break;
    default:  // 2 "転送" does nothing
        break;
    }
}

qint32 Form22::SelectedMessage() const
{
    if (RowsOutOfUse())
        return -1;
    const QModelIndex current = List3->currentIndex();
    if (!current.isValid() || !List3->selectionModel()->isSelected(current))
        return -1;
    const int row = current.row();
    if (row < 0 || row >= List3Model->rowCount() || size_t(row) >= RowToMessage.size())
        return -1;
    const qint32 m = RowToMessage[size_t(row)];
    return m >= 0 && m < MAPIMessages1.MsgCount() ? m : -1;
}

void Form22::Refetch()
{
    try {
        MAPISession1.SignOff();
        MAPISession1.setDownLoadMail(false);
        MAPISession1.SignOn();
    } catch (const mailclient::MailError& e) {
        // The list keeps the last fetch; it stays readable without a session.
        Report(e);
        return;
    }
    FetchInbox();
}

void Form22::ReplyToSelected()
{
    const qint32 m = SelectedMessage();
    if (m < 0)
        return;
    if (!BodyAvailable(m)) {
        // The reply is made to this message once its body has come from its reader.
        PendingReply = m;
        RequestBody(m);
        return;
    }
    ReplyWith(m);
}

void Form22::ReplyWith(qint32 m)
{
    QString name, address, subject, body;
    try {
        MAPIMessages1.setSessionID(MAPISession1.SessionID());
        MAPIMessages1.setMsgIndex(m);
        name = MAPIMessages1.MsgOrigDisplayName();
        address = WithoutSmtpPrefix(MAPIMessages1.MsgOrigAddress());
        subject = MAPIMessages1.MsgSubject();
        body = MAPIMessages1.MsgNoteText();
    } catch (const mailclient::MailError& e) {
        // Half a reply would be worse than none: the boxes keep what they hold.
        Report(e);
        return;
    }
    Text1->setText(name);
    Text2->setText(address);
    Text4->setText(QStringLiteral("RE:") + subject);
    Text5->setPlainText(QStringLiteral("＞") + mail::BreakLongLines(body));
    Option1[2]->setChecked(true);
}

void Form22::DeleteSelectedMail()
{
    const qint32 m = SelectedMessage();
    if (m < 0)
        return;
    try {
        MAPIMessages1.setSessionID(MAPISession1.SessionID());
        MAPIMessages1.setMsgIndex(m);
        // The list is not renumbered until the next fetch, so its row still shows a message
        // that is already in the trash (or on its way there).
        if (MAPIMessages1.MsgDeleted() || DeletesPending.count(m)) {
            ui::dialogs().message(QStringLiteral("選択したメールは既に削除されています"), QStringLiteral("削除"),
                                  ui::Icon::Exclamation);
            return;
        }
        // The file is moved in the background: a Maildir on a slow share does not hold the window.
        DeletesPending.insert(m);
        MAPIMessages1.DeleteInBackground([this, m](const mailclient::MailError* error) {
            DeletesPending.erase(m);
            if (error) {
                Report(*error);
                return;
            }
            try {
                MAPIMessages1.Send(true);
            } catch (const mailclient::MailError& e) {
                Report(e);
            }
        });
    } catch (const mailclient::MailError& e) {
        Report(e);
    }
}

void Form22::RegisterSendersCommand()
{
    if (mail::RegisterSenders(WindowDb, WindowDbFile, Senders))
        ReopenRecordList();
    else
        FillRecordList();
}

void Form22::ExportReceivedMailCommand()
{
    mail::ReceivedMailFilter filter;
    switch (ChosenFilter()) {
    case 1:
        filter.kind = mail::MailFilterKind::Sender;
        break;
    case 2:
        filter.kind = mail::MailFilterKind::Subject;
        break;
    case 3:
        filter.kind = mail::MailFilterKind::Registered;
        break;
    default:
        filter.kind = mail::MailFilterKind::All;
        break;
    }
    filter.sender = SenderFilter;
    filter.subject = SubjectFilter;
    MAPIMessages1.setSessionID(MAPISession1.SessionID());
    const qint32 chosen = MAPIMessages1.MsgIndex();
    // The bodies come from the readers while the window goes on answering; it says how far the
    // list is and offers to stop it, and keeps the commands that would change the list waiting.
    ExportingCsv = true;
    CsvCancelled = false;
    const qint64 total = MAPIMessages1.MsgCount();
    mail::RunReceivedMailCsv(MAPIMessages1, filter, WindowDbFile, [this, total](qint64 done) {
        ShowMailProgress(QStringLiteral("受信メール一覧表を作成しています　%1 / %2 件").arg(done).arg(total));
        return !CsvCancelled;
    });
    ExportingCsv = false;
    HideMailProgress();
    // The list and its preview go on with the message they had chosen.
    MAPIMessages1.setMsgIndex(chosen);
    if (CloseAfterCsv) {
        CloseAfterCsv = false;
        QTimer::singleShot(0, this, [this] { Command2_Click(9); });
    }
}

void Form22::StoreDownloadDefault()
{
    try {
        CommonSettingsRs.edit();
        CommonSettingsRs.setValue(QStringLiteral("ダウンロード"), Check1->isChecked());
        CommonSettingsRs.update();
    } catch (const db::Error& e) {
        if (CommonSettingsRs.isOpen() && CommonSettingsRs.editMode() != db::EditMode::None)
            CommonSettingsRs.cancelUpdate();
        ReportError(e);
    }
}

bool Form22::ShellEx(const QString& file, QString* error, desktop::Outcome outcome)
{
    return desktop::opener().openFile(file, error, std::move(outcome));
}

void Form22::OpenAttachments()
{
    const qint32 m = SelectedMessage();
    if (m < 0)
        return;
    qint32 count = 0;
    try {
        MAPIMessages1.setMsgIndex(m);
        count = MAPIMessages1.AttachmentCount();
    } catch (const mailclient::MailError& e) {
        Report(e);
        return;
    }
    // Many programs started at once can swamp the desktop: a large number is asked first.
    constexpr qint32 kAskAbove = 20;
    if (count > kAskAbove
        && ui::dialogs().question(QString::number(count) + QStringLiteral(" 個の添付ファイルを開きます　よろしいですか？"),
                                  QStringLiteral("添付ファイルを開く"))
               != ui::Answer::Yes)
        return;
    // One box for the files not opened: refused here, or failed when the desktop's program ended
    // (no program for the file's type).
    QPointer<Form22> self(this);
    auto report = std::make_shared<desktop::HandOverReport>([self](const QList<desktop::Failure>& failures) {
        if (!self)
            return;
        // A long list would outgrow the screen: the first ones are named, the rest counted.
        constexpr qsizetype kNamed = 20;
        QStringList problems;
        for (const desktop::Failure& f : failures.mid(0, kNamed))
            problems << f.what + QStringLiteral("：") + f.reason;
        QString text = QStringLiteral("開けなかった添付ファイルがあります") + u'\n' + problems.join(u'\n');
        if (failures.size() > kNamed)
            text += QStringLiteral("\nほか ") + QString::number(failures.size() - kNamed) + QStringLiteral(" 件");
        // Never inside another box: it waits for one that is open to close.
        self->ShowFailureBox([text] { ui::dialogs().message(text, QStringLiteral("添付ファイルを開く"), ui::Icon::Exclamation); },
                             true);
    });
    // The files are written by the readers in the background, side by side; each is opened
    // as it is written, and the box comes once all have ended.
    SaveAttachmentsOf(m, count, report);
}

void Form22::SaveAttachmentsOf(qint32 m, qint32 count, std::shared_ptr<desktop::HandOverReport> report)
{
    // A new fetch renumbers the messages: nothing more of this one is asked for.
    if (count <= 0 || MAPIMessages1.Fetching()) {
        report->finish();
        return;
    }
    // The names the mail gives, for the report of those that cannot be written.
    QStringList names;
    for (qint32 j = 0; j < count; ++j) {
        try {
            MAPIMessages1.setMsgIndex(m);
            MAPIMessages1.setAttachmentIndex(j);
            names << MAPIMessages1.AttachmentName();
        } catch (const mailclient::MailError&) {
            names << QString();
        }
    }
    // The files are handed over in the mail's order (the report lists them so): one written
    // before an earlier one waits only for that one.
    struct Ended {
        QString path;
        std::optional<mailclient::MailError> error;
    };
    struct Batch {
        QStringList names;
        std::vector<std::optional<Ended>> ended;
        qint32 next = 0;
    };
    auto batch = std::make_shared<Batch>();
    batch->names = names;
    batch->ended.resize(size_t(count));
    const auto handOver = [this, batch, report](bool all) {
        for (; batch->next < qint32(batch->ended.size()); ++batch->next) {
            auto& e = batch->ended[size_t(batch->next)];
            if (!e) {
                if (!all)
                    return;
                continue;  // stopped by a new fetch before it was written
            }
            OpenSavedAttachment(batch->next, batch->names.value(batch->next), e->path, e->error ? &*e->error : nullptr,
                                *report);
            e.reset();
        }
    };
    // Saved into the program's own folder, readable by the user alone; the name comes from the
    // mail but never leads out of that folder.
    MAPIMessages1.SaveAttachmentsInBackground(
        m, 0, count,
        [batch, handOver](qint32 j, const QString& path, const mailclient::MailError* error) {
            if (j < 0 || j >= qint32(batch->ended.size()))
                return;
            batch->ended[size_t(j)] = Ended{path, error ? std::optional<mailclient::MailError>(*error) : std::nullopt};
            handOver(false);
        },
        [handOver, report] {
            handOver(true);
            report->finish();
        });
}

void Form22::OpenSavedAttachment(qint32 j, const QString& name, const QString& path, const mailclient::MailError* error,
                                 desktop::HandOverReport& report)
{
    if (error) {
        report.refused(name.isEmpty() ? QStringLiteral("添付ファイル %1").arg(j + 1) : name, error->description());
        return;
    }
    const QString shown = QFileInfo(path).fileName();
    const QString unsafe = mail::UnsafeAttachmentReason(path);
    if (!unsafe.isEmpty()) {
        report.refused(shown, unsafe + QStringLiteral("（開きません）"));
        return;
    }
    QString why;
    const desktop::Outcome outcome = report.outcome(shown);
    if (!ShellEx(path, &why, outcome))
        outcome(why);
}
