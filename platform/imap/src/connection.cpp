/*
 * Logs in to an IMAP server over a Channel and turns libetpan's calls and result lists into plain
 * mailboxes, statuses and messages. The static Open sets a session up in a fixed order:
 * connection, greeting, STARTTLS if wanted, login, with the capabilities read again where they may
 * have changed. The other methods share that one libetpan session, and those that take or return
 * UIDs act on the mailbox that Select or Examine opened last. Failed commands generally go through
 * Check to Fail, which combines libetpan's code with the channel's failure state into the Error to
 * throw.
 */
#include "platform/imap/connection.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "account_text.h"
#include "channel.h"
#include "etpan_stream.h"
#include "platform/imap/error.h"
#include "platform/imap/mailbox_name.h"

namespace imap {
namespace {

using Clock = std::chrono::steady_clock;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator form makes texts of different length unequal instead of reading past the
  // shorter one. The casts are needed because toupper is undefined for negative char values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

void Wipe(std::string& secret) { std::fill(secret.begin(), secret.end(), '\0'); }

// Packs three bytes into a 24-bit group and writes it as four 6-bit digits, with '=' for missing
// bytes. "Hi" gives the group 0x486900, digits 18, 6 and 36, and so "SGk=".
std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Rounds up to whole groups: 2 bytes need (2 + 2) / 3 * 4 = 4 characters, and 4 bytes need 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return text;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Owners of libetpan's results, freed with their own functions.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* value) const {
    if (value != nullptr) Free(value);
  }
};
using SetPtr = std::unique_ptr<mailimap_set, Freer<mailimap_set, mailimap_set_free>>;
using ListPtr = std::unique_ptr<clist, Freer<clist, mailimap_list_result_free>>;
using FetchListPtr = std::unique_ptr<clist, Freer<clist, mailimap_fetch_list_free>>;
using SearchResultPtr = std::unique_ptr<clist, Freer<clist, mailimap_search_result_free>>;
using FlagListPtr =
    std::unique_ptr<mailimap_flag_list, Freer<mailimap_flag_list, mailimap_flag_list_free>>;

template <typename T>
std::vector<T*> Items(clist* list) {
  // The pointers are borrowed, so they are valid only while the list lives. A clist stores untyped
  // pointers: nothing checks that T is what libetpan put in. A null list counts as empty.
  std::vector<T*> items;
  if (list == nullptr) return items;
  for (clistiter* it = clist_begin(list); it != nullptr; it = clist_next(it)) {
    items.push_back(static_cast<T*>(clist_content(it)));
  }
  return items;
}

// Runs of consecutive UIDs as ranges ("1:500,502"), so that a command for a large batch stays
// short.
SetPtr UidSet(std::span<const uint32_t> uids) {
  SetPtr set(mailimap_set_new_empty());
  if (!set) throw std::bad_alloc();
  // Each pass takes the longest run that begins at `start`: 1, 2, 3, 7 becomes the interval 1:3
  // and the single 7. Unsorted input names the same messages, only in more pieces.
  for (std::size_t start = 0; start < uids.size();) {
    std::size_t end = start + 1;
    // The test for UINT32_MAX stops the + 1 from wrapping to 0, which would make a following 0
    // look consecutive.
    while (end < uids.size() && uids[end - 1] != UINT32_MAX && uids[end] == uids[end - 1] + 1)
      ++end;
    const int added = end - start == 1
                          ? mailimap_set_add_single(set.get(), uids[start])
                          : mailimap_set_add_interval(set.get(), uids[start], uids[end - 1]);
    if (added != MAILIMAP_NO_ERROR) throw std::bad_alloc();
    start = end;
  }
  return set;
}

// The inverse of NewFlag. libetpan holds an extension flag without its backslash, so it is put
// back here; a missing name or an unknown type does not fail but yields less or no text.
std::string FlagText(const mailimap_flag& flag) {
  switch (flag.fl_type) {
    case MAILIMAP_FLAG_ANSWERED:
      return "\\Answered";
    case MAILIMAP_FLAG_FLAGGED:
      return "\\Flagged";
    case MAILIMAP_FLAG_DELETED:
      return "\\Deleted";
    case MAILIMAP_FLAG_SEEN:
      return "\\Seen";
    case MAILIMAP_FLAG_DRAFT:
      return "\\Draft";
    case MAILIMAP_FLAG_KEYWORD:
      return flag.fl_data.fl_keyword != nullptr ? flag.fl_data.fl_keyword : "";
    case MAILIMAP_FLAG_EXTENSION:
      return std::string("\\") +
             (flag.fl_data.fl_extension != nullptr ? flag.fl_data.fl_extension : "");
    default:
      return "";
  }
}

// The five system flags have constructors of their own and match in any letter case. Of the rest,
// a leading backslash makes an extension flag, stored without it, and anything else a keyword. The
// text is duplicated because the new flag takes ownership of it and frees it.
mailimap_flag* NewFlag(const std::string& text) {
  static const std::pair<const char*, mailimap_flag* (*)()> kSystemFlags[] = {
      {"\\Answered", mailimap_flag_new_answered}, {"\\Flagged", mailimap_flag_new_flagged},
      {"\\Deleted", mailimap_flag_new_deleted},   {"\\Seen", mailimap_flag_new_seen},
      {"\\Draft", mailimap_flag_new_draft},
  };
  for (const auto& [name, make] : kSystemFlags) {
    if (EqualsIgnoringCase(text, name)) return make();
  }
  if (!text.empty() && text.front() == '\\')
    return mailimap_flag_new_flag_extension(strdup(text.c_str() + 1));
  return mailimap_flag_new_flag_keyword(strdup(text.c_str()));
}

