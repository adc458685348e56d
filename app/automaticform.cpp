#include "automaticform.h"
#include "ui_automaticform.h"

#include "automatic.h"
#include "commandguard.h"
#include "nextrundate.h"
#include "registry.h"

namespace {

// The texts of the period lists and their days.
const struct {
    const char *text;
    int days;
} kListPeriods[] = {{"１週間", 7}, {"２週間", 14}, {"１ヶ月", 30}},
  kRemovalPeriods[] = {{"１ヶ月", 30}, {"３ヶ月", 90}, {"６ヶ月", 180}};

} // namespace

AutomaticForm::AutomaticForm(const QDate &today, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AutomaticForm>())
    , m_today(today)
{
    ui->setupUi(this);
    m_rows[0] = {ui->SyakenCheckBox, ui->SyakenComboBox, ui->SyakenDateEdit, QStringLiteral("SyakenBoolean"),
                 QStringLiteral("SyakenKikan"), QStringLiteral("SyakenKousin"), false};
    m_rows[1] = {ui->HokenCheckBox, ui->HokenComboBox, ui->HokenDateEdit, QStringLiteral("HokenBoolean"),
                 QStringLiteral("HokenKikan"), QStringLiteral("HokenKousin"), false};
    m_rows[2] = {ui->HokenDelCheckBox, ui->HokenDelComboBox, ui->HokenDelDateEdit, QStringLiteral("HokenDelBoolean"),
                 QStringLiteral("HokenDelKikan"), QStringLiteral("HokenDelKousin"), true};
    for (Row &row : m_rows) {
        runGuarded([&] { readRow(row); });
        // Only what the user does enables OK: a click on a box (its list follows it) or a chosen period.
        connect(row.check, &QCheckBox::clicked, this, [this, &row](bool ticked) {
            row.period->setEnabled(ticked);
            ui->OKButton->setEnabled(true);
        });
        connect(row.period, &QComboBox::activated, this, [this] { ui->OKButton->setEnabled(true); });
    }
    connect(ui->OKButton, &QPushButton::clicked, this, guarded([this] { OKButtonClick(); }));
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

AutomaticForm::~AutomaticForm() = default;

void AutomaticForm::readRow(Row &row)
{
    const Registry registry;
    const QString section = AutomaticProcessing::section();
    row.wasOn = registry.readBool(section, row.switchName, true);
    row.check->setChecked(row.wasOn);
    if (!row.wasOn)
        return;
    row.date->setText(registry.readString(section, row.dateName));
    const int stored = registry.readInteger(section, row.daysName, row.removal ? 90 : 30);
    row.storedDays = row.removal ? AutomaticProcessing::removalDays(stored) : AutomaticProcessing::listDays(stored);
    const auto &periods = row.removal ? kRemovalPeriods : kListPeriods;
    for (int i = 0; i < 3; ++i) {
        if (periods[i].days == row.storedDays)
            row.period->setCurrentIndex(i);
    }
    row.period->setEnabled(true);
}

void AutomaticForm::OKButtonClick()
{
    const Registry stored;
    const QString section = AutomaticProcessing::section();
    QList<std::pair<QString, QString>> values;
    for (const Row &row : m_rows) {
        if (!row.check->isChecked()) {
            values.append({row.switchName, QStringLiteral("0")});
            continue;
        }
        const auto &periods = row.removal ? kRemovalPeriods : kListPeriods;
        int days = row.removal ? 90 : 30;
        for (int i = 0; i < 3; ++i) {
            if (row.period->currentText() == QString::fromUtf8(periods[i].text))
                days = periods[i].days;
        }
        values.append({row.switchName, QStringLiteral("1")});
        values.append({row.daysName, QString::number(days)});
        // A job that stays on with its period keeps its pending run date, so that a list not yet
        // processed is not skipped; a job switched on or given a new period starts from today.
        const QDate pending = stored.readDate(section, row.dateName, {});
        if (row.wasOn && days == row.storedDays && pending.isValid())
            continue;
        const QDate next = row.removal ? m_today.addDays(days) : nextRunDate(days, m_today, m_today);
        values.append({row.dateName, next.toString(QStringLiteral("yyyy/MM/dd"))});
    }
    Registry registry;
    registry.writeStrings(section, values); // all or nothing; a failure keeps the window open
    accept();
}
