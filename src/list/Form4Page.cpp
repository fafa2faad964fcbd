// The list window's records: the order change, the page move and the page fill.

#include "list/Form4.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/TextFit.h"
#include "records/DisplayOrder.h"
#include "shell/Module1.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <chrono>

using namespace Module1;

namespace {

// The copy of the records goes in steps of about this long, or of this many bytes of values,
// whichever comes first, so that the window keeps answering between them whatever a row holds.
constexpr std::chrono::milliseconds kStepTime{25};
constexpr qint64 kStepBytes = 4 << 20;
// A step of emptying the copies replaced.
constexpr std::chrono::milliseconds kDropTime{15};

} // namespace

void Form4::Option2_Click(int index)
{
    if (index < 0 || index > 5 || index + 1 == DisplayOrder)
        return;
    const int previous = DisplayOrder;
    const QString query = records::DisplayOrderQuery(index + 1);
    auto restoreOption = [&] {
        // The option of the order still shown is selected again, without running its handler.
        if (previous >= 1 && previous <= 6)
            Option2[size_t(previous - 1)]->setChecked(true);
    };
    try {
        // A saved query the book lacks is named as every window names it.
        if (!WindowDb.hasObject(query))
            throw db::Error(db::err::ObjectNotFound, query);
    } catch (const db::Error& e) {
        ReportError(e);
        restoreOption();
        return;
    }
    // The read of the copy shown ends first: a write of the window's waits for another program's
    // lock only when no read of its own is open, and another program can commit between the
    // two copies. Its table goes in steps.
    if (PersonRs.isOpen())
        PersonRs.stopCopy();
    NextRs.close();
    // The load shows the order stored and stores nothing. An order that a lock keeps out is told,
    // and the order in force stays shown (opened again where the copy stopped); a book that cannot
    // be written lists every order.
    if (!Loading && !StoreDisplayOrder(index + 1)) {
        restoreOption();
        if (PersonRs.isOpen() && PersonRs.copyGaveWay())
            ReopenAfterWrite();
        return;
    }
    PersonRs.close();
    try {
        OpenRecords(index + 1);
        DisplayOrder = index + 1;
    } catch (const db::Error& e) {
        ReportError(e.number() == db::err::ObjectNotFound ? db::Error(db::err::ObjectNotFound, query) : e);
        restoreOption();
        if (previous >= 1 && previous <= 6) {
            const bool reported = StoreRefusalReported;
            StoreRefusalReported = true;  // the store has been told already, if refused
            if (!Loading)
                StoreDisplayOrder(previous);
            StoreRefusalReported = reported;
            // The order still in force, where it stood.
            const qint64 at = LastScrollValue;
            try {
                OpenRecords(previous);
            } catch (const db::Error& again) {
                ReportError(again);
            }
            ShowRecordsFrom(at);
        }
        return;
    }
    ShowRecordsFrom(0);
}

void Form4::OpenRecords(int order)
{
    // The first page is read at once; the rest of the snapshot is copied from the event loop
    // (or as a page needs it), with the rows as they were now. A write that needs the book ends
    // the copy where it stands, and the records are opened again after it.
    db::Recordset opened = WindowDb.openSnapshotInSteps(listwin::OrderSnapshotSql(order));
    opened.giveWayToWrites([window = QPointer<Form4>(this)] {
        if (window)
            window->ReopenAfterWrite();
    });
    PersonRs.close();
    PersonRs = opened;
}

void Form4::ShowRecordsFrom(qint64 position)
{
    PendingPosition = -1;
    ScrollMax = PersonRs.isOpen() ? qint64(PersonRs.recordCount()) - 1 : -1;
    LastScrollValue = std::clamp<qint64>(position, 0, qMax<qint64>(0, ScrollMax));
    {
        const QSignalBlocker block(HScroll1);
        HScroll1->setRange(0, int(qMax<qint64>(0, ScrollMax)));
        HScroll1->setValue(int(LastScrollValue));
    }
    HScroll1->setEnabled(ScrollMax >= 0);
    try {
        if (HasCurrentRecord())
            PersonRs.setAbsolutePosition(int(LastScrollValue));
    } catch (const db::Error& e) {
        ReportError(e);
    }
    ShowPage();
    CopyRecordsLater();
}

void Form4::ReopenAfterWrite()
{
    // Called from within the write: the records are opened again once it is done.
    if (ReopenPending)
        return;
    ReopenPending = true;
    QTimer::singleShot(0, this, [this] { ReopenRecords(); });
}

