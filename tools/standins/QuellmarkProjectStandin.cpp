// The Quellmark library's streams and projects: the file stream the peak
// lists are exported into, project files with their numbered streams, and
// the search statuses a project keeps in its stream 2.
#include "tools/standins/QuellmarkObjects.h"
#include "tools/standins/StandinLog.h"

#include <QFile>
#include <QFileInfo>

namespace standins {

namespace {

using namespace platform::automation;

// Open compares its mode with this value, so mode 22 adds to the end of an existing file and any
// other mode, such as 2, empties the file first.
constexpr qint32 kAppendMode = 22;  // anything else writes the file anew
// These are the only two modes OpenStream accepts. A project stream loads its text only when
// reading, and stores its text only when writing.
constexpr qint16 kReading = 1, kWriting = 2;

// Every logged member call goes through here, named "QELD.<object>.<member>". For example,
// call("Project", "Save", {path}) records "QELD.Project.Save" with the path as its one argument.
void call(const char* object, const char* member, const QStringList& args = {}) {
    record(QStringLiteral("QELD.") + QLatin1String(object) + QLatin1Char('.') + QLatin1String(member), args);
}

// A stream that can only be written. Because content always throws, it can receive ExportPeakLists
// or SaveToStream output through standinStream, but LoadFromStream cannot read from it.
class StandinFileStream final : public QuellmarkFileIOStream, public StandinStreamBase {
public:
    // The call is recorded before the file is opened, so a failed open still appears in the log
    // before the error is thrown.
    void Open(const QString& path, qint32 mode) override {
        call("FileIOStream", "Open", {path, QString::number(mode)});
        file_.setFileName(path);
        const auto how = mode == kAppendMode ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!file_.open(how))
            throw platform::Error(platform::errnum::PathFileAccessError,
                                  QStringLiteral("Path/File access error: ") + path);
    }
    void Close() override {
        call("FileIOStream", "Close");
        file_.close();
    }
    // Before Open, or after Close, the file is not open, so every write throws instead of losing
    // bytes silently.
    void write(const QByteArray& bytes) override {
        if (!file_.isOpen())
            throw platform::Error(platform::errnum::BadFileNameOrNumber, QStringLiteral("Bad file name or number"));
        file_.write(bytes);
    }
    // Throws whatever the stream's state, because this stream never reads.
    QString content() override {
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              QStringLiteral("The stream is not open for reading"));
    }

private:
    QFile file_;
};

// A project in memory until it is saved.
struct ProjectState {
    QString path;
    QuellmarkProjectFile file;
};

// A reading stream copies the stream's text when it is built. A writing stream collects bytes in
// text_ and hands them to the project only on Close, so a reader opened before that Close still
// sees the old text.
class StandinProjectStream final : public StandinStreamBase {
public:
    StandinProjectStream(std::shared_ptr<ProjectState> project, qint16 mode, int number)
        : project_(std::move(project)), mode_(mode), number_(number) {
        if (mode_ == kReading) text_ = project_->file.streams.value(number_).toUtf8();
    }
    void Close() override {
        call("ProjectStream", "Close", {QString::number(number_)});
        // Insert replaces the whole text stored under this number. The closed_ flag makes a second
        // Close leave the map untouched.
        if (mode_ == kWriting && !closed_) project_->file.streams.insert(number_, QString::fromUtf8(text_));
        closed_ = true;
    }
    void write(const QByteArray& bytes) override {
        if (mode_ != kWriting)
            throw platform::Error(platform::errnum::InvalidProcedureCall,
                                  QStringLiteral("The stream is not open for writing"));
        // Writes accumulate: writing "ab" and then "cd" stores "abcd" when the stream is closed.
        text_ += bytes;
    }
    QString content() override {
        if (mode_ != kReading)
            throw platform::Error(platform::errnum::InvalidProcedureCall,
                                  QStringLiteral("The stream is not open for reading"));
        return QString::fromUtf8(text_);
    }

private:
    std::shared_ptr<ProjectState> project_;
    qint16 mode_;
    int number_;
    QByteArray text_;
    bool closed_ = false;
};

