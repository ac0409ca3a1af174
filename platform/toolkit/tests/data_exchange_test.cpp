// Data exchange of numbers and its validation: how texts are shown and taken, the warnings,
// and what a failed exchange leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/toolkit_testing.h"
#include "toolkit_test_support.h"

namespace {

using toolkit_test::DrainQueue;
using toolkit_test::ScopedFakeBackend;

// Drives a dialog of three edit fields through UpdateData in both directions and looks at the
// member values, the field texts and the message boxes that result. NumbersDialog lists the
// exchanges and range checks in a fixed order, which decides what is already stored when one of
// them fails. The fixture creates the dialog on a fake back end and answers its message boxes
// itself, keeping their captions, texts, owners and types. Tests put text into a field with Set,
// run an exchange, then compare what was kept; those that run several cases empty boxes_ before
// each exchange.
constexpr int kSize = 10;
constexpr int kThreshold = 11;
constexpr int kName = 12;

// Built once on first use and shared by the tests. Its title matters: the warnings are expected to
// carry it as their caption.
const DialogTemplate& Template() {
  static const DialogTemplate dialogTemplate{
      1,
      0,
      0,
      200,
      80,
      WS_POPUP | WS_CAPTION,
      "Corvane Configuration",
      "MS Shell Dlg",
      8,
      {{ControlKind::kEdit, kSize, 7, 7, 60, 14, "", WS_TABSTOP},
       {ControlKind::kEdit, kThreshold, 7, 24, 60, 14, "", WS_TABSTOP},
       {ControlKind::kEdit, kName, 7, 41, 60, 14, "", WS_TABSTOP}}};
  return dialogTemplate;
}

class NumbersDialog : public CDialog {
 public:
  std::uint32_t size = 100;
  float threshold = 0.9f;
  std::string name = "before";
  // The parsing tests turn this off, because texts such as "0" or "-3.5" are readable numbers that
  // the limits below would refuse.
  bool checkRanges = true;

 protected:
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Text(exchange, kSize, size);
    // The check is given the member, not a control id, so it stands directly after the exchange of
    // its own field. It also means that an out-of-range number is already in the member when the
    // warning appears.
    if (checkRanges) DDV_MinMaxUInt(exchange, size, 50, 2000000000);
    DDX_Text(exchange, kThreshold, threshold);
    if (checkRanges) DDV_MinMaxFloat(exchange, threshold, 0.5f, 1.0f);
    DDX_Text(exchange, kName, name);
  }
};

class DataExchangeTest : public ::testing::Test {
 protected:
  DataExchangeTest() {
    DrainQueue();
    SetMessageBoxHandlerForTesting(
        [this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
          boxes_.push_back(caption + "|" + text);
          owners_.push_back(owner);
          types_.push_back(type);
          return IDOK;
        });
    EXPECT_TRUE(dialog_.Create(Template()));
  }
  ~DataExchangeTest() override {
    SetMessageBoxHandlerForTesting(nullptr);
    DrainQueue();
  }

  void Set(int id, const char* text) { SetDlgItemText(dialog_.m_hWnd, id, text); }
  std::string Text(int id) {
    char text[64];
    GetWindowText(GetDlgItem(dialog_.m_hWnd, id), text, sizeof text);
    return text;
  }

  // Declared before the dialog so that the fake back end exists when the dialog is made and is
  // still there when it is destroyed.
  ScopedFakeBackend backend_;
  NumbersDialog dialog_;
  std::vector<std::string> boxes_;
  std::vector<HWND> owners_;
  std::vector<UINT> types_;
};

TEST_F(DataExchangeTest, NumbersAreShownInTheirFormats) {
  struct Case {
    float value;
    const char* shown;
  };
  EXPECT_EQ(Text(kSize), "100");
  // Floats are shown with six significant digits and no trailing zeros: 0.123456789 becomes
  // 0.123457. Very large or small values change to an exponent: 1234567 gives 1.23457e+06, and
  // 0.00001 gives 1e-05 while 0.0001 stays plain.
  for (const Case& c : std::vector<Case>{{0.9f, "0.9"},
                                         {2.0f, "2"},
                                         {15.0f, "15"},
                                         {0.123456789f, "0.123457"},
                                         {1234567.0f, "1.23457e+06"},
                                         {0.0001f, "0.0001"},
                                         {0.00001f, "1e-05"}}) {
    dialog_.threshold = c.value;
    dialog_.UpdateData(FALSE);
    EXPECT_EQ(Text(kThreshold), c.shown);
  }
  // The largest 32-bit value; formatted as a signed number it would show as -1.
  dialog_.size = 4294967295u;
  dialog_.UpdateData(FALSE);
  EXPECT_EQ(Text(kSize), "4294967295");
}

