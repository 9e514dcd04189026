// Walks the whole window in one interface language: every widget, action,
// room page and tool tip, every dialog and message box that a menu entry
// opens on an empty project, and the status messages those entries leave.
// In English nothing may be written in Japanese or joined without its space;
// in Japanese nothing may be left as the English side of a phrase-table row.

#include "app/application.h"
#include "app/text/phrasetable.h"
#include "mainwindow/mainwindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <functional>

namespace {

// Tells the two roles of this executable apart: main() runs the tests when the variable is unset
// and walks the window when it is set.
const char kWalkVariable[] = "VVS_TEXT_WALK";

// One text the user can read, with where it was seen.
struct SeenText
{
    QString where;
    QString text;
};

// Keeps a flat list in the order of reading. The same text may be added several times, since
// duplicates are only dropped when the report is built.
class TextCollector
{
public:
    void add(const QString &where, const QString &text)
    {
        // Blank texts are skipped, but others are stored untrimmed because the phrase table
        // comparison needs the exact string.
        if (!text.trimmed().isEmpty())
            m_seen.append({where, text});
    }

    void addWidgetTree(QWidget *root, const QString &where)
    {
        // findChildren() searches all levels below the root but leaves out the root itself, so
        // that is added separately.
        addWidget(root, where);
        const QList<QWidget *> children = root->findChildren<QWidget *>();
        for (QWidget *widget : children)
            addWidget(widget, where);
        const QList<QAction *> actions = root->findChildren<QAction *>();
        for (QAction *action : actions)
            addAction(action, where);
    }

    void addAction(QAction *action, const QString &where)
    {
        if (action->isSeparator())
            return;
        // An action can be shown in several forms, and each is checked. Qt derives the icon text
        // and tool tip from the text when they are not set.
        add(where + QStringLiteral(" action"), action->text());
        add(where + QStringLiteral(" action icon text"), action->iconText());
        add(where + QStringLiteral(" action tool tip"), action->toolTip());
        add(where + QStringLiteral(" action status tip"), action->statusTip());
    }

    const QList<SeenText> &seen() const { return m_seen; }

private:
    void addWidget(QWidget *widget, const QString &where)
    {
        // Builds a label such as "main window QLabel#name", so that a reported line leads back to
        // the widget.
        const QString name = where + QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className())
                             + QLatin1Char('#') + widget->objectName();
        // A title is only read from real windows. Docked panels are not windows but do show their
        // title, which is why QDockWidget has its own case below.
        if (widget->isWindow())
            add(name + QStringLiteral(" title"), widget->windowTitle());
        add(name + QStringLiteral(" tool tip"), widget->toolTip());
        // These checks are deliberately not an else-if chain: a QSpinBox, for example, also has to
        // match QAbstractSpinBox further down.
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(name, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(name, button->text());
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            add(name + QStringLiteral(" placeholder"), edit->placeholderText());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
            add(name + QStringLiteral(" placeholder"), edit->placeholderText());
        if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            // Rich text edits are read with their content, while line edits and plain text edits
            // give only their placeholder.
            add(name, edit->toPlainText());
            add(name + QStringLiteral(" placeholder"), edit->placeholderText());
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add(name + QStringLiteral(" item"), combo->itemText(i));
        }
        if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            add(name + QStringLiteral(" suffix"), spin->suffix());
            add(name + QStringLiteral(" prefix"), spin->prefix());
        }
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
            add(name + QStringLiteral(" suffix"), spin->suffix());
            add(name + QStringLiteral(" prefix"), spin->prefix());
        }
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
            add(name + QStringLiteral(" special value"), spin->specialValueText());
        if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(name + QStringLiteral(" tab"), tabs->tabText(i));
                add(name + QStringLiteral(" tab tool tip"), tabs->tabToolTip(i));
            }
        }
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            add(name, group->title());
        if (auto *dock = qobject_cast<QDockWidget *>(widget))
            add(name + QStringLiteral(" title"), dock->windowTitle());
        if (auto *menu = qobject_cast<QMenu *>(widget))
            add(name + QStringLiteral(" title"), menu->title());
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            addModel(view->model(), QModelIndex(), name);
        // Reaches actions that were added to this widget but belong to an object outside the tree.
        // Others are read twice, which does no harm.
        for (QAction *action : widget->actions())
            addAction(action, name);
    }

    // Walks a model depth first. An invalid parent means the top level, the only place where the
    // horizontal headers are read, so they are not repeated for each branch.
    void addModel(const QAbstractItemModel *model, const QModelIndex &parent, const QString &where)
    {
        if (!model)
            return;
        if (!parent.isValid()) {
            for (int column = 0; column < model->columnCount(); ++column)
                add(where + QStringLiteral(" header"), model->headerData(column, Qt::Horizontal).toString());
        }
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                // Roles without data give an empty string, which add() drops.
                add(where + QStringLiteral(" item"), index.data(Qt::DisplayRole).toString());
                add(where + QStringLiteral(" item tool tip"), index.data(Qt::ToolTipRole).toString());
            }
            // Children are looked up under column 0 only, the usual Qt convention for tree models.
            // The recursion ends at an item with no rows.
            addModel(model, model->index(row, 0, parent), where);
        }
    }

    QList<SeenText> m_seen;
};