void Form4::ReopenRecords()
{
    if (!ReopenPending)
        return;
    ReopenPending = false;
    if (!PersonRs.isOpen() || !PersonRs.copyGaveWay() || DisplayOrder < 1 || DisplayOrder > 6)
        return;
    try {
        // The page shown stays until the new copy has reached it: its rows are in the old one.
        NextRs.close();
        NextRs = WindowDb.openSnapshotInSteps(listwin::OrderSnapshotSql(DisplayOrder));
        NextRs.giveWayToWrites([window = QPointer<Form4>(this)] {
            if (window)
                window->ReopenAfterWrite();
        });
    } catch (const db::Error& e) {
        NextRs.close();
        ReportError(e);
        return;
    }
    TakeNextRecords(false);
    CopyRecordsLater();
}

void Form4::TakeReopenedRecords()
{
    // Records opened again after a write are taken now: the page moves on them.
    if (!ReopenPending && !NextRs.isOpen())
        return;
    ReopenRecords();
    TakeNextRecords(true);
}

bool Form4::TakeNextRecords(bool now)
{
    if (!NextRs.isOpen())
        return false;
    if (!now && NextRs.copiedRows() < std::min<qint64>(LastScrollValue + listwin::PageRows, NextRs.recordCount())
        && NextRs.copyMore(0))
        return false;
    const qint64 at = LastScrollValue;
    PersonRs.close();
    PersonRs = NextRs;
    NextRs = db::Recordset();
    ShowRecordsFrom(at);
    return true;
}

void Form4::CopyRecordsLater()
{
    if (!CopyTimer) {
        CopyTimer = new QTimer(this);
        CopyTimer->setInterval(0);
        connect(CopyTimer, &QTimer::timeout, this, [this] {
            try {
                // The copy replaced last is emptied once the copy is done (by the event loop),
                // so that the copy goes at full speed; any before it in every other round, never
                // in the same round as a step of the copy: the temporary space holds the copy in
                // use and one being dropped.
                DropTurn = !DropTurn;
                if (DropTurn && WindowDb.copiesToDrop() > 1) {
                    WindowDb.dropCopiesFor(kDropTime);
                    return;
                }
                if (NextRs.isOpen()) {
                    // The records opened again after a write, copied up to the page shown.
                    NextRs.copyFor(kStepTime, kStepBytes);
                    TakeNextRecords(false);
                    return;
                }
                const bool more = PersonRs.isOpen() && !PersonRs.copyGaveWay() && PersonRs.copyFor(kStepTime, kStepBytes);
                if (!more)
                    CopyTimer->stop();
                FollowRecordCount();
                ShowPendingPage(!more);
            } catch (const db::Error& e) {
                // A copy that stops short (or makes no progress) is told, and not tried again.
                CopyTimer->stop();
                ReportError(e);
            }
        });
    }
    if (NextRs.isOpen() || (PersonRs.isOpen() && !PersonRs.copyGaveWay() && PersonRs.copyMore(0)))
        CopyTimer->start();
    else
        CopyTimer->stop();
}

void Form4::FollowRecordCount()
{
    // The records are the rows the query gave: the scroll bar, the position label and the last
    // page go by them, also where they differ from what was counted at the opening.
    if (!PersonRs.isOpen() || qint64(PersonRs.recordCount()) - 1 == ScrollMax)
        return;
    ScrollMax = qint64(PersonRs.recordCount()) - 1;
    {
        const QSignalBlocker block(HScroll1);
        HScroll1->setRange(0, int(qMax<qint64>(0, ScrollMax)));
    }
    HScroll1->setEnabled(ScrollMax >= 0);
    if (LastScrollValue > qMax<qint64>(0, ScrollMax)) {
        LastScrollValue = qMax<qint64>(0, ScrollMax);
        if (HasCurrentRecord())
            PersonRs.setAbsolutePosition(int(LastScrollValue));
    }
    ShowPage();
}

bool Form4::copyingRecords() const
{
    // The copies replaced are dropped from the event loop too.
    return (CopyTimer && CopyTimer->isActive()) || ReopenPending || WindowDb.droppingCopies();
}

bool Form4::StoreDisplayOrder(int order)
{
    // Into the window's own book; a book without a settings row has nowhere to keep it.
    if (!WindowSettingsRs.isOpen() || WindowSettingsRs.eof() || WindowSettingsRs.bof())
        return true;
    try {
        // The order stored already: nothing to write.
        if (WindowSettingsRs.text(BookSettings::DisplayOrder) == QString::number(order))
            return true;
        WindowSettingsRs.edit();
        WindowSettingsRs.setValue(BookSettings::DisplayOrder, QString::number(order));
        WindowSettingsRs.update();
    } catch (const db::Error& e) {
        try {
            if (WindowSettingsRs.isOpen() && WindowSettingsRs.editMode() != db::EditMode::None)
                WindowSettingsRs.cancelUpdate();
        } catch (const db::Error&) {
        }
        // A lock passes: told each time, and the order is not changed. Any other refusal is told
        // once while the window is loaded (a book that refuses the first store refuses every later
        // one for the same reason), and the window lists the order all the same.
        if (e.number() == db::err::Locked) {
            ReportError(e);
            return false;
        }
        if (!StoreRefusalReported) {
            StoreRefusalReported = true;
            ReportError(e);
        }
    }
    return true;
}

