// The message dialog and the error boxes, live: each is shown for real, read back from its
// windows by the dialog script and answered with real input.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/backend.h"
#include "forms/dialogs.h"
#include "forms/win32/message_dialog.h"
#include "support/dialog_script.h"

namespace {

// Windows-1250 bytes: "Oprava byla úspěšně aplikována. Přejete si spustit hru?"
const std::string kQuestion =
    "Oprava byla \xFAsp\xEC\x9An\xEC aplikov\xE1na. P\xF8"
    "ejete si spustit hru?";
// "Oprava může být aplikována výhradně na českou verzi hry Duskhollow!"
const std::string kError =
    "Oprava m\xF9\x9E"
    "e b\xFDt aplikov\xE1na v\xFDhradn\xEC na \xE8"
    "eskou verzi hry Duskhollow!";

// What the test sees of a dialog of this thread once it has been set up, beside what the
// script reads: where things are, who owns it, what has the focus, and what else is enabled.
struct Seen {
  RECT dialog{};
  // Read maps both corners of the client rectangle from client to screen coordinates, so it can be
  // compared directly with the button and text rectangles.
  RECT client{};  // in screen coordinates
  RECT text{};
  std::vector<RECT> buttons;  // left to right
  HWND owner = nullptr;
  bool owner_visible = false;
  int focus_id = 0;
  // True only when the focused control's button-type bits equal BS_DEFPUSHBUTTON, that is, when it
  // is drawn as the default push button.
  bool focus_is_default = false;
  // Stays true when the probe was given no other window, so it means something only in the test
  // that passes one.
  bool other_enabled = true;
};

// Records a Seen for each dialog set up on this thread while the probe lives, and can press Enter
// in it. A thread hook runs after WM_INITDIALOG has been handled, so the dialog has finished its
// own setup when it is read. Only one probe may live at a time, because the static hook finds it
// through the static active_ pointer.
class DialogProbe {
 public:
  // `other`: a window whose enabled state is read. `press_enter`: Enter is posted to the focused
  // control as soon as the dialog is set up.
  explicit DialogProbe(HWND other = nullptr, bool press_enter = false)
      : other_(other), press_enter_(press_enter) {
    // The hook procedure gets no context of its own, so it reaches this probe through active_; a
    // second probe alive at once would take over, and the first would record nothing.
    active_ = this;
    // WH_CALLWNDPROCRET on the current thread only sees each sent message after the window
    // procedure has returned from it.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterCall, nullptr, GetCurrentThreadId());
  }
  ~DialogProbe() {
    // Unhooking before clearing active_ means the hook can no longer run and dereference the null
    // pointer.
    UnhookWindowsHookEx(hook_);
    active_ = nullptr;
  }
  DialogProbe(const DialogProbe&) = delete;
  DialogProbe& operator=(const DialogProbe&) = delete;

  // One entry per dialog initialised while the probe lived, in the order in which they were set
  // up.
  const std::vector<Seen>& Dialogs() const { return seen_; }

