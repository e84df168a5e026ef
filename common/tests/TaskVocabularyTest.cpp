// The stored words and the values code holds: each word reads back as its
// value, and nothing else reads as one.
#include "common/PeakListFolders.h"
#include "common/TaskVocabulary.h"

#include <gtest/gtest.h>

namespace {

// Checks each spelling both ways: word turns the value into the stored text, and parse turns the
// text back into the value. Because parse is passed as a function pointer returning an optional,
// one template serves all four enums.
template <typename E>
void expectRoundTrips(std::initializer_list<std::pair<E, const char*>> spellings,
                      std::optional<E> (*parse)(const QString&)) {
    for (const auto& [value, spelt] : spellings) {
        EXPECT_EQ(common::word(value), QString::fromLatin1(spelt));
        // An optional is equal to the value only when it holds that value, so an empty result
        // fails here.
        EXPECT_EQ(parse(QString::fromLatin1(spelt)), value) << spelt;
    }
}

}  // namespace

TEST(TaskVocabulary, EachWordReadsBackAsItsValue) {
    using common::TaskStatus;
    using common::ScheduleType;
    using common::FollowUpInterval;
    using common::Request;
    expectRoundTrips<TaskStatus>({{TaskStatus::New, "new"},
                                  {TaskStatus::Running, "running"},
                                  {TaskStatus::Paused, "paused"},
                                  {TaskStatus::Completed, "completed"},
                                  {TaskStatus::Cancelled, "cancelled"}},
                                 common::taskStatusOf);
    expectRoundTrips<ScheduleType>({{ScheduleType::Now, "now"},
                                    {ScheduleType::Timed, "timed"},
                                    {ScheduleType::Monitor, "monitor"},
                                    {ScheduleType::Follower, "follower"}},
                                   common::scheduleTypeOf);
    expectRoundTrips<FollowUpInterval>({{FollowUpInterval::Minutes, "minutes"},
                                        {FollowUpInterval::Hours, "hours"},
                                        {FollowUpInterval::Days, "days"},
                                        {FollowUpInterval::Weeks, "weeks"},
                                        {FollowUpInterval::Months, "months"}},
                                       common::followUpIntervalOf);
    // Request words are stored capitalised, unlike the other columns' words, so "run" and "RUN"
    // below must be refused.
    expectRoundTrips<Request>({{Request::Run, "Run"},
                               {Request::Pause, "Pause"},
                               {Request::Resume, "Resume"},
                               {Request::Cancel, "Cancel"}},
                              common::requestOf);
}

TEST(TaskVocabulary, OtherTextIsNoWordOfOurs) {
    // Stored words compare exactly: case, blanks and the neighbour's words differ.
    for (const char* text : {"", "Running", "running ", " new", "run", "RUN", "Now", "fortnights", "OK"}) {
        const QString t = QString::fromLatin1(text);
        EXPECT_FALSE(common::taskStatusOf(t)) << text;
        EXPECT_FALSE(common::scheduleTypeOf(t)) << text;
        EXPECT_FALSE(common::followUpIntervalOf(t)) << text;
        EXPECT_FALSE(common::requestOf(t)) << text;
    }
    // A word of one column is no word of another.
    EXPECT_FALSE(common::taskStatusOf("monitor"));
    EXPECT_FALSE(common::requestOf("paused"));
}

TEST(PeakListFolderRule, RefusesWhatCouldLeaveTheRootOrCannotBeAName) {
    using R = common::PeakListFolderRefusal;
    struct Case {
        const char* what;
        std::optional<QString> label;
        std::optional<R> refusal;
    } cases[] = {
        {"plain", QString("Liver digest"), std::nullopt},
        {"dots inside", QString("Run 1..3"), std::nullopt},
        {"dots with a blank", QString(". ."), std::nullopt},
        {"Null", std::nullopt, R::NoLabel},
        {"slash", QString("a/b"), R::LeavesRoot},
        {"backslash", QString("a\\b"), R::LeavesRoot},
        {"NUL", QString("a") + QChar(0) + QString("b"), R::LeavesRoot},
        {"dot", QString("."), R::LeavesRoot},
        {"dot dot", QString(".."), R::LeavesRoot},
        {"fills a name", QString(253, 'x'), std::nullopt},   // "7 " and 253 bytes
        {"one byte over", QString(254, 'x'), R::TooLong},
        {"over in UTF-8", QString(127, QChar(0xE9)), R::TooLong},  // 2 + 254 bytes
    };
    // "over in UTF-8" is only 129 characters, so refusing it shows the length limit is counted in
    // UTF-8 bytes, not characters.
    for (const Case& c : cases) {
        // The path is the root, then the task number 7 and a blank, then the label.
        const common::PeakListFolder folder = common::peakListFolder("/srv/qpl", 7, c.label);
        EXPECT_EQ(folder.refusal, c.refusal) << c.what;
        // A refused label still yields its path, and only the Null label leaves the path empty.
        if (c.label) EXPECT_EQ(folder.path, "/srv/qpl/7 " + *c.label) << c.what;
        else EXPECT_TRUE(folder.path.isEmpty()) << c.what;
    }
}

