#pragma once

#include <QString>

class QWidget;

namespace db {
class Dataset;
}

// The rules every data form shares: the edit-mode prompts, the required-field check, the save
// question and the record-count text of the status bar.
namespace formrules {

bool isEditing(const db::Dataset *dataset);

// The text a user sees in an edit, memo or combo box.
QString controlText(const QWidget *control);

// When the control is empty: beep, show "項目名 " + label + " が未入力です。登録には必要な項目です、必ず
// ご記入ください。", focus the control and return false. The label is the caption of the field's label.
bool requireFilled(QWidget *control, const QString &label);
// The same for a control whose text the form reads itself (a masked edit's stored text).
bool requireFilled(QWidget *control, const QString &label, const QString &text);

enum class SaveAnswer { Save, Discard, Stay };
// Asks "データを保存しますか？" with Yes, No and Cancel.
SaveAnswer askSave();

} // namespace formrules
