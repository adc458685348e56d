/*
 * Prepares the data home at start, in three steps, each under its own guard so that one failing
 * still lets the others run. The steps move data out of the old home in the program folder, run an
 * external preparing tool when the shop database is absent, and install the shipped files.
 */
#include "commandguard.h"
#include "homestart.h"

#include "aliases.h"
#include "errors.h"
#include "home.h"
#include "messages.h"
#include "oldhome.h"
#include "shippedfiles.h"
#include "shopdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

void moveOldHome(const QString &oldHome)
{
    // A home named through the environment is left as it is.
    if (home::namedByEnvironment())
        return;
    const QString dataFolder = QDir(home::folder()).relativeFilePath(db::aliases::dataFolder());
    const home::OldHomeMove move = home::moveOldHome(oldHome, home::folder(), dataFolder);
    switch (move.outcome) {
    case home::OldHomeMove::Outcome::NothingToMove:
        return;
    case home::OldHomeMove::Outcome::Moved:
    case home::OldHomeMove::Outcome::BothExist:
        msg::info(move.message());
        return;
    // The outcome is reported after BIKE_HOME is set, so the rest of this process uses the old
    // folder.
    case home::OldHomeMove::Outcome::Failed:
        // The data stay complete where they were: this run works there.
        qputenv("BIKE_HOME", QFile::encodeName(move.oldFolder));
        msg::error(move.message());
        return;
    }
}

void prepareNewHome(const QString &tool, const QStringList &options)
{
    // The tool runs only while the Vova database is absent.
    if (shopdata::hasDatabase(QStringLiteral("Vova")))
        return;
    const QString folder = home::folder();
    msg::BusyCursor busy;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The home folder goes last, after any options.
    process.start(tool, QStringList(options) << folder);
    // It waits with no time limit, under the busy cursor.
    const bool finished = process.waitForFinished(-1);
    // Only a normal exit with code 0 counts as success; a crash or a failed start falls through to
    // the error.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return;
    // The tool's error output is preferred; when there is none, QProcess's own error text is used.
    QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (reason.isEmpty())
        reason = process.errorString();
    throw AppError(QStringLiteral("データの場所 %1 を準備できません:\n%2")
                       .arg(QDir::toNativeSeparators(folder), reason));
}

} // namespace

HomeStart HomeStart::standard()
{
    HomeStart start;
    start.oldHome = home::programFolder();
    // prepareOptions is left empty here.
    start.prepareTool = QDir(home::programFolder()).filePath(QStringLiteral("bike-prepare"));
    return start;
}

void HomeStart::run() const
{
    runGuarded([this] { moveOldHome(oldHome); });
    runGuarded([this] { prepareNewHome(prepareTool, prepareOptions); });
    runGuarded(installShippedFiles);
}