FlagListPtr NewFlagList(const std::vector<std::string>& flags) {
  FlagListPtr list(mailimap_flag_list_new_empty());
  if (!list) throw std::bad_alloc();
  for (const std::string& text : flags) {
    mailimap_flag* flag = NewFlag(text);
    // The list owns a flag only once the add has succeeded, so a flag that was not taken is freed
    // here.
    if (flag == nullptr || mailimap_flag_list_add(list.get(), flag) != MAILIMAP_NO_ERROR) {
      if (flag != nullptr) mailimap_flag_free(flag);
      throw std::bad_alloc();
    }
  }
  return list;
}

// libetpan splits LIST attributes in two: at most one of \Marked, \Noselect and \Unmarked in
// mbf_sflag, valid only for the SFLAG type, and the others in a list. Both are joined into one
// vector, backslashes included.
std::vector<std::string> AttributesOf(const mailimap_mbx_list_flags* flags) {
  std::vector<std::string> attributes;
  if (flags == nullptr) return attributes;
  if (flags->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG) {
    switch (flags->mbf_sflag) {
      case MAILIMAP_MBX_LIST_SFLAG_MARKED:
        attributes.push_back("\\Marked");
        break;
      case MAILIMAP_MBX_LIST_SFLAG_NOSELECT:
        attributes.push_back("\\Noselect");
        break;
      case MAILIMAP_MBX_LIST_SFLAG_UNMARKED:
        attributes.push_back("\\Unmarked");
        break;
      default:
        break;
    }
  }
  for (auto* flag : Items<mailimap_mbx_list_oflag>(flags->mbf_oflags)) {
    if (flag->of_type == MAILIMAP_MBX_LIST_OFLAG_NOINFERIORS) {
      attributes.push_back("\\Noinferiors");
    } else if (flag->of_flag_ext != nullptr) {
      attributes.push_back(std::string("\\") + flag->of_flag_ext);
    }
  }
  return attributes;
}

Mailbox MailboxOf(const mailimap_mailbox_list& entry) {
  Mailbox mailbox;
  // The name stays as the server wrote it, because commands must send it back in that form. Only
  // display_name is decoded, and it falls back to the raw name when decoding fails.
  mailbox.name = entry.mb_name;
  mailbox.display_name = DecodeMailboxName(mailbox.name).value_or(mailbox.name);
  mailbox.delimiter = entry.mb_delimiter;
  mailbox.attributes = AttributesOf(entry.mb_flag);
  return mailbox;
}

// Gives seconds since the epoch in UTC, or 0 without a date. timegm is used because mktime would
// apply this machine's own time zone.
std::time_t SecondsOf(const mailimap_date_time* date) {
  if (date == nullptr) return 0;
  std::tm fields{};
  fields.tm_year = date->dt_year - 1900;
  fields.tm_mon = date->dt_month - 1;
  fields.tm_mday = date->dt_day;
  fields.tm_hour = date->dt_hour;
  fields.tm_min = date->dt_min;
  fields.tm_sec = date->dt_sec;
  // dt_zone is the offset as written, +hhmm.
  int zone = date->dt_zone < 0 ? -date->dt_zone : date->dt_zone;
  // Splits hhmm into hours and minutes: +0530 arrives as 530, so 5 * 3600 + 30 * 60 = 19800 s. A
  // zone ahead of UTC is subtracted, so 12:00 +0530 becomes 06:30 UTC.
  long offset = (zone / 100) * 3600L + (zone % 100) * 60L;
  return timegm(&fields) - (date->dt_zone < 0 ? -offset : offset);
}

}  // namespace

// IMAP attribute names have no fixed letter case, so "\noselect" from a server must match
// "\Noselect".
bool Mailbox::HasAttribute(std::string_view attribute) const {
  return std::any_of(attributes.begin(), attributes.end(),
                     [&](const std::string& a) { return EqualsIgnoringCase(a, attribute); });
}

bool FetchedMessage::HasFlag(std::string_view flag) const {
  return std::any_of(flags.begin(), flags.end(),
                     [&](const std::string& f) { return EqualsIgnoringCase(f, flag); });
}

struct Connection::Session {
  mailimap* imap = nullptr;
  Channel* channel = nullptr;  // owned by imap's stream

  ~Session() {
    if (imap == nullptr) return;
    // mailimap_free would say LOGOUT and wait for the answer: close the stream first.
    if (imap->imap_stream != nullptr) {
      mailstream_close(imap->imap_stream);
      // Cleared so that mailimap_free does not touch the closed stream. Closing it also ends the
      // life of `channel`, which must not be used after this point.
      imap->imap_stream = nullptr;
    }
    mailimap_free(imap);
  }
};

Connection::Connection(const Account& account, std::unique_ptr<Session> session)
    : account_(account), session_(std::move(session)) {}

