// Which replies count as a search's results: every reply the server writes
// for its results (with hits, without, without a file, with a value that is
// no number), and nothing else.
#include "search/SearchResults.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultsDocument, OnlyTheServersResultsAreTakenForResults) {
    struct Row {
        const char* name;
        QByteArray reply;
        const char* problem;  // the start of what is wrong, "" for a results document
    } rows[] = {
        {"hits", "file=../data/F1.dat\nrelease=SP\nqueries=2\nnum_hits=1\nh1=P1,50,0,500\nselectpeptides=0\n", ""},
        {"no hits, CR LF", "file=../data/F1.dat\r\nnum_hits=0\r\n", ""},
        {"no file", "release=SP\nqueries=1\nnum_hits=0\n", ""},
        {"a value that is no number", "queries=1\nnum_hits=several\n", ""},
        {"accented description", "num_hits=1\nh1_text=Prot\xe9ine\n", ""},
        {"a proxy's page", "<html><body><h1>Bad Gateway</h1><a href=\"x?file=y\">x</a></body></html>\n",
         "is not a results document: none of its lines"},
        {"the server's problem", "problem=Unknown task ID\n", "is not a results document: none of its lines"},
        {"bytes that are no text", QByteArray("num_hits=1\n\x00\x01\xff", 14),
         "is not a results document: it holds bytes that are not text"},
    };
    for (const Row& r : rows) {
        const QString problem = tavrelsvc::resultsDocumentProblem(r.reply);
        if (*r.problem)
            EXPECT_TRUE(problem.startsWith(QString::fromLatin1(r.problem))) << r.name << ": " << qPrintable(problem);
        else
            EXPECT_TRUE(problem.isEmpty()) << r.name << ": " << qPrintable(problem);
    }
}

}  // namespace
