// Sending the mail window's mail.

#include "mail/MailSend.h"

#include "mail/Recipients.h"
#include "platform/mail/MailSession.h"
#include "platform/ui/Dialogs.h"

#include <QEventLoop>
#include <QTimer>

#include <exception>

namespace mail {

namespace {
const QString kTitle = QStringLiteral("メール送信");
}

// An empty address box stops the send outright, while an empty subject or body only asks, and any
// answer other than Yes stops it too.
bool CheckBeforeSending(const ComposeState& s)
{
    ui::Dialogs& d = ui::dialogs();
    if (s.addresses.isEmpty()) {
        d.message(QStringLiteral("メールアドレスが入力されていません"), kTitle);
        return false;
    }
    if (s.subject.isEmpty() &&
        d.question(QStringLiteral("件名が入力されていません　続行しますか？"), kTitle, ui::Icon::None, ui::Buttons::YesNo) !=
            ui::Answer::Yes)
        return false;
    if (s.body.isEmpty() &&
        d.question(QStringLiteral("本文が入力されていません　続行しますか？"), kTitle, ui::Icon::None, ui::Buttons::YesNo) !=
            ui::Answer::Yes)
        return false;
    return true;
}

// handed uses this to choose between stopping the whole run and reporting the one failure, then
// going on to the next address.
bool TransportUnavailable(const mailclient::MailError& e)
{
    // The attachments are the same in every message: one that is missing fails them all.
    if (e.number() == mailcore::InvalidSession || e.number() == mailcore::AttachmentNotFound
        || e.number() == mailcore::AttachmentOpenFailure)
        return true;
    // A mail program that cannot be started, or that hangs, would do the same for every message.
    return e.number() == mailcore::Failure
           && (e.description().startsWith(QStringLiteral("プログラムを起動できません"))
               || e.description().startsWith(QStringLiteral("プログラムが時間内に終わりませんでした")));
}

// Composes and hands over a single message directly, without a SendRun, its queue or its progress
// calls.
void SendOneMessage(mailclient::MailMessages& m, qint32 sessionId, const QString& name, const QString& address,
                    const ComposeState& s)
{
    ComposeOneMessage(m, sessionId, name, address, s);
    m.Send(false);
}

void ComposeOneMessage(mailclient::MailMessages& m, qint32 sessionId, const QString& name, const QString& address,
                       const ComposeState& s)
{
    // The message is built from the compose state alone: the To recipient sits at index 0 and the
    // CC, when given, at index 1. Each attachment is indexed and positioned by its place in the
    // list.
    m.setAddressResolveUI(false);
    m.setSessionID(sessionId);
    m.Compose();
    m.setMsgSubject(s.subject);
    m.setMsgNoteText(NoteText(name, s.salutation, s.honorific, s.body));
    m.setRecipType(1);
    m.setRecipIndex(0);
    m.setRecipDisplayName(address);
    m.setRecipAddress(address);
    if (!s.cc.isEmpty()) {
        m.setRecipIndex(1);
        m.setRecipType(2);
        m.setRecipAddress(s.cc);
        m.setRecipDisplayName(s.cc);
    }
    for (qint32 i = 0; i < s.attachments.size(); ++i) {
        m.setAttachmentIndex(i);
        m.setAttachmentPosition(i);
        m.setAttachmentPathName(s.attachments[i]);
    }
}

// alive_ is shared with every deferred lambda and the background callback; each of them checks it
// before touching the run.
SendRun::SendRun(mailclient::MailMessages& m, qint32 sessionId, ComposeState state, Progress progress,
                 Finished finished)
    : messages_(m), sessionId_(sessionId), state_(std::move(state)), progress_(std::move(progress)),
      finished_(std::move(finished)), alive_(std::make_shared<bool>(true))
{
}

// Clearing the shared flag turns each callback still queued for this run into a no-op, even though
// the lambda still holds its pointer.
SendRun::~SendRun()
{
    *alive_ = false;
}

QString SendRun::underWay() const
{
    // An address is named only between handing a message over and hearing back, so a run that is
    // not yet started or has finished gives an empty string.
    return inFlight_ && next_ < queue_.size() ? queue_[next_].address : QString();
}

void SendRun::start()
{
    running_ = true;
    // The CC goes with every message: a refused one is told once, before anything is sent.
    if (!state_.cc.isEmpty()) {
        try {
            mailcore::splitRecipients(state_.cc.toStdString());
        } catch (const mailcore::MailError& e) {
            // The stop is deferred like the sending itself, so finished_ is never called from
            // inside start and the caller is fully set up first.
            QTimer::singleShot(0, [this, alive = alive_, e] {
                if (*alive)
                    stop(mailclient::MailError(e));
            });
            return;
        }
    }
    queue_ = PairIndividually(state_.names, state_.addresses, state_.separator);
    QTimer::singleShot(0, [this, alive = alive_] {
        if (*alive)
            sendNext();
    });
}

// When a message is in flight, handed's next sendNext sees the flag and ends the run. When nothing
// is in flight, a deferred end is queued, and it checks again because a send may have begun
// meanwhile.
void SendRun::cancel()
{
    cancelled_ = true;
    if (running_ && !inFlight_)
        QTimer::singleShot(0, [this, alive = alive_] {
            if (*alive && running_ && !inFlight_)
                end();
        });
}

void SendRun::sendNext()
{
    // Progress comes before each message and once more before the end. With three addresses the
    // calls are 0/3, 1/3, 2/3 and 3/3. An empty queue gives 0/0 and ends at once.
    if (progress_)
        progress_(next_, int(queue_.size()));
    if (cancelled_ || next_ >= queue_.size()) {
        end();
        return;
    }
    const OutgoingMessage& one = queue_[next_];
    inFlight_ = true;
    try {
        ComposeOneMessage(messages_, sessionId_, one.name, one.address, state_);
        messages_.SendInBackground([this, alive = alive_](const mailclient::MailError* error, bool taken) {
            if (*alive)
                handed(error, taken);
        });
    } catch (const mailclient::MailError& e) {
        // A failure while composing or handing over counts as a message that was not taken.
        handed(&e, false);
    }
}

void SendRun::handed(const mailclient::MailError* error, bool taken)
{
    inFlight_ = false;
    const QString address = queue_[next_].address;
    ++next_;
    if (!error) {
        ++result_.sent;
    } else {
        ++result_.failed;
        // A message the mail program took but then failed on counts as failed and is also listed
        // as uncertain, since it may still have gone.
        if (taken)
            result_.uncertain << address;
        if (TransportUnavailable(*error)) {
            stop(*error);
            return;
        }
        ui::dialogs().message(error->text(), {}, ui::Icon::Exclamation);
        if (!*alive_)
            return;
    }
    sendNext();
}

// A line of the end's box naming the messages that may have gone ("" when none).
QString UncertainLine(const SendResult& r)
{
    if (r.uncertain.isEmpty())
        return {};
    return QStringLiteral("\n時間内に終わらなかったため送信されたか分からないメール: %1 通（%2）")
        .arg(r.uncertain.size())
        .arg(r.uncertain.join(QStringLiteral("、")));
}

void SendRun::stop(const mailclient::MailError& e)
{
    result_.stopped = true;
    // The flag is copied because the dialog waits for the user, and the run may be destroyed
    // during that wait.
    const auto alive = alive_;
    ui::dialogs().message(e.text() + QStringLiteral("\n\nメールを送信できないため中止しました。送信済み: %1 通").arg(result_.sent)
                              + UncertainLine(result_),
                          {}, ui::Icon::Exclamation);
    if (*alive)
        end();
}

void SendRun::end()
{
    // end can be reached twice, from cancel's deferred call and from sendNext, but the flag lets
    // it finish the run only once.
    if (!running_)
        return;
    running_ = false;
    if (cancelled_ && !result_.stopped) {
        // A cancel that arrives after the last message has been handed over ends the run as
        // complete, with no box shown.
        result_.cancelled = next_ < queue_.size();
        if (result_.cancelled) {
            const auto alive = alive_;
            ui::dialogs().message(QStringLiteral("送信を中止しました。送信済み: %1 通").arg(result_.sent) + UncertainLine(result_),
                                  QStringLiteral("メール送信"));
            if (!*alive)
                return;
        }
    }
    if (finished_)
        finished_(result_);
}

SendResult SendMail(mailclient::MailMessages& m, qint32 sessionId, const ComposeState& s)
{
    SendResult result;
    QEventLoop loop;
    bool ended = false;
    SendRun run(m, sessionId, s, {}, [&](const SendResult& r) {
        result = r;
        ended = true;
        loop.quit();
    });
    run.start();
    // The ended check matters because quit called before exec would not stop a loop that starts
    // afterwards.
    if (!ended)
        loop.exec();
    return result;
}

bool RunSendCommand(mailclient::MailMessages& m, qint32 sessionId, const ComposeState& s, SendResult* result)
{
    if (!CheckBeforeSending(s))
        return false;
    const SendResult r = SendMail(m, sessionId, s);
    if (result)
        *result = r;
    // The result is true whenever the checks passed, even if every message failed; the counts are
    // in result.
    return true;
}

bool BrowseAttachment(QStringList& attachments)
{
    ui::OpenFileOptions o;
    o.title = QStringLiteral("添付ファイル");
    o.filters = {{QStringLiteral("すべてのﾌｧｲﾙ (*.*)"), QStringLiteral("*")}};
    o.selectedFilter = 0;
    o.mustExist = true;
    const std::optional<QString> file = ui::dialogs().openFile(o);
    // A cancelled dialog or an empty name leaves the list unchanged, so the caller adds only the
    // new last entry.
    if (!file || file->isEmpty())
        return false;
    attachments.append(*file);
    return true;
}

void CopyAddressesToCc(const QString& addresses, QString& cc)
{
    // The CC box is replaced by the whole address text, not appended to it. Empty addresses leave
    // the CC as it was.
    if (!addresses.isEmpty())
        cc = addresses;
}

} // namespace mail
