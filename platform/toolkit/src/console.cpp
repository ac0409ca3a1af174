/*
 * Shares one input and one output between finished lines, questions, form input and the live lines
 * of progress dialogs. live_ works as a stack whose last entry is drawn and gets the keys, which
 * ReadKeys posts to its dialog. drawn_ and drawnText_ record what stands on the terminal's current
 * line, so that other output can clear it and draw it again. Raw mode is held while live lines are
 * up, except while Ask reads an answer.
 */
#include "console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/message_queue.h"
#include "platform/terminal_text.h"
#include "terminal.h"
#include "terminal_keys.h"

namespace toolkit {
namespace {

constexpr const char* kClearLine = "\r\033[K";

winsize TerminalSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) size = {};
  return size;
}

}  // namespace

Console& Console::Instance() {
  static auto* console = new Console;
  return *console;
}

Console::Console() : input_(STDIN_FILENO), output_(STDERR_FILENO) {}

void Console::SetDescriptors(int input, int output) {
  input_ = input;
  output_ = output;
  partial_.clear();
  ended_ = false;
}

bool Console::InputIsTerminal() const { return IsForegroundTerminal(input_); }

bool Console::CanReadForms() const {
  if (input_ < 0) return false;
  // Reading a terminal from the background would stop the process with SIGTTIN, so a terminal
  // counts only while this process is in its foreground.
  if (::isatty(input_) == 1) return IsForegroundTerminal(input_);
  struct stat status {};
  if (::fstat(input_, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISREG(status.st_mode);
}

bool Console::LineWaiting() const { return partial_.find('\n') != std::string::npos || ended_; }

std::optional<std::string> Console::ReadLine(bool wait) {
  for (;;) {
    const std::size_t end = partial_.find('\n');
    // With input "ab\r\ncd" and then the end, successive calls return "ab", "cd" and then nothing:
    // the unfinished last line counts once ended_ is set.
    if (end != std::string::npos || (ended_ && !partial_.empty())) {
      std::string line = partial_.substr(0, end);
      partial_.erase(0, end == std::string::npos ? end : end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (ended_) return std::nullopt;
    if (!wait) {
      pollfd ready{input_, POLLIN, 0};
      if (::poll(&ready, 1, 0) <= 0) return std::nullopt;
    }
    char c = 0;
    const ssize_t result = ::read(input_, &c, 1);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      // An error other than EINTR counts as the end too; looping again first hands out what
      // partial_ still holds.
      ended_ = true;
      continue;
    }
    partial_ += c;
  }
}

bool Console::OutputIsTerminal() const { return ::isatty(output_) == 1; }

bool Console::CanAsk() const { return IsForegroundTerminal(input_); }

int Console::Columns() const {
  const winsize size = TerminalSize(output_);
  return size.ws_col != 0 ? size.ws_col : 80;
}

int Console::Rows() const {
  const winsize size = TerminalSize(output_);
  return size.ws_row != 0 ? size.ws_row : 24;
}

void Console::Write(const std::string& bytes) const {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = ::write(output_, bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return;
    written += static_cast<std::size_t>(result);
  }
}

void Console::WriteLine(const std::string& line) {
  const std::string text = TerminalText(line);
  if (drawn_) {
    Write(kClearLine + text + "\n");
    // Forced, because the live text may be unchanged and Draw would then skip it, though its line
    // has just been cleared.
    Draw(/*force=*/true);
  } else {
    Write(text + "\n");
  }
}

std::optional<std::string> Console::Ask(const std::string& prompt) {
  const bool wasRaw = raw_ && InRawMode();
  if (wasRaw) LeaveRawMode();
  Write((drawn_ ? kClearLine : "") + TerminalText(prompt));

  const std::optional<std::string> answer = ReadLine(/*wait=*/true);
  if (!answer) Write("\n");

  if (wasRaw && !EnterRawMode(input_)) {
    // Without raw mode the key source goes as well, and the cleared raw_ lets UpdateKeyboard try
    // again at the next change of live lines.
    raw_ = false;
    RemoveInputSource(keySource_);
    keySource_ = 0;
  }
  if (drawn_) Draw(/*force=*/true);
  return answer;
}

void Console::ShowLive(LiveLine* line) {
  // A second entry would outlive HideLive, which erases just one, and leave a dangling pointer
  // once the view is destroyed.
  if (std::find(live_.begin(), live_.end(), line) != live_.end()) return;
  if (drawn_) EndDrawnLine();
  live_.push_back(line);
  Draw(/*force=*/true);
  UpdateKeyboard();
}

void Console::HideLive(LiveLine* line) {
  const auto found = std::find(live_.begin(), live_.end(), line);
  if (found == live_.end()) return;
  const bool wasActive = line == ActiveLive();
  if (wasActive && drawn_) {
    // Brings the line up to date before the newline fixes its last look; this must precede the
    // erase, as Draw renders the active line.
    Draw(/*force=*/false);
    EndDrawnLine();
  }
  live_.erase(found);
  if (wasActive) Draw(/*force=*/true);
  UpdateKeyboard();
}

void Console::Redraw(const LiveLine* line) {
  if (line == ActiveLive()) Draw(/*force=*/false);
}

LiveLine* Console::ActiveLive() const { return live_.empty() ? nullptr : live_.back(); }

void Console::Draw(bool force) {
  const LiveLine* line = ActiveLive();
  if (line == nullptr || !OutputIsTerminal()) return;
  const std::string text = line->Render(Columns());
  if (drawn_ && !force && text == drawnText_) return;
  Write(kClearLine + text);
  drawnText_ = text;
  if (!drawn_) {
    // The static registers the handler once, at the first drawing; at exit it ends the line, so
    // that a shell's prompt starts on a fresh one.
    static const bool registered = std::atexit(EndLineAtExit) == 0;
    static_cast<void>(registered);
  }
  drawn_ = true;
}

void Console::EndDrawnLine() {
  Write("\n");
  drawn_ = false;
  drawnText_.clear();
}

void Console::EndLineAtExit() {
  Console& console = Instance();
  if (console.drawn_) console.EndDrawnLine();
}

void Console::UpdateKeyboard() {
  const bool wanted = !live_.empty();
  // If raw mode is refused, the line is still shown but gets no keys, and the next change of live
  // lines tries again.
  if (wanted && !raw_ && EnterRawMode(input_)) {
    raw_ = true;
    keySource_ = AddInputSource(input_, [this] { ReadKeys(); });
  } else if (!wanted && raw_) {
    RemoveInputSource(keySource_);
    keySource_ = 0;
    LeaveRawMode();
    raw_ = false;
  }
}

void Console::ReadKeys() {
  char buffer[64];
  const ssize_t count = ::read(input_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    // The terminal is gone: stop listening, keep the mode until the live lines go.
    RemoveInputSource(keySource_);
    // raw_ stays true, so that UpdateKeyboard still restores the mode when the last live line
    // goes.
    keySource_ = 0;
    return;
  }
  const LiveLine* line = ActiveLive();
  if (line == nullptr) return;
  for (const WPARAM character :
       CharactersFromTerminal(std::string_view(buffer, static_cast<std::size_t>(count)))) {
    PostMessage(line->KeyTarget(), WM_CHAR, character, 0);
  }
}

}  // namespace toolkit
