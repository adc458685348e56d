#pragma once

#include <QString>
#include <QStringList>

class TDBGridKana;
namespace db {
class Dataset;
}

// The editing aids of the family grid and of the names typed in the customer grids, the same in the
// customer card and the customer browser.
namespace familygrid {

// The family grid's name column (after the customer number and the member's number).
constexpr int kNameColumn = 2;

// The relations offered by the family grid's 続柄 pick list.
const QStringList &relations();

// Appends the reading the input method reported while a name was typed to the record's KANA, cut at the
// field's byte size at a whole character.
void appendReading(db::Dataset &dataset, const QString &reading);

// A column of the family grid was entered: the two numbers are given by the numbering rule, so the
// selection moves on to the name; while a member is edited, the relation column opens its pick list.
void columnEntered(TDBGridKana *grid, const db::Dataset &family, int column);

} // namespace familygrid
