/*
 * Holds the received-mail list's lines and builds each one only when it is first asked for. fill()
 * resets the row count and the line builder, line() builds a row once and caches it, and rebuild()
 * drops one row's cache so it is built again. The vectors are mutable so that the const data() and
 * line() can fill them.
 */
#include "mail/MailWindowModels.h"

namespace mail {

void ReceivedMailListModel::fill(int count, LineOf lineOf)
{
    beginResetModel();
    count_ = std::max(0, count);
    lineOf_ = std::move(lineOf);
    lines_.assign(size_t(count_), QString());
    built_.assign(size_t(count_), false);
    endResetModel();
}

int ReceivedMailListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant ReceivedMailListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_)
        return {};
    return line(index.row());
}

QString ReceivedMailListModel::line(int row) const
{
    if (row < 0 || row >= count_)
        return {};
    if (!built_[size_t(row)]) {
        // With no builder set, a row shows as an empty line.
        lines_[size_t(row)] = lineOf_ ? lineOf_(row) : QString();
        built_[size_t(row)] = true;
    }
    return lines_[size_t(row)];
}

void ReceivedMailListModel::rebuild(int row)
{
    // A row that was never built needs no signal, because it will be built fresh when first
    // wanted.
    if (row < 0 || row >= count_ || !built_[size_t(row)])
        return;
    built_[size_t(row)] = false;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

QStringList ReceivedMailListModel::lines() const
{
    QStringList all;
    all.reserve(count_);
    for (int i = 0; i < count_; ++i)
        all << line(i);
    return all;
}

} // namespace mail
