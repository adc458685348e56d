#pragma once

#include "lightrep.h"
#include "lrpagemodel.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

class QActionGroup;
class QMenu;
class QToolBar;
class QEventLoop;
namespace Ui {
class LRPreviewForm;
}

// The preview window of every report window: the page on display with moves between pages, scales of
// 100, 70, 50 and 25 percent, printing of all pages or the page on display, and the printer choice.
// A report window derives from it, builds its bands on report() and gives it its records.
class LRPreviewForm : public QMainWindow {
    Q_OBJECT
public:
    explicit LRPreviewForm(QWidget *parent = nullptr);
    ~LRPreviewForm() override;

    TLightRep *report() const { return m_report; }
    // The records of the report (not owned).
    void setRecordSource(LRRecordSource *source) { m_source = source; }

    // Builds the printer menu and draws the first page at 100 % (with the hourglass).
    void openPreview();
    // Opens the preview and shows the window maximised and modal; returns when it closes.
    void execPreview();
    // Prints every page: "すべて印刷". The page on display stays.
    void printAll();
    // Prints the page on display as a job of one sheet: "現在のページ印刷".
    void printCurrentPage();
    // Draws the first page again at 100 %.
    void redrawFromFirstPage();

    // The toolbar and the file menu, for report windows that add commands of their own.
    QToolBar *toolBar() const;
    QMenu *fileMenu() const;

    const LRPageModel &pages() const { return m_pages; }
    int percent() const { return m_percent; }
    const QImage &pageImage() const { return m_image; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void PrintButtonClick();
    void FirstItemClick();
    void PriorItemClick();
    void NextItemClick();
    void LastItemClick();
    void SizeItemClick(int percent);
    void PrintAllItemClick();
    void PrintPageItemClick();
    void PrinterItemClick(int index);
    void ExitItemClick();
    void VersionItemClick();

    void buildPrinterMenu();
    void syncRecords();
    void drawPage(); // the page on display at the scale on display
    void back100();  // from a smaller scale to 100 % on the same page
    void printPages(int firstRecord, int pageCount);
    void updateActions();

    std::unique_ptr<Ui::LRPreviewForm> ui;
    TLightRep *m_report;
    LRRecordSource *m_source = nullptr;
    LRPageModel m_pages;
    int m_percent = 100;
    QImage m_image;
    QActionGroup *m_printerGroup;
    QEventLoop *m_loop = nullptr;
};
