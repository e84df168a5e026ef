// Which replies are read as a search's results: every reply the server
// writes, whatever optional line it lacks or holds (no closing line, no top
// hit's line, queries that end where the reply ends, lines in another order,
// keys of its own, lines without "=" anywhere, its word alone); not a page
// or bytes in another format in its place, nor the lines of a finished
// search's results without their count of hits. Control bytes are shown as
// a mark, never a reason to refuse.
#include "search/ResultsReply.h"

#include <gtest/gtest.h>

namespace {

// The bytes of a literal, NULs and all.
template <std::size_t N>
QByteArray bytes(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

TEST(ResultsDocument, OnlyEvidenceOfACutOrAnotherFormatRefusesAReply) {
    struct Row {
        const char* name;
        QByteArray reply;
        const char* problem;  // the start of what is wrong, "" for a document read as it stands
        bool complete = true;  // the server reported the search complete (else: ended with an error number)
    } rows[] = {
        {"hits", "file=../data/F1.dat\nrelease=SP\nqueries=2\nnum_hits=1\nh1=P1,50,0,500\nselectpeptides=0\n", ""},
        {"no hits, CR LF", "file=../data/F1.dat\r\nnum_hits=0\r\nselectpeptides=0\r\n", ""},
        {"no file", "release=SP\nqueries=1\nnum_hits=0\nselectpeptides=0\n", ""},
        {"a value that is no number", "queries=1\nnum_hits=several\nselectpeptides=0\n", ""},
        {"accented description", "num_hits=1\nh1=P1,50,0,500\nh1_text=Prot\xe9ine\nselectpeptides=0\n", ""},
        {"a top hit of three fields", "num_hits=1\nh1=P1,50,500\nh1_text=A\nsigscoreprot=45\nselectpeptides=0\n", ""},
        {"no closing line", "num_hits=1\nh1=P1,50,0,500\nh1_text=A\nsigscoreprot=45\n", ""},
        {"hits without the top hit's line", "file=../data/F1.dat\nrelease=SP\nqueries=2\nnum_hits=3\nh1_text=A\n", ""},
        {"a line after the closing one", "num_hits=0\nselectpeptides=1\nsigscoreprot=45\n", ""},
        {"lines in another order", "selectpeptides=0\nh1_text=A\nh1=P1,50,0,500\nnum_hits=1\nfile=../data/F1.dat\n", ""},
        {"keys of the server's own and a line without =",
         "file=../data/F1.dat\nx_build=2.2\nFILE=../data/F2.dat\nsome words\nnum_hits=0\n", ""},
        {"queries that end where the reply ends", "num_hits=1\nh1=P1,50,0,500\nionquery1=q\nqscore1=3\nqbase1=25\n", ""},
        {"control bytes in the description",
         bytes("num_hits=1\nh1=P1,50,0,500\nh1_text=A\x01" "B\x1b\x00" "C\nselectpeptides=0\n"), ""},
        // The server's word alone: it names no result file (the search's
        // <error> row says so).
        {"the server's problem", "problem=Results file not found\n", ""},
        {"blank lines before the server's word", "\r\n\r\nproblem=Busy\r\n", ""},
        // Pages in another format than the server's lines.
        {"a proxy's page", "<html><body><h1>Bad Gateway</h1><a href=\"x?file=y\">x</a></body></html>\n",
         "is not a results document: it is a page in another format"},
        {"bytes that are no text", bytes("\x89PNG\r\n\x1a\n\x00\x01num_hits=1\n"),
         "is not a results document: it is a page in another format"},
        {"a word that is no line of key=value before the results", "OK\nfile=../data/F1.dat\nnum_hits=0\n", ""},
        {"a word that is no line of key=value, and no results", "OK\nBusy\n",
         "is not a results document: it is a page in another format"},
        // A finished search's results without their count of hits.
        {"cut before its hits", "file=../data/F1.dat\nrelease=SP\nqueries=2\n",
         "is cut short: it holds no count of hits (\"num_hits=\")"},
        // A search the server ended with an error number is read whatever it holds.
        {"an error's partial results", "file=../data/F1.dat\nrelease=SP\n", "", false},
        {"an error's word", "problem=The search ended with error 50\n", "", false},
        {"an error answered by a page", "<html>Bad Gateway</html>\n", "", false},
    };
    for (const Row& r : rows) {
        const QString problem = tavrelsvc::resultsDocumentProblem(tavrelsvc::resultsReplyText(r.reply), r.complete);
        if (*r.problem)
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(r.problem))) << r.name << ": " << qPrintable(problem);
        else
            EXPECT_TRUE(problem.isEmpty()) << r.name << ": " << qPrintable(problem);
    }
}

TEST(ResultsDocument, ControlBytesAreShownAsAMarkAndLineEndsAndTabsKept) {
    const QString text = tavrelsvc::resultsReplyText(bytes("h1_text=A\x01" "B\x1b\x00\x7f" "C\tD\xe9\r\nx=1\n"));
    const QString mark(tavrelsvc::kControlMark);
    EXPECT_EQ(text, "h1_text=A" + mark + "B" + mark + mark + mark + QStringLiteral("C\tD\u00e9\r\nx=1\n"));
}

}  // namespace
