#include "biketest.h"
#include "cp932.h"
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "errors.h"

class IniFileTest : public BikeTest {
protected:
    QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, LooksUpSectionsAndKeysWithoutRegardToCase)
{
    const QString path = writeHomeFile("Vova.INI", "[InfoField_0]\r\nFieldCount=3\r\n[GOURL]\r\n URL = \"http://x\" \r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("infofield_0", "FIELDCOUNT", -1), 3);
    EXPECT_EQ(ini.readString("gourl", "url"), "http://x");
    EXPECT_EQ(ini.readString("GOURL", "missing", "def"), "def");
    EXPECT_TRUE(ini.sectionExists("goURL"));
    EXPECT_EQ(ini.sections(), QStringList({"InfoField_0", "GOURL"}));
}

TEST_F(IniFileTest, ReadsIntegersInDecimalAndHexWithJunkGivingTheDefault)
{
    IniFile ini(writeHomeFile("a.ini", "[S]\r\nA=42\r\nB=0x1E\r\nC=abc\r\nD=\r\nE=-7\r\n"));
    EXPECT_EQ(ini.readInteger("S", "A", 0), 42);
    EXPECT_EQ(ini.readInteger("S", "B", 0), 30);
    EXPECT_EQ(ini.readInteger("S", "C", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "D", 6), 6);
    EXPECT_EQ(ini.readInteger("S", "E", 0), -7);
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLineCommentAndOrder)
{
    const QByteArray original = "; shop settings\r\n[First]\r\nA=1\r\n\r\n[Second]\r\nB=2\r\n";
    const QString path = writeHomeFile("Vova.INI", original);
    IniFile ini(path);
    ini.writeString("first", "a", "10");
    ini.writeString("First", "C", "3");
    ini.writeString("Third", "D", "4");
    EXPECT_EQ(fileBytes(path),
              "; shop settings\r\n[First]\r\na=10\r\nC=3\r\n\r\n[Second]\r\nB=2\r\n\r\n[Third]\r\nD=4\r\n");
    ini.eraseKey("FIRST", "c");
    ini.eraseSection("third");
    EXPECT_EQ(fileBytes(path), "; shop settings\r\n[First]\r\na=10\r\n\r\n[Second]\r\nB=2\r\n\r\n");
    EXPECT_EQ(ini.keys("first"), QStringList({"a"}));
}

TEST_F(IniFileTest, StoresShiftJisTextAndReadsItBack)
{
    const QString path = homePath("KokyakuSQL.ini");
    IniFile ini(path);
    ini.writeString("顧客", "ﾌﾘｶﾞﾅ", "顧客ﾌﾘｶﾞﾅ");
    EXPECT_EQ(fileBytes(path), cp932::encode("[顧客]\r\nﾌﾘｶﾞﾅ=顧客ﾌﾘｶﾞﾅ\r\n"));
    EXPECT_EQ(IniFile(path).readString("顧客", "ﾌﾘｶﾞﾅ"), "顧客ﾌﾘｶﾞﾅ");
}

TEST_F(IniFileTest, MissingFileReadsAsDefaultsAndIsCreatedOnWrite)
{
    IniFile ini(homePath("sub/none.ini"));
    EXPECT_EQ(ini.readString("S", "K", "d"), "d");
    EXPECT_EQ(ini.readInteger("S", "K", 9), 9);
    EXPECT_FALSE(ini.sectionExists("S"));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeInteger("S", "K", 1);
    EXPECT_EQ(ini.readInteger("S", "K", 9), 1);
}

// A file that is there but cannot be read is reported on every read and write and stays as it is:
// neither defaults in place of its settings nor a file holding only the key written.
TEST_F(IniFileTest, AFileThatCannotBeReadIsReportedAndNeverRewritten)
{
    const QString path = homePath("Unreadable.ini");
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be: opening it for reading fails
    IniFile ini(path);
    EXPECT_THROW(ini.readString("S", "K", "d"), AppError);
    EXPECT_THROW(ini.sectionExists("S"), AppError);
    EXPECT_THROW(ini.writeString("S", "K", "v"), AppError);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// An editor's byte-order mark makes the file UTF-8: its sections are found, its text is read as UTF-8,
// and a write keeps the mark and the encoding.
TEST_F(IniFileTest, AFileWithAByteOrderMarkIsReadAndWrittenAsUtf8)
{
    const QString path = writeHomeFile("Aliases.ini", QByteArray("\xEF\xBB\xBF") + QString("[Aliases]\r\nVova=D:/顧客データ\r\n").toUtf8());
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Aliases", "Vova"), "D:/顧客データ");
    ini.writeString("Aliases", "Zip", "E:/郵便");
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF") + QString("[Aliases]\r\nVova=D:/顧客データ\r\nZip=E:/郵便\r\n").toUtf8());
}
