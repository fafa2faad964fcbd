/*
 * Builds the fixed-width text lines of the mail window's three lists (address book, received mail,
 * senders) and searches the address book for a sender's address. Parts are fitted to byte widths
 * with FitBytes or padded with spaces measured by text::byteWidth, so the columns line up. A
 * received-mail line is joined from ReceivedMailParts that are made once, and ReceivedMailColumns
 * gives the column starts that match it. SenderCollector merges messages into one entry per exact
 * address. AddressBookIndex joins every field into one buffer: contains() searches it for one
 * address, prepare() answers many in a single Aho-Corasick pass, and both cache their answers in
 * known_.
 */
#include "mail/MailWindowLines.h"

#include "platform/text/Cp932.h"
#include "records/RecordDisplay.h"
#include "shell/Formats.h"
#include "shell/Helpers.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <utility>

using Module1::FitBytes;

namespace mail {
namespace {

// Positions in the value list, in the order of AddressListFields(). Count is the number of fields
// and the smallest list AddressListLine accepts.
enum Column { No, Name, Birth, City, Street, Home, Mobile, Mail, MobileMail, Refuses, Category, Remarks, Count };

// A value counts as present when it is neither missing nor the empty text.
QString presentText(const QVariant& v)
{
    // A null QVariant becomes the empty text, so callers only need to test isEmpty() for a missing
    // value.
    return v.isNull() ? QString() : v.toString();
}

// Pads or truncates to exactly `width` characters, not bytes, so a full-width character here takes
// more columns than the count suggests.
QString characters(const QString& text, int width)
{
    return text.leftJustified(width, u' ', true);
}

// Returns the spaces that bring a text up to `width` byte columns, never fewer than one. A 46-byte
// name with width 50 gets 4 spaces; a 55-byte name gets 1, so a long name shifts the rest of its
// line instead of running into the next part.
QString spacesAfter(const QString& text, int width)
{
    return QString(std::max(1, width - text::byteWidth(text)), u' ');
}

} // namespace

const QStringList& AddressListFields()
{
    // Built on the first call. Its order must match the Column enum, because AddressListLine
    // indexes the values by those positions.
    static const QStringList fields = {
        QStringLiteral("会員NO"),   QStringLiteral("氏名"),     QStringLiteral("生年月日"),
        QStringLiteral("市町村"),   QStringLiteral("番地"),     QStringLiteral("自宅電話"),
        QStringLiteral("携帯電話"), QStringLiteral("Eメール"),  QStringLiteral("携帯Eメール"),
        QStringLiteral("メール送信拒否"), QStringLiteral("会員区分名称"), QStringLiteral("備考"),
    };
    return fields;
}

QString AddressListLine(const QVariantList& v, const QDate& today)
{
    // A list that is too short gives an empty line instead of an out-of-range index.
    if (v.size() < Count)
        return {};
    QString line;
    line.reserve(180);
    // A missing member number still fills its 8 columns, with spaces.
    line += v[No].isNull() ? QString(8, u' ') : Module1::FormatMemberNo(v[No].toLongLong());
    line += u' ';
    const QString name = presentText(v[Name]);
    line += name.isEmpty() ? QString(12, u' ') : FitBytes(name, 12);

    // The date and the age share 11 columns: 8 for the short date, right-justified, and 3 for the
    // age on `today`. An invalid or missing date blanks all 11.
    const QDate birth = records::StoredDate(v[Birth]);
    if (birth.isValid()) {
        line += Module1::FormatShortSlashDate(birth).rightJustified(8, u' ');
        line += QString::number(Module1::AgeInYears(birth, today)).rightJustified(3, u' ');
    } else {
        line += QString(11, u' ');
    }
    line += u' ';

    const QString city = presentText(v[City]);
    // The address column is the city followed by the street, fitted to 24 bytes. When the city is
    // missing the column is blank, even if a street is present.
    line += city.isEmpty() ? QString(24, u' ') : FitBytes(city + presentText(v[Street]), 24);
    line += characters(presentText(v[Home]), 14);
    line += characters(presentText(v[Mobile]), 14);
    line += u' ';

    // A record that refuses mail gets "*" before each address. The mobile address also gets one
    // after it, outside its 32 bytes, which pushes the rest of the line one column to the right.
    const QString mark = records::RefusesMail(v[Refuses]) ? QStringLiteral("*") : QString();
    const QString mail = presentText(v[Mail]);
    line += mail.isEmpty() ? QString(32, u' ') : FitBytes(mark + mail, 32);
    const QString mobileMail = presentText(v[MobileMail]);
    line += mobileMail.isEmpty() ? QString(32, u' ') : FitBytes(mark + mobileMail, 32) + mark;

    const QString category = presentText(v[Category]);
    line += category.isEmpty() ? QString(8, u' ') : FitBytes(category, 8);
    line += u' ';
    // The remarks close the line unpadded, so lines can differ in length.
    line += presentText(v[Remarks]);
    return line;
}

// Example: "a;;b;" with separator ';' gives ["a", "b"]. The split is case-sensitive and keeps the
// spaces inside pieces.
QStringList TypedAddressPieces(const QString& text, QChar separator)
{
    QStringList pieces;
    for (const QString& piece : text.split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive))
        pieces << piece;
    return pieces;
}

