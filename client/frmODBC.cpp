/*
 * A dialog with a caption, a list and an OK button that shows ODBC connection lines. The caller
 * fills lstODBC between construction and exec, as the main window's ODBC Information item does.
 */
#include "client/frmODBC.h"

#include "client/CentreOnScreen.h"
#include "client/HelpContext.h"
#include "clientcore/HandlerGuard.h"
#include "clientcore/forms/FormLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

frmODBC::frmODBC(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmODBC"));
    Label1 = new QLabel(QStringLiteral("Current ODBC connection information"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lstODBC = new QListWidget(this);
    lstODBC->setObjectName(QStringLiteral("lstODBC"));
    lstODBC->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    // Stretch factor 1 gives the list all the height the dialog gains when resized.
    layout->addWidget(lstODBC, 1);
    layout->addLayout(buttons);
    connectGuarded(cmdOK, &QPushButton::clicked, this, QStringLiteral("cmdOK_Click"), &frmODBC::frmODBC_cmdOK_Click);
    setMinimumTwips(this, 5000, 5000);
    resize(520, 360);
    // Called last, so the dialog is centred at the size just set.
    frmODBC_Form_Load();
}

void frmODBC::frmODBC_Form_Load() {
    setWindowTitle(QStringLiteral("Sorvex Tavrel: ODBC"));
    centreOnScreen(this);
    setHelpContextIds(this);
}

}  // namespace tavrel
