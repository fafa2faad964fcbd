/*
 * Connects the window's mail controls to mailcore. Sessions register their Maildir by id in a
 * process-wide table, and MailMessages looks it up there. MailMessages holds an inbox snapshot,
 * the chosen message and attachment indexes, and the message being composed, and it selects the
 * composed message with msgIndex_ -1. Fetches, body reads, attachment saves, deletes and sends run
 * on MailWorker threads and hand their results back through a Gate, which queues them onto the
 * thread of context_ until the destructor closes it. generation_, raised by a background fetch,
 * lets answers meant for an older snapshot be dropped, and mailcore errors become the window's
 * MailError at each boundary.
 */
#include "platform/mail/MailSession.h"

#include "platform/mail/Composer.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>
#include <QTimer>

#include <optional>
#include <QHash>
#include <QRegularExpression>

namespace mailclient {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// Open sessions by id, so that a messages control finds the Maildir of the session it is bound to.
QHash<qint32, QString>& openSessions()
{
    // A function-local static exists from its first use, so it does not depend on the order in
    // which static objects are initialized.
    static QHash<qint32, QString> sessions;
    return sessions;
}
// Ids start at 1 and only increase, so 0 can stand for "not signed on", and a re-signed session
// never reuses an old id.
qint32 nextSessionId = 1;

// Empty means no override: attachmentRoot then derives the folder from the application name.
QString& attachmentRootOverride()
{
    static QString root;
    return root;
}

// Not owned here. Stays null until setTransport installs one, and transport() falls back to its
// own sendmail transport meanwhile.
mailcore::Transport* installedTransport = nullptr;

// Runs work of the background: the failure it ended with, as the window reports it, or nothing
// when it succeeded. A cancel goes on to the caller.
template <class Work>
std::optional<MailError> failureOf(Work&& work)
{
    // Cancelled is caught ahead of the other two handlers so it is rethrown rather than returned.
    // Any other std::exception becomes a Failure with its what() text read in the local 8-bit
    // encoding.
    try {
        work();
    } catch (const mailcore::Cancelled&) {
        throw;
    } catch (const mailcore::MailError& e) {
        return MailError(e);
    } catch (const std::exception& e) {
        return MailError(mailcore::Failure, QString::fromLocal8Bit(e.what()));
    }
    return std::nullopt;
}

} // namespace

// what_ is built from text() in the initializer list, so number_ and description_ must be declared
// before what_ in the class: members are initialized in declaration order.
MailError::MailError(int number, QString description)
    : number_(number), description_(std::move(description)), what_(text().toUtf8())
{
}

// Delegates to the main constructor, so what_ is built the same way. The description is read as
// UTF-8.
MailError::MailError(const mailcore::MailError& e) : MailError(e.number(), QString::fromStdString(e.description())) {}

// ---- Session ----

MailSession::~MailSession()
{
    // Removes the id from the table, so messages controls bound to it stop finding a Maildir.
    SignOff();
}

void MailSession::SignOn()
{
    // Signing on again first drops the earlier registration, so one session never holds two ids.
    SignOff();
    try {
        // If findMaildir fails, id_ stays 0 from the SignOff above and nothing is registered.
        maildir_ = fromStd(mailcore::findMaildir());
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
    // A fresh id each time: a messages control still bound to the old id now fails requireSession.
    id_ = nextSessionId++;
    openSessions().insert(id_, maildir_);
}

void MailSession::SignOff()
{
    // Does nothing when not signed on, so the destructor and SignOn can both call it.
    if (id_ != 0)
        openSessions().remove(id_);
    id_ = 0;
}

// ---- Messages ----

struct MailMessages::Recipient {
    int type = 1;  // 1 To, 2 CC
    QString name, address;
};

struct MailMessages::Outgoing {
    QString subject, noteText;
    QList<Recipient> recipients;
    // -1 means no recipient has been chosen yet. setRecipType and setRecipIndex both add one.
    qint32 recipIndex = -1;
    QStringList attachments;
    bool active = false;  // composed and not yet sent
};

// Where the background hands its results to this thread: closed when the messages control ends,
// so that nothing is handed over after that, whenever a job left running ends.
struct MailMessages::Gate {
    std::mutex mutex;
    QObject* context = nullptr;
    bool open = true;

    // The queuing happens under the same mutex the destructor takes to close the gate, so a result
    // is either queued before the close or not at all. A queued call runs on context's thread and
    // is dropped by Qt if context is deleted first.
    void deliver(std::function<void()> result)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (open)
            QMetaObject::invokeMethod(context, std::move(result), Qt::QueuedConnection);
    }
};

