// The mail window's receive tab: fetching the Maildir, the received-mail list with its four
// filters, the stepper, the preview and the sender list.

#include "mail/Form22.h"

#include "mail/ListHeadings.h"

#include "platform/db/Error.h"
#include "platform/ui/Dialogs.h"
#include "shell/Module1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <climits>
#include <utility>

using namespace Module1;

namespace {

void Report(const mailclient::MailError& e)
{
    ui::dialogs().message(e.text(), {}, ui::Icon::Exclamation);
}

// What the preview says of a message whose body could not be read.
QString FailureText(const mailclient::MailError& e)
{
    return QStringLiteral("（本文を読み込めませんでした　%1 %2）").arg(e.number()).arg(e.description());
}

} // namespace

int Form22::ChosenFilter() const
{
    return ChosenIndex(Option4.data(), 4);
}

void Form22::FetchInbox()
{
    if (ExportingCsv)
        return;  // the list being written stays as it is
    MAPIMessages1.setSessionID(MAPISession1.SessionID());
    MAPIMessages1.setFetchSorted(Option5[0]->isChecked());
    ReadSoFar.clear();  // of a fetch this one replaces
    // The Maildir is read in the background: the window goes on answering, says how far the
    // reading is, lists the messages as they are read, and offers to stop it (which lists the
    // last fetch again).
    try {
        MAPIMessages1.FetchInBackground([this](qint64 done, qint64 total) { ShowFetchProgress(done, total); },
                                        [this](const mailclient::MailError* error) { FetchFinished(error); });
    } catch (const mailclient::MailError& e) {
        Report(e);
        FetchFinished(nullptr);
        return;
    }
    ShowFetchProgress(0, 0);
}

void Form22::FetchFinished(const mailclient::MailError* error)
{
    HideMailProgress();
    ReadSoFar.clear();
    ShowingReadSoFar = false;
    if (error)
        ShowFailureBox([e = *error] { Report(e); }, true);
    MakeMessageParts();
    FillReceivedMailList();
    // An empty list previews nothing: message 0 would not be one of its rows.
    if (List3Model->rowCount() > 0)
        ShowReceivedMail(0);
    BuildSenderList();
    BuildRecipients();
    const int rows = List3Model->rowCount();
    if (SelectLastAfterFetch && rows > 0) {
        HScroll1->setValue(rows - 1);
        setList3Index(rows - 1);
    }
    SelectLastAfterFetch = false;
}

void Form22::ShowFetchProgress(qint64 done, qint64 total)
{
    ShowReadSoFar();
    ShowMailProgress(total > 0 ? QStringLiteral("受信メールを読み込んでいます　%1 / %2 件").arg(done).arg(total)
                               : QStringLiteral("受信メールを読み込んでいます"));
}

void Form22::ShowMailProgress(const QString& text)
{
    MailProgressLabel->setText(text);
    if (MailProgress->isHidden()) {
        MailProgress->show();
        EnableReceiveCommands(false);
    }
}

void Form22::HideMailProgress()
{
    if (MailProgress->isHidden())
        return;
    const bool hadFocus = MailProgress->isAncestorOf(QApplication::focusWidget());
    MailProgress->hide();
    EnableReceiveCommands(true);
    // The focus that stood on the cancel button goes back to the list, not along the Tab order.
    if (hadFocus)
        List3->setFocus(Qt::OtherFocusReason);
}

void Form22::EnableReceiveCommands(bool enabled)
{
    // What needs the whole list waits for it: replying, deleting, the attachments, the CSV list
    // and the filters. 再受信 and 終了 stay: they stop the reading.
    for (int i : {1, 3, 4, 5, 7})
        Command2[size_t(i)]->setEnabled(enabled);
    // While the CSV list is written, fetching again would pull the messages from under it.
    Command2[0]->setEnabled(enabled || !ExportingCsv);
    for (QRadioButton* option : Option4)
        option->setEnabled(enabled);
}

void Form22::CancelMailWork()
{
    if (ExportingCsv) {
        CsvCancelled = true;
        return;
    }
    MAPIMessages1.CancelFetch();
    HideMailProgress();
    ReadSoFar.clear();
    if (ShowingReadSoFar) {
        // The last fetch is listed again, as it was.
        ShowingReadSoFar = false;
        FillReceivedMailList();
    }
}

