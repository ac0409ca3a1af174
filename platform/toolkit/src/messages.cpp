// The message calls over the thread's MessageQueue.
#include "message_queue.h"
#include "platform/message_queue.h"
#include "signals.h"
#include "user_input_messages.h"
#include "window_table.h"

using toolkit::MessageQueue;

namespace {

// The range is inclusive, and 0 with 0 accepts every message. A given window also accepts its
// children's messages but none without a window, so WM_QUIT passes only when the window is null
// and the range admits it.
MessageQueue::Filter MakeFilter(HWND window, UINT first, UINT last) {
  return [=](const MSG& message) {
    if ((first != 0 || last != 0) && (message.message < first || message.message > last)) {
      return false;
    }
    if (window == nullptr) return true;
    return message.hwnd != nullptr && (message.hwnd == window || IsChild(window, message.hwnd));
  };
}

// The character a key types, or 0 for a key that types none.
WPARAM CharacterOfKey(WPARAM key) {
  if (key == VK_RETURN || key == VK_ESCAPE || key == 0x08 || key == 0x09 || key == 0x20) return key;
  if (key >= '0' && key <= '9') return key;
  // Letter keys have the codes of the capitals: 65 gives 97, a small a. The shift state is not
  // looked at.
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  return 0;
}

}  // namespace

BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return FALSE;
  const auto queue = MessageQueue::OfThisThread();
  queue->CollectInput(/*wait=*/false);
  // Without PM_REMOVE the message stays queued, and the next look can find it again.
  return queue->Find(MakeFilter(window, first, last), (remove & PM_REMOVE) != 0, message) ? TRUE
                                                                                          : FALSE;
}

BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr) return -1;
  const auto queue = MessageQueue::OfThisThread();
  const MessageQueue::Filter filter = MakeFilter(window, first, last);
  // Done even when messages are already waiting, so a busy queue does not keep input sources and
  // signals from being served.
  queue->CollectInput(/*wait=*/false);
  while (!queue->Find(filter, /*remove=*/true, message)) queue->CollectInput(/*wait=*/true);
  return message->message == WM_QUIT ? FALSE : TRUE;
}

// The character is posted, not sent, so it comes after the messages already in the queue. Key
// codes that type nothing give FALSE.
BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return FALSE;
  const WPARAM character = CharacterOfKey(message->wParam);
  if (character == 0) return FALSE;
  return PostMessage(message->hwnd, WM_CHAR, character, message->lParam);
}

LRESULT DispatchMessage(const MSG* message) {
  // Messages posted to the thread itself have no window to go to.
  if (message == nullptr || message->hwnd == nullptr) return 0;
  if (toolkit::IsUserInputMessage(message->message)) return toolkit::HandleUserInput(*message);
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) {
    MessageQueue::OfThisThread()->Post({nullptr, message, wParam, lParam});
    return TRUE;
  }
  const auto record = toolkit::FindWindowRecord(window);
  // The queue comes from the window's record, not from the calling thread, which is how one thread
  // posts to another's window.
  if (!record || !record->queue) return FALSE;
  record->queue->Post({window, message, wParam, lParam});
  return TRUE;
}

void PostQuitMessage(int exitCode) { MessageQueue::OfThisThread()->PostQuit(exitCode); }

DWORD AddInputSource(int fd, std::function<void()> onReadable) {
  return MessageQueue::OfThisThread()->AddSource(fd, std::move(onReadable));
}

// Ids are counted per queue, so this must be called on the thread that added the source; elsewhere
// the same number may name a different one.
BOOL RemoveInputSource(DWORD source) {
  return MessageQueue::OfThisThread()->RemoveSource(source) ? TRUE : FALSE;
}

void InstallConsoleSignalHandling() { toolkit::RouteSignalsTo(MessageQueue::OfThisThread()); }
