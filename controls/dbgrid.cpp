#include "dbgrid.h"

#include "compostring.h"
#include "editmask.h"
#include "commandguard.h"
#include "errors.h"

#include "datasource.h"
#include "field.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QApplication>
#include <QStyledItemDelegate>

#include <utility>

namespace {

QString editorText(const QWidget *editor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    return {};
}

// The rows' header shows only the current record's marker, in sections of one fixed size. Its size
// therefore needs no measuring of section texts: a table of 300,000 rows would otherwise measure 200
// of them whenever the grid lays itself out after the records changed.
class RecordMarkerHeader final : public QHeaderView {
public:
    explicit RecordMarkerHeader(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override { return {width(), defaultSectionSize()}; }

protected:
    QSize sectionSizeFromContents(int) const override { return {width(), defaultSectionSize()}; }
};

// The columns' header measures its titles once, and again only when a title, the columns or the font
// change: QHeaderView measures them whenever the grid lays itself out, which it does each time rows
// come or go (a family grid following its customer).
class ColumnTitleHeader final : public QHeaderView {
public:
    explicit ColumnTitleHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { m_hint = {}; });
    }

    void setModel(QAbstractItemModel *model) override
    {
        QHeaderView::setModel(model);
        m_hint = {};
        for (const auto &connection : std::as_const(m_modelConnections))
            disconnect(connection);
        m_modelConnections.clear();
        if (model) {
            m_modelConnections = {
                connect(model, &QAbstractItemModel::headerDataChanged, this,
                        [this](Qt::Orientation orientation) {
                            if (orientation == Qt::Horizontal)
                                m_hint = {};
                        }),
                connect(model, &QAbstractItemModel::modelReset, this, [this] { m_hint = {}; }),
            };
        }
    }

    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = QHeaderView::sizeHint();
        return m_hint;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hint = {};
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_hint;
    QList<QMetaObject::Connection> m_modelConnections;
};

} // namespace

// ------------------------------------------------------------------------------------ DBGridDelegate

// The cell editors: a line edit, or an editable combo box for a column with a pick list. Both refuse
// what the field does not accept and take the column's input mode.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int column = index.column();
        const DBGridColumn &def = m_grid->columns().at(column);
        auto fieldGetter = [grid = m_grid, column] { return static_cast<const db::Field *>(grid->m_model->fieldAt(column)); };
        QWidget *editor = nullptr;
        QLineEdit *line = nullptr;
        if (!def.pickList.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(def.pickList);
            line = combo->lineEdit();
            QObject::connect(combo, &QComboBox::activated, m_grid, [grid = m_grid] { grid->m_editorModified = true; });
            editor = combo;
        } else {
            line = new QLineEdit(parent);
            editor = line;
        }
        line->setValidator(new FieldValidator(fieldGetter, line));
        line->setFrame(false);
        QObject::connect(line, &QLineEdit::textEdited, m_grid, [grid = m_grid] { grid->m_editorModified = true; });
        applyInputMode(editor, def.inputMode);
        if (editor != line)
            applyInputMode(line, def.inputMode);
        m_grid->m_editor = editor;
        m_grid->m_editorColumn = column;
        m_grid->m_editorModified = false;
        QObject::disconnect(m_grid->m_editorGone);
        m_grid->m_editorGone = QObject::connect(editor, &QObject::destroyed, m_grid, [grid = m_grid] { grid->editorDestroyed(); });
        m_grid->editorCreated(editor);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(combo->findText(text));
            combo->setEditText(text);
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(text);
        }
    }

    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override
    {
        runGuarded([this] { m_grid->commitEditor(); });
    }

    // A cell of one line of text without the focus frame is painted here, its text shaped once: the
    // style's item painting lays each cell's text out several times over, which made painting a screenful
    // of records the larger part of showing a browser. The same background, margins, colour and elision
    // at the right; the cell with the focus keeps the style's painting and its frame.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if ((option.state & (QStyle::State_HasFocus | QStyle::State_Selected))
            || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\t'))) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const DBGrid::CellColors colors = m_grid->cellColors(index);
        if (colors.background.isValid())
            painter->fillRect(option.rect, colors.background);
        if (text.isEmpty())
            return;
        QPalette::ColorGroup group = QPalette::Disabled;
        if (option.state & QStyle::State_Enabled)
            group = option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetrics &metrics = option.fontMetrics;
        const QString shown = metrics.horizontalAdvance(text) > textRect.width()
                                  ? metrics.elidedText(text, Qt::ElideRight, textRect.width())
                                  : text;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(colors.text.isValid() ? colors.text : option.palette.color(group, QPalette::Text));
        painter->drawText(QPoint(textRect.left(), textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent()), shown);
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        m_grid->styleCell(option, index);
    }

