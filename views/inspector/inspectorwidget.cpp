/*
 * Lays out the clip panel as one form split into collapsible sections, guards its controls against
 * stray wheel turns and runs the colour dialog. A section is a range of form row numbers, opened
 * by addSection and ended by the next section or by closeSection. The rows hidden for the current
 * clip are remembered by number too, so inserting or removing form rows after construction would
 * make both point at the wrong rows. Whether a row shows depends on its section being visible, on
 * it being expanded and on the clip needing the row.
 */
#include "views/inspector/inspectorwidget.h"

#include "app/text/translation.h"
#include "document/project.h"
#include "document/snapshotundo.h"
#include "views/inspector/inspectorrows.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace vvs {

namespace {

const QString kExpandedArrow = QStringLiteral("\u25BE  ");
const QString kCollapsedArrow = QStringLiteral("\u25B8  ");

} // namespace

InspectorWidget::InspectorWidget(Project *project, QUndoStack *undoStack, QWidget *parent)
    : QWidget(parent), m_project(project), m_undoStack(undoStack)
{
    connect(m_project, &Project::structureChanged, this, &InspectorWidget::onProjectStructureChanged);

    m_form = new QFormLayout(this);
    m_clipNameLabel = new QLabel(tr("クリップが選択されていません"));
    m_clipNameLabel->setTextFormat(Qt::PlainText); // clip names are never markup
    m_form->addRow(m_clipNameLabel);

    buildForm();

    // The last section has no successor to end it. This must precede the stretch item, which would
    // otherwise count as one of its rows.
    closeSection();
    m_form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Finds only controls that already exist, so it has to follow buildForm.
    installWheelGuard(this, this);
}

InspectorWidget::~InspectorWidget() = default;

void InspectorWidget::addSection(const QString &title)
{
    closeSection();
    auto *header = new QPushButton(kExpandedArrow + title);
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setObjectName(QStringLiteral("sectionHeader"));
    m_form->addRow(header);

    InspectorSection section;
    section.header = header;
    section.title = title;
    // Read after the header was added, so it is the index the next row will get: with the header
    // in row 1, rowCount is 2 and the section starts at 2.
    section.firstRow = m_form->rowCount();
    m_sections.append(section);
    const int index = int(m_sections.size()) - 1;
    // Captures the index and not a reference, since appending further sections may move the list's
    // elements.
    connect(header, &QPushButton::clicked, this, [this, index] { toggleSection(index); });
}

void InspectorWidget::closeSection()
{
    // Only a section still being built has a negative end, so calling this again, or before any
    // section exists, changes nothing.
    if (!m_sections.isEmpty() && m_sections.last().endRow < 0)
        m_sections.last().endRow = m_form->rowCount();
}

void InspectorWidget::toggleSection(int index)
{
    InspectorSection &section = m_sections[index];
    section.collapsed = !section.collapsed;
    // Expanding does not reveal rows the current clip has no use for.
    for (int row = section.firstRow; row < section.endRow; ++row)
        m_form->setRowVisible(row, !section.collapsed && !m_rowsHiddenForClip.contains(row));
    section.header->setText((section.collapsed ? kCollapsedArrow : kExpandedArrow) + section.title);
}

void InspectorWidget::setSectionVisible(const QString &title, bool on)
{
    for (InspectorSection &section : m_sections) {
        if (section.title != title || section.visible == on)
            continue;
        section.visible = on;
        m_form->setRowVisible(section.header, on);
        // The collapsed state outlives hiding: a collapsed section that becomes visible again
        // shows just its header.
        for (int row = section.firstRow; row < section.endRow; ++row)
            m_form->setRowVisible(row, on && !section.collapsed && !m_rowsHiddenForClip.contains(row));
    }
}

void InspectorWidget::setRowShownForClip(QWidget *field, bool on)
{
    int row = -1;
    QFormLayout::ItemRole role;
    m_form->getWidgetPosition(field, &row, &role);
    // The row stays -1 when the widget is not in this form.
    if (row < 0)
        return;
    // Remembered even while the section is closed, because toggleSection and setSectionVisible
    // consult this set when they show the rows.
    if (on)
        m_rowsHiddenForClip.remove(row);
    else
        m_rowsHiddenForClip.insert(row);
    // A row inside a collapsed or hidden section stays hidden until it opens.
    bool sectionOpen = true;
    // A row outside every section counts as open.
    for (const InspectorSection &section : std::as_const(m_sections)) {
        if (row >= section.firstRow && row < section.endRow)
            sectionOpen = section.visible && !section.collapsed;
    }
    m_form->setRowVisible(row, on && sectionOpen);
}

void InspectorWidget::installWheelGuard(QObject *filterOwner, QWidget *root)
{
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (qobject_cast<QAbstractSpinBox *>(child) || qobject_cast<QComboBox *>(child)
            || qobject_cast<QAbstractSlider *>(child)) {
            // Spin boxes and combo boxes accept focus from the wheel by default; they would then
            // have focus when the filter checks and change their value while the user scrolls.
            // StrongFocus leaves only click and Tab.
            child->setFocusPolicy(Qt::StrongFocus);
            child->installEventFilter(filterOwner);
        }
    }
}

bool InspectorWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->hasFocus()) {
            // An unfocused control never takes the wheel: the panel scrolls instead.
            for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
                if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor)) {
                    // Hands the same event to the nearest enclosing scroll area, searching upwards
                    // from the panel's parent.
                    QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                    break;
                }
            }
            // Swallowed even if no scroll area was found, so the control's value cannot change.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// `field` selects which colour of the clip to edit, so one method serves several buttons.
// Cancelling returns before the edit scope opens and leaves the project as it was.
void InspectorWidget::chooseColor(QPushButton *button, const QString &dialogTitle, QColor Clip::*field, bool alpha)
{
    const Clip *shown = m_project->findClip(m_clipId);
    if (!shown)
        return;
    QColorDialog dialog(shown->*field, this);
    dialog.setWindowTitle(dialogTitle);
    // The same dialog on every desktop, with the alpha channel where it is offered.
    QColorDialog::ColorDialogOptions options = QColorDialog::DontUseNativeDialog;
    if (alpha)
        options |= QColorDialog::ShowAlphaChannel;
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // A copy taken from the dialog; the clip is looked up again before it is written, as exec runs
    // its own event loop.
    const QColor chosen = dialog.currentColor();
    ProjectEditScope scope(m_project, m_undoStack, dialogTitle, -1);
    // The project may have changed while the dialog was open.
    Clip *clip = m_project->findClip(m_clipId);
    if (!clip)
        return;
    clip->*field = chosen;
    m_project->markModified();
    emit m_project->structureChanged();
    updateColorButton(button, chosen);
}

} // namespace vvs
