/*
 * Checks lzh::CommandLine::parse and lzh::matchesWildcard against tables of cases. The first test
 * parses each line and compares the command letter, the three switch flags, the archive path, the
 * base folder and the name list. The second expects each malformed line to throw lzh::ArchiveError
 * with the listed code and a non-empty message. The third matches wildcard patterns against file
 * names. SCOPED_TRACE tags each failure with its input, so one loop can hold every case.
 */
#include "archiveerror.h"
#include "commandline.h"

#include <gtest/gtest.h>

#include <string_view>

using lzh::CommandLine;

namespace {

struct LineCase {
    const char *text;
    char command;
    // Expected states of the -c, -y and -jn switches, compared below with noTimeCheck, yesToAll
    // and removeMissing.
    bool c, y, jn;
    const char *archive;
    const char *baseFolder;
    QStringList names;
};

} // namespace

// The backup module's command lines, with Windows and Linux separators and quotes in odd places.
TEST(CommandLine, SplitsTheBackupModulesLines)
{
    // Taken together, the cases require these rules: an upper-case command and upper-case switches
    // read as lower case, and backslashes become forward slashes. A closing quote inside a word
    // joins the unquoted rest, so "/d/data/"*.* gives one name. Doubled spaces are ignored and --
    // ends the switches. For e, the path after the archive lands in baseFolder and leaves names
    // empty.
    const std::vector<LineCase> cases = {
        {R"(a "/d/VivoDi/BIKEDATA1.LZH" "/d/data/*.*")", 'a', false, false, false, "/d/VivoDi/BIKEDATA1.LZH", "", {"/d/data/*.*"}},
        {R"(u "/d/顧客 データ/B.LZH" "/d/顧客 データ/*.*")", 'u', false, false, false, "/d/顧客 データ/B.LZH", "", {"/d/顧客 データ/*.*"}},
        {R"(d -jn "/d/B.LZH" "/d/data/"*.*)", 'd', false, false, true, "/d/B.LZH", "", {"/d/data/*.*"}},
        {R"(e -c -y "/d/B.LZH" "/d/data/")", 'e', true, true, false, "/d/B.LZH", "/d/data/", {}},
        {R"(e -c -y /media/fd/BIKEDATA2.LZH "/d/rest/")", 'e', true, true, false, "/media/fd/BIKEDATA2.LZH", "/d/rest/", {}},
        {R"(l  "/d/B.LZH" "*.*")", 'l', false, false, false, "/d/B.LZH", "", {"*.*"}},
        {R"(E -C -Y "C:\Vova\B.LZH" "C:\Vova\")", 'e', true, true, false, "C:/Vova/B.LZH", "C:/Vova/", {}},
        {R"(a "/d/B.LZH" -- "-odd name")", 'a', false, false, false, "/d/B.LZH", "", {"-odd name"}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.text);
        const CommandLine line = CommandLine::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(line.command, QLatin1Char(c.command));
        EXPECT_EQ(line.noTimeCheck, c.c);
        EXPECT_EQ(line.yesToAll, c.y);
        EXPECT_EQ(line.removeMissing, c.jn);
        EXPECT_EQ(line.archive, QString::fromUtf8(c.archive));
        EXPECT_EQ(line.baseFolder, QString::fromUtf8(c.baseFolder));
        EXPECT_EQ(line.names, c.names);
    }
}

TEST(CommandLine, RejectsMalformedLinesWithTheirErrorNumber)
{
    using namespace std::string_view_literals;
    // string_view literals keep the embedded NUL of the last case. Its length is passed to
    // fromUtf8 so the NUL reaches the parser instead of ending the text. Only the -q case expects
    // ErrorNotSupport; an unknown command, an unclosed quote and a missing archive all give
    // ErrorCommandName.
    const std::vector<std::pair<std::string_view, int>> cases = {
        {""sv, lzh::ErrorCommandName},
        {"z \"a.lzh\""sv, lzh::ErrorCommandName},
        {"a \"a.lzh"sv, lzh::ErrorCommandName},
        {"a"sv, lzh::ErrorCommandName},
        {"e -q \"a.lzh\""sv, lzh::ErrorNotSupport},
        {"l \"a.lzh\" \"x\0y\""sv, lzh::ErrorCommandName},
    };
    for (const auto &[text, code] : cases) {
        SCOPED_TRACE(std::string(text));
        try {
            CommandLine::parse(QString::fromUtf8(text.data(), qsizetype(text.size())));
            // Reached only when parse returns normally, which fails the case.
            ADD_FAILURE() << "accepted";
        } catch (const lzh::ArchiveError &e) {
            EXPECT_EQ(e.code(), code);
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(CommandLine, MatchesWildcardsLikeTheWindowsArchiver)
{
    // Matching ignores case ("*.db" against "Kazoku.DB", ".txt" against ".TXT"). "*.*" also
    // matches a name with no dot. The pattern must cover the whole name, so a trailing ".bak"
    // fails. "?" stands for exactly one character. "a*b*c" against "aXbYbZc" needs the first * to
    // retry after its first b.
    const std::vector<std::tuple<const char *, const char *, bool>> cases = {
        {"*.*", "KOKYAKU", true},  {"*.*", "KOKYAKU.DB", true}, {"*.db", "Kazoku.DB", true},
        {"K*.D?", "KOKYAKU.DB", true}, {"*.db", "Kazoku.DB.bak", false}, {"?", "ab", false},
        {"顧客*.txt", "顧客表.TXT", true}, {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYc d", false},
    };
    for (const auto &[pattern, name, expected] : cases)
        EXPECT_EQ(lzh::matchesWildcard(QString::fromUtf8(pattern), QString::fromUtf8(name)), expected) << pattern << " " << name;
}