private:
    DBGrid *m_grid;
};

// -------------------------------------------------------------------------------------------- DBGrid

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new DatasetModel)
{
    // Adopted once it is known: the grid hears of its new child through event(), which uses the model.
    m_model->setParent(this);
    setVerticalHeader(new RecordMarkerHeader(this));
    setHorizontalHeader(new ColumnTitleHeader(this));
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 10);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::applyColumnWidths);
    connect(m_model, &DatasetModel::currentRecordMoved, this, &DBGrid::followDataset);
    // Records that change several times before a paint (a family following its customer through the
    // records) are laid out once; a hidden grid learns of them when it is shown.
    m_model->setRecordsHeldForView(true);
    m_model->setViewShown(false);
}

DBGrid::~DBGrid()
{
    // The editor is deleted with the viewport after this object's members are gone.
    disconnect(m_editorGone);
    if (m_source)
        m_source->removeCommitHandlers(this);
}

void DBGrid::setDataSource(db::DataSource *source)
{
    if (m_source)
        m_source->removeCommitHandlers(this);
    m_source = source;
    // The record rules find the grid that shows a field through this property and focusField().
    setProperty("dataSource", QVariant::fromValue<QObject *>(source));
    if (m_source)
        m_source->addCommitHandler(this, [this] { commitEditor(); });
    m_model->setDataSource(source);
}

db::Dataset *DBGrid::dataset() const
{
    return m_model->dataset();
}

void DBGrid::setColumns(const QList<DBGridColumn> &columns)
{
    m_model->setColumns(columns);
}

const QList<DBGridColumn> &DBGrid::columns() const
{
    return m_model->columns();
}

int DBGrid::textWidth(const QString &text) const
{
    auto it = m_textWidths.constFind(text);
    if (it == m_textWidths.cend())
        it = m_textWidths.insert(text, fontMetrics().horizontalAdvance(text));
    return *it;
}

void DBGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_textWidths.clear();
    QTableView::changeEvent(event);
}

void DBGrid::applyColumnWidths()
{
    // Every reset of the model comes here: the texts are measured once, and a width that stays is not set again.
    const int digit = textWidth(QStringLiteral("0"));
    const QList<DBGridColumn> &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        const DBGridColumn &column = columns.at(i);
        int width = column.width;
        if (width <= 0) {
            const db::Field *field = m_model->fieldAt(i);
            const int chars = field ? std::clamp(field->displayWidth(), 4, 30) : 10;
            width = std::max(chars * digit, textWidth(column.title)) + 12;
        }
        if (columnWidth(i) != width)
            setColumnWidth(i, width);
    }
}

int DBGrid::columnOfField(const QString &fieldName) const
{
    return m_model->columnOfField(fieldName);
}

void DBGrid::setColumnTitle(int column, const QString &title)
{
    m_model->setColumnTitle(column, title);
}

void DBGrid::setColumnTitles(const QStringList &titles)
{
    for (int i = 0; i < titles.size() && i < columnCount(); ++i)
        setColumnTitle(i, titles.at(i));
}

void DBGrid::setPickList(int column, const QStringList &items)
{
    m_model->setPickList(column, items);
}

int DBGrid::selectedIndex() const
{
    return columnCount() == 0 ? -1 : std::clamp(m_selectedColumn, 0, columnCount() - 1);
}

void DBGrid::setSelectedIndex(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    const int row = m_model->currentRow();
    if (row >= 0) {
        setCurrentIndex(m_model->index(row, column));
    } else if (column != m_selectedColumn) {
        const int previous = m_selectedColumn;
        m_selectedColumn = column;
        Q_EMIT columnExit(previous);
        Q_EMIT columnEnter(column);
    }
}

bool DBGrid::focusField(const QString &fieldName)
{
    const int column = columnOfField(fieldName);
    if (column < 0)
        return false;
    setSelectedIndex(column);
    setFocus(Qt::OtherFocusReason);
    openEditor();
    return true;
}

QString DBGrid::selectedFieldName() const
{
    const int column = selectedIndex();
    return column >= 0 ? columns().at(column).fieldName : QString();
}

