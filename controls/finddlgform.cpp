/*
 * Builds the search dialog: an editable combo of column titles, a value edit and exact or partial
 * match. Titles come from a grid or from caller lists and are put into the combo each time the
 * dialog is shown. The find button resolves the chosen or typed title to a column index, fills the
 * result and accepts. Every find and every cancel also copies the result into one program-wide
 * record that lastFind() returns.
 */
#include "finddlgform.h"

#include "commandguard.h"
#include "dbgrid.h"
#include "help.h"
#include "messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 72;

TFindData &sharedFind()
{
    // One record shared by every instance; the last dialog to close, by find or by cancel,
    // overwrites it.
    static TFindData data;
    return data;
}

} // namespace

FindDlgForm::FindDlgForm(QWidget *parent)
    : QDialog(parent)
    , m_titleBox(new QComboBox(this))
    , m_valueEdit(new QLineEdit(this))
    , m_exact(new QRadioButton(QStringLiteral("完全一致(&E)"), this))
    , m_partial(new QRadioButton(QStringLiteral("あいまい検索(&P)"), this))
{
    setObjectName(QStringLiteral("FindDlgForm"));
    setWindowTitle(QStringLiteral("検索"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_titleBox->setObjectName(QStringLiteral("ComboBox1"));
    m_titleBox->setEditable(true);
    m_titleBox->setInsertPolicy(QComboBox::NoInsert);
    m_titleBox->setMinimumWidth(180);
    m_valueEdit->setObjectName(QStringLiteral("Edit1"));
    m_exact->setObjectName(QStringLiteral("RadioButton1"));
    m_partial->setObjectName(QStringLiteral("RadioButton2"));
    m_partial->setChecked(true);

    auto *titleLabel = new QLabel(QStringLiteral("項目名(&F)："), this);
    titleLabel->setBuddy(m_titleBox);
    auto *valueLabel = new QLabel(QStringLiteral("検索する値(&V)："), this);
    valueLabel->setBuddy(m_valueEdit);

    auto *group = new QGroupBox(QStringLiteral(" 条件 "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_exact);
    groupLayout->addWidget(m_partial);

    auto *findButton = new QPushButton(QStringLiteral("検索(&K)"), this);
    findButton->setObjectName(QStringLiteral("FindButton"));
    findButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *helpButton = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    helpButton->setObjectName(QStringLiteral("HelpButton"));
    // With auto-default off on all three buttons, Enter goes to the find button that is made
    // default below.
    for (QPushButton *button : {findButton, cancelButton, helpButton})
        button->setAutoDefault(false);
    findButton->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(titleLabel, 0, 0);
    fields->addWidget(m_titleBox, 0, 1);
    fields->addWidget(valueLabel, 1, 0);
    fields->addWidget(m_valueEdit, 1, 1);
    fields->addWidget(group, 2, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(helpButton);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(findButton, &QPushButton::clicked, this, guarded([this] { FindButtonClick(); }));
    connect(cancelButton, &QPushButton::clicked, this, &FindDlgForm::reject);
    connect(helpButton, &QPushButton::clicked, this, guarded([] { help::showContext(kHelpContext); }));
}

const TFindData &FindDlgForm::lastFind()
{
    return sharedFind();
}

void FindDlgForm::setGrid(DBGrid *grid, const QString &columnTitle)
{
    QStringList titles, fieldNames;
    if (grid) {
        for (const DBGridColumn &column : grid->columns()) {
            // An untitled column is offered under its field name, so both lists stay the same
            // length and a title's index is its column's index.
            titles.append(column.title.isEmpty() ? column.fieldName : column.title);
            fieldNames.append(column.fieldName);
        }
    }
    setColumns(titles, fieldNames, columnTitle);
}

void FindDlgForm::setColumns(const QStringList &titles, const QStringList &fieldNames, const QString &columnTitle)
{
    m_titles = titles;
    m_fieldNames = fieldNames;
    m_preselected = columnTitle;
    // A hidden dialog gets the titles in showEvent instead.
    if (isVisible())
        fillTitles();
}

void FindDlgForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Clears the previous use's answer, so a cancel or a failed check leaves a record with done
    // false.
    m_result = {};
    fillTitles();
    m_valueEdit->setFocus();
}

void FindDlgForm::fillTitles()
{
    m_titleBox->clear();
    m_titleBox->addItems(m_titles);
    // A preselected title that is not in the list gives index -1 and no chosen item; setEditText
    // still shows it, and chosenColumn then returns -1 for it.
    m_titleBox->setCurrentIndex(int(m_titles.indexOf(m_preselected)));
    m_titleBox->setEditText(m_preselected);
}

int FindDlgForm::chosenColumn() const
{
    const QString text = m_titleBox->currentText();
    const int current = m_titleBox->currentIndex();
    // The current index wins when its title matches the text, which picks the right column among
    // duplicate titles: with two columns of the same title and the second one chosen, this returns
    // 1 where indexOf would return 0.
    if (current >= 0 && current < m_titles.size() && m_titles.at(current) == text)
        return current;
    return int(m_titles.indexOf(text));
}

void FindDlgForm::FindButtonClick()
{
    if (m_valueEdit->text().isEmpty()) {
        msg::show(msg::Kind::Confirmation,
                  QStringLiteral("[検索する値] 項目に文字列がありません。値を入力してから検索してください。"),
                  msg::Buttons::Ok);
        m_valueEdit->setFocus();
        return;
    }
    const int column = chosenColumn();
    if (column < 0) {
        // A typed title that names no column has nothing to search in.
        msg::warning(QStringLiteral("「%1」という項目はありません。項目名は一覧から選んでください。")
                         .arg(m_titleBox->currentText()));
        m_titleBox->setFocus();
        return;
    }
    m_result.columnIndex = column;
    // value() gives an empty field name when the caller passed fewer field names than titles.
    m_result.fieldName = m_fieldNames.value(column);
    m_result.value = m_valueEdit->text();
    m_result.matchKind = m_partial->isChecked() ? 1 : 0;
    m_result.done = true;
    sharedFind() = m_result;
    accept();
}

void FindDlgForm::reject()
{
    // Only done changes; after showEvent's reset the other fields hold their defaults, so
    // lastFind() then reports columnIndex -1.
    m_result.done = false;
    sharedFind() = m_result;
    QDialog::reject();
}
