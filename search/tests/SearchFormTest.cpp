/*
 * Tests for building the multipart search form, its title and file prefix, and for reading form
 * values, filtering stop masses and reading whole files. The Form fixture opens the event log in a
 * temporary home before each test and closes it afterwards. Each test writes its parameter set
 * through input(), calls the builders with the fixture's job, and checks results against parts
 * made by searchFormPart. Failures are checked through the event lines that messages() reads back
 * from the log file.
 */
#include "search/SearchForm.h"

#include "platform/testsupport/TestSupport.h"
#include "servicecore/EventLog.h"

#include <gtest/gtest.h>

using namespace tavrelsvc;

namespace {

class Form : public ::testing::Test {
protected:
    // Opening the log must succeed, since every failure these tests expect is read back from it;
    // the job fields give each event its context.
    void SetUp() override {
        logPath = home.file(kEventLogFileName);
        ASSERT_TRUE(EventLogStream::open(logPath));
        job.uID = 4;
        job.task_label = "T";
        job.Data_file = "a.qpl";
    }
    void TearDown() override { EventLogStream::close(); }
    // Only lines that split into exactly seven fields count, and each is kept as field 5 and field
    // 6 joined by "|". A line whose field 5 is empty therefore reads as " |text".
    QStringList messages() const {
        QStringList out;
        for (const QByteArray& line : testsupport::readFile(logPath).split('\n')) {
            const QStringList f = splitEventLine(QString::fromUtf8(line).trimmed());
            if (f.size() == 7) out.append(f[5] + "|" + f[6]);
        }
        return out;
    }
    SearchFormInput input(const QByteArray& par) {
        const QString path = home.file("task.par");
        testsupport::writeFile(path, par);
        SearchFormInput in;
        in.parameter_set = path;
        // Each placeholder pair holds the name, a NUL character, then the value.
        in.ActionPlaceholders = {QStringLiteral("<sorvex_user_name>") + QChar(0) + "alice",
                                 QStringLiteral("<taskname>") + QChar(0) + "Liver"};
        return in;
    }

    testsupport::TempHome home;
    QString logPath;
    SearchJobContext job;
};

}  // namespace

TEST_F(Form, HeadTitleAndPrefix) {
    // The COM line becomes the title template and stays out of the head. Every other line is kept
    // in file order after FORMVER and USERID, with the USERNAME placeholder replaced by its value.
    SearchFormInput in = input("COM=Run 5 <TaskName> <taskname>\r\nDB=SwissProt\r\nSEARCH=MIS\r\n"
                               "USERNAME=<sorvex_user_name>\r\nUSEREMAIL=bob@x\r\nQUANTITATION=iTRAQ\r\nIT_MODS=a=b\r\n");
    in.sorvex_user_id = 3;
    in.taskUserId = 3;
    const auto head = buildSearchForm(in, job);
    ASSERT_TRUE(head) << qPrintable(messages().join("\n"));
    EXPECT_EQ(head->TitleTemplate, "Run 5 <TaskName> <taskname>");
    EXPECT_EQ(head->QuantitationMethod, "iTRAQ");
    EXPECT_EQ(head->SearchFormHead,
              searchFormPart("FORMVER", "1.01") + searchFormPart("USERID", "3") + searchFormPart("DB", "SwissProt") +
                  searchFormPart("SEARCH", "MIS") + searchFormPart("USERNAME", "alice") +
                  searchFormPart("USEREMAIL", "bob@x") + searchFormPart("QUANTITATION", "iTRAQ") +
                  searchFormPart("IT_MODS", "a=b"));

    // The title step works from the head built above plus the data file, its path and comment, and
    // the current method.
    SearchTitleInput t;
    t.SearchFormHead = head->SearchFormHead;
    t.TitleTemplate = head->TitleTemplate;
    t.ActionPlaceholders = in.ActionPlaceholders;
    t.Data_file = "a.qpl";
    t.Data_path = "/data/a.qpl";
    t.file_comment = "A1 <datafilename>";
    t.CurrentMethod = "--- None ---";
    // The template's "<TaskName>" is filled with "Liver" although the pair names "<taskname>", so
    // the placeholder match ignores case. The comment's "<datafilename>" becomes the data file
    // name, and the comment goes in parentheses after the title.
    const auto title = buildSearchTitle(t, "FORMAT=Sorvex generic\r\n", job);
    ASSERT_TRUE(title);
    // Only the first occurrence of each placeholder is replaced.
    EXPECT_EQ(title->Search_title, "Run 5 Liver <taskname> (A1 a.qpl)");
    // The prefix is the head, then a COM part with the title, then the FILE part header naming
    // Data_path, then the format text passed in.
    EXPECT_EQ(title->SearchFormPrefix,
              head->SearchFormHead + searchFormPart("COM", title->Search_title) + "--" + SearchFormBoundary +
                  "\r\nContent-Disposition: form-data; name=\"FILE\"; filename=\"/data/a.qpl\"\r\n\r\n"
                  "FORMAT=Sorvex generic\r\n");

    // With the follow-up method the title comes out empty. The FILE part has no filename and holds
    // the data path itself as its content, so the passed format text does not end the prefix.
    t.CurrentMethod = kFollowUpMethod;
    t.TitleTemplate.clear();
    t.file_comment = QVariant();
    const auto followUp = buildSearchTitle(t, "ignored", job);
    ASSERT_TRUE(followUp);
    EXPECT_EQ(followUp->Search_title, "");
    EXPECT_TRUE(followUp->SearchFormPrefix.endsWith(
        "Content-Disposition: form-data; name=\"FILE\"\r\n\r\n/data/a.qpl\r\n"));
}

