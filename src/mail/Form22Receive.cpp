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
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <climits>
#include <iterator>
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
    FinishTaking();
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
    ReadSoFar.clear();
    if (error)
        ShowFailureBox([e = *error] { Report(e); }, true);
    // What the window makes of the new snapshot (the lines' parts, the list, the sender list) is
    // made a slice an event-loop turn, so that a large fetch does not hold the window at its end.
    // The progress row stays until it is whole.
    Taking = std::make_unique<TakenFetch>();
    Taking->count = MAPIMessages1.inbox() ? MAPIMessages1.MsgCount() : 0;
    Taking->fetched.reserve(size_t(Taking->count));
    Taking->filter = ChosenFilter();
    if (Taking->filter == 3)
        Taking->book = std::make_shared<mail::AddressBookIndex>();
    const quint64 turn = ++TakingTurn;
    TakeFetchStep(turn, false);
}

void Form22::TakeFetchStep(quint64 turn, bool whole)
{
    if (turn != TakingTurn || !Taking)
        return;
    TakenFetch& t = *Taking;
    // A slice is a few milliseconds of work; a chunk is the work between looks at the clock.
    constexpr qint64 kSliceMs = 10;
    constexpr qint32 kChunk = 256;
    QElapsedTimer clock;
    clock.start();
    const auto more = [&] { return whole || clock.elapsed() < kSliceMs; };
    const auto later = [&] { QTimer::singleShot(0, this, [this, turn] { TakeFetchStep(turn, false); }); };

    // The parts of every message's line, read once from the snapshot.
    while (t.next < t.count && more()) {
        for (const qint32 end = std::min(t.count, t.next + kChunk); t.next < end; ++t.next)
            t.fetched.push_back(MessagePartsOf(t.next, &t.failure));
    }
    if (t.next < t.count)
        return later();
    if (t.filter == 3 && !t.bookRead) {
        *t.book = ReadAddressBookIndex(t.fetched);
        t.bookRead = true;
        if (!more())
            return later();
    }
    // The rows the chosen filter lists.
    if (!t.switched) {
        while (t.listedUpTo < t.count && more()) {
            for (const qint32 end = std::min(t.count, t.listedUpTo + kChunk); t.listedUpTo < end; ++t.listedUpTo)
                if (Listed(t.fetched[size_t(t.listedUpTo)], t.filter, t.book.get()))
                    t.rows.push_back(t.listedUpTo);
        }
        if (t.listedUpTo < t.count)
            return later();
        // The list's messages and rows replaced at once, and shown.
        TakeFetched();
        if (!more())
            return later();
    }
    // The sender list, message by message.
    while (t.sendersUpTo < t.count && more()) {
        for (const qint32 end = std::min(t.count, t.sendersUpTo + kChunk); t.sendersUpTo < end; ++t.sendersUpTo) {
            const FetchedMessage& f = Fetched[size_t(t.sendersUpTo)];
            if (t.filter != 3 || t.book->contains(f.parts.address))
                t.senders.add(mail::SenderMessage{f.dateText, f.displayName, f.rawAddress});
        }
    }
    if (t.sendersUpTo < t.count)
        return later();
    if (!t.sendersTaken) {
        Senders = t.senders.take();
        t.sendersTaken = true;
        t.senderLines.reserve(Senders.size());
    }
    while (t.senderLines.size() < Senders.size() && more()) {
        for (const qsizetype end = std::min(Senders.size(), t.senderLines.size() + kChunk); t.senderLines.size() < end;)
            t.senderLines << mail::SenderLine(int(t.senderLines.size()), Senders[t.senderLines.size()]);
    }
    if (t.senderLines.size() < Senders.size())
        return later();
    List5Model->setStringList(t.senderLines);

    const std::unique_ptr<TakenFetch> taken = std::move(Taking);
    HideMailProgress();
    BuildRecipients();
    const int rows = List3Model->rowCount();
    if (SelectLastAfterFetch && rows > 0) {
        HScroll1->setValue(rows - 1);
        setList3Index(rows - 1);
    }
    SelectLastAfterFetch = false;
    if (taken->failure) {
        // One box per fetch, not one per unreadable message.
        BodyReported = true;
        QTimer::singleShot(0, this, [this, e = *taken->failure] { ShowFailureBox([e] { Report(e); }, false); });
    }
}

