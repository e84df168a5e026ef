/*
 * Builds the requests for the three file dialogs and passes them to the dialog seam. Each helper
 * returns the chosen path. When a path was chosen, the helper also moves that kind's remembered
 * start folder to the folder of the chosen file. Save As and the parameter-file Open share
 * ParamDialogFolder; the template Open uses TemplateDialogFolder.
 */
#include "params/ParameterFileDialogs.h"

#include "clientcore/FileDialogSeam.h"

#include <QFileInfo>

namespace tavrel {

namespace {

const QString kParameterFilter = QStringLiteral("Parameter Files (*.par)|*.par");

FileDialogRequest request(const QString& filter, const QString& defaultSuffix, const QString& fileName,
                          const QString& startFolder) {
    FileDialogRequest r;
    r.filter = filter;
    r.defaultSuffix = defaultSuffix;
    r.fileName = fileName;
    r.startFolder = startFolder;
    return r;
}

// An empty result (a cancelled dialog) leaves the folder as it was, and the path is returned
// unchanged either way. For example, choosing C:/sets/a.par sets the folder to C:/sets.
QString remember(const QString& chosen, QString& folder) {
    if (!chosen.isEmpty()) folder = QFileInfo(chosen).absolutePath();
    return chosen;
}

}  // namespace

QString modGlobal_ShowSaveAsDialog(const QString& currentFile) {
    // A new name is accepted, and the writer asks about replacing a file.
    return remember(showSaveFileDialog(request(kParameterFilter, QStringLiteral("par"), currentFile, ParamDialogFolder)),
                    ParamDialogFolder);
}

QString modGlobal_ShowParameterFileOpenDialog() {
    return remember(showOpenFileDialog(request(kParameterFilter, QStringLiteral("par"), QString(), ParamDialogFolder)),
                    ParamDialogFolder);
}

QString modGlobal_ShowTemplateOpenDialog() {
    return remember(showOpenFileDialog(request(QStringLiteral("Template Files (*.tpl)|*.tpl"), QStringLiteral("tpl"),
                                               QString(), TemplateDialogFolder)),
                    TemplateDialogFolder);
}

}  // namespace tavrel
