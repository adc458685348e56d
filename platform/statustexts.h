#pragma once

#include <QString>

// The texts of the data forms' status bar, shared by the record rules and the forms:
// panel 0 hints and prompts, panel 1 "編集" while a record is edited, panel 2 the count or position.
namespace statustexts {

inline QString editing()
{
    return QStringLiteral("編集");
}

// Panel 0 when a key is typed outside edit mode.
inline QString notEditingPrompt()
{
    return QStringLiteral("編集モードではありません，編集モードにするには Ｆ９を押してください");
}

// Panel 0 after F9 started editing.
inline QString endEditPrompt()
{
    return QStringLiteral("編集モード終了するには Ｆ９を押してください");
}

// "12ﾚｺｰﾄﾞ"
inline QString count(qint64 count)
{
    return QString::number(count) + QStringLiteral("ﾚｺｰﾄﾞ");
}

// "12ﾚｺｰﾄﾞ中,第 3ﾚｺｰﾄﾞ"
inline QString position(qint64 count, qint64 recNo)
{
    return QString::number(count) + QStringLiteral("ﾚｺｰﾄﾞ中,第 ") + QString::number(recNo) + QStringLiteral("ﾚｺｰﾄﾞ");
}

inline QString inserted()
{
    return QStringLiteral("新しいﾚｺｰﾄﾞを挿入しました");
}

} // namespace statustexts
