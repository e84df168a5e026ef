/*
 * Tests the peak-list merge. They cover how a search-form row chooses the input file and its
 * format, how mergePeakLists joins generic, DTA, PKL and PKS inputs into one CRLF file that opens
 * with a FORMAT line, and how it logs one warning for each input it skips. They also cover
 * stopping on request or at shutdown, failing on an output that cannot be created or written, and
 * how often pending events are served. Each test keeps its files and event log in a private folder
 * made by LoggedHome.
 */
#include "convert/PeakListMerge.h"

#include "ConvertTestHelpers.h"
#include "servicecore/ServiceGlobals.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrelsvc;
using converttest::LoggedHome;

TEST(PeakListMerge, InputForRow) {
    // A row's own peak-list path wins. A RAW file without one still gives an input with an empty
    // path and the generic format. A .pkl with no filter or with the sample-list filter uses the
    // default format passed in. A .SPL sample list, and the merge file itself in any letter case,
    // give no input.
    const struct { QString peakList, fileName, filter; std::optional<QString> path, format; } cases[] = {
        {"/c/a.qpl", "/d/a.raw", "ThermoFinnigan LCQ / DECA RAW file", "/c/a.qpl", "Sorvex generic"},
        {"", "/d/a.pkl", "--- None ---", "/d/a.pkl", "Micromass (.PKL)"},
        {"", "/d/s1.pkl", "Masslynx sample list", "/d/s1.pkl", "Micromass (.PKL)"},
        {"", "/d/list.SPL", "Masslynx sample list", std::nullopt, std::nullopt},
        {"/c/SORVEX_TAVREL_MERGE.QPL", "x", "--- None ---", std::nullopt, std::nullopt},
        {"", "/d/a.raw", "ThermoFinnigan LCQ / DECA RAW file", "", "Sorvex generic"},
    };
    for (const auto& c : cases) {
        const auto input = mergeInputForRow(c.peakList, c.fileName, c.filter, "Micromass (.PKL)");
        ASSERT_EQ(input.has_value(), c.path.has_value()) << c.fileName.toStdString();
        if (!input) continue;
        EXPECT_EQ(input->path, *c.path);
        EXPECT_EQ(input->format, *c.format);
    }
    // No FORMAT in the search form: the server's default, the generic format.
    EXPECT_EQ(mergeInputForRow("", "/d/a.qpl", "--- None ---", "")->format, kFormatGeneric);
    // The merge file name is lowercase and sits directly in the given folder.
    EXPECT_EQ(mergeFilePath("/c/12"), "/c/12/sorvex_tavrel_merge.qpl");
}

TEST(PeakListMerge, MixedInputsWarningsAndHeader) {
    LoggedHome home;
    // The lowercase "begin ions" still counts as a block. The MASS line before it and the trailing
    // 0x1a marks are left out of the merge, as the expected text shows.
    const QString g1 = home.put("g1.qpl", "MASS=Monoisotopic\r\nbegin ions\r\nTITLE=a\r\n1 2\r\nEND IONS\r\n\x1a\x1a");
    const QString g2 = home.put("g2.qpl", "BEGIN IONS\nTITLE=b\n3 4\nEND IONS\n");
    const QString none = home.put("g3.qpl", "TITLE=no block\r\n");
    const QString empty = home.put("empty.qpl", "");
    const QString dta = home.put("a.dta", "1001.5 2\n100 5\n");
    const QString badDta = home.put("b.dta", "1001.5 2\nnot a peak\n");
    const QString pkl = home.put("a.pkl", "445.3 1200 2\n100 5\n");
    const QString pks = home.put("a.pks", "100 0 50\n");
    const QString odd = home.put("a.mzdata", "<xml/>");
    // Five of these must be skipped with a warning: a generic file without an ions block, an empty
    // file, a missing file, a DTA with a bad peak line, and an unknown format.
    const QList<MergeInput> inputs = {
        {g1, kFormatGeneric}, {none, kFormatGeneric}, {empty, kFormatGeneric}, {home.file("gone.qpl"), kFormatGeneric},
        {dta, kFormatDta}, {badDta, kFormatDta}, {pkl, kFormatPkl}, {pks, kFormatPks}, {odd, "mzData"}, {g2, kFormatGeneric},
    };
    PeakListJobContext job;
    job.uID = 3;
    // PKS peaks carry no precursor mass, so PEPMASS comes from this form value; the expected
    // output shows 700.5.
    job.GetFormValue = [](const QString&, const QString&) { return QString("700.5"); };
    const QString merged = mergeFilePath(home.home.path());
    // Old contents must be replaced, not appended to.
    testsupport::writeFile(merged, "old contents that must go");
    int progressCalls = 0;
    // Progress is reported once for each input, and each report has total equal to the number of
    // inputs.
    EXPECT_EQ(mergePeakLists(merged, inputs, job, {}, [&](const MergeProgress& p) {
                  ++progressCalls;
                  EXPECT_EQ(p.total, inputs.size());
              }),
              MergeOutcome::Completed);
    EXPECT_EQ(progressCalls, inputs.size());

    // The DTA's 1001.5 at charge 2 becomes PEPMASS (1001.5 + 1.007276) / 2 = 501.253638. The PKL's
    // "445.3 1200 2" keeps 445.3 and gets a "(query 1)" title. g2's LF lines are copied unchanged
    // and only the separator after its block is CRLF.
    const QByteArray expected =
        "FORMAT=Sorvex generic\r\n"
        "begin ions\r\nTITLE=a\r\n1 2\r\nEND IONS\r\n\r\n"
        "BEGIN IONS\r\nTITLE=" + dta.toUtf8() + "\r\nCHARGE=2+\r\nPEPMASS=501.253638\r\n100 5\r\n\r\nEND IONS\r\n\r\n"
        "BEGIN IONS\r\nTITLE=" + pkl.toUtf8() + " (query 1)\r\nCHARGE=2+\r\nPEPMASS=445.3\r\n100 5\r\n\r\nEND IONS\r\n\r\n"
        "BEGIN IONS\r\nTITLE=" + pks.toUtf8() + "\r\nPEPMASS=700.5\r\n100 50\r\n\r\nEND IONS\r\n\r\n"
        "BEGIN IONS\r\nTITLE=b\n3 4\nEND IONS\n\r\n";
    EXPECT_EQ(testsupport::readFile(merged), expected);

    const QByteArray log = home.log();
    // Each skipped input is named in a warning, and g1, which merged cleanly, is never named.
    for (const QString& path : {none, empty, home.file("gone.qpl"), badDta, odd})
        EXPECT_TRUE(log.contains("Warning,") && log.contains(path.toUtf8())) << path.toStdString();
    EXPECT_EQ(log.count("Warning,"), 5);
    EXPECT_FALSE(log.contains(g1.toUtf8()));
}