 private:
  static LRESULT CALLBACK AfterCall(int code, WPARAM wparam, LPARAM lparam) {
    const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && call.message == WM_INITDIALOG) active_->Read(call.hwnd);
    // Each call is passed on, so other hooks on the thread still see every message.
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  void Read(HWND dialog) {
    Seen seen;
    GetWindowRect(dialog, &seen.dialog);
    GetClientRect(dialog, &seen.client);
    // The RECT is read as two POINTs. For example, a 400x150 client area whose origin is at screen
    // (300, 200) becomes {300, 200, 700, 350}.
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&seen.client), 2);
    HWND text = GetDlgItem(dialog, backend::win32::kMessageDialogTextId);
    // If neither id is found, text stays null and GetWindowRect leaves seen.text as all zeros; a
    // height of 0 then fails the layout test's check.
    if (text == nullptr) text = GetDlgItem(dialog, 0xFFFF);
    GetWindowRect(text, &seen.text);
    // Walks the direct children in z order. Only those whose class name is "Button", compared
    // without regard to case, count as buttons.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[16];
      GetClassNameA(child, name, sizeof name);
      if (lstrcmpiA(name, "Button") != 0) continue;
      RECT rect;
      GetWindowRect(child, &rect);
      // This is an insertion sort by left edge: each rectangle goes before the first one whose
      // left edge is not smaller. For example, left edges of 200, 50 and 120 end up ordered 50,
      // 120, 200.
      auto at = seen.buttons.begin();
      while (at != seen.buttons.end() && at->left < rect.left) ++at;
      seen.buttons.insert(at, rect);
    }
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.owner_visible = seen.owner != nullptr && IsWindowVisible(seen.owner);
    // GetFocus reads this thread's focus, which at this point is the control that the dialog's
    // setup chose.
    HWND focus = GetFocus();
    seen.focus_id = focus != nullptr ? GetDlgCtrlID(focus) : 0;
    seen.focus_is_default =
        focus != nullptr && (GetWindowLongPtrA(focus, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
    seen.other_enabled = other_ == nullptr || IsWindowEnabled(other_);
    seen_.push_back(seen);
    // The key messages are posted, not sent, so the dialog's modal loop handles them after
    // initialisation has returned. The lParam values carry a repeat count of 1, and on key up the
    // previous-state and transition bits are set.
    if (press_enter_ && focus != nullptr) {
      PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 1);
      PostMessageA(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
    }
  }

  static DialogProbe* active_;
  HWND other_;
  bool press_enter_;
  HHOOK hook_ = nullptr;
  std::vector<Seen> seen_;
};
DialogProbe* DialogProbe::active_ = nullptr;

// Width and Height give 0 for an all-zero RECT, which is what a failed GetWindowRect leaves
// behind.
int Width(const RECT& rect) {
  return rect.right - rect.left;
}
int Height(const RECT& rect) {
  return rect.bottom - rect.top;
}

// An ordinary visible window of the program, active and focused, beside the dialogs.
class OtherWindow {
 public:
  // A top-level STATIC window with a frame and no owner. It is made active and focused so that the
  // test can check that the box hands activation and focus back to it.
  OtherWindow()
      : window_(CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {
    SetActiveWindow(window_);
    SetFocus(window_);
  }
  ~OtherWindow() { DestroyWindow(window_); }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_;
};

// Each test gets a fresh TApplication, published through the global Application that the tests and
// boxes read. TearDown clears the global before destroying the object, so the global never points
// at a freed application.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = std::make_unique<TApplication>();
    Application = application_.get();
  }
  void TearDown() override {
    Application = nullptr;
    application_.reset();
  }
  // The application's handle, which the tests expect to find as the owner of each box.
  static HWND ApplicationWindow() { return static_cast<HWND>(Application->Handle()); }

 private:
  std::unique_ptr<TApplication> application_;
};

// One form of message dialog, paired with what the script should read back from it. default_result
// is both the result that Enter gives and, in the focus test, the control id of the default
// button. text is a reference, so it must refer to a string that outlives the form, like the two
// namespace constants do.
struct DialogForm {
  const char* name;
  TMsgDlgType type;
  TMsgDlgButtons buttons;
  const std::string& text;
  const char* caption;
  std::vector<std::string> labels;
  int icon;
  int default_result;
};

const DialogForm kErrorForm{"error", mtError, mbOK, kError, "Error", {"OK"}, IconHand, mrOk};
const DialogForm kQuestionForm{"question",    mtInformation,   mbYes | mbNo, kQuestion,
                               "Information", {"&Yes", "&No"}, IconAsterisk, mrYes};

