#include "ui/matrix_dlg.h"

#include "core/frame.h"
#include "link/display_protocol.h"
#include "link/port_names.h"
#include "link/serial_port.h"
#include "media/led_look.h"
#include "ui/dialog_units.h"
#include "ui/help_text.h"
#include "ui/help_window.h"
#include "ui/images.h"
#include "ui/led_cursor.h"
#include "ui/modals.h"
#include "ui/port_list.h"
#include "ui/resource.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include <QToolTip>
#include <cmath>
#include <cstring>

namespace {
constexpr QRect kWhiteRect = DialogRect(7, 7, 279, 64);
constexpr QRect kPortGroupRect = DialogRect(300, 7, 109, 66);
// The status bitmap that shows the closed lamp until the first tick draws over it.
constexpr QPoint kLampSpot(DialogUnitsX(384), DialogUnitsY(55));
// Where the tick draws the lamp.
constexpr QPoint kLampPosition(575, 87);
constexpr int kTickMs = 100;
constexpr int kCom4 = 3;

// The lamp the surface shows, so the tick draws it only when the port's state changed.
enum : int { kNoLamp, kLampClosed, kLampOpen };

int LampFor(bool portOpen) { return portOpen ? kLampOpen : kLampClosed; }

QPushButton *AddButton(QWidget *parent, const char *name, const QString &text, QRect rect) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(rect);
    return button;
}
} // namespace

CMatrixDlg::CMatrixDlg(DotMatrixFrame &frame, SerialPort &port, Modals &modals)
    : m_frame(frame), m_port(port), m_modals(modals), m_hIcon(ApplicationIcon()) {
    setWindowTitle(QStringLiteral("Varnel Display 5x7 Matrix Graphic Tool"));
    // A normal window, so that it gets its own taskbar button; fixed size, no minimize or
    // maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QSize client(DialogUnitsX(422), DialogUnitsY(95));
    setFixedSize(client);
    setAcceptDrops(true);
    NewSurface();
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
    connect(save, &QPushButton::clicked, this, &CMatrixDlg::OnSave);
    auto *load = AddButton(this, "load", QStringLiteral("LOAD"), DialogRect(7, 79, 50, 14));
    connect(load, &QPushButton::clicked, this, &CMatrixDlg::OnLoad);
    m_test = AddButton(this, "test", QStringLiteral("TEST"), DialogRect(237, 79, 50, 14));
    connect(m_test, &QPushButton::clicked, this, &CMatrixDlg::OnTest);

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
        Edit([dot](DotMatrixFrame &frame) { frame.Toggle(dot.cell, dot.row, dot.column); });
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
    field->setAccessibleDescription(
        QStringLiteral("Arrow keys move the cursor dot; Space or Enter toggles it."));

    exit->setDefault(true);
}

void CMatrixDlg::OnInitDialog() {
    CreateMenu();
    for (const std::string &name : PortListNames())
        m_portList->addItem(QString::fromStdString(name));
    setWindowIcon(m_hIcon);
    m_frame.Clear();
    MarkSaved();
    // Precise, so that playback and Live keep to the tick rather than drift by up to 5%.
    startTimer(kTickMs, Qt::PreciseTimer);
    m_portList->setCurrentIndex(kCom4);
    m_grid->setChecked(true);
}

void CMatrixDlg::OpenMenu(const QPoint &globalPosition) { m_menu->popup(globalPosition); }

void CMatrixDlg::contextMenuEvent(QContextMenuEvent *event) {
    // A right click on a control is the control's; the menu belongs to the window's own surface.
    if (event->reason() == QContextMenuEvent::Mouse && childAt(event->pos())) {
        event->ignore();
        return;
    }
    OpenMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                         : mapToGlobal(rect().center()));
}

void CMatrixDlg::OnSysCommand(unsigned command) {
    if ((command & 0xFFF0) == IDM_ABOUTBOX)
        m_modals.ShowAbout(this);
}

void CMatrixDlg::OnHelp() {
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(HelpHtml(Commands()), this);
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

void CMatrixDlg::timerEvent(QTimerEvent *) { OnTimer(); }

void CMatrixDlg::OnTimer() {
    // Before anything is drawn: a failed upload opens a box, whose own loop runs ticks.
    Stream();
    ShowFrames();
    const bool grid = m_grid->isChecked();
    // Most ticks change nothing: the passes then draw nothing, and nothing is touched or repainted.
    QRect drawn = ShowPortState();
    if (m_layoutPending) {
        drawn |= m_field.LayoutPass(m_surface);
        m_layoutPending = false;
    }
    drawn |= m_field.RefreshPass(m_surface, m_frame, grid);
    if (!drawn.isEmpty())
        update(drawn);
}

// The surface holds the device pixels of the screen the window is on, so the LEDs and the lamp
// stay sharp at any scale. It starts with the status bitmap's closed lamp, which the first tick
// draws over.
void CMatrixDlg::NewSurface() {
    const qreal ratio = devicePixelRatioF();
    m_surface = QImage(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)),
                       QImage::Format_ARGB32_Premultiplied);
    m_surface.setDevicePixelRatio(ratio);
    m_surface.fill(Qt::transparent);
    ::DrawLamp(m_surface, kLampSpot, false);
    m_lampShown = kNoLamp;
    m_field.Forget();
}

