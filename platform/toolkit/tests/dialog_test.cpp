// Dialogs from templates, on a back end that can show every dialog: controls, data exchange,
// keyboard handling, commands, modeless and modal life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "toolkit_test_support.h"

namespace {

using toolkit::Change;
using toolkit_test::DrainQueue;
using toolkit_test::ScopedFakeBackend;

// Creates dialogs from one shared template and follows what happens to them by the log in
// RecordingDialog, the window state and the record of the fake back end. RecordingDialog logs each
// overridden step before handing on to CDialog, so the order of the log shows which call led to
// which. Modeless tests post a message and run Pump, or send it directly; modal tests post from
// OnInitDialog, because DoModal does not return until something ends it. The fixture drains the
// message queue before and after each test so that leftovers, a quit request among them, cannot
// reach the next one.
constexpr int kNameEdit = 101;
constexpr int kApplyButton = 102;
constexpr int kBar = 103;

// The edit field is the first control with WS_TABSTOP, which makes it the one that gets the focus
// at the start. Apply begins disabled, and okStyle lets a test build a dialog without a default
// button.
DialogTemplate MakeTemplate(DWORD style, DWORD okStyle = BS_DEFPUSHBUTTON) {
  return {7,
          0,
          0,
          200,
          80,
          style,
          "Options",
          "MS Shell Dlg",
          8,
          {{ControlKind::kStatic, 100, 7, 7, 60, 8, "Name:", SS_LEFT},
           {ControlKind::kEdit, kNameEdit, 70, 5, 120, 12, "", WS_TABSTOP | WS_BORDER},
           {ControlKind::kProgressBar, kBar, 7, 28, 186, 14, "", PBS_SMOOTH},
           {ControlKind::kPushButton, IDOK, 36, 60, 50, 14, "OK", okStyle | WS_TABSTOP},
           {ControlKind::kPushButton, IDCANCEL, 90, 60, 50, 14, "Cancel", WS_TABSTOP},
           {ControlKind::kPushButton, kApplyButton, 144, 60, 50, 14, "Apply",
            WS_TABSTOP | WS_DISABLED}}};
}

// A dialog that records what happens to it.
class RecordingDialog : public CDialog {
 public:
  // Tests that pass their template to Create leave the pointer null, and the base then gets an
  // empty template.
  explicit RecordingDialog(const DialogTemplate* dialogTemplate = nullptr, HWND owner = nullptr)
      : CDialog(dialogTemplate != nullptr ? *dialogTemplate : Empty(), owner) {}

  std::vector<std::string> events;
  std::string name = "Ann";
  CProgressCtrl bar;
  // Starts as true, so a false afterwards proves that OnInitDialog ran and found the window
  // hidden.
  bool visibleInInit = true;
  std::vector<std::string> postInInit;  // "ok", "enter", "cancel"

 protected:
  BOOL OnInitDialog() override {
    events.push_back("init");
    // Read before the base class runs, so it tells the state on entry.
    visibleInInit = IsWindowVisible() != FALSE;
    const BOOL result = CDialog::OnInitDialog();
    // These are posted, not sent: they wait in the queue until the dialog's message loop runs,
    // after initialisation is over.
    for (const std::string& action : postInInit) {
      if (action == "ok") PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      if (action == "enter") PostMessage(WM_CHAR, VK_RETURN, 0);
      if (action == "quit") PostQuitMessage(5);
    }
    return result;
  }
  void DoDataExchange(CDataExchange* exchange) override {
    events.push_back(exchange->m_bSaveAndValidate ? "save" : "load");
    // Runs on loads and saves alike. It ties the bar member to the control's window, after which
    // GetDlgItem returns the address of this member.
    DDX_Control(exchange, kBar, bar);
    DDX_Text(exchange, kNameEdit, name);
  }
  void OnOK() override {
    // Logged before the base call, whose exchange then adds "save"; hence the expected order "ok",
    // "save".
    events.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    events.push_back("cancel");
    CDialog::OnCancel();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Returning TRUE marks the command as handled and keeps it from the base class, which turns
    // the OK and Cancel commands into OnOK and OnCancel.
    if (LOWORD(wParam) == kApplyButton) {
      events.push_back("apply");
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  static const DialogTemplate& Empty() {
    // A static object, so the reference handed to the base class stays valid for as long as the
    // dialog lives.
    static const DialogTemplate empty{};
    return empty;
  }
};

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() { DrainQueue(); }
  ~DialogTest() override { DrainQueue(); }

  // Runs the messages waiting, as a modeless dialog's host loop does.
  static void Pump(CDialog& dialog) {
    MSG message{};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
      // The dialog gets the first look. A message it takes must not be dispatched as well, or one
      // key press would act twice.
      if (!dialog.PreTranslateMessage(&message)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
      }
    }
  }

