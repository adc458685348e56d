/*
 * Shows one page of a report on screen and prints the report. Each move between pages or change of
 * scale updates the page model, places the record source on the page's first record, renders the
 * page into an image of the page size and updates which commands are enabled. Only the commands
 * that need the record count ask for it, through syncRecords: Next, Last and printing. Printing
 * runs one document of beginDoc, one printPage per page and endDoc. execPreview keeps the caller
 * waiting in a local event loop that closeEvent ends.
 */
#include "lrpreviewform.h"
#include "ui_lrpreviewform.h"

#include "commandguard.h"
#include "errors.h"
#include "lrprinters.h"
#include "messages.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPainter>

LRPreviewForm::LRPreviewForm(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::LRPreviewForm>())
    , m_report(new TLightRep(this))
    , m_printerGroup(new QActionGroup(this))
{
    ui->setupUi(this);
    m_report->setObjectName(QStringLiteral("LightRep1"));
    m_printerGroup->setExclusive(true);

    connect(ui->PrintButton, &QAction::triggered, this, guarded([this] { PrintButtonClick(); }));
    connect(ui->FirstButton, &QAction::triggered, this, guarded([this] { FirstItemClick(); }));
    connect(ui->PriorButton, &QAction::triggered, this, guarded([this] { PriorItemClick(); }));
    connect(ui->NextButton, &QAction::triggered, this, guarded([this] { NextItemClick(); }));
    connect(ui->LastButton, &QAction::triggered, this, guarded([this] { LastItemClick(); }));
    connect(ui->FirstItem, &QAction::triggered, this, guarded([this] { FirstItemClick(); }));
    connect(ui->PriorItem, &QAction::triggered, this, guarded([this] { PriorItemClick(); }));
    connect(ui->NextItem, &QAction::triggered, this, guarded([this] { NextItemClick(); }));
    connect(ui->LastItem, &QAction::triggered, this, guarded([this] { LastItemClick(); }));
    connect(ui->Size100Item, &QAction::triggered, this, guarded([this] { SizeItemClick(100); }));
    connect(ui->Size70Item, &QAction::triggered, this, guarded([this] { SizeItemClick(70); }));
    connect(ui->Size50Item, &QAction::triggered, this, guarded([this] { SizeItemClick(50); }));
    connect(ui->Size25Item, &QAction::triggered, this, guarded([this] { SizeItemClick(25); }));
    // Opening the size submenu itself shows the first page at full size.
    connect(ui->SizeMenu, &QMenu::aboutToShow, this, guarded([this] { SizeItemClick(100); }));
    connect(ui->PrintAllItem, &QAction::triggered, this, guarded([this] { PrintAllItemClick(); }));
    connect(ui->PrintPageItem, &QAction::triggered, this, guarded([this] { PrintPageItemClick(); }));
    connect(ui->ExitItem, &QAction::triggered, this, guarded([this] { ExitItemClick(); }));
    connect(ui->VersionItem, &QAction::triggered, this, guarded([this] { VersionItemClick(); }));
    // No source is set yet and the model is at its start, so the page moves stay greyed out until
    // a page is drawn.
    updateActions();
}

LRPreviewForm::~LRPreviewForm() = default;

QToolBar *LRPreviewForm::toolBar() const
{
    return ui->ToolBar1;
}

QMenu *LRPreviewForm::fileMenu() const
{
    return ui->FileMenu;
}

void LRPreviewForm::openPreview()
{
    buildPrinterMenu();
    m_percent = 100;
    m_pages.toFirst();
    // The busy cursor lives until this method returns, so it covers the drawing of the first page.
    msg::BusyCursor busy;
    drawPage();
}

