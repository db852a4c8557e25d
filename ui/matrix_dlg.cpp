#include "ui/matrix_dlg.h"

#include "link/port_names.h"
#include "link/service_client.h"
#include "ui/dialog_units.h"
#include "ui/images.h"
#include "ui/modals.h"
#include "ui/resource.h"
#include "ui/studio_window.h"
#include "ui/widgets/led_cursor.h"
#include "ui/widgets/port_list.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int kTickMs = 100;
constexpr int kCom4 = 3;

QPushButton *AddButton(QWidget *parent, const char *name, const QString &text, QRect rect) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(rect);
    return button;
}
} // namespace

CMatrixDlg::CMatrixDlg(DotMatrixFrame &frame, SerialPort &port, Modals &modals)
    : m_modals(modals), m_hIcon(ApplicationIcon()), m_document(frame), m_session(port, m_document),
      m_commands(
          m_document, m_session, m_font, modals, this, [this] { return m_grid->isChecked(); },
          [this] { OnStudio(); }, [this] { OnHelp(); }, [this] { OnSysCommand(IDM_ABOUTBOX); }) {
    setWindowTitle(QStringLiteral("Varnel Display 5x7 Matrix Graphic Tool"));
    // A normal window, so that it gets its own taskbar button; fixed size, no minimize or
    // maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QSize client(DialogUnitsX(422), DialogUnitsY(95));
    setFixedSize(client);
    setAcceptDrops(true);
    m_surface.Renew(size(), devicePixelRatioF());
    // The layout is in pixels, so the labels fit their controls only in a font of fixed size.
    SetDialogFont(*this);
    CreateControls();
    OnInitDialog();
}

// Controls in tab order, which is also the order of creation.
void CMatrixDlg::CreateControls() {
    auto *exit = AddButton(this, "exit", QStringLiteral("EXIT"), DialogRect(365, 79, 50, 14));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto *save = AddButton(this, "save", QStringLiteral("SAVE "), DialogRect(87, 79, 50, 14));
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    auto *load = AddButton(this, "load", QStringLiteral("LOAD"), DialogRect(7, 79, 50, 14));
    connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
    m_test = AddButton(this, "test", QStringLiteral("TEST"), DialogRect(237, 79, 50, 14));
    connect(m_test, &QPushButton::clicked, this, [this] { OnTest(); });

    m_portList = new PortList(this);
    m_portList->setObjectName("portList");
    m_portList->setEditable(true);
    // Typed text never becomes an entry; Open Port reads it (see ChoosePort).
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    m_portList->setMaxVisibleItems(4);
    connect(m_portList, &PortList::openChosen, this, &CMatrixDlg::OnOpenPort);
    const QRect listRect = DialogRect(317, 22, 77, 52);
    m_portList->setGeometry(listRect.x(), listRect.y(), listRect.width(),
                            m_portList->sizeHint().height());

    auto *openPort =
        AddButton(this, "openPort", QStringLiteral("Open Port"), DialogRect(319, 52, 54, 15));
    connect(openPort, &QPushButton::clicked, this, &CMatrixDlg::OnOpenPort);
    auto *clear = AddButton(this, "clear", QStringLiteral("CLEAR"), DialogRect(166, 78, 50, 15));
    connect(clear, &QPushButton::clicked, this, &CMatrixDlg::OnClear);

    // The tick reads the box itself, so its clicks need no handler.
    m_grid = new QCheckBox(QStringLiteral("Grid"), this);
    m_grid->setObjectName("grid");
    m_grid->setGeometry(DialogRect(303, 80, 41, 10));

    // Last in the Tab order, after Grid. Space and Enter toggle the dot under its cursor as a
    // click would.
    auto *field = new LedCursor(this);
    field->setObjectName("field");
    connect(field, &LedCursor::toggleChosen, this, [this](DotAddress dot) {
        m_document.Edit(
            [dot](DotMatrixFrame &frame) { frame.Toggle(dot.cell, dot.row, dot.column); });
    });

    // For screen readers, which would otherwise read "SAVE " with its blank, or nothing at all
    // for the field and the port list.
    const std::pair<QWidget *, const char *> names[] = {
        {exit, "Exit"},           {save, "Save"},
        {load, "Load"},           {m_test, "Test: send the pattern to the display"},
        {m_portList, "Com port"}, {openPort, "Open Port"},
        {clear, "Clear"},         {m_grid, "Grid"},
        {field, "LED field"},
    };
    for (const auto &[control, name] : names)
        control->setAccessibleName(QString::fromLatin1(name));
    const std::pair<QWidget *, const char *> tips[] = {
        {exit, "End the program (unsaved work is asked about)"},
        {save, "Save the pattern, or every frame, to a file (also Escape)"},
        {load, "Load a pattern or sequence file"},
        {m_test, "Send the pattern to the display on the open port"},
        {m_portList, "The port the display is on: an entry, a device path or socket://HOST:PORT"},
        {openPort, "Open the port named here and look for the display"},
        {clear, "Darken every dot"},
        {m_grid, "Show the dark dots as rings"},
    };
    for (const auto &[control, tip] : tips)
        control->setToolTip(QString::fromLatin1(tip));
    field->setAccessibleDescription(
        QStringLiteral("Arrow keys move the cursor dot; Space or Enter toggles it."));

    exit->setDefault(true);
}