QRect CMatrixDlg::ShowPortState() {
    const bool open = StateOf(m_port.handle) == PortState::Open;
    if (m_test->isEnabled() != open)
        m_test->setEnabled(open);
    return DrawLamp();
}

QRect CMatrixDlg::DrawLamp() {
    const int lamp = LampFor(StateOf(m_port.handle) == PortState::Open);
    if (lamp == m_lampShown)
        return {};
    m_lampShown = lamp;
    ::DrawLamp(m_surface, kLampPosition, lamp == kLampOpen);
    return QRect(kLampPosition, QSize(kLampSize, kLampSize));
}

// The static controls (the white field and the port group's frame) are painted here rather than
// being child widgets, because what the tick draws must lie on top of them and take no mouse input
// from them. The status bitmap is part of the surface.
void CMatrixDlg::paintEvent(QPaintEvent *) {
    // A change of scale repaints the whole window; the next tick fills a surface at the new ratio.
    if (m_surface.devicePixelRatio() != devicePixelRatioF())
        NewSurface();
    QPainter painter(this);
    painter.fillRect(kWhiteRect, Qt::white);
    QStyleOptionGroupBox group;
    group.initFrom(this);
    // Styles place the label from a rectangle at the origin.
    group.rect = QRect(QPoint(0, 0), kPortGroupRect.size());
    group.text = QStringLiteral("Com Port");
    group.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    group.lineWidth = 1;
    group.textAlignment = Qt::AlignLeft;
    group.textColor = palette().color(QPalette::WindowText);
    painter.translate(kPortGroupRect.topLeft());
    style()->drawComplexControl(QStyle::CC_GroupBox, &group, &painter, this);
    painter.resetTransform();
    painter.drawImage(QPoint(0, 0), m_surface);
}

bool CMatrixDlg::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString status = QString::fromStdString(PrintableStatus(m_port.detectionStatus));
        if (QRect(kLampPosition, QSize(kLampSize, kLampSize)).contains(help->pos()) &&
            !status.isEmpty())
            // As escaped rich text, so that no byte of the reply is taken for markup.
            QToolTip::showText(
                help->globalPos(),
                QStringLiteral("<p style='white-space:pre'>%1</p>").arg(status.toHtmlEscaped()),
                this);
        else
            QToolTip::hideText();
        return true;
    }
    return QDialog::event(event);
}

void CMatrixDlg::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        // The stroke that follows belongs to this step: undo restores the frame before the press.
        Edit([&](DotMatrixFrame &) { OnLButtonDown(event->modifiers(), point.x(), point.y()); });
        m_strokeValue.reset();
        if (const auto dot = HitTest(point.x(), point.y())) {
            m_strokeValue = m_frame.Dot(dot->cell, dot->row, dot->column);
            m_strokeLast = point;
        }
    }
    QDialog::mousePressEvent(event);
}

void CMatrixDlg::mouseMoveEvent(QMouseEvent *event) {
    if (m_strokeValue && (event->buttons() & Qt::LeftButton)) {
        const QPoint point = event->position().toPoint();
        PaintStroke(m_frame, m_strokeLast, point, *m_strokeValue);
        m_strokeLast = point;
    }
    QDialog::mouseMoveEvent(event);
}

void CMatrixDlg::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_strokeValue.reset();
    QDialog::mouseReleaseEvent(event);
}

void CMatrixDlg::OnLButtonDown(Qt::KeyboardModifiers, int x, int y) {
    if (const auto dot = HitTest(x, y))
        m_frame.Toggle(dot->cell, dot->row, dot->column);
}

void CMatrixDlg::closeEvent(QCloseEvent *event) {
    if (!MayEnd()) {
        event->ignore();
        return;
    }
    OnClose();
    event->accept();
}

void CMatrixDlg::OnClose() { QDialog::accept(); }

void CMatrixDlg::accept() {
    if (MayEnd())
        QDialog::accept();
}

void CMatrixDlg::reject() { OnSave(); }

void CMatrixDlg::OnClear() {
    Edit([](DotMatrixFrame &frame) { frame.Clear(); });
}
