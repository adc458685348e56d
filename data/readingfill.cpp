#include "readingfill.h"

#include "appender.h"
#include "database.h"
#include "reading.h"

ReadingFillResult fillEmptyReadings(db::Database &database, const ReadingService &readings,
                                    const std::function<void(int, int)> &progress)
{
    ReadingFillResult result;
    if (!readings.available())
        return result;
    // The records of each table are chosen, read and written in one transaction that holds the write
    // lock throughout: no other connection gives a reading between the choice of records and the write.
    db::Database::Transaction transaction(database);
    db::EmptyFieldFiller customers(database, QStringLiteral("KOKYAKU.DB"), QStringLiteral("KANA"), QStringLiteral("NAME"));
    db::EmptyFieldFiller family(database, QStringLiteral("Kazoku.db"), QStringLiteral("KANA"), QStringLiteral("NAME"));
    const int count = customers.count() + family.count();
    int done = 0;
    const db::EmptyFieldFiller::Compute reading = [&](std::string_view name, std::string &kana) {
        if (progress && done % 500 == 0)
            progress(done, count);
        ++done;
        return readings.appendUtf8ReadingOf(name, kana);
    };
    const db::EmptyFieldFiller::LookAhead next = [&](std::string_view name) { readings.prefetchUtf8(name); };
    result.customers = customers.fill(reading, next);
    result.family = family.fill(reading, next);
    transaction.commit();
    if (progress)
        progress(count, count);
    return result;
}
