/*
 * Turns engine error numbers into the descriptions users read, and builds Error objects whose
 * description adds any caller detail and whose what() text leads with the number.
 */
#include "platform/db/Error.h"

namespace db {

QString describe(int number)
{
    switch (number) {
    case err::NoCurrentRecord: return QStringLiteral("カレント レコードがありません。");
    case err::DuplicateKey:
        return QStringLiteral("インデックス、主キー、またはリレーションシップで重複する値が生成されるため、"
                              "テーブルを変更できませんでした。");
    case err::FileNotFound: return QStringLiteral("ファイルが見つかりません。");
    case err::ReadOnly: return QStringLiteral("更新できません。データベースまたはオブジェクトは読み取り専用です。");
    case err::NotInEditMode: return QStringLiteral("AddNew または Edit を実行せずに Update または値の設定を行いました。");
    case err::NotADatabase:
        return QStringLiteral("データベースの形式が認識できません。ファイルが壊れているか、データベースではありません。");
    case err::NeedsWritableFolder:
        return QStringLiteral("途中で止まった更新を元に戻せないため、データベースを開けません。"
                              "書き込みのできるフォルダーにデータベースを置いてください。");
    case err::NoPermission:
        return QStringLiteral("ファイルを開けません。ファイルを読み取る権限がありません。");
    case err::ObjectNotFound: return QStringLiteral("入力テーブルまたはクエリが見つかりません。");
    case err::InvalidBookmark: return QStringLiteral("ブックマークが正しくありません。");
    case err::FieldTooSmall:
        return QStringLiteral("フィールドが小さすぎるため、入力しようとしたデータを格納できません。"
                              "入力するデータの量を減らしてください。");
    case err::FieldNotUpdatable: return QStringLiteral("フィールドを更新できません。");
    case err::RecordDeleted: return QStringLiteral("レコードは削除されています。");
    case err::Locked: return QStringLiteral("ほかのユーザーがロックしているため、更新できません。");
    case err::ItemNotFound: return QStringLiteral("コレクションに項目が見つかりません。");
    case err::TypeMismatch: return QStringLiteral("データ型の変換エラーです。");
    case err::NotInTransaction: return QStringLiteral("トランザクションを開始せずにコミットまたはロールバックを行いました。");
    case err::InvalidArgument: return QStringLiteral("引数が正しくありません。");
    case err::InvalidOperation: return QStringLiteral("この操作は実行できません。");
    case err::ObjectClosed: return QStringLiteral("オブジェクトは閉じられているか、設定されていません。");
    // Any number without a case of its own, err::Other (3000) among them, gets this general text,
    // so every number still has a description.
    default: return QStringLiteral("データベース エラーです。");
    }
}

Error::Error(int number, QString detail) : number_(number)
{
    description_ = describe(number);
    // Detail is added in parentheses only when non-empty; for example, Error(3265, "Name") reads
    // as the 3265 text followed by " (Name)".
    if (!detail.isEmpty())
        description_ += QStringLiteral(" (") + detail + QLatin1Char(')');
    // Built once and kept as a member, so the pointer what() returns lives as long as the Error;
    // for the 3265 example it reads "3265: " followed by the description.
    what_ = QString::number(number).toStdString() + ": " + description_.toStdString();
}

} // namespace db
