#pragma once
// What the user does while a command runs. The command runs on the window's own thread, which
// looks at the window's events now and then meanwhile (to repaint, and to find the user asking
// to stop): Escape and Ctrl+Break ask the command to stop; text typed into the prompt goes
// there, for the command to come; every other key, click, shortcut, close or drop is dropped,
// so that nothing starts beside the running command and nothing typed is half lost.

#include <QObject>

class QEvent;
class QWidget;

namespace quobel::studio {

// Whether the event is one of the two stop keys pressed.
bool is_stop_key(const QEvent& event);

// Whether the event is typing into `prompt`: a key with printable text and no modifier but
// Shift (or Backspace), sent to the prompt itself, or to its window while the prompt has the
// focus (the way keys arrive from the window system). Return, Tab and shortcuts are not.
bool is_prompt_key(const QObject* target, const QEvent& event, const QWidget* prompt);

// Whether the event is user input of any kind (keys, buttons, wheel, touch, drags, closes).
bool is_user_input(const QEvent& event);

// Installed on the application while the window looks at its events during a run.
class RunInput : public QObject {
  public:
    explicit RunInput(const QWidget* prompt);
    ~RunInput() override;
    RunInput(const RunInput&) = delete;
    RunInput& operator=(const RunInput&) = delete;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override;

  private:
    const QWidget* prompt_;
};

}  // namespace quobel::studio
