/*
 * Turns a profile's IMAP settings into an imap::Account, leaving the address to
 * imap::ParseAccount, whose imap::Error passes through to the caller.
 */
#include "platform/mapi_imap_account.h"

#include <chrono>

imap::Account ImapAccountOfProfile(const MapiProfile& profile) {
  imap::AccountOptions options;
  options.password_command = profile.imap.passwordCommand;
  options.oauth2_token_command = profile.imap.oauth2TokenCommand;
  options.ca_file = profile.imap.caFile;
  options.fingerprint = profile.imap.fingerprint;
  options.insecure_plaintext = profile.imap.insecurePlaintext;
  // The profile's single timeout bounds both connecting and commands.
  options.connect_timeout = options.command_timeout =
      std::chrono::seconds(profile.imap.timeoutSeconds);
  return imap::ParseAccount(profile.name, profile.imap.address, options);
}
