/*
 * Builds a small modal input dialog whose layout methods set the title, the label and which of two
 * stacked lines is shown, then checks the input on OK. The last-day line and the condition group
 * share one grid cell; updateLines shows at most one of them, and the fixed-size layout resizes
 * the dialog to what is visible. After exec() the caller reads the edits and the radio choice.
 */
#include "filterform.h"

#include "messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kAddInterestItem = QStringLiteral("情報項目の追加");
const QString kRenameInterestItem = QStringLiteral("情報項目の変更");
const QString kEightCharacters = QStringLiteral("文字数は８字以内にしてください。");

} // namespace

FilterForm::FilterForm(QWidget *parent)
    : QDialog(parent)
    , m_label(new QLabel(this))
    , m_text(new QLineEdit(this))
    , m_lastDayLabel(new QLabel(QStringLiteral("終日を記入して下さい."), this))
    , m_lastDay(new QLineEdit(this))
    , m_group(new QGroupBox(QStringLiteral(" 条件 "), this))
    , m_exact(new QRadioButton(QStringLiteral("完全一致(&E)"), m_group))
    , m_fuzzy(new QRadioButton(QStringLiteral("あいまい(&P)"), m_group))
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(QStringLiteral("項目ﾌｨﾙﾀ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_text->setObjectName(QStringLiteral("Edit1"));
    m_text->setMinimumWidth(240);
    m_lastDayLabel->setObjectName(QStringLiteral("Label2"));
    m_lastDay->setObjectName(QStringLiteral("Edit2"));
    m_group->setObjectName(QStringLiteral("GroupBox1"));
    m_exact->setObjectName(QStringLiteral("RadioButton1"));
    m_fuzzy->setObjectName(QStringLiteral("RadioButton2"));
    // Fuzzy is the default choice; only setFuzzyEnabled(false) forces exact.
    m_fuzzy->setChecked(true);
    auto *groupLayout = new QHBoxLayout(m_group);
    groupLayout->addWidget(m_exact);
    groupLayout->addWidget(m_fuzzy);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without auto-default, Enter in an edit triggers OK, which runs the input checks in accept().
    cancelButton->setAutoDefault(false);

    // The last-day line and the condition group share the place under the first edit.
    auto *lastDayLine = new QWidget(this);
    lastDayLine->setObjectName(QStringLiteral("LastDayLine"));
    auto *lastDayLayout = new QVBoxLayout(lastDayLine);
    lastDayLayout->setContentsMargins(0, 0, 0, 0);
    lastDayLayout->addWidget(m_lastDayLabel);
    lastDayLayout->addWidget(m_lastDay);

    auto *fields = new QGridLayout;
    fields->addWidget(m_label, 0, 0);
    fields->addWidget(m_text, 1, 0);
    fields->addWidget(lastDayLine, 2, 0);
    fields->addWidget(m_group, 2, 0);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    // The dialog resizes itself whenever a line is hidden or shown, so switching layouts needs no
    // manual resize.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &FilterForm::accept);
    connect(cancelButton, &QPushButton::clicked, this, &FilterForm::reject);
    // Applies the initial flags: condition group shown, last-day line hidden.
    updateLines();
}

void FilterForm::useFieldFilter(const QString &columnTitle, bool textField)
{
    setWindowTitle(QStringLiteral("項目ﾌｨﾙﾀ"));
    setLabel(columnTitle + QStringLiteral(" に対するﾌｨﾙﾀの条件"));
    setConditionVisible(true);
    setLastDayVisible(false);
    // A non-text column disables fuzzy and selects exact, so fuzzy() reports false for it.
    setFuzzyEnabled(textField);
}

void FilterForm::useAddInterestItem()
{
    setWindowTitle(kAddInterestItem);
    setLabel(kEightCharacters);
    // The add and rename layouts only hide the group and leave the radio buttons and their
    // captions as they were.
    setConditionVisible(false);
    setLastDayVisible(false);
}

void FilterForm::useRenameInterestItem()
{
    setWindowTitle(kRenameInterestItem);
    setLabel(kEightCharacters);
    setConditionVisible(false);
    setLastDayVisible(false);
}

void FilterForm::useYearsOrMonths(const QString &message)
{
    setWindowTitle(message);
    setLabel(QStringLiteral("注意：半角数字で入力して下さい."));
    setConditionVisible(true);
    setLastDayVisible(false);
    // Only the captions change, so fuzzy() true here means months and false means years.
    setConditionCaptions(QStringLiteral("何年目(&E)"), QStringLiteral("何ヶ月(&P)"));
}

void FilterForm::useText(const QString &message)
{
    setWindowTitle(message);
    setLabel(QStringLiteral("全角・半角に気を付けて入力して下さい."));
    setConditionVisible(true);
    setLastDayVisible(false);
}

void FilterForm::usePeriod(const QString &message)
{
    setWindowTitle(message);
    setLabel(QStringLiteral("「期間設定」初日を記入して下さい. 注意：半角入力"));
    setConditionVisible(false);
    // Hiding the group is what lets the last-day line show, because updateLines gives the group
    // priority.
    setLastDayVisible(true);
}

void FilterForm::setLabel(const QString &text)
{
    m_label->setText(text);
}

void FilterForm::setConditionVisible(bool visible)
{
    m_conditionVisible = visible;
    updateLines();
}

void FilterForm::setLastDayVisible(bool visible)
{
    m_lastDayVisible = visible;
    updateLines();
}

void FilterForm::setConditionCaptions(const QString &exact, const QString &fuzzy)
{
    m_exact->setText(exact);
    m_fuzzy->setText(fuzzy);
}

void FilterForm::setFuzzyEnabled(bool enabled)
{
    m_fuzzy->setEnabled(enabled);
    if (!enabled)
        m_exact->setChecked(true);
}

void FilterForm::updateLines()
{
    m_group->setVisible(m_conditionVisible);
    // The group covers the last-day line while it is shown.
    findChild<QWidget *>(QStringLiteral("LastDayLine"))->setVisible(m_lastDayVisible && !m_conditionVisible);
}

QString FilterForm::text() const
{
    return m_text->text();
}

QString FilterForm::lastDay() const
{
    return m_lastDay->text();
}

bool FilterForm::fuzzy() const
{
    return m_fuzzy->isChecked();
}

void FilterForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing clears the first edit, so text set before exec() is lost; the last-day edit
    // keeps its text.
    m_text->clear();
    m_text->setFocus();
}

bool FilterForm::checkInput()
{
    // The add layout is recognised by its window title and reports an empty name as information;
    // every other layout gets the warning below.
    if (windowTitle() == kAddInterestItem && m_text->text().isEmpty()) {
        msg::show(msg::Kind::Information, QStringLiteral("未入力です"), msg::Buttons::Ok);
        m_text->setFocus();
        return false;
    }
    QLineEdit *empty = nullptr;
    if (m_text->text().isEmpty())
        empty = m_text;
    else if (!m_conditionVisible && m_lastDay->isVisibleTo(this) && m_lastDay->text().isEmpty())
        empty = m_lastDay;
    if (empty) {
        msg::show(msg::Kind::Warning, QStringLiteral("入力項目が未入力です."), msg::Buttons::Ok);
        empty->setFocus();
        return false;
    }
    return true;
}

void FilterForm::accept()
{
    // Failed checks leave the dialog open, so exec() returns only after valid input or a
    // rejection.
    if (checkInput())
        QDialog::accept();
}