void Form4::HScroll1_Change()
{
    Form4_HScroll1_Change();
}

bool Form4::HasCurrentRecord() const
{
    return PersonRs.isOpen() && PersonRs.recordCount() > 0 && !PersonRs.eof() && !PersonRs.bof();
}

void Form4::Form4_HScroll1_Change()
{
    if (ReopenPending || NextRs.isOpen()) {
        const int wanted = HScroll1->value();
        TakeReopenedRecords();
        const QSignalBlocker block(HScroll1);
        HScroll1->setValue(wanted);
    }
    if (!HasCurrentRecord())
        return;
    const qint64 v = std::clamp<qint64>(HScroll1->value(), 0, ScrollMax);
    // A page the copy has not reached yet is shown when its steps reach it: the rest is never
    // copied at once for it. The page shown stays, and the commands act on it, until then.
    if (CopyTimer && CopyTimer->isActive() && !NextRs.isOpen()
        && PersonRs.copiedRows() < std::min<qint64>(v + listwin::PageRows, PersonRs.recordCount())) {
        PendingPosition = v;
        return;
    }
    PendingPosition = -1;
    ShowPosition(v);
}

void Form4::ShowPosition(qint64 v)
{
    try {
        // Straight to the position.
        PersonRs.setAbsolutePosition(int(v));
        LastScrollValue = v;
        ShowPage();
    } catch (const db::Error& e) {
        ReportError(e);
    }
}

void Form4::ShowPendingPage(bool copyDone)
{
    if (PendingPosition < 0 || !HasCurrentRecord())
        return;
    const qint64 v = std::clamp<qint64>(PendingPosition, 0, ScrollMax);
    if (!copyDone && PersonRs.copiedRows() < std::min<qint64>(v + listwin::PageRows, PersonRs.recordCount()))
        return;
    PendingPosition = -1;
    ShowPosition(v);
}

void Form4::SetScrollValue(qint64 value)
{
    // A value that does not change runs nothing.
    HScroll1->setValue(int(value));
}

void Form4::ApplyListHeadings()
{
    const std::array<QString, listwin::HeadingCount> headings = listwin::ListHeadings(listwin::ReadCaptionRow(CaptionRs));
    for (int h = 0; h < listwin::HeadingCount; ++h)
        if (Label1[size_t(h)]->text() != headings[size_t(h)]) {
            QLabel* l = Label1[size_t(h)];
            l->setText(headings[size_t(h)]);
            // A heading longer than its column is shown whole in a smaller font.
            ui::fitText(l, l->x(), l->x() + l->width());
        }
    SyncAccessibleNames(headings);
}

void Form4::ShowPage()
{
    ApplyListHeadings();
    Label4->setText(QString::number(LastScrollValue + 1) + QLatin1Char('/') + QString::number(ScrollMax + 1));

    std::array<std::array<QString, listwin::CellColumns>, listwin::PageRows> page{};
    RowNames.fill(QVariant());
    if (HasCurrentRecord()) {
        try {
            const listwin::CaptionRow captions = listwin::ReadCaptionRow(CaptionRs);
            const QStringList& fields = listwin::ListCellFields();
            // The twenty records from the one the records stand on, read at once; the records
            // stay where they are.
            const QList<QVariantList> rows = PersonRs.readColumns(fields, PersonRs.absolutePosition(), listwin::PageRows);
            const QDate today = ui::dialogs().today();
            static const QHash<QString, int> place = [&] {
                QHash<QString, int> h;
                for (int i = 0; i < fields.size(); ++i)
                    h.insert(fields[i], i);
                return h;
            }();
            const int nameAt = place.value(QStringLiteral("氏名"));
            for (int r = 0; r < rows.size() && r < listwin::PageRows; ++r) {
                const QVariantList& values = rows[r];
                if (values.isEmpty())
                    continue;
                page[size_t(r)] = listwin::ListCellTexts(
                    [&](const QString& f) {
                        const int i = place.value(f, -1);
                        return i >= 0 && i < values.size() ? values[i] : QVariant();
                    },
                    captions, today);
                RowNames[size_t(r)] = values.value(nameAt);
            }
        } catch (const db::Error& e) {
            ReportError(e);
        }
    }
    for (int k = 0; k < listwin::CellColumns; ++k) {
        for (int r = 0; r < listwin::PageRows; ++r) {
            QLineEdit* e = Cells[size_t(k)][size_t(r)];
            const QString& text = page[size_t(r)][size_t(k)];
            if (e->text() != text) {
                e->setText(text);
                e->setCursorPosition(0);
            }
        }
    }
}
