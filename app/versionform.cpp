#include "versionform.h"
#include "ui_versionform.h"

#include "errors.h"
#include "home.h"
#include "versioninfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QStyle>

// The program file reports this build's version in the version window.
BIKE_VERSION_RESOURCE();

VersionForm::VersionForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::VersionForm>())
{
    ui->setupUi(this);
    // Where the shop's data and settings live, for the question "where is my data".
    ui->HomeFolderLabel->setText(QDir::toNativeSeparators(home::folder()));
    setFixedSize(sizeHint());
    ui->ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

VersionForm::~VersionForm() = default;

void VersionForm::showModal(QWidget *parent)
{
    try {
        VersionForm form(parent);
        form.exec();
    } catch (const std::bad_alloc &) {
        throw AppError(QStringLiteral("フォームが開きません."));
    }
}

void VersionForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void VersionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void VersionForm::FormActivate()
{
    // The program file's own version; a file without our version mark reads as four zeros.
    ui->FileVersionLabel->setText(versioninfo::ofFile(QCoreApplication::applicationFilePath()).text());
}