class StandinProject final : public QuellmarkProject {
public:
    explicit StandinProject(std::shared_ptr<ProjectState> state) : state_(std::move(state)) {}
    // Reports whatever the project file holds; AcquireControl sets this value to 1.
    qint32 ControllerId() override { return state_->file.controller; }
    // Opening a number for writing that the project lacks creates that stream on Close. Opening a
    // missing number for reading throws before any stream object exists.
    QuellmarkStreamPtr OpenStream(qint16 mode, qint16 number) override {
        call("Project", "OpenStream", {QString::number(mode), QString::number(number)});
        if (mode != kReading && mode != kWriting)
            throw platform::Error(platform::errnum::InvalidProcedureCall, QStringLiteral("Invalid stream mode"));
        if (mode == kReading && !state_->file.streams.contains(number))
            throw platform::Error(-2147287038, QStringLiteral("The project has no stream %1").arg(number));
        return std::make_shared<StandinProjectStream>(state_, mode, number);
    }
    void AcquireControl() override {
        call("Project", "AcquireControl");
        state_->file.controller = 1;
    }
    // Writes the whole in-memory project to its path. Text from writing streams that are still
    // open is not included, because only Close moves that text into the project.
    void Save() override {
        call("Project", "Save", {state_->path});
        if (!writeQuellmarkProject(state_->path, state_->file))
            throw platform::Error(platform::errnum::PathFileAccessError,
                                  QStringLiteral("Path/File access error: ") + state_->path);
    }

private:
    std::shared_ptr<ProjectState> state_;
};

// Both Create and Open throw until setSession has been given a non-null session. Each call returns
// a project with its own fresh state.
class StandinProjectManager final : public QuellmarkProjectManager {
public:
    void setSession(const QuellmarkSessionPtr& session) override { session_ = session; }
    // Nothing reaches disk until Save. The sources path is taken from dataPath, the path of the
    // last sample the collection opened, and only when the collection is of the shared sources
    // type; otherwise the file keeps its default sources value.
    QuellmarkProjectPtr Create(const QString& path, qint16 kind, const QuellmarkSourcesPtr& sources) override {
        call("QELDProjectManager", "Create", {path, QString::number(kind)});
        checkSession();
        auto state = std::make_shared<ProjectState>();
        state->path = path;
        state->file.kind = kind;
        if (auto* own = dynamic_cast<StandinSourcesBase*>(sources.get())) state->file.sources = own->dataPath();
        return std::make_shared<StandinProject>(state);
    }
    QuellmarkProjectPtr Open(const QString& path, qint32 mode) override {
        call("QELDProjectManager", "Open", {path, QString::number(mode)});
        checkSession();
        // The project file is read once, here. Later changes live in the copied state and reach
        // disk only through Save.
        auto file = readQuellmarkProject(path);
        if (!file) throw platform::Error(-2147287038, QStringLiteral("Not a Quellmark project: ") + path);
        return std::make_shared<StandinProject>(std::make_shared<ProjectState>(ProjectState{path, *file}));
    }

private:
    void checkSession() const {
        if (!session_) throw platform::Error(-2147418113, QStringLiteral("No session"));
    }
    QuellmarkSessionPtr session_;
};

// Each setter logs its call and stores the value under the property name. The values map is public
// so the collection can fill it on load and read it on save.
class StandinSearchStatus final : public QuellmarkSearchStatus {
public:
    void setTaskId(const QString& v) override { put("TaskId", v); }
    void setTitle(const QString& v) override { put("Title", v); }
    void setServer(const QString& v) override { put("Server", v); }
    void setResultsFile(const QString& v) override { put("ResultsFile", v); }
    void setErrorCode(qint32 v) override { put("ErrorCode", v); }
    void setStatusMsg(const QString& v) override { put("StatusMsg", v); }
    void setSubmittedAt(const QString& v) override { put("SubmittedAt", v); }
    QVariantMap values;

private:
    void put(const char* name, const QVariant& v) {
        call("SorvexSearchStatus", name, {v.toString()});
        // Setting the same property twice keeps only the last value.
        values.insert(QLatin1String(name), v);
    }
};

