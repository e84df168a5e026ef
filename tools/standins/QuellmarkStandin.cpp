// The Quellmark library over raw-data fixtures (QuellmarkFiles.h): the
// session, the data sources with their samples and scans, the processing
// options, and the processing, whose status moves on with each poll.
#include "tools/standins/FixtureLines.h"
#include "tools/standins/QuellmarkObjects.h"
#include "tools/standins/StandinLog.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace standins {

namespace {

using namespace platform::automation;

// Names every logged call "QELD.<object>.<member>", the same scheme the project objects use.
void call(const char* object, const char* member, const QStringList& args = {}) {
    record(QStringLiteral("QELD.") + QLatin1String(object) + QLatin1Char('.') + QLatin1String(member), args);
}

// Boolean options are stored as the text "True" or "False", and formatted compares against "True".
QString flag(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// Has no members. Only its presence matters, because StandinSources::read throws while no session
// is set.
class StandinSession final : public QuellmarkAgentMgr {};

class StandinSampleInfo final : public QuellmarkSampleInfo {
public:
    explicit StandinSampleInfo(QuellmarkSampleData s) : s_(std::move(s)) {}
    QString SampleName() override { return s_.name; }
    QString Comment() override { return s_.comment; }

private:
    QuellmarkSampleData s_;
};

class StandinScan final : public QuellmarkScan {
public:
    explicit StandinScan(const QuellmarkScanData& s) : s_(s) {}
    qint32 id() override { return s_.id; }
    // 4 minutes; the seconds otherwise.
    double time(qint16 units) override { return units == 4 ? s_.seconds / 60 : s_.seconds; }

private:
    QuellmarkScanData s_;
};

// Item counts from 1. With three scans, Item(1) is the first and Item(3) the last, while Item(0)
// and Item(4) throw. Subset instead filters by scan id, keeps the original order, and shares the
// same sample.
class StandinScans final : public QuellmarkScans {
public:
    StandinScans(QuellmarkSampleData sample, QList<QuellmarkScanData> scans)
        : sample(std::move(sample)), scans(std::move(scans)) {}
    qint32 Count() override { return static_cast<qint32>(scans.size()); }
    // Returns a new scan object copied from the stored data on every call.
    std::shared_ptr<QuellmarkScan> Item(qint32 position) override {
        if (position < 1 || position > scans.size())
            throw platform::Error(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        return std::make_shared<StandinScan>(scans[position - 1]);
    }
    // With scan ids 5, 7 and 9, Subset(6, 9) keeps 7 and 9. If firstId is greater than lastId, the
    // result is empty but still valid.
    QuellmarkScansPtr Subset(qint32 firstId, qint32 lastId) override {
        call("Scans", "Subset", {QString::number(firstId), QString::number(lastId)});
        QList<QuellmarkScanData> part;
        for (const QuellmarkScanData& s : scans)
            if (s.id >= firstId && s.id <= lastId) part.append(s);
        return std::make_shared<StandinScans>(sample, part);
    }
    QuellmarkSampleData sample;
    QList<QuellmarkScanData> scans;
};

// The setters only log; nothing is stored, so Open records only whether params were passed.
class StandinSourceParams final : public QuellmarkDataSourceParams {
public:
    void setScanType(qint32 v) override { call("DataSourceParams", "ScanType", {QString::number(v)}); }
    void setIsCentroided(const QString& v) override { call("DataSourceParams", "IsCentroided", {v}); }
};

class StandinSources final : public StandinSourcesBase {
public:
    // A null session is accepted here, and every later file access then throws "No session".
    void setSession(std::shared_ptr<QuellmarkAgentMgr> session) override {
        call("DataSourceCollection", "Session", {session ? QStringLiteral("session") : QStringLiteral("Nothing")});
        session_ = std::move(session);
    }
    // The list is fixed, and GetFormatLabel builds a label for any code without checking it
    // against this list.
    QVariantList FormatsSupported() override { return {0, 2, 9, 13}; }
    QString GetFormatLabel(qint32 code) override { return QStringLiteral("Stand-in format %1").arg(code); }
    // Reads the fixture again on every call. A count failure recorded in the fixture is thrown
    // instead of a count.
    qint32 GetSampleCount(const QString& format, const QString& path) override {
        call("DataSourceCollection", "GetSampleCount", {format, path});
        const QuellmarkData data = read(path);
        if (data.countFailure) throw *data.countFailure;
        return static_cast<qint32>(data.samples.size());
    }
    std::shared_ptr<QuellmarkSampleInfo> GetSampleInfo(const QString& format, const QString& path, qint32 sample) override {
        call("DataSourceCollection", "GetSampleInfo", {format, path, QString::number(sample)});
        return std::make_shared<StandinSampleInfo>(sampleOf(read(path), sample));
    }
    // Order of steps: log, refuse while a sample is already open, read the file (which needs a
    // session), throw the fixture's open failure, then check the sample number. State changes only
    // after every step succeeds, so CloseAll is needed before opening another sample.
    void Open(const QString& format, const QString& path, qint32 sample, const QuellmarkSourceParamsPtr& params) override {
        call("DataSourceCollection", "Open",
             {format, path, QString::number(sample), params ? QStringLiteral("params") : QStringLiteral("Nothing")});
        if (open_) throw platform::Error(-2147418113, QStringLiteral("A sample is open already"));
        const QuellmarkData data = read(path);
        if (data.openFailure) throw *data.openFailure;
        const QuellmarkSampleData s = sampleOf(data, sample);
        open_ = std::make_shared<StandinScans>(s, s.scans);
        // path_ survives CloseAll, so dataPath keeps giving the last opened path; before the first
        // Open it is empty.
        path_ = path;
    }
    // Returns the same shared object each time, so peak lists created from it see this sample's
    // data.
    QuellmarkScansPtr Scans() override {
        if (!open_)
            throw platform::Error(platform::errnum::ObjectNotSet,
                                  QStringLiteral("Object variable or With block variable not set"));
        return open_;
    }
    void CloseAll() override {
        call("DataSourceCollection", "CloseAll");
        open_.reset();
    }
    QString dataPath() const override { return path_; }

private:
    // Every access to a data file goes through this session check.
    QuellmarkData read(const QString& path) const {
        if (!session_) throw platform::Error(-2147418113, QStringLiteral("No session"));
        return readQuellmarkData(path);
    }
    // Sample numbers count from 1. With two samples, 1 and 2 are valid and 3 throws.
    static QuellmarkSampleData sampleOf(const QuellmarkData& data, qint32 sample) {
        if (sample < 1 || sample > data.samples.size())
            throw platform::Error(-2147024809, QStringLiteral("No sample %1 in the file").arg(sample));
        return data.samples[sample - 1];
    }
    std::shared_ptr<QuellmarkAgentMgr> session_;
    std::shared_ptr<StandinScans> open_;
    QString path_;
};

class StandinMSMS final : public QuellmarkMSMSOptions {
public:
    double PrecursorMZTolerance() override { return 0.5; }
};

// The loaded bytes are kept as they are. path_ is set only after a non-empty load, and MSMS
// depends on it.
class StandinOptions final : public QuellmarkProcessingOptions {
public:
    void LoadFromFile(const QString& path) override {
        call("ProcessingOptions", "LoadFromFile", {path});
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw platform::Error(platform::errnum::FileNotFound, QStringLiteral("File not found: ") + path);
        settings_ = file.readAll();
        // As the library: a file without settings is no processing options file.
        if (settings_.isEmpty())
            throw platform::Error(-2147467259, QStringLiteral("No processing options in ") + path);
        path_ = path;
    }
    // Writes back exactly the bytes last loaded; before any load it writes an empty file.
    void SaveToFile(const QString& path) override {
        call("ProcessingOptions", "SaveToFile", {path});
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw platform::Error(platform::errnum::PathFileAccessError, QStringLiteral("Path/File access error"));
        file.write(settings_);
    }
    std::shared_ptr<QuellmarkMSMSOptions> MSMS() override {
        if (path_.isEmpty())
            throw platform::Error(platform::errnum::AutomationError, QStringLiteral("No settings loaded"));
        return std::make_shared<StandinMSMS>();
    }
    // Writes only the options file's name, not its contents. For example, a load from a path
    // ending in a.par gives "options a.par".
    void SaveToStream(const QuellmarkStreamPtr& stream) override {
        standinStream(stream).write("options " + QFileInfo(path_).fileName().toUtf8());
    }

private:
    QByteArray settings_;
    QString path_;
};

// Every setting is kept as text by name. formatted reads only Format, TitlePrefixPeakListNumber
// and TitleTimeUnits.
class StandinFormatOptions final : public QuellmarkPeakListFormatOptions {
public:
    void setFormat(qint16 v) override { put("Format", QString::number(v)); }
    void setProcessingOptionsHeader(bool v) override { put("ProcessingOptionsHeader", flag(v)); }
    // Returns 3 until set, so titles switch to minutes only after setTitleTimeUnits(4).
    qint16 TitleTimeUnits() override { return static_cast<qint16>(values.value(QStringLiteral("TitleTimeUnits"), QStringLiteral("3")).toInt()); }
    void setTitleTimeUnits(qint16 v) override { put("TitleTimeUnits", QString::number(v)); }
    void setTitleIncludeScanLabel(bool v) override { put("TitleIncludeScanLabel", flag(v)); }
    void setTitleIncludeDataSourceName(bool v) override { put("TitleIncludeDataSourceName", flag(v)); }
    void setTitlePrefixPeakListNumber(bool v) override { put("TitlePrefixPeakListNumber", flag(v)); }
    void setPeptideIonsMassType(const QVariant& v) override { put("PeptideIonsMassType", typed(v)); }
    void setFragmentIonsMassType(const QVariant& v) override { put("FragmentIonsMassType", typed(v)); }
    void setSeparateMultiPrecursorCharges(bool v) override { put("SeparateMultiPrecursorCharges", flag(v)); }
    void setAddQPLScansParameter(bool v) override { put("AddQPLScansParameter", flag(v)); }
    void setDechargeFragmentIons(bool v) override { put("DechargeFragmentIons", flag(v)); }
    void setAddQPLRawScansParameter(bool v) override { put("AddQPLRawScansParameter", flag(v)); }
    void setQPLUserParams(bool v) override { put("QPLUserParams", flag(v)); }
    void setQPLSeparateRawFileParams(bool v) override { put("QPLSeparateRawFileParams", flag(v)); }
    void setUseSNRatioAsIntensity(bool v) override { put("UseSNRatioAsIntensity", flag(v)); }

    QMap<QString, QString> values;

private:
    // A text value is recorded in quotes, so "0" and 0 stay apart.
    static QString typed(const QVariant& v) {
        return v.typeId() == QMetaType::QString ? QLatin1Char('"') + v.toString() + QLatin1Char('"') : v.toString();
    }
    // Logs the setting, then replaces any earlier value stored under that name.
    void put(const char* name, const QString& value) {
        call("PeakListFormatOptions", name, {value});
        values.insert(QLatin1String(name), value);
    }
};

// The peak lists of the processed scans, in the format the options choose.
QByteArray formatted(const StandinScans& scans, StandinFormatOptions& format) {
    // A missing Format reads as 0. Every kind other than 1 and 3 takes the last branch, which
    // writes BEGIN IONS blocks.
    const int kind = format.values.value(QStringLiteral("Format"), QStringLiteral("0")).toInt();
    const bool numbered = format.values.value(QStringLiteral("TitlePrefixPeakListNumber")) == u"True";
    const qint16 units = format.TitleTimeUnits();
    QByteArray out;
    // n counts only scans that have peaks, so the numbering has no gaps. With scans 10 (peaks), 11
    // (none) and 12 (peaks), the titles get prefixes 1 and 2.
    int n = 0;
    for (const QuellmarkScanData& s : scans.scans) {
        // Scans without peaks are skipped in every format, which matches StandinProcessing::Count.
        if (s.peaks.isEmpty()) continue;
        ++n;
        const QString time = numberArg(units == 4 ? s.seconds / 60 : s.seconds);
        // Kind 1 writes a tab-separated line of scan, precursor and charge, then one line per
        // peak, then a blank line.
        if (kind == 1) {
            out += QStringLiteral("scan %1\t%2\t%3\r\n").arg(s.id).arg(s.precursor).arg(s.charge).toUtf8();
            for (const auto& p : s.peaks) out += (p.first + QLatin1Char('\t') + p.second).toUtf8() + "\r\n";
            out += "\r\n";
        } else if (kind == 3) {
            out += QStringLiteral("<spectrum id=\"%1\" precursor=\"%2\"/>\r\n").arg(s.id).arg(s.precursor).toUtf8();
        } else {
            // For sample S1, scan 7 gives the title "S1 scan 7 rt <time>", which becomes "1: S1
            // scan 7 rt <time>" when numbering is on and this is the first listed scan.
            QString title = scans.sample.name + QStringLiteral(" scan %1 rt %2").arg(s.id).arg(time);
            if (numbered) title = QString::number(n) + QStringLiteral(": ") + title;
            out += "BEGIN IONS\r\nTITLE=" + title.toUtf8() + "\r\nPEPMASS=" + s.precursor.toUtf8() + "\r\n";
            // Only a positive charge is written; charge 2 gives "CHARGE=2+".
            if (s.charge > 0) out += "CHARGE=" + QByteArray::number(s.charge) + "+\r\n";
            for (const auto& p : s.peaks) out += (p.first + QLatin1Char(' ') + p.second).toUtf8() + "\r\n";
            out += "END IONS\r\n";
        }
    }
    return out;
}

// The status is worked out from the sample's status text on each poll. polls_ counts the polls
// that reach the "finished" case, and cancelled_ overrides everything else.
class StandinProcessing final : public QuellmarkProcessing {
public:
    StandinProcessing(std::shared_ptr<StandinScans> scans, QuellmarkOptionsPtr options)
        : scans_(std::move(scans)), options_(std::move(options)) {}

    // Checks run in this order: cancellation, then the hold file, then the first word of the
    // status text. Each result is logged through answer.
    qint32 Status() override {
        const QuellmarkSampleData& s = scans_->sample;
        if (cancelled_) return answer(Cancelled);
        // While the hold file exists, the answer is Running and no poll is counted. Deleting the
        // file lets the status move on.
        if (!s.holdFile.isEmpty() && QFileInfo::exists(s.holdFile)) return answer(Running);
        const QString word = s.status.section(QLatin1Char(' '), 0, 0);
        if (word == u"finished") {
            // With "finished 3", the first two polls answer Running and the third answers
            // Finished. "finished" alone, or "finished 0", finishes on the first poll. Later polls
            // stay Finished because polls_ only grows.
            const int k = std::max(1, s.status.section(QLatin1Char(' '), 1, 1).toInt());
            return answer(++polls_ >= k ? Finished : Running);
        }
        if (word == u"cancelled") return answer(Cancelled);
        if (word == u"failed") return answer(Failed);
        if (word == u"unknown") return answer(Unknown);
        // Any other first word is read as a number, so "7" answers 7, and a word that is not a
        // number answers 0.
        return answer(word.toInt());
    }
    // Only sets the flag, so the next Status answers Cancelled whatever the status text or hold
    // file says.
    void CancelProcessing() override {
        call("Processing", "CancelProcessing", {scans_->sample.name});
        cancelled_ = true;
    }
    // A fixture export failure is thrown before anything is written. The format must be this
    // file's own format options, and the stream must accept writes.
    void ExportPeakLists(const QuellmarkStreamPtr& stream, const QuellmarkFormatOptionsPtr& format) override {
        call("Processing", "ExportPeakLists", {scans_->sample.name});
        if (scans_->sample.exportFailure) throw *scans_->sample.exportFailure;
        standinStream(stream).write(formatted(*scans_, formatOf(format)));
    }
    // Counts only scans with peaks, which equals the number of peak lists that formatted writes.
    qint32 Count() override {
        qint32 n = 0;
        for (const QuellmarkScanData& s : scans_->scans) n += s.peaks.isEmpty() ? 0 : 1;
        return n;
    }
    // The formatted text ends with a line break, so splitting leaves one empty last item, which is
    // dropped. Output with no peak lists gives an empty list.
    QStringList MergeFormattedPeakData(const QuellmarkFormatOptionsPtr& format) override {
        call("Processing", "MergeFormattedPeakData", {scans_->sample.name});
        QStringList lines = QString::fromUtf8(formatted(*scans_, formatOf(format))).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // Always throws. The error is built from the status text after its first word, so "failed 5
    // disk full" passes "5 disk full", and a bare status word passes the default text.
    void GetLastError() override {
        const QString rest = scans_->sample.status.section(QLatin1Char(' '), 1);
        throw errorOf(rest.isEmpty() ? QStringLiteral("0 Processing failed") : rest);
    }
    // For sample S1 with two scans that have peaks, this writes "processing S1: 2 peak lists".
    void SaveToStream(const QuellmarkStreamPtr& stream) override {
        standinStream(stream).write(QStringLiteral("processing %1: %2 peak lists").arg(scans_->sample.name).arg(Count()).toUtf8());
    }
    // These are the options the engine held when CreatePeakLists ran; a later setProcessingOptions
    // does not change them.
    QuellmarkOptionsPtr ProcessingOptions() override { return options_; }

private:
    qint32 answer(qint32 status) {
        call("Processing", "Status", {scans_->sample.name, QString::number(status)});
        return status;
    }
    // A null pointer, or options of another type, throws TypeMismatch.
    static StandinFormatOptions& formatOf(const QuellmarkFormatOptionsPtr& format) {
        auto* own = dynamic_cast<StandinFormatOptions*>(format.get());
        if (!own) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
        return *own;
    }
    std::shared_ptr<StandinScans> scans_;
    QuellmarkOptionsPtr options_;
    int polls_ = 0;
    bool cancelled_ = false;
};

// Keeps only the processing options; setSession logs its argument without storing it.
class StandinEngine final : public QuellmarkLibrary {
public:
    QVariantList Version() override {
        const QString text = qEnvironmentVariable(kQuellmarkVersionVariable, QStringLiteral("2.4.0.0"));
        QVariantList numbers;
        for (const QString& part : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) numbers << part.toInt();
        return numbers;
    }
    void setSession(const QuellmarkSessionPtr& session) override {
        call("Quellmark", "Session", {session ? QStringLiteral("session") : QStringLiteral("Nothing")});
    }
    void setProcessingOptions(const QuellmarkOptionsPtr& options) override {
        call("Quellmark", "ProcessingOptions");
        options_ = options;
    }
    // Accepts only this file's own scans. The log lists the scan ids joined by commas, such as
    // "7,9", and the processing shares the scans object instead of copying it.
    QuellmarkProcessingPtr CreatePeakLists(const QuellmarkScansPtr& scans) override {
        auto own = std::dynamic_pointer_cast<StandinScans>(scans);
        if (!own) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
        QStringList ids;
        for (const QuellmarkScanData& s : own->scans) ids << QString::number(s.id);
        call("Quellmark", "CreatePeakLists", {own->sample.name, ids.join(QLatin1Char(','))});
        return std::make_shared<StandinProcessing>(own, options_);
    }

private:
    QuellmarkOptionsPtr options_;
};

template <class T>
platform::AutomationCreator make() {
    return [] { return std::make_shared<T>(); };
}

}  // namespace

// Registers six creators. Each creation starts with empty state, so a session must be passed to
// each object that needs one.
void registerQuellmarkDataStandins(platform::AutomationRegistrar& registrar) {
    registrar.add(QString::fromLatin1(QuellmarkLibrary::kProgId), make<StandinEngine>());
    registrar.add(QString::fromLatin1(QuellmarkAgentMgr::kProgId), make<StandinSession>());
    registrar.add(QString::fromLatin1(QuellmarkDataSourceCollection::kProgId), make<StandinSources>());
    registrar.add(QString::fromLatin1(QuellmarkDataSourceParams::kProgId), make<StandinSourceParams>());
    registrar.add(QString::fromLatin1(QuellmarkProcessingOptions::kProgId), make<StandinOptions>());
    registrar.add(QString::fromLatin1(QuellmarkPeakListFormatOptions::kProgId), make<StandinFormatOptions>());
}

}  // namespace standins