void Form22::ShowReadSoFar()
{
    std::vector<mailcore::MessageInfo> read = MAPIMessages1.TakeReadSoFar();
    if (read.empty())
        return;
    // Listed while the fetch runs only as all mail, in the order the fetch will list it; a
    // filter waits for the whole list.
    if (ChosenFilter() != 0)
        return;
    const bool sorted = MAPIMessages1.FetchSorted();
    for (mailcore::MessageInfo& m : read) {
        ReadMessage r;
        r.order = sorted ? (m.hasDate ? m.receivedTime : LLONG_MIN) : (m.folder == "cur" ? 0 : 1);
        r.info = std::make_shared<const mailcore::MessageInfo>(std::move(m));
        ReadSoFar.push_back(std::move(r));
    }
    std::stable_sort(ReadSoFar.begin(), ReadSoFar.end(), [](const ReadMessage& a, const ReadMessage& b) {
        return a.order != b.order ? a.order < b.order : a.info->fileName < b.info->fileName;
    });
    // The rows so far stand in the list; they answer nothing until the list is whole. The model
    // keeps the messages it shows (shared, not copied) and builds a line when it is first shown,
    // as for the whole list; the view keeps where it was scrolled to.
    auto shown = std::make_shared<std::vector<std::shared_ptr<const mailcore::MessageInfo>>>();
    shown->reserve(ReadSoFar.size());
    for (const ReadMessage& r : ReadSoFar)
        shown->push_back(r.info);
    QScrollBar* down = List3->verticalScrollBar();
    const int at = down->value();
    ShowingReadSoFar = true;
    List3Model->fill(int(shown->size()), [shown](int row) {
        if (row < 0 || size_t(row) >= shown->size())
            return QString();
        const mailcore::MessageInfo& m = *(*shown)[size_t(row)];
        return mail::ReceivedMailLine(
            mail::MakeReceivedMailParts(QString::fromStdString(m.dateReceived), m.read, qint32(m.attachments.size()),
                                        QString::fromStdString(m.displayName), QString::fromStdString(m.subject), {},
                                        QString::fromStdString(m.address)),
            false);
    });
    down->setValue(at);
    Label2[12]->setText(QString::number(ReadSoFar.size()) + QStringLiteral(" 件"));
}

bool Form22::mailIdle() const
{
    return MAPIMessages1.Idle() && !ExportingCsv && BodyBatch.isEmpty() && !MAPIMessages1.Sending()
           && !(Sending && Sending->running());
}

void Form22::MakeMessageParts()
{
    Fetched.clear();
    BodiesAsked.clear();
    BodyBatch.clear();
    DeletesPending.clear();
    PreviewMessage = -1;
    PendingReply = -1;
    BodyReported = false;
    const qint32 count = MAPIMessages1.inbox() ? MAPIMessages1.MsgCount() : 0;
    Fetched.reserve(size_t(count));
    bool reported = false;  // one box per fetch, not one per unreadable message
    std::optional<mailclient::MailError> failure;
    for (qint32 m = 0; m < count; ++m) {
        FetchedMessage f;
        try {
            MAPIMessages1.setMsgIndex(m);
            f.dateText = MAPIMessages1.MsgDateReceived();
            f.displayName = MAPIMessages1.MsgOrigDisplayName();
            f.rawAddress = MAPIMessages1.MsgOrigAddress();
            f.subject = MAPIMessages1.MsgSubject();
            const bool read = MAPIMessages1.MsgRead();
            const qint32 attachments = MAPIMessages1.AttachmentCount();
            f.parts = mail::MakeReceivedMailParts(f.dateText, read, attachments, f.displayName, f.subject, {},
                                                  f.rawAddress);
        } catch (const mailclient::MailError& e) {
            if (!reported)
                failure = e;
            reported = true;
            f.parts = mail::MakeReceivedMailParts({}, true, 0, {}, {}, {}, {});
            f.bodyRead = true;
            f.failure = FailureText(e);
        }
        Fetched.push_back(std::move(f));
    }
    MAPIMessages1.setMsgIndex(0);
    if (failure) {
        BodyReported = true;
        QTimer::singleShot(0, this, [this, e = *failure] { ShowFailureBox([e] { Report(e); }, false); });
    }
}

