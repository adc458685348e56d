/*
 * Tests Registry, a settings store kept as a file under the user's configuration folder. It covers
 * typed reads of values stored as text, section and key names that ignore case, state shared by
 * every instance, exact round trips of any text, and a write failure that is reported once until a
 * write succeeds again.
 */
#include "biketest.h"
#include "registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "errors.h"

class RegistryTest : public BikeTest {};

TEST_F(RegistryTest, ReadsTypedValuesWithDefaults)
{
    Registry reg;
    // Values are stored as text and parsed when read: "0x1E" reads as hex 30, "3O" is junk so
    // readInteger gives the default, and a missing key gives its default as well.
    reg.writeString("Automatic", "SyakenKikan", "0x1E");
    reg.writeString("Automatic", "Junk", "3O");
    reg.writeString("Automatic", "Neg", "-2");
    EXPECT_EQ(reg.readInteger("Automatic", "SyakenKikan", 0), 30);
    EXPECT_EQ(reg.readInteger("Automatic", "Junk", 14), 14);
    EXPECT_EQ(reg.readInteger("Automatic", "Missing", 7), 7);
    EXPECT_TRUE(reg.readBool("Automatic", "Neg", false));      // any non-zero number is true
    EXPECT_TRUE(reg.readBool("Automatic", "SyakenKikan", false));
    EXPECT_FALSE(reg.readBool("Automatic", "Junk", false));    // junk gives the default
    EXPECT_TRUE(reg.readBool("Automatic", "Junk", true));

    // writeBool stores false as "0", and readBool of "0" returns false even with true as the
    // default.
    reg.writeBool("Automatic", "HokenBoolean", false);
    EXPECT_EQ(reg.readString("Automatic", "HokenBoolean"), "0");
    EXPECT_FALSE(reg.readBool("Automatic", "HokenBoolean", true));
}

TEST_F(RegistryTest, StoresDatesAsYearMonthDayText)
{
    Registry reg;
    reg.writeDate("Automatic", "SyakenKousin", QDate(2000, 3, 8));
    EXPECT_EQ(reg.readString("Automatic", "SyakenKousin"), "2000/03/08");
    EXPECT_EQ(reg.readDate("Automatic", "SyakenKousin", {}), QDate(2000, 3, 8));
    // A month of 13 makes the text an invalid date, so readDate returns the given default.
    reg.writeString("Automatic", "Bad", "2000/13/40");
    EXPECT_EQ(reg.readDate("Automatic", "Bad", QDate(2001, 1, 1)), QDate(2001, 1, 1));
}

TEST_F(RegistryTest, SectionsAreSharedByEveryObjectAndLiveInTheUserConfiguration)
{
    // held exists before other writes, yet it sees what other later writes and erases. Section and
    // key names match whatever their case.
    Registry held;
    EXPECT_FALSE(held.sectionExists("Automatic"));
    Registry other;
    other.writeInteger("automatic", "HokenKikan", 14);
    EXPECT_TRUE(held.sectionExists("Automatic"));
    EXPECT_EQ(held.readInteger("AUTOMATIC", "hokenkikan", 0), 14);
    // The storage file lies under the test home's .config folder and exists once any value has
    // been written.
    EXPECT_TRUE(Registry::storagePath().startsWith(homePath(".config")));
    EXPECT_TRUE(QFile::exists(Registry::storagePath()));
    other.eraseSection("Automatic");
    EXPECT_FALSE(held.sectionExists("Automatic"));
}

TEST_F(RegistryTest, AnyTextComesBackExactly)
{
    // The values cover blanks at either end, quotes, backslashes, line breaks, " = ", a tab, an
    // empty string and non-ASCII text. Each value must come back unchanged through a separate
    // Registry object.
    const QStringList values{"  leading", "trailing  ", "\"quoted\"", "\"", "two\nlines", "cr\r\nlf",
                             "C:\\new\\table", "\\\"", "a = b", "", "tab\t", "日本語 "};
    Registry reg;
    for (int i = 0; i < values.size(); ++i)
        reg.writeString("Texts", QString("V%1").arg(i), values.at(i));
    Registry reader;
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(reader.readString("Texts", QString("V%1").arg(i), "default"), values.at(i)) << i;
    EXPECT_EQ(reader.readString("Texts", "missing", "default"), "default");
}

// A key that cannot be written gives one message (the first failure throws); later failures are quiet
// until a write succeeds again.
TEST_F(RegistryTest, AKeyThatCannotBeWrittenIsReportedOnce)
{
    // Clears the once-only failure state so an earlier test cannot hide the first failure here;
    // the state is cleared again at the end.
    Registry::resetFailureReport();
    const QString folder = QFileInfo(Registry::storagePath()).absolutePath();
    // Putting a plain file where the storage folder should be makes every write fail.
    QDir(folder).removeRecursively();
    writeHomeFile(QDir(homePath()).relativeFilePath(folder), "not a folder");
    Registry reg;
    // A batch the program saves on its own (a window's placement) is reported as the single writes are;
    // one the user asked for always.
    EXPECT_THROW(reg.writeStrings("Pos", {{"Left", "1"}, {"Top", "2"}}, Registry::Report::Once), AppError);
    // After the first report, single writes and Report::Once batches fail quietly, but
    // writeStrings with its default report still throws. A failed write stores nothing, so the
    // read gives the default 7.
    EXPECT_NO_THROW(reg.writeInteger("Automatic", "HokenKikan", 30));
    EXPECT_NO_THROW(reg.writeBool("Automatic", "HokenBoolean", true));
    EXPECT_NO_THROW(reg.writeStrings("Pos", {{"Left", "1"}}, Registry::Report::Once));
    EXPECT_THROW(reg.writeStrings("Pos", {{"Left", "1"}}), AppError);
    EXPECT_EQ(reg.readInteger("Automatic", "HokenKikan", 7), 7);

    // With the blocking file removed, the write succeeds. That success re-arms the report, so the
    // next failure, once the folder is blocked again, throws.
    QFile::remove(folder);
    reg.writeInteger("Automatic", "HokenKikan", 30);
    EXPECT_EQ(reg.readInteger("Automatic", "HokenKikan", 7), 30);
    QFile::remove(Registry::storagePath());
    QDir().rmdir(folder);
    writeHomeFile(QDir(homePath()).relativeFilePath(folder), "not a folder");
    EXPECT_THROW(reg.writeInteger("Automatic", "HokenKikan", 31), AppError); // news again after a success
    QFile::remove(folder);
    Registry::resetFailureReport();
}
