/*
 * Builds address-label previews over a print table, and a dialog that picks where printing starts
 * on a partly used sheet. labelSheets() supplies each sheet's grid, margins and text positions.
 * LabelForm lays a grid with one cell per label; the grid's print callback fills that cell's five
 * items from the current record and then advances the table by one record. The blank button opens
 * BlankForm, which follows the focused cell and reports a position only after a confirmed close.
 * That position becomes blank records inserted at the head of the table, and they are removed
 * again on close and on destruction.
 */
#include "labelforms.h"

#include "commandguard.h"
#include "messages.h"
#include "printtable.h"

#include <QCloseEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

const QList<LabelSheet> &labelSheets()
{
    static const QList<LabelSheet> sheets = {
        {"AoneTag3_6Form", QStringLiteral("あて名ラベル  エーワン [２８３８４] Ａ４ ３列×６段"), 3, 6, 85, 27, 1, 60, 0, 13,
         {16, 24, 97, 17}, {16, 48, 225, 25}, {16, 67, 225, 17}, {56, 91, 105, 25}, {176, 95, 33, 17}},
        {"AoneTag3_7Form", QStringLiteral("あて名ラベル  エーワン [２８３８３] Ａ４ ３列×７段"), 3, 7, 55, 32, 1, 55, 0, 13,
         {10, 27, 97, 17}, {10, 48, 225, 22}, {10, 69, 201, 17}, {50, 88, 105, 25}, {154, 90, 33, 17}},
        {"AoneTag3_8Form", QStringLiteral("あて名ラベル  エーワン [２８３８６] Ａ４ ３列×８段"), 3, 8, 50, 27, 1, 40, 0, 13,
         {16, 12, 97, 17}, {16, 32, 225, 25}, {16, 51, 201, 17}, {43, 76, 105, 25}, {158, 76, 33, 17}},
        {"KokuyoTag2_6Form", QStringLiteral("あて名ラベル　コクヨ [LBP-A692-w] Ａ４ ２列×６段"), 2, 6, 88, 88, 1, 84, 61, 15,
         {24, 24, 97, 17}, {24, 48, 273, 25}, {24, 74, 273, 17}, {72, 99, 105, 25}, {232, 102, 33, 17}},
        {"KokuyoTag3_8Form", QStringLiteral("あて名ラベル　コクヨ [LBP-A694-w] Ａ４ ３列×８段"), 3, 8, 38, 27, 1, 30, 0, 13,
         {16, 8, 97, 17}, {16, 32, 225, 25}, {16, 51, 201, 17}, {56, 75, 105, 25}, {158, 75, 33, 17}},
    };
    return sheets;
}