// Each case runs its own script with one answer. Esc gives mrNo for the question but mrOk for the
// error form, while the close box gives mrCancel for both.
TEST_F(DialogTest, EachFormShowsItselfAndEachWayToCloseItGivesItsResult) {
  struct Case {
    const DialogForm& form;
    const char* answer_name;
    DialogAnswer answer;
    int expected;
  };
  const Case cases[] = {
      {kQuestionForm, "Yes", Click("&Yes"), mrYes},
      {kQuestionForm, "No", Click("&No"), mrNo},
      {kQuestionForm, "Esc", Escape(), mrNo},
      {kQuestionForm, "close box", CloseBox(), mrCancel},
      {kErrorForm, "OK", Click("OK"), mrOk},
      {kErrorForm, "Esc", Escape(), mrOk},
      {kErrorForm, "close box", CloseBox(), mrCancel},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.form.name) + " answered by " + each.answer_name);
    // The script lives for one iteration only, so each dialog is answered by its own case's
    // answer.
    DialogScript script({each.answer});
    const int result = MessageDlg(each.form.text, each.form.type, each.form.buttons);
    EXPECT_EQ(result, each.expected);
    // This is an ASSERT so that Shown()[0] below is never read from an empty list.
    ASSERT_EQ(script.Shown().size(), 1u);
    const ShownDialog& shown = script.Shown()[0];
    EXPECT_FALSE(shown.ErrorBox);
    EXPECT_EQ(shown.Caption, each.form.caption);
    EXPECT_EQ(shown.Text, each.form.text);
    EXPECT_EQ(shown.Buttons, each.form.labels);
    EXPECT_EQ(shown.Icon, each.form.icon);
    EXPECT_EQ(shown.Result, result);
  }
}

// The script holds no answers. The probe posts Enter to the focused control right after setup, so
// the result shows which button Enter reached.
TEST_F(DialogTest, DefaultButtonHasTheFocusAndAnswersEnter) {
  for (const DialogForm* form : {&kQuestionForm, &kErrorForm}) {
    SCOPED_TRACE(form->name);
    DialogScript script({});
    DialogProbe probe(nullptr, /*press_enter=*/true);
    EXPECT_EQ(MessageDlg(form->text, form->type, form->buttons), form->default_result);
    ASSERT_EQ(probe.Dialogs().size(), 1u);
    // This matches only if each button's control id equals its result code; for example, the Yes
    // button's id is mrYes.
    EXPECT_EQ(probe.Dialogs()[0].focus_id, form->default_result);
    EXPECT_TRUE(probe.Dialogs()[0].focus_is_default);
    EXPECT_EQ(script.Shown().at(0).Result, form->default_result);
  }
}

TEST_F(DialogTest, CentredOnTheScreenTextWrappedWithinHalfItsWidthButtonsCentredBelow) {
  std::string long_text;
  // Eight repetitions of both sentences, long enough to need many wrapped lines within half the
  // screen's width.
  for (int i = 0; i < 8; ++i) long_text += kError + " " + kQuestion + " ";
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);

  struct Case {
    const char* name;
    std::string text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
  };
  const Case cases[] = {
      {"short question", kQuestion, mtInformation, mbYes | mbNo},
      {"long error", long_text, mtError, mbOK},
      {"one word", "OK", mtError, mbOK},
  };
  std::vector<int> text_heights;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    DialogScript script({});
    DialogProbe probe;
    MessageDlg(each.text, each.type, each.buttons);
    ASSERT_EQ(probe.Dialogs().size(), 1u);
    const Seen& seen = probe.Dialogs()[0];
    EXPECT_EQ(script.Shown().at(0).Text, each.text);

    // Centring is checked with sums so that no halving rounds the numbers. For example, on a
    // 1920-wide screen a 400-wide dialog at 760..1160 sums to 1920; an odd leftover allows a
    // difference of 1.
    EXPECT_LE(std::abs((seen.dialog.left + seen.dialog.right) - screen_width), 1);
    EXPECT_LE(std::abs((seen.dialog.top + seen.dialog.bottom) - screen_height), 1);
    EXPECT_LE(Width(seen.text), screen_width / 2);
    EXPECT_GT(Height(seen.text), 0);
    text_heights.push_back(Height(seen.text));

    ASSERT_FALSE(seen.buttons.empty());
    const RECT& first = seen.buttons.front();
    const RECT& last = seen.buttons.back();
    EXPECT_GE(first.top, seen.text.bottom);
    EXPECT_LE(last.bottom, seen.client.bottom);
    // The margin from the client's left edge to the first button and the margin from the last
    // button to the client's right edge may differ by at most one pixel.
    EXPECT_LE(std::abs((first.left - seen.client.left) - (seen.client.right - last.right)), 1);
    EXPECT_GE(seen.text.left, seen.client.left);
    EXPECT_LE(seen.text.right, seen.client.right);
  }
  // The long text fills its half of the screen and takes many lines; the others one.
  EXPECT_GT(text_heights[1], 5 * text_heights[0]);
  // The one-word text and the short question each take a single line, so their heights match.
  EXPECT_EQ(text_heights[2], text_heights[0]);
}

