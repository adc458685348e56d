#include "readingfill.h"

#include "appender.h"
#include "database.h"
#include "reading.h"
#include "tablereader.h"

#include <QVariantList>

#include <vector>

namespace {

struct Pending {
    qint64 key[2] = {0, 0};
    QString name;
};

int fieldIndex(const db::TableReader &reader, const QString &name)
{
    const auto &fields = reader.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The records of one table with a name and an empty reading: read first, then written through one
// prepared statement, so that no read is open while the table changes.
struct TableFill {
    QString table;
    QStringList keys; // one or two integer fields
    std::vector<Pending> pending;
    int size = 0; // the reading's byte size

    void read(db::Database &database)
    {
        db::TableReader reader(database, table);
        const int name = fieldIndex(reader, QStringLiteral("NAME"));
        const int kana = fieldIndex(reader, QStringLiteral("KANA"));
        if (name < 0 || kana < 0)
            return;
        int keyFields[2] = {-1, -1};
        for (int i = 0; i < keys.size(); ++i)
            keyFields[i] = fieldIndex(reader, keys.at(i));
        size = reader.fields().at(kana).size;
        while (reader.next()) {
            if (!reader.text(kana).trimmed().isEmpty())
                continue;
            QString text = reader.text(name);
            if (text.trimmed().isEmpty())
                continue;
            Pending p;
            for (int i = 0; i < keys.size(); ++i)
                p.key[i] = reader.integer(keyFields[i]);
            p.name = std::move(text);
            pending.push_back(std::move(p));
        }
    }
};

} // namespace

ReadingFillResult fillEmptyReadings(db::Database &database, const ReadingService &readings,
                                    const std::function<void(int, int)> &progress)
{
    ReadingFillResult result;
    if (!readings.available())
        return result;
    TableFill fills[] = {
        {QStringLiteral("KOKYAKU.DB"), {QStringLiteral("ID")}, {}, 0},
        {QStringLiteral("Kazoku.db"), {QStringLiteral("ID"), QStringLiteral("KAZOKU_NO")}, {}, 0},
    };
    int *filled[] = {&result.customers, &result.family};
    // The write lock is taken before the records are read, so no other connection gives a reading
    // between the read and the write.
    db::Database::Transaction transaction(database);
    for (TableFill &fill : fills)
        fill.read(database);
    const int count = int(fills[0].pending.size() + fills[1].pending.size());
    int done = 0;
    QVariantList value{QVariant()};
    for (int t = 0; t < 2; ++t) {
        TableFill &fill = fills[t];
        if (fill.pending.empty())
            continue;
        db::TableUpdater updater(database, fill.table, {QStringLiteral("KANA")}, fill.keys);
        QVariantList key(fill.keys.size());
        for (const Pending &p : fill.pending) {
            if (progress && done % 500 == 0)
                progress(done, count);
            ++done;
            QString kana = readings.readingOf(p.name, fill.size);
            if (kana.isEmpty())
                continue;
            value[0] = std::move(kana);
            for (int i = 0; i < key.size(); ++i)
                key[i] = p.key[i];
            *filled[t] += updater.update(value, key);
        }
    }
    transaction.commit();
    if (progress)
        progress(count, count);
    return result;
}