void CMatrixDlg::OnInitDialog() {
    m_actions = new WindowActions(*this, m_commands, m_session);
    // A port found gone shows closed at once: the box that says so holds the ticks back.
    connect(&m_session, &DisplaySession::portChanged, this, [this](bool open) {
        if (!open) {
            m_test->setEnabled(false);
            update(m_surface.DrawLamp(false));
        }
    });
    for (const std::string &name : PortListNames())
        m_portList->addItem(QString::fromStdString(name));
    // Looked for once, as the list is filled: a service started later is reached by its path.
    if (const std::string socket = ServiceSocketPath(); IsSocketFile(socket))
        m_portList->AddService(QString::fromStdString(socket));
    setWindowIcon(m_hIcon);
    m_document.Live().Clear();
    m_document.MarkClean();
    // Coarse, as playback and Live keep their own time: the field may show a frame up to 5% of a
    // tick late, and the system can wake the program together with others.
    startTimer(kTickMs, Qt::CoarseTimer);
    m_portList->setCurrentIndex(kCom4);
    m_grid->setChecked(true);
}

void CMatrixDlg::contextMenuEvent(QContextMenuEvent *event) {
    // A right click on a control is the control's; the menu belongs to the window's own surface.
    if (event->reason() == QContextMenuEvent::Mouse && childAt(event->pos())) {
        event->ignore();
        return;
    }
    m_actions->OpenMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                    : mapToGlobal(rect().center()));
}

void CMatrixDlg::OnSysCommand(unsigned command) {
    if ((command & 0xFFF0) == IDM_ABOUTBOX)
        m_modals.ShowAbout(this);
}

void CMatrixDlg::OnStudio() {
    if (!m_studio) {
        m_studio = new StudioWindow(m_document, m_session, m_commands, this);
        // The window frame's own size is known once shown; the title bar and borders are the
        // main window's.
        const QSize frame = frameGeometry().size() - size();
        const QRect place = StudioGeometry(frameGeometry(), m_studio->size() + frame,
                                           screen()->availableGeometry());
        m_studio->resize(place.size() - frame);
        m_studio->move(place.topLeft());
    }
    m_studio->show();
    m_studio->raise();
    m_studio->activateWindow();
}

void CMatrixDlg::timerEvent(QTimerEvent *) { OnTimer(); }

void CMatrixDlg::OnTimer() {
    // Before anything is drawn: a failed upload opens a box, whose own loop runs ticks.
    m_document.Refresh();
    m_session.CatchUp();
    const bool open = m_session.IsOpen();
    if (m_test->isEnabled() != open)
        m_test->setEnabled(open);
    // Most ticks change nothing: the surface then draws nothing, and nothing is repainted.
    const QRect drawn = m_surface.Draw(m_document.Live(), m_grid->isChecked(), open);
    if (!drawn.isEmpty())
        update(drawn);
}

void CMatrixDlg::paintEvent(QPaintEvent *) {
    // A change of scale repaints the whole window; the next tick fills a surface at the new ratio.
    if (m_surface.Image().devicePixelRatio() != devicePixelRatioF())
        m_surface.Renew(size(), devicePixelRatioF());
    QPainter painter(this);
    m_surface.Paint(painter, *this);
}

bool CMatrixDlg::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QDialog::event(event);
    FieldSurface::ShowTip(*static_cast<QHelpEvent *>(event), *this,
                          m_session.Port().detectionStatus);
    return true;
}

void CMatrixDlg::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        // The stroke that follows belongs to this step: undo restores the frame before the press.
        OnLButtonDown(event->modifiers(), point.x(), point.y());
        m_stroke.Begin(m_document.Live(), point);
    }
    QDialog::mousePressEvent(event);
}

void CMatrixDlg::mouseMoveEvent(QMouseEvent *event) {
    if ((event->buttons() & Qt::LeftButton) &&
        m_stroke.MoveTo(m_document.Live(), event->position().toPoint()))
        m_document.Refresh();
    QDialog::mouseMoveEvent(event);
}

void CMatrixDlg::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_stroke.End();
    QDialog::mouseReleaseEvent(event);
}

void CMatrixDlg::OnLButtonDown(Qt::KeyboardModifiers, int x, int y) {
    // One step even when no dot is hit, so that a click stops playback as any edit does.
    m_document.Edit([x, y](DotMatrixFrame &frame) {
        if (const auto dot = HitTest(x, y))
            frame.Toggle(dot->cell, dot->row, dot->column);
    });
}

void CMatrixDlg::dragEnterEvent(QDragEnterEvent *event) {
    if (!FileCommands::DraggedFile(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMatrixDlg::dropEvent(QDropEvent *event) {
    const QString path = FileCommands::DraggedFile(*event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the source waits for it while a box stands open.
    QTimer::singleShot(0, this, [this, path] { LoadFile(path); });
}

void CMatrixDlg::closeEvent(QCloseEvent *event) {
    if (!m_commands.file.MayEnd()) {
        event->ignore();
        return;
    }
    OnClose();
    event->accept();
}

void CMatrixDlg::accept() {
    if (m_commands.file.MayEnd())
        QDialog::accept();
}

void CMatrixDlg::reject() { OnSave(); }
