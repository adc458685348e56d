#pragma once

#include <functional>

class ReadingService;

namespace db {
class Database;
}

// Fills the empty readings (KANA) of every customer (KOKYAKU) and family member (Kazoku) that has a name,
// from the name, in one transaction: all of them or, on a failure, none. Readings that are there stay.
struct ReadingFillResult {
    int customers = 0; // readings filled
    int family = 0;
    int total() const { return customers + family; }
};

// progress(done, count) is called now and then with the records read so far of those that need one.
ReadingFillResult fillEmptyReadings(db::Database &database, const ReadingService &readings,
                                    const std::function<void(int done, int count)> &progress = {});