// context_'s thread is the one that constructs this object, and every delivered result runs there.
// closing_, savesStop_ and gate_ are shared pointers so the jobs holding them can outlive this
// object.
MailMessages::MailMessages()
    : context_(std::make_unique<QObject>()), closing_(std::make_shared<std::atomic<bool>>(false)),
      savesStop_(std::make_shared<std::atomic<bool>>(false)), gate_(std::make_shared<Gate>())
{
    gate_->context = context_.get();
}

MailMessages::~MailMessages()
{
    // What runs in the background stops (its readers killed), nothing more is handed over, and
    // the threads are given a moment to end; one kept by a slow file system ends on its own.
    closing_->store(true);
    // Stops an attachment save between files.
    savesStop_->store(true);
    // The fetch job sees this flag and returns without delivering anything.
    if (fetchControl_)
        fetchControl_->cancel = true;
    {
        // Once this block ends, no deliver call can queue anything more.
        const std::lock_guard<std::mutex> lock(gate_->mutex);
        gate_->open = false;
    }
    // The workers are reset only after the gate is closed, so a job that finishes during their
    // teardown hands nothing over.
    worker_.reset();
    bodyWorker_.reset();
    // A run under way is left to end on its thread, at the latest at its transport's limit;
    // those not started are not started.
    sendWorker_.reset();
}

// Made on first use. It also frees old snapshots after a fetch.
mailcore::MailWorker& MailMessages::worker()
{
    if (!worker_)
        worker_ = std::make_unique<mailcore::MailWorker>();
    return *worker_;
}

mailcore::MailWorker& MailMessages::bodyWorker()
{
    // Bodies and attachments on a thread of their own: the preview does not wait for a fetch.
    if (!bodyWorker_)
        bodyWorker_ = std::make_unique<mailcore::MailWorker>();
    return *bodyWorker_;
}

void MailMessages::FetchInBackground(std::function<void(qint64, qint64)> progress,
                                     std::function<void(const MailError*)> finished)
{
    // Throws before anything changes when the session is not open.
    requireSession();
    // A fetch already running is cancelled. Its result is then dropped by its own cancel check and
    // by the fetchControl_ comparison on delivery.
    CancelFetch();
    // Saves still pending refer to the old numbering.
    stopSaves();
    auto control = std::make_shared<mailcore::FetchControl>();
    fetchControl_ = control;
    // Copied into std::strings now, so the job holds no reference into the session table and a
    // later change of fetchSorted_ does not affect it.
    const std::string maildir = openSessions().value(sessionId_).toStdString();
    const std::string root = attachmentRoot().toStdString();
    const bool sorted = fetchSorted_;
    // How far it is, told a few times a second while it runs.
    auto* timer = new QTimer(context_.get());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, timer, [control, progress] {
        if (progress)
            progress(qint64(control->done.load()), qint64(control->total.load()));
    });
    timer->start();
    const auto gate = gate_;
    // A QPointer, so the delivery deletes the timer only if CancelFetch has not already done so.
    QPointer<QTimer> shown = timer;
    worker().post([this, control, maildir, root, sorted, shown, gate, finished] {
        std::shared_ptr<mailcore::Inbox> fresh;
        std::optional<MailError> error;
        // failureOf returns errors as a value. A Cancelled passes out of it and is swallowed here,
        // leaving fresh empty.
        try {
            error = failureOf([&] {
                fresh = std::make_shared<mailcore::Inbox>(mailcore::Inbox::fetch(maildir, sorted, root, control.get()));
            });
        } catch (const mailcore::Cancelled&) {
        }
        // A cancelled fetch hands nothing over, not even a call to finished.
        if (control->cancel)
            return;
        gate->deliver([this, control, fresh, error, shown, finished]() mutable {
                delete shown.data();
                // Applies only if this fetch is still the current one: a later FetchInBackground
                // replaces fetchControl_, and CancelFetch sets cancel.
                if (fetchControl_ != control || control->cancel)
                    return;
                // Clearing fetchControl_ lets Idle turn true once no other job is pending.
                fetchControl_.reset();
                if (fresh) {
                    // The old snapshot is let go of on the fetch's thread (a large one takes a
                    // while to free); its readers end with it.
                    if (inbox_) {
                        // inbox_ is a unique_ptr. Moving it into a shared_ptr lets the posted
                        // lambda be copied, and the last reset then happens on the worker thread.
                        std::shared_ptr<mailcore::Inbox> old(inbox_.release());
                        worker().post([old]() mutable { old.reset(); });
                    }
                    inbox_ = std::make_unique<mailcore::Inbox>(std::move(*fresh));
                    // Body and delete answers started against the old snapshot carry the old
                    // generation and are dropped on delivery.
                    ++generation_;
                    // Indexes into the old numbering do not carry over to the new snapshot.
                    msgIndex_ = 0;
                    attachmentIndex_ = 0;
                }
                // Also runs when the fetch failed, in which case the old snapshot stays. The error
                // pointer is valid only during the call.
                if (finished)
                    finished(error ? &*error : nullptr);
            });
    });
}