// Where the dialog's controls are, relative to its client area, and how large the window is.
struct Layout {
  std::vector<RECT> controls;  // in z order
  // Taken from GetWindowRect, so it includes the non-client frame.
  SIZE window{};
};

// Each control rectangle is shifted by the client origin's screen position, so the rectangles stay
// the same when only the dialog moves.
Layout LayoutOf(HWND dialog) {
  Layout layout;
  RECT window;
  GetWindowRect(dialog, &window);
  layout.window = {Width(window), Height(window)};
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect;
    GetWindowRect(child, &rect);
    OffsetRect(&rect, -origin.x, -origin.y);
    layout.controls.push_back(rect);
  }
  return layout;
}

// Moves the dialog, once set up, to a display of another scale as the system does: the window
// takes the suggested rectangle, its controls are scaled with it, and WM_DPICHANGED arrives.
// Wine never sends the message, and its scale does not change: a dialog that lays itself out
// again for the scale it is at comes back to the layout it had; one that ignores the message
// keeps the stretched one.
class DpiChange {
 public:
  // Like DialogProbe, it is found by its static hooks through active_, so only one may live at a
  // time.
  DpiChange() {
    active_ = this;
    after_call_ = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterCall, nullptr, GetCurrentThreadId());
    get_message_ = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  }
  ~DpiChange() {
    UnhookWindowsHookEx(get_message_);
    UnhookWindowsHookEx(after_call_);
    active_ = nullptr;
  }
  DpiChange(const DpiChange&) = delete;
  DpiChange& operator=(const DpiChange&) = delete;

  const Layout& Before() const { return before_; }
  const Layout& Moved() const { return moved_; }
  const std::optional<Layout>& After() const { return after_; }

 private:
  // A message number in the WM_APP range. It is posted to the dialog only to mark a point in its
  // queue.
  static constexpr UINT kRead = WM_APP + 0x77;

  static LRESULT CALLBACK AfterCall(int code, WPARAM wparam, LPARAM lparam) {
    const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && call.message == WM_INITDIALOG) active_->Move(call.hwnd);
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  // Messages posted to the dialog are taken in order: the one posted after WM_DPICHANGED comes
  // once whatever that message posted has been handled.
  static LRESULT CALLBACK GetMessageHook(int code, WPARAM wparam, LPARAM lparam) {
    const auto& msg = *reinterpret_cast<const MSG*>(lparam);
    // Only removal counts, so a PeekMessage with PM_NOREMOVE does not read the layout early.
    if (code == HC_ACTION && wparam == PM_REMOVE && msg.message == kRead) {
      // after_ stays empty if the dialog closed before this message came off its queue; the test
      // then fails with its own message.
      active_->after_ = LayoutOf(msg.hwnd);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  void Move(HWND dialog) {
    before_ = LayoutOf(dialog);
    const int dpi = 144;  // from 100 % to 150 %
    RECT suggested;
    GetWindowRect(dialog, &suggested);
    // Integer scaling by 3/2 truncates. For example, a 300x150 window becomes 450x225, and a width
    // of 301 becomes 451.
    suggested.right = suggested.left + before_.window.cx * 3 / 2;
    suggested.bottom = suggested.top + before_.window.cy * 3 / 2;
    SetWindowPos(dialog, nullptr, suggested.left, suggested.top, Width(suggested),
                 Height(suggested), SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rect;
      GetWindowRect(child, &rect);
      // Converts the child's rectangle from screen coordinates to the dialog's client coordinates.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
      // Scales each child about the client origin. For example, a button at (100, 80) measuring
      // 75x23 goes to (150, 120) measuring 112x34.
      MoveWindow(child, rect.left * 3 / 2, rect.top * 3 / 2, Width(rect) * 3 / 2,
                 Height(rect) * 3 / 2, TRUE);
    }
    // Taken before the message is sent, so the test can confirm that the move itself changed the
    // layout.
    moved_ = LayoutOf(dialog);
    // SendMessage runs the handler synchronously, which keeps the pointer to the local suggested
    // rectangle valid for the whole call.
    SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    // Posted after the send has returned, so it is queued behind anything the handler itself
    // posted.
    PostMessageA(dialog, kRead, 0, 0);
  }

  static DpiChange* active_;
  HHOOK after_call_ = nullptr;
  HHOOK get_message_ = nullptr;
  Layout before_;
  Layout moved_;
  std::optional<Layout> after_;
};
DpiChange* DpiChange::active_ = nullptr;

// Both ranges are passed to std::equal, so lists of different lengths compare unequal. Two empty
// lists compare equal.
bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const RECT& x, const RECT& y) { return EqualRect(&x, &y) != FALSE; });
}

