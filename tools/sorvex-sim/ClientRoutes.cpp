// client.pl: version (also every client's authentication probe), task
// identifiers, and the state, priority, results and parameters of a search.
#include "Routes.h"
#include "SearchOracle.h"

#include <QRegularExpression>

#include <algorithm>

namespace sorvexsim {

namespace {

QByteArray versionReply(const Scenario& s) {
    // A scenario's raw version reply is sent exactly as given, without the scenario's line end
    // added.
    if (s.versionReply) return *s.versionReply;
    return "Version " + s.version.toLatin1() + s.lineEnd;
}

SimReply text(const Scenario& s, const QStringList& lines) { return SimReply{200, textLines(s, lines), "text/plain", {}}; }

SimReply createTaskId(SimState& state, const Scenario& s, const SimRequest& r) {
    if (s.requireSession() && !liveSessionUser(state, r)) return refusedSession(s);
    if (s.createTaskIdReply) {
        // A raw reply still hands out its task id for the upload.
        for (const QByteArray& line : s.createTaskIdReply->split('\n')) {
            const qsizetype eq = line.indexOf('=');
            // The key is matched with spaces trimmed and in any case, so a line "TaskID = 12"
            // issues "12"; a line starting with "=" is skipped because eq must be above zero.
            if (eq > 0 && line.left(eq).trimmed().toLower() == "taskid")
                state.taskIdIssued(QString::fromLatin1(line.mid(eq + 1).trimmed()));
        }
        return SimReply{200, *s.createTaskIdReply, "text/plain", {}};
    }
    // Without a raw reply, a fresh id is recorded as issued before it is sent, so a later upload
    // for it is recognised.
    const QString id = state.nextTaskId();
    state.taskIdIssued(id);
    return text(s, {"taskid=" + id, "actionstring=" + s.actionString});
}

SimReply status(SimState& state, const Scenario& s, const SimRequest& r) {
    const QString line = state.nextStatus(r.param("task_id"));
    // An empty status line from the state is answered as unknown_id.
    return text(s, {line.isEmpty() ? QStringLiteral("unknown_id") : line});
}

SimReply niceJob(SimState& state, const Scenario& s, const SimRequest& r) {
    state.setNice(r.param("task_id"), r.param("nice_value"));
    // The reply is OK whatever task id or nice value was sent.
    return text(s, {QStringLiteral("OK")});
}

// The description of the top hit; "controlbyte" gives it the bytes merged
// database headers hold (Ctrl-A between two titles) and two more.
QString hitDescription(const SearchScenario& cfg, const TopHit& hit) {
    const QString text = "Simulated protein " + hit.accession;
    // Only the controlbyte shape adds the control and escape bytes; every other shape gets the
    // plain text.
    if (cfg.results != QLatin1String("controlbyte")) return text;
    return text + QChar(0x01) + "sp|" + hit.accession + "|merged title" + QChar(0x1b) + QChar(0x00) + "end";
}

// The lines of a whole reply, in the order the server writes them, before
// a shape moves or adds lines.
QStringList resultLinesInOrder(const Scenario& s, const SimSearch& search) {
    const SearchScenario& cfg = s.search;
    const TopHit hit = topHitFor(search.hash, search.queries);
    QStringList lines;
    // otherfile names the file of the task before this one: task "42" gives
    // "file=../data/F41.dat"; a task id that is not a number converts to 0 and gives F-1.
    if (cfg.results == QLatin1String("otherfile"))
        lines << QStringLiteral("file=../data/F%1.dat").arg(search.taskId.toLongLong() - 1);
    else if (cfg.results != QLatin1String("nofile"))
        lines << "file=" + search.resultFile;
    lines << "release=" + cfg.release << QStringLiteral("queries=%1").arg(search.queries);
    // cut stops after the queries line, so num_hits, sigscoreprot and selectpeptides are all
    // missing.
    if (cfg.results == QLatin1String("cut")) return lines;
    if (cfg.results == QLatin1String("malformed")) {
        lines << QStringLiteral("num_hits=several");
    } else if (cfg.results == QLatin1String("nohits") || hit.numHits == 0) {
        lines << QStringLiteral("num_hits=0");
    } else {
        lines << QStringLiteral("num_hits=%1").arg(hit.numHits);
        // h1three writes the hit with three fields, noh1 drops the h1 line but keeps h1_text, and
        // other shapes write four fields with 0.00 third.
        if (cfg.results == QLatin1String("h1three"))
            lines << QStringLiteral("h1=%1,%2,%3").arg(hit.accession, hit.score, hit.mass);
        else if (cfg.results != QLatin1String("noh1"))
            lines << QStringLiteral("h1=%1,%2,0.00,%3").arg(hit.accession, hit.score, hit.mass);
        lines << "h1_text=" + hitDescription(cfg, hit);
    }
    lines << "sigscoreprot=" + cfg.sigScore;
    if (!cfg.resultsPerlScript.isEmpty()) lines << "resultsperlscript=" + cfg.resultsPerlScript;
    if (cfg.selectPeptides) {
        for (qsizetype i = 0; i < search.queryTexts.size(); ++i) {
            QString score = queryScoreFor(search.queryHashes.value(i));
            QString threshold = QString::number(kDefaultQueryThreshold);
            // Fixed scores cycle by query index: with two pairs, queries 1, 2 and 3 take pairs 0,
            // 1 and 0.
            if (!cfg.queryScores.empty()) {
                const auto& fixed = cfg.queryScores[size_t(i) % cfg.queryScores.size()];
                score = fixed.first;
                threshold = fixed.second;
            }
            // Query numbers in the keys are one-based, so the first query writes ionquery1,
            // qscore1 and qbase1.
            lines << QStringLiteral("ionquery%1=%2").arg(i + 1).arg(search.queryTexts[i])
                  << QStringLiteral("qscore%1=%2").arg(i + 1).arg(score)
                  << QStringLiteral("qbase%1=%2").arg(i + 1).arg(threshold);
        }
    }
    // noselect drops the closing selectpeptides line; the simulated search's own setting still
    // decides whether the per-query lines are written.
    if (cfg.results != QLatin1String("noselect"))
        lines << QStringLiteral("selectpeptides=%1").arg(cfg.selectPeptides ? 1 : 0);
    return lines;
}

QStringList resultLines(const Scenario& s, const SimSearch& search) {
    QStringList lines = resultLinesInOrder(s, search);
    const QString& shape = s.search.results;
    if (shape == QLatin1String("reordered")) {
        // The closing line first, the significance last, the top hit's
        // description before its line.
        lines.move(lines.size() - 1, 0);
        const qsizetype sig = lines.indexOf(QRegularExpression(QStringLiteral("^sigscoreprot=")));
        if (sig >= 0) lines.move(sig, lines.size() - 1);
        const qsizetype text = lines.indexOf(QRegularExpression(QStringLiteral("^h1_text=")));
        const qsizetype h1 = lines.indexOf(QRegularExpression(QStringLiteral("^h1=")));
        // h1_text follows h1, so moving it to h1's index puts it just before h1.
        if (text >= 0 && h1 >= 0) lines.move(text, h1);
        // This runs last because the earlier moves leave positions 1 to 3 alone; a reordered reply
        // always has at least six lines, so the range exists.
        std::reverse(lines.begin() + 1, lines.begin() + 4);  // file, release, queries the other way round
    } else if (shape == QLatin1String("unknownkey")) {
        // Each insert counts positions in the list as already changed: [file, release, queries, …]
        // becomes [heading, file, x_server_build, release, FILE, no-equals line, queries, …].
        lines.insert(1, QStringLiteral("x_server_build=2.2.101 (simulated)"));
        lines.insert(3, QStringLiteral("FILE=../data/elsewhere.dat"));
        lines.insert(4, QStringLiteral("a line without an equals sign"));
        lines.prepend(QStringLiteral("Results of the search (simulated)"));
    }
    return lines;
}

SimReply results(SimState& state, const Scenario& s, const SimRequest& r) {
    const std::optional<SimSearch> search = state.search(r.param("task_id"));
    // A raw reply or the empty shape is sent before the task is looked up, so even an unknown task
    // id gets it.
    if (s.search.resultsReply) return SimReply{200, *s.search.resultsReply, "text/plain", {}};
    if (s.search.results == QLatin1String("empty")) return SimReply{200, {}, "text/plain", {}};
    // A search that exists but has no upload is answered like an unknown id.
    if (!search || search->upload == 0) return text(s, {QStringLiteral("problem=Unknown task ID")});
    return text(s, resultLines(s, *search));
}

SimReply userParams(SimState& state, const Scenario& s, const SimRequest& r) {
    const std::optional<SimSearch> search = state.search(r.param("task_id"));
    // For an unknown or not yet uploaded task the answer is an empty 200 reply, not an error line.
    if (!search || search->upload == 0) return SimReply{200, {}, "text/plain", {}};
    QStringList lines;
    for (const auto& field : search->fields) lines << field.first + '=' + field.second;
    return text(s, lines);
}

}  // namespace

SimReply clientRoute(SimState& state, const Scenario& s, const SimRequest& r) {
    // The checks run in this order and the first word found wins.
    if (r.words.contains(QStringLiteral("version"))) return SimReply{200, versionReply(s), "text/plain", {}};
    if (r.words.contains(QStringLiteral("create_task_id"))) return createTaskId(state, s, r);
    if (r.words.contains(QStringLiteral("status"))) return status(state, s, r);
    if (r.words.contains(QStringLiteral("nice_job"))) return niceJob(state, s, r);
    if (r.words.contains(QStringLiteral("results"))) return results(state, s, r);
    if (r.words.contains(QStringLiteral("user_params"))) return userParams(state, s, r);
    // Any other request gets a 404 with the query string echoed in a problem line.
    return SimReply{404, textLines(s, {"problem=Unknown client.pl request " + r.query}), "text/plain", {}};
}

SimReply resultPageRoute(SimState& state, const Scenario&, const SimRequest& r) {
    const QString file = r.param("file");
    // The id is the last path segment with its first character and everything from the first dot
    // removed: "../data/F42.dat" gives "42".
    const QString id = file.section('/', -1).mid(1).section('.', 0, 0);
    const std::optional<SimSearch> search = state.search(id);
    // The whole requested path must equal the search's own result file, so an id alone does not
    // open a page.
    if (!search || search->resultFile != file) return SimReply{404, "<html><body>No such result</body></html>\n", "text/html", {}};
    const TopHit hit = topHitFor(search->hash, search->queries);
    const QByteArray page = "<html><head><title>Sorvex search results</title></head><body>\n<h1>Search " +
                            search->taskId.toLatin1() + "</h1>\n<p>Top hit " + hit.accession.toLatin1() + " score " +
                            hit.score.toLatin1() + " mass " + hit.mass.toLatin1() + "</p>\n</body></html>\n";
    return SimReply{200, page, "text/html", {}};
}

}  // namespace sorvexsim