db::Field *DBGrid::selectedField() const
{
    return m_model->fieldAt(selectedIndex());
}

void DBGrid::setSelectedCellColors(const QColor &text, const QColor &background)
{
    m_selectedText = text;
    m_selectedBackground = background;
    viewport()->update();
}

void DBGrid::setRowBackgrounds(const QColor &odd, const QColor &even)
{
    m_oddBackground = odd;
    m_evenBackground = even;
    viewport()->update();
}

bool DBGrid::cellEditable(const QModelIndex &index) const
{
    return m_model->isEditable(index);
}

DBGrid::CellColors DBGrid::cellColors(const QModelIndex &index) const
{
    const bool selected = index.row() == m_model->currentRow() && index.column() == selectedIndex();
    const QColor &rowBackground = (index.row() + 1) % 2 ? m_oddBackground : m_evenBackground;
    CellColors colors;
    if (selected && m_selectedBackground.isValid())
        colors.background = m_selectedBackground;
    else if (rowBackground.isValid())
        colors.background = rowBackground;
    if (selected && m_selectedText.isValid())
        colors.text = m_selectedText;
    else if (m_oddBackground.isValid())
        colors.text = Qt::black;
    return colors;
}

void DBGrid::styleCell(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    const CellColors colors = cellColors(index);
    if (colors.background.isValid())
        option->backgroundBrush = colors.background;
    if (colors.text.isValid())
        option->palette.setColor(QPalette::Text, colors.text);
}

bool DBGrid::isEditorOpen() const
{
    return m_editor && state() == QAbstractItemView::EditingState;
}

bool DBGrid::openEditor()
{
    if (isEditorOpen())
        return true;
    const QModelIndex index = currentIndex();
    if (!cellEditable(index))
        return false;
    return QTableView::edit(index, QAbstractItemView::EditKeyPressed, nullptr);
}

bool DBGrid::dropDownPickList()
{
    if (!openEditor())
        return false;
    if (auto *combo = qobject_cast<QComboBox *>(m_editor.data()))
        combo->showPopup();
    return true;
}

void DBGrid::commitEditor()
{
    if (!m_editor || !m_editorModified)
        return;
    db::Field *field = m_model->fieldAt(m_editorColumn);
    if (!field)
        return;
    field->setText(editorText(m_editor));
    m_editorModified = false;
}

void DBGrid::moveToNextCell()
{
    if (isEditorOpen()) {
        if (!runGuarded([this] { commitEditor(); }))
            return;
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    }
    const int column = selectedIndex();
    if (column + 1 < columnCount()) {
        setSelectedIndex(column + 1);
    } else {
        if (!runGuarded([this] {
                if (db::Dataset *ds = dataset())
                    ds->next();
            }))
            return;
        setSelectedIndex(0);
    }
    if (cellEditable(currentIndex()) && !isEditorOpen())
        openEditor();
}

int DBGrid::visibleRowCount() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void DBGrid::setPopupMenu(QMenu *menu)
{
    m_popup = menu;
}

void DBGrid::followDataset()
{
    const int row = m_model->currentRow();
    if (row < 0 || columnCount() == 0)
        return;
    const QModelIndex index = m_model->index(row, selectedIndex());
    if (index == currentIndex())
        return;
    m_following = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (!m_showPending)
        scrollTo(index);
    m_following = false;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A current cell that follows the dataset, or moves because rows came or went, is shown when control
    // is back in the event loop: the view's own reaction lays the whole view out to scroll to it and to
    // repaint both cells, for every record the dataset passes, while the moves before one paint need it
    // once (a family grid following its customer through the records). An open editor and the
    // accessibility tools get the view's reaction at once.
    if ((m_following || m_model->isChangingRows()) && !m_editor && !QAccessible::isActive()) {
        setAttribute(Qt::WA_InputMethodEnabled, current.isValid() && current.flags().testFlag(Qt::ItemIsEditable));
        if (!m_showPending) {
            m_showPending = true;
            m_leftCell = previous.isValid() ? QPoint(previous.column(), previous.row()) : QPoint(-1, -1);
            QMetaObject::invokeMethod(this, &DBGrid::showCurrent, Qt::QueuedConnection);
        }
        return;
    }
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid() || m_model->isChangingRows())
        return;
    const int column = current.column();
    const int before = m_selectedColumn;
    if (current.row() != m_model->currentRow()) {
        // The grid follows the dataset's move into the column chosen together with the row, not back
        // into the one it leaves.
        m_selectedColumn = column;
        const int target = current.row();
        const bool moved = runGuarded([this, target] {
            db::Dataset *ds = dataset();
            if (!ds)
                return;
            // While inserting, the new record's own row moves nowhere: leaving it goes to the record
            // that the target row shows.
            const int recNo = m_model->recNoOfRow(target);
            if (recNo > 0)
                ds->setRecNo(recNo);
        });
        if (!moved) {
            m_selectedColumn = before;
            followDataset();
            return;
        }
    }
    if (column != before) {
        m_selectedColumn = column;
        Q_EMIT columnExit(before);
        Q_EMIT columnEnter(column);
    }
    viewport()->update();
}