// Every dialog that comes up is read and closed; a message box gets its
// no-like answer, so nothing is changed or thrown away.
class DialogReader : public QObject
{
public:
    explicit DialogReader(TextCollector &collector)
        : m_collector(collector)
    {
        // A modal dialog blocks the code that opened it but runs its own event loop, in which this
        // timer keeps firing. That is how a dialog gets closed while trigger() is still waiting
        // for it.
        connect(&m_poll, &QTimer::timeout, this, [this] { readModal(); });
        m_poll.start(20);
    }

private:
    void readModal()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Read before it is closed, because the dialog may be gone afterwards.
        m_collector.addWidgetTree(dialog, QStringLiteral("dialog \"") + dialog->windowTitle()
                                              + QStringLiteral("\""));
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            for (QAbstractButton *button : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                // Cancel has the reject role, so it counts here as well. A box with neither role
                // falls through to reject() below.
                if (role == QMessageBox::NoRole || role == QMessageBox::RejectRole) {
                    button->click();
                    // Leaves at once, so that the answered box is not rejected a second time.
                    return;
                }
            }
        }
        dialog->reject();
    }

    // Held by reference, so the collector must outlive the reader.
    TextCollector &m_collector;
    QTimer m_poll;
};

// Collects the leaf entries in menu order, going into submenus at any depth. An action that merely
// opens a submenu is not listed itself.
void allMenuEntries(QMenu *menu, QList<QAction *> &entries)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu())
            allMenuEntries(action->menu(), entries);
        else
            entries << action;
    }
}

// Swallows the folders the help menu asks the desktop to open.
class UrlSink : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls the handler by its name, so this has to be a slot of a Q_OBJECT class
    // even though it does nothing.
    void open(const QUrl &) {}
};

