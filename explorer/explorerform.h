#pragma once

#include "explorercatalog.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QEventLoop;
class QTreeWidgetItem;

namespace Ui {
class ExplorerForm;
}

namespace db {
class Database;
class Dataset;
class DataSource;
class Query;
class Table;
} // namespace db

// The data explorer: the tree of the shop's tables on the left, the chosen table in a grid with a
// navigator on the right, a search by field value, a range selection, and the two maintenance commands
// "delete every record" and "rebuild the table". It always works on the alias "Vova", through a
// database connection of its own, and keeps at most one table of it open.
class ExplorerForm : public QMainWindow {
    Q_OBJECT

public:
    explicit ExplorerForm(QWidget *parent = nullptr);
    ~ExplorerForm() override;

    // Shows the window modally and returns when it has closed.
    void showModal();

    // The node shown now (its position in the tree); -1 before the first activation.
    int currentNode() const { return m_node; }
    // Chooses the node at the position, as clicking it does.
    void chooseNode(int position);
    // The dataset the grid shows (the node's table or the range result); nullptr on the root.
    db::Dataset *gridDataset() const;
    db::Database &database() { return *m_database; }

    // Handlers, named after the component and event.
    void TreeView1Change(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void SearchButtonClick();
    void SearchComboBoxEnter();
    void SearchComboBoxChoose(int index);
    void RangeButtonClick();
    void ClearButtonClick();
    void RangeItemClick(bool checked);
    void DeleteAllItemClick();
    void RebuildItemClick();
    void VersionItemClick();
    void FormActivate();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNode(int position);
    void openTable(const QString &tableName);
    void closeDatasets();
    // Opens the range query over the statement and binds the grid to it; throws what opening throws.
    void openQuery(const QString &sql, const QVariantMap &params);
    void setGridColumns(db::Dataset &dataset, bool forQuery);
    void numberNewRecord(db::Dataset &dataset);
    // A pending grid edit before the grid's data goes away: an unmodified one is dropped, a modified one
    // asks "データを保存しますか？" - Yes posts it, No cancels it; false (stay) for Cancel or a refused post.
    bool resolvePendingEdit();
    void moveRecord(int distance, bool toEnd);
    void setTableCommandsEnabled(bool enabled);
    qint64 databaseBytes();

    std::unique_ptr<Ui::ExplorerForm> ui;
    std::unique_ptr<db::Database> m_database;
    db::DataSource *m_source;
    QPointer<db::Table> m_table;
    QPointer<db::Query> m_query;
    QList<QPointer<db::Table>> m_lookupTables;
    QString m_tableName = QStringLiteral("KOKYAKU.DB");
    QStringList m_searchHistory;
    QPointer<QEventLoop> m_loop;
    int m_node = -1;
    bool m_activated = false;
    bool m_closed = false;
};
