/*
 * Tests the shared controls on a BikeTest fixture: kana readings of committed text, the
 * TCompoString composition watcher, hint splitting between tooltip and status bar, status bar
 * painting, version lookup, file drops, CaptionFrame's painted captions, and SteadyTabWidget's
 * relayout after hiding. Events are sent straight to widgets with QCoreApplication::sendEvent, so
 * each handler runs before the call returns and the widgets can be checked at once. Widgets added
 * to layouts are owned by a window on the stack and die with it.
 */
#include "biketest.h"
#include "captionframe.h"
#include "compostring.h"
#include "filedrop.h"
#include "hintdisplay.h"
#include "imereading.h"
#include "statusbar.h"
#include "steadytabwidget.h"
#include "versioninfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

class ComponentsTest : public BikeTest {};

TEST_F(ComponentsTest, ReadingOfCommittedKanaIsItsHalfWidthKatakana)
{
    // Only text made entirely of kana gets a reading; any kanji or Latin letter, and empty input,
    // give an empty one. Hiragana and katakana both become half-width katakana with voiced marks
    // split off: だ becomes ﾀﾞ, and the long vowel mark becomes ｰ.
    const struct {
        const char *committed;
        const char *reading;
    } cases[] = {
        {"やまだ", "ﾔﾏﾀﾞ"},
        {"タロウ", "ﾀﾛｳ"},
        {"ﾊﾟﾝ", "ﾊﾟﾝ"},
        {"こーひー", "ｺｰﾋｰ"},
        {"山田", ""},
        {"abc", ""},
        {"やま田", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadingProvider::current().readingOf(QString::fromUtf8(c.committed)), QString::fromUtf8(c.reading)) << c.committed;
}

TEST_F(ComponentsTest, CompoStringReportsTheReadingBeforeTheControlGetsTheText)
{
    QLineEdit edit;
    QString textWhenReported;
    QStringList readings;
    {
        // The component is scoped so the final check can show that destroying it stops the
        // watching.
        TCompoString compo;
        compo.setControl(&edit);
        // This records what the edit held at report time, to prove the reading arrives before the
        // commit lands.
        QObject::connect(&compo, &TCompoString::OnCompositionStr, [&](QObject *sender, const QString &value) {
            EXPECT_EQ(sender, &compo);
            textWhenReported = edit.text();
            readings.append(value);
        });
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("すずき"));
        QCoreApplication::sendEvent(&edit, &commit);
        // A kanji commit has no reading, so only the first commit is reported.
        QInputMethodEvent kanji;
        kanji.setCommitString(QStringLiteral("鈴木"));
        QCoreApplication::sendEvent(&edit, &kanji);
        EXPECT_EQ(edit.text(), QStringLiteral("すずき鈴木"));
    }
    EXPECT_EQ(readings, QStringList{QStringLiteral("ｽｽﾞｷ")});
    // Empty, because the reading of すずき was reported before the edit received the text.
    EXPECT_TRUE(textWhenReported.isEmpty());
    // The destroyed component no longer watches.
    QInputMethodEvent later;
    later.setCommitString(QStringLiteral("いち"));
    QCoreApplication::sendEvent(&edit, &later);
    EXPECT_EQ(readings.size(), 1);
}

TEST_F(ComponentsTest, HintDisplayWritesTheLongPartIntoStatusBar1OfTheWindow)
{
    // Installs the handling that routes a widget's status tips to panel 0 of the window's
    // StatusBar1.
    HintDisplay::install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit;
    layout->addWidget(edit);
    auto *bar = new StatusBar;
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setPanelWidths({400, 50, 50});
    layout->addWidget(bar);
    // The hint splits at '|': the short part becomes the tooltip and the long part the status tip.
    HintDisplay::setHint(edit, QStringLiteral("生年月日|H5/10/10 と入力して下さい"), true);
    EXPECT_EQ(edit->toolTip(), QStringLiteral("生年月日"));
    EXPECT_EQ(edit->statusTip(), QStringLiteral("H5/10/10 と入力して下さい"));

    // A tip containing '|' shows only its long part, a tip without one shows whole, and an empty
    // tip clears the panel.
    QStatusTipEvent tip(QStringLiteral("短い|長い説明"));
    QCoreApplication::sendEvent(edit, &tip);
    EXPECT_EQ(bar->panelText(0), QStringLiteral("長い説明"));
    QStatusTipEvent plain(QStringLiteral("全体"));
    QCoreApplication::sendEvent(edit, &plain);
    EXPECT_EQ(bar->panelText(0), QStringLiteral("全体"));
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(edit, &leave);
    EXPECT_EQ(bar->panelText(0), QString());
}

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counts only; returning false lets every event still reach the widget.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