// Defaulted here, below the definition of Session, because unique_ptr needs the complete type to
// delete it.
Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::Open(const Account& account, const Credential& credential) {
  std::unique_ptr<Channel> channel = Channel::Connect(account);
  // With TLS from the start the server sends its greeting only inside TLS, so the handshake has to
  // come before mailimap_connect.
  if (account.transport == Transport::kTls) channel->StartTls();

  auto session = std::make_unique<Session>();
  // Taken before the channel is moved into the stream below. The move passes on ownership only, so
  // the pointer stays good.
  session->channel = channel.get();
  session->imap = mailimap_new(0, nullptr);
  if (session->imap == nullptr) throw std::bad_alloc();
  mailstream* stream = NewEtpanStream(std::move(channel));
  if (stream == nullptr) throw std::bad_alloc();
  // From here on any throw destroys the connection, and with it the session, without a LOGOUT.
  std::unique_ptr<Connection> connection(new Connection(account, std::move(session)));
  mailimap* imap = connection->session_->imap;

  // A server may greet a client as already authenticated; then the login below is skipped and the
  // credential is never sent.
  int greeting = mailimap_connect(imap, stream);
  if (greeting != MAILIMAP_NO_ERROR_AUTHENTICATED &&
      greeting != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
    connection->Fail(greeting, "the greeting");
  }
  const std::string prefix = AccountPrefix(account.name);
  if (account.transport == Transport::kStartTls) {
    connection->ReadCapabilities();
    if (!connection->HasCapability("STARTTLS")) {
      throw Error(ErrorKind::kMissingCapability,
                  prefix +
                      "the server does not offer STARTTLS, which an imap:// account requires "
                      "(imaps:// has TLS from the start).");
    }
    connection->Check(mailimap_starttls(imap), "STARTTLS");
    // After the server's OK both sides switch to TLS. The channel under libetpan's stream is
    // upgraded in place, so the stream itself carries on unchanged.
    connection->session_->channel->StartTls();
  }
  if (greeting == MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
    // Under STARTTLS this replaces the list that was read before encryption: that one came
    // unprotected, and servers can offer other login methods once TLS is up.
    connection->ReadCapabilities();
    if (credential.kind == Credential::Kind::kBearerToken) {
      connection->LogInWithToken(credential.secret);
    } else {
      connection->LogInWithPassword(credential.secret);
    }
  }
  // Servers may announce more after the login. Move, ExpungeOne and Idle decide by this final
  // list.
  connection->ReadCapabilities();
  return connection;
}

void Connection::LogInWithPassword(std::string_view password) {
  const std::string prefix = AccountPrefix(account_.name);
  // Tested before anything is sent, so a server that forbids LOGIN does not get the password at
  // all.
  if (HasCapability("LOGINDISABLED")) {
    throw Error(ErrorKind::kMissingCapability,
                prefix + "the server does not allow a login with a password (LOGINDISABLED).");
  }
  // mailimap_login wants a NUL-terminated string, which a string_view does not promise, hence the
  // copy.
  std::string text(password);
  int login = mailimap_login(session_->imap, account_.user.c_str(), text.c_str());
  Wipe(text);
  // Any refusal of LOGIN is the user name or password; the server's text is left out, as
  // the command it answers held the password.
  if (login != MAILIMAP_NO_ERROR && login != MAILIMAP_ERROR_STREAM &&
      login != MAILIMAP_ERROR_PARSE && login != MAILIMAP_ERROR_MEMORY) {
    throw Error(ErrorKind::kLoginRefused, prefix + "the server refused the user name or password.");
  }
  // Only success and stream, parse or memory errors get here. The first passes, and Fail words the
  // others, which say nothing about the password.
  Check(login, "LOGIN");
}

void Connection::LogInWithToken(std::string_view token) {
  constexpr char kSeparator = '\x01';  // between the key=value pairs of both mechanisms
  const std::string prefix = AccountPrefix(account_.name);
  std::string mechanism;
  std::string message;
  // OAUTHBEARER is preferred when the server offers both mechanisms.
  if (HasCapability("AUTH=OAUTHBEARER")) {
    // RFC 7628: a GS2 header naming the user, then the host, the port and the token.
    std::string user;
    // Comma and equals sign delimit the header, so they are escaped inside the user name: "a=b,c"
    // becomes "a=3Db=2Cc".
    for (char c : account_.user) user += c == '=' ? "=3D" : c == ',' ? "=2C" : std::string(1, c);
    mechanism = "OAUTHBEARER";
    message = "n,a=" + user + "," + kSeparator + "host=" + account_.host + kSeparator +
              "port=" + std::to_string(account_.port) + kSeparator + "auth=Bearer " +
              std::string(token) + kSeparator + kSeparator;
  } else if (HasCapability("AUTH=XOAUTH2")) {
    mechanism = "XOAUTH2";
    message = "user=" + account_.user + kSeparator + "auth=Bearer " + std::string(token) +
              kSeparator + kSeparator;
  } else {
    throw Error(
        ErrorKind::kMissingCapability,
        prefix +
            "the server offers neither OAUTHBEARER nor XOAUTH2, which a login with a token needs.");
  }
  // Both refusals, by a tagged NO and by BAD, come back as false and are worded below. Trouble
  // with the connection is thrown from inside.
  const bool accepted = AuthenticateOnce(mechanism, message);
  Wipe(message);
  if (!accepted)
    throw Error(ErrorKind::kLoginRefused,
                prefix + "the server refused the user name or the OAuth2 token.");
}

