#pragma once
// The mail window: on the tab "送信メール" the address-book list and the boxes of the next mail,
// on the tab "受信メール" the mail fetched from the user's Maildir with its filters, preview and
// sender list.
//
// The window writes only to the address book it loaded: it keeps that book's database handle,
// settings recordset and database-file record from its load on. Controls are named by their
// system names ("Command3_2", "Option6_0", "List1" ...), reachable with findChild and through the
// accessors below.

#include "mail/MailSend.h"
#include "mail/MailTemplates.h"
#include "mail/MailWindowLines.h"
#include "mail/MailWindowModels.h"
#include "mail/RecipientBox.h"
#include "mail/Recipients.h"
#include "platform/db/Database.h"
#include "platform/mail/MailSession.h"
#include "platform/shell/HandOver.h"
#include "platform/ui/WindowRegistry.h"
#include "shell/DbFile.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStringListModel;
class QTabWidget;

namespace records {
class RecordListModel;
}
namespace mail {
class ListHeadings;
}

class Form22 : public ui::Window {
    Q_OBJECT
public:
    explicit Form22(QWidget* parent = nullptr);
    ~Form22() override;

    void formLoad() override;

    // Frame, sign-on and options.
    void ClearTextsAndSetCaption(const QString& title);
    void ApplyListHeadings();
    bool SignOnMailSession();
    void ClearSignOnFlag();
    void Command3_Click(int index);
    void Command2_Click(int index);
    void StoreOptions();

    // Address-book list.
    void OpenRecordsetBySortOption();
    void FillRecordList();
    void Option6_Click(int index);
    void DialSelectedRecords();
    void SelectTypedAddresses();

    // Received mail. The fetch runs in the background: FetchFinished takes its result.
    void FetchInbox();
    void FetchFinished(const mailclient::MailError* error);
    // Stops the fetch or the CSV list that runs (the progress row's キャンセル).
    void CancelMailWork();
    // No fetch, body read, attachment save, CSV list or sending is under way.
    bool mailIdle() const;
    void FillReceivedMailList();
    void ShowReceivedMail(int row);
    void List3_Click();
    void HScroll1_Change();
    void List5_Click();
    void Option4_Click(int index);
    void Option5_Click(int index);
    void Text7_LostFocus(int index);
    void Check1_Click();
    void BuildSenderList();

    // Receive-tab commands (Command2): fetch again, reply, delete, register the senders, the CSV
    // list, the stored download default and the attachments.
    void RunCommand2(int index);
    void Refetch();
    void ReplyToSelected();
    void DeleteSelectedMail();
    void RegisterSendersCommand();
    void ExportReceivedMailCommand();
    void StoreDownloadDefault();
    void OpenAttachments();
    // Opens a file with the desktop's program for it; false when that was refused at once, else
    // `outcome` tells how the desktop's program ended.
    bool ShellEx(const QString& file, QString* error, desktop::Outcome outcome);
    // The message shown on List3's selected row, -1 when no row is selected.
    qint32 SelectedMessage() const;

    // Send tab: recipients, composing and sending, templates.
    void BuildRecipients();
    void List1_Click();
    void Option1_Click(int index);
    void Option2_Click(int index);
    void Option9_Click(int index);
    void Command1_Click(int index);
    void FillTemplateList(int item);

    // State, for the other commands of the window and for tests.
    bool loading() const { return Loading; }
    bool selectingRows() const { return SelectingRows; }
    bool signedOn() const { return SignedOn; }
    QString addressSeparator() const { return AddressSeparator; }
    const QString& senderFilter() const { return SenderFilter; }
    const QString& subjectFilter() const { return SubjectFilter; }
    const std::vector<qint32>& rowToMessage() const { return RowToMessage; }
    const QList<mail::MailSender>& senders() const { return Senders; }
    qint32 senderCount() const { return qint32(Senders.size()); }
    const Module1::DbFile& windowDbFile() const { return WindowDbFile; }
    const db::Database& windowDb() const { return WindowDb; }
    db::Recordset& personRs() { return PersonRs; }
    mail::MailTemplates* templates() const { return Templates.get(); }
    db::Recordset& windowSettingsRs() { return WindowSettingsRs; }
    mailclient::MailSession& mapiSession() { return MAPISession1; }
    mailclient::MailMessages& mapiMessages() { return MAPIMessages1; }