QDateTime ReceivedDate(const QString& dateText)
{
    // Only text of exactly the shape "yyyy/MM/dd hh:mm" parses; seconds or other separators lead
    // to the fallback below.
    QDateTime date = QDateTime::fromString(dateText, QStringLiteral("yyyy/MM/dd hh:mm"));
    if (!date.isValid())
        date = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
    return date;
}

QString FormatReceivedDate(const QDateTime& date)
{
    return Module1::FormatSlashDateWeekday(date.date()) + date.time().toString(QStringLiteral("hh:mm"));
}

QString WithoutSmtpPrefix(const QString& address)
{
    // Case-sensitive: only an uppercase "SMTP:" at the very start is removed, which drops its 5
    // characters.
    return address.startsWith(QLatin1String("SMTP:")) ? address.mid(5) : address;
}

ReceivedMailColumnStarts ReceivedMailColumns(bool subjectFilter)
{
    ReceivedMailColumnStarts c{};
    // Each start is the previous start plus that part's width: date 0, read mark 21, attachments
    // 23, sender 28, subject 59 (58 with the subject filter), body 110 (109).
    c.date = 0;
    c.readMark = c.date + kDateColumns;
    c.attachments = c.readMark + kReadMarkColumns;
    c.sender = c.attachments + kAttachmentColumns;
    // The extra column is the space ReceivedMailLine puts after the sender when no subject filter
    // is on.
    c.subject = c.sender + kSenderColumns + (subjectFilter ? 0 : 1);
    // The + 1 is the space ReceivedMailLine always puts before the body.
    c.body = c.subject + kSubjectColumns + 1;
    return c;
}

QString BodyPreview(const QString& body)
{
    // Every character takes at least one column: that many are enough.
    QString start = body.left(kBodyPreviewColumns + 1);
    // Control characters below U+0020 (tab, CR, LF) and the Unicode line and paragraph separators
    // become spaces, so the preview stays on one line.
    for (QChar& c : start)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return FitBytes(start, kBodyPreviewColumns);
}

QString BreakLongLines(const QString& body)
{
    QString text;
    // Room for the text plus one inserted break per kPreviewLineChars characters.
    text.reserve(body.size() + body.size() / kPreviewLineChars + 1);
    qsizetype run = 0;  // characters since the last line break
    // The count resets at each newline of the body. Example: 2000 characters with no newline come
    // out as pieces of 998, 998 and 4. A low surrogate never starts a piece, so one run can reach
    // 999 UTF-16 units before the next character breaks it.
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'\n') {
            run = 0;
        } else {
            if (run >= kPreviewLineChars && !c.isLowSurrogate()) {
                text += u'\n';
                run = 0;
            }
            ++run;
        }
        text += c;
    }
    return text;
}