// Speaks AUTHENTICATE line by line on libetpan's stream, then lets libetpan parse the final tagged
// answer. Returns whether the server said OK, and throws through Fail when the stream breaks or
// the answer cannot be read.
bool Connection::AuthenticateOnce(const std::string& mechanism, const std::string& message) {
  mailimap* imap = session_->imap;
  const std::string what = "AUTHENTICATE " + mechanism;
  std::string response = Base64(message);
  // With SASL-IR the response travels on the command line and saves a round trip. Without it the
  // server must first ask with a "+" line.
  const bool initial_response = HasCapability("SASL-IR");
  // Private: libetpan's logger, were it on, leaves the token out.
  mailstream_set_privacy(imap->imap_stream, 0);
  // A write may stay in the stream's buffer, so the flush is what sends the line and lets the
  // server answer. Fail throws, so the privacy setting has to be restored before it is called.
  auto send = [&](const std::string& line) {
    if (mailstream_write(imap->imap_stream, line.data(), line.size()) !=
            static_cast<ssize_t>(line.size()) ||
        mailstream_flush(imap->imap_stream) == -1) {
      mailstream_set_privacy(imap->imap_stream, 1);
      Wipe(response);
      Fail(MAILIMAP_ERROR_STREAM, what);
    }
  };
  // The view points into memory that libetpan owns, so each line is examined before the next one
  // is read.
  auto next_line = [&]() -> std::string_view {
    const char* line = mailimap_read_line(imap);
    if (line == nullptr) {
      mailstream_set_privacy(imap->imap_stream, 1);
      Wipe(response);
      Fail(MAILIMAP_ERROR_STREAM, what);
    }
    return line;
  };
  // Starts the command with a fresh tag, the one mailimap_parse_response later expects in the
  // answer.
  Check(mailimap_send_current_tag(imap), what);
  std::string command = what + (initial_response ? " " + response : std::string()) + "\r\n";
  send(command);
  Wipe(command);
  std::string_view line = next_line();
  // Only without an initial response does "+" mean "go ahead". If the response has already been
  // sent, the same sign is a refusal and is handled further down.
  if (!initial_response && line.starts_with("+")) {
    send(response + "\r\n");
    line = next_line();
  }
  Wipe(response);
  // A challenge now is the server's refusal (an error in JSON): acknowledged, it ends the
  // exchange with NO.
  if (line.starts_with("+")) {
    // The mechanisms want different acknowledgements: OAUTHBEARER a fixed dummy response, XOAUTH2
    // an empty line.
    send(mechanism == "OAUTHBEARER" ? "AQ==\r\n" : "\r\n");
    // Fetches the line that follows the acknowledgement, so that the parser below starts at the
    // server's verdict and not at the challenge.
    next_line();
  }
  mailstream_set_privacy(imap->imap_stream, 1);
  mailimap_response* answer = nullptr;
  const int parsed = mailimap_parse_response(imap, &answer);
  if (parsed == MAILIMAP_ERROR_PROTOCOL) return false;  // BAD, or another tag
  Check(parsed, what);
  // Copied out first, because the answer is freed on the next line.
  const int state = answer->rsp_resp_done->rsp_data.rsp_tagged->rsp_cond_state->rsp_type;
  mailimap_response_free(answer);
  if (state != MAILIMAP_RESP_COND_STATE_OK) return false;
  // libetpan's own login calls keep this state up to date. They were bypassed here, so it is set
  // by hand.
  imap->imap_state = MAILIMAP_STATE_AUTHENTICATED;
  return true;
}

// Each path ends in a throw, and callers rely on that: the lambdas in AuthenticateOnce have no
// return after it.
void Connection::Fail(int result, std::string_view command) {
  const std::string prefix = AccountPrefix(account_.name);
  const std::string what(command);
  if (result == MAILIMAP_ERROR_STREAM || result == MAILIMAP_ERROR_CONNECTION_REFUSED) {
    // libetpan reports a time-out and a lost connection with the same stream error. Only the
    // channel knows which it was.
    if (session_->channel->failure() == Channel::Failure::kTimedOut) {
      throw Error(ErrorKind::kTimedOut,
                  prefix + account_.host + " did not answer " + what + " within " +
                      std::to_string(account_.command_timeout.count()) + " s.");
    }
    throw Error(ErrorKind::kConnectionLost,
                prefix + "the connection to " + account_.host + " was lost at " + what + ".");
  }
  if (result == MAILIMAP_ERROR_PARSE) {
    throw Error(ErrorKind::kConnectionLost, prefix + "the answer of " + account_.host + " to " +
                                                what + " cannot be understood.");
  }
  if (result == MAILIMAP_ERROR_MEMORY) throw std::bad_alloc();
  // What remains is a refusal by the server, so its own words are added when there are any.
  // Commands that carried a secret must not come this far with a refusal, which is why the logins
  // handle theirs themselves.
  std::string said = session_->imap->imap_response != nullptr ? session_->imap->imap_response : "";
  throw Error(ErrorKind::kCommandRefused, prefix + "the server refused " + what +
                                              (said.empty() ? "" : " (" + said + ")") + ".");
}

void Connection::Check(int result, std::string_view command) {
  if (result != MAILIMAP_NO_ERROR) Fail(result, command);
}

