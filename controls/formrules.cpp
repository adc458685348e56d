/*
 * Helpers shared by data forms: an edit-state test that accepts a null dataset, the visible text
 * of a line edit, combo box or plain-text memo, a required-field check that beeps, shows a message
 * and refocuses the control, and a Yes/No/Cancel save question mapped onto SaveAnswer.
 */
#include "formrules.h"

#include "messages.h"

#include "dataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace formrules {

bool isEditing(const db::Dataset *dataset)
{
    return dataset && dataset->isEditing();
}

QString controlText(const QWidget *control)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(control))
        return line->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    // Any other widget type gives an empty text, so the one-argument requireFilled treats it as
    // unfilled.
    return {};
}

bool requireFilled(QWidget *control, const QString &label)
{
    return requireFilled(control, label, controlText(control));
}

bool requireFilled(QWidget *control, const QString &label, const QString &text)
{
    if (!text.isEmpty())
        return true;
    msg::beep();
    msg::info(QStringLiteral("項目名 ") + label + QStringLiteral(" が未入力です。登録には必要な項目です、必ずご記入ください。"));
    // The focus returns to the empty control after the message is shown, so the user lands on the
    // field that still has to be filled.
    control->setFocus(Qt::OtherFocusReason);
    return false;
}

SaveAnswer askSave()
{
    switch (msg::show(msg::Kind::Confirmation, QStringLiteral("データを保存しますか？"), msg::Buttons::YesNoCancel)) {
    case msg::Answer::Yes:
        return SaveAnswer::Save;
    case msg::Answer::No:
        return SaveAnswer::Discard;
    // Any answer other than Yes or No, Cancel included, maps to Stay.
    default:
        return SaveAnswer::Stay;
    }
}

} // namespace formrules
