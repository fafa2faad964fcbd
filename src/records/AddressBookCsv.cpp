/*
 * Exports the address book to a 38-column CSV file and imports such a file back. The export reads
 * the main recordset in blocks of the fields named by CsvRecordFields and turns each row into
 * cells with CsvRecordCells, under headings from CsvHeaderCells that follow the caption row. The
 * import reads the same text twice through scanCsv. ParseAddressBookCsv counts the records and
 * gathers skipped lines, unset cells and broken cells without building any values.
 * ImportAddressBookCsv then walks the text again with forEachRecord and inserts each record inside
 * one transaction. Words and codes, dates and numbers each have a writer here and a matching
 * reader.
 */
#include "records/AddressBookCsv.h"
#include "records/FieldLimits.h"

#include "platform/db/Inserter.h"
#include "platform/db/Schema.h"
#include "shell/Formats.h"
#include "shell/Helpers.h"
#include "shell/ListOutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <unordered_map>

namespace records {

namespace {

// The member number field: first in CsvRecordFields, and the first field scanCsv sets, so the
// import can take a record's number from its first field.
const QString kNo = QStringLiteral("会員NO");

// The fields of columns 12 to 21, 22 to 31 and 32 to 35, named once: every record passes here.
const QStringList& textFields()
{
    // Built on the first call and kept. In the CSV they fill columns 12 to 21, in this order; 住所2
    // is column 12.
    static const QStringList f = {QStringLiteral("住所2"), QStringLiteral("自宅電話"), QStringLiteral("自宅FAX"),
                                  QStringLiteral("Eメール"), QStringLiteral("携帯電話"), QStringLiteral("携帯Eメール"),
                                  QStringLiteral("職業"), QStringLiteral("勤務先学校"), QStringLiteral("職種専攻"),
                                  QStringLiteral("学年")};
    return f;
}
const QStringList& valueFields()
{
    // "数値1" to "数値10", with ASCII digits, built on the first call.
    static const QStringList f = [] {
        QStringList v;
        for (int i = 1; i <= 10; ++i)
            v << QStringLiteral("数値%1").arg(i);
        return v;
    }();
    return f;
}
const QStringList& tailFields()
{
    // WebHome is written under the fixed heading ホームページ, in column 35.
    static const QStringList f = {QStringLiteral("趣味"), QStringLiteral("特技"), QStringLiteral("備考"), QStringLiteral("WebHome")};
    return f;
}

// Null and an empty text both count as no caption here, while captionOr falls back only on Null.
bool isEmptyCaption(const QVariant& v) { return v.isNull() || v.toString().isEmpty(); }

// "caption X": the caption's text, or the fixed word when the caption is Null.
QString captionOr(const CaptionRow& c, const QString& field, const QString& fixed)
{
    const QVariant v = c.value(field);
    // An empty caption gives an empty heading; only Null gives the fixed word.
    return v.isNull() ? fixed : v.toString();
}

QString fieldText(const QVariant& v) { return db::TextOf(v); }

QString dateCell(const QVariant& v)
{
    if (v.isNull())
        return {};
    // Dates go out through FormatSlashDateWeekday, and readDate accepts a weekday in brackets
    // after the date. A value of another type is written as its text.
    if (v.typeId() == QMetaType::QDate)
        return Module1::FormatSlashDateWeekday(v.toDate());
    return v.toString();
}

QString numberCell(const QVariant& v)
{
    if (v.isNull())
        return {};
    const double d = v.toDouble();
    // Null and 0 both give an empty cell. On import an empty number cell is read as 0.0, so both
    // come back as 0.
    return d == 0 ? QString() : PlainNumber(d);
}

// A date as typed or as the export writes it: "yyyy/mm/dd" or "yyyy/mm/dd(aaa)" (also with "-").
std::optional<QDate> readDate(QStringView cell)
{
    // Reads up to three runs of digits split by '/' or '-'. For "2024/3/5(火)" this gives part
    // {2024, 3, 5}, k 2, and the rest "(火)" is accepted.
    const QStringView t = cell.trimmed();
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    qsizetype i = 0;
    // A separator counts only after at least one digit and before the third part. In "2024/3/5/6"
    // the last '/' ends the loop, and the rest "/6" is then refused.
    for (; i < t.size() && k < 3; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            part[k] = part[k] * 10 + (c.unicode() - u'0');
            if (++digits[k] > 4)
                return std::nullopt;
        } else if ((c == u'/' || c == u'-') && k < 2 && digits[k] > 0) {
            ++k;
        } else {
            break;
        }
    }
    // The year may have one to four digits and is taken as written, so "24/3/5" is year 24. Month
    // and day may have at most two digits each.
    if (k != 2 || digits[2] == 0 || digits[1] > 2 || digits[2] > 2)
        return std::nullopt;
    // What may follow: a weekday in brackets, as the export writes it.
    const QStringView rest = t.mid(i).trimmed();
    if (!rest.isEmpty() && !(rest.startsWith(u'(') && rest.endsWith(u')')))
        return std::nullopt;
    // QDate checks the calendar, so 2023/2/30 is refused here.
    const QDate d(part[0], part[1], part[2]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<double> readNumber(QStringView cell)
{
    // Whole numbers, the common case, without the general parser.
    const QStringView t = cell.trimmed();
    // Fewer than 16 characters means at most 15 digits, which fit a qint64 without overflow: "-42"
    // gives -42. "1,000" leaves the fast path and goes to the general parse.
    if (!t.isEmpty() && t.size() < 16) {
        qsizetype i = t[0] == u'-' ? 1 : 0;
        qint64 n = 0;
        // A lone "-" is not plain and goes on to the general parse.
        bool plain = i < t.size();
        for (; plain && i < t.size(); ++i) {
            const QChar c = t[i];
            plain = c >= u'0' && c <= u'9';
            n = n * 10 + (c.unicode() - u'0');
        }
        if (plain)
            return double(t[0] == u'-' ? -n : n);
    }
    // Every comma is removed before the parse, so "1,234.5" reads as 1234.5 and "1,5" reads as 15.
    QString u = t.toString();
    u.remove(QLatin1Char(','));
    bool ok = false;
    const double d = u.toDouble(&ok);
    // A text that parses to infinity or NaN is refused, like any text that does not parse.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

CaptionRow ReadCaptionRow(const db::Recordset& captionRs)
{
    CaptionRow row;
    // A closed recordset, or one not standing on a record, gives an empty row. Otherwise every
    // field of the current record is copied by name.
    if (!captionRs.isOpen() || captionRs.eof() || captionRs.bof())
        return row;
    for (const QString& f : captionRs.fieldNames())
        row.insert(f, captionRs.value(f));
    return row;
}

CategoryList ReadCategories(db::Recordset& categoryRs)
{
    CategoryList list;
    if (!categoryRs.isOpen() || categoryRs.recordCount() == 0)
        return list;
    // The position is kept only when the recordset stands on a record. Otherwise the walk leaves
    // it at EOF.
    const db::Bookmark keep = categoryRs.eof() || categoryRs.bof() ? db::Bookmark{} : categoryRs.bookmark();
    for (categoryRs.moveFirst(); !categoryRs.eof(); categoryRs.moveNext())
        list.append({categoryRs.value(QStringLiteral("会員区分コード")).toLongLong(),
                     categoryRs.text(QStringLiteral("会員区分名称"))});
    if (keep.valid)
        categoryRs.setBookmark(keep);
    return list;
}

// Only codes "1" and "2" have words; any other code gives an empty cell. An empty or Null caption
// falls back to the fixed word.
QString SexWord(const CaptionRow& c, const QString& code)
{
    auto word = [&](const QString& field, const QString& fixed) {
        const QVariant v = c.value(field);
        return isEmptyCaption(v) ? fixed : v.toString();
    };
    if (code == QLatin1String("1"))
        return word(QStringLiteral("性別男"), QStringLiteral("男"));
    if (code == QLatin1String("2"))
        return word(QStringLiteral("性別女"), QStringLiteral("女"));
    return {};
}

// Codes "1", "2" and "3" only. As in SexWord, an empty or Null caption gives the fixed word.
QString StatusWord(const CaptionRow& c, const QString& code)
{
    auto word = [&](const QString& field, const QString& fixed) {
        const QVariant v = c.value(field);
        return isEmptyCaption(v) ? fixed : v.toString();
    };
    if (code == QLatin1String("1"))
        return word(QStringLiteral("状態会員"), QStringLiteral("会員"));
    if (code == QLatin1String("2"))
        return word(QStringLiteral("状態休会"), QStringLiteral("休会"));
    if (code == QLatin1String("3"))
        return word(QStringLiteral("状態退会"), QStringLiteral("退会"));
    return {};
}

// An empty cell, and any word that is neither caption nor "男", both give code "2". If the caption
// for "1" is "M", then "M" gives "1" and "X" gives "2".
QString SexCode(const CaptionRow& c, const QString& cell)
{
    if (cell.isEmpty())
        return QStringLiteral("2");
    if (cell == SexWord(c, QStringLiteral("1")))
        return QStringLiteral("1");
    if (cell == SexWord(c, QStringLiteral("2")))
        return QStringLiteral("2");
    // A file written before the captions changed still says "男".
    return cell == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2");
}

std::optional<QString> StatusCode(const CaptionRow& c, const QString& cell)
{
    if (cell.isEmpty())
        return std::nullopt;
    std::optional<QString> code;
    for (const char* k : {"1", "2", "3"}) {  // a later equal word wins, as before
        if (cell == StatusWord(c, QString::fromLatin1(k)))
            code = QString::fromLatin1(k);
    }
    if (code)
        return code;
    // Caption words are tried before these fixed words; here "退会" gives index 2 and so code "3".
    const QStringList builtIn = {QStringLiteral("会員"), QStringLiteral("休会"), QStringLiteral("退会")};
    const qsizetype i = builtIn.indexOf(cell);
    return i >= 0 ? std::optional<QString>(QString::number(i + 1)) : std::nullopt;
}

QString PlainNumber(double value)
{
    // As a Double was written as text: 15 significant digits, rounded, never an exponent.
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    char buf[40];
    // 15 significant digits, rounded by printf.
    std::snprintf(buf, sizeof buf, "%.14e", value);  // [-]d.dddddddddddddde[+-]xx
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    // The exponent says where the decimal point belongs in the digits that are left once trailing
    // zeros are trimmed.
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    // 1234.5 prints as 1.23450000000000e+03, giving digits "12345" and whole 4, so "1234.5". 1e20
    // gives "1" followed by 20 zeros.
    if (exponent >= 0) {
        const size_t whole = size_t(exponent) + 1;
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    } else {
        // 0.001 prints as 1.00000000000000e-03, giving digits "1" and exponent -3, so "0." + "00"
        // + "1" = "0.001".
        out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    if (negative)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString BuiltInDefaultPrefecture() { return QStringLiteral("東京都"); }

const QStringList& PrefectureNames()
{
    static const QStringList names = {
        QStringLiteral("北海道"), QStringLiteral("青森県"), QStringLiteral("岩手県"), QStringLiteral("宮城県"),
        QStringLiteral("秋田県"), QStringLiteral("山形県"), QStringLiteral("福島県"), QStringLiteral("茨城県"),
        QStringLiteral("栃木県"), QStringLiteral("群馬県"), QStringLiteral("埼玉県"), QStringLiteral("千葉県"),
        QStringLiteral("東京都"), QStringLiteral("神奈川県"), QStringLiteral("新潟県"), QStringLiteral("富山県"),
        QStringLiteral("石川県"), QStringLiteral("福井県"), QStringLiteral("山梨県"), QStringLiteral("長野県"),
        QStringLiteral("岐阜県"), QStringLiteral("静岡県"), QStringLiteral("愛知県"), QStringLiteral("三重県"),
        QStringLiteral("滋賀県"), QStringLiteral("京都府"), QStringLiteral("大阪府"), QStringLiteral("兵庫県"),
        QStringLiteral("奈良県"), QStringLiteral("和歌山県"), QStringLiteral("鳥取県"), QStringLiteral("島根県"),
        QStringLiteral("岡山県"), QStringLiteral("広島県"), QStringLiteral("山口県"), QStringLiteral("徳島県"),
        QStringLiteral("香川県"), QStringLiteral("愛媛県"), QStringLiteral("高知県"), QStringLiteral("福岡県"),
        QStringLiteral("佐賀県"), QStringLiteral("長崎県"), QStringLiteral("熊本県"), QStringLiteral("大分県"),
        QStringLiteral("宮崎県"), QStringLiteral("鹿児島県"), QStringLiteral("沖縄県")};
    return names;
}

// Splits an address into prefecture, city and the rest. "東京都千代田区丸の内1-1" gives 東京都, start 3, then 区
// at 6, so the city is "千代田区" and the street is "丸の内1-1".
Address SplitAddress(const QString& a, const QString& defaultPrefecture)
{
    Address r;
    r.prefecture = defaultPrefecture;
    // Without a known prefecture at the front, the default is kept and the city search starts at
    // 0.
    qsizetype start = 0;  // 0-based start of the city part
    for (const QString& name : PrefectureNames()) {
        if (a.startsWith(name)) {
            r.prefecture = name;
            start = name.size();
            break;
        }
    }
    qsizetype m = -1;
    // Cities whose name holds 市 before its end would be cut at that first 市.
    for (const QString& city : {QStringLiteral("四日市市"), QStringLiteral("廿日市市"), QStringLiteral("野々市市")}) {
        if (QStringView(a).mid(start).startsWith(city)) {
            // m is set to the last 市 of the name, so that whole name becomes the city.
            m = start + city.size() - 1;
            break;
        }
    }
    // The markers are tried in order: 市 from start+1, then 区, 町, 村. "横浜市中区本町" gives the city "横浜市"
    // and the street "中区本町". Searching 市 from start+1 makes "市川市" end at its second 市.
    if (m < 0 && (m = a.indexOf(QStringLiteral("市"), start + 1)) < 0 && (m = a.indexOf(QStringLiteral("区"), start)) < 0
        && (m = a.indexOf(QStringLiteral("町"), start + 1)) < 0)
        m = a.indexOf(QStringLiteral("村"), start + 1);
    if (m >= 0) {
        r.city = a.mid(start, m - start + 1);
        r.street = a.mid(m + 1);
    } else {
        // With no marker found, the city stays empty and the street holds the whole text,
        // including any prefecture at its front.
        r.street = a;
    }
    return r;
}

const QStringList& CsvColumnHeadings()
{
    // The headings with no captions, built once. scanCsv uses them to name the cells that hold
    // broken bytes.
    static const QStringList h = CsvHeaderCells({});
    return h;
}

// Gives 38 headings, one for each cell of CsvRecordCells. Columns 11, 12, 35, 37 and 38 have fixed
// headings and ignore the captions.
QStringList CsvHeaderCells(const CaptionRow& c)
{
    QStringList h;
    h << captionOr(c, QStringLiteral("登録番号"), QStringLiteral("登録番号"))
      << captionOr(c, QStringLiteral("登録日"), QStringLiteral("登録日"))
      << captionOr(c, QStringLiteral("退会日"), QStringLiteral("退会日"))
      << captionOr(c, QStringLiteral("登録区分"), QStringLiteral("登録区分"))
      << captionOr(c, QStringLiteral("フリガナ"), QStringLiteral("フリガナ"))
      << captionOr(c, QStringLiteral("氏名"), QStringLiteral("氏名"))
      << captionOr(c, QStringLiteral("性別"), QStringLiteral("性別"))
      << captionOr(c, QStringLiteral("生年月日"), QStringLiteral("生年月日"));
    const QVariant birth = c.value(QStringLiteral("生年月日"));
    // "年齢" when the birth-date caption is Null or left as "生年月日"; any other caption gives "経過年".
    h << (birth.isNull() || birth.toString() == QStringLiteral("生年月日") ? QStringLiteral("年齢") : QStringLiteral("経過年"));
    h << captionOr(c, QStringLiteral("郵便番号"), QStringLiteral("郵便番号")) << QStringLiteral("住所1") << QStringLiteral("住所2");
    for (const char* f : {"自宅電話", "自宅FAX", "Eメールアドレス", "携帯電話", "携帯メールアドレス", "職業", "勤務先", "職種", "学年"})
        h << captionOr(c, QString::fromUtf8(f), QString::fromUtf8(f));
    // The fallback headings use full-width digits (数値１ to 数値１０), while the caption fields use
    // ASCII ones (数値1).
    static const char* const fullWidth[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９", "１０"};
    for (int i = 1; i <= 10; ++i)
        h << captionOr(c, QStringLiteral("数値%1").arg(i), QStringLiteral("数値") + QString::fromUtf8(fullWidth[i - 1]));
    for (const char* f : {"趣味", "特技", "備考"})
        h << captionOr(c, QString::fromUtf8(f), QString::fromUtf8(f));
    h << QStringLiteral("ホームページ") << captionOr(c, QStringLiteral("状態"), QStringLiteral("状態"))
      << QStringLiteral("メール送信拒否") << QStringLiteral("誕生日");
    return h;
}

const QStringList& CsvRecordFields()
{
    // 38 fields. Indexes 0 to 11 are the fixed ones, with 9 to 11 making up the address; 12 to 21
    // are text, 22 to 31 numbers, 32 to 35 the tail, 36 the status and 37 the mail refusal.
    static const QStringList f = QStringList{kNo, QStringLiteral("登録日"), QStringLiteral("退会日"), QStringLiteral("会員区分名称"),
                                             QStringLiteral("フリガナ"), QStringLiteral("氏名"), QStringLiteral("性別"),
                                             QStringLiteral("生年月日"), QStringLiteral("郵便番号"), QStringLiteral("都道府県"),
                                             QStringLiteral("市町村"), QStringLiteral("番地")}
                                 + textFields() + valueFields() + tailFields()
                                 + QStringList{QStringLiteral("状態"), QStringLiteral("メール送信拒否")};
    return f;
}

// Gives 38 cells. Column 9 is the age and column 38 the birthday, both derived from the birth
// date; the import reads neither back.
QStringList CsvRecordCells(const QVariantList& v, const CaptionRow& c, const QDate& today)
{
    // v holds the fields of CsvRecordFields(), in that order.
    QStringList r;
    r.reserve(38);
    r << Module1::FormatMemberNo(v[0].toLongLong()) << dateCell(v[1]) << dateCell(v[2]) << fieldText(v[3])
      << fieldText(v[4]) << fieldText(v[5]) << SexWord(c, fieldText(v[6])) << dateCell(v[7]);
    // A birth date that is not a QDate value gives no age and no birthday cell.
    const QDate birthDate = v[7].typeId() == QMetaType::QDate ? v[7].toDate() : QDate();
    r << (birthDate.isValid() ? Module1::FormatPlain(Module1::AgeInYears(birthDate, today)) : QString());
    // Column 11 joins prefecture, city and street. The import splits it again with SplitAddress.
    r << fieldText(v[8]) << fieldText(v[9]) + fieldText(v[10]) + fieldText(v[11]);
    int i = 12;
    for (qsizetype k = 0; k < textFields().size(); ++k)
        r << fieldText(v[i++]);
    for (qsizetype k = 0; k < valueFields().size(); ++k)
        r << numberCell(v[i++]);
    for (qsizetype k = 0; k < tailFields().size(); ++k)
        r << fieldText(v[i++]);
    // After the three loops i is 36, the status field; v[37] is the refusal flag.
    r << StatusWord(c, fieldText(v[i++]));
    const QVariant& refuse = v[i];
    // Written as "1" or "0"; the import reads only "1" as set.
    r << (!refuse.isNull() && refuse.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    r << (birthDate.isValid() ? Module1::FormatMonthDay(birthDate) : QString());
    return r;
}

QString CsvPathWithoutExtension(const Module1::DbFile& f)
{
    // The file name loses its last four characters, for example a dot and a three-letter
    // extension.
    return f.Drive + f.Folder + Module1::PathSeparator(f) + f.FileName.left(f.FileName.size() - 4);
}

CsvExportResult ExportAddressBookCsv(const db::Recordset& mainRs, const CaptionRow& captions,
                                     const QString& pathWithoutExtension, const QDate& today,
                                     const ui::ProgressStep& step)
{
    CsvExportResult result;
    // If opening the output fails, ok stays false. No line is written, but EndListOutput below
    // still runs and its error is reported.
    bool ok = Module1::BeginListOutput(pathWithoutExtension, 9, 4, 2, QStringLiteral("ＭＳ ゴシック"), 9);
    try {
        ok = ok && Module1::WriteListLine(CsvHeaderCells(captions));
        // In the recordset's order, a block of records at a time; a record deleted meanwhile is
        // passed over, as a move passes over it.
        constexpr int kBlock = 512;
        // recordCount() is asked again on each pass. readColumns hands back up to kBlock rows from
        // the row `from`.
        for (int from = 0; ok && from < mainRs.recordCount(); from += kBlock) {
            for (const QVariantList& row : mainRs.readColumns(CsvRecordFields(), from, kBlock)) {
                if (row.isEmpty())
                    continue;
                ok = Module1::WriteListLine(CsvRecordCells(row, captions, today));
                if (!ok)
                    break;
                ++result.records;
                // step gets the count of records written so far; a false answer cancels the
                // export.
                if (step && !step(result.records)) {
                    result.cancelled = true;
                    ok = false;
                    break;
                }
            }
        }
    } catch (const db::Error& e) {
        ok = false;
        // The same "number, line break, description" form the import uses.
        result.error = QString::number(e.number()) + QStringLiteral("\n") + e.description();
    }
    // A cancelled export is dropped through CancelListOutput rather than ended, and ok stays
    // false.
    if (result.cancelled) {
        Module1::CancelListOutput();
        result.substitutedCells = Module1::ListOutputSubstitutedCells();
        return result;
    }
    // Called after a write or database failure too, so the output is always closed here unless
    // cancelled.
    const bool ended = Module1::EndListOutput();
    result.ok = ok && ended;
    // A database error keeps its own text; otherwise the list output tells why it failed.
    if (!result.ok && result.error.isEmpty())
        result.error = Module1::ListOutputError();
    result.substitutedCells = Module1::ListOutputSubstitutedCells();
    return result;
}

namespace {

// Walks the records of the file's text, converts each line that gives a record and hands it to
// take (valid during the call only); collects what cannot be read into problems when given.
// Both the parse and the storing go through here, so that they read every line alike.
void scanCsv(const ParsedCsv& in, ParsedCsv* problems, const std::function<void(const CsvRecord&)>& take)
{
    const CaptionRow& captions = in.captions;
    const CategoryList& categories = in.categories;
    const QString& defaultPrefecture = in.defaultPrefecture;
    const QDate& today = in.today;
    ParsedCsv ignored;
    // Without a problems object, problems and the record count go into a local that is thrown
    // away.
    ParsedCsv& out = problems ? *problems : ignored;
    // Only a text that holds broken bytes has its cells looked through for them.
    const bool mayHoldBroken = problems && in.text.contains(QChar(QChar::ReplacementCharacter));
    Module1::CsvReader reader(in.text, QLatin1Char(','));
    CsvRecord rec;
    rec.fields.reserve(48);
    // Physical line of each record: one more than the last, and the line breaks its cells hold.
    int lineNo = 0;
    int breaksBefore = 0;
    // The first record is the heading row. A record whose cells are all blank is skipped too, but
    // its line still counts.
    for (bool header = true; reader.next(); header = false) {
        lineNo += 1 + breaksBefore;
        breaksBefore = reader.lineFeeds();
        bool blank = true;
        for (int i = 0; blank && i < reader.size(); ++i)
            blank = reader.cell(i).trimmed().isEmpty();
        if (header || blank)
            continue;
        // Columns are numbered from 1, as in the headings.
        auto cell = [&](int n) { return reader.cell(n - 1); };
        // The record lives only during take: its texts are the file's own characters, not copies.
        auto text = [&](int n) {
            const QStringView cell = reader.cell(n - 1);
            return QString::fromRawData(cell.data(), cell.size());
        };

        rec.line = lineNo;
        rec.fields.clear();
        // Reading the file through only to learn what it holds builds no values.
        const bool keep = bool(take);
        auto set = [&](const QString& f, const QVariant& v) {
            if (keep)
                rec.fields.append({f, v});
        };
        auto setText = [&](const QString& f, int n) {
            if (keep)
                rec.fields.append({f, text(n)});
        };
        // The cell is left out of the record, but the record itself is still stored.
        auto unset = [&](const QString& f, const QString& why) { out.unsetCells.append({lineNo, f + QStringLiteral(": ") + why}); };

        if (mayHoldBroken) {
            const QStringList& headings = CsvColumnHeadings();
            for (int i = 0; i < reader.size(); ++i) {
                if (reader.cell(i).contains(QChar(QChar::ReplacementCharacter)))
                    out.brokenCells.append({lineNo, (i < headings.size() ? headings[i] : QStringLiteral("%1 列目").arg(i + 1))
                                                        + QStringLiteral(": シフトJISで読めない文字があります")});
            }
        }
        const std::optional<double> no = readNumber(cell(1));
        // Only an empty cell counts as a missing number. Text that does not parse goes on with
        // rounded 0 and is refused just below.
        if (!no && cell(1).trimmed().isEmpty()) {
            out.skipped.append({lineNo, QStringLiteral("登録番号がありません")});
            continue;
        }
        // The number as the record window takes it: a whole number from 1 to 2,147,483,647.
        const double rounded = no ? std::round(std::abs(*no)) : 0.0;
        if (!(rounded >= 1 && rounded <= double(MaxMemberNo))) {
            out.skipped.append({lineNo, QStringLiteral("登録番号 %1 は使えません").arg(cell(1).toString())});
            continue;
        }
        set(kNo, qint64(rounded));
        for (int col : {2, 3}) {
            const QString f = col == 2 ? QStringLiteral("登録日") : QStringLiteral("退会日");
            // Only a fully empty cell is passed over. A cell of spaces reaches readDate, fails,
            // and is reported as not a date.
            if (cell(col).isEmpty())
                continue;
            if (const auto d = readDate(cell(col)))
                set(f, *d);
            else
                unset(f, QStringLiteral("日付ではありません"));
        }
        // An empty cell, or a name that matches no category exactly, gives category code 1.
        qint64 category = 1;
        if (!cell(4).isEmpty()) {
            for (const auto& [code, name] : categories) {
                if (name == cell(4)) {
                    category = code;
                    break;
                }
            }
        }
        set(QStringLiteral("会員区分"), category);
        if (!cell(5).isEmpty())
            setText(QStringLiteral("フリガナ"), 5);
        if (!cell(6).isEmpty())
            setText(QStringLiteral("氏名"), 6);
        // Always set when values are built; an empty or unknown word gives "2".
        if (keep)
            set(QStringLiteral("性別"), SexCode(captions, text(7)));
        if (!cell(8).isEmpty()) {
            // The age is worked out again from today; column 9 of the file is not read.
            if (const auto d = readDate(cell(8))) {
                set(QStringLiteral("生年月日"), *d);
                set(QStringLiteral("年齢"), Module1::AgeInYears(*d, today));
            } else {
                unset(QStringLiteral("生年月日"), QStringLiteral("日付ではありません"));
            }
        }
        // Set even when empty, as an empty text.
        setText(QStringLiteral("郵便番号"), 10);
        // A non-empty column 11 fills all three address fields, with the prefecture defaulting
        // when no known name leads.
        if (keep && !cell(11).isEmpty()) {
            const Address a = SplitAddress(text(11), defaultPrefecture);
            set(QStringLiteral("都道府県"), a.prefecture);
            set(QStringLiteral("市町村"), a.city);
            set(QStringLiteral("番地"), a.street);
        }
        // col runs through 12 to 21 for text, 22 to 31 for numbers and 32 to 35 for the tail
        // fields.
        int col = 12;
        for (const QString& f : textFields())
            setText(f, col++);
        for (int i = 1; i <= 10; ++i, ++col) {
            const QString& f = valueFields()[i - 1];
            // An empty number cell stores 0, which numberCell writes back as empty.
            if (cell(col).isEmpty())
                set(f, 0.0);
            else if (const auto n = readNumber(cell(col)))
                set(f, *n);
            else
                unset(f, QStringLiteral("数値ではありません"));
        }
        for (const QString& f : tailFields())
            setText(f, col++);
        // A status word that nothing recognizes leaves the field unset and is not reported. The
        // mail refusal is true only for a cell of exactly "1".
        if (keep) {
            if (const auto status = StatusCode(captions, text(36)))
                set(QStringLiteral("状態"), *status);
        }
        set(QStringLiteral("メール送信拒否"), cell(37) == QLatin1String("1"));
        // Counts every record that passed the member-number check, whether or not it was handed
        // on.
        ++out.recordCount;
        if (take)
            take(rec);
    }
}

} // namespace

// Keeps the text and all its inputs, so that forEachRecord later reads the lines exactly as this
// first pass did.
ParsedCsv ParseAddressBookCsv(const QString& content, const CaptionRow& captions, const CategoryList& categories,
                              const QString& defaultPrefecture, const QDate& today)
{
    ParsedCsv out;
    out.text = content;
    out.captions = captions;
    out.categories = categories;
    out.defaultPrefecture = defaultPrefecture;
    out.today = today;
    // No take: this pass only counts and collects problems, and builds no values.
    scanCsv(out, &out, {});
    return out;
}

// Problems are not collected again here; the parse already holds them.
void ParsedCsv::forEachRecord(const std::function<void(const CsvRecord&)>& take) const { scanCsv(*this, nullptr, take); }

// Each text value is copied into characters of its own, so the records stay valid after the scan.
QList<CsvRecord> ParsedCsv::records() const
{
    QList<CsvRecord> all;
    forEachRecord([&](const CsvRecord& r) {
        // Kept beyond the call: texts get characters of their own.
        CsvRecord copy = r;
        for (auto& [field, value] : copy.fields)
            if (value.typeId() == QMetaType::QString)
                value = QString(value.toString().constData(), value.toString().size());
        all.append(copy);
    });
    return all;
}


namespace {
// Thrown from inside the forEachRecord callback to leave the scan at once.
struct ImportCancelled {};
} // namespace

// Inserts every parsed record in one transaction. The whole import is either committed or rolled
// back, except for cells and duplicate records that are left out and reported.
CsvImportResult ImportAddressBookCsv(const db::Database& book, const ParsedCsv& parsed, bool replace,
                                     const ui::ProgressStep& step)
{
    CsvImportResult result;
    // Problems from the parse come first; the import adds its own further down.
    result.skipped = parsed.skipped;
    result.unsetCells = parsed.unsetCells;
    result.brokenCells = parsed.brokenCells;
    try {
        // If the transaction cannot begin, the function returns before anything is touched.
        book.beginTrans();
    } catch (const db::Error& e) {
        result.error = QString::number(e.number()) + QStringLiteral("\n") + e.description();
        return result;
    }
    try {
        // The delete runs inside the transaction, so a rollback brings the old rows back.
        if (replace)
            book.execute(QStringLiteral("DELETE FROM \"%1\"").arg(db::schema::personTableName()));
        // Replacing loads into an emptied table: its indexes are built once at the end.
        db::Inserter rows(book, db::schema::personTableName(),
                          replace ? db::Inserter::Indexes::RebuiltAtFinish : db::Inserter::Indexes::Kept);
        // Field names are the same few strings in every record, mostly in the same order: each
        // is looked up once, by where its text is (texts alive at once at one place are equal).
        std::unordered_map<const QChar*, int> fieldOf;
        // For each position, the field name and index seen there in the previous record.
        std::vector<std::pair<const QChar*, int>> lastRecord;
        // Gets a field's index: first from the same position in the last record, then from the
        // map, and only the first time from the inserter.
        auto index = [&](qsizetype k, const QString& field) {
            if (size_t(k) < lastRecord.size() && lastRecord[size_t(k)].first == field.constData())
                return lastRecord[size_t(k)].second;
            auto it = fieldOf.find(field.constData());
            if (it == fieldOf.end())
                it = fieldOf.emplace(field.constData(), rows.field(field)).first;
            if (size_t(k) >= lastRecord.size())
                lastRecord.resize(size_t(k) + 1);
            lastRecord[size_t(k)] = {field.constData(), it->second};
            return it->second;
        };
        qint64 handled = 0;
        parsed.forEachRecord([&](const CsvRecord& rec) {
            for (qsizetype k = 0; k < rec.fields.size(); ++k) {
                const auto& [field, value] = rec.fields[k];
                try {
                    // Only these two error kinds become unset cells. Any other error leaves the
                    // callback and rolls back the whole import.
                    rows.setValue(index(k, field), value);
                } catch (const db::Error& e) {
                    // A value of the wrong kind, or a text longer than its field: the cell is left out.
                    if (e.number() != db::err::TypeMismatch && e.number() != db::err::FieldTooSmall)
                        throw;
                    result.unsetCells.append({rec.line, field + QStringLiteral(": ") + e.description()});
                }
            }
            try {
                // A member number already present skips only this record; any other insert error
                // rolls everything back.
                rows.insert();
                ++result.added;
            } catch (const db::Error& e) {
                if (e.number() != db::err::DuplicateKey)
                    throw;
                // The number is taken from the first field, which scanCsv always sets to the
                // member number.
                result.skipped.append({rec.line, QStringLiteral("登録番号 %1 は登録済みです").arg(rec.fields.first().second.toLongLong())});
            }
            // handled counts every record, duplicates included, so progress follows the file.
            if (step && !step(++handled))
                throw ImportCancelled{};
        });
        // Runs before the commit. With RebuiltAtFinish the indexes are built here, and a failure
        // here rolls back too.
        rows.finish();
        book.commitTrans();
        result.ok = true;
    } catch (const ImportCancelled&) {
        // A failed rollback is ignored. added is reset because nothing was kept.
        try {
            book.rollback();
        } catch (const db::Error&) {
        }
        result.added = 0;
        result.cancelled = true;
    } catch (const db::Error& e) {
        try {
            book.rollback();
        } catch (const db::Error&) {
        }
        result.added = 0;
        result.error = QString::number(e.number()) + QStringLiteral("\n") + e.description();
    }
    // Merges the parse problems and the import problems into line order. brokenCells are already
    // in line order from the scan.
    std::sort(result.unsetCells.begin(), result.unsetCells.end(),
              [](const CsvLineProblem& a, const CsvLineProblem& b) { return a.line < b.line; });
    std::sort(result.skipped.begin(), result.skipped.end(),
              [](const CsvLineProblem& a, const CsvLineProblem& b) { return a.line < b.line; });
    return result;
}

// Cancellation or failure reports that the address book is unchanged; otherwise the count added,
// followed by each list of problems.
QString ImportReport(const CsvImportResult& r)
{
    if (r.cancelled)
        return QStringLiteral("ＣＳＶファイルの読み込みを取り消しました。住所録は変更されていません。");
    if (!r.ok)
        return QStringLiteral("ＣＳＶファイルを読み込めませんでした。住所録は変更されていません。\n") + r.error;
    // Each list shows at most 20 items: 25 skipped lines give 20 lines and "ほか 5 件".
    constexpr int listed = 20;
    QString text = QStringLiteral("%1 件のデータを読み込みました。").arg(r.added);
    auto list = [&](const QString& heading, const QList<CsvLineProblem>& items) {
        if (items.isEmpty())
            return;
        // The heading's %1 gets the number of items in the list.
        text += QStringLiteral("\n\n") + heading.arg(items.size());
        for (int i = 0; i < items.size() && i < listed; ++i)
            text += QStringLiteral("\n　%1 行目：%2").arg(items[i].line).arg(items[i].reason);
        if (items.size() > listed)
            text += QStringLiteral("\n　ほか %1 件").arg(items.size() - listed);
    };
    list(QStringLiteral("読み込まなかった行：%1 件"), r.skipped);
    list(QStringLiteral("設定できなかった項目：%1 件"), r.unsetCells);
    list(QStringLiteral("シフトJISで読めない文字を含む項目：%1 件（「\uFFFD」として読み込みました）"), r.brokenCells);
    return text;
}

// Names the path, the line number from the check and the reason in one message.
QString NotShiftJisReport(const QString& path, const text::Cp932Check& check)
{
    QString why;
    switch (check.notCp932) {
    case text::NotCp932::Utf8ByteOrderMark:
        why = QStringLiteral("UTF-8 の BOM（バイトオーダーマーク）で始まっています");
        break;
    case text::NotCp932::Utf8:
        why = QStringLiteral("UTF-8 の文字があります");
        break;
    case text::NotCp932::Unreadable:
    // No gets the same wording as Unreadable.
    case text::NotCp932::No:
        why = QStringLiteral("シフトJISの文字にならないバイトがあります");
        break;
    }
    return QStringLiteral("ＣＳＶファイルを読み込めません。\n%1\nこのファイルはシフトJIS（Shift_JIS）で書かれていません。"
                          "シフトJISで保存したファイルを指定してください。\n　%2 行目：%3")
        .arg(path, QString::number(check.line), why);  // in one go: a path may hold "%2"
}

} // namespace records