void Connection::ReadCapabilities() {
  mailimap_capability_data* data = nullptr;
  Check(mailimap_capability(session_->imap, &data), "CAPABILITY");
  // Emptied only after the command has succeeded, so a failure leaves the earlier set in place.
  capabilities_.clear();
  for (auto* capability : Items<struct mailimap_capability>(data->cap_list)) {
    if (capability->cap_type == MAILIMAP_CAPABILITY_AUTH_TYPE &&
        capability->cap_data.cap_auth_type != nullptr) {
      // Login mechanisms are stored with their prefix, as in "AUTH=XOAUTH2", and other names bare.
      // All are upper-cased, and HasCapability does the same to its argument, so lookups ignore
      // letter case.
      capabilities_.insert("AUTH=" + UpperCase(capability->cap_data.cap_auth_type));
    } else if (capability->cap_type == MAILIMAP_CAPABILITY_NAME &&
               capability->cap_data.cap_name != nullptr) {
      capabilities_.insert(UpperCase(capability->cap_data.cap_name));
    }
  }
  mailimap_capability_data_free(data);
}

bool Connection::HasCapability(std::string_view name) const {
  return capabilities_.count(UpperCase(std::string(name))) != 0;
}

// LSUB says which mailboxes are subscribed, and LIST describes those that exist. The result
// follows LSUB's order but prefers LIST's entry.
std::vector<Mailbox> Connection::ListSubscribed() {
  clist* raw = nullptr;
  Check(mailimap_lsub(session_->imap, "", "*", &raw), "LSUB");
  // Owned before the next command, which may throw and would otherwise leak the first list.
  ListPtr subscribed(raw);
  raw = nullptr;
  Check(mailimap_list(session_->imap, "", "*", &raw), "LIST");
  ListPtr listed(raw);

  std::map<std::string, Mailbox> existing;
  for (auto* entry : Items<mailimap_mailbox_list>(listed.get()))
    existing.emplace(entry->mb_name, MailboxOf(*entry));

  std::vector<Mailbox> mailboxes;
  bool has_inbox = false;
  for (auto* entry : Items<mailimap_mailbox_list>(subscribed.get())) {
    auto found = existing.find(entry->mb_name);
    // A subscription can outlast its mailbox. Such a name is still returned, with the attributes
    // LSUB gave.
    mailboxes.push_back(found != existing.end() ? found->second : MailboxOf(*entry));
    has_inbox = has_inbox || EqualsIgnoringCase(entry->mb_name, "INBOX");
  }
  // INBOX is wanted even when it is not subscribed, and then goes first. The search is a loop
  // because the server may spell it "Inbox", which a lookup by key would miss.
  if (!has_inbox) {
    for (const auto& [name, mailbox] : existing) {
      if (EqualsIgnoringCase(name, "INBOX")) {
        mailboxes.insert(mailboxes.begin(), mailbox);
        break;
      }
    }
  }
  return mailboxes;
}

// The two steps are not atomic: if SUBSCRIBE fails, the mailbox exists without a subscription, and
// calling again stops at CREATE, which servers refuse for an existing name.
void Connection::CreateAndSubscribe(const std::string& name) {
  Check(mailimap_create(session_->imap, name.c_str()), "CREATE \"" + name + "\"");
  Check(mailimap_subscribe(session_->imap, name.c_str()), "SUBSCRIBE \"" + name + "\"");
}

// Asks for four counters without selecting the mailbox, so the current selection stays. A value
// the server leaves out keeps the default from MailboxStatus.
MailboxStatus Connection::Status(const std::string& name) {
  std::unique_ptr<mailimap_status_att_list,
                  Freer<mailimap_status_att_list, mailimap_status_att_list_free>>
      wanted(mailimap_status_att_list_new_empty());
  if (!wanted) throw std::bad_alloc();
  for (int att : {MAILIMAP_STATUS_ATT_MESSAGES, MAILIMAP_STATUS_ATT_UIDNEXT,
                  MAILIMAP_STATUS_ATT_UIDVALIDITY, MAILIMAP_STATUS_ATT_UNSEEN}) {
    if (mailimap_status_att_list_add(wanted.get(), att) != MAILIMAP_NO_ERROR)
      throw std::bad_alloc();
  }
  mailimap_mailbox_data_status* data = nullptr;
  Check(mailimap_status(session_->imap, name.c_str(), wanted.get(), &data),
        "STATUS \"" + name + "\"");
  MailboxStatus status;
  for (auto* info : Items<mailimap_status_info>(data->st_info_list)) {
    switch (info->st_att) {
      case MAILIMAP_STATUS_ATT_MESSAGES:
        status.messages = info->st_value;
        break;
      case MAILIMAP_STATUS_ATT_UIDNEXT:
        status.uid_next = info->st_value;
        break;
      case MAILIMAP_STATUS_ATT_UIDVALIDITY:
        status.uid_validity = info->st_value;
        break;
      case MAILIMAP_STATUS_ATT_UNSEEN:
        status.unseen = info->st_value;
        break;
      default:
        break;
    }
  }
  mailimap_mailbox_data_status_free(data);
  return status;
}

SelectedMailbox Connection::Select(const std::string& name) { return Open(name, false); }
SelectedMailbox Connection::Examine(const std::string& name) { return Open(name, true); }

