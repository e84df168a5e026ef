/*
 * Tests how Preferences gets its built-in values, takes values from a table of stored name/value
 * rows, and goes to and from the settings store. defaults() fixes the folder and connection text,
 * and rows() turns name/value pairs into the RegValueTable that readPreferences reads.
 * readPreferences fills the Preferences it is given in place and returns a PreferencesReading,
 * which holds sectionFound and the list of problems. The save tests run inside a TempHome, so
 * savePreferences and loadPreferences use a temporary store; what they wrote is checked under kApp
 * and PreferencesSection with modGlobal_GetSetting.
 */
#include "common/Preferences.h"

#include "common/Password.h"
#include "common/Settings.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace common;

namespace {

// The application name under which the save tests read stored values back with
// modGlobal_GetSetting.
const QString kApp = QStringLiteral("Sorvex Tavrel");
const QString kFolder = QStringLiteral("/opt/tavrel");
// Passed to Preferences::defaults and expected back unchanged as ADOConnect.
const QString kConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/opt/tavrel/TaskDB.mdb");

// Every test starts from the same defaults, so an equality check against defaults() shows whether
// a reading changed any value.
Preferences defaults() { return Preferences::defaults(kFolder, kConnection); }

// Rows keep the given order; this matters because a malformed BaseUrl stops the reading at that
// row.
RegValueTable rows(const QList<QPair<QString, QVariant>>& values) {
    RegValueTable table;
    for (const auto& [name, value] : values) table.append({name, value});
    return table;
}

}  // namespace

TEST(Preferences, DefaultsOfEveryValue) {
    const Preferences p = defaults();
    EXPECT_EQ(p.BaseUrl, "");
    EXPECT_EQ(p.TimeOut, 3600);
    EXPECT_EQ(p.AccessType, 0);
    EXPECT_EQ(p.Protocol, 1);
    // The root is built from the folder: "/opt/tavrel" plus "/qpl".
    EXPECT_EQ(p.PeakListRoot, "/opt/tavrel/qpl");
    EXPECT_EQ(p.ADOConnect, kConnection);
    EXPECT_EQ(QList<int>({p.TimerTick, p.NoDataDelay, p.LockedOutDelay, p.MonitorActionDelay, p.FollowerActionDelay,
                          p.TaskCheckInterval}),
              QList<int>({10, 10, 60, 60, 60, 60}));
    EXPECT_FALSE(p.TaskOptionsAnalystMerge.has_value());
    // Entry i is both the Preferences value and the built-in value for filter i; entries 0 and 2
    // are empty.
    const QStringList options = {"",
                                 ",,300,4000,1.4,1,1,0,0,0,,,,,",
                                 "",
                                 "1,1,0,0,50,0.1,10,50,10000,1,10,1,1,50,2,0.1,1,1,0,0",
                                 "False,0,0,1,1,1,0.7,1,0,False,10,100",
                                 ",0,0,0,,,1,0,0,0,1",
                                 "60,20,10,1"};
    for (int i = 0; i < ImportFilterCount; ++i) {
        EXPECT_EQ(p.importFilterOptions(i), options[i]) << i;
        EXPECT_EQ(builtInImportFilterOptions(i), options[i]) << i;
    }
    // An index past the listed filters gives empty text.
    EXPECT_EQ(builtInImportFilterOptions(7), "");
}

TEST(Preferences, StoredValuesAreTakenByExactName) {
    // Eighteen "1" fields joined by seventeen commas; the next test shows that eighteen fields are
    // taken and seventeen are not.
    const QString analyst18 = QStringList(18, "1").join(',');
    Preferences p = defaults();
    // Names are matched exactly, so "timertick" leaves TimerTick at 10 without reporting a
    // problem, and "FormTop" is passed over in the same way. "30.5" becomes 30. The password is
    // stored encoded and read back as its plain text. "-1" becomes a qint16.
    const PreferencesReading r = readPreferences(
        rows({{"BaseUrl", "http://127.0.0.1/sorvex/cgi/"},
              {"TimeOut", "120"},
              {"Protocol", qint32(0)},
              {"MonitorActionDelay", "30.5"},  // rounds half to even
              {"timertick", "5"},              // another name: passed over
              {"SorvexPassword", modGlobal_EncodePassword("s3cr3t é")},
              {"TaskOptionsAnalyst", analyst18},
              {"TaskOptionsTS2Sorvex", "1,2,3,4"},
              {"TaskOptionsAnalystMerge", "-1"},
              {"FormTop", "12"}}),
        p);
    EXPECT_TRUE(r.sectionFound);
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_EQ(p.BaseUrl, "http://127.0.0.1/sorvex/cgi/");
    EXPECT_EQ(p.TimeOut, 120);
    EXPECT_EQ(p.Protocol, 0);
    EXPECT_EQ(p.MonitorActionDelay, 30);
    EXPECT_EQ(p.TimerTick, 10);
    EXPECT_EQ(p.SorvexPassword, "s3cr3t é");
    EXPECT_EQ(p.TaskOptionsAnalyst, analyst18);
    // The TaskOptionsTS2Sorvex row is what importFilterOptions returns for FilterTS2Sorvex.
    EXPECT_EQ(p.importFilterOptions(FilterTS2Sorvex), "1,2,3,4");
    EXPECT_EQ(p.TaskOptionsAnalystMerge, qint16(-1));
}