TEST_F(Form, BadParameterSetStopsWithItsError) {
    EXPECT_TRUE(buildSearchForm(input("DB=SwissProt\r\n\r\nCOM=x\r\n"), job));  // a blank line is skipped
    // A line with no '=' fails the whole build.
    EXPECT_FALSE(buildSearchForm(input("DB=SwissProt\r\nSEARCH MIS\r\n"), job));
    SearchFormInput missing = input("");
    missing.parameter_set = home.file("none.par");
    EXPECT_FALSE(buildSearchForm(missing, job));
    const QStringList lines = messages();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(" |(TVS1015) ")) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].contains("2")) << qPrintable(lines[0]);  // the line number
    EXPECT_TRUE(lines[1].startsWith(" |(TVS1015) 53: ")) << qPrintable(lines[1]);
}

// A name=value line in the peak list outranks the form head and matches the name ignoring case,
// even after a peak line. With no such line the head's part is used, and "TOLU" does not match the
// "TOL" part.
TEST(FormValue, ListLinesWinOverTheForm) {
    const QByteArray head = searchFormPart("SEARCH", "MIS") + searchFormPart("TOL", "1.5");
    struct Row {
        const char* name;
        QByteArray text;
        const char* value;
    } rows[] = {
        {"SEARCH", "search=PMF\r\n1000 2\r\n", "PMF"},
        {"SEARCH", "1000 2\nSEARCH=SQ\n", "SQ"},
        {"search", "1000 2\n", "MIS"},
        {"TOL", "", "1.5"},
        {"TOLU", "", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(getFormValue(r.name, r.text, head), r.value) << r.name;
}

// The stop file holds a comment line, two mono,average pairs and a line with no comma. With TOL
// 0.1 Da and monoisotopic mass, 1000.50 and 1000.55 lie within 0.1 of 1000.45 and 1500.0 equals
// 1500, so all three go. 1000.70 is 0.25 away and stays, and so does the SEARCH line.
TEST_F(Form, StopMassesLeaveOnlyPeaksOutsideTheTolerance) {
    const QString stops = home.file(kStopMassFileName);
    testsupport::writeFile(stops, "# mono,average\r\n1000.45,2000\r\nno comma\r\n1500,1499\r\n");
    const QByteArray head = searchFormPart("TOL", "0.1") + searchFormPart("TOLU", "Da") + searchFormPart("MASS", "Monoisotopic");
    QByteArray list = "SEARCH=PMF\r\n1000.50 10\r\n1000.70 11\r\n1000.55 12\r\n1500.0 3\r\n";
    filterStopMasses(list, head, stops, job);
    EXPECT_EQ(list, "SEARCH=PMF\r\n1000.70 11\r\n");

    // The head says SEARCH=MIS, so the list is left as it is.
    QByteArray notPmf = "1000.45 1\n";
    filterStopMasses(notPmf, head + searchFormPart("SEARCH", "MIS"), stops, job);
    EXPECT_EQ(notPmf, "1000.45 1\n");

    // Average masses use the second column; only comments: nothing changes.
    QByteArray average = "SEARCH=PMF\n1499.02 1\n2000 2\n";
    // With no MASS part the second column is used: 1499.02 is within 0.1 of 1499, and 2000 is
    // matched exactly.
    filterStopMasses(average, searchFormPart("TOL", "0.1"), stops, job);
    EXPECT_EQ(average, "SEARCH=PMF\n");
    testsupport::writeFile(stops, "# only comments\n");
    QByteArray same = "SEARCH=PMF\n1000 1\n";
    filterStopMasses(same, head, stops, job);
    EXPECT_EQ(same, "SEARCH=PMF\n1000 1\n");
    // The line with no comma is skipped without any event.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(Form, ReadWholeFileStopsAtTrailingCtrlZ) {
    const QString path = home.file("x.txt");
    // The explicit length keeps both 0x1a bytes in the file written.
    testsupport::writeFile(path, QByteArray("abc\r\n\x1a\x1a", 7));
    EXPECT_EQ(readWholeFile(path, job), "abc\r\n");
    // A missing file reads as empty.
    EXPECT_EQ(readWholeFile(home.file("none"), job), "");
}

// Names and values that come from outside (a data file's name, a parameter
// set, a title) never add parts to the search body of their own.
TEST_F(Form, NamesAndValuesCannotInjectParts) {
    // Part headers are counted where they follow a CRLF, which is where a boundary line ends.
    const auto parts = [](const QByteArray& body) { return body.count("\r\nContent-Disposition: form-data; "); };

    SearchFormInput in = input("DB=SwissProt\r\nA\"B=1\r\n");
    const auto head = buildSearchForm(in, job);
    ASSERT_TRUE(head) << qPrintable(messages().join("\n"));
    // The quote in the name is percent-encoded, so the three parts stay three.
    EXPECT_TRUE(head->SearchFormHead.contains("name=\"A%22B\"\r\n\r\n1\r\n"));
    EXPECT_EQ(parts(head->SearchFormHead), 3);

    SearchTitleInput t;
    t.SearchFormHead = head->SearchFormHead;
    t.Data_file = "x.qpl";
    // The path carries a quote, CR LF and a whole part header, and the comment carries a CR LF.
    t.Data_path = "/data/x\"\r\nContent-Disposition: form-data; name=\"DB\"\r\n\r\nEvil\r\n.qpl";
    t.file_comment = "line one\r\nline two";
    t.CurrentMethod = "--- None ---";
    const auto title = buildSearchTitle(t, {}, job);
    ASSERT_TRUE(title);
    // The count is the head's three parts plus COM and FILE. The comment's line break and the
    // forged header in the path add none, because the filename's quote, CR and LF are
    // percent-encoded.
    EXPECT_EQ(parts(title->SearchFormPrefix), 5) << title->SearchFormPrefix.constData();
    EXPECT_TRUE(title->SearchFormPrefix.endsWith(
        "filename=\"/data/x%22%0D%0AContent-Disposition: form-data; name=%22DB%22%0D%0A%0D%0AEvil%0D%0A.qpl\"\r\n\r\n"));

    // A value holding the form's own boundary is refused, whatever brings it.
    const QByteArray delimiter = "\r\n--" + SearchFormBoundary + "\r\nContent-Disposition: form-data; name=\"DB\"";
    t.file_comment = QString::fromLatin1("Run" + delimiter);
    EXPECT_FALSE(buildSearchTitle(t, {}, job));
    EXPECT_TRUE(messages().last().contains("(TVS1034)")) << qPrintable(messages().last());
    t.file_comment = QVariant();
    t.CurrentMethod = kFollowUpMethod;
    // Under the follow-up method the data path is the FILE content, and it is refused too.
    t.Data_path = QString::fromLatin1("/data/a.qpl" + delimiter);
    EXPECT_FALSE(buildSearchTitle(t, {}, job));
    // A parameter value holding the boundary fails with the parameter-set error code.
    EXPECT_FALSE(buildSearchForm(input("DB=--" + SearchFormBoundary + "\r\n"), job));
    EXPECT_TRUE(messages().last().contains("(TVS1015)")) << qPrintable(messages().last());
}
