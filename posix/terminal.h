// POSIX host: the terminal the program runs on. It owns the keyboard's terminal modes (raw while the program
// runs, the saved modes put back at every end) and the display (the renderer and the channel it writes to),
// and acts on the signals that concern them: stop and resume, resize, termination. It touches the terminal only
// while it owns it: in the background of its controlling terminal the program stops itself until it is brought
// to the foreground, and only then sets its modes, draws and reads.
#pragma once

#include <termios.h>
#include <optional>
#include <string>

#include "console/keys.h"
#include "console/text_screen.h"
#include "posix/output_channel.h"
#include "posix/signals.h"
#include "runtime/host.h"
#include "terminal/renderer.h"

namespace chill::posix {

class Terminal {
public:
    // keyboardFd: the terminal keys are read from, or -1; display: the channel of the terminal that shows the
    // screen, or nullptr when there is none; capabilities: what that terminal can do.
    Terminal(int keyboardFd, OutputChannel* display, TextScreen& screen, terminal::Capabilities capabilities = {});
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Waits (stopped) until the program is in the foreground, then takes the terminal over. Raises the program
    // end of a termination signal that arrives meanwhile.
    void TakeOver();
    // The one inverse of TakeOver, idempotent: the display shows the screen's last state with the cursor at
    // `place`, its modes are given back, and the keyboard's modes are those found at start.
    void GiveBack(EndPlace place = EndPlace::AtCursor);

    // The failure of the last restore of the keyboard's modes (empty when it worked or none was needed), for the end
    // of the process to report.
    const std::string& restoreFailure() const { return restoreFailure_; }

    // Brings the display up to date and writes it out, with the cursor shown in the shape (or hidden).
    void Present(CursorShape shape);

    // What the terminal answered so far (terminal/terminal_answers.h), as the key decoder met it: applied from the
    // next screen on, and given back at the end.
    void TakeAnswers(const terminal::TerminalAnswers& answers);

    // Acts on the signals that arrived: raises the program end of a termination signal, stops and resumes,
    // repaints after a resize that changed the size (a burst of resizes is one repaint).
    void HandleSignals() {
        if (SignalsPending()) ActOnSignals();
    }

private:
    void ActOnSignals();
    // The modes the program holds while it runs in the foreground, set and restored around every suspend.
    void ApplyModes();
    void RestoreModes(EndPlace place = EndPlace::AtCursor);
    void ReapplyModes();
    void ArmEmergencyRestore();
    void EnterRawMode(bool again = false);
    void LeaveRawMode();
    void WaitForForeground();
    void Resume();
    void ReadSize();
    // At the first take-over: the questions of terminal/terminal_answers.h go out with the take-over's modes, right
    // before the first screen; nothing waits for their answers.
    void AskTerminal();
    // The descriptor whose foreground decides whether the program owns the terminal.
    int controlFd() const;

    int keyboardFd_;
    OutputChannel* display_;
    TextScreen& screen_;
    bool askCursorShape_;  // before renderer_, which takes the capabilities
    terminal::Renderer renderer_;
    std::optional<termios> saved_;
    std::string failure_;         // the saved modes could not be read: the take-over ends the program
    std::string restoreFailure_;  // the last restore of the saved modes failed
    bool raw_ = false;
    bool takenOver_ = false;  // between TakeOver and GiveBack
    bool held_ = false;       // between ApplyModes and RestoreModes: the terminal has the program's modes
    bool asked_ = false;      // the take-over's questions were asked
};

}  // namespace chill::posix
