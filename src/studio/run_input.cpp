#include "studio/run_input.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "core/break_check.h"
#include "session/python_interrupt.h"

namespace quobel::studio {

bool is_stop_key(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.key() == Qt::Key_Escape) return true;
    // Ctrl+Break: the Pause key with Ctrl, which some keyboards send as Cancel, and which X
    // sends as the keysym Break, a key Qt has no name for.
    constexpr quint32 x_break = 0xff6b;
    const bool control = key.modifiers().testFlag(Qt::ControlModifier);
    return key.key() == Qt::Key_Cancel ||
           (control && (key.key() == Qt::Key_Pause || key.nativeVirtualKey() == x_break));
}

bool is_prompt_key(const QObject* target, const QEvent& event, const QWidget* prompt) {
    if (!prompt || !target) return false;
    // A key from the window system reaches the window first, then its focus widget.
    const bool to_prompt =
        target == prompt || (target->isWindowType() && QApplication::focusWidget() == prompt &&
                             prompt->window()->windowHandle() == target);
    if (!to_prompt) return false;
    const QEvent::Type type = event.type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    const Qt::KeyboardModifiers others =
        key.modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier) return false;
    if (key.key() == Qt::Key_Backspace) return true;
    const QString text = key.text();
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (!c.isPrint()) return false;
    return true;
}

bool is_user_input(const QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::FileOpen:
        case QEvent::Close:
        case QEvent::Quit:
            return true;
        default:
            return false;
    }
}

RunInput::RunInput(const QWidget* prompt) : prompt_(prompt) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

RunInput::~RunInput() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool RunInput::eventFilter(QObject* target, QEvent* event) {
    if (is_stop_key(*event)) {
        // Whichever is running: a command of the command language, or a Python line.
        request_break();
        python::interrupt_running_line();
        return true;
    }
    if (is_prompt_key(target, *event, prompt_)) return false;
    if (!is_user_input(*event)) return false;
    // An accepted override keeps the key from reaching a shortcut as well.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
}

}  // namespace quobel::studio
