/*
 * Builds a modal window from top to bottom, heading, steps, tick box and button, and blocks the
 * caller until the user closes it. The stored choice passes through QSettings twice: it is read to
 * set the tick box and written back when the dialog finishes. Nothing here uses that choice to
 * decide whether to open, so that test belongs to the caller.
 */
#include "app/welcomedialog.h"

#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "app/theme.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vvs {

namespace {

// The read and the write below share this key. Renaming it orphans choices already saved, and the
// box would come up ticked again.
const QString kShowWelcomeKey = QStringLiteral("ui/showWelcome");

} // namespace

// firstRun changes only the button's label; the stored setting is handled the same way in both
// cases.
void welcomeDialog(QWidget *parent, bool firstRun)
{
    QDialog *dialog = makeDialog(parent, vvs::tr("Welcome to DizuVadad Studio"), 560);
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(2 * Theme::instance().tokens().unit);

    auto *heading = new QLabel(vvs::tr("Three steps to a finished video"), dialog);
    heading->setObjectName(QStringLiteral("roomHeading"));
    layout->addWidget(heading);

    auto *steps = new QTextBrowser(dialog);
    steps->setFrameShape(QFrame::NoFrame);
    steps->setOpenExternalLinks(false);
    steps->setHtml(vvs::tr(
        "<ol><li><b>Bring your material in.</b> Drag files onto the library on the left, or press "
        "<b>Ctrl+I</b>. Folders work too.</li><li><b>Build the timeline.</b> Drag a clip down to the "
        "timeline and drag its edges to trim it. Put the playhead where you want a cut and press "
        "<b>S</b> to split. <b>Ctrl+Z</b> undoes anything.</li><li><b>Send it out.</b> <b>Ctrl+E</b> "
        "opens the export settings. When unsure, keep H.264 / MP4.</li></ol><p><b>Space</b> plays what "
        "is under the playhead; <b>Ctrl+Space</b> plays the whole timeline with every effect "
        "applied.</p><p>The rooms along the top (audio, titles, transitions, effects, overlays, "
        "subtitles, templates) each hold things you drop onto a clip. None of them is needed for the "
        "three steps.</p>"));
    // Tall enough to read the three steps without scrolling.
    steps->setMinimumHeight(300);
    // Stretch 1 gives spare height to the text, while the other rows, at stretch 0, keep their
    // natural size.
    layout->addWidget(steps, 1);

    auto *showAgain = new QCheckBox(vvs::tr("Show this when the app starts"), dialog);
    // With no stored value the default is true, so closing an untouched first dialog saves true.
    showAgain->setChecked(QSettings().value(kShowWelcomeKey, true).toBool());
    layout->addWidget(showAgain);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(firstRun ? vvs::tr("Start editing") : vvs::tr("Close"));
    markPrimary(ok);
    // The button box only emits a signal; without this connection OK would leave the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);

    // Written here because the dialog deletes itself when it closes: Escape,
    // the close button and OK all pass through finished().
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [showAgain] { QSettings().setValue(kShowWelcomeKey, showAgain->isChecked()); });

    // Runs a nested event loop, so every connection must be made before it. Don't touch dialog or
    // its children afterwards, as they may be gone.
    dialog->exec();
}

} // namespace vvs
