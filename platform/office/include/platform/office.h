// The command bars of the mail client's windows, as the add-in uses them.
//
// Calls are typed methods on dual interfaces; arguments that the object model declares as
// optional are VARIANTs, where an omitted argument is VT_ERROR with DISP_E_PARAMNOTFOUND and
// the truth value true is VT_I2 -1.
#ifndef PLATFORM_OFFICE_H
#define PLATFORM_OFFICE_H

#include "platform/dispatch.h"

enum MsoBarPosition { msoBarLeft = 0, msoBarTop = 1, msoBarRight = 2, msoBarBottom = 3 };
enum MsoControlType { msoControlButton = 1 };
enum MsoButtonStyle {
  msoButtonAutomatic = 0,
  msoButtonIcon = 1,
  msoButtonCaption = 2,
  msoButtonIconAndCaption = 3,
};

struct CommandBarControl : IDispatch {
  static constexpr IID iid{0x000C0308, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

 protected:
  ~CommandBarControl() = default;
};

// A button on a command bar.
struct CommandBarButton : CommandBarControl {
  static constexpr IID iid{0x000C030E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  virtual HRESULT get_Style(MsoButtonStyle* style) = 0;
  virtual HRESULT put_Style(MsoButtonStyle style) = 0;
  virtual HRESULT get_FaceId(int* faceId) = 0;
  virtual HRESULT put_FaceId(int faceId) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
  virtual HRESULT get_Caption(BSTR* caption) = 0;
  virtual HRESULT put_Caption(BSTR caption) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_TooltipText(BSTR* text) = 0;
  virtual HRESULT put_TooltipText(BSTR text) = 0;
  virtual HRESULT get_Tag(BSTR* tag) = 0;
  virtual HRESULT put_Tag(BSTR tag) = 0;

 protected:
  ~CommandBarButton() = default;
};

struct CommandBarControls : IDispatch {
  static constexpr IID iid{0x000C0306, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Adds a control of `type` (msoControlButton) at the end, or before `before`.
  virtual HRESULT Add(VARIANT type, VARIANT id, VARIANT parameter, VARIANT before,
                      VARIANT temporary, CommandBarControl** control) = 0;
  virtual HRESULT get_Count(int* count) = 0;
  // The control at the 1-based `index`.
  virtual HRESULT get_Item(VARIANT index, CommandBarControl** control) = 0;

 protected:
  ~CommandBarControls() = default;
};

struct CommandBar : IDispatch {
  static constexpr IID iid{0x000C0304, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Position(MsoBarPosition* position) = 0;
  virtual HRESULT get_Controls(CommandBarControls** controls) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;

 protected:
  ~CommandBar() = default;
};

struct _CommandBars : IDispatch {
  static constexpr IID iid{0x000C0302, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // Adds a command bar called `name` at `position`.
  virtual HRESULT Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
                      CommandBar** bar) = 0;
  virtual HRESULT get_Count(int* count) = 0;
  // The bar at the 1-based `index`, or the bar named so.
  virtual HRESULT get_Item(VARIANT index, CommandBar** bar) = 0;

 protected:
  ~_CommandBars() = default;
};

// The events of a button, dispatched through IDispatch::Invoke to a sink.
inline constexpr IID DIID__CommandBarButtonEvents{0x000C0351, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Click(Ctrl: IDispatch of the button, CancelDefault: VARIANT_BOOL by reference).
inline constexpr DISPID DISPID_CLICK = 1;

#endif  // PLATFORM_OFFICE_H
