/*
 * Builds the modal Settings, About and shortcut dialogs, and measures and empties the media cache.
 * In Settings, three group builders create the controls, which take effect at different times: a
 * theme at once, the language and export folder on OK, the cache as soon as its button is clicked.
 * Cancel brings back the earlier theme but no cache files. The dialogs come from makeDialog() and
 * delete themselves on closing, so controls are read in signal handlers, before exec() returns.
 * The cache path and the settings depend on names set in the Application constructor, so that must
 * have run first.
 */
#include "app/appdialogs.h"

#include "app/application.h"
#include "app/dialoghelpers.h"
#include "app/text/translation.h"
#include "app/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vvs {

namespace {

// storedLanguage() spells the same key in a literal of its own, so a change here must be made
// there too, or the saved choice is not found.
const QString kLanguageKey = QStringLiteral("ui/language");
const QString kExportFolderKey = QStringLiteral("io/exportFolder");

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QTextBrowser *makeTextPage(QDialog *dialog, const QString &html)
{
    auto *page = new QTextBrowser(dialog);
    page->setFrameShape(QFrame::NoFrame);
    // Clicking a link neither starts a browser nor replaces the page.
    page->setOpenExternalLinks(false);
    page->setOpenLinks(false);
    page->setHtml(html);
    return page;
}

// A Close button box that rejects the dialog.
void addCloseButton(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The Close button has the reject role, so its click arrives as rejected() and exec() returns
    // QDialog::Rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The language box is handed back because its choice is read only on OK. The theme box stays
// inside the group, as its own handler applies the choice. The item data hold fixed codes, so
// nothing depends on the translated labels.
QGroupBox *appearanceGroup(QDialog *dialog, QComboBox **languageBox)
{
    auto *group = new QGroupBox(vvs::tr("Appearance"), dialog);
    auto *form = new QFormLayout(group);

    auto *theme = new QComboBox(group);
    theme->addItem(vvs::tr("Dark"), QStringLiteral("dark"));
    theme->addItem(vvs::tr("Light"), QStringLiteral("light"));
    theme->addItem(vvs::tr("Follow the system"), QStringLiteral("system"));
    // modeName() has to give one of the three codes above: findData() answers -1 for anything
    // else, which leaves the box with nothing selected.
    theme->setCurrentIndex(theme->findData(Theme::modeName(Theme::instance().mode()), Qt::UserRole,
                                           Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Connected only now, so that selecting the current mode changes nothing.
    QObject::connect(theme, &QComboBox::currentIndexChanged, theme, [theme](int index) {
        Theme::instance().setMode(Theme::modeFromString(theme->itemData(index).toString()));
    });
    form->addRow(vvs::tr("Theme"), theme);

    auto *language = new QComboBox(group);
    language->addItem(vvs::tr("Japanese"), QStringLiteral("ja"));
    language->addItem(vvs::tr("English"), QStringLiteral("en"));
    // A value other than "ja" or "en" (written outside the program) gives the
    // Japanese interface, so that is what the list shows for it.
    const QString stored = storedLanguage();
    // The index follows the order of the two addItem() calls. A stored "fr" selects index 0, so
    // pressing OK then writes "ja" in its place.
    language->setCurrentIndex(stored == QLatin1String("en") ? 1 : 0);
    form->addRow(vvs::tr("Language"), language);
    *languageBox = language;

    auto *hint = new QLabel(vvs::tr("The language changes when the app is restarted."), group);
    hint->setObjectName(QStringLiteral("sectionHint"));
    hint->setWordWrap(true);
    form->addRow(hint);
    return group;
}

QGroupBox *filesGroup(QDialog *dialog, QLineEdit **folderEdit)
{
    auto *group = new QGroupBox(vvs::tr("Files"), dialog);
    auto *form = new QFormLayout(group);

    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The fallback serves only while the key is unset; an empty text saved earlier comes back
    // empty.
    auto *edit = new QLineEdit(QSettings().value(kExportFolderKey, fallback).toString(), group);
    auto *choose = new QPushButton(vvs::tr("Choose..."), group);
    QObject::connect(choose, &QPushButton::clicked, dialog, [dialog, edit] {
        // The text may be a missing or relative path; dialogStartFolder() then opens the picker in
        // the videos or home folder.
        const QString folder = QFileDialog::getExistingDirectory(dialog, vvs::tr("Where exports go"),
                                                                 dialogStartFolder(edit->text()),
                                                                 QFileDialog::ShowDirsOnly);
        // A cancelled picker returns an empty string, and the path already in the field then
        // stays.
        if (!folder.isEmpty())
            edit->setText(folder);
    });

    // Made without a parent, because addRow() hands the layout to the group.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(choose);
    form->addRow(vvs::tr("Where exports go"), row);
    *folderEdit = edit;
    return group;
}

// Works apart from OK and Cancel. The callback is copied into the click handler, so the handler
// does not depend on how long the caller's object lives.
QGroupBox *cacheGroup(QDialog *dialog, const std::function<void()> &cacheEmptied)
{
    auto *group = new QGroupBox(vvs::tr("Cache"), dialog);
    auto *layout = new QVBoxLayout(group);

    auto *usage = new QLabel(cacheUsageText(), group);
    usage->setWordWrap(true);
    layout->addWidget(usage);

    auto *empty = new QPushButton(vvs::tr("Empty the cache"), group);
    empty->setToolTip(vvs::tr("Thumbnails and previews are built again when they are next needed. "
                              "Projects and recordings are not touched."));
    QObject::connect(empty, &QPushButton::clicked, usage, [usage, cacheEmptied] {
        // Empty first, measure afterwards: the label then tells what was freed, followed by what
        // is still in use.
        const QString freed = emptyCache();
        usage->setText(freed + QLatin1Char(' ') + cacheUsageText());
        // The header's default argument is an empty function, and calling one throws
        // std::bad_function_call.
        if (cacheEmptied)
            cacheEmptied();
    });
    layout->addWidget(empty, 0, Qt::AlignLeft);
    return group;
}

} // namespace

// Adds up file lengths, not disk blocks, and walks the whole tree in the calling thread, so the
// time grows with the number of files. A click on the cache button walks it three times: twice in
// emptyCache() and once for the label.
qint64 folderSize(const QString &folder)
{
    qint64 total = 0;
    // Without FollowSymlinks, a link back to a parent folder cannot make the walk endless.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Measures the whole cache folder, including files that emptyCache() leaves, so the figure need
// not drop to zero after emptying.
QString cacheUsageText()
{
    return vvs::tr("Thumbnails, waveforms, proxies and preview renders are using %1.")
        .arg(formattedDataSize(folderSize(cacheFolder())));
}

// The result is the difference of two measurements, not a sum of deletions, so a file that could
// not be removed is not reported as freed. With 900 MiB before and 150 MiB after, it reports 750
// MiB; if the cache grew from 10 MiB to 12 MiB meanwhile, the difference of -2 MiB becomes 0.
QString emptyCache()
{
    // Only folders named here are removed; a new kind of cache data needs its folder added, or it
    // stays on disk.
    static const char *const kSubfolders[] = {"Thumbnails", "Waveforms",  "Proxies", "Preview",
                                              "Stabilize",  "Filmstrips", "Angles",  "Luts"};
    const QString cache = cacheFolder();
    const qint64 before = folderSize(cache);
    for (const char *name : kSubfolders) {
        QDir folder(cache + QLatin1Char('/') + QLatin1String(name));
        // removeRecursively() takes the folder itself as well as its contents, so whatever writes
        // there next has to create it again.
        if (folder.exists())
            folder.removeRecursively();
    }
    // Files written meanwhile can make the cache grow.
    const qint64 freed = qMax<qint64>(0, before - folderSize(cache));
    return vvs::tr("Freed %1.").arg(formattedDataSize(freed));
}

bool settingsDialog(QWidget *parent, const std::function<void()> &cacheEmptied)
{
    QDialog *dialog = makeDialog(parent, vvs::tr("Settings"), 540);
    auto *layout = new QVBoxLayout(dialog);

    // Filled in by the group builders. Both controls are children of the dialog and must not be
    // used once exec() has returned.
    QComboBox *language = nullptr;
    QLineEdit *folder = nullptr;
    layout->addWidget(appearanceGroup(dialog, &language));
    layout->addWidget(filesGroup(dialog, &folder));
    layout->addWidget(cacheGroup(dialog, cacheEmptied));
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    markPrimary(buttons->button(QDialogButtonBox::Ok));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // The dialog deletes itself on closing: its answers are taken in its own
    // handlers. The theme was applied as it was chosen and needs no writing.
    const ThemeMode modeBefore = Theme::instance().mode();
    QObject::connect(dialog, &QDialog::accepted, dialog, [language, folder] {
        QSettings settings;
        // currentData() is the code, not the label shown. The running interface keeps its
        // language, because the Application constructor fixes it at start.
        settings.setValue(kLanguageKey, language->currentData().toString());
        settings.setValue(kExportFolderKey, folder->text());
    });
    // Esc and the window's close button also end in reject(), so they take the theme back just as
    // Cancel does.
    QObject::connect(dialog, &QDialog::rejected, dialog,
                     [modeBefore] { Theme::instance().setMode(modeBefore); });

    return dialog->exec() == QDialog::Accepted;
}

int aboutDialog(QWidget *parent)
{
    QDialog *dialog = makeDialog(parent, vvs::tr("About DizuVadad Studio"), 540);
    auto *layout = new QVBoxLayout(dialog);

    auto *heading = new QLabel(
        QStringLiteral("DizuVadad Studio %1").arg(QCoreApplication::applicationVersion()), dialog);
    heading->setObjectName(QStringLiteral("roomHeading"));
    layout->addWidget(heading);

    // PhraseTranslator looks a source text up as a whole, so changing one word of this page
    // changes the key its translation is found by. The stretch of 1 gives the page the spare
    // height.
    layout->addWidget(
        makeTextPage(dialog,
                     vvs::tr("<p>An offline video editor for Linux.</p>"
                             "<h3>What it is built on</h3>"
                             "<p><b>Qt 6.4.2</b> is used under the GNU Lesser General Public License "
                             "version 3. It is used as separate dynamic libraries, the ones the system "
                             "provides, which another build of the same version can replace. Its source "
                             "can be obtained from <a href=\"https://www.qt.io/download-open-source\">the "
                             "Qt project</a>.</p>"
                             "<p><b>FFmpeg 5.1</b> (the build from the system's packages) is used under "
                             "the GNU General Public License version 3. Its programs run as separate "
                             "processes; nothing of it is linked into this program. Its licence and the "
                             "exact source of the build are named in the \"/usr/share/doc/ffmpeg\" "
                             "folder.</p>"
                             "<p>The licence texts are in the system's \"/usr/share/doc\" folder, one "
                             "folder per package.</p>"
                             "<h3>This program</h3>"
                             "<p>No part of any other editor is included in it. Nothing is sent anywhere: "
                             "no telemetry, no account and no use of the network.</p>")),
        1);
    addCloseButton(dialog, layout);
    return dialog->exec();
}

// The list is written by hand and not read from the program's actions, so a changed key binding
// has to be changed here too.
int shortcutsDialog(QWidget *parent)
{
    QDialog *dialog = makeDialog(parent, vvs::tr("Keyboard shortcuts"), 560);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(
        makeTextPage(dialog,
                     vvs::tr("<h3>File</h3>"
                             "<p><b>Ctrl+N</b> new&nbsp;&nbsp;<b>Ctrl+O</b> open&nbsp;&nbsp;<b>Ctrl+S</b> "
                             "save&nbsp;&nbsp;<b>Ctrl+I</b> import&nbsp;&nbsp;<b>Ctrl+E</b> export</p>"
                             "<h3>Edit</h3>"
                             "<p><b>Ctrl+Z</b> undo&nbsp;&nbsp;<b>Ctrl+Y</b> redo&nbsp;&nbsp;"
                             "<b>Ctrl+X/C/V</b> cut, copy, paste&nbsp;&nbsp;<b>Ctrl+D</b> "
                             "duplicate&nbsp;&nbsp;<b>Delete</b> remove&nbsp;&nbsp;<b>Ctrl+A</b> select "
                             "all</p>"
                             "<h3>Timeline</h3>"
                             "<p><b>S</b> split at the playhead&nbsp;&nbsp;<b>I / O</b> range start and "
                             "end&nbsp;&nbsp;<b>M</b> add a marker&nbsp;&nbsp;<b>Ctrl+T</b> add a "
                             "title&nbsp;&nbsp;<b>Ctrl+wheel</b> zoom&nbsp;&nbsp;<b>Ctrl+Alt+V</b> switch "
                             "to this clip</p>"
                             "<h3>Playback</h3>"
                             "<p><b>Space</b> play or pause&nbsp;&nbsp;<b>Ctrl+Space</b> play the composed "
                             "timeline&nbsp;&nbsp;<b>← / →</b> one frame&nbsp;&nbsp;<b>Home / End</b> "
                             "start and end&nbsp;&nbsp;<b>F11</b> full screen</p>"
                             "<p><b>J</b> play backwards&nbsp;&nbsp;<b>K</b> stop&nbsp;&nbsp;<b>L</b> play "
                             "forwards. Press <b>J</b> or <b>L</b> again to go faster.</p>")),
        1);
    addCloseButton(dialog, layout);
    return dialog->exec();
}

} // namespace vvs