void Form22::ShowFailureBox(const std::function<void()>& show, bool waits)
{
    if (FailureBoxOpen) {
        if (waits)
            BoxesWaiting.push_back(show);
        return;
    }
    // The box turns the event loop: what arrives meanwhile (bodies of the rows being read) must
    // not open another inside it.
    QPointer<Form22> self(this);
    FailureBoxOpen = true;
    show();
    if (!self)
        return;
    FailureBoxOpen = false;
    if (!BoxesWaiting.empty()) {
        const std::function<void()> next = BoxesWaiting.front();
        BoxesWaiting.erase(BoxesWaiting.begin());
        QTimer::singleShot(0, this, [this, next] { ShowFailureBox(next, true); });
    }
}

void Form22::BodyFailed(qint32 m, const mailclient::MailError& e)
{
    if (m >= 0 && size_t(m) < Fetched.size()) {
        Fetched[size_t(m)].failure = FailureText(e);
        if (PreviewMessage == m)
            Text6->setPlainText(Fetched[size_t(m)].failure);
    }
    // Noted before the box is shown: failures that come while it is open are told in the window.
    // The box comes from the event loop, not from inside the line or preview that asked.
    if (BodyReported)
        return;
    BodyReported = true;
    QTimer::singleShot(0, this, [this, e] { ShowFailureBox([e] { Report(e); }, false); });
}

QString Form22::PreviewOf(qint32 m, const QString& body, bool cut, mail::WithheldBody withheld) const
{
    if (m >= 0 && size_t(m) < Fetched.size() && !Fetched[size_t(m)].failure.isEmpty() && body.isEmpty())
        return Fetched[size_t(m)].failure;
    return mail::PreviewText(body, cut, withheld);
}

QString Form22::ReadBody(qint32 m, bool* cut, mail::WithheldBody* withheld)
{
    *cut = false;
    *withheld = mail::WithheldBody::None;
    try {
        MAPIMessages1.setMsgIndex(m);
        if (MAPIMessages1.MsgTooLarge())
            *withheld = mail::WithheldBody::TooLarge;
        else if (MAPIMessages1.MsgTooComplex())
            *withheld = mail::WithheldBody::TooComplex;
        else if (MAPIMessages1.MsgUnreadable())
            *withheld = mail::WithheldBody::Unreadable;
        if (*withheld != mail::WithheldBody::None)
            return {};
        QString body = MAPIMessages1.MsgNoteText();
        // A body whose reading passed the reader's bounds leaves the message too complex.
        if (MAPIMessages1.MsgTooComplex()) {
            *withheld = mail::WithheldBody::TooComplex;
            return {};
        }
        *cut = MAPIMessages1.MsgNoteTextCut();
        return body;
    } catch (const mailclient::MailError& e) {
        // One box per fetch, not one per unreadable message.
        BodyFailed(m, e);
        return {};
    }
}

const QString& Form22::BodyPart(qint32 m)
{
    FetchedMessage& f = Fetched[size_t(m)];
    if (!f.bodyRead) {
        if (BodyAvailable(m)) {
            f.bodyRead = true;
            bool cut = false;
            mail::WithheldBody withheld = mail::WithheldBody::None;
            f.parts.body = mail::BodyPreview(ReadBody(m, &cut, &withheld));
        } else {
            // The line shows without its body until the body comes.
            RequestBody(m);
        }
    }
    return f.parts.body;
}

bool Form22::BodyAvailable(qint32 m)
{
    try {
        MAPIMessages1.setMsgIndex(m);
        return MAPIMessages1.MsgTooLarge() || MAPIMessages1.MsgTooComplex() || MAPIMessages1.MsgUnreadable()
               || MAPIMessages1.MsgNoteTextReady(m);
    } catch (const mailclient::MailError&) {
        return true;  // ReadBody reports it
    }
}

void Form22::RequestBody(qint32 m)
{
    if (!BodiesAsked.insert(m).second)
        return;
    // The rows a paint asks for go to the readers together, side by side.
    BodyBatch << m;
    if (BodyBatch.size() == 1)
        QTimer::singleShot(0, this, [this] {
            const QList<qint32> batch = std::exchange(BodyBatch, {});
            if (!batch.isEmpty())
                MAPIMessages1.ReadMsgNoteTexts(batch, [this](qint32 m, const mailclient::MailError* error) { BodyArrived(m, error); });
        });
}

