/*
 * Forwards every file and folder dialog to the one installed DialogHandler; with none installed,
 * each call writes a line to standard error and answers empty.
 */
#include "clientcore/FileDialogSeam.h"

#include <cstdio>
#include <utility>

namespace tavrel {

namespace {

// Not owned here: the installer keeps the handler alive while it is installed.
DialogHandler* currentHandler = nullptr;

QString cancelled() {
    std::fprintf(stderr, "No file dialog available: answered as cancelled\n");
    return {};
}

}  // namespace

// Returns the previous handler so that a caller, such as a test, can put it back.
DialogHandler* setDialogHandler(DialogHandler* handler) { return std::exchange(currentHandler, handler); }

QString showOpenFileDialog(const FileDialogRequest& request) {
    return currentHandler ? currentHandler->openFile(request) : cancelled();
}

QStringList showOpenFilesDialog(const FileDialogRequest& request) {
    if (currentHandler) return currentHandler->openFiles(request);
    // Called only for its message; its empty string is dropped and an empty list is answered
    // instead.
    cancelled();
    return {};
}

QString showSaveFileDialog(const FileDialogRequest& request) {
    return currentHandler ? currentHandler->saveFile(request) : cancelled();
}

QString showFolderDialog(QWidget* owner, const QString& title, const QString& startFolder) {
    return currentHandler ? currentHandler->chooseFolder(owner, title, startFolder) : cancelled();
}

}  // namespace tavrel
