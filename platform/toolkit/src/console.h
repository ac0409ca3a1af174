// The console: the terminal (or whatever standard input and standard error are) that the
// console back end shows windows on.
//
// Finished lines go to the output. Live lines are the progress dialogs shown on the console:
// the last one shown is drawn on a terminal as one line redrawn in place, stays below the
// finished lines, and receives the keys typed while it is up (the input terminal is then in
// raw mode). When it goes, its last look stays, ended by a newline, and the live line shown
// before it (if still up) is drawn again below.
#ifndef PLATFORM_TOOLKIT_CONSOLE_H
#define PLATFORM_TOOLKIT_CONSOLE_H

#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace toolkit {

class LiveLine {
 public:
  virtual ~LiveLine() = default;
  // The line's text for a terminal `columns` wide.
  virtual std::string Render(int columns) const = 0;
  // The dialog that receives the keys, as WM_CHAR.
  virtual HWND KeyTarget() const = 0;
};

class Console {
 public:
  // The process's console (never destroyed).
  static Console& Instance();

  void SetDescriptors(int input, int output);

  bool OutputIsTerminal() const;
  // Whether questions can be asked: the input is this process's foreground terminal.
  bool CanAsk() const;
  int Columns() const;
  int Rows() const;

  // Writes `line` and a newline, above the drawn live line. What the line holds is text from
  // windows, which may quote mail: its control characters are escaped (terminal_text.h), a
  // line break too, so a caller splits lines first.
  void WriteLine(const std::string& line);
  // Writes `prompt` (escaped as a line is) and reads one line of answer from the input (in the
  // terminal's normal mode, so the answer echoes); nothing at the input's end.
  std::optional<std::string> Ask(const std::string& prompt);

  // Lines of input for the forms of modal dialogs (console_form.h), from a terminal or from a
  // pipe or file. The input is read a byte at a time, never past the line asked for.
  //
  // Whether forms can read their input here: a foreground terminal, a pipe, a socket or a
  // file (not /dev/null, which is what a service gets).
  bool CanReadForms() const;
  bool InputIsTerminal() const;
  // The next line without its end (a CR before the LF is dropped too). Without `wait`, only
  // what can be read without blocking: nothing when the line is not complete yet. Nothing at
  // the input's end (once the last partial line has been returned).
  std::optional<std::string> ReadLine(bool wait);
  // Whether the input has ended and every line of it has been read.
  bool InputEnded() const { return ended_ && partial_.empty(); }
  // Whether a complete line (or the end) is waiting in what was read already.
  bool LineWaiting() const;
  int InputDescriptor() const { return input_; }
  // Writes `text` with no newline (a prompt).
  void WritePrompt(const std::string& text) const { Write(text); }

  void ShowLive(LiveLine* line);
  void HideLive(LiveLine* line);
  // Draws the line again if it is the drawn one and its text changed.
  void Redraw(const LiveLine* line);
  // The live line that is drawn and receives the keys; null when none is up.
  LiveLine* ActiveLive() const;

 private:
  Console();

  void Write(const std::string& bytes) const;
  void Draw(bool force);
  // Ends the drawn line with a newline, leaving it on the terminal.
  void EndDrawnLine();
  // Puts the input in raw mode and listens to it while a live line is up, and undoes both
  // when none is.
  void UpdateKeyboard();
  void ReadKeys();
  static void EndLineAtExit();

  int input_;
  int output_;
  std::string partial_;  // read from the input, not yet returned as a line
  bool ended_ = false;
  std::vector<LiveLine*> live_;
  bool drawn_ = false;
  std::string drawnText_;
  bool raw_ = false;
  DWORD keySource_ = 0;
};

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_CONSOLE_H