// Serves both Select and Examine. The selection info belongs to libetpan and changes with later
// commands, so its values are copied into the result.
SelectedMailbox Connection::Open(const std::string& name, bool read_only) {
  mailimap* imap = session_->imap;
  std::string command = std::string(read_only ? "EXAMINE" : "SELECT") + " \"" + name + "\"";
  Check(read_only ? mailimap_examine(imap, name.c_str()) : mailimap_select(imap, name.c_str()),
        command);
  const mailimap_selection_info* info = imap->imap_selection_info;
  // A UID identifies a message only together with UIDVALIDITY. Zero is not a legal value, so it
  // shows that the server sent none, and the mailbox is rejected although the command succeeded.
  if (info == nullptr || info->sel_uidvalidity == 0) {
    throw Error(ErrorKind::kMissingCapability, AccountPrefix(account_.name) +
                                                   "the server gave no UIDVALIDITY for \"" + name +
                                                   "\", which telling its messages apart needs.");
  }
  SelectedMailbox selected;
  selected.name = name;
  selected.uid_validity = info->sel_uidvalidity;
  selected.uid_next = info->sel_uidnext;
  selected.exists = info->sel_exists;
  // The server may grant only read access to a SELECT, so this can be true even when writing was
  // asked for.
  selected.read_only = read_only || info->sel_perm == MAILIMAP_MAILBOX_READONLY;
  return selected;
}

namespace {

// A search key without arguments, such as UNSEEN (libetpan has helpers for only some).
mailimap_search_key* FlagKey(int type) {
  return mailimap_search_key_new(type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 0, nullptr, nullptr, nullptr);
}

std::vector<uint32_t> SortedUids(clist* result) {
  std::vector<uint32_t> uids;
  for (auto* uid : Items<uint32_t>(result)) uids.push_back(*uid);
  // SEARCH promises no order. Sorting must come first, as unique drops only neighbours that are
  // equal: 7, 3, 3 becomes 3, 7. Sorted UIDs also let UidSet form long ranges.
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  return uids;
}

}  // namespace

std::vector<uint32_t> Connection::SearchAll() {
  std::unique_ptr<mailimap_search_key, Freer<mailimap_search_key, mailimap_search_key_free>> key(
      mailimap_search_key_new_all());
  if (!key) throw std::bad_alloc();
  clist* raw = nullptr;
  Check(mailimap_uid_search(session_->imap, nullptr, key.get(), &raw), "UID SEARCH ALL");
  SearchResultPtr result(raw);
  return SortedUids(result.get());
}

std::vector<uint32_t> Connection::SearchUnseenUndeleted() {
  // Keys in a multiple key are combined with AND, so a message must be both unseen and not marked
  // \Deleted.
  std::unique_ptr<mailimap_search_key, Freer<mailimap_search_key, mailimap_search_key_free>> key(
      mailimap_search_key_new_multiple_empty());
  if (!key) throw std::bad_alloc();
  for (mailimap_search_key* part :
       {FlagKey(MAILIMAP_SEARCH_KEY_UNSEEN), FlagKey(MAILIMAP_SEARCH_KEY_UNDELETED)}) {
    // A successful add hands the part over to `key`; one that was not taken is freed here.
    if (part == nullptr || mailimap_search_key_multiple_add(key.get(), part) != MAILIMAP_NO_ERROR) {
      if (part != nullptr) mailimap_search_key_free(part);
      throw std::bad_alloc();
    }
  }
  clist* raw = nullptr;
  Check(mailimap_uid_search(session_->imap, nullptr, key.get(), &raw),
        "UID SEARCH UNSEEN UNDELETED");
  SearchResultPtr result(raw);
  return SortedUids(result.get());
}