    // Controls.
    QTabWidget* sstab1() const { return SSTab1; }
    QPushButton* command1(int i) const { return Command1[size_t(i)]; }
    QPushButton* command2(int i) const { return Command2[size_t(i)]; }
    QPushButton* command3(int i) const { return Command3[size_t(i)]; }
    QRadioButton* option1(int i) const { return Option1[size_t(i)]; }
    QRadioButton* option2(int i) const { return Option2[size_t(i)]; }
    QRadioButton* option3(int i) const { return Option3[size_t(i)]; }
    QRadioButton* option4(int i) const { return Option4[size_t(i)]; }
    QRadioButton* option5(int i) const { return Option5[size_t(i)]; }
    QRadioButton* option6(int i) const { return Option6[size_t(i)]; }
    QRadioButton* option7(int i) const { return Option7[size_t(i)]; }
    QRadioButton* option8(int i) const { return Option8[size_t(i)]; }
    QRadioButton* option9(int i) const { return Option9[size_t(i)]; }
    QRadioButton* option10(int i) const { return Option10[size_t(i)]; }
    QCheckBox* check1() const { return Check1; }
    QCheckBox* check2() const { return Check2; }
    mail::RecipientBox* text1() const { return Text1; }
    mail::RecipientBox* text2() const { return Text2; }
    QLineEdit* text3() const { return Text3; }
    QLineEdit* text4() const { return Text4; }
    QPlainTextEdit* text5() const { return Text5; }
    QPlainTextEdit* text6() const { return Text6; }
    QLineEdit* text7(int i) const { return Text7[size_t(i)]; }
    QLabel* label1(int i) const { return Label1[size_t(i)]; }
    QLabel* label2(int i) const { return Label2[size_t(i)]; }
    QLabel* label3(int i) const { return Label3[size_t(i)]; }
    QListView* list1() const { return List1; }
    QListWidget* list2() const { return List2; }
    QListView* list3() const { return List3; }
    QListWidget* list4() const { return List4; }
    QListView* list5() const { return List5; }
    QScrollBar* hscroll1() const { return HScroll1; }
    QWidget* sendProgress() const { return SendProgress; }
    QLabel* sendProgressLabel() const { return SendProgressLabel; }
    QPushButton* sendProgressCancel() const { return SendProgressCancel; }
    // The sending that runs (nullptr when none).
    const mail::SendRun* sending() const { return Sending && Sending->running() ? Sending.get() : nullptr; }
    QWidget* mailProgress() const { return MailProgress; }
    QLabel* mailProgressLabel() const { return MailProgressLabel; }
    QPushButton* mailProgressCancel() const { return MailProgressCancel; }
    records::RecordListModel* list1Model() const { return List1Model; }
    mail::ReceivedMailListModel* list3Model() const { return List3Model; }
    QStringListModel* list5Model() const { return List5Model; }
    // The headings over List3 and List5.
    mail::ListHeadings* receivedHeadings() const { return ReceivedHeadings; }
    mail::ListHeadings* senderHeadings() const { return SenderHeadings; }
    // The selected rows of List1, in order.
    QList<int> selectedRecordRows() const;
    void setRecordRowSelected(int row, bool selected);
    int list3Index() const;
    void setList3Index(int row);
    int list5Index() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildSendTab();
    QWidget* BuildReceiveTab();
    void NameBoxes();
    void ConnectHandlers();
    void ReadOptions();
    int ChosenIndex(const QRadioButton* const* buttons, int count) const;
    void SetPreview(const mail::ReceivedMailParts& parts);
    void ClearPreview();
    int ChosenFilter() const;

    // Runs a step and reports what it throws (number, line break, description); the window
    // goes on.
    void Guarded(const std::function<void()>& step);
    // The records closed and opened again in the chosen order, then the list refilled.
    void ReopenRecordList();
    // Send tab.
    QChar Separator() const;
    mail::RecipientOptions ChosenRecipientOptions() const;
    mail::RecipientTexts RecipientsFromBook(const mail::RecipientOptions& options) const;
    bool PersonRsEmpty() const;
    void RegisterSendersOfEmptyBook();
    QStringList AttachmentRows() const;
    mail::ComposeState ComposeBoxes() const;
    void RunCommand1(int index);
    // "送信": the checks, then the messages handed to the mail program in the background.
    void StartSending();
    void ShowSendProgress(int done, int total);
    void SendingEnded(const mail::SendRun* run);
    // At close: no message more is handed over; the user is told what went.
    void StopSendingOnClose();
    std::unique_ptr<mail::SendRun> Sending;
    mail::TemplateContent TemplateArea() const;
    int SelectedTemplateLine() const;
    void ShowTemplate();
    void RegisterTemplate();
    void UpdateTemplate();
    void DeleteTemplate();

