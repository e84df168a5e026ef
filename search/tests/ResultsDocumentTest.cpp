// Which replies count as a search's results: every reply the server writes
// for its results (with hits, without, without a file, with a value that is
// no number, a top hit of fewer fields), and nothing else: not a page or
// bytes in their place, nor a document cut anywhere before its end. A search
// the server ended with an error number may be answered by the server's
// word alone.
#include "search/SearchResults.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultsDocument, OnlyTheServersResultsAreTakenForResults) {
    struct Row {
        const char* name;
        QByteArray reply;
        const char* problem;  // the start of what is wrong, "" for a results document
        bool resultsDue = true;
    } rows[] = {
        {"hits", "file=../data/F1.dat\nrelease=SP\nqueries=2\nnum_hits=1\nh1=P1,50,0,500\nselectpeptides=0\n", ""},
        {"no hits, CR LF", "file=../data/F1.dat\r\nnum_hits=0\r\nselectpeptides=0\r\n", ""},
        {"no file", "release=SP\nqueries=1\nnum_hits=0\nselectpeptides=0\n", ""},
        {"a value that is no number", "queries=1\nnum_hits=several\nselectpeptides=0\n", ""},
        {"accented description", "num_hits=1\nh1=P1,50,0,500\nh1_text=Prot\xe9ine\nselectpeptides=0\n", ""},
        {"a top hit of three fields", "num_hits=1\nh1=P1,50,500\nh1_text=A\nsigscoreprot=45\nselectpeptides=0\n", ""},
        {"whole queries", "num_hits=1\nh1=P1,50,0,500\nionquery1=q\nqscore1=3\nqbase1=25\nselectpeptides=1\n", ""},
        {"a line after the closing one", "num_hits=0\nselectpeptides=1\nsigscoreprot=45\n", ""},
        {"a proxy's page", "<html><body><h1>Bad Gateway</h1><a href=\"x?file=y\">x</a></body></html>\n",
         "is not a results document: none of its lines"},
        {"the server's problem", "problem=Unknown task ID\n", "is not a results document: none of its lines"},
        {"bytes that are no text", QByteArray("num_hits=1\n\x00\x01\xff", 14),
         "is not a results document: it holds bytes that are not text"},
        // Cut short: the HTTP layer may see a whole reply of half a document.
        {"cut before its hits", "file=../data/F1.dat\nrelease=SP\nqueries=2\n",
         "is cut short: it holds no count of hits"},
        {"hits without the top hit", "file=../data/F1.dat\nrelease=SP\nqueries=2\nnum_hits=3\n",
         "is cut short: it announces 3 hits but holds no top hit"},
        {"a top hit cut in its line", "file=../data/F1.dat\nnum_hits=3\nh1=P12345,87.6",
         "is cut short: it ends before its closing line"},
        {"cut before the closing line", "num_hits=1\nh1=P1,50,0,500\nh1_text=A\nsigscoreprot=45\n",
         "is cut short: it ends before its closing line"},
        {"cut in the closing line", "num_hits=0\nsigscoreprot=45\nselectpeptides=",
         "is cut short: it ends before its closing line"},
        {"queries that break off", "num_hits=1\nh1=P1,50,0,500\nionquery1=q\nqscore1=3\nqbase1=25\nionquery2=r\nqsc",
         "is cut short: its queries break off"},
        {"queries without the closing line", "num_hits=1\nh1=P1,50,0,500\nionquery1=q\nqscore1=3\nqbase1=25\n",
         "is cut short: its queries break off"},
        // A search the server ended with an error number.
        {"the server's word on an error", "problem=The search ended with error 50\n", "", false},
        {"an error's results cut short", "file=../data/F1.dat\nnum_hits=2\n", "is cut short", false},
        {"an error's results cut before its hits", "file=../data/F1.dat\nrelease=SP\n", "is cut short", false},
        {"an error's reply that is no text", QByteArray("x\x00", 2), "is not a results document: it holds bytes", false},
    };
    for (const Row& r : rows) {
        const QString problem = tavrelsvc::resultsDocumentProblem(r.reply, r.resultsDue);
        if (*r.problem)
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(r.problem))) << r.name << ": " << qPrintable(problem);
        else
            EXPECT_TRUE(problem.isEmpty()) << r.name << ": " << qPrintable(problem);
    }
}

}  // namespace