  ScopedFakeBackend backend_;
};

TEST_F(DialogTest, CreateMakesTheControlsInDialogUnitsOfTheFont) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_CAPTION);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));

  // The fake font is 6 wide and 13 high: x * 6 / 4 and y * 13 / 8, rounded.
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(dialog.m_hWnd, &rect));
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 130);
  // The template puts the dialog at 0, 0, so the control's edges can be compared directly with
  // converted template units: left 70 * 6 / 4 = 105 and right (70 + 120) * 6 / 4 = 285.
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog.m_hWnd, kNameEdit), &rect));
  EXPECT_EQ(rect.left, 105);
  EXPECT_EQ(rect.top, 8);  // 5 * 13 / 8 = 8.125
  EXPECT_EQ(rect.right, 285);
  EXPECT_EQ(rect.bottom, 28);  // 17 * 13 / 8 = 27.625
  RECT units{7, 7, 67, 15};
  ASSERT_TRUE(MapDialogRect(dialog.m_hWnd, &units));
  EXPECT_EQ(units.left, 11);  // 10.5 rounds up
  // 15 * 13 / 8 = 24.375, which rounds down.
  EXPECT_EQ(units.bottom, 24);

  char text[16];
  // The result counts the characters without the closing zero.
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog.m_hWnd, 100), text, sizeof text), 5);
  EXPECT_STREQ(text, "Name:");
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog.m_hWnd, IDCANCEL)), IDCANCEL);
  EXPECT_EQ(GetParent(GetDlgItem(dialog.m_hWnd, IDOK)), dialog.m_hWnd);
  EXPECT_TRUE(IsChild(dialog.m_hWnd, GetDlgItem(dialog.m_hWnd, IDOK)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, kApplyButton)));
  EXPECT_EQ(GetDlgItem(dialog.m_hWnd, 999), nullptr);
  EXPECT_EQ(backend_.record().modal, std::vector<bool>{false});
}

TEST_F(DialogTest, InitialisationExchangesDataBeforeTheDialogIsShown) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));

  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "load"}));
  EXPECT_FALSE(dialog.visibleInInit);
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_EQ(dialog.bar.m_hWnd, GetDlgItem(dialog.m_hWnd, kBar));
  // The same object, not merely the same window: the dialog hands out the bound member and makes
  // no second wrapper.
  EXPECT_EQ(dialog.GetDlgItem(kBar), &dialog.bar);
  char name[8];
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog.m_hWnd, kNameEdit), name, sizeof name), 3);
  EXPECT_STREQ(name, "Ann");

  // The first tab stop has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog.m_hWnd, kNameEdit));

  dialog.SetDlgItemText(kNameEdit, "Bob");
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.name, "Bob");
}

TEST_F(DialogTest, AControlLookedAtBeforeTheExchangeIsStillBound) {
  class LookingDialog : public RecordingDialog {
   public:
    CWnd* lookedAt = nullptr;

   protected:
    BOOL OnInitDialog() override {
      // No member is bound to the bar yet, so the dialog has to make a wrapper object of its own
      // for this call.
      lookedAt = GetDlgItem(kBar);
      return RecordingDialog::OnInitDialog();
    }
  };
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP);
  LookingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  EXPECT_EQ(dialog.bar.m_hWnd, GetDlgItem(dialog.m_hWnd, kBar));
  EXPECT_EQ(dialog.GetDlgItem(kBar), &dialog.bar);
  ASSERT_NE(dialog.lookedAt, nullptr);
  // The binding took the window away from the earlier wrapper. The pointer is still readable, but
  // its object no longer has a window.
  EXPECT_EQ(dialog.lookedAt->m_hWnd, nullptr);

  CProgressCtrl second;
  // A window belongs to one object at a time, so attaching a second one fails while bar holds it.
  EXPECT_FALSE(second.Attach(dialog.bar.m_hWnd));
}

