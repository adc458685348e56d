#pragma once

#include <QString>

class QWidget;

namespace db {
class Dataset;
}

// The rules every data form shares: the edit-mode prompts, the required-field check, the save
// question and the record-count text of the status bar.
namespace formrules {

// Panel 1 while the current record is being edited.
QString editingText();             // "編集"
// Panel 0 when a key is typed outside edit mode.
QString notEditingPrompt();        // "編集モードではありません，編集モードにするには Ｆ９を押してください"
// Panel 0 after F9 started editing.
QString endEditPrompt();           // "編集モード終了するには Ｆ９を押してください"
// Panel 2: the count followed by "ﾚｺｰﾄﾞ".
QString recordCountText(int count);

bool isEditing(const db::Dataset *dataset);

// The text a user sees in an edit, memo or combo box.
QString controlText(const QWidget *control);

// When the control is empty: beep, show "項目名 " + label + " が未入力です。登録には必要な項目です、必ず
// ご記入ください。", focus the control and return false. The label is the caption of the field's label.
bool requireFilled(QWidget *control, const QString &label);

enum class SaveAnswer { Save, Discard, Stay };
// Asks "データを保存しますか？" with Yes, No and Cancel.
SaveAnswer askSave();

} // namespace formrules