QString PreviewText(const QString& body, bool cut, WithheldBody withheld)
{
    // A withheld body is replaced by its one-line reason; both `body` and `cut` are ignored then.
    switch (withheld) {
    case WithheldBody::TooLarge:
        return QStringLiteral("（メールが大きすぎるため本文を表示できません）");
    case WithheldBody::TooComplex:
        return QStringLiteral("（メールの構成が複雑すぎるため本文を表示できません）");
    case WithheldBody::Unreadable:
        return QStringLiteral("（このメールは読み取れませんでした）");
    case WithheldBody::None:
        break;
    }
    QString text = BreakLongLines(body);
    if (cut) {
        // The cut notice goes on a line of its own: a newline is added unless the text is empty or
        // already ends with one.
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
        text += QStringLiteral("（以下、表示を省略しました）");
    }
    return text;
}

ReceivedMailParts MakeReceivedMailParts(const QString& dateText, bool read, int attachmentCount,
                                        const QString& displayName, const QString& subject, const QString& body,
                                        const QString& address)
{
    ReceivedMailParts p;
    p.date = FormatReceivedDate(ReceivedDate(dateText)).leftJustified(kDateChars, u' ', true);
    p.readMark = read ? QStringLiteral("  ") : QStringLiteral("未");
    // With no attachments the column is 5 spaces; otherwise it is two spaces, the count and a
    // space, cut to 5 characters. A count of 3 gives "  3  "; 123 gives "  123".
    p.attachments = attachmentCount == 0
                        ? QString(kAttachmentColumns, u' ')
                        : (QStringLiteral("  ") + QString::number(attachmentCount) + u' ')
                              .leftJustified(kAttachmentColumns, u' ', true);
    p.sender = FitBytes(displayName, kSenderColumns);
    // An empty subject keeps its 50 columns as spaces.
    p.subject = subject.isEmpty() ? QString(kSubjectColumns, u' ') : FitBytes(subject, kSubjectColumns);
    p.body = BodyPreview(body);
    p.address = WithoutSmtpPrefix(address);
    return p;
}

QString ReceivedMailLine(const ReceivedMailParts& p, bool subjectFilter)
{
    QString line;
    line.reserve(kDateChars + kReadMarkColumns + kAttachmentColumns + kSenderColumns + kSubjectColumns + 2
                 + p.body.size());
    line += p.date;
    line += p.readMark;
    line += p.attachments;
    line += p.sender;
    // This space must agree with ReceivedMailColumns, which moves the subject and body starts one
    // column left under the filter.
    if (!subjectFilter)
        line += u' ';
    line += p.subject;
    line += u' ';
    line += p.body;
    return line;
}

QString SenderDateText(const QString& dateText)
{
    return dateText.isEmpty() ? QStringLiteral("2001/1/1 00:00") : dateText;
}

SenderColumnStarts SenderColumns()
{
    // Starts are number 0, name 10, address 60, dates 110 and count 145. A name or address longer
    // than 50 bytes moves the real text past these starts.
    SenderColumnStarts c{};
    c.number = 0;
    c.name = kSenderNumberColumns;
    c.address = c.name + kSenderNameColumns;
    c.dates = c.address + kSenderAddressColumns;
    c.count = c.dates + kSenderDatesColumns;
    return c;
}

QString SenderLine(int k, const MailSender& s)
{
    const QString address = WithoutSmtpPrefix(s.SenderAddress);
    const QDateTime first = ReceivedDate(s.FirstDate);
    const QDateTime last = ReceivedDate(s.LastDate);
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm");
    // The 1-based number followed by " : ", right-justified to 10 columns; k = 4 gives six spaces
    // then "5 : ". Widening to qint64 keeps k + 1 from overflowing.
    QString line = (QString::number(qint64(k) + 1) + QStringLiteral(" : ")).rightJustified(kSenderNumberColumns, u' ');
    line += s.SenderName + spacesAfter(s.SenderName, kSenderNameColumns);
    line += address + spacesAfter(address, kSenderAddressColumns);
    line += first.toString(format);
    line += QStringLiteral(" - ");
    // When the last date equals the first (a single message, or all in the same minute), the
    // second date becomes 16 spaces, which keeps the count column in place.
    line += last == first ? QString(16, u' ') : last.toString(format);
    // The count between spaces, right-justified to 8 columns, then "件 ".
    line += (u' ' + QString::number(s.MessageCount) + u' ').rightJustified(8, u' ');
    line += QStringLiteral("件 ");
    return line;
}