class StandinSearchStatuses final : public QuellmarkSearchStatusCollection {
public:
    // The stream must be readable, so a file stream or a project stream opened for writing throws
    // inside content. The entries are replaced only after the text parses, so a failure leaves the
    // previous entries in place.
    void LoadFromStream(const QuellmarkStreamPtr& stream) override {
        call("SorvexSearchStatusCollection", "LoadFromStream");
        const auto read = statusesOf(standinStream(stream).content());
        if (!read) throw platform::Error(-2147467259, QStringLiteral("The stream holds no search statuses"));
        entries_.clear();
        for (const QVariantMap& values : *read) {
            auto entry = std::make_shared<StandinSearchStatus>();
            entry->values = values;
            entries_.append(entry);
        }
    }
    // Searches linearly and returns the first match if TaskIds repeat. Throws when no entry
    // matches. This lookup is not logged.
    QuellmarkSearchStatusPtr ItemByTaskId(const QString& taskId) override {
        for (const auto& entry : entries_)
            if (entry->values.value(QStringLiteral("TaskId")).toString() == taskId) return entry;
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              QStringLiteral("Invalid procedure call or argument"));
    }
    void Remove(const QString& taskId) override {
        call("SorvexSearchStatusCollection", "Remove", {taskId});
        // Removes every entry carrying this TaskId; an unknown id changes nothing.
        entries_.removeIf([&](const auto& e) { return e->values.value(QStringLiteral("TaskId")).toString() == taskId; });
    }
    // Only entries created as this class's own status are accepted. The same object is appended,
    // so setters called on it later also change what SaveToStream writes. Duplicates are allowed.
    void Add(const QuellmarkSearchStatusPtr& entry) override {
        auto own = std::dynamic_pointer_cast<StandinSearchStatus>(entry);
        if (!own) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
        call("SorvexSearchStatusCollection", "Add", {own->values.value(QStringLiteral("TaskId")).toString()});
        entries_.append(own);
    }
    // Writes all entries in their current order. For a project stream, the text lands in the
    // project only when that stream is closed.
    void SaveToStream(const QuellmarkStreamPtr& stream) override {
        QList<QVariantMap> all;
        for (const auto& entry : entries_) all.append(entry->values);
        standinStream(stream).write(statusesText(all).toUtf8());
    }

private:
    QList<std::shared_ptr<StandinSearchStatus>> entries_;
};

// Each invocation of the returned creator builds a new, independent object.
template <class T>
platform::AutomationCreator make() {
    return [] { return std::make_shared<T>(); };
}

}  // namespace

// Every stream that receives or gives text goes through this cast. A null stream, or one of
// another type, throws TypeMismatch.
StandinStreamBase& standinStream(const QuellmarkStreamPtr& stream) {
    auto* own = dynamic_cast<StandinStreamBase*>(stream.get());
    if (!own) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
    return *own;
}

// Maps each prog id to a creator, so every creation yields a fresh object with empty state.
void registerQuellmarkProjectStandins(platform::AutomationRegistrar& registrar) {
    registrar.add(QString::fromLatin1(QuellmarkFileIOStream::kProgId), make<StandinFileStream>());
    registrar.add(QString::fromLatin1(QuellmarkProjectManager::kProgId), make<StandinProjectManager>());
    registrar.add(QString::fromLatin1(QuellmarkSearchStatus::kProgId), make<StandinSearchStatus>());
    registrar.add(QString::fromLatin1(QuellmarkSearchStatusCollection::kProgId), make<StandinSearchStatuses>());
}

}  // namespace standins
