/*
 * Runs the Quellmark library's automation calls, each inside platform::tryAutomation, whose result
 * is used as the error and is empty when the call succeeded. QuellmarkOptionsFile keeps one
 * processing-options object in held_. load fills it from a file, showSheet edits it in the
 * library's sheet, and saveTo writes it out, so a successful load must come first for the other
 * two to have anything to work on.
 */
#include "filteropts/QuellmarkLibraryCalls.h"

#include "platform/SharedFile.h"

namespace filteropts {

using namespace platform::automation;

QList<QuellmarkDataFormat> quellmarkDataFormats(const std::shared_ptr<QuellmarkAgentMgr>& session) {
    QList<QuellmarkDataFormat> formats;
    const auto failed = platform::tryAutomation([&] {
        const auto sources = create<QuellmarkDataSourceCollection>();
        sources->setSession(session);
        for (const QVariant& code : sources->FormatsSupported()) {
            const qint32 value = code.toInt();
            formats.append({sources->GetFormatLabel(value), value});
        }
    });
    // A failure part way through gives an empty list, not the formats read before it.
    return failed ? QList<QuellmarkDataFormat>() : formats;
}

bool QuellmarkOptionsFile::isHeld() const {
    if (!held_) return false;
    // Held means the object exists and still answers a read of one of its settings without
    // failing.
    return !platform::tryAutomation([&] {
        const auto msms = held_->MSMS();
        if (!msms) throw platform::Error(platform::errnum::ObjectNotSet, QStringLiteral("Object variable not set"));
        msms->PrecursorMZTolerance();
    });
}

std::optional<platform::Error> QuellmarkOptionsFile::load(const QString& path) {
    // An object that already answers is kept as it is, whatever path is given.
    if (isHeld()) return std::nullopt;
    std::shared_ptr<QuellmarkProcessingOptions> options;
    if (const auto failed = platform::tryAutomation([&] {
            options = create<QuellmarkProcessingOptions>();
            options->LoadFromFile(path);
        })) {
        held_.reset();
        return failed;
    }
    // The object is loaded into a local first, so held_ only ever takes one that loaded
    // completely.
    held_ = std::move(options);
    return std::nullopt;
}

void QuellmarkOptionsFile::showSheet(const QString& fileName) {
    platform::tryAutomation([&] { create<QuellmarkProcOptsSheet>()->ShowStdModalDialog(held_, fileName); });
}

std::optional<platform::Error> QuellmarkOptionsFile::saveTo(const QString& path) {
    if (!held_) return platform::Error(platform::errnum::ObjectNotSet, QStringLiteral("Object variable not set"));
    auto failed = platform::tryAutomation([&] { held_->SaveToFile(path); });
    // The library writes with this user's umask: in a folder its group
    // shares, the next member must be able to save over it.
    if (!failed) platform::shareWithFolderGroup(path);
    return failed;
}

}  // namespace filteropts
