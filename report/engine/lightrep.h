#pragma once

#include "lrpanel.h"

#include <QObject>

class QPrinter;

// A report page definition: paper, margins and bands. One per report window; it draws a page for the
// preview (scale 1, or scaled 25 … 100 percent) and prints pages on the current printer.
//
// States: idle → previewing (beginPreview or any drawing) → idle (endPreview or beginDoc) → printing
// (beginDoc) → idle (endDoc). A print job cannot start while another runs, nor a preview during one.
class TLightRep : public QObject {
    Q_OBJECT
public:
    enum State { Idle, Previewing, Printing };
    Q_ENUM(State)
    using NotifyEvent = std::function<void(TLightRep *sender)>;

    // The owner must be a window.
    explicit TLightRep(QObject *form);
    ~TLightRep() override;

    TLRPaperSize paperSize() const { return m_paperSize; }
    void setPaperSize(TLRPaperSize size);
    TLRPrintOrientation orientation() const { return m_orientation; }
    void setOrientation(TLRPrintOrientation orientation) { m_orientation = orientation; }
    // The page in units, landscape swapping width and height. With psNone it is the size set below.
    int pageWidth() const { return pageSize().width(); }
    int pageHeight() const { return pageSize().height(); }
    QSize pageSize() const;
    void setCustomPageSize(const QSize &portraitSize) { m_customSize = portraitSize; }

    // Margins in units; a value is accepted only when above 0 and below half the page width.
    int marginTop() const { return m_marginTop; }
    void setMarginTop(int margin) { acceptMargin(m_marginTop, margin); }
    int marginLeft() const { return m_marginLeft; }
    void setMarginLeft(int margin) { acceptMargin(m_marginLeft, margin); }
    int marginRight() const { return m_marginRight; }
    void setMarginRight(int margin) { acceptMargin(m_marginRight, margin); }
    int marginBottom() const { return m_marginBottom; }
    void setMarginBottom(int margin) { acceptMargin(m_marginBottom, margin); }
    void setMargins(int top, int left, int right, int bottom);
    // Where the bands are laid out: inside the page's 1-unit frame, less the margins.
    QRect contentRect() const;

    QString title() const { return m_title; } // the print job's name
    void setTitle(const QString &title) { m_title = title; }
    // Called instead of the paper set-up when PaperSize is psNone.
    void setOnSetPrinter(NotifyEvent handler) { m_onSetPrinter = std::move(handler); }

    // The bands in definition order and where they lie on the page.
    QList<TCustomLRPanel *> bands() const;
    QList<QRect> bandRects() const;
    // Records one page takes: the cells of the grid bands (at least 1).
    int recordsPerPage() const;

    State state() const { return m_state; }
    void beginPreview();
    void endPreview();
    // Draws the page at scale 1 (a preview): fills it white and draws the bands.
    void drawPage(QPainter &painter, int pageNumber);
    // Draws the page at percent (25 … 100) of its size with its top-left corner at x, y.
    void drawPageScaled(QPainter &painter, int x, int y, int percent, int pageNumber);

    void beginDoc();   // paper set-up, job title, start of the job on the current printer
    void printPage();  // the bands on the printer's sheet at the print scale
    void newPage();    // the next sheet
    void endDoc();     // the end of the job
    // Printing: the sheet number within the job (from 1); previewing: the page number given to the
    // drawing; idle: 0.
    int pageNumber() const;
    QPrinter *printer() const;
    // Device pixels per unit on a printer: its physical page height over the page height.
    double printScale(QPrinter *printer) const;

    static QString version() { return QStringLiteral("2.2.2"); }

Q_SIGNALS:
    void stateChanged(TLightRep::State state);

private:
    void acceptMargin(int &margin, int value);
    void setState(State state);
    void setUpPaper(QPrinter *printer);
    void startJob();
    void drawBands(const LRCanvas &canvas);

    TLRPaperSize m_paperSize = psA4;
    TLRPrintOrientation m_orientation = poPortrait;
    QSize m_customSize = lr::paperSizeUnits(psA4);
    int m_marginTop = 36, m_marginLeft = 36, m_marginRight = 36, m_marginBottom = 36;
    QString m_title;
    NotifyEvent m_onSetPrinter;
    State m_state = Idle;
    int m_previewPage = 0;
    int m_sheet = 0;
    QPrinter *m_jobPrinter = nullptr;
    std::unique_ptr<QPainter> m_jobPainter; // opened with the first sheet, so an empty job wastes no paper
};