// The numbers and texts are stored in action_response and shown by the
// client as they stand: each refusal keeps its own.
TEST(TaskVocabulary, RefusalsAreNumberedAsTheServiceAnswers) {
    using common::Refusal;
    // Error 9006 has no refusal in this list, so the stray values below use it as a gap in the
    // numbering.
    const std::pair<Refusal, const char*> answers[] = {
        {Refusal::NotNew, "Error 9000: Cannot run a task unless status is new"},
        {Refusal::FollowerMissing, "Error 9001: Follow-up task does not exist"},
        {Refusal::FollowerNotRunning, "Error 9002: Follow-up task is not running"},
        {Refusal::FollowerUndefined, "Error 9003: Follow-up task not defined"},
        {Refusal::NoDataFiles, "Error 9004: No data files specified for batch task"},
        {Refusal::NoParameterFile, "Error 9005: Cannot find parameter file on disk"},
        {Refusal::NoLcqProgram, "Error 9007: Cannot find import filter on specified path"},
        {Refusal::NoAnalystLibrary, "Error 9008: Analyst import library not found or not registered"},
        {Refusal::PauseNotRunning, "Error 9009: Attempt to pause a task which is not running"},
        {Refusal::ResumeNotPaused, "Error 9010: Attempt to resume a task which is not paused"},
        {Refusal::CancelNotPaused, "Error 9011: Attempt to cancel a task which is not paused"},
        {Refusal::NoDataExplorer, "Error 9012: Data Explorer not found or not registered"},
        {Refusal::CommaOrUnderscoreInLabel, "Error 9013: Cannot have comma or underscore in a task label"},
        {Refusal::NoQuellmark, "Error 9014: Sorvex Quellmark not found or not operational"},
        {Refusal::NoPeakListCacheFolder, "Error 9015: Cannot create peak list cache folder"},
        {Refusal::NoTS2Sorvex, "Error 9016: TS2Sorvex not found or not operational"},
    };
    // Each refusal must give its fixed text exactly, with its own number after "Error".
    for (const auto& [refusal, text] : answers) EXPECT_EQ(common::refusal(refusal), QString::fromLatin1(text)) << text;
    // A value from outside the enum still answers as an error, never as no refusal.
    for (int stray : {0, 9006, 9017}) {
        // 0, the gap 9006 and 9017 (one past the last) are not enumerators, but the answer still
        // starts with "Error " and the same number.
        const QString said = common::refusal(static_cast<Refusal>(stray));
        EXPECT_TRUE(said.startsWith(QStringLiteral("Error %1: ").arg(stray))) << qPrintable(said);
    }
}

// The follower named in fu_task is read one way by the editor's checks and
// the service's: the key before the first blank, the label after it.
TEST(TaskVocabulary, AFollowUpTaskTextNamesItsTaskByTheKeyBeforeTheFirstBlank) {
    struct Case {
        const char* text;
        bool parsed;
        std::optional<qint32> uid;
        const char* label;
    } cases[] = {
        {"7 Follower", true, 7, "Follower"},
        {"12 Two words ", true, 12, "Two words "},
        {"0 Label", true, 0, "Label"},  // a key no task has: the caller says so
        {"007 x", true, 7, "x"},
        {"7 ", true, 7, ""},
        {"12abc x", true, std::nullopt, "x"},       // a form, but no whole number
        {"99999999999 x", true, std::nullopt, "x"},  // beyond a key
        {"--- None ---", false, std::nullopt, ""},
        {"x 12", false, std::nullopt, ""},
        {"12", false, std::nullopt, ""},
        {" 12 x", false, std::nullopt, ""},
        {"", false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // As these cases show, the text is refused when it has no blank or when it starts with a
        // blank or another non-digit. Text that does have the form but whose key is not a whole
        // number, or is too large for a key, parses with an empty uid.
        const auto parts = common::parseFollowUpTaskText(QString::fromLatin1(c.text));
        ASSERT_EQ(parts.has_value(), c.parsed);
        if (!parts) continue;
        EXPECT_EQ(parts->uid, c.uid);
        EXPECT_EQ(parts->label, QString::fromLatin1(c.label));
    }
    // What the editor's list offers reads back as the task it names.
    const auto offered = common::parseFollowUpTaskText(common::followUpTaskText(42, QStringLiteral("Liver 2")));
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->uid, 42);
    EXPECT_EQ(offered->label, QStringLiteral("Liver 2"));
}
