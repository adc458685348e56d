#pragma once

#include <QString>

namespace home {

// What became of the shop's data found in an earlier home.
struct OldHomeMove {
    enum class Outcome {
        NothingToMove, // no earlier home with the shop's data in it
        Moved,         // the data now live in the new home
        BothExist,     // the new home already holds data: the old home was left as it is
        Failed,        // the data could not be moved: both folders are as they were
    };
    Outcome outcome = Outcome::NothingToMove;
    QString oldFolder;
    QString newFolder;
    // Why the move failed, or, after a move, what could not be removed from the old home.
    QString problem;

    // The text for the user: where the data now live, or why they were left where they are. After a
    // failure the caller carries on with the old home, and the text says so.
    QString message() const;
};

// Moves the shop's data out of oldFolder, a folder that also holds the program itself, into newFolder.
// oldFolder counts as a home when `marker` (a path relative to it, such as the data folder) exists.
// Everything in it moves except the program's own files: executables and shared libraries, and the
// shipped files in "dist". The entries are copied into a temporary folder beside newFolder, which then
// takes newFolder's name in one rename; only after that are they removed from oldFolder, so an
// interruption leaves the data complete in at least one place. When newFolder already holds anything,
// nothing is moved or overwritten.
OldHomeMove moveOldHome(const QString &oldFolder, const QString &newFolder, const QString &marker);

} // namespace home