TEST(PeakListMerge, StopsOnRequestOrShutdownAndFailsOnUnwritableFile) {
    LoggedHome home;
    const QString g = home.put("g.qpl", "BEGIN IONS\r\n1 2\r\nEND IONS\r\n");
    const QList<MergeInput> inputs = {{g, kFormatGeneric}, {g, kFormatGeneric}, {g, kFormatGeneric}};
    const QString merged = mergeFilePath(home.home.path());

    int asked = 0;
    // The stop check is asked once per input until it returns true, here before the second input.
    EXPECT_EQ(mergePeakLists(merged, inputs, {}, [&] { return ++asked == 2; }), MergeOutcome::Stopped);
    EXPECT_EQ(asked, 2);

    // The global shutdown flag stops a merge too; it is cleared again so later tests are not
    // stopped.
    ShuttingDown = true;
    EXPECT_EQ(mergePeakLists(merged, inputs, {}), MergeOutcome::Stopped);
    ShuttingDown = false;

    // An output that cannot be created fails at once. On /dev/full every write fails, and the
    // merge must report Failed instead of Completed.
    EXPECT_EQ(mergePeakLists(home.file("no/such/folder/m.qpl"), inputs, {}), MergeOutcome::Failed);
    EXPECT_TRUE(home.log().contains("Cannot create merged peak list"));
    // A full disk must not pass for a complete merge.
    if (QFile::exists("/dev/full")) {
        EXPECT_EQ(mergePeakLists("/dev/full", inputs, {}), MergeOutcome::Failed);
        EXPECT_TRUE(home.log().contains("Cannot write merged peak list"));
    }
}

// Serving events costs a system call: a merge serves them after its first
// input, then only once a few milliseconds have passed since the last time,
// not after every input.
TEST(PeakListMerge, ServesEventsAfterTheFirstInputThenEveryFewMilliseconds) {
    LoggedHome home;
    const QString g = home.put("g.qpl", "BEGIN IONS\r\n1 2\r\nEND IONS\r\n");
    // 3000 copies of the same small file keep each input quick, so servings are few compared with
    // inputs.
    const QList<MergeInput> inputs(3000, MergeInput{g, kFormatGeneric});
    // After this input's report the merge is held 10 ms: more than the few
    // milliseconds between servings have passed, whatever the machine's pace.
    constexpr qsizetype kSlow = 2000;
    // A timer that is due whenever events are served counts the servings.
    int served = 0;
    QTimer tick;
    // A zero-interval timer fires on each pass through the event loop, so served counts how many
    // times events were served.
    QObject::connect(&tick, &QTimer::timeout, [&] { ++served; });
    tick.start(0);
    // The servings before each input's report (which comes before its own).
    QList<int> servedBefore(inputs.size() + 1, -1);
    EXPECT_EQ(mergePeakLists(mergeFilePath(home.home.path()), inputs, {}, {},
                             [&](const MergeProgress& p) {
                                 servedBefore[p.index] = served;
                                 // Sleeping at input 2000 makes sure the serving interval has
                                 // passed by the next report.
                                 if (p.index == kSlow) QThread::msleep(10);
                             }),
              MergeOutcome::Completed);
    // Reports 1 and 2 fix the first serving between the first and second inputs.
    EXPECT_EQ(servedBefore[1], 0) << "nothing served before the first input";
    EXPECT_EQ(servedBefore[2], 1) << "served after the first input";
    EXPECT_EQ(servedBefore[kSlow + 1], servedBefore[kSlow] + 1) << "served once a few milliseconds have passed";
    // Fewer servings than inputs shows they are spaced out and not done after every input.
    EXPECT_LT(served, inputs.size()) << "not served after every input";
}