    // Window state.
    db::Database WindowDb;
    db::Recordset WindowSettingsRs;
    db::Recordset PersonRs;
    db::Recordset CaptionRs;
    // The book's templates ("Q_定型メール"), one bookmark per line of List4.
    std::unique_ptr<mail::MailTemplates> Templates;
    // The empty-book registration is asked at most once per load.
    bool AskedToRegisterSenders = false;
    Module1::DbFile WindowDbFile;
    qint32 LastScrollValue = 0;
    QList<mail::MailSender> Senders;
    QString SenderFilter;
    std::vector<qint32> RowToMessage;
    bool SignedOn = false;
    QString SubjectFilter;
    bool Loading = false;
    QString AddressSeparator;
    bool SelectingRows = false;
    bool SyncingScroll = false;
    // Every fetched message as read once at the fetch.
    struct FetchedMessage {
        mail::ReceivedMailParts parts;
        QString dateText;
        QString displayName;
        QString rawAddress;  // as the messages control gives it
        QString subject;
        bool bodyRead = false;  // parts.body holds the body column once read
        QString failure;        // why its body could not be read, as the preview says it
    };
    // The body column of message m's line, asked of its reader when first wanted (the line is
    // built again when it comes).
    const QString& BodyPart(qint32 m);
    // Whether message m's body can be had without waiting (kept, or withheld).
    bool BodyAvailable(qint32 m);
    // Asks for message m's body in the background, once; BodyArrived takes it.
    void RequestBody(qint32 m);
    void BodyArrived(qint32 m, const mailclient::MailError* error);
    void ReplyWith(qint32 m);
    void SaveAttachmentsOf(qint32 m, qint32 count, std::shared_ptr<desktop::HandOverReport> report);
    // One attachment written (path) or not (error): opened unless it is unsafe.
    void OpenSavedAttachment(qint32 j, const QString& name, const QString& path, const mailclient::MailError* error,
                             desktop::HandOverReport& report);
    void ShowFetchProgress(qint64 done, qint64 total);
    // The messages the running fetch has read, listed as they come (all mail only).
    void ShowReadSoFar();
    struct ReadMessage {
        std::int64_t order = 0;
        std::shared_ptr<const mailcore::MessageInfo> info;
    };
    std::vector<ReadMessage> ReadSoFar;
    bool ShowingReadSoFar = false;  // List3 holds ReadSoFar, not the last fetch
    void ShowMailProgress(const QString& text);
    void HideMailProgress();
    void EnableReceiveCommands(bool enabled);
    std::set<qint32> BodiesAsked;
    std::set<qint32> DeletesPending;  // moved to the trash in the background, not done yet
    QList<qint32> BodyBatch;  // asked for, not handed to the readers yet
    qint32 PreviewMessage = -1;  // the message whose body the preview waits for or shows
    qint32 PendingReply = -1;    // the message a reply waits for the body of
    bool SelectLastAfterFetch = false;
    bool ExportingCsv = false;
    bool CsvCancelled = false;
    bool CloseAfterCsv = false;
    // The body text of message m (at most 1 MB of it; *cut when there is more), "" with
    // *withheld says why a message's body is not read. A failure is reported once per fetch.
    QString ReadBody(qint32 m, bool* cut, mail::WithheldBody* withheld);
    // The preview of message m: its body, or why it is not shown.
    QString PreviewOf(qint32 m, const QString& body, bool cut, mail::WithheldBody withheld) const;
    // Notes why message m's body could not be read (its preview says so), then shows the box for
    // the fetch's first such failure. Later ones open no box: the preview tells each.
    void BodyFailed(qint32 m, const mailclient::MailError& e);
    // Shows a failure box, never inside another of this window's boxes: the fetch's read
    // failure is dropped then (it was noted in the window), a command's report waits for the
    // box to close.
    void ShowFailureBox(const std::function<void()>& show, bool waits);
    bool BodyReported = false;  // set before the box is shown, so that nothing nests in it
    bool FailureBoxOpen = false;
    std::vector<std::function<void()>> BoxesWaiting;
    std::vector<FetchedMessage> Fetched;
    // The parts of message m's line, read from the snapshot; the first failure kept in *failure.
    FetchedMessage MessagePartsOf(qint32 m, std::optional<mailclient::MailError>* failure);
    // The address-book fields the filter "住所録登録者" searches, read once per use.
    mail::AddressBookIndex ReadAddressBookIndex(const std::vector<FetchedMessage>& messages) const;
    // Whether the filter lists the message.
    bool Listed(const FetchedMessage& f, int filter, const mail::AddressBookIndex* book) const;
    // List3 filled with the rows of RowToMessage (its last entry a stop).
    void ShowListedRows(int filter);

