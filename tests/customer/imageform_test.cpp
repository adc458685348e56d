/*
 * Tests the picture form that stores one picture per customer in IDIMAGE, together with the
 * picture codec behind it. testPicture draws a three-colour image and colours() samples three
 * points, so a flipped, mirrored or colour-swapped result gives a different three-letter string.
 * open() prepares the tables the way the customer card's command does and then builds the form,
 * and pictures come in through simulated drag and drop or through takeFiles. Stored fields are
 * checked through their header type and BMP signature, and the codec tests decode three stored
 * layouts and check how large photos are scaled.
 */
#include "bikemodule.h"
#include "datatest.h"
#include "dbcontrols.h"
#include "imageform.h"
#include "picturecodec.h"

#include "database.h"
#include "field.h"
#include "table.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QtEndian>

namespace {

// A picture whose top half is red and bottom half blue, with a green square at the top left: a stored
// bitmap upside down, mirrored or with its colours swapped shows as different.
QImage testPicture(int width, int height)
{
    // RGB32 has no alpha, so a decoded image converted to RGB32 can be compared with it exactly.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width, height / 2, Qt::red);
    // height - height / 2 covers odd heights: for height 7, red fills rows 0 to 2 and blue rows 3
    // to 6.
    p.fillRect(0, height / 2, width, height - height / 2, Qt::blue);
    // For widths below 4 the square is zero wide, so very narrow pictures have no green.
    p.fillRect(0, 0, width / 4, height / 4, Qt::green);
    return image;
}

// The colour at a point, as a letter: r, g, b, or ? for anything else (JPEG shifts colours slightly).
char colourAt(const QImage &image, double x, double y)
{
    // Fractions map onto pixel indices 0 to size-1; for width 40 and x 0.05 that is int(1.95) = 1.
    const QColor c = image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
        return 'r';
    if (c.green() > 200 && c.red() < 60 && c.blue() < 60)
        return 'g';
    if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
        return 'b';
    return '?';
}

std::string colours(const QImage &image)
{
    // The points fall in the green square, the red top right and the blue bottom, giving "grb";
    // upside down gives "bbr", mirrored "rgb", and red and blue swapped "gbr".
    return {colourAt(image, 0.05, 0.05), colourAt(image, 0.9, 0.1), colourAt(image, 0.5, 0.9)};
}

quint16 headerType(const QByteArray &stored)
{
    // Reads the little-endian 16-bit type at bytes 2 to 3 of the 8-byte header; a field shorter
    // than the header gives 0.
    return stored.size() >= 8 ? qFromLittleEndian<quint16>(stored.constData() + 2) : 0;
}

class ImageFormTest : public DataTest {
protected:
    ImageFormTest()
    {
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (40000, '四万'), (7232, '七千')"));
        customers()->refresh();
    }
    ~ImageFormTest() override
    {
        // The form is destroyed before the picture table it edits is closed.
        m_form.reset();
        pictures()->close();
    }

    db::Table *customers() { return module().KokyakuTable(); }
    db::Table *pictures() { return module().IDImageTable(); }

    // As the customer card's picture command: the table on the customer's record, then the form.
    ImageForm &open(int id)
    {
        // The old form and table go first, so each opening starts from the customer's record; an
        // existing picture is edited, otherwise one is appended.
        m_form.reset();
        pictures()->close();
        EXPECT_TRUE(customers()->locate(QStringLiteral("ID"), id));
        pictures()->open();
        if (pictures()->locate(QStringLiteral("ID"), id))
            pictures()->edit();
        else
            pictures()->append();
        m_form = std::make_unique<ImageForm>(module());
        m_form->setCustomerName(customers()->fieldByName(QStringLiteral("NAME"))->asString());
        m_form->resize(400, 300);
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        return *m_form;
    }

    // Drops the files on the window as a file manager does.
    void drop(const QStringList &files)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        mime.setUrls(urls);
        // Both events target the middle of the form; the drop is sent only if the enter event was
        // accepted, since the ASSERT returns from the helper.
        const QPointF point(m_form->width() / 2.0, m_form->height() / 2.0);
        QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &dropEvent);
    }

    DBImage *box() { return m_form->findChild<DBImage *>(QStringLiteral("DBImage1")); }
    QString storedPath() { return pictures()->fieldByName(QStringLiteral("PATH"))->asString(); }
    QByteArray storedImage() { return pictures()->fieldByName(QStringLiteral("Image"))->asBytes(); }
    QVariant count(const QString &where)
    {
        // The condition is appended as given, so "1" counts every row.
        return module().Database1()->selectValue(QStringLiteral("SELECT count(*) FROM IDIMAGE WHERE ") + where);
    }

    std::unique_ptr<ImageForm> m_form;
};