TEST_F(DialogTest, MovedToADisplayOfAnotherScaleEachFormLaysItselfOutAgain) {
  for (const DialogForm* form : {&kQuestionForm, &kErrorForm}) {
    SCOPED_TRACE(form->name);
    // The script clicks the first label, which for both forms is the default button, so the
    // expected result is default_result.
    DialogScript script({Click(form->labels[0])});
    DpiChange change;
    EXPECT_EQ(MessageDlg(form->text, form->type, form->buttons), form->default_result);
    // With no controls, every layout comparison below would pass trivially.
    ASSERT_FALSE(change.Before().controls.empty());
    // The move changed the layout, so that a layout made again shows.
    ASSERT_FALSE(SameRects(change.Moved().controls, change.Before().controls));
    ASSERT_TRUE(change.After().has_value()) << "the dialog closed before the move was handled";
    EXPECT_TRUE(SameRects(change.After()->controls, change.Before().controls));
    // The window size must come back as well as the controls' positions.
    EXPECT_EQ(change.After()->window.cx, change.Before().window.cx);
    EXPECT_EQ(change.After()->window.cy, change.Before().window.cy);
  }
}

// Both modal boxes, through the calls the program makes.
struct ModalBox {
  const char* name;
  std::function<void()> show;
};

// Builds both boxes afresh on each call. The message dialog asks kQuestion, and the error box
// shows kError captioned with the application's title.
std::vector<ModalBox> ModalBoxes() {
  return {
      {"message dialog", [] { MessageDlg(kQuestion, mtInformation, mbYes | mbNo); }},
      {"error box",
       [] { backend::ShowErrorBox(Application->Handle(), kError, Application->Title()); }},
  };
}

// The application window starts hidden. It must be shown while a box is open and hidden again
// afterwards, unless it was already shown, in which case it stays shown.
TEST_F(DialogTest, ApplicationWindowIsOwnerAndGivesTheTaskbarButtonWhileABoxIsOpen) {
  for (const ModalBox& box : ModalBoxes()) {
    SCOPED_TRACE(box.name);
    // A window left visible by the previous case would hide whether this box showed it.
    ASSERT_FALSE(IsWindowVisible(ApplicationWindow()));
    {
      DialogScript script({});
      DialogProbe probe;
      box.show();
      ASSERT_EQ(probe.Dialogs().size(), 1u);
      EXPECT_EQ(probe.Dialogs()[0].owner, ApplicationWindow());
      EXPECT_TRUE(probe.Dialogs()[0].owner_visible);
    }
    // The script's scope has closed here, so the box has been answered and has returned.
    EXPECT_FALSE(IsWindowVisible(ApplicationWindow()));

    // Shown already (the main form is up): it stays shown.
    ShowWindow(ApplicationWindow(), SW_SHOWNOACTIVATE);
    {
      DialogScript script({});
      box.show();
    }
    EXPECT_TRUE(IsWindowVisible(ApplicationWindow()));
    // Hidden again so that the next case starts from the state the ASSERT at the top of the loop
    // requires.
    ShowWindow(ApplicationWindow(), SW_HIDE);
  }
}

