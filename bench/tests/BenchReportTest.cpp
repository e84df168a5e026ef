#include "BenchReport.h"

#include <gtest/gtest.h>

namespace {

struct VerdictCase {
    const char* name;
    std::vector<double> rounds;
    bench::Goal goal;
    bool met;
};

}  // namespace

TEST(BenchReport, MetOnlyWhenMostRoundsMeetTheGoal) {
    const VerdictCase cases[] = {
        {"all under", {80, 90, 95}, bench::below(100), true},
        {"two of three under", {80, 90, 130}, bench::below(100), true},
        {"one quick round among slow ones", {40, 130, 150}, bench::below(100), false},
        // The median of an even count lies between two rounds: it may meet
        // the goal while only half the rounds do.
        {"half of four under", {60, 70, 120, 125}, bench::below(100), false},
        {"three of four under", {60, 70, 90, 125}, bench::below(100), true},
        {"throughput over the floor", {0.55, 0.61, 0.48}, bench::atLeast(0.5), true},
        {"throughput under the floor mostly", {0.55, 0.41, 0.48}, bench::atLeast(0.5), false},
        {"at most, on the limit", {1.2, 1.2, 1.3}, bench::atMost(1.2), true},
        {"fewer than three rounds", {10, 20}, bench::below(100), false},
        {"no rounds", {}, bench::below(100), false},
        {"a count that must hold every time", {0, 0, 1}, bench::exactly(0), false},
        {"a count that holds every time", {0, 0, 0}, bench::exactly(0), true},
        {"a worst-case goal", {10, 20, 120}, bench::everyRound(bench::below(100)), false},
    };
    for (const VerdictCase& c : cases) EXPECT_EQ(bench::judge(c.rounds, c.goal).met, c.met) << c.name;
}

// Against another build's rounds in the same run: the same build on both
// sides scatters alike and is never missed; a figure misses only when all its
// rounds fall beyond the other side's spread.
TEST(BenchReport, AgainstABaselineOnlyAFigureBeyondItsSpreadMisses) {
    const std::vector<double> baseline{1180, 1240, 1300};
    const VerdictCase cases[] = {
        {"the same rounds", baseline, bench::atLeastBaseline(1, baseline), true},
        {"the same build, two rounds under the baseline's median", {1190, 1200, 1310}, bench::atLeastBaseline(1, baseline), true},
        {"one round reaches the baseline's slowest", {1000, 1050, 1180}, bench::atLeastBaseline(1, baseline), true},
        {"every round below the baseline's slowest", {1000, 1100, 1179}, bench::atLeastBaseline(1, baseline), false},
        {"twice the baseline asked, once reached", {2400, 2300, 2000}, bench::atLeastBaseline(2, baseline), true},
        {"a cost within 1.1 x the baseline's highest", {1.40, 1.50, 1.45}, bench::atMostBaseline(1.1, {1.2, 1.3, 1.35}), true},
        {"a cost above it every round", {1.50, 1.60, 1.55}, bench::atMostBaseline(1.1, {1.2, 1.3, 1.35}), false},
        {"fewer than three rounds", {1300, 1300}, bench::atLeastBaseline(1, baseline), false},
    };
    for (const VerdictCase& c : cases) EXPECT_EQ(bench::judge(c.rounds, c.goal).met, c.met) << c.name;
}

