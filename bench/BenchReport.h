#pragma once
// What every benchmark prints: one line per figure with its goal and the
// verdict, so a run can be read (and grepped for MISSED) at a glance.
//
// A figure is measured in rounds (at least kMinRounds). The line gives the
// median with the spread of the rounds beside it, and the verdict is "met"
// only when most rounds meet the goal: one quick round among slow ones, or a
// median between two rounds on either side of the goal, is no "met". A run
// at a smaller size than the one a goal was set for prints the figure beside
// its goal, "not judged", with the size it ran and the goal's. A figure that
// was not measured (a round broke off, fewer rounds than kMinRounds, a
// reference of nothing to hold it against) is an error of the run, never
// "met": runError says why, and the program exits non-zero.
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace bench {

constexpr int kMinRounds = 3;

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What one round must reach.
struct Goal {
    enum class Kind { Below, AtMost, AtLeast, Exactly } kind;
    double limit;
    // Most rounds must meet it (and the median), or (for a goal on the worst
    // round, or a count that must hold every time) every round, or (a goal
    // set by another build's rounds in the same run) any round: such a
    // figure misses only when all its rounds lie beyond the other's spread.
    enum class Rounds { Most, Every, Any } rounds = Rounds::Most;
    // Not empty: the figure is measured at a size the goal does not speak
    // for; why (the size the goal was set for).
    QString notJudged;

    bool meets(double v) const {
        switch (kind) {
            case Kind::Below: return v < limit;
            case Kind::AtMost: return v <= limit;
            case Kind::AtLeast: return v >= limit;
            case Kind::Exactly: return v == limit;
        }
        return false;
    }
};

inline Goal below(double limit) { return {Goal::Kind::Below, limit, Goal::Rounds::Most, {}}; }
inline Goal atMost(double limit) { return {Goal::Kind::AtMost, limit, Goal::Rounds::Most, {}}; }
inline Goal atLeast(double limit) { return {Goal::Kind::AtLeast, limit, Goal::Rounds::Most, {}}; }
inline Goal exactly(double limit) { return {Goal::Kind::Exactly, limit, Goal::Rounds::Every, {}}; }
inline Goal everyRound(Goal g) {
    g.rounds = Goal::Rounds::Every;
    return g;
}
// At least `factor` times what another build made in the same run (its
// `rounds`): the two builds' rounds scatter alike, so the figure is held to
// the slowest of the other's rounds and misses when every round of its own
// lies below it. The same build on both sides stays within the spread.
inline Goal atLeastBaseline(double factor, const std::vector<double>& rounds) {
    const double slowest = rounds.empty() ? 0 : *std::min_element(rounds.begin(), rounds.end());
    return {Goal::Kind::AtLeast, factor * slowest, Goal::Rounds::Any, {}};
}
// At most `factor` times the highest of the other build's rounds.
// Without rounds of the other's the ceiling is nothing (not a number), which
// no figure meets and runError names.
inline Goal atMostBaseline(double factor, const std::vector<double>& rounds) {
    const double highest = rounds.empty() ? std::nan("") : *std::max_element(rounds.begin(), rounds.end());
    return {Goal::Kind::AtMost, factor * highest, Goal::Rounds::Any, {}};
}
inline Goal unjudged(Goal g, const QString& why) {
    g.notJudged = why;
    return g;
}
// The goal, judged only when the run has the size it was set for; else the
// line says the size that ran (`ranSize`) beside the goal's.
inline Goal judgedAtSize(Goal g, bool atSize, const QString& goalSize, const QString& ranSize = QString()) {
    if (atSize) return g;
    return unjudged(g, (ranSize.isEmpty() ? QString() : QStringLiteral("ran at ") + ranSize + QStringLiteral(", ")) +
                           QStringLiteral("the goal is for ") + goalSize);
}

struct Verdict {
    double median = 0, low = 0, high = 0;
    int rounds = 0, meeting = 0;
    bool met = false;
};

inline Verdict judge(const std::vector<double>& rounds, const Goal& goal) {
    Verdict v;
    v.rounds = int(rounds.size());
    if (rounds.empty()) return v;
    v.median = median(rounds);
    v.low = *std::min_element(rounds.begin(), rounds.end());
    v.high = *std::max_element(rounds.begin(), rounds.end());
    v.meeting = int(std::count_if(rounds.begin(), rounds.end(), [&](double r) { return goal.meets(r); }));
    switch (goal.rounds) {
        case Goal::Rounds::Most: v.met = 2 * v.meeting > v.rounds && goal.meets(v.median); break;
        case Goal::Rounds::Every: v.met = v.meeting == v.rounds; break;
        case Goal::Rounds::Any: v.met = v.meeting > 0; break;
    }
    v.met = v.met && v.rounds >= kMinRounds;
    return v;
}

// Why the figure was not measured, empty when it was: the `failure` its
// measurement reported, too few rounds, or a goal to reach that is nothing
// (a baseline that measured nothing makes a floor of 0, which any figure,
// none included, would "meet").
inline QString runError(const std::vector<double>& rounds, const Goal& goal, const QString& failure = QString()) {
    if (!failure.isEmpty()) return failure;
    if (goal.kind == Goal::Kind::AtLeast && !(goal.limit > 0))
        return QStringLiteral("its goal is a floor of nothing: what it is held against measured nothing");
    if (std::isnan(goal.limit))
        return QStringLiteral("its goal is a ceiling of nothing: what it is held against measured nothing");
    if (int(rounds.size()) < kMinRounds) return QStringLiteral("fewer than %1 rounds").arg(kMinRounds);
    return QString();
}

// `show` writes one value with its unit, e.g. "123.4 ms"; `detail` is added
// after the spread (what the median is made of, the other side's figure);
// a `failure` (the measurement itself went wrong) makes the figure missed
// whatever its rounds say.
inline QString figureLine(const QString& what, const std::vector<double>& rounds, const std::function<QString(double)>& show,
                          const QString& goalText, const Goal& goal, const QString& detail = QString(),
                          const QString& failure = QString()) {
    Verdict v = judge(rounds, goal);
    const QString error = runError(rounds, goal, failure);
    if (!error.isEmpty()) v.met = false;
    // A figure the goal does not speak for, or one not measured (no goal to
    // be in), gets no count of rounds in goal, which would read as a verdict.
    QString value = QStringLiteral("%1 (%2 .. %3").arg(show(v.median), show(v.low), show(v.high));
    if (goal.notJudged.isEmpty() && error.isEmpty())
        value += QStringLiteral(", %1 of %2 rounds in goal").arg(v.meeting).arg(v.rounds);
    value += QLatin1Char(')');
    if (!detail.isEmpty()) value += QStringLiteral("; ") + detail;
    if (!error.isEmpty()) value += QStringLiteral("; ") + error;
    QString verdict = v.met ? QStringLiteral("met") : QStringLiteral("MISSED");
    if (!goal.notJudged.isEmpty() && error.isEmpty()) verdict = QStringLiteral("not judged: ") + goal.notJudged;
    return QStringLiteral("%1  median %2  goal %3  %4").arg(what.leftJustified(52), value, goalText, verdict);
}

inline bool figure(const QString& what, const std::vector<double>& rounds, const std::function<QString(double)>& show,
                   const QString& goalText, const Goal& goal, const QString& detail = QString(),
                   const QString& failure = QString()) {
    std::printf("%s\n", qPrintable(figureLine(what, rounds, show, goalText, goal, detail, failure)));
    std::fflush(stdout);
    return runError(rounds, goal, failure).isEmpty() && (!goal.notJudged.isEmpty() || judge(rounds, goal).met);
}

// Value writers for figureLine.
inline std::function<QString(double)> fixed(int decimals, const QString& unit = QString()) {
    return [=](double v) { return QString::number(v, 'f', decimals) + unit; };
}

// A remark that is no figure (set-up, sizes, what a figure left out).
inline void note(const QString& text) {
    std::printf("  %s\n", qPrintable(text));
    std::fflush(stdout);
}

inline double seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

// User plus system CPU seconds of a process so far (0 when it is gone).
inline double cpuSecondsOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = f.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