TEST_F(ComponentsTest, StatusTextsWaitForTheNextPaintWhileProgressIsPaintedAtOnce)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    layout->addWidget(other);
    auto *bar = new StatusBar;
    bar->setPanelWidths({-1, 50, 150});
    layout->addWidget(bar);
    window.resize(400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Paints left over from the first showing are flushed, so the counters below start from
    // nothing pending.
    QCoreApplication::processEvents();
    PaintCounter otherPaints;
    other->installEventFilter(&otherPaints);
    PaintCounter panelPaints;
    bar->findChildren<QLabel *>().at(0)->installEventFilter(&panelPaints);

    // A record move: the rest of the window waits to be painted; its status text does not paint it now.
    other->update();
    bar->setPanelText(2, QStringLiteral("300000ﾚｺｰﾄﾞ中,第 31ﾚｺｰﾄﾞ"));
    EXPECT_EQ(bar->panelText(2), QStringLiteral("300000ﾚｺｰﾄﾞ中,第 31ﾚｺｰﾄﾞ"));
    // Zero paints show that setPanelText did not force the window to repaint.
    EXPECT_EQ(otherPaints.paints, 0);

    // A long loop's progress is on the screen before the loop returns to the event loop.
    bar->showProgress(0, QStringLiteral("処理番号 1"));
    EXPECT_EQ(bar->panelText(0), QStringLiteral("処理番号 1"));
    // Panel 0's label was painted during showProgress itself, with no event loop run in between.
    EXPECT_GE(panelPaints.paints, 1);
}

TEST_F(ComponentsTest, VersionOfOurBinariesAndZerosForOtherFiles)
{
    // The program's numbers must match the build's version string, and both the test binary and
    // the controls library must carry the same numbers.
    const VersionNumbers ours = versioninfo::program();
    EXPECT_EQ(ours.text(), QStringLiteral(BIKE_VERSION_STRING));
    EXPECT_EQ(versioninfo::ofFile(QCoreApplication::applicationFilePath()), ours);
    const QString controlsLibrary = QDir(QCoreApplication::applicationDirPath()).filePath("libbike_controls.so");
    EXPECT_EQ(versioninfo::ofFile(controlsLibrary), ours);
    EXPECT_TRUE(versioninfo::ofFile(writeHomeFile("other.bin", "\nBIKE-VERSION-RESOURCE:x;plain bytes")).isNull());
    EXPECT_EQ(versioninfo::ofFile(writeHomeFile("marked.bin", "abc\nBIKE-VERSION-RESOURCE:2.3.4.5;")),
              (VersionNumbers{2, 3, 4, 5}));
    // A file that does not exist also gives a null version rather than an error.
    EXPECT_TRUE(versioninfo::ofFile(homePath("missing.exe")).isNull());
}