void SenderCollector::add(const SenderMessage& msg)
{
    const QString date = SenderDateText(msg.dateText);
    // Senders are matched by exact address text. A repeat only moves the last date to this
    // message's date and bumps the count, keeping the first entry's name and first date. So
    // LastDate belongs to the last message added, not to the latest date.
    const auto found = entryOf_.constFind(msg.address);
    if (found != entryOf_.constEnd()) {
        MailSender& s = senders_[*found];
        s.LastDate = date;
        ++s.MessageCount;
        return;
    }
    MailSender s;
    s.FirstDate = date;
    s.LastDate = date;
    s.MessageCount = 1;
    s.SenderName = msg.displayName;
    s.SenderAddress = msg.address;
    // The index is recorded before appending, so it equals the new entry's position.
    entryOf_.insert(msg.address, senders_.size());
    senders_ << s;
}

QList<MailSender> SenderCollector::take()
{
    // Both members are cleared, so the collector can start a new table; exchange leaves senders_
    // empty.
    entryOf_.clear();
    return std::exchange(senders_, {});
}

QList<MailSender> BuildSenders(const QList<SenderMessage>& messages, const std::function<bool(int)>& counts)
{
    SenderCollector collector;
    // A null `counts` admits every message; the index passed to it is the message's position in
    // `messages`.
    for (qsizetype m = 0; m < messages.size(); ++m)
        if (!counts || counts(int(m)))
            collector.add(messages[m]);
    return collector.take();
}

AddressBookIndex::AddressBookIndex(const QList<QVariantList>& rows)
{
    // Every value of every row is taken, not only two per row. Each present field is appended to
    // joined_ followed by U+0001. It also goes into whole_, both whole and split at ';', so one
    // address of a multi-address field is found by the fast path. fields_ counts present fields
    // only.
    for (const QVariantList& row : rows) {
        for (const QVariant& v : row) {
            if (v.isNull() || !v.isValid())
                continue;
            const QString text = v.toString();
            ++fields_;
            joined_.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
            joined_.push_back(u'\x01');
            whole_.insert(text);
            for (const QString& piece : text.split(u';'))
                whole_.insert(piece);
        }
    }
}

bool NamesNoSender(const QString& address)
{
    return address.isEmpty() || address == QLatin1String("NONE:");
}

bool AddressBookIndex::contains(const QString& address) const
{
    // With no fields, or for an address that names no sender, the answer is false without
    // searching.
    if (fields_ == 0 || NamesNoSender(address))
        return false;
    if (whole_.contains(address))
        return true;
    // Header texts hold no control characters, so no match runs across two fields.
    if (address.contains(u'\x01'))
        return false;
    // An answer from an earlier call or from prepare() is reused, false as well as true.
    const auto known = known_.constFind(address);
    if (known != known_.constEnd())
        return *known;
    // Otherwise a Boyer-Moore-Horspool substring search over all the joined fields; the result is
    // cached either way.
    const std::u16string_view needle(reinterpret_cast<const char16_t*>(address.utf16()), size_t(address.size()));
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const bool found = std::search(joined_.begin(), joined_.end(), searcher) != joined_.end();
    known_.insert(address, found);
    return found;
}

