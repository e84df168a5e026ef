#pragma once
// What the import steps keep of a job between its ticks: the watch of a
// "monitor" task's folders, and the vendor conversions running for its
// current file with the bookkeeping of its sample lists.
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace platform {
class Process;
}

namespace tavrelsvc {

struct JobFolderWatch;
struct QuellmarkRun;

struct WatchedFolderState {
    // Items seen, items not yet recorded and the change watch of a "monitor"
    // task; made by its first scan, released with the job or at its cancel.
    std::shared_ptr<JobFolderWatch> FolderWatch;
};

struct VendorImportState {
    VendorImportState();
    ~VendorImportState();
    VendorImportState(const VendorImportState&) = delete;
    VendorImportState& operator=(const VendorImportState&) = delete;

    // The Pondrel process while Job_import_wiff is set; it ends with the job.
    std::unique_ptr<platform::Process> WiffProcess;
    // The library's objects and the samples of the file being processed; held
    // while Job_processing is set, released when it ends and on every pause.
    std::shared_ptr<QuellmarkRun> Quellmark;
    // The Quellmark program while Job_quanting is set; a pause lets it run on.
    std::unique_ptr<platform::Process> QuantProcess;
    bool QuantImportOnly = false;
    // Sample lists of this run: the peak lists each list (by its file_number)
    // has been given rows for, so that a retry of a list adds only what it
    // still misses; and whether the missing Jet reader has been reported.
    QHash<qint32, QSet<QString>> SampleListRowsMade;
    bool SampleListReaderMissingReported = false;
};

}  // namespace tavrelsvc
