/*
 * Shows and changes the customer's stored picture in the IDImage table through widgets bound to
 * its PATH and Image fields. Both a drop and a file handed over by the caller go through
 * FormDropFiles. It decodes the file first and only then puts the table into edit or insert state
 * and posts both fields, so an unreadable file leaves the record untouched. The erase button
 * cancels any pending change before deleting, and the window's placement is restored on
 * construction and saved on destruction under one ini section.
 */
#include "imageform.h"
#include "ui_imageform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "filedrop.h"
#include "focusmanager.h"
#include "messages.h"
#include "picturecodec.h"
#include "windowplacement.h"

#include "field.h"
#include "table.h"

#include <QDir>

namespace {
const QString kSection = QStringLiteral("ImageForm");
}

ImageForm::ImageForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ImageForm>())
    , m_module(module)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->PathDBEdit->setDataSource(module.IDImageDataSource());
    ui->PathDBEdit->setDataField(QStringLiteral("PATH"));
    ui->DBImage1->setDataSource(module.IDImageDataSource());
    ui->DBImage1->setDataField(QStringLiteral("Image"));
    ui->DBImage1->setStretch(false);
    FocusManager::skip(ui->DBImage1);
    ui->PathDBEdit->setAcceptDrops(false); // a file dropped on the path is a picture too

    m_drop = new FileDropTarget(this);
    connect(m_drop, &FileDropTarget::filesDropped, this, [this](const QStringList &files) { FormDropFiles(files); });
    connect(ui->FitCheckBox, &QCheckBox::toggled, this, guarded([this] { FitCheckBoxClick(); }));
    connect(ui->EraseButton, &QPushButton::clicked, this, guarded([this] { EraseButtonClick(); }));
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);

    IniPlacement(kSection).restore(this);
}

ImageForm::~ImageForm()
{
    runGuarded([this] { IniPlacement(kSection).save(this); });
}

void ImageForm::setCustomerName(const QString &name)
{
    ui->ImageText->setText(name);
}

void ImageForm::takeFiles(const QStringList &files)
{
    FormDropFiles(files);
}

void ImageForm::FormDropFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    runGuarded([&] {
        db::Table *pictures = m_module.IDImageTable();
        const QString path = files.first();
        QByteArray stored;
        QString reason;
        {
            // The busy cursor lives only in this inner block around the decoding, so it is gone
            // before the warning box can appear.
            msg::BusyCursor busy;
            stored = picture::graphicFromFile(path, picture::kMaxSide, &reason);
        }
        if (stored.isEmpty()) {
            // The stored picture and its path stay as they were.
            msg::beep();
            msg::warning(QStringLiteral("画像として読み込めないファイルです。\n%1\n%2")
                             .arg(QDir::toNativeSeparators(path), reason));
            return;
        }
        // Decoding has succeeded by here; only now is the record opened for change, so a refused
        // file never leaves the table in edit state.
        msg::BusyCursor busy;
        if (!pictures->isEditing()) {
            // After an erase the customer has no record left: the picture gets a new one.
            if (pictures->isEmpty())
                pictures->append();
            else
                pictures->edit();
        }
        // The path is stored with the platform's separators, the same form the warning message
        // shows.
        pictures->fieldByName(QStringLiteral("PATH"))->setAsString(QDir::toNativeSeparators(path));
        pictures->fieldByName(QStringLiteral("Image"))->setAsBytes(stored);
        pictures->post();
    });
}

void ImageForm::FitCheckBoxClick()
{
    ui->DBImage1->setStretch(ui->FitCheckBox->isChecked());
}

void ImageForm::EraseButtonClick()
{
    msg::beep(msg::Beep::Error);
    // Any answer but Yes keeps the record as it is.
    if (msg::show(msg::Kind::Warning, QStringLiteral("表示しているレコードを削除します、よろしいでしょうか。"), msg::Buttons::YesNo)
        != msg::Answer::Yes)
        return;
    msg::beep(msg::Beep::Information);
    msg::info(QStringLiteral("レコードを削除します。"));
    db::Table *pictures = m_module.IDImageTable();
    if (pictures->state() == db::DatasetState::Insert) {
        pictures->cancel(); // a record only being appended: nothing stored to delete
        return;
    }
    // Unposted changes to a stored record are cancelled first, so the delete acts on the record as
    // stored; with no record at all nothing is deleted.
    if (pictures->isEditing())
        pictures->cancel();
    if (!pictures->isEmpty())
        pictures->deleteRecord();
}