void DBGrid::showCurrent()
{
    if (!std::exchange(m_showPending, false))
        return;
    if (!isVisible()) {
        m_scrollOnShow = true;
        return;
    }
    const QModelIndex left = m_model->index(m_leftCell.y(), m_leftCell.x());
    if (left.isValid())
        update(left);
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        scrollTo(current);
        update(current);
    }
}

bool DBGrid::event(QEvent *event)
{
    // The view learns of changed records before it handles anything.
    if (event->type() == QEvent::Show)
        m_model->setViewShown(true);
    else if (event->type() == QEvent::Hide)
        m_model->setViewShown(false);
    else
        m_model->flushRecords();
    return QTableView::event(event);
}

bool DBGrid::viewportEvent(QEvent *event)
{
    m_model->flushRecords();
    if (event->type() == QEvent::Resize) {
        // The dataset reads its rows a screenful at a time: the rows that fit, and one partly shown.
        const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
        m_model->setRowsShown((viewport()->height() + rowHeight - 1) / rowHeight);
    }
    const bool handled = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Paint)
        m_model->viewPainted();
    return handled;
}

void DBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (std::exchange(m_scrollOnShow, false) && currentIndex().isValid())
        scrollTo(currentIndex());
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger != QAbstractItemView::AllEditTriggers && trigger != QAbstractItemView::NoEditTriggers
        && !cellEditable(index))
        return false;
    const bool wasOpen = isEditorOpen();
    if (!QTableView::edit(index, trigger, event))
        return false;
    // F2 opens the editor to continue the text: the caret at its end, nothing selected.
    if (!wasOpen && trigger == QAbstractItemView::EditKeyPressed) {
        QLineEdit *line = qobject_cast<QLineEdit *>(m_editor.data());
        if (auto *combo = qobject_cast<QComboBox *>(m_editor.data()))
            line = combo->lineEdit();
        if (line) {
            line->deselect();
            line->end(false);
        }
    }
    return true;
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Home and Ctrl+End go to the dataset's first and last record, not only to the rows reported so far.
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        event->accept();
        runGuarded([this, event] {
            if (db::Dataset *ds = dataset(); ds && ds->isOpen())
                event->key() == Qt::Key_Home ? ds->first() : ds->last();
        });
        return;
    }
    // Typing into a cell that cannot be edited now changes nothing (no jump to a matching row).
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !cellEditable(currentIndex())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::inputMethodEvent(QInputMethodEvent *event)
{
    // Committed text opens the cell editor and goes into it, as a typed key does; a cell that cannot be
    // edited now drops it.
    event->accept();
    if (!cellEditable(currentIndex()) || !openEditor() || !m_editor)
        return;
    QWidget *target = m_editor;
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    QCoreApplication::sendEvent(target, event);
}

void DBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_popup)
        m_popup->exec(event->globalPos());
}

void DBGrid::editorCreated(QWidget *)
{
}

void DBGrid::editorDestroyed()
{
    m_editor = nullptr;
    m_editorModified = false;
    m_editorColumn = -1;
}

// --------------------------------------------------------------------------------------- TDBGridKana

TDBGridKana::TDBGridKana(QWidget *parent)
    : DBGrid(parent)
{
}

// The grid passes committed text on to its cell editor, so watching the editors sees every commit once.
void TDBGridKana::editorCreated(QWidget *editor)
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->lineEdit()->installEventFilter(this);
    else
        editor->installEventFilter(this);
}

bool TDBGridKana::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this) {
        const QString reading = committedReading(event);
        if (!reading.isEmpty())
            Q_EMIT OnCompositionStr(this, reading);
    }
    return DBGrid::eventFilter(watched, event);
}
