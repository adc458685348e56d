#include "readingfill.h"

#include "database.h"
#include "reading.h"
#include "tablereader.h"

#include <QList>
#include <QVariantMap>

namespace {

struct Pending {
    QVariantMap key;
    QString name;
    int size = 0;
};

int fieldIndex(const db::TableReader &reader, const QString &name)
{
    const auto &fields = reader.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The records of the table with a name and an empty reading, with the key that finds each again.
QList<Pending> pendingOf(db::Database &database, const QString &table, const QStringList &keys)
{
    QList<Pending> out;
    db::TableReader reader(database, table);
    const int name = fieldIndex(reader, QStringLiteral("NAME"));
    const int kana = fieldIndex(reader, QStringLiteral("KANA"));
    if (name < 0 || kana < 0)
        return out;
    QList<int> keyFields;
    for (const QString &key : keys)
        keyFields.append(fieldIndex(reader, key));
    const int size = reader.fields().at(kana).size;
    while (reader.next()) {
        if (!reader.text(kana).trimmed().isEmpty() || reader.text(name).trimmed().isEmpty())
            continue;
        Pending p;
        for (int i = 0; i < keys.size(); ++i)
            p.key.insert(keys.at(i), reader.integer(keyFields.at(i)));
        p.name = reader.text(name);
        p.size = size;
        out.append(p);
    }
    return out;
}

} // namespace

ReadingFillResult fillEmptyReadings(db::Database &database, const ReadingService &readings,
                                    const std::function<void(int, int)> &progress)
{
    ReadingFillResult result;
    if (!readings.available())
        return result;
    const QList<Pending> customers = pendingOf(database, QStringLiteral("KOKYAKU.DB"), {QStringLiteral("ID")});
    const QList<Pending> family =
        pendingOf(database, QStringLiteral("Kazoku.db"), {QStringLiteral("ID"), QStringLiteral("KAZOKU_NO")});
    const int count = int(customers.size() + family.size());
    int done = 0;
    // The condition on KANA keeps a reading that another connection gave meanwhile.
    const QString customerSql =
        QStringLiteral("UPDATE KOKYAKU SET KANA = :KANA WHERE ID = :ID AND (KANA IS NULL OR KANA = '')");
    const QString familySql = QStringLiteral("UPDATE KAZOKU SET KANA = :KANA WHERE ID = :ID AND KAZOKU_NO = "
                                             ":KAZOKU_NO AND (KANA IS NULL OR KANA = '')");
    db::Database::Transaction transaction(database);
    for (const auto &[rows, sql, filled] :
         {std::tuple{&customers, &customerSql, &result.customers}, std::tuple{&family, &familySql, &result.family}}) {
        for (const Pending &p : *rows) {
            if (progress && done % 500 == 0)
                progress(done, count);
            ++done;
            const QString kana = readings.readingOf(p.name, p.size);
            if (kana.isEmpty())
                continue;
            QVariantMap params = p.key;
            params.insert(QStringLiteral("KANA"), kana);
            *filled += database.execute(*sql, params);
        }
    }
    transaction.commit();
    if (progress)
        progress(count, count);
    return result;
}
