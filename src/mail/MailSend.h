#pragma once
// Sending the mail window's mail: the checks of the send command, one message per address with
// its own salutation, CC and attachments, and the attachment list's commands. Window-free: the
// window passes what its boxes hold.

#include <QChar>
#include <QString>
#include <QStringList>

#include "mail/Recipients.h"

#include <functional>
#include <memory>

namespace mailclient {
class MailMessages;
class MailError;
}

namespace mail {

struct ComposeState {
    QString names;       // Text1
    QString addresses;   // Text2
    QChar separator = u';';
    QString cc;          // Text3
    QString subject;     // Text4
    QString body;        // Text5
    QStringList attachments;  // List2, in order
    bool salutation = false;  // Option7(0) "する"
    int honorific = 0;        // Option8 index
};

// The send command's checks and questions (title "メール送信"); true when sending may go on.
bool CheckBeforeSending(const ComposeState& state);

struct SendResult {
    int sent = 0;
    int failed = 0;          // messages refused, each reported in a box of its own
    bool stopped = false;    // the transport could not be started: the rest was not tried
    bool cancelled = false;  // the user stopped it: the rest was not tried
    // Addresses whose mail program was cut at its time limit after it had taken the message:
    // those may have gone (counted in failed, not in sent).
    QStringList uncertain;
};

// True for an error after which no further message can go either: no open session, an
// attachment missing or unreadable, or a mail program that could not be started or hung.
bool TransportUnavailable(const mailclient::MailError& error);

// Composes one message to the address text, ready to be sent; throws the mail client's MailError.
void ComposeOneMessage(mailclient::MailMessages& messages, qint32 sessionId, const QString& name,
                       const QString& address, const ComposeState& state);
// Composes and sends one message to the address text; throws the mail client's MailError.
void SendOneMessage(mailclient::MailMessages& messages, qint32 sessionId, const QString& name,
                    const QString& address, const ComposeState& state);

// One message per address part, each with the name at its place (the last name repeated).
// A refused CC is told once and nothing is sent.
// A refused message gets one box (number, line break, description, exclamation icon) and the
// next address goes on; when the transport cannot be started the run ends after one box that
// tells how many messages were sent, and names apart a message that may have gone.
//
// The messages are handed to the mail program one after another on the messages control's
// thread of sending (MailMessages::SendInBackground): the caller's thread goes on, told how far
// it is, and the run may be stopped between messages.
class SendRun {
public:
    using Progress = std::function<void(int done, int total)>;
    using Finished = std::function<void(const SendResult& result)>;
    SendRun(mailclient::MailMessages& messages, qint32 sessionId, ComposeState state, Progress progress,
            Finished finished);
    ~SendRun();
    SendRun(const SendRun&) = delete;
    SendRun& operator=(const SendRun&) = delete;

    // Starts with the first message; `finished` comes once, never inside this call.
    void start();
    // The messages not handed over yet are not; the end is told when the one under way has ended
    // ("送信を中止しました").
    void cancel();
    bool running() const { return running_; }
    int total() const { return int(queue_.size()); }
    int done() const { return next_; }
    // The address of the message under way ("" when none).
    QString underWay() const;
    const SendResult& result() const { return result_; }

private:
    void sendNext();
    void handed(const mailclient::MailError* error, bool taken);
    void stop(const mailclient::MailError& e);
    void end();

    mailclient::MailMessages& messages_;
    qint32 sessionId_;
    ComposeState state_;
    Progress progress_;
    Finished finished_;
    QList<OutgoingMessage> queue_;
    int next_ = 0;       // messages handed over and answered
    bool running_ = false;
    bool inFlight_ = false;
    bool cancelled_ = false;
    SendResult result_;
    std::shared_ptr<bool> alive_;
};

// The end box's line naming the messages that may have gone ("" when there are none).
QString UncertainLine(const SendResult& result);

// A SendRun waited for (its boxes shown as it goes): the result when it has ended.
SendResult SendMail(mailclient::MailMessages& messages, qint32 sessionId, const ComposeState& state);

// "送信": the checks, then SendMail. False when a check stopped it.
bool RunSendCommand(mailclient::MailMessages& messages, qint32 sessionId, const ComposeState& state,
                    SendResult* result = nullptr);

// "参照": one existing file picked and appended; a cancelled dialog adds nothing.
bool BrowseAttachment(QStringList& attachments);

// "宛先をCCへコピー": the CC text replaced by the addresses when there are any.
void CopyAddressesToCc(const QString& addresses, QString& cc);

} // namespace mail