void Form22::BodyArrived(qint32 m, const mailclient::MailError* error)
{
    BodiesAsked.erase(m);

    if (m < 0 || size_t(m) >= Fetched.size())
        return;
    FetchedMessage& f = Fetched[size_t(m)];
    f.bodyRead = true;
    bool cut = false;
    mail::WithheldBody withheld = mail::WithheldBody::None;
    QString body;
    if (!error) {
        f.failure.clear();
        body = ReadBody(m, &cut, &withheld);
    }
    f.parts.body = mail::BodyPreview(body);
    // The rows that show the message are built again.
    if (!ShowingReadSoFar) {
        const auto at = std::lower_bound(RowToMessage.begin(), RowToMessage.begin() + List3Model->rowCount(), m);
        if (at != RowToMessage.begin() + List3Model->rowCount() && *at == m)
            List3Model->rebuild(int(at - RowToMessage.begin()));
    }
    if (PreviewMessage == m && !error)
        Text6->setPlainText(PreviewOf(m, body, cut, withheld));
    if (PendingReply == m) {
        PendingReply = -1;
        if (!error)
            ReplyWith(m);
    }
    // Last: the box turns the event loop, and the window has noted the failure before it.
    if (error)
        BodyFailed(m, *error);
}

mail::AddressBookIndex Form22::ReadAddressBookIndex() const
{
    if (!PersonRs.isOpen())
        return {};
    try {
        mail::AddressBookIndex index(PersonRs.readColumns({QStringLiteral("Eメール"), QStringLiteral("携帯Eメール")}));
        QStringList addresses;
        addresses.reserve(qsizetype(Fetched.size()));
        for (const FetchedMessage& f : Fetched)
            addresses << f.parts.address;
        addresses.removeDuplicates();
        index.prepare(addresses);
        return index;
    } catch (const db::Error& e) {
        ReportError(e);
        return {};
    }
}

void Form22::FillReceivedMailList()
{
    const int filter = ChosenFilter();
    const qint32 count = qint32(Fetched.size());
    RowToMessage.assign(size_t(count) + 1, 0);
    mail::AddressBookIndex book;
    if (filter == 3)
        book = ReadAddressBookIndex();

    qint32 rows = 0;
    for (qint32 m = 0; m < count; ++m) {
        const FetchedMessage& f = Fetched[size_t(m)];
        bool listed = true;
        switch (filter) {
        case 1:
            listed = f.rawAddress == SenderFilter;
            break;
        case 2:
            listed = f.subject.contains(SubjectFilter, Qt::CaseInsensitive);
            break;
        case 3:
            listed = book.contains(f.parts.address);
            break;
        default:
            break;
        }
        if (!listed)
            continue;
        RowToMessage[size_t(rows)] = m;
        ++rows;
    }
    const bool subjectFilter = filter == 2;
    // The subject and body columns start one cell further left without the space.
    const mail::ReceivedMailColumnStarts at = mail::ReceivedMailColumns(subjectFilter);
    ReceivedHeadings->setColumn(Label2[2], at.subject);
    ReceivedHeadings->setColumn(Label2[3], at.body);
    List3Model->fill(rows, [this, subjectFilter](int row) {
        const qint32 m = RowToMessage[size_t(row)];
        BodyPart(m);
        return mail::ReceivedMailLine(Fetched[size_t(m)].parts, subjectFilter);
    });
    Label2[12]->setText(QString::number(rows) + QStringLiteral(" 件"));
    if (rows > 0) {
        setList3Index(0);
    } else if (filter == 0) {
        ClearPreview();
    }
    HScroll1->setRange(0, std::max(0, rows - 1));
}

void Form22::ClearPreview()
{
    PreviewMessage = -1;
    for (QLineEdit* box : Text7)
        box->clear();
    Text6->clear();
}

void Form22::ShowReceivedMail(int row)
{
    if (ShowingReadSoFar)
        return;  // rows of a fetch not whole yet
    MAPIMessages1.setSessionID(MAPISession1.SessionID());
    ClearPreview();
    if (row < 0 || row >= List3Model->rowCount() || size_t(row) >= RowToMessage.size())
        return;
    const qint32 m = RowToMessage[size_t(row)];
    if (m < 0 || size_t(m) >= Fetched.size())
        return;
    MAPIMessages1.setMsgIndex(m);
    const FetchedMessage& f = Fetched[size_t(m)];
    MAPIMessages1.setMsgIndex(m);
    Text7[0]->setText(mail::FormatReceivedDate(mail::ReceivedDate(f.dateText)));
    Text7[1]->setText(f.displayName);
    Text7[2]->setText(f.parts.address);
    Text7[3]->setText(f.subject);
    PreviewMessage = m;
    // A reply still waiting for another message's body is given up: the user has moved on.
    if (PendingReply != m)
        PendingReply = -1;
    if (!BodyAvailable(m)) {
        // The body comes from its reader in the background.
        Text6->setPlainText(QStringLiteral("（本文を読み込んでいます…）"));
        RequestBody(m);
        return;
    }
    bool cut = false;
    mail::WithheldBody withheld = mail::WithheldBody::None;
    const QString body = ReadBody(m, &cut, &withheld);
    Text6->setPlainText(PreviewOf(m, body, cut, withheld));
}

