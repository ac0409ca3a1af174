/*
 * Pins down the text WriteMessageText makes of a message: header part first, then a line feed and
 * the body. Each table row fills an in-memory message, which goes through both the stream form and
 * the string form, and both must give the same text.
 */
#include "message_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

// A message whose string properties are given by the test; any other is missing.
class FakeMessage final : public IMAPIProp {
 public:
  explicit FakeMessage(std::map<ULONG, std::string> properties)
      : properties_(std::move(properties)) {}

  // The count is constant and Release deletes nothing, since the test keeps the object on its
  // stack.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  // The strings are chained to the array's block by MAPIAllocateMore, so one MAPIFreeBuffer on the
  // array frees them too.
  HRESULT GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
    LPVOID buffer = nullptr;
    MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SPropValue) * tags->cValues), &buffer);
    auto* out = static_cast<LPSPropValue>(buffer);
    HRESULT result = S_OK;
    for (ULONG i = 0; i < tags->cValues; ++i) {
      // Matches the whole tag, type included: a property asked for under another type counts as
      // missing.
      const auto found = properties_.find(tags->aulPropTag[i]);
      out[i] = SPropValue{};
      if (found == properties_.end()) {
        // A missing property keeps its slot, so results stay in the order of the tags. The call
        // still succeeds, with a warning.
        out[i].ulPropTag = CHANGE_PROP_TYPE(tags->aulPropTag[i], PT_ERROR);
        out[i].Value.err = MAPI_E_NOT_FOUND;
        result = MAPI_W_ERRORS_RETURNED;
        continue;
      }
      LPVOID text = nullptr;
      MAPIAllocateMore(static_cast<ULONG>(found->second.size() + 1), buffer, &text);
      std::memcpy(text, found->second.c_str(), found->second.size() + 1);
      out[i].ulPropTag = tags->aulPropTag[i];
      out[i].Value.lpszA = static_cast<LPSTR>(text);
    }
    *count = tags->cValues;
    *values = out;
    return result;
  }

 private:
  std::map<ULONG, std::string> properties_;
};

struct TextCase {
  const char* name;
  std::map<ULONG, std::string> properties;
  std::string expected;
};

class MessageTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(MessageTextTable, WritesHeaderPartThenBody) {
  FakeMessage message(GetParam().properties);
  std::stringstream text;
  WriteMessageText(&message, text);
  EXPECT_EQ(text.str(), GetParam().expected);
  // Text already in the string must survive.
  std::string appended = "before ";
  EXPECT_EQ(WriteMessageText(&message, appended), MessageReading::kRead);
  EXPECT_EQ(appended, "before " + GetParam().expected);
}

// The line feed comes with the body, not the headers: "H" alone stays "H", while a lone body "T"
// gives "\nT".
INSTANTIATE_TEST_SUITE_P(
    Layouts, MessageTextTable,
    ::testing::Values(
        TextCase{"HeadersAndBody",
                 {{PR_TRANSPORT_MESSAGE_HEADERS, "From: a\r\n"}, {PR_SUBJECT, "s"}, {PR_BODY, "T"}},
                 "From: a\r\n\nT"},
        TextCase{"SubjectWhenNoHeaders", {{PR_SUBJECT, "Hello"}, {PR_BODY, "T"}}, "Hello\nT"},
        TextCase{"NoBodyNoLineFeed", {{PR_TRANSPORT_MESSAGE_HEADERS, "H"}}, "H"},
        TextCase{"EmptySubjectOnly", {{PR_SUBJECT, ""}}, ""},
        TextCase{"BodyOnly", {{PR_BODY, "T"}}, "\nT"}, TextCase{"Nothing", {}, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