TEST_F(DataExchangeTest, WholeNumbersAreTakenFromTheStartOfTheText) {
  struct Case {
    const char* text;
    bool taken;
    std::uint32_t value;
  };
  dialog_.checkRanges = false;
  for (const Case& c : std::vector<Case>{{"200", true, 200},
                                         {"200 words", true, 200},
                                         {"  75", true, 75},
                                         {"0", true, 0},
                                         {"4294967295", true, 4294967295u},
                                         {"4294967296", false, 0},
                                         {"99999999999999999999999", false, 0},
                                         {"", false, 0},
                                         {"words", false, 0},
                                         {"-5", false, 0},
                                         {"+5", false, 0},
                                         {"0x10", true, 0}}) {
    dialog_.size = 7;
    Set(kSize, c.text);
    Set(kThreshold, "0.9");
    boxes_.clear();
    EXPECT_EQ(dialog_.UpdateData(TRUE), c.taken ? TRUE : FALSE) << c.text;
    EXPECT_EQ(dialog_.size, c.taken ? c.value : 7u) << c.text;
    EXPECT_EQ(boxes_,
              c.taken
                  ? std::vector<std::string>{}
                  : std::vector<std::string>{"Corvane Configuration|Please enter a whole number."})
        << c.text;
  }
}

TEST_F(DataExchangeTest, NumbersAreTakenAsDecimalsAndStoredAsFloats) {
  struct Case {
    const char* text;
    bool taken;
    float value;
  };
  dialog_.checkRanges = false;
  // The longest readable start counts: "2e" has no exponent digits and gives 2, and "0x1p3" stops
  // at the x and gives 0, not the 8 of a hexadecimal float. "1e39" would fit a double but not a
  // float, and "1e999" fits neither; both are refused, as are the words inf and nan.
  for (const Case& c : std::vector<Case>{{"0.9", true, 0.9f},
                                         {" 0.5", true, 0.5f},
                                         {"1", true, 1.0f},
                                         {"1.", true, 1.0f},
                                         {".75", true, 0.75f},
                                         {"2e-1", true, 0.2f},
                                         {"2e", true, 2.0f},
                                         {"-3.5", true, -3.5f},
                                         {"+3.5", true, 3.5f},
                                         {"0.9 or so", true, 0.9f},
                                         {"", false, 0},
                                         {".", false, 0},
                                         {"abc", false, 0},
                                         {"inf", false, 0},
                                         {"nan", false, 0},
                                         {"1e39", false, 0},
                                         {"1e999", false, 0},
                                         {"0x1p3", true, 0.0f}}) {
    dialog_.threshold = 7;
    Set(kThreshold, c.text);
    Set(kSize, "100");
    boxes_.clear();
    EXPECT_EQ(dialog_.UpdateData(TRUE), c.taken ? TRUE : FALSE) << c.text;
    const float expected = c.taken ? c.value : 7.0f;
    // Comparing the bytes asks for exactly the float that the literal gives, with no tolerance for
    // a value that is merely close.
    EXPECT_EQ(std::memcmp(&dialog_.threshold, &expected, sizeof expected), 0)
        << c.text << " gave " << dialog_.threshold;
    EXPECT_EQ(boxes_.size(), c.taken ? 0u : 1u) << c.text;
    // The size check above does not stop the test, so this guards the index against an empty list.
    if (!c.taken && !boxes_.empty()) {
      EXPECT_EQ(boxes_[0], "Corvane Configuration|Please enter a number.");
    }
  }
}

TEST_F(DataExchangeTest, RangesIncludeBothEnds) {
  struct Case {
    const char* size;
    const char* threshold;
    const char* warning;  // null: accepted
  };
  for (const Case& c : std::vector<Case>{
           {"50", "0.5", nullptr},
           {"2000000000", "1", nullptr},
           {"49", "0.9", "Please enter a whole number between 50 and 2000000000."},
           {"2000000001", "0.9", "Please enter a whole number between 50 and 2000000000."},
           {"100", "0.49", "Please enter a number between 0.5 and 1."},
           {"100", "1.01", "Please enter a number between 0.5 and 1."},
       }) {
    Set(kSize, c.size);
    Set(kThreshold, c.threshold);
    boxes_.clear();
    EXPECT_EQ(dialog_.UpdateData(TRUE), c.warning == nullptr ? TRUE : FALSE) << c.size;
    if (c.warning == nullptr) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      EXPECT_EQ(boxes_,
                std::vector<std::string>{std::string("Corvane Configuration|") + c.warning});
    }
  }
}

TEST_F(DataExchangeTest, AFailureWarnsFocusesTheFieldSelectsItsTextAndStopsTheExchange) {
  Set(kSize, "100");
  Set(kThreshold, "1.5");
  Set(kName, "after");
  // The focus starts on a different field, so finding it on the threshold later shows that the
  // failure moved it.
  SetFocus(GetDlgItem(dialog_.m_hWnd, kSize));
  EXPECT_FALSE(dialog_.UpdateData(TRUE));

  // An assertion that stops the test, since the next lines index the first entry.
  ASSERT_EQ(boxes_.size(), 1u) << "one warning, the later checks do nothing";
  EXPECT_EQ(owners_[0], dialog_.m_hWnd);
  EXPECT_EQ(types_[0], MB_OK | MB_ICONWARNING);
  const HWND field = GetDlgItem(dialog_.m_hWnd, kThreshold);
  EXPECT_EQ(GetFocus(), field);
  const auto selection = static_cast<DWORD>(SendMessage(field, EM_GETSEL, 0, 0));
  // The low word is the start of the selection and the high word its end, so 0 and 3 cover the
  // three characters of "1.5".
  EXPECT_EQ(LOWORD(selection), 0);
  EXPECT_EQ(HIWORD(selection), 3);
  EXPECT_EQ(dialog_.size, 100u) << "the fields before the failure were taken";
  EXPECT_EQ(dialog_.name, "before") << "the fields after it were not";
}

}  // namespace
