#include "dialog.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScroller>
#include <QStyle>
#include <QWindow>

#include "drop_down_list.h"

namespace ui {

namespace {

// Dialog units kept in view around the control that takes the focus: the
// room between a group box and its controls.
constexpr int FOCUS_MARGIN = 5;

// The shell's dialog font: the desktop's general font at 8 points.
QFont DialogFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

bool IsEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A caption as drawn: a line feed and a carriage return next to each other
// make one line break, in either order.
QString ShownCaption(const char *caption)
{
    if (!caption)
        return QString();
    QString text = QString::fromUtf8(caption);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return text;
}

// The size of a large icon, in which a minimised window draws its own.
constexpr int ICON_SIZE = 32;

// Icon resource id: the program's Qt resources hold its pictures as
// :/icons/<id>/<size>.png.
QIcon LoadIconResource(int id)
{
    const QDir folder(QStringLiteral(":/icons/%1").arg(id));
    QList<int> sizes;
    for (const QString &file : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
        sizes.append(QFileInfo(file).completeBaseName().toInt());
    std::sort(sizes.begin(), sizes.end());
    QIcon icon;
    for (int size : sizes)
        icon.addFile(folder.filePath(QStringLiteral("%1.png").arg(size)), QSize(size, size));
    return icon;
}

QString FromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Dialog::Dialog(const DialogTemplate &dialogTemplate, QWidget *parent)
    : QDialog(parent), m_template(dialogTemplate), m_units(DialogUnits::fromFont(DialogFont()))
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_template.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setFont(DialogFont());

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control; the area itself takes no focus.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_page = new QWidget;
    m_scrollArea->setWidget(m_page);
    // A finger's swipe scrolls with momentum; a tap still reaches the control.
    QScroller::grabGesture(m_scrollArea->viewport(), QScroller::TouchGesture);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { ScrollToFocus(now); });
}

Dialog::~Dialog()
{
    DestroyWindow();
    // The controls drop the focus as they go, after this object has ceased
    // to be a Dialog.
    disconnect(m_focusWatch);
}

int Dialog::DoModal()
{
    // A dialog run with no owner gets the window that runs it as its owner.
    if (!parentWidget()) {
        if (QWidget *owner = QApplication::activeModalWidget())
            setParent(owner, windowFlags());
    }
    Create();
    const int result = exec();
    DestroyWindow();
    return result;
}

void Dialog::Create()
{
    if (m_created)
        return;
    setWindowTitle(QString::fromUtf8(m_template.caption));
    m_page->resize(m_units.toPixelsX(m_template.width), m_units.toPixelsY(m_template.height));
    FitToScreen();

    for (const ControlTemplate &control : m_template) {
        QWidget *widget = CreateControl(control);
        m_controls.append(widget);
        if (control.id != IDC_STATIC)
            m_controlsById.insert(control.id, widget);
    }
    // A group box is drawn behind the controls it frames and lets their
    // clicks through, wherever it stands in the creation order.
    for (QWidget *widget : std::as_const(m_controls)) {
        if (qobject_cast<QGroupBox *>(widget))
            widget->lower();
    }
    m_created = true;

    if (OnInitDialog()) {
        const auto first = std::find_if(m_controls.cbegin(), m_controls.cend(), [](const QWidget *widget) {
            return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled();
        });
        if (first != m_controls.cend())
            (*first)->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *Dialog::CreateControl(const ControlTemplate &control)
{
    QWidget *widget = CreateWidget(control);
    QRect geometry = m_units.toPixels(control.rect);
    if (control.kind == Kind::List) {
        // The template gives the height of the opened list; the closed list
        // is one line high.
        const int closedHeight = std::min(widget->sizeHint().height(), m_units.toPixelsY(14));
        auto *list = static_cast<DropDownList *>(widget);
        const int itemHeight = std::max(1, list->fontMetrics().height());
        list->setMaxVisibleItems(std::max(1, (geometry.height() - closedHeight) / itemHeight));
        geometry.setHeight(closedHeight);
    }
    widget->setGeometry(geometry);
    return widget;
}

QWidget *Dialog::CreateWidget(const ControlTemplate &control)
{
    const QString caption = ShownCaption(control.caption);
    switch (control.kind) {
    case Kind::PushButton:
    case Kind::DefPushButton: {
        auto *button = new QPushButton(caption, m_page);
        button->setAutoDefault(false);
        if (control.kind == Kind::DefPushButton) {
            button->setDefault(true);
            m_defaultButton = button;
        }
        const int id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        button->installEventFilter(this);
        return button;
    }
    case Kind::Edit: {
        auto *edit = new QLineEdit(m_page);
        edit->installEventFilter(this);
        return edit;
    }
    case Kind::List: {
        auto *list = new DropDownList(m_page);
        list->installEventFilter(this);
        list->lineEdit()->installEventFilter(this);
        return list;
    }
    case Kind::Label:
    case Kind::CentredLabel: {
        auto *label = new QLabel(caption, m_page);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment((control.kind == Kind::CentredLabel ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        return label;
    }
    case Kind::GroupBox: {
        auto *group = new QGroupBox(caption, m_page);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    case Kind::Icon: {
        auto *icon = new QLabel(m_page);
        const QRect rect = m_units.toPixels(control.rect);
        icon->setPixmap(LoadIconResource(caption.toInt()).pixmap(rect.size()));
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return icon;
    }
    }
    ControlMissing(control.id);
}

bool Dialog::OnInitDialog()
{
    DoDataExchange();
    return true;
}

QWidget *Dialog::GetDlgItem(int id) const
{
    return m_controlsById.value(id, nullptr);
}

int Dialog::GetDlgCtrlID(const QWidget *control) const
{
    for (auto it = m_controlsById.cbegin(); it != m_controlsById.cend(); ++it) {
        if (it.value() == control)
            return it.key();
    }
    return IDC_STATIC;
}

void Dialog::ControlMissing(int id) const
{
    qFatal("dialog %d has no control %d of the kind asked for", m_template.id, id);
}

DropDownList *Dialog::List(int id) const
{
    auto *list = qobject_cast<DropDownList *>(GetDlgItem(id));
    if (!list)
        ControlMissing(id);
    return list;
}

std::string Dialog::ItemText(int id) const
{
    QWidget *control = GetDlgItem(id);
    QString text;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        text = edit->text();
    else if (auto *list = qobject_cast<DropDownList *>(control))
        text = list->currentText();
    return text.toStdString();
}

void Dialog::SetItemText(int id, const std::string &text)
{
    auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(id));
    if (!edit)
        ControlMissing(id);
    edit->setText(FromUtf8(text));
}

void Dialog::ClearList(int id)
{
    List(id)->empty();
}

int Dialog::InsertListItem(int id, int index, const std::string &text)
{
    return List(id)->insertText(index, FromUtf8(text));
}

int Dialog::SelectListItem(int id, int index)
{
    return List(id)->select(index);
}

int Dialog::SelectedListItem(int id) const
{
    return List(id)->selectedIndex();
}

std::vector<std::string> Dialog::ListItems(int id) const
{
    const DropDownList *list = List(id);
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString());
    return items;
}

void Dialog::EnableItem(int id, bool enabled)
{
    if (QWidget *control = GetDlgItem(id))
        control->setEnabled(enabled);
    else
        ControlMissing(id);
}

bool Dialog::IsItemEnabled(int id) const
{
    const QWidget *control = GetDlgItem(id);
    return control && control->isEnabled();
}

void Dialog::AppendSystemMenuSeparator()
{
    GetSystemMenu()->addSeparator();
}

void Dialog::AppendSystemMenuItem(const std::string &text, int command)
{
    QMenu *menu = GetSystemMenu();
    const bool first = std::none_of(menu->actions().cbegin(), menu->actions().cend(),
                                    [](const QAction *item) { return item->data().isValid(); });
    QAction *item = menu->addAction(FromUtf8(text));
    item->setData(command);
    if (first) {
        item->setShortcut(Qt::Key_F1);
        addAction(item);
    }
}

void Dialog::SetIcon(int iconId)
{
    setWindowIcon(LoadIconResource(iconId));
}

// A minimised window draws its icon centred in its client area.
void Dialog::paintEvent(QPaintEvent *event)
{
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter dc(this);
    dc.fillRect(rect(), palette().window());
    const int x = (width() - ICON_SIZE + 1) / 2;
    const int y = (height() - ICON_SIZE + 1) / 2;
    windowIcon().paint(&dc, x, y, ICON_SIZE, ICON_SIZE);
}

void Dialog::OnClicked(int id, std::function<void()> handler)
{
    m_clickHandlers.insert(id, std::move(handler));
}

void Dialog::OnCommand(int id)
{
    const auto handler = m_clickHandlers.constFind(id);
    if (handler != m_clickHandlers.cend())
        (*handler)();
    else if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void Dialog::OnOK()
{
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void Dialog::EndDialog(int result)
{
    QDialog::done(result);
    DestroyWindow();
}

void Dialog::DestroyWindow()
{
    if (!m_created || m_destroyed)
        return;
    m_destroyed = true;
    OnDestroy();
    hide();
}

// Esc, the Close button and QDialog's own paths all end up here.
void Dialog::done(int result)
{
    EndDialog(result);
}

void Dialog::accept()
{
    OnOK();
}

void Dialog::reject()
{
    OnCancel();
}

QMenu *Dialog::GetSystemMenu()
{
    if (!m_systemMenu) {
        m_systemMenu = new QMenu(this);
        connect(m_systemMenu, &QMenu::triggered, this, [this](QAction *item) {
            bool isCommand = false;
            const int command = item->data().toInt(&isCommand);
            if (isCommand)
                SendSysCommand(command);
        });
    }
    return m_systemMenu;
}

void Dialog::SendSysCommand(int command)
{
    OnSysCommand(command);
}

void Dialog::OnSysCommand(int command)
{
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        close();
        break;
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_RESTORE:
        showNormal();
        break;
    default:
        break;
    }
}

void Dialog::contextMenuEvent(QContextMenuEvent *event)
{
    // Group boxes let the mouse through, so a click inside one but beside
    // its controls is on the background too.
    QWidget *hit = childAt(event->pos());
    const bool background = !hit || hit == m_page || hit == m_scrollArea->viewport();
    if (!background) {
        event->ignore();
        return;
    }
    if (m_systemMenu && !m_systemMenu->isEmpty())
        m_systemMenu->popup(event->globalPos());
    event->accept();
}

void Dialog::resizeEvent(QResizeEvent *event)
{
    m_scrollArea->setGeometry(rect());
    QDialog::resizeEvent(event);
}

void Dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only now is the window on the screen it opens on, which need not be
    // the one it was created for; it fits again when moved to another.
    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &Dialog::FitToScreen, Qt::UniqueConnection);
    FitToScreen();
}

// A window manager may report the frame only some time after the window
// was shown; the window moves when it does.
void Dialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (isVisible() && FrameMargins() != m_fittedFrame)
        FitToScreen();
}

// The template's size where the screen has room for it; else the room the
// screen has, with a scroll bar for each direction that does not fit.
void Dialog::FitToScreen()
{
    const QSize full = m_page->size();
    const QScreen *screen = this->screen();
    if (!screen) {
        setFixedSize(full);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameMargins();
    m_fittedFrame = frame;
    const QSize room = available.size().shrunkBy(frame);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollArea);
    bool across = false;
    bool down = false;
    // A scroll bar for one direction takes room from the other.
    for (int pass = 0; pass < 2; ++pass) {
        across = full.width() + (down ? bar : 0) > room.width();
        down = full.height() + (across ? bar : 0) > room.height();
    }
    const QSize wanted(full.width() + (down ? bar : 0), full.height() + (across ? bar : 0));
    setFixedSize(wanted.boundedTo(room));

    // Keep the frame on the screen once the window is placed.
    if (isVisible()) {
        const QRect outer = frameGeometry();
        QPoint corner = outer.topLeft();
        corner.setX(std::max(available.left(), std::min(corner.x(), available.right() + 1 - outer.width())));
        corner.setY(std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - outer.height())));
        if (corner != outer.topLeft())
            move(corner);
    }
}

