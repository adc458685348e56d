/*
 * Tests where the program keeps its home folder, and the one-time move of an older set-up's shop
 * data into that folder. HomeRule checks the pure rule folderFor against fixed inputs. HomeTest
 * drives home::folder through real environment variables, which ScopedEnv sets and then restores.
 * OldHomeTest builds an old program folder that holds program files and shop data side by side,
 * and records each folder as a map from relative path to contents. Comparing those maps before and
 * after moveOldHome shows what moved, what stayed, and that a refused or failed move changes
 * nothing.
 */
#include "biketest.h"
#include "home.h"
#include "oldhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <optional>

namespace {

// Sets an environment variable for the lifetime of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QString> &value)
        : m_name(name)
    {
        // Only a variable that is already set is recorded, so a variable that was absent is unset
        // again on destruction rather than left behind with an empty value.
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        // std::nullopt unsets the variable, while any QString sets it, an empty one included;
        // QFile::encodeName turns the text into the local file-name encoding.
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, QFile::encodeName(*m_old));
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char *m_name;
    std::optional<QString> m_old;
};

} // namespace

TEST(HomeRule, BikeHomeThenTheUsersDataFolder)
{
    struct Case {
        const char *name;
        QString bikeHome, xdgDataHome, userHome, expected;
    };
    // An empty bikeHome or xdgDataHome counts as unset. A relative XDG_DATA_HOME falls back to
    // userHome plus .local/share/bike. "/data/" still gives "/data/bike" without a double slash. A
    // relative BIKE_HOME is resolved against the current directory.
    const Case cases[] = {
        {"BIKE_HOME wins", "/srv/shop", "/data", "/home/u", "/srv/shop"},
        {"XDG_DATA_HOME", "", "/data", "/home/u", "/data/bike"},
        {"the default", "", "", "/home/u", "/home/u/.local/share/bike"},
        {"a relative XDG_DATA_HOME is ignored", "", "data", "/home/u", "/home/u/.local/share/bike"},
        {"a trailing slash", "", "/data/", "/home/u", "/data/bike"},
        {"a relative BIKE_HOME", "shop", "/data", "/home/u", QDir::current().absoluteFilePath("shop")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(home::folderFor(c.bikeHome, c.xdgDataHome, c.userHome), c.expected) << c.name;
}

class HomeTest : public BikeTest {};

TEST_F(HomeTest, TheFolderFollowsTheEnvironment)
{
    // The fixture's environment names the home, so it equals homePath(). Once both BIKE_HOME and
    // XDG_DATA_HOME are unset, the default folder under HOME is no longer named by the
    // environment.
    EXPECT_EQ(home::folder(), homePath());
    EXPECT_TRUE(home::namedByEnvironment());

    // The ScopedEnv objects are destroyed in reverse order when the test ends, which puts back
    // HOME, XDG_DATA_HOME and BIKE_HOME for later tests.
    const ScopedEnv noBikeHome("BIKE_HOME", std::nullopt);
    const ScopedEnv userHome("HOME", homePath("user"));
    {
        const ScopedEnv dataHome("XDG_DATA_HOME", homePath("xdg"));
        EXPECT_EQ(home::folder(), homePath("xdg/bike"));
    }
    // dataHome has already restored the fixture's value, so this object records that value and
    // unsets the variable again.
    const ScopedEnv noDataHome("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(home::folder(), homePath("user/.local/share/bike"));
    EXPECT_FALSE(home::namedByEnvironment());
}

TEST_F(HomeTest, TheShippedFilesAreFoundBesideTheProgram)
{
    // The build copies them to "dist" beside the program; the installed layout is checked with the package.
    EXPECT_EQ(home::shippedFolder(), QDir(QCoreApplication::applicationDirPath()).filePath("dist"));
    // Vova.INI is one of the shipped files, and finding it under dist shows the copy took place.
    EXPECT_TRUE(QFileInfo::exists(QDir(home::shippedFolder()).filePath("Vova.INI")));
}

class OldHomeTest : public BikeTest {
protected:
    using Outcome = home::OldHomeMove::Outcome;
    using Tree = QMap<QString, QByteArray>; // relative path -> contents ("<dir>" for a folder)

    // Only bike, libVistrel.so and dist with its Vova.INI are the program's own files. Data, the
    // top-level Vova.INI (distinct from the copy in dist), Lha.INI and PDF are shop data.
    OldHomeTest()
    {
        // An earlier set-up's program folder: the program's own files and the shop's data side by side.
        write("old/bike", "\x7f" "ELF program");
        write("old/libVistrel.so", "\x7f" "ELF module");
        write("old/dist/Vova.INI", "[GOURL]\r\nURL=shipped\r\n");
        write("old/Data/Vova/bike.sqlite", "the shop's customers");
        write("old/Data/Zip/bike.sqlite", "postal codes");
        write("old/Vova.INI", "[GOURL]\r\nURL=the shop's own\r\n");
        write("old/Lha.INI", "[Header]\r\n");
        write("old/PDF/list.pdf", "%PDF");
    }

    void write(const QString &name, const QByteArray &contents) { writeHomeFile(name, contents); }

    // Walks the folder recursively, hidden entries included, and keys each entry by its path
    // relative to the root. A folder maps to "<dir>", so empty folders are compared too, and an
    // unreadable file maps to empty bytes. A folder that does not exist gives an empty map.
    Tree tree(const QString &name) const
    {
        Tree result;
        const QDir root(homePath(name));
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            result.insert(root.relativeFilePath(path),
                          it.fileInfo().isDir() ? QByteArray("<dir>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()));
        }
        return result;
    }

    // The target's parent folder "new" does not exist at first. "Data" names the folder whose
    // presence marks a folder as a home worth moving.
    home::OldHomeMove move(const QString &to = QStringLiteral("new/bike"))
    {
        return home::moveOldHome(homePath("old"), homePath(to), "Data");
    }
};

TEST_F(OldHomeTest, TheShopsDataMoveAndTheProgramStays)
{
    const Tree before = tree("old");
    const home::OldHomeMove result = move();
    ASSERT_EQ(result.outcome, Outcome::Moved) << result.problem.toStdString();
    EXPECT_TRUE(result.problem.isEmpty());

    // take removes each program entry from the copy, so data holds exactly what should appear in
    // the new home and program holds what should stay behind. Both dist and dist/Vova.INI are
    // listed because the tree records folders as well as files.
    Tree data = before;
    Tree program;
    for (const char *own : {"bike", "libVistrel.so", "dist", "dist/Vova.INI"})
        program.insert(own, data.take(own));
    EXPECT_EQ(tree("new/bike"), data);
    EXPECT_EQ(tree("old"), program);
    EXPECT_EQ(QDir(homePath("new")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"bike"}); // no temporary folder left beside the home

    EXPECT_TRUE(result.message().contains(QDir::toNativeSeparators(homePath("new/bike"))));
    // After the first move, the old folder no longer holds Data, so a second attempt finds
    // nothing.
    EXPECT_EQ(move().outcome, Outcome::NothingToMove); // once only
}

TEST_F(OldHomeTest, AnEmptyNewHomeTakesTheData)
{
    // A target that exists but is empty counts as free, and the data still moves into it.
    QDir().mkpath(homePath("new/bike"));
    ASSERT_EQ(move().outcome, Outcome::Moved);
    EXPECT_EQ(tree("new/bike").value("Data/Vova/bike.sqlite"), "the shop's customers");
}

TEST_F(OldHomeTest, WhenBothHomesHoldDataNeitherChanges)
{
    // A single file in the new home is enough for it to count as holding data, so the move is
    // refused and the message names both paths.
    write("new/bike/Vova.INI", "[GOURL]\r\nURL=newer\r\n");
    const Tree oldBefore = tree("old");
    const Tree newBefore = tree("new/bike");
    const home::OldHomeMove result = move();
    EXPECT_EQ(result.outcome, Outcome::BothExist);
    EXPECT_EQ(tree("old"), oldBefore);
    EXPECT_EQ(tree("new/bike"), newBefore);
    EXPECT_TRUE(result.message().contains(QDir::toNativeSeparators(homePath("old"))));
    EXPECT_TRUE(result.message().contains(QDir::toNativeSeparators(homePath("new/bike"))));
    EXPECT_TRUE(result.message().contains("そのまま残しています"));
}

TEST_F(OldHomeTest, AFolderWithoutTheShopsDataIsNoHome)
{
    QDir(homePath("old/Data")).removeRecursively();
    EXPECT_EQ(move().outcome, Outcome::NothingToMove);
    EXPECT_FALSE(QFileInfo::exists(homePath("new")));
    // With the Data folder gone, even a source that is also the target reports NothingToMove.
    EXPECT_EQ(home::moveOldHome(homePath("old"), homePath("old"), "Data").outcome, Outcome::NothingToMove);
}

TEST_F(OldHomeTest, AFailedMoveLeavesTheOldHomeAsItWas)
{
    // A plain file named "blocked" stands where the target's parent folder must be created, so the
    // move fails. The old tree must then be byte-for-byte unchanged, and the message must name the
    // old home.
    write("blocked", "a file where the new home's parent folder should be");
    const Tree before = tree("old");
    const home::OldHomeMove result = move("blocked/bike");
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.problem.isEmpty());
    EXPECT_EQ(tree("old"), before);
    EXPECT_TRUE(result.message().contains(QDir::toNativeSeparators(homePath("old"))));
}