// Asks in batches, gathers the answers by UID, and returns them in the order of `uids`. Messages
// the server does not return, such as ones expunged meanwhile, are left out without an error, so
// the result may be shorter than the request.
std::vector<FetchedMessage> Connection::Fetch(std::span<const uint32_t> uids,
                                              std::optional<std::size_t> text_limit,
                                              std::size_t batch_size) {
  // A batch size of 0 would never advance the loop, so it is treated as 1.
  batch_size = std::max<std::size_t>(batch_size, 1);
  std::map<uint32_t, FetchedMessage> fetched;
  for (std::size_t start = 0; start < uids.size(); start += batch_size) {
    // The last batch takes what is left: 5 UIDs in batches of 2 are fetched as 2, 2 and 1.
    std::span<const uint32_t> batch =
        uids.subspan(start, std::min(batch_size, uids.size() - start));
    SetPtr set = UidSet(batch);
    std::unique_ptr<mailimap_fetch_type, Freer<mailimap_fetch_type, mailimap_fetch_type_free>> type(
        mailimap_fetch_type_new_fetch_att_list_empty());
    if (!type) throw std::bad_alloc();
    std::vector<mailimap_fetch_att*> attributes = {
        mailimap_fetch_att_new_uid(), mailimap_fetch_att_new_flags(),
        mailimap_fetch_att_new_rfc822_size(), mailimap_fetch_att_new_internaldate()};
    if (text_limit) {
      // BODY.PEEK[]<0.N>: the first N bytes of the whole message, without setting \Seen.
      auto limit = static_cast<uint32_t>(std::min<std::size_t>(*text_limit, UINT32_MAX));
      attributes.push_back(mailimap_fetch_att_new_body_peek_section_partial(
          mailimap_section_new(nullptr), 0, limit));
    }
    // `type` owns each attribute once it is added. If number i fails, only those from i onward are
    // freed here, as the earlier ones go with `type`.
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (attributes[i] == nullptr || mailimap_fetch_type_new_fetch_att_list_add(
                                          type.get(), attributes[i]) != MAILIMAP_NO_ERROR) {
        for (std::size_t k = i; k < attributes.size(); ++k) {
          if (attributes[k] != nullptr) mailimap_fetch_att_free(attributes[k]);
        }
        throw std::bad_alloc();
      }
    }
    clist* raw = nullptr;
    Check(mailimap_uid_fetch(session_->imap, set.get(), type.get(), &raw), "UID FETCH");
    FetchListPtr result(raw);

    for (auto* message : Items<mailimap_msg_att>(result.get())) {
      FetchedMessage item;
      bool has_text = false;
      for (auto* att : Items<mailimap_msg_att_item>(message->att_list)) {
        // libetpan keeps flags apart as dynamic items, since they can change, while UID, size,
        // date and text arrive as static ones. \Recent has a marker of its own and no flag object.
        if (att->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
          for (auto* flag : Items<mailimap_flag_fetch>(att->att_data.att_dyn->att_list)) {
            if (flag->fl_type == MAILIMAP_FLAG_FETCH_RECENT) {
              item.flags.push_back("\\Recent");
            } else if (flag->fl_flag != nullptr) {
              item.flags.push_back(FlagText(*flag->fl_flag));
            }
          }
          continue;
        }
        if (att->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC) continue;
        const mailimap_msg_att_static* value = att->att_data.att_static;
        switch (value->att_type) {
          case MAILIMAP_MSG_ATT_UID:
            item.uid = value->att_data.att_uid;
            break;
          case MAILIMAP_MSG_ATT_RFC822_SIZE:
            item.size = value->att_data.att_rfc822_size;
            break;
          case MAILIMAP_MSG_ATT_INTERNALDATE:
            item.internal_date = SecondsOf(value->att_data.att_internal_date);
            break;
          case MAILIMAP_MSG_ATT_BODY_SECTION: {
            const mailimap_msg_att_body_section* section = value->att_data.att_body_section;
            if (section->sec_body_part != nullptr)
              item.text.assign(section->sec_body_part, section->sec_length);
            // Set even when the body is null, so an empty message counts as answered and is not
            // dropped below.
            has_text = true;
            break;
          }
          default:
            break;
        }
      }
      // Unsolicited FETCH responses (flags another client changed) carry no UID or none asked for.
      if (item.uid == 0 || std::find(batch.begin(), batch.end(), item.uid) == batch.end()) {
        continue;
      }
      // A flag change reported with a UID from this batch would pass the test above. Without its
      // text it must not replace the full answer in `fetched`.
      if (text_limit && !has_text) continue;
      // Compares the server's full size with the bytes received: size 5000 with a limit of 2048 is
      // truncated, size 900 is not.
      item.truncated = text_limit.has_value() && item.size > item.text.size();
      fetched[item.uid] = std::move(item);
    }
  }
  std::vector<FetchedMessage> messages;
  for (uint32_t uid : uids) {
    auto found = fetched.find(uid);
    // Taken out of the map when used, so a UID listed twice in `uids` yields one message, at its
    // first place.
    if (found != fetched.end()) messages.push_back(std::move(found->second)), fetched.erase(found);
  }
  return messages;
}

void Connection::AddFlags(uint32_t uid, const std::vector<std::string>& flags) {
  const uint32_t uids[] = {uid};
  SetPtr set = UidSet(uids);
  // The store object takes over the flag list, hence the release. The silent form asks the server
  // not to send the new flags back; flags not named here stay as they are.
  std::unique_ptr<mailimap_store_att_flags,
                  Freer<mailimap_store_att_flags, mailimap_store_att_flags_free>>
      store(mailimap_store_att_flags_new_add_flags_silent(NewFlagList(flags).release()));
  if (!store) throw std::bad_alloc();
  Check(mailimap_uid_store(session_->imap, set.get(), store.get()), "UID STORE");
}

void Connection::RemoveFlags(uint32_t uid, const std::vector<std::string>& flags) {
  const uint32_t uids[] = {uid};
  SetPtr set = UidSet(uids);
  // Works like AddFlags with the opposite operation: it takes away only the named flags.
  std::unique_ptr<mailimap_store_att_flags,
                  Freer<mailimap_store_att_flags, mailimap_store_att_flags_free>>
      store(mailimap_store_att_flags_new_remove_flags_silent(NewFlagList(flags).release()));
  if (!store) throw std::bad_alloc();
  Check(mailimap_uid_store(session_->imap, set.get(), store.get()), "UID STORE");
}