int Form22::list3Index() const
{
    const QModelIndex current = List3->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Form22::setList3Index(int row)
{
    const QModelIndex index = List3Model->index(row, 0);
    List3->setCurrentIndex(index);
    // In view now, or once the list is shown at its final size.
    mail::ShowCurrentRow(List3);
}

int Form22::list5Index() const
{
    const QModelIndex current = List5->currentIndex();
    return current.isValid() && List5->selectionModel()->isSelected(current) ? current.row() : -1;
}

void Form22::List3_Click()
{
    if (ShowingReadSoFar)
        return;
    const int row = list3Index();
    if (row < 0)
        return;
    SyncingScroll = true;
    ShowReceivedMail(row);
    HScroll1->setValue(row);
    SyncingScroll = false;
}

void Form22::HScroll1_Change()
{
    if (ShowingReadSoFar)
        return;
    if (list3Index() < 0 || SyncingScroll)
        return;
    const int last = List3Model->rowCount() - 1;
    const auto select = [&](int row) { setList3Index(std::clamp(row, 0, std::max(0, last))); };
    const int v = HScroll1->value();
    if (v == 0) {
        select(0);
    } else if (v == HScroll1->maximum()) {
        select(HScroll1->maximum());
    } else {
        if (LastScrollValue < HScroll1->value())
            select(list3Index() + 1);
        if (LastScrollValue > HScroll1->value())
            select(list3Index() - 1);
    }
    LastScrollValue = HScroll1->value();
}

void Form22::Option4_Click(int index)
{
    switch (index) {
    case 0:
    case 3:
        FillReceivedMailList();
        BuildSenderList();
        break;
    case 1: {
        const int row = list5Index();
        if (row >= 0 && row < Senders.size()) {
            SenderFilter = Senders[row].SenderAddress;
            FillReceivedMailList();
        } else {
            SenderFilter = Text7[2]->text();
            FillReceivedMailList();
            LastScrollValue = 0;
        }
        break;
    }
    case 2: {
        QString subject = Text7[3]->text();
        if (subject.isEmpty())
            break;
        while (subject.endsWith(u' '))
            subject.chop(1);
        SubjectFilter = subject;
        FillReceivedMailList();
        break;
    }
    default:
        break;
    }
}

void Form22::List5_Click()
{
    const int row = list5Index();
    if (!Option4[1]->isChecked() || row < 0 || row >= Senders.size())
        return;
    SenderFilter = Senders[row].SenderAddress;
    FillReceivedMailList();
}

void Form22::Text7_LostFocus(int)
{
    if (Option4[2]->isChecked())
        Option4_Click(2);
}

void Form22::Option5_Click(int)
{
    FetchInbox();
}

void Form22::Check1_Click()
{
    FillReceivedMailList();
}

void Form22::BuildSenderList()
{
    MAPIMessages1.setSessionID(MAPISession1.SessionID());
    QList<mail::SenderMessage> messages;
    messages.reserve(qsizetype(Fetched.size()));
    for (const FetchedMessage& f : Fetched)
        messages << mail::SenderMessage{f.dateText, f.displayName, f.rawAddress};
    std::function<bool(int)> counts;
    mail::AddressBookIndex book;
    if (ChosenFilter() == 3) {
        book = ReadAddressBookIndex();
        counts = [&](int m) { return book.contains(Fetched[size_t(m)].parts.address); };
    }
    Senders = mail::BuildSenders(messages, counts);
    QStringList lines;
    lines.reserve(Senders.size());
    for (qsizetype k = 0; k < Senders.size(); ++k)
        lines << mail::SenderLine(int(k), Senders[k]);
    List5Model->setStringList(lines);
}