void AddressBookIndex::prepare(const QStringList& addresses) const
{
    // Aho-Corasick over the addresses not answered yet: one scan of the joined fields.
    struct Node {
        QHash<char16_t, int> next;
        int fail = 0;
        int output = -1;      // an address ending here
        int outputLink = -1;  // the nearest node on the failure chain that ends an address
        bool seen = false;
    };
    // Node 0 is the root of a trie holding the addresses still to be answered.
    std::vector<Node> nodes(1);
    QStringList pending;
    for (const QString& a : addresses) {
        // These are skipped: addresses that name no sender, addresses already answered (including
        // a repeat within `addresses`), and addresses holding the separator, which contains()
        // rejects without searching.
        if (NamesNoSender(a) || known_.contains(a) || a.contains(u'\x01'))
            continue;
        // With no fields every address is false, and an address equal to a whole field or piece is
        // true; both are settled without entering the trie.
        if (fields_ == 0 || whole_.contains(a)) {
            known_.insert(a, fields_ != 0);
            continue;
        }
        // The answer starts as false, and the scan below sets it true when the address is found.
        known_.insert(a, false);
        int state = 0;
        for (const QChar c : a) {
            const auto it = nodes[size_t(state)].next.constFind(c.unicode());
            if (it != nodes[size_t(state)].next.constEnd()) {
                state = *it;
            } else {
                nodes.push_back(Node());
                const int created = int(nodes.size()) - 1;
                nodes[size_t(state)].next.insert(c.unicode(), created);
                state = created;
            }
        }
        // The node that ends the address records its position in `pending`. Duplicates were
        // skipped above, so no node ends two addresses.
        nodes[size_t(state)].output = int(pending.size());
        pending << a;
    }
    if (pending.isEmpty())
        return;
    // Breadth-first from the root's children, whose failure link stays at the root. Every failure
    // target is shallower, so it is finished before the nodes that point to it.
    std::vector<int> queue;
    for (auto it = nodes[0].next.cbegin(); it != nodes[0].next.cend(); ++it)
        queue.push_back(*it);
    for (size_t q = 0; q < queue.size(); ++q) {
        const int u = queue[q];
        const Node& un = nodes[size_t(u)];
        // outputLink is the failure node itself when that node ends an address, otherwise the
        // failure node's own outputLink. Following outputLinks therefore visits every shorter
        // address that is a suffix of the text matched so far.
        nodes[size_t(u)].outputLink = nodes[size_t(un.fail)].output >= 0 ? un.fail : nodes[size_t(un.fail)].outputLink;
        for (auto it = nodes[size_t(u)].next.cbegin(); it != nodes[size_t(u)].next.cend(); ++it) {
            const char16_t c = it.key();
            const int v = *it;
            // The child's failure node: follow the parent's failure chain until a node has an edge
            // on c and take that edge; if none has one, the child fails to the root.
            int f = nodes[size_t(u)].fail;
            while (f != 0 && !nodes[size_t(f)].next.contains(c))
                f = nodes[size_t(f)].fail;
            const auto j = nodes[size_t(f)].next.constFind(c);
            nodes[size_t(v)].fail = (j != nodes[size_t(f)].next.constEnd() && *j != v) ? *j : 0;
            queue.push_back(v);
        }
    }
    int state = 0;
    // One pass over joined_, following failure links on a mismatch. No trie edge carries U+0001,
    // so each separator returns the state to the root and a match never spans two fields.
    for (const char16_t c : joined_) {
        while (state != 0 && !nodes[size_t(state)].next.contains(c))
            state = nodes[size_t(state)].fail;
        const auto j = nodes[size_t(state)].next.constFind(c);
        state = j != nodes[size_t(state)].next.constEnd() ? *j : 0;
        // Every address ending here is found; a node seen before had its chain marked then.
        for (int k = nodes[size_t(state)].output >= 0 ? state : nodes[size_t(state)].outputLink;
             k > 0 && !nodes[size_t(k)].seen; k = nodes[size_t(k)].outputLink) {
            nodes[size_t(k)].seen = true;
            // Marking a node as seen stops later walks at it, so each address is set true at most
            // once.
            known_[pending[nodes[size_t(k)].output]] = true;
        }
    }
}

} // namespace mail