TEST_F(DialogTest, KeysAndTheCloseBoxAreCommands) {
  struct Case {
    const char* name;
    MSG (*message)(HWND dialog);
    DWORD okStyle;
    HWND (*focus)(HWND dialog);
    std::vector<std::string> events;
  };
  const auto noFocus = [](HWND) { return HWND{nullptr}; };
  const Case cases[] = {
      {"Escape character",
       [](HWND d) {
         return MSG{d, WM_CHAR, 27, 0};
       },
       BS_DEFPUSHBUTTON,
       noFocus,
       {"cancel"}},
      {"Escape key on a control",
       [](HWND d) {
         return MSG{GetDlgItem(d, kNameEdit), WM_KEYDOWN, VK_ESCAPE, 0};
       },
       BS_DEFPUSHBUTTON,
       noFocus,
       {"cancel"}},
      {"Enter presses the default button",
       [](HWND d) {
         return MSG{d, WM_CHAR, 13, 0};
       },
       BS_DEFPUSHBUTTON,
       noFocus,
       {"ok", "save"}},
      {"Enter presses the focused button",
       [](HWND d) {
         return MSG{d, WM_KEYDOWN, VK_RETURN, 0};
       },
       BS_DEFPUSHBUTTON,
       [](HWND d) { return GetDlgItem(d, IDCANCEL); },
       {"cancel"}},
      {"Enter without a default button is OK",
       [](HWND d) {
         return MSG{d, WM_CHAR, 13, 0};
       },
       BS_PUSHBUTTON,
       noFocus,
       {"ok", "save"}},
      {"the close box",
       [](HWND d) {
         return MSG{d, WM_CLOSE, 0, 0};
       },
       BS_DEFPUSHBUTTON,
       noFocus,
       {"cancel"}},
      {"a disabled button is not pressed",
       [](HWND d) {
         return MSG{GetDlgItem(d, kApplyButton), BM_CLICK, 0, 0};
       },
       BS_DEFPUSHBUTTON,
       noFocus,
       {}},
      {"a click",
       [](HWND d) {
         return MSG{GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0};
       },
       BS_DEFPUSHBUTTON,
       noFocus,
       {"cancel"}},
  };
  for (const Case& c : cases) {
    const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE, c.okStyle);
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.Create(dialogTemplate));
    SetFocus(c.focus(dialog.m_hWnd));
    dialog.events.clear();

    const MSG message = c.message(dialog.m_hWnd);
    PostMessage(message.hwnd, message.message, message.wParam, message.lParam);
    Pump(dialog);
    EXPECT_EQ(dialog.events, c.events) << c.name;
    EXPECT_EQ(dialog.IsWindowVisible() == FALSE, !c.events.empty()) << c.name;
  }
}

TEST_F(DialogTest, TheEventTableSeesTheCommandsOfItsButtons) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  // The template disables this button, and a disabled one ignores BM_CLICK.
  EnableWindow(GetDlgItem(dialog.m_hWnd, kApplyButton), TRUE);
  dialog.events.clear();
  // Sent, not posted, so the command has been handled when the call returns and no pump is needed.
  SendMessage(GetDlgItem(dialog.m_hWnd, kApplyButton), BM_CLICK, 0, 0);
  EXPECT_EQ(dialog.events, std::vector<std::string>{"apply"});
}

TEST_F(DialogTest, MessagesForOtherWindowsAreNotTheDialogs) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  const HWND other = CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  // The same Escape character that cancels a dialog when addressed to it; here both filters must
  // leave it for its own window.
  MSG escape{other, WM_CHAR, 27, 0};
  EXPECT_FALSE(dialog.PreTranslateMessage(&escape));
  EXPECT_FALSE(IsDialogMessage(dialog.m_hWnd, &escape));
  DestroyWindow(other);
}

TEST_F(DialogTest, EndDialogHidesAModelessDialogAndKeepsIt) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  // Outside DoModal there is no loop to end, so the window is hidden but stays alive until it is
  // destroyed.
  dialog.EndDialog(IDCANCEL);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(IsWindow(dialog.m_hWnd));
}

TEST_F(DialogTest, DestroyingTheWindowDetachesTheDialogAndItsControls) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  const HWND window = dialog.m_hWnd;
  // No member is bound to OK, so the dialog makes a wrapper on the first request and returns the
  // same one on later requests.
  CWnd* made = dialog.GetDlgItem(IDOK);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_hWnd, GetDlgItem(window, IDOK));
  EXPECT_EQ(dialog.GetDlgItem(IDOK), made);

  EXPECT_TRUE(dialog.DestroyWindow());
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.bar.m_hWnd, nullptr);
  // The wrapper outlives the window and only loses its handle, so a pointer kept from GetDlgItem
  // can still be read here.
  EXPECT_EQ(made->m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(window));
  // Calls on the object without a window do nothing.
  dialog.SetWindowText("none");
  EXPECT_EQ(dialog.bar.StepIt(), 0);
  EXPECT_EQ(dialog.GetDlgItem(IDOK), nullptr);
}

TEST_F(DialogTest, CreateFailsForABadOwnerOrASecondWindow) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP);
  // Creating and then destroying a window yields a handle that is not null but no longer names a
  // window.
  const HWND gone = CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  DestroyWindow(gone);
  RecordingDialog dialog;
  EXPECT_FALSE(dialog.Create(dialogTemplate, gone));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  // The owner is refused before OnInitDialog runs. Nothing is left attached, so the same object
  // can be created properly next.
  EXPECT_TRUE(dialog.events.empty());
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  EXPECT_FALSE(dialog.Create(dialogTemplate));
}

