// Settings that carry a secret: security (the VM password, sent as its hash), provisioning (the
// first-boot account) and SSH credentials (both sent encrypted for the server).

#include "cli/command.hpp"
#include "cli/parser.hpp"
#include "client/change_helpers.hpp"
#include "client/secrets.hpp"
#include "commands/config/settings_commands.hpp"

namespace {

std::string hashedPassword(const std::string &password, const ResolvedConfig &) {
  // An empty value would remove the password: never send one in place of a hash.
  auto hash = passwordHash(password);
  if (!hash)
    throw cli::ValidationError("Failed to hash password.");
  return *hash;
}

// `secret` sealed for the server under its installation id, fetched for each secret.
std::string sealedForServer(const std::string &secret, const ResolvedConfig &config,
                            const char *failure) {
  auto sealed = encryptSecret(secret, fetchInstallationID(config));
  if (!sealed)
    throw cli::ValidationError(failure);
  return *sealed;
}

// Encodes a typed secret: sealed for the server, or `failure` when it cannot be.
auto sealed(const char *failure) {
  return [failure](const std::string &secret, const ResolvedConfig &config) {
    return sealedForServer(secret, config, failure);
  };
}

// The key file's text, sealed for the server. The file is read before the installation id is
// fetched, so a file that cannot be read costs no request.
std::string sealedKeyFile(const std::string &path, const ResolvedConfig &config) {
  std::string reason;
  auto text = readKeyFile(path, reason);
  if (!text)
    throw cli::ValidationError("Cannot read key file '" + path + "': " + reason);
  struct Wipe {
    std::string &text;
    ~Wipe() { wipeSecret(text); }
  } wipe{*text};
  return sealedForServer(*text, config, "Failed to encrypt private key.");
}

// With no option at all the command shows how to use it instead of sending nothing.
void sendSSH(const SettingsRun &run) {
  if (run.changes.empty())
    throw cli::HelpRequest{run.path};
  patchVM(traits(run.target).key, run.name, run.config, run.changes);
}

} // namespace

const SettingsSection &securitySettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "security";
    s.abstract = "Edit security settings.";
    s.templateAbstract = "Edit security settings for a template.";
    s.examples = {"config security ubuntu --clipboard true --screenshot false",
                  "config security ubuntu --password \"my password\""};
    s.templateExamples = {
        "template config security \"Ubuntu base\" --clipboard true --screenshot false",
        "template config security \"Ubuntu base\" --password \"my password\""};
    s.settings = {
        boolTextOption("clipboard", "secClipboard", "Allow clipboard access"),
        boolTextOption("copy-paste-files", "secCopyPasteFiles",
                       "Windows, macOS and Linux: copy and paste files between the VM and the Mac, "
                       "with clipboard access"),
        boolTextOption("time-sync", "secTimeSync",
                       "Windows: keep the guest's clock on the Mac's time"),
        boolTextOption("auto-update-guest-tools", "secAutoUpdateGuestTools",
                       "Windows: update out-of-date Guest Tools automatically"),
        boolTextOption("share-printer", "secSharePrinter",
                       "Windows: add a printer in Windows that prints through the Mac"),
        boolTextOption("share-battery", "secShareBattery",
                       "Windows: show the Mac battery level and AC state to Windows"),
        boolTextOption("share-notifications", "secShareNotifications",
                       "Windows: show Windows notifications in the Mac's Notification Center"),
        boolTextOption("screenshot", "secScreenshot", "Allow screenshots"),
        boolTextOption("screen-record", "secScreenRecord", "Allow screen recording"),
        boolTextOption("stats", "secStats", "Allow stats access"),
        // The password never travels: its hash does, or an empty value that removes it.
        textOption("password", "secPasswordHash", "Plain-text password to set")
            .value("password")
            .encoded(hashedPassword)
            .cleared("clear-password"),
        flagOption("clear-password", "", "Remove the existing password"),
    };
    return s;
  }();
  return section;
}

const SettingsSection &provisioningSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "provisioning";
    s.abstract = "Edit provisioning: macOS 27+ creates the user on first boot; Windows installs by "
                 "itself (until installed).";
    s.examples = {
        "config provisioning sequoia --enabled true --full-name \"Jane Appleseed\" --username jane",
        "config provisioning sequoia --password secret --auto-login true"};
    s.settings = {
        boolTextOption("enabled", "provisioningEnabled", "Enable provisioning"),
        textOption("full-name", "provisioningFullName", "User's full display name"),
        textOption("username", "provisioningUsername", "Login username"),
        textOption("password", "provisioningEncryptedPassword",
                   "Account password (server encrypts; use only over loopback/localhost)")
            .encoded(sealed("Failed to encrypt provisioning password.")),
        boolTextOption("auto-login", "provisioningAutoLogin", "Log in automatically on first boot"),
        boolTextOption("remote-login", "provisioningRemoteLogin",
                       "Enable SSH / Remote Login (macOS only)"),
    };
    return s;
  }();
  return section;
}

const SettingsSection &sshSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "ssh";
    s.abstract = "Configure SSH credentials stored for web SSH auto-connect.";
    s.examples = {"config ssh ubuntu --username dev --auth-type password --password secret"};
    s.settings = {
        textOption("username", "sshUsername", "SSH username"),
        integerOption("ssh-port", "sshPort", "SSH port (default 22)").value("port"),
        textOption("auth-type", "sshAuthType", "Auth type: password or privateKey")
            .value("password|privateKey"),
        textOption("password", "sshEncryptedPassword", "SSH password (encrypted before sending)")
            .encoded(sealed("Failed to encrypt SSH password.")),
        textOption("key-file", "sshEncryptedPrivateKey",
                   "Path to PEM private key file (Ed25519 or ECDSA)")
            .value("path")
            .encoded(sealedKeyFile),
        flagOption("clear-credentials", "sshClearCredentials", "Clear all stored SSH credentials")
            .alone(),
    };
    s.send = sendSSH;
    return s;
  }();
  return section;
}