void Form22::FinishTaking()
{
    if (Taking)
        TakeFetchStep(TakingTurn, true);
}

void Form22::TakeFetched()
{
    TakenFetch& t = *Taking;
    t.switched = true;
    // The last fetch's messages are let go of in slices too.
    if (Discarded.empty())
        Discarded = std::move(Fetched);
    else
        std::move(Fetched.begin(), Fetched.end(), std::back_inserter(Discarded));
    Fetched = std::move(t.fetched);
    QTimer::singleShot(0, this, [this] { DiscardStep(); });
    BodiesAsked.clear();
    BodyBatch.clear();
    DeletesPending.clear();
    PreviewMessage = -1;
    PendingReply = -1;
    BodyReported = false;
    MAPIMessages1.setMsgIndex(0);
    ShowingReadSoFar = false;
    RowToMessage = std::move(t.rows);
    RowToMessage.push_back(0);
    ShowListedRows(t.filter);
    LetGoOfShownSoFar();
    // An empty list previews nothing: message 0 would not be one of its rows.
    if (List3Model->rowCount() > 0)
        ShowReceivedMail(0);
}

void Form22::LetGoOfShownSoFar()
{
    // The list no longer shows them: this holds the last references.
    if (!ShownSoFar)
        return;
    std::vector<std::shared_ptr<const mailcore::MessageInfo>> infos = std::move(*ShownSoFar);
    ShownSoFar.reset();
    if (DiscardedInfos.empty())
        DiscardedInfos = std::move(infos);
    else
        std::move(infos.begin(), infos.end(), std::back_inserter(DiscardedInfos));
    QTimer::singleShot(0, this, [this] { DiscardStep(); });
}

