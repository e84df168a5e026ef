/*
 * Builds the MassLynx options tab: one field naming the folder of .PKL files, with a browse button
 * beside it. The option string has a single field, stored as a UNC path and shown as a local one.
 */
#include "filteropts/forms/OptionsMassLynxTab.h"

#include "clientcore/HandlerGuard.h"
#include "common/UncName.h"
#include "clientcore/forms/FolderBrowser.h"
#include "clientcore/forms/TabStripDisabled.h"
#include "filteropts/forms/OptionsControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace filteropts {

OptionsMassLynxTab::OptionsMassLynxTab(const OptionsDialogContext& context, QWidget* parent)
    : OptionsTab(kMassLynx, context, parent) {
    auto* label = newLabel(QStringLiteral("Path to .PKL file folder"), this);
    txtPklPath = newLineEdit("txtPklPath", this);
    label->setBuddy(txtPklPath);
    cmdPklPathBrowse = newButton("cmdPklPathBrowse", QStringLiteral("Browse ..."), this);
    auto* row = new QHBoxLayout;
    row->addWidget(txtPklPath, 1);
    row->addWidget(cmdPklPathBrowse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addStretch();
    tavrel::connectGuarded(cmdPklPathBrowse, &QPushButton::clicked, this, QStringLiteral("cmdPklPathBrowse_Click"),
                           &OptionsMassLynxTab::cmdPklPathBrowse_Click);
}

void OptionsMassLynxTab::loadFields(const OptionReading& r) {
    txtPklPath->setText(common::modUncName_GetLocalPathFromUnc(r.fields[0]));
}

QStringList OptionsMassLynxTab::fields() const { return {common::modUncName_GetUncPath(txtPklPath->text())}; }

void OptionsMassLynxTab::cmdPklPathBrowse_Click() {
    // The main window's tabs stay locked until this handler returns, because the lock is released
    // when it goes out of scope.
    const tavrel::TabStripDisabled lock(context().tabMain);
    // An empty field starts the browser in the program folder.
    const QString start = txtPklPath->text().isEmpty() ? context().programFolder : txtPklPath->text();
    const QString folder =
        tavrel::modGetDirectory_BrowseForFolder(window(), QStringLiteral("Select folder containing .PKL files"), start);
    // A cancelled browse returns an empty folder, which leaves the field as it was.
    if (!folder.isEmpty()) txtPklPath->setText(folder);
}

}  // namespace filteropts
