/*
 * Tests that a "/D" argument in either case starts the program on the sample data. `openWebPage`
 * opens the address stored under GOURL/URL in the program's ini file and writes the default
 * address there when there is none. UrlCatcher takes the place of the desktop's URL handling, so
 * no browser opens and the opened addresses can be compared.
 */
#include "application.h"
#include "biketest.h"
#include "home.h"
#include "inifile.h"
#include "webpage.h"

#include <QDesktopServices>
#include <QUrl>

// Only an exact "/D" or "/d" counts; "/X" and "D" without a slash do not.
TEST(Startup, SlashDInAnyCaseStartsOnTheSampleData)
{
    EXPECT_TRUE(startsOnSampleData({"bike", "/D"}));
    EXPECT_TRUE(startsOnSampleData({"bike", "/d"}));
    EXPECT_FALSE(startsOnSampleData({"bike"}));
    EXPECT_FALSE(startsOnSampleData({"bike", "/X"}));
    EXPECT_FALSE(startsOnSampleData({"bike", "D"}));
}

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Declared as a slot because `setUrlHandler` calls it by the name "open".
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class WebPageTest : public BikeTest {};

TEST_F(WebPageTest, OpensTheAddressOfVovaIniAndWritesItBack)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");

    // The first address is caught here, and the default it writes back is read next.
    openWebPage(); // no Vova.INI: the maker's address, written back
    IniFile ini(home::programIniPath());
    EXPECT_EQ(ini.readString("GOURL", "URL"), defaultWebPageAddress());

    ini.writeString("GOURL", "URL", "http://shop.example/bike");
    openWebPage();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(defaultWebPageAddress()));
    EXPECT_EQ(catcher.urls[1], QUrl("http://shop.example/bike"));

    // Unset, so later tests in the process do not call into the destroyed catcher.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

#include "startup_test.moc"