TEST_F(ImageFormTest, DroppedJpegAndPngAreStoredAsBitmapsShownFittedAndErasedForCustomer40000)
{
    const QString jpeg = homePath(QStringLiteral("photo.jpg"));
    // 4000 by 3000 pixels is beyond the allowed longest side, so the drop must scale it.
    ASSERT_TRUE(testPicture(4000, 3000).save(jpeg, "JPEG", 90));
    const QString png = homePath(QStringLiteral("screen.png"));
    const QImage pngPicture = testPicture(300, 200);
    ASSERT_TRUE(pngPicture.save(png, "PNG"));

    open(40000);
    EXPECT_EQ(m_form->findChild<QLabel *>(QStringLiteral("ImageText"))->text(), QStringLiteral("四万"));
    drop({jpeg});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(pictures()->state(), db::DatasetState::Browse);
    EXPECT_EQ(count(QStringLiteral("ID = 40000")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("ID <> 40000")).toInt(), 0); // never 40000 - 65536 or another customer
    EXPECT_EQ(storedPath(), jpeg);
    // 0x0100 marks a bitmap; the BMP data starts after the 8-byte header, which is why "BM" is at
    // offset 8.
    EXPECT_EQ(headerType(storedImage()), 0x0100);
    EXPECT_EQ(storedImage().mid(8, 2), QByteArray("BM"));
    // Decoding at half size gives 2000 by 1500, within the 2048 longest side that the scaling
    // cases show.
    EXPECT_EQ(box()->image().size(), QSize(2000, 1500)); // scaled down while decoding
    EXPECT_EQ(colours(box()->image()), "grb");

    // At its own size the box shows the whole picture from the top left; fitted, the box's size.
    EXPECT_EQ(box()->pixmap().size(), QSize(2000, 1500));
    auto *fit = m_form->findChild<QCheckBox *>(QStringLiteral("FitCheckBox"));
    EXPECT_FALSE(fit->isChecked());
    fit->click();
    // Processes pending events so the box has redrawn at its fitted size before it is measured.
    QApplication::processEvents();
    EXPECT_LE(box()->pixmap().width(), box()->width());
    EXPECT_LE(box()->pixmap().height(), box()->height());
    // Fitting keeps the aspect ratio, so one side fills the contents rectangle and the other fits
    // inside it.
    EXPECT_TRUE(box()->pixmap().width() == box()->contentsRect().width()
                || box()->pixmap().height() == box()->contentsRect().height());
    fit->click();
    EXPECT_EQ(box()->pixmap().size(), QSize(2000, 1500));

    // The next opening shows it again; of three files dropped only the first is taken, exactly.
    open(40000);
    EXPECT_EQ(box()->image().size(), QSize(2000, 1500));
    drop({png, jpeg, jpeg});
    EXPECT_EQ(storedPath(), png);
    // PNG is lossless, so the shown picture equals the drawn one exactly after conversion to
    // RGB32.
    EXPECT_EQ(box()->image().convertToFormat(QImage::Format_RGB32), pngPicture);

    // Erase asks, then deletes the record.
    messages.queue(msg::Answer::Yes);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("EraseButton")), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("表示しているレコードを削除します、よろしいでしょうか。"),
                                             QStringLiteral("レコードを削除します。")}));
    EXPECT_EQ(messages.messages().first().kind, msg::Kind::Warning);
    EXPECT_EQ(count(QStringLiteral("1")).toInt(), 0);
    EXPECT_TRUE(box()->image().isNull());
    // A drop after the erase stores a new record for the customer.
    drop({png});
    EXPECT_EQ(count(QStringLiteral("ID = 40000")).toInt(), 1);
}