LabelForm::LabelForm(const LabelSheet &sheet, PrintTable &table, QWidget *parent)
    : LRPreviewForm(parent)
    , m_sheet(sheet)
    , m_table(table)
{
    setObjectName(QString::fromLatin1(sheet.objectName));
    setWindowTitle(sheet.caption);
    // When the table has NAME_1, that field is printed as the name, so NAME is required only when
    // NAME_1 is absent.
    const bool family = table.hasField(QStringLiteral("NAME_1"));
    table.requireFields({"POST_CODE", "ADDRESS1", "ADDRESS2", "ID"});
    if (!family)
        table.requireFields({"NAME"});

    TLightRep *rep = report();
    rep->setTitle(QStringLiteral("あて名ラベル"));
    rep->setMargins(sheet.marginTop, sheet.marginLeft, sheet.marginRight, sheet.marginBottom);
    // A right-aligned panel of that width reserves the band, and the grid width below subtracts
    // the same amount. For KokuyoTag2_6Form the grid's two columns share the content width minus
    // 61.
    if (sheet.emptyRight > 0) {
        auto *band = new TLRLayoutPanel(rep);
        band->setLRAlign(laRight);
        band->setWidth(sheet.emptyRight);
    }
    auto *grid = new TLRGridPanel(rep);
    grid->setObjectName(QStringLiteral("LabelGrid"));
    grid->setLRAlign(laClient);
    // Read after setMargins, so the rect already excludes the sheet's margins.
    const QRect content = rep->contentRect();
    grid->setBounds(0, 0, content.width() - sheet.emptyRight, content.height());
    grid->setColCount(sheet.columns);
    grid->setRowCount(sheet.rows);

    const QString face = QStringLiteral("ＭＳ Ｐゴシック");
    // Creates a named item on the grid at a rect taken from the sheet, which is relative to a
    // label's top-left corner.
    auto add = [grid](const char *name, const QRect &bounds, const TLRFont &font) {
        auto *item = new TLRItem(grid);
        item->setObjectName(QString::fromLatin1(name));
        item->setBounds(bounds);
        item->setFont(font);
        return item;
    };
    TLRItem *post = add("ItemPostNo", sheet.postNo, TLRFont(face, 15));
    TLRItem *add1 = add("ItemAdd1", sheet.add1, TLRFont(face, sheet.addressHeight));
    TLRItem *add2 = add("ItemAdd2", sheet.add2, TLRFont(face, sheet.addressHeight));
    TLRItem *name = add("ItemName", sheet.name, TLRFont(face, 15));
    TLRItem *sama = add("LRItem1", sheet.honorific, TLRFont(face, 15));

    // Field indices are resolved once here, so the per-label callback only reads by index. All
    // four fields were required above.
    const int postField = table.fieldIndex(QStringLiteral("POST_CODE"));
    const int add1Field = table.fieldIndex(QStringLiteral("ADDRESS1"));
    const int add2Field = table.fieldIndex(QStringLiteral("ADDRESS2"));
    const int nameField = table.fieldIndex(family ? QStringLiteral("NAME_1") : QStringLiteral("NAME"));
    // Runs for each grid cell, with the item pointers and indices captured by value. Once the
    // table is exhausted it returns the status LRStatus::LinesOnly without setting text or
    // advancing.
    grid->setOnPrintPanel([=, this](TLRGridPanel *, int, int, const QRect &, int &status) {
        if (m_table.eof()) {
            status = LRStatus::LinesOnly;
            return;
        }
        // A record without a postal code (a blank label among them) uses up its label and prints nothing.
        const QString postCode = m_table.text(postField);
        const bool filled = !postCode.isEmpty();
        // Every item is written for every label, blank or not, so the previous record's text never
        // shows on an empty label.
        post->setText(filled ? QStringLiteral("〒 ") + postCode : QString());
        add1->setText(filled ? m_table.text(add1Field) : QString());
        add2->setText(filled ? m_table.text(add2Field) : QString());
        name->setText(filled ? m_table.text(nameField) : QString());
        sama->setText(filled ? QStringLiteral("様") : QString());
        // Each label consumes exactly one record, blanks included, so N inserted blanks shift the
        // first real record N labels along.
        m_table.next();
    });

    // One page holds one sheet: for AoneTag3_6Form that is 3 × 6 = 18 records.
    m_table.setPageSize(sheet.columns * sheet.rows);
    setRecordSource(&m_table);

    m_blankButton = toolBar()->addAction(QStringLiteral("空白(&B)"));
    m_blankButton->setObjectName(QStringLiteral("BlankButton"));
    m_blankButton->setToolTip(QStringLiteral("使いかけのタックシールの印刷開始位置を設定します"));
    m_blankButton->setStatusTip(m_blankButton->toolTip());
    m_blankButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B)); // tool buttons take no mnemonic of their own
    connect(m_blankButton, &QAction::triggered, this, guarded([this] { BlankButtonClick(); }));
}

LabelForm::~LabelForm()
{
    // Destruction without a close event still takes this window's blanks out of the shared table.
    runGuarded([this] { m_table.removeBlanks(); });
}

void LabelForm::closeEvent(QCloseEvent *event)
{
    // The next format or print starts without the blanks of this one.
    runGuarded([this] { m_table.removeBlanks(); });
    LRPreviewForm::closeEvent(event);
}

void LabelForm::applyStartPosition(int position)
{
    // Old blanks go first, so choices do not add up. Choosing 5 and then 3 leaves 2 blanks, not 6,
    // and position 1 leaves none.
    m_table.removeBlanks();
    m_table.insertBlanks(position - 1);
    // Records have shifted, so the preview restarts at page one.
    redrawFromFirstPage();
}

void LabelForm::BlankButtonClick()
{
    // The dialog gets the sheet's grid, so its numbered cells match the labels on the sheet.
    BlankForm dialog(m_sheet.columns, m_sheet.rows, this);
    // Places the dialog just below the toolbar button when the action has a widget; otherwise it
    // opens where Qt puts it.
    if (QWidget *button = toolBar()->widgetForAction(m_blankButton))
        dialog.move(button->mapToGlobal(QPoint(0, button->height())));
    dialog.exec();
    // appliedPosition() is 0 after a No answer or a close without any cell click. In that case the
    // blanks stay as they were and the preview is only redrawn.
    if (dialog.appliedPosition() > 0)
        applyStartPosition(dialog.appliedPosition());
    else
        redrawFromFirstPage();
}

