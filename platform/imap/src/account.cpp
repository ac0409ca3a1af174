/*
 * Turns an account's address and options into a checked Account, and writes an Account back as an
 * address. ParseAccount cuts the address from left to right into scheme, user, host and port, then
 * checks the options against the result; the first problem it meets is thrown as an Error that
 * begins with the account's name. AccountAddress reverses only the address part: the commands,
 * time-outs, fingerprint and the plaintext choice are not in its text, so they must be supplied
 * again as options. No state is kept between calls, and hosts are judged by their spelling,
 * without a name lookup.
 */
#include "platform/imap/account.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <optional>

#include "account_text.h"
#include "platform/imap/error.h"

namespace imap {
namespace {

// Gives -1 for a character that is not a hex digit, since 0 is a valid value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must be present: in "%4" the index 0 + 2 equals the size 2 and is refused, while
    // "%40" has size 3 and passes.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = HexValue(text[i + 1]);
    int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    // Together with the loop's own step this passes the whole escape, so decoded text is not
    // decoded again: "%2540" becomes "%40", not "@".
    i += 2;
  }
  return decoded;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr address{};
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string text(host);
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

std::string NormalizeFingerprint(std::string_view fingerprint) {
  // Either 64 hex digits, or 32 pairs with a ':' between each two.
  bool separated = fingerprint.find(':') != std::string_view::npos;
  // 32 pairs are 64 digits, and the 31 separators between them make 95.
  if (fingerprint.size() != (separated ? 95u : 64u)) return {};
  std::string normalized;
  for (std::size_t i = 0; i < fingerprint.size(); ++i) {
    char c = fingerprint[i];
    // With separators, indexes 2, 5, 8 and so on must hold ':' and no other index may, so a mixed
    // or shifted layout is refused.
    bool separator_place = separated && i % 3 == 2;
    if (separator_place != (c == ':')) return {};
    if (c == ':') continue;
    if (HexValue(c) < 0) return {};
    // A ':' goes in only when another digit follows a complete pair, at lengths 2, 5, 8 and so on,
    // so the result never ends in one.
    if (!normalized.empty() && normalized.size() % 3 == 2) normalized += ':';
    normalized += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return normalized;
}

Account ParseAccount(std::string_view name, std::string_view address,
                     const AccountOptions& options) {
  auto invalid = [&](const std::string& why) {
    return Error(ErrorKind::kInvalidAccount, AccountPrefix(name) + why);
  };
  const std::string quoted = "\"" + std::string(address) + "\"";

  Account account;
  account.name = std::string(name);
  std::string_view rest;
  if (StartsWith(address, "imaps://")) {
    account.transport = Transport::kTls;
    account.port = 993;
    rest = address.substr(8);
  } else if (StartsWith(address, "imap://")) {
    // This choice is provisional: plaintext is refused further down unless the host turns out to
    // be a loopback address.
    account.transport = options.insecure_plaintext ? Transport::kPlaintext : Transport::kStartTls;
    account.port = 143;
    rest = address.substr(7);
  } else {
    throw invalid(
        quoted +
        " is not an address of the form imaps://USER@HOST[:PORT] or imap://USER@HOST[:PORT].");
  }
  // Just one trailing slash is forgiven. A second one stays in the host or port and is refused
  // there.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  std::size_t at = rest.rfind('@');
  if (at == std::string_view::npos || at == 0)
    throw invalid(quoted + " names no user (USER@HOST).");
  std::optional<std::string> user = PercentDecode(rest.substr(0, at));
  if (!user || user->empty())
    throw invalid(quoted + " has a user name that is not properly percent-encoded.");
  account.user = *user;

  std::string_view host_port = rest.substr(at + 1);
  std::string_view port_text;
  // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:1143" gives host
  // "::1" and port text "1143".
  if (StartsWith(host_port, "[")) {
    std::size_t close = host_port.find(']');
    if (close == std::string_view::npos)
      throw invalid(quoted + " has an IPv6 address without its closing ']'.");
    account.host = std::string(host_port.substr(1, close - 1));
    std::string_view after = host_port.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':')
        throw invalid(quoted + " has something other than a port after the host.");
      port_text = after.substr(1);
      if (port_text.empty()) throw invalid(quoted + " has an empty port.");
    }
  } else {
    // Without brackets the first colon ends the host, so a bare "fe80::1" leaves ":1" as its port
    // and is refused.
    std::size_t colon = host_port.find(':');
    account.host = std::string(host_port.substr(0, colon));
    if (colon != std::string_view::npos) {
      port_text = host_port.substr(colon + 1);
      // This has to be caught here, because an empty port_text later means that no port was given
      // and the scheme's default stays.
      if (port_text.empty()) throw invalid(quoted + " has an empty port.");
    }
  }
  if (account.host.empty()) throw invalid(quoted + " names no host.");
  for (char c : account.host) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '@' || c == '?' ||
        c == '#') {
      throw invalid(quoted + " has a host name that is not one.");
    }
  }
  if (!port_text.empty()) {
    unsigned port = 0;
    auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The end check refuses trailing characters, as in "143x". The range is checked before the
    // cast to 16 bits, which would turn 65536 into 0.
    if (error != std::errc() || end != port_text.data() + port_text.size() || port < 1 ||
        port > 65535) {
      throw invalid(quoted + " has a port that is not a number from 1 to 65535.");
    }
    account.port = static_cast<uint16_t>(port);
  }

  if (options.insecure_plaintext) {
    if (StartsWith(address, "imaps://")) {
      throw invalid(
          "the insecure-plaintext option goes only with an imap:// address, not with imaps://.");
    }
    if (!IsLoopbackHost(account.host)) {
      throw invalid("plain IMAP without TLS is allowed only to a loopback address, not to " +
                    account.host + ".");
    }
  }
  if (!options.fingerprint.empty()) {
    account.fingerprint = NormalizeFingerprint(options.fingerprint);
    // An empty result means malformed input here, since an option left empty never reaches this
    // point.
    if (account.fingerprint.empty()) {
      throw invalid("the fingerprint \"" + options.fingerprint +
                    "\" is not a SHA-256 fingerprint (64 hexadecimal digits, pairs optionally "
                    "separated by ':').");
    }
  }
  if (options.connect_timeout.count() <= 0 || options.command_timeout.count() <= 0) {
    throw invalid("a time-out must be at least one second.");
  }
  if (!options.password_command.empty() && !options.oauth2_token_command.empty()) {
    throw invalid("give either a password command or an OAuth2 token command, not both.");
  }
  account.password_command = options.password_command;
  account.oauth2_token_command = options.oauth2_token_command;
  account.ca_file = options.ca_file;
  account.connect_timeout = options.connect_timeout;
  account.command_timeout = options.command_timeout;
  return account;
}

std::string AccountAddress(const Account& account) {
  std::string address = account.transport == Transport::kTls ? "imaps://" : "imap://";
  static const char kHex[] = "0123456789ABCDEF";
  for (char byte : account.user) {
    // The unsigned value is needed for isalnum and for the table index: a negative char would be
    // invalid for both. '@' is 0x40, so its halves 4 and 0 give "%40".
    auto c = static_cast<unsigned char>(byte);
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~' || c == '+') {
      address += static_cast<char>(c);
    } else {
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  address += '@';
  // A colon in the host can only mean IPv6 here, and the brackets that parsing removed are put
  // back so that the port stays separable.
  bool ipv6 = account.host.find(':') != std::string::npos;
  address += ipv6 ? "[" + account.host + "]" : account.host;
  uint16_t default_port = account.transport == Transport::kTls ? 993 : 143;
  if (account.port != default_port) address += ":" + std::to_string(account.port);
  return address;
}

}  // namespace imap
