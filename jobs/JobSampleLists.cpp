// Data files that stand for several searches: a MassLynx sample list becomes
// one row per sample's peak list, a WIFF file one row per further sample. A
// failure half-way leaves the rows made so far, and the retry adds only the
// samples that have none yet from that same list or file, so no sample is
// searched twice; a later list naming a sample again is searched again.
#include "jobs/JobVendorImports.h"

#include "common/Preferences.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "convert/ImportLog.h"
#include "filteropts/NumberText.h"
#include "filteropts/OptionString.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "platform/AutomationComponents.h"
#include "servicecore/DbRows.h"
#include "servicecore/Probes.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <QFileInfo>
#include <QSet>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

const QString kSampleListFault = QStringLiteral("(TVS1027) ");

void log(const ImportStepTools& t, short type, const QString& message) { importLog(jobImportContext(t), type, message); }

// The rows the task has, as "file name|sample number" ("" for Null).
QSet<QString> existingRows(JobFiles& files) {
    QSet<QString> keys;
    files.walk([&keys](const JobFiles::Row& row) {
        const QVariant sample = row.value(QStringLiteral("sample_number"));
        keys.insert(row.value(QStringLiteral("file_name")).toString() + QLatin1Char('|') +
                    (sample.isNull() ? QString() : sample.toString()));
        return Walk::Next;
    });
    return keys;
}

QString rowKey(const QString& fileName, std::optional<qint32> sample) {
    return fileName + QLatin1Char('|') + (sample ? QString::number(*sample) : QString());
}

// The list itself is done: searched no more. The row gone is the step's
// fault, said as it says any error, and the list is tried again later.
void retireSampleList(const ImportStepTools& t) {
    JobFiles& files = t.files;
    if (const platform::Done set = files.setCurrentValue(QStringLiteral("next_action"), jetZeroDate()); !set) {
        if (t.job.stepFault(set.failure(), kSampleListFault, StepFaultLog::Conversion))
            t.job.setNextActionTime(clsJob_Now().addSecs(LockedOutDelay));
        return;
    }
    if (files.storeCurrent()) t.job.setNextActionTime(clsJob_Now());
}

// The samples of a WIFF file not read (its row gone among the reasons).
qint32 wiffSamplesUnread(const ImportStepTools& t, const QString& problem, bool counted) {
    const QString reason = QStringLiteral("Unable to access sorvex.dll: ") + problem;
    log(t, EventError, reason);
    // A file that cannot be read gets sample 0: nothing of it is searched.
    // Once the samples were counted, the row keeps no sample number (a
    // count written into it would search one sample and call the file
    // done, and the cursor may stand on another row): the task waits for
    // a resume to try the file again.
    if (counted) t.job.PauseTask(PauseReason(reason));
    return 0;
}

}  // namespace

void clsJob_ExpandMassLynxSampleList(const ImportStepTools& t, SampleListReader& reader) {
    JobFiles& files = t.files;
    try {
        const qint32 current = files.number();
        const SampleListReader::Result read = reader.readAnalysis(t.dataPath);
        if (read.status == SampleListReader::Status::ReaderMissing) {
            // Installing the reader brings the list back: it stays due.
            if (!t.vendor.SampleListReaderMissingReported)
                log(t, EventError, QStringLiteral("Cannot read MassLynx sample list: ") + read.error);
            t.vendor.SampleListReaderMissingReported = true;
            t.job.setNextActionTime(clsJob_Now().addSecs(LockedOutDelay));
            return;
        }
        t.vendor.SampleListReaderMissingReported = false;
        const int nameColumn =
            read.status == SampleListReader::Status::Read ? sampleNameColumn(read.table.columns) : -1;
        if (read.status == SampleListReader::Status::NotADatabase ||
            (read.status == SampleListReader::Status::Read && nameColumn < 0)) {
            log(t, EventError,
                QStringLiteral("Cannot open MassLynx sample list: ") +
                    (nameColumn < 0 && read.status == SampleListReader::Status::Read
                         ? QStringLiteral("the table ANALYSIS has no column file_name")
                         : read.error));
            t.job.currentFileFailed(QStringLiteral("Cannot open MassLynx sample list"));
            return retireSampleList(t);
        }
        if (read.status == SampleListReader::Status::TableUnavailable) {
            log(t, EventWarning, read.error);
            t.job.setNextActionTime(clsJob_Now().addSecs(LockedOutDelay));
            return;
        }

        const QString folder = common::modUncName_GetLocalPathFromUnc(t.settings.filter_options);
        const bool monitor = t.scheduleType == common::ScheduleType::Monitor;
        // Only this list's own rows count as expanded: a later list that
        // names a sample again is another batch, searched again.
        QSet<QString>& made = t.vendor.SampleListRowsMade[current];
        for (const QStringList& row : read.table.rows) {
            const QString name = row.value(nameColumn);
            const QString path = findSamplePeakList(folder, name);
            if (path.isEmpty()) {
                log(t, EventWarning, QStringLiteral("Sample list names a peak list outside its folder: ") + name);
                continue;
            }
            if (!monitor && !QFileInfo(path).isFile()) continue;
            const QString stored = common::modUncName_GetUncPath(path);
            if (made.contains(stored)) continue;
            common::TaskFileRow sample;
            sample.task_UID = t.settings.uID;
            sample.next_action = clsJob_Now();
            sample.file_name = stored;
            if (monitor) {
                sample.file_size = -1;
                sample.size_checked = clsJob_Now();
            }
            const QString comment = sampleComment(t.searchForm.TitleTemplate, read.table.columns, row);
            if (!comment.isEmpty()) sample.file_comment = comment;
            if (files.add(sample) == 0) {
                // The list stays due; its next expansion adds the samples still missing.
                return;
            }
            made.insert(stored);
        }
        // Later titles come from each sample's own comment.
        t.job.dropTitleTemplate();
        retireSampleList(t);
    } catch (const std::exception& e) {
        t.job.stepFault(e, kSampleListFault, StepFaultLog::Conversion);
        t.job.setNextActionTime(clsJob_Now().addSecs(LockedOutDelay));
    }
}