TEST_F(DialogTest, CenterWindowCentresOverTheOwnerOrTheScreenAndStaysOnIt) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP);  // 300 x 130
  const HWND owner = CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate, owner));
  RECT rect{};

  MoveWindow(owner, 100, 100, 500, 400, TRUE);
  dialog.CenterWindow();
  GetWindowRect(dialog.m_hWnd, &rect);
  // The owner's centre is 350, 300; taking off half of 300 x 130 gives 200, 235.
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 235);

  MoveWindow(owner, 900, 700, 100, 100, TRUE);  // near the corner of the 1024 x 768 screen
  dialog.CenterWindow();
  GetWindowRect(dialog.m_hWnd, &rect);
  // Centring alone would put the right edge at 1100 and the bottom at 815, so the dialog is moved
  // back until it ends at the screen's edges.
  EXPECT_EQ(rect.right, 1024);
  EXPECT_EQ(rect.bottom, 768);

  RecordingDialog unowned;
  ASSERT_TRUE(unowned.Create(dialogTemplate));
  unowned.CenterWindow();
  GetWindowRect(unowned.m_hWnd, &rect);
  // Without an owner the screen is the frame: (1024 - 300) / 2 = 362 and (768 - 130) / 2 = 319.
  EXPECT_EQ(rect.left, 362);
  EXPECT_EQ(rect.top, 319);
  dialog.DestroyWindow();
  DestroyWindow(owner);
}

TEST_F(DialogTest, TheViewIsToldOfEveryChange) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP | WS_VISIBLE);
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.Create(dialogTemplate));
  // A reference to the live record: clearing it drops the changes made by creation, and later ones
  // still show up in it.
  auto& changes = backend_.record().changes;
  changes.clear();
  const HWND window = dialog.m_hWnd;
  const HWND bar = dialog.bar.m_hWnd;

  dialog.SetWindowText("Options - 1");
  dialog.SetWindowText("Options - 1");  // no change
  dialog.bar.SetPos(5);
  dialog.EnableWindow(FALSE);
  dialog.ShowWindow(SW_HIDE);
  // Five calls give four changes, because the repeated title is not reported. The bar reports
  // under its own window, not the dialog's.
  EXPECT_EQ(changes, (std::vector<std::pair<HWND, Change>>{{window, Change::kText},
                                                           {bar, Change::kValue},
                                                           {window, Change::kEnabled},
                                                           {window, Change::kVisible}}));
}

TEST_F(DialogTest, DoModalRunsUntilEndDialogWithTheOwnerDisabled) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP);
  const HWND owner = CreateMessageWindow([](UINT, WPARAM, LPARAM) { return LRESULT{0}; });

  class ModalDialog : public RecordingDialog {
   public:
    using RecordingDialog::RecordingDialog;
    // These start with the opposite of the expected values, so the checks fail if OnOK never runs.
    bool ownerEnabledInside = true;
    bool visibleInside = false;
    HWND owner = nullptr;

   protected:
    void OnOK() override {
      // The leading colons pick the free function, which takes a handle, since this asks about the
      // owner and not about the dialog itself.
      ownerEnabledInside = ::IsWindowEnabled(owner) != FALSE;
      visibleInside = IsWindowVisible() != FALSE;
      RecordingDialog::OnOK();
    }
  } dialog(&dialogTemplate, owner);
  dialog.owner = owner;
  // Posts an Enter during initialisation. The modal loop then finds it and presses the default
  // button, which ends DoModal.
  dialog.postInInit = {"enter"};

  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(dialog.ownerEnabledInside);
  // The template has no WS_VISIBLE, so it is DoModal that shows the window.
  EXPECT_TRUE(dialog.visibleInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // DoModal destroys the window before returning, unlike EndDialog on a modeless dialog.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "load", "ok", "save"}));
  EXPECT_EQ(backend_.record().modal, std::vector<bool>{true});
  DestroyWindow(owner);
}

TEST_F(DialogTest, AQuitRequestEndsDoModalAndIsPostedAgain) {
  const DialogTemplate dialogTemplate = MakeTemplate(WS_POPUP);
  RecordingDialog dialog(&dialogTemplate);
  dialog.postInInit = {"quit"};
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  MSG message{};
  // The modal loop consumed the quit request, so it has to be posted again for an outer loop to
  // end too. Its exit code of 5 must survive the trip.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 5u);
}

TEST_F(DialogTest, DoModalWithoutATemplateFails) {
  CDialog dialog;
  // The same -1 as for a quit request, here without any window being made.
  EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
