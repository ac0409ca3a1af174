// The mail client's object model, as the add-in uses it.
#ifndef PLATFORM_OUTLOOK_H
#define PLATFORM_OUTLOOK_H

#include "platform/dispatch.h"
#include "platform/office.h"

// The class of the mail client's application object; CoCreateInstance finds the running one.
inline constexpr CLSID CLSID_OutlookApplication{0x0006F03A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A window of the mail client showing a folder. It answers for IOleWindow only when it has a
// window of its own.
struct _Explorer : IDispatch {
  static constexpr IID iid{0x00063003, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  virtual HRESULT get_CommandBars(_CommandBars** bars) = 0;

 protected:
  ~_Explorer() = default;
};

// The mail client's application object.
struct _Application : IDispatch {
  static constexpr IID iid{0x00063001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The explorer in front; S_OK with null when there is none.
  virtual HRESULT ActiveExplorer(_Explorer** explorer) = 0;

 protected:
  ~_Application() = default;
};

// The application's events, dispatched through IDispatch::Invoke to a sink.
inline constexpr IID DIID_ApplicationEvents{0x0006304E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// NewMail(): mail has arrived in the Inbox.
inline constexpr DISPID DISPID_NEWMAIL = 0xF003;

#endif  // PLATFORM_OUTLOOK_H