QString furtherSamplesNotStored() {
    return QStringLiteral("The rows of the data file's further samples could not be stored in the task database; "
                          "the event log says why");
}

platform::Result<bool> addFurtherSampleRows(const ImportStepTools& t, qint32 count) {
    JobFiles& files = t.files;
    QString fileName;
    QString comment;
    QVariant size;
    QVariant checked;
    QString intermediate;
    const platform::Result<Walk> read = files.visitCurrent([&](const JobFiles::Row& row) {
        fileName = row.value(QStringLiteral("file_name")).toString();
        comment = row.value(QStringLiteral("file_comment")).toString();
        size = row.value(QStringLiteral("file_size"));
        checked = row.value(QStringLiteral("size_checked"));
        intermediate = row.value(QStringLiteral("intermediate")).toString();
        return Walk::Stop;
    });
    if (!read) return read.failure();
    const QSet<QString> existing = existingRows(files);
    for (qint32 sample = 2; sample <= count; ++sample) {
        if (existing.contains(rowKey(fileName, sample))) continue;
        common::TaskFileRow further;
        further.task_UID = t.settings.uID;
        further.file_name = fileName;
        further.next_action = clsJob_Now();
        if (!comment.isEmpty()) further.file_comment = comment;
        if (!size.isNull() && size.toLongLong() > 0) further.file_size = size.toLongLong();
        if (!checked.isNull() && checked.toDateTime() > jetZeroDate()) further.size_checked = checked.toDateTime();
        if (!intermediate.isEmpty()) further.intermediate = intermediate;
        further.sample_number = sample;
        if (files.add(further) == 0) {
            // Nothing is written into the current row: it is expanded again
            // after the resume, for the samples still missing.
            return false;
        }
    }
    return true;
}

qint32 clsJob_ExpandWiffSamples(const ImportStepTools& t) {
    std::shared_ptr<platform::automation::WiffFileInfo> info;
    try {
        info = platform::automation::create<platform::automation::WiffFileInfo>();
    } catch (const std::exception& e) {
        log(t, EventError, jobErrorText(QStringLiteral("(TVS1041) "), e));
        return 0;
    }
    bool counted = false;
    try {
        info->setFileNameAndIndex(t.dataPath, 1, 0, 0, kWiffTrue);
        const qint32 count = info->getNumberOfSamples();
        counted = true;

        bool merge = false;
        if (SciexOwnOptions) {
            merge = TaskOptionsAnalystMerge == 1;
        } else {
            const filteropts::FilterOptions options =
                filteropts::readFilterOptions(filteropts::kAnalyst, t.settings.filter_options);
            if (options.replaced) {
                log(t, EventWarning, QStringLiteral("Analyst WIFF import filter options are out of date, using defaults"));
                t.job.replaceFilterOptions(filteropts::composeOptions(filteropts::kAnalyst, options.fields));
            }
            const QString field = options.fields.value(filteropts::analyst::MergeMultipleSamples);
            const std::optional<bool> read = filteropts::readYesNo(field);
            if (!read) {
                // Guessing would search one sample, or all merged, and report the task completed.
                const QString reason =
                    QStringLiteral("Analyst WIFF import filter options: the merge field [%1] is not True or False")
                        .arg(field);
                log(t, EventError, reason);
                t.job.PauseTask(PauseReason(reason));
                return 0;
            }
            merge = *read;
        }
        if (merge || count == 1) return -1;
        const platform::Result<bool> added = addFurtherSampleRows(t, count);
        if (!added) return wiffSamplesUnread(t, added.failure().description(), counted);
        if (*added) return 1;
        t.job.PauseTask(PauseReason(furtherSamplesNotStored()));
        return 0;
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const platform::Error*>(&e);
        return wiffSamplesUnread(t, error ? error->description() : QString::fromUtf8(e.what()), counted);
    }
}

}  // namespace tavrelsvc
