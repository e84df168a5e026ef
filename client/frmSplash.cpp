/*
 * Builds a frameless, fixed-size white splash dialog showing the icon, the title, the program
 * version, a description and a status line that callers replace through showMessage. The
 * constructor creates the labels and the layout, then calls frmSplash_Form_Load to centre the
 * window and fill the texts. A mouse press on the dialog or on any of its labels closes it, and so
 * does any key except F1.
 */
#include "client/frmSplash.h"

#include "client/CentreOnScreen.h"
#include "client/HelpContext.h"
#include "common/ProgramVersion.h"
#include "clientcore/forms/WindowIcons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Each label is owned by parent and is centred and word-wrapped in Arial at pointSize.
QLabel* label(QWidget* parent, const char* name, int pointSize, bool bold = false) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Arial"), pointSize);
    font.setBold(bold);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Sorvex Tavrel"));
    common::modGlobal_SetWindowIcons(this, QStringLiteral("AAA"), false);
    // A 1px border and a white background come from the style sheet, and the palette and auto-fill
    // also make the window background white.
    setStyleSheet(QStringLiteral("frmSplash, tavrel--frmSplash { background: white; border: 1px solid #5a6b7d; }"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QIcon(QStringLiteral(":/AAA")).pixmap(64, 64));
    auto* title = label(this, "lblTitle", 20, true);
    title->setText(QStringLiteral("Sorvex Tavrel"));
    lblVersion = label(this, "lblVersion", 10);
    lblMaker = label(this, "lblMaker", 9);
    lblMessage = label(this, "lblMessage", 9);
    // The minimum height keeps the message row from collapsing while it holds only a single space.
    lblMessage->setMinimumHeight(40);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 18);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(lblVersion);
    layout->addSpacing(12);
    layout->addWidget(lblMaker);
    layout->addSpacing(12);
    layout->addWidget(lblMessage);
    setFixedSize(420, 300);
    // Every QLabel child, the icon and title included, reports its events here, so a press on any
    // label also closes the window.
    for (QLabel* l : findChildren<QLabel*>()) l->installEventFilter(this);
    // This runs last because it writes into lblVersion, lblMaker and lblMessage, which must
    // already exist.
    frmSplash_Form_Load();
}

// The three numbers are joined with dots, e.g. 2, 1, 0 gives "Version 2.1.0".
QString frmSplash::versionText(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

void frmSplash::frmSplash_Form_Load() {
    centreOnScreen(this);
    setHelpContextIds(this);
    // The message row starts as a single space rather than empty text.
    lblMessage->setText(QStringLiteral(" "));
    lblVersion->setText(versionText(common::ProgramMajor, common::ProgramMinor, common::ProgramRevision));
    lblMaker->setText(QStringLiteral("Automated database searches of mass-spectrometry data\non the Sorvex Server"));
}

void frmSplash::showMessage(const QString& text) {
    lblMessage->setText(text);
    // repaint draws the new text at once, without waiting for the event loop, so the message shows
    // even while the caller keeps working.
    lblMessage->repaint();
}

void frmSplash::mousePressEvent(QMouseEvent*) { close(); }

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // F1 is help, not a key that closes the window.
    if (event->key() == Qt::Key_F1) return QDialog::keyPressEvent(event);
    close();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        close();
        // Returning true consumes the press, so the label never sees it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tavrel