    // A fetch's result taken into the window a slice an event-loop turn: the parts of the lines,
    // the rows listed (then the list shown, the last fetch's messages let go of), the sender list.
    struct TakenFetch {
        qint32 count = 0;
        qint32 next = 0;  // parts made
        std::vector<FetchedMessage> fetched;
        std::optional<mailclient::MailError> failure;
        int filter = 0;
        std::shared_ptr<mail::AddressBookIndex> book;  // filter 3
        bool bookRead = false;
        qint32 listedUpTo = 0;
        std::vector<qint32> rows;
        bool switched = false;  // Fetched and List3 hold the new fetch
        qint32 sendersUpTo = 0;
        mail::SenderCollector senders;
        bool sendersTaken = false;
        QStringList senderLines;
    };
    std::unique_ptr<TakenFetch> Taking;
    quint64 TakingTurn = 0;
    // The last fetch's messages and those listed while the fetch ran, let go of in slices.
    std::vector<FetchedMessage> Discarded;
    std::vector<std::shared_ptr<const mailcore::MessageInfo>> DiscardedInfos;
    // The messages List3 shows while the fetch runs (the model keeps them too).
    std::shared_ptr<std::vector<std::shared_ptr<const mailcore::MessageInfo>>> ShownSoFar;
    void LetGoOfShownSoFar();
    // One slice (all of it when `whole`) of taking the fetch in.
    void TakeFetchStep(quint64 turn, bool whole);
    // What is left of it, at once (a new fetch replaces the snapshot it is taken from).
    void FinishTaking();
    void TakeFetched();
    void DiscardStep();
    // List3 shows rows that answer nothing: those read so far, or the last fetch's while the
    // new one is taken in.
    bool RowsOutOfUse() const { return ShowingReadSoFar || (Taking && !Taking->switched); }

    mailclient::MailSession MAPISession1;
    mailclient::MailMessages MAPIMessages1;

    // Controls.
    QTabWidget* SSTab1 = nullptr;
    std::array<QPushButton*, 9> Command1{};
    std::array<QPushButton*, 10> Command2{};
    std::array<QPushButton*, 4> Command3{};
    std::array<QRadioButton*, 3> Option1{};
    std::array<QRadioButton*, 3> Option2{};
    std::array<QRadioButton*, 2> Option3{};
    std::array<QRadioButton*, 4> Option4{};
    std::array<QRadioButton*, 2> Option5{};
    std::array<QRadioButton*, 6> Option6{};
    std::array<QRadioButton*, 2> Option7{};
    std::array<QRadioButton*, 3> Option8{};
    std::array<QRadioButton*, 2> Option9{};
    std::array<QRadioButton*, 3> Option10{};
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    mail::RecipientBox* Text1 = nullptr;
    mail::RecipientBox* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QPlainTextEdit* Text5 = nullptr;
    QPlainTextEdit* Text6 = nullptr;
    std::array<QLineEdit*, 4> Text7{};
    std::array<QLabel*, 6> Label1{};
    std::array<QLabel*, 17> Label2{};
    std::array<QLabel*, 11> Label3{};
    QListView* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QListView* List3 = nullptr;
    QListWidget* List4 = nullptr;
    QListView* List5 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QWidget* SendProgress = nullptr;
    QLabel* SendProgressLabel = nullptr;
    QPushButton* SendProgressCancel = nullptr;
    QWidget* MailProgress = nullptr;
    QLabel* MailProgressLabel = nullptr;
    QPushButton* MailProgressCancel = nullptr;
    records::RecordListModel* List1Model = nullptr;
    mail::ReceivedMailListModel* List3Model = nullptr;
    QStringListModel* List5Model = nullptr;
    mail::ListHeadings* ReceivedHeadings = nullptr;
    mail::ListHeadings* SenderHeadings = nullptr;
};