TEST_F(ComponentsTest, FileDropReportsLocalFilesAndRefusesOthers)
{
    QWidget target;
    // The drop target watches the drag and drop events sent to target.
    FileDropTarget drop(&target);
    QSignalSpy dropped(&drop, &FileDropTarget::filesDropped);
    const QString a = writeHomeFile("a.jpg", "x");
    const QString b = writeHomeFile("b.jpg", "y");

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // A drop reaches the control that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(7, 9), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drop position is reported as an integer point, here (7, 9).
    QDropEvent event(QPointF(7, 9), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(drop.count(), 2);
    EXPECT_EQ(drop.files(), (QStringList{a, b}));
    EXPECT_EQ(drop.dropPoint(), QPoint(7, 9));

    QMimeData web;
    // A non-local URL is refused at entry, so its drop emits nothing and the signal count stays at
    // one.
    web.setUrls({QUrl(QStringLiteral("https://example.com/x.jpg"))});
    QDragEnterEvent webEnter(QPoint(1, 1), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &webEnter);
    EXPECT_FALSE(webEnter.isAccepted());
    QDropEvent refused(QPointF(1, 1), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &refused);
    EXPECT_EQ(dropped.size(), 1);
}

TEST_F(ComponentsTest, CaptionFrameDrawsTheCaptionsAsTheLabelsLookedAndKeepsTheGrid)
{
    QWidget window;
    // The label style uses the same colours later passed to setCaptionStyle, so the painted
    // captions can match the labels pixel for pixel.
    window.setStyleSheet(QStringLiteral("QLabel[cell=\"true\"] { border: 1px solid #6b4a2b; background: #f4ead2; padding: 3px 8px; }"));
    auto *frame = new CaptionFrame(&window);
    auto *grid = new QGridLayout(frame);
    grid->setSpacing(0);
    const QStringList texts = {QStringLiteral("車両番号"), QStringLiteral("売 渡  人\n住所氏名"), QStringLiteral("塗   色")};
    QList<QLabel *> labels;
    for (int i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts[i]);
        label->setProperty("cell", true);
        // The second label spans two rows, and row 3 holds an edit with no label, so the grid
        // mixes spanning, single and empty caption cells.
        grid->addWidget(label, i, 0, i == 1 ? 2 : 1, 1);
        grid->addWidget(new QLineEdit(QString::number(i)), i, 1);
        labels.append(label);
    }
    grid->addWidget(new QLineEdit, 3, 1);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(frame);
    window.show();
    QCoreApplication::processEvents();
    // The picture and the edit positions taken before any replacement are the reference.
    const QImage before = frame->grab().toImage();
    QList<QRect> edits;
    for (QLineEdit *edit : frame->findChildren<QLineEdit *>())
        edits.append(edit->geometry());

    frame->setCaptionStyle(QColor(0x6b, 0x4a, 0x2b), QColor(0xf4, 0xea, 0xd2));
    // Each label is removed and its caption painted in its place; the checks then find no QLabel,
    // the captions in order, the edits unmoved and an identical picture.
    for (QLabel *label : labels)
        frame->drawInstead(label);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->findChildren<QLabel *>().isEmpty());
    EXPECT_EQ(frame->captions(), texts);
    QList<QRect> after;
    for (QLineEdit *edit : frame->findChildren<QLineEdit *>())
        after.append(edit->geometry());
    EXPECT_EQ(after, edits);
    EXPECT_EQ(frame->grab().toImage(), before);

    // A label of another layout is refused and stays.
    QLabel stranger(QStringLiteral("x"));
    // A label outside the frame's grid makes drawInstead throw std::logic_error and is left
    // untouched.
    EXPECT_THROW(frame->drawInstead(&stranger), std::logic_error);
    EXPECT_EQ(stranger.text(), QStringLiteral("x"));
}

TEST_F(ComponentsTest, SteadyTabWidgetLaysItsPagesOutAgainWhenItChangedWhileHidden)
{
    QWidget window;
    auto *tabs = new SteadyTabWidget(&window);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("原付"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(tabs);
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();
    // Hiding and showing twice without a change must leave the page size alone.
    const QSize small = page->size();
    for (int round = 0; round < 2; ++round) {
        window.hide();
        QCoreApplication::processEvents();
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(page->size(), small);
    }
    // Resized while hidden: the page follows at the next showing.
    window.hide();
    window.resize(500, 400);
    QCoreApplication::processEvents();
    window.show();
    QCoreApplication::processEvents();
    // The window grew by 200 pixels in each direction, from 300x200 to 500x400, so the page must
    // grow by more than 150 in each, leaving room for the tab frame.
    EXPECT_GT(page->width(), small.width() + 150);
    EXPECT_GT(page->height(), small.height() + 150);
    // A page added while hidden gets its tab and its place.
    window.hide();
    auto *second = new QWidget;
    tabs->addTab(second, QStringLiteral("自転車"));
    // The new page is made current while the window is hidden; once shown, it must have the first
    // page's size and be visible.
    tabs->setCurrentWidget(second);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second->size(), page->size());
    EXPECT_TRUE(second->isVisible());
}