TEST(Preferences, AnalystOptionsOfAnOlderLayoutAreNotTaken) {
    // Only the 18-field text is taken; the 17-field text is replaced by the built-in analyst
    // options.
    for (const int fields : {17, 18}) {
        Preferences p = defaults();
        const QString stored = QStringList(fields, "0").join(',');
        readPreferences(rows({{"TaskOptionsAnalyst", stored}}), p);
        EXPECT_EQ(p.TaskOptionsAnalyst, fields == 18 ? stored : builtInImportFilterOptions(FilterAnalyst)) << fields;
    }
}

// Every value that cannot be taken is named with its page; the others are taken.
TEST(Preferences, ValuesThatCannotBeTakenAreProblems) {
    // error is the error number the problem must carry, and which is the text it shows: the name
    // and the stored text in quotes, except for WebPassword.
    struct Case {
        const char* name;
        QVariant stored;
        PreferencesPage page;
        long error;
        QString which;
    };
    const Case cases[] = {
        {"TimeOut", "soon", PageIntranet, 13, "TimeOut = \"soon\""},
        {"AccessType", "3", PageIntranet, 5, "AccessType = \"3\""},
        {"AccessType", "-1", PageIntranet, 5, "AccessType = \"-1\""},
        {"TimerTick", "0", PageTimerSettings, 5, "TimerTick = \"0\""},
        {"NoDataDelay", "40000", PageTimerSettings, 6, "NoDataDelay = \"40000\""},
        {"TaskCheckInterval", "", PageTimerSettings, 13, "TaskCheckInterval = \"\""},
        {"WebPassword", " 99999 x", PageAuthentication, 5, "WebPassword"},  // the text is never shown
        {"TaskOptionsAnalystMerge", "x", PageDataImportFilters, 13, "TaskOptionsAnalystMerge = \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p = defaults();
        // The Proxy row after the bad one shows whether reading goes past an ordinary problem.
        const PreferencesReading r = readPreferences(rows({{c.name, c.stored}, {"Proxy", "after"}}), p);
        ASSERT_EQ(r.problems.size(), 1);
        EXPECT_EQ(r.problems[0].name, c.name);
        EXPECT_EQ(r.problems[0].page, c.page);
        EXPECT_EQ(r.problems[0].error.number(), c.error);
        EXPECT_EQ(r.problems[0].which(), c.which);
        EXPECT_FALSE(r.problems[0].badUrl());
        EXPECT_EQ(p.Proxy, "after");  // reading went on
        Preferences expected = defaults();
        expected.Proxy = "after";
        // Whole-object equality proves the bad value changed nothing but Proxy.
        EXPECT_EQ(p, expected);  // the value kept its default
    }
}

// The TimerTick row gives an ordinary problem first. The malformed BaseUrl then adds a second
// problem, marked badUrl, and the Proxy row after it is never read, so Proxy stays empty.
TEST(Preferences, AMalformedUrlEndsTheReading) {
    for (const QString& url : {QString("HTTP://127.0.0.1/sorvex/cgi/"), QString("http://[::1]:1"),
                               QString("ftp://127.0.0.1/sorvex/cgi/")}) {
        SCOPED_TRACE(url.toStdString());
        Preferences p = defaults();
        const PreferencesReading r =
            readPreferences(rows({{"TimerTick", "0"}, {"BaseUrl", url}, {"Proxy", "never read"}}), p);
        ASSERT_EQ(r.problems.size(), 2);
        EXPECT_TRUE(r.problems[1].badUrl());
        EXPECT_EQ(r.problems[1].page, PageIntranet);
        EXPECT_EQ(r.problems[1].error.description(), "Sorvex URL must start with http:// or https://");
        EXPECT_EQ(p.BaseUrl, "");
        EXPECT_EQ(p.Proxy, "");
    }
    Preferences p = defaults();
    // The same address with its "/" is taken without any problem.
    const PreferencesReading fifteen = readPreferences(rows({{"BaseUrl", "http://[::1]:1/"}}), p);
    EXPECT_TRUE(fifteen.problems.isEmpty());
    EXPECT_EQ(p.BaseUrl, "http://[::1]:1/");
    // An empty address is no problem here, and a table with rows counts as a found section.
    const PreferencesReading empty = readPreferences(rows({{"BaseUrl", ""}}), p);
    EXPECT_TRUE(empty.problems.isEmpty());  // no address at all: the caller's check says so
    EXPECT_TRUE(empty.sectionFound);
    // Only an empty table reports the section as not found.
    EXPECT_FALSE(readPreferences({}, p).sectionFound);
}

// The scripts' names are appended to the address: one stored without its
// last "/" (typed by hand into the settings) is taken with it.
TEST(Preferences, AnAddressWithoutItsTrailingSlashIsTakenWithIt) {
    // Each pair is the stored text and the address taken; both results end in "/".
    for (const auto& [stored, taken] : {std::pair{"http://127.0.0.1:8080/sorvex/cgi", "http://127.0.0.1:8080/sorvex/cgi/"},
                                        std::pair{"http://127.0.0.1:8080/sorvex/cgi/", "http://127.0.0.1:8080/sorvex/cgi/"}}) {
        Preferences p = defaults();
        EXPECT_TRUE(readPreferences(rows({{"BaseUrl", stored}}), p).problems.isEmpty());
        EXPECT_EQ(p.BaseUrl, taken);
    }
}

TEST(Preferences, SavedValuesLoadBackAndPasswordsAreScrambled) {
    testsupport::TempHome home;
    Preferences saved = defaults();
    saved.BaseUrl = "https://sorvex.lab/sorvex/cgi/";
    saved.TimeOut = 90;
    saved.AccessType = 2;
    saved.Proxy = "proxy:8080";
    saved.Protocol = 0;
    saved.LcqPath = "/opt/x/extract_msn.exe";
    saved.ADOConnect = "Provider=PostgreSQL;Data Source=db;Initial Catalog=t";
    saved.TimerTick = 3;
    saved.TaskCheckInterval = 15;
    saved.SorvexUserName = "alice";
    saved.SorvexPassword = "pass word";
    saved.ProxyPassword = "p";
    // savePreferences returns empty text on success and the failing value's name otherwise.
    ASSERT_EQ(savePreferences(saved), "");

    // The store holds the encoded form, not "pass word".
    const QString stored = modGlobal_GetSetting(kApp, PreferencesSection, "SorvexPassword").toString();
    EXPECT_EQ(stored, modGlobal_EncodePassword("pass word"));
    // Numbers are stored as text.
    EXPECT_EQ(modGlobal_GetSetting(kApp, PreferencesSection, "TimerTick"), QVariant("3"));
    EXPECT_FALSE(modGlobal_GetSetting(kApp, PreferencesSection, "TaskOptionsLcq").isValid());  // not the dialog's

    Preferences loaded = defaults();
    const PreferencesReading r = loadPreferences(loaded);
    EXPECT_TRUE(r.sectionFound);
    EXPECT_TRUE(r.problems.isEmpty());
    // Every field, including the decoded passwords, comes back equal.
    EXPECT_EQ(loaded, saved);
}

TEST(Preferences, ASaveThatCannotBeStoredNamesTheValue) {
    testsupport::TempHome home;
    Preferences p = defaults();
    p.WebPassword = QString(QChar(0x4e2d));  // no code-page character: storing it would change it
    // The name of the value that could not be stored is returned, and values written before it
    // stay stored.
    EXPECT_EQ(savePreferences(p), "WebPassword");
    EXPECT_EQ(modGlobal_GetSetting(kApp, PreferencesSection, "WebUserName"), QVariant(""));  // before it: stored
}