namespace {

// One label of the start-position dialog: a raised panel that can take the focus.
class BlankCell : public QLabel {
public:
    // The cell shows "(n)", where n is the 1-based row-major position passed in by BlankForm.
    BlankCell(BlankForm *form, int number, QWidget *parent)
        : QLabel(QStringLiteral("(%1)").arg(number), parent)
        , m_form(form)
        , m_number(number)
    {
        setObjectName(QStringLiteral("Cell%1").arg(number));
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAlignment(Qt::AlignCenter);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        // Cells start white with black text; only a focused cell is drawn as chosen.
        paint(false);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLabel::focusInEvent(event);
        paint(true);
        // Only focus-in changes the dialog's choice; BlankForm ignores focus-out.
        m_form->cellFocused(m_number, true);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLabel::focusOutEvent(event);
        paint(false);
        m_form->cellFocused(m_number, false);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        QLabel::mousePressEvent(event);
        setFocus(Qt::MouseFocusReason);
        m_form->cellFocused(m_number, true); // also while the window is not active yet
        // A click is what enables "更新"; keyboard focus alone changes the choice but cannot enable
        // it.
        m_form->cellClicked();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QLabel::mouseDoubleClickEvent(event);
        // The preceding press has already enabled "更新", so the double click's close goes through
        // the confirmation in closeEvent.
        m_form->cellDoubleClicked();
    }

private:
    void paint(bool chosen)
    {
        QPalette p = palette();
        // Chosen cells are navy with white text; all others are white with black text.
        p.setColor(QPalette::Window, chosen ? QColor(0, 0, 0x80) : QColor(Qt::white));
        p.setColor(QPalette::WindowText, chosen ? QColor(Qt::white) : QColor(Qt::black));
        setPalette(p);
    }

    BlankForm *m_form;
    int m_number;
};

} // namespace

BlankForm::BlankForm(int columns, int rows, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BlankForm"));
    setWindowTitle(QStringLiteral("印刷位置を指定して下さい"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    m_update = bar->addAction(QStringLiteral("更新"));
    m_update->setObjectName(QStringLiteral("UpdateButton"));
    // Both actions start disabled: "更新" waits for a cell click, and "取り消し" waits for a focused
    // cell.
    m_update->setEnabled(false);
    m_cancel = bar->addAction(QStringLiteral("取り消し"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setEnabled(false);
    layout->addWidget(bar);

    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("CellArea"));
    // The fixed area is split by integer division. For 3 × 6 labels each cell is 192/3 = 64 by
    // 265/6 = 44, and the leftover 1 pixel at the bottom stays white.
    m_area->setFixedSize(192, 265);
    m_area->setFocusPolicy(Qt::ClickFocus);
    m_area->setAutoFillBackground(true);
    QPalette white = m_area->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_area->setPalette(white);
    layout->addWidget(m_area);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Zero or negative counts give a dialog with no cells, and m_chosen stays 1.
    if (columns > 0 && rows > 0) {
        const int width = 192 / columns, height = 265 / rows;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // Numbers run row by row from 1: with 3 columns, row 1 column 0 is cell 4,
                // matching the order in which labels consume records.
                auto *cell = new BlankCell(this, r * columns + c + 1, m_area);
                cell->setGeometry(c * width, r * height, width, height);
                m_cells.append(cell);
            }
        }
    }
    connect(m_update, &QAction::triggered, this, guarded([this] { UpdateButtonClick(); }));
    connect(m_cancel, &QAction::triggered, this, guarded([this] { CancelButtonClick(); }));
}

void BlankForm::cellFocused(int number, bool focused)
{
    // Losing focus keeps m_chosen at the last focused cell.
    if (!focused)
        return;
    m_chosen = number;
    m_cancel->setEnabled(true);
}

void BlankForm::cellClicked()
{
    m_update->setEnabled(true);
}

void BlankForm::cellDoubleClicked()
{
    runGuarded([this] { UpdateButtonClick(); });
}

void BlankForm::UpdateButtonClick()
{
    // The question and the setting of m_applied happen in closeEvent.
    close();
}

void BlankForm::CancelButtonClick()
{
    m_update->setEnabled(false);
    // The area accepts focus, so taking focus off the cell here chooses no other cell. m_chosen is
    // reset to 1 afterwards anyway.
    m_area->setFocus(Qt::OtherFocusReason);
    m_chosen = 1;
    m_cancel->setEnabled(false);
}

void BlankForm::closeEvent(QCloseEvent *event)
{
    // Only a dialog whose "更新" is enabled asks. m_asking lets a close that arrives while the
    // question is open pass without asking again.
    if (m_update->isEnabled() && !m_asking) {
        const int chosen = m_chosen; // the question takes the focus from the cell, not the choice
        m_asking = true;
        const msg::Answer answer =
            msg::ask(QStringLiteral("選択した位置から印刷の設定をします。宜しいでしょうか？"), msg::Buttons::YesNoCancel);
        m_asking = false;
        // Cancel keeps the dialog open with its choice. Yes applies the position saved before the
        // question; No applies 0.
        if (answer == msg::Answer::Cancel) {
            event->ignore();
            return;
        }
        m_applied = answer == msg::Answer::Yes ? chosen : 0;
    }
    QDialog::closeEvent(event);
}