// What was not measured is an error of the run whatever the figure: a
// baseline that measured nothing gives a floor of zero that every figure,
// zero included, would reach.
TEST(BenchReport, AFigureNotMeasuredIsAnErrorNeverMet) {
    struct ErrorCase {
        const char* name;
        std::vector<double> rounds;
        bench::Goal goal;
        const char* failure;
        const char* error;  // a part of the reason; empty: measured
    };
    const ErrorCase cases[] = {
        {"measured", {10, 20, 30}, bench::below(100), "", ""},
        {"a failure said by the measurement", {10, 20, 30}, bench::below(100), "a round broke off", "a round broke off"},
        {"a baseline that measured nothing", {0, 0, 0}, bench::atLeastBaseline(1, {}), "", "measured nothing"},
        {"a floor of zero", {5, 6, 7}, bench::atLeast(0), "", "measured nothing"},
        {"fewer rounds than three", {10, 20}, bench::below(100), "", "fewer than 3 rounds"},
        {"not judged, yet not measured either", {10},
         bench::judgedAtSize(bench::below(100), false, "1,000 tasks", "10 tasks"), "", "fewer than 3 rounds"},
        {"a count that must stay zero", {0, 0, 0}, bench::exactly(0), "", ""},
    };
    for (const ErrorCase& c : cases) {
        const QString error = bench::runError(c.rounds, c.goal, QString::fromLatin1(c.failure));
        EXPECT_EQ(error.isEmpty(), !*c.error) << c.name << ": " << qPrintable(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << qPrintable(error);
        const QString line = bench::figureLine("figure", c.rounds, bench::fixed(0), "goal", c.goal, QString(),
                                               QString::fromLatin1(c.failure));
        if (*c.error) {
            EXPECT_TRUE(line.endsWith(" MISSED")) << c.name << ": " << qPrintable(line);
        }
    }
}

TEST(BenchReport, LineGivesMedianSpreadGoalAndOneOfTwoVerdictWords) {
    const QString missed = bench::figureLine("refresh", {130, 90, 150}, bench::fixed(1, " ms"), "< 100 ms", bench::below(100));
    EXPECT_TRUE(missed.contains("median 130.0 ms (90.0 ms .. 150.0 ms, 1 of 3 rounds in goal)")) << qPrintable(missed);
    EXPECT_TRUE(missed.contains("goal < 100 ms")) << qPrintable(missed);
    EXPECT_TRUE(missed.endsWith(" MISSED")) << qPrintable(missed);

    const QString met = bench::figureLine("refresh", {30, 20, 10}, bench::fixed(0, " ms"), "< 100 ms", bench::below(100), "x");
    EXPECT_TRUE(met.contains("median 20 ms (10 ms .. 30 ms, 3 of 3 rounds in goal); x")) << qPrintable(met);
    EXPECT_TRUE(met.endsWith(" met")) << qPrintable(met);

    const QString few = bench::figureLine("refresh", {10}, bench::fixed(0, " ms"), "< 100 ms", bench::below(100));
    EXPECT_TRUE(few.contains("fewer than 3 rounds")) << qPrintable(few);
    EXPECT_TRUE(few.endsWith(" MISSED")) << qPrintable(few);

    const QString failed = bench::figureLine("idle", {0.1, 0.2, 0.1}, bench::fixed(1, "%"), "< 1%", bench::below(1), QString(),
                                             "never settled");
    EXPECT_TRUE(failed.contains("; never settled")) << qPrintable(failed);
    EXPECT_TRUE(failed.endsWith(" MISSED")) << qPrintable(failed);
}

// A run at a size smaller than the one a goal was set for prints its figures
// beside the goal without a verdict either way, and without a count of
// rounds in goal that would read as one; a broken measurement is still
// missed.
TEST(BenchReport, AFigureAtAnotherSizeThanItsGoalsIsNotJudged) {
    const bench::Goal goal = bench::judgedAtSize(bench::below(100), false, "10,000 tasks", "2,000 tasks");
    EXPECT_EQ(goal.notJudged, "ran at 2,000 tasks, the goal is for 10,000 tasks");
    const QString slow = bench::figureLine("refresh", {130, 140, 150}, bench::fixed(0, " ms"), "< 100 ms", goal);
    EXPECT_TRUE(slow.contains("median 140 ms (130 ms .. 150 ms)  goal")) << qPrintable(slow);
    EXPECT_TRUE(slow.endsWith("goal < 100 ms  not judged: ran at 2,000 tasks, the goal is for 10,000 tasks")) << qPrintable(slow);
    EXPECT_FALSE(slow.contains("MISSED")) << qPrintable(slow);
    const QString quick = bench::figureLine("refresh", {10, 20, 30}, bench::fixed(0, " ms"), "< 100 ms", goal);
    EXPECT_TRUE(quick.endsWith("not judged: ran at 2,000 tasks, the goal is for 10,000 tasks")) << qPrintable(quick);
    EXPECT_FALSE(quick.endsWith(" met")) << qPrintable(quick);
    EXPECT_FALSE(quick.contains("rounds in goal")) << qPrintable(quick);
    const QString broken =
        bench::figureLine("refresh", {10, 20, 30}, bench::fixed(0, " ms"), "< 100 ms", goal, QString(), "a round broke off");
    EXPECT_TRUE(broken.endsWith(" MISSED")) << qPrintable(broken);
}

// A figure held against another build's rounds when that build measured
// nothing: no goal to be in, so no round is "in goal", whichever way it is
// held, and the run's error names why.
TEST(BenchReport, AFigureHeldAgainstNothingHasNoRoundInGoal) {
    for (const bench::Goal& goal : {bench::atLeastBaseline(1, {}), bench::atMostBaseline(1.1, {})}) {
        const QString line = bench::figureLine("searches a minute", {300, 310, 320}, bench::fixed(0), "vs baseline", goal);
        EXPECT_FALSE(line.contains("rounds in goal")) << qPrintable(line);
        EXPECT_TRUE(line.contains("of nothing: what it is held against measured nothing")) << qPrintable(line);
        EXPECT_TRUE(line.endsWith(" MISSED")) << qPrintable(line);
        EXPECT_FALSE(bench::runError({300, 310, 320}, goal).isEmpty());
    }
}