// Takes one of three ways: UID MOVE alone, UID MOVE with the new UID reported, or copy, mark and
// expunge. The last two need UIDPLUS. With neither extension it throws before anything is touched.
MoveResult Connection::Move(uint32_t uid, const std::string& target) {
  const std::string prefix = AccountPrefix(account_.name);
  const bool has_move = HasCapability("MOVE");
  const bool has_uidplus = HasCapability("UIDPLUS");
  if (!has_move && !has_uidplus) {
    throw Error(ErrorKind::kMissingCapability,
                prefix +
                    "the server has neither MOVE nor UIDPLUS, one of which moving a message "
                    "without touching others needs.");
  }
  const uint32_t uids[] = {uid};
  SetPtr set = UidSet(uids);
  mailimap* imap = session_->imap;
  MoveResult moved;
  mailimap_set* source = nullptr;
  mailimap_set* destination = nullptr;
  const std::string quoted = " \"" + target + "\"";
  // Without UIDPLUS the server does not report where the message went, so the result keeps its
  // defaults.
  if (has_move && !has_uidplus) {
    Check(mailimap_uid_move(imap, set.get(), target.c_str()), "UID MOVE" + quoted);
    return moved;
  }
  if (has_move) {
    Check(mailimap_uidplus_uid_move(imap, set.get(), target.c_str(), &moved.target_uid_validity,
                                    &source, &destination),
          "UID MOVE" + quoted);
  } else {
    Check(mailimap_uidplus_uid_copy(imap, set.get(), target.c_str(), &moved.target_uid_validity,
                                    &source, &destination),
          "UID COPY" + quoted);
  }
  // The sets come from libetpan but belong to the caller, and either may be null when the server
  // reported no UIDs.
  SetPtr owned_source(source);
  SetPtr owned_destination(destination);
  if (destination != nullptr) {
    auto items = Items<mailimap_set_item>(destination->set_list);
    // Only one message was moved, so the first number of the first range is its new UID.
    if (!items.empty()) moved.new_uid = items.front()->set_first;
  }
  if (!has_move) {
    // COPY's OK says the copy is there (a failed COPY leaves the target as it was), COPYUID
    // or not: now the original alone goes, never what others marked \Deleted.
    AddFlags(uid, {"\\Deleted"});
    Check(mailimap_uid_expunge(imap, set.get()), "UID EXPUNGE");
  }
  return moved;
}

void Connection::ExpungeOne(uint32_t uid) {
  // Checked before the message is marked, so a server without UIDPLUS leaves it untouched.
  if (!HasCapability("UIDPLUS")) {
    throw Error(ErrorKind::kMissingCapability,
                AccountPrefix(account_.name) +
                    "the server has no UIDPLUS, which removing one message alone needs.");
  }
  const uint32_t uids[] = {uid};
  SetPtr set = UidSet(uids);
  // UID EXPUNGE removes only messages that are both named and marked \Deleted, so the flag has to
  // be set first.
  AddFlags(uid, {"\\Deleted"});
  Check(mailimap_uid_expunge(session_->imap, set.get()), "UID EXPUNGE");
}

void Connection::Append(const std::string& mailbox, std::string_view text,
                        const std::vector<std::string>& flags) {
  FlagListPtr list = NewFlagList(flags);
  // Without flags the list is left out of the command altogether. The null after it is the date,
  // so the server stamps the message with its own time of arrival.
  Check(mailimap_append(session_->imap, mailbox.c_str(), flags.empty() ? nullptr : list.get(),
                        nullptr, text.data(), text.size()),
        "APPEND \"" + mailbox + "\"");
}

// Returns true once the selected mailbox has changed and false when the time runs out, so a
// mailbox must be open. Each round is a complete IDLE and DONE, which leaves the session ready for
// other commands on return.
bool Connection::Idle(std::chrono::milliseconds timeout) {
  if (!HasCapability("IDLE")) {
    throw Error(
        ErrorKind::kMissingCapability,
        AccountPrefix(account_.name) + "the server has no IDLE, which waiting for new mail needs.");
  }
  mailimap* imap = session_->imap;
  // Fixed once for all rounds, so keep-alives from the server do not lengthen the wait.
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    Check(mailimap_idle(imap), "IDLE");
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Input may already wait in libetpan's buffer or in TLS's, which poll does not see.
    bool input = imap->imap_stream->read_buffer_len > 0 || session_->channel->HasPendingInput() ||
                 (left.count() > 0 && session_->channel->WaitForInput(left));
    // Sent after a time-out too, since the server accepts no other command while idling. Reading
    // its answer also takes in what arrived meanwhile, so the selection and response data are
    // looked at only afterwards.
    Check(mailimap_idle_done(imap), "DONE");
    const mailimap_selection_info* selection = imap->imap_selection_info;
    const mailimap_response_info* response = imap->imap_response_info;
    // New or recent messages, expunged ones and changed flags all count as a change.
    bool changed =
        (selection != nullptr && (selection->sel_has_exists || selection->sel_has_recent)) ||
        (response != nullptr &&
         ((response->rsp_expunged != nullptr && !clist_isempty(response->rsp_expunged)) ||
          (response->rsp_fetch_list != nullptr && !clist_isempty(response->rsp_fetch_list))));
    // Tested before the deadline, so news that arrives just as the time runs out is still
    // reported.
    if (changed) return true;
    // Only a keep-alive ("* OK Still here"): wait on while there is time.
    if (!input || Clock::now() >= deadline) return false;
  }
}

void Connection::Noop() { Check(mailimap_noop(session_->imap), "NOOP"); }

void Connection::Logout() {
  int result = mailimap_logout(session_->imap);
  // A server may drop the connection as soon as it hears LOGOUT, so a stream error is an
  // acceptable end here. Other failures are still thrown.
  if (result != MAILIMAP_NO_ERROR && result != MAILIMAP_ERROR_STREAM) Check(result, "LOGOUT");
}

}  // namespace imap
