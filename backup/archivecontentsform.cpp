/*
 * Builds the archive contents dialog in code: a six-column list filled from the listing's rows and
 * a status bar holding its summary, stacked in a vertical layout with no margins. The dialog only
 * displays; no signal is connected.
 */
#include "archivecontentsform.h"

#include <QHeaderView>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

ArchiveContentsForm::ArchiveContentsForm(const ArchiveListing &listing, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ArchiveContentsForm"));
    setWindowTitle(QStringLiteral("書庫－") + listing.archiveName);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("ファイル名"), QStringLiteral("ｵﾘｼﾞﾅﾙｻｲｽﾞ"), QStringLiteral("ﾊﾟｯｸｻｲｽﾞ"),
                             QStringLiteral("圧縮率"), QStringLiteral("日付"), QStringLiteral("時間")});
    m_list->setStyleSheet(QStringLiteral("QTreeWidget { background: navy; color: white; }"));
    // Each row holds one entry's six captured fields, in the header's column order.
    for (const QStringList &row : listing.rows) {
        auto *item = new QTreeWidgetItem(m_list, row);
        // Columns 1 to 3, original size, packed size and ratio, are right-aligned so the numbers
        // line up.
        for (int column = 1; column <= 3; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Widths are fitted only after every row is added, so the widest entry sets each column.
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->showMessage(listing.summary);
    layout->addWidget(m_list);
    layout->addWidget(m_status);
    resize(560, 320);
}
