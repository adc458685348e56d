#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the data explorer shows, as data: the nodes of its tree in order, and for each table the fields
// its grid shows with their column titles. Free of widgets, so that the window only reads it.
namespace explorer {

// The database alias the explorer always works on: the shop's real data, whichever alias the program
// itself is using.
inline constexpr const char *kAlias = "Vova";

struct Column {
    QString fieldName;
    QString title;
    bool lookup = false; // a looked-up field (see LookupColumn), not a field of the table
};

// A node of the tree. Its position is its index in nodes(), counted in the tree's pre-order.
struct Node {
    QString label;
    int parent = -1;    // the position of the parent node; -1 for the root
    QString tableName;  // empty for the root, which shows the shop's own data
};

const QList<Node> &nodes();

// The fields a table node shows with their titles, in the order of the grid. INFO.DB has no fixed
// list: `infoFields` are the table's fields as they are now, and the interest-flag columns after the
// eleventh take their titles from Vova.INI (see infoFlagCaption).
QList<Column> columnsFor(const QString &tableName, const QStringList &infoFields = {});

// The title of the n-th interest-flag column (n counted from 1, the twelfth field of INFO.DB):
// section "InfoField_" + n, key "Caption" of Vova.INI in the home folder; "Error" when missing.
QString infoFlagCaption(int number);

// A looked-up column: shows `resultField` of the record of `lookupTable` whose `lookupKey` equals the
// shown table's `keyField`.
struct LookupColumn {
    QString fieldName;
    QString keyField;
    QString lookupTable;
    QString lookupKey;
    QString resultField;
    int size = 0;
    bool readOnly = false;
};
QList<LookupColumn> lookupsFor(const QString &tableName);

// The field a new record of the table is numbered in (largest value plus one) and the table the
// statement reads; an empty field when the table numbers nothing.
struct Numbering {
    QString fieldName;
    QString sqlTable;
};
Numbering numberingFor(const QString &tableName);

// The lines of the shop's own data panel: "登録内容", an empty line, then the values COMPANY, OWNER,
// POAT_CODE, ADDRESS, TEL, FAX, SEIRI_NO, SYASEKI_AREA and START_DATE of the registry section
// OwnerData, one a line; a missing value gives an empty line, a missing START_DATE today's date.
QStringList ownerDataLines();

} // namespace explorer