void LRPreviewForm::execPreview()
{
    // When opening fails, the window is never shown and the call returns at once.
    if (!runGuarded([this] { openPreview(); }))
        return;
    setWindowModality(Qt::ApplicationModal);
    showMaximized();
    QEventLoop loop;
    // Kept so that closeEvent can end the loop; cleared after exec returns so that a later close
    // does not quit a loop that no longer exists.
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void LRPreviewForm::closeEvent(QCloseEvent *event)
{
    // The report's preview ends before the window closes and before the waiting execPreview is
    // released.
    m_report->endPreview();
    QMainWindow::closeEvent(event);
    if (m_loop)
        m_loop->quit();
}

void LRPreviewForm::buildPrinterMenu()
{
    // The menu is rebuilt on each opening so that it follows the current printer list; each
    // entry's index i is its position in printerNames(), the index that setCurrentIndex takes.
    ui->PrinterMenu->clear();
    for (QAction *action : m_printerGroup->actions())
        delete action;
    LRPrinterList &printers = lr::printers();
    const QStringList names = printers.printerNames();
    const int current = printers.currentIndex();
    for (int i = 0; i < names.size(); ++i) {
        QAction *action = ui->PrinterMenu->addAction(names[i]);
        action->setCheckable(true);
        action->setChecked(i == current);
        m_printerGroup->addAction(action);
        connect(action, &QAction::triggered, this, guarded([this, i] { PrinterItemClick(i); }));
    }
}

void LRPreviewForm::syncRecords()
{
    m_pages.setRecordsPerPage(m_report->recordsPerPage());
    // Without a record source the model counts zero records.
    m_pages.setRecordCount(m_source ? m_source->recordCount() : 0);
}

void LRPreviewForm::drawPage()
{
    // The page needs no count of the records: a large table shows its first page at once.
    m_pages.setRecordsPerPage(m_report->recordsPerPage());
    const QSize page = m_report->pageSize();
    QImage image(page, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dpi: one unit is one pixel
    image.setDotsPerMeterY(3780);
    {
        QPainter painter(&image);
        // The source is placed on the page's first record before the report draws, so drawing
        // starts from that record.
        if (m_source)
            m_source->moveTo(m_pages.firstRecord());
        if (m_percent == 100) {
            m_report->drawPage(painter, m_pages.pageNumber());
        } else {
            // Below 100 % the page is drawn shrunk at the top-left corner, and the grey fill shows
            // around it on the full-size image.
            painter.fillRect(image.rect(), QColor(0xc0, 0xc0, 0xc0));
            m_report->drawPageScaled(painter, 0, 0, m_percent, m_pages.pageNumber());
        }
    }
    // The painter's block has closed, so painting on the image has finished before the image is
    // copied for display.
    m_image = image;
    ui->PageImage->setPixmap(QPixmap::fromImage(m_image));
    ui->PageImage->resize(m_image.size());
    updateActions();
}

void LRPreviewForm::updateActions()
{
    const bool prior = m_pages.hasPrior();
    // Next and Last need no record count: they are enabled when a record exists just past this
    // page. For example, with first record 1 and 20 records a page, the check asks for record 21.
    const bool next = m_source && m_source->hasRecord(m_pages.firstRecord() + m_pages.recordsPerPage());
    for (QAction *action : {ui->FirstItem, ui->PriorItem, ui->FirstButton, ui->PriorButton})
        action->setEnabled(prior);
    for (QAction *action : {ui->NextItem, ui->LastItem, ui->NextButton, ui->LastButton})
        action->setEnabled(next);
    ui->Size100Item->setEnabled(m_percent < 100);
}

void LRPreviewForm::redrawFromFirstPage()
{
    m_percent = 100;
    m_pages.toFirst();
    drawPage();
}

void LRPreviewForm::FirstItemClick()
{
    m_pages.toFirst();
    drawPage();
}

void LRPreviewForm::PriorItemClick()
{
    m_pages.toPrior();
    drawPage();
}

void LRPreviewForm::NextItemClick()
{
    syncRecords();
    m_pages.toNext();
    drawPage();
}

void LRPreviewForm::LastItemClick()
{
    syncRecords();
    m_pages.toLast();
    drawPage();
}

void LRPreviewForm::SizeItemClick(int percent)
{
    msg::BusyCursor busy;
    m_percent = percent;
    // A new scale always starts again from the first page, whereas back100 keeps the page on
    // display.
    m_pages.toFirst();
    drawPage();
}

void LRPreviewForm::back100()
{
    if (m_percent == 100)
        return;
    m_percent = 100;
    drawPage();
}

void LRPreviewForm::printPages(int firstRecord, int pageCount)
{
    m_report->beginDoc();
    // On a failure the document is still ended before the error goes on, so the print job is not
    // left open.
    try {
        for (int page = 0; page < pageCount; ++page) {
            // Each page starts at its own first record, so a page takes exactly N records even if a
            // cell handler does not move on.
            if (m_source)
                m_source->moveTo(firstRecord + page * m_pages.recordsPerPage());
            // With 20 records a page, the third page (page 2) of a run from record 1 starts at
            // record 41; a new sheet is begun before every page but the first.
            if (page > 0)
                m_report->newPage();
            m_report->printPage();
        }
    } catch (...) {
        m_report->endDoc();
        throw;
    }
    m_report->endDoc();
}

void LRPreviewForm::printAll()
{
    // Going back to 100 % redraws the page on display at full size without changing the page;
    // syncRecords then brings the page count up to date.
    back100();
    syncRecords();
    // Records are numbered from 1 here, so a full run starts at record 1.
    printPages(1, m_pages.pageCount());
}

void LRPreviewForm::printCurrentPage()
{
    back100();
    syncRecords();
    printPages(m_pages.firstRecord(), 1);
}

void LRPreviewForm::PrintButtonClick()
{
    // A confirmation is asked first, and only a Yes prints every page.
    if (msg::ask(QStringLiteral("印刷を実行します、よろしいでしょうか？")) == msg::Answer::Yes)
        printAll();
}

void LRPreviewForm::PrintAllItemClick()
{
    printAll();
}

void LRPreviewForm::PrintPageItemClick()
{
    printCurrentPage();
}

void LRPreviewForm::PrinterItemClick(int index)
{
    // The list may ignore an index it does not accept, so the marks are set from the index it
    // reports afterwards rather than from the one clicked.
    lr::printers().setCurrentIndex(index);
    const QList<QAction *> actions = m_printerGroup->actions();
    const int current = lr::printers().currentIndex();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(i == current);
}

void LRPreviewForm::ExitItemClick()
{
    close();
}

void LRPreviewForm::VersionItemClick()
{
    msg::info(TLightRep::version());
}
