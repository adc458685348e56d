#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// The customers' interest flags: the ten fixed columns of INFO.DB and up to nine columns the shop adds
// itself, listed in the catalogue of Vova.INI (section InfoField_0 with FieldCount and the base Top,
// sections InfoField_1 ... with Name, Caption, DataField, Tag and Top). GUI-free: the flags form, its
// maintenance dialog and the flag selection drive it.
namespace interest {

inline constexpr int kMaxShopFlags = 9;
inline constexpr int kMaxNameLength = 8;
inline constexpr int kRowStep = 24; // pixels between two shop flags on the forms

const QString &brokenCatalogueMessage(); // "VOVA.iniファイルが無いか、壊れています"

struct ShopFlag {
    QString caption;
    QString dataField;
    int top = -1;
};

class Catalogue {
public:
    explicit Catalogue(QString iniPath);

    // Flags 1 ... FieldCount (at most nine: more in a hand-edited file are ignored). Throws AppError with
    // brokenCatalogueMessage() when FieldCount is missing.
    QList<ShopFlag> read() const;
    int baseTop() const;
    // Rewrites the catalogue whole in one write of the file: FieldCount, the sections 1 ... n for the
    // names in order (Top = base + 24 * k, Name "DBCheckBox_" + k, Tag k, Caption = DataField = name)
    // and the sections above n erased, so it never has gaps.
    void write(const QStringList &names) const;

private:
    QString m_path;
};

// Changes the shop's flag columns of INFO.DB and keeps the catalogue in step. Every change is one
// transaction; the catalogue is rewritten after the commit only. Names are quoted as identifiers in
// every statement, so any name of up to eight characters works ("ORDER", "通勤 用", "8%off"). The caller
// closes its own datasets on INFO first. Failures throw AppError with the message to show, and change
// neither the table nor the catalogue.
class FlagColumns {
public:
    FlagColumns(db::Database &database, Catalogue catalogue);

    // Adds the column, its index of the same name, and sets it to "N" in every record.
    void add(const QString &name);

    // A flag after the maintenance dialog: its column now (empty for none) and its name from now on.
    struct Entry {
        QString field;
        QString name;
    };
    // Applies the dialog's list of the remaining flags in order: columns missing from it are dropped
    // (their index first), renamed ones are copied to a new column with its index and the old one
    // dropped. Renames and deletions of one use of the dialog are applied together.
    void apply(const QList<Entry> &entries);

    // The columns of INFO.DB.
    QStringList columns() const;

private:
    // Throws with `failure` when the name cannot become a column beside `taken` (compared ignoring case).
    static void checkName(const QString &name, const QStringList &taken, const QString &failure);
    void addColumn(const QString &name);

    db::Database &m_database;
    Catalogue m_catalogue;
};

// A dataset-side spelling of a column name in the program's SQL dialect: [name].
QString columnName(const QString &name);

// The selection by flags: the flags ticked, in the order of the window.
struct TickedFlag {
    QString column;
    QString title; // appended to the selection's title
};
struct FlagSelection {
    QString title;
    QString sql;
};
// The fixed flags in the order of the window, with their title texts.
const QList<TickedFlag> &fixedFlags();
// The statement for all (true) or any of the flags. Throws AppError
// "選択したい項目をチェックしてから実行してください" when none is ticked.
FlagSelection flagSelection(const QList<TickedFlag> &ticked, bool all);
// The browser's customer list statement that a failed selection falls back to.
QStringList allCustomersStatement();

} // namespace interest
