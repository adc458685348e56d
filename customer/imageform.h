#pragma once

#include <QDialog>

#include <memory>

class BikeModule;
class FileDropTarget;

namespace Ui {
class ImageForm;
}

// The customer's picture "画像ﾃﾞｰﾀ" over IDImage.db (IDImageTable, which the caller has opened and put
// on the customer's record in edit or insert state). An image file dropped anywhere on the window
// becomes the picture: JPEG decoded with libjpeg, PNG and other formats through Qt, scaled down to at
// most 2,048 pixels on the longer side and stored as a bitmap with its file's path; a file that is not a
// readable image is refused with a message and changes nothing. "サイズを合わせる" fits the picture to the
// box, "消去(&M)" deletes the record after a question, "閉じる(&C)" closes; the caller then closes the
// table, which drops a record that was only appended.
class ImageForm : public QDialog {
    Q_OBJECT
public:
    explicit ImageForm(BikeModule &module, QWidget *parent = nullptr);
    ~ImageForm() override;

    // The customer's name in ImageText.
    void setCustomerName(const QString &name);

    // Takes the first of the files as the new picture, as a drop does.
    void takeFiles(const QStringList &files);

private:
    void FormDropFiles(const QStringList &files);
    void FitCheckBoxClick();
    void EraseButtonClick();

    std::unique_ptr<Ui::ImageForm> ui;
    BikeModule &m_module;
    FileDropTarget *m_drop;
};