TEST_F(DialogTest, OtherWindowsAreDisabledWhileABoxIsOpenAndActiveAgainAfter) {
  for (const ModalBox& box : ModalBoxes()) {
    SCOPED_TRACE(box.name);
    OtherWindow other;
    // Confirms that OtherWindow's constructor made it active, so the checks after the box compare
    // against a known start.
    ASSERT_EQ(GetActiveWindow(), other.Handle());
    {
      DialogScript script({});
      DialogProbe probe(other.Handle());
      box.show();
      ASSERT_EQ(probe.Dialogs().size(), 1u);
      EXPECT_FALSE(probe.Dialogs()[0].other_enabled);
    }
    // After the box closes, the other window must be enabled, active and focused again.
    EXPECT_TRUE(IsWindowEnabled(other.Handle()));
    EXPECT_EQ(GetActiveWindow(), other.Handle());
    EXPECT_EQ(GetFocus(), other.Handle());
  }
}

// The box's call returns nothing: the script records the command that closed it, so each
// answer must have reached the box itself.
TEST_F(DialogTest, ErrorBoxIsTheSystemBoxWithOneOkButtonAndTheErrorIcon) {
  const struct {
    DialogAnswer answer;
    int closed_by;
  } cases[] = {{Click("OK"), mrOk}, {Escape(), mrCancel}, {CloseBox(), mrCancel}};
  for (const auto& [answer, closed_by] : cases) {
    SCOPED_TRACE(answer.kind);
    DialogScript script({answer});
    backend::ShowErrorBox(Application->Handle(), kError, "dialog_test");
    ASSERT_EQ(script.Shown().size(), 1u);
    const ShownDialog& shown = script.Shown()[0];
    EXPECT_TRUE(shown.ErrorBox);
    EXPECT_EQ(shown.Caption, "dialog_test");
    EXPECT_EQ(shown.Text, kError);
    EXPECT_EQ(shown.Buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown.Icon, IconHand);
    EXPECT_EQ(shown.Result, closed_by);
  }
}

// The expected caption "dialog_test" is the string that the test's name calls the application's
// title. The message gains a trailing full stop in the box.
TEST_F(DialogTest, ApplicationReportsAnErrorInTheErrorBoxCaptionedWithItsTitle) {
  DialogScript script({Click("OK")});
  Application->ShowException(EFOpenError("Cannot open file C:\\WINDOWS\\Duskhollow.dr"));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_TRUE(script.Shown()[0].ErrorBox);
  EXPECT_EQ(script.Shown()[0].Caption, "dialog_test");
  EXPECT_EQ(script.Shown()[0].Text, "Cannot open file C:\\WINDOWS\\Duskhollow.dr.");
}

// ShowLastChanceBox is given neither an owner nor a caption; the caption it shows is fixed.
TEST_F(DialogTest, LastChanceBoxIsCaptionedApplicationError) {
  DialogScript script({Click("OK")});
  backend::ShowLastChanceBox("Exception EReadError in module x.exe.\n\nStream read error.");
  ASSERT_EQ(script.Shown().size(), 1u);
  const ShownDialog& shown = script.Shown()[0];
  EXPECT_TRUE(shown.ErrorBox);
  EXPECT_EQ(shown.Caption, "Application Error");
  EXPECT_EQ(shown.Text, "Exception EReadError in module x.exe.\n\nStream read error.");
  EXPECT_EQ(shown.Buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(shown.Icon, IconHand);
}

// Only the first dialog has a scripted answer. The second message dialog and the error box are
// closed by their close boxes, so the message dialog returns mrCancel.
TEST_F(DialogTest, DialogsBeyondTheScriptAreClosedByTheirCloseBox) {
  DialogScript script({Click("&Yes")});
  EXPECT_EQ(MessageDlg(kQuestion, mtInformation, mbYes | mbNo), mrYes);
  EXPECT_EQ(MessageDlg(kQuestion, mtInformation, mbYes | mbNo), mrCancel);
  backend::ShowErrorBox(Application->Handle(), kError, "dialog_test");
  ASSERT_EQ(script.Shown().size(), 3u);
  EXPECT_EQ(script.Shown()[0].Result, mrYes);
  EXPECT_EQ(script.Shown()[1].Result, mrCancel);
  EXPECT_TRUE(script.Shown()[2].ErrorBox);
}

}  // namespace