bool hasJapaneseScript(const QString &text)
{
    // Covers CJK punctuation, hiragana, katakana, the common kanji and the full-width and
    // half-width forms. One such character is enough for a match.
    static const QRegularExpression japanese(QStringLiteral(
        "[\\x{3000}-\\x{303F}\\x{3040}-\\x{309F}\\x{30A0}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(japanese);
}

// Two pieces joined without the space English needs between them, such as
// a room title run into "Search" or a prefix run into a name ("Look:Vivid").
bool hasRunTogetherWords(const QString &text)
{
    // "MediaSearch" matches and "Media Search" does not; "Look:Vivid" matches and "Look: Vivid"
    // does not. Times such as "12:30" pass because letters are needed on both sides of the colon.
    static const QRegularExpression joined(QStringLiteral("[a-z]Search\\b|\\b[A-Za-z]+:[A-Za-z]"));
    return text.contains(joined);
}

// Runs in the child: builds the window in the stored language, walks it and
// prints every text that is in the other language.
int walkTheWindow(int argc, char **argv)
{
    vvs::Application app(argc, argv);
    // Any value other than "en", including a missing one, is treated as Japanese.
    const bool japanese = QSettings().value(QStringLiteral("ui/language")).toString() != QLatin1String("en");
    UrlSink sink;
    // Installed before any menu entry is triggered, and removed again below while the sink still
    // exists.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");

    // Declared outside the block because its texts are compared after the window has been
    // destroyed.
    TextCollector collector;
    {
        vvs::MainWindow window;
        window.resize(1440, 900);
        window.show();
        QTest::qWait(100);
        // Must exist before the first trigger(), or a modal dialog would block the walk for good.
        // Being declared after the window, it is also destroyed before it.
        DialogReader reader(collector);

        QList<QAction *> entries;
        for (QAction *menu : window.menuBar()->actions()) {
            collector.add(QStringLiteral("menu bar"), menu->text());
            if (menu->menu())
                allMenuEntries(menu->menu(), entries);
        }
        // Each room in turn, then every menu entry once.
        if (auto *rooms = window.findChild<QToolBar *>(QStringLiteral("roomToolbar"))) {
            for (QAction *room : rooms->actions()) {
                room->trigger();
                QTest::qWait(20);
            }
        }
        for (QAction *entry : entries) {
            // Tested when the entry's turn comes, since an earlier entry may have enabled or
            // disabled it.
            if (!entry->isEnabled())
                continue;
            // Copied before the trigger, as an entry may change its own text when it runs.
            const QString name = entry->text();
            // Without this, a message left by an earlier entry would be reported under this one's
            // name.
            window.statusBar()->clearMessage();
            entry->trigger();
            // Three times the reader's 20 ms interval, which leaves time for a dialog that opens
            // without blocking.
            QTest::qWait(60);
            collector.add(QStringLiteral("status after \"") + name + QLatin1Char('"'),
                          window.statusBar()->currentMessage());
        }
        // Picks up windows that are still open after the entries have run. The main window is
        // skipped because it is read next under its own label.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != &window && top->isVisible())
                collector.addWidgetTree(top, QStringLiteral("window \"") + top->windowTitle() + QLatin1Char('"'));
        }
        // Read last, so that widgets created by the rooms and menu entries are included.
        collector.addWidgetTree(&window, QStringLiteral("main window"));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QSet<QString> englishSide;
    QSet<QString> japaneseSide;
    for (const vvs::Phrase &phrase : vvs::phraseTable()) {
        englishSide << QString::fromUtf8(phrase.english);
        japaneseSide << QString::fromUtf8(phrase.japanese);
    }
    QSet<QString> reported;
    QJsonArray wrong;
    for (const SeenText &seen : collector.seen()) {
        // In Japanese, a text is wrong if it equals a whole English phrase and is not also a
        // Japanese one, so a row with the same word on both sides is never reported. English needs
        // no table: the script and the missing space give the error away.
        const bool otherLanguage = japanese
                                       ? englishSide.contains(seen.text) && !japaneseSide.contains(seen.text)
                                       : hasJapaneseScript(seen.text) || hasRunTogetherWords(seen.text);
        const QString line = seen.where + QStringLiteral(": ") + seen.text;
        // The place is part of the key, so the same text in two places gives two lines, but
        // repeats in one place give one.
        if (otherLanguage && !reported.contains(line)) {
            reported << line;
            wrong.append(line);
        }
    }
    // Standard output carries the report to the parent, which parses it as a whole. With nothing
    // wrong it is an empty array, not empty output.
    std::fputs(QJsonDocument(wrong).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    // Wrong texts do not change the exit code; a different code tells the parent that the walk
    // itself failed.
    return 0;
}

} // namespace

// Each language is walked in a process of its own, so no text built for one can survive into the
// other.
class InterfaceLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Japanese") << QStringLiteral("ja");
    }

    void everyTextIsInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        {
            // The block makes the QSettings object write its values out on destruction, before the
            // child starts and reads them.
            QSettings settings;
            settings.clear();
            settings.setValue(QStringLiteral("ui/language"), language);
            settings.setValue(QStringLiteral("ui/hasRun"), true);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kWalkVariable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Keeps warnings on standard error apart from the JSON, which they would otherwise make
        // unreadable.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Allows four minutes for the whole walk. This is also false if the child could not be
        // started.
        QVERIFY(child.waitForFinished(240000));
        // Checked first because the exit code means nothing after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QJsonDocument report = QJsonDocument::fromJson(child.readAllStandardOutput());
        // Output that is not valid JSON gives a null document, which is not an array; the child's
        // error output is then shown as the reason.
        QVERIFY2(report.isArray(), child.readAllStandardError().constData());
        QStringList wrong;
        for (const QJsonValue &line : report.array())
            wrong << line.toString();
        // Lists all wrong texts in one failure message instead of stopping at the first.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    // Set before the roles split, so that parent and child open the same QSettings store.
    // Otherwise the child would not see the language chosen by the test.
    QCoreApplication::setOrganizationName(QStringLiteral("DizuVadad"));
    QCoreApplication::setApplicationName(QStringLiteral("DizuVadad Studio"));
    // Decided before any application object exists, because a process can have only one and the
    // child needs vvs::Application.
    if (qEnvironmentVariableIsSet(kWalkVariable))
        return walkTheWindow(argc, argv);
    // The parent only starts processes and compares strings, so it needs no GUI application.
    QCoreApplication app(argc, argv);
    InterfaceLanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interfacelanguage.moc"