// The frame the window manager draws around the window: as it reports it
// once the window is shown (none without a window manager); before that, a
// title bar and a thin border are assumed.
QMargins Dialog::FrameMargins() const
{
    if (isVisible()) {
        if (const QWindow *window = windowHandle())
            return window->frameMargins();
    }
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QMargins(border, title + border, border, border);
}

void Dialog::ScrollToFocus(QWidget *focus)
{
    // The control is the page's child that holds the focus widget, such as
    // the list around its text part.
    QWidget *control = focus;
    while (control && control->parentWidget() != m_page)
        control = control->parentWidget();
    if (!control)
        return;
    // The whole control, with a margin around it: an edit field on its own
    // would show no more than its text cursor.
    const QPoint centre = control->geometry().center();
    m_scrollArea->ensureVisible(centre.x(), centre.y(), control->width() / 2 + m_units.toPixelsX(FOCUS_MARGIN),
                                control->height() / 2 + m_units.toPixelsY(FOCUS_MARGIN));
}

void Dialog::ShowMessage(const std::string &text, const std::string &caption, MessageIcon icon,
                         const std::string &details)
{
    ShowMessageBox({this, FromUtf8(text), FromUtf8(caption), icon, FromUtf8(details)});
}

bool Dialog::HandleKey(QObject *target, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCancel();
        return true;
    }
    if (!IsEnter(event) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (auto *button = qobject_cast<QPushButton *>(target)) {
        button->click();
        return true;
    }
    if (m_defaultButton)
        m_defaultButton->click();
    else
        OnOK();
    return true;
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return HandleKey(watched, static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(this, event))
        QDialog::keyPressEvent(event);
}

} // namespace ui