// Swapping under readMutex empties the fetch's list, so each entry is handed out once. Without a
// fetch the result is empty.
std::vector<mailcore::MessageInfo> MailMessages::TakeReadSoFar()
{
    std::vector<mailcore::MessageInfo> taken;
    if (fetchControl_) {
        const std::lock_guard<std::mutex> lock(fetchControl_->readMutex);
        taken.swap(fetchControl_->read);
    }
    return taken;
}

void MailMessages::CancelFetch()
{
    if (!fetchControl_)
        return;
    fetchControl_->cancel = true;
    // Only this side's handle is dropped. The job keeps its own copy and sees cancel there.
    fetchControl_.reset();
    // Its progress timer, the only timer of the context, goes with it.
    for (QTimer* t : context_->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        delete t;
}

bool MailMessages::MsgNoteTextReady(qint32 index) const
{
    // True only for a valid index whose body the snapshot already holds.
    return inbox_ && index >= 0 && index < MsgCount() && inbox_->hasBody(size_t(index));
}

void MailMessages::ReadMsgNoteText(qint32 index, std::function<void(const MailError*)> ready)
{
    // An invalid index is answered at once, through ready, instead of by a throw.
    if (!inbox_ || index < 0 || index >= MsgCount()) {
        const MailError e(mailcore::InvalidMessage, QStringLiteral("メールの番号が正しくありません: %1").arg(index));
        if (ready)
            ready(&e);
        return;
    }
    // readBodies answers every requested index, and the filter passes on only this one's answer.
    readBodies(inbox_->bodyJob(size_t(index)), {size_t(index)}, [index, ready](qint32 m, const MailError* error) {
        if (m == index && ready)
            ready(error);
    });
}

void MailMessages::ReadMsgNoteTexts(const QList<qint32>& indexes, std::function<void(qint32, const MailError*)> ready)
{
    std::vector<size_t> valid;
    // Invalid indexes are answered at once, in the order given, and the valid ones share one job.
    // A list of only invalid indexes starts nothing.
    for (qint32 index : indexes) {
        if (inbox_ && index >= 0 && index < MsgCount()) {
            valid.push_back(size_t(index));
        } else if (ready) {
            const MailError e(mailcore::InvalidMessage, QStringLiteral("メールの番号が正しくありません: %1").arg(index));
            ready(index, &e);
        }
    }
    if (!valid.empty())
        readBodies(inbox_->bodiesJob(valid), valid, std::move(ready));
}

void MailMessages::readBodies(mailcore::BodyJob made, std::vector<size_t> requested,
                              std::function<void(qint32, const MailError*)> ready)
{
    // Held by a shared_ptr so that the lambda holding it can be copied.
    auto job = std::make_shared<mailcore::BodyJob>(std::move(made));
    // The generation at the time of asking. If a fetch replaces the snapshot before the answer
    // arrives, the answer is dropped, because its numbers belong to the old snapshot.
    const quint64 generation = generation_;
    const auto closing = closing_;
    const auto gate = gate_;
    // Raised here and lowered on delivery, so Idle stays false until the answer has been handed
    // over.
    ++pending_;
    bodyWorker().post([this, job, requested, generation, closing, gate, ready] {
        std::optional<mailcore::BodyOutcome> outcome;
        std::optional<MailError> error;
        try {
            // closing_ lets the job stop when the messages control ends. It then throws Cancelled,
            // and nothing is delivered.
            error = failureOf([&] { outcome = job->run(closing.get()); });
        } catch (const mailcore::Cancelled&) {
            return;
        }
        gate->deliver([this, requested, generation, outcome = std::move(outcome), error, ready]() mutable {
                --pending_;
                if (generation != generation_ || !inbox_)
                    return;
                std::vector<std::pair<size_t, mailcore::MailError>> errors;
                // acceptBodies stores the bodies that were read in the snapshot and returns the
                // errors of single messages.
                if (outcome)
                    errors = inbox_->acceptBodies(std::move(*outcome));
                if (!ready)
                    return;
                // Every message asked for is answered, those kept before the read as well.
                for (size_t index : requested) {
                    // A job-wide error applies to every index unless the message has an error of
                    // its own, which takes its place. Example: requested {3,5}, errors {(5,E)}, no
                    // job error: 3 gets nullptr and 5 gets E.
                    std::optional<MailError> own = error;
                    for (const auto& [i, e] : errors)
                        if (i == index)
                            own = MailError(e);
                    ready(qint32(index), own ? &*own : nullptr);
                }
            });
    });
}

namespace {

// The (message, attachment) pairs that name an attachment of the snapshot, as the inbox's saves;
// the others get their error through `refused`.
std::vector<std::pair<size_t, size_t>> attachmentsOf(const mailcore::Inbox* inbox, const QList<std::pair<qint32, qint32>>& wanted,
                                                     std::vector<qint32>* kept, const std::function<void(qint32, const MailError&)>& refused)
{
    std::vector<std::pair<size_t, size_t>> valid;
    // k is the position in wanted, and kept records it for each valid pair. Example: wanted
    // {(0,0),(9,0),(0,1)} with no message 9 gives valid {(0,0),(0,1)}, kept {0,2}, and refused(1,
    // …).
    for (qint32 k = 0; k < wanted.size(); ++k) {
        const auto [index, j] = wanted[k];
        // The message is checked first, so the attachment check below only ever reads an existing
        // message.
        if (!inbox || index < 0 || size_t(index) >= inbox->count()) {
            refused(k, MailError(mailcore::InvalidMessage, QStringLiteral("メールの番号が正しくありません: %1").arg(index)));
        } else if (j < 0 || size_t(j) >= inbox->message(size_t(index)).attachments.size()) {
            refused(k, MailError(mailcore::InvalidMessage, QStringLiteral("添付ファイルの番号が正しくありません: %1").arg(j)));
        } else {
            valid.emplace_back(size_t(index), size_t(j));
            kept->push_back(k);
        }
    }
    return valid;
}

} // namespace

QList<MailMessages::SavedAttachment> MailMessages::SaveAttachments(const QList<std::pair<qint32, qint32>>& wanted)
{
    // One result per wanted pair, in order. Refused pairs get only their error, with the path left
    // empty.
    QList<SavedAttachment> saved(wanted.size());
    std::vector<qint32> kept;
    const auto valid = attachmentsOf(inbox_.get(), wanted, &kept, [&](qint32 k, const MailError& e) { saved[k].error = e; });
    if (valid.empty())
        return saved;
    try {
        // Runs on the calling thread. The job's k counts valid pairs, and kept[k] maps it back to
        // the caller's slot.
        inbox_->attachmentsJob(valid).run([&](size_t k, const std::string& path, const mailcore::MailError* e) {
            SavedAttachment& s = saved[kept[k]];
            s.path = fromStd(path);
            if (e)
                s.error = MailError(*e);
        });
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
    return saved;
}

void MailMessages::SaveAttachmentsInBackground(qint32 index, qint32 first, qint32 count,
                                               std::function<void(qint32, const QString&, const MailError*)> perFile,
                                               std::function<void()> finished)
{
    QList<std::pair<qint32, qint32>> wanted;
    // Attachments first through first+count-1 of one message. A count of 0 or less gives no pairs,
    // so finished runs at once.
    for (qint32 j = first; j < first + count; ++j)
        wanted.append({index, j});
    std::vector<qint32> kept;
    const auto valid = attachmentsOf(inbox_.get(), wanted, &kept, [&](qint32 k, const MailError& e) {
        if (perFile)
            perFile(first + k, QString(), &e);
    });
    if (valid.empty()) {
        if (finished)
            finished();
        return;
    }
    // numbers[k] is the attachment number reported for the job's k-th file.
    std::vector<qint32> numbers;
    for (qint32 k : kept)
        numbers.push_back(first + k);
    auto job = std::make_shared<mailcore::AttachmentJob>(inbox_->attachmentsJob(valid));
    // The current flag is captured. stopSaves sets it and then replaces it, so it stops this job
    // and not later ones.
    const auto stop = savesStop_;
    const auto closing = closing_;
    const auto gate = gate_;
    ++pending_;
    bodyWorker().post([this, job, numbers, stop, closing, gate, perFile, finished] {
        // Marks the files already reported, so a job-wide error reaches only the rest.
        std::vector<char> told(numbers.size(), 0);
        // Each file is handed over as soon as it is written, not when the batch ends.
        const auto tell = [&](size_t k, const QString& path, std::optional<MailError> error) {
            told[k] = 1;
            // Each file's result is queued on its own, so the window sees them one at a time.
            gate->deliver([perFile, j = numbers[k], path, error] {
                if (perFile)
                    perFile(j, path, error ? &*error : nullptr);
            });
        };
        std::optional<MailError> error;
        try {
            error = failureOf([&] {
                job->run(
                    [&](size_t k, const std::string& path, const mailcore::MailError* e) {
                        tell(k, fromStd(path), e ? std::optional<MailError>(MailError(*e)) : std::nullopt);
                    },
                    stop.get());
            });
        } catch (const mailcore::Cancelled&) {
            // Closing: nothing more is handed over. A fetch: the rest are not written.
            if (closing->load())
                return;
        }
        // A job-wide failure is reported, with an empty path, for each file not yet told.
        if (error)
            for (size_t k = 0; k < numbers.size(); ++k)
                if (!told[k])
                    tell(k, QString(), error);
        // Queued after every per-file call, so finished arrives last.
        gate->deliver([this, finished] {
            --pending_;
            if (finished)
                finished();
        });
    });
}

bool MailMessages::Idle() const
{
    // A fetch counts until its delivery clears fetchControl_. Body, save and delete jobs count
    // through pending_, while sends, counted in sending_, do not make this false.
    return !fetchControl_ && pending_ == 0;
}

void MailMessages::requireSession() const
{
    // sessionId_ has to be an id currently registered by SignOn. A signed-off or re-signed session
    // fails here.
    if (!openSessions().contains(sessionId_))
        throw MailError(mailcore::InvalidSession, QStringLiteral("メールのセッションが開かれていません"));
}

void MailMessages::stopSaves()
{
    // A fetch renumbers the messages: the saves asked of the old snapshot that are not written
    // yet are not written.
    savesStop_->store(true);
    // Saves started after this get the new flag, which is unset.
    savesStop_ = std::make_shared<std::atomic<bool>>(false);
}

void MailMessages::Fetch()
{
    requireSession();
    stopSaves();
    try {
        // Runs on the caller's thread. inbox_ is replaced only after the whole snapshot is built,
        // so on failure the old one stays.
        auto fresh = std::make_unique<mailcore::Inbox>(mailcore::Inbox::fetch(
            openSessions().value(sessionId_).toStdString(), fetchSorted_, attachmentRoot().toStdString()));
        inbox_ = std::move(fresh);
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
    msgIndex_ = 0;
    attachmentIndex_ = 0;
}

qint32 MailMessages::MsgCount() const
{
    return inbox_ ? static_cast<qint32>(inbox_->count()) : 0;
}

size_t MailMessages::chosenIndex() const
{
    // Every accessor of a received message goes through here. msgIndex_ -1 while composing, or an
    // index past the snapshot, throws InvalidMessage instead of reading out of range.
    if (!inbox_ || msgIndex_ < 0 || msgIndex_ >= MsgCount())
        throw MailError(mailcore::InvalidMessage, QStringLiteral("メールの番号が正しくありません: %1").arg(msgIndex_));
    return static_cast<size_t>(msgIndex_);
}

const mailcore::MessageInfo& MailMessages::chosen() const
{
    return inbox_->message(chosenIndex());
}

QString MailMessages::MsgDateReceived() const { return fromStd(chosen().dateReceived); }
bool MailMessages::MsgRead() const { return chosen().read; }
QString MailMessages::MsgOrigDisplayName() const { return fromStd(chosen().displayName); }
QString MailMessages::MsgOrigAddress() const { return fromStd(chosen().address); }

QString MailMessages::MsgSubject() const
{
    // msgIndex_ -1 with an outgoing message selects the composed one. Otherwise the received
    // message at msgIndex_ is read, as in the accessors below.
    if (msgIndex_ == -1 && outgoing_)
        return outgoing_->subject;
    return fromStd(chosen().subject);
}

QString MailMessages::MsgNoteText() const
{
    if (msgIndex_ == -1 && outgoing_)
        return outgoing_->noteText;
    const size_t i = chosenIndex();
    try {
        return fromStd(inbox_->body(i));
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
}

bool MailMessages::MsgNoteTextCut() const
{
    if (msgIndex_ == -1 && outgoing_)
        return false;
    const size_t i = chosenIndex();
    try {
        return inbox_->bodyCut(i);
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
}

bool MailMessages::MsgTooLarge() const
{
    if (msgIndex_ == -1 && outgoing_)
        return false;
    return chosen().tooLarge;
}

bool MailMessages::MsgTooComplex() const
{
    if (msgIndex_ == -1 && outgoing_)
        return false;
    return chosen().tooComplex;
}

bool MailMessages::MsgUnreadable() const
{
    if (msgIndex_ == -1 && outgoing_)
        return false;
    return chosen().damaged;
}

// No composing case: with msgIndex_ -1 this throws through chosenIndex.
bool MailMessages::MsgDeleted() const { return inbox_->deleted(chosenIndex()); }

qint32 MailMessages::AttachmentCount() const
{
    if (msgIndex_ == -1 && outgoing_)
        return static_cast<qint32>(outgoing_->attachments.size());
    return static_cast<qint32>(chosen().attachments.size());
}

void MailMessages::setAttachmentIndex(qint32 index)
{
    attachmentIndex_ = index;
    // While composing, setting the index one past the end appends an empty path for
    // setAttachmentPathName to fill. With two attachments, index 2 adds a third. For received mail
    // the index is stored unchecked and checked by each reader.
    if (msgIndex_ == -1 && outgoing_ && index == outgoing_->attachments.size())
        outgoing_->attachments << QString();
}

QString MailMessages::AttachmentName() const
{
    // Goes through chosen(), so it throws while composing.
    const mailcore::MessageInfo& m = chosen();
    if (attachmentIndex_ < 0 || static_cast<size_t>(attachmentIndex_) >= m.attachments.size())
        throw MailError(mailcore::InvalidMessage, QStringLiteral("添付ファイルの番号が正しくありません: %1").arg(attachmentIndex_));
    return fromStd(m.attachments[static_cast<size_t>(attachmentIndex_)].name);
}

QString MailMessages::AttachmentPathName() const
{
    if (msgIndex_ == -1 && outgoing_) {
        if (attachmentIndex_ < 0 || attachmentIndex_ >= outgoing_->attachments.size())
            throw MailError(mailcore::InvalidMessage, QStringLiteral("添付ファイルの番号が正しくありません: %1").arg(attachmentIndex_));
        return outgoing_->attachments.at(attachmentIndex_);
    }
    const size_t i = chosenIndex();
    try {
        // Checked before the cast to size_t, which would turn -1 into a huge index.
        if (attachmentIndex_ < 0)
            throw mailcore::MailError(mailcore::InvalidMessage, "添付ファイルの番号が正しくありません: " + std::to_string(attachmentIndex_));
        return fromStd(inbox_->attachmentPath(i, static_cast<size_t>(attachmentIndex_)));
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
}

QString MailMessages::SaveAttachment()
{
    const size_t i = chosenIndex();
    // Same check before the cast as above. The index against the message's count is left to the
    // inbox.
    if (attachmentIndex_ < 0)
        throw MailError(mailcore::InvalidMessage, QStringLiteral("添付ファイルの番号が正しくありません: %1").arg(attachmentIndex_));
    try {
        return fromStd(inbox_->saveAttachment(i, static_cast<size_t>(attachmentIndex_)));
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
}

void MailMessages::Delete()
{
    requireSession();
    const size_t i = chosenIndex();
    try {
        inbox_->remove(i);
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
    // Whatever was being composed is over: Send with its dialog now does nothing.
    if (outgoing_)
        outgoing_->active = false;
}

void MailMessages::DeleteInBackground(std::function<void(const MailError*)> done)
{
    requireSession();
    const size_t i = chosenIndex();
    // Deleting twice is refused before any job starts.
    if (inbox_->deleted(i))
        throw MailError(mailcore::MessageDeleted, QStringLiteral("このメールは削除済みです: ") + fromStd(chosen().fileName));
    const std::string maildir = inbox_->maildir();
    // The message's info is copied, because a fetch may replace the snapshot while the job runs.
    const mailcore::MessageInfo info = chosen();
    const quint64 generation = generation_;
    const auto gate = gate_;
    ++pending_;
    bodyWorker().post([this, maildir, info, i, generation, gate, done] {
        const std::optional<MailError> error = failureOf([&] { mailcore::moveToTrash(maildir, info); });
        gate->deliver([this, i, generation, error, done] {
            --pending_;
            // The message is marked only when the move succeeded, and only in the snapshot its
            // index came from.
            if (!error && generation == generation_ && inbox_) {
                inbox_->markDeleted(i);
                // Whatever was being composed is over: Send with its dialog now does nothing.
                if (outgoing_)
                    outgoing_->active = false;
            }
            if (done)
                done(error ? &*error : nullptr);
        });
    });
}

// ---- Composing ----

void MailMessages::Compose()
{
    // Any earlier composed message is discarded. msgIndex_ -1 makes the new one the chosen
    // message, and attachmentIndex_ -1 means no attachment is chosen.
    outgoing_ = std::make_unique<Outgoing>();
    outgoing_->active = true;
    msgIndex_ = -1;
    attachmentIndex_ = -1;
}

MailMessages::Outgoing& MailMessages::composing()
{
    // The composing setters fail unless Compose was called and no received message has been chosen
    // since.
    if (!outgoing_ || msgIndex_ != -1)
        throw MailError(mailcore::InvalidMessage, QStringLiteral("作成中のメールがありません"));
    return *outgoing_;
}

void MailMessages::setMsgSubject(const QString& text) { composing().subject = text; }
void MailMessages::setMsgNoteText(const QString& text) { composing().noteText = text; }

void MailMessages::setRecipIndex(qint32 index)
{
    Outgoing& o = composing();
    // The index may equal the count to add a recipient. With two recipients, index 2 appends a
    // third, and 3 throws.
    if (index < 0 || index > o.recipients.size())
        throw MailError(mailcore::InvalidRecips, QStringLiteral("宛先の番号が正しくありません: %1").arg(index));
    if (index == o.recipients.size())
        o.recipients.append(Recipient{});
    o.recipIndex = index;
}

MailMessages::Recipient& MailMessages::currentRecipient()
{
    Outgoing& o = composing();
    if (o.recipIndex < 0 || o.recipIndex >= o.recipients.size())
        throw MailError(mailcore::InvalidRecips, QStringLiteral("宛先が選ばれていません"));
    return o.recipients[o.recipIndex];
}

void MailMessages::setRecipType(int type)
{
    Outgoing& o = composing();
    // The type may be set before the first index: it then applies to the recipient added next.
    if (o.recipIndex < 0 || o.recipIndex >= o.recipients.size()) {
        o.recipients.append(Recipient{});
        o.recipIndex = static_cast<qint32>(o.recipients.size() - 1);
    }
    if (type != 1 && type != 2)
        throw MailError(mailcore::InvalidRecips, QStringLiteral("宛先の種類が正しくありません: %1").arg(type));
    o.recipients[o.recipIndex].type = type;
}

void MailMessages::setRecipDisplayName(const QString& name)
{
    currentRecipient().name = name;
}

void MailMessages::setRecipAddress(const QString& address)
{
    currentRecipient().address = address;
}

// The position is ignored. The call only checks that a message is being composed.
void MailMessages::setAttachmentPosition(qint32) { composing(); }

void MailMessages::setAttachmentPathName(const QString& path)
{
    Outgoing& o = composing();
    // The slot must already exist, made by setAttachmentIndex one past the end.
    if (attachmentIndex_ < 0 || attachmentIndex_ >= o.attachments.size())
        throw MailError(mailcore::InvalidMessage, QStringLiteral("添付ファイルの番号が正しくありません: %1").arg(attachmentIndex_));
    o.attachments[attachmentIndex_] = path;
}

void MailMessages::Send(bool dialog)
{
    if (dialog) {
        // With a dialog, a message already sent, or ended by a delete, is silently ignored.
        if (!outgoing_ || !outgoing_->active)
            return;
        QStringList addresses;
        // Only To recipients go to the dialog. One address field may hold several addresses split
        // at ';' or ',', and empty pieces are dropped: " a@x; b@y," gives a@x and b@y after
        // trimming.
        for (const Recipient& r : std::as_const(outgoing_->recipients))
            if (r.type == 1)
                addresses << r.address.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        for (QString& a : addresses)
            a = a.trimmed();
        QString error;
        // Like the old session's dialog send, only a failure to start is an error of the call; a
        // window that hands a mail over reports the end of the hand-over itself.
        if (!composer().compose(addresses, &error, {}))
            throw MailError(ComposeFailure, error);
        outgoing_->active = false;
        return;
    }
    // Throws when nothing is being composed or the session is closed. active is cleared only after
    // the transport accepted the message, so a failure leaves it ready to send again.
    const mailcore::OutgoingMessage m = outgoingMessage();
    try {
        const std::string bytes = mailcore::buildMessage(m);
        transport().send(bytes);
    } catch (const mailcore::MailError& e) {
        throw MailError(e);
    }
    outgoing_->active = false;
}

mailcore::OutgoingMessage MailMessages::outgoingMessage()
{
    Outgoing& o = composing();
    requireSession();
    mailcore::OutgoingMessage m;
    QStringList to, cc;
    // Type 2 goes to Cc and every other type to To, each list joined with ';'.
    for (const Recipient& r : std::as_const(o.recipients))
        (r.type == 2 ? cc : to) << r.address;
    m.subject = o.subject.toStdString();
    m.body = o.noteText.toStdString();
    m.to = to.join(QLatin1Char(';')).toStdString();
    m.cc = cc.join(QLatin1Char(';')).toStdString();
    for (const QString& a : std::as_const(o.attachments))
        m.attachments.push_back(a.toStdString());
    return m;
}

void MailMessages::SendInBackground(std::function<void(const MailError*, bool)> done)
{
    const mailcore::OutgoingMessage m = outgoingMessage();
    // The composed message is handed over: sending it again would send it twice.
    outgoing_->active = false;
    if (!sendWorker_)
        sendWorker_ = std::make_unique<mailcore::MailWorker>();
    // The transport is chosen now, so a later setTransport does not change this send.
    mailcore::Transport* t = &transport();
    const auto gate = gate_;
    // Counts sends still running; lowered on delivery.
    ++sending_;
    sendWorker_->post([this, m, t, gate, done] {
        bool taken = false;
        const std::optional<MailError> error = failureOf([&] {
            // Attachments are read and the program waited for here, off the window's thread.
            const std::string bytes = mailcore::buildMessage(m);
            try {
                t->send(bytes);
            } catch (const mailcore::CutAfterTaken&) {
                taken = true;
                throw;
            }
        });
        gate->deliver([this, error, taken, done] {
            --sending_;
            if (done)
                done(error ? &*error : nullptr, taken);
        });
    });
}

// ---- Process-wide settings ----

QString attachmentRoot()
{
    // An override set through setAttachmentRoot comes first.
    if (!attachmentRootOverride().isEmpty())
        return attachmentRootOverride();
    QString program = QCoreApplication::applicationName();
    // An empty application name, or one containing '/', is not used as a folder name, and a fixed
    // name replaces it.
    if (program.isEmpty() || program.contains(QLatin1Char('/')))
        program = QStringLiteral("kartovia");
    return fromStd(mailcore::defaultAttachmentRoot(program.toStdString()));
}

void setAttachmentRoot(const QString& folder)
{
    attachmentRootOverride() = folder;
}

mailcore::Transport& transport()
{
    if (installedTransport)
        return *installedTransport;
    // Made on first use, only when nothing is installed.
    static mailcore::SendmailTransport sendmail;
    return sendmail;
}

mailcore::Transport* setTransport(mailcore::Transport* t)
{
    // The previous transport is returned so a caller can put it back. Passing null brings back the
    // sendmail default.
    mailcore::Transport* previous = installedTransport;
    installedTransport = t;
    return previous;
}

void RecordingTransport::send(const std::string& bytes)
{
    // A nonzero failNumber makes every send throw that error and record nothing.
    if (failNumber != 0)
        throw mailcore::MailError(failNumber, failDescription.toStdString());
    messages << QByteArray::fromStdString(bytes);
}

mailcore::SentMessage RecordingTransport::sent(int i) const
{
    // i counts successful sends, in order. readBack parses the recorded bytes back into a message.
    return mailcore::readBack(messages.at(i).toStdString());
}

} // namespace mailclient