void Form22::DiscardStep()
{
    constexpr size_t kSlice = 4096;
    Discarded.erase(Discarded.end() - std::ptrdiff_t(std::min(kSlice, Discarded.size())), Discarded.end());
    DiscardedInfos.erase(DiscardedInfos.end() - std::ptrdiff_t(std::min(kSlice, DiscardedInfos.size())),
                         DiscardedInfos.end());
    if (!Discarded.empty() || !DiscardedInfos.empty()) {
        QTimer::singleShot(0, this, [this] { DiscardStep(); });
        return;
    }
    Discarded.shrink_to_fit();
    DiscardedInfos.shrink_to_fit();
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
    // The fetch has ended and its list is being made: that takes a moment, and the last fetch
    // is gone.
    if (Taking)
        return;
    MAPIMessages1.CancelFetch();
    HideMailProgress();
    ReadSoFar.clear();
    if (ShowingReadSoFar) {
        // The last fetch is listed again, as it was.
        ShowingReadSoFar = false;
        FillReceivedMailList();
        LetGoOfShownSoFar();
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
    const size_t before = ReadSoFar.size();
    for (mailcore::MessageInfo& m : read) {
        ReadMessage r;
        r.order = sorted ? (m.hasDate ? m.receivedTime : LLONG_MIN) : (m.folder == "cur" ? 0 : 1);
        r.info = std::make_shared<const mailcore::MessageInfo>(std::move(m));
        ReadSoFar.push_back(std::move(r));
    }
    // The new ones sorted, then merged into those listed before: a turn costs the list's length,
    // not a sort of all of it.
    const auto earlier = [](const ReadMessage& a, const ReadMessage& b) {
        return a.order != b.order ? a.order < b.order : a.info->fileName < b.info->fileName;
    };
    const auto middle = ReadSoFar.begin() + std::ptrdiff_t(before);
    std::stable_sort(middle, ReadSoFar.end(), earlier);
    std::inplace_merge(ReadSoFar.begin(), middle, ReadSoFar.end(), earlier);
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
    ShownSoFar = shown;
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
    return MAPIMessages1.Idle() && !Taking && !ExportingCsv && BodyBatch.isEmpty() && !MAPIMessages1.Sending()
           && !(Sending && Sending->running());
}

Form22::FetchedMessage Form22::MessagePartsOf(qint32 m, std::optional<mailclient::MailError>* failure)
{
    FetchedMessage f;
    try {
        MAPIMessages1.setMsgIndex(m);
        f.dateText = MAPIMessages1.MsgDateReceived();
        f.displayName = MAPIMessages1.MsgOrigDisplayName();
        f.rawAddress = MAPIMessages1.MsgOrigAddress();
        f.subject = MAPIMessages1.MsgSubject();
        const bool read = MAPIMessages1.MsgRead();
        const qint32 attachments = MAPIMessages1.AttachmentCount();
        f.parts = mail::MakeReceivedMailParts(f.dateText, read, attachments, f.displayName, f.subject, {}, f.rawAddress);
    } catch (const mailclient::MailError& e) {
        // One box per fetch, not one per unreadable message: the first is kept for it.
        if (!*failure)
            *failure = e;
        f.parts = mail::MakeReceivedMailParts({}, true, 0, {}, {}, {}, {});
        f.bodyRead = true;
        f.failure = FailureText(e);
    }
    return f;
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
    if (!f.bodyRead && !RowsOutOfUse()) {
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
    // Asked of the new snapshot while the list still holds the last fetch's messages: the row
    // asks again once it is the new fetch's.
    if (m < 0 || size_t(m) >= Fetched.size() || (Taking && !Taking->switched))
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

mail::AddressBookIndex Form22::ReadAddressBookIndex(const std::vector<FetchedMessage>& messages) const
{
    if (!PersonRs.isOpen())
        return {};
    try {
        mail::AddressBookIndex index(PersonRs.readColumns({QStringLiteral("Eメール"), QStringLiteral("携帯Eメール")}));
        QStringList addresses;
        addresses.reserve(qsizetype(messages.size()));
        for (const FetchedMessage& f : messages)
            addresses << f.parts.address;
        addresses.removeDuplicates();
        index.prepare(addresses);
        return index;
    } catch (const db::Error& e) {
        ReportError(e);
        return {};
    }
}

bool Form22::Listed(const FetchedMessage& f, int filter, const mail::AddressBookIndex* book) const
{
    switch (filter) {
    case 1:
        return f.rawAddress == SenderFilter;
    case 2:
        return f.subject.contains(SubjectFilter, Qt::CaseInsensitive);
    case 3:
        return book && book->contains(f.parts.address);
    default:
        return true;
    }
}

void Form22::FillReceivedMailList()
{
    // A fetch being taken in is taken in whole first: the list is made of it.
    FinishTaking();
    const int filter = ChosenFilter();
    const qint32 count = qint32(Fetched.size());
    RowToMessage.assign(size_t(count) + 1, 0);
    mail::AddressBookIndex book;
    if (filter == 3)
        book = ReadAddressBookIndex(Fetched);

    qint32 rows = 0;
    for (qint32 m = 0; m < count; ++m) {
        if (!Listed(Fetched[size_t(m)], filter, &book))
            continue;
        RowToMessage[size_t(rows)] = m;
        ++rows;
    }
    RowToMessage.resize(size_t(rows) + 1);
    ShowListedRows(filter);
}

void Form22::ShowListedRows(int filter)
{
    const int rows = int(RowToMessage.size()) - 1;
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
    if (RowsOutOfUse())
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
    if (RowsOutOfUse())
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
    if (RowsOutOfUse())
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
    FinishTaking();
    std::function<bool(int)> counts;
    mail::AddressBookIndex book;
    if (ChosenFilter() == 3) {
        book = ReadAddressBookIndex(Fetched);
        counts = [&](int m) { return book.contains(Fetched[size_t(m)].parts.address); };
    }
    Senders = mail::BuildSenders(messages, counts);
    QStringList lines;
    lines.reserve(Senders.size());
    for (qsizetype k = 0; k < Senders.size(); ++k)
        lines << mail::SenderLine(int(k), Senders[k]);
    List5Model->setStringList(lines);
}