TEST_F(ImageFormTest, AFileThatIsNoReadableImageIsRefusedAndTheStoredPictureStays)
{
    const QString png = homePath(QStringLiteral("good.png"));
    ASSERT_TRUE(testPicture(64, 48).save(png, "PNG"));
    QByteArray jpegBytes;
    {
        const QString jpeg = homePath(QStringLiteral("whole.jpg"));
        ASSERT_TRUE(testPicture(640, 480).save(jpeg, "JPEG"));
        QFile file(jpeg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        jpegBytes = file.readAll();
    }
    const struct {
        const char *name;
        QByteArray contents; // null: the file does not exist
    } cases[] = {
        {"notes.txt", "just some text, not a picture\n"},
        {"cut.jpg", jpegBytes.left(jpegBytes.size() / 2)},      // a photo whose copy broke off
        {"fake.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + "garbage"},
        {"gone.jpg", QByteArray()},
    };
    open(40000);
    drop({png});
    const QByteArray before = storedImage();
    ASSERT_FALSE(before.isEmpty());
    for (const auto &c : cases) {
        // A case with null contents is never written, so takeFiles gets a path to no file.
        const QString path = c.contents.isNull() ? homePath(QString::fromLatin1(c.name))
                                                 : writeHomeFile(QString::fromLatin1(c.name), c.contents);
        messages.clear();
        // Calls takeFiles directly, without drag events, since only the refusal is under test.
        m_form->takeFiles({path});
        EXPECT_EQ(messages.beeps().size(), 1) << c.name;
        ASSERT_EQ(messages.texts().size(), 1) << c.name;
        EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("画像として読み込めないファイルです。"))) << c.name;
        EXPECT_TRUE(messages.lastText().contains(path)) << c.name;
        // Rereads the table so the comparison sees what is in the database.
        pictures()->refresh();
        EXPECT_EQ(storedImage(), before) << c.name;
        EXPECT_EQ(storedPath(), png) << c.name;
        EXPECT_FALSE(box()->image().isNull()) << c.name;
    }
}

TEST_F(ImageFormTest, StoredPicturesOfEveryKindAreShown)
{
    const QImage source = testPicture(40, 30);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, "JPEG", 95);
    }
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, "BMP");
    }
    // Builds the header by hand: the value 1 at offset 0, type 0x0200 at offset 2 and the JPEG
    // length at offset 4, followed by the JPEG bytes.
    QByteArray jpegField(8, '\0');
    qToLittleEndian<quint16>(1, jpegField.data());
    qToLittleEndian<quint16>(0x0200, jpegField.data() + 2);
    qToLittleEndian<quint32>(quint32(jpeg.size()), jpegField.data() + 4);
    jpegField += jpeg;

    const struct {
        const char *what;
        QByteArray stored;
    } cases[] = {
        {"JPEG data of type 512", jpegField},
        {"our bitmap", picture::toGraphicField(source)},
        {"a bitmap without the header", bmp},
    };
    for (const auto &c : cases) {
        // Each layout, JPEG with the header, the codec's own bitmap and a plain BMP, must decode
        // to 40 by 30 pixels showing "grb".
        const QImage shown = picture::fromGraphicField(c.stored);
        EXPECT_EQ(shown.size(), source.size()) << c.what;
        EXPECT_EQ(colours(shown), "grb") << c.what;
    }
    // Widths that need row padding survive the round trip exactly.
    for (int width : {1, 2, 3, 5}) {
        const QImage odd = testPicture(width, 7);
        // Compared after conversion to RGB32, the format testPicture draws in, so any padding byte
        // misread would change a pixel.
        EXPECT_EQ(picture::fromGraphicField(picture::toGraphicField(odd)).convertToFormat(QImage::Format_RGB32), odd) << width;
    }
}

TEST_F(ImageFormTest, LargePhotosAreScaledToTheLongestSideAllowed)
{
    const struct {
        QSize size;
        QSize stored;
    } cases[] = {
        {{4032, 3024}, {2016, 1512}}, // a 12-megapixel phone photo: half size while decoding
        {{1600, 2400}, {1200, 1800}}, // upright: the largest eighth that fits, 6/8
        {{17000, 400}, {2048, 48}},   // beyond eight times the limit: 1/8, then scaled the rest
        {{300, 200}, {300, 200}},     // small pictures keep their size
    };
    // Worked cases: 2400 tall needs 2048/2400, about 0.85, so 6/8 gives 1800 while 7/8 would give
    // 2100; 17000 at 1/8 is 2125, still too wide, so it is scaled to 2048 and 400 becomes 48.
    for (const auto &c : cases) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(testPicture(c.size.width(), c.size.height()).save(&buffer, "JPEG", 80));
        QString reason;
        // reason is filled only on failure and printed by the ASSERT below.
        const QByteArray stored = picture::graphicFromData(jpeg, picture::kMaxSide, &reason);
        ASSERT_FALSE(stored.isEmpty()) << reason.toStdString();
        const QImage shown = picture::fromGraphicField(stored);
        EXPECT_EQ(shown.size(), c.stored) << c.size.width();
        EXPECT_EQ(colours(shown), "grb") << c.size.width();
    }
}

} // namespace
